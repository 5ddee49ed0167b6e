#pragma once
// Advertising without a network, for development: every call only logs and answers at once. The manager
// asks for availability before it shows a rewarded video, so through the manager videos are UNAVAILABLE
// while this plug-in is installed.
#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

class ADSimulatorSDK : public SDKBase, public IAD {
public:
    void ShowBanner() override;
    void HideBanner() override;
    // DISMISS at once.
    void ShowInterstitial(InterstitialCallback callback) override;
    // REWARDED, then DISMISS, at once.
    void ShowRewardedVideo(RewardedVideoCallback callback) override;
    bool IsDisplayingAD() override { return false; }
    bool IsBannerAvailable() override { return false; }
    bool IsRewardedVideoAvailable() override { return false; }
    bool IsInterstitialAvailable() override { return false; }
    void ValidateIntegration() override {}
};

}  // namespace nuvel::sdk
