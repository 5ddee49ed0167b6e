/*
 * Schedules the configured reminders for tomorrow and turns their written times into hours,
 * minutes and seconds. OnInit cancels the earlier notifications, registers the channel and walks
 * the reminder list, passing each usable record through ParseTimeOfDay and on to the
 * NotificationMessage overload that takes a title, which gives it the next identifier. A record
 * that fails a check is skipped without stopping the others.
 */
#include "services/plugins/android_push.h"

#include <cctype>

#include "framework/util/config.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/vendor/notifications.h"

namespace nuvel::sdk {

namespace {

// Digits at the front of text, at most maxDigits of them; consumed from text.
std::optional<int> TakeNumber(std::string_view& text, std::size_t maxDigits) {
    std::size_t digits = 0;
    int value = 0;
    // With the limit of 2 used here the value stays at 99 or below, so it cannot overflow: "123"
    // gives 12 and leaves "3" in text. The cast is needed because isdigit is undefined for
    // negative char values.
    while (digits < text.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
    TimeOfDay time;
    const auto hour = TakeNumber(text, 2);
    if (!hour || !TakeChar(text, ':')) return std::nullopt;
    // The length before the read minus the length after it is the number of digits taken. Minutes
    // need exactly two, so "9:05" passes and "9:5" does not, while the hour may have one.
    std::string_view minuteText = text;
    const auto minute = TakeNumber(text, 2);
    if (!minute || minuteText.size() - text.size() != 2) return std::nullopt;
    std::optional<int> second = 0;
    if (TakeChar(text, ':')) {
        std::string_view secondText = text;
        second = TakeNumber(text, 2);
        if (!second || secondText.size() - text.size() != 2) return std::nullopt;
    }
    int h = *hour;
    if (text == " AM" || text == " PM" || text == " am" || text == " pm") {
        if (h < 1 || h > 12) return std::nullopt;
        const bool pm = text[1] == 'P' || text[1] == 'p';
        // The remainder turns 12 into 0 before the afternoon's 12 is added: "12:30 AM" gives hour
        // 0, "12:30 PM" gives 12 and "1:05 PM" gives 13.
        h = h % 12 + (pm ? 12 : 0);
    } else if (!text.empty()) {
        return std::nullopt;
    }
    // Two digits can still spell 24:00 or 10:75, which are refused here.
    if (h > 23 || *minute > 59 || *second > 59) return std::nullopt;
    time.hour = h;
    time.minute = *minute;
    time.second = *second;
    return time;
}

void AndroidPush::OnInit() {
    engine::LocalNotifications& notifications = engine::LocalNotifications::Instance();
    // The whole set-up replaces the kept list once, and not at all when it comes out the same.
    const engine::LocalNotifications::Batch batch(notifications);
    notifications.CancelAll();
    // Identifiers can restart at 1 because the earlier notifications were just cancelled.
    nextReminderId_ = 1;
    notifications.RegisterChannel(kChannelId, kChannelName, kChannelDescription, engine::NotificationImportance::High);

    const engine::DateTime tomorrow = engine::Clock::AddDays(engine::Clock::Now(), 1);
    const auto& reminders = Config::ID().android_push;
    for (std::size_t i = 0; i < reminders.size(); ++i) {
        const NotificationInfo& info = reminders[i];
        if (!info.needPush) continue;
        const std::string which = "AndroidPush: reminder " + std::to_string(i + 1) + " skipped: ";
        if (info.title.empty() || info.title.size() != info.message.size()) {
            engine::Log::Warning(which + std::to_string(info.title.size()) + " titles and " +
                                 std::to_string(info.message.size()) + " messages");
            continue;
        }
        const auto time = ParseTimeOfDay(info.pushTime);
        if (!time) {
            engine::Log::Warning(which + "'" + info.pushTime + "' is not a time of day");
            continue;
        }
        const engine::DateTime fireAt =
            engine::Clock::Make(tomorrow.year, tomorrow.month, tomorrow.day, time->hour, time->minute, time->second);
        // One index serves both lists, so a title keeps its own message; the check above has made
        // sure that they are equally long and not empty.
        const auto index = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(info.title.size())));
        NotificationMessage(info.title[index], info.message[index], fireAt);
    }
}

void AndroidPush::NotificationMessage(const std::string& /*message*/, const engine::DateTime& /*newDate*/,
                                      bool /*isRepeatDay*/) {}

void AndroidPush::NotificationMessage(const std::string& title, const std::string& message,
                                      const engine::DateTime& pushTime) {
    engine::Log::Info("AndroidPush: reminder for " + engine::Clock::ToIso(pushTime));
    engine::LocalNotifications::Instance().Schedule(nextReminderId_++, kChannelId, title, message, pushTime);
}

}  // namespace nuvel::sdk
