#pragma once
// The advertising plug-in over the ad network: one small state machine per format, the network's events
// turned into results for the caller's callback, and ad milestones sent as analytics events. A rewarded
// video reports DISPLAY at once, REWARDED when the reward is granted, and DISMISS one frame after the
// video closed (so the caller handles it in the game's own frame); or UNAVAILABLE alone.
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/vendor/ad_network.h"
#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

class IronSourceSDK : public SDKBase, public IAD, private engine::AdListener {
public:
    enum class ADStatus : std::int32_t { NotReady = 0, Loading = 1, Ready = 2, Playing = 3 };

    static constexpr const char* kRewardedPlacement = "DefaultRewardedVideo";
    static constexpr const char* kInterstitialPlacement = "DefaultInterstitial";

    ~IronSourceSDK() override;

    void OnInit() override;
    void OnPause() override;
    void OnResume() override;
    // Runs the actions deferred to this frame, oldest first, including any they defer in turn.
    void OnUpdate() override;

    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial(InterstitialCallback callback) override;
    void ShowRewardedVideo(RewardedVideoCallback callback) override;
    bool IsDisplayingAD() override;
    bool IsBannerAvailable() override { return m_BannerStatus == ADStatus::Ready; }
    bool IsRewardedVideoAvailable() override { return m_RewardedVideoStatus == ADStatus::Ready; }
    bool IsInterstitialAvailable() override { return m_InterstitialStatus == ADStatus::Ready; }
    void ValidateIntegration() override;

    void LoadInterstitial();
    void LoadBanner();
    void DestroyBanner();

    ADStatus BannerStatus() const { return m_BannerStatus; }
    ADStatus InterstitialStatus() const { return m_InterstitialStatus; }
    ADStatus RewardedVideoStatus() const { return m_RewardedVideoStatus; }

private:
    void ReportRewardedVideo(RewardedVideoResult result);
    void ReportInterstitial(InterstitialResult result);
    void Send(const char* eventName);
    static ADStatus RewardedStatusFromNetwork();
    static ADStatus InterstitialStatusFromNetwork();

    void OnRewardedVideoAvailabilityChanged(bool available) override;
    void OnRewardedVideoOpened() override;
    void OnRewardedVideoRewarded(const engine::AdPlacement& placement) override;
    void OnRewardedVideoClosed() override;
    void OnRewardedVideoShowFailed(const engine::AdError& error) override;

    void OnInterstitialReady() override;
    void OnInterstitialLoadFailed(const engine::AdError& error) override;
    void OnInterstitialShowSucceeded() override;
    void OnInterstitialShowFailed(const engine::AdError& error) override;
    void OnInterstitialClicked() override;
    void OnInterstitialClosed() override;

    void OnBannerLoaded() override;
    void OnBannerLoadFailed(const engine::AdError& error) override;
    void OnBannerClicked() override;

    ADStatus m_BannerStatus = ADStatus::NotReady;
    ADStatus m_InterstitialStatus = ADStatus::NotReady;
    ADStatus m_RewardedVideoStatus = ADStatus::NotReady;
    bool m_isRewarded = false;
    bool m_isInterstitialAdClicked = false;
    bool m_showBannerAfterLoaded = false;
    InterstitialCallback m_InterstitialHandler;
    RewardedVideoCallback m_RewardedVideoHandler;
    std::deque<std::function<void()>> m_DelayCallQueue;
    bool subscribed_ = false;
    // Set when the network refuses a show inside the show call itself.
    bool rewardedShowFailed_ = false;
};

}  // namespace nuvel::sdk
