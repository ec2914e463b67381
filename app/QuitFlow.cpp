#include "QuitFlow.h"

#include <QLabel>

#include "Alerts.h"
#include "Clock.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "MainWindow.h"
#include "Threads.h"
#include "ViewSettingsSaved.h"

namespace ostrelle {

namespace {

// A prompt view: its frame as on the overlay (origin at the bottom left), its
// message, and the exit and stay buttons.
QWidget* makePrompt(const QString& message, const QString& exitTitle, controls::HoverButtonSettingsApply** exit,
                    controls::HoverButtonSettingsApply** stay) {
    auto* view = new controls::ViewSettingsSaved;
    view->setGeometry(controls::qtFrameFromCocoa(QRect(296, 155, 420, 210), MainWindow::kContentHeight));
    auto* text = new QLabel(message, view);
    text->setGeometry(24, 40, view->width() - 48, 90);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    const auto button = [view](const QString& title, const QRect& frame) {
        auto* b = new controls::HoverButtonSettingsApply(view);
        b->setTitle(title);
        b->setText(title);
        b->setGeometry(frame);
        return b;
    };
    // In the middle of the grey button strip along the bottom (45 points
    // high, one point above the bottom edge).
    const int top = view->height() - 1 - 45 + (45 - 30) / 2;
    *exit = button(exitTitle, QRect(60, top, 180, 30));
    *stay = button(QStringLiteral("No"), QRect(260, top, 100, 30));
    return view;
}

}  // namespace

QuitFlow::QuitFlow(Needs needs) : s_(std::move(needs)) {
    scanPrompt_ = makePrompt(QStringLiteral("A scan is running. Do you want to skip it and exit Ostrelle?"),
                             QString::fromUtf8(kExitScanRunningTitle), &buttonWindowCloseExitScanRunning,
                             &buttonWindowCloseNoScanRunning);
    cleanPrompt_ = makePrompt(QStringLiteral("A clean is running. Do you want to skip it and exit Ostrelle?"),
                              QString::fromUtf8(kExitCleanRunningTitle), &buttonWindowCloseExitCleanRunning,
                              &buttonWindowCloseNoCleanRunning);
    QObject::connect(buttonWindowCloseExitScanRunning, &QAbstractButton::clicked,
                     [this] { buttonWindowCloseExitScanRunningClicked(); });
    QObject::connect(buttonWindowCloseNoScanRunning, &QAbstractButton::clicked,
                     [this] { buttonWindowCloseNoScanRunningClicked(); });
    QObject::connect(buttonWindowCloseExitCleanRunning, &QAbstractButton::clicked,
                     [this] { buttonWindowCloseExitCleanRunningClicked(); });
    QObject::connect(buttonWindowCloseNoCleanRunning, &QAbstractButton::clicked,
                     [this] { buttonWindowCloseNoCleanRunningClicked(); });
}

QuitFlow::~QuitFlow() {
    token_.reset();
    // A prompt still shown goes with its overlay; a hidden one has no parent.
    for (QWidget* view : {scanPrompt_.data(), cleanPrompt_.data()})
        if (view && !view->parentWidget()) delete view;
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
        emit pauseScanAsked();
        // A clean taking over from the scan as it ends is held with it.
        if (s_.clean->cleanRunning()) emit pauseCleanAsked();
        emit browserQuitCountdownCancelAsked();
        showWindowClosePromptScanRunning();
    } else if (s_.clean->cleanRunning()) {
        emit pauseCleanAsked();
        showWindowClosePromptCleanRunning();
    } else {
        terminatingApp = true;
        detachTerminateWaitingThread();
    }
}

bool QuitFlow::scanOrCleanRunning() const { return s_.scan->scanRunning() || s_.clean->cleanRunning(); }

void QuitFlow::abortAllOtherScansAndCleans() {
    if (s_.scan->scanRunning()) emit stopScanAsked();
    if (s_.clean->cleanRunning()) emit stopCleanAsked();
}

bool QuitFlow::allScansAndCleansAborted() const {
    // A clean asked to stop is waited for until its worker is done: its last
    // file is then whole or gone, never half-erased.
    return !s_.clean->cleanStopAsked() || !s_.workerRunning || !s_.workerRunning->load();
}

// ---- prompts

std::vector<controls::HoverTrackingButton*> QuitFlow::buttonsOf(QWidget* view) const {
    if (view == scanPrompt_) return {buttonWindowCloseExitScanRunning, buttonWindowCloseNoScanRunning};
    return {buttonWindowCloseExitCleanRunning, buttonWindowCloseNoCleanRunning};
}

void QuitFlow::showPrompt(QWidget* view, const char* title) {
    // One quit prompt at a time: a second close shows it anew, and the clean
    // prompt takes the place of the scan's when the clean has taken over.
    removePrompt(scanPrompt_);
    removePrompt(cleanPrompt_);
    const std::vector<controls::HoverTrackingButton*> buttons = buttonsOf(view);
    emit promptShown(view, buttons);

    if (!platform::AlertResponder::isEnabled()) return;
    const std::optional<platform::AlertResponder::Scripted> scripted = platform::AlertResponder::take(title);
    if (!scripted) return;
    const int choice = scripted->returnCode - platform::AlertFirstButtonReturn;
    if (choice != 0 && choice != 1) return;
    QAbstractButton* press = buttons[std::size_t(choice)];
    // Pressed on a later turn of the main loop, as a person would.
    std::weak_ptr<bool> token = token_;
    QPointer<QWidget> shown = view;
    platform::dispatchAsyncMain([token, shown, press] {
        if (token.expired() || !shown || !shown->parentWidget()) return;
        press->click();
    });
}

void QuitFlow::keepPromptsOnTop() {
    for (QWidget* view : {scanPrompt_.data(), cleanPrompt_.data()}) {
        if (!view || !view->parentWidget()) continue;
        removePrompt(view);
        emit promptShown(view, buttonsOf(view));
    }
}

void QuitFlow::removePrompt(QWidget* view) {
    if (view && view->parentWidget()) emit promptRemoved(view);
}

void QuitFlow::showWindowClosePromptScanRunning() { showPrompt(scanPrompt_, kWindowClosePromptScanRunningTitle); }
void QuitFlow::showWindowClosePromptCleanRunning() { showPrompt(cleanPrompt_, kWindowClosePromptCleanRunningTitle); }
void QuitFlow::removeWindowClosePromptScanRunning() { removePrompt(scanPrompt_); }
void QuitFlow::removeWindowClosePromptCleanRunning() { removePrompt(cleanPrompt_); }

void QuitFlow::buttonWindowCloseExitScanRunningClicked() {
    emit resumeScanAsked();
    removeWindowClosePromptScanRunning();
    terminatingApp = true;
    emit exitingDuringScan();
    // The scan is not waited for: the program ends now and teardown stops it.
    s_.terminate();
}

void QuitFlow::buttonWindowCloseNoScanRunningClicked() {
    emit resumeScanAsked();
    // A clean that followed the scan while the prompt was up was held with it.
    emit resumeCleanAsked();
    removeWindowClosePromptScanRunning();
}

void QuitFlow::buttonWindowCloseExitCleanRunningClicked() {
    // The clean stops at its next item; the quit waits for that below.
    emit stopCleanAsked();
    emit resumeCleanAsked();
    removeWindowClosePromptCleanRunning();
    terminatingApp = true;
    detachTerminateWaitingThread();
}

void QuitFlow::buttonWindowCloseNoCleanRunningClicked() {
    emit resumeCleanAsked();
    removeWindowClosePromptCleanRunning();
}

// ---- the quit's own thread

void QuitFlow::detachTerminateWaitingThread() {
    std::weak_ptr<bool> alive = s_.alive;
    std::weak_ptr<bool> token = token_;
    std::shared_ptr<const std::atomic<bool>> worker = s_.workerRunning;
    const CleanFigures* clean = s_.clean;
    const std::function<bool()> cleanStopAsked = [clean] { return clean->cleanStopAsked(); };
    MainWindow* window = s_.window;
    std::function<void()> terminate = s_.terminate;
    platform::detachThread([alive, token, worker, cleanStopAsked, window, terminate] {
        const auto onMain = [&](const std::function<void()>& fn, bool wait) {
            platform::performOnMainThread(
                [alive, token, fn] {
                    if (!alive.expired() && !token.expired()) fn();
                },
                wait);
        };
        // 1. A stopped clean reaches its end first (bounded).
        double waited = 0;
        while (!alive.expired() && cleanStopAsked && cleanStopAsked() && worker && worker->load() &&
               waited < kCleanStopWait) {
            platform::Clock::sleepFor(kPoll);
            waited += kPoll;
        }
        // 2. The status-bar item goes with the process. 3. The window closes.
        onMain([window] { window->close(); }, false);
        // 4. Until it is gone.
        for (double spent = 0; spent < kCleanStopWait; spent += kPoll) {
            bool visible = false;
            onMain([window, &visible] { visible = window->isVisible(); }, true);
            if (!visible || alive.expired()) break;
            platform::Clock::sleepFor(kPoll);
        }
        // 5. The application ends through the framework.
        onMain([terminate] { terminate(); }, false);
    });
}

}  // namespace ostrelle
