// Running browsers and quitting them: found by process name in a fake process
// tree, asked to quit with a polite signal only where the process is verified
// to run that browser, and waited for until gone or for at most 41 quarter
// seconds. The processes that receive signals are children of the test (copies
// of sleep named like browsers), reaped here so that an ended one is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "FakeProcesses.h"
#include "RunningBrowsers.h"
#include "TestEnvironment.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using browsers::RunningBrowsers;
using platform::Clock;
using platform::Workspace;

using Child = testenv::FakeProcesses::Child;

class RunningBrowsersTest : public testing::Test {
protected:
    Child& spawn(const std::string& name) { return processes_.spawn(name); }
    void fakeProcess(const std::string& pid, const std::string& comm, const fs::path& executable) {
        processes_.fakeProcess(pid, comm, executable);
    }
    static int endedBy(Child& child) { return testenv::FakeProcesses::endedBy(child); }

    testenv::FakeProcesses processes_;
    const fs::path proc_ = processes_.root();
};

TEST_F(RunningBrowsersTest, EachQuitAsksEveryInstanceOfItsBrowserPolitelyAndWaitsOnlyUntilTheyAreGone) {
    // Real quarter-second looks: the full wait would be ten seconds, so a
    // quit that returns well before it waited only until its browsers had
    // gone, however slowly a loaded machine ends them.
    Clock::setTimeScale(1.0);
    const double fullWait = browsers::kQuitPollLimit * browsers::kQuitPollSeconds * Clock::timeScale();
    const std::vector<std::string> names = {"firefox", "firefox-esr", "chrome", "chromium",
                                            "opera",   "safari",      "firefox-bin"};
    struct Case {
        const char* what;
        std::function<void()> quit;
        std::vector<std::string> quits;
    };
    const std::vector<Case> cases = {
        {"Firefox", RunningBrowsers::quitFirefox, {"firefox", "firefox-esr"}},
        {"Google Chrome", RunningBrowsers::quitChrome, {"chrome", "chromium"}},
        {"Opera", RunningBrowsers::quitOpera, {"opera"}},
        {"Safari", RunningBrowsers::quitSafari, {}},
        {"all four", RunningBrowsers::quitAll, {"firefox", "firefox-esr", "chrome", "chromium", "opera"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Child*> running;
        for (const std::string& name : names) running.push_back(&spawn(name));

        const double start = Clock::monotonicSeconds();
        c.quit();
        const double waited = Clock::monotonicSeconds() - start;

        // Gone when the quit returned, well before the wait's end.
        EXPECT_LT(waited, fullWait * 0.9);
        for (Child* child : running) {
            SCOPED_TRACE(child->name);
            const bool quits = std::find(c.quits.begin(), c.quits.end(), child->name) != c.quits.end();
            // The quit returned only once its browser had gone (ended, even
            // if not yet reaped: its executable link is gone then).
            EXPECT_EQ(fs::exists(proc_ / std::to_string(child->pid) / "exe"), !quits);
            // A polite request, never a forced one; the others were left alone.
            EXPECT_EQ(endedBy(*child), quits ? SIGTERM : SIGKILL);
        }
    }
}

TEST_F(RunningBrowsersTest, ABrowserThatStaysIsWaitedForFortyOneQuarterSecondsAndOnlyVerifiedOnesAreSignalled) {
    // A real process listed as Firefox whose executable cannot be read (as a
    // process that has ended and waits to be reaped) is not running and gets
    // no signal; an entry whose process is not there cannot go away.
    Child& unverified = spawn("bystander");
    fs::remove(proc_ / std::to_string(unverified.pid));
    fakeProcess(std::to_string(unverified.pid), "firefox", {});
    fakeProcess("999999999", "firefox", "/opt/firefox/firefox");
    ASSERT_EQ(RunningBrowsers::instanceCount(browsers::kFirefoxBundleIdentifier), 1u);

    Clock::setFakeNow(Clock::now());
    double start = Clock::monotonicSeconds();
    EXPECT_FALSE(RunningBrowsers::quit(browsers::kFirefoxBundleIdentifier));
    EXPECT_DOUBLE_EQ(Clock::monotonicSeconds() - start, 41 * 0.25);
    EXPECT_EQ(endedBy(unverified), SIGKILL);

    // Nothing running: no wait at all.
    start = Clock::monotonicSeconds();
    EXPECT_TRUE(RunningBrowsers::quit(browsers::kOperaBundleIdentifier));
    EXPECT_TRUE(RunningBrowsers::quit(browsers::kSafariBundleIdentifier));
    EXPECT_DOUBLE_EQ(Clock::monotonicSeconds() - start, 0.0);
}

TEST_F(RunningBrowsersTest, TheAlertIsWarrantedByExactlyOneInstanceOfSafariChromeOrFirefox) {
    struct Case {
        const char* what;
        std::vector<std::string> processes;
        bool warranted;
    };
    const std::vector<Case> cases = {
        {"nothing running", {}, false},
        {"one Firefox", {"firefox"}, true},
        {"two Firefoxes", {"firefox", "firefox-esr"}, false},
        {"one Chrome", {"chromium"}, true},
        {"two Chromes and one Firefox", {"chrome", "google-chrome", "firefox"}, true},
        {"only Opera", {"opera"}, false},
        {"Safari has no process of its own here", {"safari", "Safari"}, false},
        {"names that only look like browsers", {"firefox-bin", "operator", "chrome_crashpad"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        processes_.clear();
        int pid = 100;
        for (const std::string& comm : c.processes) fakeProcess(std::to_string(pid++), comm, "/opt/" + comm);
        EXPECT_EQ(RunningBrowsers::scanBrowserRunning(), c.warranted);
    }

    processes_.clear();
    fakeProcess("10", "chrome", "/opt/chrome");
    fakeProcess("11", "chromium", "/opt/chromium");
    fakeProcess("12", "opera", "/opt/opera");
    EXPECT_EQ(RunningBrowsers::instanceCount(browsers::kChromeBundleIdentifier), 2u);
    EXPECT_FALSE(RunningBrowsers::checkForRunning(browsers::kChromeBundleIdentifier));
    EXPECT_TRUE(RunningBrowsers::checkForRunning(browsers::kOperaBundleIdentifier));
    EXPECT_FALSE(RunningBrowsers::checkForRunning(browsers::kFirefoxBundleIdentifier));
}

}  // namespace
