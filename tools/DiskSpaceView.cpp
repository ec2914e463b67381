/*
 * Builds the disk space panel, the home-folder prompt and the volume-gone notice once, as widgets
 * with no parent, and relays between them and a DiskSpacePanel. The constructor lays out each
 * dialog from bottom-left frames, names every widget and turns clicks and selector choices into
 * the view's own signals. setUp has to run before anything can be shown, because setDialogShown
 * does nothing without the window's dialogs. connectView wires the panel's figures, volume titles,
 * selection and show or hide requests into the view's slots, and the view's signals back into the
 * panel's click handlers.
 */
#include "DiskSpaceView.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

#include "ButtonSettingsSaved.h"
#include "ButtonStartupIssues.h"
#include "Drawing.h"
#include "HoverButtonSettingsApply.h"
#include "SmallImageButton.h"
#include "ToolImages.h"
#include "ViewCircleSliced.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "ViewSystemMemory.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// The height that qtFrameFromCocoa takes with each bottom-left frame below to place it on the
// window.
constexpr int kWindowHeight = 521;
// Frames as laid out on the window, origin at the bottom left.
constexpr QRect kPanelFrame(173, 94, 666, 332);
constexpr QRect kPromptFrame(296, 155, 420, 210);
constexpr QRect kNoticeFrame(285, 180, 442, 160);

// Each field is a word-wrapped child of `parent`; its text colour is set through the palette's
// WindowText role and is black unless given.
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

// Puts a close button in the view's top-right corner with a 10 point margin, sized to
// SmallImageButton's image size for either button type; it reads the view's current width, so the
// view's geometry must be set first, as the constructor does.
template <class Button>
Button* placeClose(Button* button, QWidget* view) {
    const QSize size = controls::SmallImageButton::kImageSize;
    button->setGeometry(view->width() - size.width() - 10, 10, size.width(), size.height());
    return button;
}

// Sets the object name and hands back the same pointer, so it can wrap a `new` expression in
// place.
template <class T>
T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

}  // namespace

DiskSpaceView::DiskSpaceView() {
    // Converted once; its width and height place the Manage button, which for a 666 by 332 frame
    // lands at x 253, y 270.
    const QRect frame = controls::qtFrameFromCocoa(kPanelFrame, kWindowHeight);
    // Held by QPointer, so once something else deletes the panel the pointer reads null and
    // dialog() returns null.
    viewSystemSpace = named(new controls::ViewSystemMemory, "viewSystemSpace");
    viewSystemSpace->setGeometry(frame);
    QWidget* panel = viewSystemSpace;
    makeField(panel, QRect(24, 16, 300, 28), controls::systemFont(18, true))->setText(QStringLiteral("Disk Space"));
    textFieldUsedSpacePercent = named(makeField(panel, QRect(40, 70, 140, 40), controls::systemFont(28, true),
                                                QColor::fromRgbF(0.149f, 0.4863f, 0.7333f)),
                                      "textFieldUsedSpacePercent");
    textFieldUsedSpace =
        named(makeField(panel, QRect(40, 112, 300, 22), controls::systemFont(13)), "textFieldUsedSpace");
    textFieldFreeSpacePercent = named(makeField(panel, QRect(40, 150, 140, 40), controls::systemFont(28, true),
                                                QColor::fromRgbF(0.1804f, 0.549f, 0.1608f)),
                                      "textFieldFreeSpacePercent");
    textFieldFreeSpace =
        named(makeField(panel, QRect(40, 192, 300, 22), controls::systemFont(13)), "textFieldFreeSpace");
    viewCSSystemSpace = named(new controls::ViewCircleSliced(panel), "viewCSSystemSpace");
    // A 200 by 200 square, so the pie gauge is drawn round.
    viewCSSystemSpace->setGeometry(400, 60, 200, 200);
    buttonSystemSpace = named(new controls::ButtonStartupIssues(panel), "buttonSystemSpace");
    buttonSystemSpace->setText(QStringLiteral("Manage"));
    buttonSystemSpace->setGeometry(frame.width() / 2 - 80, frame.height() - 62, 160, 40);
    buttonSystemSpaceClose = named(placeClose(new controls::SmallImageButton(panel), panel), "buttonSystemSpaceClose");
    // Made on its own and placed on the panel, as a window-sized pop-up.
    popupButtonSpaceVolumesSelector = named(new QComboBox, "popupButtonSpaceVolumesSelector");
    // Reparenting the selector onto the panel.
    popupButtonSpaceVolumesSelector->setParent(panel);
    popupButtonSpaceVolumesSelector->move(24, 50);
    // A widget given a new parent with setParent is hidden, so it has to be shown again to appear
    // on the panel.
    popupButtonSpaceVolumesSelector->show();

    viewPromptForHomeFolder = named(new controls::ViewCleanResult, "viewPromptForHomeFolder");
    viewPromptForHomeFolder->setGeometry(controls::qtFrameFromCocoa(kPromptFrame, kWindowHeight));
    QWidget* prompt = viewPromptForHomeFolder;
    makeField(prompt, QRect(30, 30, 360, 80), controls::systemFont(14))
        ->setText(QStringLiteral("Scanning the whole start-up drive can take a while. Look at your home folder "
                                 "only, or at the whole drive?"));
    buttonPromptForHomeFolderOpen =
        named(new controls::HoverButtonSettingsApply(prompt), "buttonPromptForHomeFolderOpen");
    buttonPromptForHomeFolderOpen->setTitle(QStringLiteral("Manage Home Folder"));
    buttonPromptForHomeFolderOpen->setGeometry(30, 140, 170, 36);
    buttonPromptForHomeFolderOpenWholeDrive =
        named(new controls::HoverButtonSettingsApply(prompt), "buttonPromptForHomeFolderOpenWholeDrive");
    buttonPromptForHomeFolderOpenWholeDrive->setTitle(QStringLiteral("Manage Whole Drive"));
    buttonPromptForHomeFolderOpenWholeDrive->setGeometry(220, 140, 170, 36);

    viewSpaceVolumeNotAvailable = named(new controls::ViewSettingsSaved, "viewSpaceVolumeNotAvailable");
    viewSpaceVolumeNotAvailable->setGeometry(controls::qtFrameFromCocoa(kNoticeFrame, kWindowHeight));
    QWidget* notice = viewSpaceVolumeNotAvailable;
    makeField(notice, QRect(24, 40, 394, 60), controls::systemFont(14))
        ->setText(QStringLiteral("This volume is no longer available."));
    buttonSpaceVolumeNotAvailableOK =
        named(new controls::ButtonSettingsSaved(notice), "buttonSpaceVolumeNotAvailableOK");
    buttonSpaceVolumeNotAvailableOK->setTitle(QStringLiteral("OK"));
    // Anchored to the notice's bottom-right corner; for a 442 by 160 notice the OK button sits at
    // x 332, y 120.
    buttonSpaceVolumeNotAvailableOK->setGeometry(notice->width() - 110, notice->height() - 40, 90, 28);
    buttonSpaceVolumeNotAvailableClose =
        named(placeClose(new controls::SmallImageButtonLevel2(notice), notice), "buttonSpaceVolumeNotAvailableClose");

    // The selector's activated index is forwarded as volumeActivated, so the panel gets the place
    // in the list, not the title.
    connect(popupButtonSpaceVolumesSelector, &QComboBox::activated, this, &DiskSpaceView::volumeActivated);
    connect(buttonSystemSpace, &QPushButton::clicked, this, &DiskSpaceView::manageClicked);
    connect(buttonSystemSpaceClose, &QPushButton::clicked, this, &DiskSpaceView::closeClicked);
    connect(buttonPromptForHomeFolderOpen, &QPushButton::clicked, this, &DiskSpaceView::homeFolderClicked);
    connect(buttonPromptForHomeFolderOpenWholeDrive, &QPushButton::clicked, this, &DiskSpaceView::wholeDriveClicked);
    // OK and close both send the same signal, so the panel treats them alike.
    connect(buttonSpaceVolumeNotAvailableOK, &QPushButton::clicked, this, &DiskSpaceView::noticeDismissed);
    connect(buttonSpaceVolumeNotAvailableClose, &QPushButton::clicked, this, &DiskSpaceView::noticeDismissed);
}

DiskSpaceView::~DiskSpaceView() {
    // Deleting through data() skips a dialog whose QPointer is already null, since deleting null
    // does nothing.
    delete viewSystemSpace.data();
    delete viewPromptForHomeFolder.data();
    delete viewSpaceVolumeNotAvailable.data();
}

// The dialogs are kept even when no images folder is given; the two close buttons then get no
// images.
void DiskSpaceView::setUp(controls::WindowDialogs* dialogs, const std::filesystem::path& imagesFolder) {
    dialogs_ = dialogs;
    if (imagesFolder.empty()) return;
    const QPixmap* normal = toolImage(imagesFolder, "close-dialog-normal.png");
    const QPixmap* hover = toolImage(imagesFolder, "close-dialog-hover.png");
    // Both close buttons share the same normal and hover pixmaps.
    buttonSystemSpaceClose->setImageNormalHover(normal, hover);
    buttonSpaceVolumeNotAvailableClose->setImageNormalHover(normal, hover);
}

QWidget* DiskSpaceView::dialog(DiskSpaceDialog which) const {
    switch (which) {
    case DiskSpaceDialog::Panel:
        return viewSystemSpace;
    case DiskSpaceDialog::Prompt:
        return viewPromptForHomeFolder;
    case DiskSpaceDialog::Notice:
        return viewSpaceVolumeNotAvailable;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

void DiskSpaceView::showFigures(const DiskSpaceFigures& figures) {
    // The texts come already formatted; only the gauge gets a number, the used fraction.
    textFieldUsedSpacePercent->setText(figures.usedPercent);
    textFieldFreeSpacePercent->setText(figures.freePercent);
    textFieldUsedSpace->setText(figures.usedSpace);
    textFieldFreeSpace->setText(figures.freeSpace);
    viewCSSystemSpace->setFraction(figures.usedFraction);
}

// Titles are measured in the selector's 13 point system font; an empty list leaves widest at 0, so
// listVolumes keeps the current width.
void DiskSpaceView::listVolumeTitles(const QStringList& titles) {
    int widest = 0;
    for (const QString& title : titles)
        widest = std::max(widest, int(controls::textWidth(title, controls::systemFont(13))));
    // A widest title of 120 points makes the selector 160 wide.
    listVolumes(titles, widest);
}

void DiskSpaceView::listVolumes(const QStringList& titles, int widest) {
    QComboBox* selector = popupButtonSpaceVolumesSelector;
    // Only the width changes; the selector keeps its position at 24, 50.
    if (widest != 0) {
        QRect frame = selector->geometry();
        frame.setWidth(widest + 40);
        selector->setGeometry(frame);
    }
    // The list is replaced as a whole, never merged with the old entries.
    selector->clear();
    selector->addItems(titles);
}

void DiskSpaceView::selectVolume(int index) {
    // An index at or past the item count is ignored, for example 3 when three volumes are listed.
    if (index < popupButtonSpaceVolumesSelector->count()) popupButtonSpaceVolumesSelector->setCurrentIndex(index);
}

void DiskSpaceView::setDialogShown(DiskSpaceDialog which, bool shown) {
    QWidget* view = dialog(which);
    // Nothing happens before setUp or after the dialog has been deleted.
    if (!dialogs_ || !view) return;
    if (!shown) {
        dialogs_->removeOverlayDialog(view);
        return;
    }
    // Each dialog is handed to the window's dialogs together with its own buttons.
    switch (which) {
    case DiskSpaceDialog::Panel:
        dialogs_->showOverlayDialog(view, {buttonSystemSpace, buttonSystemSpaceClose});
        break;
    case DiskSpaceDialog::Prompt:
        dialogs_->showOverlayDialog(view, {buttonPromptForHomeFolderOpen, buttonPromptForHomeFolderOpenWholeDrive});
        break;
    case DiskSpaceDialog::Notice:
        dialogs_->showOverlayDialog(view, {buttonSpaceVolumeNotAvailableOK, buttonSpaceVolumeNotAvailableClose});
        break;
    }
}

// Wires both directions: panel signals drive the view's slots, and each user action the view
// reports goes to the matching panel handler.
void connectView(DiskSpacePanel& panel, DiskSpaceView& view) {
    QObject::connect(&panel, &DiskSpacePanel::figuresChanged, &view, &DiskSpaceView::showFigures);
    QObject::connect(&panel, &DiskSpacePanel::volumesListed, &view, &DiskSpaceView::listVolumeTitles);
    QObject::connect(&panel, &DiskSpacePanel::volumeSelected, &view, &DiskSpaceView::selectVolume);
    QObject::connect(&panel, &DiskSpacePanel::dialogShown, &view, &DiskSpaceView::setDialogShown);
    QObject::connect(&view, &DiskSpaceView::volumeActivated, &panel,
                     &DiskSpacePanel::popupButtonSpaceVolumesSelectorClicked);
    QObject::connect(&view, &DiskSpaceView::manageClicked, &panel, &DiskSpacePanel::buttonSystemSpaceClicked);
    QObject::connect(&view, &DiskSpaceView::closeClicked, &panel, &DiskSpacePanel::buttonSystemSpaceCloseClicked);
    QObject::connect(&view, &DiskSpaceView::homeFolderClicked, &panel,
                     &DiskSpacePanel::buttonPromptForHomeFolderOpenClicked);
    QObject::connect(&view, &DiskSpaceView::wholeDriveClicked, &panel,
                     &DiskSpacePanel::buttonPromptForHomeFolderOpenWholeDriveClicked);
    QObject::connect(&view, &DiskSpaceView::noticeDismissed, &panel,
                     &DiskSpacePanel::buttonSpaceVolumeNotAvailableOKOrCloseClicked);
}

}  // namespace ostrelle
