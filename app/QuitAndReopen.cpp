// The controller's side of quitting, closing the main window and reopening:
// the quit flow is made here with what it needs of the controller, and the
// reopen shows the main window.
#include "AppDelegate.h"
#include "MainWindow.h"
#include "QuitFlow.h"

namespace ostrelle {

// Built on first use and kept for later calls. The flow holds pointers to the delegate's flags, so
// it reads their live values, and its callbacks capture this. That is sound only because quitFlow_
// owns the flow and dies with the delegate.
QuitFlow& AppDelegate::quitFlow() {
    if (quitFlow_) return *quitFlow_;
    QuitFlow::Services s;
    s.window = window_.get();
    s.scanRunning = &scanRunning;
    s.cleanRunning = &cleanRunning;
    s.scanPaused = &scanPaused;
    s.cleanPaused = &cleanPaused;
    s.abortCleaning = &abortCleaning;
    s.terminatingApp = &terminatingApp;
    s.showOverlayDialog = [this](QWidget* view, std::vector<controls::HoverTrackingButton*> buttons) {
        showOverlayDialog(view, buttons);
    };
    s.removeOverlayDialog = [this](QWidget* view) { removeOverlayDialog(view); };
    s.selfDismissShown = [this] { return selfDismissAlert().isShown(); };
    s.cancelSelfDismiss = [this] { selfDismissAlert().buttonCancelScanOrCleanSelfDismissDialogClicked(); };
    s.usageReportSent = [this] { return alreadyLoaded; };
    s.loadWebView = [this] { loadWebView(); };
    s.workerRunning = workerRunningFlag();
    s.terminate = [this] { terminateApp(); };
    // Shared so the flow's own thread can tell whether the delegate still lives.
    s.alive = alive_;
    quitFlow_ = std::make_unique<QuitFlow>(std::move(s));
    return *quitFlow_;
}

bool AppDelegate::windowShouldClose() { return quitFlow().windowShouldClose(); }

void AppDelegate::terminateApp(QObject*) { quitFlow().terminateApp(); }

void AppDelegate::terminateApp() { platform::terminateApplication(); }

void AppDelegate::abortAllOtherScansAndCleans() { quitFlow().abortAllOtherScansAndCleans(abortScan); }

bool AppDelegate::allScansAndCleansAborted() const {
    // With no flow made, no quit was ever asked, so there is nothing to wait for.
    return !quitFlow_ || quitFlow_->allScansAndCleansAborted();
}

void AppDelegate::setSingleInstance(std::unique_ptr<platform::SingleInstance> instance) {
    singleInstance_ = std::move(instance);
    // A null instance only drops the previous one and listens for nothing.
    if (!singleInstance_) return;
    std::weak_ptr<bool> alive = alive_;
    singleInstance_->listen([this, alive] {
        // The callback may come after the delegate is gone; the expired flag skips it then.
        if (!alive.expired()) applicationShouldHandleReopen(window_->isVisible());
    });
}

// The visibility argument is ignored: the main window is always shown, and false is returned.
bool AppDelegate::applicationShouldHandleReopen(bool) {
    platform::noteLifecycleStep("applicationShouldHandleReopen");
    showQuandrel(nullptr);
    return false;
}

void AppDelegate::showQuandrel(QObject*) {
    // exchange clears the flag, so the login-start branch runs at most once however often reopen
    // is asked.
    if (launchedAsLoginItem.exchange(false)) {
        // The login start's wait is cut short: the scan starts now.
        bringMainWindowToFront();
        scan(this);
        // The pending login timer is stopped and dropped, because the scan has already been
        // started here.
        if (scanTimerAtLogin) scanTimerAtLogin->invalidate();
        scanTimerAtLogin.reset();
    }
    MainWindow* w = window_.get();
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace ostrelle
