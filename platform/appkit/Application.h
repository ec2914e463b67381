#pragma once
// Application entry in the Cocoa order: the controller is made (init), then
// awakeFromNib, applicationWillFinishLaunching, applicationDidFinishLaunching,
// the main loop, and applicationWillTerminate when the program quits (menu
// quit, last window closed where the delegate allows it, or SIGTERM/SIGINT).
// Programs read no command-line arguments.
#include <functional>
#include <memory>
#include <string>

class QWidget;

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

// Runs a whole program: makes the Qt application, calls `makeDelegate` (the
// controller's init), walks the launch sequence and the main loop, and answers
// the exit status. `programName` names the log lines.
int runApplication(const std::string& programName,
                   const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate);

// Asks the running application to quit (applicationWillTerminate then runs).
void terminateApplication();

// For tests of whole programs: when $OSTRELLE_LIFECYCLE_LOG names a file, each
// launch step appends its name there ("init", "awakeFromNib", ...,
// "mainLoop", "applicationWillTerminate").
void noteLifecycleStep(const std::string& step);

}  // namespace platform
