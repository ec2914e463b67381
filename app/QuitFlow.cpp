#include "QuitFlow.h"

#include "Alerts.h"
#include "Clock.h"
#include "Threads.h"

namespace ostrelle {

QuitFlow::QuitFlow(Needs needs) : s_(std::move(needs)) {}

QuitFlow::~QuitFlow() { token_.reset(); }

void QuitFlow::ask(RunSteering* run, void (RunSteering::*verb)()) {
    if (run) (run->*verb)();
}

bool QuitFlow::windowShouldClose() {
    if (terminatingApp) return true;
    terminateApp();
    // A quit decided while nothing runs lets the window close now; the
    // application follows. A prompt keeps it open.
    return terminatingApp;
}

void QuitFlow::terminateApp() {
    if (s_.scan->scanRunning()) {
        ask(s_.scanRun, &RunSteering::pause);
        // A clean taking over from the scan as it ends is held with it.
        if (s_.clean->cleanRunning()) ask(s_.cleanRun, &RunSteering::pause);
        emit browserQuitCountdownCancelAsked();
        showPrompt(QuitPrompt::ScanRunning, kWindowClosePromptScanRunningTitle);
    } else if (s_.clean->cleanRunning()) {
        ask(s_.cleanRun, &RunSteering::pause);
        showPrompt(QuitPrompt::CleanRunning, kWindowClosePromptCleanRunningTitle);
    } else {
        terminatingApp = true;
        detachTerminateWaitingThread();
    }
}

bool QuitFlow::scanOrCleanRunning() const { return s_.scan->scanRunning() || s_.clean->cleanRunning(); }

void QuitFlow::abortAllOtherScansAndCleans() {
    if (s_.scan->scanRunning()) ask(s_.scanRun, &RunSteering::stop);
    if (s_.clean->cleanRunning()) ask(s_.cleanRun, &RunSteering::stop);
}

bool QuitFlow::allScansAndCleansAborted() const {
    // A clean asked to stop is waited for until its worker is done: its last
    // file is then whole or gone, never half-erased.
    return !s_.clean->cleanStopAsked() || !s_.workerRunning || !s_.workerRunning->load();
}

// ---- prompts

void QuitFlow::showPrompt(QuitPrompt prompt, const char* title) {
    // One quit prompt at a time: a second close shows it anew, and the clean
    // prompt takes the place of the scan's when the clean has taken over.
    removePrompt(QuitPrompt::ScanRunning);
    removePrompt(QuitPrompt::CleanRunning);
    shown_ = prompt;
    emit promptShown(prompt);

    if (!platform::AlertResponder::isEnabled()) return;
    const std::optional<platform::AlertResponder::Scripted> scripted = platform::AlertResponder::take(title);
    if (!scripted) return;
    const int choice = scripted->returnCode - platform::AlertFirstButtonReturn;
    if (choice != 0 && choice != 1) return;
    // Answered on a later turn of the main loop, as a person would, while
    // the prompt is still shown.
    std::weak_ptr<bool> token = token_;
    platform::dispatchAsyncMain([this, token, prompt, choice] {
        if (token.expired() || shown_ != prompt) return;
        if (choice == 0)
            exitClicked(prompt);
        else
            stayClicked(prompt);
    });
}

void QuitFlow::cleanInitializing(bool on) {
    if (on) keepPromptsOnTop();
}

void QuitFlow::keepPromptsOnTop() {
    if (!shown_) return;
    const QuitPrompt prompt = *shown_;
    emit promptRemoved(prompt);
    emit promptShown(prompt);
}

void QuitFlow::removePrompt(QuitPrompt prompt) {
    if (shown_ != prompt) return;
    shown_.reset();
    emit promptRemoved(prompt);
}

void QuitFlow::exitClicked(QuitPrompt prompt) {
    if (prompt == QuitPrompt::ScanRunning)
        buttonWindowCloseExitScanRunningClicked();
    else
        buttonWindowCloseExitCleanRunningClicked();
}

void QuitFlow::stayClicked(QuitPrompt prompt) {
    if (prompt == QuitPrompt::ScanRunning)
        buttonWindowCloseNoScanRunningClicked();
    else
        buttonWindowCloseNoCleanRunningClicked();
}

void QuitFlow::buttonWindowCloseExitScanRunningClicked() {
    ask(s_.scanRun, &RunSteering::resume);
    removePrompt(QuitPrompt::ScanRunning);
    terminatingApp = true;
    emit exitingDuringScan();
    // The scan is not waited for: the program ends now and teardown stops it.
    if (s_.terminate) s_.terminate();
}

void QuitFlow::buttonWindowCloseNoScanRunningClicked() {
    ask(s_.scanRun, &RunSteering::resume);
    // A clean that followed the scan while the prompt was up was held with it.
    ask(s_.cleanRun, &RunSteering::resume);
    removePrompt(QuitPrompt::ScanRunning);
}

void QuitFlow::buttonWindowCloseExitCleanRunningClicked() {
    // The clean stops at its next item and counts what stayed within its
    // bound; the quit waits for that below.
    ask(s_.cleanRun, &RunSteering::stopForQuit);
    ask(s_.cleanRun, &RunSteering::resume);
    removePrompt(QuitPrompt::CleanRunning);
    terminatingApp = true;
    detachTerminateWaitingThread();
}

void QuitFlow::buttonWindowCloseNoCleanRunningClicked() {
    ask(s_.cleanRun, &RunSteering::resume);
    removePrompt(QuitPrompt::CleanRunning);
}

void QuitFlow::scanEnded(bool cleanFollows) {
    if (shown_ != QuitPrompt::ScanRunning) return;
    // Held past its last pause point, the scan has ended anyway.
    ask(s_.scanRun, &RunSteering::resume);
    if (!cleanFollows) {
        removePrompt(QuitPrompt::ScanRunning);
        return;
    }
    // The clean that takes over begins held, as the scan was; the question
    // is now about it.
    ask(s_.cleanRun, &RunSteering::pause);
    showPrompt(QuitPrompt::CleanRunning, kWindowClosePromptCleanRunningTitle);
}

void QuitFlow::cleanEnded() {
    if (shown_ != QuitPrompt::CleanRunning) return;
    ask(s_.cleanRun, &RunSteering::resume);
    removePrompt(QuitPrompt::CleanRunning);
}

// ---- the quit's own thread

void QuitFlow::detachTerminateWaitingThread() {
    // The thread takes copies and shared state only: the runs' figures and
    // the window are reached on the main thread, after the liveness check,
    // where neither can go away meanwhile.
    std::weak_ptr<bool> alive = s_.alive;
    std::weak_ptr<bool> token = token_;
    std::shared_ptr<const std::atomic<bool>> worker = s_.workerRunning;
    const CleanFigures* clean = s_.clean;
    std::function<void()> closeWindow = s_.closeWindow;
    std::function<bool()> windowShown = s_.windowShown;
    std::function<void()> terminate = s_.terminate;
    platform::detachThread([alive, token, worker, clean, closeWindow, windowShown, terminate] {
        const auto onMain = [&](const std::function<void()>& fn, bool wait) {
            platform::performOnMainThread(
                [alive, token, fn] {
                    if (!alive.expired() && !token.expired()) fn();
                },
                wait);
        };
        // 1. A stopped clean reaches its end first (bounded).
        for (double waited = 0; waited < kCleanStopWait; waited += kPoll) {
            bool stopping = false;
            onMain([clean, worker, &stopping] { stopping = clean->cleanStopAsked() && worker && worker->load(); },
                   true);
            if (!stopping) break;
            platform::Clock::sleepFor(kPoll);
        }
        // 2. The status-bar item goes with the process. 3. The window closes.
        onMain([closeWindow] {
            if (closeWindow) closeWindow();
        },
               false);
        // 4. Until it is gone.
        for (double spent = 0; spent < kCleanStopWait; spent += kPoll) {
            bool visible = false;
            onMain([windowShown, &visible] { visible = windowShown && windowShown(); }, true);
            if (!visible || alive.expired()) break;
            platform::Clock::sleepFor(kPoll);
        }
        // 5. The application ends through the framework.
        onMain([terminate] {
            if (terminate) terminate();
        },
               false);
    });
}

}  // namespace ostrelle
