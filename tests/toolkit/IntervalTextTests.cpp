/*
 * Checks the free and ToolShell getTimeFormStringForInterval give days:hours:minutes:seconds,
 * dropping fractions and leaving days unpadded: 90061 = 86400 + 3600 + 60 + 1 gives 1:01:01:01.
 * Negative and NaN give all zeros; infinity gives the same text as 1e300, still with three colons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IntervalText.h"
#include "ToolShell.h"

namespace {

TEST(IntervalText, DaysHoursMinutesSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 45296.5 is 12 * 3600 + 34 * 60 + 56 plus a half, so the last case reads 1000:12:34:56.
    const Case cases[] = {
        {0, "0:00:00:00"},
        {0.999, "0:00:00:00"},
        {59.9, "0:00:00:59"},
        {60, "0:00:01:00"},
        {61, "0:00:01:01"},
        {3599, "0:00:59:59"},
        {3600, "0:01:00:00"},
        {86399, "0:23:59:59"},
        {86400, "1:00:00:00"},
        {90061, "1:01:01:01"},
        {10 * 86400, "10:00:00:00"},
        {1000 * 86400 + 45296.5, "1000:12:34:56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(toolkit::getTimeFormStringForInterval(c.seconds), c.text);
        EXPECT_EQ(toolkit::ToolShell::getTimeFormStringForInterval(c.seconds), c.text);
    }
}

TEST(IntervalText, IntervalsOutOfRangeDoNotBreakTheText) {
    EXPECT_EQ(toolkit::getTimeFormStringForInterval(-5), "0:00:00:00");
    EXPECT_EQ(toolkit::getTimeFormStringForInterval(std::nan("")), "0:00:00:00");
    // Far beyond any elapsed time: the count is held, the form stays.
    const std::string huge = toolkit::getTimeFormStringForInterval(std::numeric_limits<double>::infinity());
    EXPECT_EQ(huge, toolkit::getTimeFormStringForInterval(1e300));
    EXPECT_EQ(std::count(huge.begin(), huge.end(), ':'), 3) << huge;
}

}  // namespace
