#pragma once
// The Settings page: its four tabs (general, auto maintenance with its
// schedule, notifications, cookies) with their top buttons, and Cancel, Apply
// and OK. Built once as it shows; the settings window loads, reads and wires
// its controls, which it takes over once (SettingsWindow), and the rest of the
// program asks for what it needs by intent. Owned by MainWindow; main thread
// only.
#include <QStringList>

#include <functional>
#include <vector>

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

namespace controls {
class ButtonAutoMSwitch;
class ButtonSettingsTop;
class HoverButtonSettingsApply;
class SmallImageButton;
class ViewBorderedCookiesTab;
}  // namespace controls

namespace ostrelle {

class RadioMatrix;
class SettingsWindow;

// The page's controls that the settings window loads, reads and wires.
struct SettingsControls {
    controls::ViewBorderedCookiesTab* viewBorderedCookies = nullptr;
    PageTabView* tabViewSettings = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabGeneral = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabAutoM = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabNotification = nullptr;
    controls::ButtonSettingsTop* buttonSettingsTabCookies = nullptr;
    controls::SmallImageButton* buttonCloseSettings = nullptr;
    QCheckBox* buttonToggleLoginItem = nullptr;
    QCheckBox* buttonMinimizeOnLogin = nullptr;
    QCheckBox* buttonCheckForUpdatesAuto = nullptr;
    RadioMatrix* matrixFileDeletionOptions = nullptr;
    QComboBox* popUpButtonFileDeletionMethod = nullptr;
    controls::ButtonAutoMSwitch* buttonAutoMSwitch = nullptr;
    PageTabView* tabViewAutoM = nullptr;
    QRadioButton* matrixAutoMOnIdle = nullptr;
    QRadioButton* matrixAutoMOnSchedule = nullptr;
    QComboBox* popUpButtonAutoMOnIdle = nullptr;
    std::vector<QCheckBox*> weekdayCheckBoxes;  // Sunday first
    QDateTimeEdit* datePickerAutoMSchedule = nullptr;
    QTreeWidget* outlineViewAutoM = nullptr;
    QCheckBox* checkBoxNoteScanDoneAndMinimized = nullptr;
    QCheckBox* checkBoxNoteAutoMStartAndDone = nullptr;
    QCheckBox* checkBoxNoteEnableAutoScanAndDone = nullptr;
    QCheckBox* checkBoxAutoQuitBrowsers = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsOK = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsCancel = nullptr;
    controls::HoverButtonSettingsApply* buttonSettingsApply = nullptr;
};

class SettingsPage : public controls::ViewBordered, private SettingsControls {
    Q_OBJECT
public:
    // The notifications the page offers, in its order.
    enum Notification { ScanDoneAndMinimized, AutoMStartAndDone, EnableAutoScanAndDone };
    using ImageLookup = std::function<const QPixmap&(const char* name)>;

    explicit SettingsPage(MainPageTabView& pages);

    // The close button's and the auto maintenance switch's pictures.
    void applyLook(const ImageLookup& image);
    // The cookie lists, on the cookies tab under its check box.
    void placeCookieList(QWidget* list);
    // Hands the settings window the controls it loads, reads and wires.
    void handOver(SettingsWindow& window);

    // The erase methods, by method number, and the deletion option shown:
    // -1 deletes normally, a method number erases with it (one beyond the
    // methods keeps the method shown).
    void setDeletionMethods(const QStringList& titles);
    void showFileDeletionOption(int option);
    void setOnIdleChoices(const QStringList& titles);
    void setScheduleTime(const QDateTime& time);
    // Auto maintenance shown off: the switch off, the days and time unavailable.
    void showAutoMaintenanceOff();
    void setNotification(Notification notification, bool on);

signals:
    // "Delete them normally" or "Erase them securely with:" clicked.
    void fileDeletionOptionClicked();
};

}  // namespace ostrelle
