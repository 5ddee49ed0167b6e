/*
 * Drives five services, for ads, attribution, scores and achievements, store reviews and local
 * notifications, through their public calls and checks what comes out of them. Results are read
 * from listener callbacks, the event log, captured log lines and files in a temporary folder. Time
 * stands still until a test moves it: ad tests step Time and the network together frame by frame,
 * and tests that check a recorded time set the Clock to a fixed date. What must survive a restart
 * is checked by closing one object and opening a second on the same file, or by reloading, so the
 * second answer comes from disk and not from memory.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/time.h"
#include "platform/vendor/ad_network.h"
#include "platform/vendor/attribution.h"
#include "platform/vendor/game_services.h"
#include "platform/vendor/notifications.h"
#include "platform/vendor/review.h"
#include "platform/world.h"
#include "ordinary_user.h"
#include "test_support.h"

namespace engine {
namespace {

using engine::test_support::LogCapture;
using engine::test_support::OrdinaryUser;
using engine::test_support::TempFolder;
using Strings = std::vector<std::string>;

// A file that cannot be opened gives an empty list. The newline that ends the last record adds no
// empty entry, so the size of the result is the number of records written.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The "ad" entries the EventLog holds, in order.
Strings AdEvents() {
    Strings names;
    // Entries without an "ad" key are passed over, so other sources may write to the same log
    // without upsetting the order checked here.
    for (const auto& event : EventLog::TakeAll())
        if (event.contains("ad")) names.push_back(event["ad"].get<std::string>());
    return names;
}

// --- Ad network ---

class RecordingAdListener : public AdListener {
public:
    // One list serves all three kinds of ad, so a test can check the order of callbacks across
    // kinds. Interstitial events start with i_, banner events with b_, and rewarded video events
    // have no prefix.
    Strings events;
    std::vector<AdPlacement> rewards;
    // Codes from failed rewarded shows and from failed interstitial loads and shows, in call
    // order. A failed banner load adds an event but no code here.
    std::vector<int> errors;

    void OnRewardedVideoAvailabilityChanged(bool available) override {
        events.push_back(available ? "available" : "unavailable");
    }
    void OnRewardedVideoOpened() override { events.push_back("opened"); }
    void OnRewardedVideoStarted() override { events.push_back("started"); }
    void OnRewardedVideoEnded() override { events.push_back("ended"); }
    void OnRewardedVideoRewarded(const AdPlacement& placement) override {
        events.push_back("rewarded");
        rewards.push_back(placement);
    }
    void OnRewardedVideoClosed() override { events.push_back("closed"); }
    void OnRewardedVideoShowFailed(const AdError& error) override {
        events.push_back("show_failed");
        errors.push_back(error.code);
    }
    void OnInterstitialReady() override { events.push_back("i_ready"); }
    void OnInterstitialLoadFailed(const AdError& error) override {
        events.push_back("i_load_failed");
        errors.push_back(error.code);
    }
    void OnInterstitialOpened() override { events.push_back("i_opened"); }
    void OnInterstitialShowSucceeded() override { events.push_back("i_show_succeeded"); }
    void OnInterstitialShowFailed(const AdError& error) override {
        events.push_back("i_show_failed");
        errors.push_back(error.code);
    }
    void OnInterstitialClicked() override { events.push_back("i_clicked"); }
    void OnInterstitialClosed() override { events.push_back("i_closed"); }
    void OnBannerLoaded() override { events.push_back("b_loaded"); }
    void OnBannerLoadFailed(const AdError&) override { events.push_back("b_load_failed"); }
    void OnBannerClicked() override { events.push_back("b_clicked"); }
    void OnBannerScreenPresented() override { events.push_back("b_presented"); }
    void OnBannerScreenDismissed() override { events.push_back("b_dismissed"); }

    // Swapping hands over the events and leaves an empty list, so each expectation sees just what
    // happened since the last call. The rewards and errors are not touched and go on growing
    // through the whole test.
    Strings Take() {
        Strings taken;
        taken.swap(events);
        return taken;
    }
};

class AdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { ads.AddListener(&listener); }
    // Advances in steps that add up exactly, so thresholds are met on the frame they should be.
    void Run(double seconds, double step = 0.125) {
        // The small allowance keeps rounding from adding a frame when the step is not an exact
        // binary fraction, such as 1/60. With the usual step of 0.125 the sum is exact: Run(3)
        // makes 24 frames.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            // Time moves first, so the network works with the frame that has just passed. It is
            // handed the real step, unscaled; a test changes the game's speed on Time alone.
            Time::Advance(step);
            ads.Advance(step);
        }
    }
    // Leaves a test with a video ready and with no trace of how it got there, in the listener or
    // in the event log. A failed ASSERT here returns from this helper only, not from the test that
    // called it.
    void InitAndWaitForVideo() {
        ads.Init("app-key", "user-1");
        Run(AdNetwork::kDefaultAvailabilityDelay);
        ASSERT_TRUE(ads.IsRewardedVideoAvailable());
        listener.Take();
        EventLog::Clear();
    }

    // Declared first, so it is built before the members below and destroyed after them.
    World world;  // its own time and event log
    LogCapture log;
    AdNetwork ads;
    RecordingAdListener listener;
};

// Names parameterised cases after their case.
struct CaseName {
    // Works for any parameter type with a name field. GoogleTest builds the test's name from it,
    // so names must be unique within a suite and hold only letters, digits and underscores.
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

// One delay at one game speed. framesBefore is the last frame count at which there must still be
// no video; the test then runs exactly one frame more.
struct AvailabilityCase {
    const char* name;
    float delay;       // 0: the network's own
    float timeScale;
    int framesBefore;  // frames of 0.125 s that pass with no video yet
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages in place
// of the struct's raw bytes.
void PrintTo(const AvailabilityCase& c, std::ostream* os) { *os << c.name; }

class RewardedAvailability : public AdNetworkTest, public ::testing::WithParamInterface<AvailabilityCase> {};

// Game time, not real time: at half speed the same delay takes twice the frames.
TEST_P(RewardedAvailability, AVideoBecomesAvailableOnTheFrameItsDelayEndsInGameTime) {
    const AvailabilityCase& c = GetParam();
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    // A zero delay skips the setter, so that case also pins down the default delay.
    if (c.delay > 0) ads.SetRewardedAvailabilityDelay(c.delay);
    ads.Init("app-key", "user-1");
    Time::SetTimeScale(c.timeScale);
    Run(c.framesBefore * 0.125);
    // The two checks around a single frame catch a video that comes a frame early as well as one
    // that comes a frame late.
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    Run(0.125);
    EXPECT_TRUE(ads.IsRewardedVideoAvailable());
    EXPECT_EQ(listener.Take(), Strings{"available"});
    EXPECT_EQ(AdEvents(), Strings{"rewarded_available"});
}

// The default is three seconds: 23 frames make 2.875 s and the 24th makes 3. One second at half
// speed: 15 frames are 1.875 s of real time but 0.9375 s of game time, and the 16th brings it to
// 1.
INSTANTIATE_TEST_SUITE_P(Delays, RewardedAvailability,
                         ::testing::Values(AvailabilityCase{"TheNetworksOwn", 0, 1, 23},
                                           AvailabilityCase{"OneSecondAtHalfSpeed", 1, 0.5f, 15}),
                         CaseName());

// One way for a show call to be turned down: the state to build first, which kind of ad to ask
// for, and the callback and error code that must answer.
struct RefusedShowCase {
    const char* name;
    bool init;
    double secondsBefore;  // run before anything is shown
    Strings eventsBefore;
    bool rewardedShowing;  // a rewarded video is on screen when the refused ad is asked for
    bool interstitial;     // the refused ad is an interstitial
    const char* event;
    int error;
};

void PrintTo(const RefusedShowCase& c, std::ostream* os) { *os << c.name; }

class RefusedShow : public AdNetworkTest, public ::testing::WithParamInterface<RefusedShowCase> {};

TEST_P(RefusedShow, AnAdThatCannotShowFailsWithItsReason) {
    const RefusedShowCase& c = GetParam();
    if (c.init) ads.Init("app-key", "user-1");
    Run(c.secondsBefore);
    // Checks the starting state and empties the list, so that the refusal further down is the only
    // event left to compare.
    EXPECT_EQ(listener.Take(), c.eventsBefore);
    if (c.rewardedShowing) {
        ads.ShowRewardedVideo("revive");
        // Showing a video uses it up, so "unavailable" follows at once, while the overlay is still
        // up.
        EXPECT_EQ(listener.Take(), (Strings{"opened", "started", "unavailable"}));
    } else {
        EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    }
    if (c.interstitial) {
        ads.ShowInterstitial("gameover");
    } else {
        ads.ShowRewardedVideo("revive");
    }
    EXPECT_EQ(listener.Take(), Strings{c.event});
    // The whole list is compared, so the refusal must report its code exactly once.
    EXPECT_EQ(listener.errors, std::vector<int>{c.error});
    // A refused ad must not open an overlay, and must not close or replace the one already on
    // screen.
    EXPECT_EQ(ads.Overlay().visible, c.rewardedShowing);
    // These refusals reach the game through the listener alone; nothing goes to the error log.
    EXPECT_TRUE(log.errors.empty());
}

// The cases without Init run for 10 s, well past the three-second delay, so it is the lack of Init
// and not lack of time that refuses them. The cases with an ad on screen run for exactly 3 s,
// enough for one "available".
INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusedShow,
    ::testing::Values(
        RefusedShowCase{"RewardedWithoutInit", false, 10, {}, false, false, "show_failed", AdNetwork::kErrorNotInitialised},
        RefusedShowCase{"InterstitialWithoutInit", false, 10, {}, false, true, "i_show_failed",
                        AdNetwork::kErrorNotInitialised},
        RefusedShowCase{"RewardedNotYetAvailable", true, 0, {}, false, false, "show_failed", AdNetwork::kErrorNoFill},
        RefusedShowCase{"InterstitialNotLoaded", true, 0, {}, false, true, "i_show_failed", AdNetwork::kErrorNoFill},
        RefusedShowCase{"RewardedWhileOneShows", true, 3, {"available"}, true, false, "show_failed",
                        AdNetwork::kErrorShowing},
        RefusedShowCase{"InterstitialWhileARewardedShows", true, 3, {"available"}, true, true, "i_show_failed",
                        AdNetwork::kErrorShowing}),
    CaseName());

// An Init with an empty key logs one error and then counts as no Init at all: a later show fails
// with the same code as on a network that was never started.
TEST_F(AdNetworkTest, AnEmptyAppKeyLeavesTheNetworkOff) {
    ads.Init("", "user-1");
    EXPECT_FALSE(ads.initialised());
    EXPECT_EQ(log.errors.size(), 1u);
    ads.ShowRewardedVideo("revive");
    EXPECT_EQ(listener.errors, std::vector<int>{AdNetwork::kErrorNotInitialised});
}

// Follows one video through its full countdown and a second one closed early, with the game paused
// during the first to separate the clocks: the countdown runs on real time, the loading of the
// next video on game time.
TEST_F(AdNetworkTest, RewardedVideoWatchedToTheEndRewardsAndEarlyCloseDoesNot) {
    // The reward belongs to the placement, and its name and amount come back in the rewarded
    // callback below.
    ads.SetPlacementReward("revive", "Revive", 1);
    InitAndWaitForVideo();
    ads.ShowRewardedVideo("revive");
    EXPECT_EQ(listener.Take(), (Strings{"opened", "started", "unavailable"}));
    EXPECT_TRUE(ads.Overlay().visible);
    EXPECT_TRUE(ads.Overlay().rewarded);
    EXPECT_EQ(ads.Overlay().placement, "revive");
    EXPECT_FLOAT_EQ(ads.Overlay().secondsLeft, AdNetwork::kOverlaySeconds);

    // The countdown is real time: a paused game does not hold it up.
    Time::SetTimeScale(0);
    // The overlay lasts five seconds, so 39 frames, 4.875 s, leave 0.125 s on it and the next
    // frame ends it. Both numbers are exact in binary.
    Run(4.875);
    EXPECT_TRUE(ads.Overlay().visible);
    EXPECT_FLOAT_EQ(ads.Overlay().secondsLeft, 0.125f);
    EXPECT_TRUE(listener.Take().empty());
    Run(0.125);
    EXPECT_FALSE(ads.Overlay().visible);
    // The reward comes after the end and before the close, so a game that resumes on "closed" has
    // already been given it.
    EXPECT_EQ(listener.Take(), (Strings{"ended", "rewarded", "closed"}));
    ASSERT_EQ(listener.rewards.size(), 1u);
    EXPECT_EQ(listener.rewards[0].name, "revive");
    EXPECT_EQ(listener.rewards[0].rewardName, "Revive");
    EXPECT_EQ(listener.rewards[0].rewardAmount, 1);
    // The event log tells the same story as the listener, with a prefix. The earlier "available"
    // is missing because the set-up helper cleared the log.
    EXPECT_EQ(AdEvents(), (Strings{"rewarded_opened", "rewarded_started", "rewarded_unavailable", "rewarded_ended",
                                   "rewarded_rewarded", "rewarded_closed"}));

    // The next video loads in game time after the close.
    Time::SetTimeScale(1);
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    // This wait brings a video only because the time scale is back at 1; with the game still
    // paused no game time would pass and nothing would load.
    Run(AdNetwork::kDefaultAvailabilityDelay);
    EXPECT_TRUE(ads.IsRewardedVideoAvailable());
    listener.Take();

    // Closed early: no end, no reward.
    ads.ShowRewardedVideo("coins");
    // Two of the five seconds, so the close comes well before the countdown is over.
    Run(2);
    ads.CloseOverlay();
    EXPECT_EQ(listener.Take(), (Strings{"opened", "started", "unavailable", "closed"}));
    // Take does not clear the rewards, so the one counted here is the first video's.
    EXPECT_EQ(listener.rewards.size(), 1u);
    EXPECT_FALSE(ads.Overlay().visible);
}

// Scripted answers replace waiting: ScriptAvailability settles whether there are ads to show, and
// ScriptWatch settles how one viewing ends.
TEST_F(AdNetworkTest, ScriptedAvailabilityAndWatchOutcome) {
    ads.ScriptAvailability(false);
    ads.Init("app-key", "user-1");
    // Far longer than the three-second delay, so a script of "no" outlasts it. The interstitial
    // load below then fails within the call itself, with no frame run.
    Run(10);
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    ads.LoadInterstitial();
    EXPECT_EQ(listener.Take(), (Strings{"i_load_failed"}));

    ads.ScriptAvailability(true);
    // The change takes effect inside ScriptAvailability; no frame passes between the script and
    // this check.
    EXPECT_TRUE(ads.IsRewardedVideoAvailable());
    EXPECT_EQ(listener.Take(), Strings{"available"});

    // Watch full: ends on the next frame with the reward, and the next video is there at once.
    ads.ScriptWatch(true);
    ads.ShowRewardedVideo("revive");
    listener.Take();
    // A single frame of 1/60 s is enough, where an unscripted video would need its five seconds.
    // ScriptWatch sets the outcome, but the overlay closes on the next Advance.
    Run(1.0 / 60, 1.0 / 60);
    EXPECT_FALSE(ads.Overlay().visible);
    EXPECT_EQ(listener.Take(), (Strings{"ended", "rewarded", "closed", "available"}));

    // Watch early, said after the ad came up: the ad on screen closes without reward.
    ads.ShowRewardedVideo("revive");
    listener.Take();
    ads.ScriptWatch(false);
    Run(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(listener.Take(), (Strings{"closed", "available"}));

    // The outcome is used once: the following video runs its countdown again.
    ads.ShowRewardedVideo("revive");
    // One second of the five-second countdown. Had the earlier outcome been kept, the overlay
    // would have closed on the first of these frames.
    Run(1);
    EXPECT_TRUE(ads.Overlay().visible);
    ads.ScriptAvailability(false);
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
}

TEST_F(AdNetworkTest, InterstitialLoadsShowsAndMustBeLoadedAgain) {
    ads.Init("app-key", "user-1");
    ads.LoadInterstitial();
    // Loading takes one second: seven frames make 0.875 s and the eighth completes it.
    Run(0.875);
    EXPECT_FALSE(ads.IsInterstitialReady());
    Run(0.125);
    EXPECT_TRUE(ads.IsInterstitialReady());
    ads.ShowInterstitial("gameover");
    EXPECT_TRUE(ads.Overlay().visible);
    EXPECT_FALSE(ads.Overlay().rewarded);
    ads.ClickOverlay();
    ads.CloseOverlay();
    // The first show used up the loaded interstitial, so a second show without a new load is
    // refused; that is the last event in the list below.
    ads.ShowInterstitial("gameover");
    EXPECT_EQ(listener.Take(), (Strings{"i_ready", "i_opened", "i_show_succeeded", "i_clicked", "i_closed",
                                        "i_show_failed"}));
    EXPECT_FALSE(ads.IsInterstitialReady());
    // Left alone, an interstitial ends by itself after the countdown.
    ads.LoadInterstitial();
    Run(1);
    ads.ShowInterstitial("gameover");
    // Two seconds have gone by since Init, one for each load. The rewarded video's three-second
    // mark therefore falls one second into this five-second overlay, which puts "available"
    // between the show and the close.
    Run(AdNetwork::kOverlaySeconds);
    EXPECT_FALSE(ads.Overlay().visible);
    // The rewarded video's delay ran out meanwhile (three seconds after Init).
    EXPECT_EQ(listener.Take(), (Strings{"i_ready", "i_opened", "i_show_succeeded", "available", "i_closed"}));
}

TEST_F(AdNetworkTest, BannerLifecycle) {
    // Comes before Init, so it fails. The ShowBanner after Init then has nothing loaded to show
    // and does nothing, without any callback.
    ads.LoadBanner();
    ads.Init("app-key", "user-1");
    ads.ShowBanner();
    EXPECT_FALSE(ads.Banner().visible);
    // With the network started the load completes within the call, so the banner can be shown on
    // the next line with no frame run.
    ads.LoadBanner();
    ads.ShowBanner();
    EXPECT_TRUE(ads.Banner().visible);
    // One tap gives three events: clicked, screen presented and screen dismissed. Hiding and
    // destroying the banner give none.
    ads.ClickBanner();
    ads.HideBanner();
    ads.ClickBanner();  // hidden: nothing to tap
    EXPECT_FALSE(ads.Banner().visible);
    ads.DestroyBanner();
    EXPECT_FALSE(ads.Banner().loaded);
    EXPECT_EQ(listener.Take(), (Strings{"b_load_failed", "b_loaded", "b_clicked", "b_presented", "b_dismissed"}));
}

TEST_F(AdNetworkTest, AListenerMayLeaveInsideItsCallback) {
    // Takes itself and the listener registered after it off the network while the network is in
    // the middle of calling its listeners. The network must neither call the removed one next nor
    // lose its place in the list.
    struct Leaver : AdListener {
        AdNetwork* network = nullptr;
        AdListener* other = nullptr;
        int calls = 0;
        void OnRewardedVideoAvailabilityChanged(bool) override {
            ++calls;
            network->RemoveListener(this);
            network->RemoveListener(other);
        }
    } leaver;
    // A network of its own, apart from the fixture's, so these two are its only listeners and
    // their order of registration is known.
    AdNetwork network;
    RecordingAdListener later;
    leaver.network = &network;
    leaver.other = &later;
    network.AddListener(&leaver);
    network.AddListener(&later);
    network.ScriptAvailability(true);
    network.Init("app-key", "user-1");
    // A second change of availability. It would raise the count to two if the leaver were still
    // registered, and would reach the later listener if that removal had not held.
    network.ScriptAvailability(false);
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_TRUE(later.events.empty());
}

// --- Attribution ---

class AttributionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log file goes to the test's own temporary folder, and the fixed clock makes the
        // written time predictable to the second.
        Files::SetDataFolder(folder.path());
        Clock::Override(Clock::Make(2026, 3, 4, 5, 6, 7));
    }

    World world;  // its own clock and event log
    TempFolder folder;
    LogCapture log;
    Attribution attribution;
};

TEST_F(AttributionTest, EachEventIsOneJsonLineWithTimeEventAndTextParams) {
    attribution.Start("dev-key", "com.example.brevora");
    attribution.LogEvent("level_start", {{"mode", "flower"}, {"level", "3"}});
    // Moving the clock between the events shows that the time is read at each LogEvent and not
    // once at Start.
    Clock::Override(Clock::Make(2026, 3, 4, 23, 59, 0));
    attribution.LogEvent("app_open");

    const auto lines = Lines(folder / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    // Raw text is compared here, so the order of keys counts: time, event and params outside, and
    // the params sorted by key. Level comes before mode although the call gave them the other way
    // round.
    EXPECT_EQ(lines[0], R"({"time":"2026-03-04T05:06:07","event":"level_start","params":{"level":"3","mode":"flower"}})");
    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(second["time"], "2026-03-04T23:59:00");
    EXPECT_EQ(second["event"], "app_open");
    // An event without params still carries an empty object, so a reader of the file finds the
    // same three keys on every line.
    EXPECT_TRUE(second["params"].is_object() && second["params"].empty());

    // Each event also goes to the event log, in a form without the time.
    EXPECT_EQ(EventLog::TakeAll(),
              (std::vector<nlohmann::json>{{{"analytics", "level_start"}, {"params", {{"level", "3"}, {"mode", "flower"}}}},
                                           {{"analytics", "app_open"}, {"params", nlohmann::json::object()}}}));
}

TEST_F(AttributionTest, AppendsToWhatIsThereAndSurvivesOddText) {
    // The temporary stream closes at the end of this statement, so the line is on disk before
    // LogEvent opens the file to append.
    std::ofstream(folder / "analytics.jsonl") << R"({"time":"2026-01-01T00:00:00","event":"earlier","params":{}})" << "\n";
    // Logging works without Start. The newline in the text has to be escaped for the record to
    // stay on one line, and the byte 0xFF, which is not valid UTF-8, comes back as U+FFFD, the
    // bytes EF BF BD.
    attribution.LogEvent("name", {{"who", "a \"quoted\"\nline \xff"}});
    const auto lines = Lines(folder / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["event"], "earlier");
    const auto added = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(added["params"]["who"], "a \"quoted\"\nline \xEF\xBF\xBD");
}

TEST_F(AttributionTest, AnUnwritableLogIsReportedOnceAndNothingBreaks) {
    std::filesystem::create_directory(folder / "analytics.jsonl");  // fails for root as well
    attribution.LogEvent("one");
    attribution.LogEvent("two");
    // Two failed writes give one error line, yet both events still reach the event log.
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(EventLog::TakeAll().size(), 2u);
    std::filesystem::remove(folder / "analytics.jsonl");
    attribution.LogEvent("three");
    // Only "three" is in the file: events that failed to be written are not kept back and written
    // later.
    EXPECT_EQ(Lines(folder / "analytics.jsonl").size(), 1u);
    // Working again, so a new failure is worth a new line.
    std::filesystem::remove(folder / "analytics.jsonl");
    std::filesystem::create_directory(folder / "analytics.jsonl");
    attribution.LogEvent("four");
    EXPECT_EQ(log.errors.size(), 2u);
}

// --- Game services ---

class GameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Files::SetDataFolder(folder.path());
        Clock::Override(Clock::Make(2026, 5, 6, 7, 8, 9));
    }
    // Gives the value passed to the callback, which says whether scores will be kept on disk, not
    // whether the player is signed in. It relies on the callback running before SignIn returns,
    // since the lambda writes to a local variable.
    static bool SignIn(GameServices& services) {
        bool kept = false;
        services.SignIn([&](bool ok) { kept = ok; });
        return kept;
    }
    // Drops rank and time, so that a test can compare a board as a plain list of numbers in order.
    static std::vector<std::int64_t> Scores(const std::vector<LeaderboardRow>& rows) {
        std::vector<std::int64_t> scores;
        for (const auto& row : rows) scores.push_back(row.score);
        return scores;
    }

    World world;  // its own clock and event log
    TempFolder folder;
    LogCapture log;
};

TEST_F(GameServicesTest, KeepsTheBestScoresPerBoardAcrossReopen) {
    {
        // The block ends this object's life and with it its hold on the database, so the later one
        // starts from what is on disk.
        GameServices services;
        EXPECT_EQ(services.PlayerName(), "");
        EXPECT_TRUE(SignIn(services));
        EXPECT_TRUE(services.IsSignedIn());
        EXPECT_EQ(services.PlayerName(), "Player");
        for (std::int64_t score : {500, 300, 800}) services.ReportScore("endless", score);
        services.ReportScore("challenge", 40);
        EXPECT_EQ(services.BestScore("endless"), 800);
        EXPECT_EQ(services.BestScore("challenge"), 40);
        // A board nobody has reported to gives 0, not an error.
        EXPECT_EQ(services.BestScore("nothing yet"), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "game_services.db"));
    const auto events = EventLog::TakeAll();
    // Four reports, four events: signing in and reading scores add nothing to the event log.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (nlohmann::json{{"leaderboard", "endless"}, {"score", 500}}));

    GameServices reopened;
    SignIn(reopened);
    EXPECT_EQ(reopened.BestScore("endless"), 800);
    // Asks for fewer rows than the board has: of 800, 500 and 300 the lowest is left out. Ranks
    // count from 1.
    const auto rows = reopened.TopScores("endless", 2);
    EXPECT_EQ(Scores(rows), (std::vector<std::int64_t>{800, 500}));
    EXPECT_EQ(rows[0].rank, 1);
    EXPECT_EQ(rows[1].rank, 2);
    EXPECT_EQ(rows[0].time, "2026-05-06T07:08:09");
}

TEST_F(GameServicesTest, OnlyTheBestHundredAreKept) {
    GameServices services(folder / "board.db");
    SignIn(services);
    // As 151 is prime, score * 7 % 151 runs through each value from 1 to 150 once, in mixed order:
    // 1 gives 7, 22 gives 154 - 151 = 3. So there are no ties, and trimming cannot pass merely
    // because scores arrive sorted.
    for (int score = 1; score <= 150; ++score) services.ReportScore("endless", score * 7 % 151);
    const auto rows = services.TopScores("endless", 1000);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(GameServices::kKeptScoresPerBoard));
    EXPECT_EQ(rows.front().score, 150);
    // The best hundred of 1 to 150 are 51 to 150. Asking for 1000 rows shows that the rest are
    // gone and not just cut off by the limit.
    EXPECT_EQ(rows.back().score, 51);
}

TEST_F(GameServicesTest, SignedOutReportsAreRefused) {
    GameServices services;
    // Starts as true, so the false below can only come from the callback: a refused report must
    // still answer.
    bool result = true;
    services.ReportScore("endless", 10, [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    services.UnlockAchievement("first", [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    EXPECT_EQ(services.BestScore("endless"), 0);
    EXPECT_TRUE(EventLog::TakeAll().empty());
}

TEST_F(GameServicesTest, NamesAreDataNotSql) {
    GameServices services;
    SignIn(services);
    // The quote and bracket would end a value pasted into a statement and the rest would drop the
    // table. The name has to come back as an ordinary board, with other boards still working after
    // it.
    const std::string odd = "x'); DROP TABLE leaderboard; --";
    services.ReportScore(odd, 5);
    services.ReportScore("endless", 9);
    EXPECT_EQ(services.BestScore(odd), 5);
    EXPECT_EQ(services.BestScore("endless"), 9);
}

TEST_F(GameServicesTest, AchievementsAndTheLeaderboardScreen) {
    {
        GameServices services;
        SignIn(services);
        services.UnlockAchievement("first_clear");
        // Unlocking again is allowed and changes nothing for the caller.
        services.UnlockAchievement("first_clear");
        EXPECT_TRUE(services.IsAchievementUnlocked("first_clear"));
        EXPECT_FALSE(services.IsAchievementUnlocked("bomb_master"));

        services.ReportScore("endless", 100);
        services.ShowLeaderboard("endless");
        EXPECT_TRUE(services.LeaderboardScreen().visible);
        EXPECT_EQ(services.LeaderboardScreen().leaderboardId, "endless");
        EXPECT_EQ(Scores(services.LeaderboardScreen().rows), std::vector<std::int64_t>{100});
        services.ReportScore("endless", 250);  // the open screen follows
        EXPECT_EQ(Scores(services.LeaderboardScreen().rows), (std::vector<std::int64_t>{250, 100}));
        services.HideLeaderboard();
        EXPECT_FALSE(services.LeaderboardScreen().visible);
    }
    // No SignIn on this one: achievements can be read from the file while signed out.
    GameServices reopened;
    EXPECT_TRUE(reopened.IsAchievementUnlocked("first_clear"));
}

TEST_F(GameServicesTest, ADamagedDatabaseIsKeptAsideAndPlayGoesOn) {
    // A page's worth of one letter has no database header, so the file cannot be opened as a
    // database.
    const std::string garbage(4096, 'x');
    std::ofstream(folder / "game_services.db", std::ios::binary) << garbage;
    {
        GameServices services;
        // The damaged file is moved out of the way and a new database takes its place, so signing
        // in still reports that scores will be kept.
        EXPECT_TRUE(SignIn(services));
        services.ReportScore("endless", 77);
        EXPECT_EQ(services.BestScore("endless"), 77);
    }
    EXPECT_EQ(Files::ReadText(folder / "game_services.db.damaged-1"), garbage);
    EXPECT_FALSE(log.errors.empty());

    // A second damage gets a copy of its own.
    const std::string other(4096, 'y');
    // Opening for output cuts the file to nothing first, so the database holding the 77 is wholly
    // replaced. That is why the best score below is 0 again.
    std::ofstream(folder / "game_services.db", std::ios::binary) << other;
    GameServices services;
    EXPECT_TRUE(SignIn(services));
    EXPECT_EQ(services.BestScore("endless"), 0);
    // The first copy must be left as it was; the second takes the next free number.
    EXPECT_EQ(Files::ReadText(folder / "game_services.db.damaged-1"), garbage);
    EXPECT_EQ(Files::ReadText(folder / "game_services.db.damaged-2"), other);
}

TEST_F(GameServicesTest, ARunThatReportsNothingWritesNothingAndTheFirstReportSetsTheFileUp) {
    const auto file = folder / "game_services.db";
    // The second run opens the file that the first left behind, so both creating the file and
    // finding it empty are covered. Every kind of read is tried, as none of them may cause the
    // tables to be created.
    for (int run = 0; run < 2; ++run) {
        GameServices services;
        EXPECT_TRUE(SignIn(services));
        EXPECT_EQ(services.BestScore("endless"), 0);
        EXPECT_TRUE(services.TopScores("endless", 10).empty());
        EXPECT_FALSE(services.IsAchievementUnlocked("first"));
        services.ShowLeaderboard("endless");
        EXPECT_TRUE(services.LeaderboardScreen().rows.empty());
    }
    // The file exists but holds no bytes: opening creates it, and tables wait for the first thing
    // to store. The missing -wal file shows that no write was begun either.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_FALSE(Files::Exists(folder / "game_services.db-wal"));
    {
        GameServices services;
        SignIn(services);
        services.ReportScore("endless", 40);
        services.UnlockAchievement("first");
    }
    GameServices reopened;
    SignIn(reopened);
    EXPECT_EQ(reopened.BestScore("endless"), 40);
    EXPECT_TRUE(reopened.IsAchievementUnlocked("first"));
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(GameServicesTest, WithoutAUsableFileScoresLiveInMemory) {
    // The parent folders do not exist, so the database file cannot be created.
    GameServices services(folder / "missing-folder" / "x" / "game_services.db");
    EXPECT_FALSE(SignIn(services));  // signed in, but nothing is kept
    EXPECT_TRUE(services.IsSignedIn());
    services.ReportScore("endless", 12);
    EXPECT_EQ(services.BestScore("endless"), 12);
    EXPECT_FALSE(log.errors.empty());
}

// --- Review prompt ---

class ReviewPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records each address and reports success, so no test opens a real page. The opener is
        // shared by the whole process and the lambda holds this fixture, so TearDown has to take
        // it away again.
        Device::SetUrlOpenerForTest([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        Device::SetUrlOpenerForTest(nullptr);
        Device::TakeEvents();
    }

    LogCapture log;
    ReviewPrompt prompt;
    Strings opened;
};

TEST_F(ReviewPromptTest, RateOpensTheStorePageAndLaterDoesNot) {
    prompt.Init("com.example.brevora");
    EXPECT_EQ(prompt.storeUrl(), "market://details?id=com.example.brevora");
    std::vector<ReviewOutcome> outcomes;
    // The callback waits for the player: asking only raises the prompt, and Choose takes it down,
    // opens the page if the answer is to rate, and then the outcome is known.
    prompt.RequestReview([&](ReviewOutcome outcome) { outcomes.push_back(outcome); });
    EXPECT_TRUE(prompt.Prompt().visible);
    prompt.Choose(true);
    EXPECT_FALSE(prompt.Prompt().visible);
    EXPECT_EQ(opened, Strings{"market://details?id=com.example.brevora"});

    prompt.RequestReview([&](ReviewOutcome outcome) { outcomes.push_back(outcome); });
    prompt.RequestReview([&](ReviewOutcome outcome) { outcomes.push_back(outcome); });  // joins the open prompt
    prompt.Choose(false);
    EXPECT_EQ(opened.size(), 1u);
    // The two requests shared one prompt, so a single answer gives each of them its own Later.
    EXPECT_EQ(outcomes, (std::vector<ReviewOutcome>{ReviewOutcome::Rated, ReviewOutcome::Later, ReviewOutcome::Later}));

    prompt.Choose(true);  // no prompt up
    // Each callback is used once, so a choice with no prompt up reaches none of them.
    EXPECT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ReviewPromptTest, ABadPackageNameOpensNothing) {
    // The name would become part of an address, so one with characters that do not belong in a
    // package name is refused. The store address stays empty, and choosing to rate then opens
    // nothing.
    prompt.Init("com.example&calc; rm -rf");
    EXPECT_EQ(prompt.storeUrl(), "");
    prompt.RequestReview();
    prompt.Choose(true);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log.errors.size(), 1u);
}

// --- Local notifications ---

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Files::SetDataFolder(folder.path());
        Log::SetEcho(false);
        // Info lines are gathered here because the tests read the text logged for a reminder. The
        // subscription holds this fixture, so its token is kept for TearDown to end it before the
        // fixture goes.
        token = Log::Subscribe([this](const LogMessage& m) {
            if (m.level == LogLevel::Info) info.push_back(m.text);
        });
    }
    void TearDown() override { Log::Unsubscribe(token); }

    TempFolder folder;
    LogCapture log;
    Strings info;
    int token = 0;
};

TEST_F(NotificationsTest, RemindersAreKeptInTheDataFolderAndLogged) {
    const DateTime evening = Clock::Make(2026, 1, 2, 20, 0, 0);
    const DateTime morning = Clock::Make(2026, 1, 2, 9, 30, 0);
    {
        LocalNotifications notifications;
        notifications.RegisterChannel("daily", "Daily reminder", "Come back to play", NotificationImportance::High);
        EXPECT_TRUE(notifications.Schedule(7, "daily", "Your board misses you", "A new challenge is ready", evening, true));
        EXPECT_TRUE(notifications.Schedule(3, "daily", "Morning", "Daily challenge", morning));
        // A reminder needs a channel that has been registered; this one is refused and does not
        // appear in the list read back below.
        EXPECT_FALSE(notifications.Schedule(9, "unknown", "x", "y", morning));
    }
    // One line must hold the id, the time and the title together; finding them spread over several
    // lines is not enough.
    const bool logged = std::any_of(info.begin(), info.end(), [](const std::string& line) {
        return line.find("#7") != std::string::npos && line.find("2026-01-02T20:00:00") != std::string::npos &&
               line.find("Your board misses you") != std::string::npos;
    });
    EXPECT_TRUE(logged);
    ASSERT_TRUE(Files::Exists(folder / "notifications.json"));

    LocalNotifications reopened;
    ASSERT_EQ(reopened.Channels().size(), 1u);
    EXPECT_EQ(reopened.Channels()[0],
              (NotificationChannel{"daily", "Daily reminder", "Come back to play", NotificationImportance::High}));
    const auto list = reopened.ScheduledList();
    ASSERT_EQ(list.size(), 2u);
    // Number 3 comes first although 7 was scheduled before it. The last field is false because
    // Schedule was called without its final argument.
    EXPECT_EQ(list[0], (ScheduledNotification{3, "daily", "Morning", "Daily challenge", morning, false}));
    EXPECT_EQ(list[1], (ScheduledNotification{7, "daily", "Your board misses you", "A new challenge is ready", evening, true}));

    // Same id replaces; cancel removes; both are written at once.
    reopened.Schedule(3, "daily", "Morning again", "Daily challenge", morning);
    reopened.Cancel(7);
    // Reading the file again drops what is in memory, so the checks after each Reload show what
    // was really written.
    reopened.Reload();
    ASSERT_EQ(reopened.ScheduledList().size(), 1u);
    EXPECT_EQ(reopened.ScheduledList()[0].title, "Morning again");
    reopened.CancelAll();
    reopened.Reload();
    EXPECT_TRUE(reopened.ScheduledList().empty());
    // CancelAll clears the reminders but leaves the channels, so new ones can be scheduled without
    // registering again.
    EXPECT_EQ(reopened.Channels().size(), 1u);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(NotificationsTest, ADamagedFileIsKeptAsideAndTheListStartsEmpty) {
    // Cut off in the middle of an array, as by a write that never finished, so it does not parse.
    std::ofstream(folder / "notifications.json") << "{\"channels\": [";
    LocalNotifications notifications;
    EXPECT_TRUE(notifications.ScheduledList().empty());
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(Files::ReadText(folder / "notifications.json.damaged-1"), "{\"channels\": [");
    notifications.RegisterChannel("daily", "Daily", "");
    // After the damaged file is set aside, changes are saved as usual; the Reload below finds this
    // reminder on disk.
    EXPECT_TRUE(notifications.Schedule(1, "daily", "t", "x", Clock::Make(2026, 2, 1, 8, 0, 0)));
    notifications.Reload();
    EXPECT_EQ(notifications.ScheduledList().size(), 1u);

    // A second damage keeps the first copy as it is.
    std::ofstream(folder / "notifications.json") << "[]";
    // An array is valid JSON but not the object expected here, and it counts as damage just the
    // same.
    notifications.Reload();
    EXPECT_TRUE(notifications.ScheduledList().empty());
    EXPECT_EQ(Files::ReadText(folder / "notifications.json.damaged-1"), "{\"channels\": [");
    EXPECT_EQ(Files::ReadText(folder / "notifications.json.damaged-2"), "[]");
}

TEST_F(NotificationsTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        bool folderInItsPlace;
    };
    const std::string kept = R"({"channels": [{"id": "daily"}], "scheduled": []})";
    const auto file = folder / "notifications.json";
    for (const Case c : {Case{"a folder in its place", true}, Case{"no permission to read", false}}) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, whether folder or file, so both start from an empty
        // place.
        std::filesystem::remove_all(file);
        if (c.folderInItsPlace) {
            std::filesystem::create_directory(file);
        } else {
            std::ofstream(file) << kept;
            ::chmod(file.c_str(), 0);
        }
        {
            // Mode 0 does not stop root from reading, so the second case means something only when
            // the block runs as an ordinary user. The test stops here if that could not be
            // arranged.
            const OrdinaryUser user(folder.path());
            ASSERT_TRUE(user.ready());
            // Errors from the case before would otherwise satisfy the check below.
            log.Clear();
            LocalNotifications notifications;
            EXPECT_TRUE(notifications.Channels().empty());
            // An unreadable file may still hold good data, so it is reported, not treated as
            // empty. From here on this object works in memory and must leave the file alone.
            EXPECT_FALSE(log.errors.empty());
            // The run's reminders still work, from memory.
            notifications.RegisterChannel("daily", "Daily", "");
            EXPECT_TRUE(notifications.Schedule(1, "daily", "t", "x", Clock::Make(2026, 2, 1, 8, 0, 0)));
            EXPECT_EQ(notifications.ScheduledList().size(), 1u);
        }
        EXPECT_EQ(std::filesystem::is_directory(file), c.folderInItsPlace);
        if (!c.folderInItsPlace) {
            ::chmod(file.c_str(), 0600);
            // Readable again only after the mode was put back; the text must be what it was before
            // the run, without the reminder scheduled meanwhile.
            EXPECT_EQ(Files::ReadText(file), kept);
        }
        // Nothing else may lie beside it: unlike a damaged file, an unreadable one gets no copy
        // set aside, and no half-written file is left.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename(), "notifications.json");
    }
}

TEST_F(NotificationsTest, AnUnreadableEntryCostsOnlyItself) {
    // One good reminder, one whose time cannot be parsed and one that is not an object at all. The
    // channel's name is a number, which costs it the name but not its place in the list.
    std::ofstream(folder / "notifications.json") << R"({"channels": [{"id": "daily", "name": 5}],
        "scheduled": [{"id": 1, "channel": "daily", "title": "ok", "text": "", "fireAt": "2026-02-01T08:00:00"},
                      {"id": 2, "channel": "daily", "fireAt": "the day after tomorrow"},
                      "junk"]})";
    LocalNotifications notifications;
    const auto list = notifications.ScheduledList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].title, "ok");
    EXPECT_EQ(notifications.Channels()[0].name, "");
    // Two reminders were dropped, but the log gets a single warning.
    EXPECT_EQ(log.warnings.size(), 1u);
}

// The file's identity: a replacement is a new file, so an unchanged inode means nothing was written.
ino_t FileIdentity(const std::filesystem::path& path) {
    struct stat info {};
    // Gives 0 when there is no such file, so a file that disappears also counts as changed.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The start's set-up: the day's reminders replace yesterday's.
void SetUpReminders(LocalNotifications& notifications, const DateTime& evening) {
    // Held in a named variable so that it lasts to the end of the function. Without it CancelAll
    // would write an emptied list to disk, and each call after it would write again.
    const LocalNotifications::Batch batch(notifications);
    notifications.CancelAll();
    notifications.RegisterChannel("daily", "Daily", "");
    notifications.Schedule(1, "daily", "Morning", "m", Clock::Make(2026, 2, 1, 8, 0, 0));
    notifications.Schedule(2, "daily", "Evening", "e", evening);
}

TEST_F(NotificationsTest, ABatchReplacesTheFileOnceWhenItClosesAndNotAtAllWhenNothingChanged) {
    const auto file = folder / "notifications.json";
    const DateTime evening = Clock::Make(2026, 2, 1, 20, 0, 0);
    {
        LocalNotifications notifications;
        {
            // Batches nest: closing the inner one writes nothing, and the file appears only when
            // the outer one closes.
            const LocalNotifications::Batch outer(notifications);
            {
                const LocalNotifications::Batch inner(notifications);
                notifications.RegisterChannel("daily", "Daily", "");
                notifications.Schedule(1, "daily", "Morning", "m", Clock::Make(2026, 2, 1, 8, 0, 0));
            }
            notifications.Schedule(2, "daily", "Evening", "e", evening);
            EXPECT_FALSE(Files::Exists(file)) << "written before the outermost batch closed";
            EXPECT_EQ(notifications.ScheduledList().size(), 2u) << "the changes hold in memory at once";
        }
        ASSERT_TRUE(Files::Exists(file));
    }

    // One later start of the program: the evening time it asks for, and whether the file should be
    // replaced as a result.
    struct Start {
        const char* name;
        DateTime evening;
        bool rewrites;
    };
    // The order matters: the first start must find the file with the evening at 20:00 and leave it
    // so, and the second then moves the reminder to 21:00.
    for (const Start start : {Start{"the same reminders again", evening, false},
                              Start{"an evening reminder at another time", Clock::Make(2026, 2, 1, 21, 0, 0), true}}) {
        SCOPED_TRACE(start.name);
        const ino_t before = FileIdentity(file);
        LocalNotifications notifications;
        SetUpReminders(notifications, start.evening);
        // In the first case everything is cancelled and added again, yet the file stays the same
        // one: what counts is the state when the batch closes, not that calls were made.
        EXPECT_EQ(FileIdentity(file) != before, start.rewrites);
        notifications.Reload();
        const auto list = notifications.ScheduledList();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].fireAt, start.evening);
    }
    // A change outside a batch is written at once, as before.
    LocalNotifications notifications;
    // No batch is open here, so Reload must find just one of the two reminders left.
    notifications.Cancel(1);
    notifications.Reload();
    EXPECT_EQ(notifications.ScheduledList().size(), 1u);
    EXPECT_TRUE(log.errors.empty());
}

}  // namespace
}  // namespace engine
