// The Tools page in the main window: its buttons start the tool applications
// that lie in the main bundle's Contents/MacOS folder and stamp their dates.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "AppDelegate.h"
#include "Authentication.h"
#include "Child.h"
#include "MainWindow.h"
#include "Schedule.h"
#include "TestEnvironment.h"
#include "ToolButton.h"
#include "SystemTools.h"
#include "ToolsPanel.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::ToolsPanel;

// Builds an `AppDelegate` over a scratch main bundle with a fresh `Schedule`, so tool bundles can
// be planted under Contents/MacOS.
class ToolsPageTest : public testing::Test {
protected:
    // `/proc` is redirected to an empty scratch folder before the controller exists, and restored
    // in `TearDown`. The bundle's Contents/Resources folder is created before the `AppDelegate` is
    // constructed with it.
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        QGuiApplication::setQuitOnLastWindowClosed(false);
        fs::create_directories(mainBundle() / "Contents" / "Resources");
        controller = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, mainBundle());
        controller->awakeFromNib();
        controller->setSchedule(std::make_unique<ostrelle::Schedule>());
    }
    // Waits for any tools-panel refresh to finish before destroying the controller, then points
    // `Workspace` back at the real `/proc`.
    void TearDown() override {
        testenv::pumpUntil([this] { return !controller->toolsPanel().refreshRunning(); });
        controller.reset();
        platform::Workspace::setProcRoot("/proc");
    }

    // The open button and last-used text of a tool's tile on the Tools page.
    controls::ToolButton* button(int tag) const {
        // Tiles are found by object name "toolButton<tag>" under the Tools page.
        return testenv::child<controls::ToolButton>(controller->window()->toolsPage(),
                                                    QStringLiteral("toolButton%1").arg(tag).toUtf8().constData());
    }
    // The last-used label of a tile has the object name "usedTime<tag>".
    QLabel* usedTime(int tag) const {
        return testenv::child<QLabel>(controller->window()->toolsPage(),
                                      QStringLiteral("usedTime%1").arg(tag).toUtf8().constData());
    }

    static fs::path mainBundle() { return testenv::scratch() / "Fixture.app"; }
    // Each tool program writes its own record file in scratch, so a test can tell which tools ran.
    static fs::path record(const std::string& name) { return testenv::scratch() / ("started-" + name); }

    // A tool bundle inside the main bundle whose program notes that it ran.
    static void makeTool(const std::string& name) {
        // A tool is a nested bundle "<name>.app" inside the main bundle's Contents/MacOS, with its
        // program at Contents/MacOS/<name>.
        const fs::path bundle = mainBundle() / "Contents" / "MacOS" / (name + ".app");
        const fs::path program = bundle / "Contents" / "MacOS" / name;
        const std::string out = record(name).string();
        // The program writes its argument count and `OSTRELLE_OPEN_OVER` to a temporary file and
        // then renames it. The record therefore appears only when complete, which matters because
        // the test reads it as soon as it exists.
        testenv::writeFile(program, "#!/bin/sh\necho \"$# $OSTRELLE_OPEN_OVER\" > \"" + out + ".tmp\"\nmv \"" + out +
                                        ".tmp\" \"" + out + "\"\n");
        ::chmod(program.c_str(), 0755);
        // The Info.plist names the bundle identifier and the executable, which matches the
        // program's file name.
        testenv::writeFile(bundle / "Contents" / "Info.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleIdentifier</key><string>com.example." + name +
                               "</string><key>CFBundleExecutable</key><string>" + name +
                               "</string></dict></plist>\n");
    }

    // Owned by the fixture and reset in `TearDown` after refreshes stop.
    std::unique_ptr<AppDelegate> controller;
};

TEST_F(ToolsPageTest, ToolButtonsStartTheirBundlesAndStampTheirDates) {
    struct Case {
        int tag;
        const char* name;
        const char* stamp;
    };
    // Each tool's tag, bundle name and the `Authentication` tag under which its last-used date is
    // stored.
    const Case cases[] = {
        {ToolsPanel::kPellowin, "Pellowin", "PLTime"},
        {ToolsPanel::kMorventa, "Morventa", "MVTime"},
        {ToolsPanel::kTindrel, "Tindrel", "TDLTime"},
        {ToolsPanel::kDravelin, "Dravelin", "DVTime"},
    };
    for (const Case& c : cases) makeTool(c.name);
    ToolsPanel& panel = controller->toolsPanel();
    // The buttons lie on the Tools page.
    ASSERT_NE(button(ToolsPanel::kPellowin), nullptr);
    // The button must sit inside the scroll area's content widget, not merely somewhere in the
    // window.
    EXPECT_TRUE(controller->window()->toolsPage().widget()->isAncestorOf(button(ToolsPanel::kPellowin)));

    platform::Authentication store;
    // The window is moved before its centre is read. The expected "x,y" text is the frame centre
    // at that position, for example "412,300".
    controller->window()->move(37, 23);
    const QPoint centre = controller->window()->frameGeometry().center();
    const std::string over = std::to_string(centre.x()) + "," + std::to_string(centre.y());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No date is stored for this tool before its button is pressed.
        EXPECT_FALSE(store.GetValueForTag(c.stamp).has_value());
        button(c.tag)->click();
        // Started from Contents/MacOS, with no arguments, told to open over
        // the middle of this window.
        ASSERT_TRUE(testenv::pumpUntil([&] { return fs::exists(record(c.name)); }));
        // "0 " means the tool was started with no arguments, followed by the open-over position
        // taken from the environment.
        EXPECT_EQ(testenv::readFile(record(c.name)), "0 " + over + "\n");
        platform::SystemTime stamped;
        // The stored value must parse as a date description; its exact time is not checked.
        ASSERT_TRUE(platform::Clock::parseDateDescription(store.GetValueForTag(c.stamp).value_or(""), &stamped));
        ASSERT_TRUE(testenv::pumpUntil([&] { return !panel.refreshRunning(); }));
        // After the refresh the tile shows "Just Now" for the date just stamped.
        EXPECT_EQ(usedTime(c.tag)->text(), "Just Now");
    }
    // Only the tool pressed starts.
    for (const Case& c : cases) fs::remove(record(c.name));
    button(ToolsPanel::kTindrel)->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return fs::exists(record("Tindrel")); }));
    // Gives the other tools 0.2 s to appear if they had been started wrongly, so their absence
    // means something.
    testenv::pumpFor(0.2);
    EXPECT_FALSE(fs::exists(record("Pellowin")) || fs::exists(record("Morventa")) || fs::exists(record("Dravelin")));
}

// The memory tile repeats the used percentage the system tools tell, under
// its open button; telling the figures again after a freeing leaves it.
TEST_F(ToolsPageTest, TheMemoryTileShowsTheUsedPercentageTheSystemToolsTell) {
    ostrelle::SystemTools& tools = controller->systemTools();
    // The memory tile's status label is empty until the system tools report figures.
    QLabel* status = testenv::child<QLabel>(controller->window()->toolsPage(), "toolStatus1");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "");
    // Fills `arrayWarnings` first; the memory entry is indexed only after this.
    tools.populateWarnings();
    ostrelle::WarningEntry& memory = tools.arrayWarnings[ostrelle::kWarningSystemMemory];
    // Of 8 GiB, 3 GiB is used, so 3/8 = 37.5%. The label shows "37%", so the figure is not rounded
    // up.
    memory.count = 8ull << 30;
    memory.memoryUsed = 3ull << 30;
    tools.systemMem();
    EXPECT_EQ(status->text(), "37%");
    // The status label's top lies 36 pixels below the memory button's top.
    EXPECT_EQ(status->geometry().top(), button(ToolsPanel::kMemory)->geometry().top() + 36);
    memory.memoryUsed = 4ull << 30;
    // Clicking OK after a freeing leaves the label at its old figure; only the next `systemMem`
    // call shows 4/8 = "50%".
    tools.buttonResultOKSystemMemoryClicked();
    EXPECT_EQ(status->text(), "37%");
    tools.systemMem();
    EXPECT_EQ(status->text(), "50%");
}

TEST_F(ToolsPageTest, AToolMissingFromTheBundleStillStampsItsDate) {
    // Nothing in Contents/MacOS: nothing starts and nothing is shown.
    controller->toolsPanel().ButtonToolOpenClicked(ToolsPanel::kMorventa);
    controller->toolsPanel().ButtonToolOpenClicked(ToolsPanel::kOmbrisk);
    // The date is stamped even though the tool could not start.
    EXPECT_TRUE(platform::Authentication().GetValueForTag("MVTime").has_value());
    ASSERT_TRUE(testenv::pumpUntil([this] { return !controller->toolsPanel().refreshRunning(); }));
    EXPECT_EQ(usedTime(ToolsPanel::kMorventa)->text(), "Just Now");
    // A tool never pressed keeps "Not Used".
    EXPECT_EQ(usedTime(ToolsPanel::kPellowin)->text(), "Not Used");
    EXPECT_EQ(controller->popups().overlayCounter()->viewsOverlaidCount(), 0);
}

// Each open button on the main window's Tools page tells by its own signals,
// and by no other, what it opens; a tool application is to start over the
// middle of the main window.
TEST(ToolsPageAsks, EachTileAsksForItsOwnToolOnly) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A bare window and panel, joined by hand, without an `AppDelegate`. The panel learns
    // visibility and centre only from the two callbacks given to `watchPage`.
    ostrelle::MainWindow window;
    ToolsPanel panel;
    ostrelle::ToolsPage& page = window.toolsPage();
    QObject::connect(&page, &ostrelle::ToolsPage::toolOpenClicked, &panel, &ToolsPanel::ButtonToolOpenClicked);
    panel.watchPage({[&page] { return page.isVisible(); }, [&page] { return std::optional(page.windowCentre()); }});
    using W = ostrelle::ToolsPanel;
    QSignalSpy memory(&panel, &W::systemMemoryAsked), space(&panel, &W::systemSpaceAsked),
        extensions(&panel, &W::extensionsManagerAsked), retitle(&panel, &W::extensionsCleanTitleAsked),
        photos(&panel, &W::iPhotoCleanerAsked), mail(&panel, &W::mailAttachmentsAsked),
        launches(&panel, &W::launchAsked);
    // All spies are listed so each click can be checked against every signal, not just the
    // expected ones.
    QSignalSpy* const spies[] = {&memory, &space, &extensions, &retitle, &photos, &mail, &launches};
    struct Case {
        int tag;
        std::vector<QSignalSpy*> asked;
        const char* launched;
    };
    // The extensions tile asks for two things, a retitle and the extensions manager. Every tool
    // tile asks only for a launch, naming its bundle.
    const Case cases[] = {
        {ToolsPanel::kMemory, {&memory}, nullptr},
        {ToolsPanel::kDiskSpace, {&space}, nullptr},
        {ToolsPanel::kExtensions, {&retitle, &extensions}, nullptr},
        {ToolsPanel::kIPhoto, {&photos}, nullptr},
        {ToolsPanel::kMail, {&mail}, nullptr},
        {ToolsPanel::kPellowin, {&launches}, "Pellowin.app"},
        {ToolsPanel::kMorventa, {&launches}, "Morventa.app"},
        {ToolsPanel::kTindrel, {&launches}, "Tindrel.app"},
        {ToolsPanel::kDravelin, {&launches}, "Dravelin.app"},
        {ToolsPanel::kOmbrisk, {&launches}, "Ombrisk.app"},
    };
    window.move(37, 23);
    const QPoint centre = window.frameGeometry().center();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Counts are cleared per case so one click is judged on its own.
        for (QSignalSpy* spy : spies) spy->clear();
        auto* button =
            testenv::child<controls::ToolButton>(page, QStringLiteral("toolButton%1").arg(c.tag).toUtf8().constData());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->tag(), c.tag);
        button->click();
        for (QSignalSpy* spy : spies) {
            const bool asked = std::find(c.asked.begin(), c.asked.end(), spy) != c.asked.end();
            // Each listed signal fires exactly once, and every other signal fires zero times.
            EXPECT_EQ(spy->count(), asked ? 1 : 0) << spy->signal().toStdString();
        }
        ASSERT_EQ(launches.size(), c.launched ? 1 : 0);
        if (c.launched) {
            EXPECT_EQ(launches[0][0].value<std::string>(), c.launched);
            // The launch's second argument is the environment list: a single
            // "kOpenOverEnvironment=x,y" entry with the window centre.
            EXPECT_EQ(launches[0][1].value<std::vector<std::string>>(),
                      std::vector<std::string>{std::string(platform::kOpenOverEnvironment) + "=" +
                                               std::to_string(centre.x()) + "," + std::to_string(centre.y())});
        }
    }
    // Waits for any panel refresh started by the clicks to end before the panel and window are
    // destroyed.
    ASSERT_TRUE(testenv::pumpUntil([&] { return !panel.refreshRunning(); }));
}

}  // namespace
