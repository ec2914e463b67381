#pragma once
// The update check: the manual check from the menu
// (always answered in a dialog of the main window), the automatic check every
// interval while nothing else is going on (it speaks only when an update is
// offered), the two prompts, the hand-over to the updater through the tag
// store, and the removal of a finished update's leftovers.
//
// The checks run on worker threads; what they tell and every dialog is done
// on the main thread, and work that reaches this object checks its token
// there first. Tags are written from the check's thread through a tag store
// of its own. The leftovers are removed on a worker of this object's own,
// joined as it goes. It tells its prompts' texts and asks for its prompts, the
// process-running dialog and the main window by its signals.
#include <QObject>
#include <QString>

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
#include "UpdatePrompt.h"
#include "WindowDialogs.h"
#include "WorkerThreads.h"

namespace ostrelle {

// Tags the updater reads.
inline constexpr const char* kTagZipLocation = "zip location";
inline constexpr const char* kTagHelperUpdate = "helper update";

// Texts of the prompts and of the automatic check's alert.
inline constexpr const char* kNotConnectedText =
    "Not connected to Internet! Please check your connection and try again.";
inline constexpr const char* kUpToDateText =
    "Installed version is the latest version.\nAll of the files installed on your computer are currently up-to-date.";
inline constexpr const char* kAutoUpdateAlertTitle = "A newer version of Ostrelle is available";
inline constexpr const char* kAutoUpdateAlertMessage = "Do you want to update";

class UpdateFlow : public QObject {
    Q_OBJECT
public:
    struct Needs {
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
    };

    explicit UpdateFlow(Needs needs);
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
    // Ten seconds after the call, a worker of this object's own removes a
    // finished update's download and unpack folder beside the bundle through
    // the deletion front door, and tells leftoversRemoved. This object's
    // going cuts the wait short (nothing is removed then), stops a removal
    // under way at its next item and joins the worker. Main thread.
    void updateCleanupThread();

    void showViewUpdatePrompt();
    void removeViewUpdatePrompt();
    void showViewNoUpdatePrompt();
    void removeViewNoUpdatePrompt();

public slots:
    void buttonUpdatePromptUpdateClicked();
    void buttonUpdatePromptCancelClicked();
    void buttonUpdatePromptCloseClicked();
    void buttonNoUpdatePromptOkClicked();
    void buttonNoUpdatePromptCloseClicked();

public:
    // The interval between automatic checks, program seconds.
    std::atomic<double> autoUpdateScanTimeInterval{18000.0};
    // Whether the polling thread runs.
    bool autoUpdateScanRunning() const;

    // The updater inside the bundle, and its copy beside the bundle that is
    // the one started (it replaces the bundle, so it must not run from it).
    static std::filesystem::path innerUpdater(const std::filesystem::path& bundlePath);
    static std::filesystem::path outerUpdater(const std::filesystem::path& bundlePath);

signals:
    // A prompt as an in-window dialog (shown anew, above what is there), and
    // its end.
    void promptShown(ostrelle::UpdatePrompt prompt);
    void promptRemoved(ostrelle::UpdatePrompt prompt);
    // The offer's version line and release notes; the no-update prompt's text.
    void offerTextsChanged(const QString& versionInfo, const QString& releaseNotes);
    void noUpdateTextChanged(const QString& text);
    // The main window brought forward (the manual check).
    void mainWindowAsked();
    // The manual check was asked for while a scan or a clean runs.
    void processRunningDialogAsked();
    // The leftovers' worker has removed what it found (told only while this
    // object lives).
    void leftoversRemoved();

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

    Needs s_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
    platform::WorkerThreads cleanup_;
};

}  // namespace ostrelle
