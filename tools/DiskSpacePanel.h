#pragma once
// The disk space panel (one volume's used and free share as percentages,
// sizes and a pie gauge, chosen in the volume selector, and "Manage", which
// opens the disk-usage browser on it), the prompt that asks between the home
// folder and the whole start-up drive, and the notice that a volume is gone.
//
// Built once; the views have no parent while hidden and are shown as the
// window's in-window dialogs. The panel owns the disk-usage browser it opens;
// its owner hears which volume it shows and that it closed. Main thread only.
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "DiskUsageBrowser.h"
#include "VolumeList.h"

namespace controls {
class ButtonSettingsSaved;
class ButtonStartupIssues;
class HoverButtonSettingsApply;
class SmallImageButton;
class SmallImageButtonLevel2;
class ViewCircleSliced;
class ViewCleanResult;
class ViewSettingsSaved;
class ViewSystemMemory;
class WindowDialogs;
}  // namespace controls

namespace ostrelle {

struct DiskSpacePanelContext {
    // The window's in-window dialogs, also for the browser.
    controls::WindowDialogs* dialogs = nullptr;
    // Where the controls' images are found.
    std::filesystem::path imagesFolder;
    // The listed volumes and their selector (owned by the system tools).
    const VolumeList* volumes = nullptr;
    QComboBox* selector = nullptr;
    DiskUsageScanOptions scanOptions;
};

class DiskSpacePanel : public QObject {
    Q_OBJECT

public:
    DiskSpacePanel();
    ~DiskSpacePanel() override;
    DiskSpacePanel(const DiskSpacePanel&) = delete;
    DiskSpacePanel& operator=(const DiskSpacePanel&) = delete;

    void connect(DiskSpacePanelContext context);

    // Percentages, sizes and gauge for one volume; `withStatus` also repeats
    // the used percentage in the drive status text.
    void setFigures(std::uint64_t total, std::uint64_t used, bool withStatus);

    void showSystemSpace();
    void removeSystemSpace();
    void popupButtonSpaceVolumesSelectorClicked(QObject* sender);
    void buttonSystemSpaceClicked(QObject* sender);
    void buttonSystemSpaceCloseClicked(QObject* sender);
    void showPromptForHomeFolder();
    void removePromptForHomeFolder();
    void buttonPromptForHomeFolderOpenClicked(QObject* sender);
    void buttonPromptForHomeFolderOpenWholeDriveClicked(QObject* sender);
    void showSpaceVolumeNoLongerAvailableDialog();
    void removeSpaceVolumeNoLongerAvailableDialog();
    void buttonSpaceVolumeNotAvailableOKOrCloseClicked(QObject* sender);
    // Opens the disk-usage browser on `path` and starts its scan.
    void driveUtilizationOpenPath(const std::string& path);

    DiskUsageBrowser& diskUsage() { return *diskUsage_; }

    QPointer<controls::ViewSystemMemory> viewSystemSpace;
    QLabel* textFieldUsedSpacePercent = nullptr;
    QLabel* textFieldFreeSpacePercent = nullptr;
    QLabel* textFieldUsedSpace = nullptr;
    QLabel* textFieldFreeSpace = nullptr;
    QLabel* textDriveStatus = nullptr;
    controls::ViewCircleSliced* viewCSSystemSpace = nullptr;
    controls::ButtonStartupIssues* buttonSystemSpace = nullptr;
    controls::SmallImageButton* buttonSystemSpaceClose = nullptr;

    QPointer<controls::ViewCleanResult> viewPromptForHomeFolder;
    controls::HoverButtonSettingsApply* buttonPromptForHomeFolderOpen = nullptr;
    controls::HoverButtonSettingsApply* buttonPromptForHomeFolderOpenWholeDrive = nullptr;

    QPointer<controls::ViewSettingsSaved> viewSpaceVolumeNotAvailable;
    controls::ButtonSettingsSaved* buttonSpaceVolumeNotAvailableOK = nullptr;
    controls::SmallImageButtonLevel2* buttonSpaceVolumeNotAvailableClose = nullptr;

signals:
    // The volume whose figures the drive warning is to show: the one chosen
    // in the selector, the start-up volume again as the panel closes.
    void volumeChosen(const Volume& volume);
    // The panel has gone.
    void closed();

private:
    const Volume* selectedVolume() const;

    DiskSpacePanelContext context_;
    std::unique_ptr<DiskUsageBrowser> diskUsage_;
};

}  // namespace ostrelle
