#pragma once
// Our own ad network for a machine that has none: rewarded videos, interstitials and a banner with the
// lifecycle an ads integration expects, shown as an in-game "Advertisement" overlay that the UI layer
// draws from Overlay(). Every event goes to the listeners and to the EventLog as {"ad": "<event>"}.
// Main thread only: events are delivered from the calls below and from Advance().
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AdPlacement {
    std::string name;
    std::string rewardName;
    int rewardAmount = 0;
};

struct AdError {
    int code = 0;
    std::string message;
};

// Every callback has an empty default, so a listener overrides only what it needs.
class AdListener {
public:
    virtual ~AdListener() = default;

    virtual void OnRewardedVideoAvailabilityChanged(bool /*available*/) {}
    virtual void OnRewardedVideoOpened() {}
    virtual void OnRewardedVideoStarted() {}
    virtual void OnRewardedVideoEnded() {}
    virtual void OnRewardedVideoRewarded(const AdPlacement& /*placement*/) {}
    virtual void OnRewardedVideoClosed() {}
    virtual void OnRewardedVideoShowFailed(const AdError& /*error*/) {}

    virtual void OnInterstitialReady() {}
    virtual void OnInterstitialLoadFailed(const AdError& /*error*/) {}
    virtual void OnInterstitialOpened() {}
    virtual void OnInterstitialShowSucceeded() {}
    virtual void OnInterstitialShowFailed(const AdError& /*error*/) {}
    virtual void OnInterstitialClicked() {}
    virtual void OnInterstitialClosed() {}

    virtual void OnBannerLoaded() {}
    virtual void OnBannerLoadFailed(const AdError& /*error*/) {}
    virtual void OnBannerClicked() {}
    virtual void OnBannerScreenPresented() {}
    virtual void OnBannerScreenDismissed() {}
    virtual void OnBannerLeftApplication() {}
};

// What the UI layer draws while an ad is on screen.
struct AdOverlay {
    bool visible = false;
    float secondsLeft = 0;  // of the countdown; the ad finishes by itself at 0
    bool rewarded = false;  // a rewarded video (closing early forfeits the reward), else an interstitial
    std::string placement;
};

struct AdBanner {
    bool loaded = false;
    bool visible = false;
};

class AdNetwork {
public:
    static constexpr float kDefaultAvailabilityDelay = 3.0f;  // seconds of game time
    static constexpr float kInterstitialLoadSeconds = 1.0f;   // game time
    static constexpr float kOverlaySeconds = 5.0f;            // real time
    static constexpr int kErrorNotInitialised = 508;
    static constexpr int kErrorNoFill = 509;
    static constexpr int kErrorShowing = 510;

    // The one the game and the host share.
    static AdNetwork& Instance();

    // The key is kept for the record but never logged. Starts the rewarded-video availability delay.
    void Init(const std::string& appKey, const std::string& userId);
    bool initialised() const { return initialised_; }
    // How long after Init (and after each rewarded video) a new one becomes available.
    void SetRewardedAvailabilityDelay(float seconds);
    // The reward a placement grants; a placement never set grants {"Reward", 1}.
    void SetPlacementReward(const std::string& placement, const std::string& rewardName, int amount);

    void AddListener(AdListener* listener);
    void RemoveListener(AdListener* listener);

    bool IsRewardedVideoAvailable() const { return rewardedAvailable_; }
    void ShowRewardedVideo(const std::string& placement);

    void LoadInterstitial();
    bool IsInterstitialReady() const { return interstitialReady_; }
    void ShowInterstitial(const std::string& placement);

    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    const AdBanner& Banner() const { return banner_; }
    // The player taps the banner: it reports the tap and the screen it would present, then dismisses it.
    void ClickBanner();

    // The host calls this once a frame with the frame's unscaled time; game-time waits use it times
    // Time::timeScale().
    void Advance(double unscaledDelta);
    const AdOverlay& Overlay() const { return overlay_; }
    // The player closes the ad before the countdown ends: closed, no reward.
    void CloseOverlay();
    // Ends the ad now as if it had been watched to the end (developer keys, "ads watch full").
    void SkipOverlay();
    // The player taps the ad itself (interstitials report a click).
    void ClickOverlay();

    // Headless runs: "ads ready" makes rewarded videos and interstitials available at once and again
    // after each show; "ads none" makes both unavailable until "ads ready".
    void ScriptAvailability(bool ready);
    // Headless runs ("ads watch full|early"): the next rewarded video ends at the next Advance, watched to
    // the end (reward) or closed early (none). An ad already on screen is the one that ends.
    void ScriptWatch(bool watchToEnd);

    // Back to a fresh, uninitialised network (tests).
    void Reset();

private:
    enum class Supply { Timed, Ready, None };

    void SetRewardedAvailable(bool available);
    void FinishOverlay(bool watchedToEnd);
    void StartRewardedReload();
    AdPlacement PlacementFor(const std::string& name) const;
    template <class F> void Emit(const char* eventName, F&& call);

    bool initialised_ = false;
    float availabilityDelay_ = kDefaultAvailabilityDelay;
    Supply supply_ = Supply::Timed;
    bool rewardedAvailable_ = false;
    std::optional<double> rewardedAvailableIn_;  // game seconds until the next video is available
    bool interstitialReady_ = false;
    std::optional<double> interstitialReadyIn_;
    AdBanner banner_;
    AdOverlay overlay_;
    std::optional<bool> scriptedWatchToEnd_;
    bool resolveScriptedWatch_ = false;  // the overlay on screen ends at the next Advance
    std::map<std::string, AdPlacement> placements_;
    std::vector<AdListener*> listeners_;
};

}  // namespace engine
