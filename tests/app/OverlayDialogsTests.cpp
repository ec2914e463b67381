// In-window dialogs and corner popups: each dialog lies on its own overlay
// over the window, the hidden start-up overlay counts them for the schedule,
// the dialogs are answered by clicks on their buttons; the scan-done popup
// tells its count and goes to the lower right of the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Child.h"
#include "AppDelegate.h"
#include "ButtonAutoMSwitch.h"
#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "ButtonSettingsSaved.h"
#include "Child.h"
#include "HoverButton.h"
#include "MainWindow.h"
#include "Presets.h"
#include "SmallImageButton.h"
#include "TestEnvironment.h"
#include "UnderlineButton.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"
#include "WindowPopup.h"
#include "viewBleed.h"
#include "Workspace.h"
#include "RunProbe.h"

namespace {

namespace fs = std::filesystem;
using controls::HoverTrackingButton;
using controls::ViewTransparent;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;
using ostrelle::TitledButton;

// Fixture that builds a full controller for each test, and helpers to read the overlay count and
// the schedule's blocked flag, list the overlays and click a button through the window's hit test.
// Each test starts with no dialog shown and a fresh schedule whose cleanRunning flag is false,
// which the first test asserts before showing anything.
class OverlayDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        // The proc root is pointed at a directory under the scratch area, so anything Workspace
        // reads there comes from that tree and not from the machine's own processes; TearDown puts
        // "/proc" back.
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // Several tests hide the main window; without this, closing or hiding the last visible
        // window could quit the application in the middle of a test.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // Every test starts from the product bundle; the check-box test later calls makeController
        // again with a fixture bundle of its own.
        makeController(testenv::productBundle());
    }
    // A controller over `bundle`, awake, its window shown (the last one goes first).
    void makeController(const fs::path& bundle) {
        // The old controller is destroyed before the new one is built, so at no point do two
        // controllers with their windows and popups exist side by side.
        controller.reset();
        controller = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, bundle);
        controller->awakeFromNib();
        // A new Schedule replaces whatever the controller set up, so scheduleBlocked reads a flag
        // that starts false and is changed only by the overlay counting these tests exercise.
        controller->setSchedule(std::make_unique<ostrelle::Schedule>());
        // In Qt a child counts as visible only while its window is shown, so childAt, isVisible
        // and geometry checks on dialogs need the window on screen.
        w().show();
    }
    // The controller is released while the proc root still points at the scratch tree, and only
    // then is the real root restored.
    void TearDown() override {
        controller.reset();
        platform::Workspace::setProcRoot("/proc");
    }

    // Dereferences the controller's window, so it is valid only while a controller exists, which
    // means between SetUp and TearDown.
    MainWindow& w() { return *controller->window(); }
    // The number of dialogs currently laid on overlays, as kept by the counter that the popups
    // own.
    int dialogsShown() const { return controller->popups().overlayCounter()->viewsOverlaidCount(); }
    // The schedule's cleanRunning flag; the tests expect it to be true exactly while at least one
    // dialog is counted.
    bool scheduleBlocked() const { return controller->schedule()->cleanRunning(); }
    QList<ViewTransparent*> overlaysOnWindow() {
        // Only direct children are listed, so this counts the overlays laid on the window and none
        // of the widgets inside them.
        return w().findChildren<ViewTransparent*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // A click where the user sees the button: whatever lies there in the
    // window gets the press and the release.
    void clickOn(QWidget* button) {
        // The centre of the button is mapped into window coordinates, so the hit test below asks
        // what the window shows at the spot the user would click.
        const QPoint inWindow = button->mapTo(&w(), button->rect().center());
        QWidget* hit = w().childAt(inWindow);
        // A failed ASSERT inside a helper returns only from the helper: the calling test goes on
        // running, but it is already marked as failed.
        ASSERT_EQ(hit, button) << "the button is covered";
        // Local position for the event; the global position is derived from it, so the press and
        // the release carry matching coordinates.
        const QPointF at = QPointF(button->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(hit, &press);
        // On release no button is still held, so the buttons field is NoButton while the button
        // that caused the event stays LeftButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(hit, &release);
    }
    // A removed dialog is detached from its overlay, so a null parent means not shown even if the
    // view's own visible flag was left set.
    static bool shown(QWidget* view) { return view->parentWidget() != nullptr && view->isVisible(); }

    std::unique_ptr<AppDelegate> controller;
};

// ---- the overlay pattern

TEST_F(OverlayDialogsTest, OverlaysCountTheOpenDialogsForTheSchedule) {
    MainWindow& win = w();
    // The three buttons of the skip-scan prompt and, below, the two of the nothing-selected
    // dialog; onTop tells whether each set can still be reached by the pointer.
    const std::vector<HoverTrackingButton*> buttonsA = {
        testenv::child<controls::SmallImageButtonLevel2>(
            win.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanClose"),
        testenv::child<controls::ButtonSettingsSaved>(
            win.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanNo"),
        testenv::child<controls::ButtonSettingsSaved>(
            win.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanYes")};
    const std::vector<HoverTrackingButton*> buttonsB = {
        testenv::child<controls::SmallImageButtonLevel2>(
            win.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
            "buttonNothingSelectedForCleanClose"),
        testenv::child<controls::ButtonSettingsSaved>(
            win.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
            "buttonNothingSelectedForCleanOK")};
    // True only when nothingCovers holds for every button in the list, so a single covered button
    // makes the whole dialog count as beneath another.
    auto onTop = [](const std::vector<HoverTrackingButton*>& buttons) {
        for (HoverTrackingButton* b : buttons)
            if (!b->nothingCovers()) return false;
        return true;
    };
    ASSERT_EQ(dialogsShown(), 0);
    ASSERT_FALSE(scheduleBlocked());

    // Showing the first dialog raises the count to 1, and that alone is enough to block the
    // schedule.
    controller->popups().showSkipPromptForScan();
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_TRUE(scheduleBlocked());
    EXPECT_TRUE(onTop(buttonsA));
    // The dialog's parent is its overlay; qobject_cast yields null if the parent is some other
    // kind of widget, which the next assert catches.
    ViewTransparent* overlayA = qobject_cast<ViewTransparent*>(
        win.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)->parentWidget());
    ASSERT_NE(overlayA, nullptr);
    EXPECT_EQ(overlayA->parentWidget(), &win);
    // The overlay spans 1012 by 521 from the window's origin, so it covers the whole area and
    // takes the clicks meant for anything behind it.
    EXPECT_EQ(overlayA->geometry(), QRect(0, 0, 1012, 521));
    // A button finds its overlay through viewTransparent, which returns the same widget that now
    // parents the dialog.
    EXPECT_EQ(testenv::child<controls::ButtonSettingsSaved>(
                  win.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanYes")
                  ->viewTransparent(),
              overlayA);

    // The second dialog gets an overlay of its own stacked above the first, so the window now
    // holds two overlays and the first dialog's buttons are covered.
    controller->popups().showViewNothingSelectedForClean();
    EXPECT_EQ(dialogsShown(), 2);
    EXPECT_TRUE(scheduleBlocked());
    EXPECT_FALSE(onTop(buttonsA)) << "A lies under B";
    EXPECT_TRUE(onTop(buttonsB));
    EXPECT_EQ(overlaysOnWindow().size(), 2);
    // B's overlay is the topmost child of the window.
    EXPECT_EQ(win.children().last(),
              win.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean)->parentWidget());

    // Removing the top dialog brings the count back to 1, leaves the schedule blocked and uncovers
    // the first dialog again.
    controller->popups().removeViewNothingSelectedForClean();
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_TRUE(scheduleBlocked());
    EXPECT_TRUE(onTop(buttonsA));
    // The removed dialog is detached from its overlay, and its button's viewTransparent is null
    // because that overlay no longer exists.
    EXPECT_EQ(win.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean)->parentWidget(), nullptr);
    EXPECT_EQ(testenv::child<controls::ButtonSettingsSaved>(
                  win.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
                  "buttonNothingSelectedForCleanOK")
                  ->viewTransparent(),
              nullptr)
        << "its overlay is gone";

    // With the last dialog removed the count reaches 0, the schedule is unblocked and no overlay
    // is left on the window.
    controller->popups().removeSkipPromptForScan();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_FALSE(scheduleBlocked());
    EXPECT_TRUE(overlaysOnWindow().isEmpty());
}

TEST_F(OverlayDialogsTest, ScheduleHearsOfEveryShowAndRemoval) {
    std::vector<bool> reports;
    // The observer is told after each show and removal whether any dialog remains open, and it
    // passes that on to the schedule, which is how the schedule learns of every change.
    ViewTransparent::setOverlayCountObserver([&](bool anyShown) {
        reports.push_back(anyShown);
        // Guards against a controller whose schedule is null, so a report that arrives then is
        // recorded but has nowhere to go.
        if (controller->schedule()) controller->schedule()->setCleanRunning(anyShown);
    });
    std::vector<int> counts;
    controller->popups().showSelectDayPrompt();
    counts.push_back(dialogsShown());
    controller->popups().showSkipPromptForClean();
    counts.push_back(dialogsShown());
    controller->popups().removeSkipPromptForClean();
    counts.push_back(dialogsShown());
    controller->popups().removeSelectDayPrompt();
    counts.push_back(dialogsShown());
    // Trace: select-day gives 1, skip-clean gives 2, removing skip-clean gives 1, removing
    // select-day gives 0, so the reports are true, true, true and finally false.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(reports, (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(scheduleBlocked());
}

TEST_F(OverlayDialogsTest, ShowingAShownDialogOrRemovingAHiddenOneChangesNothing) {
    // Removing a dialog that was never shown has to leave the count at 0 and must not push it
    // below zero.
    controller->popups().removeProcessRunningDialog();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_FALSE(scheduleBlocked());

    controller->popups().showProcessRunningDialog();
    // The second show of a dialog already on screen adds neither to the count nor a second
    // overlay.
    controller->popups().showProcessRunningDialog();
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_EQ(overlaysOnWindow().size(), 1);
    // Removing a dialog that is not shown leaves the open one counted.
    controller->popups().removeSelectDayPrompt();
    controller->popups().removeSkipPromptForClean();
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_TRUE(scheduleBlocked());

    controller->popups().removeProcessRunningDialog();
    // A second removal is a no-op, so the count stays at 0 and does not go negative.
    controller->popups().removeProcessRunningDialog();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_FALSE(scheduleBlocked());
    EXPECT_TRUE(overlaysOnWindow().isEmpty());

    // Shown again, on a fresh overlay.
    controller->popups().showProcessRunningDialog();
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_TRUE(shown(w().dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)));
}

TEST_F(OverlayDialogsTest, AShownDialogStartsWithoutHoverAndSwallowsClicksAroundIt) {
    // The button belongs to the dialog view whether or not the dialog is shown, so it can be
    // looked up before the dialog goes on screen.
    controls::ButtonSettingsSaved* ok = testenv::child<controls::ButtonSettingsSaved>(
        w().dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog), "buttonOKProcessRunningDialog");
    controller->popups().showProcessRunningDialog();
    // Pretends the pointer entered the button, so it has a hover state that the next show has to
    // clear.
    ok->mouseEntered();
    ASSERT_TRUE(ok->hovering());
    controller->popups().removeProcessRunningDialog();
    // Showing the dialog again resets the hover, so a button never starts out highlighted from an
    // earlier showing.
    controller->popups().showProcessRunningDialog();
    EXPECT_FALSE(ok->hovering());
    // Outside the dialog the overlay is what a click meets; the main window's
    // own buttons are beyond reach.
    QWidget* overlay = w().dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)->parentWidget();
    // A point in the window away from the dialog hits the overlay itself, which is why a click
    // there reaches no control underneath.
    EXPECT_EQ(w().childAt(QPoint(100, 100)), overlay);
    // Even a point inside the main button's own area hits the overlay, so that button is covered.
    EXPECT_EQ(w().childAt(testenv::child<TitledButton>(w(), "buttonSystemScan")->mapTo(&w(), QPoint(5, 5))), overlay);
}

// A dialog blocks the keyboard too: it takes the focus from the control that
// had it, Tab and Backtab cycle its own buttons, and keys sent to a control
// beneath it (the main button, which Space would press) reach nothing.
TEST_F(OverlayDialogsTest, AShownDialogKeepsTheKeyboardToItself) {
    // Sends a press and then a release straight to the target, skipping focus routing, so each key
    // reaches exactly the widget named.
    const auto press = [](QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(target, &up);
    };
    QWidget* mainButton = testenv::child<controls::HoverButton>(w(), "buttonHoverMain");
    // The main button's state is recorded now, so that keys sent later can be shown to have left
    // it unchanged.
    const int stateBefore = testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState();
    // The main button takes the focus first; showing the dialog must then pull the focus away from
    // it.
    mainButton->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(w().focusWidget(), mainButton);

    controller->popups().showSelectDayPrompt();
    QWidget* dialog = w().dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt);
    QWidget* overlay = dialog->parentWidget();
    // The focus counts as inside when it is on the overlay itself or on any widget beneath it; a
    // null focus counts as outside.
    const auto insideDialog = [&] {
        QWidget* f = w().focusWidget();
        return f == overlay || (f && overlay->isAncestorOf(f));
    };
    EXPECT_TRUE(insideDialog());

    // Tab and Backtab go round the dialog's two buttons and never leave it.
    std::vector<QWidget*> visited;
    // Four Tab presses over a dialog with two buttons: if visited[0] equals visited[2], visited[1]
    // equals visited[3] and the first two differ, the focus goes round exactly those two.
    for (int i = 0; i < 4; ++i) {
        press(w().focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(insideDialog()) << "after Tab " << i;
        visited.push_back(w().focusWidget());
    }
    EXPECT_EQ(visited[0], visited[2]);
    EXPECT_EQ(visited[1], visited[3]);
    EXPECT_NE(visited[0], visited[1]);
    // Every stop lies inside the dialog view itself, not merely on the overlay around it.
    for (QWidget* v : visited) EXPECT_TRUE(dialog->isAncestorOf(v));
    // From visited[3], which is visited[1], one Backtab goes back to visited[0], so the cycle runs
    // both ways.
    press(w().focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w().focusWidget(), visited[0]);

    // Keys aimed at the covered main button: no scan, the focus stays put.
    press(mainButton, Qt::Key_Space);
    press(mainButton, Qt::Key_Return);
    press(mainButton, Qt::Key_Tab);
    press(&w(), Qt::Key_Space);
    EXPECT_FALSE(controller->runWorker().running());
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), stateBefore);
    EXPECT_TRUE(insideDialog());
    EXPECT_TRUE(shown(dialog));

    // Once the dialog is gone the main button has the keyboard again.
    controller->popups().removeSelectDayPrompt();
    // Removing the dialog gives the focus back to the control that held it before the dialog was
    // shown.
    EXPECT_EQ(w().focusWidget(), mainButton);
}

TEST_F(OverlayDialogsTest, DialogsLieWhereTheirFramesSay) {
    // Cocoa's {285, 180, 442, 160} and {308, 178, 396, 165}, measured from the bottom.
    controller->popups().showSelectDayPrompt();
    controller->popups().showSkipPromptForClean();
    // The frames are flipped against the overlay's 521-point height: 521 − 178 − 165 = 178 for the
    // select-day prompt and 521 − 180 − 160 = 181 for the skip-clean prompt.
    EXPECT_EQ(w().dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt)->geometry(),
              QRect(308, 178, 396, 165));
    EXPECT_EQ(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean)->geometry(),
              QRect(285, 181, 442, 160));
    EXPECT_EQ(
        testenv::child<controls::ButtonSettingsSaved>(
            w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean), "buttonSkipPromptForCleanYes")
            ->title(),
        "Yes");
    EXPECT_EQ(
        testenv::child<controls::ButtonSettingsSaved>(
            w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean), "buttonSkipPromptForCleanNo")
            ->title(),
        "No");
    EXPECT_EQ(testenv::child<controls::ButtonSettingsSaved>(
                  w().dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt), "buttonOKSelectDayPrompt")
                  ->title(),
              "OK");
}

// ---- dialogs answered by clicks

struct ClickCase {
    // Names the case in test output and in the generated test name.
    const char* name;
    // Popups member that shows the dialog, called through the fixture's controller.
    void (ostrelle::Popups::*show)();
    // Finds the dialog's view in a window; captureless lambdas turn into these plain function
    // pointers.
    QWidget* (*view)(MainWindow&);
    // Finds the button that should close the dialog, inside that same view.
    QWidget* (*button)(MainWindow&);
};

// Makes gtest print a case by its name instead of dumping the raw bytes of the struct.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

// Reuses the dialog fixture, so every parameter gets its own fresh controller and window.
class DialogButtonTest : public OverlayDialogsTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(DialogButtonTest, ClosesTheDialogAndChangesNothingElse) {
    const ClickCase& c = GetParam();
    (controller->popups().*c.show)();
    QWidget* view = c.view(w());
    ASSERT_TRUE(shown(view));
    ASSERT_EQ(dialogsShown(), 1);
    // A real click that goes through the window's hit test, so it fails if the button is covered.
    clickOn(c.button(w()));
    // After the click the dialog is detached and hidden, the count is back to 0, and neither the
    // scan nor the clean, nor the deletions, have been asked to stop.
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_FALSE(scheduleBlocked());
    EXPECT_FALSE(controller->scanPart().isStopAsked());
    EXPECT_FALSE(controller->deletion().abortCleaning());
}

// Eight cases, the OK or No button and the close button of four dialogs; the skip-scan prompt and
// the Yes of the skip-clean prompt have side effects and are tested separately.
const ClickCase kClickCases[] = {
    {"NothingSelectedOK", &ostrelle::Popups::showViewNothingSelectedForClean,
     [](MainWindow& w) -> QWidget* {
         return w.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean);
     },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::ButtonSettingsSaved>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
             "buttonNothingSelectedForCleanOK");
     }},
    {"NothingSelectedClose", &ostrelle::Popups::showViewNothingSelectedForClean,
     [](MainWindow& w) -> QWidget* {
         return w.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean);
     },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::SmallImageButtonLevel2>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
             "buttonNothingSelectedForCleanClose");
     }},
    {"ProcessRunningOK", &ostrelle::Popups::showProcessRunningDialog,
     [](MainWindow& w) -> QWidget* { return w.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog); },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::ButtonSettingsSaved>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog), "buttonOKProcessRunningDialog");
     }},
    {"ProcessRunningClose", &ostrelle::Popups::showProcessRunningDialog,
     [](MainWindow& w) -> QWidget* { return w.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog); },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::SmallImageButtonLevel2>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog),
             "buttonCloseProcessRunningDialog");
     }},
    {"SelectDayOK", &ostrelle::Popups::showSelectDayPrompt,
     [](MainWindow& w) -> QWidget* { return w.dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt); },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::ButtonSettingsSaved>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt), "buttonOKSelectDayPrompt");
     }},
    {"SelectDayClose", &ostrelle::Popups::showSelectDayPrompt,
     [](MainWindow& w) -> QWidget* { return w.dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt); },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::SmallImageButtonLevel2>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt), "buttonCloseSelectDayPrompt");
     }},
    {"SkipCleanNo", &ostrelle::Popups::showSkipPromptForClean,
     [](MainWindow& w) -> QWidget* { return w.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean); },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::ButtonSettingsSaved>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean), "buttonSkipPromptForCleanNo");
     }},
    {"SkipCleanClose", &ostrelle::Popups::showSkipPromptForClean,
     [](MainWindow& w) -> QWidget* { return w.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean); },
     [](MainWindow& w) -> QWidget* {
         return testenv::child<controls::SmallImageButtonLevel2>(
             w.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean), "buttonSkipPromptForCleanClose");
     }},
};

// Uses each case's name as the test name; gtest only accepts letters, digits and underscores
// there, which all eight names meet.
INSTANTIATE_TEST_SUITE_P(Buttons, DialogButtonTest, testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayDialogsTest, SkipPromptForScanNoAndCloseOnlyClose) {
    for (QWidget* button :
         {static_cast<QWidget*>(testenv::child<controls::ButtonSettingsSaved>(
              w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanNo")),
          static_cast<QWidget*>(testenv::child<controls::SmallImageButtonLevel2>(
              w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan),
              "buttonSkipPromptForScanClose"))}) {
        // The main underline button is set to state 2 before each click, so the later check can
        // show that No and Close leave it alone.
        testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->setButtonState(2);
        // Shown inside the loop because each click removes the dialog again.
        controller->popups().showSkipPromptForScan();
        clickOn(button);
        EXPECT_FALSE(shown(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)));
        EXPECT_FALSE(controller->scanPart().isStopAsked());
        EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 2);
        EXPECT_EQ(dialogsShown(), 0);
    }
}

TEST_F(OverlayDialogsTest, SkipPromptForScanYesStopsTheScanAndAScheduledClean) {
    // Runs once for a user-started scan and once for a scheduled launch, and the two are expected
    // to differ only in the clean and the deletions.
    for (bool scheduled : {false, true}) {
        SCOPED_TRACE(scheduled ? "scheduled" : "by the user");
        // Clears the stop flags and resumes the deletions, so the second round does not inherit
        // what the first round's Yes set.
        ostrelle::RunProbe::setStopAsked(controller->scanPart(), false);
        controller->deletion().resume();
        ostrelle::RunProbe::setStopAsked(controller->cleanPart(), false);
        // As after the scheduler agent's launch, or a clean that ended the schedule's run.
        if (scheduled)
            controller->scanPart().markScheduledLaunch();
        else
            controller->scanPart().endScheduledRun();
        testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->setButtonState(2);
        controller->popups().showSkipPromptForScan();
        clickOn(testenv::child<controls::ButtonSettingsSaved>(
            w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanYes"));
        // Yes always asks the scan to stop; the cleaning abort and the clean stop are asked only
        // when the run came from the schedule.
        EXPECT_TRUE(controller->scanPart().isStopAsked());
        EXPECT_EQ(controller->deletion().abortCleaning().load(), scheduled);
        EXPECT_EQ(controller->cleanPart().isStopAsked(), scheduled);
        // The main button goes back to state 0 and shows "Scan Again".
        EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 0);
        EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->attributedTitle(), "Scan Again");
        EXPECT_FALSE(shown(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)));
        EXPECT_EQ(dialogsShown(), 0);
    }
}

TEST_F(OverlayDialogsTest, SkipPromptForScanIsNotAskedTwiceFromTheMainButton) {
    // Stopping the scan leaves a stop pending, and with one pending a request from the main button
    // (true) shows nothing.
    controller->scanPart().stop();
    controller->popups().showSkipPromptForScan(true);
    EXPECT_FALSE(shown(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)));
    EXPECT_EQ(dialogsShown(), 0);
    // Another asker still asks.
    controller->popups().showSkipPromptForScan(false);
    EXPECT_TRUE(shown(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)));
    // And the main button asks while no stop is pending.
    controller->popups().removeSkipPromptForScan();
    // Once the pending stop is cleared, the main button's request shows the prompt again.
    ostrelle::RunProbe::setStopAsked(controller->scanPart(), false);
    controller->popups().showSkipPromptForScan(true);
    EXPECT_TRUE(shown(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)));
}

TEST_F(OverlayDialogsTest, SkipPromptForCleanYesStopsTheClean) {
    controller->popups().showSkipPromptForClean();
    clickOn(testenv::child<controls::ButtonSettingsSaved>(
        w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean), "buttonSkipPromptForCleanYes"));
    // Yes on the skip-clean prompt stops the clean and aborts the deletions, but leaves the scan
    // untouched.
    EXPECT_TRUE(controller->cleanPart().isStopAsked());
    EXPECT_TRUE(controller->deletion().abortCleaning()) << "and with it the deletions";
    EXPECT_FALSE(controller->scanPart().isStopAsked());
    EXPECT_FALSE(shown(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean)));
    EXPECT_EQ(dialogsShown(), 0);
}

TEST_F(OverlayDialogsTest, CleanSummaryNeverShows) {
    // The summary's view is never attached to an overlay, and its OK and Close handlers keep the
    // count at 0, so the schedule is never blocked by it.
    controller->popups().showViewActivatedCleaned();
    EXPECT_EQ(w().dialogViews().view(ostrelle::OverlayDialogViews::ActivatedCleaned)->parentWidget(), nullptr);
    EXPECT_EQ(dialogsShown(), 0);
    controller->popups().buttonActivatedCleanedOKClicked();
    controller->popups().buttonActivatedCleanedCloseClicked();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_FALSE(scheduleBlocked());
}

TEST_F(OverlayDialogsTest, SettingsPageSwitchShowsTheSettingsPage) {
    w().pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::SystemScan);
    // Both calls leave the Settings page selected, starting each time from the System Scan page.
    controller->navigation().showSettingsView();
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
    w().pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::SystemScan);
    controller->navigation().removeSettingsView();
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
}

// ---- corner popups

struct CountCase {
    // The count as given to setIssueOnPopUp.
    const char* count;
    // Blanks placed before "found".
    int blanksBeforeFound;
    // Blanks placed before "Issues".
    int blanksBeforeIssues;
};

TEST_F(OverlayDialogsTest, CountLineMovesTheWordsAsideByThreeBlanksPerDigit) {
    // Three blanks per digit move the words: with n digits "found" gets 28 − 3n blanks and
    // "Issues" 3n − 2, so 7 gives 25 and 1 and 42 gives 22 and 4; nine digits give 1 and 25, and
    // ten digits or an empty count keep those same figures.
    const CountCase cases[] = {{"7", 25, 1},         {"42", 22, 4},         {"123", 19, 7},
                               {"123456789", 1, 25}, {"1234567890", 1, 25}, {"", 1, 25}};
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.count);
        controller->popups().setIssueOnPopUp(QString::fromUtf8(c.count));
        EXPECT_EQ(testenv::child<QLabel>(w(), "textFoundBramwick")->text(),
                  QString(c.blanksBeforeFound, ' ') + "found");
        EXPECT_EQ(testenv::child<QLabel>(w(), "textIssuesBramwick")->text(),
                  QString(c.blanksBeforeIssues, ' ') + "Issues");
        // The number label shows the count exactly as given, even the empty one.
        EXPECT_EQ(testenv::child<QLabel>(w(), "textIssuestotal")->text(), c.count);
    }
}

// Columns of the count line that carry white text, grouped into words: a
// run of inked columns ends at a gap of at least five clear columns.
std::vector<std::pair<int, int>> inkedRuns(const QImage& image, const QRect& band) {
    std::vector<std::pair<int, int>> runs;
    int clear = 0;
    for (int x = band.left(); x <= band.right(); ++x) {
        bool inked = false;
        for (int y = band.top(); y <= band.bottom() && !inked; ++y) inked = qRed(image.pixel(x, y)) > 150;
        if (!inked) {
            ++clear;
            continue;
        }
        // A new run starts at the first inked column or after five or more clear ones; shorter
        // gaps, like those between letters, stay inside the current run.
        if (runs.empty() || clear >= 5) runs.push_back({x, x});
        // Example: inked at 10–12, clear at 13–15, inked at 16 gives one run from 10 to 16; five
        // clear columns 17–21 and then ink at 22 start a second run.
        runs.back().second = x;
        clear = 0;
    }
    return runs;
}

TEST_F(OverlayDialogsTest, CountLineKeepsEvenGapsAroundTheNumber) {
    const QRect frame = testenv::child<QFrame>(w(), "boxBramwick2")->geometry();
    // The band is inset by five on every side, so the 5-point frame is left out and only text can
    // count as ink.
    const QRect inner = frame.adjusted(5, 5, -5, -5);
    for (const char* count : {"7", "421", "123456789"}) {
        SCOPED_TRACE(count);
        controller->popups().setIssueOnPopUp(QString::fromUtf8(count));
        for (QLabel* label :
             {testenv::child<QLabel>(w(), "textFoundBramwick"), testenv::child<QLabel>(w(), "textIssuestotal"),
              testenv::child<QLabel>(w(), "textIssuesBramwick")}) {
            // Each label's text has to fit its contents width and the label has to lie within the
            // box, so no word is clipped.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString() << " is cut off";
            EXPECT_TRUE(testenv::child<controls::viewBleed>(w(), "boxBramwick")->rect().contains(label->geometry()))
                << label->text().toStdString();
        }
        const std::vector<std::pair<int, int>> words =
            inkedRuns(testenv::child<controls::viewBleed>(w(), "boxBramwick")->grab().toImage(), inner);
        // Exactly three runs means "found", the number and "Issues" never merge and none of them
        // splits.
        ASSERT_EQ(words.size(), 3u) << "found, the number and Issues apart";
        EXPECT_GT(words[0].first, inner.left() + 1) << "found runs into the frame";
        EXPECT_LT(words[2].second, inner.right() - 1) << "Issues runs into the frame";
        // Gaps run from the end of one word to the start of the next; each must be at least 6, and
        // the two may differ by at most 3.
        const int before = words[1].first - words[0].second, after = words[2].first - words[1].second;
        EXPECT_GE(before, 6);
        EXPECT_GE(after, 6);
        EXPECT_LE(std::abs(before - after), 3) << before << " before the number, " << after << " after it";
    }
}

// The popup's box: the count's 5-point frame in a pale tint of the fill (no
// black frame), and a close button drawn as a deeper disc with a white cross.
TEST_F(OverlayDialogsTest, ScanDonePopupFrameIsPaleAndCloseIsADisc) {
    controller->popups().setIssueOnPopUp("421");
    const QImage box = testenv::child<controls::viewBleed>(w(), "boxBramwick")->grab().toImage();
    // The popup's fill colour; its qGray is (0·11 + 195·16 + 219·5) / 32 = 131, which the frame
    // samples must be brighter than.
    const QColor fill(0, 195, 219);
    const QRect frame = testenv::child<QFrame>(w(), "boxBramwick2")->geometry();
    // Samples taken two points inside the frame's left, top and right edges, at the middle of
    // each.
    for (const QPoint at : {QPoint(frame.left() + 2, frame.center().y()), QPoint(frame.center().x(), frame.top() + 2),
                            QPoint(frame.right() - 2, frame.center().y())}) {
        const QColor edge = box.pixelColor(at);
        EXPECT_GT(qGray(edge.rgb()), qGray(fill.rgb())) << "frame at " << at.x() << "," << at.y();
    }
    const struct {
        const char* which;
        controls::ButtonPopupClose* button;
    } closes[] = {
        {"scan done", testenv::child<controls::ButtonPopupClose>(w(), "buttonCloseBramwick")},
        {"auto maintenance started", testenv::child<controls::ButtonPopupClose>(w(), "buttonPopupCloseAutoMStarted")},
        {"scan", testenv::child<controls::ButtonPopupClose>(w(), "buttonPopupCloseScan")}};
    for (const auto& c : closes) {
        SCOPED_TRACE(c.which);
        // Each of the three close buttons draws no text and holds a non-null image, so what shows
        // comes from the image.
        EXPECT_TRUE(c.button->text().isEmpty());
        ASSERT_NE(c.button->image(), nullptr);
        EXPECT_FALSE(c.button->image()->isNull());
    }
    const QRect close = testenv::child<controls::ButtonPopupClose>(w(), "buttonCloseBramwick")->geometry();
    // On the disc beside the cross, and at the cross's middle.
    EXPECT_LT(qGray(box.pixel(close.center().x() + 5, close.center().y())), qGray(fill.rgb()) - 40);
    // The centre of the close button, where the white cross lies, has to be brighter than 200.
    EXPECT_GT(qGray(box.pixel(close.center())), 200);
}

TEST_F(OverlayDialogsTest, ScanDonePopupReportsTheScanAtTheLowerRight) {
    // The main window is hidden, so the popup is checked while shown on its own.
    w().hide();
    controller->popups().setIssueOnPopUp("12");
    controller->popups().showPopupScan(12);
    controls::WindowPopup* popup = &w().cornerPopups();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(testenv::child<QLabel>(w(), "bramwickLabel")->text(), "Ostrelle conducted a scan and");
    EXPECT_EQ(testenv::child<QLabel>(w(), "textIssuestotal")->text(), "12");
    // Two digits give 28 − 3·2 = 22 blanks before "found", the same rule as the count test above.
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFoundBramwick")->text(), QString(22, ' ') + "found");
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w(), "buttonBramwick")->text(), "       Click Here to Review");
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    // The offscreen screen is 800 x 800 and the popup 340 x 160 (asserted
    // first, so the numbers below stay meaningful): 5 points from the right
    // edge, (800 - 160) / 9 + 35 = 106.1 points up from the bottom, so its
    // top lies at 800 - 106.1 - 160 = 533.9.
    ASSERT_EQ(popup->screen()->geometry(), QRect(0, 0, 800, 800));
    ASSERT_EQ(popup->size(), QSize(340, 160));
    // x = 800 − 340 − 5 = 455, and the 533.9 top rounds to 534.
    EXPECT_EQ(popup->pos(), QPoint(455, 534));
}

TEST_F(OverlayDialogsTest, ReviewOpensTheResultsInTheMainWindow) {
    w().hide();
    controller->popups().showPopupScan(3);
    // Review hides the corner popup, shows the main window on the scan results page and marks page
    // 0 in the navigation.
    testenv::child<ostrelle::TitledButton>(w(), "buttonBramwick")->click();
    EXPECT_FALSE(w().cornerPopups().isVisible());
    EXPECT_TRUE(w().isVisible());
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::ScanResult);
    EXPECT_EQ(controller->navigation().selectedPage(), 0);
}

TEST_F(OverlayDialogsTest, PopupBoxAndCloseTurnAutoMaintenanceOffOrCloseThePopup) {
    // Auto maintenance starts enabled, with the Settings page's switch set to on, so the check box
    // has something to turn off.
    controller->presets().loadAutoMPrefs();
    controller->presets().dictAutoM[ostrelle::kEnableSchedule] = true;
    testenv::child<controls::ButtonAutoMSwitch>(w().settingsPage(), "buttonAutoMSwitch")->setButtonState(1);
    controller->popups().showPopupScan(1);

    // Unticked: nothing.
    testenv::child<QCheckBox>(w(), "bramwickCheckButton")->setChecked(false);
    controller->popups().turnOffAutoMaintenance(false);
    EXPECT_TRUE(controller->presets().dictAutoM[ostrelle::kEnableSchedule].toBool());
    EXPECT_FALSE(controller->schedule()->abortSchedule());

    // Ticked by a click: auto maintenance off, written at once.
    testenv::child<QCheckBox>(w(), "bramwickCheckButton")->click();
    ASSERT_TRUE(testenv::child<QCheckBox>(w(), "bramwickCheckButton")->isChecked());
    EXPECT_FALSE(controller->presets().dictAutoM[ostrelle::kEnableSchedule].toBool());
    EXPECT_TRUE(controller->schedule()->abortSchedule());
    EXPECT_EQ(testenv::child<controls::ButtonAutoMSwitch>(w().settingsPage(), "buttonAutoMSwitch")->buttonState(), 0);
    for (const char* day :
         {"checkBoxSun", "checkBoxMon", "checkBoxTue", "checkBoxWed", "checkBoxThu", "checkBoxFri", "checkBoxSat"})
        EXPECT_FALSE(testenv::child<QCheckBox>(w().settingsPage(), day)->isEnabled()) << day;
    EXPECT_FALSE(testenv::child<QDateTimeEdit>(w().settingsPage(), "datePickerAutoMSchedule")->isEnabled());
    // A new Presets loading from storage also reads the key as false, which shows the change was
    // written and not only held in memory.
    ostrelle::Presets stored;
    stored.loadAutoMPrefs();
    EXPECT_FALSE(stored.dictAutoM[ostrelle::kEnableSchedule].toBool());
    // Ticking the box leaves the popup on screen; only the close button below removes it.
    EXPECT_TRUE(w().cornerPopups().isVisible());

    // The close button: the popup goes.
    testenv::child<controls::ButtonPopupClose>(w(), "buttonCloseBramwick")->click();
    EXPECT_FALSE(w().cornerPopups().isVisible());
}

// One don't-show-again box of a corner popup, with the notification key it drives and the Settings
// page box that has to follow it.
struct PopupCheckCase {
    const char* name;
    // The Popups handler for that box, listed with the case.
    void (ostrelle::Popups::*action)();
    // The popup's don't-show-again box, by its name.
    const char* box;
    // The key in both notification dictionaries; two cases share one key, so each round sets it
    // back to true first.
    const char* key;
    // The Settings page's box of the same notification, by its name.
    const char* settingsBox;
};

TEST_F(OverlayDialogsTest, PopupCheckBoxesToggleTheirNotificationBackAndForth) {
    // Distinct images for the two looks of the check boxes.
    const fs::path resources = testenv::scratch() / "Fixture.app" / "Contents" / "Resources";
    fs::create_directories(resources);
    for (const auto& [name, color] :
         {std::pair{"popup_checked.png", Qt::green}, std::pair{"popup_unchecked.png", Qt::red}}) {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(QString::fromStdString((resources / name).string())));
    }
    // Rebuilds the controller over the fixture bundle so its check boxes load these images.
    makeController(testenv::scratch() / "Fixture.app");
    const PopupCheckCase cases[] = {
        {"AutoM started", &ostrelle::Popups::checkBoxPopupAutoMStartedClicked, "checkBoxPopupAutoMStarted",
         ostrelle::kAutoMStartedAndDone, "checkBoxNoteAutoMStartAndDone"},
        {"AutoM completed", &ostrelle::Popups::checkBoxPopupAutoMcompletedClicked, "checkBoxPopupAutoMCompleted",
         ostrelle::kAutoMStartedAndDone, "checkBoxNoteAutoMStartAndDone"},
        {"auto scan", &ostrelle::Popups::checkBoxPopupAutoScanStartedClicked, "checkBoxPopupAutoScanStarted",
         ostrelle::kEnableAutoScanAndDone, "checkBoxNoteEnableAutoScanAndDone"},
        {"scan", &ostrelle::Popups::checkBoxPopupScanClicked, "checkBoxPopupScan", ostrelle::kScanDoneAndAppMinimized,
         "checkBoxNoteScanDoneAndMinimized"},
    };
    ostrelle::Presets& presets = controller->presets();
    for (const PopupCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The saved and the working dictionaries and the Settings box all start true, and the
        // matched flag is recorded before any click.
        presets.dictNotification[c.key] = true;
        presets.dictNotificationTemp[c.key] = true;
        testenv::child<QCheckBox>(w().settingsPage(), c.settingsBox)->setChecked(true);
        const bool matchedBefore = presets.matchedNotificationPrefs();

        // The first click turns the notification off in both dictionaries and unticks the Settings
        // box; the box shows the checked (green) image.
        testenv::child<TitledButton>(w(), c.box)->click();
        EXPECT_FALSE(presets.dictNotification[c.key].toBool());
        EXPECT_FALSE(presets.dictNotificationTemp[c.key].toBool());
        EXPECT_FALSE(testenv::child<QCheckBox>(w().settingsPage(), c.settingsBox)->isChecked());
        EXPECT_EQ(testenv::child<TitledButton>(w(), c.box)->backgroundImage().toImage().pixelColor(0, 0),
                  QColor(Qt::green));
        // Both dictionaries changed together, so saved and working preferences still agree as they
        // did before.
        EXPECT_EQ(presets.matchedNotificationPrefs(), matchedBefore) << "no unsaved change";

        // The second click puts everything back on and the box shows the unchecked (red) image.
        testenv::child<TitledButton>(w(), c.box)->click();
        EXPECT_TRUE(presets.dictNotification[c.key].toBool());
        EXPECT_TRUE(presets.dictNotificationTemp[c.key].toBool());
        EXPECT_TRUE(testenv::child<QCheckBox>(w().settingsPage(), c.settingsBox)->isChecked());
        EXPECT_EQ(testenv::child<TitledButton>(w(), c.box)->backgroundImage().toImage().pixelColor(0, 0),
                  QColor(Qt::red));
    }
}

TEST_F(OverlayDialogsTest, CloseAllPopupsLeavesTheScanDonePopup) {
    MainWindow& win = w();
    // Shows the scan-done popup, then two other popups by hand, so the close-all call has
    // something to hide.
    controller->popups().showPopupScan(2);
    for (QWidget* popup : {static_cast<QWidget*>(testenv::child<controls::WindowPopup>(win, "windowPopupAutoMStarted")),
                           static_cast<QWidget*>(testenv::child<controls::WindowPopup>(win, "windowPopupScan"))})
        popup->show();
    // Closing all popups hides the others, including one never shown, yet leaves the scan-done
    // popup visible.
    controller->popups().closeAllPopups();
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupAutoMStarted")->isVisible());
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupScan")->isVisible());
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupAutoMCompleted")->isVisible());
    EXPECT_TRUE(win.cornerPopups().isVisible());

    // Nothing shows the other four.
    controller->popups().showPopupAutoMStarted();
    controller->popups().showPopupAutoMCompleted();
    controller->popups().showPopupAutoScanStarted();
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupAutoMStarted")->isVisible());
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupAutoMCompleted")->isVisible());
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupAutoScanStarted")->isVisible());

    testenv::child<controls::WindowPopup>(win, "windowPopupAutoScanStarted")->show();
    // The close button hides a popup that was shown by hand.
    testenv::child<controls::ButtonPopupClose>(win, "buttonPopupCloseAutoScanStarted")->click();
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupAutoScanStarted")->isVisible());
}

TEST_F(OverlayDialogsTest, FixNowWhileAScanRunsOnlyBringsTheWindowForward) {
    MainWindow& win = w();
    EXPECT_EQ(testenv::child<controls::ButtonPopupFixNow>(win, "buttonPopupScanFixNow")->text(), "Fix Now");
    win.hide();
    // State 2 is kept on the main button while the popup's button is clicked; afterwards the popup
    // is hidden, the window is shown and the state is still 2, so no new run was started.
    testenv::child<controls::HoverButton>(win, "buttonHoverMain")->setButtonState(2);
    testenv::child<controls::WindowPopup>(win, "windowPopupScan")->show();
    testenv::child<controls::ButtonPopupFixNow>(win, "buttonPopupScanFixNow")->click();
    EXPECT_FALSE(testenv::child<controls::WindowPopup>(win, "windowPopupScan")->isVisible());
    EXPECT_TRUE(win.isVisible());
    EXPECT_EQ(testenv::child<controls::HoverButton>(win, "buttonHoverMain")->buttonState(), 2);
}

}  // namespace
