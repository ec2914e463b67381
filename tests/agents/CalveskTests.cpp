// The scheduler agent on the fake clock: its launch-agent file and autostart
// entry, the four-day rule, the day's schedule, and quitting once Ostrelle
// runs. Its timers are test timers that fire as the fake time passes, so hours
// of waiting take no real time.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Authentication.h"
#include "Autostart.h"
#include "CalveskAppDelegate.h"
#include "Clock.h"
#include "KeyedArchive.h"
#include "Paths.h"
#include "PlistValue.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::Clock;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
using platform::SystemTime;

namespace {

constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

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

// 4 March 2026 is a Wednesday.
SystemTime wednesday(int hour, int minute, int second = 0) { return local(2026, 3, 4, hour, minute, second); }

std::string shown(SystemTime t) {
    const std::time_t when = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%a %H:%M:%S", &tm);
    return text;
}

// A path as an autostart entry's Exec holds it (the test paths need no escapes).
std::string quoted(const std::string& path) {
    std::string text(1, '"');
    text += path;
    text += '"';
    return text;
}

std::optional<std::string> tag(const char* name) { return platform::Authentication().GetValueForTag(name); }

// Timers that fire in time order as the test lets time pass. Like the
// system's, they keep to the steady (monotonic) clock: setting the wall clock
// (Clock::setFakeNow, a step of the date or time) neither brings them forward
// nor holds them back.
class FakeTimers {
public:
    std::unique_ptr<calvesk::AgentTimer> schedule(double seconds, bool repeats, std::function<void()> action) {
        auto entry = std::make_shared<Entry>();
        entry->due = Clock::monotonicSeconds() + seconds;
        entry->interval = seconds;
        entry->repeats = repeats;
        entry->action = std::move(action);
        entry->order = next_++;
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Lets `seconds` pass on both clocks, firing every timer as its time
    // comes, the clocks standing at that time.
    void runFor(double seconds) {
        const double end = Clock::monotonicSeconds() + std::max(seconds, 0.0);
        for (;;) {
            std::erase_if(entries_, [](const auto& e) { return !e->alive; });
            auto it = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a->due != b->due ? a->due < b->due : a->order < b->order;
            });
            if (it == entries_.end() || (*it)->due > end) break;
            std::shared_ptr<Entry> entry = *it;
            if (entry->due > Clock::monotonicSeconds()) Clock::advance(entry->due - Clock::monotonicSeconds());
            if (entry->repeats)
                entry->due = Clock::monotonicSeconds() + entry->interval;
            else
                entry->alive = false;
            std::function<void()> action = entry->action;
            action();
        }
        if (Clock::monotonicSeconds() < end) Clock::advance(end - Clock::monotonicSeconds());
    }
    // Lets time pass until the wall clock shows `until`.
    void runUntil(SystemTime until) { runFor(std::chrono::duration<double>(until - Clock::now()).count()); }
    std::size_t pending() const {
        return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->alive; });
    }

private:
    struct Entry {
        double due = 0;  // monotonic seconds
        double interval = 0;
        bool repeats = false;
        std::function<void()> action;
        std::uint64_t order = 0;
        bool alive = true;
    };
    struct Handle : calvesk::AgentTimer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->alive = false; }
        std::shared_ptr<Entry> entry;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    std::uint64_t next_ = 0;
};

struct Launch {
    fs::path bundle;
    SystemTime at;
};

class CalveskTest : public testing::Test {
protected:
    void SetUp() override {
        Clock::setTimeZone(kCentralEurope);
        fs::create_directories(platform::userLibraryDirectory());
    }
    void TearDown() override { Clock::setTimeZone(""); }

    fs::path mainBundle() const { return testenv::root() / "Applications" / "Ostrelle.app"; }
    fs::path agentBundle() const { return mainBundle() / "Contents" / "MacOS" / "Calvesk.app"; }
    std::string agentExecutable() const { return agentBundle().string() + "/Contents/MacOS/Calvesk"; }

    calvesk::AgentEnvironment environment() {
        calvesk::AgentEnvironment e;
        e.bundlePath = bundlePath.empty() ? agentBundle() : bundlePath;
        e.terminate = [this] { quits.push_back(Clock::now()); };
        e.launchApplication = [this](const fs::path& bundle) {
            launches.push_back({bundle, Clock::now()});
            return launchSucceeds;
        };
        e.isRunning = [this](const std::string& identifier) {
            return (mainAppRunning && identifier == "com.ZelvaneSoftware.Ostrelle") ||
                   (updaterRunning && identifier == "com.ZelvaneSoftware.Renquill");
        };
        e.scheduleTimer = [this](double seconds, bool repeats, std::function<void()> action) {
            return timers.schedule(seconds, repeats, std::move(action));
        };
        return e;
    }

    // Starts the agent at `now` (after any tags and presets the test set up).
    calvesk::AppDelegate& start(SystemTime now) {
        Clock::setFakeNow(now);
        agent = std::make_unique<calvesk::AppDelegate>(environment());
        agent->awakeFromNib();
        agent->applicationWillFinishLaunching();
        agent->applicationDidFinishLaunching();
        return *agent;
    }

    // Writes the "Auto Maintenance" preset as Ostrelle keeps it.
    static void writePreset(PlistDict preset) {
        const fs::path file = calvesk::AppDelegate::autoMaintenancePresetFile();
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(platform::archiveToFile(PlistValue(std::move(preset)), file));
    }
    // Auto maintenance on, on the given weekdays at hour:minute:07.
    static PlistDict schedulePreset(std::vector<std::string> days, int hour, int minute) {
        PlistDict schedule;
        for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
            schedule[day] = std::find(days.begin(), days.end(), day) != days.end();
        // The date part is a day long past: only the time of day counts.
        schedule["Date"] = platform::PlistDate::fromSystemTime(local(2025, 11, 17, hour, minute, 7));
        schedule["Schedule Type"] = 1;
        schedule["Index of on-idle days popup"] = 0;
        PlistDict preset;
        preset["presetIndex"] = 1;
        preset["presetName"] = "Auto Maintenance";
        preset["enableSchedule"] = true;
        preset["Schedule Dictionary"] = schedule;
        return preset;
    }

    FakeTimers timers;
    fs::path bundlePath;
    bool launchSucceeds = true;
    bool mainAppRunning = false;
    bool updaterRunning = false;
    std::vector<Launch> launches;
    std::vector<SystemTime> quits;
    std::unique_ptr<calvesk::AppDelegate> agent;
};

// ---- the four-day rule

TEST_F(CalveskTest, FourDayRuleCountsCalendarDaysInTheLocalZone) {
    struct Case {
        const char* what;
        SystemTime lastScan;
        SystemTime started;
        bool launches;
    };
    const Case cases[] = {
        {"Monday 23:59 to Friday 00:01, just over 72 hours", local(2026, 3, 2, 23, 59), local(2026, 3, 6, 0, 1), true},
        {"Monday 00:01 to Thursday 23:58, almost 96 hours", local(2026, 3, 2, 0, 1), local(2026, 3, 5, 23, 58), false},
        {"over a week's end: Friday to Tuesday", local(2026, 3, 6, 23, 59), local(2026, 3, 10, 0, 1), true},
        {"over a week's end: Saturday to Tuesday", local(2026, 3, 7, 0, 1), local(2026, 3, 10, 23, 58), false},
        {"spring change: fourth day under 96 hours", local(2026, 3, 26, 0, 30), local(2026, 3, 30, 0, 10), true},
        {"spring change: third day", local(2026, 3, 26, 0, 30), local(2026, 3, 29, 23, 59), false},
        {"autumn change: fourth day", local(2026, 10, 21, 23, 30), local(2026, 10, 25, 0, 10), true},
        {"autumn change: third day over 96 hours", local(2026, 10, 22, 0, 0), local(2026, 10, 25, 23, 59), false},
        {"last scan dated in the future", local(2026, 3, 20, 12, 0), local(2026, 3, 10, 12, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launches.clear();
        quits.clear();
        platform::Authentication tags;
        tags.SetValueForTag("FromQVScheduller", "unset");
        tags.SetValueForTag("after4Days", "unset");
        tags.SetValueForTag("lastScanDate", Clock::dateDescription(c.lastScan));
        start(c.started);
        if (c.launches) {
            ASSERT_EQ(launches.size(), 1u);
            EXPECT_EQ(launches[0].bundle, mainBundle());
            EXPECT_EQ(launches[0].at, c.started);  // at once
            EXPECT_EQ(tag("FromQVScheduller"), "YES");
            EXPECT_EQ(tag("after4Days"), "YES");
        } else {
            EXPECT_TRUE(launches.empty());
            EXPECT_EQ(tag("FromQVScheduller"), "unset");
            EXPECT_EQ(tag("after4Days"), "unset");
        }
        // No preset: nothing else to do today.
        EXPECT_EQ(quits.size(), 1u);
    }
}

TEST_F(CalveskTest, NoStartWhileTheUpdaterReplacesOstrelle) {
    // The updater quits Ostrelle, whose quit starts this agent; a start now
    // would bring the old Ostrelle back in the middle of the install.
    updaterRunning = true;
    platform::Authentication().SetValueForTag("lastScanDate", Clock::dateDescription(local(2026, 3, 1, 12, 0)));
    start(local(2026, 3, 20, 12, 0));
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(tag("FromQVScheduller"), "NO");

    updaterRunning = false;
    start(local(2026, 3, 20, 12, 0));
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_EQ(tag("FromQVScheduller"), "YES");
}

TEST_F(CalveskTest, LastScanDateThatIsAbsentOrNoDateNeverFires) {
    start(local(2026, 3, 20, 12, 0));
    EXPECT_TRUE(launches.empty());
    for (const char* text : {"", "yesterday", "2026-03-01 10:00:00", "2026-02-30 10:00:00 +0000",
                             "2026-03-01T10:00:00 +0000"}) {
        launches.clear();
        platform::Authentication().SetValueForTag("lastScanDate", text);
        start(local(2026, 3, 20, 12, 0));
        EXPECT_TRUE(launches.empty()) << text;
        EXPECT_EQ(tag("FromQVScheduller"), std::nullopt) << text;
    }
}

TEST_F(CalveskTest, FailedStartClearsTheSchedulerMark) {
    launchSucceeds = false;
    platform::Authentication().SetValueForTag("lastScanDate", Clock::dateDescription(local(2026, 3, 1, 9, 0)));
    start(local(2026, 3, 10, 9, 0));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(tag("FromQVScheduller"), "NO");
    EXPECT_EQ(tag("after4Days"), "YES");

    // The scheduled start too.
    writePreset(schedulePreset({"Wednesday"}, 14, 30));
    launches.clear();
    start(wednesday(14, 29, 55));
    timers.runUntil(wednesday(14, 30, 5));
    EXPECT_EQ(tag("FromQVScheduller"), "YES");
    timers.runUntil(wednesday(14, 31, 5));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(tag("FromQVScheduller"), "NO");
    EXPECT_EQ(tag("after4Days"), "NO");
}

// ---- the day's schedule

TEST_F(CalveskTest, ScheduledDayStartsOstrelleSixtySecondsAfterTheCheckInTheMinute) {
    struct Case {
        const char* what;
        SystemTime started;
        SystemTime tagsSet;  // the first check within 14:30
    };
    const Case cases[] = {
        {"started in the morning", wednesday(10, 0, 3), wednesday(14, 30, 3)},
        {"started just before", wednesday(14, 29, 55), wednesday(14, 30, 5)},
        {"started within the minute", wednesday(14, 30, 30), wednesday(14, 30, 40)},
    };
    writePreset(schedulePreset({"Monday", "Wednesday"}, 14, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launches.clear();
        quits.clear();
        timers = FakeTimers();
        platform::Authentication().SetValueForTag("FromQVScheduller", "NO");
        platform::Authentication().SetValueForTag("after4Days", "YES");
        calvesk::AppDelegate& a = start(c.started);
        EXPECT_TRUE(quits.empty());
        EXPECT_EQ(a.scheduledTime().hour, 14u);
        EXPECT_EQ(a.scheduledTime().minute, 30u);
        EXPECT_EQ(a.scheduledTime().second, 7u);

        timers.runUntil(c.tagsSet - std::chrono::seconds(1));
        EXPECT_EQ(tag("FromQVScheduller"), "NO");
        timers.runUntil(c.tagsSet);
        EXPECT_EQ(tag("FromQVScheduller"), "YES");
        EXPECT_EQ(tag("after4Days"), "NO");
        EXPECT_TRUE(launches.empty());

        timers.runUntil(c.tagsSet + std::chrono::seconds(59));
        EXPECT_TRUE(launches.empty());
        timers.runUntil(c.tagsSet + std::chrono::seconds(60));
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].bundle, mainBundle());
        EXPECT_EQ(launches[0].at, c.tagsSet + std::chrono::seconds(60)) << shown(launches[0].at);

        // No more schedule checks: the hour passing ends nothing; only the quit
        // check does, once Ostrelle runs.
        timers.runUntil(wednesday(16, 0, 0));
        EXPECT_TRUE(quits.empty());
        EXPECT_EQ(launches.size(), 1u);
        mainAppRunning = true;
        timers.runFor(30);
        ASSERT_EQ(quits.size(), 1u);
        EXPECT_EQ(timers.pending(), 0u);
        mainAppRunning = false;
    }
}

TEST_F(CalveskTest, StartedAfterTheScheduledTimeQuitsOnceTheHourHasTurned) {
    struct Case {
        const char* what;
        int hour, minute;
        SystemTime started;
        SystemTime quit;
    };
    const Case cases[] = {
        // Within the scheduled hour the checks go on until the hour turns.
        {"a quarter of an hour late, within the hour", 14, 30, wednesday(14, 45, 0), wednesday(15, 0, 0)},
        {"one minute late", 14, 30, wednesday(14, 31, 0), wednesday(15, 0, 0)},
        {"hours late", 14, 30, wednesday(16, 0, 0), wednesday(16, 0, 10)},
        // The last hour of the day turns into the next day.
        {"late evening schedule", 23, 30, wednesday(23, 45, 0), local(2026, 3, 5, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quits.clear();
        launches.clear();
        timers = FakeTimers();
        writePreset(schedulePreset({"Wednesday"}, c.hour, c.minute));
        start(c.started);
        EXPECT_TRUE(quits.empty());
        timers.runUntil(c.started + std::chrono::hours(30));
        ASSERT_EQ(quits.size(), 1u);
        EXPECT_EQ(quits[0], c.quit);
        EXPECT_TRUE(launches.empty());
        EXPECT_EQ(tag("FromQVScheduller"), std::nullopt);
    }
}

TEST_F(CalveskTest, ACheckThatComesOnTheNextDayFindsTheScheduleOver) {
    // A late schedule, and the machine asleep from just before it until the
    // same time on the next day.
    writePreset(schedulePreset({"Wednesday", "Thursday"}, 23, 30));
    start(wednesday(23, 29, 0));
    timers.runUntil(wednesday(23, 29, 50));
    EXPECT_TRUE(quits.empty());
    Clock::setFakeNow(local(2026, 3, 5, 23, 30, 20));
    timers.runFor(10);  // the next check, by the steady clock
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(tag("FromQVScheduller"), std::nullopt);
}

TEST_F(CalveskTest, TheScanDueOnTheDayTheClockShowsStartsOnceWhenTheClockIsSetWhileWaiting) {
    // The checks keep coming every 10 seconds by the steady clock while the
    // date and time are set. 3, 4 and 5 March 2026 are a Tuesday, Wednesday
    // and Thursday.
    auto tuesday = [](int h, int m, int s) { return local(2026, 3, 3, h, m, s); };
    auto thursday = [](int h, int m, int s) { return local(2026, 3, 5, h, m, s); };
    struct Case {
        const char* what;
        std::vector<std::string> days;
        SystemTime started;
        SystemTime setAt;  // the clock is set right after the check at this time
        SystemTime setTo;
        // When the scan starts (60 seconds after the check that found it
        // due), or nothing starts and the check at `quit` ends the wait.
        std::optional<SystemTime> launched;
        SystemTime quit{};
        int hour = 14, minute = 30;
    };
    const Case cases[] = {
        {"set back a day", {"Tuesday", "Wednesday"}, wednesday(10, 0, 3), wednesday(11, 0, 3), tuesday(11, 0, 3),
         tuesday(14, 31, 3)},
        {"set back less than a day, onto the day before", {"Tuesday", "Wednesday"}, wednesday(8, 0, 3),
         wednesday(9, 0, 3), tuesday(12, 0, 3), tuesday(14, 31, 3)},
        {"set back less than a day, within the day", {"Wednesday"}, wednesday(12, 0, 3), wednesday(14, 0, 3),
         wednesday(10, 0, 3), wednesday(14, 31, 3)},
        {"set back while the start is pending", {"Wednesday"}, wednesday(14, 29, 53), wednesday(14, 30, 13),
         wednesday(14, 20, 13), wednesday(14, 21, 3)},
        // Nothing to start: the day the clock now shows has no scan, or its
        // time is gone (as for an agent started after it). A time the clock
        // went past between two checks is gone too: within its hour the
        // checks go on until the hour turns.
        {"set forward over the scheduled minute", {"Wednesday"}, wednesday(10, 0, 3), wednesday(14, 29, 53),
         wednesday(14, 45, 0), std::nullopt, wednesday(15, 0, 0)},
        {"asleep over the scheduled minute", {"Wednesday"}, wednesday(14, 20, 3), wednesday(14, 25, 3),
         wednesday(14, 40, 0), std::nullopt, wednesday(15, 0, 0)},
        {"set forward past the scheduled hour", {"Wednesday"}, wednesday(10, 0, 3), wednesday(14, 0, 3),
         wednesday(17, 0, 0), std::nullopt, wednesday(17, 0, 10)},
        {"summer time skips the scheduled hour", {"Sunday"}, local(2026, 3, 29, 1, 50, 3),
         local(2026, 3, 29, 1, 50, 3), local(2026, 3, 29, 1, 50, 3), std::nullopt, local(2026, 3, 29, 3, 0, 3), 2,
         30},
        {"set back a day, onto a day without a scan", {"Wednesday"}, wednesday(10, 0, 3), wednesday(11, 0, 3),
         tuesday(11, 0, 3), std::nullopt, tuesday(11, 0, 13)},
        {"set back a day, past that day's time", {"Tuesday", "Wednesday"}, wednesday(10, 0, 3),
         wednesday(11, 0, 3), tuesday(16, 0, 3), std::nullopt, tuesday(16, 0, 13)},
        {"set forward to a later day, before its time", {"Wednesday", "Thursday"}, wednesday(10, 0, 3),
         wednesday(11, 0, 3), thursday(10, 0, 0), thursday(14, 31, 0)},
        {"set forward to a later day without a scan", {"Wednesday"}, wednesday(10, 0, 3), wednesday(11, 0, 3),
         thursday(10, 0, 0), std::nullopt, thursday(10, 0, 10)},
        {"set forward to a later day, past its time", {"Wednesday", "Thursday"}, wednesday(10, 0, 3),
         wednesday(11, 0, 3), thursday(16, 0, 0), std::nullopt, thursday(16, 0, 10)},
        {"started after the time, then set forward", {"Wednesday"}, wednesday(14, 45, 3), wednesday(14, 50, 3),
         wednesday(16, 0, 0), std::nullopt, wednesday(16, 0, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launches.clear();
        quits.clear();
        timers = FakeTimers();
        platform::Authentication().SetValueForTag("FromQVScheduller", "unset");
        platform::Authentication().SetValueForTag("after4Days", "unset");
        writePreset(schedulePreset(c.days, c.hour, c.minute));
        start(c.started);
        timers.runUntil(c.setAt);
        EXPECT_TRUE(quits.empty());
        Clock::setFakeNow(c.setTo);
        timers.runFor(30 * 3600);

        if (!c.launched) {
            EXPECT_TRUE(launches.empty());
            EXPECT_EQ(quits.size(), 1u);
            if (!quits.empty()) {
                EXPECT_EQ(quits[0], c.quit) << shown(quits[0]);
            }
            EXPECT_EQ(tag("FromQVScheduller"), "unset");
            EXPECT_EQ(timers.pending(), 0u);
            continue;
        }
        // Each case reports on its own: no ASSERT ends the table.
        EXPECT_EQ(launches.size(), 1u);
        if (launches.size() != 1u) continue;
        EXPECT_EQ(launches[0].at, *c.launched) << shown(launches[0].at);
        EXPECT_EQ(launches[0].bundle, mainBundle());
        EXPECT_EQ(tag("FromQVScheduller"), "YES");
        EXPECT_EQ(tag("after4Days"), "NO");
        // Waiting for Ostrelle to run, never for the schedule again: the same
        // time coming round once more starts nothing.
        EXPECT_TRUE(quits.empty());
        Clock::setFakeNow(*c.launched - std::chrono::hours(1));
        timers.runFor(30 * 3600);
        EXPECT_EQ(launches.size(), 1u);
        EXPECT_TRUE(quits.empty());
    }
}

TEST_F(CalveskTest, NoScheduleForTodayQuitsDuringStartUp) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    auto without = [](const char* key) {
        PlistDict p = schedulePreset({"Wednesday"}, 14, 30);
        p.erase(key);
        return p;
    };
    auto withoutInSchedule = [](const char* key) {
        PlistDict p = schedulePreset({"Wednesday"}, 14, 30);
        p["Schedule Dictionary"].dict()->erase(key);
        return p;
    };
    const fs::path presetFile = calvesk::AppDelegate::autoMaintenancePresetFile();
    const Case cases[] = {
        {"no preset folder", [] {}},
        {"no preset file", [&] { fs::create_directories(presetFile.parent_path()); }},
        {"unreadable preset", [&] { testenv::writeFile(presetFile, "not an archive"); }},
        {"preset is no dictionary",
         [&] {
             fs::create_directories(presetFile.parent_path());
             ASSERT_TRUE(platform::archiveToFile(PlistArray{1, 2}, presetFile));
         }},
        {"schedule off",
         [&] {
             PlistDict p = schedulePreset({"Wednesday"}, 14, 30);
             p["enableSchedule"] = false;
             writePreset(p);
         }},
        {"schedule switch missing", [&] { writePreset(without("enableSchedule")); }},
        {"today not scheduled", [&] { writePreset(schedulePreset({"Tuesday", "Thursday"}, 14, 30)); }},
        {"today's key missing", [&] { writePreset(withoutInSchedule("Wednesday")); }},
        {"no schedule dictionary", [&] { writePreset(without("Schedule Dictionary")); }},
        {"no scheduled time", [&] { writePreset(withoutInSchedule("Date")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(presetFile.parent_path());
        fs::remove(calvesk::AppDelegate::launchAgentFile());
        quits.clear();
        launches.clear();
        timers = FakeTimers();
        // A last scan five days ago: the four-day rule still has its chance.
        platform::Authentication().SetValueForTag("lastScanDate", Clock::dateDescription(local(2026, 2, 27, 9, 0)));
        c.prepare();
        start(wednesday(10, 0, 0));
        EXPECT_EQ(quits.size(), 1u);
        EXPECT_EQ(launches.size(), 1u);
        EXPECT_TRUE(fs::exists(calvesk::AppDelegate::launchAgentFile()));
        EXPECT_EQ(timers.pending(), 0u);
    }
}

TEST_F(CalveskTest, QuitsAtTheFirstQuitCheckWhileOstrelleRuns) {
    writePreset(schedulePreset({"Wednesday"}, 14, 30));
    mainAppRunning = true;
    start(wednesday(14, 29, 50));
    timers.runUntil(wednesday(14, 30, 19));
    EXPECT_EQ(tag("FromQVScheduller"), "YES");  // the scheduled start is pending
    EXPECT_TRUE(quits.empty());
    timers.runUntil(wednesday(15, 0, 0));
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0], wednesday(14, 30, 20));
    EXPECT_TRUE(launches.empty());
}

// ---- the launch-agent file and the autostart entry

struct FileStamp {
    ino_t inode = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec)};
}

// Moves a file's modification date back a day, so a rewrite would show.
void age(const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(24));
}

TEST_F(CalveskTest, LaunchAgentFileHoldsExactlyItsThreeKeys) {
    start(wednesday(10, 0, 0));
    const fs::path file = testenv::home() / "Library" / "LaunchAgents" / "com.Corvanta.QLX.plist";
    ASSERT_EQ(calvesk::AppDelegate::launchAgentFile(), file);
    const std::string bytes = testenv::readFile(file);
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    const std::optional<PlistValue> agentFile = platform::plistFromBytes(bytes);
    ASSERT_TRUE(agentFile);
    EXPECT_EQ(*agentFile, PlistValue(PlistDict{{"Label", "com.Corvanta.QLX"},
                                               {"ProgramArguments", PlistArray{agentExecutable()}},
                                               {"RunAtLoad", true}}));
    EXPECT_EQ(platform::autostartExecValue("com.Corvanta.QLX.desktop"), quoted(agentExecutable()));
}

TEST_F(CalveskTest, LaunchAgentFileIsRewrittenOnlyWhenItNoLongerStartsThisAgent) {
    const fs::path file = calvesk::AppDelegate::launchAgentFile();
    const fs::path entry = platform::autostartDirectory() / "com.Corvanta.QLX.desktop";
    start(wednesday(10, 0, 0));
    age(file);
    age(entry);
    const FileStamp agentBefore = stamp(file), entryBefore = stamp(entry);

    // Started again from the same place: both are left alone.
    start(wednesday(10, 5, 0));
    EXPECT_EQ(stamp(file), agentBefore);
    EXPECT_EQ(stamp(entry), entryBefore);

    // Other keys beside the right program, and an entry the user switched off,
    // are left alone as well.
    ASSERT_TRUE(platform::plistToFile(PlistDict{{"Label", "com.Corvanta.QLX"},
                                                {"ProgramArguments", PlistArray{agentExecutable(), "-v"}},
                                                {"RunAtLoad", true},
                                                {"KeepAlive", true}},
                                      file, platform::PlistFormat::Xml));
    testenv::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Calvesk\nExec=\"" + agentExecutable() +
                                  "\"\nHidden=true\n");
    age(file);
    age(entry);
    const FileStamp keptAgent = stamp(file), keptEntry = stamp(entry);
    start(wednesday(10, 10, 0));
    EXPECT_EQ(stamp(file), keptAgent);
    EXPECT_EQ(stamp(entry), keptEntry);

    // The agent moved: both are written anew for the new place, whole.
    bundlePath = testenv::root() / "Other" / "Ostrelle.app" / "Contents" / "MacOS" / "Calvesk.app";
    const std::string moved = bundlePath.string() + "/Contents/MacOS/Calvesk";
    start(wednesday(10, 15, 0));
    EXPECT_EQ(platform::plistFromFile(file),
              PlistValue(PlistDict{{"Label", "com.Corvanta.QLX"},
                                   {"ProgramArguments", PlistArray{moved}},
                                   {"RunAtLoad", true}}));
    EXPECT_EQ(platform::autostartExecValue("com.Corvanta.QLX.desktop"), quoted(moved));
    EXPECT_EQ(testenv::readFile(entry).find("Hidden"), std::string::npos);

    // A file that is no property list, or lacks the program, is replaced.
    for (const std::string& broken :
         {std::string("garbage"), platform::plistToBytes(PlistDict{{"Label", "x"}}, platform::PlistFormat::Xml),
          platform::plistToBytes(PlistDict{{"ProgramArguments", PlistArray{}}}, platform::PlistFormat::Xml),
          platform::plistToBytes(PlistDict{{"ProgramArguments", moved}}, platform::PlistFormat::Xml)}) {
        testenv::writeFile(file, broken);
        start(wednesday(10, 20, 0));
        const std::optional<PlistValue> agentFile = platform::plistFromFile(file);
        ASSERT_TRUE(agentFile) << broken;
        EXPECT_EQ(agentFile->find("ProgramArguments")->array()->front().toString(), moved) << broken;
    }
}

// A write of the launch-agent file or the autostart entry killed midway
// leaves its temporary file in the write's own folder beside the target. The
// next start removes it, whether or not the file is written then; what else
// lies there or beside the target stays: a link of that name, and the user's
// own files.
TEST_F(CalveskTest, AKilledWritesTemporaryFileGoesAtTheNextStart) {
    const fs::path agentFile = calvesk::AppDelegate::launchAgentFile();
    const fs::path entry = platform::autostartDirectory() / "com.Corvanta.QLX.desktop";
    const fs::path victim = testenv::scratch() / "victim";
    testenv::writeFile(victim, "another file");
    const auto names = [](const fs::path& folder) {
        std::vector<std::string> out;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        const char* what;
        bool filesCurrent;  // started once before: nothing is written now
        bool othersThere;   // a link and a file of the user's beside the leftover
    };
    const Case cases[] = {
        {"written now", false, false},
        {"already current", true, false},
        {"written now, with others", false, true},
        {"already current, with others", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& target : {agentFile, entry}) fs::remove_all(target.parent_path());
        fs::create_directories(agentFile.parent_path());
        if (c.filesCurrent) start(wednesday(10, 0, 0));
        for (const fs::path& target : {agentFile, entry}) {
            const std::string name = target.filename();
            const fs::path writing = target.parent_path() / ("." + name + ".writing");
            testenv::writeFile(writing / ("." + name + ".Ab12Cd"), "half a write");
            testenv::writeFile(target.parent_path() / ("." + name + ".Qr34St"), "the user's");
            if (c.othersThere) {
                fs::create_symlink(victim, writing / ("." + name + ".Lk56Mn"));
                testenv::writeFile(writing / "notes", "the user's");
            }
        }

        start(wednesday(10, 5, 0));
        for (const fs::path& target : {agentFile, entry}) {
            SCOPED_TRACE(target.filename().string());
            const std::string name = target.filename();
            const fs::path writing = target.parent_path() / ("." + name + ".writing");
            if (c.othersThere)
                EXPECT_EQ(names(writing), (std::vector<std::string>{"." + name + ".Lk56Mn", "notes"}));
            else
                EXPECT_FALSE(fs::exists(fs::symlink_status(writing)));
            EXPECT_EQ(testenv::readFile(target.parent_path() / ("." + name + ".Qr34St")), "the user's");
            EXPECT_TRUE(fs::is_regular_file(target));
        }
        EXPECT_EQ(testenv::readFile(victim), "another file");
    }
}

TEST_F(CalveskTest, NoLibraryFolderLeavesTheLaunchAgentFileUnwritten) {
    fs::remove_all(platform::userLibraryDirectory());
    start(wednesday(10, 0, 0));
    // Only the last folder is made, as the launch agents folder's owner would.
    EXPECT_FALSE(fs::exists(platform::launchAgentsDirectory()));
    // The autostart entry still starts the agent at login.
    EXPECT_EQ(platform::autostartExecValue("com.Corvanta.QLX.desktop"), quoted(agentExecutable()));
    EXPECT_EQ(quits.size(), 1u);
}

}  // namespace
