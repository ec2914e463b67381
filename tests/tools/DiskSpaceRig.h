#pragma once
// The disk space panel's and its browser's dialogs, connected to the cores
// as the application connects them, shown in a test's window.
#include <QObject>

#include "DiskSpacePanel.h"
#include "DiskSpaceView.h"
#include "DiskUsageBrowser.h"
#include "DiskUsageModel.h"
#include "DiskUsageView.h"
#include "WindowOverlayDialogs.h"

namespace toolstest {

inline void connectDiskUsage(ostrelle::DiskUsageBrowser& browser, ostrelle::DiskUsageView& view,
                             controls::WindowDialogs& dialogs) {
    view.setUp(&dialogs, {});
    ostrelle::connectView(browser, view);
}

struct DiskSpaceRig {
    ostrelle::DiskSpaceView space;
    ostrelle::DiskUsageView usage;

    WindowOverlayDialogs& dialogs;

    DiskSpaceRig(ostrelle::DiskSpacePanel& panel, WindowOverlayDialogs& shownIn) : dialogs(shownIn) {
        space.setUp(&dialogs, {});
        ostrelle::connectView(panel, space);
        connectDiskUsage(panel.diskUsage(), usage, dialogs);
    }
    // The dialogs go with the views, never with the window.
    ~DiskSpaceRig() { dialogs.takeAllOff(); }
    QWidget* panelView() const { return space.dialog(ostrelle::DiskSpaceDialog::Panel); }
    QWidget* promptView() const { return space.dialog(ostrelle::DiskSpaceDialog::Prompt); }
    QWidget* noticeView() const { return space.dialog(ostrelle::DiskSpaceDialog::Notice); }
};

}  // namespace toolstest
