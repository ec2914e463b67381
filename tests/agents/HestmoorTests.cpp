// The post-install helper with the desktop recorded: which browser it starts,
// how long it waits, the page it opens and the open tool's exact arguments.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HestmoorAppDelegate.h"

namespace {

// Fake desktop for the helper. It answers the helper's queries from the two fields below and
// records each action as one line of text in events, so a test compares the whole sequence at
// once.
struct Desktop {
    std::optional<std::string> defaultBrowser;
    bool chromeRuns = false;
    // Actions in the order they happened. The open tool's call becomes "open" plus each argument
    // in brackets, and a wait becomes "sleep 1.000000" or "run loop 1.500000", as formatted by
    // std::to_string.
    std::vector<std::string> events;

    hestmoor::HelperEnvironment environment() {
        hestmoor::HelperEnvironment e;
        e.defaultWebBrowser = [this] { return defaultBrowser; };
        e.isRunning = [this](const std::string& identifier) {
            // Reports a running browser only when the flag is set and the queried identifier is
            // exactly the one bundle identifier named here; any other identifier is never running.
            return chromeRuns && identifier == "com.google.Chrome";
        };
        e.openTool = [this](const std::vector<std::string>& arguments) {
            std::string text = "open";
            for (const std::string& a : arguments) text += " [" + a + "]";
            events.push_back(text);
            return false;  // nothing is there; the helper goes on all the same
        };
        e.openURL = [this](const std::string& url) {
            events.push_back("page " + url);
            return false;
        };
        e.sleep = [this](double seconds) { events.push_back("sleep " + std::to_string(seconds)); };
        // Runs the deferred work at once, right after recording the delay, so the later steps land
        // in events synchronously and the test needs no event loop.
        e.after = [this](double seconds, std::function<void()> then) {
            events.push_back("run loop " + std::to_string(seconds));
            then();
        };
        e.terminate = [this] { events.push_back("terminate"); };
        return e;
    }
};

TEST(Hestmoor, StartsChromeOnlyWhenItIsTheDefaultAndNotRunningThenOpensThePageAndOstrelle) {
    const std::string page = "page https://www.zelvanesoftware.com/thank-you.html?pd=zv-ostrelle";
    const std::string ostrelle = "open [/Applications/Ostrelle/Ostrelle.app]";
    struct Case {
        const char* what;
        std::optional<std::string> browser;
        bool chromeRuns;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Chrome, not running", "google-chrome.desktop", false,
         {"open [/Applications/Google Chrome.app]", "sleep 1.000000", "run loop 1.500000", page, ostrelle,
          "terminate"}},
        {"Chrome, running", "google-chrome.desktop", true, {"run loop 1.500000", page, ostrelle, "terminate"}},
        {"Firefox", "firefox.desktop", false, {"run loop 1.500000", page, ostrelle, "terminate"}},
        {"no default browser", std::nullopt, false, {"run loop 1.500000", page, ostrelle, "terminate"}},
    };
    // Each case starts from a fresh Desktop, so no events carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desktop desktop;
        desktop.defaultBrowser = c.browser;
        desktop.chromeRuns = c.chromeRuns;
        hestmoor::AppDelegate helper(desktop.environment());
        // Drives the helper through the launch sequence in the order the platform calls it.
        helper.awakeFromNib();
        helper.applicationWillFinishLaunching();
        helper.applicationDidFinishLaunching();
        EXPECT_EQ(desktop.events, c.events);
    }
}

}  // namespace
