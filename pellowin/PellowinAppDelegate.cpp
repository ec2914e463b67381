/*
 * Drives a duplicate finder's window: a home page with two scan tiles, and a results page with a
 * tree of duplicate groups, a three-state top box, a progress bar and two removal buttons. A
 * chosen path is scanned by DigestScan on its own thread; found duplicates are batched under
 * pendingMutex_ and handed to the main thread by posted closures that run only while alive_ still
 * exists and the scan's generation is still current. A repeating one-second timer reads the
 * running scan's or removal's counters to update the time left, the counts and the bar. A removal
 * takes a plan built on the main thread and runs a RemovalRun on a second thread; finishRemoval
 * then joins it, prunes vanished files from the list, restores the buttons and shows the result
 * panel. stopScan and stopRemoval join their threads, so they must run before anything those
 * threads use is freed.
 */
#include "PellowinAppDelegate.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QTreeView>

#include <sys/stat.h>

#include "Alerts.h"
#include "ButtonHoverSimple.h"
#include "DisplayName.h"
#include "Images.h"
#include "KitBackgroundViews.h"
#include "PathListDelegate.h"
#include "Paths.h"
#include "PellowinViews.h"
#include "Threads.h"

namespace pellowin {

namespace {

// These texts double as state: the click handlers and enableOrDisableCleanButton compare a
// button's current text with them to tell whether a removal is running, so the text that is set
// and the text that is compared must stay the same string.
constexpr const char* kAbort = "Abort";
constexpr const char* kScan = "Scan";
constexpr const char* kAbortDeletion = "Abort Deletion";
constexpr const char* kAbortTrashing = "Abort Trashing";
constexpr const char* kDeletePermanently = "Delete Permanently";
constexpr const char* kMoveToTrash = "Move To Trash";
// showRemovalResult switches the panel between this width and the wide one; after a result the
// height becomes buttonsAt + 50, that is 150 with no failures and 320 with them.
constexpr int kResultPanelWidth = 360;
constexpr int kResultPanelWideWidth = 560;
constexpr int kResultPanelHeight = 150;
// The tiles' height, and the smallest width given to widthForTitle when it sizes them.
constexpr int kTileSize = 170;
constexpr int kTileGap = 15;
// The tiles are laid out leftward from this edge. With a tile width of 170, the folder tile's left
// edge is 950 - 15 - 170 = 765, and the drive tile's is 765 - 15 - 170 = 580.
constexpr int kPanelRight = 60 + 890;  // the home page's white panel
// The Home buttons show their picture at its own size.
constexpr int kHomeButtonWidth = 60;
constexpr int kHomeButtonHeight = 28;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A count text that ends in "Files", in the singular for one file.
QString ofFiles(QString text, std::uint64_t count) {
    // The check runs before arg() fills in the number, while the text still ends in "Files". For
    // example, "Scanned: %1 in %2 Files" with a count of 1 loses its last letter and reads "File".
    // A translation that does not end in "Files" is left as it is.
    if (count == 1 && text.endsWith(QLatin1String("Files"))) text.chop(1);
    return text;
}

// The box steps on, off, mixed, on, ... as the platform's mixed-state button does.
class TopCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this on a user click, before clicked is emitted. The cycle is Checked to Unchecked
    // to PartiallyChecked and back to Checked; buttonTopCheckBoxClicked then reads the new state
    // and marks all files, no files or the duplicates.
    void nextCheckState() override {
        switch (checkState()) {
            case Qt::Checked:
                setCheckState(Qt::Unchecked);
                break;
            case Qt::Unchecked:
                setCheckState(Qt::PartiallyChecked);
                break;
            default:
                setCheckState(Qt::Checked);
                break;
        }
    }
};

// lstat does not follow a link, so a dangling link still counts as present; prune uses this to
// keep only the members whose path still names some entry.
bool fileExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Starts with a single space, the same blank text the scan and removal code writes back when they
// clear these labels.
QLabel* whiteLabel(QWidget* parent, const QRect& rect) {
    auto* label = new QLabel(QStringLiteral(" "), parent);
    label->setGeometry(rect);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

// Both Home buttons: the four pictures, no pressed highlight and no dimming
// while disabled; the text only names the button to accessibility tools.
toolkit::ButtonHoverSimple* makeHomeButton(QWidget* parent) {
    // Both Home buttons come from here, so the two stay alike in pictures and behaviour.
    auto* button = new toolkit::ButtonHoverSimple(parent);
    button->setText(QStringLiteral("Home"));
    button->setImageNormal(&platform::imageNamed("Home Normal.png"), &platform::imageNamed("Home Hover.png"),
                           &platform::imageNamed("Home Normal Disabled.png"),
                           &platform::imageNamed("Back Onclick.png"));
    button->setResetImageWhenNotHovering(true);
    button->setImageDimsWhenDisabled(false);
    return button;
}

}  // namespace

// Each RemovalRun is handed *volumeMute_, so the mute object has to outlive every removal thread;
// the joins in the destructor keep to that.
AppDelegate::AppDelegate(toolkit::ShellServices services)
    : toolkit::ToolShell(toolkit::kQuandrelIdentifier, std::move(services)),
      volumeMute_(std::make_unique<RecordingVolumeMute>()) {}

AppDelegate::~AppDelegate() {
    // Nothing a thread uses may go before the thread has ended.
    stopScan();
    // The removal thread reads removalRun_ and abortClean_, so it is joined as well; stopRemoval
    // sets the abort flag first so the wait ends early.
    stopRemoval();
}

// Gives a whole-number percent as text. For example, done 250 of 1000 gives "25", done at or past
// the total gives "100", and a total of zero gives "0".
QString AppDelegate::percentDone(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return QStringLiteral("0");
    return QString::number(std::min<std::uint64_t>(100, done >= total ? 100 : done * 100 / total));
}

// Linear extrapolation from the rate so far. For example, 10 s elapsed with 200 of 1000 done gives
// 10 × 800 / 200 = 40 s. It answers 0 before anything is done, once everything is done, or when no
// time has passed.
double AppDelegate::remainingSeconds(double elapsed, std::uint64_t done, std::uint64_t total) {
    if (done == 0 || done >= total || elapsed <= 0) return 0;
    return elapsed * static_cast<double>(total - done) / static_cast<double>(done);
}

// The guard makes the build run once. The result panel is built after the window because it is the
// window's child.
void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    buildWindow();
    buildResultPanel();
    setWindow(mainWindow_.get());
    // Tab "1" is the home page and "2" the results page; a count of 1 makes tabSelected skip the
    // first tab change that follows (see tabSelected).
    lastTabID_ = QStringLiteral("1");
    tabIdChangeCount_ = 1;
    showPellowin();
}

// The fixed 1012×512 window is split into a 50-high top bar and a 462-high tab view below it.
void AppDelegate::buildWindow() {
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->setWindowTitle(QStringLiteral("Pellowin"));
    mainWindow_->setFixedSize(1012, 512);

    auto* topBar = new toolkit::ViewTopBar(mainWindow_.get());
    topBar->setGeometry(0, 0, 1012, 50);
    buttonHomeMainPage_ = makeHomeButton(topBar);
    // Centres the 28-high button in the 50-high bar: (50 - 28) / 2 = 11.
    buttonHomeMainPage_->setGeometry(12, (50 - kHomeButtonHeight) / 2, kHomeButtonWidth, kHomeButtonHeight);
    QObject::connect(buttonHomeMainPage_, &QPushButton::clicked, [this] { buttonHomeMainPageClicked(); });
    QWidget* shellRow = shellButtons({toolkit::ShellButton::About, toolkit::ShellButton::Portal}, topBar);
    shellRow->adjustSize();
    // Right-aligned with a 12-pixel margin, once adjustSize has given the row its real width.
    shellRow->move(1012 - 12 - shellRow->width(), (50 - shellRow->height()) / 2);

    tabViewMain_ = new toolkit::TabView(mainWindow_.get());
    tabViewMain_->setGeometry(0, 50, 1012, 462);
    setTabView(tabViewMain_);

    // Home page.
    auto* home = new ViewBackground;
    buttonScanDrive_ = new ButtonHoverComplex(home);
    buttonScanDrive_->setTitle(QObject::tr("Find Duplicate - Drive"));
    buttonScanDrive_->setFillColor(QColor::fromRgbF(0.5294f, 0.7961f, 0.3569f, 1.0f));
    buttonScanDrive_->setImageNormal(&platform::imageNamed("Find Duplicate Drive.png"),
                                     &platform::imageNamed("arrow-32.png"));
    buttonScanFolder_ = new ButtonHoverComplex(home);
    buttonScanFolder_->setTitle(QObject::tr("Find Duplicate - Folder"));
    buttonScanFolder_->setFillColor(QColor::fromRgbF(0.0902f, 0.5457f, 0.8471f, 1.0f));
    buttonScanFolder_->setImageNormal(&platform::imageNamed("Find Duplicate Folder.png"),
                                      &platform::imageNamed("arrow-32.png"));
    // Both tiles as wide as the longer title needs, at the white panel's right.
    const int tileWidth = ButtonHoverComplex::widthForTitle(
        buttonScanFolder_->title(), ButtonHoverComplex::widthForTitle(buttonScanDrive_->title(), kTileSize));
    // The folder tile sits one gap left of the panel edge, and the drive tile one gap further left
    // of it; both use the shared width.
    const int folderLeft = kPanelRight - kTileGap - tileWidth;
    buttonScanFolder_->setGeometry(folderLeft, 70, tileWidth, kTileSize);
    buttonScanDrive_->setGeometry(folderLeft - kTileGap - tileWidth, 70, tileWidth, kTileSize);
    // Both tiles run the same handler: the open panel accepts files and folders alike, whichever
    // tile was pressed.
    QObject::connect(buttonScanDrive_, &QPushButton::clicked, [this] { buttonScanClicked(); });
    QObject::connect(buttonScanFolder_, &QPushButton::clicked, [this] { buttonScanClicked(); });
    tabViewMain_->addTabViewItem(home, QStringLiteral("1"));

    // Results page.
    auto* tree = new ViewBackgroundTree;
    // The box starts at "none selected", and with an empty list it is disabled by
    // enableOrDisableButtonTopCheckBox at the end of the build.
    buttonTopCheckBox_ = new TopCheckBox(QObject::tr(topbox::kNoneSelected), tree);
    buttonTopCheckBox_->setTristate(true);
    buttonTopCheckBox_->setGeometry(20, 10, 250, 24);
    buttonTopCheckBox_->setStyleSheet(QStringLiteral("color: white;"));
    // clicked arrives after nextCheckState has set the new state, so the handler acts on the state
    // the user moved to.
    QObject::connect(buttonTopCheckBox_, &QCheckBox::clicked, [this] { buttonTopCheckBoxClicked(); });
    // Back is a picture button like Home: one picture in every state.
    buttonBackTreePage_ = new toolkit::ButtonHoverSimple(tree);
    buttonBackTreePage_->setText(QStringLiteral("Back"));
    buttonBackTreePage_->setImageNormal(&platform::imageNamed("Back Normal.png"), nullptr, nullptr, nullptr);
    buttonBackTreePage_->setResetImageWhenNotHovering(true);
    buttonBackTreePage_->setImageDimsWhenDisabled(false);
    // Centres each 60-wide picture in a 90-wide slot: Back at 700 + 15 = 715 and Home at 815; Scan
    // fills the slot at 900.
    buttonBackTreePage_->setGeometry(700 + (90 - kHomeButtonWidth) / 2, 6, kHomeButtonWidth, kHomeButtonHeight);
    buttonHomeTreePage_ = makeHomeButton(tree);
    buttonHomeTreePage_->setGeometry(800 + (90 - kHomeButtonWidth) / 2, 6, kHomeButtonWidth, kHomeButtonHeight);
    // The same button reads "Abort" during a scan; buttonScanClicked decides what to do from
    // scanning_, not from this text.
    buttonScan_ = new QPushButton(QString::fromLatin1(kScan), tree);
    buttonScan_->setGeometry(900, 6, 90, 28);
    QObject::connect(buttonBackTreePage_, &QPushButton::clicked, [this] { buttonBackTreePageClicked(); });
    QObject::connect(buttonHomeTreePage_, &QPushButton::clicked, [this] { buttonHomeTreePageClicked(); });
    QObject::connect(buttonScan_, &QPushButton::clicked, [this] { buttonScanClicked(); });

    outlineView_ = new QTreeView(tree);
    outlineView_->setGeometry(20, 40, 972, 300);
    outlineView_->setModel(&model_);
    outlineView_->setUniformRowHeights(true);
    // Each delegate is parented to the view, so it is freed with the view.
    outlineView_->setItemDelegateForColumn(DuplicatesModel::DisclosureColumn, new OutlineViewDisclosureCell(outlineView_));
    outlineView_->setItemDelegateForColumn(DuplicatesModel::DescriptionColumn,
                                           new OutlineViewDescriptionCell(outlineView_));
    outlineView_->setItemDelegateForColumn(DuplicatesModel::SizeColumn, new TextCellNumber(outlineView_));
    outlineView_->header()->resizeSection(DuplicatesModel::DisclosureColumn, 60);
    outlineView_->header()->resizeSection(DuplicatesModel::DescriptionColumn, 680);
    outlineView_->header()->resizeSection(DuplicatesModel::SizeColumn, 130);
    outlineView_->header()->setStretchLastSection(true);
    // Fires when the model's marks change. reflectToTopCheckBox runs first because the clean
    // buttons are enabled from the top box's state.
    QObject::connect(&model_, &DuplicatesModel::marksChanged, [this] {
        reflectToTopCheckBox();
        countMarkedFilesAndSize();
        enableOrDisableCleanButton();
    });

    // The bar is hidden except while a scan or a removal runs.
    progressIndicatorTreePage_ = new toolkit::ProgressBarOpaque(tree);
    progressIndicatorTreePage_->setGeometry(20, 350, 972, 14);
    progressIndicatorTreePage_->setTextVisible(false);
    progressIndicatorTreePage_->hide();
    textFieldETA_ = whiteLabel(tree, QRect(20, 368, 480, 20));
    textFieldProgressInfo_ = whiteLabel(tree, QRect(512, 368, 480, 20));
    textFieldMarkStatus_ = whiteLabel(tree, QRect(20, 400, 560, 24));
    buttonClean_ = new QPushButton(QString::fromLatin1(kDeletePermanently), tree);
    buttonClean_->setGeometry(620, 396, 180, 30);
    buttonMoveToTrash_ = new QPushButton(QString::fromLatin1(kMoveToTrash), tree);
    buttonMoveToTrash_->setGeometry(812, 396, 180, 30);
    QObject::connect(buttonClean_, &QPushButton::clicked, [this] { buttonCleanClicked(); });
    QObject::connect(buttonMoveToTrash_, &QPushButton::clicked, [this] { buttonMoveToTrashClicked(); });
    tabViewMain_->addTabViewItem(tree, QStringLiteral("2"));
    QObject::connect(tabViewMain_, &QStackedWidget::currentChanged, [this] { tabSelected(); });
    // The top bar's Home belongs to the home page: the results page has its own.
    QObject::connect(tabViewMain_, &QStackedWidget::currentChanged, [this] {
        buttonHomeMainPage_->setVisible(tabViewMain_->selectedIdentifier() == QLatin1String("1"));
    });

    // With the list still empty, the box is disabled and left Unchecked, so both removal buttons
    // start disabled.
    enableOrDisableButtonTopCheckBox();
    enableOrDisableCleanButton();
}

// A Qt::Tool window owned by the main window; it stays hidden until finishRemoval shows it and OK
// hides it.
void AppDelegate::buildResultPanel() {
    auto* panel = new QWidget(mainWindow_.get(), Qt::Tool);
    panel->setWindowTitle(QStringLiteral("Pellowin"));
    toolkit::paintWholeWindowWhite(panel);
    panel->setFixedSize(kResultPanelWidth, kResultPanelHeight);
    noOfFileResult_ = new QLabel(panel);
    noOfFileResult_->setGeometry(20, 20, 320, 24);
    sizeResult_ = new QLabel(panel);
    sizeResult_->setGeometry(20, 50, 320, 24);
    // Files the run could not move or remove, with the reason; shown only
    // when there are any (the panel then grows to hold the list).
    notRemovedResult_ = new QLabel(panel);
    // Sized for the wide panel; it is only shown by showRemovalResult after the panel has widened.
    notRemovedResult_->setGeometry(20, 80, 520, 24);
    notRemovedPaths_ = new QStringListModel(panel);
    notRemovedList_ = new QListView(panel);
    notRemovedList_->setModel(notRemovedPaths_);
    notRemovedList_->setUniformItemSizes(true);
    notRemovedList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    controls::usePathList(notRemovedList_);
    // The list starts at 106, and showRemovalResult moves the buttons down to 270, below the
    // list's bottom at 256.
    notRemovedList_->setGeometry(20, 106, 520, 150);
    notRemovedResult_->hide();
    notRemovedList_->hide();
    auto* okButton = new QPushButton(QObject::tr("OK"), panel);
    okButton->setGeometry(250, 100, 90, 30);
    // The buttons start at y 100, the narrow panel's layout; showRemovalResult moves them for each
    // result.
    auto* launch = new QPushButton(QStringLiteral("Halvern"), panel);
    launch->setGeometry(140, 100, 100, 30);
    okButton_ = okButton;
    launchButton_ = launch;
    QObject::connect(okButton, &QPushButton::clicked, [this] { ok(); });
    QObject::connect(launch, &QPushButton::clicked, [this] { launchMainApp(); });
    resultPanel_ = panel;
}

void AppDelegate::showPellowin() {
    // Does nothing before awakeFromNib has built the window.
    if (!mainWindow_) return;
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void AppDelegate::bringMainWindowToFront() { showPellowin(); }

void AppDelegate::applicationDidFinishLaunching() {
    centreWindow();
    showPellowin();
    // Polls every two seconds, repeating, for the marker that asks for the window to come to the
    // front.
    bringFrontTimer_ = std::make_unique<platform::Timer>(2.0, true, [this] { checkBringFrontFile(); });
    bringFrontTimer_->start();
}

std::filesystem::path AppDelegate::bringFrontFile() const {
    // Beside Pellowin's bundle: the main application's Contents/MacOS.
    return services().ownBundlePath().parent_path() / "bringFrontFile.dat";
}

void AppDelegate::checkBringFrontFile() {
    std::error_code ec;
    const std::filesystem::path marker = bringFrontFile();
    // With the error_code overloads a failure does not throw: a failed status reads as "not there"
    // and the tick ends. symlink_status counts a link marker even when its target is missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(marker, ec))) return;
    // The marker is removed before the window is raised, so each marker raises it once; if the
    // remove fails, the marker stays and the next tick raises the window again.
    std::filesystem::remove(marker, ec);
    bringMainWindowToFront();
}

// Asks only while a scan runs. A running removal is not asked about, but it is stopped and waited
// for below.
bool AppDelegate::windowShouldClose() {
    if (scanning_) {
        platform::AlertSpec alert{"Pellowin", "Do you want to stop scan & quit", {"YES", "NO"}, {}};
        // Any answer but the first button (YES) keeps the window open and the scan running.
        if (platform::Alerts::runModal(alert, window()) != platform::AlertFirstButtonReturn) return false;
    }
    // The scan and removal threads end before anything they use is freed.
    stopScan();
    stopRemoval();
    return true;
}

void AppDelegate::tabSelected() {
    // The count starts at 1. The first change after waking takes it to 2, which is even, so it
    // resets to 0 and that tab is not recorded; the next change takes it to 1 and records the
    // tab's id. From then on every other change is recorded.
    if (++tabIdChangeCount_ % 2 == 0) {
        tabIdChangeCount_ = 0;
        return;
    }
    lastTabID_ = tabViewMain_->selectedIdentifier();
}

// --- Scan ---

void AppDelegate::buttonScanClicked() {
    // While scanning, this button reads "Abort": the click only raises the flag. The scan thread
    // then finishes and posts the completion that resets the page.
    if (scanning_) {
        abortScan_ = true;
        return;
    }
    openScanPanel();
}

void AppDelegate::openScanPanel() {
    platform::OpenPanelSpec panel;
    panel.title = QObject::tr("Locate Drive/Folder to add").toStdString();
    panel.chooseFiles = true;
    panel.chooseDirectories = true;
    panel.prompt = QObject::tr("Scan").toStdString();
    // The weak pointer lets the sheet's callback tell whether the delegate is still alive when the
    // panel closes; only the first chosen path is scanned.
    std::weak_ptr<int> alive = alive_;
    platform::Alerts::beginOpenPanelSheet(panel, window(), [this, alive](std::vector<std::filesystem::path> paths) {
        if (alive.expired() || paths.empty()) return;
        scanFolderAtPath(paths.front().string());
    });
}

// Unlike a normal end, the generation bump turns every closure the thread has posted, its
// completion included, into a no-op. The caller therefore has to reset the page itself (see
// buttonBackTreePageClicked).
void AppDelegate::stopScan() {
    if (!scanThread_.joinable()) return;
    abortScan_ = true;
    scanThread_.join();
    ++scanGeneration_;  // what the ended thread still had queued is dropped
    scanning_ = false;
    if (progressTimer_) progressTimer_->invalidate();
}

// No generation is used here, so the finishRemoval that the ended thread has posted still runs
// later, as long as the delegate is alive.
void AppDelegate::stopRemoval() {
    if (!removalThread_.joinable()) return;
    abortClean_ = true;
    removalThread_.join();
}

// The old scan is stopped first, so no thread is touching the flags, the pending list or
// digestScan_ while they are reset below.
void AppDelegate::scanFolderAtPath(const std::string& path) {
    stopScan();
    disableUIElementsForScan();
    // Cleared after stopScan, which raised the flag to end the previous scan.
    abortScan_ = false;
    scanning_ = true;
    {
        std::lock_guard lock(pendingMutex_);
        pendingFound_.clear();
        flushPosted_ = false;
    }
    // Each closure posted by this scan carries this number and runs only while it is still the
    // current generation.
    const std::uint64_t generation = ++scanGeneration_;
    digestScan_ = std::make_unique<DigestScan>(abortScan_, readerThreads_);
    std::weak_ptr<int> alive = alive_;
    // Every main-thread step of the scan goes through this wrapper, so a closure is dropped once
    // the delegate is gone or a newer scan has started.
    auto post = [this, alive, generation](std::function<void()> fn) {
        platform::performOnMainThread(
            [this, alive, generation, fn = std::move(fn)] {
                if (!alive.expired() && generation == scanGeneration_) fn();
            },
            false);
    };
    // The bar runs in thousandths of the total, which may pass 2^31 bytes.
    digestScan_->setTotalKnownHandler([this, post](std::uint64_t) {
        post([this] {
            // Example: with 3 GB scanned of 12 GB, updateScanProgress sets 3 × 1000 / 12 = 250.
            progressIndicatorTreePage_->setRange(0, 1000);
            progressIndicatorTreePage_->setValue(0);
            // The clock starts when the total is known, so the time left is not skewed by the
            // preparing phase.
            digestStart_ = platform::Clock::monotonicSeconds();
        });
    });
    // Runs on the scanning side. Finds pile up under the lock, and only one flush is posted at a
    // time: 500 finds made before the main thread gets to it arrive in a single flushFound.
    digestScan_->setDuplicateHandler([this, post](const DuplicateFound& found) {
        std::lock_guard lock(pendingMutex_);
        pendingFound_.push_back(found);
        // A flush is already queued and will take this find along with the rest.
        if (flushPosted_) return;
        flushPosted_ = true;
        post([this] { flushFound(); });
    });
    progressTimer_ = std::make_unique<platform::Timer>(1.0, true, [this] { updateScanProgress(); });
    progressTimer_->start();
    // A folder in the home is walked at its real path, the home resolved
    // once for the scan: the removals open every folder without following a
    // link, and a link of the user's own above the home is no attack.
    const std::string folder = platform::inResolvedHome(path).string();
    // After a half-second pause the thread switches to the results page and runs the whole scan;
    // when the scan returns, it posts the final flush, one last progress update and the page
    // reset.
    scanThread_ = std::thread([this, folder, post] {
        platform::Clock::sleepFor(0.5);
        post([this] { selectTabViewID(QStringLiteral("2")); });
        digestScan_->scanFolderAtPath(folder);
        // Read here, when the scan returns, because enableUIElementsAfterScan clears the flag
        // afterwards.
        const bool aborted = abortScan_.load();
        post([this, aborted] {
            flushFound();
            // Runs while scanning_ is still true; the next call clears it, and updateScanProgress
            // returns early once it is cleared.
            updateScanProgress();
            enableUIElementsAfterScan(aborted);
        });
    });
}

void AppDelegate::flushFound() {
    std::vector<DuplicateFound> chunk;
    {
        std::lock_guard lock(pendingMutex_);
        chunk.swap(pendingFound_);
        flushPosted_ = false;
    }
    if (chunk.empty()) return;
    // New groups follow the top box: when it shows "duplicates selected", the new duplicates
    // arrive marked.
    const bool duplicatesSelected = buttonTopCheckBox_->text() == QObject::tr(topbox::kDuplicatesSelected);
    model_.addFound(chunk, duplicatesSelected);
    reflectToTopCheckBox();
    countMarkedFilesAndSize();
    enableOrDisableCleanButton();
    enableOrDisableButtonTopCheckBox();
}

void AppDelegate::updateScanProgress() {
    // Also stops the timer ticks that arrive after a scan has ended or been stopped.
    if (!digestScan_ || !scanning_) return;
    const std::uint64_t done = digestScan_->sizeScanned(), total = digestScan_->totalSizeToScan();
    if (digestScan_->phase() == DigestScan::Phase::Preparing) {
        textFieldETA_->setText(QObject::tr("Preparing..."));
        return;
    }
    if (done == 0) return;
    const double remaining = remainingSeconds(platform::Clock::monotonicSeconds() - digestStart_, done, total);
    textFieldETA_->setText(QObject::tr("Scanning... %1% Done. Time Remaining: %2")
                               .arg(percentDone(done, total), qs(getTimeFormStringForInterval(remaining))));
    const std::uint64_t files = digestScan_->filesScanned();
    textFieldProgressInfo_->setText(
        ofFiles(QObject::tr("Scanned: %1 in %2 Files"), files).arg(qs(sizeText(done))).arg(files));
    // min keeps the bar at 1000 or below even if more is scanned than the total said; a zero total
    // shows a full bar.
    progressIndicatorTreePage_->setValue(total == 0 ? 1000 : static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
}

void AppDelegate::disableUIElementsForScan() {
    outlineView_->clearSelection();
    model_.clear();
    textFieldETA_->setText(QStringLiteral(" "));
    textFieldMarkStatus_->setText(QStringLiteral(" "));
    textFieldProgressInfo_->setText(QStringLiteral(" "));
    // A 0..0 range is Qt's busy bar, shown until setTotalKnownHandler sets the thousandths range.
    progressIndicatorTreePage_->setRange(0, 0);
    progressIndicatorTreePage_->show();
    textFieldETA_->setText(QObject::tr("Preparing..."));
    enableOrDisableButtonTopCheckBox();
    enableOrDisableCleanButton();
    buttonHomeTreePage_->setEnabled(false);
    buttonScan_->setText(QString::fromLatin1(kAbort));
}

void AppDelegate::enableUIElementsAfterScan(bool aborted) {
    // This is the thread's last posted step, so the join returns promptly; digestScan_ is reset
    // only after the join.
    if (scanThread_.joinable()) scanThread_.join();
    scanning_ = false;
    if (progressTimer_) progressTimer_->invalidate();
    progressIndicatorTreePage_->hide();
    textFieldETA_->setText(QStringLiteral(" "));
    enableOrDisableButtonTopCheckBox();
    buttonHomeTreePage_->setEnabled(true);
    buttonScan_->setText(QString::fromLatin1(kScan));
    enableOrDisableCleanButton();
    digestScan_.reset();
    // "No duplicates" is reported only for a scan that finished on its own with an empty list, not
    // for an aborted one.
    if (model_.list().empty() && !aborted) {
        platform::AlertSpec alert{QObject::tr("Information").toStdString(),
                                  QObject::tr("No duplicates found!").toStdString(),
                                  {QObject::tr("OK").toStdString()},
                                  platform::AlertSpec::Style::Informational};
        platform::Alerts::runModal(alert, window());
    }
    abortScan_ = false;
    ++scansEnded_;
}

void AppDelegate::emptyResults() {
    // The scan is stopped before the model is cleared, so no later find reaches the emptied list.
    stopScan();
    outlineView_->clearSelection();
    model_.clear();
    enableOrDisableButtonTopCheckBox();
    enableOrDisableCleanButton();
    textFieldMarkStatus_->setText(QStringLiteral(" "));
    textFieldProgressInfo_->setText(QStringLiteral(" "));
}

void AppDelegate::buttonHomeTreePageClicked() {
    emptyResults();
    selectTabViewID(QStringLiteral("1"));
}

void AppDelegate::buttonBackTreePageClicked() {
    // A running scan is stopped and waited for before its list goes.
    const bool wasScanning = scanning_;
    emptyResults();
    if (wasScanning) {
        progressIndicatorTreePage_->hide();
        textFieldETA_->setText(QStringLiteral(" "));
        buttonScan_->setText(QString::fromLatin1(kScan));
        buttonHomeTreePage_->setEnabled(true);
        // The flag was raised by stopScan; it is cleared so the next scan starts fresh.
        abortScan_ = false;
    }
    selectTabViewID(lastTabID_);
}

// --- Marks ---

void AppDelegate::reloadOutlineView() {
    // Clears the selection and tells the model its marks were reset, so the tree redraws every
    // check.
    outlineView_->clearSelection();
    model_.marksReset();
}

// Acts on the state nextCheckState just set, and writes the title for that state.
void AppDelegate::buttonTopCheckBoxClicked() {
    switch (buttonTopCheckBox_->checkState()) {
        case Qt::Checked:
            model_.list().markAllFolders(true);
            buttonTopCheckBox_->setText(QObject::tr(topbox::kAllSelected));
            break;
        case Qt::Unchecked:
            model_.list().markAllFolders(false);
            buttonTopCheckBox_->setText(QObject::tr(topbox::kNoneSelected));
            break;
        default:
            model_.list().markAllDups();
            buttonTopCheckBox_->setText(QObject::tr(topbox::kDuplicatesSelected));
            break;
    }
    reloadOutlineView();
    countMarkedFilesAndSize();
    enableOrDisableCleanButton();
}

void AppDelegate::reflectToTopCheckBox() {
    // Turns the list's three-state summary into Qt's states and shows the title the list chose.
    const TopBox box = model_.list().reflectToTopCheckBox();
    buttonTopCheckBox_->setCheckState(box.state == TopBoxState::On    ? Qt::Checked
                                      : box.state == TopBoxState::Off ? Qt::Unchecked
                                                                      : Qt::PartiallyChecked);
    buttonTopCheckBox_->setText(QObject::tr(box.title.c_str()));
    enableOrDisableCleanButton();
}

void AppDelegate::countMarkedFilesAndSize() {
    const MarkedTotals totals = model_.list().countMarkedFilesAndSize();
    // Nothing is marked, so the status line is blanked.
    if (totals.count1 == 0) {
        textFieldMarkStatus_->setText(QStringLiteral(" "));
        return;
    }
    textFieldMarkStatus_->setText(
        ofFiles(QObject::tr("Selected: %1 in %2 Files"), totals.count1)
            .arg(qs(sizeText(totals.size1)))
            .arg(totals.count1));
}

void AppDelegate::enableOrDisableButtonTopCheckBox() { buttonTopCheckBox_->setEnabled(!model_.list().empty()); }

void AppDelegate::enableOrDisableCleanButton() {
    // Any state but Unchecked enables the buttons. The idle-text check leaves a running removal's
    // abort button enabled and the other button disabled.
    const bool enable = buttonTopCheckBox_->checkState() != Qt::Unchecked;
    // While a removal runs its own button stays enabled as the abort button.
    if (buttonClean_->text() == QString::fromLatin1(kDeletePermanently) &&
        buttonMoveToTrash_->text() == QString::fromLatin1(kMoveToTrash)) {
        buttonClean_->setEnabled(enable);
        buttonMoveToTrash_->setEnabled(enable);
    }
}

// --- Delete and move to Trash ---

void AppDelegate::buttonCleanClicked() {
    // The totals are written to the panel before the abort check, so even an abort click refreshes
    // them.
    const MarkedTotals totals = model_.list().countMarkedFilesAndSize();
    noOfFileResult_->setText(QStringLiteral("No. of Duplicates: %1").arg(totals.count1));
    sizeResult_->setText(QStringLiteral("Space Released: %1").arg(qs(sizeText(totals.size1))));
    if (buttonClean_->text() == QString::fromLatin1(kAbortDeletion)) {
        abortClean_ = true;
        return;
    }
    // The confirmation describes this plan; startRemoval builds the plan again just before the
    // run.
    const std::vector<RemovalItem> plan = planRemoval(model_.list());
    platform::AlertSpec confirm{QObject::tr("Confirmation").toStdString(), deleteConfirmationText(plan),
                                {QObject::tr("Delete").toStdString(), QObject::tr("Cancel").toStdString()},
                                platform::AlertSpec::Style::Warning};
    if (platform::Alerts::runModal(confirm, window()) != platform::AlertFirstButtonReturn) return;
    startRemoval(RemovalMode::DeletePermanently);
}

void AppDelegate::buttonMoveToTrashClicked() {
    const MarkedTotals totals = model_.list().countMarkedFilesAndSize();
    noOfFileResult_->setText(QStringLiteral("No. of Duplicates: %1").arg(totals.count1));
    sizeResult_->setText(QStringLiteral("Space Released: %1").arg(qs(sizeText(totals.size1))));
    if (buttonMoveToTrash_->text() == QString::fromLatin1(kAbortTrashing)) {
        abortClean_ = true;
        return;
    }
    // Moving to the Trash starts with no confirmation.
    startRemoval(RemovalMode::MoveToTrash);
}

// Waits for any earlier run to end, then disables every control except the abort button for this
// mode.
void AppDelegate::startRemoval(RemovalMode mode) {
    stopRemoval();
    const bool deleting = mode == RemovalMode::DeletePermanently;
    outlineView_->clearSelection();
    textFieldETA_->setText(QObject::tr("Preparing..."));
    textFieldProgressInfo_->setText(QStringLiteral(" "));
    progressIndicatorTreePage_->setRange(0, 0);
    progressIndicatorTreePage_->show();
    buttonTopCheckBox_->setEnabled(false);
    outlineView_->setEnabled(false);
    buttonScan_->setEnabled(false);
    buttonHomeTreePage_->setEnabled(false);
    buttonBackTreePage_->setEnabled(false);
    (deleting ? buttonClean_ : buttonMoveToTrash_)->setText(QString::fromLatin1(deleting ? kAbortDeletion : kAbortTrashing));
    (deleting ? buttonMoveToTrash_ : buttonClean_)->setEnabled(false);
    abortClean_ = false;

    // The files are chosen here, on the main thread that owns the list; the
    // thread gets its own copy and never reads the list.
    std::vector<RemovalItem> plan = planRemoval(model_.list());
    // At least 1, so an empty plan does not make the 0..0 busy bar; the bar then counts files.
    progressIndicatorTreePage_->setRange(0, static_cast<int>(std::max<std::size_t>(plan.size(), 1)));
    progressIndicatorTreePage_->setValue(0);
    // Created on the main thread before the thread starts; it is reset only in finishRemoval,
    // after the thread has been joined.
    removalRun_ = std::make_unique<RemovalRun>(mode, abortClean_, *volumeMute_);
    removalStart_ = platform::Clock::monotonicSeconds();
    removalDone_ = false;
    progressTimer_ = std::make_unique<platform::Timer>(1.0, true, [this] { updateRemovalProgress(); });
    progressTimer_->start();
    std::weak_ptr<int> alive = alive_;
    // The thread owns its copy of the plan, and its only way back is the posted finishRemoval.
    removalThread_ = std::thread([this, alive, mode, plan = std::move(plan)] {
        removalRun_->run(plan);
        platform::performOnMainThread(
            [this, alive, mode] {
                if (!alive.expired()) finishRemoval(mode);
            },
            false);
    });
}

void AppDelegate::updateRemovalProgress() {
    if (!removalRun_) return;
    // Nothing is shown until the first file is done, so the time left is never divided by zero.
    const std::uint64_t done = removalRun_->filesCleaned(), total = removalRun_->totalFilesToClean();
    if (done == 0) return;
    // The mode is read from the button text, so this must run before finishRemoval restores the
    // idle texts.
    const bool deleting = buttonClean_->text() == QString::fromLatin1(kAbortDeletion);
    const double remaining = remainingSeconds(platform::Clock::monotonicSeconds() - removalStart_, done, total);
    const QString running = deleting ? QObject::tr("Cleaning... %1% Done. Time Remaining: %2")
                                     : QObject::tr("Moving To Trash... %1% Done. Time Remaining: %2");
    textFieldETA_->setText(running.arg(percentDone(done, total), qs(getTimeFormStringForInterval(remaining))));
    const QString count = deleting ? QObject::tr("Cleaned: %1 in %2 Files") : QObject::tr("Moved To Trash: %1 in %2 Files");
    textFieldProgressInfo_->setText(ofFiles(count, done).arg(qs(sizeText(removalRun_->sizeCleaned()))).arg(done));
    progressIndicatorTreePage_->setValue(static_cast<int>(done));
}

void AppDelegate::finishRemoval(RemovalMode mode) {
    // The thread posted this call as its last act, so the join returns promptly and removalRun_ is
    // no longer in use.
    if (removalThread_.joinable()) removalThread_.join();
    removalDone_ = true;
    // A last update while the run and the "Abort" texts still exist, so the final counts are
    // shown.
    updateRemovalProgress();
    if (progressTimer_) progressTimer_->invalidate();
    progressIndicatorTreePage_->hide();
    showRemovalResult(*removalRun_);
    removalRun_.reset();

    // Pruning: members whose files are gone, then groups of fewer than two.
    model_.setZeroOutlineView(true);
    model_.list().prune(fileExists);
    model_.setZeroOutlineView(false);

    const bool deleting = mode == RemovalMode::DeletePermanently;
    textFieldETA_->setText(QStringLiteral(" "));
    abortClean_ = false;
    reflectToTopCheckBox();
    enableOrDisableButtonTopCheckBox();
    outlineView_->setEnabled(true);
    buttonScan_->setEnabled(true);
    buttonHomeTreePage_->setEnabled(true);
    buttonBackTreePage_->setEnabled(true);
    // The idle texts come back before enableOrDisableCleanButton, which changes the buttons only
    // when they show these texts.
    buttonClean_->setText(QString::fromLatin1(kDeletePermanently));
    buttonMoveToTrash_->setText(QString::fromLatin1(kMoveToTrash));
    enableOrDisableCleanButton();
    countMarkedFilesAndSize();
    if (model_.list().empty()) {
        const QString message = deleting ? QObject::tr("After \"Delete Permanently\" operation, no duplicates to show!")
                                         : QObject::tr("After \"Move To Trash\" operation, no duplicates to show!");
        platform::AlertSpec alert{QObject::tr("Information").toStdString(), message.toStdString(),
                                  {QObject::tr("OK").toStdString()}, platform::AlertSpec::Style::Informational};
        platform::Alerts::runModal(alert, window());
    }
    if (resultPanel_) {
        // Over the window it reports on, not wherever the system puts a new window.
        resultPanel_->move(mainWindow_->geometry().center() - resultPanel_->rect().center());
        resultPanel_->show();
        resultPanel_->raise();
        resultPanel_->activateWindow();
    }
}

// The panel counts what really went; what stayed is listed with its reason.
void AppDelegate::showRemovalResult(const RemovalRun& run) {
    noOfFileResult_->setText(QStringLiteral("No. of Duplicates: %1").arg(run.filesRemoved()));
    sizeResult_->setText(QStringLiteral("Space Released: %1").arg(qs(sizeText(run.sizeRemoved()))));
    QStringList lines;
    for (const RemovalRun::NotRemoved& left : run.notRemoved())
        lines << QStringLiteral("%1 \u2014 %2").arg(platform::displayNameText(left.path), qs(left.why));
    notRemovedPaths_->setStringList(lines);
    // Shown only when some files stayed; the label then counts them, with "File" for a single one.
    const bool any = !lines.isEmpty();
    notRemovedResult_->setText(
        any ? ofFiles(QObject::tr("Not removed: %1 Files"), std::uint64_t(lines.size())).arg(lines.size()) : QString());
    notRemovedResult_->setVisible(any);
    notRemovedList_->setVisible(any);
    // With failures the buttons drop below the list and the panel becomes 560×320; otherwise it
    // goes back to the built 360×150 layout.
    const int buttonsAt = any ? 270 : 100;
    okButton_->move(okButton_->x(), buttonsAt);
    launchButton_->move(launchButton_->x(), buttonsAt);
    resultPanel_->setFixedSize(any ? kResultPanelWideWidth : kResultPanelWidth, buttonsAt + 50);
}

void AppDelegate::ok() {
    // Only hides the panel; the next removal fills it in again.
    if (resultPanel_) resultPanel_->hide();
}

void AppDelegate::launchMainApp() {
    // Launches only when the application is there and the shell supplied a launcher; otherwise the
    // click does nothing.
    const std::filesystem::path halvern = platform::systemPath("/Halvern.app");
    std::error_code ec;
    if (std::filesystem::exists(halvern, ec) && services().launchApplication) services().launchApplication(halvern);
}

}  // namespace pellowin
