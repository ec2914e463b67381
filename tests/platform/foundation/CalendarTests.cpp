// Calendar questions in the local zone: civil-date differences that hold across
// daylight-saving changes, weekday names and the time of day.
#include <gtest/gtest.h>

#include <ctime>

#include "Calendar.h"
#include "Clock.h"

namespace {

using platform::Clock;
using platform::SystemTime;

// Central Europe with its daylight-saving rule, so no zone database is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// A local wall-clock time in the current zone.
SystemTime local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(mktime(&tm));
}

class CalendarTest : public testing::Test {
protected:
    void SetUp() override { Clock::setTimeZone(kCentralEurope); }
    void TearDown() override { Clock::setTimeZone(""); }
};

TEST_F(CalendarTest, DaysCountCivilDatesNotDaySpans) {
    struct Case {
        const char* what;
        SystemTime from, to;
        std::int64_t days;
    };
    const Case cases[] = {
        {"same day", local(2026, 3, 4, 0, 0), local(2026, 3, 4, 23, 59, 59), 0},
        {"one minute over midnight", local(2026, 3, 4, 23, 59), local(2026, 3, 5, 0, 0), 1},
        {"72 hours and a bit, four dates", local(2026, 3, 2, 23, 59), local(2026, 3, 6, 0, 1), 4},
        {"almost 96 hours, three dates", local(2026, 3, 2, 0, 1), local(2026, 3, 5, 23, 58), 3},
        {"over a week's end", local(2026, 3, 6, 23, 59), local(2026, 3, 10, 0, 1), 4},
        {"over a year's end", local(2025, 12, 30, 12, 0), local(2026, 1, 2, 12, 0), 3},
        // The night of 29 March 2026 has 23 hours.
        {"spring change, under 96 hours", local(2026, 3, 26, 0, 30), local(2026, 3, 30, 0, 10), 4},
        // The night of 25 October 2026 has 25 hours: almost 97 hours are three dates.
        {"autumn change, over 96 hours", local(2026, 10, 22, 0, 0), local(2026, 10, 25, 23, 59), 3},
        {"backwards", local(2026, 3, 10, 8, 0), local(2026, 3, 7, 20, 0), -3},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::daysBetweenDates(c.from, c.to), c.days) << c.what;
}

TEST_F(CalendarTest, WeekdayAndTimeOfDayAreLocal) {
    const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i)  // 1 March 2026 is a Sunday
        EXPECT_EQ(platform::dayFromDate(local(2026, 3, 1 + i, 0, 0)), names[i]);

    const platform::HourMinuteSecond hms = platform::hmsFromDate(local(2026, 7, 1, 23, 5, 9));
    EXPECT_EQ(hms.hour, 23u);
    EXPECT_EQ(hms.minute, 5u);
    EXPECT_EQ(hms.second, 9u);

    // The same moment is Wednesday 23:30 in Paris and already Thursday in Tokyo.
    const SystemTime moment = local(2026, 3, 4, 23, 30);
    Clock::setTimeZone("JST-9");
    EXPECT_EQ(platform::dayFromDate(moment), "Thursday");
    EXPECT_EQ(platform::hmsFromDate(moment).hour, 7u);
    EXPECT_EQ(platform::daysBetweenDates(moment, local(2026, 3, 5, 12, 0)), 0);
}

}  // namespace
