#pragma once
// What a page's part asks of the window it is shown in: the in-window
// dialogs, the shared progress sheet and bringing the window forward. The
// program's popups part answers it; the parts are given it when they are
// connected and call it directly. Main thread only, apart from what says
// otherwise.
#include <QString>

#include <functional>
#include <vector>

#include "PlistValue.h"

class QWidget;

namespace controls {

class HoverTrackingButton;

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // An in-window dialog over the page, its buttons tracking the pointer;
    // showing one already shown or removing one not shown does nothing.
    virtual void showOverlayDialog(QWidget* view, const std::vector<HoverTrackingButton*>& buttons) = 0;
    virtual void removeOverlayDialog(QWidget* view) = 0;
    // How many dialogs are shown now.
    virtual unsigned dialogsShown() const = 0;
    // "A scan or clean is running" told in its own dialog.
    virtual void showProcessRunningDialog() = 0;
    // A modal question with YES and NO; true for YES.
    virtual bool askYesNo(const std::string& title, const std::string& message) = 0;

    // The progress sheet, driven by a progress dictionary.
    virtual void beginProgressWindow() = 0;
    virtual void updateProgress(const platform::PlistDict& progress) = 0;
    virtual void endProgressWindow() = 0;
    // The sheet's bar is determinate at 0 (no operation drives it).
    virtual bool progressBarIdle() const = 0;
    // Retitles the sheet's Abort button and gives it this action.
    virtual void setAbortAction(const QString& title, std::function<void()> action) = 0;

    // The main window, when shown, comes forward.
    virtual void bringMainWindowToFront() = 0;
};

}  // namespace controls
