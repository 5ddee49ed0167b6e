#pragma once
// Local reminders: at set-up the displayed ones are cleared, the channel is registered and each reminder
// of the configuration's android_push list that asks for it is scheduled for tomorrow at its time, with
// one of its title and message pairs picked at random. Records whose time does not read as a time of day,
// or whose title and message lists are empty or of different lengths, are skipped with a log line.
#include <optional>
#include <string_view>

#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "H:MM", "H:MM:SS", each optionally followed by " AM" or " PM" (hour 1 to 12 then); nullopt otherwise.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text);

class AndroidPush : public SDKBase, public IPush {
public:
    static constexpr const char* kChannelId = "channel_id";
    static constexpr const char* kChannelName = "Notification";
    static constexpr const char* kChannelDescription = "Generic notifications";

    void OnInit() override;

    // Not used by this game.
    void NotificationMessage(const std::string& message, const engine::DateTime& newDate, bool isRepeatDay) override;
    void NotificationMessage(const std::string& title, const std::string& message,
                             const engine::DateTime& pushTime) override;

private:
    int nextReminderId_ = 1;
};

}  // namespace nuvel::sdk
