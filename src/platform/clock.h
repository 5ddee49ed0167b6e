#pragma once
// Local date and time, with calendar arithmetic and English month names. Tests and --date fix the
// time with Override; from then on it moves only when the host calls Advance.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 4;  // 0 = Sunday
    int dayOfYear = 1;  // 1-based

    bool operator==(const DateTime&) const = default;
};

class Clock {
public:
    static DateTime Now();
    // The part of the current second that has passed, from 0 up to 1 (Now() holds whole seconds).
    static double FractionOfSecond();
    static void Override(const DateTime& dateTime);
    static void ClearOverride();
    static bool IsOverridden();
    // Moves an overridden clock on (the host passes each frame's real time); no effect otherwise.
    static void Advance(double seconds);

    // A DateTime with dayOfWeek and dayOfYear filled in; out-of-range fields roll over
    // (day 32 of January is February 1st, hour 24 is the next day).
    static DateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static DateTime AddDays(const DateTime& dateTime, int days);
    static DateTime AddSeconds(const DateTime& dateTime, std::int64_t seconds);
    // Whole days from a's date to b's date, ignoring the time of day.
    static int DaysBetween(const DateTime& a, const DateTime& b);

    // 0 for a month outside 1..12.
    static int DaysInMonth(int year, int month);
    static int DayOfYear(int year, int month, int day);
    static int DayOfWeek(int year, int month, int day);
    // "January".."December"; empty for a month outside 1..12.
    static std::string_view MonthName(int month);
    // "Jan".."Dec"; empty for a month outside 1..12.
    static std::string_view MonthAbbrev(int month);

    // "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS" or "YYYY-MM-DD HH:MM:SS", every field in range.
    static std::optional<DateTime> Parse(std::string_view text);
    // "2026-12-23T12:00:00".
    static std::string ToIso(const DateTime& dateTime);
};

}  // namespace engine
