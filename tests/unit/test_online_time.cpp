// The online-time reporter against a real server on loopback: registration, the start-of-run report,
// the heartbeat every 15 s of game time and the intervals a failed report leaves for the next one;
// then what a damaged user record or play-time item does to the next run.
//
// Every frame of these tests first waits (in real time, without running a frame) until the answers
// of all requests made so far have arrived, so an answer always reaches the game in the frame after
// its request, whatever the machine's speed: the game time of every event is fixed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/util/nuvel_util.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/main_queue.h"
#include "services/online/online_time_http.h"
#include "services/plugins/android_game_center.h"
#include "services_support.h"

namespace services_test {
namespace {

using namespace std::chrono_literals;

constexpr double kStep = 1.0 / 60;

// What the server saw of one request.
struct Seen {
    std::string path;
    std::string body;
    std::string contentType;
    std::string accept;
};

// The online-time server: records every request and answers time reports with the statuses queued
// (200 once the queue is empty) and registrations with a user record of its own choosing.
class OnlineTimeServer {
public:
    OnlineTimeServer() {
        server_.set_keep_alive_max_count(1);
        server_.Post("/wz/insert", [this](const httplib::Request& request, httplib::Response& response) {
            Record(request);
            std::lock_guard lock(mutex_);
            response.status = insertStatus_;
            response.set_content(insertAnswer_, "application/json");
        });
        server_.Post("/wz/addOnLineTime", [this](const httplib::Request& request, httplib::Response& response) {
            Record(request);
            std::lock_guard lock(mutex_);
            response.status = 200;
            if (!reportStatuses_.empty()) {
                response.status = reportStatuses_.front();
                reportStatuses_.pop_front();
            }
            response.set_content("ok", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~OnlineTimeServer() {
        engine::Http::Shutdown();
        server_.stop();
        thread_.join();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/wz/"; }
    void AnswerRegistration(int status, std::string body) {
        std::lock_guard lock(mutex_);
        insertStatus_ = status;
        insertAnswer_ = std::move(body);
    }
    void QueueReportStatuses(std::initializer_list<int> statuses) {
        std::lock_guard lock(mutex_);
        reportStatuses_.insert(reportStatuses_.end(), statuses);
    }
    std::vector<Seen> Take() {
        std::lock_guard lock(mutex_);
        std::vector<Seen> taken;
        taken.swap(seen_);
        return taken;
    }

private:
    void Record(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        seen_.push_back({request.path, request.body, request.get_header_value("Content-Type"),
                         request.get_header_value("Accept")});
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int insertStatus_ = 200;
    std::string insertAnswer_ =
        R"({"id":"srv-7","origin":"organic","cash":3,"regTime":"2025-03-09 10:00:00","errorCount":99})";
    std::deque<int> reportStatuses_;
    std::vector<Seen> seen_;
};

class OnlineTime : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        engine::MainQueue::Clear();
        engine::Http::SetObserver([this](const std::string&, const std::string& url) { requested_.push_back(url); });
        UseServer(server_.Base());
    }
    void TearDown() override {
        Stop();
        engine::Http::SetObserver({});
        engine::Http::SetNetworkEnabled(true);
        engine::MainQueue::Clear();
        ServicesTest::TearDown();
    }

    void UseServer(const std::string& address) {
        nuvel::Config::Use(MakeConfig({}, {{OnlineTimeHttp::kServerKey, address}}));
    }

    // A run of the game, as far as the reporter can tell: the scene root makes its object.
    OnlineTimeHttp& Start() {
        engine::GameObject* object = world_.CreateObject("OnlineTime");
        reporter_ = object->AddComponent<OnlineTimeHttp>();
        return *reporter_;
    }
    // The process ends: the object goes, and the next run reads local storage afresh.
    void Stop() {
        if (!reporter_) return;
        AwaitAnswers();
        engine::MainQueue::Drain();
        world_.DestroyNow(&reporter_->gameObject());
        reporter_ = nullptr;
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
    }

    // Waits, without running a frame, until every request made so far has its answer queued.
    void AwaitAnswers() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (engine::MainQueue::Pending() < requested_.size() - answered_) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a request got no answer";
            std::this_thread::sleep_for(1ms);
        }
    }
    void Frame() {
        AwaitAnswers();
        answered_ += engine::MainQueue::Drain();
        world_.Step(kStep);
    }
    // Frames for that much game time; afterwards the server has seen every request made.
    void Play(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) Frame();
        AwaitAnswers();
    }
    bool Logged(const std::string& line) const {
        return std::find(log_.warnings.begin(), log_.warnings.end(), line) != log_.warnings.end();
    }

    // The time reports the server received, in seconds.
    std::vector<int> ReportedSeconds(const std::vector<Seen>& seen, std::vector<std::string>* ids = nullptr) {
        std::vector<int> seconds;
        for (const Seen& request : seen) {
            if (request.path != "/wz/addOnLineTime") continue;
            const Json body = Json::parse(request.body);
            seconds.push_back(body["onlineTime"].get<int>());
            if (ids) ids->push_back(body["idAndDate"].get<std::string>());
        }
        return seconds;
    }
    std::string ItemFile(const std::string& key = OnlineTimeHttp::kUserKey) const {
        return (dataFolder() / ("ls_" + key + ".json")).string();
    }
    // The stored record, exactly as the file holds it.
    std::string StoredRecord() const {
        const auto text = engine::Files::ReadText(ItemFile());
        return text ? nuvel::NuvelUtil::DecodeItem(*text).dump() : "(no file)";
    }
    void StoreRegistered(const std::string& id, int errorCount) {
        userBaseData record;
        record.id = id;
        record.origin = "organic";
        record.errorCount = errorCount;
        nuvel::NuvelUtil::Instance().SetItem(OnlineTimeHttp::kUserKey, record);
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
    }

    engine::test_support::ScopedEnv region_{"LC_ALL", "de_AT.UTF-8"};
    OnlineTimeServer server_;
    OnlineTimeHttp* reporter_ = nullptr;
    std::vector<std::string> requested_;
    std::size_t answered_ = 0;
};

TEST(OnlineTimeAddress, AHostNameSpeaksPlainHttpOnPort443AndAWholeAddressIsUsedAsItIs) {
    const struct {
        std::string server;
        std::optional<std::string> base;
    } cases[] = {
        {"time.example.com", "http://time.example.com:443/wz/"},
        {"10.0.0.7", "http://10.0.0.7:443/wz/"},
        {"[::1]", "http://[::1]:443/wz/"},
        {"https://time.example.com/wz/", "https://time.example.com/wz/"},
        {"https://time.example.com:8443/wz", "https://time.example.com:8443/wz/"},
        {"HTTP://127.0.0.1:8080/wz/", "HTTP://127.0.0.1:8080/wz/"},
        {"", std::nullopt},
        {"time.example.com/wz", std::nullopt},
        {"time.example.com:443", std::nullopt},
        {"-x.example.com", std::nullopt},
        {"https://", std::nullopt},
        {"https://time.example.com/a b", std::nullopt},
        {"ftp://time.example.com/", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OnlineTimeHttp::BaseAddress(c.server), c.base) << c.server;
}

TEST_F(OnlineTime, AFirstRunRegistersReportsZeroAndThenFifteenSecondsEveryFifteenSeconds) {
    Start();
    Frame();  // the registration's answer
    Frame();  // the start report's answer
    auto seen = server_.Take();
    ASSERT_EQ(seen.size(), 2u);
    const std::string sentId = "Brevora-" + engine::Device::UniqueIdentifier();
    EXPECT_EQ(seen[0].path, "/wz/insert");
    EXPECT_EQ(seen[0].body, R"({"id":")" + sentId + R"(","origin":"default","cash":0,"region":"AT"})");
    for (const Seen& request : seen) {
        EXPECT_EQ(request.contentType, "application/json");
        EXPECT_EQ(request.accept, "*");
    }
    // The start report names the identifier the registration sent; later ones the server's.
    EXPECT_EQ(seen[1].path, "/wz/addOnLineTime");
    EXPECT_EQ(seen[1].body, R"({"idAndDate":")" + sentId + R"(","onlineTime":0})");
    EXPECT_TRUE(reporter_->isInit);
    EXPECT_EQ(StoredRecord(), R"({"id":"srv-7","origin":"organic","cash":3,"regTime":"2025-03-09 10:00:00","errorCount":0})");

    Play(14.9);
    EXPECT_TRUE(server_.Take().empty()) << "nothing before 15 s of game time";
    Play(0.2);
    Play(15);
    std::vector<std::string> ids;
    EXPECT_EQ(ReportedSeconds(server_.Take(), &ids), (std::vector<int>{15, 15}));
    EXPECT_EQ(ids, (std::vector<std::string>{"srv-7", "srv-7"}));
}

TEST_F(OnlineTime, AFirstRunWithoutNetworkSendsNothingAndCountsEveryIntervalInMemoryOnly) {
    engine::Http::SetNetworkEnabled(false);
    Start();
    Play(45.1);
    EXPECT_TRUE(server_.Take().empty());
    EXPECT_EQ(requested_, std::vector<std::string>{server_.Base() + "insert"}) << "one registration tried, no report";
    EXPECT_FALSE(reporter_->isInit);
    EXPECT_EQ(reporter_->record().errorCount, 3);
    EXPECT_EQ(StoredRecord(), R"({"id":"","origin":"","cash":0,"regTime":"","errorCount":0})");
}

TEST_F(OnlineTime, TwoFailedReportsAreCarriedByTheNextOneThatGetsThrough) {
    StoreRegistered("known-1", 0);
    server_.QueueReportStatuses({200, 500, 503, 200});
    Start();
    Frame();
    Play(15.1);
    EXPECT_EQ(StoredRecord(), R"({"id":"known-1","origin":"organic","cash":0,"regTime":"","errorCount":1})");
    Play(15);
    EXPECT_EQ(StoredRecord(), R"({"id":"known-1","origin":"organic","cash":0,"regTime":"","errorCount":2})");
    Play(15);
    EXPECT_EQ(ReportedSeconds(server_.Take()), (std::vector<int>{0, 15, 30, 45}));
    EXPECT_EQ(StoredRecord(), R"({"id":"known-1","origin":"organic","cash":0,"regTime":"","errorCount":0})");
    Play(15);
    EXPECT_EQ(ReportedSeconds(server_.Take()), std::vector<int>{15});
}

TEST_F(OnlineTime, ARestartReportsZeroFirstAndIntervalsLeftFromTheLastRunStillCount) {
    Start();
    Play(0.1);
    server_.QueueReportStatuses({500});
    Play(15);  // this report fails: one interval waits, stored
    Stop();
    EXPECT_EQ(ReportedSeconds(server_.Take()), (std::vector<int>{0, 15}));

    // The next run: no second registration, and a failed start report adds an interval of its own.
    server_.QueueReportStatuses({500, 200, 500});
    Start();
    Play(15.1);
    Play(15);
    auto seen = server_.Take();
    EXPECT_EQ(seen.front().path, "/wz/addOnLineTime");
    EXPECT_EQ(ReportedSeconds(seen), (std::vector<int>{0, 45, 15}));
    Stop();

    // A start report that gets through clears what was waiting.
    Start();
    Play(15.1);
    EXPECT_EQ(ReportedSeconds(server_.Take()), (std::vector<int>{0, 15}));
}

TEST_F(OnlineTime, ARegistrationAnswerWithoutAnIdentifierIsTriedAgainAtTheNextHeartbeatOnly) {
    server_.AnswerRegistration(200, "<html>maintenance</html>");
    Start();
    Play(14.9);
    ASSERT_EQ(server_.Take().size(), 1u) << "no report, and no registration after registration";
    EXPECT_FALSE(reporter_->isInit);
    EXPECT_EQ(StoredRecord(), R"({"id":"","origin":"","cash":0,"regTime":"","errorCount":0})");

    server_.AnswerRegistration(200, R"({"id":null,"origin":"x"})");
    Play(15.2);
    auto seen = server_.Take();
    ASSERT_EQ(seen.size(), 2u) << "one more registration at each of the next two heartbeats";
    EXPECT_EQ(seen[0].path, "/wz/insert");
    EXPECT_EQ(seen[1].path, "/wz/insert");

    // Once an answer names the installation, reporting starts: the start report, then every 15 s.
    server_.AnswerRegistration(200, R"({"id":"srv-9"})");
    Play(15);
    std::vector<std::string> ids;
    EXPECT_EQ(ReportedSeconds(server_.Take(), &ids), std::vector<int>{0});
    Play(15);
    EXPECT_EQ(ReportedSeconds(server_.Take(), &ids), std::vector<int>{15});
    EXPECT_EQ(ids.back(), "srv-9");
}

TEST_F(OnlineTime, ADamagedUserRecordGoesAsideAndTheInstallationRegistersAgain) {
    const std::string damaged = "\xEF\xBB\xBFnot a cipher text at all";
    { std::ofstream(ItemFile(), std::ios::binary) << damaged; }
    Start();
    Play(0.1);
    const auto kept = engine::Files::ReadText(ItemFile() + ".damaged-1");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, damaged) << "the damaged file is kept as it was";
    auto seen = server_.Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].path, "/wz/insert");
    EXPECT_EQ(StoredRecord(), R"({"id":"srv-7","origin":"organic","cash":3,"regTime":"2025-03-09 10:00:00","errorCount":0})");
    EXPECT_TRUE(Logged("OnlineTimeHttp: the damaged ls_userBaseData.json is kept as ls_userBaseData.json.damaged-1; "
                       "starting from a fresh record"));

    // A second damage never writes over the first copy.
    Stop();
    { std::ofstream(ItemFile(), std::ios::binary) << "{}"; }
    Start();
    Play(0.1);
    EXPECT_EQ(engine::Files::ReadText(ItemFile() + ".damaged-1"), damaged);
    EXPECT_EQ(engine::Files::ReadText(ItemFile() + ".damaged-2"), std::optional<std::string>("{}"));
}

// The play time of the game services, kept under "game_center_total_time".
class DamagedPlayTime : public ServicesTest {};

TEST_F(DamagedPlayTime, ADamagedTotalGoesAsideAndCountingStartsAgainFromTheNextRecording) {
    const std::string file = (dataFolder() / "ls_game_center_total_time.json").string();
    // Not an item at all, and an item of another type.
    for (const std::string& damaged : {std::string("garbage"), nuvel::NuvelUtil::Crypto::Encrypt(R"({"data":"text"})")}) {
        SCOPED_TRACE(damaged);
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
        std::filesystem::remove_all(dataFolder());
        std::filesystem::create_directories(dataFolder());
        { std::ofstream(file, std::ios::binary) << damaged; }
        auto config = AnalyticsConfig();
        config.kv.push_back({"GameTime", "PlayTimeBoard"});
        SDKManager& manager = StartManager(config);
        auto* center = Plugin<nuvel::sdk::AndroidGameCenter>(manager);
        ASSERT_NE(center, nullptr);
        manager.Login();
        engine::EventLog::Clear();
        // Quarter-second frames (exact in binary) until the first recording.
        const auto playUntilRecorded = [&] {
            for (int i = 0; i < 4 * 70; ++i) {
                engine::Time::Advance(0.25);
                manager.OnUpdate();
                if (const auto scores = Take("leaderboard"); !scores.empty()) return scores.back()["score"].get<int>();
            }
            return -1;
        };
        const int first = playUntilRecorded();
        ASSERT_GE(first, 30);
        EXPECT_EQ(center->total_time(), first) << "counted from 0 again";
        EXPECT_EQ(engine::Files::ReadText(file + ".damaged-1"), std::optional<std::string>(damaged))
            << "the damaged item is kept as it was";
        const int second = playUntilRecorded();
        EXPECT_GT(second, first) << "and counting goes on";
        EXPECT_EQ(center->total_time(), second);
    }
}

}  // namespace
}  // namespace services_test
