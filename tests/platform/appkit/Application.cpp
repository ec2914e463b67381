// The launch sequence, the main loop and the ways a program quits, run in
// this process with a recording delegate.
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Application.h"
#include "Clock.h"
#include "TestEnvironment.h"
#include "Threads.h"

namespace {

using Steps = std::vector<std::string>;

const Steps kLoggedOrder = {"init", "awakeFromNib", "applicationWillFinishLaunching",
                            "applicationDidFinishLaunching", "mainLoop", "applicationWillTerminate"};

class RecordingDelegate : public platform::ApplicationDelegate {
public:
    RecordingDelegate(Steps& calls, std::function<void(RecordingDelegate&)> onLaunched, bool quitAfterLastWindow = false)
        : calls_(calls), onLaunched_(std::move(onLaunched)), quitAfterLastWindow_(quitAfterLastWindow) {
        platform::noteLifecycleStep("init");
        calls_.push_back("init");
    }
    ~RecordingDelegate() override { calls_.push_back("destroyed"); }

    void awakeFromNib() override { calls_.push_back("awakeFromNib"); }
    void applicationWillFinishLaunching() override { calls_.push_back("applicationWillFinishLaunching"); }
    void applicationDidFinishLaunching() override {
        calls_.push_back("applicationDidFinishLaunching");
        quitOnLastWindowDuringLaunch = QGuiApplication::quitOnLastWindowClosed();
        onLaunched_(*this);
    }
    void applicationWillTerminate() override { calls_.push_back("applicationWillTerminate"); }
    bool applicationShouldTerminateAfterLastWindowClosed() override { return quitAfterLastWindow_; }

    bool quitOnLastWindowDuringLaunch = false;
    std::unique_ptr<QWidget> window;

private:
    Steps& calls_;
    std::function<void(RecordingDelegate&)> onLaunched_;
    bool quitAfterLastWindow_;
};

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override {
        logPath_ = testenv::scratch() / "lifecycle.log";
        setenv("OSTRELLE_LIFECYCLE_LOG", logPath_.c_str(), 1);
    }
    void TearDown() override { unsetenv("OSTRELLE_LIFECYCLE_LOG"); }

    // Runs an application whose delegate does `onLaunched` in
    // applicationDidFinishLaunching. A safety timer ends a run that would
    // otherwise never quit, and fails the test.
    int run(std::function<void(RecordingDelegate&)> onLaunched, bool quitAfterLastWindow = false) {
        auto safety = std::make_shared<std::unique_ptr<platform::Timer>>();
        return platform::runApplication("AppkitTest", [&] {
            *safety = std::make_unique<platform::Timer>(5.0, false, [] {
                ADD_FAILURE() << "the application did not quit";
                platform::terminateApplication();
            });
            (*safety)->start();
            auto delegate = std::make_unique<RecordingDelegate>(calls, onLaunched, quitAfterLastWindow);
            return delegate;
        });
    }

    Steps loggedSteps() const {
        Steps steps;
        std::istringstream in(testenv::readFile(logPath_));
        for (std::string line; std::getline(in, line);) steps.push_back(line);
        return steps;
    }

    Steps calls;
    std::filesystem::path logPath_;
};

TEST_F(ApplicationTest, LaunchStepsRunInOrderAndQuitFromDidFinishLaunchingStillEntersTheLoop) {
    const int status = run([](RecordingDelegate&) { platform::terminateApplication(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(loggedSteps(), kLoggedOrder);
    // The delegate goes after applicationWillTerminate, not before.
    EXPECT_EQ(calls, (Steps{"init", "awakeFromNib", "applicationWillFinishLaunching",
                            "applicationDidFinishLaunching", "applicationWillTerminate", "destroyed"}));
}

TEST_F(ApplicationTest, EveryWayToQuitEndsWithApplicationWillTerminate) {
    struct Case {
        const char* name;
        std::function<void(RecordingDelegate&)> onLaunched;
    };
    const std::vector<Case> cases = {
        {"from a later turn of the loop", [](RecordingDelegate&) { platform::dispatchAsyncMain(platform::terminateApplication); }},
        {"from a worker thread", [](RecordingDelegate&) { platform::detachThread(platform::terminateApplication); }},
        {"SIGTERM", [](RecordingDelegate&) { ::kill(::getpid(), SIGTERM); }},
        {"SIGINT", [](RecordingDelegate&) { ::kill(::getpid(), SIGINT); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        std::filesystem::remove(logPath_);
        EXPECT_EQ(run(c.onLaunched), 0);
        EXPECT_EQ(loggedSteps(), kLoggedOrder);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "destroyed");
        EXPECT_EQ(calls[calls.size() - 2], "applicationWillTerminate");
    }
    // Our signal handlers are gone once the application has returned.
    struct sigaction current {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// Once a quit is asked (here by a signal), a program that does not end
// within its quit deadline is ended by its last resort, once: here its
// teardown waits for that, as a thread stuck on a file system that does not
// answer would hold it. (The program's last resort ends the process; the
// test's lets the teardown go.)
TEST_F(ApplicationTest, AProgramStuckPastItsQuitDeadlineIsEndedByItsLastResort) {
    std::mutex mutex;
    std::condition_variable changed;
    int lastResorts = 0;
    platform::setQuitDeadline(0.05, [&] {
        std::lock_guard lock(mutex);
        ++lastResorts;
        changed.notify_all();
    });
    struct Stuck final : platform::ApplicationDelegate {
        std::function<void()> teardown;
        void applicationDidFinishLaunching() override { ::kill(::getpid(), SIGTERM); }
        void applicationWillTerminate() override { teardown(); }
    };
    platform::runApplication("AppkitTest", [&] {
        auto delegate = std::make_unique<Stuck>();
        delegate->teardown = [&] {
            std::unique_lock lock(mutex);
            // The cap only ends a wait that would never end, as a failure.
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return lastResorts > 0; });
        };
        return delegate;
    });
    platform::setQuitDeadline(0, {});
    std::lock_guard lock(mutex);
    EXPECT_EQ(lastResorts, 1);
}

TEST_F(ApplicationTest, ClosingTheLastWindowQuitsOnlyWhenTheDelegateSaysSo) {
    const bool before = QGuiApplication::quitOnLastWindowClosed();
    bool windowClosed = false;
    bool launchedWith = false;
    run(
        [&](RecordingDelegate& delegate) {
            launchedWith = delegate.quitOnLastWindowDuringLaunch;
            delegate.window = std::make_unique<QWidget>();
            delegate.window->show();
            platform::dispatchAsyncMain([&] { windowClosed = delegate.window->close(); });
        },
        true);
    EXPECT_TRUE(launchedWith);
    EXPECT_TRUE(windowClosed);
    EXPECT_EQ(loggedSteps(), kLoggedOrder);
    EXPECT_EQ(QGuiApplication::quitOnLastWindowClosed(), before);

    // A delegate that answers false keeps running after its window closes;
    // it quits only when asked.
    calls.clear();
    launchedWith = true;
    run([&](RecordingDelegate& delegate) {
        launchedWith = delegate.quitOnLastWindowDuringLaunch;
        delegate.window = std::make_unique<QWidget>();
        delegate.window->show();
        platform::dispatchAsyncMain([&] {
            delegate.window->close();
            platform::dispatchAsyncMain([&] {
                calls.push_back("still running");
                platform::terminateApplication();
            });
        });
    });
    EXPECT_FALSE(launchedWith);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "still running"), calls.end());
}

TEST_F(ApplicationTest, StepsAreNotWrittenWithoutTheLogVariable) {
    unsetenv("OSTRELLE_LIFECYCLE_LOG");
    platform::noteLifecycleStep("init");
    EXPECT_FALSE(std::filesystem::exists(logPath_));
    setenv("OSTRELLE_LIFECYCLE_LOG", logPath_.c_str(), 1);
    platform::noteLifecycleStep("a");
    platform::noteLifecycleStep("b");
    EXPECT_EQ(testenv::readFile(logPath_), "a\nb\n");
}

}  // namespace
