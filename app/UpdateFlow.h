#pragma once
// The update check's part of the controller: the manual check from the menu
// (always answered in a dialog of the main window), the automatic check every
// interval while nothing else is going on (it speaks only when an update is
// offered), the two prompts, the hand-over to the updater through the tag
// store, and the removal of a finished update's leftovers.
//
// The checks run on worker threads; every control change and dialog is done
// on the main thread, and work that reaches this object checks its token
// first. Tags are written from the check's thread through a tag store of its
// own. It asks for its dialogs and the main window by its signals.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeletionFrontDoor.h"
#include "RunFigures.h"
#include "UpdateCheck.h"
#include "WindowDialogs.h"

class QLabel;
class QPixmap;
class QTextEdit;
class QWidget;

namespace controls {
class HoverButtonSettingsApply;
class HoverTrackingButton;
class SmallImageButton;
}  // namespace controls

namespace ostrelle {


// Tags the updater reads.
inline constexpr const char* kTagZipLocation = "zip location";
inline constexpr const char* kTagHelperUpdate = "helper update";

// Texts of the prompts and of the automatic check's alert.
inline constexpr const char* kNotConnectedText =
    "Not connected to Internet! Please check your connection and try again.";
inline constexpr const char* kUpToDateText =
    "Installed version is the latest version.\nAll of the files installed on your computer are currently up-to-date.";
inline constexpr const char* kNoUpdatePromptInitialText =
    "The update server could not be reached or gave no usable answer. Please try again later.";
inline constexpr const char* kAutoUpdateAlertTitle = "A newer version of Ostrelle is available";
inline constexpr const char* kAutoUpdateAlertMessage = "Do you want to update";

class UpdateFlow : public QObject {
    Q_OBJECT
public:
    struct Services {
        // While either runs no check is made.
        const ScanFigures* scan = &ScanFigures::none();
        const CleanFigures* clean = &CleanFigures::none();
        // The in-window dialogs shown, and the automatic check's question
        // (its alert panel with "YES" and "NO"). Must outlive the flow.
        controls::WindowDialogs* dialogs = nullptr;
        // Removes a finished update's leftovers. Must outlive the flow.
        engine::DeletionFrontDoor* deletion = nullptr;
        // The application's normal termination.
        std::function<void()> terminate;
        // Starts a program: a bundle's executable with arguments. Empty:
        // started detached as a new process.
        std::function<bool(const std::filesystem::path& bundle, const std::vector<std::string>& arguments)> launch;
        std::shared_ptr<UpdateAddresses> addresses;
        std::filesystem::path bundlePath;
        // The running helper tool's version (`helperToolCurrentVersionString`).
        std::function<std::optional<std::string>()> helperToolVersion;
        // Close-button images (may be null: the button then draws none).
        const QPixmap* closeNormal = nullptr;
        const QPixmap* closeHover = nullptr;
    };

    explicit UpdateFlow(Services services);
    ~UpdateFlow() override;
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    // The menu's update item: brings the window forward and checks.
    void update();
    // Starts the polling thread, once.
    void autoUpdateScan();
    // Starts one automatic check on its own thread.
    void checkForUpdate();
    // Restarts the interval (the system clock was set). Main thread.
    void setDateAutoUpdateScanStarted();
    void dateChangeDetected() { setDateAutoUpdateScanStarted(); }
    // Ten seconds after start, removes a finished update's download and
    // unpack folder beside the bundle (on the calling worker thread).
    void updateCleanupThread() { cleanupTask()(); }
    // The same as work for a thread, made on the main thread: it reaches
    // nothing of this object once the object is gone.
    std::function<void()> cleanupTask() const;

    void showViewUpdatePrompt();
    void removeViewUpdatePrompt();
    void showViewNoUpdatePrompt();
    void removeViewNoUpdatePrompt();
    void buttonUpdatePromptUpdateClicked();
    void buttonUpdatePromptCancelClicked();
    void buttonUpdatePromptCloseClicked();
    void buttonNoUpdatePromptOkClicked();
    void buttonNoUpdatePromptCloseClicked();

    // The interval between automatic checks, program seconds.
    std::atomic<double> autoUpdateScanTimeInterval{18000.0};
    // Whether the polling thread runs.
    bool autoUpdateScanRunning() const;

    // The prompts' views and controls.
    QWidget* viewUpdatePrompt() const { return updatePrompt_; }
    QWidget* viewNoUpdatePrompt() const { return noUpdatePrompt_; }
    QLabel* textFieldVersionInfo = nullptr;
    QTextEdit* textViewReleaseNotes = nullptr;
    QLabel* textFieldNoUpdatePrompt = nullptr;
    controls::HoverButtonSettingsApply* buttonUpdatePromptUpdate = nullptr;
    controls::HoverButtonSettingsApply* buttonUpdatePromptCancel = nullptr;
    controls::SmallImageButton* buttonUpdatePromptClose = nullptr;
    controls::HoverButtonSettingsApply* buttonNoUpdatePromptOk = nullptr;
    controls::SmallImageButton* buttonNoUpdatePromptClose = nullptr;

    // The updater inside the bundle, and its copy beside the bundle that is
    // the one started (it replaces the bundle, so it must not run from it).
    static std::filesystem::path innerUpdater(const std::filesystem::path& bundlePath);
    static std::filesystem::path outerUpdater(const std::filesystem::path& bundlePath);

signals:
    // A prompt as an in-window dialog, and its end.
    void dialogShown(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons);
    void dialogRemoved(QWidget* view);
    // The main window brought forward (the manual check).
    void mainWindowAsked();
    // The manual check was asked for while a scan or a clean runs.
    void processRunningDialogAsked();

private:
    bool busy() const;
    struct Shared;
    struct Context;
    // What a check's thread takes with it: it never reaches this object but
    // through the main thread, and only while the token lives.
    Context context();
    static void updateThread(Context context);
    static void updateThreadAuto(Context context);
    static void autoUpdateScanningThread(Context context);

    Services s_;
    QPointer<QWidget> updatePrompt_;
    QPointer<QWidget> noUpdatePrompt_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
