#pragma once
// The window's in-window dialogs played by a plain window: a dialog is shown
// by parenting it to the window and removed by taking it off again (showing
// one shown, or removing one not shown, does nothing); the rest is the
// support folder's fake.
#include <QWidget>

#include <algorithm>
#include <vector>

#include "FakeWindowDialogs.h"

namespace toolstest {

class WindowOverlayDialogs : public testenv::FakeWindowDialogs {
public:
    explicit WindowOverlayDialogs(QWidget& window) : window_(window) {}

    void showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>&) override {
        if (view->parentWidget()) return;
        view->setParent(&window_);
        view->show();
        shown.push_back(view);
    }
    void removeOverlayDialog(QWidget* view) override {
        if (view->parentWidget() != &window_) return;
        view->hide();
        view->setParent(nullptr);
        std::erase(shown, view);
    }

    bool isShown(const QWidget* view) const { return std::find(shown.begin(), shown.end(), view) != shown.end(); }
    // Takes every dialog still shown off the window, so that the window's
    // going does not take them with it.
    void takeAllOff() {
        for (QWidget* view : std::vector<QWidget*>(shown)) view->setParent(nullptr);
        shown.clear();
    }

private:
    QWidget& window_;
};

}  // namespace toolstest
