/*
 * Runs the disk-usage browser dialog: a column view over a DiskUsageModel, a Scan and Abort
 * button, a busy bar with status text, a header naming the scanned folder and a button that asks
 * to reveal the chosen item. A scan starts on the main thread only from the idle state, makes a
 * DiskUsageTree for pathToDiskUsageHomeFolder when that path exists, and fills it on a worker
 * thread while a timer refreshes the model whenever the tree's generation has moved. The worker
 * posts scanEnded back to the main thread, which joins it, shows the totals and, if closing was
 * asked mid-scan, tears the dialog down. abortDiskUsageScan is how Abort, Close and the destructor
 * stop a running scan, and alive_ keeps a posted scanEnded from reaching a destroyed browser.
 */
#include "DiskUsageBrowser.h"

#include <QColumnView>
#include <QFontMetrics>
#include <QItemSelectionModel>

#include <sys/stat.h>

#include "BrowserViewCell.h"
#include "Clock.h"
#include "DiskUsageModel.h"
#include "DiskUsageTexts.h"
#include "Drawing.h"
#include "ElidedPath.h"
#include "HoverButtonSettingsApply.h"
#include "Paths.h"
#include "ProgressIndicator.h"
#include "SmallImageButton.h"
#include "Threads.h"
#include "ToolImages.h"
#include "ViewCleanResult.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// The height used with qtFrameFromCocoa to place the bottom-left dialog frame.
constexpr int kBrowserWindowHeight = 521;
constexpr QRect kDialogFrame(92, 55, 828, 420);
// The button's title is also its state: buttonDiskUsageScanClicked compares it with kAbort to tell
// an abort from a new scan.
const QString kScan = QStringLiteral("Scan");
const QString kAbort = QStringLiteral("Abort");

// The folder as the system's own layout names it: a volume under the root
// that stands in for "/" (a sample or test root) is "/Volumes/<name>", so the
// header names the volume, not the folder the root lies in.
std::string pathAsTheUserKnowsIt(const std::string& path) {
    const std::string root = platform::systemRoot().string();
    // With root "/tmp/sample", "/tmp/sample/Users/x" becomes "/Users/x" and "/tmp/sample" itself
    // becomes "/"; when the root is "/" or the path lies outside it, the path comes back
    // unchanged.
    if (root == "/" || path.compare(0, root.size(), root) != 0) return path;
    if (path.size() == root.size()) return "/";
    // Keeps a sibling such as "/tmp/samples/x" from being cut, since the character after the root
    // must be a slash.
    if (path[root.size()] != '/') return path;
    return path.substr(root.size());
}

}  // namespace

DiskUsageBrowser::DiskUsageBrowser() {
    // Made with no parent; the window's dialogs parent it only while it is shown.
    viewDiskUsage = new controls::ViewCleanResult;
    const QRect frame = controls::qtFrameFromCocoa(kDialogFrame, kBrowserWindowHeight);
    viewDiskUsage->setGeometry(frame);
    QWidget* view = viewDiskUsage;

    textFieldDiskUsageSelectedVolumeHeader = new QLabel(view);
    // The header stops 80 points short of the dialog's width, leaving room for the close button.
    textFieldDiskUsageSelectedVolumeHeader->setGeometry(20, 12, frame.width() - 80, 26);
    textFieldDiskUsageSelectedVolumeHeader->setFont(controls::systemFont(16, true));

    buttonDUClose = new controls::SmallImageButton(view);
    const QSize closeSize = controls::SmallImageButton::kImageSize;
    buttonDUClose->setGeometry(frame.width() - closeSize.width() - 10, 10, closeSize.width(), closeSize.height());

    // Parented to the dialog, so the model goes when the dialog is deleted.
    model = new DiskUsageModel(view);
    browser = new QColumnView(view);
    browser->setGeometry(20, 46, frame.width() - 40, 300);
    // The delegate reads context_.imagesFolder each time it loads an image, so it uses whatever
    // folder connect set.
    cell_ = new BrowserViewCell([this](const std::string& name) { return toolImage(context_.imagesFolder, name); }, view);
    browser->setItemDelegate(cell_);
    browser->setModel(model);
    browser->setColumnWidths({260, 260, 260});

    progressIndicatorDiskUsage = new controls::ProgressIndicator(view);
    // A busy bar long enough to be seen moving, the status text after it.
    progressIndicatorDiskUsage->setGeometry(20, 360, 120, 12);
    progressIndicatorDiskUsage->hide();
    textFieldProgressDiskUsage = new QLabel(view);
    textFieldProgressDiskUsage->setGeometry(150, 354, frame.width() - 440, 24);
    textFieldProgressDiskUsage->setFont(controls::systemFont(12));

    buttonDiskUsageScan = new controls::HoverButtonSettingsApply(view);
    buttonDiskUsageScan->setTitle(kScan);
    buttonDiskUsageScan->setGeometry(frame.width() - 290, frame.height() - 54, 110, 34);
    buttonDiskUsageOpenFolder = new controls::HoverButtonSettingsApply(view);
    buttonDiskUsageOpenFolder->setTitle(QStringLiteral("Locate In Finder"));
    buttonDiskUsageOpenFolder->setGeometry(frame.width() - 170, frame.height() - 54, 150, 34);
    // Stays disabled until an item becomes current.
    buttonDiskUsageOpenFolder->setDisabled(true);

    // Each lambda uses its button as the context object, so the connection ends when the button is
    // destroyed.
    QObject::connect(buttonDiskUsageScan, &QPushButton::clicked, buttonDiskUsageScan,
                     [this] { buttonDiskUsageScanClicked(buttonDiskUsageScan); });
    QObject::connect(buttonDiskUsageOpenFolder, &QPushButton::clicked, buttonDiskUsageOpenFolder,
                     [this] { buttonDiskUsageOpenFolderClicked(buttonDiskUsageOpenFolder); });
    QObject::connect(buttonDUClose, &QPushButton::clicked, buttonDUClose, [this] { buttonDUCloseClicked(buttonDUClose); });
    // Clicks and arrow keys both move the current item.
    QObject::connect(browser->selectionModel(), &QItemSelectionModel::currentChanged, browser,
                     [this] { browserCellSelected(); });
}

DiskUsageBrowser::~DiskUsageBrowser() {
    // The order matters: alive_ goes first so a posted scanEnded does nothing, then the abort flag
    // stops the worker, and the join runs before any member the worker uses is destroyed.
    alive_.reset();
    abortDiskUsageScan = true;
    joinScanThread();
    timer_.reset();
    // Hidden, the dialog has no parent; shown, it goes with its overlay too.
    delete viewDiskUsage.data();
}

void DiskUsageBrowser::connect(DiskUsageBrowserContext context) {
    context_ = std::move(context);
    // Without an images folder the close button keeps no images.
    if (!context_.imagesFolder.empty())
        buttonDUClose->setImageNormalHover(toolImage(context_.imagesFolder, "close-dialog-normal.png"),
                                           toolImage(context_.imagesFolder, "close-dialog-hover.png"));
}

// The dialog has a parent only while the window's dialogs show it, so having a parent means shown.
bool DiskUsageBrowser::isShown() const { return viewDiskUsage && viewDiskUsage->parentWidget(); }

// Null while no scan has made a tree, and again after the tree is dropped.
std::shared_ptr<DiskUsageTree> DiskUsageBrowser::ndirRoot() const { return model->tree(); }

void DiskUsageBrowser::showDiskUsage() {
    if (context_.dialogs)
        context_.dialogs->showOverlayDialog(viewDiskUsage, {buttonDiskUsageScan, buttonDiskUsageOpenFolder, buttonDUClose});
}

void DiskUsageBrowser::removeDiskUsage() {
    if (context_.dialogs) context_.dialogs->removeOverlayDialog(viewDiskUsage);
}

void DiskUsageBrowser::joinScanThread() {
    // Join only when joinable, so calling this again or with no thread started is harmless.
    if (scanThread_.joinable()) scanThread_.join();
}

void DiskUsageBrowser::setHeader(const QString& whole) {
    // A deep folder is shortened in the middle of its path, so that the
    // volume and the folder's own name stay; the whole is the tip.
    QLabel* header = textFieldDiskUsageSelectedVolumeHeader;
    const QFontMetrics metrics(header->font());
    const int width = header->contentsRect().width();
    // A header that fits is shown whole and needs no tooltip.
    if (metrics.horizontalAdvance(whole) <= width) {
        header->setText(whole);
        header->setToolTip(QString());
        return;
    }
    // The path is taken to start after the first " - "; without one, indexOf gives -1 and the lead
    // is the first two characters.
    const qsizetype pathStart = whole.indexOf(QStringLiteral(" - ")) + 3;
    const QString lead = whole.left(pathStart);
    header->setText(lead + controls::elidedPath(whole.mid(pathStart), QFontMetricsF(metrics),
                                                width - metrics.horizontalAdvance(lead)));
    header->setToolTip(whole);
}

void DiskUsageBrowser::setPIDiskUsageHidden(bool hidden) {
    progressIndicatorDiskUsage->setVisible(!hidden);
    // The status text starts after the busy bar while it shows, where the
    // bar starts otherwise.
    QRect status = textFieldProgressDiskUsage->geometry();
    // The busy bar at x 20, 120 wide, has its right edge at 139, so the text moves to 150 while
    // the bar shows and back to 20 once it is hidden.
    status.moveLeft(hidden ? progressIndicatorDiskUsage->x() : progressIndicatorDiskUsage->geometry().right() + 11);
    textFieldProgressDiskUsage->setGeometry(status);
}

void DiskUsageBrowser::buttonDiskUsageScanClicked(QObject* sender) {
    if (sender == buttonDiskUsageScan && buttonDiskUsageScan->title() == kAbort) {
        // This only raises the flag; the worker stops and scanEnded puts the button back to Scan.
        abortDiskUsageScan = true;
        return;
    }
    // A new scan starts only from the idle state.
    if (scanRunning_) return;
    // The previous worker has finished but must be joined before scanThread_ is assigned again,
    // since assigning to a joinable std::thread ends the program.
    joinScanThread();
    // The views let go of the old tree before it goes.
    model->setTree(nullptr);
    textFieldProgressDiskUsage->setText(QString::fromLatin1(kDiskUsageScanning));
    buttonDiskUsageOpenFolder->setDisabled(true);
    abortDiskUsageScan = false;
    buttonDiskUsageScan->setTitle(kAbort);
    buttonDiskUsageScan->update();
    setPIDiskUsageHidden(false);
    progressIndicatorDiskUsage->startAnimation();
    const std::string startup =
        context_.volumes && !context_.volumes->empty() ? context_.volumes->front().name() : std::string();
    setHeader(QString::fromStdString(diskUsageHeaderText(pathAsTheUserKnowsIt(pathToDiskUsageHomeFolder), startup)));

    std::shared_ptr<DiskUsageTree> tree;
    struct stat st {};
    // When the folder cannot be stat'ed there is no tree and no timer; the worker scans nothing
    // but still posts scanEnded, so the dialog returns to idle with zero totals.
    if (::stat(pathToDiskUsageHomeFolder.c_str(), &st) == 0) {
        tree = std::make_shared<DiskUsageTree>(pathToDiskUsageHomeFolder);
        model->setTree(tree);
        // Starting at generation 0 makes the first tick after the tree moves past it refresh the
        // model.
        shownGeneration_ = 0;
        setUpTimerForBrowserReload();
    }
    DiskUsageScanOptions options = context_.scanOptions;
    // The start-up drive's own folder of other volumes is left out.
    if (pathToDiskUsageHomeFolder == platform::systemRoot().string()) options.skipAtFirstLevel = "Volumes";
    // Set before the thread starts, so a second click cannot start another scan.
    scanRunning_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The tree is captured by value, so it outlives a model that drops it while the scan runs.
    scanThread_ = std::thread([this, tree, options, alive] {
        if (tree) scanDiskUsage(*tree, abortDiskUsageScan, options);
        // scanEnded always runs on the main thread, never on the worker.
        platform::dispatchAsyncMain([this, alive] {
            if (!alive.expired()) scanEnded();
        });
    });
}

void DiskUsageBrowser::scanEnded() {
    // The worker has already posted this call, so the join waits only for it to return.
    joinScanThread();
    invalidateTimer();
    // A final refresh shows whatever was listed after the last tick.
    reloadBrowserColumn0();
    buttonDiskUsageScan->setTitle(kScan);
    buttonDiskUsageScan->update();
    progressIndicatorDiskUsage->stopAnimation();
    setPIDiskUsageHidden(true);
    const std::shared_ptr<DiskUsageTree>& tree = model->tree();
    // With no tree the totals read as zero size, files and folders.
    textFieldProgressDiskUsage->setText(QString::fromStdString(
        tree ? diskUsageTotalsText(tree->root()->fileSize(), tree->totalFiles(), tree->totalFolders())
             : diskUsageTotalsText(0, 0, 0)));
    abortDiskUsageScan = false;
    scanRunning_ = false;
    // A close asked during the scan happens only now that the worker is done.
    if (closeWhenStopped_) cleanUpDU();
}

void DiskUsageBrowser::setUpTimerForBrowserReload() {
    // Replacing timer_ destroys any timer left from an earlier scan.
    timer_ = std::make_unique<platform::Timer>(1.0, true, [this] { myTimerFireMethod(); });
    timer_->start();
}

void DiskUsageBrowser::myTimerFireMethod() {
    const std::shared_ptr<DiskUsageTree>& tree = model->tree();
    // One refresh per tick at most, and none when nothing new was listed.
    if (!tree || tree->generation() == shownGeneration_) return;
    shownGeneration_ = tree->generation();
    model->refresh();
}

void DiskUsageBrowser::invalidateTimer() {
    if (timer_) timer_->invalidate();
}

void DiskUsageBrowser::reloadBrowserColumn0() {
    // Recording the generation here keeps the next tick from refreshing the same listing again.
    if (model->tree()) shownGeneration_ = model->tree()->generation();
    model->refresh();
}

void DiskUsageBrowser::browserCellSelected() {
    // Only enables; a new scan disables the button again.
    if (browser->currentIndex().isValid()) buttonDiskUsageOpenFolder->setDisabled(false);
}

void DiskUsageBrowser::buttonDiskUsageOpenFolderClicked(QObject*) {
    const NDir* node = model->node(browser->currentIndex());
    if (!node) return;
    const std::string path = node->path();
    struct stat st {};
    // The item must still exist; lstat does not follow a symbolic link, so a link whose target is
    // gone still counts.
    if (::lstat(path.c_str(), &st) != 0) return;
    emit revealAsked(path);
}

void DiskUsageBrowser::buttonDUCloseClicked(QObject*) {
    // Idle, the dialog closes at once; mid-scan, the scan is aborted and scanEnded closes it.
    if (!scanRunning_) {
        cleanUpDU();
        return;
    }
    abortDiskUsageScan = true;
    closeWhenStopped_ = true;
}

void DiskUsageBrowser::cleanUpDU() {
    // The pending-close flag is cleared and the tree dropped before the dialog leaves the window.
    closeWhenStopped_ = false;
    model->setTree(nullptr);
    removeDiskUsage();
}

}  // namespace ostrelle
