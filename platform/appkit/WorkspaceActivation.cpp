// Workspace::activate, the one workspace call that touches windows: it lives
// with the widgets, so the rest of the workspace stays widget-free.
#include "Workspace.h"

#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include "Threads.h"

namespace platform {

bool Workspace::activate(const RunningApplication& app) {
    // Linux gives one program no say over another's windows; only ours move.
    if (app.pid != ::getpid() || !QApplication::instance()) return false;
    performOnMainThread(
        [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible()) continue;
                window->raise();
                window->activateWindow();
            }
        },
        false);
    return true;
}

}  // namespace platform
