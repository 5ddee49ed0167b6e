/*
 * Abstract contracts between the game's service calls and the plug-ins that carry them out.
 * SDKManager implements the same interfaces as the plug-ins, so a call on the manager is passed to
 * a plug-in through a pointer to the same interface. Results come back through the callbacks,
 * which an implementation may run before the call returns.
 */
#pragma once
// The service families: every plug-in implements one of them, and SDKManager offers all of them.
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "services/manager/sdk_results.h"

namespace nuvel::sdk {

// Implemented by SDKManager and by SDKBase: the manager receives the application's events and
// repeats them to its plug-ins in installation order.
class ILifeCycle {
public:
    virtual ~ILifeCycle() = default;
    virtual void OnInit() = 0;
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
    // The application quits; the object stays usable afterwards.
    virtual void OnDestroy() = 0;
    virtual void OnUpdate() = 0;
};

class IAD {
public:
    virtual ~IAD() = default;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void ShowInterstitial(InterstitialCallback callback) = 0;
    // One show can report several results, such as REWARDED and then DISMISS, so the callback must
    // bear being called more than once.
    virtual void ShowRewardedVideo(RewardedVideoCallback callback) = 0;
    virtual bool IsDisplayingAD() = 0;
    virtual bool IsBannerAvailable() = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual bool IsInterstitialAvailable() = 0;
    virtual void ValidateIntegration() = 0;
};

// The manager keeps a list of these rather than a single pointer, so one event can go to several
// receivers.
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void SendLaunchEvent() = 0;
    virtual void SendTerminateEvent() = 0;
    // Receivers use param before returning and never keep a reference to it.
    virtual void SendEvent(const std::string& eventName, const EventParams& param = {}) = 0;
};

class IAR {
public:
    virtual ~IAR() = default;
    virtual void ShowRecommend(RecommendCallback callback) = 0;
};

class IDebugLog {
public:
    virtual ~IDebugLog() = default;
    virtual std::string GetLogFileFullPath() = 0;
    virtual std::string GetRunTimeLogText() = 0;
};

class IGameCenter {
public:
    virtual ~IGameCenter() = default;
    // The callback may be empty, here and in the record calls, so an implementation tests it
    // before calling.
    virtual void Login(LoginCallback callback = {}) = 0;
    virtual bool IsAuthenticated() = 0;
    virtual void ShowLeaderboard() = 0;
    virtual void ShowAchievements() = 0;
    virtual void RecordRank(const std::string& key, std::int32_t value, SuccessCallback callback = {}) = 0;
    virtual void RecordAchievement(const std::string& key, double value, SuccessCallback callback = {}) = 0;
    virtual void FiveStars() = 0;
};

class IPush {
public:
    virtual ~IPush() = default;
    virtual void NotificationMessage(const std::string& message, const engine::DateTime& newDate, bool isRepeatDay) = 0;
    virtual void NotificationMessage(const std::string& title, const std::string& message,
                                     const engine::DateTime& pushTime) = 0;
};

}  // namespace nuvel::sdk
