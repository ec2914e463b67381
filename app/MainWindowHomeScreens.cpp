// The System Scan page's screens: the page shows the main buttons over the
// home-screen tab view, whose items are the status rows with the progress
// ring or the last result, and the issue outline. The scan, the clean and the
// main button switch between them by item identifier.
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollArea>
#include <optional>
#include <vector>
#include <QTreeWidget>

#include "HoverButton.h"
#include "JESCircularProgressView.h"
#include "MainWindow.h"
#include "MainWindowBuilding.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"
#include "ViewBackground.h"
#include "ViewImageViewRiskMeter.h"
#include "ViewTopBar.h"

namespace ostrelle {

namespace {

using windowbuilding::makeLabel;

// Moves `widget` into `parent` at the same place it had in its old parent.
void moveInto(QWidget* widget, QWidget* parent, std::optional<QRect> frame = std::nullopt) {
    const QRect place = frame.value_or(widget->geometry());
    widget->setParent(parent);
    widget->setGeometry(place);
    widget->show();
}

}  // namespace

void MainWindow::buildHomeScreens() {
    QWidget* rows = tabViewIssues->page("9");
    QWidget* issues = tabViewIssues->page("1");
    QWidget* cleaned = tabViewIssues->page("2");
    for (QWidget* old : {rows, issues, cleaned}) tabViewIssues->removeWidget(old);
    // What is left on the two old result pages (their unused buttons and
    // headers) stays hidden with them.
    issues->hide();
    cleaned->hide();

    auto* home = new QWidget;
    for (const char* identifier : {"9", "1", "2"}) tabViewIssues->addPage(identifier, home);

    viewBackgroundWhiteHomeTab = new controls::ViewBackgroundWhite(home);
    viewBackgroundWhiteHomeTab->setGeometry(0, 0, 812, 451);
    viewBackgroundWhiteHomeTab->lower();
    tabViewHomeScreen = new PageTabView(home);
    tabViewHomeScreen->setGeometry(0, 0, 812, 451);
    tabViewHomeScreen->addPage("1", rows);
    tabViewHomeScreen->addPage("2", rows);

    // The main buttons and the progress text lie over every home screen.
    for (QWidget* top : std::initializer_list<QWidget*>{buttonHoverMain, buttonUnderlineMain, buttonFullSpecs,
                                                         buttonCancelScan, buttonContinue, buttonFixIssues,
                                                         progressTextParth}) {
        const bool hidden = top->isHidden();
        moveInto(top, home);
        top->setHidden(hidden);
        top->raise();
    }

    // Six status rows across the top.
    imageViewAppJunk = makeLabel(rows, QRect(), Qt::AlignCenter);
    imageViewBinaryCutter = makeLabel(rows, QRect(), Qt::AlignCenter);
    textFieldAppJunk = makeLabel(rows, QRect(), Qt::AlignCenter);
    textFieldBinaryCutter = makeLabel(rows, QRect(), Qt::AlignCenter);
    // The five categories in tree order, each named above its status picture
    // and text. The sixth row belongs to no category: it is kept (the drivers
    // still write to it) but never shown.
    QLabel* images[] = {imageViewJunkFiles, imageViewInternetIssues, imageViewTrashFiles, imageViewAppJunk,
                        imageViewBinaryCutter};
    QLabel* words[] = {textFieldCountJunkFiles, textFieldCountInternetIssues, textFieldCountTrashFiles,
                       textFieldAppJunk, textFieldBinaryCutter};
    const char* names[] = {"Junk Files", "Internet Issues", "Trash Files", "Application Junk", "Binary Cutter"};
    constexpr int kColumn = 812 / 5;
    for (int i = 0; i < 5; ++i) {
        const int x = i * kColumn;
        QLabel* name = makeLabel(rows, QRect(x, 6, kColumn, 18), Qt::AlignCenter);
        name->setText(QString::fromLatin1(names[i]));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        images[i]->setGeometry(x + (kColumn - 44) / 2, 24, 44, 44);
        words[i]->setGeometry(x, 70, kColumn, 18);
    }
    imageViewPCHistory->hide();
    textFieldCountPCHistory->hide();

    // The issue counter beside the video.
    textFieldErorrsFoundOrFixedTitle = makeLabel(rows, QRect(572, 256, 220, 18), Qt::AlignCenter);
    moveInto(textFieldErrorCount, rows, QRect(572, 276, 220, 34));
    textFieldErrorCount->setAlignment(Qt::AlignCenter);

    // Ring or result in the middle.
    tabScanAndResult = new PageTabView(rows);
    tabScanAndResult->setGeometry(246, 96, 320, 162);
    auto* ring = new QWidget;
    tabScanAndResult->addPage("1", ring);
    moveInto(circularIndicator1, ring, QRect(85, 4, 150, 150));
    moveInto(textScanProcess, ring, QRect(100, 59, 80, 40));
    moveInto(textPercentages, ring, QRect(180, 67, 40, 30));
    auto* result = new QWidget;
    tabScanAndResult->addPage("2", result);
    // The result header bar is the old full-width page's: it carries no text
    // here (the header lies on the box's white) and a bar paints its fixed
    // near-black grey whatever colour the clean gives it, so a strip of it
    // across the box top read as a black sliver. It stays, hidden, for the
    // colour the clean records on it.
    moveInto(topBarScanResult, result, QRect(0, 0, 320, 6));
    topBarScanResult->hide();
    imageViewScanResultIcon = makeLabel(result, QRect(), Qt::AlignCenter);
    moveInto(textFieldScanResultHeader, result, QRect());
    textFieldScanResult = makeLabel(result, QRect(), Qt::AlignCenter);
    textFieldScanResult->setWordWrap(true);
    textFieldScanResultATF = makeLabel(result, QRect(), Qt::AlignCenter);
    // The cleaned size and count, one above the other (the short count text
    // above them is empty after a clean).
    textFieldActivatedCleanedSizeFixed = makeLabel(result, QRect(60, 98, 80, 32));
    textFieldActivatedCleanedSizeFixedFollowField = makeLabel(result, QRect(145, 98, 110, 32));
    textFieldActivatedCleanedSizeFixedFollowField->setText(QStringLiteral("Cleaned"));
    textFieldActivatedCleanedErrorsFixed = makeLabel(result, QRect(60, 130, 60, 32));
    textFieldActivatedCleanedErrorsFixedFollowField = makeLabel(result, QRect(125, 130, 130, 32));
    textFieldActivatedCleanedErrorsFixedFollowField->setText(QStringLiteral("Errors Fixed"));
    // The risk scale: shown, with the result laid out beside it, only after
    // a clean (the result screens place it).
    imageViewRiskMeter = new controls::ViewImageViewRiskMeter(result);
    imageViewRiskMeter->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imageViewRiskMeter->hide();
    layOutResultBesideRing();
    tabScanAndResult->selectTabViewItemWithIdentifier("1");

    // The issue outline with its help text and totals.
    auto* outline = new QWidget;
    tabViewHomeScreen->addPage("4", outline);
    moveInto(outlineViewIssuesDetails, outline, QRect(20, 10, 772, 240));
    outlineViewIssuesDetails->header()->setStretchLastSection(false);
    outlineViewIssuesDetails->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    outlineViewIssuesDetails->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    outlineViewIssuesDetails->header()->resizeSection(1, 60);
    textTotalIssues = makeLabel(outline, QRect(20, 262, 220, 20), Qt::AlignCenter);
    textTotalJunk = makeLabel(outline, QRect(20, 286, 220, 20), Qt::AlignCenter);
    // The explanation of the selected category: wrapped to the column's
    // width, and scrolled when it is longer than the room under the list.
    auto* explanation = new QScrollArea(outline);
    explanation->setGeometry(580, 258, 222, 186);
    explanation->setFrameShape(QFrame::NoFrame);
    explanation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    explanation->setWidgetResizable(true);
    explanation->viewport()->setAutoFillBackground(false);
    textFieldIssuesDescription->setWordWrap(true);
    textFieldIssuesDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    explanation->setWidget(textFieldIssuesDescription);
    textFieldIssuesDescription->setAutoFillBackground(false);

    tabViewHomeScreen->selectTabViewItemWithIdentifier("1");

    // Side-bar count lines under the System Scan button.
    QWidget* sideBar = buttonSystemScan->parentWidget();
    textErrorScan = makeLabel(sideBar, QRect(0, 300, 200, 16), Qt::AlignCenter);
    textJunkScan = makeLabel(sideBar, QRect(0, 318, 200, 16), Qt::AlignCenter);
    for (QLabel* line : {textErrorScan, textJunkScan}) {
        QPalette pal = line->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        line->setPalette(pal);
    }

    // The initialising animation of a running clean; it lies on an overlay
    // only while shown. It covers the ring-or-result area whole (what a scan
    // left there says nothing about the clean) and is opaque, with the
    // please-wait frames over its title and the clean's status text and
    // progress bar under it.
    viewInitAnimBordered = new controls::ViewBorderedInitializingAnim(this);
    viewInitAnimBordered->hide();
    viewInitAnimBordered->setAutoFillBackground(true);
    {
        QPalette boxPalette = viewInitAnimBordered->palette();
        boxPalette.setColor(QPalette::Window, Qt::white);
        viewInitAnimBordered->setPalette(boxPalette);
    }
    const QRect resultArea(tabScanAndResult->mapTo(this, QPoint(0, 0)), tabScanAndResult->size());
    viewInitAnimBordered->setGeometry(resultArea);
    const int boxWidth = resultArea.width();
    // Its title names the step the clean is on.
    textCleanStep = makeLabel(viewInitAnimBordered, QRect(10, 52, boxWidth - 20, 22), Qt::AlignCenter);
    textCleanStep->setText(QStringLiteral("Preparing for clean..."));
    moveInto(textCleanAnim, viewInitAnimBordered, QRect(10, 86, boxWidth - 20, 22));
    textCleanAnim->setAlignment(Qt::AlignCenter);
    cleanProgressIndi = new QProgressBar(viewInitAnimBordered);
    cleanProgressIndi->setRange(0, 100);
    cleanProgressIndi->setValue(0);
    cleanProgressIndi->setTextVisible(false);
    cleanProgressIndi->setGeometry(30, 120, boxWidth - 60, 14);
}

namespace {

// The middle of the status rows' page, between the computer's panel and the
// video.
const QRect kResultBesideRing(246, 96, 320, 162);
// After a clean: the whole middle band of the page, 10 points in from its
// sides, from under the status rows to above the issue counter.
const QRect kCleanResult(10, 92, 792, 162);

// What stands beside the ring-or-result area and gives way to a clean's
// result.
std::vector<QWidget*> besideTheResult(MainWindow& w) {
    return {w.topBarComputerInfo,       w.imageViewComputerIcon,    w.textFieldComputerName,
            w.textFieldComputerModel,   w.textFieldComputerCPUType, w.textFieldComputerCPUCores,
            w.textFieldComputerRAMSize, w.textFieldComputerOSVersion, w.avPlayerView};
}

}  // namespace

void MainWindow::layOutResultBesideRing() {
    const bool afterClean = tabScanAndResult->geometry() == kCleanResult;
    tabScanAndResult->setGeometry(kResultBesideRing);
    imageViewScanResultIcon->setGeometry(0, 14, 40, 40);
    textFieldScanResultHeader->setGeometry(46, 14, 274, 24);
    textFieldScanResult->setGeometry(0, 58, 320, 44);
    textFieldScanResultATF->setGeometry(0, 104, 320, 22);
    imageViewRiskMeter->hide();
    if (afterClean)
        for (QWidget* beside : besideTheResult(*this)) beside->show();
}

void MainWindow::layOutCleanResult() {
    for (QWidget* beside : besideTheResult(*this)) beside->hide();
    tabScanAndResult->setGeometry(kCleanResult);
    tabScanAndResult->raise();
    // The scale at the foot of the area, at its picture's size (its captions
    // lie at fixed places over the picture); the header and the summary above
    // it, as wide as it is.
    const QPixmap scale = imageViewRiskMeter->pixmap();
    const QSize scaleSize = scale.isNull() ? QSize(578, 100) : scale.deviceIndependentSize().toSize();
    imageViewRiskMeter->setGeometry(QRect(QPoint(0, kCleanResult.height() - scaleSize.height()), scaleSize));
    imageViewRiskMeter->show();
    const int textLeft = 46, textWidth = scaleSize.width() - textLeft;
    imageViewScanResultIcon->setGeometry(0, 6, 40, 40);
    textFieldScanResultHeader->setGeometry(textLeft, 4, textWidth, 22);
    textFieldScanResult->setGeometry(textLeft, 28, textWidth, 24);
    textFieldScanResultATF->setGeometry(textLeft, 28, textWidth, 24);
    // The labels after the cleaned size and count take no more room than
    // their words: the values beside the scale have little.
    for (QLabel* follow : {textFieldActivatedCleanedSizeFixedFollowField, textFieldActivatedCleanedErrorsFixedFollowField})
        follow->resize(follow->sizeHint().width(), follow->height());
}

}  // namespace ostrelle
