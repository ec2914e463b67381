#include "CalveskAppDelegate.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "Authentication.h"
#include "Autostart.h"
#include "Bundle.h"
#include "Clock.h"
#include "KeyedArchive.h"
#include "Paths.h"
#include "PlistValue.h"
#include "Workspace.h"

namespace calvesk {

namespace fs = std::filesystem;

namespace {

// Ostrelle's "Auto Maintenance" preset, as far as the agent reads it. The file
// is Ostrelle's; these names are its layout.
constexpr const char* kAutoMaintenancePreset = "Auto Maintenance";
constexpr const char* kEnableSchedule = "enableSchedule";
constexpr const char* kScheduleDictionary = "Schedule Dictionary";
constexpr const char* kScheduleDate = "Date";

// The weekday keys of the schedule, Sunday first.
constexpr const char* kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr double kAutoQuitInterval = 30;
constexpr double kScheduleCheckInterval = 10;
constexpr double kScheduledLaunchDelay = 60;

// A flag of a preset: true only when the key holds a value that reads as true.
bool flag(const platform::PlistValue& dict, const std::string& key) {
    const platform::PlistValue* value = dict.find(key);
    return value && !value->isNull() && value->toBool();
}

// A time of day in whole minutes since midnight; seconds do not count.
std::uint32_t minuteOfDay(const platform::HourMinuteSecond& t) { return t.hour * 60 + t.minute; }

class PlatformTimer : public AgentTimer {
public:
    PlatformTimer(double seconds, bool repeats, std::function<void()> action)
        : timer_(seconds, repeats, std::move(action)) {
        timer_.start();
    }

private:
    platform::Timer timer_;
};

}  // namespace

AgentEnvironment AgentEnvironment::real() {
    AgentEnvironment e;
    e.bundlePath = platform::Bundle::mainBundle().bundlePath();
    e.terminate = [] { platform::terminateApplication(); };
    e.launchApplication = [](const fs::path& bundle) {
        return platform::Workspace::launchApplication(bundle).has_value();
    };
    e.isRunning = [](const std::string& identifier) {
        return !platform::Workspace::runningApplications(identifier).empty();
    };
    e.scheduleTimer = [](double seconds, bool repeats, std::function<void()> action) -> std::unique_ptr<AgentTimer> {
        return std::make_unique<PlatformTimer>(seconds, repeats, std::move(action));
    };
    return e;
}

AppDelegate::AppDelegate() : AppDelegate(AgentEnvironment::real()) {}

AppDelegate::AppDelegate(AgentEnvironment environment) : env_(std::move(environment)) {
    platform::noteLifecycleStep("init");
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    // A background agent: no window.
}

void AppDelegate::applicationWillFinishLaunching() {}

void AppDelegate::applicationDidFinishLaunching() {
    autoQuitTimer_ = env_.scheduleTimer(kAutoQuitInterval, true, [this] { autoQuit(); });
    createLaunchedAgent();
    checkFor4Days();
    // Timers fire only from the main loop, so the schedule is read before the first check.
    qvLauncher_ = env_.scheduleTimer(kScheduleCheckInterval, true, [this] { qvLaunch(); });
    loadAutoMPrefs();
}

void AppDelegate::applicationWillTerminate() {}

// ---- paths

fs::path AppDelegate::executablePath() const { return env_.bundlePath.string() + "/Contents/MacOS/Calvesk"; }

fs::path AppDelegate::mainApplicationBundle() const {
    // Calvesk lives in Ostrelle.app/Contents/MacOS/Calvesk.app.
    return env_.bundlePath.parent_path().parent_path().parent_path();
}

fs::path AppDelegate::launchAgentFile() {
    return platform::launchAgentsDirectory() / (std::string(kLaunchAgentLabel) + ".plist");
}

fs::path AppDelegate::autoMaintenancePresetFile() {
    return platform::applicationSupportDirectory() / "Zelvane Software" / "Ostrelle" /
           (std::string(kAutoMaintenancePreset) + ".plist");
}

// ---- launch agent

void AppDelegate::createLaunchedAgent() {
    const std::string executable = executablePath().string();

    const fs::path folder = platform::launchAgentsDirectory();
    std::error_code ec;
    // Only the last folder is made; a missing Library folder leaves the file unwritten.
    if (!fs::exists(folder, ec)) fs::create_directory(folder, ec);

    const fs::path file = launchAgentFile();
    const std::string entry = std::string(kLaunchAgentLabel) + ".desktop";
    // What a write of either file, stopped by a kill, left in its writing
    // folder goes first, whether or not the file is written now.
    platform::removeLeftoverTemporaryFiles(file);
    platform::removeLeftoverTemporaryFiles(platform::autostartDirectory() / entry);

    bool current = false;
    if (const std::optional<platform::PlistValue> existing = platform::plistFromFile(file)) {
        const platform::PlistValue* arguments = existing->find("ProgramArguments");
        const platform::PlistArray* list = arguments ? arguments->array() : nullptr;
        current = list && !list->empty() && list->front().isString() && list->front().toString() == executable;
    }
    if (!current) {
        platform::PlistDict agent;
        agent["Label"] = kLaunchAgentLabel;
        agent["ProgramArguments"] = platform::PlistArray{platform::PlistValue(executable)};
        agent["RunAtLoad"] = true;
        // Written whole to a temporary file and renamed over the old one; a
        // failure leaves the old file and is otherwise ignored.
        platform::plistToFile(agent, file, platform::PlistFormat::Xml);
    }

    // What starts the agent at login here: an autostart entry running the same
    // executable, kept by the same rule.
    const std::optional<std::string> wanted = platform::desktopExecValue({executable});
    if (wanted && platform::autostartExecValue(entry) != wanted)
        platform::writeAutostartEntry(entry, "Calvesk", {executable});
}

// ---- four-day rule

void AppDelegate::checkFor4Days() {
    const std::optional<std::string> text = platform::Authentication().GetValueForTag(kTagLastScanDate);
    if (!text) return;
    platform::SystemTime lastScan;
    if (!platform::Clock::parseDateDescription(*text, &lastScan)) return;
    // Calendar days, not 24-hour spans; a last scan dated in the future never fires.
    if (platform::daysBetweenDates(lastScan, platform::Clock::now()) < 4) return;
    platform::Authentication().SetValueForTag(kTagFromScheduler, "YES");
    platform::Authentication().SetValueForTag(kTagAfter4Days, "YES");
    launchQVApp();
}

// ---- the schedule

void AppDelegate::loadAutoMPrefs() {
    // Without a readable schedule there is nothing to wait for.
    std::error_code ec;
    const fs::path file = autoMaintenancePresetFile();
    if (!fs::is_directory(file.parent_path(), ec) || !fs::exists(file, ec)) return terminate();
    const std::optional<platform::PlistValue> preset = platform::unarchiveFromFile(file);
    if (!preset || !preset->isDict()) return terminate();

    if (!flag(*preset, kEnableSchedule)) return terminate();
    const platform::SystemTime now = platform::Clock::now();
    const platform::PlistValue* schedule = preset->find(kScheduleDictionary);
    if (!schedule) return terminate();
    for (std::size_t i = 0; i < scheduledDays_.size(); ++i) scheduledDays_[i] = flag(*schedule, kWeekdays[i]);
    if (!scheduledOn(now)) return terminate();
    const platform::PlistValue* date = schedule->find(kScheduleDate);
    if (!date || !date->date()) return terminate();

    hms = platform::hmsFromDate(date->date()->toSystemTime());
    lastLook_ = now;
}

bool AppDelegate::scheduledOn(platform::SystemTime t) const {
    const std::string day = platform::dayFromDate(t);
    for (std::size_t i = 0; i < scheduledDays_.size(); ++i)
        if (day == kWeekdays[i]) return scheduledDays_[i];
    return false;
}

void AppDelegate::qvLaunch() {
    qvLauncher_.reset();
    // The checks come by the system's steady clock, whatever the wall clock
    // does meanwhile: it may have been set back or forward since the last look.
    const platform::SystemTime now = platform::Clock::now();
    const std::int64_t days = platform::daysBetweenDates(lastLook_, now);
    const platform::HourMinuteSecond current = platform::hmsFromDate(now);
    const std::uint32_t due = minuteOfDay(hms);
    // A later day reached at or after its scheduled minute: that time went by
    // while the agent waited (asleep, or the clock set on), as for an agent
    // started after its time.
    if (days > 0 && minuteOfDay(current) >= due) return terminate();
    lastLook_ = now;
    // The clock now shows another day (set back, or set on before that day's
    // time): the scan to wait for is the one of that day, when it has one.
    if (days != 0 && !scheduledOn(now)) return terminate();

    if (current.hour == hms.hour && current.minute == hms.minute) {
        platform::Authentication().SetValueForTag(kTagFromScheduler, "YES");
        platform::Authentication().SetValueForTag(kTagAfter4Days, "NO");
        launchTimer_ = env_.scheduleTimer(kScheduledLaunchDelay, false, [this] { launchQVApp(); });
        return;  // no further checks; the quit check remains
    }
    // Only the hour ends the wait: within the scheduled hour, past its
    // minute, the checks go on until the hour turns. A minute the clock went
    // past between two checks (set forward over it, the computer asleep
    // through it, or the local time skipping an hour) is gone, as for an
    // agent started after it: the scan waits for the next scheduled day.
    if (current.hour > hms.hour) return terminate();
    qvLauncher_ = env_.scheduleTimer(kScheduleCheckInterval, true, [this] { qvLaunch(); });
}

// ---- quitting and starting Ostrelle

void AppDelegate::autoQuit() {
    autoQuitTimer_.reset();
    if (env_.isRunning(kMainAppBundleIdentifier)) return terminate();
    autoQuitTimer_ = env_.scheduleTimer(kAutoQuitInterval, true, [this] { autoQuit(); });
}

void AppDelegate::launchQVApp() {
    // While the updater runs it is quitting and replacing Ostrelle: a start
    // now would keep the old one running or start one half-replaced. A start
    // that failed or was left out must not leave Ostrelle's next start by the
    // user taken for a scheduled one.
    if (env_.isRunning(kUpdaterBundleIdentifier) || !env_.launchApplication(mainApplicationBundle()))
        platform::Authentication().SetValueForTag(kTagFromScheduler, "NO");
}

void AppDelegate::terminate() {
    if (terminated_) return;
    terminated_ = true;
    autoQuitTimer_.reset();
    qvLauncher_.reset();
    launchTimer_.reset();
    env_.terminate();
}

}  // namespace calvesk
