// The ads plug-in over the in-game ad network: what a caller of a rewarded video sees and when, the
// analytics names it sends, the interstitial's states, and one format blocking the other.
#include "services/plugins/iron_source_sdk.h"
#include "services_support.h"

namespace services_test {
namespace {

using namespace nuvel::sdk;
using Strings = std::vector<std::string>;
using Results = std::vector<RewardedVideoResult>;
using Status = IronSourceSDK::ADStatus;

constexpr auto DISPLAY = RewardedVideoResult::DISPLAY;
constexpr auto REWARDED = RewardedVideoResult::REWARDED;
constexpr auto DISMISS = RewardedVideoResult::DISMISS;
constexpr auto UNAVAILABLE = RewardedVideoResult::UNAVAILABLE;

// Each test acts from up to three sides: the manager as the game, the plug-in directly, and the
// network as the player or the vendor. Both pointers are null until a test starts a manager and
// borrow from managers_, so they are not to be used once TearDown has cleared it.
class AdsPlugin : public ServicesTest {
protected:
    // Videos and interstitials available at once, like "ads ready".
    void Start(bool adsReady = true) {
        // This has to come before the manager starts, because set-up already loads the first
        // interstitial. Scripted afterwards, that load would run at the network's own pace and be
        // Loading rather than Ready or NotReady.
        engine::AdNetwork::Instance().ScriptAvailability(adsReady);
        manager_ = &StartManager(AnalyticsConfig());
        ads_ = Plugin<IronSourceSDK>(*manager_);
        // ASSERT_NE returns from the function when it fails, so Start() has to return void.
        ASSERT_NE(ads_, nullptr);
        // Starting sends events of its own, such as DAU on the first launch of a day. Clearing
        // them lets a test compare the complete list of names its own actions cause.
        engine::EventLog::Clear();
    }
    RewardedVideoCallback Recorder() {
        // Recorders share results_, so the results of several videos land in one list in the order
        // they arrive.
        return [this](RewardedVideoResult result) { results_.push_back(result); };
    }
    engine::AdNetwork& network() { return engine::AdNetwork::Instance(); }

    SDKManager* manager_ = nullptr;
    IronSourceSDK* ads_ = nullptr;
    Results results_;
};

TEST_F(AdsPlugin, AVideoSeenThroughReportsDisplayRewardedThenDismissAFrameAfterTheClose) {
    Start();
    EXPECT_TRUE(manager_->IsRewardedVideoAvailable());
    manager_->ShowRewardedVideo(Recorder());
    // DISPLAY comes while ShowRewardedVideo is still running; no frame is needed for it.
    EXPECT_EQ(results_, Results{DISPLAY});
    EXPECT_TRUE(network().Overlay().visible);
    EXPECT_EQ(ads_->RewardedVideoStatus(), Status::Playing);
    EXPECT_TRUE(manager_->IsDisplayingAD());
    EXPECT_EQ(TakeNames("analytics"), (Strings{"ShowRewardedVideo", "RewardedVideoIsReady", "RWDNum"}));

    network().SkipOverlay();
    // Skipping counts as having seen the video through. The reward arrives inside SkipOverlay,
    // while the dismissal is held back until the manager's next OnUpdate.
    EXPECT_EQ(results_, (Results{DISPLAY, REWARDED}));
    manager_->OnUpdate();
    EXPECT_EQ(results_, (Results{DISPLAY, REWARDED, DISMISS}));
    EXPECT_EQ(ads_->RewardedVideoStatus(), Status::Ready);
    manager_->OnUpdate();
    EXPECT_EQ(results_.size(), 3u) << "the close is reported once";
}

TEST_F(AdsPlugin, AVideoClosedEarlyIsDismissedWithoutAReward) {
    Start();
    manager_->ShowRewardedVideo(Recorder());
    network().CloseOverlay();
    // The overlay is already gone here, yet the caller has heard nothing new: an early close waits
    // for the frame just as a full viewing does.
    EXPECT_EQ(results_, Results{DISPLAY});
    manager_->OnUpdate();
    EXPECT_EQ(results_, (Results{DISPLAY, DISMISS}));
    EXPECT_FALSE(manager_->IsDisplayingAD());
}

TEST_F(AdsPlugin, TheCloseWaitsForTheGamesFrameEvenWhenTheNetworkAdvancesFirst) {
    Start();
    network().ScriptWatch(true);
    manager_->ShowRewardedVideo(Recorder());
    // With the watch scripted, this one step of a sixtieth of a second finishes the video and
    // brings the reward, without SkipOverlay.
    network().Advance(1.0 / 60);  // the host advances the network at the start of a frame
    EXPECT_EQ(results_, (Results{DISPLAY, REWARDED}));
    manager_->OnUpdate();  // later in that frame the scene root forwards the frame
    EXPECT_EQ(results_, (Results{DISPLAY, REWARDED, DISMISS}));
}

TEST_F(AdsPlugin, AVideoWithoutACallbackIsStillShownAndReportsToNoOne) {
    Start();
    // The null callback is taken through the display, the reward and the dismissal, so each point
    // that reports a result has to cope with having no one to call.
    ads_->ShowRewardedVideo(nullptr);
    EXPECT_TRUE(network().Overlay().visible);
    network().SkipOverlay();
    manager_->OnUpdate();
    EXPECT_FALSE(network().Overlay().visible);
    // The next caller gets only its own results.
    manager_->ShowRewardedVideo(Recorder());
    EXPECT_EQ(results_, Results{DISPLAY});
}

TEST_F(AdsPlugin, AVideoDuringAnInterstitialIsUnavailableAndSendsNothing) {
    Start();
    std::vector<InterstitialResult> interstitial;
    ads_->ShowInterstitial([&](InterstitialResult result) { interstitial.push_back(result); });
    EXPECT_EQ(interstitial, std::vector<InterstitialResult>{InterstitialResult::DISPLAY});
    EXPECT_EQ(ads_->InterstitialStatus(), Status::Playing);
    EXPECT_TRUE(manager_->IsDisplayingAD());
    // Taking the names also empties the log, so the check after the refused video sees just what
    // that request sent.
    EXPECT_EQ(TakeNames("analytics"), (Strings{"INTNum", "LoadInterstitialSuccess"}));

    manager_->ShowRewardedVideo(Recorder());
    EXPECT_EQ(results_, Results{UNAVAILABLE});
    EXPECT_TRUE(TakeNames("analytics").empty());

    network().CloseOverlay();
    // An interstitial's DISMISS arrives inside CloseOverlay. No OnUpdate has run, unlike the
    // rewarded video, whose close waits for one.
    EXPECT_EQ(interstitial, (std::vector<InterstitialResult>{InterstitialResult::DISPLAY, InterstitialResult::DISMISS}));
    // The next interstitial is loaded after every close.
    EXPECT_EQ(TakeNames("analytics"), Strings{"LoadInterstitial"});
}

TEST_F(AdsPlugin, AnInterstitialDuringAVideoIsUnavailable) {
    Start();
    manager_->ShowRewardedVideo(Recorder());
    std::vector<InterstitialResult> interstitial;
    ads_->ShowInterstitial([&](InterstitialResult result) { interstitial.push_back(result); });
    EXPECT_EQ(interstitial, std::vector<InterstitialResult>{InterstitialResult::UNAVAILABLE});
    network().CloseOverlay();
    manager_->OnUpdate();
    // The refused callback must not be kept: closing the video and running a frame adds nothing to
    // its single UNAVAILABLE.
    EXPECT_EQ(interstitial.size(), 1u);
}

TEST_F(AdsPlugin, TheInterstitialLoadedAtSetUpBecomesAvailableWhenTheNetworkSaysSo) {
    // The network's own pace: the interstitial arrives a little after the load, videos a little later.
    manager_ = &StartManager(AnalyticsConfig());
    ads_ = Plugin<IronSourceSDK>(*manager_);
    EXPECT_EQ(ads_->InterstitialStatus(), Status::Loading);
    EXPECT_FALSE(manager_->IsInterstitialAvailable());
    network().Advance(engine::AdNetwork::kInterstitialLoadSeconds);
    EXPECT_TRUE(manager_->IsInterstitialAvailable());
    // This depends on the interstitial's load time ending before videos become available; changing
    // either constant can break it.
    EXPECT_FALSE(manager_->IsRewardedVideoAvailable());
    network().Advance(engine::AdNetwork::kDefaultAvailabilityDelay);
    EXPECT_TRUE(manager_->IsRewardedVideoAvailable());
}

TEST_F(AdsPlugin, ALoadThatFailsLeavesTheInterstitialNotReady) {
    Start(false);
    EXPECT_EQ(ads_->InterstitialStatus(), Status::NotReady);
    std::vector<InterstitialResult> interstitial;
    ads_->ShowInterstitial([&](InterstitialResult result) { interstitial.push_back(result); });
    // Not ready: a new load is started and the caller hears UNAVAILABLE.
    EXPECT_EQ(interstitial, std::vector<InterstitialResult>{InterstitialResult::UNAVAILABLE});
    // One load for one request. INTNum and LoadInterstitialSuccess, which a shown interstitial
    // sends, are absent.
    EXPECT_EQ(TakeNames("analytics"), Strings{"LoadInterstitial"});
    // The retry fails at once too, so the status is back at NotReady instead of staying at
    // Loading.
    EXPECT_EQ(ads_->InterstitialStatus(), Status::NotReady);
}

TEST_F(AdsPlugin, TheBannerPathLoadsShowsAndCountsClicks) {
    Start();
    // No banner was loaded beforehand. ShowBanner starts the load itself, and with the network
    // scripted as ready it completes within the call.
    ads_->ShowBanner();
    EXPECT_EQ(ads_->BannerStatus(), Status::Ready);
    EXPECT_TRUE(network().Banner().visible);
    network().ClickBanner();
    EXPECT_EQ(TakeNames("analytics"), (Strings{"LoadBanner", "LoadBannerSuccess", "BannerNum"}));
    ads_->HideBanner();
    EXPECT_FALSE(network().Banner().visible);
    ads_->DestroyBanner();
    EXPECT_EQ(ads_->BannerStatus(), Status::NotReady);
    EXPECT_FALSE(manager_->IsBannerAvailable());
}

TEST_F(AdsPlugin, TheVideoStatusFollowsTheNetworksAvailability) {
    Start();
    EXPECT_EQ(ads_->RewardedVideoStatus(), Status::Ready);
    // The change comes after set-up and reaches the plug-in's status without a frame.
    network().ScriptAvailability(false);
    EXPECT_EQ(ads_->RewardedVideoStatus(), Status::NotReady);
    manager_->ShowRewardedVideo(Recorder());
    EXPECT_EQ(results_, Results{UNAVAILABLE});
    // The plug-in itself, asked while not ready, still counts the request.
    ads_->ShowRewardedVideo(Recorder());
    EXPECT_EQ(results_, (Results{UNAVAILABLE, UNAVAILABLE}));
    // Two requests were refused but one name was sent: the manager turns the first away before the
    // plug-in counts it. RewardedVideoIsReady and RWDNum are missing because no video was ready.
    EXPECT_EQ(TakeNames("analytics"), Strings{"ShowRewardedVideo"});
}

TEST_F(AdsPlugin, ACallerMayAskForTheNextVideoWhileHandlingTheDismiss) {
    Start();
    // A caller that asks for the next video from its DISMISS handling.
    int shown = 0;
    RewardedVideoCallback again = [&](RewardedVideoResult result) {
        results_.push_back(result);
        if (result == DISMISS && shown++ == 0) manager_->ShowRewardedVideo(Recorder());
    };
    manager_->ShowRewardedVideo(again);
    network().CloseOverlay();
    manager_->OnUpdate();
    // The second DISPLAY arrives within the same OnUpdate as the first DISMISS. The plug-in
    // therefore has to be done with the first video, its callback and its playing state, before it
    // reports the dismissal.
    EXPECT_EQ(results_, (Results{DISPLAY, DISMISS, DISPLAY}));
    network().CloseOverlay();
    manager_->OnUpdate();
    // The second close reaches the second callback, so finishing the first video must not clear
    // the one registered during its dismissal.
    EXPECT_EQ(results_, (Results{DISPLAY, DISMISS, DISPLAY, DISMISS}));
}

}  // namespace
}  // namespace services_test
