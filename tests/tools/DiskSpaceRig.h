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
    using ostrelle::DiskUsageBrowser;
    using ostrelle::DiskUsageView;
    view.setUp(&dialogs, {});
    view.setModel(browser.model());
    QObject::connect(&browser, &DiskUsageBrowser::shownChanged, &view, &DiskUsageView::setShown);
    QObject::connect(&browser, &DiskUsageBrowser::stateChanged, &view, &DiskUsageView::showState);
    QObject::connect(&view, &DiskUsageView::scanClicked, &browser, &DiskUsageBrowser::buttonDiskUsageScanClicked);
    QObject::connect(&view, &DiskUsageView::locateClicked, &browser,
                     &DiskUsageBrowser::buttonDiskUsageOpenFolderClicked);
    QObject::connect(&view, &DiskUsageView::closeClicked, &browser, &DiskUsageBrowser::buttonDUCloseClicked);
    QObject::connect(&view, &DiskUsageView::currentChanged, &browser, &DiskUsageBrowser::browserCellSelected);
}

struct DiskSpaceRig {
    ostrelle::DiskSpaceView space;
    ostrelle::DiskUsageView usage;

    WindowOverlayDialogs& dialogs;

    DiskSpaceRig(ostrelle::DiskSpacePanel& panel, WindowOverlayDialogs& shownIn) : dialogs(shownIn) {
        using ostrelle::DiskSpacePanel;
        using ostrelle::DiskSpaceView;
        space.setUp(&dialogs, {});
        QObject::connect(&panel, &DiskSpacePanel::figuresChanged, &space, &DiskSpaceView::showFigures);
        QObject::connect(&panel, &DiskSpacePanel::volumesListed, &space, &DiskSpaceView::listVolumes);
        QObject::connect(&panel, &DiskSpacePanel::volumeSelected, &space, &DiskSpaceView::selectVolume);
        QObject::connect(&panel, &DiskSpacePanel::dialogShown, &space, &DiskSpaceView::setDialogShown);
        QObject::connect(&space, &DiskSpaceView::volumeActivated, &panel,
                         &DiskSpacePanel::popupButtonSpaceVolumesSelectorClicked);
        QObject::connect(&space, &DiskSpaceView::manageClicked, &panel, &DiskSpacePanel::buttonSystemSpaceClicked);
        QObject::connect(&space, &DiskSpaceView::closeClicked, &panel, &DiskSpacePanel::buttonSystemSpaceCloseClicked);
        QObject::connect(&space, &DiskSpaceView::homeFolderClicked, &panel,
                         &DiskSpacePanel::buttonPromptForHomeFolderOpenClicked);
        QObject::connect(&space, &DiskSpaceView::wholeDriveClicked, &panel,
                         &DiskSpacePanel::buttonPromptForHomeFolderOpenWholeDriveClicked);
        QObject::connect(&space, &DiskSpaceView::noticeDismissed, &panel,
                         &DiskSpacePanel::buttonSpaceVolumeNotAvailableOKOrCloseClicked);
        connectDiskUsage(panel.diskUsage(), usage, dialogs);
    }
    // The dialogs go with the views, never with the window.
    ~DiskSpaceRig() { dialogs.takeAllOff(); }
    QWidget* panelView() const { return space.dialog(ostrelle::DiskSpaceDialog::Panel); }
    QWidget* promptView() const { return space.dialog(ostrelle::DiskSpaceDialog::Prompt); }
    QWidget* noticeView() const { return space.dialog(ostrelle::DiskSpaceDialog::Notice); }
};

}  // namespace toolstest
