/*
 * Checks the calendar and the adjustable time source behind Clock. The calendar tests compare it
 * with gmtime_r day by day, then with tables of month lengths, rollovers and accepted or refused
 * date texts. Make rolls out-of-range parts over, while Parse refuses them, so the two are tested
 * apart. The last test replaces the process-wide current time, so it has to clear the override
 * before it ends.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace engine {
namespace {

// Passes its parts to Make unchecked, so a case can hand in month 13 or hour 24 on purpose. A date
// alone means midnight.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return Clock::Make(y, mo, d, h, mi, s); }

// Two calendars walk forward in step: t grows by 86400 seconds while day grows through AddDays, so
// an error in one step would carry into the days after it. The loop stops on reaching 2100-01-01,
// which leaves 2099-12-31 as the last day compared.
TEST(Clock, CalendarAgreesWithTheCLibraryForEveryDayFrom1970To2100) {
    DateTime day = At(1970, 1, 1);
    for (std::time_t t = 0; day.year < 2100; t += 86400, day = Clock::AddDays(day, 1)) {
        std::tm expected{};
        gmtime_r(&t, &expected);
        // The C library counts years from 1900 and both months and days of the year from 0, hence
        // the offsets here and below. ASSERT ends the test at the first wrong day instead of
        // reporting tens of thousands.
        ASSERT_EQ(day.year, expected.tm_year + 1900) << Clock::ToIso(day);
        ASSERT_EQ(day.month, expected.tm_mon + 1) << Clock::ToIso(day);
        ASSERT_EQ(day.day, expected.tm_mday) << Clock::ToIso(day);
        ASSERT_EQ(day.dayOfWeek, expected.tm_wday) << Clock::ToIso(day);
        ASSERT_EQ(day.dayOfYear, expected.tm_yday + 1) << Clock::ToIso(day);
        ASSERT_EQ(Clock::DayOfWeek(day.year, day.month, day.day), expected.tm_wday);
        ASSERT_EQ(Clock::DayOfYear(day.year, day.month, day.day), expected.tm_yday + 1);
    }
}

TEST(Clock, DaysInMonth) {
    struct Case {
        int year, month, days;
    };
    // 1900 and 2100 divide by 100 but not by 400, so February has 28 days; 2000 divides by 400 and
    // has 29. Months outside 1 to 12 give 0.
    const Case cases[] = {{2026, 1, 31}, {2026, 4, 30}, {2026, 12, 31}, {2023, 2, 28}, {2024, 2, 29},
                          {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28}, {2026, 0, 0},  {2026, 13, 0}};
    for (const Case& c : cases) EXPECT_EQ(Clock::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(Clock, ArithmeticKeepsTheTimeOfDayAndRollsOver) {
    struct Case {
        DateTime got;
        const char* iso;
        int dayOfWeek;
        int dayOfYear;
    };
    // Weekdays count from Sunday as 0 and days of the year from 1, so 29 February is 31 + 29 = 60.
    // The step of -20454 days is 56 years of 365 days plus 14 leap days, which lands on the same
    // date in 1970.
    const Case cases[] = {
        {Clock::AddDays(At(2026, 12, 23, 12), 9), "2027-01-01T12:00:00", 5, 1},
        {Clock::AddDays(At(2024, 2, 28, 8, 30), 1), "2024-02-29T08:30:00", 4, 60},
        {Clock::AddDays(At(2024, 3, 1), -1), "2024-02-29T00:00:00", 4, 60},
        {Clock::AddDays(At(2023, 6, 15), 366), "2024-06-15T00:00:00", 6, 167},
        {Clock::AddDays(At(2026, 12, 23), -20454), "1970-12-23T00:00:00", 3, 357},
        {Clock::AddSeconds(At(2026, 12, 31, 23, 59, 59), 1), "2027-01-01T00:00:00", 5, 1},
        {Clock::AddSeconds(At(2027, 1, 1), -1), "2026-12-31T23:59:59", 4, 365},
        {At(2026, 1, 32), "2026-02-01T00:00:00", 0, 32},
        {At(2026, 13, 1), "2027-01-01T00:00:00", 5, 1},
        {At(2026, 0, 1), "2025-12-01T00:00:00", 1, 335},
        {At(2026, 12, 31, 24), "2027-01-01T00:00:00", 5, 1},
        {At(2026, 1, 1, 0, 0, -1), "2025-12-31T23:59:59", 3, 365},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Clock::ToIso(c.got), c.iso);
        EXPECT_EQ(c.got.dayOfWeek, c.dayOfWeek) << c.iso;
        EXPECT_EQ(c.got.dayOfYear, c.dayOfYear) << c.iso;
    }
    // Whole dates are counted, not elapsed time: little more than eight days pass here, yet the
    // answer is 9.
    EXPECT_EQ(Clock::DaysBetween(At(2026, 12, 23, 23, 59), At(2027, 1, 1, 0, 1)), 9);
    EXPECT_EQ(Clock::DaysBetween(At(2024, 3, 1), At(2024, 2, 1)), -29);
}

TEST(Clock, MonthNames) {
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(Clock::MonthName(m), names[m - 1]);
        EXPECT_EQ(Clock::MonthAbbrev(m), std::string(names[m - 1]).substr(0, 3));
    }
    // A month number outside 1 to 12 gives an empty name, not a neighbouring month's.
    EXPECT_EQ(Clock::MonthName(0), "");
    EXPECT_EQ(Clock::MonthName(13), "");
    EXPECT_EQ(Clock::MonthAbbrev(-1), "");
}

TEST(Clock, ParseAcceptsTheThreeFormsAndNothingElse) {
    struct Good {
        const char* text;
        const char* iso;
    };
    const Good good[] = {
        {"2026-12-23", "2026-12-23T00:00:00"},
        {"2026-12-23T12:00:00", "2026-12-23T12:00:00"},
        {"2026-12-23 23:59:59", "2026-12-23T23:59:59"},
        {"2024-02-29", "2024-02-29T00:00:00"},
    };
    for (const Good& g : good) {
        const auto parsed = Clock::Parse(g.text);
        ASSERT_TRUE(parsed.has_value()) << g.text;
        EXPECT_EQ(Clock::ToIso(*parsed), g.iso);
        // Building the value again from its own parts must give an equal one, so Parse and Make
        // have to agree.
        EXPECT_EQ(*parsed, Clock::Make(parsed->year, parsed->month, parsed->day, parsed->hour, parsed->minute,
                                       parsed->second));
    }
    EXPECT_EQ(Clock::Parse("2026-12-23T12:00:00")->dayOfWeek, 3);
    // Several of these have the ten characters of a good date, such as 2026-1-023 and +026-12-23,
    // so checking the length is not enough. Hour 24 is refused here although Make turns it into
    // the next day.
    const char* bad[] = {
        "",           "2026-12",     "2026-12-23T",         "2026-12-23T12:00",    "2026/12/23",
        "2026-13-01", "2026-00-10",  "2026-02-29",          "2026-04-31",          "2026-12-00",
        "26-12-23",   "2026-1-023",  "2026-12-23T24:00:00", "2026-12-23T12:60:00", "2026-12-23T12:00:60",
        "2026-12-23x12:00:00",       "2026-12-23T12-00-00", "+026-12-23",          "2026-12-23 12:00:00Z",
        "2026-12-2a", " 2026-12-23",
    };
    for (const char* text : bad) EXPECT_EQ(Clock::Parse(text), std::nullopt) << text;
}

TEST(Clock, AnOverriddenClockMovesOnlyWhenAdvanced) {
    Clock::Override(At(2026, 12, 31, 23, 59, 58));
    ASSERT_TRUE(Clock::IsOverridden());
    EXPECT_EQ(Clock::ToIso(Clock::Now()), "2026-12-31T23:59:58");
    EXPECT_EQ(Clock::ToIso(Clock::Now()), "2026-12-31T23:59:58");
    // Frame-sized steps add up exactly enough to cross the year.
    for (int frame = 0; frame < 90; ++frame) Clock::Advance(1.0 / 60.0);
    // Ninety steps make 1.5 seconds, so the clock stands at 59.5 and shows 59. The half second
    // must be kept, or the next thirty steps would not reach midnight.
    EXPECT_EQ(Clock::ToIso(Clock::Now()), "2026-12-31T23:59:59");
    for (int frame = 0; frame < 30; ++frame) Clock::Advance(1.0 / 60.0);
    const DateTime newYear = Clock::Now();
    EXPECT_EQ(Clock::ToIso(newYear), "2027-01-01T00:00:00");
    EXPECT_EQ(newYear.dayOfWeek, 5);
    EXPECT_EQ(newYear.dayOfYear, 1);

    Clock::ClearOverride();
    EXPECT_FALSE(Clock::IsOverridden());
    Clock::Advance(86400.0 * 400);  // no effect on the real clock
    const DateTime real = Clock::Now();
    EXPECT_EQ(real, Clock::Make(real.year, real.month, real.day, real.hour, real.minute, real.second));
    // The machine's date is unknown to the test, so only a wide range of years can be checked.
    EXPECT_GE(real.year, 2024);
    EXPECT_LT(real.year, 2200);
}

}  // namespace
}  // namespace engine
