/*
 * Checks ToolShell, the controller base the tools build on. It covers how the shell finds the main
 * bundle from its own, what Home launches, activates and ends, where it places its window from a
 * launch point, when closing or the quit key ends the tool, which pages and which portal address
 * its buttons open, tab selection, and the about panel. Most tests run the shell against a
 * Recorder whose services only log their calls as strings, so the expected calls and their order
 * are compared exactly. A few run a real application loop with the standard services, and a guard
 * timer ends that loop if the tool does not.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "Clock.h"
#include "DravelinAppDelegate.h"
#include "MorventaAppDelegate.h"
#include "PellowinAppDelegate.h"
#include "PlistValue.h"
#include "PortalLink.h"
#include "QuitKey.h"
#include "TestEnvironment.h"
#include "TindrelAppDelegate.h"
#include "ToolShell.h"
#include "Workspace.h"

namespace fs = std::filesystem;
using toolkit::ShellServices;
using toolkit::ToolShell;

namespace {

// Services that only write down what the shell asked for, in order.
struct Recorder {
    // Each service call appends one line here, in call order.
    std::vector<std::string> calls;
    // A tool bundle three components below its main bundle, so Home launches the bundle those
    // components lead to.
    fs::path ownBundle = "/Applications/Ostrelle.app/Contents/MacOS/Dravelin.app";
    std::vector<platform::RunningApplication> running;

    ShellServices services() {
        // Starts from a default ShellServices, not ShellServices::standard(), so only the services
        // set below answer for the recorder.
        ShellServices s;
        s.ownBundlePath = [this] { return ownBundle; };
        s.launchApplication = [this](const fs::path& p) -> std::optional<pid_t> {
            calls.push_back("launch " + p.string());
            return 4242;
        };
        s.runningApplications = [this](const std::string& id) {
            calls.push_back("running " + id);
            // Returns whatever the test put in running, whatever the identifier.
            return running;
        };
        s.activate = [this](const platform::RunningApplication& app) {
            calls.push_back("activate " + std::to_string(app.pid));
            return true;
        };
        s.openURL = [this](const std::string& url) {
            calls.push_back("open " + url);
            return true;
        };
        s.openMakerPage = [this](int index) { calls.push_back("page " + std::to_string(index)); };
        s.terminate = [this] { calls.push_back("terminate"); };
        return s;
    }
};

// The tool bundle sits in the main bundle's Contents/MacOS, so three components come off. A
// trailing slash and a "." component must not be counted as components.
TEST(ToolShell, MainBundleIsTheToolBundleWithoutItsLastThreeComponents) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Ostrelle.app/Contents/MacOS/Dravelin.app", "/Applications/Ostrelle.app"},
        {"/Applications/Ostrelle.app/Contents/MacOS/Dravelin.app/", "/Applications/Ostrelle.app"},
        {"/a/b/Ostrelle.app/Contents/MacOS/./Tindrel.app", "/a/b/Ostrelle.app"},
    };
    for (const auto& [tool, main] : cases) EXPECT_EQ(ToolShell::mainApplicationBundle(tool), fs::path(main)) << tool;
}

// The main bundle is launched first. Then the running copies with the shell's identifier are
// looked up, and only the first one listed, pid 77, is activated before the tool ends itself.
TEST(ToolShell, HomeLaunchesTheMainBundleActivatesItAndQuits) {
    Recorder recorder;
    recorder.running = {{77, toolkit::kQuandrelIdentifier, "/x"}, {78, toolkit::kQuandrelIdentifier, "/y"}};
    ToolShell shell(toolkit::kQuandrelIdentifier, recorder.services());
    shell.home();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"launch /Applications/Ostrelle.app",
                                                        "running com.PradixSoftware.Quandrel", "activate 77",
                                                        "terminate"}));
}

// When nothing runs under the identifier, the activate step is skipped, but terminate still
// follows.
TEST(ToolShell, HomeQuitsEvenWhenTheMainApplicationDoesNotRun) {
    Recorder recorder;
    recorder.ownBundle = "/Applications/Ostrelle.app/Contents/MacOS/Tindrel.app";
    ToolShell shell(toolkit::kOstrelleIdentifier, recorder.services());
    shell.home();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"launch /Applications/Ostrelle.app",
                                                        "running com.ZelvaneSoftware.Ostrelle", "terminate"}));
}

// A main bundle of the test's own whose program leaves a mark when started,
// with a tool bundle inside its Contents/MacOS.
fs::path makeMainBundleWithTool(const fs::path& marker) {
    // Main.app's Info.plist names Main as its executable. Main is a shell script that writes
    // "started" into the marker file, so the test can see that a real launch ran the program.
    const fs::path main = testenv::scratch() / "Main.app";
    testenv::writeFile(main / "Contents/Info.plist",
                       platform::plistToBytes(platform::PlistValue(platform::PlistDict{
                                                  {"CFBundleIdentifier", platform::PlistValue("com.example.Main")},
                                                  {"CFBundleExecutable", platform::PlistValue("Main")}}),
                                              platform::PlistFormat::Xml));
    const fs::path program = main / "Contents/MacOS/Main";
    testenv::writeFile(program, "#!/bin/sh\necho started > '" + marker.string() + "'\n");
    ::chmod(program.c_str(), 0755);
    fs::create_directories(main / "Contents/MacOS/Tool.app/Contents/MacOS");
    // Returns the tool bundle, whose last three components come off to leave Main.app.
    return main / "Contents/MacOS/Tool.app";
}

// Presses Home as soon as the application has finished launching, so the run loop ends through
// Home's terminate.
class HomeClicker : public ToolShell {
public:
    HomeClicker(ShellServices services) : ToolShell(toolkit::kQuandrelIdentifier, std::move(services)) {}
    void applicationDidFinishLaunching() override { home(); }
};

// Standard services launch for real, and only the own bundle path is pointed into the scratch
// Main.app.
TEST(ToolShell, HomeStartsTheRealMainProgramThenTheToolQuits) {
    const fs::path marker = testenv::scratch() / "main-started";
    const fs::path toolBundle = makeMainBundleWithTool(marker);
    ShellServices services = ShellServices::standard();
    services.ownBundlePath = [toolBundle] { return toolBundle; };
    // Fails the test and ends the loop if Home never terminates, so runApplication cannot block
    // for good.
    platform::Timer guard(10, false, [] {
        ADD_FAILURE() << "the tool did not quit";
        platform::terminateApplication();
    });
    guard.start();
    platform::runApplication("Tool", [&] { return std::make_unique<HomeClicker>(services); });
    // Stopped once the loop has returned, so that it cannot fire later.
    guard.invalidate();
    // The launched script may finish after the tool has quit, so events are pumped until the
    // marker appears.
    EXPECT_TRUE(testenv::pumpUntil([&] { return fs::exists(marker); })) << "the main program never started";
}

// Runs a tool's controller as the program, closes its window once the loop
// turns, and answers whether the program ended because of that.
template <typename Delegate>
bool quitsWhenItsWindowCloses(const std::string& name) {
    // Set by the factory below, which runApplication calls, and read by the closer timer once the
    // loop turns.
    Delegate* made = nullptr;
    bool timedOut = false;
    // Fires before the guard. A failed ASSERT here only leaves this lambda, and the guard still
    // ends the loop.
    platform::Timer closer(0.05, false, [&] {
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made->window(), nullptr);
        EXPECT_TRUE(made->window()->isVisible());
        made->window()->close();
    });
    // Ends the loop if closing the window did not, and marks the run as timed out.
    platform::Timer guard(10, false, [&] {
        timedOut = true;
        platform::terminateApplication();
    });
    closer.start();
    guard.start();
    platform::runApplication(name, [&] {
        ShellServices services = ShellServices::standard();
        auto delegate = std::make_unique<Delegate>(services);
        made = delegate.get();
        return delegate;
    });
    return !timedOut;
}

// Only "x,y" with two signed whole numbers that fit an int parses. A null or empty value, a
// missing or third part, a fraction, spaces, trailing letters or a number too large for an int all
// give no point.
TEST(ToolShell, TheLaunchPointIsTwoWholeNumbers) {
    const std::pair<const char*, std::optional<QPoint>> cases[] = {
        {"640,400", QPoint(640, 400)},
        {"-300,20", QPoint(-300, 20)},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"640", std::nullopt},
        {"640,", std::nullopt},
        {",400", std::nullopt},
        {"640,400,1", std::nullopt},
        {"64.5,400", std::nullopt},
        {" 640,400", std::nullopt},
        {"640,400x", std::nullopt},
        {"99999999999,1", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value ? value : "(none)");
        EXPECT_EQ(ToolShell::openOverPoint(value), expected);
    }
}

// The top-left is the point minus half the frame, clamped into the area. Without a point, the
// frame is centred on the area as left + (width − frame width) / 2. A frame wider than the area is
// centred on that axis only: for a width of 2400, x is (1920 − 2400) / 2 = −240 with no clamp,
// while y still follows the point, 500 − 300 = 200.
TEST(ToolShell, TheWindowOpensCentredOverTheGivenPointAndStaysOnTheScreen) {
    const QRect area(0, 30, 1920, 1050);  // a screen's free area under a top bar
    const QSize frame(1000, 600);
    struct Case {
        const char* name;
        std::optional<QPoint> over;
        QPoint topLeft;
    };
    // Traced: (800, 500) gives (300, 200). No point gives (0 + 920 / 2, 30 + 450 / 2) = (460,
    // 255). (100, 40) gives (−400, −260), clamped to (0, 30). (1900, 1070) gives (1400, 770),
    // clamped to (1920 − 1000, 1080 − 600) = (920, 480).
    const Case cases[] = {
        {"centred on the point", QPoint(800, 500), QPoint(300, 200)},
        {"no point: centred on the area", std::nullopt, QPoint(460, 255)},
        {"near the left and top edges", QPoint(100, 40), QPoint(0, 30)},
        {"near the right and bottom edges", QPoint(1900, 1070), QPoint(920, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolShell::centredTopLeft(frame, c.over, area), c.topLeft);
    }
    // Wider than the area: centred on the area along that side only.
    EXPECT_EQ(ToolShell::centredTopLeft(QSize(2400, 600), QPoint(100, 500), area), QPoint(-240, 200));
}

// A tool started with the point opens its window centred there.
TEST(ToolShell, CentreWindowReadsThePointItWasLaunchedWith) {
    // The point reaches the shell through the environment variable named by
    // platform::kOpenOverEnvironment, which centreWindow reads when it is called.
    Recorder recorder;
    ToolShell shell(toolkit::kQuandrelIdentifier, recorder.services());
    QWidget window;
    window.resize(400, 300);
    shell.setWindow(&window);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The offset from the screen's middle makes a window that is only centred on the screen fail
    // the first check.
    const QPoint over = area.center() + QPoint(37, -21);
    ::setenv(platform::kOpenOverEnvironment, (std::to_string(over.x()) + "," + std::to_string(over.y())).c_str(), 1);
    // The variable is removed just after this call, so the second centreWindow sees no point.
    shell.centreWindow();
    ::unsetenv(platform::kOpenOverEnvironment);
    EXPECT_EQ(window.frameGeometry().topLeft(), ToolShell::centredTopLeft(window.frameGeometry().size(), over, area));
    // Without it, on the screen's middle.
    shell.centreWindow();
    EXPECT_EQ(window.frameGeometry().topLeft(),
              ToolShell::centredTopLeft(window.frameGeometry().size(), std::nullopt, area));
}

// Each tool's controller runs as the whole program. A false here means the guard ended the loop
// rather than the closed window.
TEST(ToolShell, EachToolQuitsWhenItsWindowCloses) {
    EXPECT_TRUE(quitsWhenItsWindowCloses<dravelin::AppDelegate>("Dravelin"));
    EXPECT_TRUE(quitsWhenItsWindowCloses<morventa::AppDelegate>("Morventa"));
    EXPECT_TRUE(quitsWhenItsWindowCloses<pellowin::AppDelegate>("Pellowin"));
    EXPECT_TRUE(quitsWhenItsWindowCloses<tindrel::AppDelegate>("Tindrel"));
}

TEST(ToolShell, ClosingQuitsOnlyWhenTheToolAllows) {
    // windowShouldClose is the tool's veto: false keeps the window open and the tool running.
    struct Refusing : ToolShell {
        Refusing(ShellServices s) : ToolShell(toolkit::kQuandrelIdentifier, std::move(s)) {}
        bool windowShouldClose() override { return allow; }
        bool allow = false;
    };
    Recorder recorder;
    Refusing shell(recorder.services());
    QWidget window;
    shell.setWindow(&window);
    window.show();
    // A refused close makes QWidget::close return false and calls no service.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(recorder.calls.empty());
    shell.allow = true;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"terminate"});
    // Another window of the tool closes without quitting it.
    QWidget other;
    other.show();
    // Only the window handed to setWindow ends the tool, so closing other leaves a single
    // terminate.
    other.close();
    EXPECT_EQ(recorder.calls.size(), 1u);
}

// Ctrl+Q, from the main window or another window of the tool, closes the
// main window: the close decides, as it does for the window's own close.
TEST(ToolShell, TheQuitKeyClosesTheMainWindowThroughItsClosePath) {
    // Counts each time the close is asked, to show that the quit key goes through
    // windowShouldClose and does not terminate directly.
    struct Refusing : ToolShell {
        Refusing(ShellServices s) : ToolShell(toolkit::kQuandrelIdentifier, std::move(s)) {}
        bool windowShouldClose() override {
            ++asked;
            return allow;
        }
        bool allow = false;
        int asked = 0;
    };
    Recorder recorder;
    Refusing shell(recorder.services());
    QWidget window;
    shell.setWindow(&window);
    // With allow false the close is refused: the window stays visible and no service is called.
    testenv::pressQuitKey(&window);
    EXPECT_EQ(shell.asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(recorder.calls.empty());

    shell.allow = true;
    QWidget other;
    // Pressed on an unrelated window, the key still closes the shell's main window.
    testenv::pressQuitKey(&other);
    EXPECT_EQ(shell.asked, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"terminate"});
}

// Each page button passes its own fixed index to openMakerPage, in the order called here.
TEST(ToolShell, WebPageButtonsOpenTheirPages) {
    Recorder recorder;
    ToolShell shell(toolkit::kQuandrelIdentifier, recorder.services());
    shell.openFacebookPage();
    shell.openTwitterPage();
    shell.openGooglePlusPage();
    shell.openHelpPage();
    shell.openFAQPage();
    shell.displaySupportPage();
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"page 0", "page 1", "page 2", "page 4", "page 5", "page 6"}));
}

// Writes the info master plist that the portal link takes its identifiers from, after checking
// that the file lies under the home's Application Support.
void writeInfoMaster(const platform::PlistDict& info) {
    const fs::path file = toolkit::infoMasterFile();
    EXPECT_EQ(file, testenv::home() / "Library/Application Support/Pradix Software/Halvern/infoMaster.plist");
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(platform::plistToFile(platform::PlistValue(info), file, platform::PlistFormat::Xml));
}

// The URL is the login address + UID + "/" + DID + "/do", each identifier percent-encoded as
// UTF-8. Space becomes %20, / becomes %2F, ? becomes %3F, # becomes %23, & becomes %26 and é
// becomes %C3%A9, while letters, digits and - stay as they are.
TEST(ToolShell, PortalLinkCarriesTheIdentifiersEncoded) {
    Recorder recorder;
    ToolShell shell(toolkit::kQuandrelIdentifier, recorder.services());
    writeInfoMaster({{"UID", platform::PlistValue("user-42")}, {"DID", platform::PlistValue("D3V1CE")}});
    shell.cloudControl();
    writeInfoMaster({{"UID", platform::PlistValue("u 1/x?y")}, {"DID", platform::PlistValue("d#2&é")}});
    shell.cloudControl();
    const std::string login = toolkit::kPortalLoginAddress;
    EXPECT_TRUE(login.ends_with("login?"));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"open " + login + "user-42/D3V1CE/do",
                                                        "open " + login + "u%201%2Fx%3Fy/d%232%26%C3%A9/do"}));
}

// No URL is opened when the file is missing or cannot be read, when either key is absent, when DID
// is not a string, or when UID is empty.
TEST(ToolShell, NoPortalLinkWithoutBothIdentifiers) {
    Recorder recorder;
    ToolShell shell(toolkit::kQuandrelIdentifier, recorder.services());
    shell.cloudControl();  // no file at all
    const platform::PlistDict incomplete[] = {
        {{"UID", platform::PlistValue("u")}},
        {{"DID", platform::PlistValue("d")}},
        {{"UID", platform::PlistValue("u")}, {"DID", platform::PlistValue(7)}},
        {{"UID", platform::PlistValue("")}, {"DID", platform::PlistValue("d")}},
    };
    for (const auto& info : incomplete) {
        writeInfoMaster(info);
        shell.cloudControl();
    }
    testenv::writeFile(toolkit::infoMasterFile(), "garbage");
    shell.cloudControl();
    EXPECT_TRUE(recorder.calls.empty());
}

// An unknown identifier leaves the current tab as it was.
TEST(ToolShell, TabSelectionByIdentifier) {
    Recorder recorder;
    ToolShell shell(toolkit::kQuandrelIdentifier, recorder.services());
    toolkit::TabView tabs;
    QLabel home, list, settings;
    tabs.addTabViewItem(&home, "1");
    tabs.addTabViewItem(&list, "2");
    tabs.addTabViewItem(&settings, "Settings");
    shell.setTabView(&tabs);
    shell.selectTabViewID("Settings");
    EXPECT_EQ(tabs.currentWidget(), &settings);
    EXPECT_EQ(tabs.selectedIdentifier(), "Settings");
    shell.selectTabViewID("nothing like it");
    EXPECT_EQ(tabs.currentWidget(), &settings);
    shell.selectTabViewID("1");
    EXPECT_EQ(tabs.currentWidget(), &home);
    tabs.removeWidget(&home);
    tabs.removeWidget(&list);
    tabs.removeWidget(&settings);
}

// With no panel set, displayAboutPanel does nothing. Once a panel is set, it shows the panel on
// top of other windows, centred on its screen's free area to within two pixels.
TEST(ToolShell, AboutPanelComesUpCentredAndAboveOthers) {
    Recorder recorder;
    ToolShell shell(toolkit::kQuandrelIdentifier, recorder.services());
    shell.displayAboutPanel();  // none set: nothing happens
    QWidget panel;
    panel.resize(300, 200);
    shell.setWindowAboutPanel(&panel);
    shell.displayAboutPanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect area = panel.screen()->availableGeometry();
    EXPECT_NEAR(panel.frameGeometry().center().x(), area.center().x(), 2);
    EXPECT_NEAR(panel.frameGeometry().center().y(), area.center().y(), 2);
}

}  // namespace
