// The settings page: Apply is enabled exactly while a setting that counts
// differs from its snapshot; Apply refuses a weekly schedule without a day
// and otherwise writes, snapshots and activates; Cancel restores the
// snapshots exactly; OK applies and reloads; wrong-typed stored values show
// the controls' defaults; the Cookies tab picks the first installed browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <string>

#include "AppDelegate.h"
#include "ButtonAutoMSwitch.h"
#include "ButtonSettingsSaved.h"
#include "ButtonSettingsTop.h"
#include "Child.h"
#include "CookieSettingsPage.h"
#include "HoverButtonSettingsApply.h"
#include "KeyedArchive.h"
#include "MainWindow.h"
#include "Navigation.h"
#include "Paths.h"
#include "Presets.h"
#include "Schedule.h"
#include "SmallImageButton.h"
#include "SettingsWindow.h"
#include "TestEnvironment.h"
#include "ViewSettingsSaved.h"
#include "Workspace.h"
#include "RunProbe.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::Presets;
using ostrelle::SettingsWindow;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

class SettingsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { controller.reset(); }

    void open() {
        controller = std::make_unique<AppDelegate>();
        controller->awakeFromNib();
        controller->schedule = std::make_unique<ostrelle::Schedule>();
        controller->schedule->setStartsAnnouncer(false);
        controller->navigation().buttonSettingsClicked(nullptr);
    }
    SettingsWindow& sw() { return controller->settingsWindow(); }
    Presets& presets() { return controller->presets; }
    bool applyEnabled() { return !sw().buttonSettingsApply->disabled(); }
    bool shown(QWidget* view) { return view->parentWidget() != nullptr; }
    PlistDict& schedule() { return *presets().dictAutoM[ostrelle::kScheduleDictionary].dict(); }
    static std::string file(const char* preset) { return testenv::readFile(Presets::presetFile(preset)); }
    static void store(const char* preset, const std::function<void(PlistDict&)>& change) {
        Presets p;
        p.loadGeneralPrefs();
        p.loadAutoMPrefs();
        p.loadNotificationPrefs();
        p.loadCookies();
        PlistDict* dict = std::string(preset) == ostrelle::kPresetGeneral         ? &p.dictGeneral
                          : std::string(preset) == ostrelle::kPresetAutoMaintenance ? &p.dictAutoM
                          : std::string(preset) == ostrelle::kPresetNotification    ? &p.dictNotification
                                                                                     : &p.dictCookies;
        change(*dict);
        p.flushPresetData(*dict);
    }

    std::unique_ptr<AppDelegate> controller;
};

TEST_F(SettingsWindowTest, ApplyFollowsEveryChangeThatCountsAndItsUndoing) {
    open();
    ASSERT_FALSE(applyEnabled());
    const auto click = [](QAbstractButton* b) { return [b] { b->click(); }; };
    SettingsWindow& s = sw();
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    };
    const QDateTime picked = s.datePickerAutoMSchedule->dateTime();
    const Case cases[] = {
        {"run on login", click(s.buttonToggleLoginItem), click(s.buttonToggleLoginItem)},
        {"check for updates", click(s.buttonCheckForUpdatesAuto), click(s.buttonCheckForUpdatesAuto)},
        {"secure erasure", [&] { s.matrixFileDeletionOptions->cellAtRow(1)->click(); },
         [&] { s.matrixFileDeletionOptions->cellAtRow(0)->click(); }},
        {"auto maintenance switch", click(s.buttonAutoMSwitch), click(s.buttonAutoMSwitch)},
        {"a weekday", click(s.weekdayCheckBoxes[1]), click(s.weekdayCheckBoxes[1])},
        {"on-idle choice", click(s.matrixAutoMOnIdle), click(s.matrixAutoMOnSchedule)},
        {"the time, by one second", [&] { s.datePickerAutoMSchedule->setDateTime(picked.addSecs(1)); },
         [&] { s.datePickerAutoMSchedule->setDateTime(picked); }},
        {"a notification", click(s.checkBoxNoteAutoMStartAndDone), click(s.checkBoxNoteAutoMStartAndDone)},
        {"auto quit browsers", click(s.checkBoxAutoQuitBrowsers), click(s.checkBoxAutoQuitBrowsers)},
        {"a keep list",
         [&] {
             (*presets().dictCookies[ostrelle::kArrayOperaCookiesAllowed].array()).push_back("example.org");
             s.updateApplyButton();
         },
         [&] {
             presets().dictCookies[ostrelle::kArrayOperaCookiesAllowed].array()->pop_back();
             s.updateApplyButton();
         }},
        {"a scheduled item",
         [&] {
             QTreeWidgetItem* item = s.outlineViewAutoM->topLevelItem(0);
             item->setCheckState(0, item->checkState(0) == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
         },
         [&] {
             QTreeWidgetItem* item = s.outlineViewAutoM->topLevelItem(0);
             item->setCheckState(0, item->checkState(0) == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(applyEnabled()) << c.what;
        c.undo();
        EXPECT_FALSE(applyEnabled()) << c.what << " undone";
    }
    ASSERT_GT(s.outlineViewAutoM->topLevelItemCount(), 0);
}

TEST_F(SettingsWindowTest, ChangesThatDoNotCountLeaveApplyDisabled) {
    open();
    SettingsWindow& s = sw();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        // A weekly schedule compares weekdays and time only.
        {"the on-idle days of a weekly schedule", [&] {
             s.popUpButtonAutoMOnIdle->setCurrentIndex(0);
             s.popUpButtonAutoMOnIdleClicked();
         }},
        {"a delete list", [&] {
             presets().dictCookies[ostrelle::kArraySafariCookiesDisallowed].array()->push_back("x.org");
         }},
        {"a stored-only key", [&] { presets().dictGeneral[ostrelle::kPreventNormalSleep] = 1; }},
        // The time is compared to the second.
        {"part of a second", [&] {
             platform::PlistDate date = *schedule()[ostrelle::kScheduleDate].date();
             date.secondsSinceReferenceDate = std::floor(date.secondsSinceReferenceDate) + 0.5;
             schedule()[ostrelle::kScheduleDate] = date;
         }},
    };
    for (const Case& c : cases) {
        c.change();
        s.updateApplyButton();
        EXPECT_FALSE(applyEnabled()) << c.what;
    }
    // With the on-idle type the days count, and the weekdays do not.
    s.matrixAutoMOnIdle->click();
    ASSERT_TRUE(applyEnabled());
    s.buttonSettingsApplyClicked(s.buttonSettingsApply);
    s.buttonOKOrCloseSettingsSaved();
    s.weekdayCheckBoxes[3]->click();
    EXPECT_FALSE(applyEnabled());
    s.popUpButtonAutoMOnIdle->setCurrentIndex(1);
    s.popUpButtonAutoMOnIdleClicked();
    EXPECT_TRUE(applyEnabled());
}

TEST_F(SettingsWindowTest, WeeklyWithoutADayIsRefusedWhileAutoMaintenanceIsOn) {
    open();
    SettingsWindow& s = sw();
    ASSERT_TRUE(s.matrixAutoMOnSchedule->isChecked());
    ASSERT_EQ(s.buttonAutoMSwitch->buttonState(), 1);
    for (QCheckBox* day : s.weekdayCheckBoxes)
        if (day->isChecked()) day->click();
    const std::string autoM = file(ostrelle::kPresetAutoMaintenance);
    const std::string general = file(ostrelle::kPresetGeneral);
    s.buttonSettingsApply->click();
    EXPECT_TRUE(shown(controller->window()->dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt)));
    EXPECT_FALSE(shown(s.viewSettingsSaved));
    EXPECT_EQ(file(ostrelle::kPresetAutoMaintenance), autoM);
    EXPECT_EQ(file(ostrelle::kPresetGeneral), general);
    EXPECT_TRUE(applyEnabled());
    EXPECT_FALSE(presets().matchedAutoMPrefs());
    controller->popups().removeSelectDayPrompt();

    // Switched off, the same schedule is saved, and the schedule stops.
    s.buttonAutoMSwitch->click();
    s.buttonSettingsApply->click();
    EXPECT_TRUE(shown(s.viewSettingsSaved));
    EXPECT_EQ(s.textSettingStatus->text(), "Settings Saved");
    EXPECT_TRUE(presets().matchedPrefs());
    EXPECT_TRUE(controller->schedule->abortSchedule());
    Presets stored;
    stored.loadAutoMPrefs();
    EXPECT_FALSE(stored.dictAutoM.at(ostrelle::kEnableSchedule).toBool());
    for (const char* day : ostrelle::kWeekdayKeys)
        EXPECT_FALSE(stored.dictAutoM.at(ostrelle::kScheduleDictionary).find(day)->toBool()) << day;
}

TEST_F(SettingsWindowTest, ApplyWritesSnapshotsAndHandsTheScheduleOver) {
    open();
    SettingsWindow& s = sw();
    s.matrixAutoMOnIdle->click();
    s.popUpButtonAutoMOnIdle->setCurrentIndex(2);
    s.popUpButtonAutoMOnIdleClicked();
    s.checkBoxNoteScanDoneAndMinimized->click();
    s.buttonSettingsApply->click();
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(presets().dictAutoMTemp, presets().dictAutoM);
    EXPECT_EQ(controller->schedule->scheduleType(), 0);
    EXPECT_EQ(controller->schedule->daysFromNowToRun(), 7u);
    EXPECT_FALSE(controller->schedule->abortSchedule());
    Presets stored;
    stored.loadAutoMPrefs();
    stored.loadNotificationPrefs();
    EXPECT_EQ(stored.dictAutoM.at(ostrelle::kScheduleDictionary).find(ostrelle::kScheduleType)->toInt(), 0);
    EXPECT_TRUE(stored.dictNotification.at(ostrelle::kScanDoneAndAppMinimized).toBool());
    // Closing the dialog after Apply keeps the page as it is.
    s.buttonOKOrCloseSettingsSaved();
    EXPECT_FALSE(shown(s.viewSettingsSaved));
    EXPECT_TRUE(s.matrixAutoMOnIdle->isChecked());
}

TEST_F(SettingsWindowTest, CancelRestoresTheSnapshotsExactlyAndRewritesTwoFiles) {
    open();
    SettingsWindow& s = sw();
    const PlistDict general = presets().dictGeneralTemp, autoM = presets().dictAutoMTemp,
                    notification = presets().dictNotificationTemp, cookies = presets().dictCookiesTemp;
    s.buttonToggleLoginItem->click();
    s.buttonAutoMSwitch->click();
    s.weekdayCheckBoxes[0]->click();
    s.checkBoxNoteEnableAutoScanAndDone->click();
    s.checkBoxAutoQuitBrowsers->click();
    s.outlineViewAutoM->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(applyEnabled());
    fs::remove(Presets::presetFile(ostrelle::kPresetCookies));
    s.buttonCloseSettings->click();
    EXPECT_EQ(presets().dictGeneral, general);
    EXPECT_EQ(presets().dictNotification, notification);
    EXPECT_EQ(presets().dictCookies, cookies);
    EXPECT_EQ(presets().dictAutoM, presets().dictAutoMTemp);
    PlistDict withoutItems = presets().dictAutoM, snapshotWithoutItems = autoM;
    withoutItems.erase(ostrelle::kItemsToClean);
    snapshotWithoutItems.erase(ostrelle::kItemsToClean);
    EXPECT_EQ(withoutItems, snapshotWithoutItems);
    EXPECT_TRUE(fs::exists(Presets::presetFile(ostrelle::kPresetCookies)));
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(shown(s.viewSettingsSaved));
    EXPECT_EQ(s.textSettingStatus->text(), "Settings Discarded");
    // The controls show the restored values again.
    EXPECT_EQ(s.buttonAutoMSwitch->buttonState(), 1);
    EXPECT_EQ(s.weekdayCheckBoxes[0]->isChecked(), true);
    EXPECT_EQ(s.outlineViewAutoM->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST_F(SettingsWindowTest, OkReloadsWithoutChangesAndSavesWithThem) {
    open();
    SettingsWindow& s = sw();
    s.buttonSettingsTabNotificationClicked();
    s.buttonSettingsOK->click();
    EXPECT_FALSE(shown(s.viewSettingsSaved));
    EXPECT_EQ(s.tabViewSettings->selectedIdentifier(), "1");
    EXPECT_TRUE(s.buttonSettingsTabGeneral->clicked());
    EXPECT_FALSE(s.dismissSettingsOnDialogClose());

    s.buttonSettingsTabNotificationClicked();
    s.checkBoxNoteAutoMStartAndDone->click();
    s.buttonSettingsOK->click();
    EXPECT_TRUE(shown(s.viewSettingsSaved));
    EXPECT_EQ(s.textSettingStatus->text(), "Settings Saved");
    EXPECT_TRUE(s.dismissSettingsOnDialogClose());
    s.buttonOKSettingsSaved->click();
    EXPECT_FALSE(shown(s.viewSettingsSaved));
    EXPECT_EQ(s.tabViewSettings->selectedIdentifier(), "1");
    EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
}

TEST_F(SettingsWindowTest, LoginToggleTakesMinimizeWithIt) {
    open();
    SettingsWindow& s = sw();
    if (!s.buttonToggleLoginItem->isChecked()) s.buttonToggleLoginItem->click();
    s.buttonMinimizeOnLogin->click();
    EXPECT_TRUE(presets().dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    s.buttonToggleLoginItem->click();
    EXPECT_FALSE(s.buttonMinimizeOnLogin->isChecked());
    EXPECT_FALSE(s.buttonMinimizeOnLogin->isEnabled());
    EXPECT_FALSE(presets().dictGeneral.at(ostrelle::kRunOnLogin).toBool());
    EXPECT_FALSE(presets().dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    s.buttonToggleLoginItem->click();
    EXPECT_TRUE(s.buttonMinimizeOnLogin->isEnabled());
    EXPECT_FALSE(presets().dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    // Secure erasure starts at method 0; plain deletion disables the methods.
    s.matrixFileDeletionOptions->cellAtRow(1)->click();
    EXPECT_EQ(presets().dictGeneral.at(ostrelle::kFileDeletionOption).toInt(), 0);
    EXPECT_TRUE(s.popUpButtonFileDeletionMethod->isEnabled());
    s.matrixFileDeletionOptions->cellAtRow(0)->click();
    EXPECT_EQ(presets().dictGeneral.at(ostrelle::kFileDeletionOption).toInt(), -1);
    EXPECT_FALSE(s.popUpButtonFileDeletionMethod->isEnabled());
}

TEST_F(SettingsWindowTest, WrongTypedValuesShowTheDefaultsAndThePageStillOpens) {
    store(ostrelle::kPresetGeneral, [](PlistDict& d) {
        d[ostrelle::kAutomaticallyCheckForUpdates] = "no";
        d[ostrelle::kFileDeletionOption] = 42;
    });
    store(ostrelle::kPresetAutoMaintenance, [](PlistDict& d) {
        PlistDict& s = *d[ostrelle::kScheduleDictionary].dict();
        s[ostrelle::kIndexOfOnIdleDaysPopup] = "three";
        s[ostrelle::kMonday] = "yes";
        s[ostrelle::kTuesday] = false;
        s[ostrelle::kScheduleDate] = "soon";
        s[ostrelle::kScheduleType] = 9;
    });
    store(ostrelle::kPresetNotification, [](PlistDict& d) { d[ostrelle::kAutoMStartedAndDone] = PlistArray{}; });
    open();
    SettingsWindow& s = sw();
    EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
    EXPECT_TRUE(s.buttonCheckForUpdatesAuto->isChecked());
    EXPECT_EQ(s.matrixFileDeletionOptions->selectedRow(), 0);
    EXPECT_EQ(s.popUpButtonAutoMOnIdle->currentIndex(), 3);
    EXPECT_TRUE(s.weekdayCheckBoxes[1]->isChecked());
    EXPECT_FALSE(s.weekdayCheckBoxes[2]->isChecked());
    EXPECT_TRUE(s.matrixAutoMOnSchedule->isChecked());
    EXPECT_FALSE(s.checkBoxNoteAutoMStartAndDone->isChecked());
    const QDateTime shown = s.datePickerAutoMSchedule->dateTime();
    EXPECT_TRUE(shown.isValid());
}

TEST_F(SettingsWindowTest, APageBlockedByRunningWork) {
    open();
    controller->window()->pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::SystemScan);
    ostrelle::RunProbe::setUnderWay(controller->scanPart(), true);
    controller->navigation().buttonSettingsClicked(nullptr);
    EXPECT_TRUE(shown(controller->window()->dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)));
    EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    ostrelle::RunProbe::setUnderWay(controller->scanPart(), false);
}

TEST_F(SettingsWindowTest, CookiesTabShowsTheFirstInstalledBrowser) {
    open();
    SettingsWindow& s = sw();
    ostrelle::CookieSettingsPage& cookies = *controller->cookieSettings().page();
    s.buttonSettingsTabCookiesClicked();
    EXPECT_EQ(s.tabViewSettings->selectedIdentifier(), "4");
    EXPECT_EQ(cookies.tabViewCookies->selectedIdentifier(), "1");
    fs::create_directories(testenv::root() / "Applications" / "Google Chrome.app");
    s.buttonSettingsTabCookiesClicked();
    EXPECT_EQ(cookies.tabViewCookies->selectedIdentifier(), "4");
    EXPECT_TRUE(cookies.buttonCookiesSettingsTabChrome->clicked());
    EXPECT_TRUE(cookies.buttonCookiesSettingsTabSafari->disabled());
    EXPECT_FALSE(cookies.buttonCookiesSettingsTabChrome->disabled());
}

}  // namespace

TEST_F(SettingsWindowTest, CancelAndCloseLeaveForThePageTheSettingsWereOpenedFrom) {
    struct Case {
        const char* from;
        std::function<void(AppDelegate&)> before;
        bool byCloseButton;
        ostrelle::Page back;
    };
    const Case cases[] = {
        {"the Tools page", [](AppDelegate& c) { c.navigation().buttonToolsClicked(nullptr); }, false, ostrelle::Page::Tools},
        {"the warnings", [](AppDelegate& c) { c.navigation().buttonFastStartupClicked(nullptr); }, true,
         ostrelle::Page::FastStartups},
        {"the System Scan page", [](AppDelegate& c) { c.navigation().buttonSystemScanClicked(nullptr); }, true,
         ostrelle::Page::SystemScan},
        {"no page", [](AppDelegate&) {}, false, ostrelle::Page::SystemScan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        controller = std::make_unique<AppDelegate>();
        controller->awakeFromNib();
        controller->schedule = std::make_unique<ostrelle::Schedule>();
        controller->schedule->setStartsAnnouncer(false);
        c.before(*controller);
        controller->navigation().buttonMainSettingsClicked(nullptr);
        SettingsWindow& s = sw();
        s.buttonToggleLoginItem->click();
        (c.byCloseButton ? static_cast<QAbstractButton*>(s.buttonCloseSettings)
                         : static_cast<QAbstractButton*>(s.buttonSettingsCancel))
            ->click();
        // The dialog says what happened over the page; closing it leaves.
        EXPECT_TRUE(shown(s.viewSettingsSaved));
        EXPECT_EQ(s.textSettingStatus->text(), "Settings Discarded");
        EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
        s.buttonOKSettingsSaved->click();
        EXPECT_FALSE(shown(s.viewSettingsSaved));
        EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), c.back);
        EXPECT_NE(controller->navigation().selectedPage(), 3);
        controller.reset();
    }
}
