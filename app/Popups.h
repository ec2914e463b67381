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

namespace platform {
class Authentication;
}  // namespace platform

namespace controls {
class HoverTrackingButton;
class ViewTransparent;
}  // namespace controls

namespace ostrelle {

class MainWindow;
class Presets;
class Run;
struct RunOutcome;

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
    // What the popups need of the window and the settings, what they read
    // of the scan, and the runs their skip prompts stop; what else they ask
    // of other parts goes out by their signals.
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
        // The runs a skip prompt holds while it asks and its "Yes" stops
        // (none: nothing is held or stopped).
        // Must outlive the part.
        Run* scan = nullptr;
        Run* clean = nullptr;
        // The tag store, once the window is set up: a user who has had the
        // program a few days ("after4Days") gets the main window after the
        // schedule's scan instead of its popup.
        const std::unique_ptr<platform::Authentication>* tagStore = nullptr;
        // The scan result tree: the scan-done popup names a store not read
        // (none: nothing is named).
        const platform::PlistArray* tree = nullptr;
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
    void buttonOKOrCloseSelectDayPromptClicked();
    // Shows nothing when a scan stop is pending and the main button's
    // companion asks again.
    void showSkipPromptForScan(bool fromMainButtonLink = false);
    void removeSkipPromptForScan();
    void buttonSkipPromptForScanCloseClicked();
    void buttonSkipPromptForScanNoClicked();
    void buttonSkipPromptForScanYesClicked();
    void showSkipPromptForClean();
    void removeSkipPromptForClean();
    void buttonSkipPromptForCleanCloseClicked();
    void buttonSkipPromptForCleanNoClicked();
    void buttonSkipPromptForCleanYesClicked();
    // The clean summary is never shown: the result screen tells the same.
    void showViewActivatedCleaned();
    void removeViewActivatedCleaned();
    void buttonActivatedCleanedCloseClicked();
    void buttonActivatedCleanedOKClicked();
    void showProcessRunningDialog() override;
    void removeProcessRunningDialog();
    // The prompts of a run that has ended: process running, skip the scan,
    // skip the clean, in that order.
    void removeRunPrompts();
    void buttonOKOrCloseProcessRunningDialogClicked();
    void showViewNothingSelectedForClean();
    void removeViewNothingSelectedForClean();
    void buttonNothingSelectedForCleanOKClicked();

    // ---- corner popups
    // A scan's end: a whole scan of the user's (not the schedule's, not
    // stopped) that ended behind a hidden window is told by the scan-done
    // popup with its count.
    void showScanEnd(const RunOutcome& outcome);
    // The end of the schedule's scan: the main window comes forward, or the
    // scan-done popup tells of it (see Needs::tagStore). Other ends: nothing.
    void showScheduledScanEnd(const RunOutcome& outcome);
    // The schedule's scan starts: the corner popups close when the settings
    // say so and the window shows.
    void closePopupsForScheduledRun();
    // The scan-done popup with the plain sentence (the count is set before).
    void showPopupScan(std::uint64_t issueCount);
    void showBramwickPopUp();
    // The count line of the scan-done popup.
    void setIssueOnPopUp(const QString& count);
    void popUpReviewClicked();
    // "Turn off automatic maintenance" ticked turns it off at once and for good.
    void turnOffAutoMaintenance(bool ticked);
    void closeScanDonePopup();
    void closeAllPopups();
    void showPopupAutoMStarted();
    void showPopupAutoMCompleted();
    void showPopupAutoScanStarted();
    void buttonPopupCloseAutoMStartedClicked();
    void buttonPopupCloseAutoMCompletedClicked();
    void buttonPopupCloseAutoScanStartedClicked();
    void buttonPopupCloseScanClicked();
    // Don't-show-again boxes: each toggles its notification setting.
    void checkBoxPopupAutoMStartedClicked();
    void checkBoxPopupAutoMcompletedClicked();
    void checkBoxPopupAutoScanStartedClicked();
    void checkBoxPopupScanClicked();
    void buttonPopupAutoScanStartedFixNowClicked();
    void buttonPopupScanFixNowClicked();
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
