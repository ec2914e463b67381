#pragma once
// What closing the main window and quitting do. While a scan or a clean runs,
// the work pauses and an in-window prompt asks whether to skip it and exit:
// "Yes, Skip Scan & Exit" ends the program at once; "Yes, Skip Clean & Exit"
// asks the clean to stop for the quit and lets the program end once the clean
// has reached its end, where no file is left half-erased or half-written and
// what stayed is counted (within the run's bound), or a short bounded wait
// has passed (a file system that does not answer); "No" takes the prompt away
// and the work goes on.
// With nothing running, the close or the quit ends the program: the main
// window closes and the application terminates. A clean that follows a scan
// held by its prompt begins held too, and the prompt then asks about the
// clean; a prompt whose run ends while it is shown goes.
//
// One prompt is shown at a time, and stays above a panel that comes up after
// it; the part tells which by its signals and hears the answers by its slots.
// With scripted dialogs (tests) a prompt asks the alert responder for an
// answer by its title as it is shown: the first button's code
// (AlertFirstButtonReturn) answers "Yes, Skip ... & Exit", the second's "No",
// on a later turn of the main loop; any other code answers nothing.
//
// It pauses, resumes and stops the runs through their steering, reads them
// through their figures, and asks for the browser-quit countdown's Cancel and
// the usage report by its signals.
//
// Main thread only; the quit's waits run on a thread of their own, which
// reads the runs and the window only through the main thread.
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "OtherRuns.h"
#include "QuitPrompt.h"
#include "RunFigures.h"
#include "RunSteering.h"

namespace ostrelle {

class QuitFlow : public QObject, public OtherRuns {
    Q_OBJECT

public:
    // How long a quit waits at most for a stopped clean to reach its end, in
    // program seconds, and how often it looks. A clean stopped for a quit
    // ends within its count's bound (Run::kQuitCountBound); the wait is for
    // one held up by a file system that does not answer, which teardown
    // then leaves behind.
    // Both binary fractions, so that the polls add up to the wait exactly.
    static constexpr double kCleanStopWait = 2.0;
    static constexpr double kPoll = 1.0 / 64;

    struct Needs {
        // Whether the two runs run: a prompt pauses the one under way while
        // it asks, and a quit asks it to stop, through its steering (none:
        // nothing is asked of it). Read on the main thread only.
        const ScanFigures* scan = &ScanFigures::none();
        const CleanFigures* clean = &CleanFigures::none();
        RunSteering* scanRun = nullptr;
        RunSteering* cleanRun = nullptr;
        // Whether the scan or clean worker has not yet reached its end; may
        // be read on any thread while the object it came from lives.
        std::shared_ptr<const std::atomic<bool>> workerRunning;
        // The main window's close, and whether it is still shown (main
        // thread, while `alive` lives).
        std::function<void()> closeWindow;
        std::function<bool()> windowShown;
        // Ends the application through the framework.
        std::function<void()> terminate;
        // Work queued for later checks this first, on the main thread.
        std::weak_ptr<bool> alive;
    };

    explicit QuitFlow(Needs needs);
    ~QuitFlow() override;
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

public slots:
    // A panel came up over the window: a quit prompt shown is put back on
    // top of it, still waiting for its answer.
    void keepPromptsOnTop();
    // The clean's initializing sheet came up (`on`) or went.
    void cleanInitializing(bool on);
    // A prompt's "Yes, Skip ... & Exit" and its "No".
    void exitClicked(ostrelle::QuitPrompt prompt);
    void stayClicked(ostrelle::QuitPrompt prompt);
    void buttonWindowCloseExitScanRunningClicked();
    void buttonWindowCloseNoScanRunningClicked();
    void buttonWindowCloseExitCleanRunningClicked();
    void buttonWindowCloseNoCleanRunningClicked();
    // The scan has ended (`cleanFollows`: its clean takes over, held as the
    // scan was): a prompt asking about the scan goes, or asks about that
    // clean instead. The clean has ended: a prompt asking about it goes. A
    // later close asks about what runs then, if anything.
    void scanEnded(bool cleanFollows);
    void cleanEnded();

signals:
    // A prompt is to be shown above everything, its buttons taking the keys;
    // it is to go.
    void promptShown(ostrelle::QuitPrompt prompt);
    void promptRemoved(ostrelle::QuitPrompt prompt);
    // A quit held a scan: the browser-quit countdown, if shown, is cancelled.
    void browserQuitCountdownCancelAsked();
    // "Yes, Skip Scan & Exit": the usage report goes first unless it went.
    void exitingDuringScan();

private:
    // Closes the window and terminates, on a thread of its own.
    void detachTerminateWaitingThread();
    void showPrompt(QuitPrompt prompt, const char* title);
    void removePrompt(QuitPrompt prompt);
    static void ask(RunSteering* run, void (RunSteering::*verb)());

    Needs s_;
    std::optional<QuitPrompt> shown_;
    // Gone with this object: a scripted answer queued for later is dropped.
    std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
