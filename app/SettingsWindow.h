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
// The page takes over the settings controls the main window made and adds the
// rest; the controller hands it what it needs of the program (Needs).
//
// Main thread only.
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

#include "CookieLists.h"
#include "PlistValue.h"
#include "SettingsControls.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace controls {
class ButtonAutoMSwitch;
class ButtonSettingsSaved;
class ButtonSettingsTop;
class HoverButtonSettingsApply;
class HoverTrackingButton;
class SmallImageButton;
class SmallImageButtonLevel2;
class ViewBordered;
class ViewBorderedCookiesTab;
class ViewSettingsSaved;
}  // namespace controls

namespace ostrelle {

// The items of the auto-maintenance "after some days" pop-up.
inline constexpr const char* kOnIdleDaysTitles[4] = {"1 day", "3 days", "7 days", "15 days"};

class CookieSettingsPage;
class MainWindow;
class PageTabView;
class Presets;
class RadioMatrix;

inline constexpr const char* kSettingsSaved = "Settings Saved";
inline constexpr const char* kSettingsDiscarded = "Settings Discarded";

// The settings part: it loads the presets into the Settings page's controls
// (SettingsControls, handed over by the page), reads them back and applies.
class SettingsWindow : public SettingsControls {
public:
    struct Needs {
        MainWindow* window = nullptr;
        Presets* presets = nullptr;
        CookieSettingsPage* cookiePage = nullptr;
        // A scan or a clean runs: the page is not opened then.
        std::function<bool()> workRunning;
        std::function<void()> showProcessRunningDialog;
        std::function<void()> showSelectDayPrompt;
        std::function<void(QWidget*, std::vector<controls::HoverTrackingButton*>)> showOverlayDialog;
        std::function<void(QWidget*)> removeOverlayDialog;
        // Shows the main window's Settings page (the page switch).
        std::function<void()> showSettingsView;
        // Leaves the Settings page for the page it was opened from.
        std::function<void()> leaveSettingsView;
        std::function<void()> enableOrDisableLoginItem;
        std::function<void(const platform::PlistDict&)> updateSchedule;
        std::function<void()> stopSchedule;
        // Reads the "Cookies" preset anew and shows its lists.
        std::function<void()> reloadCookies;
        // Filters one cookie table by the (now empty) text of its search field.
        std::function<void(browsers::CookieBrowser, browsers::CookieTable)> searchCookies;
        std::function<void(controls::ButtonSettingsTop*)> setCookiesSettingsTopButtonClicked;
        // Writes a preset whole.
        std::function<void(const platform::PlistValue&)> flushPresetData;
        // Images of the bundle by name.
        std::function<const QPixmap&(const char*)> image;
    };

    explicit SettingsWindow(Needs needs);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Opening and tabs.
    void buttonSettingsClicked();
    void loadSettings();
    void buttonSettingsTabGeneralClicked();
    void buttonSettingsTabAutoMClicked();
    void buttonSettingsTabNotificationClicked();
    void buttonSettingsTabCookiesClicked();
    void setSettingsTopButtonClicked(controls::ButtonSettingsTop* tab);

    // Control handlers.
    void toggleLoginItem();
    void buttonMinimizeOnLoginClicked();
    void buttonCheckForUpdatesAutoClicked();
    void matrixFileDeletionOptionsClicked();
    void popUpButtonFileDeletionMethodClicked();
    void buttonAutoMSwitchClicked();
    void matrixAutoMOnIdleClicked();
    void matrixAutoMOnScheduleClicked();
    void popUpButtonAutoMOnIdleClicked();
    void checkBoxWeekdayClicked(int weekday);  // 0 Sunday ... 6 Saturday
    void datePickerAutoMScheduleClicked();
    void checkBoxNoteScanDoneAndMinimizedClicked();
    void checkBoxNoteAutoMStartAndDoneClicked();
    void checkBoxNoteEnableAutoScanAndDoneClicked();
    void checkBoxAutoQuitBrowsersClicked();
    // A box of the auto-maintenance outline changed to `value` (0 or 1).
    void outlineViewAutoMMarkChanged(QTreeWidgetItem* item, int value);
    // Apply follows the comparison of live presets and snapshots.
    void updateApplyButton();

    // Buttons and the settings-saved dialog.
    void buttonSettingsApplyClicked(controls::HoverButtonSettingsApply* sender);
    void buttonSettingsCancelClicked();
    void buttonSettingsOKClicked();
    void buttonCloseSettingsClicked();
    void showSettingsSavedDialog();
    void removeSettingsSavedDialog();
    void buttonOKOrCloseSettingsSaved();
    bool dismissSettingsOnDialogClose() const { return dismissSettingsOnDialogClose_; }

    // ---- controls: the page's (SettingsControls) and the settings-saved dialog
    QWidget* page = nullptr;
    // The panel behind the page.
    controls::ViewBordered* viewSettings = nullptr;
    controls::ViewSettingsSaved* viewSettingsSaved = nullptr;
    QLabel* textSettingStatus = nullptr;
    controls::SmallImageButtonLevel2* buttonCloseSettingsSaved = nullptr;
    controls::ButtonSettingsSaved* buttonOKSettingsSaved = nullptr;

private:
    void buildPage();
    void wireControls();
    void setWeekdaysAndDatePickerEnabled(bool enabled);
    // The live "Schedule Dictionary", made when `create` and missing.
    platform::PlistDict* liveSchedule(bool create);
    void reloadOutlineViewAutoM();

    Needs s_;
    bool dismissSettingsOnDialogClose_ = false;
    // Cancel or the close button discarded the changes: closing the dialog
    // that says so leaves the page.
    bool leaveSettingsOnDialogClose_ = false;
    // True while the page writes its controls: their signals are no user's.
    bool loading_ = false;
};

}  // namespace ostrelle
