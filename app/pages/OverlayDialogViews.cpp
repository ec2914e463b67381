#include "OverlayDialogViews.h"

#include <QLabel>
#include <initializer_list>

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
View* makeDialogView(const QRect& cocoaFrame, const QString& message) {
    auto* view = new View;
    view->setGeometry(controls::qtFrameFromCocoa(cocoaFrame, kContentHeight));
    QLabel* text = makeText(view, QRect(24, 36, view->width() - 48, 70), message, Qt::AlignCenter);
    text->setWordWrap(true);
    return view;
}

controls::SmallImageButtonLevel2* makeCloseButton(QWidget* view) {
    auto* button = new controls::SmallImageButtonLevel2(view);
    const QSize size = controls::SmallImageButton::kImageSize;
    button->setGeometry(view->width() - size.width() - 8, 8, size.width(), size.height());
    return button;
}

controls::ButtonSettingsSaved* makeDialogButton(QWidget* view, const QString& title, int centreX) {
    auto* button = new controls::ButtonSettingsSaved(view);
    button->setTitle(title);
    button->setText(title);
    button->setGeometry(centreX - 40, view->height() - 42, 80, 26);
    return button;
}

}  // namespace

OverlayDialogViews::~OverlayDialogViews() {
    // A shown view goes with its overlay all the same.
    for (QWidget* view : std::initializer_list<QWidget*>{viewSettingsSelectDayPrompt, viewSkipPromptForScan,
                                                        viewSkipPromptForClean, viewActivatedCleaned,
                                                        viewProcessRunningDialog, viewNothingSelectedForClean})
        delete view;
}

void OverlayDialogViews::build() {
    const QRect small(285, 180, 442, 160);
    const int middle = small.width() / 2;

    viewSettingsSelectDayPrompt = makeDialogView<controls::ViewSettingsSaved>(
        QRect(308, 178, 396, 165), QStringLiteral("Please choose at least one day of the week for the schedule."));
    buttonCloseSelectDayPrompt = makeCloseButton(viewSettingsSelectDayPrompt);
    buttonOKSelectDayPrompt = makeDialogButton(viewSettingsSelectDayPrompt, QStringLiteral("OK"), 396 / 2);

    viewSkipPromptForScan = makeDialogView<controls::ViewSettingsSaved>(
        small, QStringLiteral("Do you want to skip the scan that is running?"));
    buttonSkipPromptForScanClose = makeCloseButton(viewSkipPromptForScan);
    buttonSkipPromptForScanYes = makeDialogButton(viewSkipPromptForScan, QStringLiteral("Yes"), middle - 50);
    buttonSkipPromptForScanNo = makeDialogButton(viewSkipPromptForScan, QStringLiteral("No"), middle + 50);

    viewSkipPromptForClean = makeDialogView<controls::ViewSettingsSaved>(
        small, QStringLiteral("Do you want to skip the clean that is running?"));
    buttonSkipPromptForCleanClose = makeCloseButton(viewSkipPromptForClean);
    buttonSkipPromptForCleanYes = makeDialogButton(viewSkipPromptForClean, QStringLiteral("Yes"), middle - 50);
    buttonSkipPromptForCleanNo = makeDialogButton(viewSkipPromptForClean, QStringLiteral("No"), middle + 50);

    viewActivatedCleaned = makeDialogView<controls::ViewCleanResult>(small, QString());
    buttonActivatedCleanedClose = makeCloseButton(viewActivatedCleaned);
    buttonActivatedCleanedOK = makeDialogButton(viewActivatedCleaned, QStringLiteral("OK"), middle);

    viewProcessRunningDialog = makeDialogView<controls::ViewSettingsSaved>(
        small, QStringLiteral("A scan or a clean is running. Please wait until it is over."));
    buttonCloseProcessRunningDialog = makeCloseButton(viewProcessRunningDialog);
    buttonOKProcessRunningDialog = makeDialogButton(viewProcessRunningDialog, QStringLiteral("OK"), middle);

    viewNothingSelectedForClean = makeDialogView<controls::ViewSettingsSaved>(
        small, QStringLiteral("Nothing is selected to clean. Please mark the issues you want fixed."));
    buttonNothingSelectedForCleanClose = makeCloseButton(viewNothingSelectedForClean);
    buttonNothingSelectedForCleanOK = makeDialogButton(viewNothingSelectedForClean, QStringLiteral("OK"), middle);
}

}  // namespace ostrelle
