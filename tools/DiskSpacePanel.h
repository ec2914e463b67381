#pragma once
// The disk space panel (one volume's used and free share as percentages,
// sizes and a pie gauge, chosen in the volume selector, and "Manage", which
// opens the disk-usage browser on it), the prompt that asks between the home
// folder and the whole start-up drive, and the notice that a volume is gone.
//
// Built once; the views have no parent while hidden and are shown by the
// controller's dialog pattern. The panel owns the disk-usage browser it
// opens. Main thread only.
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiskUsageBrowser.h"
#include "VolumeList.h"

namespace controls {
class ButtonSettingsSaved;
class ButtonStartupIssues;
class HoverButtonSettingsApply;
class HoverTrackingButton;
class SmallImageButton;
class SmallImageButtonLevel2;
class ViewCircleSliced;
class ViewCleanResult;
class ViewSettingsSaved;
class ViewSystemMemory;
}  // namespace controls

namespace ostrelle {

struct DiskSpacePanelContext {
    std::function<void(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons)> showDialog;
    std::function<void(QWidget* view)> removeDialog;
    std::function<const QPixmap*(const std::string& name)> image;
    // The listed volumes and their selector (owned by the system tools).
    const VolumeList* volumes = nullptr;
    QComboBox* selector = nullptr;
    // Writes the drive warning from a volume's figures.
    std::function<void(const Volume& volume)> writeDriveEntry;
    // After the panel has gone: the warnings table reloaded, its drive row selected.
    std::function<void()> closed;
    std::function<void(const std::filesystem::path& path)> reveal;
    DiskUsageScanOptions scanOptions;
};

class DiskSpacePanel {
public:
    DiskSpacePanel();
    ~DiskSpacePanel();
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

private:
    const Volume* selectedVolume() const;

    DiskSpacePanelContext context_;
    std::unique_ptr<DiskUsageBrowser> diskUsage_;
};

}  // namespace ostrelle
