#pragma once
// The window's popups: the in-window dialogs, each shown on a fresh
// half-transparent overlay over the whole window (with the hidden overlay made
// at window set-up that counts them), the corner popups at the lower right of
// the screen with their don't-show-again boxes, the progress sheet of the
// system tools' long operations, and the modal alert built from an alert
// dictionary. It owns the hidden overlay.
//
// Main thread only.
#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "PlistValue.h"
#include "RunFigures.h"
#include "WindowDialogs.h"
#include "pages/CornerPopupViews.h"
#include "pages/SettingsPage.h"

class QPixmap;
class QPointF;
class QSizeF;
class QWidget;

namespace controls {
class HoverTrackingButton;
class ViewTransparent;
}  // namespace controls

namespace ostrelle {

class MainWindow;
class Presets;

// The alert dictionary of showAlertPanelInMainThreadWithData: strings; a
// missing button key means no such button (the default button is "OK" then).
inline constexpr const char* kAlertTitle = "title";
inline constexpr const char* kAlertBody = "body";
inline constexpr const char* kAlertDefaultButton = "defaultButton";
inline constexpr const char* kAlertAlternateButton = "alternateButton";
inline constexpr const char* kAlertOtherButton = "otherButton";
// Its answers, by the role of the button chosen.
inline constexpr int kAlertDefaultReturn = 1;
inline constexpr int kAlertAlternateReturn = 0;
inline constexpr int kAlertOtherReturn = -1;

class Popups : public QObject, public controls::WindowDialogs {
    Q_OBJECT

public:
    // What the popups need of the window and the settings, and what they
    // read of the scan; what they ask of other parts (the runs' stops
    // among them) goes out by their signals.
    struct Needs {
        MainWindow* window = nullptr;
        // The live presets: auto maintenance and the notification settings
        // that the popups' boxes turn off.
        Presets* presets = nullptr;
        // The bundle whose images the dialogs show (none: null images).
        std::filesystem::path bundle;
        // Whether a stop of the scan is pending, and whether the run under
        // way was started by the schedule or by the scheduler agent (its
        // scan goes on into a clean).
        const ScanFigures* scanFigures = &ScanFigures::none();
    };

    explicit Popups(Needs needs);
    ~Popups();
    Popups(const Popups&) = delete;
    Popups& operator=(const Popups&) = delete;

    // Makes the hidden overlay that counts the dialogs shown; made before any
    // dialog, so it counts them all. Later calls keep the first one.
    void makeOverlayCounter();
    controls::ViewTransparent* overlayCounter() const { return overlayCounter_.get(); }
    // The overlay counter's report after every show and removal.
    void noteOverlayCount(bool anyShown) { emit dialogsShownChanged(anyShown); }
    // Gives the dialogs, the progress sheet and the corner popups their
    // images and actions (window set-up).
    void connectWindow();

    // ---- in-window dialogs. Showing one already shown does nothing,
    // removing one not shown does nothing.
    void showOverlayDialog(QWidget* view, std::initializer_list<controls::HoverTrackingButton*> buttons);
    void showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons) override;
    void removeOverlayDialog(QWidget* view) override;
    // How many dialogs the counter has seen shown and not removed.
    unsigned dialogsShown() const override;
    void showSelectDayPrompt();
    void removeSelectDayPrompt();
    void buttonOKOrCloseSelectDayPromptClicked(QObject* sender);
    // Shows nothing when a scan stop is pending and the sender has tag 10.
    void showSkipPromptForScan(QObject* sender);
    void removeSkipPromptForScan();
    void buttonSkipPromptForScanCloseClicked(QObject* sender);
    void buttonSkipPromptForScanNoClicked(QObject* sender);
    void buttonSkipPromptForScanYesClicked(QObject* sender);
    void showSkipPromptForClean();
    void removeSkipPromptForClean();
    void buttonSkipPromptForCleanCloseClicked(QObject* sender);
    void buttonSkipPromptForCleanNoClicked(QObject* sender);
    void buttonSkipPromptForCleanYesClicked(QObject* sender);
    // The clean summary is never shown: the result screen tells the same.
    void showViewActivatedCleaned();
    void removeViewActivatedCleaned();
    void buttonActivatedCleanedCloseClicked(QObject* sender);
    void buttonActivatedCleanedOKClicked(QObject* sender);
    void showProcessRunningDialog() override;
    void removeProcessRunningDialog();
    // The prompts of a run that has ended: process running, skip the scan,
    // skip the clean, in that order.
    void removeRunPrompts();
    void buttonOKOrCloseProcessRunningDialogClicked(QObject* sender);
    void showViewNothingSelectedForClean();
    void removeViewNothingSelectedForClean();
    void buttonNothingSelectedForCleanCloseClicked(QObject* sender);
    void buttonNothingSelectedForCleanOKClicked(QObject* sender);

    // ---- corner popups
    // The scan-done popup with the plain sentence (the count is set before).
    void showPopupScan(std::uint64_t issueCount);
    void showBramwickPopUp();
    // The count line of the scan-done popup.
    void setIssueOnPopUp(const QString& count);
    void popUpReviewClicked(QObject* sender);
    // Tag 3 on: auto maintenance off; tag 4: the scan-done popup goes.
    void buttonDontShowCheckClicked(QObject* sender);
    // "Turn off automatic maintenance" ticked turns it off at once and for good.
    void turnOffAutoMaintenance(bool ticked);
    void closeScanDonePopup();
    void closeAllPopups();
    void showPopupAutoMStarted();
    void showPopupAutoMCompleted(QObject* sender);
    void showPopupAutoScanStarted(QObject* sender);
    void buttonPopupCloseAutoMStartedClicked(QObject* sender);
    void buttonPopupCloseAutoMCompletedClicked(QObject* sender);
    void buttonPopupCloseAutoScanStartedClicked(QObject* sender);
    void buttonPopupCloseScanClicked(QObject* sender);
    // Don't-show-again boxes: each toggles its notification setting.
    void checkBoxPopupAutoMStartedClicked(QObject* sender);
    void checkBoxPopupAutoMcompletedClicked(QObject* sender);
    void checkBoxPopupAutoScanStartedClicked(QObject* sender);
    void checkBoxPopupScanClicked(QObject* sender);
    void buttonPopupAutoScanStartedFixNowClicked(QObject* sender);
    void buttonPopupScanFixNowClicked(QObject* sender);
    // Where a corner popup of size `popup` goes on a screen of size `screen`:
    // its origin measured from the screen's bottom left.
    static QPointF cornerPopupOrigin(const QSizeF& screen, const QSizeF& popup);

    // ---- progress sheet and alerts
    // The progress sheet, driven by a progress dictionary (keys in ProgressSheet.h).
    void beginProgressWindow() override;
    void updateProgress(const platform::PlistDict& progress) override;
    void endProgressWindow() override;
    bool progressBarIdle() const override;
    void setAbortAction(const QString& title, std::function<void()> action) override;
    // The main window, when shown, is raised and made active.
    void bringMainWindowToFront() override;
    // A modal alert from an alert dictionary; answers kAlertDefaultReturn,
    // kAlertAlternateReturn or kAlertOtherReturn.
    int showAlertPanelInMainThreadWithData(const platform::PlistDict& data);
    // An alert with YES (true) and NO.
    bool askYesNo(const std::string& title, const std::string& message) override;

signals:
    // Any dialog shown, after every show and removal the counter hears of.
    void dialogsShownChanged(bool anyShown);
    // "Turn off automatic maintenance" was ticked: the schedule stops.
    void scheduleTurnedOff();
    // A corner popup leads to the System Scan page, brings the main window
    // forward, or presses the main button as the user would.
    void systemScanPageAsked();
    void mainWindowAsked();
    void mainButtonPressAsked();
    // The skip prompts' "Yes": the scan, or the clean, is to stop. A
    // scheduled scan's skip asks the clean's stop too, after the scan's.
    void scanSkipAsked();
    void cleanSkipAsked();

private:
    const QPixmap& image(const std::string& name) const;
    void closeNotice(CornerPopupViews::Notice notice);
    // Flips a notification setting; whether it was on.
    bool flipNotification(const char* key);
    // The look of a don't-show-again box once its notification has flipped.
    const QPixmap& dontShowLook(bool notificationWasOn);
    void toggleNotice(CornerPopupViews::Notice notice, const char* key, SettingsPage::Notification setting);
    Needs needs_;
    std::unique_ptr<controls::ViewTransparent> overlayCounter_;
};

}  // namespace ostrelle
