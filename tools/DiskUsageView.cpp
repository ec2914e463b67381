/*
 * Builds the disk-usage dialog's widgets once, at fixed places inside its frame, and relays
 * between them and a DiskUsageBrowser. Clicks and changes of the current row leave as signals.
 * connectView wires those signals to the browser's handlers, and wires the browser's shownChanged
 * and stateChanged back to setShown and showState. showState keeps busyShown_ and shownHeader_ as
 * a record of what is on screen, so a repeated state only rewrites the status text and the Locate
 * button. setShown does nothing until setUp has given it the window's dialogs.
 */
#include "DiskUsageView.h"

#include <QColumnView>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>

#include "BrowserViewCell.h"
#include "Drawing.h"
#include "ElidedPath.h"
#include "HoverButtonSettingsApply.h"
#include "ProgressIndicator.h"
#include "SmallImageButton.h"
#include "ToolImages.h"
#include "ViewCleanResult.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

constexpr int kBrowserWindowHeight = 521;
constexpr QRect kDialogFrame(92, 55, 828, 420);
// The two titles the scan button switches between in showState; the same button both starts a scan
// and aborts one.
const QString kScan = QStringLiteral("Scan");
const QString kAbort = QStringLiteral("Abort");

}  // namespace

DiskUsageView::DiskUsageView() {
    viewDiskUsage = new controls::ViewCleanResult;
    viewDiskUsage->setObjectName(QStringLiteral("viewDiskUsage"));
    const QRect frame = controls::qtFrameFromCocoa(kDialogFrame, kBrowserWindowHeight);
    viewDiskUsage->setGeometry(frame);
    QWidget* view = viewDiskUsage;

    textFieldDiskUsageSelectedVolumeHeader = new QLabel(view);
    textFieldDiskUsageSelectedVolumeHeader->setObjectName(QStringLiteral("textFieldDiskUsageSelectedVolumeHeader"));
    // The header leaves 80 points free on the right, which is where the close button sits.
    textFieldDiskUsageSelectedVolumeHeader->setGeometry(20, 12, frame.width() - 80, 26);
    textFieldDiskUsageSelectedVolumeHeader->setFont(controls::systemFont(16, true));

    buttonDUClose = new controls::SmallImageButton(view);
    buttonDUClose->setObjectName(QStringLiteral("buttonDUClose"));
    const QSize closeSize = controls::SmallImageButton::kImageSize;
    // The close button is pinned to the top right, 10 points in from the right edge and 10 down
    // from the top.
    buttonDUClose->setGeometry(frame.width() - closeSize.width() - 10, 10, closeSize.width(), closeSize.height());

    browser = new QColumnView(view);
    browser->setObjectName(QStringLiteral("browser"));
    browser->setGeometry(20, 46, frame.width() - 40, 300);
    // The lookup reads imagesFolder_ each time it is called, so a folder given later by setUp
    // still reaches the rows. It captures this; the cell's parent is the dialog, which the
    // destructor deletes.
    cell_ = new BrowserViewCell([this](const std::string& name) { return toolImage(imagesFolder_, name); }, view);
    browser->setItemDelegate(cell_);

    progressIndicatorDiskUsage = new controls::ProgressIndicator(view);
    progressIndicatorDiskUsage->setObjectName(QStringLiteral("progressIndicatorDiskUsage"));
    // A busy bar long enough to be seen moving, the status text after it.
    progressIndicatorDiskUsage->setGeometry(20, 360, 120, 12);
    progressIndicatorDiskUsage->hide();
    textFieldProgressDiskUsage = new QLabel(view);
    textFieldProgressDiskUsage->setObjectName(QStringLiteral("textFieldProgressDiskUsage"));
    // Starts at 150, just after the busy bar (20 + 120 + 10). The width leaves the bottom right
    // free for the two buttons.
    textFieldProgressDiskUsage->setGeometry(150, 354, frame.width() - 440, 24);
    textFieldProgressDiskUsage->setFont(controls::systemFont(12));

    buttonDiskUsageScan = new controls::HoverButtonSettingsApply(view);
    buttonDiskUsageScan->setObjectName(QStringLiteral("buttonDiskUsageScan"));
    buttonDiskUsageScan->setTitle(kScan);
    // Scan spans frame.width()-290 to -180 and Locate spans -170 to -20, so there is a 10-point
    // gap and a 20-point margin. Starting 54 up with a height of 34 leaves 20 below both.
    buttonDiskUsageScan->setGeometry(frame.width() - 290, frame.height() - 54, 110, 34);
    buttonDiskUsageOpenFolder = new controls::HoverButtonSettingsApply(view);
    buttonDiskUsageOpenFolder->setObjectName(QStringLiteral("buttonDiskUsageOpenFolder"));
    buttonDiskUsageOpenFolder->setTitle(QStringLiteral("Locate In Finder"));
    buttonDiskUsageOpenFolder->setGeometry(frame.width() - 170, frame.height() - 54, 150, 34);
    // Stays disabled until a state arrives with locateEnabled set.
    buttonDiskUsageOpenFolder->setDisabled(true);

    // The clicked(bool) argument is dropped, because these signals take none.
    connect(buttonDiskUsageScan, &QPushButton::clicked, this, &DiskUsageView::scanClicked);
    connect(buttonDiskUsageOpenFolder, &QPushButton::clicked, this, &DiskUsageView::locateClicked);
    connect(buttonDUClose, &QPushButton::clicked, this, &DiskUsageView::closeClicked);
}

DiskUsageView::~DiskUsageView() {
    // Hidden, the dialog has no parent; shown, it goes with its overlay too.
    delete viewDiskUsage.data();
}

void DiskUsageView::setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder) {
    dialogs_ = dialogs;
    imagesFolder_ = imagesFolder;
    // With an empty folder the close button gets no images.
    if (!imagesFolder_.empty())
        buttonDUClose->setImageNormalHover(toolImage(imagesFolder_, "close-dialog-normal.png"),
                                           toolImage(imagesFolder_, "close-dialog-hover.png"));
}

void DiskUsageView::setModel(QAbstractItemModel* model) {
    browser->setModel(model);
    // This connection has to follow browser->setModel, because setModel gives the view a new
    // selection model.
    browser->setColumnWidths({260, 260, 260});
    // Clicks and arrow keys both move the current item.
    connect(browser->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { emit currentChanged(current); });
}

QWidget* DiskUsageView::dialog() const { return viewDiskUsage; }

void DiskUsageView::setShown(bool shown) {
    // Before setUp, or once the window has taken the dialog away and the QPointer is null, showing
    // and hiding do nothing.
    if (!dialogs_ || !viewDiskUsage) return;
    if (shown)
        dialogs_->showOverlayDialog(viewDiskUsage, {buttonDiskUsageScan, buttonDiskUsageOpenFolder, buttonDUClose});
    else
        dialogs_->removeOverlayDialog(viewDiskUsage);
}

void DiskUsageView::showState(const DiskUsageBrowserState& state) {
    textFieldProgressDiskUsage->setText(state.progressText);
    buttonDiskUsageOpenFolder->setDisabled(!state.locateEnabled);
    // Only a change in scanning retitles the button and starts or stops the animation. Two
    // scanning states in a row leave the running animation untouched.
    if (state.scanning != busyShown_) {
        busyShown_ = state.scanning;
        buttonDiskUsageScan->setTitle(busyShown_ ? kAbort : kScan);
        buttonDiskUsageScan->update();
        setBusyBarHidden(!busyShown_);
        if (busyShown_)
            progressIndicatorDiskUsage->startAnimation();
        else
            progressIndicatorDiskUsage->stopAnimation();
    }
    // The header is measured and elided only when its text changes.
    if (state.header != shownHeader_) {
        shownHeader_ = state.header;
        setHeader(state.header);
    }
}

void DiskUsageView::setHeader(const QString& whole) {
    // A deep folder is shortened in the middle of its path, so that the
    // volume and the folder's own name stay; the whole is the tip.
    QLabel* header = textFieldDiskUsageSelectedVolumeHeader;
    const QFontMetrics metrics(header->font());
    const int width = header->contentsRect().width();
    // When the text fits, any earlier tip is cleared.
    if (metrics.horizontalAdvance(whole) <= width) {
        header->setText(whole);
        header->setToolTip(QString());
        return;
    }
    // For "Data - /Users/a/b", " - " is at index 4, so pathStart is 7 and lead is "Data - ". With
    // no " - " in the text, indexOf gives -1, pathStart becomes 2, and only the first two
    // characters are kept whole.
    const qsizetype pathStart = whole.indexOf(QStringLiteral(" - ")) + 3;
    const QString lead = whole.left(pathStart);
    // The path gets whatever width the lead leaves over.
    header->setText(lead + controls::elidedPath(whole.mid(pathStart), QFontMetricsF(metrics),
                                                width - metrics.horizontalAdvance(lead)));
    header->setToolTip(whole);
}

void DiskUsageView::setBusyBarHidden(bool hidden) {
    progressIndicatorDiskUsage->setVisible(!hidden);
    // The status text starts after the busy bar while it shows, where the
    // bar starts otherwise.
    QRect status = textFieldProgressDiskUsage->geometry();
    // QRect::right() is left + width - 1. For the bar at 20 with width 120, right() is 139 and +11
    // gives 150, the status's starting x. When the bar is hidden the status moves back to 20.
    status.moveLeft(hidden ? progressIndicatorDiskUsage->x() : progressIndicatorDiskUsage->geometry().right() + 11);
    textFieldProgressDiskUsage->setGeometry(status);
}

void connectView(DiskUsageBrowser& browser, DiskUsageView& view) {
    // The model belongs to the browser; the view only shows it.
    view.setModel(browser.model());
    QObject::connect(&browser, &DiskUsageBrowser::shownChanged, &view, &DiskUsageView::setShown);
    QObject::connect(&browser, &DiskUsageBrowser::stateChanged, &view, &DiskUsageView::showState);
    QObject::connect(&view, &DiskUsageView::scanClicked, &browser, &DiskUsageBrowser::buttonDiskUsageScanClicked);
    QObject::connect(&view, &DiskUsageView::locateClicked, &browser,
                     &DiskUsageBrowser::buttonDiskUsageOpenFolderClicked);
    QObject::connect(&view, &DiskUsageView::closeClicked, &browser, &DiskUsageBrowser::buttonDUCloseClicked);
    // The index is dropped, because browserCellSelected takes no argument.
    QObject::connect(&view, &DiskUsageView::currentChanged, &browser, &DiskUsageBrowser::browserCellSelected);
}

}  // namespace ostrelle
