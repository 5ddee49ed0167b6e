/*
 * Plays the part of an ad service with timers and flags instead of real ads. Init or a load call
 * makes an ad available, at once or after a wait that Advance counts down, depending on supply_. A
 * show call fills overlay_, and the countdown, a script, a skip or an early close all end it
 * through FinishOverlay, which reports the outcome and, for rewarded videos, starts the next wait.
 * Events reach listeners synchronously through Emit, so a listener may call back in while a method
 * is still running.
 */
#include "platform/vendor/ad_network.h"

#include <algorithm>

#include "platform/event_log.h"
#include "platform/log.h"
#include "platform/time.h"

namespace engine {

AdNetwork& AdNetwork::Instance() {
    static AdNetwork network;
    return network;
}

// Logs the event before any listener hears it, even when there are none. A listener added during
// delivery is not in the copy and hears only later events.
template <class F> void AdNetwork::Emit(const char* eventName, F&& call) {
    EventLog::Push({{"ad", eventName}});
    // A listener may remove itself (or another) from inside a callback; a removed one is not called.
    const std::vector<AdListener*> snapshot = listeners_;
    for (AdListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) call(*listener);
}

void AdNetwork::Init(const std::string& appKey, const std::string& userId) {
    if (initialised_) {
        Log::Warning("AdNetwork: Init called again; ignored");
        return;
    }
    // Leaves initialised_ false, so a later call with a key can still succeed.
    if (appKey.empty()) {
        Log::Error("AdNetwork: Init without an app key; ads stay off");
        return;
    }
    initialised_ = true;
    Log::Info("AdNetwork: initialised for user '" + userId + "'");
    // Supply is Ready here when a script asked for ads before Init. With None neither branch runs
    // and no video turns up.
    if (supply_ == Supply::Ready) SetRewardedAvailable(true);
    else if (supply_ == Supply::Timed) rewardedAvailableIn_ = availabilityDelay_;
}

// Affects the next wait, not one already counting down. Even with a delay of 0 the video arrives
// at the next Advance, not at once.
void AdNetwork::SetRewardedAvailabilityDelay(float seconds) { availabilityDelay_ = std::max(seconds, 0.0f); }

void AdNetwork::SetPlacementReward(const std::string& placement, const std::string& rewardName, int amount) {
    placements_[placement] = {placement, rewardName, amount};
}

AdPlacement AdNetwork::PlacementFor(const std::string& name) const {
    if (auto it = placements_.find(name); it != placements_.end()) return it->second;
    return {name, "Reward", 1};
}

// Ignoring duplicates means one call per event and one RemoveListener to undo it. The pointers are
// not owned: a listener must be removed before it is destroyed.
void AdNetwork::AddListener(AdListener* listener) {
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void AdNetwork::RemoveListener(AdListener* listener) { std::erase(listeners_, listener); }

// Reports changes only. The flag is set before the event, so a listener that asks sees the new
// value.
void AdNetwork::SetRewardedAvailable(bool available) {
    if (rewardedAvailable_ == available) return;
    rewardedAvailable_ = available;
    Emit(available ? "rewarded_available" : "rewarded_unavailable",
         [&](AdListener& l) { l.OnRewardedVideoAvailabilityChanged(available); });
}

// The first failing check gives the error, and a code of 0 means none failed. The caller learns of
// a refusal only through the show-failed event.
void AdNetwork::ShowRewardedVideo(const std::string& placement) {
    AdError error;
    if (!initialised_) error = {kErrorNotInitialised, "ad network not initialised"};
    else if (overlay_.visible) error = {kErrorShowing, "another ad is showing"};
    else if (!rewardedAvailable_) error = {kErrorNoFill, "no rewarded video available"};
    if (error.code != 0) {
        Log::Info("AdNetwork: rewarded video '" + placement + "' not shown: " + error.message);
        Emit("rewarded_show_failed", [&](AdListener& l) { l.OnRewardedVideoShowFailed(error); });
        return;
    }
    overlay_ = {.visible = true, .secondsLeft = kOverlaySeconds, .rewarded = true, .placement = placement};
    // A scripted answer given beforehand is used on this video at the next Advance.
    resolveScriptedWatch_ = scriptedWatchToEnd_.has_value();
    Emit("rewarded_opened", [](AdListener& l) { l.OnRewardedVideoOpened(); });
    Emit("rewarded_started", [](AdListener& l) { l.OnRewardedVideoStarted(); });
    // Comes after the opened and started events, so listeners to those still see a video as
    // available, though showing one then fails because this ad is on screen.
    SetRewardedAvailable(false);
}

void AdNetwork::StartRewardedReload() {
    if (supply_ == Supply::Ready) SetRewardedAvailable(true);
    else if (supply_ == Supply::Timed) rewardedAvailableIn_ = availabilityDelay_;
}

void AdNetwork::LoadInterstitial() {
    AdError error;
    if (!initialised_) error = {kErrorNotInitialised, "ad network not initialised"};
    else if (supply_ == Supply::None) error = {kErrorNoFill, "no interstitial to load"};
    if (error.code != 0) {
        Emit("interstitial_load_failed", [&](AdListener& l) { l.OnInterstitialLoadFailed(error); });
        return;
    }
    // An interstitial that is already loaded is announced again, so each load call gets an answer.
    if (interstitialReady_ || supply_ == Supply::Ready) {
        interstitialReady_ = true;
        interstitialReadyIn_.reset();
        Emit("interstitial_ready", [](AdListener& l) { l.OnInterstitialReady(); });
        return;
    }
    // A second call during the wait does not restart it; both are answered by one event.
    if (!interstitialReadyIn_) interstitialReadyIn_ = kInterstitialLoadSeconds;
}

void AdNetwork::ShowInterstitial(const std::string& placement) {
    AdError error;
    if (!initialised_) error = {kErrorNotInitialised, "ad network not initialised"};
    else if (overlay_.visible) error = {kErrorShowing, "another ad is showing"};
    else if (!interstitialReady_) error = {kErrorNoFill, "no interstitial loaded"};
    if (error.code != 0) {
        Log::Info("AdNetwork: interstitial '" + placement + "' not shown: " + error.message);
        Emit("interstitial_show_failed", [&](AdListener& l) { l.OnInterstitialShowFailed(error); });
        return;
    }
    interstitialReady_ = false;  // each one is shown once; the game loads the next
    overlay_ = {.visible = true, .secondsLeft = kOverlaySeconds, .rewarded = false, .placement = placement};
    // A scripted answer waiting for a rewarded video is kept for that video, so this ad runs its
    // countdown.
    resolveScriptedWatch_ = false;
    Emit("interstitial_opened", [](AdListener& l) { l.OnInterstitialOpened(); });
    Emit("interstitial_show_succeeded", [](AdListener& l) { l.OnInterstitialShowSucceeded(); });
}

// Answers within the call, with no wait as for interstitials. Loading does not show the banner;
// ShowBanner does.
void AdNetwork::LoadBanner() {
    if (!initialised_ || supply_ == Supply::None) {
        const AdError error = initialised_ ? AdError{kErrorNoFill, "no banner to load"}
                                           : AdError{kErrorNotInitialised, "ad network not initialised"};
        Emit("banner_load_failed", [&](AdListener& l) { l.OnBannerLoadFailed(error); });
        return;
    }
    banner_.loaded = true;
    Emit("banner_loaded", [](AdListener& l) { l.OnBannerLoaded(); });
}

void AdNetwork::ShowBanner() {
    if (!banner_.loaded) {
        Log::Info("AdNetwork: ShowBanner before a banner was loaded; ignored");
        return;
    }
    banner_.visible = true;
}

void AdNetwork::HideBanner() { banner_.visible = false; }

// Also forgets that it was loaded, so LoadBanner is needed before it can be shown again.
void AdNetwork::DestroyBanner() { banner_ = {}; }

void AdNetwork::ClickBanner() {
    if (!banner_.visible) return;
    // There is no store page to present on this machine: the screen opens and closes at once.
    Emit("banner_clicked", [](AdListener& l) { l.OnBannerClicked(); });
    Emit("banner_screen_presented", [](AdListener& l) { l.OnBannerScreenPresented(); });
    Emit("banner_screen_dismissed", [](AdListener& l) { l.OnBannerScreenDismissed(); });
}

// Uses two clocks. At a time scale of 0.5 the default 3 second wait takes 6 real seconds, while
// the 5 second overlay still takes 5. At 0 the waits stand still but the ad on screen runs out.
void AdNetwork::Advance(double unscaledDelta) {
    const double gameDelta = unscaledDelta * Time::timeScale();
    if (rewardedAvailableIn_) {
        *rewardedAvailableIn_ -= gameDelta;
        if (*rewardedAvailableIn_ <= 0) {
            // Cleared before the event, so a new wait started from a listener is not wiped
            // afterwards.
            rewardedAvailableIn_.reset();
            if (supply_ == Supply::Timed) SetRewardedAvailable(true);
        }
    }
    if (interstitialReadyIn_) {
        *interstitialReadyIn_ -= gameDelta;
        if (*interstitialReadyIn_ <= 0) {
            interstitialReadyIn_.reset();
            interstitialReady_ = true;
            Emit("interstitial_ready", [](AdListener& l) { l.OnInterstitialReady(); });
        }
    }
    if (!overlay_.visible) return;
    if (resolveScriptedWatch_ && scriptedWatchToEnd_) {
        const bool watchToEnd = *scriptedWatchToEnd_;
        // Each scripted answer ends one ad, and is cleared first so that a listener may set the
        // next from a callback.
        scriptedWatchToEnd_.reset();
        FinishOverlay(watchToEnd);
        return;
    }
    overlay_.secondsLeft = std::max(0.0f, overlay_.secondsLeft - static_cast<float>(unscaledDelta));
    if (overlay_.secondsLeft <= 0) FinishOverlay(true);
}

// The order of a watched video is ended, rewarded, closed; one closed early gets only closed.
// Calling this with no ad on screen does nothing.
void AdNetwork::FinishOverlay(bool watchedToEnd) {
    if (!overlay_.visible) return;
    const AdOverlay finished = overlay_;
    // Hidden before any callback, so a listener may show the next ad at once.
    overlay_ = {};
    resolveScriptedWatch_ = false;
    if (!finished.rewarded) {
        Emit("interstitial_closed", [](AdListener& l) { l.OnInterstitialClosed(); });
        return;
    }
    if (watchedToEnd) {
        // Looked up before the callbacks, so a listener that changes placements does not alter
        // this reward.
        const AdPlacement placement = PlacementFor(finished.placement);
        Emit("rewarded_ended", [](AdListener& l) { l.OnRewardedVideoEnded(); });
        Emit("rewarded_rewarded", [&](AdListener& l) { l.OnRewardedVideoRewarded(placement); });
    }
    Emit("rewarded_closed", [](AdListener& l) { l.OnRewardedVideoClosed(); });
    // Last, because with Ready supply it announces the next video on the spot, which should follow
    // the closed event.
    StartRewardedReload();
}

void AdNetwork::CloseOverlay() { FinishOverlay(false); }

void AdNetwork::SkipOverlay() { FinishOverlay(true); }

void AdNetwork::ClickOverlay() {
    if (overlay_.visible && !overlay_.rewarded)
        Emit("interstitial_clicked", [](AdListener& l) { l.OnInterstitialClicked(); });
}

// Also settles an interstitial load in progress, as ready or as failed. Before Init, "ready" is
// only remembered for Init to act on. Neither value goes back to timed supply; only Reset does.
void AdNetwork::ScriptAvailability(bool ready) {
    supply_ = ready ? Supply::Ready : Supply::None;
    rewardedAvailableIn_.reset();
    if (ready) {
        if (initialised_) SetRewardedAvailable(true);
        if (interstitialReadyIn_) {
            interstitialReadyIn_.reset();
            interstitialReady_ = true;
            Emit("interstitial_ready", [](AdListener& l) { l.OnInterstitialReady(); });
        }
        return;
    }
    SetRewardedAvailable(false);
    interstitialReady_ = false;
    if (interstitialReadyIn_) {
        interstitialReadyIn_.reset();
        const AdError error{kErrorNoFill, "no interstitial to load"};
        Emit("interstitial_load_failed", [&](AdListener& l) { l.OnInterstitialLoadFailed(error); });
    }
}

// A newer answer replaces one not yet used.
void AdNetwork::ScriptWatch(bool watchToEnd) {
    scriptedWatchToEnd_ = watchToEnd;
    // An ad already on screen (the script tapped "watch" first) is the one that ends.
    if (overlay_.visible) resolveScriptedWatch_ = true;
}

// Drops listeners and placement rewards too, without sending any event, so listeners have to be
// added again.
void AdNetwork::Reset() { *this = AdNetwork(); }

}  // namespace engine
