#pragma once
// Calendar questions about a moment, answered in the local time zone (the one
// Clock::setTimeZone sets): civil-date differences, weekday names and the time
// of day. Dates are compared as the local calendar shows them, so a day that
// lasts 23 or 25 hours across a daylight-saving change still counts as one.
#include <cstdint>
#include <string>

#include "Clock.h"

namespace platform {

struct HourMinuteSecond {
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
};

// Calendar days from the local date of `from` to the local date of `to`:
// 0 on the same day, negative when `from` lies on a later day.
std::int64_t daysBetweenDates(SystemTime from, SystemTime to);

// The English weekday name of the local date: "Sunday" ... "Saturday".
std::string dayFromDate(SystemTime t);

// The local time of day, 24-hour clock.
HourMinuteSecond hmsFromDate(SystemTime t);

}  // namespace platform
