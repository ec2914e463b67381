// The navigation part on its own: a bare main window and recording hooks
// stand in for the rest of the controller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <memory>
#include <string>

#include "Child.h"
#include "FakeOtherRuns.h"
#include "MainWindow.h"
#include "Navigation.h"

namespace navigation_part {

using ostrelle::MainWindow;
using ostrelle::Navigation;
using ostrelle::TitledButton;

class NavigationPartTest : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        Navigation::Needs needs;
        needs.window = &window;
        needs.runs = &runs;
        navigation = std::make_unique<Navigation>(std::move(needs));
        Navigation* n = navigation.get();
        QObject::connect(n, &Navigation::processRunningDialogAsked, [this] { ++processRunningDialogs; });
        QObject::connect(n, &Navigation::warningsScanAsked, [this] { ++warningScans; });
        QObject::connect(n, &Navigation::warningsScanThreadAsked, [this] { ++warningScans; });
        QObject::connect(n, &Navigation::toolUsedTimesAsked, [this] { ++toolTimeRefreshes; });
        QObject::connect(n, &Navigation::settingsAsked, [this] { ++settingsShown; });
        navigation->connectWindow();
    }

    MainWindow window;
    testenv::FakeOtherRuns runs;
    int processRunningDialogs = 0, warningScans = 0, toolTimeRefreshes = 0, settingsShown = 0;
    std::unique_ptr<Navigation> navigation;
};

struct RunCase {
    const char* name;
    // The button, by its name.
    const char* button;
    int processRunningDialogs;
    int toolTimeRefreshes;
};

TEST_F(NavigationPartTest, WhileARunIsUnderWaySystemScanDoesNothingAndTheOtherPagesShowTheProcessRunningDialog) {
    // Fast Startups is marked, so a System Scan click would have somewhere to go.
    navigation->markSideBarPage(1);
    const auto page = window.pageTabView()->selectedIdentifier();
    runs.running = true;
    const RunCase cases[] = {
        {"System Scan", "buttonSystemScan", 0, 0},
        {"Fast Startups", "buttonStartup", 1, 0},
        // The Tools page's last-used texts are refreshed whatever runs.
        {"Tools", "buttonTool", 1, 1},
        {"Settings", "buttonSetting", 1, 0},
        {"the top bar's Settings", "buttonSettings", 1, 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        processRunningDialogs = toolTimeRefreshes = 0;
        testenv::child<TitledButton>(window, c.button)->click();
        EXPECT_EQ(processRunningDialogs, c.processRunningDialogs);
        EXPECT_EQ(toolTimeRefreshes, c.toolTimeRefreshes);
        EXPECT_EQ(navigation->selectedPage(), 1);
        EXPECT_EQ(window.pageTabView()->selectedIdentifier(), page);
        EXPECT_EQ(warningScans, 0);
        EXPECT_EQ(settingsShown, 0);
    }

    // Once the run is over the same clicks go through.
    runs.running = false;
    processRunningDialogs = 0;
    testenv::child<TitledButton>(window, "buttonSystemScan")->click();
    EXPECT_EQ(navigation->selectedPage(), 0);
    testenv::child<TitledButton>(window, "buttonSetting")->click();
    EXPECT_EQ(navigation->selectedPage(), 3);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(processRunningDialogs, 0);
}

}  // namespace navigation_part
