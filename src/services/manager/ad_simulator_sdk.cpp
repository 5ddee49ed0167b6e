/*
 * Stands in for an ad service: each call is logged, and callbacks run before the call returns.
 */
#include "services/manager/ad_simulator_sdk.h"

#include "platform/log.h"

namespace nuvel::sdk {

void ADSimulatorSDK::ShowBanner() { engine::Log::Info("ADSimulatorSDK >> ShowBanner"); }

void ADSimulatorSDK::HideBanner() { engine::Log::Info("ADSimulatorSDK >> HideBanner"); }

void ADSimulatorSDK::ShowInterstitial(InterstitialCallback callback) {
    engine::Log::Info("ADSimulatorSDK >> ShowInterstitial");
    if (callback) callback(InterstitialResult::DISMISS);
}

void ADSimulatorSDK::ShowRewardedVideo(RewardedVideoCallback callback) {
    engine::Log::Info("ADSimulatorSDK >> ShowRewardedVideo");
    if (!callback) return;
    // REWARDED must come first: VideoResult in util.cpp answers at DISMISS with the flag REWARDED
    // set.
    callback(RewardedVideoResult::REWARDED);
    callback(RewardedVideoResult::DISMISS);
}

}  // namespace nuvel::sdk
