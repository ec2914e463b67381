/*
 * Builds three overlay views: the disk-space panel with its figures and pie, a prompt that asks
 * whether to scan the home folder or the whole drive, and a notice for a volume that has gone
 * away. connect() must run before use: it supplies the volume selector, images, dialogs and volume
 * list, and passes them on to the disk-usage browser. Overlays are shown and removed through the
 * context's dialogs, so without dialogs nothing appears. The Manage button checks the chosen
 * volume and either shows the notice, asks about the start-up drive, or opens the browser directly
 * on the volume.
 */
#include "DiskSpacePanel.h"

#include <sys/stat.h>

#include "ButtonSettingsSaved.h"
#include "ButtonStartupIssues.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "Paths.h"
#include "SizeText.h"
#include "SmallImageButton.h"
#include "ToolImages.h"
#include "ViewCircleSliced.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "ViewSystemMemory.h"
#include "WarningFigures.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// Passed with each frame below to qtFrameFromCocoa, which turns those bottom-left frames into
// widget geometry.
constexpr int kWindowHeight = 521;
// Frames as laid out on the window, origin at the bottom left.
constexpr QRect kPanelFrame(173, 94, 666, 332);
constexpr QRect kPromptFrame(296, 155, 420, 210);
constexpr QRect kNoticeFrame(285, 180, 442, 160);

// A word-wrapped label whose text colour is set through its palette; the default colour is black.
QLabel* makeField(QWidget* parent, const QRect& frame, const QFont& font, const QColor& color = Qt::black) {
    auto* label = new QLabel(parent);
    label->setGeometry(frame);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

template <class Button>
Button* placeClose(Button* button, QWidget* view) {
    // The close button sits 10 points in from the view's top right. The view must already have its
    // size, because its width is read here.
    const QSize size = controls::SmallImageButton::kImageSize;
    button->setGeometry(view->width() - size.width() - 10, 10, size.width(), size.height());
    return button;
}

}  // namespace

DiskSpacePanel::DiskSpacePanel() : diskUsage_(std::make_unique<DiskUsageBrowser>()) {
    const QRect frame = controls::qtFrameFromCocoa(kPanelFrame, kWindowHeight);
    viewSystemSpace = new controls::ViewSystemMemory;
    // The panel gets its geometry before any child is placed, since placeClose and the Manage
    // button are laid out from its size.
    viewSystemSpace->setGeometry(frame);
    QWidget* panel = viewSystemSpace;
    makeField(panel, QRect(24, 16, 300, 28), controls::systemFont(18, true))->setText(QStringLiteral("Disk Space"));
    textFieldUsedSpacePercent = makeField(panel, QRect(40, 70, 140, 40), controls::systemFont(28, true),
                                          QColor::fromRgbF(0.149f, 0.4863f, 0.7333f));
    textFieldUsedSpace = makeField(panel, QRect(40, 112, 300, 22), controls::systemFont(13));
    textFieldFreeSpacePercent = makeField(panel, QRect(40, 150, 140, 40), controls::systemFont(28, true),
                                          QColor::fromRgbF(0.1804f, 0.549f, 0.1608f));
    textFieldFreeSpace = makeField(panel, QRect(40, 192, 300, 22), controls::systemFont(13));
    textDriveStatus = makeField(panel, QRect(40, 230, 300, 22), controls::systemFont(13, true));
    viewCSSystemSpace = new controls::ViewCircleSliced(panel);
    viewCSSystemSpace->setGeometry(400, 60, 200, 200);
    buttonSystemSpace = new controls::ButtonStartupIssues(panel);
    buttonSystemSpace->setText(QStringLiteral("Manage"));
    // Centres the 160-wide Manage button horizontally, with its top 62 points above the panel's
    // bottom edge.
    buttonSystemSpace->setGeometry(frame.width() / 2 - 80, frame.height() - 62, 160, 40);
    buttonSystemSpaceClose = placeClose(new controls::SmallImageButton(panel), panel);

    viewPromptForHomeFolder = new controls::ViewCleanResult;
    viewPromptForHomeFolder->setGeometry(controls::qtFrameFromCocoa(kPromptFrame, kWindowHeight));
    QWidget* prompt = viewPromptForHomeFolder;
    makeField(prompt, QRect(30, 30, 360, 80), controls::systemFont(14))
        ->setText(QStringLiteral("Scanning the whole start-up drive can take a while. Look at your home folder "
                                 "only, or at the whole drive?"));
    buttonPromptForHomeFolderOpen = new controls::HoverButtonSettingsApply(prompt);
    buttonPromptForHomeFolderOpen->setTitle(QStringLiteral("Manage Home Folder"));
    buttonPromptForHomeFolderOpen->setGeometry(30, 140, 170, 36);
    buttonPromptForHomeFolderOpenWholeDrive = new controls::HoverButtonSettingsApply(prompt);
    buttonPromptForHomeFolderOpenWholeDrive->setTitle(QStringLiteral("Manage Whole Drive"));
    buttonPromptForHomeFolderOpenWholeDrive->setGeometry(220, 140, 170, 36);

    viewSpaceVolumeNotAvailable = new controls::ViewSettingsSaved;
    viewSpaceVolumeNotAvailable->setGeometry(controls::qtFrameFromCocoa(kNoticeFrame, kWindowHeight));
    QWidget* notice = viewSpaceVolumeNotAvailable;
    makeField(notice, QRect(24, 40, 394, 60), controls::systemFont(14))
        ->setText(QStringLiteral("This volume is no longer available."));
    buttonSpaceVolumeNotAvailableOK = new controls::ButtonSettingsSaved(notice);
    buttonSpaceVolumeNotAvailableOK->setTitle(QStringLiteral("OK"));
    // The notice is given its geometry first too, so the OK button sits 20 points from its right
    // edge and 12 points above its bottom edge.
    buttonSpaceVolumeNotAvailableOK->setGeometry(notice->width() - 110, notice->height() - 40, 90, 28);
    buttonSpaceVolumeNotAvailableClose = placeClose(new controls::SmallImageButtonLevel2(notice), notice);

    QObject::connect(buttonSystemSpace, &QPushButton::clicked, buttonSystemSpace,
                     [this] { buttonSystemSpaceClicked(buttonSystemSpace); });
    QObject::connect(buttonSystemSpaceClose, &QPushButton::clicked, buttonSystemSpaceClose,
                     [this] { buttonSystemSpaceCloseClicked(buttonSystemSpaceClose); });
    QObject::connect(buttonPromptForHomeFolderOpen, &QPushButton::clicked, buttonPromptForHomeFolderOpen,
                     [this] { buttonPromptForHomeFolderOpenClicked(buttonPromptForHomeFolderOpen); });
    QObject::connect(buttonPromptForHomeFolderOpenWholeDrive, &QPushButton::clicked,
                     buttonPromptForHomeFolderOpenWholeDrive, [this] {
                         buttonPromptForHomeFolderOpenWholeDriveClicked(buttonPromptForHomeFolderOpenWholeDrive);
                     });
    // OK and the notice's close button share one handler, which only removes the notice.
    for (QPushButton* button : {static_cast<QPushButton*>(buttonSpaceVolumeNotAvailableOK),
                                static_cast<QPushButton*>(buttonSpaceVolumeNotAvailableClose)})
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, button] { buttonSpaceVolumeNotAvailableOKOrCloseClicked(button); });
}

DiskSpacePanel::~DiskSpacePanel() {
    // The browser goes first. The three overlay views were created without a parent, so the panel
    // deletes them itself.
    diskUsage_.reset();
    delete viewSystemSpace.data();
    delete viewPromptForHomeFolder.data();
    delete viewSpaceVolumeNotAvailable.data();
}

void DiskSpacePanel::connect(DiskSpacePanelContext context) {
    context_ = std::move(context);
    if (context_.selector) {
        // The selector is moved into the panel, below its title, and each choice made in it runs
        // the volume handler.
        context_.selector->setParent(viewSystemSpace);
        context_.selector->move(24, 50);
        context_.selector->show();
        QObject::connect(context_.selector, &QComboBox::activated, viewSystemSpace,
                         [this] { popupButtonSpaceVolumesSelectorClicked(context_.selector); });
    }
    // Close images are set only when an images folder is given. Both close buttons share the same
    // pair.
    if (!context_.imagesFolder.empty()) {
        const QPixmap* normal = toolImage(context_.imagesFolder, "close-dialog-normal.png");
        const QPixmap* hover = toolImage(context_.imagesFolder, "close-dialog-hover.png");
        buttonSystemSpaceClose->setImageNormalHover(normal, hover);
        buttonSpaceVolumeNotAvailableClose->setImageNormalHover(normal, hover);
    }
    DiskUsageBrowserContext browser;
    browser.dialogs = context_.dialogs;
    browser.imagesFolder = context_.imagesFolder;
    browser.volumes = context_.volumes;
    browser.scanOptions = context_.scanOptions;
    // The browser receives the same dialogs, images folder, volume list and scan options.
    diskUsage_->connect(std::move(browser));
}

void DiskSpacePanel::setFigures(std::uint64_t total, std::uint64_t used, bool withStatus) {
    const std::uint64_t percent = usedPercent(used, total);
    textFieldUsedSpacePercent->setText(QStringLiteral("%1%").arg(percent));
    textFieldFreeSpacePercent->setText(QStringLiteral("%1%").arg(100 - percent));
    textFieldUsedSpace->setText(
        QStringLiteral("Used Space: %1").arg(QString::fromStdString(engine::getFormattedStringForSize(used))));
    // The status line repeats the used percentage only when asked; a change of volume leaves it as
    // it was.
    if (withStatus) textDriveStatus->setText(textFieldUsedSpacePercent->text());
    // The free space is counted as zero when used exceeds the total, so the subtraction cannot
    // wrap around.
    const std::uint64_t freeBytes = total >= used ? total - used : 0;
    textFieldFreeSpace->setText(
        QStringLiteral("Free Space: %1").arg(QString::fromStdString(engine::getFormattedStringForSize(freeBytes))));
    // Example: when usedPercent answers 40, the texts read 40% and 60% and the pie gets the
    // fraction 0.4.
    viewCSSystemSpace->setFraction(double(percent) / 100.0);
}

const Volume* DiskSpacePanel::selectedVolume() const {
    if (!context_.volumes || !context_.selector) return nullptr;
    const int selected = context_.selector->currentIndex();
    // An empty selector gives index −1, and an index past the volume list also gives no volume.
    if (selected < 0 || selected >= int(context_.volumes->size())) return nullptr;
    return &(*context_.volumes)[size_t(selected)];
}

void DiskSpacePanel::showSystemSpace() {
    if (context_.dialogs) context_.dialogs->showOverlayDialog(viewSystemSpace, {buttonSystemSpace, buttonSystemSpaceClose});
}

void DiskSpacePanel::removeSystemSpace() {
    if (context_.dialogs) context_.dialogs->removeOverlayDialog(viewSystemSpace);
}

void DiskSpacePanel::popupButtonSpaceVolumesSelectorClicked(QObject*) {
    const Volume* volume = selectedVolume();
    if (!volume) return;
    emit volumeChosen(*volume);
    // Listeners hear of the choice first, then the panel's figures follow the new volume.
    setFigures(volume->totalBytes, volume->usedBytes, false);
}

void DiskSpacePanel::buttonSystemSpaceClicked(QObject*) {
    const Volume* volume = selectedVolume();
    if (!volume) return;
    const std::string& mounted = volume->record.mountedPath;
    struct stat st {};
    // A mount path that can no longer be examined means the volume is gone, so the notice is shown
    // in place of any scan. lstat does not follow a final symbolic link.
    if (::lstat(platform::machinePath(mounted).c_str(), &st) != 0) {
        showSpaceVolumeNoLongerAvailableDialog();
        return;
    }
    // Only the start-up drive ("/") asks whether to scan the whole drive or just the home folder;
    // other volumes open at once.
    if (mounted == "/") {
        showPromptForHomeFolder();
        return;
    }
    driveUtilizationOpenPath(platform::machinePath(mounted).string());
}

void DiskSpacePanel::buttonSystemSpaceCloseClicked(QObject*) {
    // Closing the panel first resets listeners to the first volume in the list, when the list has
    // one, and only then removes the panel and reports that it was closed.
    if (context_.volumes && !context_.volumes->empty()) emit volumeChosen(context_.volumes->front());
    removeSystemSpace();
    emit closed();
}

void DiskSpacePanel::showPromptForHomeFolder() {
    if (context_.dialogs)
        context_.dialogs->showOverlayDialog(viewPromptForHomeFolder,
                                            {buttonPromptForHomeFolderOpen, buttonPromptForHomeFolderOpenWholeDrive});
}

void DiskSpacePanel::removePromptForHomeFolder() {
    if (context_.dialogs) context_.dialogs->removeOverlayDialog(viewPromptForHomeFolder);
}

void DiskSpacePanel::buttonPromptForHomeFolderOpenClicked(QObject*) {
    // The prompt is removed before the browser opens; the whole-drive choice below does the same.
    removePromptForHomeFolder();
    // The home folder is the one that holds the user's Library.
    driveUtilizationOpenPath(platform::userLibraryDirectory().parent_path().string());
}

void DiskSpacePanel::buttonPromptForHomeFolderOpenWholeDriveClicked(QObject*) {
    removePromptForHomeFolder();
    driveUtilizationOpenPath(platform::systemRoot().string());
}

void DiskSpacePanel::showSpaceVolumeNoLongerAvailableDialog() {
    if (context_.dialogs)
        context_.dialogs->showOverlayDialog(viewSpaceVolumeNotAvailable,
                                            {buttonSpaceVolumeNotAvailableOK, buttonSpaceVolumeNotAvailableClose});
}

void DiskSpacePanel::removeSpaceVolumeNoLongerAvailableDialog() {
    if (context_.dialogs) context_.dialogs->removeOverlayDialog(viewSpaceVolumeNotAvailable);
}

void DiskSpacePanel::buttonSpaceVolumeNotAvailableOKOrCloseClicked(QObject*) {
    removeSpaceVolumeNoLongerAvailableDialog();
}

void DiskSpacePanel::driveUtilizationOpenPath(const std::string& path) {
    DiskUsageBrowser& browser = *diskUsage_;
    // The path must be set before showing and scanning. Calling the scan button's handler with no
    // sender starts the scan just as a click would.
    browser.pathToDiskUsageHomeFolder = path;
    browser.showDiskUsage();
    browser.buttonDiskUsageScanClicked(nullptr);
}

}  // namespace ostrelle
