/*
 * Builds the six in-window dialogs once. Each is a view with a close button and a dismiss button,
 * and the two skip prompts also have a confirm button. Their clicks become dismissed or confirmed
 * signals that name the dialog. Showing and removing go through the host's callbacks, so this
 * class never gives a view a parent itself, and whether a dialog is shown is read from whether its
 * view has one. The destructor deletes whichever views are still alive.
 */
#include "OverlayDialogViews.h"

#include <QLabel>

#include "ButtonSettingsSaved.h"
#include "ContentSize.h"
#include "Drawing.h"
#include "MainWindowBuilding.h"
#include "SmallImageButton.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"

namespace ostrelle {

namespace {

using windowbuilding::makeText;

// A small notice or prompt: its frame is given as on the overlay, origin at
// the bottom left.
template <typename View>
View* makeDialogView(const char* name, const QRect& cocoaFrame, const QString& message) {
    // Made without a parent, so the view stays unowned until the host puts it on an overlay.
    auto* view = new View;
    view->setObjectName(QString::fromLatin1(name));
    // The frame is turned from a bottom-left origin into Qt's top-left one against kContentHeight.
    view->setGeometry(controls::qtFrameFromCocoa(cocoaFrame, kContentHeight));
    // The message sits 24 pixels in from each side and 36 down, wrapped and centred; in the
    // 442-wide dialogs that makes it 394 wide and 70 tall.
    QLabel* text = makeText(view, QRect(24, 36, view->width() - 48, 70), message, Qt::AlignCenter);
    text->setWordWrap(true);
    return view;
}

controls::SmallImageButtonLevel2* makeCloseButton(QWidget* view, const char* name) {
    auto* button = new controls::SmallImageButtonLevel2(view);
    button->setObjectName(QString::fromLatin1(name));
    const QSize size = controls::SmallImageButton::kImageSize;
    // Set 8 pixels in from the view's top right corner, at the button image's own size.
    button->setGeometry(view->width() - size.width() - 8, 8, size.width(), size.height());
    return button;
}

controls::ButtonSettingsSaved* makeDialogButton(QWidget* view, const char* name, const QString& title, int centreX) {
    auto* button = new controls::ButtonSettingsSaved(view);
    button->setObjectName(QString::fromLatin1(name));
    button->setTitle(title);
    button->setText(title);
    // Each button is 80 by 26, centred on centreX, with its top 42 pixels above the view's bottom.
    button->setGeometry(centreX - 40, view->height() - 42, 80, 26);
    return button;
}

}  // namespace

OverlayDialogViews::OverlayDialogViews(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("dialogViews"));
    const QRect small(285, 180, 442, 160);
    const int middle = small.width() / 2;
    const QString ok = QStringLiteral("OK");

    Parts& selectDay = dialogs_[SelectDayPrompt];
    selectDay.view = makeDialogView<controls::ViewSettingsSaved>(
        "viewSettingsSelectDayPrompt", QRect(308, 178, 396, 165),
        QStringLiteral("Please choose at least one day of the week for the schedule."));
    selectDay.close = makeCloseButton(selectDay.view, "buttonCloseSelectDayPrompt");
    // This prompt has its own 396-wide frame, so its OK is centred on 198 rather than on middle.
    selectDay.dismiss = makeDialogButton(selectDay.view, "buttonOKSelectDayPrompt", ok, 396 / 2);

    Parts& skipScan = dialogs_[SkipPromptForScan];
    skipScan.view = makeDialogView<controls::ViewSettingsSaved>(
        "viewSkipPromptForScan", small, QStringLiteral("Do you want to skip the scan that is running?"));
    skipScan.close = makeCloseButton(skipScan.view, "buttonSkipPromptForScanClose");
    // With middle at 221, Yes is centred on 171 and spans 131 to 211, and No is centred on 271 and
    // spans 231 to 311, leaving a 20-pixel gap.
    skipScan.confirm =
        makeDialogButton(skipScan.view, "buttonSkipPromptForScanYes", QStringLiteral("Yes"), middle - 50);
    skipScan.dismiss = makeDialogButton(skipScan.view, "buttonSkipPromptForScanNo", QStringLiteral("No"), middle + 50);

    Parts& skipClean = dialogs_[SkipPromptForClean];
    skipClean.view = makeDialogView<controls::ViewSettingsSaved>(
        "viewSkipPromptForClean", small, QStringLiteral("Do you want to skip the clean that is running?"));
    skipClean.close = makeCloseButton(skipClean.view, "buttonSkipPromptForCleanClose");
    skipClean.confirm =
        makeDialogButton(skipClean.view, "buttonSkipPromptForCleanYes", QStringLiteral("Yes"), middle - 50);
    skipClean.dismiss =
        makeDialogButton(skipClean.view, "buttonSkipPromptForCleanNo", QStringLiteral("No"), middle + 50);

    Parts& cleaned = dialogs_[ActivatedCleaned];
    cleaned.view = makeDialogView<controls::ViewCleanResult>("viewActivatedCleaned", small, QString());
    cleaned.close = makeCloseButton(cleaned.view, "buttonActivatedCleanedClose");
    cleaned.dismiss = makeDialogButton(cleaned.view, "buttonActivatedCleanedOK", ok, middle);

    Parts& running = dialogs_[ProcessRunningDialog];
    running.view = makeDialogView<controls::ViewSettingsSaved>(
        "viewProcessRunningDialog", small,
        QStringLiteral("A scan or a clean is running. Please wait until it is over."));
    running.close = makeCloseButton(running.view, "buttonCloseProcessRunningDialog");
    running.dismiss = makeDialogButton(running.view, "buttonOKProcessRunningDialog", ok, middle);

    Parts& nothing = dialogs_[NothingSelectedForClean];
    nothing.view = makeDialogView<controls::ViewSettingsSaved>(
        "viewNothingSelectedForClean", small,
        QStringLiteral("Nothing is selected to clean. Please mark the issues you want fixed."));
    nothing.close = makeCloseButton(nothing.view, "buttonNothingSelectedForCleanClose");
    nothing.dismiss = makeDialogButton(nothing.view, "buttonNothingSelectedForCleanOK", ok, middle);

    // Each lambda captures the index cast back to the enum, so the signal says which dialog was
    // answered; close and dismiss both emit dismissed, and only the skip prompts have a confirm to
    // emit confirmed.
    for (int i = 0; i < int(dialogs_.size()); ++i) {
        const auto dialog = Dialog(i);
        const Parts& parts = dialogs_[i];
        connect(parts.close, &QAbstractButton::clicked, this, [this, dialog] { emit dismissed(dialog); });
        connect(parts.dismiss, &QAbstractButton::clicked, this, [this, dialog] { emit dismissed(dialog); });
        if (parts.confirm)
            connect(parts.confirm, &QAbstractButton::clicked, this, [this, dialog] { emit confirmed(dialog); });
    }
}

OverlayDialogViews::~OverlayDialogViews() {
    // A shown view is taken off its overlay as it goes.
    for (const Parts& parts : dialogs_) delete parts.view.data();
}

// Until a host is set, show and remove do nothing, as each checks its callback first.
void OverlayDialogViews::setHost(Host host) { host_ = std::move(host); }

void OverlayDialogViews::applyLook(const QPixmap& closeNormal, const QPixmap& closeHover) {
    for (const Parts& parts : dialogs_) parts.close->setImageNormalHover(&closeNormal, &closeHover);
}

void OverlayDialogViews::show(Dialog dialog) {
    const Parts& parts = dialogs_[dialog];
    // The host gets the buttons that hover on the view: close and dismiss, plus confirm where the
    // dialog has one.
    std::vector<controls::HoverTrackingButton*> buttons{parts.close, parts.dismiss};
    if (parts.confirm) buttons.push_back(parts.confirm);
    if (host_.show) host_.show(parts.view, buttons);
}

void OverlayDialogViews::remove(Dialog dialog) {
    if (host_.remove) host_.remove(dialogs_[dialog].view);
}

// Read from whether the view has a parent, which this class never sets itself.
bool OverlayDialogViews::isShown(Dialog dialog) const { return dialogs_[dialog].view->parentWidget() != nullptr; }

QWidget* OverlayDialogViews::view(Dialog dialog) const { return dialogs_[dialog].view; }

}  // namespace ostrelle
