#pragma once
// The in-application auto-maintenance schedule: it starts the scheduled scan
// by itself, either on chosen weekdays at a time of day (weekly) or once, a
// chosen number of days after the schedule was last set up. It is handed the
// "Schedule Dictionary" of the Auto Maintenance preset at start-up and on
// every Apply of the settings; from the first hand-over an announcer looks
// every 10 seconds whether the moment has come and, when nothing keeps it
// from running (the busy flag: a scan, a clean or a dialog, as the results
// part tells it), asks for the scan by scanDue with this schedule as its
// sender.
//
// The announcer is a repeating timer on the main loop of the thread that made
// the first hand-over (the main thread), so every field is written and read
// on that one thread; only the two flags may be set from anywhere.
#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Calendar.h"
#include "Clock.h"
#include "PlistValue.h"

namespace ostrelle {

using platform::HourMinuteSecond;

class Schedule : public QObject {
    Q_OBJECT

public:
    // 0: once, `daysFromNowToRun` days after set-up; 1: weekly.
    static constexpr std::int32_t kEveryNDays = 0;
    static constexpr std::int32_t kWeekly = 1;
    // How often the announcer looks, in program seconds.
    static constexpr double kAnnouncerInterval = 10.0;
    // The days the on-idle pop-up's items 0 to 3 stand for.
    static constexpr std::uint64_t kOnIdleDays[4] = {1, 3, 7, 15};

    Schedule();
    ~Schedule();
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    // Takes over the keys present in `dict` (missing keys keep their earlier
    // values), clears the abort flag, restarts the every-N-days count when the
    // type is given, and starts the announcer once.
    void updateWithDict(const platform::PlistDict& dict);
    // Checks once against the weekday and time the announcer stored last and,
    // when due and not busy, asks for the scan.
    void runSchedule();
    // One turn of the announcer: stores now's weekday and time, then runSchedule.
    void announce();

    // Stopping or restarting the schedule; restarting checks at once.
    void setAbortSchedule(bool abort);
    bool abortSchedule() const { return abortSchedule_.load(); }
    // The busy flag, as the results part tells it.
    void setCleanRunning(bool running) { cleanRunning_.store(running); }
    bool cleanRunning() const { return cleanRunning_.load(); }

    static HourMinuteSecond hmsFromDate(platform::SystemTime date) { return platform::hmsFromDate(date); }
    static std::string dayFromDate(platform::SystemTime date) { return platform::dayFromDate(date); }
    void setDayOfTheWeek(const std::string& day) { dayOfTheWeek_ = day; }
    void setHourMinuteSecond(const std::array<std::uint32_t, 3>& hms);

    // ---- state, for the settings and for tests
    std::int32_t scheduleType() const { return scheduleType_; }
    std::uint64_t daysFromNowToRun() const { return daysFromNowToRun_; }
    platform::SystemTime dateStarted() const { return dateStarted_; }
    HourMinuteSecond hmsForTimeSchedule() const { return hmsForTimeSchedule_; }
    const std::string& dayOfTheWeek() const { return dayOfTheWeek_; }
    HourMinuteSecond currentTime() const { return {hour_, minute_, second_}; }
    const std::map<std::string, bool>& dictDaySchedule() const { return dictDaySchedule_; }
    bool announcerRunning() const { return announcer_ != nullptr; }
    // Stands in for the announcer's start in tests that turn it by hand.
    void setStartsAnnouncer(bool starts) { startsAnnouncer_ = starts; }

signals:
    // The scheduled moment has come and nothing keeps the scan from running;
    // the scan is asked for on a later turn of the main loop (a queued connection).
    void scanDue(ostrelle::Schedule* sender);

private:
    std::map<std::string, bool> dictDaySchedule_;
    std::int32_t scheduleType_ = kEveryNDays;
    platform::SystemTime dateStarted_;
    std::string dayOfTheWeek_;
    std::uint32_t hour_ = 0, minute_ = 0, second_ = 0;
    std::atomic<bool> abortSchedule_{false};
    std::atomic<bool> cleanRunning_{false};
    std::uint64_t daysFromNowToRun_ = 0;
    HourMinuteSecond hmsForTimeSchedule_{};
    std::unique_ptr<platform::Timer> announcer_;
    bool startsAnnouncer_ = true;
};

}  // namespace ostrelle
