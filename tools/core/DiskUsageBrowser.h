#pragma once
// The disk-usage browser: scans one folder in the background into a tree
// that its model shows in columns, largest first, with Scan/Abort,
// "Locate In Finder" and close.
//
// No widget: the disk-usage view shows what this tells by its signals and
// hands back what the user asks. Main thread only, except the scan thread,
// which works on a tree that the model shares and reaches this object only
// through queued calls guarded by its liveness. Destroying the browser
// aborts a running scan and waits for its thread. "Locate In Finder" asks
// its owner, by a signal, to show the entry in the file manager.
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "DiskUsageScan.h"
#include "VolumeList.h"

class QAbstractItemModel;

namespace platform {
class Timer;
}

namespace ostrelle {

class DiskUsageModel;

// What the dialog's buttons, busy bar, status line and header show.
struct DiskUsageBrowserState {
    // A scan runs: the scan button reads "Abort" and the busy bar turns.
    bool scanning = false;
    bool locateEnabled = false;
    QString progressText;
    // The whole header; the view may shorten it to fit.
    QString header;
};

class DiskUsageBrowser : public QObject {
    Q_OBJECT

public:
    DiskUsageBrowser();
    ~DiskUsageBrowser() override;
    DiskUsageBrowser(const DiskUsageBrowser&) = delete;
    DiskUsageBrowser& operator=(const DiskUsageBrowser&) = delete;

    // The listed volumes, the start-up volume first: its name heads the dialog.
    void setUp(const VolumeList* volumes, DiskUsageScanOptions scanOptions);

    // The folder the next scan reads.
    std::string pathToDiskUsageHomeFolder;

    // Shows the dialog on `path` and starts its scan.
    void open(const std::string& path);
    // Starts a scan of pathToDiskUsageHomeFolder unless one runs.
    void startScan();

    bool scanRunning() const { return scanRunning_; }
    bool isShown() const { return shown_; }
    // The rows the columns show (kept by this object).
    DiskUsageModel* model() const { return model_; }
    // The current tree (none before the first scan and after closing).
    std::shared_ptr<DiskUsageTree> ndirRoot() const;

    std::atomic<bool> abortDiskUsageScan{false};

public slots:
    // The user's asks, as the view tells them.
    // Scan, or Abort while a scan runs.
    void buttonDiskUsageScanClicked();
    void buttonDiskUsageOpenFolderClicked();
    // Closes at once, or once a running scan has stopped.
    void buttonDUCloseClicked();
    // The row current in the columns: "Locate In Finder" follows it.
    void browserCellSelected(const QModelIndex& current);

signals:
    // The dialog is to be shown or taken down.
    void shownChanged(bool shown);
    void stateChanged(const ostrelle::DiskUsageBrowserState& state);
    // "Locate In Finder": the selected entry, still there, is to be shown in
    // the file manager.
    void revealAsked(const std::filesystem::path& path);

private:
    void setShown(bool shown);
    void tell();
    void scanEnded();
    void joinScanThread();
    void cleanUpDU();
    void reloadBrowserColumn0();
    void setUpTimerForBrowserReload();
    void myTimerFireMethod();
    void invalidateTimer();

    const VolumeList* volumes_ = nullptr;
    DiskUsageScanOptions scanOptions_;
    DiskUsageModel* model_ = nullptr;
    DiskUsageBrowserState state_;
    QPersistentModelIndex current_;
    bool shown_ = false;
    std::thread scanThread_;
    bool scanRunning_ = false;
    bool closeWhenStopped_ = false;
    std::unique_ptr<platform::Timer> timer_;
    std::uint64_t shownGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle

Q_DECLARE_METATYPE(ostrelle::DiskUsageBrowserState)
