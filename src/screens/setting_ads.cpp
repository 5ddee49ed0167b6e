// The ad moments of the screen controller: the wait for an interstitial or a rewarded video with its
// panel, the re-entry guard, the interstitial cool-down, and the bomb tip that explains the bomb's
// video. The state dump's events show each moment beside the ad network's own:
//   {"ad": "wait_started", "wait": "interstitial" | "rewarded"}   a wait began
//   {"ad": "wait_dropped", "wait": ...}                            a request while a wait ran
//   {"ad": "wait_ended", "wait": ..., "found": bool}               it answered (found: an ad was ready)
//   {"ad": "video_shown"}, {"ad": "video_rewarded"}, {"ad": "video_dismissed", "rewarded": bool},
//   {"ad": "video_unavailable"}                                    a rewarded video's course (Util)
//   {"ad": "interstitial_passed"}                                  an interstitial moment's step (Util)
#include <functional>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/seams.h"
#include "framework/util/nuvel_util.h"
#include "platform/event_log.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "screens/setting.h"
#include "services/manager/sdk_manager.h"

using engine::Prefs;
using engine::Sequence;
using engine::Wait;
using nuvel::sdk::SDKManager;

namespace {

bool NetworkReachable() { return nuvel::NuvelUtil::Instance().IsNetworkReachability(); }

void WaitEvent(const char* event, const char* wait) { engine::EventLog::Push({{"ad", event}, {"wait", wait}}); }

// A wait's end: the guard opens for the next one, the end is shown, and the caller hears once. The
// result is always true; whether a video was found the caller learns from isShowRewardedVideo.
void EndWait(bool& guard, const char* wait, bool found, const std::function<void(bool)>& callback) {
    guard = false;
    engine::EventLog::Push({{"ad", "wait_ended"}, {"wait", wait}, {"found", found}});
    if (callback) callback(true);
}

}  // namespace

// ---- the waits ------------------------------------------------------------------------------------

void Setting::LoadAD(std::function<void(bool)> callback) {
    if (repetitionAD) {
        WaitEvent("wait_dropped", "interstitial");
        return;
    }
    repetitionAD = true;
    StartSequence(LoadAD_2(std::move(callback)));
}

Sequence Setting::LoadAD_2(std::function<void(bool)> callback) {
    WaitEvent("wait_started", "interstitial");
    if (!NetworkReachable()) {
        EndWait(repetitionAD, "interstitial", false, callback);
        co_return;
    }
    OpenWaitPanel();
    co_await Wait(kFirstLook);
    if (SDKManager::Instance().IsInterstitialAvailable()) {
        EndWait(repetitionAD, "interstitial", true, callback);
        co_return;
    }
    co_await Wait(kSecondLook);
    const bool found = SDKManager::Instance().IsInterstitialAvailable();
    if (!found) CloseLoadAD();
    EndWait(repetitionAD, "interstitial", found, callback);
}

void Setting::LoadAD_R(std::function<void(bool)> callback) {
    if (repetitionAD) {
        WaitEvent("wait_dropped", "rewarded");
        return;
    }
    repetitionAD = true;
    adPause_ = {};
    StartSequence(LoadAD_3(std::move(callback)));
    if (!NetworkReachable()) return;
    if (Prefs::GetInt("BoomTip") == 1) {
        BlockControl* control = BlockControl::Instance;
        adPause_ = {.bar = control && control->barswitch, .countdown = countdownswitch};
        if (control) {
            control->isJump = true;
            control->barswitch = false;
        }
        countdownswitch = false;
    } else {
        Prefs::SetInt("BoomTip", 1);
    }
}

Sequence Setting::LoadAD_3(std::function<void(bool)> callback) {
    WaitEvent("wait_started", "rewarded");
    if (!NetworkReachable()) {
        EndWait(repetitionAD, "rewarded", false, callback);
        co_return;
    }
    OpenWaitPanel();
    co_await Wait(kFirstLook);
    if (SDKManager::Instance().IsRewardedVideoAvailable()) {
        EndWait(repetitionAD, "rewarded", true, callback);
        co_return;
    }
    co_await Wait(kSecondLook);
    if (SDKManager::Instance().IsRewardedVideoAvailable()) {
        EndWait(repetitionAD, "rewarded", true, callback);
        co_return;
    }
    // Timed out: the callers skip the video and run again what the wait paused.
    CloseLoadAD2();
    isShowRewardedVideo = false;
    adPause_ = {};
    EndWait(repetitionAD, "rewarded", false, callback);
}

void Setting::OpenWaitPanel() {
    if (normalshade && !normalshade->activeSelf()) {
        normalshadeswitch = false;
        NormalShadeOpen();
    }
    if (loadAD) loadAD->SetActive(true);
}

// ---- closing the wait panel -------------------------------------------------------------------------

void Setting::CloseLoadAD() {
    if (normalshade && normalshade->activeSelf() && isOpen) {
        normalshadeswitch = true;
        NormalShadeClose();
    }
    if (loadAD) loadAD->SetActive(false);
}

void Setting::CloseLoadAD2() {
    CloseLoadAD();
    StartSequence(CloseLoadAD3());
}

// The bomb bar, paused while a video was fetched, stops at its next step and marks a resume as pending;
// this takes that mark back so the bar can start again.
Sequence Setting::CloseLoadAD3() {
    for (int look = 0; look < 11; ++look) {
        if (BlockControl* control = BlockControl::Instance; control && control->isResetJump) {
            control->isJump = false;
            control->isResetJump = false;
        }
        co_await Wait(0.01f);
    }
}

// ---- what a rewarded video's show means for the wait --------------------------------------------------

void Setting::RewardedVideoShown() {
    CloseLoadAD2();
    adPause_ = {};
    if (BlockControl::Instance) BlockControl::Instance->BombVideoShown();
    // Mend: the first wait ever pauses nothing; a revive count-down must not end the offer under its video.
    if (offerOpen_) countdownswitch = false;
}

// Mend: a video that cannot be shown ends as a timed-out wait does: panel closed, bar and count-down running.
void Setting::RewardedVideoUnavailable() {
    const AdPause paused = adPause_;
    adPause_ = {};
    CloseLoadAD2();
    if (BlockControl* control = BlockControl::Instance) {
        control->isJump = false;
        control->isResetJump = false;
        if (paused.bar) {
            control->barswitch = true;
            control->ProcessBar_P();
        }
        control->BombVideoUnavailable();
    }
    videoUnavailable_ = true;
    if (paused.countdown) {
        countdownswitch = true;
        StartCountDown(5);
    }
}

// ---- the interstitial cool-down -----------------------------------------------------------------------

Sequence Setting::FullScreenAD() {
    // Each run counts on its own, as a timer in the background: nothing on screen waits for it.
    const engine::SequenceHandle counting = StartSequence(CountFullScreenAD());
    if (engine::World* world = gameObject().world(); world && counting) world->sequences().SetBackground(counting);
    co_return;
}

Sequence Setting::CountFullScreenAD() {
    while (fullscreenAD < kFullScreenADSeconds) {
        co_await Wait(1.0f);
        ++fullscreenAD;
    }
    fullscreenAD = 0;
}

void Setting::FullScreenADClass() { StartSequence(FullScreenAD()); }

// ---- the bomb tip ---------------------------------------------------------------------------------------

void Setting::BoomTip() {
    // The box starts ticked the first time: from then on a video bomb goes straight to its video.
    if (Prefs::GetInt("FirstSkipWindows") == 0) {
        Prefs::SetInt("SkipWindows", 1);
        Prefs::SetInt("FirstSkipWindows", 1);
    }
    if (check) check->SetActive(Prefs::GetInt("SkipWindows") != 0);
    reboot = true;
    if (BlockControl::Instance) BlockControl::Instance->barswitch = false;
    topswitch = true;
    UI(boomtip, ObjClose::BoomTip);
}

void Setting::BoomTipCheck() {
    if (Prefs::GetInt("SkipWindows") != 0) {
        Prefs::SetInt("SkipWindows", 0);
        if (check) check->SetActive(false);
    } else {
        Prefs::SetInt("SkipWindows", 1);
        if (check) check->SetActive(true);
    }
}

void Setting::WatchAD() {
    if (!NetworkReachable()) {
        Close();
        return;
    }
    reboot = false;
    Shade();
    if (BlockControl::Instance) BlockControl::Instance->BoomAD();
}
