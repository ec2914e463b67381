// The auto-maintenance schedule on the fake clock: both edges of the weekly
// and the every-N-days windows, the time zone, the keys a hand-over changes,
// what keeps a due run from starting (stopped, busy, a dialog shown, a scan
// or clean running), and the announcer that looks every 10 seconds.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <string>

#include "AppDelegate.h"
#include "Clock.h"
#include "MainWindow.h"
#include "Presets.h"
#include "Schedule.h"
#include "TestEnvironment.h"
#include "Workspace.h"

namespace {

using namespace std::chrono;
using ostrelle::Schedule;
using platform::PlistDate;
using platform::PlistDict;
using platform::SystemTime;

// A UTC moment; with the zone set to "UTC" it is also the local time.
SystemTime at(year_month_day day, int h, int m, int s) {
    // Adds the time of day to midnight UTC of the given date, so at(kMonday, 9, 30, 5) is
    // 2017-01-02 09:30:05 UTC.
    return sys_days{day} + hours{h} + minutes{m} + seconds{s};
}
// 2 January 2017 is a Monday.
constexpr year_month_day kMonday = 2017y / January / 2d;
// The day after kMonday, used to show that a chosen weekday does not carry over to the next day.
constexpr year_month_day kTuesday = 2017y / January / 3d;

// Each test gets a fresh Schedule and counter, and scans are asked for only through explicit
// announce() calls, never on a timer.
class ScheduleTest : public testing::Test {
protected:
    // Starts every test in UTC at Monday 08:00, before any 09:30 window. The announcer stays off,
    // so the only looks are the pollAt calls.
    void SetUp() override {
        platform::Clock::setTimeZone("UTC");
        platform::Clock::setFakeNow(at(kMonday, 8, 0, 0));
        schedule.setStartsAnnouncer(false);
        // Counts each scanDue request and checks that it names this schedule as its sender.
        QObject::connect(&schedule, &Schedule::scanDue, [this](Schedule* sender) {
            EXPECT_EQ(sender, &schedule);
            ++requests;
        });
    }
    // Undoes the zone set in SetUp so it does not leak into tests of other suites.
    void TearDown() override { platform::Clock::setTimeZone(""); }

    // Builds a weekly hand-over with type 1, every weekday key present and false, then the listed
    // ones set true. The date lies in 2013, so only its time of day can matter for the 2017 polls.
    static PlistDict weekly(int h, int m, int s, std::initializer_list<const char*> days) {
        PlistDict d;
        d[ostrelle::kScheduleType] = 1;
        for (const char* day : ostrelle::kWeekdayKeys) d[day] = false;
        for (const char* day : days) d[day] = true;
        d[ostrelle::kScheduleDate] = PlistDate::fromSystemTime(at(2013y / January / 1d, h, m, s));
        return d;
    }
    // One poll of the announcer at `when`.
    int pollAt(SystemTime when) {
        platform::Clock::setFakeNow(when);
        const int before = requests;
        schedule.announce();
        return requests - before;
    }

    Schedule schedule;
    int requests = 0;
};

// The window opens at the scheduled second and closes ten seconds later, inclusive. 09:30:00 and
// 09:30:10 run, while 09:29:59 and 09:30:11 do not. The right minute of another hour and the right
// time on Tuesday run nothing either.
TEST_F(ScheduleTest, WeeklyRunsInTheElevenSecondsOfTheScheduledMinuteOnAChosenDay) {
    schedule.updateWithDict(weekly(9, 30, 0, {ostrelle::kMonday}));
    struct Case {
        SystemTime when;
        int runs;
    };
    const Case cases[] = {
        {at(kMonday, 9, 29, 59), 0}, {at(kMonday, 9, 30, 0), 1}, {at(kMonday, 9, 30, 10), 1},
        {at(kMonday, 9, 30, 11), 0}, {at(kMonday, 10, 30, 5), 0}, {at(kTuesday, 9, 30, 5), 0},
    };
    for (const Case& c : cases) {
        platform::Clock::setFakeNow(c.when);
        EXPECT_EQ(pollAt(c.when), c.runs) << platform::Clock::dateDescription(c.when);
    }
}

// At 09:30:55, ten seconds on would reach 09:31:05, but the window ends with the minute. 09:30:59
// still runs, while 09:31:00 and 09:31:04 do not.
TEST_F(ScheduleTest, WeeklyWindowNeverRunsOnIntoTheNextMinute) {
    schedule.updateWithDict(weekly(9, 30, 55, {ostrelle::kMonday}));
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 54)), 0);
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 55)), 1);
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 59)), 1);
    EXPECT_EQ(pollAt(at(kMonday, 9, 31, 0)), 0);
    EXPECT_EQ(pollAt(at(kMonday, 9, 31, 4)), 0);
}

// "JST-9" is a POSIX zone string for nine hours ahead of UTC.
TEST_F(ScheduleTest, WeeklyTimeAndWeekdayAreTheLocalOnesOfTheClocksZone) {
    platform::Clock::setTimeZone("JST-9");
    // 09:30 in that zone on the scheduled date.
    PlistDict d = weekly(0, 30, 0, {ostrelle::kMonday});
    schedule.updateWithDict(d);
    // The stored time is kept as the local hour, 9, not the UTC 0.
    EXPECT_EQ(schedule.hmsForTimeSchedule().hour, 9u);
    // Monday 09:30:05 local is Monday 00:30:05 UTC; Sunday 09:30 UTC is Sunday 18:30 local.
    EXPECT_EQ(pollAt(at(kMonday, 0, 30, 5)), 1);
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 5)), 0);
    // 2017-01-01 is a Sunday, and 09:30 UTC that day is 18:30 local Sunday, so the Monday schedule
    // stays idle.
    EXPECT_EQ(pollAt(at(2017y / January / 1d, 9, 30, 5)), 0);
}

// For each popup index the run comes due N days after the hand-over and fires only strictly after
// that moment, for 29 seconds. With index 2, N is 7 and the hand-over is Monday 08:00:00, so a
// week later 08:00:01 and 08:00:29 run while 08:00:00 and 08:00:30 do not. One day later nothing
// runs again.
TEST_F(ScheduleTest, EveryNDaysRunsOnceInTheThirtySecondsAfterNDays) {
    // Indexes 0 to 3 are valid; index 4 is among the never-running cases below.
    for (int index = 0; index < 4; ++index) {
        const SystemTime setUp = at(kMonday, 8, 0, 0);
        platform::Clock::setFakeNow(setUp);
        schedule.updateWithDict({{ostrelle::kScheduleType, 0}, {ostrelle::kIndexOfOnIdleDaysPopup, index}});
        const std::uint64_t n = Schedule::kOnIdleDays[index];
        // daysFromNowToRun reports N straight from the kOnIdleDays table.
        EXPECT_EQ(schedule.daysFromNowToRun(), n);
        const SystemTime due = setUp + seconds{n * 86400};
        EXPECT_EQ(pollAt(due), 0) << n;
        EXPECT_EQ(pollAt(due + seconds{1}), 1) << n;
        EXPECT_EQ(pollAt(due + seconds{29}), 1) << n;
        EXPECT_EQ(pollAt(due + seconds{30}), 0) << n;
        EXPECT_EQ(pollAt(due + seconds{86400}), 0) << n;
    }
}

// Each dictionary leaves the schedule with nothing due: an every-N-days type without an index, an
// index past the table, a string index, and an unknown type 2.
TEST_F(ScheduleTest, SchedulesThatNeverRun) {
    const PlistDict cases[] = {
        // No days chosen: N stays 0.
        {{ostrelle::kScheduleType, 0}},
        {{ostrelle::kScheduleType, 0}, {ostrelle::kIndexOfOnIdleDaysPopup, 4}},
        {{ostrelle::kScheduleType, 0}, {ostrelle::kIndexOfOnIdleDaysPopup, "two"}},
        {{ostrelle::kScheduleType, 2}, {ostrelle::kIndexOfOnIdleDaysPopup, 0}},
    };
    for (const PlistDict& d : cases) {
        // A fresh Schedule per case is needed, because a hand-over changes only the keys it holds
        // and would otherwise keep an earlier case's values.
        Schedule fresh;
        fresh.setStartsAnnouncer(false);
        int runs = 0;
        QObject::connect(&fresh, &Schedule::scanDue, [&] { ++runs; });
        platform::Clock::setFakeNow(at(kMonday, 8, 0, 0));
        fresh.updateWithDict(d);
        // Polls days 0 to 16 at seconds 1, 15 and 29 past 08:00. These are the spots where an
        // every-N-days window starting at the hand-over would fire for any N up to 16.
        for (int day = 0; day <= 16; ++day)
            for (int s : {1, 15, 29}) {
                platform::Clock::setFakeNow(at(kMonday, 8, 0, 0) + days{day} + seconds{s});
                fresh.announce();
            }
        EXPECT_EQ(runs, 0);
    }
    // A weekday missing from the dictionary runs nothing that day.
    schedule.updateWithDict({{ostrelle::kScheduleType, 1},
                             {ostrelle::kScheduleDate, PlistDate::fromSystemTime(at(kMonday, 9, 30, 0))}});
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 5)), 0);
    // runSchedule checks the stored weekday name and time without reading the clock. A name that
    // is no weekday key asks for nothing.
    schedule.setDayOfTheWeek("nil");
    schedule.setHourMinuteSecond({9, 30, 5});
    schedule.runSchedule();
    EXPECT_EQ(requests, 0);
}

// Three hand-overs: a full weekly one, one with type and index, and one with only Monday. Each
// keeps the keys the later ones leave out.
TEST_F(ScheduleTest, AHandOverChangesOnlyTheKeysItHolds) {
    schedule.updateWithDict(weekly(9, 30, 0, {ostrelle::kMonday, ostrelle::kFriday}));
    schedule.updateWithDict({{ostrelle::kScheduleType, 1}, {ostrelle::kIndexOfOnIdleDaysPopup, 2}});
    // The start moment is read before the clock moves to 08:05, to show that a hand-over without
    // an index keeps it.
    const SystemTime started = schedule.dateStarted();
    platform::Clock::setFakeNow(at(kMonday, 8, 5, 0));
    schedule.updateWithDict({{ostrelle::kMonday, false}});
    EXPECT_EQ(schedule.scheduleType(), 1);
    // Index 2 still gives 7 days even though the type is weekly.
    EXPECT_EQ(schedule.daysFromNowToRun(), 7u);
    EXPECT_EQ(schedule.dateStarted(), started);
    EXPECT_FALSE(schedule.dictDaySchedule().at(ostrelle::kMonday));
    EXPECT_TRUE(schedule.dictDaySchedule().at(ostrelle::kFriday));
    EXPECT_EQ(schedule.hmsForTimeSchedule().hour, 9u);
    EXPECT_EQ(schedule.hmsForTimeSchedule().minute, 30u);
}

TEST_F(ScheduleTest, StoppedOrBusyItStartsNothingAndARestartChecksAtOnce) {
    schedule.updateWithDict(weekly(9, 30, 0, {ostrelle::kMonday}));
    schedule.setAbortSchedule(true);
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 2)), 0);
    // The restart checks against the weekday and time stored at the last poll.
    schedule.setAbortSchedule(false);
    EXPECT_EQ(requests, 1);
    // A running clean blocks both the poll and the re-check on restart, so the counter stays at 1.
    schedule.setCleanRunning(true);
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 4)), 0);
    schedule.setAbortSchedule(false);
    EXPECT_EQ(requests, 1);
    schedule.setCleanRunning(false);
    // Once the clean ends, a poll still inside the window asks again.
    EXPECT_EQ(pollAt(at(kMonday, 9, 30, 6)), 1);
    // A hand-over clears the stop.
    schedule.setAbortSchedule(true);
    // Even an empty hand-over clears the stop.
    schedule.updateWithDict({});
    EXPECT_FALSE(schedule.abortSchedule());
}

// Both helpers read the date in the clock's zone; 2017-01-01 is a Sunday.
TEST(ScheduleDates, WeekdayNamesAndTimeOfDayInTheLocalZone) {
    platform::Clock::setTimeZone("UTC");
    EXPECT_EQ(Schedule::dayFromDate(at(2017y / January / 1d, 12, 0, 0)), "Sunday");
    const auto hms = Schedule::hmsFromDate(at(2017y / January / 1d, 7, 5, 9));
    EXPECT_EQ(hms.hour, 7u);
    EXPECT_EQ(hms.minute, 5u);
    EXPECT_EQ(hms.second, 9u);
    platform::Clock::setTimeZone("");
}

// Uses the real clock scaled down, so the announcer's 10-second period becomes about 10 ms.
TEST(ScheduleAnnouncer, LooksEveryTenSecondsFromTheFirstHandOver) {
    platform::Clock::setTimeScale(0.001);  // 10 s -> 10 ms, on the real clock
    Schedule schedule;
    int runs = 0;
    QObject::connect(&schedule, &Schedule::scanDue, [&] { ++runs; });
    EXPECT_FALSE(schedule.announcerRunning());
    // Before the first hand-over nothing looks.
    schedule.setDayOfTheWeek("none");
    testenv::pumpFor(0.05);
    EXPECT_EQ(schedule.dayOfTheWeek(), "none");
    // A hand-over starts the announcer, and its first look happens during the call.
    schedule.updateWithDict({{ostrelle::kScheduleType, 1}});
    EXPECT_TRUE(schedule.announcerRunning());
    // The first look comes at once, the next ones on the timer.
    EXPECT_EQ(schedule.dayOfTheWeek(), Schedule::dayFromDate(platform::Clock::now()));
    // Each round resets the marker and waits for a timer look to overwrite it; three rounds show
    // that the looks repeat.
    for (int look = 0; look < 3; ++look) {
        schedule.setDayOfTheWeek("none");
        EXPECT_TRUE(testenv::pumpUntil([&] { return schedule.dayOfTheWeek() != "none"; })) << look;
    }
    // No weekday is on: the looks asked for nothing.
    EXPECT_EQ(runs, 0);
}

// ---- the controller's side: a dialog shown, a scan or a clean running

class ScheduleBusyTest : public testing::Test {
protected:
    // Builds the full controller with its own Schedule, announcer off, on a weekly Monday 09:30
    // schedule. pollDue's 09:30:05 is then always inside the window, so only the controller's busy
    // state decides.
    void SetUp() override {
        // Points process lookups at a scratch directory.
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // Keeps the application alive when the test's windows close.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        platform::Clock::setTimeZone("UTC");
        controller = std::make_unique<ostrelle::AppDelegate>();
        controller->awakeFromNib();
        controller->setSchedule(std::make_unique<Schedule>());
        controller->schedule()->setStartsAnnouncer(false);
        QObject::connect(controller->schedule(), &Schedule::scanDue, [this] { ++requests; });
        controller->schedule()->updateWithDict({{ostrelle::kScheduleType, 1},
                                              {ostrelle::kMonday, true},
                                              {ostrelle::kScheduleDate,
                                               PlistDate::fromSystemTime(at(kMonday, 9, 30, 0))}});
    }
    void TearDown() override {
        // The controller is destroyed before the zone is reset.
        controller.reset();
        platform::Clock::setTimeZone("");
    }
    int pollDue() {
        platform::Clock::setFakeNow(at(kMonday, 9, 30, 5));
        const int before = requests;
        controller->schedule()->announce();
        return requests - before;
    }
    std::unique_ptr<ostrelle::AppDelegate> controller;
    int requests = 0;
};

// With two dialogs open, closing one still blocks the run; it goes ahead only when neither is
// shown.
TEST_F(ScheduleBusyTest, ADialogShownSkipsTheRunUntilTheLastDialogCloses) {
    controller->popups().showProcessRunningDialog();
    controller->popups().showSelectDayPrompt();
    EXPECT_EQ(pollDue(), 0);
    controller->popups().removeSelectDayPrompt();
    EXPECT_EQ(pollDue(), 0);
    controller->popups().removeProcessRunningDialog();
    EXPECT_EQ(pollDue(), 1);
}

// The scanning state blocks the run through the same flag that setCleanRunning clears, so clearing
// it lets the next poll run. The cleaning state then blocks it again.
TEST_F(ScheduleBusyTest, AScanOrACleanUnderWaySkipsTheRun) {
    controller->results().setUIELementsForScanning();
    EXPECT_EQ(pollDue(), 0);
    controller->schedule()->setCleanRunning(false);
    EXPECT_EQ(pollDue(), 1);
    controller->results().setUIELementsForCleaning();
    EXPECT_EQ(pollDue(), 0);
}

}  // namespace
