#pragma once
// The attribution plug-in: passes analytics events to the attribution service while the configuration
// toggle "AppsFlyerAdvanced" is on, and sends its own: "DAU" on the first launch of a calendar day,
// "TwiceLoginPlayer" on the second run, and the play time of the first three runs when they quit.
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

// The day's key in the preference store: the date in the short form "MM/DD/YYYY".
std::string ShortDateText(const engine::DateTime& date);

class AppsFlyerAnalyticsSDK : public SDKBase, public IAnalytics {
public:
    static constexpr const char* kStartUpTimesKey = "startUpTimes";

    void OnInit() override;
    void OnPause() override;
    void OnResume() override;
    // The application quits: the run's play time.
    void OnDestroy() override;

    void SendLaunchEvent() override;
    void SendTerminateEvent() override;
    void SendEvent(const std::string& eventName, const EventParams& param = {}) override;

    std::int32_t StartUpTimes() const { return startUpTimes; }
    bool AdvancedToggleOn() const { return m_isAdvancedToggleOn; }

private:
    std::int32_t startUpTimes = 1;
    bool m_isAdvancedToggleOn = false;
    bool setUp_ = false;
};

}  // namespace nuvel::sdk
