/*
 * Keeps the listed volume count and a selected index, turns a volume's sizes into figure texts,
 * and turns the user's clicks into dialog show and hide signals or an open of the disk-usage
 * browser it owns. A pick in the selector emits volumeChosen and refreshes the figures. Manage
 * checks that the volume still exists, asks between home and whole drive for "/", or opens the
 * browser directly.
 */
#include "DiskSpacePanel.h"

#include <sys/stat.h>

#include "Paths.h"
#include "SizeText.h"
#include "WarningFigures.h"

namespace ostrelle {

DiskSpacePanel::DiskSpacePanel() : diskUsage_(std::make_unique<DiskUsageBrowser>()) {}

DiskSpacePanel::~DiskSpacePanel() = default;

void DiskSpacePanel::setUp(const VolumeList* volumes, DiskUsageScanOptions scanOptions) {
    volumes_ = volumes;
    diskUsage_->setUp(volumes, std::move(scanOptions));
}

void DiskSpacePanel::setFigures(std::uint64_t total, std::uint64_t used, bool withStatus) {
    // If usedPercent gives 50 for 250 GB used of 500 GB, the texts are "50%" and "50%" and
    // usedFraction is 0.5.
    const std::uint64_t percent = usedPercent(used, total);
    // Clamped to 0 when used exceeds total, so the unsigned subtraction cannot wrap.
    const std::uint64_t freeBytes = total >= used ? total - used : 0;
    figures_.usedPercent = QStringLiteral("%1%").arg(percent);
    figures_.freePercent = QStringLiteral("%1%").arg(100 - percent);
    figures_.usedSpace =
        QStringLiteral("Used Space: %1").arg(QString::fromStdString(engine::getFormattedStringForSize(used)));
    figures_.freeSpace =
        QStringLiteral("Free Space: %1").arg(QString::fromStdString(engine::getFormattedStringForSize(freeBytes)));
    figures_.usedFraction = double(percent) / 100.0;
    emit figuresChanged(figures_);
    if (withStatus) {
        // Only callers that pass withStatus update the status text; a selector pick passes false,
        // so the status keeps its earlier value.
        statusText_ = figures_.usedPercent;
        emit statusTextChanged(statusText_);
    }
}

void DiskSpacePanel::listVolumes(const QStringList& titles) {
    // listed_ counts the titles, not the volumes; selectedVolume also bounds the index by the
    // volume list.
    listed_ = int(titles.size());
    selected_ = titles.isEmpty() ? -1 : 0;
    emit volumesListed(titles);
}

void DiskSpacePanel::selectVolume(int index) {
    // An index at or past the list changes nothing, and any negative index becomes -1, meaning
    // none.
    if (index >= listed_) return;
    selected_ = index < 0 ? -1 : index;
    emit volumeSelected(selected_);
}

const Volume* DiskSpacePanel::selectedVolume() const {
    if (!volumes_ || selected_ < 0 || selected_ >= int(volumes_->size())) return nullptr;
    return &(*volumes_)[size_t(selected_)];
}

void DiskSpacePanel::setShown(DiskSpaceDialog dialog, bool shown) {
    shown_[int(dialog)] = shown;
    emit dialogShown(dialog, shown);
}

void DiskSpacePanel::showSystemSpace() { setShown(DiskSpaceDialog::Panel, true); }

void DiskSpacePanel::removeSystemSpace() { setShown(DiskSpaceDialog::Panel, false); }

void DiskSpacePanel::showPromptForHomeFolder() { setShown(DiskSpaceDialog::Prompt, true); }

void DiskSpacePanel::removePromptForHomeFolder() { setShown(DiskSpaceDialog::Prompt, false); }

void DiskSpacePanel::showSpaceVolumeNoLongerAvailableDialog() { setShown(DiskSpaceDialog::Notice, true); }

void DiskSpacePanel::removeSpaceVolumeNoLongerAvailableDialog() { setShown(DiskSpaceDialog::Notice, false); }

void DiskSpacePanel::popupButtonSpaceVolumesSelectorClicked(int index) {
    // Unlike selectVolume, a negative index is ignored here rather than clearing the selection.
    if (index < 0 || index >= listed_) return;
    selected_ = index;
    const Volume* volume = selectedVolume();
    if (!volume) return;
    emit volumeChosen(*volume);
    setFigures(volume->totalBytes, volume->usedBytes, false);
}

void DiskSpacePanel::buttonSystemSpaceClicked() {
    const Volume* volume = selectedVolume();
    if (!volume) return;
    const std::string& mounted = volume->record.mountedPath;
    struct stat st {};
    // A mount path that lstat cannot reach shows the notice instead of opening the browser.
    if (::lstat(platform::machinePath(mounted).c_str(), &st) != 0) {
        showSpaceVolumeNoLongerAvailableDialog();
        return;
    }
    // The comparison uses the recorded mount path, so only the root volume prompts between the
    // home folder and the whole drive.
    if (mounted == "/") {
        showPromptForHomeFolder();
        return;
    }
    driveUtilizationOpenPath(platform::machinePath(mounted).string());
}

void DiskSpacePanel::buttonSystemSpaceCloseClicked() {
    // Emitted before closed, so the drive warning is back on the first listed volume when the
    // owner hears of the close.
    if (volumes_ && !volumes_->empty()) emit volumeChosen(volumes_->front());
    removeSystemSpace();
    emit closed();
}

void DiskSpacePanel::buttonPromptForHomeFolderOpenClicked() {
    removePromptForHomeFolder();
    // The home folder is the one that holds the user's Library.
    driveUtilizationOpenPath(platform::userLibraryDirectory().parent_path().string());
}

void DiskSpacePanel::buttonPromptForHomeFolderOpenWholeDriveClicked() {
    removePromptForHomeFolder();
    // The browser compares its path to systemRoot and leaves the Volumes folder out of this scan.
    driveUtilizationOpenPath(platform::systemRoot().string());
}

void DiskSpacePanel::buttonSpaceVolumeNotAvailableOKOrCloseClicked() { removeSpaceVolumeNoLongerAvailableDialog(); }

void DiskSpacePanel::driveUtilizationOpenPath(const std::string& path) { diskUsage_->open(path); }

}  // namespace ostrelle
