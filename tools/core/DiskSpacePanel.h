#pragma once
// The disk space panel: one volume's used and free share as percentages,
// sizes and a pie gauge, the volume chosen among the listed ones, and
// "Manage", which opens the disk-usage browser on it - after asking between
// the home folder and the whole start-up drive, or noticing that the volume
// is gone.
//
// No widget: the disk space view shows the panel, the prompt, the notice and
// the volume selector as this tells by its signals and hands back what the
// user asks. The panel owns the disk-usage browser it opens; its owner hears
// which volume it shows and that it closed. Main thread only.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

#include "DiskUsageBrowser.h"
#include "VolumeList.h"

namespace ostrelle {

// What the panel's figures show.
struct DiskSpaceFigures {
    QString usedPercent;
    QString freePercent;
    QString usedSpace;
    QString freeSpace;
    // The pie gauge's used share, 0 to 1.
    double usedFraction = 0;
};

// The panel's three in-window dialogs.
enum class DiskSpaceDialog { Panel, Prompt, Notice };

class DiskSpacePanel : public QObject {
    Q_OBJECT

public:
    DiskSpacePanel();
    ~DiskSpacePanel() override;
    DiskSpacePanel(const DiskSpacePanel&) = delete;
    DiskSpacePanel& operator=(const DiskSpacePanel&) = delete;

    // The listed volumes (kept by the owner), in the selector's order.
    void setUp(const VolumeList* volumes, DiskUsageScanOptions scanOptions);

    // Percentages, sizes and gauge for one volume; `withStatus` also repeats
    // the used percentage in the drive status text.
    void setFigures(std::uint64_t total, std::uint64_t used, bool withStatus);
    const DiskSpaceFigures& figures() const { return figures_; }
    const QString& statusText() const { return statusText_; }

    // The selector lists `titles` (one a volume, in the list's order), the
    // first selected.
    void listVolumes(const QStringList& titles);
    // Selects the listed volume at `index` (none below 0); an index past the
    // list changes nothing.
    void selectVolume(int index);
    int selectedIndex() const { return selected_; }

    void showSystemSpace();
    void removeSystemSpace();
    void showSpaceVolumeNoLongerAvailableDialog();
    void removeSpaceVolumeNoLongerAvailableDialog();
    bool isShown(DiskSpaceDialog dialog) const { return shown_[int(dialog)]; }

    DiskUsageBrowser& diskUsage() { return *diskUsage_; }

public slots:
    // The user's asks, as the view tells them.
    void popupButtonSpaceVolumesSelectorClicked(int index);
    // "Manage".
    void buttonSystemSpaceClicked();
    void buttonSystemSpaceCloseClicked();
    void buttonPromptForHomeFolderOpenClicked();
    void buttonPromptForHomeFolderOpenWholeDriveClicked();
    // OK or close of the notice.
    void buttonSpaceVolumeNotAvailableOKOrCloseClicked();

signals:
    void figuresChanged(const ostrelle::DiskSpaceFigures& figures);
    // The used percentage repeated where the panel's tool is offered.
    void statusTextChanged(const QString& text);
    void volumesListed(const QStringList& titles);
    void volumeSelected(int index);
    // A dialog is to be shown or taken down.
    void dialogShown(ostrelle::DiskSpaceDialog dialog, bool shown);
    // The volume whose figures the drive warning is to show: the one chosen
    // in the selector, the start-up volume again as the panel closes.
    void volumeChosen(const ostrelle::Volume& volume);
    // The panel has gone.
    void closed();

private:
    const Volume* selectedVolume() const;
    void setShown(DiskSpaceDialog dialog, bool shown);
    void showPromptForHomeFolder();
    void removePromptForHomeFolder();
    // Opens the disk-usage browser on `path` and starts its scan.
    void driveUtilizationOpenPath(const std::string& path);

    const VolumeList* volumes_ = nullptr;
    DiskSpaceFigures figures_;
    QString statusText_;
    int listed_ = 0;
    int selected_ = -1;
    bool shown_[3] = {false, false, false};
    std::unique_ptr<DiskUsageBrowser> diskUsage_;
};

}  // namespace ostrelle

Q_DECLARE_METATYPE(ostrelle::DiskSpaceFigures)
