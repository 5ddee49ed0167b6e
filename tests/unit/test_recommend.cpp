// The cross promotion against a real referral server on loopback: the list and the picture cache, the
// five shows per game and the move to the next game after a tap, the first request that only arms the
// promotion, the values from the server that are refused (an id that is no plain name, a store address
// that is not http, https or market), and the view itself, drawn and tapped like a player would.
//
// As in the online-time tests, every frame first waits (in real time, running no frame) until the
// answers of all requests made so far have arrived, so each answer reaches the game in the next frame.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/camera.h"
#include "platform/component_registry.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/main_queue.h"
#include "platform/offscreen.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "services/online/app_recommend.h"
#include "services/online/app_recommend_sdk.h"
#include "services/online/online_components.h"
#include "services/online/recommend_util.h"
#include "services/online/ui_recommend.h"
#include "services_support.h"

namespace services_test {
namespace {

using namespace std::chrono_literals;
using Recommend::AppRecommend;
using Recommend::DeviceModel;
using Recommend::RecommendResult;
using Recommend::Util;

// Simulated seconds per frame: 15 frames make a quarter of a second of game time, however long
// they really take.
constexpr double kStep = 1.0 / 60;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Read once, on first use. The server's threads and the test both come here, and C++ makes the
// first initialisation of a local static wait for one of them.
const std::string& PromoPicture() {
    static const std::string bytes = ReadFile(BREVORA_SOURCE_DIR "/tests/fixtures/recommend/promo.jpg");
    return bytes;
}

// The referral server: a list of games, their pictures under /pics/<id>/<name>, and the statistics.
class ReferralServer {
public:
    // The handlers run on the server's own threads while the test reads and changes the same
    // members, so each handler takes the lock first.
    ReferralServer() {
        // One request per connection, so no idle connection is left waiting when the server stops.
        server_.set_keep_alive_max_count(1);
        server_.Get("/referral/list", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            // httplib has already decoded the query, so tests compare plain values, with spaces
            // and ampersands in place.
            listQueries_.push_back(request.params);
            response.set_content(list_, "application/json");
        });
        server_.Get(R"(/pics/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            // The match is the part after /pics/, such as "g1/se.jpg". CutShort and TakePictures
            // name pictures in that form.
            pictures_.push_back(request.matches[1]);
            if (cutShort_.count(request.matches[1])) {
                // Promises more than it sends, then hangs up: the download fails part-way.
                response.set_content_provider(PromoPicture().size(), "image/jpeg",
                                              [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                                  sink.write(PromoPicture().data(), 100);
                                                  return false;
                                              });
                return;
            }
            response.set_content(PromoPicture(), "image/jpeg");
        });
        server_.Post("/referral/statistics", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            // For a form post httplib puts the decoded body fields into params, the same as query
            // values.
            statistics_.push_back({request.get_header_value("Content-Type"), request.params});
            response.set_content("{\"status\":20000}", "application/json");
        });
        // The system picks a free port, so test programs running side by side do not collide.
        // Address() is only useful after this.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Listening blocks until the server stops, so it needs a thread of its own. The wait below
        // keeps a test from sending before the server accepts.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    // The client side goes first, so it is shut down before its server disappears. Stopping then
    // ends the listening thread, which must be joined because destroying a running std::thread
    // ends the program.
    ~ReferralServer() {
        engine::Http::Shutdown();
        server_.stop();
        thread_.join();
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The games by id and store address; bg names IPad, IPhoneSE and IPhoneX pictures.
    void List(const std::vector<std::pair<std::string, std::string>>& games, int status = 20000, int dataStatus = 1) {
        // Builds the answer the client takes apart again: the base address, a game's id and one of
        // the bg names make up a picture address, for example /pics/g1/se.jpg.
        Json config = Json::array();
        for (const auto& [id, url] : games) config.push_back({{"name", "Game " + id}, {"click_url", url}, {"id", id}});
        const Json list = {{"msg", "fine"},
                           {"status", status},
                           {"data", {{"url", Address() + "/pics/"}, {"status", dataStatus},
                                     {"bg", {"pad.jpg", "se.jpg", "x.jpg"}}, {"config", config}}}};
        // Only the exchange of the finished text needs the lock. A handler sends either the old
        // list or the new one, never a mixture.
        std::lock_guard lock(mutex_);
        list_ = list.dump();
    }
    // Takes the part after /pics/, as in "g2/se.jpg". The mark stays for the server's life, so
    // later downloads of that picture fail too.
    void CutShort(const std::string& picture) {
        std::lock_guard lock(mutex_);
        cutShort_.insert(picture);
    }
    // Hands over the record and empties it, so each call tells what happened since the call
    // before. The other Take methods do the same.
    std::vector<std::string> TakePictures() {
        std::lock_guard lock(mutex_);
        return std::exchange(pictures_, {});
    }
    std::vector<httplib::Params> TakeListQueries() {
        std::lock_guard lock(mutex_);
        return std::exchange(listQueries_, {});
    }
    struct Statistic {
        std::string contentType;
        httplib::Params fields;
    };
    std::vector<Statistic> TakeStatistics() {
        std::lock_guard lock(mutex_);
        return std::exchange(statistics_, {});
    }

private:
    httplib::Server server_;
    int port_ = 0;
    // Started in the constructor's body, when all members, also those declared below, already
    // exist.
    std::thread thread_;
    // Guards the list, the marked pictures and the three records below against the server's
    // threads.
    std::mutex mutex_;
    // What a client gets until List is called: valid JSON with nothing in it.
    std::string list_ = "{}";
    std::set<std::string> cutShort_;
    std::vector<std::string> pictures_;
    std::vector<httplib::Params> listQueries_;
    std::vector<Statistic> statistics_;
};

// Runs the promotion in a world stepped by hand. The number of requests made less the number of
// answers handled tells how many must still arrive, which makes each test repeatable although the
// network runs on other threads.
class CrossPromotion : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        engine::RegisterEngineComponents();
        Recommend::RegisterRecommendComponents();
        engine::Resources::SetRoot(BREVORA_SOURCE_DIR "/assets");
        world_.CreateObject("Camera")->AddComponent<engine::Camera>();
        // Entries left over from an earlier test would count as answers to this one's requests.
        engine::MainQueue::Clear();
        // Counts a request when it is made. It has to be in place before the promotion starts, or
        // the first requests would be missing from the count.
        engine::Http::SetObserver([this](const std::string&, const std::string&) { ++requested_; });
        // Records the address in place of opening it and reports success, so the promotion goes on
        // as if the store had opened.
        engine::Device::SetUrlOpenerForTest([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        // The space and the ampersand in the app key would break a query in which they are not
        // escaped.
        nuvel::Config::Use(MakeConfig({}, {{AppRecommend::kServerKey, server_.Address()},
                                           {AppRecommend::kAppKeyKey, "brevora key&more"}}));
        server_.List({{"g1", "market://details?id=one"}, {"g2", "https://example.com/two"}, {"g3", "http://example.com/3"}});
    }
    // Stop comes first because it still waits by the counts the observer keeps. The observer and
    // the opener hold a pointer to this fixture, so both are removed before it goes.
    void TearDown() override {
        Stop();
        engine::Http::SetObserver({});
        engine::Device::SetUrlOpenerForTest(nullptr);
        engine::MainQueue::Clear();
        ServicesTest::TearDown();
    }

    // A run: the promotion's template in the scene, woken, its list and pictures loaded.
    AppRecommend& Start(bool load = true) {
        const engine::GameObject* original = engine::Resources::LoadTemplate("Prefabs/UI/Recommend");
        EXPECT_NE(original, nullptr);
        // Creating the instance also wakes the component, which is why Instance is set without a
        // frame in between.
        root_ = engine::Instantiate(*original);
        AppRecommend* recommend = AppRecommend::Instance;
        EXPECT_NE(recommend, nullptr);
        // Gives up after 600 frames, ten simulated seconds. With load false no frame runs, so the
        // caller gets the promotion before any answer has reached it.
        for (int i = 0; load && i < 600 && !recommend->isLoaded; ++i) Frame();
        EXPECT_TRUE(!load || recommend->isLoaded);
        // The reference holds until Stop destroys the object. A test that starts again must not go
        // on using the old one.
        return *recommend;
    }
    // Does nothing without a running promotion, so a test may stop by itself and TearDown may stop
    // again.
    void Stop() {
        if (!root_) return;
        // Hands out the answers still under way while their receiver exists. Left alone, they
        // would land in the next run and upset its count.
        AwaitAnswers();
        answered_ += engine::MainQueue::Drain();
        world_.DestroyNow(root_);
        root_ = nullptr;
    }

    // With 3 requests made and 1 answer handled, it waits until 2 answers are queued. The answers
    // are only counted here, not run, so no game code runs while waiting.
    void AwaitAnswers() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (engine::MainQueue::Pending() < requested_ - answered_) {
            // Ten real seconds are the limit for a lost answer. The assertion leaves only this
            // function, so the frame still goes on after the failure.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a request got no answer";
            std::this_thread::sleep_for(1ms);
        }
    }
    // The order matters: answers first, then the pointer, then the world. Input is reset last, so
    // a press given before the call is still there when the interface looks for it.
    void Frame() {
        AwaitAnswers();
        answered_ += engine::MainQueue::Drain();
        engine::UiInput::Process(world_);
        world_.Step(kStep);
        engine::Input::NewFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The path is relative to the view's root object. Press and release fall into two frames, as a
    // player's would, so a tap takes two frames of game time.
    void Tap(const std::string& path) {
        engine::Transform* found = root_->transform().Find("UIRecommend/" + path);
        ASSERT_NE(found, nullptr) << path;
        // Gives no point when the object cannot be pressed, so the test fails here instead of
        // tapping into nothing.
        const std::optional<engine::Vector2> point = engine::UiInput::ClickPoint(&found->gameObject());
        ASSERT_TRUE(point.has_value()) << path << " cannot be pressed";
        engine::Input::PointerDown(*point);
        Frame();
        engine::Input::PointerUp(*point);
        Frame();
    }

    // One request to show; the results it brings, and the picture the view then holds.
    std::vector<RecommendResult> Show(AppRecommend& recommend) {
        std::vector<RecommendResult> results;
        // Writes to the member and not to a local, because the promotion keeps this callback: the
        // close of a show comes long after this function has returned.
        recommend.ShowRecommand([this](RecommendResult result) { results_.push_back(result); });
        Frames(15);  // the sheet's slide
        // Hands over everything collected so far, including results of an earlier show that no one
        // has taken yet.
        results.swap(results_);
        return results;
    }
    // Only the file name, such as "g1_IPhoneSE.jpg", or an empty string while the view has no
    // picture.
    static std::string ShownPicture(const AppRecommend& recommend) {
        const auto* image = recommend.uiRecommend->img;
        return image && image->sprite ? std::filesystem::path(image->sprite->file).filename().string() : "";
    }
    std::vector<RecommendResult> TakeResults() { return std::exchange(results_, {}); }
    static std::filesystem::path Cached(const std::string& name) { return AppRecommend::CacheFolder() / name; }
    // Keeps only the "t" field of each record, and empties the server's record like the Take
    // methods it uses.
    std::vector<std::string> TakeStatisticKinds() {
        std::vector<std::string> kinds;
        for (const auto& statistic : server_.TakeStatistics()) kinds.push_back(statistic.fields.find("t")->second);
        return kinds;
    }
    bool Warned(const std::string& part) const {
        return std::any_of(log_.warnings.begin(), log_.warnings.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // Declared before the fixture's other members, so it is destroyed after them, and its address
    // is known by the time SetUp needs it.
    ReferralServer server_;
    engine::GameObject* root_ = nullptr;
    // Both counts run through the whole test. Stop does not reset them, since only their
    // difference matters.
    std::size_t requested_ = 0;
    std::size_t answered_ = 0;
    std::vector<std::string> opened_;
    std::vector<RecommendResult> results_;
};

TEST(RecommendUtil, TheScreenShapePicksThePictureVariant) {
    // Both orientations must give the same answer. 1080 x 2340 is nearly as long as 1125 x 2436,
    // at 2.167 against 2.165, and still gets the IPhoneSE picture. The height of 0 must give an
    // answer too, without a division by zero.
    const struct {
        int width, height;
        DeviceModel model;
    } cases[] = {
        {640, 1136, DeviceModel::IPhoneSE}, {1136, 640, DeviceModel::IPhoneSE}, {1125, 2436, DeviceModel::IPhoneX},
        {2436, 1125, DeviceModel::IPhoneX}, {768, 1024, DeviceModel::IPad},     {2048, 1536, DeviceModel::IPad},
        {1080, 2340, DeviceModel::IPhoneSE}, {450, 800, DeviceModel::IPhoneSE}, {1, 0, DeviceModel::IPhoneSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Util::GetDevice(c.width, c.height), c.model) << c.width << " x " << c.height;
}

TEST(RecommendUtil, OnlyPlainIdsNameFilesAndOnlyStoreSchemesOpen) {
    using Strings = std::vector<std::string>;
    // 100 characters are the longest id allowed, and 101 are refused below. The id becomes part of
    // a file name, so a dot or a slash in it could lead out of the cache folder.
    for (const std::string& id : Strings{"g1", "Game_2-b", "ABC123", std::string(100, 'a')})
        EXPECT_TRUE(Util::IsPlainName(id)) << id;
    for (const std::string& id : Strings{"", "../x", "a/b", "a.b", "..", "x y", "caf\xC3\xA9", std::string(101, 'a')})
        EXPECT_FALSE(Util::IsPlainName(id)) << id;
    for (const std::string& url : Strings{"market://details?id=x", "https://example.com/a", "HTTP://example.com"})
        EXPECT_TRUE(Util::IsOpenableAddress(url)) << url;
    for (const std::string& url :
         Strings{"javascript:alert(1)", "file:///etc/passwd", "intent://x", "https://a b", "https:", "", "market"})
        EXPECT_FALSE(Util::IsOpenableAddress(url)) << url;
}

TEST(RecommendUtil, EachGameHasFiveShowsAndATapMovesToTheNextGame) {
    // Three games: shows 1 to 5 the first, 6 to 10 the second, 11 to 15 the third, 16 to 20 the first.
    std::vector<std::size_t> shown;
    // The counter holds the shows already given, so 0 leads to the first show. Counter 7 gives 7 /
    // 5 = 1, the second game, and 15 gives 3, which wraps round to the first.
    for (std::int32_t showTimes = 0; showTimes < 20; ++showTimes) shown.push_back(Util::RecommendIndex(showTimes, 3));
    EXPECT_EQ(shown, (std::vector<std::size_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0}));
    // A tap on show n (the counter then reads n) makes the next show the first of the next game.
    const struct {
        // The counter goes up to the next multiple of five. From 2 it goes to 5, while 5 stays,
        // because it already leads to the next game's first show.
        std::int32_t tappedShow, next;
    } taps[] = {{1, 5}, {2, 5}, {4, 5}, {5, 5}, {6, 10}, {10, 10}, {16, 20}};
    for (const auto& tap : taps) EXPECT_EQ(Util::ShowTimesAfterClick(tap.tappedShow), tap.next) << tap.tappedShow;
}

TEST_F(CrossPromotion, LoadingFetchesTheListAndCachesOnePicturePerGameOnce) {
    AppRecommend& recommend = Start();
    const auto queries = server_.TakeListQueries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].find("appkey")->second, "brevora key&more") << "the query value is escaped on the way";
    EXPECT_EQ(queries[0].find("p")->second, "android");
    EXPECT_EQ(queries[0].find("uuid")->second, engine::Device::UniqueIdentifier());
    // One picture per game, in the order of the list. On this screen the variant is IPhoneSE, the
    // second of the three bg names.
    EXPECT_EQ(server_.TakePictures(), (std::vector<std::string>{"g1/se.jpg", "g2/se.jpg", "g3/se.jpg"}));
    EXPECT_EQ(recommend.fileNames, (std::vector<std::string>{"g1_IPhoneSE", "g2_IPhoneSE", "g3_IPhoneSE"}));
    for (const std::string& name : std::vector<std::string>{"g1_IPhoneSE.jpg", "g2_IPhoneSE.jpg", "g3_IPhoneSE.jpg"})
        EXPECT_EQ(ReadFile(Cached(name).string()), PromoPicture()) << name << " holds the bytes as they came";
    // Matched letter for letter: a cache under another name would not be found again, and its
    // pictures would all be fetched anew.
    EXPECT_EQ(AppRecommend::CacheFolder(), dataFolder() / "Cahce");

    // The next run finds them cached and fetches only the list.
    Stop();
    // A second run on the same data folder. It counts as loaded without one picture request, so
    // cached files are enough.
    Start();
    EXPECT_EQ(server_.TakeListQueries().size(), 1u);
    EXPECT_TRUE(server_.TakePictures().empty());
}

TEST_F(CrossPromotion, APictureCutShortIsNeverKeptAndIsFetchedAgainNextRun) {
    server_.CutShort("g2/se.jpg");
    // The file written below needs its folder, and no run has made it yet.
    std::filesystem::create_directories(AppRecommend::CacheFolder());
    // What a kill during an earlier write leaves behind.
    { std::ofstream(Cached("g3_IPhoneSE.jpg.tmp-a1B2c3"), std::ios::binary) << "half a pic"; }
    // Start also checks that loading finished, so one failed picture must not keep the promotion
    // from being ready.
    Start();
    EXPECT_FALSE(engine::Files::Exists(Cached("g2_IPhoneSE.jpg")));
    EXPECT_FALSE(engine::Files::Exists(Cached("g3_IPhoneSE.jpg.tmp-a1B2c3"))) << "the stale temporary is removed";
    EXPECT_EQ(ReadFile(Cached("g3_IPhoneSE.jpg").string()), PromoPicture());
    // Drops the first run's requests, so the last check sees those of the second run alone.
    server_.TakePictures();
    Stop();
    Start();
    // The other two pictures are in the cache, so only the failed one is asked for.
    EXPECT_EQ(server_.TakePictures(), std::vector<std::string>{"g2/se.jpg"});
}

TEST_F(CrossPromotion, AnIdThatIsNoPlainNameIsSkippedAndNothingIsWrittenOutsideTheCache) {
    // One usable game stands between two refused ones, so a bad entry must neither end the list
    // nor shift the others.
    server_.List({{"../x", "https://example.com/evil"}, {"g2", "https://example.com/two"}, {"a/b", "https://x.y"}});
    AppRecommend& recommend = Start();
    EXPECT_EQ(recommend.fileNames, std::vector<std::string>{"g2_IPhoneSE"});
    EXPECT_EQ(server_.TakePictures(), std::vector<std::string>{"g2/se.jpg"});
    EXPECT_TRUE(Warned("skipping a game whose id \"../x\" is not a plain name"));
    EXPECT_TRUE(Warned("skipping a game whose id \"a/b\" is not a plain name"));
    // Where "../x" would have led: one step up from the cache folder, into the data folder.
    EXPECT_FALSE(engine::Files::Exists(dataFolder() / "x_IPhoneSE.jpg"));
    std::vector<std::string> inCache;
    // Lists the whole folder, so a leftover temporary file would show up as well.
    for (const auto& entry : std::filesystem::directory_iterator(AppRecommend::CacheFolder()))
        inCache.push_back(entry.path().filename().string());
    EXPECT_EQ(inCache, std::vector<std::string>{"g2_IPhoneSE.jpg"});
}

TEST_F(CrossPromotion, TheFirstRequestOnAnInstallationOnlyArmsThePromotion) {
    AppRecommend& recommend = Start();
    EXPECT_TRUE(Show(recommend).empty()) << "nothing shown, nothing answered";
    EXPECT_FALSE(recommend.uiRecommend->shown());
    // The first request turns this value from 0 to 1 and shows nothing. The other tests set it to
    // 1 themselves to get past this step.
    EXPECT_EQ(engine::Prefs::GetInt("Recommand", 0), 1);
    EXPECT_EQ(Show(recommend), std::vector<RecommendResult>{RecommendResult::show});
    EXPECT_TRUE(recommend.uiRecommend->shown());
}

TEST_F(CrossPromotion, ARequestBeforeLoadingAnswersNoneAndShowsOnceLoaded) {
    engine::Prefs::SetInt("Recommand", 1);
    // Returns before the first frame, so the list cannot have reached the promotion yet.
    AppRecommend& recommend = Start(false);
    recommend.ShowRecommand([this](RecommendResult result) { results_.push_back(result); });
    // The answer comes within the call, as no frame has run since.
    EXPECT_EQ(TakeResults(), std::vector<RecommendResult>{RecommendResult::none});
    Frames(30);
    ASSERT_TRUE(recommend.isLoaded);
    // The early request is remembered: the show comes without a second call once loading is done,
    // to the same callback.
    EXPECT_EQ(TakeResults(), std::vector<RecommendResult>{RecommendResult::show});
    EXPECT_EQ(ShownPicture(recommend), "g1_IPhoneSE.jpg");
}

TEST_F(CrossPromotion, FiveShowsPerGameCycleThroughTheListAndEachIsCounted) {
    engine::Prefs::SetInt("Recommand", 1);
    AppRecommend& recommend = Start();
    std::vector<std::string> pictures;
    // Three games with five shows each make 15, so show 16 is the first to come round to g1 again.
    for (int show = 1; show <= 16; ++show) {
        ASSERT_EQ(Show(recommend), std::vector<RecommendResult>{RecommendResult::show}) << "show " << show;
        // Cuts "g1_IPhoneSE.jpg" down to the game's id.
        pictures.push_back(ShownPicture(recommend).substr(0, 2));
        Tap("Sheet/Card/Later");
        // The sheet needs these frames to slide out again, and the close is checked after them.
        Frames(15);
        ASSERT_EQ(TakeResults(), std::vector<RecommendResult>{RecommendResult::close}) << "show " << show;
        ASSERT_FALSE(recommend.uiRecommend->shown());
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"g1", "g1", "g1", "g1", "g1", "g2", "g2", "g2", "g2", "g2", "g3",
                                                  "g3", "g3", "g3", "g3", "g1"}));
    const auto statistics = server_.TakeStatistics();
    ASSERT_EQ(statistics.size(), 16u) << "one per show; a close sends nothing";
    EXPECT_EQ(statistics[0].contentType, "application/x-www-form-urlencoded");
    const httplib::Params& fields = statistics[0].fields;
    EXPECT_EQ(fields.find("appkey")->second, "brevora key&more");
    // The id of the game on show, so the server can tell which game each count belongs to.
    EXPECT_EQ(fields.find("rkey")->second, "g1");
    EXPECT_EQ(fields.find("p")->second, "android");
    EXPECT_EQ(fields.find("uuid")->second, engine::Device::UniqueIdentifier());
    EXPECT_EQ(fields.find("t")->second, "show");
}

TEST_F(CrossPromotion, ATapOpensTheStoreAndTheNextShowPresentsTheNextGame) {
    // The tap on a game's fifth show used to skip the game after it.
    for (const int tappedShow : {2, 5}) {
        SCOPED_TRACE(tappedShow);
        engine::Prefs::SetInt("Recommand", 1);
        AppRecommend& recommend = Start();
        // Closes the shows before the chosen one, so the tap falls on show 2 or show 5. Both
        // belong to g1 and both must lead to g2.
        for (int show = 1; show < tappedShow; ++show) {
            Show(recommend);
            Tap("Sheet/Card/Later");
            Frames(15);
        }
        Show(recommend);
        // Drops the results and counts of the shows so far, so that only what the tap causes is
        // left to check.
        TakeResults();
        TakeStatisticKinds();
        Tap("Sheet/Card/Play");
        EXPECT_EQ(TakeResults(), std::vector<RecommendResult>{RecommendResult::click});
        EXPECT_EQ(opened_, std::vector<std::string>{"market://details?id=one"});
        // The count goes out over the network. These frames wait for the server's answer, so its
        // record is complete when it is read.
        Frames(2);
        EXPECT_EQ(TakeStatisticKinds(), std::vector<std::string>{"click"});

        // Back from the store: the next request closes the view (the close goes to the callback of the
        // show that opened it), the one after shows the second game.
        EXPECT_EQ(Show(recommend), std::vector<RecommendResult>{RecommendResult::close});
        EXPECT_FALSE(recommend.uiRecommend->shown());
        EXPECT_EQ(Show(recommend), std::vector<RecommendResult>{RecommendResult::show});
        EXPECT_EQ(ShownPicture(recommend), "g2_IPhoneSE.jpg");
        // Ends this run before the next pass sets the value again and starts a new one. What was
        // recorded is cleared after it, including anything that came in while stopping.
        Stop();
        opened_.clear();
        results_.clear();
    }
}

TEST_F(CrossPromotion, AStoreAddressThatIsNotHttpHttpsOrMarketIsNeverOpened) {
    // The id is a plain name, so the game is loaded and shown. Only its address is bad, and that
    // matters at the tap.
    server_.List({{"g1", "javascript:alert(document.cookie)"}});
    engine::Prefs::SetInt("Recommand", 1);
    AppRecommend& recommend = Start();
    Show(recommend);
    // Takes the count of the show out of the record, so any count found later would come from the
    // taps.
    TakeStatisticKinds();
    // The picture and the button both lead to the store, so both have to refuse the address.
    Tap("Sheet/Card/Picture");
    Tap("Sheet/Card/Play");
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(TakeResults().empty()) << "no click is reported";
    Frames(2);
    EXPECT_TRUE(TakeStatisticKinds().empty());
    EXPECT_TRUE(Warned("the store address cannot be opened"));
    EXPECT_TRUE(recommend.uiRecommend->shown()) << "the player can still close it";
    Tap("Sheet/Close");
    Frames(15);
    EXPECT_EQ(TakeResults(), std::vector<RecommendResult>{RecommendResult::close});
}

TEST_F(CrossPromotion, AListWithoutSuccessOrWithoutGamesPromotesNothing) {
    const struct {
        int status, dataStatus;
    } cases[] = {{50000, 1}, {20000, 0}};
    // The answer has two states that must both be good: the first case fails the outer one, the
    // second the one inside data. The game itself is usable in both.
    for (const auto& c : cases) {
        server_.List({{"g1", "https://example.com/one"}}, c.status, c.dataStatus);
        engine::Prefs::SetInt("Recommand", 1);
        // Loading is not meant to finish here, so waiting for it would use up all the frames and
        // fail inside Start.
        AppRecommend& recommend = Start(false);
        Frames(10);
        EXPECT_FALSE(recommend.isLoaded);
        EXPECT_TRUE(server_.TakePictures().empty());
        EXPECT_EQ(Show(recommend), std::vector<RecommendResult>{RecommendResult::none});
        Stop();
    }
}

TEST_F(CrossPromotion, ThePluginPassesTheResultsOnInTheFrameworksTerms) {
    engine::Prefs::SetInt("Recommand", 1);
    Start();
    nuvel::sdk::AppRecommendSDK plugin;
    std::vector<nuvel::sdk::RecommendResult> results;
    // The same callback form is used for both requests, each adding to one list, so the order
    // across them can be checked.
    plugin.ShowRecommend([&](nuvel::sdk::RecommendResult result) { results.push_back(result); });
    Frames(15);
    Tap("Sheet/Card/Play");
    // Made while the tapped view is still open, so it only closes that view and shows nothing new.
    // This is where the DISMISS comes from.
    plugin.ShowRecommend([&](nuvel::sdk::RecommendResult result) { results.push_back(result); });
    Frames(15);
    using nuvel::sdk::RecommendResult;
    // The promotion's show, click and close become DISPLAY, CLICK and DISMISS.
    EXPECT_EQ(results, (std::vector<RecommendResult>{RecommendResult::DISPLAY, RecommendResult::CLICK, RecommendResult::DISMISS}));
}

TEST_F(CrossPromotion, TheViewSlidesUpWithThePictureDrawnOnItsCard) {
    engine::Prefs::SetInt("Recommand", 1);
    AppRecommend& recommend = Start();
    // An empty callback is allowed: a caller who wants no results still gets the view.
    recommend.ShowRecommand({});
    engine::GameObject* sheet = recommend.uiRecommend->sheet();
    // Read before any frame has run, so this is the sheet's starting place.
    EXPECT_LT(sheet->transform().localPosition().y, -1000) << "it starts below the screen";
    Frames(15);
    EXPECT_EQ(sheet->transform().localPosition().y, 0);

    const std::string file = (dataFolder() / "view.png").string();
    // Drawn at 640 x 1136, the view's own reference size in portrait, so a pixel position in the
    // picture matches a place in the layout.
    ASSERT_TRUE(engine::SaveOffscreenScreenshot(world_, file, 640, 1136));
    // With this variable set to a path, the picture stays there for a look by eye. The test itself
    // does not depend on it.
    if (const char* keep = std::getenv("BREVORA_KEEP_SCREENSHOT")) std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    SDL_Surface* picture = IMG_Load(file.c_str());
    ASSERT_NE(picture, nullptr);
    // Brings whatever format the image loaded as to four bytes per pixel in the order red, green,
    // blue, alpha, which the reader below counts on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    const auto pixel = [rgba](int x, int y) {
        // Rows may be padded, so the offset of a row goes by the pitch and not by the width.
        const auto* bytes = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return std::array<int, 3>{bytes[0], bytes[1], bytes[2]};
    };
    // The moon of the promoted game's picture, near the top right of the picture on the card.
    const auto moon = pixel(410, 320);
    // Much red and green with little blue is yellow. Wide limits leave room for JPEG compression
    // and scaling.
    EXPECT_GT(moon[0], 200);
    EXPECT_GT(moon[1], 170);
    EXPECT_LT(moon[2], 140);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(picture);
}

TEST_F(CrossPromotion, OnALandscapeScreenTheSheetTurnsToStandAlongTheLongSide) {
    engine::Prefs::SetInt("Recommand", 1);
    AppRecommend& recommend = Start();
    auto* canvas = recommend.uiRecommend->gameObject().GetComponent<engine::Canvas>();
    engine::GameObject* sheet = recommend.uiRecommend->sheet();
    const struct {
        int width, height;
        float turn;
        engine::Vector2 reference;
    } screens[] = {{1136, 640, -90, {1136, 640}}, {640, 1136, 0, {640, 1136}}};
    for (const auto& screen : screens) {
        // The size is set before the request, so the view opens on the new shape. The portrait
        // pass comes second and shows that the turn is taken back.
        engine::Screen::SetSize(screen.width, screen.height);
        Show(recommend);
        EXPECT_EQ(sheet->transform().localEulerAngles().z, screen.turn) << screen.width;
        EXPECT_EQ(canvas->referenceResolution.x, screen.reference.x) << screen.width;
        // Its long side lies along the screen's long side.
        const engine::Rect bounds = engine::PlacementOf(*sheet).Bounds();
        // On 1136 x 640 the placed sheet must be wider than tall, on 640 x 1136 the reverse. This
        // checks the effect of the turn, not just the angle.
        EXPECT_EQ(bounds.width > bounds.height, screen.width > screen.height) << screen.width;
        // Closes the view and lets it slide out, so the next pass opens it anew for the other
        // screen.
        Tap("Sheet/Card/Later");
        Frames(15);
    }
}

}  // namespace
}  // namespace services_test
