// The ad moments in the real scene: the waits with their panel and guard, the interstitial cool-down and
// the home button's moment, rewarded videos through the advertisement page, the music through a video,
// videos that cannot be shown, and the bomb tip.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/block_control.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/prefs.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vendor/ad_network.h"
#include "scenario_world.h"
#include "stored_runs.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"
#include "screens/util.h"
#include "services/manager/sdk_manager.h"
#include "services/plugins/iron_source_sdk.h"

namespace brevora::scenario {
namespace {

using engine::AdNetwork;
using engine::Prefs;
using nuvel::sdk::IronSourceSDK;
using nuvel::sdk::SDKManager;
using Json = nlohmann::ordered_json;

// Full scene paths, as both Object and the script's click take them. Shown answers false for a
// path that finds nothing, just as for a hidden object, so a renamed object would let a "not
// shown" check pass; the page and the tick are therefore also expected to be shown at some point.
constexpr const char* kOverlayPage = "AdOverlay/Screen";
constexpr const char* kOverlayClose = "AdOverlay/Screen/Close";
constexpr const char* kOverlaySeconds = "AdOverlay/Screen/Timer/Seconds";
constexpr const char* kTipClose = "AdCanvas/boomtip/Close";
constexpr const char* kTipBox = "AdCanvas/boomtip/Box";
constexpr const char* kTipWatch = "AdCanvas/boomtip/Watch";
constexpr const char* kTipCheck = "AdCanvas/boomtip/Box/check";

// Everything a callback was called with, in order.
struct Answers {
    // One entry is added per call, so comparing the whole list with a one-element vector checks
    // the value and the number of calls together: a second answer makes {true, true} and fails.
    std::vector<bool> got;
    std::function<void(bool)> Callback() {
        // The callback holds a pointer to this object, so the Answers must stay in place and
        // outlive the wait or video that may still call it.
        return [this](bool value) { got.push_back(value); };
    }
};

// The game's own ad events: the waits, the video's course and the interstitial step. The network's
// events ("rewarded_opened" and the like) are left out; they are the stand-in's, not the game's.
std::vector<std::string> GameAdEvents(const std::vector<Json>& events) {
    std::vector<std::string> names;
    for (const Json& event : events) {
        if (!event.contains("ad")) continue;
        const std::string name = event["ad"].get<std::string>();
        // rfind with position 0 matches at the very start only, so it works as a prefix test:
        // "wait_dropped" stays, "rewarded_opened" goes.
        if (name.rfind("wait_", 0) != 0 && name.rfind("video_", 0) != 0 && name != "interstitial_passed") continue;
        std::string shown = name;
        // Details are appended in a fixed order, wait kind, then found, then rewarded. An event
        // with ad "wait_ended", wait "interstitial" and found true becomes
        // "wait_ended:interstitial:found", and the expected lists in the tests are spelled that
        // way.
        if (event.contains("wait")) shown += ":" + event["wait"].get<std::string>();
        if (event.contains("found")) shown += event["found"].get<bool>() ? ":found" : ":none";
        if (event.contains("rewarded")) shown += event["rewarded"].get<bool>() ? ":rewarded" : ":unrewarded";
        names.push_back(shown);
    }
    return names;
}

bool HasAnalytics(const std::vector<Json>& events, const std::string& name) {
    // The key is tested before it is read because operator[] on a const JSON object requires the
    // key to exist, and most events carry other keys.
    return std::any_of(events.begin(), events.end(),
                       [&](const Json& e) { return e.contains("analytics") && e["analytics"] == name; });
}

// Finds the plug-in by its dynamic type among those the manager holds. The pointer is borrowed
// from the manager, and null means that no such plug-in is registered, which AdsReady asserts
// against.
IronSourceSDK* AdPlugin() {
    for (const auto& plugin : SDKManager::Instance().Plugins())
        if (auto* ads = dynamic_cast<IronSourceSDK*>(plugin.get())) return ads;
    return nullptr;
}

class AdMoments : public ScenarioWorld {
protected:
    void SetUp() override {
        // The base set-up comes first because closing an ad and running frames need its session
        // and runner. A fatal failure in it would otherwise return here and go on with null
        // objects.
        ASSERT_NO_FATAL_FAILURE(ScenarioWorld::SetUp());
        // The ad network and the service layer last as long as the process: an ad an earlier test left on
        // screen ends here, and its deferred close runs, before this test looks.
        CloseLeftoverAd();
        Frames(2);
        // Dump only moves events into the fixture's list and TakeEvents empties it, so this drops
        // what the start-up and the leftover ad's close have reported.
        TakeEvents();
    }
    void TearDown() override {
        // The ad is closed while the scene still exists; the base's TearDown then destroys the
        // runner, the host and the session.
        CloseLeftoverAd();
        ScenarioWorld::TearDown();
    }

    Setting& setting() { return *Setting::Instance; }

    // A network, with rewarded videos and interstitials ready at once and again after each show.
    void AdsReady() {
        // Script returns an error text or nothing, so ASSERT_FALSE means that every line was
        // parsed and ran.
        ASSERT_FALSE(Script("network on\nads ready"));
        IronSourceSDK* plugin = AdPlugin();
        ASSERT_NE(plugin, nullptr);
        // The plug-in keeps a status of its own beside the network's, so a load is asked for when
        // its status says NotReady, and the network is checked separately below.
        if (plugin->InterstitialStatus() == IronSourceSDK::ADStatus::NotReady) plugin->LoadInterstitial();
        // "ads none" earlier in the process dropped the network's loaded interstitial without a word to
        // the plug-in; a fresh load tells both.
        if (!AdNetwork::Instance().IsInterstitialReady()) AdNetwork::Instance().LoadInterstitial();
        // The final checks go through the service layer, so a network that has ads while the layer
        // does not know of them fails here and not later as a puzzling wait time.
        ASSERT_TRUE(SDKManager::Instance().IsRewardedVideoAvailable());
        ASSERT_TRUE(SDKManager::Instance().IsInterstitialAvailable());
    }
    // A network, with no ad to be had; an interstitial loaded earlier in the process is spent first.
    void AdsNone() {
        ASSERT_FALSE(Script("network on\nads none"));
        if (SDKManager::Instance().IsInterstitialAvailable()) {
            // Showing and closing it at once uses up the loaded interstitial and leaves no overlay
            // behind. Both steps can report events, so tests that compare event lists call
            // TakeEvents after this helper.
            AdNetwork::Instance().ShowInterstitial("spent");
            AdNetwork::Instance().CloseOverlay();
        }
        ASSERT_FALSE(SDKManager::Instance().IsRewardedVideoAvailable());
        ASSERT_FALSE(SDKManager::Instance().IsInterstitialAvailable());
    }

    // What every rewarded moment's caller does: the wait, then the video when the wait found one, else
    // the caller's own way back (counted in skipped).
    void RewardedMoment(Answers& video, int& skipped) {
        // The callback may run many frames after this method has returned, and it writes through
        // references, so the caller's video and skipped must live until the wait has answered.
        setting().LoadAD_R([this, &video, &skipped](bool) {
            if (setting().isShowRewardedVideo) {
                Util::Instance().ShowRewardedVideo(video.Callback());
            } else {
                ++skipped;
            }
            // A wait that times out leaves the flag false. Without this reset the next moment
            // would skip its video even when its own wait found one.
            setting().isShowRewardedVideo = true;
        });
    }

    // Runs frames until the predicate holds; the game seconds it took, or -1 after limit seconds.
    double SecondsUntil(const std::function<bool()>& done, double limit = 10) {
        // Time is the game's and not the wall clock's, and the predicate is tested before the
        // first frame. A callback that already ran inside the request therefore gives exactly 0,
        // while a timeout gives -1, which fails both the EXPECT_NEAR and the ASSERT_GE(..., 0)
        // checks.
        const double start = engine::Time::timeExact();
        while (!done()) {
            if (engine::Time::timeExact() - start > limit) return -1;
            Frames(1);
        }
        return engine::Time::timeExact() - start;
    }

    std::vector<std::string> Panels() {
        std::vector<std::string> panels;
        // Reading the panels does not lose events: Dump keeps those it meets in the fixture's
        // list, so PanelOpen may be called between two TakeEvents without upsetting an expected
        // event list.
        const Json dump = Dump();
        for (const auto& panel : dump["panels"]) panels.push_back(panel.get<std::string>());
        return panels;
    }
    bool PanelOpen(const std::string& name) {
        const auto panels = Panels();
        return std::find(panels.begin(), panels.end(), name) != panels.end();
    }
    engine::GameObject* Object(const std::string& path) { return host().session().world().Find(path); }
    bool Shown(const std::string& path) {
        engine::GameObject* object = Object(path);
        // Uses activeInHierarchy, so an object that is active itself under a hidden parent counts
        // as not shown.
        return object && object->activeInHierarchy();
    }
    std::string TextOf(const std::string& path) {
        engine::GameObject* object = Object(path);
        auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "";
    }
    // The music as the player hears it: the volume the music source plays at, 0 while muted.
    static float HeardMusic() {
        // A missing manager, a missing source and a muted source all read as 0, so a check for
        // sound has to expect more than 0 and cannot merely compare two readings.
        const engine::AudioSource* back = AudioManager::Instance ? AudioManager::Instance->back : nullptr;
        return back && !back->mute ? back->volume : 0.0f;
    }
};

// ---- the interstitial wait --------------------------------------------------------------------------

struct InterstitialCase {
    const char* name;
    bool network;
    bool interstitial;
    // 0 means that the callback runs inside the request itself, before any frame.
    double answersAfter;     // game seconds from the request
    bool panelWhenAnswered;  // the wait panel is still up when the callback runs
    std::vector<std::string> events;
};
void PrintTo(const InterstitialCase& c, std::ostream* os) { *os << c.name; }

class InterstitialWait : public AdMoments, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(InterstitialWait, AnswersOnceAtItsTimeAndTheStepClosesThePanel) {
    const InterstitialCase& c = GetParam();
    // The case without a network needs no preparation, because the fixture's options start the
    // session with the network off.
    if (c.network) {
        if (c.interstitial) ASSERT_NO_FATAL_FAILURE(AdsReady());
        else ASSERT_NO_FATAL_FAILURE(AdsNone());
    }
    // Drops the events of making ads ready or spending one, so that the list compared at the end
    // begins with this wait.
    TakeEvents();
    Answers wait;
    bool panelWhenAnswered = false;
    setting().LoadAD([&](bool value) {
        wait.got.push_back(value);
        // The panel is sampled inside the callback because its state there is what differs: with
        // an interstitial found it is still up and the step below closes it, otherwise it has gone
        // already.
        panelWhenAnswered = setting().loadAD->activeSelf();
    });
    const double took = SecondsUntil([&] { return !wait.got.empty(); });
    EXPECT_NEAR(took, c.answersAfter, 0.05);
    EXPECT_EQ(wait.got, std::vector<bool>{true});
    EXPECT_EQ(panelWhenAnswered, c.panelWhenAnswered);
    EXPECT_FALSE(setting().repetitionAD);

    int exits = 0;
    // The enter callback fails the test if it is ever called. The exit callback is counted, and
    // the count is checked before another frame runs, so the step has to leave during the call.
    Util::Instance().ShowInterstitial([] { ADD_FAILURE() << "no interstitial is shown, so none is entered"; },
                                      [&] { ++exits; });
    EXPECT_EQ(exits, 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(PanelOpen("loadAD"));
    EXPECT_FALSE(setting().normalshade->activeSelf()) << "the lighter shade goes with the wait panel";
    // Extra frames after everything has settled give a late second answer or a stray event the
    // chance to show up.
    Frames(240);
    EXPECT_EQ(wait.got, std::vector<bool>{true}) << "answered once";
    EXPECT_EQ(GameAdEvents(TakeEvents()), c.events);
}

// An interstitial that is found answers after 0.5 s, none found after the full 3 s, and no network
// at once. All three lists end in "interstitial_passed", since the step goes by without showing an
// ad even when one was found.
INSTANTIATE_TEST_SUITE_P(
    Ads, InterstitialWait,
    ::testing::Values(
        InterstitialCase{"NoNetwork", false, false, 0, false,
                         {"wait_started:interstitial", "wait_ended:interstitial:none", "interstitial_passed"}},
        InterstitialCase{"InterstitialReady", true, true, 0.5, true,
                         {"wait_started:interstitial", "wait_ended:interstitial:found", "interstitial_passed"}},
        InterstitialCase{"NoneWithinThreeSeconds", true, false, 3.0, false,
                         {"wait_started:interstitial", "wait_ended:interstitial:none", "interstitial_passed"}}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- the rewarded wait ------------------------------------------------------------------------------

TEST_F(AdMoments, ATimedOutRewardedWaitCallsBackOnceAndANewWaitCanFollow) {
    ASSERT_NO_FATAL_FAILURE(AdsNone());
    // Marks the first rewarded wait with a network as already past, so this wait is one of the
    // ordinary ones that pause the game.
    Prefs::SetInt("BoomTip", 1);
    TakeEvents();
    Answers first, dropped;
    setting().LoadAD_R(first.Callback());
    // Asked for before any frame has run, so the first wait is certainly still going. It must show
    // up as "wait_dropped:rewarded" and leave its callback uncalled.
    setting().LoadAD_R(dropped.Callback());
    Frames(1);
    EXPECT_TRUE(PanelOpen("loadAD"));
    // The measurement starts one frame after the request, so it comes out a frame short of three
    // seconds; the tolerance of 0.05 takes that up.
    EXPECT_NEAR(SecondsUntil([&] { return !first.got.empty(); }), 3.0, 0.05);
    EXPECT_EQ(first.got, std::vector<bool>{true});
    EXPECT_FALSE(setting().isShowRewardedVideo) << "the callers skip the video";
    EXPECT_FALSE(setting().repetitionAD);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(PanelOpen("loadAD"));
    Frames(300);
    EXPECT_EQ(first.got, std::vector<bool>{true}) << "answered once";
    EXPECT_TRUE(dropped.got.empty()) << "a request during a wait is dropped without an answer";
    EXPECT_EQ(GameAdEvents(TakeEvents()),
              (std::vector<std::string>{"wait_started:rewarded", "wait_dropped:rewarded", "wait_ended:rewarded:none"}));

    ASSERT_NO_FATAL_FAILURE(AdsReady());
    // The plain callback above only records its answer and does not put the flag back as
    // RewardedMoment does, so the timed-out wait's false is undone by hand. The last check then
    // shows that a wait that finds a video leaves the flag true.
    setting().isShowRewardedVideo = true;
    Answers second;
    setting().LoadAD_R(second.Callback());
    EXPECT_NEAR(SecondsUntil([&] { return !second.got.empty(); }), 0.5, 0.05);
    EXPECT_EQ(second.got, std::vector<bool>{true});
    EXPECT_TRUE(setting().isShowRewardedVideo);
}

TEST_F(AdMoments, TheFirstRewardedWaitWithANetworkPausesNothingAndLaterOnesPause) {
    ASSERT_NO_FATAL_FAILURE(AdsNone());
    ASSERT_EQ(Prefs::GetInt("BoomTip"), 0);
    // Both switches are turned on first, because a pause can be seen only on something that runs.
    control().barswitch = true;
    setting().countdownswitch = true;
    Answers wait;
    setting().LoadAD_R(wait.Callback());
    // The mark is set within the call, before any frame, and it is what makes the next wait pause
    // the bar and the count-down.
    EXPECT_EQ(Prefs::GetInt("BoomTip"), 1);
    EXPECT_TRUE(control().barswitch);
    EXPECT_TRUE(setting().countdownswitch);
    EXPECT_FALSE(control().isJump);
    // The first wait has to be over here: a request made during a wait is dropped, and the checks
    // below would then look at a request that never started.
    ASSERT_TRUE(Settle());

    Answers next;
    setting().LoadAD_R(next.Callback());
    EXPECT_FALSE(control().barswitch) << "the bomb bar pauses while the video is fetched";
    EXPECT_FALSE(setting().countdownswitch) << "so does the revive count-down";
    EXPECT_TRUE(control().isJump);
    // Ends the second wait while next still exists, since the pending callback writes into it.
    ASSERT_TRUE(Settle());
}

// ---- a rewarded video's endings ----------------------------------------------------------------------

struct EndingCase {
    const char* name;
    const char* ending;  // script lines that end the video on screen
    bool rewarded;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class VideoEnding : public AdMoments, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(VideoEnding, GrantsTheRewardOnlyWhenWatchedToTheEndAndAnswersOnce) {
    const EndingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(AdsReady());
    // Without this the wait would count as the first one and pause nothing, and the bar check
    // below would fail.
    Prefs::SetInt("BoomTip", 1);
    control().barswitch = true;
    TakeEvents();
    Answers video;
    int skipped = 0;
    RewardedMoment(video, skipped);
    ASSERT_GE(SecondsUntil([&] { return Shown(kOverlayPage); }), 0) << "the advertisement page opens";
    EXPECT_FALSE(PanelOpen("loadAD")) << "the wait panel goes when the video is on screen";
    // The stored text is "1" while the video is on screen and "5" once it has ended, whichever way
    // it ended.
    EXPECT_EQ(Prefs::GetString("FirstExitTiming", ""), "1");
    EXPECT_FALSE(control().barswitch) << "the bar stays paused through the video";
    EXPECT_TRUE(video.got.empty());

    ASSERT_FALSE(Script(c.ending));
    ASSERT_GE(SecondsUntil([&] { return !video.got.empty(); }), 0);
    // Leaves time for a second answer, for example one from the close following one from the
    // reward.
    Frames(120);
    EXPECT_EQ(video.got, std::vector<bool>{c.rewarded}) << "one answer, the reward only for a video watched to the end";
    EXPECT_EQ(skipped, 0);
    EXPECT_FALSE(Shown(kOverlayPage));
    EXPECT_EQ(Prefs::GetString("FirstExitTiming", ""), "5");
    const std::vector<Json> events = TakeEvents();
    // The reward event comes before the dismissal. A full watch gives five entries, ending in
    // "video_rewarded" and "video_dismissed:rewarded"; an early close gives four, ending in
    // "video_dismissed:unrewarded".
    std::vector<std::string> expected = {"wait_started:rewarded", "wait_ended:rewarded:found", "video_shown"};
    if (c.rewarded) expected.push_back("video_rewarded");
    expected.push_back(c.rewarded ? "video_dismissed:rewarded" : "video_dismissed:unrewarded");
    EXPECT_EQ(GameAdEvents(events), expected);
    EXPECT_TRUE(HasAnalytics(events, "RWDNum")) << "the video on screen is counted";
}

// The first two endings are scripted through the network, the last two go through the page itself.
// Its count-down is 5 s, so the close button after 1 s comes too early for the reward, while
// waiting 5.2 s lets the count-down run out and earns it without a click.
INSTANTIATE_TEST_SUITE_P(
    Ads, VideoEnding,
    ::testing::Values(EndingCase{"WatchedToTheEnd", "ads watch full\nframes 2", true},
                      EndingCase{"ClosedEarly", "ads watch early\nframes 2", false},
                      EndingCase{"CloseButton", "wait 1\nclick AdOverlay/Screen/Close\nframes 2", false},
                      EndingCase{"CountDownRunsOut", "wait 5.2", true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdMoments, TheAdvertisementPageCountsDownOverTheGameAndTakesItsTouches) {
    ASSERT_NO_FATAL_FAILURE(AdsReady());
    ASSERT_FALSE(Script("settle"));
    Answers video;
    // The video is asked for directly, without a wait before it, so the page has to be open as
    // soon as this call returns.
    Util::Instance().ShowRewardedVideo(video.Callback());
    ASSERT_TRUE(Shown(kOverlayPage)) << "open in the frame the video was asked for";
    EXPECT_EQ(TextOf(kOverlaySeconds), "5");
    // After 2.05 s there are 2.95 s left, which must read "3", where cutting off the fraction
    // would give "2". The extra 0.05 keeps the reading away from the moment the digit changes.
    ASSERT_FALSE(Script("wait 2.05"));
    EXPECT_EQ(TextOf(kOverlaySeconds), "3");
    // The page is over every canvas: a touch anywhere lands on it, never on the game below.
    engine::GameObject* target = engine::UiInput::RaycastTarget(ReferenceToScreen(40, 600));
    ASSERT_NE(target, nullptr);
    // "Screen" is the page itself, the last part of kOverlayPage. The point lies away from the
    // close button, so the page's own surface has to catch the touch.
    EXPECT_EQ(target->name(), "Screen");
    EXPECT_TRUE(video.got.empty());
    // Closed with almost three seconds left on the count-down, hence the answer false.
    ASSERT_FALSE(Script(std::string("click ") + kOverlayClose + "\nframes 2"));
    EXPECT_FALSE(Shown(kOverlayPage));
    EXPECT_EQ(video.got, std::vector<bool>{false});
}

// ---- the music through a video ----------------------------------------------------------------------

class MusicThroughAVideo : public AdMoments, public ::testing::WithParamInterface<bool> {};

TEST_P(MusicThroughAVideo, IsSilentDuringItAndAsThePlayerLeftItAfter) {
    const bool musicOn = GetParam();
    if (!musicOn) setting().Music();
    ASSERT_TRUE(Settle());
    // The reference values are read after the player's choice has settled and before any ad step,
    // so the checks after the video compare with what the player had.
    const float heard = HeardMusic();
    const float storedBGM = Prefs::GetFloat("BGM", 1);
    const int storedMusic = Prefs::GetInt("Music");
    // Confirms that the parameter took effect. With the music unexpectedly off, the silence check
    // during the video would prove nothing.
    ASSERT_EQ(heard > 0, musicOn);
    ASSERT_NO_FATAL_FAILURE(AdsReady());
    Answers video;
    int skipped = 0;
    RewardedMoment(video, skipped);
    ASSERT_GE(SecondsUntil([&] { return Shown(kOverlayPage); }), 0);
    EXPECT_EQ(HeardMusic(), 0.0f) << "silent during the video";
    EXPECT_EQ(Prefs::GetFloat("BGM", 1), storedBGM) << "the video stores no volume";
    // The extra frames let the dismissal reach the game and the music come back before it is read.
    ASSERT_FALSE(Script("ads watch full\nframes 3"));
    ASSERT_EQ(video.got, std::vector<bool>{true});
    // Compared exactly and not approximately: the volume must be the earlier value again, and in
    // the muted case still 0.
    EXPECT_EQ(HeardMusic(), heard) << "the music is as the player left it";
    EXPECT_EQ(Prefs::GetFloat("BGM", 1), storedBGM);
    EXPECT_EQ(Prefs::GetInt("Music"), storedMusic);
}

INSTANTIATE_TEST_SUITE_P(Ads, MusicThroughAVideo, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "MusicOn" : "MusicOff"; });

// ---- videos that cannot be shown ----------------------------------------------------------------------

struct UnavailableCase {
    const char* name;
    // Runs right after the wait started (while it looks), and just before the video is asked for.
    std::function<void()> duringWait;
    // Runs inside the wait's answer, when the wait has already reported a video. Either hook may
    // be null, so the test checks each before calling it.
    std::function<void()> beforeShow;
};
void PrintTo(const UnavailableCase& c, std::ostream* os) { *os << c.name; }

class UnavailableAfterTheWait : public AdMoments, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(UnavailableAfterTheWait, EndsAsATimedOutWaitDoes) {
    const UnavailableCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(AdsReady());
    Prefs::SetInt("BoomTip", 1);
    // The bomb bar and the revive count-down both running, as when their offers are up.
    control().barswitch = true;
    setting().countdownswitch = true;
    TakeEvents();
    Answers video;
    int skipped = 0;
    // The same steps as RewardedMoment, written out here so that beforeShow can run between the
    // wait's answer and the decision to show the video.
    setting().LoadAD_R([&](bool) {
        if (c.beforeShow) c.beforeShow();
        if (setting().isShowRewardedVideo) Util::Instance().ShowRewardedVideo(video.Callback());
        else ++skipped;
        setting().isShowRewardedVideo = true;
    });
    // Read before any frame: the wait pauses both within the call. The checks further down that
    // both run again depend on this, as they would otherwise hold for switches that were never
    // paused.
    ASSERT_FALSE(control().barswitch);
    ASSERT_FALSE(setting().countdownswitch);
    // Still no frame since the request, so the disturbance happens while the wait is looking and
    // not after it has answered.
    if (c.duringWait) c.duringWait();
    ASSERT_GE(SecondsUntil([&] { return !video.got.empty(); }), 0) << "the video's callback runs";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(video.got, std::vector<bool>{false});
    // The wait itself found a video in all three cases, so the caller takes the video's way and
    // gets false from it; its own way back is not used.
    EXPECT_EQ(skipped, 0);
    EXPECT_FALSE(PanelOpen("loadAD")) << "the wait panel is not left up";
    EXPECT_FALSE(setting().normalshade->activeSelf());
    EXPECT_TRUE(control().barswitch) << "the bomb bar runs again";
    EXPECT_FALSE(control().isJump);
    EXPECT_TRUE(setting().countdownswitch) << "the revive count-down runs again";
    EXPECT_FALSE(setting().repetitionAD);
    Frames(300);
    EXPECT_EQ(video.got, std::vector<bool>{false}) << "answered once";
    // No "video_shown" and no "video_dismissed" may appear, since the video never reached the
    // screen.
    EXPECT_EQ(GameAdEvents(TakeEvents()),
              (std::vector<std::string>{"wait_started:rewarded", "wait_ended:rewarded:found", "video_unavailable"}));

    // And the next wait runs as usual.
    CloseLeftoverAd();
    // Puts back what the case took away: the script lines turn the network on again and make ads
    // available.
    ASSERT_NO_FATAL_FAILURE(AdsReady());
    Answers next;
    setting().LoadAD_R(next.Callback());
    ASSERT_GE(SecondsUntil([&] { return !next.got.empty(); }), 0);
    EXPECT_EQ(next.got, std::vector<bool>{true});
}

// The first case removes the video at the last moment, after the wait's answer. The other two act
// while the wait is looking, one by occupying the screen with another ad, one by cutting the
// network, and the wait still ends as found in both.
INSTANTIATE_TEST_SUITE_P(
    Ads, UnavailableAfterTheWait,
    ::testing::Values(
        UnavailableCase{"VideoGoneBeforeTheShow", nullptr, [] { AdNetwork::Instance().ScriptAvailability(false); }},
        UnavailableCase{"InterstitialOnScreen", [] { AdNetwork::Instance().ShowInterstitial("other"); }, nullptr},
        UnavailableCase{"NetworkLostDuringTheWait", [] { engine::Device::SetNetworkOverride(false); }, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdMoments, WithoutANetworkEveryRewardedMomentAnswersUnavailableOnceAndTheGameGoesOn) {
    // The revive, the bomb, the free coins and an extra treasure box: what each has running meanwhile.
    struct Moment {
        const char* name;
        bool bar;
        bool countdown;
        bool isOpen;
    };
    const Moment moments[] = {{"revive", false, true, true},
                              {"bomb", true, false, true},
                              {"free coins", false, false, true},
                              {"treasure box", false, false, false}};
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        control().barswitch = moment.bar;
        setting().countdownswitch = moment.countdown;
        setting().isOpen = moment.isOpen;
        TakeEvents();
        Answers video;
        int skipped = 0;
        RewardedMoment(video, skipped);
        // Without a network the wait answers inside the call and leaves isShowRewardedVideo true,
        // so the caller still asks for the video and that request answers false. This differs from
        // a wait that times out with a network, which clears the flag and sends the caller to
        // skipped.
        EXPECT_EQ(video.got, std::vector<bool>{false}) << "answered at once";
        ASSERT_TRUE(Settle());
        EXPECT_EQ(video.got, std::vector<bool>{false}) << "and once";
        EXPECT_EQ(skipped, 0);
        EXPECT_EQ(control().barswitch, moment.bar) << "nothing paused";
        EXPECT_EQ(setting().countdownswitch, moment.countdown);
        EXPECT_FALSE(PanelOpen("loadAD"));
        EXPECT_EQ(GameAdEvents(TakeEvents()),
                  (std::vector<std::string>{"wait_started:rewarded", "wait_ended:rewarded:none", "video_unavailable"}));
    }
    EXPECT_EQ(Prefs::GetInt("BoomTip"), 0) << "a wait without a network is not the first wait";
    // The last moment leaves isOpen false, so the three switches are put back to an idle game's
    // state before a piece is dragged.
    control().barswitch = false;
    setting().countdownswitch = false;
    setting().isOpen = true;
    // The game goes on: a piece is laid as before.
    SetBoard(std::vector<std::string>(10, "0000000000"));
    // Template 1 goes into the first slot and the other two stay empty. Dropped at row 4, column
    // 4, it fills that one cell, which is the fifth digit of row 4.
    SetTray({1, 0, 0});
    const auto problem = Drag("0", 4, 4);
    ASSERT_FALSE(problem) << *problem;
    ASSERT_TRUE(Settle());
    EXPECT_EQ(BoardRows()[4], "0000100000");
}

// ---- the interstitial cool-down ------------------------------------------------------------------------

TEST_F(AdMoments, TheCoolDownCountsFiftySecondsInTheBackgroundEachRunOnItsOwn) {
    struct Case {
        int runs;
        double zeroAfter;
    };
    // Two runs started together make the counter climb twice as fast.
    for (const Case c : {Case{1, 50}, Case{2, 25}}) {
        SCOPED_TRACE(c.runs);
        const double start = engine::Time::timeExact();
        // Each call starts a run of its own on the one shared counter. With two runs it gains 2 a
        // second and so reaches 50 after 25 s, and with one run after 50 s.
        for (int run = 0; run < c.runs; ++run) setting().FullScreenADClass();
        // Read before any frame, so neither run can have counted yet.
        EXPECT_EQ(setting().fullscreenAD, 0) << "0 until a second has passed";
        EXPECT_FALSE(Dump()["busy"].get<bool>()) << "nothing on screen waits for the cool-down";
        ASSERT_FALSE(Script("wait 1"));
        EXPECT_EQ(setting().fullscreenAD, c.runs);
        // The limit is raised to 60 because the default of 10 s would end the search long before
        // the cool-down does.
        ASSERT_GE(SecondsUntil([&] { return setting().fullscreenAD == 0; }, 60), 0);
        EXPECT_NEAR(engine::Time::timeExact() - start, c.zeroAfter, 0.02);
    }
    ASSERT_FALSE(Script("wait 60"));
}

TEST_F(AdMoments, HomeTwiceWithinFiftySecondsSkipsTheWait) {
    ASSERT_NO_FATAL_FAILURE(AdsReady());
    // From a game, through the menu's home button.
    const auto goHome = [&] {
        ASSERT_NO_FATAL_FAILURE(EnterEndlessGame());
        // The last click is not followed by a settle, so that the caller can still see the wait
        // panel before the wait ends.
        ASSERT_FALSE(Script("click Canvas/GamePanel/GameButtons/Menu\nsettle\nclick Canvas/Menu/normalpanel/Home"));
    };
    struct Visit {
        double after;  // seconds since the first home
        bool waits;
    };
    const double start = engine::Time::timeExact();
    // The first visit waits and starts the cool-down, the one at 10 s falls within its fifty
    // seconds and goes straight home, and the one at 60 s comes after it and waits again.
    for (const Visit visit : {Visit{0, true}, Visit{10, false}, Visit{60, true}}) {
        SCOPED_TRACE(visit.after);
        // The visits themselves take game time, so the wait is what remains until the planned
        // moment, and nothing if that has already passed.
        const double idle = start + visit.after - engine::Time::timeExact();
        if (idle > 0) {
            ASSERT_FALSE(Script("wait " + std::to_string(idle)));
        }
        TakeEvents();
        // A fatal assertion inside the lambda leaves only the lambda, so the failure has to be
        // passed on here to stop the test.
        ASSERT_NO_FATAL_FAILURE(goHome());
        EXPECT_EQ(PanelOpen("loadAD"), visit.waits);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Dump()["mode"], "Start") << "home either way";
        // Still holds the events from the click onwards, although PanelOpen and Dump have read the
        // state in between.
        const std::vector<Json> events = TakeEvents();
        const auto ads = GameAdEvents(events);
        if (visit.waits) {
            EXPECT_EQ(ads, (std::vector<std::string>{"wait_started:interstitial", "wait_ended:interstitial:found",
                                                     "interstitial_passed"}));
            EXPECT_TRUE(HasAnalytics(events, "IntHomeRestartNum"));
        } else {
            EXPECT_TRUE(ads.empty()) << "straight home while the cool-down runs";
            EXPECT_FALSE(HasAnalytics(events, "IntHomeRestartNum"));
        }
    }
}

// ---- the bomb tip ---------------------------------------------------------------------------------------

class BombTip : public AdMoments {
protected:
    // A video bomb tapped: straight to its video when the tip is to be skipped, else the tip.
    void TapVideoBomb() {
        // Plays the part of the tapped bomb's handler: the stored choice decides, and a tap that
        // goes straight to the video is merely counted, so no ad is needed in these tests.
        if (Prefs::GetInt("SkipWindows") != 0) {
            ++straightToVideo;
        } else {
            setting().BoomTip();
        }
        ASSERT_TRUE(Settle());
    }
    void Click(const char* path) {
        ASSERT_FALSE(Script(std::string("click ") + path + "\nsettle"));
    }
    int straightToVideo = 0;
};

TEST_F(BombTip, ShowsOnceAndAgainAfterItsBoxIsUnticked) {
    control().barswitch = true;
    TapVideoBomb();
    ASSERT_TRUE(PanelOpen("boomtip")) << "the first video bomb explains itself";
    EXPECT_TRUE(Shown(kTipCheck)) << "its box starts ticked";
    // The first opening itself stores the choice to skip from now on, which matches the ticked
    // box, so a player who simply closes the tip does not get it again.
    EXPECT_EQ(Prefs::GetInt("SkipWindows"), 1);
    EXPECT_EQ(Prefs::GetInt("FirstSkipWindows"), 1);
    EXPECT_FALSE(control().barswitch) << "the bar waits while the tip is open";
    // Tries to open the menu while the tip is up; the request must be turned down and not put off
    // until the tip closes.
    setting().UI(setting().menu, ObjClose::Menu);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(PanelOpen("menu")) << "no other panel opens over the tip";

    Click(kTipClose);
    EXPECT_FALSE(PanelOpen("boomtip"));
    EXPECT_TRUE(control().barswitch) << "closing the tip resumes the bar";
    TapVideoBomb();
    EXPECT_FALSE(PanelOpen("boomtip")) << "shown once";
    EXPECT_EQ(straightToVideo, 1);

    // The player unticks the box the next time the tip is up (here: opened again by hand, as the
    // developer key does), and from then on the tip comes back.
    setting().BoomTip();
    ASSERT_TRUE(Settle());
    // A click on the box toggles the stored choice from 1 to 0 at once, so closing the tip has
    // nothing left to save.
    Click(kTipBox);
    EXPECT_FALSE(Shown(kTipCheck));
    EXPECT_EQ(Prefs::GetInt("SkipWindows"), 0);
    Click(kTipClose);
    TapVideoBomb();
    EXPECT_TRUE(PanelOpen("boomtip")) << "unticked: shown again";
    // Unlike the very first opening, this one must not tick the box again, or the player's choice
    // would last for one bomb only.
    EXPECT_FALSE(Shown(kTipCheck)) << "with its box as the player left it";
    Click(kTipBox);
    EXPECT_TRUE(Shown(kTipCheck));
    Click(kTipClose);
    TapVideoBomb();
    EXPECT_FALSE(PanelOpen("boomtip"));
    EXPECT_EQ(straightToVideo, 2);
}

TEST_F(BombTip, TheWatchButtonClosesTheTipAndResumesTheBarOnlyWithoutANetwork) {
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "no network");
        ASSERT_FALSE(Script(network ? "network on" : "network off"));
        // Set again for each round, since the round before may have ended with the bar paused.
        control().barswitch = true;
        // Opened directly and not through TapVideoBomb, because the first round's opening stores
        // the choice to skip and the second round would then show no tip.
        setting().BoomTip();
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(PanelOpen("boomtip"));
        Click(kTipWatch);
        EXPECT_FALSE(PanelOpen("boomtip"));
        EXPECT_EQ(control().barswitch, !network) << "with a network the bar waits for the bomb's video";
    }
}

// ---- a video killed on screen ------------------------------------------------------------------------------

// The program killed while a video plays, then started again on the same data folder.
class VideoKilled : public StoredRuns {
protected:
    void TearDown() override {
        // The network outlives the run, so a test that stops half-way would leave its video up for
        // later tests. It is closed before the base quits the run and removes the data folder.
        if (AdNetwork::Instance().Overlay().visible) AdNetwork::Instance().CloseOverlay();
        StoredRuns::TearDown();
    }
    void Start() {
        // Launch starts without a network unless told otherwise, and a video needs one.
        ASSERT_NO_FATAL_FAILURE(Launch(3, /*network=*/true));
        ASSERT_TRUE(runner_->Settle());
    }
};

TEST_F(VideoKilled, LeavesTheStoredMusicVolumeAsThePlayerSetIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(AudioManager::Instance, nullptr);
    // A value different from the default of 1 used when reading, so a lost or never stored volume
    // cannot pass for the right one.
    AudioManager::Instance->SetBGMVolume(0.6f);
    engine::AdNetwork::Instance().ScriptAvailability(true);
    runner_->Frames(2);
    Answers video;
    Util::Instance().ShowRewardedVideo(video.Callback());
    ASSERT_TRUE(AdNetwork::Instance().Overlay().visible);
    // These frames commit the store while the music is silenced for the video. A kill keeps what
    // was committed, so a silent volume stored for the video would be found by the next run.
    runner_->Frames(30);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("BGM", 1), 0.6f);
    Kill();
    // The video is closed after its scene has gone and before the next run starts, so the new
    // scene begins without an overlay and the old callback has its chance to be called wrongly,
    // which the last check looks for.
    AdNetwork::Instance().CloseOverlay();

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("BGM", 1), 0.6f);
    ASSERT_NE(AudioManager::Instance, nullptr);
    // Checks the playing source as well as the stored value, since the new run has to read the
    // volume and apply it.
    EXPECT_FLOAT_EQ(AudioManager::Instance->back->volume, 0.6f) << "the music comes back at the player's volume";
    EXPECT_FALSE(AudioManager::Instance->back->mute);
    EXPECT_TRUE(video.got.empty()) << "the old scene's video reaches nobody";
}

}  // namespace
}  // namespace brevora::scenario
