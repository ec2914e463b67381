#pragma once
// The disk space panel's dialogs: the panel (percentages, sizes, pie gauge,
// the volume selector, "Manage" and close), the prompt that asks between the
// home folder and the whole start-up drive, and the notice that a volume is
// gone. They show what the panel tells and tell what the user asks.
//
// Built once; the dialogs have no parent while hidden and are shown as the
// window's in-window dialogs. Their widgets are this object's own, each
// named. connectView wires the view to its panel. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>

#include "DiskSpacePanel.h"

class QComboBox;
class QLabel;
class QWidget;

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

class DiskSpaceView : public QObject {
    Q_OBJECT

public:
    DiskSpaceView();
    ~DiskSpaceView() override;
    DiskSpaceView(const DiskSpaceView&) = delete;
    DiskSpaceView& operator=(const DiskSpaceView&) = delete;

    // The window's in-window dialogs, and where the controls' images are found.
    void setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder);

    // Each dialog (null once its window has taken it away).
    QWidget* dialog(DiskSpaceDialog which) const;

public slots:
    void showFigures(const ostrelle::DiskSpaceFigures& figures);
    // The selector lists `titles`, 40 points wider than the widest of them.
    void listVolumeTitles(const QStringList& titles);
    // ... at least `widest` wide (0: the width it has).
    void listVolumes(const QStringList& titles, int widest);
    void selectVolume(int index);
    void setDialogShown(ostrelle::DiskSpaceDialog which, bool shown);

signals:
    // The volume the user chose in the selector, by its place in the list.
    void volumeActivated(int index);
    void manageClicked();
    void closeClicked();
    void homeFolderClicked();
    void wholeDriveClicked();
    // OK or close of the notice.
    void noticeDismissed();

private:
    controls::WindowDialogs* dialogs_ = nullptr;

    QPointer<controls::ViewSystemMemory> viewSystemSpace;
    QLabel* textFieldUsedSpacePercent = nullptr;
    QLabel* textFieldFreeSpacePercent = nullptr;
    QLabel* textFieldUsedSpace = nullptr;
    QLabel* textFieldFreeSpace = nullptr;
    controls::ViewCircleSliced* viewCSSystemSpace = nullptr;
    controls::ButtonStartupIssues* buttonSystemSpace = nullptr;
    controls::SmallImageButton* buttonSystemSpaceClose = nullptr;
    QComboBox* popupButtonSpaceVolumesSelector = nullptr;

    QPointer<controls::ViewCleanResult> viewPromptForHomeFolder;
    controls::HoverButtonSettingsApply* buttonPromptForHomeFolderOpen = nullptr;
    controls::HoverButtonSettingsApply* buttonPromptForHomeFolderOpenWholeDrive = nullptr;

    QPointer<controls::ViewSettingsSaved> viewSpaceVolumeNotAvailable;
    controls::ButtonSettingsSaved* buttonSpaceVolumeNotAvailableOK = nullptr;
    controls::SmallImageButtonLevel2* buttonSpaceVolumeNotAvailableClose = nullptr;
};

// The panel's figures, volumes and dialogs shown by `view`, and the user's
// asks told to `panel`.
void connectView(DiskSpacePanel& panel, DiskSpaceView& view);

}  // namespace ostrelle
