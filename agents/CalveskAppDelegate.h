#pragma once
// Calvesk's controller: the per-user login agent that starts Ostrelle for auto
// maintenance. It keeps its own launch-agent file (and the autostart entry
// that really starts it at login here) pointing at its executable, starts
// Ostrelle at once when the last scan is four or more calendar days old, waits
// for the scheduled time on a scheduled weekday and then starts Ostrelle in
// scheduled mode, and quits as soon as Ostrelle runs or the day's schedule is
// over. It shows nothing.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ApplicationEntry.h"
#include "Calendar.h"

namespace calvesk {

// Label and file name of the launch-agent file, and of the autostart entry.
inline constexpr const char* kLaunchAgentLabel = "com.Corvanta.QLX";
inline constexpr const char* kMainAppBundleIdentifier = "com.ZelvaneSoftware.Ostrelle";
inline constexpr const char* kUpdaterBundleIdentifier = "com.ZelvaneSoftware.Renquill";

// Tags of the shared tag store.
inline constexpr const char* kTagLastScanDate = "lastScanDate";
inline constexpr const char* kTagFromScheduler = "FromQVScheduller";
inline constexpr const char* kTagAfter4Days = "after4Days";

// A scheduled timer; destroying it stops it for good.
class AgentTimer {
public:
    virtual ~AgentTimer() = default;
};

// What the agent needs from outside. The defaults are the real ones: its own
// bundle, the application's quit, the workspace and platform timers.
struct AgentEnvironment {
    // Calvesk's own bundle (".../Ostrelle.app/Contents/MacOS/Calvesk.app").
    std::filesystem::path bundlePath;
    std::function<void()> terminate;
    // Starts the application bundle; false when it could not be started.
    std::function<bool(const std::filesystem::path& bundle)> launchApplication;
    // Whether any application with this bundle identifier runs.
    std::function<bool(const std::string& bundleIdentifier)> isRunning;
    std::function<std::unique_ptr<AgentTimer>(double seconds, bool repeats, std::function<void()> action)>
        scheduleTimer;

    static AgentEnvironment real();
};

class AppDelegate : public platform::ApplicationDelegate {
public:
    AppDelegate();
    explicit AppDelegate(AgentEnvironment environment);
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return false; }

    // Writes the launch-agent file and the autostart entry when they do not
    // yet start this executable.
    void createLaunchedAgent();
    // Starts Ostrelle at once when the last scan lies four or more calendar
    // days back.
    void checkFor4Days();
    // Reads the schedule; quits when there is none for today.
    void loadAutoMPrefs();
    // Timer actions: quit once Ostrelle runs; the schedule check.
    void autoQuit();
    void qvLaunch();
    // Starts Ostrelle.
    void launchQVApp();

    // Paths the agent works with.
    std::filesystem::path executablePath() const;
    std::filesystem::path mainApplicationBundle() const;
    static std::filesystem::path launchAgentFile();
    static std::filesystem::path autoMaintenancePresetFile();

    const platform::HourMinuteSecond& scheduledTime() const { return hms; }
    bool terminated() const { return terminated_; }

private:
    void terminate();
    // Whether the schedule runs on the local weekday of `t`.
    bool scheduledOn(platform::SystemTime t) const;

    AgentEnvironment env_;
    bool awoken_ = false;
    bool terminated_ = false;

    std::unique_ptr<AgentTimer> autoQuitTimer_;  // the 30-second quit check
    std::unique_ptr<AgentTimer> qvLauncher_;     // the 10-second schedule check
    std::unique_ptr<AgentTimer> launchTimer_;    // the start 60 seconds after the scheduled minute
    platform::HourMinuteSecond hms;              // the scheduled time of the day
    // The weekdays the schedule runs on, as read with it.
    std::array<bool, 7> scheduledDays_{};
    // When the clock was last looked at (reading the schedule, or a check),
    // on the local day whose scheduled time the agent waits for.
    platform::SystemTime lastLook_{};
};

}  // namespace calvesk
