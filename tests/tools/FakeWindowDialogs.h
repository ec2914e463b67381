#pragma once
// The window's in-window dialogs played by a plain window: a dialog is shown
// by parenting it to the window and removed by taking it off again (showing
// one shown, or removing one not shown, does nothing); the process-running
// dialog is counted; the progress sheet and the rest do nothing.
#include <QWidget>

#include <algorithm>
#include <vector>

#include "WindowDialogs.h"

namespace toolstest {

class FakeWindowDialogs : public controls::WindowDialogs {
public:
    explicit FakeWindowDialogs(QWidget& window) : window_(window) {}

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
    unsigned dialogsShown() const override { return unsigned(shown.size()); }
    void showProcessRunningDialog() override { ++processRunningDialogs; }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    void beginProgressWindow() override {}
    void updateProgress(const platform::PlistDict&) override {}
    void endProgressWindow() override {}
    bool progressBarIdle() const override { return true; }
    void setAbortAction(const QString&, std::function<void()>) override {}
    void bringMainWindowToFront() override {}

    bool isShown(const QWidget* view) const { return std::find(shown.begin(), shown.end(), view) != shown.end(); }
    // Takes every dialog still shown off the window, so that the window's
    // going does not take them with it.
    void takeAllOff() {
        for (QWidget* view : std::vector<QWidget*>(shown)) view->setParent(nullptr);
        shown.clear();
    }

    std::vector<QWidget*> shown;
    int processRunningDialogs = 0;

private:
    QWidget& window_;
};

}  // namespace toolstest
