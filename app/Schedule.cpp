/*
 * Keeps the auto-maintenance settings and decides, once per announcer turn, whether the scheduled
 * scan is due. updateWithDict takes the settings and starts the repeating announcer on its first
 * call. announce stores the current weekday and time and calls runSchedule, which applies the
 * weekly or every-N-days rule. runSchedule then checks the abort and busy flags before emitting
 * scanDue.
 */
#include "Schedule.h"

#include <chrono>

#include "Presets.h"

namespace ostrelle {

using platform::PlistDict;
using platform::PlistValue;

// Start date, weekday and time are taken from now, so both rules have values to compare before any
// dictionary arrives.
Schedule::Schedule() {
    const platform::SystemTime now = platform::Clock::now();
    dateStarted_ = now;
    dayOfTheWeek_ = dayFromDate(now);
    const HourMinuteSecond hms = hmsFromDate(now);
    hour_ = hms.hour;
    minute_ = hms.minute;
    second_ = hms.second;
}

Schedule::~Schedule() = default;

void Schedule::updateWithDict(const PlistDict& dict) {
    // Every hand-over clears an earlier abort, so a newly applied schedule can run again.
    abortSchedule_.store(false);
    const auto find = [&dict](const char* key) -> const PlistValue* {
        auto it = dict.find(key);
        return it == dict.end() ? nullptr : &it->second;
    };
    if (const PlistValue* type = find(kScheduleType)) {
        dateStarted_ = platform::Clock::now();
        if (const PlistValue* index = find(kIndexOfOnIdleDaysPopup)) {
            const std::int64_t i = index->toInt(-1);
            // An index outside 0 to 3 leaves daysFromNowToRun_ as it was; for example, index 2
            // gives 7 days.
            if (i >= 0 && i < std::int64_t(std::size(kOnIdleDays))) daysFromNowToRun_ = kOnIdleDays[i];
        }
        // A type beyond 32 bits reads as one that never runs.
        const std::int64_t t = type->toInt(-1);
        scheduleType_ = t >= INT32_MIN && t <= INT32_MAX ? std::int32_t(t) : -1;
    }
    // Only weekdays present in the dictionary are overwritten; absent ones keep their earlier
    // flags.
    for (const char* day : kWeekdayKeys)
        if (const PlistValue* on = find(day)) dictDaySchedule_[day] = on->toBool();
    // A schedule date key whose value is not a date leaves the stored time of day unchanged.
    if (const PlistValue* date = find(kScheduleDate); date && date->date())
        hmsForTimeSchedule_ = hmsFromDate(date->date()->toSystemTime());
    // With startsAnnouncer_ false, as in tests, no timer is made and announcerRunning stays false.
    if (!announcer_ && startsAnnouncer_) {
        announcer_ = std::make_unique<platform::Timer>(kAnnouncerInterval, true, [this] { announce(); });
        announcer_->start();
        // The announcer's first turn comes at once.
        announce();
    }
}

void Schedule::announce() {
    const platform::SystemTime now = platform::Clock::now();
    setDayOfTheWeek(dayFromDate(now));
    const HourMinuteSecond hms = hmsFromDate(now);
    setHourMinuteSecond({hms.hour, hms.minute, hms.second});
    runSchedule();
}

void Schedule::setHourMinuteSecond(const std::array<std::uint32_t, 3>& hms) {
    hour_ = hms[0];
    minute_ = hms[1];
    second_ = hms[2];
}

void Schedule::runSchedule() {
    if (abortSchedule_.load()) return;
    if (scheduleType_ == kWeekly) {
        bool known = false;
        // A stored weekday name outside kWeekdayKeys ends the check without a scan.
        for (const char* day : kWeekdayKeys) known = known || dayOfTheWeek_ == day;
        if (!known) return;
        auto it = dictDaySchedule_.find(dayOfTheWeek_);
        if (it == dictDaySchedule_.end() || !it->second) return;
        const HourMinuteSecond& s = hmsForTimeSchedule_;
        // An 11-second window inside the scheduled minute; it does not run on
        // into the next minute.
        if (s.hour != hour_ || s.minute != minute_ || second_ < s.second || second_ > s.second + 10) return;
    } else if (scheduleType_ == kEveryNDays) {
        const std::uint64_t n = daysFromNowToRun_;
        if (n == 0) return;
        const double elapsed =
            std::chrono::duration<double>(platform::Clock::now() - dateStarted_).count();
        // Example: n = 3 gives due = 259200 s. The scan fires only while elapsed lies strictly
        // between 259200 and 259230 s, a 30-second window that a 10-second announcer turn always
        // lands in.
        const double due = double(n) * 86400.0;
        if (!(elapsed > due && elapsed < due + 30.0)) return;
    } else {
        return;
    }
    // The busy flag is checked after the timing rules. A due moment that meets a busy flag is
    // dropped, not kept for later.
    if (cleanRunning_.load()) return;
    emit scanDue(this);
}

void Schedule::setAbortSchedule(bool abort) {
    abortSchedule_.store(abort);
    // Clearing the abort checks at once against the weekday and time the announcer stored last.
    if (!abort) runSchedule();
}

}  // namespace ostrelle
