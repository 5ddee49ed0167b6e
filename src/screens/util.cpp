#include "screens/util.h"

#include <cstdint>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/util/nuvel_util.h"
#include "platform/event_log.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"
#include "services/manager/sdk_manager.h"
#include "services/telemetry/game_analytics.h"

using engine::Prefs;
using nuvel::sdk::RewardedVideoResult;

namespace {

// One video, from the show to its last result.
struct VideoCall {
    std::function<void(bool)> callback;
    bool isRewarded = false;
    bool shown = false;     // DISPLAY came
    bool answered = false;  // the callback has run
    // The screen controller the video was asked for; a result arriving after its scene ended (a new
    // one may stand at the same address) reaches nobody.
    std::int32_t settingId = 0;
};

Setting* SettingOf(const VideoCall& call) {
    Setting* setting = Setting::Instance;
    return setting && setting->m_ID == call.settingId ? setting : nullptr;
}

bool SceneGone(const VideoCall& call) { return call.settingId != 0 && !SettingOf(call); }

void VideoEvent(const char* event) { engine::EventLog::Push({{"ad", event}}); }

// Mend: the music source is muted, never its stored volume, so a kill mid-video cannot leave the music silent for good.
void SilenceMusic(bool silent) {
    if (AudioManager::Instance) AudioManager::Instance->SetMusicMuted(silent);
}

void Answer(VideoCall& call, bool rewarded) {
    if (call.answered) return;
    call.answered = true;
    if (call.callback) call.callback(rewarded);
}

void VideoUnavailable(VideoCall& call) {
    if (call.answered || SceneGone(call)) return;
    VideoEvent("video_unavailable");
    if (Setting* setting = SettingOf(call)) setting->RewardedVideoUnavailable();
    Answer(call, false);
}

void VideoResult(VideoCall& call, RewardedVideoResult result) {
    if (SceneGone(call)) {
        engine::Log::Info("Util: a rewarded video ended after its scene; its result is dropped");
        return;
    }
    switch (result) {
        case RewardedVideoResult::DISPLAY:
            if (call.shown) return;
            call.shown = true;
            VideoEvent("video_shown");
            if (Setting* setting = SettingOf(call)) setting->RewardedVideoShown();
            GameAnalytics::Instance().SendAnalyticsString(RecordItem::RWDNum, "");
            Prefs::SetString("FirstExitTiming", "1");
            SilenceMusic(true);
            return;
        case RewardedVideoResult::REWARDED:
            Prefs::SetString("FirstExitTiming", "5");
            SilenceMusic(false);
            if (!call.isRewarded) VideoEvent("video_rewarded");
            call.isRewarded = true;
            return;
        case RewardedVideoResult::DISMISS:
            Prefs::SetString("FirstExitTiming", "5");
            SilenceMusic(false);
            engine::EventLog::Push({{"ad", "video_dismissed"}, {"rewarded", call.isRewarded}});
            Answer(call, call.isRewarded);
            return;
        case RewardedVideoResult::UNAVAILABLE:
            // Once a video was on screen it ends with its dismissal; a late refusal changes nothing.
            if (!call.shown) VideoUnavailable(call);
            return;
    }
}

}  // namespace

Util& Util::Instance() {
    static Util util;
    return util;
}

void Util::ShowRewardedVideo(std::function<void(bool)> callback) {
    // The service layer copies its handler for each result, so the reward flag lives beside it.
    auto call = std::make_shared<VideoCall>();
    call->callback = std::move(callback);
    call->settingId = Setting::Instance ? Setting::Instance->m_ID : 0;
    if (!nuvel::NuvelUtil::Instance().IsNetworkReachability()) {
        // Mend: no network is a video that cannot be shown, answered once, not a callback that never comes.
        VideoUnavailable(*call);
        return;
    }
    nuvel::sdk::SDKManager::Instance().ShowRewardedVideo(
        [call](RewardedVideoResult result) { VideoResult(*call, result); });
}

void Util::ShowInterstitial(std::function<void()> /*enter*/, std::function<void()> exit) {
    if (Setting* setting = Setting::Instance) setting->CloseLoadAD();
    VideoEvent("interstitial_passed");
    if (exit) exit();
}
