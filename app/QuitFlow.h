#pragma once
// What closing the main window and quitting do. While a scan or a clean runs,
// the work pauses and an in-window prompt asks whether to skip it and exit:
// "Yes, Skip Scan & Exit" ends the program at once; "Yes, Skip Clean & Exit"
// asks the clean to stop and lets the program end only once the clean has
// reached a point where no file is left half-erased or half-written (or a
// bounded wait has passed); "No" takes the prompt away and the work goes on.
// With nothing running, the close or the quit ends the program: the main
// window closes and the application terminates. A clean that follows a scan
// held by its prompt begins held too, and that prompt's "No" lets it go on.
//
// The two prompts lie on an overlay of their own over the main window, as
// every in-window dialog does, one prompt at a time, and stay above a panel
// that comes up after them. With scripted dialogs (tests) a prompt asks
// the alert responder for an answer by its title as it is shown: the first
// button's code (AlertFirstButtonReturn) presses "Yes, Skip ... & Exit", the
// second's "No", on a later turn of the main loop; any other code presses
// nothing.
//
// What it asks of other parts (the runs' pause, resume and stop, the overlay
// a prompt lies on, the browser-quit countdown's Cancel, the usage report)
// goes out by its signals; it reads the runs through their figures.
//
// Main thread only; the quit's waits run on a thread of their own.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "OtherRuns.h"
#include "RunFigures.h"

class QWidget;

namespace controls {
class HoverButtonSettingsApply;
class HoverTrackingButton;
}  // namespace controls

namespace ostrelle {

class MainWindow;

// The prompts' titles, by which tests script them.
inline constexpr const char* kWindowClosePromptScanRunningTitle = "Scan Running";
inline constexpr const char* kWindowClosePromptCleanRunningTitle = "Clean Running";
inline constexpr const char* kExitScanRunningTitle = "Yes, Skip Scan & Exit";
inline constexpr const char* kExitCleanRunningTitle = "Yes, Skip Clean & Exit";

class QuitFlow : public QObject, public OtherRuns {
    Q_OBJECT

public:
    // How long a quit waits at most for a stopped clean to reach its end, in
    // program seconds, and how often it looks.
    static constexpr double kCleanStopWait = 60.0;
    static constexpr double kPoll = 0.25;

    struct Needs {
        MainWindow* window = nullptr;
        // Whether the two runs run: a prompt pauses the one under way while
        // it asks, and a quit asks it to stop (by the signals below). Whether
        // the clean was asked to stop is read on the quit's thread too, while
        // `alive` lives.
        const ScanFigures* scan = &ScanFigures::none();
        const CleanFigures* clean = &CleanFigures::none();
        // Whether the scan or clean worker has not yet reached its end; may
        // be read on any thread while the object it came from lives.
        std::shared_ptr<const std::atomic<bool>> workerRunning;
        // Ends the application through the framework.
        std::function<void()> terminate;
        // Work queued for later or done on the quit's thread checks this first.
        std::weak_ptr<bool> alive;
    };

    explicit QuitFlow(Needs needs);
    ~QuitFlow();
    QuitFlow(const QuitFlow&) = delete;
    QuitFlow& operator=(const QuitFlow&) = delete;

    // The user closes the main window: true lets it close.
    bool windowShouldClose();
    // The quit decision (Quit, the window's close, the popups' quit).
    void terminateApp();
    // Set once a quit is decided: the window may close from then on.
    bool terminatingApp = false;
    // A scan or a clean is under way.
    bool scanOrCleanRunning() const override;
    // Asks a running scan and a running clean to stop; does not wait.
    void abortAllOtherScansAndCleans() override;
    // Whether no clean is left to wait for before the process may end.
    bool allScansAndCleansAborted() const override;

    void showWindowClosePromptScanRunning();
    void showWindowClosePromptCleanRunning();
    // A panel came up over the window: a quit prompt shown is put back on
    // top of it, on a fresh overlay, still waiting for its answer.
    void keepPromptsOnTop();
    void removeWindowClosePromptScanRunning();
    void removeWindowClosePromptCleanRunning();
    void buttonWindowCloseExitScanRunningClicked();
    void buttonWindowCloseNoScanRunningClicked();
    void buttonWindowCloseExitCleanRunningClicked();
    void buttonWindowCloseNoCleanRunningClicked();

    // The prompt views and their buttons.
    QWidget* viewWindowClosePromptScanRunning() const { return scanPrompt_; }
    QWidget* viewWindowClosePromptCleanRunning() const { return cleanPrompt_; }
    controls::HoverButtonSettingsApply* buttonWindowCloseExitScanRunning = nullptr;
    controls::HoverButtonSettingsApply* buttonWindowCloseNoScanRunning = nullptr;
    controls::HoverButtonSettingsApply* buttonWindowCloseExitCleanRunning = nullptr;
    controls::HoverButtonSettingsApply* buttonWindowCloseNoCleanRunning = nullptr;

signals:
    // A prompt is shown on an overlay of its own, its buttons taking the
    // keys; it goes, and its overlay with it.
    void promptShown(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons);
    void promptRemoved(QWidget* view);
    // A quit held a scan: the browser-quit countdown, if shown, is cancelled.
    void browserQuitCountdownCancelAsked();
    // "Yes, Skip Scan & Exit": the usage report goes first unless it went.
    void exitingDuringScan();
    // The scan or the clean is to stop, to hold at its next pause point, or
    // to go on. Each must be answered before the quit goes on (what runs
    // is stopped before abortAllOtherScansAndCleans returns): connect them
    // directly.
    void stopScanAsked();
    void stopCleanAsked();
    void pauseScanAsked();
    void pauseCleanAsked();
    void resumeScanAsked();
    void resumeCleanAsked();

private:
    // Closes the window and terminates, on a thread of its own.
    void detachTerminateWaitingThread();
    void showPrompt(QWidget* view, const char* title);
    std::vector<controls::HoverTrackingButton*> buttonsOf(QWidget* view) const;
    void removePrompt(QWidget* view);

    Needs s_;
    QPointer<QWidget> scanPrompt_;
    QPointer<QWidget> cleanPrompt_;
    // Gone with this object: a scripted press queued for later is dropped.
    std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
