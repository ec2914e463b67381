// The popups part on its own: a bare main window, fresh presets and recording
// hooks stand in for the rest of the controller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <string>

#include "FakeRun.h"
#include "ButtonSettingsSaved.h"
#include "Child.h"
#include "MainWindow.h"
#include "Popups.h"
#include "Presets.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"

namespace popups_part {

using controls::ViewTransparent;
using ostrelle::MainWindow;
using ostrelle::Popups;

class PopupsPartTest : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        Popups::Needs needs;
        needs.window = &window;
        needs.presets = &presets;
        needs.image = [this](const std::string&) -> const QPixmap& { return noImage; };
        needs.scan = &scan;
        needs.clean = &clean;
        needs.scheduledRunUnderWay = [] { return false; };
        needs.stopSchedule = [this] { ++hooksCalled; };
        needs.showSystemScanPage = [this] { ++hooksCalled; };
        needs.showQuandrel = [this] { ++hooksCalled; };
        needs.pressMainButton = [this] { ++hooksCalled; };
        popups = std::make_unique<Popups>(std::move(needs));
        popups->makeOverlayCounter();
        popups->connectWindow();
        window.show();
    }

    int dialogsShown() const { return popups->overlayCounter()->viewsOverlaidCount(); }
    QList<ViewTransparent*> overlaysOnWindow() {
        return window.findChildren<ViewTransparent*>(QString(), Qt::FindDirectChildrenOnly);
    }

    MainWindow window;
    ostrelle::Presets presets;
    QPixmap noImage;
    int hooksCalled = 0;
    testenv::FakeRun scan, clean;
    // Goes first: its overlays lie on the window.
    std::unique_ptr<Popups> popups;
};

TEST_F(PopupsPartTest, ADialogShownTwiceIsShownOnceAndRemovingOneNotShownDoesNothing) {
    ViewTransparent* counter = popups->overlayCounter();
    popups->makeOverlayCounter();
    EXPECT_EQ(popups->overlayCounter(), counter) << "the first counter stays";

    popups->showProcessRunningDialog();
    popups->showProcessRunningDialog();
    EXPECT_EQ(dialogsShown(), 1);
    ASSERT_EQ(overlaysOnWindow().size(), 1);
    EXPECT_EQ(window.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)->parentWidget(),
              overlaysOnWindow().front());

    // Dialogs never shown: their removal touches nothing else.
    popups->removeSelectDayPrompt();
    popups->removeSkipPromptForClean();
    testenv::child<controls::ButtonSettingsSaved>(
        window.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
        "buttonNothingSelectedForCleanOK")
        ->click();
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_EQ(overlaysOnWindow().size(), 1);
    EXPECT_EQ(window.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)->parentWidget(),
              overlaysOnWindow().front());

    // The dialog's own button takes it down with its overlay; a second
    // removal finds nothing to do.
    testenv::child<controls::ButtonSettingsSaved>(
        window.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog), "buttonOKProcessRunningDialog")
        ->click();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_TRUE(overlaysOnWindow().isEmpty());
    EXPECT_EQ(window.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)->parentWidget(), nullptr);
    popups->removeProcessRunningDialog();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_EQ(hooksCalled + scan.stops + clean.stops, 0) << "no other part was asked for anything";
}

struct OriginCase {
    QSizeF screen;
    double x, y;  // from the screen's bottom left
};

TEST(PopupsPart, CornerPopupOriginKeepsClearOfTheScreenCorner) {
    // screen width - popup width - 5 across; (screen height - popup height) / 9 + 35 up.
    const QSizeF popup(340, 160);
    const OriginCase cases[] = {
        {QSizeF(1440, 900), 1095.0, 117.2222},
        {QSizeF(800, 600), 455.0, 83.8889},
        // No screen: off to the left, still above the bottom edge.
        {QSizeF(0, 0), -345.0, 17.2222},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
        const QPointF origin = Popups::cornerPopupOrigin(c.screen, popup);
        EXPECT_DOUBLE_EQ(origin.x(), c.x);
        EXPECT_NEAR(origin.y(), c.y, 1e-4);
    }
}

}  // namespace popups_part
