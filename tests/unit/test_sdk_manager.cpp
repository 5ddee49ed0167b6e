// The plug-in manager: what its set-up installs under which configuration, that a second set-up does
// nothing, and the answers it gives itself when a service cannot serve.
#include <typeinfo>

#include "services/manager/ad_simulator_sdk.h"
#include "services/online/app_recommend_sdk.h"
#include "services/manager/simulator_game_center.h"
#include "services/plugins/android_game_center.h"
#include "services/plugins/android_push.h"
#include "services/plugins/apps_flyer_analytics_sdk.h"
#include "services/plugins/iron_source_sdk.h"
#include "services_support.h"

namespace services_test {
namespace {

using namespace nuvel::sdk;
using Strings = std::vector<std::string>;

// Labels each plug-in by trying the known concrete types in turn and keeps the order of Plugins(),
// so comparing the result checks both which plug-ins were installed and in which sequence. A type
// without a branch is listed under its typeid name, so an unexpected plug-in makes a comparison
// fail instead of disappearing from the list.
Strings PluginTypes(const SDKManager& manager) {
    Strings types;
    for (const auto& plugin : manager.Plugins()) {
        const SDKBase& base = *plugin;
        // Casting a pointer gives null on a mismatch, which lets the chain fall through to the
        // next type. If one of these classes ever derives from another in the chain, the derived
        // one must be tested first, or it gets the label of its base.
        if (dynamic_cast<const DebugLogSDK*>(&base)) types.push_back("log");
        else if (dynamic_cast<const IronSourceSDK*>(&base)) types.push_back("ads");
        else if (dynamic_cast<const ADSimulatorSDK*>(&base)) types.push_back("simulated ads");
        else if (dynamic_cast<const AndroidGameCenter*>(&base)) types.push_back("game services");
        else if (dynamic_cast<const SimulatorGameCenter*>(&base)) types.push_back("simulated game services");
        else if (dynamic_cast<const AndroidPush*>(&base)) types.push_back("push");
        else if (dynamic_cast<const AppsFlyerAnalyticsSDK*>(&base)) types.push_back("attribution");
        else if (dynamic_cast<const AppRecommendSDK*>(&base)) types.push_back("recommend");
        else types.push_back(typeid(base).name());
    }
    return types;
}

using Manager = ServicesTest;

TEST_F(Manager, InstallsInItsOrderWhatTheConfigurationAsksFor) {
    // One row is one configuration with the full list expected from it. The rows that look alike
    // differ in one input, so a failure points at the rule that changed.
    struct Case {
        const char* what;
        nuvel::IDConfig config;
        bool simulated;
        Strings expected;
    };
    // The lists fix the order too: log comes first, then ads and game services, push before
    // attribution when both are on, and recommend last. For a key given twice the later entry
    // wins, so "k" followed by an empty value installs no attribution.
    const std::vector<Case> cases = {
        {"nothing optional", MakeConfig({}, {}), false, {"log", "ads", "game services", "recommend"}},
        {"Push on", MakeConfig({{"Push", true}}, {}), false, {"log", "ads", "game services", "push", "recommend"}},
        {"Push off", MakeConfig({{"Push", false}}, {}), false, {"log", "ads", "game services", "recommend"}},
        {"toggles match their case", MakeConfig({{"push", true}}, {}), false, {"log", "ads", "game services", "recommend"}},
        {"attribution key", MakeConfig({}, {{"AppsFlyerKey", "k"}}), false,
         {"log", "ads", "game services", "attribution", "recommend"}},
        {"empty attribution key", MakeConfig({}, {{"AppsFlyerKey", ""}}), false, {"log", "ads", "game services", "recommend"}},
        {"the last key counts", MakeConfig({}, {{"AppsFlyerKey", "k"}, {"AppsFlyerKey", ""}}), false,
         {"log", "ads", "game services", "recommend"}},
        {"everything", MakeConfig({{"Push", true}}, {{"AppsFlyerKey", "k"}}), false,
         {"log", "ads", "game services", "push", "attribution", "recommend"}},
        {"simulated", MakeConfig({}, {}), true, {"log", "simulated ads", "simulated game services", "recommend"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switch is static and so not tied to one manager. Each row sets it, false included,
        // and does so before the manager starts, because the set-up is what picks the plug-ins.
        SDKManager::UseSimulatedServices(c.simulated);
        ResetStandIns();
        const SDKManager& manager = StartManager(c.config);
        EXPECT_EQ(PluginTypes(manager), c.expected);
        // HasPush is compared with the exact toggle name "Push". In the row that sets only "push"
        // both sides must be false.
        EXPECT_EQ(manager.HasPush(), c.config.GetToggle("Push"));
        // A missing key and an empty key count the same: "k" gives one analytics plug-in, while no
        // entry or an empty one gives none.
        const auto key = c.config.GetValue("AppsFlyerKey");
        EXPECT_EQ(manager.AnalyticsCount(), key && !key->empty() ? 1u : 0u);
    }
}

// Repeats the set-up on a running manager and looks for traces in three places: the number of
// plug-ins, the events sent and the warnings logged.
TEST_F(Manager, ASecondOnInitInstallsNothingAndSetsNothingUpAgain) {
    SDKManager& manager = StartManager(AnalyticsConfig());
    EXPECT_TRUE(manager.IsInitialized());
    const std::size_t installed = manager.Plugins().size();
    // Taking also removes: the same call further down must find nothing although this one found
    // "DAU". Without taking the first events here, they would be mistaken for those of a second
    // set-up.
    const auto firstEvents = TakeNames("analytics");
    manager.OnInit();
    EXPECT_EQ(manager.Plugins().size(), installed);
    // A second set-up would initialise the ad network again (a warning), send another launch and load.
    EXPECT_TRUE(TakeNames("analytics").empty());
    // The streamed front() is evaluated only when the check fails, which means the list has an
    // entry, so it is not called on an empty list.
    EXPECT_TRUE(log_.warnings.empty()) << log_.warnings.front();
    // The ads plug-in's first load comes before the attribution plug-in is set up, which drops it.
    EXPECT_EQ(firstEvents, (Strings{"DAU"}));
}

// Calls both overloads with a time one day after kToday and expects neither a channel nor a
// scheduled entry, so push being off stops the channel from being made as well as the reminder.
TEST_F(Manager, WithPushOffBothReminderFormsDoNothing) {
    SDKManager& manager = StartManager(MakeConfig({{"Push", false}}, {}));
    const engine::DateTime tomorrow = engine::Clock::AddDays(kToday, 1);
    manager.NotificationMessage("Come back", tomorrow, true);
    manager.NotificationMessage("Title", "Come back", tomorrow);
    engine::LocalNotifications::Instance().Reload();
    EXPECT_TRUE(engine::LocalNotifications::Instance().Channels().empty());
    EXPECT_TRUE(engine::LocalNotifications::Instance().ScheduledList().empty());
}

TEST_F(Manager, WithPushOnTheTitledFormSchedulesAReminder) {
    SDKManager& manager = StartManager(MakeConfig({{"Push", true}}, {}));
    const engine::DateTime at = engine::Clock::Make(2025, 3, 10, 19, 30);
    manager.NotificationMessage("Title", "Come back", at);
    // The form without a title adds nothing even with push on. Both calls use the same time, and
    // the list below still holds one entry, the titled one.
    manager.NotificationMessage("Untitled form", at, false);
    const auto scheduled = engine::LocalNotifications::Instance().ScheduledList();
    // Fatal on purpose of the indexing below: with no entry scheduled, scheduled[0] would read
    // past the end.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].title, "Title");
    EXPECT_EQ(scheduled[0].text, "Come back");
    EXPECT_EQ(scheduled[0].channelId, AndroidPush::kChannelId);
    EXPECT_EQ(scheduled[0].fireAt, at);
}

TEST_F(Manager, WithoutAnAttributionKeyEventsReachNoService) {
    // The AppsFlyerAdvanced toggle is on while the key is empty, which shows that the toggle does
    // not stand in for the key.
    SDKManager& manager = StartManager(MakeConfig({{"AppsFlyerAdvanced", true}}, {{"AppsFlyerKey", ""}}));
    // Drops what the set-up has logged, so the check below covers just the four calls that follow.
    engine::EventLog::Clear();
    manager.SendEvent("GameNum", {{"value", "_"}});
    manager.SendEvent("GameNum");
    manager.SendLaunchEvent();
    manager.SendTerminateEvent();
    EXPECT_TRUE(Take("analytics").empty());
    // Besides sending no event, the calls must leave no attribution file in the data folder and
    // must not start the attribution service.
    EXPECT_FALSE(engine::Files::Exists(dataFolder() / engine::Attribution::kFileName));
    EXPECT_FALSE(engine::Attribution::Instance().started());
}

TEST_F(Manager, ARewardedVideoThatCannotBeShownIsUnavailableBeforeTheCallReturns) {
    struct Case {
        const char* what;
        bool network;
        bool videoReady;
    };
    // Showing a video needs a network and a loaded video. The rows take away the first, the second
    // and then both, and the answer has to be the same.
    for (const Case& c : {Case{"no network", false, true}, Case{"nothing loaded", true, false},
                          Case{"neither", false, false}}) {
        SCOPED_TRACE(c.what);
        managers_.clear();
        ResetStandIns();
        // Has to precede StartManager, because the ads plug-in does its first load during set-up.
        // The network override comes after the start, so it affects the show call and not the
        // set-up.
        engine::AdNetwork::Instance().ScriptAvailability(c.videoReady);
        SDKManager& manager = StartManager(AnalyticsConfig());
        engine::Device::SetNetworkOverride(c.network);
        // Availability speaks of the loaded video alone. In the "no network" row it is true and
        // the show call still answers UNAVAILABLE, so a caller must handle that answer even after
        // a positive check.
        EXPECT_EQ(manager.IsRewardedVideoAvailable(), c.videoReady);
        engine::EventLog::Clear();
        std::vector<RewardedVideoResult> results;
        manager.ShowRewardedVideo([&](RewardedVideoResult result) { results.push_back(result); });
        // The vector is compared directly after the call with no frame or queue run in between, so
        // this proves that the answer came inside the call and came once.
        EXPECT_EQ(results, std::vector<RewardedVideoResult>{RewardedVideoResult::UNAVAILABLE});
        // The manager answered itself: the plug-in was never asked, so no ad event and no overlay.
        EXPECT_TRUE(Take("analytics").empty());
        EXPECT_FALSE(engine::AdNetwork::Instance().Overlay().visible);
        // The callback is optional: null must neither crash nor bring up the overlay.
        manager.ShowRewardedVideo(nullptr);
        EXPECT_FALSE(engine::AdNetwork::Instance().Overlay().visible);
    }
}

TEST_F(Manager, InterstitialsAndBannersAreNeverShown) {
    // A loaded ad is made available so that the refusal below cannot be put down to an empty
    // network.
    engine::AdNetwork::Instance().ScriptAvailability(true);
    SDKManager& manager = StartManager(AnalyticsConfig());
    EXPECT_TRUE(manager.IsInterstitialAvailable());
    std::vector<InterstitialResult> results;
    manager.ShowInterstitial([&](InterstitialResult result) { results.push_back(result); });
    // The manager turns the request down although it has just reported an interstitial as
    // available, and it still answers the callback once.
    EXPECT_EQ(results, std::vector<InterstitialResult>{InterstitialResult::UNAVAILABLE});
    manager.ShowInterstitial(nullptr);
    manager.ShowBanner();
    manager.HideBanner();
    EXPECT_FALSE(engine::AdNetwork::Instance().Overlay().visible);
    EXPECT_FALSE(engine::AdNetwork::Instance().Banner().loaded);
    EXPECT_FALSE(manager.IsDisplayingAD());
    EXPECT_FALSE(manager.IsBannerAvailable());
}

TEST_F(Manager, LoginForwardsTheOutcomeAndNeedsNoCallback) {
    SDKManager& manager = StartManager(MakeConfig({}, {}));
    EXPECT_FALSE(manager.IsAuthenticated());
    // The form without arguments signs in as well, and the state has changed by the time it
    // returns.
    manager.Login();
    EXPECT_TRUE(manager.IsAuthenticated());
    std::vector<std::pair<bool, std::string>> outcomes;
    // This login happens while already signed in. It must still report back, exactly once, with
    // success and the message.
    manager.Login([&](bool success, const std::string& message) { outcomes.emplace_back(success, message); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].first);
    EXPECT_EQ(outcomes[0].second, "Login Success!");
}

TEST_F(Manager, RecordRankGoesToTheLeaderboardOnceSignedIn) {
    SDKManager& manager = StartManager(MakeConfig({}, {}));
    int calls = 0;
    manager.RecordRank("HighScoreBoard", 1200, [&](bool) { ++calls; });
    // Before sign-in the callback is not called at all, not even with false, so a caller must not
    // wait for it.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Take("leaderboard").empty());
    manager.Login();
    bool kept = false;
    // After sign-in the same call answers true before it returns and writes one leaderboard entry,
    // compared below as a whole object.
    manager.RecordRank("HighScoreBoard", 1200, [&](bool ok) { kept = ok; });
    EXPECT_TRUE(kept);
    const auto scores = Take("leaderboard");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0], (Json{{"leaderboard", "HighScoreBoard"}, {"score", 1200}}));
}

TEST_F(Manager, TheRecommendationViewIsNeverOpened) {
    SDKManager& manager = StartManager(MakeConfig({}, {}));
    int calls = 0;
    // Unlike the video and interstitial calls, which answer UNAVAILABLE, this one leaves its
    // callback uncalled.
    manager.ShowRecommend([&](RecommendResult) { ++calls; });
    EXPECT_EQ(calls, 0);
    // The plug-in itself, with no promotion in the scene, answers at once.
    std::vector<RecommendResult> answers;
    Plugin<AppRecommendSDK>(manager)->ShowRecommend([&](RecommendResult result) { answers.push_back(result); });
    EXPECT_EQ(answers, std::vector<RecommendResult>{RecommendResult::NONE});
}

TEST_F(Manager, LogCaptureIsReachedThroughTheManager) {
    SDKManager& manager = StartManager(AnalyticsConfig());
    EXPECT_EQ(manager.GetLogFileFullPath(), (dataFolder() / "OutLog.txt").string());
    engine::Log::Error("first failure");
    // The captured text puts two bars in front of the entry, so even a single error starts with
    // the separator.
    EXPECT_EQ(manager.GetRunTimeLogText(), "||first failure");
}

TEST_F(Manager, OnlyTheFirstPluginMadeInTheProcessIsOnTheBus) {
    SDKManager& manager = StartManager(MakeConfig({}, {}));
    auto& facade = nuvel::bus::Facade::getInstance();
    // The mediator name belongs to the process and not to a manager. Plug-in 0 may hold it when
    // this test runs first, while after other tests an older plug-in may hold it, so the loop
    // starts at index 1 and claims nothing about plug-in 0.
    ASSERT_TRUE(facade.HasMediator(SDKBase::kMediatorName));
    // Whoever holds the name, it is not any of the later plug-ins of this manager.
    for (std::size_t i = 1; i < manager.Plugins().size(); ++i)
        EXPECT_NE(facade.RetrieveMediator(SDKBase::kMediatorName), manager.Plugins()[i].get());
}

// --- simulated plug-ins ---

TEST_F(Manager, SimulatedAdsAnswerAtOnceButTheManagerReportsNoVideo) {
    // Must come before StartManager, since the simulated plug-ins are chosen during set-up.
    SDKManager::UseSimulatedServices(true);
    SDKManager& manager = StartManager(MakeConfig({}, {}));
    std::vector<RewardedVideoResult> throughManager;
    manager.ShowRewardedVideo([&](RewardedVideoResult result) { throughManager.push_back(result); });
    // The manager refuses on its own account here: the same request made directly to the simulated
    // plug-in below is rewarded.
    EXPECT_EQ(throughManager, std::vector<RewardedVideoResult>{RewardedVideoResult::UNAVAILABLE});

    ADSimulatorSDK& ads = *Plugin<ADSimulatorSDK>(manager);
    std::vector<RewardedVideoResult> direct;
    ads.ShowRewardedVideo([&](RewardedVideoResult result) { direct.push_back(result); });
    // One showing gives two answers, first REWARDED and then DISMISS, so a callback must cope with
    // being called twice and with that order.
    EXPECT_EQ(direct, (std::vector<RewardedVideoResult>{RewardedVideoResult::REWARDED, RewardedVideoResult::DISMISS}));
    std::vector<InterstitialResult> interstitial;
    ads.ShowInterstitial([&](InterstitialResult result) { interstitial.push_back(result); });
    EXPECT_EQ(interstitial, std::vector<InterstitialResult>{InterstitialResult::DISMISS});
    ads.ShowRewardedVideo(nullptr);
    // The simulated plug-in must not touch the ad network, not even to initialise it.
    EXPECT_FALSE(engine::AdNetwork::Instance().initialised());
}

TEST_F(Manager, SimulatedGameServicesSignInAndOnlyLogRecords) {
    SDKManager::UseSimulatedServices(true);
    SDKManager& manager = StartManager(MakeConfig({}, {}));
    std::vector<std::string> lines;
    // The subscriber writes into a local vector by reference, so it has to be removed by its token
    // before the test ends.
    const int token = engine::Log::Subscribe([&](const engine::LogMessage& m) { lines.push_back(m.text); });
    EXPECT_FALSE(manager.IsAuthenticated());
    std::string message;
    manager.Login([&](bool success, const std::string& text) {
        EXPECT_TRUE(success);
        message = text;
    });
    // Also proves that the callback ran inside Login. The check within the lambda alone would pass
    // if the lambda were never called.
    EXPECT_EQ(message, "Login Success!");
    EXPECT_TRUE(manager.IsAuthenticated());
    bool ok = false;
    manager.RecordRank("HighScoreBoard", 42, [&](bool result) { ok = result; });
    EXPECT_TRUE(ok);
    manager.RecordAchievement("FirstClear", 2.5);
    engine::Log::Unsubscribe(token);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SimulatorGameCenter >> RecordRank key:HighScoreBoard value:42"),
              lines.end());
    // The value must print in its short form, 2.5 and not 2.500000, because the whole line is
    // compared.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SimulatorGameCenter >> RecordAchievement key:FirstClear value:2.5"),
              lines.end());
    EXPECT_TRUE(Take("leaderboard").empty());
    // The manager reports a signed-in player while the platform's game services stay signed out
    // and no score reaches the leaderboard.
    EXPECT_FALSE(engine::GameServices::Instance().IsSignedIn());
}

}  // namespace
}  // namespace services_test
