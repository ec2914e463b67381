#pragma once
// The settings page of the main window: four tabs (General, Schedule,
// Notification, Cookies) over the four presets. Every control writes straight
// into the live preset; Apply is enabled exactly while the live presets
// differ from their snapshots (Presets::matchedPrefs). Apply writes the
// presets, takes new snapshots, makes the login item and the schedule follow;
// Cancel (and the close button) puts every live preset back to its snapshot
// and, once its dialog is closed, leaves the page;
// OK applies and then reloads the page.
//
// A stored value of the wrong type for its control (a string where a flag or
// number belongs, an index beyond the control's items) shows the control's
// default; the page opens all the same.
//
// The page keeps its controls and tells this part what was clicked; the part
// asks for dialogs, pages, the login item, the schedule and the cookie lists
// by its signals.
//
// Main thread only.
#include <QObject>
#include <QString>

#include <filesystem>
#include <vector>

#include "CookieLists.h"
#include "pages/SettingsPage.h"
#include "PlistValue.h"
#include "RunFigures.h"

class QLabel;
class QTreeWidgetItem;
class QWidget;

namespace controls {
class ButtonSettingsSaved;
class ButtonSettingsTop;
class HoverTrackingButton;
class SmallImageButtonLevel2;
class ViewSettingsSaved;
}  // namespace controls

namespace ostrelle {

// The items of the auto-maintenance "after some days" pop-up.
inline constexpr const char* kOnIdleDaysTitles[4] = {"1 day", "3 days", "7 days", "15 days"};

class CookieSettings;
class CookieSettingsPage;
class MainWindow;
class Presets;

inline constexpr const char* kSettingsSaved = "Settings Saved";
inline constexpr const char* kSettingsDiscarded = "Settings Discarded";

// The settings part: it loads the presets into the Settings page, reads the
// user's changes back into the live presets and applies them.
class SettingsWindow : public QObject {
    Q_OBJECT
public:
    struct Needs {
        MainWindow* window = nullptr;
        Presets* presets = nullptr;
        // The cookie lists, whose page lies on the Cookies tab once this part
        // has set its page up.
        CookieSettings* cookies = nullptr;
        // While either runs the page is not opened.
        const ScanFigures* scan = &ScanFigures::none();
        const CleanFigures* clean = &CleanFigures::none();
        // Where the bundle's images are.
        std::filesystem::path imagesFolder;
    };

    explicit SettingsWindow(Needs needs);
    ~SettingsWindow() override;
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Sets the page up, once: its pictures, the cookie lists' page on its
    // Cookies tab, the settings-saved dialog and its controls' actions. The
    // launch leaves it until after the first paint; opening the page sets it
    // up first when that comes earlier.
    void setUp();

    // Opening and tabs.
    void buttonSettingsClicked();
    void loadSettings();
    void buttonSettingsTabGeneralClicked();
    void buttonSettingsTabAutoMClicked();
    void buttonSettingsTabNotificationClicked();
    void buttonSettingsTabCookiesClicked();

    // Control handlers.
    void matrixFileDeletionOptionsClicked();
    void popUpButtonFileDeletionMethodClicked();
    void buttonAutoMSwitchClicked();
    void matrixAutoMOnIdleClicked();
    void matrixAutoMOnScheduleClicked();
    void popUpButtonAutoMOnIdleClicked();
    void checkBoxWeekdayClicked(int weekday);  // 0 Sunday ... 6 Saturday
    void datePickerAutoMScheduleClicked();
    // An on-off choice clicked.
    void optionClicked(SettingsPage::Option option);
    // A box of the auto-maintenance outline changed to `value` (0 or 1).
    void outlineViewAutoMMarkChanged(QTreeWidgetItem* item, int value);
    // Apply follows the comparison of live presets and snapshots.
    void updateApplyButton();

    // Buttons and the settings-saved dialog.
    void buttonSettingsApplyClicked();
    void buttonSettingsCancelClicked();
    void buttonSettingsOKClicked();
    void buttonCloseSettingsClicked();
    void showSettingsSavedDialog();
    void removeSettingsSavedDialog();
    void buttonOKOrCloseSettingsSaved();
    bool dismissSettingsOnDialogClose() const { return dismissSettingsOnDialogClose_; }

    // The page, and the settings-saved dialog with its text and buttons.
    SettingsPage& page() const { return *page_; }
    QWidget* savedDialog() const;

signals:
    // The settings-saved dialog as an in-window dialog, and its end.
    void dialogShown(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons);
    void dialogRemoved(QWidget* view);
    // The page was asked for while a scan or a clean runs.
    void processRunningDialogAsked();
    // Apply refused a weekly schedule without a day.
    void selectDayPromptAsked();
    // The main window's Settings page shown (the page switch), and left for
    // the page it was opened from.
    void pageAsked();
    void leaveAsked();
    // The "run on login" choice was applied: the login item follows it.
    void loginItemApplied();
    // The applied schedule, or auto maintenance switched off.
    void scheduleApplied(const platform::PlistDict& schedule);
    void scheduleStopped();
    // The "Cookies" preset is to be read anew and its lists shown.
    void cookiesReloadAsked();
    // One cookie table filtered by the (now empty) text of its search field.
    void cookieSearchCleared(browsers::CookieBrowser browser, browsers::CookieTable table);
    // The browser tab of the cookie lists chosen.
    void cookieTabChosen(controls::ButtonSettingsTop* tab);

private:
    void buildPage();
    void wireControls();
    // The live "Schedule Dictionary", made when `create` and missing.
    platform::PlistDict* liveSchedule(bool create);
    void reloadOutlineViewAutoM();
    const QPixmap& image(const char* name) const;
    bool workRunning() const;

    Needs s_;
    SettingsPage* page_ = nullptr;
    bool setUp_ = false;
    // The cookie lists' page, placed on the Cookies tab by setUp.
    CookieSettingsPage* cookiePage_ = nullptr;
    controls::ViewSettingsSaved* viewSettingsSaved = nullptr;
    QLabel* textSettingStatus = nullptr;
    controls::SmallImageButtonLevel2* buttonCloseSettingsSaved = nullptr;
    controls::ButtonSettingsSaved* buttonOKSettingsSaved = nullptr;
    bool dismissSettingsOnDialogClose_ = false;
    // Cancel or the close button discarded the changes: closing the dialog
    // that says so leaves the page.
    bool leaveSettingsOnDialogClose_ = false;
    // True while the page is being written: its signals are no user's.
    bool loading_ = false;
};

}  // namespace ostrelle
