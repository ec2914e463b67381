#pragma once
// The disk-usage browser's dialog: the header naming the folder, the tree in
// columns, the busy bar and status line, Scan/Abort, "Locate In Finder" and
// close. It shows what the browser tells and tells what the user asks.
//
// Built once; the dialog has no parent while hidden and is shown as one of
// the window's in-window dialogs. Its widgets are its own, each named.
// Main thread only.
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>

#include "DiskUsageBrowser.h"

class QAbstractItemModel;
class QColumnView;
class QLabel;
class QWidget;

namespace controls {
class HoverButtonSettingsApply;
class ProgressIndicator;
class SmallImageButton;
class ViewCleanResult;
class WindowDialogs;
}  // namespace controls

namespace ostrelle {

class BrowserViewCell;

class DiskUsageView : public QObject {
    Q_OBJECT

public:
    DiskUsageView();
    ~DiskUsageView() override;
    DiskUsageView(const DiskUsageView&) = delete;
    DiskUsageView& operator=(const DiskUsageView&) = delete;

    // The window's in-window dialogs, and where the controls' and the rows'
    // images are found.
    void setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder);
    // The rows the columns show (kept by their owner).
    void setModel(QAbstractItemModel* model);

    // The dialog (null once its window has taken it away).
    QWidget* dialog() const;

public slots:
    void setShown(bool shown);
    void showState(const ostrelle::DiskUsageBrowserState& state);

signals:
    // Scan, or Abort while a scan runs.
    void scanClicked();
    void locateClicked();
    void closeClicked();
    // The row current in the columns, by click or arrow key.
    void currentChanged(const QModelIndex& current);

private:
    void setHeader(const QString& whole);
    void setBusyBarHidden(bool hidden);

    controls::WindowDialogs* dialogs_ = nullptr;
    std::filesystem::path imagesFolder_;
    QPointer<controls::ViewCleanResult> viewDiskUsage;
    QColumnView* browser = nullptr;
    BrowserViewCell* cell_ = nullptr;
    controls::HoverButtonSettingsApply* buttonDiskUsageScan = nullptr;
    controls::HoverButtonSettingsApply* buttonDiskUsageOpenFolder = nullptr;
    controls::SmallImageButton* buttonDUClose = nullptr;
    controls::ProgressIndicator* progressIndicatorDiskUsage = nullptr;
    QLabel* textFieldProgressDiskUsage = nullptr;
    QLabel* textFieldDiskUsageSelectedVolumeHeader = nullptr;
    QString shownHeader_;
    bool busyShown_ = false;
};

// The browser's rows, dialog and state shown by `view`, and the user's asks
// told to `browser`.
void connectView(DiskUsageBrowser& browser, DiskUsageView& view);

}  // namespace ostrelle
