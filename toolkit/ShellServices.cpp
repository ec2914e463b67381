/*
 * Fills every service slot with a lambda forwarding to the platform layer. The shell reaches the
 * outside world only through these function objects, so a test can swap any single one of them.
 */
#include "ShellServices.h"

#include "Application.h"
#include "Authentication.h"
#include "Bundle.h"

namespace toolkit {

ShellServices ShellServices::standard() {
    ShellServices services;
    services.ownBundlePath = [] { return platform::Bundle::mainBundle().bundlePath(); };
    services.launchApplication = [](const std::filesystem::path& bundle) {
        return platform::Workspace::launchApplication(bundle);
    };
    services.runningApplications = [](const std::string& identifier) {
        return platform::Workspace::runningApplications(identifier);
    };
    services.activate = [](const platform::RunningApplication& app) { return platform::Workspace::activate(app); };
    services.openURL = [](const std::string& url) { return platform::Workspace::openURL(url); };
    // This slot and terminate hand nothing back to the shell, while the other slots return what
    // the platform answers.
    services.openMakerPage = [](int index) { platform::Authentication().pradixSoftwareWeb(index); };
    services.terminate = [] { platform::terminateApplication(); };
    return services;
}

}  // namespace toolkit
