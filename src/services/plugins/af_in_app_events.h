#pragma once
// Event names the plug-ins send on their own. Several are also analytics record names; the attribution
// service sees them as one event.
namespace nuvel::sdk {

struct AFInAppEvents {
    static constexpr const char* DAU = "DAU";
    static constexpr const char* TwiceLoginPlayer = "TwiceLoginPlayer";
    static constexpr const char* FirstGameTime = "FirstGameTime";
    static constexpr const char* SecondGameTime = "SecondGameTime";
    static constexpr const char* ThirdGameTime = "ThirdGameTime";
    static constexpr const char* PlayTime = "PlayTime";  // the parameter of the three above

    static constexpr const char* LoadBanner = "LoadBanner";
    static constexpr const char* LoadBannerSuccess = "LoadBannerSuccess";
    static constexpr const char* LoadInterstitial = "LoadInterstitial";
    static constexpr const char* LoadInterstitialSuccess = "LoadInterstitialSuccess";
    static constexpr const char* ShowRewardedVideo = "ShowRewardedVideo";
    static constexpr const char* RewardedVideoIsReady = "RewardedVideoIsReady";
    static constexpr const char* INTNum = "INTNum";
    static constexpr const char* RWDNum = "RWDNum";
    static constexpr const char* BannerNum = "BannerNum";
};

}  // namespace nuvel::sdk
