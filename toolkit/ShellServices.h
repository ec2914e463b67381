#pragma once
// What the tool shell asks of the world outside the tool: its own bundle,
// launching, finding and activating programs, opening addresses and the
// maker's pages, and quitting. standard() gives the real ones; tests hand the
// shell their own.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Workspace.h"

namespace toolkit {

struct ShellServices {
    std::function<std::filesystem::path()> ownBundlePath;
    std::function<std::optional<pid_t>(const std::filesystem::path&)> launchApplication;
    std::function<std::vector<platform::RunningApplication>(const std::string&)> runningApplications;
    std::function<bool(const platform::RunningApplication&)> activate;
    std::function<bool(const std::string&)> openURL;
    // The tag store's page opener (a new tag-store object per call).
    std::function<void(int)> openMakerPage;
    std::function<void()> terminate;

    static ShellServices standard();
};

}  // namespace toolkit
