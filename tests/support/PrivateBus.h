#pragma once
// A D-Bus daemon of the test's own, standing for the user's session bus;
// stopped when the object goes. `address` stays empty when no daemon could
// be started (tests then skip).
#include <signal.h>
#include <sys/types.h>

#include <string>

#include "Process.h"

namespace testenv {

struct PrivateBus {
    PrivateBus() {
        const platform::ProcessResult run =
            platform::runProcess({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
        if (!run.started || run.exitStatus != 0) return;
        const size_t newline = run.standardOutput.find('\n');
        if (newline == std::string::npos) return;
        const std::string pidText = run.standardOutput.substr(newline + 1);
        if (pidText.empty() || pidText.find_first_not_of("0123456789\n") != std::string::npos) return;
        address = run.standardOutput.substr(0, newline);
        pid = static_cast<pid_t>(std::stol(pidText));
    }
    ~PrivateBus() {
        if (pid > 0) kill(pid, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    std::string address;
    pid_t pid = 0;
};

}  // namespace testenv
