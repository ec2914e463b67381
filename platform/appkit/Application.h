#pragma once
// The entry of a program with windows: the launch sequence of
// ApplicationEntry.h on a QApplication, where the delegate's
// applicationShouldTerminateAfterLastWindowClosed decides whether closing the
// last window quits. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "Alerts.h"
#include "ApplicationEntry.h"

namespace platform {

// Runs a whole program with windows (see runApplicationIn) and answers its
// exit status. `programName` names the log lines.
int runApplication(const std::string& programName,
                   const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate);

// For a program that cannot start: shows `alert` as its whole run (on the Qt
// application of the process, made when there is none) and returns once it
// is answered.
void runAlertAlone(const std::string& programName, const AlertSpec& alert);

}  // namespace platform
