// The main window's in-window dialog views, its progress sheet and the corner
// popup windows: built and placed here, given their images, texts and actions
// by the controller.
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "ButtonSettingsSaved.h"
#include "Drawing.h"
#include "MainWindow.h"
#include "MainWindowBuilding.h"
#include "ProgressSheet.h"
#include "SmallImageButton.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "WindowPopup.h"
#include "viewBleed.h"

namespace ostrelle {

namespace {

using windowbuilding::makeText;

// A small notice or prompt: its frame is given as on the overlay, origin at
// the bottom left.
template <typename View>
View* makeDialogView(const QRect& cocoaFrame, const QString& message) {
    // The view is made without a parent; its frame is turned from bottom-left origin to Qt's
    // top-left against the content height, and this must happen before the text, whose width is
    // read from the view.
    auto* view = new View;
    view->setGeometry(controls::qtFrameFromCocoa(cocoaFrame, MainWindow::kContentHeight));
    // The text keeps 24 pixels clear on each side: a 442-wide view gets a 394-wide, 70-high text
    // area starting 36 from the top.
    QLabel* text = makeText(view, QRect(24, 36, view->width() - 48, 70), message, Qt::AlignCenter);
    text->setWordWrap(true);
    return view;
}

controls::SmallImageButtonLevel2* makeCloseButton(QWidget* view) {
    auto* button = new controls::SmallImageButtonLevel2(view);
    const QSize size = controls::SmallImageButton::kImageSize;
    // Top-right corner, 8 pixels in from the right and top edges, sized to the button image.
    button->setGeometry(view->width() - size.width() - 8, 8, size.width(), size.height());
    return button;
}

controls::ButtonSettingsSaved* makeDialogButton(QWidget* view, const QString& title, int centreX) {
    auto* button = new controls::ButtonSettingsSaved(view);
    button->setTitle(title);
    button->setText(title);
    // An 80×26 button centred on centreX, 42 above the bottom: in a 442×160 view centred at 221 it
    // spans x 181 to 261 at y 118.
    button->setGeometry(centreX - 40, view->height() - 42, 80, 26);
    return button;
}

}  // namespace

void MainWindow::buildDialogs() {
    const QRect small(285, 180, 442, 160);
    // middle is 221; Yes and No at middle ∓ 50 span x 131 to 211 and 231 to 311, with 20 pixels
    // between them.
    const int middle = small.width() / 2;

    // This prompt has its own 396-wide frame, so its OK button is centred at 198, not at middle.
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

    // The clean-result view starts with an empty message label.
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

void MainWindow::buildProgressSheet() {
    windowProgress = new ProgressSheet(this);
    auto* layout = new QVBoxLayout(windowProgress);
    layout->setContentsMargins(20, 18, 20, 18);
    progressIndicator = new ProgressIndicator(windowProgress);
    textFieldProgress = new QLabel(windowProgress);
    textFieldProgress->setMinimumWidth(360);
    layout->addWidget(progressIndicator);
    layout->addWidget(textFieldProgress);
    buttonAbort = new QPushButton(QStringLiteral("Abort"), windowProgress);
    layout->addWidget(buttonAbort, 0, Qt::AlignRight);
    // Sizing to the layout once every control is in: the 360-pixel minimum of the text plus
    // 20-pixel side margins makes the sheet at least 400 wide.
    windowProgress->adjustSize();
}

void MainWindow::placeBramwickCountLine(const QRect& frame) {
    // "found", the number in its own field, "Issues". The words' leading
    // blanks (three more per extra digit, set with the count) push them
    // aside as the number grows. Placed from the fonts so that with one
    // digit both gaps are kGap wide; the gaps then stay equal at every
    // length, since the blanks added on each side match.
    constexpr qreal kGap = 10;
    constexpr int kBorder = 5;
    // With the popup's frame (10, 34, 320, 40) the inner rect runs x 15 to 324, its center() x is
    // 169 and centre becomes 169.5.
    const QRect inner = frame.adjusted(kBorder, kBorder, -kBorder, -kBorder);
    const qreal centre = inner.center().x() + 0.5;
    const QFont count = controls::systemFont(20, true);
    // The count label centres its text, so one digit spans centre ± digitHalf in the bold 20-point
    // count font.
    const qreal digitHalf = QFontMetricsF(count).horizontalAdvance(QLatin1Char('0')) / 2;
    // The words as large as lets "Issues" after its most blanks (25, for
    // nine digits and more) still end inside the frame.
    const QString widestIssues = QString(25, QLatin1Char(' ')) + QStringLiteral("Issues");
    QFont words = controls::systemFont(14);
    // Sizes are tried from 14 down in half points; the left edge is the gap's edge minus the one
    // blank "Issues" carries at one digit, and 25 is 1 + 3 × 8 blanks for nine digits; if nothing
    // fits, 9.5 points is kept.
    for (qreal points = 14; points > 9; points -= 0.5) {
        words = controls::systemFont(points);
        const QFontMetricsF metrics(words);
        if (centre + digitHalf + kGap - metrics.horizontalAdvance(QLatin1Char(' ')) +
                metrics.horizontalAdvance(widestIssues) <= inner.right())
            break;
    }
    textFoundBramwick->setFont(words);
    textIssuesBramwick->setFont(words);
    textIssuestotal->setFont(count);
    const QFontMetricsF wordMetrics(words);
    const qreal foundWidth = wordMetrics.horizontalAdvance(QString(25, QLatin1Char(' ')) + QStringLiteral("found"));
    // The found label's right edge lands kGap left of the one-digit number; its width holds
    // "found" after the most (25) blanks.
    const int foundLeft = int(std::lround(centre - digitHalf - kGap - foundWidth));
    // One blank to the left of the gap's edge, so with a single digit the word "Issues" itself
    // starts kGap past the number.
    const int issuesLeft = int(std::lround(centre + digitHalf + kGap - wordMetrics.horizontalAdvance(QLatin1Char(' '))));
    textFoundBramwick->setGeometry(foundLeft, inner.top(), int(std::ceil(foundWidth)) + 2, inner.height());
    // The count label covers the whole inner rect and overlaps the two word labels; centred, the
    // number grows equally both ways.
    textIssuestotal->setGeometry(inner);
    // The label reaches the inner rect's last pixel column: right + 1 - left.
    textIssuesBramwick->setGeometry(issuesLeft, inner.top(), inner.right() + 1 - issuesLeft, inner.height());
}

void MainWindow::buildPopups() {
    const QColor white(Qt::white);

    // The scan-done popup.
    // At the level of status windows, over every other window.
    bramwick = new controls::WindowPopup(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    bramwick->resize(340, 160);
    boxBramwick = new controls::viewBleed(bramwick);
    boxBramwick->setGeometry(0, 0, 340, 160);
    buttonCloseBramwick = new controls::ButtonPopupClose(boxBramwick);
    buttonCloseBramwick->setGeometry(314, 8, 18, 18);
    buttonCloseBramwick->setAccessibleName(QStringLiteral("Close"));
    buttonCloseBramwick->setTag(4);
    bramwickLabel = makeText(boxBramwick, QRect(14, 8, 290, 22));
    boxBramwick2 = new QFrame(boxBramwick);
    boxBramwick2->setGeometry(10, 34, 320, 40);
    textFoundBramwick = makeText(boxBramwick, QRect());
    textIssuestotal = makeText(boxBramwick, QRect(), QString(), Qt::AlignCenter);
    textIssuesBramwick = makeText(boxBramwick, QRect());
    // Called only once all three count-line labels exist, since it sets their fonts and replaces
    // their empty frames.
    placeBramwickCountLine(boxBramwick2->geometry());
    for (QLabel* label : {bramwickLabel, textFoundBramwick, textIssuestotal, textIssuesBramwick})
        controls::setTextColor(label, white);
    bramwickCheckButton = new QCheckBox(QStringLiteral("Turn off automatic maintenance"), boxBramwick);
    bramwickCheckButton->setGeometry(14, 80, 300, 20);
    bramwickCheckButton->setProperty("tag", 3);
    buttonBramwick = new TitledButton(boxBramwick);
    buttonBramwick->setGeometry(40, 112, 260, 36);
    buttonBramwick->setFillColor(QColor(38, 124, 187));

    // The four popups that nothing shows as yet; their controls work all the same.
    struct Popup {
        controls::WindowPopup** window;
        controls::ButtonPopupClose** close;
        TitledButton** checkBox;
        controls::ButtonPopupFixNow** fixNow;
    };
    // Pointers to the member pointers let one loop build all four popups and store each control in
    // its member; a null fixNow gives that popup no Fix Now button.
    const Popup popups[] = {
        {&windowPopupAutoMStarted, &buttonPopupCloseAutoMStarted, &checkBoxPopupAutoMStarted, nullptr},
        {&windowPopupAutoMCompleted, &buttonPopupCloseAutoMCompleted, &checkBoxPopupAutoMCompleted, nullptr},
        {&windowPopupAutoScanStarted, &buttonPopupCloseAutoScanStarted, &checkBoxPopupAutoScanStarted,
         &buttonPopupAutoScanStartedFixNow},
        {&windowPopupScan, &buttonPopupCloseScan, &checkBoxPopupScan, &buttonPopupScanFixNow},
    };
    for (const Popup& p : popups) {
        auto* window = new controls::WindowPopup(this, Qt::Tool);
        window->resize(340, 120);
        auto* box = new controls::viewBleed(window);
        box->setGeometry(0, 0, 340, 120);
        *p.window = window;
        *p.close = new controls::ButtonPopupClose(box);
        (*p.close)->setGeometry(314, 8, 18, 18);
        (*p.close)->setAccessibleName(QStringLiteral("Close"));
        *p.checkBox = new TitledButton(box);
        (*p.checkBox)->setGeometry(14, 92, 16, 16);
        (*p.checkBox)->setFillColor(Qt::transparent);
        (*p.checkBox)->setHighlightsWhenPressed(false);
        // The label is owned by the box and kept in no member.
        controls::setTextColor(makeText(box, QRect(36, 90, 180, 20), QStringLiteral("Do not show again")), white);
        if (p.fixNow) {
            *p.fixNow = new controls::ButtonPopupFixNow(box);
            (*p.fixNow)->setGeometry(250, 90, 80, 20);
        }
    }
    // These texts are made after the loop because the windows they sit on are only set there; as
    // later children of the window they stack above its box.
    textFieldPopupAutoScanStarted = makeText(windowPopupAutoScanStarted, QRect(14, 12, 290, 22));
    textFieldPopupAutoScanStartedDesc = makeText(windowPopupAutoScanStarted, QRect(14, 38, 310, 44));
    textFieldPopupScanDesc = makeText(windowPopupScan, QRect(14, 24, 310, 54));
    for (QLabel* label : {textFieldPopupAutoScanStarted, textFieldPopupAutoScanStartedDesc, textFieldPopupScanDesc}) {
        label->setWordWrap(true);
        controls::setTextColor(label, white);
    }
    // Fixed texts, owned by their windows and kept in no member.
    controls::setTextColor(
        makeText(windowPopupAutoMStarted, QRect(14, 24, 310, 54), QStringLiteral("Automatic maintenance has started.")),
        white);
    controls::setTextColor(makeText(windowPopupAutoMCompleted, QRect(14, 24, 310, 54),
                          QStringLiteral("Automatic maintenance is complete.")),
                 white);
}

}  // namespace ostrelle
