#include "Calendar.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

std::tm localFields(SystemTime t) {
    // Whole seconds, rounded down, so a moment just before midnight stays on its day.
    const auto secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    const std::time_t when = static_cast<std::time_t>(secs);
    std::tm tm{};
    // The zone is read once (and again whenever Clock::setTimeZone changes
    // it), not at every conversion: with no TZ set, each read looks at
    // /etc/localtime again, and the schedule's timers convert at every turn.
    static const bool zoneRead = [] {
        tzset();
        return true;
    }();
    (void)zoneRead;
    localtime_r(&when, &tm);
    return tm;
}

std::chrono::sys_days civilDay(const std::tm& tm) {
    using namespace std::chrono;
    return sys_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                    day{static_cast<unsigned>(tm.tm_mday)}};
}

}  // namespace

std::int64_t daysBetweenDates(SystemTime from, SystemTime to) {
    return (civilDay(localFields(to)) - civilDay(localFields(from))).count();
}

std::string dayFromDate(SystemTime t) {
    static const char* const kNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
    const int weekday = localFields(t).tm_wday;
    return weekday >= 0 && weekday < 7 ? kNames[weekday] : "nil";
}

HourMinuteSecond hmsFromDate(SystemTime t) {
    const std::tm tm = localFields(t);
    HourMinuteSecond hms;
    hms.hour = static_cast<std::uint32_t>(tm.tm_hour);
    hms.minute = static_cast<std::uint32_t>(tm.tm_min);
    hms.second = static_cast<std::uint32_t>(tm.tm_sec);
    return hms;
}

}  // namespace platform
