#include "Reopen.h"

#include <QWidget>

#include "Application.h"
#include "Presets.h"

namespace ostrelle {

Reopen::Reopen(Needs needs) : s_(std::move(needs)) {}

void Reopen::setSingleInstance(std::unique_ptr<platform::SingleInstance> instance) {
    singleInstance_ = std::move(instance);
    if (!singleInstance_) return;
    std::weak_ptr<bool> alive = alive_;
    singleInstance_->listen([this, alive] {
        if (!alive.expired()) applicationShouldHandleReopen(s_.window->isVisible());
    });
}

bool Reopen::applicationShouldHandleReopen(bool) {
    platform::noteLifecycleStep("applicationShouldHandleReopen");
    showQuandrel();
    return false;
}

void Reopen::showQuandrel() {
    if (s_.takeLoginStartMark()) {
        // The login start's wait is cut short: the scan starts now.
        emit loginScanDue();
    }
    QWidget* w = s_.window;
    // A minimized window comes back as it was before (maximized stays so):
    // show() alone leaves it minimized.
    if (w->windowState() & Qt::WindowMinimized) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

void Reopen::showAfterLoginScan() {
    if (!s_.takeLoginStartMark()) return;
    if (!s_.presets || !presetFlag(s_.presets->dictGeneral, kMinimizeOnLogin)) showQuandrel();
}

}  // namespace ostrelle
