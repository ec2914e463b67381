// The popups part on its own: a bare main window, fresh presets and fake runs
// stand in for the rest of the controller; what it asks of other parts is
// read off its signals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointF>
#include <QSignalSpy>
#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

#include "Authentication.h"
#include "FakeRun.h"
#include "RunProbe.h"
#include "ButtonSettingsSaved.h"
#include "Child.h"
#include "MainWindow.h"
#include "Popups.h"
#include "Presets.h"
#include "ScanItem.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"
#include "WindowPopup.h"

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
        needs.scanFigures = &scan;
        needs.scan = &scan;
        needs.clean = &clean;
        needs.tagStore = &tags;
        popups = std::make_unique<Popups>(std::move(needs));
        // Every ask of another part, in the order asked.
        const auto record = [this](const char* name) { return [this, name] { asked.push_back(name); }; };
        QObject::connect(popups.get(), &Popups::scheduleTurnedOff, record("schedule off"));
        QObject::connect(popups.get(), &Popups::systemScanPageAsked, record("system scan page"));
        QObject::connect(popups.get(), &Popups::mainWindowAsked, record("main window"));
        QObject::connect(popups.get(), &Popups::mainButtonPressAsked, record("main button"));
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
    std::vector<std::string> asked;
    testenv::FakeRun scan, clean;
    // The tag store, as the window's set-up makes it (none before).
    std::unique_ptr<platform::Authentication> tags;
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
    EXPECT_TRUE(asked.empty()) << "no other part was asked for anything";
    EXPECT_EQ(scan.stops + clean.stops, 0);
}

// The corner popups lead elsewhere by signals, in the order the user sees
// things happen: the page, then the window; the window, then the main button,
// which is pressed only in a state where a click starts something.
TEST_F(PopupsPartTest, CornerPopupsAskOtherPartsInOrder) {
    struct Case {
        const char* name;
        int mainButtonState;
        void (Popups::*click)();
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"review", 6, &Popups::popUpReviewClicked, {"system scan page", "main window"}},
        {"fix now, idle", 6, &Popups::buttonPopupScanFixNowClicked, {"main window", "main button"}},
        {"fix now, after a scan", 0, &Popups::buttonPopupAutoScanStartedFixNowClicked, {"main window", "main button"}},
        {"fix now, while a scan runs", 2, &Popups::buttonPopupScanFixNowClicked, {"main window"}},
        {"fix now, on the result list", 1, &Popups::buttonPopupAutoScanStartedFixNowClicked, {"main window"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        window.homeScreens().setMainButtonState(c.mainButtonState);
        (popups.get()->*c.click)();
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(PopupsPartTest, TurningAutoMaintenanceOffStopsTheScheduleOnlyWhenTicked) {
    presets.dictAutoM[ostrelle::kEnableSchedule] = true;
    QSignalSpy off(popups.get(), &Popups::scheduleTurnedOff);
    popups->turnOffAutoMaintenance(false);
    EXPECT_EQ(off.count(), 0);
    EXPECT_TRUE(ostrelle::presetFlag(presets.dictAutoM, ostrelle::kEnableSchedule));
    popups->turnOffAutoMaintenance(true);
    EXPECT_EQ(off.count(), 1);
    EXPECT_FALSE(ostrelle::presetFlag(presets.dictAutoM, ostrelle::kEnableSchedule));
}

// A run's end takes down every prompt about it at once; the counter tells
// the count of dialogs as each goes, so the schedule hears the last "none".
TEST_F(PopupsPartTest, ARunsEndRemovesItsPromptsAndTheCounterTellsOfIt) {
    QSignalSpy shown(popups.get(), &Popups::dialogsShownChanged);
    ViewTransparent::setOverlayCountObserver([this](bool anyShown) { popups->noteOverlayCount(anyShown); });
    popups->showProcessRunningDialog();
    popups->showSkipPromptForScan();
    popups->showSkipPromptForClean();
    ASSERT_EQ(dialogsShown(), 3);
    shown.clear();
    popups->removeRunPrompts();
    ViewTransparent::setOverlayCountObserver({});
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_TRUE(overlaysOnWindow().isEmpty());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.last().at(0).toBool());
    EXPECT_TRUE(asked.empty());
}

// "Yes" on a skip prompt stops its run, before the prompt goes; a scheduled
// scan's skip stops the clean it goes on into too, after the scan. "No" and
// the close box stop nothing. A stop already pending keeps the scan's prompt
// from the main button's companion away.
TEST_F(PopupsPartTest, SkipPromptsStopTheirRun) {
    using Click = void (Popups::*)();
    struct Case {
        const char* name;
        bool scan;  // the scan's prompt, or the clean's
        bool scheduled;
        Click click;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"scan, yes", true, false, &Popups::buttonSkipPromptForScanYesClicked, {"stop scan, prompt up"}},
        {"scheduled scan, yes", true, true, &Popups::buttonSkipPromptForScanYesClicked,
         {"stop scan, prompt up", "stop clean, prompt up"}},
        {"scan, no", true, true, &Popups::buttonSkipPromptForScanNoClicked, {}},
        {"scan, close", true, false, &Popups::buttonSkipPromptForScanCloseClicked, {}},
        {"clean, yes", false, false, &Popups::buttonSkipPromptForCleanYesClicked, {"stop clean, prompt up"}},
        {"clean, no", false, false, &Popups::buttonSkipPromptForCleanNoClicked, {}},
        {"clean, close", false, false, &Popups::buttonSkipPromptForCleanCloseClicked, {}},
    };
    const auto prompt = [this](bool scan) {
        return window.dialogViews().view(scan ? ostrelle::OverlayDialogViews::SkipPromptForScan
                                              : ostrelle::OverlayDialogViews::SkipPromptForClean);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ostrelle::RunProbe::setStopAsked(scan, false);
        ostrelle::RunProbe::setStopAsked(clean, false);
        scan.scheduled = c.scheduled;
        std::vector<std::string> heard;
        const int scanStops = scan.stops, cleanStops = clean.stops;
        const auto record = [&, shownView = prompt(c.scan)](const char* what) {
            return [&heard, shownView, what] {
                heard.push_back(std::string(what) + (shownView->parentWidget() ? ", prompt up" : ", prompt gone"));
            };
        };
        scan.onStop = record("stop scan");
        clean.onStop = record("stop clean");
        if (c.scan)
            popups->showSkipPromptForScan();
        else
            popups->showSkipPromptForClean();
        ASSERT_NE(prompt(c.scan)->parentWidget(), nullptr);
        (popups.get()->*c.click)();
        scan.onStop = nullptr;
        clean.onStop = nullptr;
        EXPECT_EQ(heard, c.asked);
        EXPECT_EQ(prompt(c.scan)->parentWidget(), nullptr);
        EXPECT_EQ(scan.stops - scanStops + clean.stops - cleanStops, int(c.asked.size()));
        EXPECT_EQ(scan.isStopAsked(), scan.stops - scanStops == 1) << "the scan's stop";
        EXPECT_EQ(clean.isStopAsked(), clean.stops - cleanStops == 1) << "the clean's stop";
    }

    // With the scan's stop pending, the main button's companion brings no
    // prompt; another asker does.
    scan.stop();
    popups->showSkipPromptForScan(true);
    EXPECT_EQ(prompt(true)->parentWidget(), nullptr);
    popups->showSkipPromptForScan();
    EXPECT_NE(prompt(true)->parentWidget(), nullptr);
    EXPECT_TRUE(asked.empty());
}

// A scan's end is told by the scan-done popup only where the user would miss
// it: a whole scan of the user's behind a hidden window, or the schedule's
// scan, unless the user has had the program a few days (then the window comes
// forward instead). A stopped scan, or one the user watched, tells nothing.
TEST_F(PopupsPartTest, ScanEndsAreToldWhereTheUserWouldMissThem) {
    struct Case {
        const char* name;
        bool scheduled, stopped, windowShown;
        const char* after4Days;  // the tag's value; none: no tag store yet
        const char* lead;        // the popup's first line; none: no popup
        bool windowShownAfter;
    };
    const Case cases[] = {
        {"the user's scan, window hidden", false, false, false, "YES", "Ostrelle conducted a scan and", false},
        {"the user's scan, window shown", false, false, true, nullptr, nullptr, true},
        {"the user's scan, stopped", false, true, false, nullptr, nullptr, false},
        {"the schedule's, first days", true, false, false, "NO", "Ostrelle conducted a scheduled scan and", false},
        {"the schedule's, no tag store yet", true, false, false, nullptr, "Ostrelle conducted a scheduled scan and",
         false},
        {"the schedule's, after four days", true, false, false, "YES", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tags.reset();
        if (c.after4Days) {
            tags = std::make_unique<platform::Authentication>();
            tags->SetValueForTag("after4Days", c.after4Days);
        }
        window.cornerPopups().hide();
        window.setVisible(c.windowShown);
        ostrelle::RunOutcome outcome;
        outcome.issues = 3;
        outcome.scheduled = c.scheduled;
        outcome.stopped = c.stopped;
        // Both, in the order the scan's end reaches them.
        popups->showScanEnd(outcome);
        popups->showScheduledScanEnd(outcome);
        EXPECT_EQ(window.cornerPopups().isVisible(), c.lead != nullptr);
        if (c.lead) {
            EXPECT_EQ(testenv::child<QLabel>(window, "bramwickLabel")->text().toStdString(), c.lead);
            EXPECT_EQ(testenv::child<QLabel>(window, "textIssuestotal")->text().toStdString(), "3");
        }
        EXPECT_EQ(window.isVisible(), c.windowShownAfter);
    }
    window.cornerPopups().hide();
    EXPECT_TRUE(asked.empty());
}

// The scan-done popup's count over a store not read never stands bare: a
// line under it names the category, and the popup grows to hold it.
TEST_F(PopupsPartTest, TheScanDonePopupNamesAStoreNotRead) {
    platform::PlistArray tree = {platform::PlistValue(platform::PlistDict{
        {engine::scanitem::kDescriptionDictionary,
         platform::PlistValue(platform::PlistDict{{engine::scanitem::kDescription,
                                                   platform::PlistValue(engine::rootname::kInternetIssues)}})},
        {engine::scanitem::kChildrenArray,
         platform::PlistValue(platform::PlistArray{platform::PlistValue(platform::PlistDict{
             {engine::scanitem::kNotRead, platform::PlistValue("another program keeps it locked")}})})}})};
    Popups::Needs needs;
    needs.window = &window;
    needs.presets = &presets;
    needs.scanFigures = &scan;
    needs.tree = &tree;
    Popups withTree(std::move(needs));
    window.hide();
    ostrelle::RunOutcome outcome;
    outcome.issues = 0;
    withTree.showScanEnd(outcome);
    ASSERT_TRUE(window.cornerPopups().isVisible());
    EXPECT_EQ(window.cornerPopups().notRead(), "Not All Read: Internet Issues");
    const QLabel* line = testenv::child<QLabel>(window, "textNotReadBramwick");
    EXPECT_LE(line->geometry().bottom(), testenv::child<QWidget>(window, "bramwickCheckButton")->geometry().top());
    EXPECT_LE(testenv::child<QWidget>(window, "buttonBramwick")->geometry().bottom(), window.cornerPopups().height());
    // Every store read: no line, and the popup as it always was.
    (*tree.front().dict()).erase(engine::scanitem::kChildrenArray);
    withTree.showScanEnd(outcome);
    EXPECT_EQ(window.cornerPopups().notRead(), "");
    EXPECT_EQ(window.cornerPopups().height(), 160);
    window.cornerPopups().hide();
}

// The schedule's scan closes the shown notices only when the settings say so
// and the window shows.
TEST_F(PopupsPartTest, TheSchedulesRunClosesTheNoticesOnlyWhenAskedAndSeen) {
    struct Case {
        bool setting, windowShown, closed;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << ", window shown " << c.windowShown);
        presets.dictNotification[ostrelle::kAutoMStartedAndDone] = c.setting;
        window.setVisible(c.windowShown);
        auto* notice = testenv::child<controls::WindowPopup>(window, "windowPopupScan");
        notice->show();
        popups->closePopupsForScheduledRun();
        EXPECT_EQ(notice->isVisible(), !c.closed);
        notice->hide();
    }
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
