#include "RunningBrowsers.h"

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
    for (const char* identifier : {kSafariBundleIdentifier, kChromeBundleIdentifier, kFirefoxBundleIdentifier})
        if (checkForRunning(identifier)) return true;
    return false;
}

bool RunningBrowsers::quit(const std::string& bundleIdentifier) {
    // The workspace checks each pid still runs the program it was found
    // running before the request goes, so a pid reused meanwhile is spared.
    // A request that cannot be delivered is no reason to stop: the wait below
    // tells whether the browser went.
    for (const platform::RunningApplication& app : instances(bundleIdentifier)) platform::Workspace::terminate(app);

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
