#pragma once
// Launching bundles, the running applications by bundle identifier, polite and
// forced quits, activation, and opening URLs or files with the desktop's
// default handler. Widget-free (platform_process), apart from activate, which
// raises windows and so is defined by platform_appkit: only a program that
// links that library may call it.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct RunningApplication {
    pid_t pid = 0;
    std::string bundleIdentifier;
    std::filesystem::path executable;
};

// Set by the main application when it starts one of its tools: the point
// ("x,y", global screen coordinates) the tool's window opens centred on.
inline constexpr const char* kOpenOverEnvironment = "OSTRELLE_OPEN_OVER";

class Workspace {
public:
    // Starts the bundle's executable detached, with no arguments;
    // `extraEnvironment` ("NAME=value" entries) is added to its environment.
    static std::optional<pid_t> launchApplication(const std::filesystem::path& bundlePath,
                                                  const std::vector<std::string>& extraEnvironment = {});

    // Processes whose executable lies in a bundle with this identifier; for the
    // four browsers, processes with their Linux process names. Ordered by pid.
    static std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier);
    // The running instances of any of these browsers, found in one look at
    // the process table (each with its own browser's identifier), ordered by
    // pid. Identifiers that are no browser's are left out.
    static std::vector<RunningApplication> runningBrowsers(const std::vector<std::string>& bundleIdentifiers);
    // Of those, the ones that serve this home: our user's, with an environment
    // that can be read and names our home folder as HOME, in any spelling
    // that resolves to the same folder (a link, a trailing slash). One whose
    // environment names no home, or cannot be read, is not counted.
    static std::vector<RunningApplication> runningApplicationsOfThisHome(const std::string& bundleIdentifier);

    // SIGTERM / SIGKILL, each only after checking the pid still runs that program.
    static bool terminate(const RunningApplication& app);
    static bool forceTerminate(const RunningApplication& app);
    // Raises the program's window (our own programs only; others are ignored).
    static bool activate(const RunningApplication& app);

    // xdg-open by argument vector.
    static bool openURL(const std::string& url);
    static bool openFile(const std::filesystem::path& file);
    // What the Mac's open tool does with its arguments, without a child shell:
    // an application bundle (an absolute path under the system root) is
    // started, an address with a scheme is opened in its handler, anything
    // else is opened as a file. True when every argument was handled.
    static bool openTool(const std::vector<std::string>& arguments);
    // The desktop entry of the default web browser ("google-chrome.desktop"),
    // as the desktop names it; nothing when it cannot say.
    static std::optional<std::string> defaultWebBrowser();

    // Test seam: where /proc is read from (default "/proc").
    static void setProcRoot(const std::filesystem::path& root);
};

}  // namespace platform
