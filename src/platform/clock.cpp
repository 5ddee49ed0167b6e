/*
 * Tells local date and time, and does calendar arithmetic by turning a DateTime into a count of
 * seconds since 1970 and back. That round trip is what normalises out-of-range fields and fills in
 * the weekday and day of the year, so Make, AddDays and AddSeconds all go through it. An override,
 * kept in the current Context, replaces the system clock for Now and FractionOfSecond, and Advance
 * then moves it. The count is of calendar time with 86400 seconds in each day, so time zones and
 * daylight saving play no part in the arithmetic.
 */
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/context.h"

namespace engine {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr std::string_view kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};

struct OverrideState {
    bool active = false;
    // Whole seconds since 1970-01-01 00:00 on the local calendar, and the part of a second that
    // frame steps have added so far.
    std::int64_t seconds = 0;
    double fraction = 0;
};

OverrideState& Overridden() { return Context::Current().Get<OverrideState>(); }

// Rounds towards minus infinity, where C++ division rounds towards zero. One second before 1970
// must fall on day -1, not day 0: -1 / 86400 is 0 with a remainder of -1, the signs differ, and so
// 1 is taken off.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

sys_days DateToDays(int year, int month, int day) {
    // Months roll over into years first, then days past the month's end run on through sys_days.
    const std::int64_t monthIndex = static_cast<std::int64_t>(year) * 12 + (month - 1);
    const auto normalYear = static_cast<int>(FloorDiv(monthIndex, 12));
    const auto normalMonth = static_cast<unsigned>(monthIndex - static_cast<std::int64_t>(normalYear) * 12 + 1);
    const sys_days first{std::chrono::year{normalYear} / std::chrono::month{normalMonth} / std::chrono::day{1}};
    return first + days{day - 1};
}

// Fields are summed without a range check, so hour 24 adds a full day and a negative minute
// borrows from the hour. dayOfWeek and dayOfYear are not read.
std::int64_t ToSeconds(const DateTime& t) {
    const std::int64_t dayCount = DateToDays(t.year, t.month, t.day).time_since_epoch().count();
    return dayCount * kSecondsPerDay + static_cast<std::int64_t>(t.hour) * 3600 +
           static_cast<std::int64_t>(t.minute) * 60 + t.second;
}

DateTime FromSeconds(std::int64_t seconds) {
    const std::int64_t dayCount = FloorDiv(seconds, kSecondsPerDay);
    // Never negative, because the day count was floored: -1 second gives day -1 and 86399, which
    // is 23:59:59.
    const std::int64_t timeOfDay = seconds - dayCount * kSecondsPerDay;
    const sys_days date{days{dayCount}};
    const year_month_day ymd{date};
    DateTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(timeOfDay / 3600);
    t.minute = static_cast<int>(timeOfDay / 60 % 60);
    t.second = static_cast<int>(timeOfDay % 60);
    t.dayOfWeek = static_cast<int>(std::chrono::weekday{date}.c_encoding());
    // January 1st is 0 days from itself, hence the + 1; February 1st gives 31 + 1 = 32.
    t.dayOfYear = static_cast<int>((date - sys_days{ymd.year() / std::chrono::January / 1}).count()) + 1;
    return t;
}

// Reads exactly `count` digits at `at`; -1 when any is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // There is no bounds check here: the caller must know that the text holds at + count
    // characters.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

DateTime Clock::Now() {
    if (Overridden().active) return FromSeconds(Overridden().seconds);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0. Make works out the weekday and day of the year
    // again, so both clocks fill them in the same way.
    return Make(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                // A leap second shows as :59 rather than a second that the calendar cannot hold.
                local.tm_sec > 59 ? 59 : local.tm_sec);
}

double Clock::FractionOfSecond() {
    if (Overridden().active) return Overridden().fraction;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto inSecond = sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    return std::chrono::duration<double>(inSecond).count();
}

void Clock::Override(const DateTime& dateTime) {
    Overridden().active = true;
    // Going through ToSeconds means an override with out-of-range fields rolls over as in Make.
    Overridden().seconds = ToSeconds(dateTime);
    Overridden().fraction = 0;
}

// The old seconds and fraction stay behind but are not read while inactive, and the next Override
// replaces both.
void Clock::ClearOverride() { Overridden().active = false; }

bool Clock::IsOverridden() { return Overridden().active; }

void Clock::Advance(double seconds) {
    OverrideState& state = Overridden();
    if (!state.active) return;
    state.fraction += seconds;
    // Sixty steps of 1/60 s add up to a hair under one second in binary; that must still tick.
    constexpr double kTolerance = 1e-6;
    // Only whole seconds move on and the rest waits for later steps: a fraction of 0.75 and a step
    // of 2.5 make 3.25, so 3 seconds are added and 0.25 is kept.
    const double whole = std::floor(state.fraction + kTolerance);
    state.seconds += static_cast<std::int64_t>(whole);
    state.fraction -= whole;
}

DateTime Clock::Make(int year, int month, int day, int hour, int minute, int second) {
    DateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return FromSeconds(ToSeconds(t));
}

DateTime Clock::AddDays(const DateTime& dateTime, int dayCount) {
    // The product is 64-bit: 25000 days are 2160000000 seconds, more than a 32-bit int holds.
    return AddSeconds(dateTime, static_cast<std::int64_t>(dayCount) * kSecondsPerDay);
}

DateTime Clock::AddSeconds(const DateTime& dateTime, std::int64_t seconds) {
    return FromSeconds(ToSeconds(dateTime) + seconds);
}

int Clock::DaysBetween(const DateTime& a, const DateTime& b) {
    // Negative when b is the earlier date. From 23:59 on one day to 00:00 on the next counts as 1.
    return static_cast<int>((DateToDays(b.year, b.month, b.day) - DateToDays(a.year, a.month, a.day)).count());
}

int Clock::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    // The calendar type settles leap years: February has 29 days in 2024 and 28 in 2023.
    const std::chrono::year_month_day_last last{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                                                std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int Clock::DayOfYear(int year, int month, int day) { return Make(year, month, day).dayOfYear; }

int Clock::DayOfWeek(int year, int month, int day) { return Make(year, month, day).dayOfWeek; }

std::string_view Clock::MonthName(int month) {
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : std::string_view();
}

// An empty name stays empty, since substr at position 0 is valid on an empty view.
std::string_view Clock::MonthAbbrev(int month) { return MonthName(month).substr(0, 3); }

std::optional<DateTime> Clock::Parse(std::string_view text) {
    // The length test comes first because the fixed positions read below rely on it. A zone suffix
    // such as "Z" makes 20 characters and is refused.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (text.size() == 19) {
        if ((text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') return std::nullopt;
        hour = Digits(text, 11, 2);
        minute = Digits(text, 14, 2);
        second = Digits(text, 17, 2);
    }
    // Digits' -1 for a bad field fails these range tests too. The month is tested before
    // DaysInMonth is asked about it.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    return Make(year, month, day, hour, minute, second);
}

std::string Clock::ToIso(const DateTime& t) {
    char text[40];
    // Pads to the fixed widths that Parse expects, so a valid DateTime with a year from 0 to 9999
    // reads back equal.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

}  // namespace engine
