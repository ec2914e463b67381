/*
 * Runs one folder scan at a time on scanThread_, into a tree that the model shares. A repeating
 * timer refreshes the model whenever the tree's generation moves. State goes out through
 * stateChanged. An abort is an atomic flag the scan reads, and a close during a scan waits for
 * scanEnded. The scan thread reaches this object only through a queued scanEnded, which is skipped
 * once alive_ has gone.
 */
#include "DiskUsageBrowser.h"

#include <sys/stat.h>

#include "Clock.h"
#include "DiskUsageModel.h"
#include "DiskUsageTexts.h"
#include "Paths.h"
#include "Threads.h"

namespace ostrelle {

namespace {

// The folder as the system's own layout names it: a volume under the root
// that stands in for "/" (a sample or test root) is "/Volumes/<name>", so the
// header names the volume, not the folder the root lies in.
std::string pathAsTheUserKnowsIt(const std::string& path) {
    const std::string root = platform::systemRoot().string();
    // With a root of "/tmp/sample", "/tmp/sample/Volumes/X" gives "/Volumes/X" and "/tmp/sample"
    // gives "/". "/tmp/samplex" is returned unchanged because of the separator check.
    if (root == "/" || path.compare(0, root.size(), root) != 0) return path;
    if (path.size() == root.size()) return "/";
    if (path[root.size()] != '/') return path;
    return path.substr(root.size());
}

}  // namespace

DiskUsageBrowser::DiskUsageBrowser() : model_(new DiskUsageModel(this)) {}

DiskUsageBrowser::~DiskUsageBrowser() {
    // alive_ goes first so a scanEnded already queued is skipped. The abort flag then lets the
    // scan stop before the join waits on it.
    alive_.reset();
    abortDiskUsageScan = true;
    joinScanThread();
    timer_.reset();
}

void DiskUsageBrowser::setUp(const VolumeList* volumes, DiskUsageScanOptions scanOptions) {
    volumes_ = volumes;
    scanOptions_ = std::move(scanOptions);
}

std::shared_ptr<DiskUsageTree> DiskUsageBrowser::ndirRoot() const { return model_->tree(); }

void DiskUsageBrowser::setShown(bool shown) {
    shown_ = shown;
    emit shownChanged(shown);
}

void DiskUsageBrowser::tell() { emit stateChanged(state_); }

void DiskUsageBrowser::open(const std::string& path) {
    pathToDiskUsageHomeFolder = path;
    setShown(true);
    startScan();
}

void DiskUsageBrowser::joinScanThread() {
    if (scanThread_.joinable()) scanThread_.join();
}

void DiskUsageBrowser::buttonDiskUsageScanClicked() {
    if (scanRunning_) {
        abortDiskUsageScan = true;
        return;
    }
    startScan();
}

void DiskUsageBrowser::startScan() {
    // A new scan starts only from the idle state.
    if (scanRunning_) return;
    // A thread object must not be assigned while it is still joinable.
    joinScanThread();
    // The views let go of the old tree before it goes.
    model_->setTree(nullptr);
    abortDiskUsageScan = false;
    const std::string startup = volumes_ && !volumes_->empty() ? volumes_->front().name() : std::string();
    state_.scanning = true;
    state_.locateEnabled = false;
    state_.progressText = QString::fromLatin1(kDiskUsageScanning);
    state_.header =
        QString::fromStdString(diskUsageHeaderText(pathAsTheUserKnowsIt(pathToDiskUsageHomeFolder), startup));
    tell();

    std::shared_ptr<DiskUsageTree> tree;
    struct stat st {};
    // A path that cannot be statted gets no tree and no timer. The thread still runs and queues
    // scanEnded, which returns to idle with zero totals.
    if (::stat(pathToDiskUsageHomeFolder.c_str(), &st) == 0) {
        tree = std::make_shared<DiskUsageTree>(pathToDiskUsageHomeFolder);
        model_->setTree(tree);
        // Starting from 0 means the first generation the tree reaches triggers a refresh.
        shownGeneration_ = 0;
        setUpTimerForBrowserReload();
    }
    DiskUsageScanOptions options = scanOptions_;
    // The start-up drive's own folder of other volumes is left out.
    if (pathToDiskUsageHomeFolder == platform::systemRoot().string()) options.skipAtFirstLevel = "Volumes";
    scanRunning_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The thread holds its own reference to the tree, so the tree outlives a model that drops it
    // during a close.
    scanThread_ = std::thread([this, tree, options, alive] {
        if (tree) scanDiskUsage(*tree, abortDiskUsageScan, options);
        platform::dispatchAsyncMain([this, alive] {
            if (!alive.expired()) scanEnded();
        });
    });
}

void DiskUsageBrowser::scanEnded() {
    // The thread has already queued this call, so the join only waits for it to return.
    joinScanThread();
    invalidateTimer();
    // One last refresh, whether or not the generation moved, so the final listing is shown.
    reloadBrowserColumn0();
    const std::shared_ptr<DiskUsageTree>& tree = model_->tree();
    state_.scanning = false;
    state_.progressText = QString::fromStdString(
        tree ? diskUsageTotalsText(tree->root()->fileSize(), tree->totalFiles(), tree->totalFolders())
             : diskUsageTotalsText(0, 0, 0));
    abortDiskUsageScan = false;
    scanRunning_ = false;
    tell();
    // A close asked for during the scan is carried out only now, after the state is told.
    if (closeWhenStopped_) cleanUpDU();
}

void DiskUsageBrowser::setUpTimerForBrowserReload() {
    // Each new tree gets a new timer, which replaces the previous one.
    timer_ = std::make_unique<platform::Timer>(1.0, true, [this] { myTimerFireMethod(); });
    timer_->start();
}

void DiskUsageBrowser::myTimerFireMethod() {
    const std::shared_ptr<DiskUsageTree>& tree = model_->tree();
    // One refresh per tick at most, and none when nothing new was listed.
    if (!tree || tree->generation() == shownGeneration_) return;
    shownGeneration_ = tree->generation();
    model_->refresh();
}

void DiskUsageBrowser::invalidateTimer() {
    if (timer_) timer_->invalidate();
}

void DiskUsageBrowser::reloadBrowserColumn0() {
    if (model_->tree()) shownGeneration_ = model_->tree()->generation();
    model_->refresh();
}

void DiskUsageBrowser::browserCellSelected(const QModelIndex& current) {
    current_ = current;
    // Locate is enabled on the first valid row and is told only on that change. startScan turns it
    // off again.
    if (!current.isValid() || state_.locateEnabled) return;
    state_.locateEnabled = true;
    tell();
}

void DiskUsageBrowser::buttonDiskUsageOpenFolderClicked() {
    const NDir* node = model_->node(current_);
    if (!node) return;
    const std::string path = node->path();
    struct stat st {};
    // An entry that no longer exists is not revealed; lstat counts a symbolic link as existing.
    if (::lstat(path.c_str(), &st) != 0) return;
    emit revealAsked(path);
}

void DiskUsageBrowser::buttonDUCloseClicked() {
    // With no scan running the dialog closes now. Otherwise the scan is aborted and scanEnded
    // closes it.
    if (!scanRunning_) {
        cleanUpDU();
        return;
    }
    abortDiskUsageScan = true;
    closeWhenStopped_ = true;
}

void DiskUsageBrowser::cleanUpDU() {
    closeWhenStopped_ = false;
    // Dropping the tree releases the model's rows before the dialog is taken down.
    model_->setTree(nullptr);
    setShown(false);
}

}  // namespace ostrelle
