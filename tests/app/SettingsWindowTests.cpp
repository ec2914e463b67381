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
#include <QSignalSpy>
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
#include "FakeRun.h"
#include "HoverButtonSettingsApply.h"
#include "KeyedArchive.h"
#include "MainWindow.h"
#include "Navigation.h"
#include "Paths.h"
#include "Presets.h"
#include "pages/RadioMatrix.h"
#include "pages/PageTabView.h"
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

// Each test opens the settings page on a fresh controller, works its controls by object name, and
// checks the Apply button, the presets and the files written.
class SettingsWindowTest : public testing::Test {
protected:
    // Process lookups go to a scratch directory, and closing windows does not quit the
    // application.
    void SetUp() override {
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    // Destroying the controller takes its window and pages down before the next test builds new
    // ones.
    void TearDown() override { controller.reset(); }

    // Builds the controller and gives it a Schedule with the announcer off, so no timer polls
    // during the test. Settings is then opened through the navigation button, as a user would.
    void open() {
        controller = std::make_unique<AppDelegate>();
        controller->awakeFromNib();
        controller->setSchedule(std::make_unique<ostrelle::Schedule>());
        controller->schedule()->setStartsAnnouncer(false);
        controller->navigation().buttonSettingsClicked();
    }
    SettingsWindow& sw() { return controller->settingsWindow(); }
    // The page's own controls and the settings-saved dialog's, by name.
    template <typename T>
    T* control(const char* name) { return testenv::child<T>(sw().page(), name); }
    QCheckBox* box(const char* name) { return control<QCheckBox>(name); }
    // Sunday comes first, so index 1 is Monday and index 3 is Wednesday.
    std::vector<QCheckBox*> weekdays() {
        std::vector<QCheckBox*> days;
        for (const char* day : {"checkBoxSun", "checkBoxMon", "checkBoxTue", "checkBoxWed", "checkBoxThu", "checkBoxFri",
                                "checkBoxSat"})
            days.push_back(box(day));
        return days;
    }
    // The saved dialog's status text, which is "Settings Saved" or "Settings Discarded" in these
    // tests.
    QLabel* savedStatus() { return testenv::child<QLabel>(sw().savedDialog(), "textSettingStatus"); }
    controls::ButtonSettingsSaved* savedOK() {
        return testenv::child<controls::ButtonSettingsSaved>(sw().savedDialog(), "buttonOKSettingsSaved");
    }
    Presets& presets() { return controller->presets(); }
    // Apply counts as enabled while its hover button is not disabled.
    bool applyEnabled() { return !control<controls::HoverButtonSettingsApply>("buttonSettingsApply")->disabled(); }
    // A view counts as shown while it has a parent; removing a dialog takes it off its parent.
    bool shown(QWidget* view) { return view->parentWidget() != nullptr; }
    // The live schedule inside the auto-maintenance presets. dict() is dereferenced, so the key
    // must hold a dictionary.
    PlistDict& schedule() { return *presets().dictAutoM[ostrelle::kScheduleDictionary].dict(); }
    // The raw text of a preset file, for checking whether Apply wrote it.
    static std::string file(const char* preset) { return testenv::readFile(Presets::presetFile(preset)); }
    // Writes a preset file before the page opens. It loads all four groups into a separate
    // Presets, edits the named one and flushes it. Any name other than the first three picks the
    // cookies.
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

// For each setting that counts, the change enables Apply and undoing it disables Apply again. So
// Apply follows a comparison with the snapshot, not a flag set on change.
TEST_F(SettingsWindowTest, ApplyFollowsEveryChangeThatCountsAndItsUndoing) {
    open();
    ASSERT_FALSE(applyEnabled());
    // Returns a closure that clicks the given button, so the change and the undo can be the same
    // click on a toggle.
    const auto click = [](QAbstractButton* b) { return [b] { b->click(); }; };
    SettingsWindow& s = sw();
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    };
    // The time before any change, so the undo can put back the exact value.
    const QDateTime picked = control<QDateTimeEdit>("datePickerAutoMSchedule")->dateTime();
    const Case cases[] = {
        {"run on login", click(box("buttonToggleLoginItem")), click(box("buttonToggleLoginItem"))},
        {"check for updates", click(box("buttonCheckForUpdatesAuto")), click(box("buttonCheckForUpdatesAuto"))},
        {"secure erasure", [&] { control<ostrelle::RadioMatrix>("matrixFileDeletionOptions")->cellAtRow(1)->click(); },
         [&] { control<ostrelle::RadioMatrix>("matrixFileDeletionOptions")->cellAtRow(0)->click(); }},
        {"auto maintenance switch", click(control<controls::ButtonAutoMSwitch>("buttonAutoMSwitch")), click(control<controls::ButtonAutoMSwitch>("buttonAutoMSwitch"))},
        {"a weekday", click(weekdays()[1]), click(weekdays()[1])},
        {"on-idle choice", click(control<QRadioButton>("matrixAutoMOnIdle")), click(control<QRadioButton>("matrixAutoMOnSchedule"))},
        {"the time, by one second", [&] { control<QDateTimeEdit>("datePickerAutoMSchedule")->setDateTime(picked.addSecs(1)); },
         [&] { control<QDateTimeEdit>("datePickerAutoMSchedule")->setDateTime(picked); }},
        {"a notification", click(box("checkBoxNoteAutoMStartAndDone")), click(box("checkBoxNoteAutoMStartAndDone"))},
        {"auto quit browsers", click(box("checkBoxAutoQuitBrowsers")), click(box("checkBoxAutoQuitBrowsers"))},
        {"a keep list",
         [&] {
             (*presets().dictCookies[ostrelle::kArrayOperaCookiesAllowed].array()).push_back("example.org");
             // The keep list has no control on this page, so the button is re-evaluated by hand.
             s.updateApplyButton();
         },
         [&] {
             presets().dictCookies[ostrelle::kArrayOperaCookiesAllowed].array()->pop_back();
             s.updateApplyButton();
         }},
        {"a scheduled item",
         [&] {
             // Toggles the first item's check; done twice, it ends where it began.
             QTreeWidgetItem* item = control<QTreeWidget>("outlineViewAutoM")->topLevelItem(0);
             item->setCheckState(0, item->checkState(0) == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
         },
         [&] {
             QTreeWidgetItem* item = control<QTreeWidget>("outlineViewAutoM")->topLevelItem(0);
             item->setCheckState(0, item->checkState(0) == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
         }},
    };
    // Each undo must restore the snapshot exactly, because the next case expects Apply disabled
    // before its change.
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(applyEnabled()) << c.what;
        c.undo();
        EXPECT_FALSE(applyEnabled()) << c.what << " undone";
    }
    // Confirms the tree had an item, which the last case relied on.
    ASSERT_GT(control<QTreeWidget>("outlineViewAutoM")->topLevelItemCount(), 0);
}

// Changes that the comparison ignores leave Apply disabled, even after an explicit re-evaluation.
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
             // Sets index 0 of the on-idle popup while the weekly type is selected.
             control<QComboBox>("popUpButtonAutoMOnIdle")->setCurrentIndex(0);
             s.popUpButtonAutoMOnIdleClicked();
         }},
        {"a delete list", [&] {
             // A delete list, unlike the keep list above, is not compared.
             presets().dictCookies[ostrelle::kArraySafariCookiesDisallowed].array()->push_back("x.org");
         }},
        {"a stored-only key", [&] { presets().dictGeneral[ostrelle::kPreventNormalSleep] = 1; }},
        // The time is compared to the second.
        {"part of a second", [&] {
             // Moves the stored time to half past its whole second; the comparison drops the
             // fraction.
             platform::PlistDate date = *schedule()[ostrelle::kScheduleDate].date();
             date.secondsSinceReferenceDate = std::floor(date.secondsSinceReferenceDate) + 0.5;
             schedule()[ostrelle::kScheduleDate] = date;
         }},
    };
    // updateApplyButton is called after each case, since most of these changes bypass the
    // controls.
    for (const Case& c : cases) {
        c.change();
        s.updateApplyButton();
        EXPECT_FALSE(applyEnabled()) << c.what;
    }
    // With the on-idle type the days count, and the weekdays do not.
    control<QRadioButton>("matrixAutoMOnIdle")->click();
    ASSERT_TRUE(applyEnabled());
    s.buttonSettingsApplyClicked();
    s.buttonOKOrCloseSettingsSaved();
    // Under on-idle a weekday no longer counts, but the popup index does.
    weekdays()[3]->click();
    EXPECT_FALSE(applyEnabled());
    control<QComboBox>("popUpButtonAutoMOnIdle")->setCurrentIndex(1);
    s.popUpButtonAutoMOnIdleClicked();
    EXPECT_TRUE(applyEnabled());
}

// With the weekly type and the switch on, Apply with no day ticked shows the select-day prompt and
// changes nothing.
TEST_F(SettingsWindowTest, WeeklyWithoutADayIsRefusedWhileAutoMaintenanceIsOn) {
    open();
    SettingsWindow& s = sw();
    ASSERT_TRUE(control<QRadioButton>("matrixAutoMOnSchedule")->isChecked());
    ASSERT_EQ(control<controls::ButtonAutoMSwitch>("buttonAutoMSwitch")->buttonState(), 1);
    // Unticks each ticked day by clicking, so the page sees every change.
    for (QCheckBox* day : weekdays())
        if (day->isChecked()) day->click();
    // File contents before Apply, to show that the refused Apply wrote neither file.
    const std::string autoM = file(ostrelle::kPresetAutoMaintenance);
    const std::string general = file(ostrelle::kPresetGeneral);
    control<controls::HoverButtonSettingsApply>("buttonSettingsApply")->click();
    EXPECT_TRUE(shown(controller->window()->dialogViews().view(ostrelle::OverlayDialogViews::SelectDayPrompt)));
    EXPECT_FALSE(shown(s.savedDialog()));
    EXPECT_EQ(file(ostrelle::kPresetAutoMaintenance), autoM);
    EXPECT_EQ(file(ostrelle::kPresetGeneral), general);
    // The refused changes stay pending: Apply remains enabled and the presets still differ from
    // their snapshot.
    EXPECT_TRUE(applyEnabled());
    EXPECT_FALSE(presets().matchedAutoMPrefs());
    // Takes the prompt down so the next Apply can show its own dialog.
    controller->popups().removeSelectDayPrompt();

    // Switched off, the same schedule is saved, and the schedule stops.
    control<controls::ButtonAutoMSwitch>("buttonAutoMSwitch")->click();
    control<controls::HoverButtonSettingsApply>("buttonSettingsApply")->click();
    EXPECT_TRUE(shown(s.savedDialog()));
    EXPECT_EQ(savedStatus()->text(), "Settings Saved");
    // matchedPrefs holds after a successful Apply, since the snapshots are taken again.
    EXPECT_TRUE(presets().matchedPrefs());
    EXPECT_TRUE(controller->schedule()->abortSchedule());
    Presets stored;
    stored.loadAutoMPrefs();
    EXPECT_FALSE(stored.dictAutoM.at(ostrelle::kEnableSchedule).toBool());
    // Every weekday key was written false, as unticked on the page.
    for (const char* day : ostrelle::kWeekdayKeys)
        EXPECT_FALSE(stored.dictAutoM.at(ostrelle::kScheduleDictionary).find(day)->toBool()) << day;
}

// Apply writes both changed groups, makes the snapshot equal the live presets, and hands the
// schedule to the Schedule object.
TEST_F(SettingsWindowTest, ApplyWritesSnapshotsAndHandsTheScheduleOver) {
    open();
    SettingsWindow& s = sw();
    control<QRadioButton>("matrixAutoMOnIdle")->click();
    // Index 2 of the popup gives the 7 days the Schedule then reports.
    control<QComboBox>("popUpButtonAutoMOnIdle")->setCurrentIndex(2);
    s.popUpButtonAutoMOnIdleClicked();
    box("checkBoxNoteScanDoneAndMinimized")->click();
    control<controls::HoverButtonSettingsApply>("buttonSettingsApply")->click();
    EXPECT_FALSE(applyEnabled());
    // After Apply the snapshot and the live presets are equal, which is why Apply is disabled.
    EXPECT_EQ(presets().dictAutoMTemp, presets().dictAutoM);
    // Type 0 is the every-N-days schedule that was handed over.
    EXPECT_EQ(controller->schedule()->scheduleType(), 0);
    EXPECT_EQ(controller->schedule()->daysFromNowToRun(), 7u);
    EXPECT_FALSE(controller->schedule()->abortSchedule());
    Presets stored;
    stored.loadAutoMPrefs();
    stored.loadNotificationPrefs();
    EXPECT_EQ(stored.dictAutoM.at(ostrelle::kScheduleDictionary).find(ostrelle::kScheduleType)->toInt(), 0);
    EXPECT_TRUE(stored.dictNotification.at(ostrelle::kScanDoneAndAppMinimized).toBool());
    // Closing the dialog after Apply keeps the page as it is.
    s.buttonOKOrCloseSettingsSaved();
    EXPECT_FALSE(shown(s.savedDialog()));
    EXPECT_TRUE(control<QRadioButton>("matrixAutoMOnIdle")->isChecked());
}

// The close button acts as Cancel here. It puts every group back to the snapshot taken when the
// page opened and writes files again.
TEST_F(SettingsWindowTest, CancelRestoresTheSnapshotsExactlyAndRewritesTwoFiles) {
    open();
    SettingsWindow& s = sw();
    // Copies of the snapshots taken before any change.
    const PlistDict general = presets().dictGeneralTemp, autoM = presets().dictAutoMTemp,
                    notification = presets().dictNotificationTemp, cookies = presets().dictCookiesTemp;
    box("buttonToggleLoginItem")->click();
    control<controls::ButtonAutoMSwitch>("buttonAutoMSwitch")->click();
    weekdays()[0]->click();
    box("checkBoxNoteEnableAutoScanAndDone")->click();
    box("checkBoxAutoQuitBrowsers")->click();
    // Unticks the first scheduled item, a change inside kItemsToClean.
    control<QTreeWidget>("outlineViewAutoM")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(applyEnabled());
    // The cookie file is deleted, so its reappearance shows that Cancel wrote it.
    fs::remove(Presets::presetFile(ostrelle::kPresetCookies));
    control<controls::SmallImageButton>("buttonCloseSettings")->click();
    EXPECT_EQ(presets().dictGeneral, general);
    EXPECT_EQ(presets().dictNotification, notification);
    EXPECT_EQ(presets().dictCookies, cookies);
    // The auto-maintenance group equals its snapshot. Apart from kItemsToClean, it also equals the
    // copy taken before the changes.
    EXPECT_EQ(presets().dictAutoM, presets().dictAutoMTemp);
    PlistDict withoutItems = presets().dictAutoM, snapshotWithoutItems = autoM;
    withoutItems.erase(ostrelle::kItemsToClean);
    snapshotWithoutItems.erase(ostrelle::kItemsToClean);
    EXPECT_EQ(withoutItems, snapshotWithoutItems);
    EXPECT_TRUE(fs::exists(Presets::presetFile(ostrelle::kPresetCookies)));
    // After Cancel nothing differs, so Apply is off, and the dialog reports the discard.
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(shown(s.savedDialog()));
    EXPECT_EQ(savedStatus()->text(), "Settings Discarded");
    // The controls show the restored values again.
    EXPECT_EQ(control<controls::ButtonAutoMSwitch>("buttonAutoMSwitch")->buttonState(), 1);
    EXPECT_EQ(weekdays()[0]->isChecked(), true);
    EXPECT_EQ(control<QTreeWidget>("outlineViewAutoM")->topLevelItem(0)->checkState(0), Qt::Checked);
}

// OK with nothing changed shows no dialog and resets the page to the first tab. With a change, OK
// saves and shows the dialog, and closing that dialog resets the tab.
TEST_F(SettingsWindowTest, OkReloadsWithoutChangesAndSavesWithThem) {
    open();
    SettingsWindow& s = sw();
    // Opens the notification tab so the reset back to tab "1" can be seen.
    s.buttonSettingsTabNotificationClicked();
    control<controls::HoverButtonSettingsApply>("buttonSettingsOK")->click();
    EXPECT_FALSE(shown(s.savedDialog()));
    EXPECT_EQ(control<ostrelle::PageTabView>("tabViewSettings")->selectedIdentifier(), "1");
    EXPECT_TRUE(control<controls::ButtonSettingsTop>("buttonSettingsTabGeneral")->clicked());
    // No dialog was shown, so no dialog close is set to dismiss settings.
    EXPECT_FALSE(s.dismissSettingsOnDialogClose());

    s.buttonSettingsTabNotificationClicked();
    box("checkBoxNoteAutoMStartAndDone")->click();
    control<controls::HoverButtonSettingsApply>("buttonSettingsOK")->click();
    EXPECT_TRUE(shown(s.savedDialog()));
    EXPECT_EQ(savedStatus()->text(), "Settings Saved");
    // Closing the dialog will now dismiss the settings view.
    EXPECT_TRUE(s.dismissSettingsOnDialogClose());
    savedOK()->click();
    EXPECT_FALSE(shown(s.savedDialog()));
    EXPECT_EQ(control<ostrelle::PageTabView>("tabViewSettings")->selectedIdentifier(), "1");
    // The main window still shows the settings page; only its inner tab went back.
    EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
}

// Turning run-on-login off unticks and disables minimize-on-login and clears both keys. Turning it
// on again re-enables minimize but leaves it off.
TEST_F(SettingsWindowTest, LoginToggleTakesMinimizeWithIt) {
    open();
    // Makes sure the login item starts on, whatever the stored value.
    if (!box("buttonToggleLoginItem")->isChecked()) box("buttonToggleLoginItem")->click();
    box("buttonMinimizeOnLogin")->click();
    EXPECT_TRUE(presets().dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    box("buttonToggleLoginItem")->click();
    EXPECT_FALSE(box("buttonMinimizeOnLogin")->isChecked());
    EXPECT_FALSE(box("buttonMinimizeOnLogin")->isEnabled());
    EXPECT_FALSE(presets().dictGeneral.at(ostrelle::kRunOnLogin).toBool());
    EXPECT_FALSE(presets().dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    box("buttonToggleLoginItem")->click();
    EXPECT_TRUE(box("buttonMinimizeOnLogin")->isEnabled());
    EXPECT_FALSE(presets().dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    // Secure erasure starts at method 0; plain deletion disables the methods.
    control<ostrelle::RadioMatrix>("matrixFileDeletionOptions")->cellAtRow(1)->click();
    EXPECT_EQ(presets().dictGeneral.at(ostrelle::kFileDeletionOption).toInt(), 0);
    EXPECT_TRUE(control<QComboBox>("popUpButtonFileDeletionMethod")->isEnabled());
    control<ostrelle::RadioMatrix>("matrixFileDeletionOptions")->cellAtRow(0)->click();
    EXPECT_EQ(presets().dictGeneral.at(ostrelle::kFileDeletionOption).toInt(), -1);
    EXPECT_FALSE(control<QComboBox>("popUpButtonFileDeletionMethod")->isEnabled());
}

// Wrong-typed values in the files must not stop the page from opening; each control shows its
// default instead.
TEST_F(SettingsWindowTest, WrongTypedValuesShowTheDefaultsAndThePageStillOpens) {
    // Gives the update check a string and the deletion option a number no row has.
    store(ostrelle::kPresetGeneral, [](PlistDict& d) {
        d[ostrelle::kAutomaticallyCheckForUpdates] = "no";
        d[ostrelle::kFileDeletionOption] = 42;
    });
    // Gives the schedule a string index, a string weekday, a string date and an unknown type 9.
    // Tuesday keeps a proper false, to show that good values still load.
    store(ostrelle::kPresetAutoMaintenance, [](PlistDict& d) {
        PlistDict& s = *d[ostrelle::kScheduleDictionary].dict();
        s[ostrelle::kIndexOfOnIdleDaysPopup] = "three";
        s[ostrelle::kMonday] = "yes";
        s[ostrelle::kTuesday] = false;
        s[ostrelle::kScheduleDate] = "soon";
        s[ostrelle::kScheduleType] = 9;
    });
    // An empty array where a flag belongs.
    store(ostrelle::kPresetNotification, [](PlistDict& d) { d[ostrelle::kAutoMStartedAndDone] = PlistArray{}; });
    open();
    EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
    // Each expectation below is the control's default for a bad value above: the update box
    // ticked, deletion row 0, popup index 3, Monday ticked, the weekly type, the notification
    // unticked and a valid time.
    EXPECT_TRUE(box("buttonCheckForUpdatesAuto")->isChecked());
    EXPECT_EQ(control<ostrelle::RadioMatrix>("matrixFileDeletionOptions")->selectedRow(), 0);
    EXPECT_EQ(control<QComboBox>("popUpButtonAutoMOnIdle")->currentIndex(), 3);
    EXPECT_TRUE(weekdays()[1]->isChecked());
    EXPECT_FALSE(weekdays()[2]->isChecked());
    EXPECT_TRUE(control<QRadioButton>("matrixAutoMOnSchedule")->isChecked());
    EXPECT_FALSE(box("checkBoxNoteAutoMStartAndDone")->isChecked());
    const QDateTime shown = control<QDateTimeEdit>("datePickerAutoMSchedule")->dateTime();
    EXPECT_TRUE(shown.isValid());
}

// While a scan is under way, asking for settings shows the process-running dialog and leaves the
// scan page selected.
TEST_F(SettingsWindowTest, APageBlockedByRunningWork) {
    open();
    controller->window()->pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::SystemScan);
    ostrelle::RunProbe::setUnderWay(controller->scanPart(), true);
    controller->navigation().buttonSettingsClicked();
    EXPECT_TRUE(shown(controller->window()->dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)));
    EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    // Clears the flag set above.
    ostrelle::RunProbe::setUnderWay(controller->scanPart(), false);
}

// Each visit to the Cookies tab looks for installed browsers again and selects the first one
// found.
TEST_F(SettingsWindowTest, CookiesTabShowsTheFirstInstalledBrowser) {
    open();
    SettingsWindow& s = sw();
    ostrelle::CookieSettingsPage& cookies = *controller->cookieSettings().page();
    s.buttonSettingsTabCookiesClicked();
    EXPECT_EQ(control<ostrelle::PageTabView>("tabViewSettings")->selectedIdentifier(), "4");
    EXPECT_EQ(cookies.tabViewCookies->selectedIdentifier(), "1");
    // Creates a Chrome bundle under the test root's Applications, so the next visit finds it.
    fs::create_directories(testenv::root() / "Applications" / "Google Chrome.app");
    s.buttonSettingsTabCookiesClicked();
    // The second visit finds the bundle. Inner tab 4 and its Chrome button are selected, and the
    // Safari button is disabled.
    EXPECT_EQ(cookies.tabViewCookies->selectedIdentifier(), "4");
    EXPECT_TRUE(cookies.buttonCookiesSettingsTabChrome->clicked());
    EXPECT_TRUE(cookies.buttonCookiesSettingsTabSafari->disabled());
    EXPECT_FALSE(cookies.buttonCookiesSettingsTabChrome->disabled());
}

// The part alone, over a window and presets of its own: what it does not own
// it asks for by its signals.
TEST(SettingsWindowPart, AsksForTheDialogsThePagesTheLoginItemAndTheScheduleBySignals) {
    // Builds a SettingsWindow over its own MainWindow and Presets, with two FakeRuns as the scan
    // and the clean. Each spy counts one of the requests it sends out.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ostrelle::MainWindow window;
    Presets presets;
    presets.loadGeneralPrefs();
    presets.loadAutoMPrefs();
    presets.loadNotificationPrefs();
    presets.loadCookies();
    testenv::FakeRun scan, clean;
    SettingsWindow settings({&window, &presets, nullptr, &scan, &clean, {}});
    QSignalSpy refused(&settings, &SettingsWindow::processRunningDialogAsked), pageAsked(&settings, &SettingsWindow::pageAsked),
        cookiesReloaded(&settings, &SettingsWindow::cookiesReloadAsked), loginItem(&settings, &SettingsWindow::loginItemApplied),
        stopped(&settings, &SettingsWindow::scheduleStopped), left(&settings, &SettingsWindow::leaveAsked);
    std::vector<PlistDict> schedules;
    // Keeps each schedule dictionary handed over, for comparison with the presets.
    QObject::connect(&settings, &SettingsWindow::scheduleApplied, [&](const PlistDict& s) { schedules.push_back(s); });
    std::vector<QWidget*> dialogs;
    // Records the view of every dialog it asks to show.
    QObject::connect(&settings, &SettingsWindow::dialogShown,
                     [&](QWidget* view, const std::vector<controls::HoverTrackingButton*>&) { dialogs.push_back(view); });
    const auto click = [&](const char* name) { testenv::child<QAbstractButton>(settings.page(), name)->click(); };

    // Either run keeps the page shut.
    for (testenv::FakeRun* run : {&scan, &clean}) {
        run->setRunning(true);
        settings.buttonSettingsClicked();
        run->setRunning(false);
    }
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(pageAsked.count(), 0);
    // With both runs idle the page is asked for, and the cookie settings are reloaded with it.
    settings.buttonSettingsClicked();
    EXPECT_EQ(pageAsked.count(), 1);
    EXPECT_EQ(cookiesReloaded.count(), 1);

    // Applied with auto maintenance on, the live schedule is handed over;
    // switched off, the schedule is stopped.
    ASSERT_TRUE(settings.page().autoMaintenanceOn());
    // A login change applied with auto maintenance on sends the login item, the live schedule
    // dictionary and the saved dialog.
    click("buttonToggleLoginItem");
    click("buttonSettingsApply");
    EXPECT_EQ(loginItem.count(), 1);
    ASSERT_EQ(schedules.size(), 1u);
    EXPECT_EQ(schedules[0], *presets.dictAutoM.at(ostrelle::kScheduleDictionary).dict());
    EXPECT_EQ(dialogs, std::vector<QWidget*>{settings.savedDialog()});
    settings.buttonOKOrCloseSettingsSaved();
    // With the switch off, Apply stops the schedule instead of handing it over, and Apply never
    // leaves the page by itself.
    click("buttonAutoMSwitch");
    click("buttonSettingsApply");
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(schedules.size(), 1u);
    EXPECT_EQ(left.count(), 0);

    // Cancelled, the page is left once its dialog is closed.
    click("buttonToggleLoginItem");
    click("buttonSettingsCancel");
    EXPECT_EQ(left.count(), 0);
    testenv::child<QAbstractButton>(settings.savedDialog(), "buttonOKSettingsSaved")->click();
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(loginItem.count(), 2);
}

}  // namespace

// For each starting page, Cancel or the close button shows "Settings Discarded" over the settings
// page. Closing that dialog returns to the page settings was opened from, or to System Scan when
// no page was visited.
TEST_F(SettingsWindowTest, CancelAndCloseLeaveForThePageTheSettingsWereOpenedFrom) {
    struct Case {
        const char* from;
        std::function<void(AppDelegate&)> before;
        bool byCloseButton;
        ostrelle::Page back;
    };
    const Case cases[] = {
        {"the Tools page", [](AppDelegate& c) { c.navigation().buttonToolsClicked(); }, false, ostrelle::Page::Tools},
        {"the warnings", [](AppDelegate& c) { c.navigation().buttonFastStartupClicked(); }, true,
         ostrelle::Page::FastStartups},
        {"the System Scan page", [](AppDelegate& c) { c.navigation().buttonSystemScanClicked(); }, true,
         ostrelle::Page::SystemScan},
        {"no page", [](AppDelegate&) {}, false, ostrelle::Page::SystemScan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // A fresh controller per case, since the page returned to is the one visited just before
        // settings opened.
        controller = std::make_unique<AppDelegate>();
        controller->awakeFromNib();
        controller->setSchedule(std::make_unique<ostrelle::Schedule>());
        controller->schedule()->setStartsAnnouncer(false);
        c.before(*controller);
        // Opens settings through the main settings button rather than buttonSettingsClicked.
        controller->navigation().buttonMainSettingsClicked();
        SettingsWindow& s = sw();
        // Makes one change, so the cancel has something to discard.
        box("buttonToggleLoginItem")->click();
        (c.byCloseButton ? static_cast<QAbstractButton*>(control<controls::SmallImageButton>("buttonCloseSettings"))
                         : static_cast<QAbstractButton*>(control<controls::HoverButtonSettingsApply>("buttonSettingsCancel")))
            ->click();
        // The dialog says what happened over the page; closing it leaves.
        EXPECT_TRUE(shown(s.savedDialog()));
        EXPECT_EQ(savedStatus()->text(), "Settings Discarded");
        EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
        savedOK()->click();
        EXPECT_FALSE(shown(s.savedDialog()));
        EXPECT_EQ(controller->window()->pageTabView()->selectedIdentifier(), c.back);
        EXPECT_NE(controller->navigation().selectedPage(), 3);
        // Destroyed before the next case builds its own controller.
        controller.reset();
    }
}
