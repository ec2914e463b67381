#pragma once
// The Settings page: its four tabs (general, auto maintenance with its
// schedule, notifications, cookies) with their top buttons, and Cancel, Apply
// and OK. Built once as it shows; it keeps its controls to itself, is told
// what to show and tells what the user clicked (the settings window loads,
// reads and applies the presets through it; the rest of the program asks for
// what it needs by intent). Owned by MainWindow; main thread only.
#include <QStringList>

#include <functional>
#include <vector>

#include "ContentSize.h"
#include "Page.h"
#include "PageTabView.h"
#include "ViewBordered.h"

class QCheckBox;
class QComboBox;
class QDateTime;
class QDateTimeEdit;
class QPixmap;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace controls {
class ButtonAutoMSwitch;
class ButtonSettingsTop;
class HoverButtonSettingsApply;
class SmallImageButton;
class ViewBorderedCookiesTab;
}  // namespace controls

namespace ostrelle {

class RadioMatrix;

class SettingsPage : public controls::ViewBordered {
    Q_OBJECT
public:
    // The notifications the page offers, in its order.
    enum Notification { ScanDoneAndMinimized, AutoMStartAndDone, EnableAutoScanAndDone };
    // The four tabs, in their buttons' order.
    enum Tab { GeneralTab, ScheduleTab, NotificationTab, CookiesTab };
    // The page's on-off choices.
    enum Option {
        RunOnLogin,
        MinimizeOnLogin,
        CheckForUpdates,
        NoteScanDoneAndMinimized,
        NoteAutoMStartAndDone,
        NoteEnableAutoScanAndDone,
        AutoQuitBrowsers,
    };
    static constexpr int kWeekdays = 7;  // Sunday first
    using ImageLookup = std::function<const QPixmap&(const char* name)>;
    // The height of the area the page and its dialogs show in (the window's
    // content), against which frames given from the bottom left are turned over.
    static constexpr int kAreaHeight = kContentHeight;

    explicit SettingsPage(MainPageTabView& pages);

    // The close button's and the auto maintenance switch's pictures.
    void applyLook(const ImageLookup& image);
    // The cookie lists, on the cookies tab under its check box.
    void placeCookieList(QWidget* list);
    // Hand-overs: the cookie lists enable Apply as their changes count; the
    // settings window builds and reads the auto maintenance outline's rows.
    controls::HoverButtonSettingsApply* applyButton() const { return buttonSettingsApply_; }
    QTreeWidget* scheduledItems() const { return outlineViewAutoM_; }

    // ---- tabs: the tab shown and its top button marked
    void showTab(Tab tab);
    // The top buttons drawn anew (a dialog over them went).
    void refreshTabs();

    // ---- on-off choices, shown without a click
    void showOption(Option option, bool on);
    bool optionOn(Option option) const;
    void setOptionEnabled(Option option, bool enabled);
    void setNotification(Notification notification, bool on);

    // ---- file deletion
    // The erase methods, by method number, and the deletion option shown:
    // -1 deletes normally, a method number erases with it (one beyond the
    // methods keeps the method shown).
    void setDeletionMethods(const QStringList& titles);
    void showFileDeletionOption(int option);
    int fileDeletionMethodCount() const;
    // "Erase them securely with:" chosen, and the method shown.
    bool erasesFiles() const;
    int fileDeletionMethod() const;
    // The methods offered or not, with `method` shown; the row stays.
    void showFileDeletionMethod(bool offered, int method);

    // ---- auto maintenance
    void showAutoMaintenance(bool on);
    bool autoMaintenanceOn() const;
    // Auto maintenance shown off: the switch off, the days and time unavailable.
    void showAutoMaintenanceOff();
    void setDaysAndTimeEnabled(bool enabled);
    // 0: every few days (its choice available), 1: on the days at the time.
    void showScheduleType(int type);
    bool weeklyChosen() const;
    void setOnIdleChoices(const QStringList& titles);
    int onIdleChoiceCount() const;
    void showOnIdleChoice(int index);
    int onIdleChoice() const;
    void showWeekday(int day, bool on);
    bool weekdayOn(int day) const;
    void setScheduleTime(const QDateTime& time);
    QDateTime scheduleTime() const;

    // ---- Apply
    void setApplyEnabled(bool enabled);
    bool applyEnabled() const;

signals:
    void tabClicked(Tab tab);
    void optionClicked(Option option);
    // "Delete them normally" or "Erase them securely with:" clicked.
    void fileDeletionOptionClicked();
    void fileDeletionMethodChosen();
    void autoMaintenanceSwitchClicked();
    void onIdleClicked();
    void weeklyClicked();
    void onIdleChoiceChosen();
    void weekdayClicked(int day);
    void scheduleTimeChanged();
    // A box of the auto maintenance outline changed.
    void scheduledItemChanged(QTreeWidgetItem* item);
    void applyClicked();
    void cancelClicked();
    void okClicked();
    void closeClicked();

private:
    QCheckBox* optionBox(Option option) const;
    controls::ButtonSettingsTop* tabButton(Tab tab) const;
    void wireSignals();

    controls::ViewBorderedCookiesTab* viewBorderedCookies_ = nullptr;
    PageTabView* tabViewSettings_ = nullptr;
    std::vector<controls::ButtonSettingsTop*> tabButtons_;  // in Tab order
    controls::SmallImageButton* buttonCloseSettings_ = nullptr;
    std::vector<QCheckBox*> optionBoxes_;  // in Option order
    RadioMatrix* matrixFileDeletionOptions_ = nullptr;
    QComboBox* popUpButtonFileDeletionMethod_ = nullptr;
    controls::ButtonAutoMSwitch* buttonAutoMSwitch_ = nullptr;
    PageTabView* tabViewAutoM_ = nullptr;
    QRadioButton* matrixAutoMOnIdle_ = nullptr;
    QRadioButton* matrixAutoMOnSchedule_ = nullptr;
    QComboBox* popUpButtonAutoMOnIdle_ = nullptr;
    std::vector<QCheckBox*> weekdayCheckBoxes_;  // Sunday first
    QDateTimeEdit* datePickerAutoMSchedule_ = nullptr;
    QTreeWidget* outlineViewAutoM_ = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsOK_ = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsCancel_ = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsApply_ = nullptr;
};

}  // namespace ostrelle
