#pragma once
// What the application-junk and binary-cutter work needs from the desktop:
// which applications run. Progress goes out as the "notif" notification the
// controller already shows, and the preferences program is the bundle's own.
#include <string>

#include "AppJunk.h"
#include "Workspace.h"

namespace ostrelle {

inline engine::AppJunk::Hooks appJunkHooks() {
    engine::AppJunk::Hooks hooks;
    hooks.isRunning = [](const std::string& bundleIdentifier) {
        return !platform::Workspace::runningApplications(bundleIdentifier).empty();
    };
    return hooks;
}

}  // namespace ostrelle
