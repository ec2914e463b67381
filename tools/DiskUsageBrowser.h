#pragma once
// The disk-usage browser: an in-window dialog that scans one folder in the
// background and shows the tree in columns, largest first, with Scan/Abort,
// "Locate In Finder" and close.
//
// Main thread only, except the scan thread, which works on a tree that the
// browser's model shares and reaches the dialog only through queued calls
// guarded by this object's liveness. Destroying the browser aborts a running
// scan and waits for its thread. "Locate In Finder" asks its owner, by a
// signal, to show the entry in the file manager.
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "DiskUsageScan.h"
#include "VolumeList.h"

class QColumnView;
class QWidget;

namespace controls {
class HoverButtonSettingsApply;
class ProgressIndicator;
class SmallImageButton;
class ViewCleanResult;
class WindowDialogs;
}  // namespace controls

namespace platform {
class Timer;
}

namespace ostrelle {

class BrowserViewCell;
class DiskUsageModel;

struct DiskUsageBrowserContext {
    // The window's in-window dialogs.
    controls::WindowDialogs* dialogs = nullptr;
    // Where the controls' and the rows' images are found.
    std::filesystem::path imagesFolder;
    // The listed volumes, the start-up volume first: its name heads the dialog.
    const VolumeList* volumes = nullptr;
    DiskUsageScanOptions scanOptions;
};

class DiskUsageBrowser : public QObject {
    Q_OBJECT

public:
    DiskUsageBrowser();
    ~DiskUsageBrowser() override;
    DiskUsageBrowser(const DiskUsageBrowser&) = delete;
    DiskUsageBrowser& operator=(const DiskUsageBrowser&) = delete;

    void connect(DiskUsageBrowserContext context);

    // The folder the next scan reads.
    std::string pathToDiskUsageHomeFolder;

    void showDiskUsage();
    void removeDiskUsage();
    // Scan, or Abort while a scan runs (sender: the scan button; anything
    // else always starts a scan).
    void buttonDiskUsageScanClicked(QObject* sender);
    void buttonDiskUsageOpenFolderClicked(QObject* sender);
    // Closes at once, or once a running scan has stopped.
    void buttonDUCloseClicked(QObject* sender);
    void cleanUpDU();
    // The browser's selection changed: "Locate In Finder" follows it.
    void browserCellSelected();
    // Brings the shown rows up to the tree.
    void reloadBrowserColumn0();
    void setUpTimerForBrowserReload();
    void myTimerFireMethod();
    void invalidateTimer();

    bool scanRunning() const { return scanRunning_; }
    bool isShown() const;
    void setPIDiskUsageHidden(bool hidden);
    // The current tree (none before the first scan and after closing).
    std::shared_ptr<DiskUsageTree> ndirRoot() const;

    std::atomic<bool> abortDiskUsageScan{false};

    QPointer<controls::ViewCleanResult> viewDiskUsage;
    QColumnView* browser = nullptr;
    DiskUsageModel* model = nullptr;
    controls::HoverButtonSettingsApply* buttonDiskUsageScan = nullptr;
    controls::HoverButtonSettingsApply* buttonDiskUsageOpenFolder = nullptr;
    controls::SmallImageButton* buttonDUClose = nullptr;
    controls::ProgressIndicator* progressIndicatorDiskUsage = nullptr;
    QLabel* textFieldProgressDiskUsage = nullptr;
    QLabel* textFieldDiskUsageSelectedVolumeHeader = nullptr;

signals:
    // "Locate In Finder": the selected entry, still there, is to be shown in
    // the file manager.
    void revealAsked(const std::filesystem::path& path);

private:
    void scanEnded();
    void joinScanThread();
    void setHeader(const QString& whole);

    DiskUsageBrowserContext context_;
    BrowserViewCell* cell_ = nullptr;
    std::thread scanThread_;
    bool scanRunning_ = false;
    bool closeWhenStopped_ = false;
    std::unique_ptr<platform::Timer> timer_;
    std::uint64_t shownGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
