// Start-up of the main application: the launch-mode decision, the scaled
// 240-second login timer and 5-second splash, the tag and presets it reads,
// the programs it starts and stops, and coming up whatever is broken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Alerts.h"
#include "Child.h"
#include "AppDelegate.h"
#include "UpdateFlow.h"
#include "Authentication.h"
#include "Clock.h"
#include "CookieSettingsPage.h"
#include "KeyedArchive.h"
#include "Launch.h"
#include "MainWindow.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "Presets.h"
#include "TestEnvironment.h"
#include "Threads.h"
#include "Workspace.h"

extern char** environ;

namespace {

using testenv::pumpFor;
using testenv::pumpUntil;
using testenv::realSeconds;

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::LaunchMode;

// Records whether a window was ever shown, and in which order windows first
// came up, however many events one turn of the loop served.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(QWidget* window) { window->installEventFilter(this); }
    bool shown = false;
    bool hidden = false;
    int firstShownAt = -1;  // place among the first showings of all watched windows
    double programTimeShown = -1;  // the program's monotonic clock at the first showing

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown) {
            firstShownAt = showings()++;
            programTimeShown = platform::Clock::monotonicSeconds();
        }
        if (event->type() == QEvent::Show) shown = true;
        if (event->type() == QEvent::Hide && shown) hidden = true;
        return false;
    }

private:
    static int& showings() {
        static int count = 0;
        return count;
    }
};

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        // No test ever looks at, let alone stops, a real process.
        fs::create_directories(fakeProc());
        platform::Workspace::setProcRoot(fakeProc());
        unsetenv(ostrelle::kLaunchedAsLoginItemVariable);
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        platform::Workspace::setProcRoot("/proc");
        unsetenv(ostrelle::kLaunchedAsLoginItemVariable);
    }

    static fs::path fakeProc() { return testenv::scratch() / "proc"; }

    static void launch(AppDelegate& controller) {
        controller.awakeFromNib();
        controller.applicationWillFinishLaunching();
        controller.applicationDidFinishLaunching();
    }

    static std::optional<std::string> tag(const std::string& name) {
        return platform::Authentication().GetValueForTag(name);
    }

    // A program bundle <parent>/<name>.app whose executable is a copy of
    // `program`; answers the executable.
    static fs::path makeBundle(const fs::path& parent, const std::string& name, const std::string& identifier,
                               const fs::path& program) {
        const fs::path bundle = parent / (name + ".app");
        testenv::writeFile(bundle / "Contents" / "Info.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleExecutable</key><string>" + name +
                               "</string><key>CFBundleIdentifier</key><string>" + identifier +
                               "</string></dict></plist>\n");
        const fs::path exe = bundle / "Contents" / "MacOS" / name;
        fs::create_directories(exe.parent_path());
        fs::copy_file(program, exe);
        fs::permissions(exe, fs::perms::owner_all);
        return exe;
    }

    // The environment /proc shows for a process started in this test's home.
    static std::string ourEnvironment() { return std::string("PATH=/usr/bin\0HOME=", 19) + std::getenv("HOME") + '\0'; }

    // Starts `exe` with a long sleep and lists it in the fake process table,
    // with `environment` as its environment (none: one that cannot be read).
    pid_t startListed(const fs::path& exe, const std::optional<std::string>& environment = ourEnvironment()) {
        std::string path = exe.string();
        std::string seconds = "30";
        char* argv[] = {path.data(), seconds.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        children_.push_back(pid);
        const fs::path entry = fakeProc() / std::to_string(pid);
        fs::create_directories(entry);
        fs::create_symlink(exe, entry / "exe");
        testenv::writeFile(entry / "comm", exe.filename().string() + "\n");
        if (environment) testenv::writeFile(entry / "environ", *environment);
        return pid;
    }

    // How a child ended: the signal that killed it, 0 when still running
    // after `wait` real seconds (a cap for a loaded machine by default).
    int endingSignal(pid_t pid, double wait = 20.0) {
        const double end = realSeconds() + wait;
        int status = 0;
        for (;;) {
            const pid_t got = ::waitpid(pid, &status, WNOHANG);
            if (got == pid) {
                std::erase(children_, pid);
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            if (realSeconds() > end) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::vector<pid_t> children_;
};

// ---- launch modes

struct ModeCase {
    const char* name;
    std::optional<std::string> fromScheduler;  // the tag before the start
    const char* loginItemMark;                  // the environment mark, or none
    LaunchMode mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class LaunchModeTest : public StartupTest, public testing::WithParamInterface<ModeCase> {
protected:
    // The tag and the environment mark a start of this kind finds.
    static void prepareStart(const ModeCase& c) {
        platform::Clock::setTimeScale(1e-4);
        if (c.fromScheduler) platform::Authentication().SetValueForTag(ostrelle::kTagFromScheduler, *c.fromScheduler);
        if (c.loginItemMark) setenv(ostrelle::kLaunchedAsLoginItemVariable, c.loginItemMark, 1);
    }
};

TEST_P(LaunchModeTest, ChoosesModeAndStartsTheScanWithTheRightSender) {
    const ModeCase& c = GetParam();
    prepareStart(c);

    AppDelegate controller;
    ShowWatcher splash(controller.windowSplashScreen());
    ShowWatcher window(controller.window());
    launch(controller);
    EXPECT_EQ(controller.launchMode(), c.mode);
    // The mark is read once and not handed down to programs started later.
    EXPECT_EQ(std::getenv(ostrelle::kLaunchedAsLoginItemVariable), nullptr);
    EXPECT_EQ(controller.scanTimerAtLogin() != nullptr, c.mode == LaunchMode::LoginItem);
    EXPECT_EQ(controller.scanPart().isScheduledRun(), c.mode == LaunchMode::Scheduled);
    // Nothing scans before the start-up steps are done.
    EXPECT_TRUE(controller.scanPart().requests().empty());

    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); })) << c.name;
    pumpFor(0.02);
    ASSERT_EQ(controller.scanPart().requests().size(), 1u) << c.name;
    const void* expectedSender = c.mode == LaunchMode::Scheduled ? static_cast<const void*>(controller.schedule())
                                                                 : static_cast<const void*>(&controller);
    EXPECT_EQ(controller.scanPart().requests().front(), expectedSender) << c.name;

    // Only the normal launch shows the splash and then the main window.
    EXPECT_EQ(splash.shown, c.mode == LaunchMode::Normal) << c.name;
    EXPECT_EQ(window.shown, c.mode == LaunchMode::Normal) << c.name;
    if (c.mode == LaunchMode::Normal) {
        EXPECT_TRUE(splash.hidden);
        EXPECT_TRUE(controller.window()->isVisible());
    }
    EXPECT_EQ(controller.scanTimerAtLogin(), nullptr);

    // A start by the scheduler agent is used up; any other value is left alone.
    if (c.mode == LaunchMode::Scheduled)
        EXPECT_EQ(tag(ostrelle::kTagFromScheduler), "NO");
    else
        EXPECT_EQ(tag(ostrelle::kTagFromScheduler), c.fromScheduler);
}

const ModeCase kModeCases[] = {
    {"Scheduled", "YES", nullptr, LaunchMode::Scheduled},
    {"ScheduledWinsOverLoginItem", "YES", "1", LaunchMode::Scheduled},
    {"LoginItem", std::nullopt, "1", LaunchMode::LoginItem},
    {"LoginItemAfterScheduledStartUsedUp", "NO", "1", LaunchMode::LoginItem},
    {"Normal", std::nullopt, nullptr, LaunchMode::Normal},
    {"NormalWhenTagIsNotExactlyYES", "yes", nullptr, LaunchMode::Normal},
    {"NormalWhenMarkIsNotOne", std::nullopt, "0", LaunchMode::Normal},
};

INSTANTIATE_TEST_SUITE_P(Modes, LaunchModeTest, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The set-up left until the splash has painted (the settings page, the
// computer picture) is done in every mode before the main window shows and
// before the first scan starts.
class LaunchSetUpTest : public LaunchModeTest {};

TEST_P(LaunchSetUpTest, LaterPagesAreSetUpBeforeTheWindowShowsAndTheScanStarts) {
    const ModeCase& c = GetParam();
    prepareStart(c);

    AppDelegate controller;
    QLabel* picture = testenv::child<QLabel>(controller.window(), "imageViewComputerIcon");
    // The Settings page is the window's own from the start; the settings part
    // takes it over later, and the cookie lists then lie on it.
    QWidget* settings = controller.window()->pageTabView()->page(ostrelle::Page::Settings);
    EXPECT_EQ(settings, &controller.window()->settingsPage());
    // What the main window holds when it first comes up.
    struct AtShow : QObject {
        QLabel* picture = nullptr;
        bool shown = false, pictureSet = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show && !shown) {
                shown = true;
                pictureSet = !picture->pixmap().isNull();
            }
            return false;
        }
    } atShow;
    atShow.picture = picture;
    controller.window()->installEventFilter(&atShow);

    launch(controller);
    EXPECT_TRUE(picture->pixmap().isNull()) << "left for after the first paint";
    EXPECT_FALSE(settings->isAncestorOf(controller.cookieSettings().page())) << "left for after the first paint";
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); })) << c.name;
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_TRUE(settings->isAncestorOf(controller.cookieSettings().page())) << "the settings page is set up";
    EXPECT_EQ(controller.window()->pageTabView()->page(ostrelle::Page::Settings), settings) << "and built once";
    EXPECT_EQ(atShow.shown, c.mode == LaunchMode::Normal);
    if (atShow.shown) {
        EXPECT_TRUE(atShow.pictureSet);
    }
    controller.window()->removeEventFilter(&atShow);
}

INSTANTIATE_TEST_SUITE_P(Modes, LaunchSetUpTest, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program start puts the splash on screen before the main window exists,
// in the launches that show it; the rest of the launch is as before.
class SplashFirstTest : public LaunchModeTest {};

TEST_P(SplashFirstTest, TheSplashPaintsBeforeTheWindowsAreBuilt) {
    const ModeCase& c = GetParam();
    prepareStart(c);

    // Whether a main window existed when the splash first painted.
    struct FirstSplashPaint : QObject {
        bool painted = false, mainWindowBuilt = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && !painted && qobject_cast<ostrelle::SplashWindow*>(watched)) {
                painted = true;
                for (QWidget* widget : QApplication::allWidgets())
                    mainWindowBuilt = mainWindowBuilt || qobject_cast<ostrelle::MainWindow*>(widget);
            }
            return false;
        }
    } firstPaint;
    qApp->installEventFilter(&firstPaint);
    AppDelegate controller(AppDelegate::Start::SplashFirst);
    qApp->removeEventFilter(&firstPaint);

    const bool normal = c.mode == LaunchMode::Normal;
    EXPECT_EQ(firstPaint.painted, normal) << c.name;
    EXPECT_FALSE(firstPaint.mainWindowBuilt);
    EXPECT_EQ(controller.windowSplashScreen()->isVisible(), normal);

    ShowWatcher window(controller.window());
    QLabel* picture = testenv::child<QLabel>(controller.window(), "imageViewComputerIcon");
    launch(controller);
    EXPECT_EQ(controller.launchMode(), c.mode);
    EXPECT_EQ(controller.windowSplashScreen()->isVisible(), normal) << "the splash stays until the main window";
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); })) << c.name;
    EXPECT_FALSE(picture->pixmap().isNull()) << "the later set-up still runs";
    EXPECT_EQ(window.shown, normal);
    EXPECT_FALSE(controller.windowSplashScreen()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Modes, SplashFirstTest, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ASplashPutUpBeforeTheSchedulersTagArrivedGoesAgain) {
    platform::Clock::setTimeScale(1e-4);
    AppDelegate controller(AppDelegate::Start::SplashFirst);
    ASSERT_TRUE(controller.windowSplashScreen()->isVisible());
    // The scheduler agent starts this program just after it was started by hand.
    platform::Authentication().SetValueForTag(ostrelle::kTagFromScheduler, "YES");
    ShowWatcher window(controller.window());
    launch(controller);
    EXPECT_EQ(controller.launchMode(), LaunchMode::Scheduled);
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); }));
    EXPECT_FALSE(controller.windowSplashScreen()->isVisible());
    EXPECT_EQ(controller.scanPart().requests().front(), controller.schedule());
    EXPECT_FALSE(window.shown);
}

// The schedule the launch makes asks for its scan on a later turn of the main
// loop, naming itself, and the scan runs as the schedule's.
TEST_F(StartupTest, TheLaunchsScheduleAsksForItsScanOnALaterTurn) {
    // A login-item start: no scan of its own for four program minutes.
    setenv(ostrelle::kLaunchedAsLoginItemVariable, "1", 1);
    AppDelegate controller;
    launch(controller);
    ASSERT_EQ(controller.launchMode(), LaunchMode::LoginItem);
    ASSERT_NE(controller.schedule(), nullptr);
    emit controller.schedule()->scanDue(controller.schedule());
    EXPECT_TRUE(controller.scanPart().requests().empty()) << "not at once";
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); }));
    EXPECT_EQ(controller.scanPart().requests().front(), controller.schedule());
    EXPECT_TRUE(controller.scanPart().isScheduledRun());
    EXPECT_FALSE(controller.scanTimerAtLogin()->isValid()) << "the login start's scan is called off";
}

TEST_F(StartupTest, ScheduledStartLeavesALaterStartNormal) {
    platform::Clock::setTimeScale(1e-4);
    platform::Authentication().SetValueForTag(ostrelle::kTagFromScheduler, "YES");
    {
        AppDelegate first;
        launch(first);
        EXPECT_EQ(first.launchMode(), LaunchMode::Scheduled);
    }
    AppDelegate second;
    launch(second);
    EXPECT_EQ(second.launchMode(), LaunchMode::Normal);
}

// ---- scaled waits

TEST_F(StartupTest, LoginScanWaits240SecondsOfProgramTime) {
    // At scale 1 the wait is four real minutes: nothing is asked for meanwhile.
    setenv(ostrelle::kLaunchedAsLoginItemVariable, "1", 1);
    AppDelegate controller;
    launch(controller);
    ASSERT_TRUE(controller.scanTimerAtLogin());
    EXPECT_TRUE(controller.scanTimerAtLogin()->isValid());
    EXPECT_EQ(controller.scanTimerAtLogin()->realIntervalMs(), 240'000);
    EXPECT_TRUE(controller.scanPart().requests().empty());
    // The same wait started again on a fast clock (240 s -> 0.24 s) ends in the scan.
    platform::Clock::setTimeScale(1e-3);
    controller.scanTimerAtLogin()->start();
    EXPECT_EQ(controller.scanTimerAtLogin()->realIntervalMs(), 240);
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); }));
    EXPECT_EQ(controller.scanPart().requests().front(), &controller);
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(StartupTest, ScanStartedDuringLoginWaitCallsTheTimerOff) {
    platform::Clock::setTimeScale(1e-3);
    setenv(ostrelle::kLaunchedAsLoginItemVariable, "1", 1);
    AppDelegate controller;
    launch(controller);
    controller.scanPart().scan(&controller);
    pumpFor(0.4);  // well past the scaled 240 seconds
    EXPECT_EQ(controller.scanPart().requests().size(), 1u);
}

TEST_F(StartupTest, SplashStaysFiveSecondsOfProgramTimeBeforeTheMainWindow) {
    // On the fake clock, which only the program's own waits move.
    platform::Clock::advance(0);
    AppDelegate controller;
    ShowWatcher splash(controller.windowSplashScreen());
    ShowWatcher window(controller.window());
    const double start = platform::Clock::monotonicSeconds();
    launch(controller);
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); }));
    // A loaded machine may serve the splash's whole life in one turn of the
    // loop: the order of the showings tells what a look at the screen would.
    EXPECT_TRUE(splash.shown);
    EXPECT_TRUE(splash.hidden);
    EXPECT_TRUE(window.shown);
    EXPECT_LT(splash.firstShownAt, window.firstShownAt);
    EXPECT_GE(window.programTimeShown - start, 5.0);
    EXPECT_FALSE(controller.windowSplashScreen()->isVisible());
    EXPECT_TRUE(controller.window()->isVisible());
}

TEST_F(StartupTest, ControllerGoneBeforeTheSplashEndsIsNoHarm) {
    platform::Clock::setTimeScale(0.01);
    {
        AppDelegate controller;
        launch(controller);
        pumpFor(0.005);
    }
    pumpFor(0.1);  // the splash thread wakes to find nothing to do
    // ...and shows nothing: no window of the controller that is gone comes up.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->metaObject()->className() << " " << top->objectName().toStdString();
}

// ---- first start and presets

TEST_F(StartupTest, FirstStartWritesTheFourPresetsAndHandsTheScheduleOver) {
    platform::Clock::setTimeScale(1e-4);
    ASSERT_FALSE(fs::exists(ostrelle::Presets::presetsFolder()));
    AppDelegate controller;
    launch(controller);
    for (const char* name : {"General", "Auto Maintenance", "Notification", "Cookies"})
        EXPECT_TRUE(fs::is_regular_file(ostrelle::Presets::presetFile(name))) << name;
    auto general = platform::unarchiveFromFile(ostrelle::Presets::presetFile("General"));
    ASSERT_TRUE(general && general->isDict());
    EXPECT_EQ(general->find(ostrelle::kFileDeletionOption)->toInt(), -1);

    ASSERT_NE(controller.schedule(), nullptr);
    EXPECT_FALSE(controller.schedule()->abortSchedule());
    // The schedule took over the preset's dictionary and its announcer runs.
    EXPECT_TRUE(controller.schedule()->announcerRunning());
    EXPECT_EQ(controller.updateFlow().autoUpdateScanTimeInterval, 18000.0);
}

TEST_F(StartupTest, ScheduleSwitchedOffIsStoppedAtStart) {
    platform::Clock::setTimeScale(1e-4);
    {
        ostrelle::Presets presets;
        presets.loadAutoMPrefs();
        presets.dictAutoM[ostrelle::kEnableSchedule] = false;
        presets.flushPresetData(presets.dictAutoM);
    }
    AppDelegate controller;
    launch(controller);
    EXPECT_TRUE(controller.schedule()->abortSchedule());
}

// ---- helper-tool version

TEST_F(StartupTest, ExpectedHelperVersionComesFromTheBundle) {
    const fs::path bundle = testenv::scratch() / "Ostrelle.app";
    testenv::writeFile(bundle / "Contents" / "Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>HTVersion</key><string>2.5</string>"
                       "</dict></plist>");
    const fs::path bare = testenv::scratch() / "Bare.app";
    testenv::writeFile(bare / "Contents" / "Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");

    {
        AppDelegate controller(AppDelegate::Start::Plain, bundle);
        controller.awakeFromNib();
        controller.applicationWillFinishLaunching();
        EXPECT_EQ(ostrelle::helperToolCurrentVersionString, "2.5");
    }
    AppDelegate controller(AppDelegate::Start::Plain, bare);
    controller.awakeFromNib();
    controller.applicationWillFinishLaunching();
    EXPECT_FALSE(ostrelle::helperToolCurrentVersionString.has_value());
}

// ---- the controller of the process

// A controller that goes while its scan's worker waits for the main thread
// (the run's opening read of the tree) gives that wait up and joins the
// thread without a turn of the main loop; what the run still posted is
// dropped with it.
TEST_F(StartupTest, AControllerGoingMidScanJoinsItsWorkerWithoutTurningTheLoop) {
    auto controller = std::make_unique<AppDelegate>();
    controller->awakeFromNib();
    controller->scanPart().scan(controller.get());
    ASSERT_TRUE(controller->runWorker().running());
    // Served at the loop's next turn, whenever that is.
    bool loopTurned = false;
    platform::dispatchAsyncMain([&] { loopTurned = true; });
    controller.reset();
    EXPECT_FALSE(loopTurned) << "the teardown served no event";
    EXPECT_TRUE(testenv::pumpUntil([&] { return loopTurned; }));
    testenv::pumpFor(0.01);
}

TEST_F(StartupTest, OnlyTheFirstControllerIsTheAppController) {
    auto first = std::make_unique<AppDelegate>();
    EXPECT_EQ(ostrelle::appController, first.get());
    {
        AppDelegate later;
        EXPECT_NE(ostrelle::appController, &later);
        EXPECT_EQ(ostrelle::appController, first.get());
    }
    EXPECT_EQ(ostrelle::appController, first.get());
    first.reset();
    EXPECT_EQ(ostrelle::appController, nullptr);
}

TEST_F(StartupTest, ProgressTextsFromAnyThreadReachTheField) {
    platform::Clock::setTimeScale(1e-4);
    AppDelegate controller;
    launch(controller);
    std::thread poster([] {
        platform::NotificationCenter::defaultCenter().post(
            platform::Notification{"notif", nullptr, {{"status", std::string("/Applications/Some.app")}}});
    });
    poster.join();
    ASSERT_TRUE(pumpUntil([&] { return controller.window()->homeScreens().progressText() == "/Applications/Some.app"; }));
    // A note without a status changes nothing.
    platform::NotificationCenter::defaultCenter().post("notif", nullptr);
    pumpFor(0.01);
    EXPECT_EQ(controller.window()->homeScreens().progressText(), "/Applications/Some.app");
}

// ---- starting and stopping other programs

// Every scheduler agent that serves this home is stopped: same user and, by
// its environment, the same HOME. One of another home, one whose environment
// names no home or cannot be read, and other programs run on.
TEST_F(StartupTest, TerminateSchedulerForceQuitsEverySchedulerOfThisHomeAndNoOther) {
    const fs::path sleeper = "/bin/sleep";
    if (!fs::exists(sleeper)) GTEST_SKIP() << "no /bin/sleep to copy";
    const auto calvesk = [&](const char* folder) {
        return makeBundle(testenv::scratch() / folder, "Calvesk", "com.ZelvaneSoftware.Calvesk", sleeper);
    };
    const std::string otherHome = (testenv::scratch() / "other").string();
    struct Case {
        const char* what;
        std::optional<std::string> environment;
        bool stopped;
        pid_t pid = 0;
    };
    std::vector<Case> cases = {
        {"ours", ourEnvironment(), true},
        {"ours as well", std::string("HOME=", 5) + std::getenv("HOME") + std::string("\0LANG=C\0", 8), true},
        {"another home", std::string("HOME=", 5) + otherHome + '\0', false},
        {"a home inside ours", std::string("HOME=", 5) + std::getenv("HOME") + "/sub" + '\0', false},
        {"no home named", std::string("PATH=/usr/bin\0", 14), false},
        {"environment unreadable", std::nullopt, false},
    };
    int n = 0;
    for (Case& c : cases) c.pid = startListed(calvesk(("c" + std::to_string(++n)).c_str()), c.environment);
    const pid_t other = startListed(makeBundle(testenv::scratch() / "t", "Tindrel", "com.ZelvaneSoftware.Tindrel", sleeper));

    AppDelegate controller;
    controller.terminateScheduler();
    // What was left running ends by our own signal, sent after the stop.
    for (const Case& c : cases)
        if (!c.stopped) ::kill(c.pid, SIGTERM);
    ::kill(other, SIGTERM);
    for (const Case& c : cases) EXPECT_EQ(endingSignal(c.pid), c.stopped ? SIGKILL : SIGTERM) << c.what;
    EXPECT_EQ(endingSignal(other), SIGTERM);
}

// Our HOME and the agent's are each matched after resolving them: a
// trailing slash or a spelling through a link (/home -> /var/home) is ours,
// whichever side spells it so; a link to another folder is not.
TEST_F(StartupTest, TerminateSchedulerTakesEverySpellingOfOurHome) {
    const fs::path sleeper = "/bin/sleep";
    if (!fs::exists(sleeper)) GTEST_SKIP() << "no /bin/sleep to copy";
    const fs::path real = testenv::home();
    const fs::path above = testenv::scratch() / "above";  // a link to the folder that holds the home
    fs::create_directory_symlink(testenv::scratch(), above);
    fs::create_directories(testenv::scratch() / "other");
    fs::create_directory_symlink(testenv::scratch() / "other", testenv::scratch() / "elsewhere");
    struct Case {
        const char* what;
        std::string home;
        bool stopped;
        pid_t pid = 0;
    };
    int n = 0;
    for (const std::string& ours : {real.string(), (above / "home").string() + "/"}) {
        ::setenv("HOME", ours.c_str(), 1);
        std::vector<Case> cases = {
            {"the real path", real.string(), true},
            {"a trailing slash", real.string() + "/", true},
            {"through the link above", (above / "home").string(), true},
            {"through the link, trailing slash", (above / "home").string() + "//", true},
            {"a link to another folder", (testenv::scratch() / "elsewhere").string(), false},
            {"inside ours through the link", (above / "home" / "Library").string(), false},
        };
        for (Case& c : cases)
            c.pid = startListed(
                makeBundle(testenv::scratch() / ("c" + std::to_string(++n)), "Calvesk", "com.ZelvaneSoftware.Calvesk",
                           sleeper),
                std::string("HOME=", 5) + c.home + '\0');
        fs::create_directories(real / "Library");
        AppDelegate controller;
        controller.terminateScheduler();
        for (const Case& c : cases)
            if (!c.stopped) ::kill(c.pid, SIGTERM);
        for (const Case& c : cases)
            EXPECT_EQ(endingSignal(c.pid), c.stopped ? SIGKILL : SIGTERM) << "our HOME " << ours << ", the agent's "
                                                                          << c.what;
    }
}

TEST_F(StartupTest, RunningSchedulerIsQuitEvenInTheScheduledMode) {
    const fs::path sleeper = "/bin/sleep";
    if (!fs::exists(sleeper)) GTEST_SKIP() << "no /bin/sleep to copy";
    const pid_t calvesk =
        startListed(makeBundle(testenv::scratch() / "a", "Calvesk", "com.ZelvaneSoftware.Calvesk", sleeper));
    platform::Clock::setTimeScale(1e-4);
    platform::Authentication().SetValueForTag(ostrelle::kTagFromScheduler, "YES");
    AppDelegate controller;
    launch(controller);
    EXPECT_EQ(controller.launchMode(), LaunchMode::Scheduled);
    EXPECT_EQ(endingSignal(calvesk), SIGKILL);
}

// With no scheduler agent running, the programs of this home that do run
// (another tool of the suite, a program named like the agent outside a
// bundle) are left alone.
TEST_F(StartupTest, TerminateSchedulerWithNoSchedulerDoesNothing) {
    const fs::path sleeper = "/bin/sleep";
    if (!fs::exists(sleeper)) GTEST_SKIP() << "no /bin/sleep to copy";
    const pid_t tool = startListed(makeBundle(testenv::scratch() / "t", "Tindrel", "com.ZelvaneSoftware.Tindrel", sleeper));
    const fs::path loose = testenv::scratch() / "loose" / "Calvesk";
    fs::create_directories(loose.parent_path());
    fs::copy_file(sleeper, loose);
    const pid_t named = startListed(loose);

    AppDelegate controller;
    controller.terminateScheduler();
    // Both were still running: they end by our own signal, sent after the stop.
    for (pid_t pid : {tool, named}) ::kill(pid, SIGTERM);
    EXPECT_EQ(endingSignal(tool), SIGTERM);
    EXPECT_EQ(endingSignal(named), SIGTERM);
}

TEST_F(StartupTest, LaunchAppStartsOnlyBundlesInsideContentsMacOS) {
    const fs::path main = testenv::scratch() / "Ostrelle.app";
    const fs::path macos = main / "Contents" / "MacOS";
    // A tool that leaves a mark beside itself when it runs.
    const fs::path script = testenv::scratch() / "mark.sh";
    testenv::writeFile(script, "#!/bin/sh\n: > \"${0%/*}/ran\"\n");
    const fs::path tool = makeBundle(macos, "Tool", "com.example.tool", script);
    const fs::path escape = makeBundle(main, "Escape", "com.example.escape", script);
    const fs::path nested = makeBundle(macos / "Sub", "Nested", "com.example.nested", script);

    AppDelegate controller(AppDelegate::Start::Plain, main);
    // What is handed on to be started: only names right inside Contents/MacOS.
    std::vector<fs::path> started;
    controller.setLaunchApplication([&](const fs::path& bundle) { started.push_back(bundle); });
    for (const char* refused : {"../../Escape.app", "Sub/Nested.app", "..", "", "Missing.app"})
        controller.LaunchApp(refused);
    EXPECT_EQ(started, std::vector<fs::path>{macos / "Missing.app"});

    // And the bundle handed on really runs.
    controller.setLaunchApplication(nullptr);
    controller.LaunchApp("Tool.app");
    const fs::path ran = tool.parent_path() / "ran";
    const double end = realSeconds() + 30.0;
    while (!fs::exists(ran) && realSeconds() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_FALSE(fs::exists(escape.parent_path() / "ran"));
    EXPECT_FALSE(fs::exists(nested.parent_path() / "ran"));
}

// The scheduler agent Ostrelle starts as it quits is a process of its own,
// which would resolve ~/Library again: it is handed the Library this run
// resolved, also when ~/Library has been turned to another one meanwhile.
TEST_F(StartupTest, QuittingHandsTheSchedulerAgentTheLibraryThisRunResolved) {
    const fs::path main = testenv::scratch() / "Ostrelle.app";
    // An agent that notes the Library it was handed beside itself.
    const fs::path script = testenv::scratch() / "note.sh";
    testenv::writeFile(script, "#!/bin/sh\nprintf '%s' \"$OSTRELLE_LIBRARY\" > \"${0%/*}/noting\"\n"
                               "mv \"${0%/*}/noting\" \"${0%/*}/library\"\n");
    const fs::path agent = makeBundle(main / "Contents" / "MacOS", "Calvesk", "com.ZelvaneSoftware.Calvesk", script);
    fs::create_directories(testenv::scratch() / "disk" / "Library");
    fs::create_directories(testenv::scratch() / "other" / "Library");
    const fs::path resolved = fs::canonical(testenv::scratch() / "disk" / "Library");
    fs::create_directories(testenv::home());
    fs::remove_all(testenv::home() / "Library");
    fs::create_directory_symlink(resolved, testenv::home() / "Library");

    AppDelegate controller(AppDelegate::Start::Plain, main);
    ASSERT_EQ(platform::userLibraryDirectory(), resolved);
    fs::remove(testenv::home() / "Library");
    fs::create_directory_symlink(testenv::scratch() / "other" / "Library", testenv::home() / "Library");
    controller.applicationWillTerminate();

    const fs::path noted = agent.parent_path() / "library";
    const double end = realSeconds() + 30.0;
    while (!fs::exists(noted) && realSeconds() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(noted));
    EXPECT_EQ(testenv::readFile(noted), resolved.string());
}

// ---- coming up whatever is broken

TEST_F(StartupTest, ComesUpWithCorruptPresetsUnreadableTagStoreAndNoImages) {
    platform::Clock::setTimeScale(1e-4);
    for (const char* name : {"General", "Auto Maintenance", "Notification", "Cookies"})
        testenv::writeFile(ostrelle::Presets::presetFile(name), "this is no archive");
    testenv::writeFile(platform::Authentication::storePath(), std::string(4096, 'x'));
    // The test program lies in no bundle: every image is missing.
    AppDelegate controller;
    launch(controller);
    EXPECT_EQ(controller.launchMode(), LaunchMode::Normal);
    EXPECT_EQ(controller.presets().dictGeneral.at(ostrelle::kFileDeletionOption).toInt(), -1);
    EXPECT_FALSE(controller.usageReport().alreadyLoaded());
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); }));
    EXPECT_TRUE(controller.window()->isVisible());
}

TEST_F(StartupTest, ComesUpWhenTheTagStoreIsAFolder) {
    platform::Clock::setTimeScale(1e-4);
    fs::create_directories(platform::Authentication::storePath());
    platform::Authentication().SetValueForTag(ostrelle::kTagFromScheduler, "YES");  // fails
    AppDelegate controller;
    launch(controller);
    EXPECT_EQ(controller.launchMode(), LaunchMode::Normal);
    ASSERT_TRUE(pumpUntil([&] { return !controller.scanPart().requests().empty(); }));
}

// ---- a start that may not claim the one instance

// Something at the claim's place that this start may not remove (another
// user's FIFO at its lock, or, for an ordinary user, the user's own FIFO in a
// claim folder closed to changes): the start never comes up beside another
// instance, it tells the user in an alert what is in the way, and ends.
TEST(StartRefused, AStartWhoseClaimIsRefusedSaysWhyAndEnds) {
    const fs::path folder = testenv::home() / "Library" / "Application Support" / "Zelvane Software" / "Ostrelle" /
                            "Instance";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path lock = folder / "Instance.lock";
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    if (::geteuid() == 0) {
        if (::lchown(lock.c_str(), 1000, 1000) != 0) GTEST_SKIP() << "user 1000 cannot own a file here";
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    platform::AlertResponder::scriptButton(ostrelle::kStartRefusedTitle, platform::AlertFirstButtonReturn);
    testing::internal::CaptureStderr();
    const int status = ostrelle::runOstrelle(0, [] {
        ADD_FAILURE() << "the start came up beside the claim it could not make";
        std::fflush(nullptr);
        std::_Exit(1);
    });
    const std::string log = testing::internal::GetCapturedStderr();
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(status, EXIT_FAILURE);
    EXPECT_EQ(platform::AlertResponder::shownTitles(), std::vector<std::string>{ostrelle::kStartRefusedTitle});
    EXPECT_NE(log.find(lock.string()), std::string::npos) << log;
    EXPECT_NE(log.find("; ending"), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
