/*
 * Passes analytics events to the attribution service and counts the application's runs in the
 * preference store. OnInit starts the service, reads the toggle and then sends the launch events;
 * OnDestroy sends the play time and stores the count for the next run. The toggle is checked in
 * SendEvent, which drops the event with a log line while it is off.
 */
#include "services/plugins/apps_flyer_analytics_sdk.h"

#include <cstdio>
#include <limits>

#include "framework/util/config.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/time.h"
#include "platform/vendor/attribution.h"
#include "services/manager/sdk_manager.h"
#include "services/plugins/af_in_app_events.h"

namespace nuvel::sdk {

// Zero padding gives each date a single spelling: 5 March 2024 becomes "03/05/2024", ten
// characters and a terminator in a buffer of 16.
std::string ShortDateText(const engine::DateTime& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month, date.day, date.year);
    return text;
}

void AppsFlyerAnalyticsSDK::OnInit() {
    const IDConfig& config = Config::ID();
    // The developer key goes to the service only; it is never logged.
    engine::Attribution::Instance().Start(config.GetValue("AppsFlyerKey").value_or(""),
                                          config.GetValue("AppId").value_or(""));
    // The toggle must be read before SendLaunchEvent, since SendEvent drops everything while it is
    // false.
    m_isAdvancedToggleOn = config.GetToggle("AppsFlyerAdvanced");
    setUp_ = true;
    SendLaunchEvent();
}

void AppsFlyerAnalyticsSDK::OnPause() { engine::Log::Info("AppsFlyerAnalyticsSDK: pause"); }

void AppsFlyerAnalyticsSDK::OnResume() { engine::Log::Info("AppsFlyerAnalyticsSDK: resume"); }

void AppsFlyerAnalyticsSDK::OnDestroy() { SendTerminateEvent(); }

void AppsFlyerAnalyticsSDK::SendLaunchEvent() {
    const std::string today = ShortDateText(engine::Clock::Now());
    if (!engine::Prefs::HasKey(today)) {
        SendEvent(AFInAppEvents::DAU);
        engine::Prefs::SetInt(today, 1);
    }
    // The first run finds no key and counts as 1. Its end stores 2, so the second run reads 2
    // here.
    startUpTimes = engine::Prefs::GetInt(kStartUpTimesKey, 1);
    if (startUpTimes == 2) SendEvent(AFInAppEvents::TwiceLoginPlayer);
}

void AppsFlyerAnalyticsSDK::SendTerminateEvent() {
    static constexpr const char* kRunEvents[] = {AFInAppEvents::FirstGameTime, AFInAppEvents::SecondGameTime,
                                                 AFInAppEvents::ThirdGameTime};
    // Runs 1 to 3 use indexes 0 to 2, so run 2 sends SecondGameTime; 75.5 seconds are sent as
    // "75.50s".
    if (startUpTimes >= 1 && startUpTimes <= 3) {
        char playTime[32];
        std::snprintf(playTime, sizeof playTime, "%.2fs", engine::Time::timeExact());
        Manager().SendEvent(kRunEvents[startUpTimes - 1], {{AFInAppEvents::PlayTime, playTime}});
    }
    // A damaged store may hold the largest number; counting stops there rather than overflow.
    if (startUpTimes < std::numeric_limits<std::int32_t>::max()) ++startUpTimes;
    engine::Prefs::SetInt(kStartUpTimesKey, startUpTimes);
}

void AppsFlyerAnalyticsSDK::SendEvent(const std::string& eventName, const EventParams& param) {
    if (!m_isAdvancedToggleOn) {
        engine::Log::Info("AppsFlyerAnalyticsSDK: \"" + eventName + "\" dropped (" +
                          (setUp_ ? "AppsFlyerAdvanced is off" : "not set up yet") + ")");
        return;
    }
    engine::Attribution::Instance().LogEvent(eventName, param);
}

}  // namespace nuvel::sdk
