/*
 * Runs one status per ad format, moved on by the show and load calls here and by the events the
 * network delivers to this listener. OnInit has to come first, since it subscribes and initialises
 * the network. Interstitials and banners are loaded from here, while the rewarded video's status
 * comes from availability events and queries to the network. A video and an interstitial exclude
 * each other: a request for one while the other is Playing gets UNAVAILABLE. OnUpdate must keep
 * running, or a closed video stays Playing and its DISMISS never arrives.
 */
#include "services/plugins/iron_source_sdk.h"

#include "framework/util/config.h"
#include "platform/device.h"
#include "platform/log.h"
#include "services/manager/sdk_manager.h"
#include "services/plugins/af_in_app_events.h"

namespace nuvel::sdk {

namespace {
engine::AdNetwork& Network() { return engine::AdNetwork::Instance(); }
}  // namespace

// The network was given a plain pointer to this object, so it is withdrawn before the object goes;
// without OnInit there is nothing to withdraw.
IronSourceSDK::~IronSourceSDK() {
    if (subscribed_) Network().RemoveListener(this);
}

void IronSourceSDK::OnInit() {
    const std::string appKey = Config::ID().GetValue("IronSourceAppKey").value_or("");
    // Listening first: this network may report availability inside its initialisation. One
    // initialisation covers the banner, rewarded-video and interstitial units here.
    Network().AddListener(this);
    subscribed_ = true;
    Network().Init(appKey, engine::Device::UniqueIdentifier());
    LoadInterstitial();
}

void IronSourceSDK::OnPause() { engine::Log::Info("IronSourceSDK: pause"); }

void IronSourceSDK::OnResume() { engine::Log::Info("IronSourceSDK: resume"); }

void IronSourceSDK::OnUpdate() {
    while (!m_DelayCallQueue.empty()) {
        // Taken off the queue before it runs, so an action that throws or leads back into OnUpdate
        // is not run a second time.
        auto action = std::move(m_DelayCallQueue.front());
        m_DelayCallQueue.pop_front();
        action();
    }
}

void IronSourceSDK::Send(const char* eventName) { Manager().SendEvent(eventName); }

IronSourceSDK::ADStatus IronSourceSDK::RewardedStatusFromNetwork() {
    return Network().IsRewardedVideoAvailable() ? ADStatus::Ready : ADStatus::NotReady;
}

IronSourceSDK::ADStatus IronSourceSDK::InterstitialStatusFromNetwork() {
    return Network().IsInterstitialReady() ? ADStatus::Ready : ADStatus::NotReady;
}

bool IronSourceSDK::IsDisplayingAD() {
    // Banners do not count: only the two formats that block each other are tested.
    return m_InterstitialStatus == ADStatus::Playing || m_RewardedVideoStatus == ADStatus::Playing;
}

void IronSourceSDK::ValidateIntegration() {
    engine::Log::Info(std::string("IronSourceSDK: integration ") +
                      (Network().initialised() ? "initialised" : "not initialised"));
}

// --- rewarded video ---

void IronSourceSDK::ShowRewardedVideo(RewardedVideoCallback callback) {
    // Stored before any test, so that the refusals below reach this caller through
    // ReportRewardedVideo, which then drops the handler.
    m_RewardedVideoHandler = callback;
    if (m_InterstitialStatus == ADStatus::Playing) {
        ReportRewardedVideo(RewardedVideoResult::UNAVAILABLE);
        return;
    }
    // Sent whether or not a video is ready, but not when an interstitial blocks the request;
    // RewardedVideoIsReady follows only when the network is really asked to show.
    Send(AFInAppEvents::ShowRewardedVideo);
    if (m_RewardedVideoStatus != ADStatus::Ready) {
        ReportRewardedVideo(RewardedVideoResult::UNAVAILABLE);
        return;
    }
    Send(AFInAppEvents::RewardedVideoIsReady);
    // Cleared right before the call, because OnRewardedVideoShowFailed may set it while the call
    // is still running; a value left from an earlier show would suppress DISPLAY.
    rewardedShowFailed_ = false;
    Network().ShowRewardedVideo(kRewardedPlacement);
    // A refusal inside the call has already reported UNAVAILABLE; DISPLAY would contradict it.
    if (rewardedShowFailed_) return;
    if (callback) callback(RewardedVideoResult::DISPLAY);
}

void IronSourceSDK::ReportRewardedVideo(RewardedVideoResult result) {
    if (!m_RewardedVideoHandler) return;
    // The handler is copied, and for a final result cleared, before it is called: the callback may
    // request another video at once, and clearing afterwards would wipe the handler that request
    // stored. REWARDED keeps it, so the DISMISS that follows reaches the same caller.
    RewardedVideoCallback handler = m_RewardedVideoHandler;
    if (result == RewardedVideoResult::UNAVAILABLE || result == RewardedVideoResult::DISMISS)
        m_RewardedVideoHandler = nullptr;
    handler(result);
}

void IronSourceSDK::OnRewardedVideoAvailabilityChanged(bool available) {
    // The network reports the next video's availability while one is still on screen; that one stays
    // Playing until its close, which reads the availability again.
    if (m_RewardedVideoStatus == ADStatus::Playing) return;
    m_RewardedVideoStatus = available ? ADStatus::Ready : ADStatus::NotReady;
}

void IronSourceSDK::OnRewardedVideoOpened() {
    Send(AFInAppEvents::RWDNum);
    m_isRewarded = false;
    m_RewardedVideoStatus = ADStatus::Playing;
}

void IronSourceSDK::OnRewardedVideoRewarded(const engine::AdPlacement& /*placement*/) {
    m_isRewarded = true;
    ReportRewardedVideo(RewardedVideoResult::REWARDED);
}

void IronSourceSDK::OnRewardedVideoClosed() {
    // Until OnUpdate runs this, the status stays Playing and interstitials are still refused. The
    // status is refreshed before the report, so a callback that asks for the next video is judged
    // by the current availability.
    m_DelayCallQueue.push_back([this] {
        m_RewardedVideoStatus = RewardedStatusFromNetwork();
        ReportRewardedVideo(RewardedVideoResult::DISMISS);
    });
}

void IronSourceSDK::OnRewardedVideoShowFailed(const engine::AdError& error) {
    engine::Log::Info("IronSourceSDK: rewarded video failed to show (" + std::to_string(error.code) + ")");
    rewardedShowFailed_ = true;
    m_RewardedVideoStatus = RewardedStatusFromNetwork();
    ReportRewardedVideo(RewardedVideoResult::UNAVAILABLE);
}

// --- interstitial ---

void IronSourceSDK::LoadInterstitial() {
    // Only NotReady starts a load, so repeated calls while Loading, Ready or Playing send neither
    // an event nor a request.
    if (m_InterstitialStatus != ADStatus::NotReady) return;
    Send(AFInAppEvents::LoadInterstitial);
    // Set before the network call: should the ready or failed event arrive inside it, setting
    // Loading afterwards would overwrite the outcome.
    m_InterstitialStatus = ADStatus::Loading;
    Network().LoadInterstitial();
}

void IronSourceSDK::ShowInterstitial(InterstitialCallback callback) {
    m_InterstitialHandler = std::move(callback);
    if (m_RewardedVideoStatus == ADStatus::Playing) {
        ReportInterstitial(InterstitialResult::UNAVAILABLE);
        m_InterstitialHandler = nullptr;
        return;
    }
    switch (m_InterstitialStatus) {
        case ADStatus::NotReady:
            // This load serves a later request; the present caller gets UNAVAILABLE and its
            // handler is dropped, even if the load finishes at once.
            LoadInterstitial();
            ReportInterstitial(InterstitialResult::UNAVAILABLE);
            return;
        case ADStatus::Loading: return;  // the result comes with the load's events
        case ADStatus::Ready: Network().ShowInterstitial(kInterstitialPlacement); return;
        case ADStatus::Playing: return;
    }
}

void IronSourceSDK::ReportInterstitial(InterstitialResult result) {
    if (!m_InterstitialHandler) return;
    InterstitialCallback handler = m_InterstitialHandler;
    if (result == InterstitialResult::UNAVAILABLE || result == InterstitialResult::DISMISS)
        m_InterstitialHandler = nullptr;
    handler(result);
}

void IronSourceSDK::OnInterstitialReady() { m_InterstitialStatus = ADStatus::Ready; }

void IronSourceSDK::OnInterstitialLoadFailed(const engine::AdError& error) {
    engine::Log::Info("IronSourceSDK: interstitial failed to load (" + std::to_string(error.code) + ")");
    // No retry is made here; NotReady lets the next ShowInterstitial start a new load.
    m_InterstitialStatus = ADStatus::NotReady;
}

void IronSourceSDK::OnInterstitialShowSucceeded() {
    Send(AFInAppEvents::INTNum);
    Send(AFInAppEvents::LoadInterstitialSuccess);
    m_InterstitialStatus = ADStatus::Playing;
    m_isInterstitialAdClicked = false;
    ReportInterstitial(InterstitialResult::DISPLAY);
}

void IronSourceSDK::OnInterstitialShowFailed(const engine::AdError& error) {
    engine::Log::Info("IronSourceSDK: interstitial failed to show (" + std::to_string(error.code) + ")");
    m_InterstitialStatus = InterstitialStatusFromNetwork();
}

void IronSourceSDK::OnInterstitialClicked() { m_isInterstitialAdClicked = true; }

void IronSourceSDK::OnInterstitialClosed() {
    // If the network already holds another interstitial this gives Ready and the LoadInterstitial
    // calls below do nothing; otherwise they start the next load.
    m_InterstitialStatus = InterstitialStatusFromNetwork();
    if (!m_InterstitialHandler) {
        LoadInterstitial();
        return;
    }
    InterstitialCallback handler = std::move(m_InterstitialHandler);
    // A moved-from callback need not be empty, so it is cleared explicitly, and before the call
    // below, which may store a new one.
    m_InterstitialHandler = nullptr;
    LoadInterstitial();
    handler(InterstitialResult::DISMISS);
}

// --- banner ---

void IronSourceSDK::ShowBanner() {
    switch (m_BannerStatus) {
        case ADStatus::NotReady:
            // Set before LoadBanner, since OnBannerLoaded reads it to choose between showing and
            // hiding and may run inside the load.
            m_showBannerAfterLoaded = true;
            LoadBanner();
            return;
        case ADStatus::Loading: m_showBannerAfterLoaded = true; return;
        case ADStatus::Ready: Network().ShowBanner(); return;
        case ADStatus::Playing: return;
    }
}

void IronSourceSDK::LoadBanner() {
    if (m_BannerStatus != ADStatus::NotReady) return;
    Send(AFInAppEvents::LoadBanner);
    m_BannerStatus = ADStatus::Loading;
    Network().LoadBanner();
}

void IronSourceSDK::HideBanner() {
    // Also cancels a show still waiting for its load: ShowBanner then HideBanner while Loading
    // ends with OnBannerLoaded hiding the banner.
    m_showBannerAfterLoaded = false;
    if (m_BannerStatus == ADStatus::Ready) Network().HideBanner();
}

void IronSourceSDK::DestroyBanner() {
    Network().DestroyBanner();
    m_BannerStatus = ADStatus::NotReady;
}

void IronSourceSDK::OnBannerLoaded() {
    // Only the first event after LoadBanner counts. A further one finds Ready and is ignored, so
    // it neither sends the success event again nor changes whether the banner is visible.
    if (m_BannerStatus != ADStatus::Loading) return;
    Send(AFInAppEvents::LoadBannerSuccess);
    // Ready covers a shown and a hidden banner alike, as no banner path sets Playing.
    m_BannerStatus = ADStatus::Ready;
    if (m_showBannerAfterLoaded) {
        Network().ShowBanner();
    } else {
        Network().HideBanner();
    }
}

void IronSourceSDK::OnBannerLoadFailed(const engine::AdError& /*error*/) { m_BannerStatus = ADStatus::NotReady; }

void IronSourceSDK::OnBannerClicked() { Send(AFInAppEvents::BannerNum); }

}  // namespace nuvel::sdk
