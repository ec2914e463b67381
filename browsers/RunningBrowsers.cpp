#include "RunningBrowsers.h"

#include <algorithm>

#include "Clock.h"

namespace browsers {

std::vector<platform::RunningApplication> RunningBrowsers::instances(const std::string& bundleIdentifier) {
    return platform::Workspace::runningApplications(bundleIdentifier);
}

std::size_t RunningBrowsers::instanceCount(const std::string& bundleIdentifier) {
    return instances(bundleIdentifier).size();
}

bool RunningBrowsers::checkForRunning(const std::string& bundleIdentifier) {
    return instanceCount(bundleIdentifier) == 1;
}

bool RunningBrowsers::scanBrowserRunning() {
    const std::vector<std::string> asked = {kSafariBundleIdentifier, kChromeBundleIdentifier, kFirefoxBundleIdentifier};
    // One look at the process table answers for all three.
    const std::vector<platform::RunningApplication> running = platform::Workspace::runningBrowsers(asked);
    for (const std::string& identifier : asked) {
        const auto instances = std::count_if(running.begin(), running.end(), [&](const platform::RunningApplication& app) {
            return app.bundleIdentifier == identifier;
        });
        if (instances == 1) return true;
    }
    return false;
}

bool RunningBrowsers::quit(const std::string& bundleIdentifier) {
    // The workspace checks each pid still runs the program it was found
    // running before the request goes, so a pid reused meanwhile is spared.
    // A request that cannot be delivered is no reason to stop: the wait below
    // tells whether the browser went.
    // None running (the usual answer before every browser leaf): that one
    // look is all the quit costs.
    const std::vector<platform::RunningApplication> running = instances(bundleIdentifier);
    if (running.empty()) return true;
    for (const platform::RunningApplication& app : running) platform::Workspace::terminate(app);

    for (int sleeps = 0; sleeps < kQuitPollLimit; ++sleeps) {
        if (instances(bundleIdentifier).empty()) return true;
        platform::Clock::sleepFor(kQuitPollSeconds);
    }
    return instances(bundleIdentifier).empty();
}

void RunningBrowsers::quitAll() {
    quitSafari();
    quitChrome();
    quitOpera();
    quitFirefox();
}

}  // namespace browsers
