#pragma once
// Application entry in the Cocoa order: the controller is made (init), then
// awakeFromNib, applicationWillFinishLaunching, applicationDidFinishLaunching,
// the main loop, and applicationWillTerminate when the program quits (menu
// quit, last window closed where the delegate allows it, or SIGTERM/SIGINT).
// Programs read no command-line arguments.
//
// Widget-free (platform_process): a program that shows no window runs on a
// QCoreApplication through runWindowlessApplication; platform_appkit's
// runApplication (Application.h) runs the same sequence on a QApplication.
// Main thread, apart from terminateApplication.
#include <functional>
#include <memory>
#include <string>

class QCoreApplication;

namespace platform {

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void awakeFromNib() {}
    virtual void applicationWillFinishLaunching() {}
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationWillTerminate() {}
    // Cocoa's applicationShouldTerminateAfterLastWindowClosed:.
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
};

// What sets one kind of program apart in a run: the Qt application it makes
// and the main loop it turns (unset: QCoreApplication's) and, for a program
// with windows, how the delegate's last-window rule is applied (answering the
// setting it replaced; unset: no windows, no rule).
struct ApplicationShell {
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> makeApplication;
    std::function<int()> exec;
    std::function<bool(bool quitOnLastWindowClosed)> setQuitOnLastWindowClosed;
};

// Runs a whole program: makes the Qt application unless the process has one,
// calls `makeDelegate` (the controller's init), walks the launch sequence and
// the main loop, and answers the exit status. `programName` names the log lines.
int runApplicationIn(const ApplicationShell& shell, const std::string& programName,
                     const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate);
// The same for a program that shows no window, on a QCoreApplication.
int runWindowlessApplication(const std::string& programName,
                             const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate);

// Asks the running application to quit (applicationWillTerminate then runs).
void terminateApplication();

// For a whole program, once, before it runs: once a quit is asked
// (terminateApplication, a quit signal included), the program has `seconds`
// (monotonic) to end; if it has not returned from its run by then (a thread
// or a system call waiting on a file system that does not answer),
// `lastResort` runs on a thread of its own and must end the process (tests
// pass one that returns). No deadline is set by default.
void setQuitDeadline(double seconds, std::function<void()> lastResort);

// For tests of whole programs: when $OSTRELLE_LIFECYCLE_LOG names a file, each
// launch step appends its name there ("init", "awakeFromNib", ...,
// "mainLoop", "applicationWillTerminate").
void noteLifecycleStep(const std::string& step);

}  // namespace platform
