// Running browsers and quitting them: found by process name in a fake process
// tree, asked to quit with a polite signal only where the process is verified
// to run that browser, and waited for until gone or for at most 41 quarter
// seconds. The processes that receive signals are children of the test (copies
// of sleep named like browsers), reaped here so that an ended one is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Clock.h"
#include "RunningBrowsers.h"
#include "TestEnvironment.h"
#include "Workspace.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using browsers::RunningBrowsers;
using platform::Clock;
using platform::Workspace;

// A process of ours, reaped by its own thread as soon as it ends.
struct Child {
    std::string name;
    pid_t pid = 0;
    std::atomic<bool> ended{false};
    int status = 0;  // read only after the reaper has been joined
    std::thread reaper;
};

class RunningBrowsersTest : public testing::Test {
protected:
    void SetUp() override {
        proc_ = testenv::scratch() / "proc";
        fs::create_directories(proc_);
        Workspace::setProcRoot(proc_);
    }

    void TearDown() override {
        Workspace::setProcRoot("/proc");
        for (auto& child : children_) endedBy(*child);
    }

    // Starts a copy of sleep called `name` (its process name) and lists it in
    // the fake tree as a link to its real entry: when it ends and is reaped,
    // it is gone from the tree as well.
    Child& spawn(const std::string& name) {
        const fs::path program = testenv::scratch() / "bin" / name;
        if (!fs::exists(program)) {
            fs::create_directories(program.parent_path());
            fs::copy_file("/bin/sleep", program);
            fs::permissions(program, fs::perms::owner_all);
        }
        auto child = std::make_unique<Child>();
        child->name = name;
        std::string path = program.string(), seconds = "30";
        char* argv[] = {path.data(), seconds.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&child->pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        Child* raw = child.get();
        raw->reaper = std::thread([raw] {
            int status = 0;
            while (::waitpid(raw->pid, &status, 0) < 0 && errno == EINTR) {
            }
            raw->status = status;
            raw->ended.store(true);
        });
        fs::create_directory_symlink(fs::path("/proc") / std::to_string(raw->pid), proc_ / std::to_string(raw->pid));
        children_.push_back(std::move(child));
        return *raw;
    }

    // A process entry with no real process behind it: its name, and where its
    // executable is (none: the entry cannot be verified).
    void fakeProcess(const std::string& pid, const std::string& comm, const fs::path& executable) {
        const fs::path dir = proc_ / pid;
        fs::create_directories(dir);
        testenv::writeFile(dir / "comm", comm + "\n");
        if (!executable.empty()) fs::create_symlink(executable, dir / "exe");
    }

    // The signal that ended the child; a child still running is killed here,
    // so a child nobody signalled reads SIGKILL.
    static int endedBy(Child& child) {
        if (!child.reaper.joinable()) return WIFSIGNALED(child.status) ? WTERMSIG(child.status) : 0;
        if (!child.ended.load()) ::kill(child.pid, SIGKILL);
        child.reaper.join();
        return WIFSIGNALED(child.status) ? WTERMSIG(child.status) : 0;
    }

    fs::path proc_;
    std::vector<std::unique_ptr<Child>> children_;
};

TEST_F(RunningBrowsersTest, EachQuitAsksEveryInstanceOfItsBrowserPolitelyAndWaitsOnlyUntilTheyAreGone) {
    // Quarter-second looks of 10 ms: the full wait would be 410 ms.
    Clock::setTimeScale(0.04);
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
        fs::remove_all(proc_);
        fs::create_directories(proc_);
        int pid = 100;
        for (const std::string& comm : c.processes) fakeProcess(std::to_string(pid++), comm, "/opt/" + comm);
        EXPECT_EQ(RunningBrowsers::scanBrowserRunning(), c.warranted);
    }

    fs::remove_all(proc_);
    fakeProcess("10", "chrome", "/opt/chrome");
    fakeProcess("11", "chromium", "/opt/chromium");
    fakeProcess("12", "opera", "/opt/opera");
    EXPECT_EQ(RunningBrowsers::instanceCount(browsers::kChromeBundleIdentifier), 2u);
    EXPECT_FALSE(RunningBrowsers::checkForRunning(browsers::kChromeBundleIdentifier));
    EXPECT_TRUE(RunningBrowsers::checkForRunning(browsers::kOperaBundleIdentifier));
    EXPECT_FALSE(RunningBrowsers::checkForRunning(browsers::kFirefoxBundleIdentifier));
}

}  // namespace
