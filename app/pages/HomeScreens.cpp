#include "HomeScreens.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QScrollArea>
#include <QTreeWidget>
#include <optional>
#include <vector>

#include "HoverButton.h"
#include "JESCircularProgressView.h"
#include "MainWindowBuilding.h"
#include "ResultPages.h"
#include "SideBar.h"
#include "SystemScanPage.h"
#include "TitledButton.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"
#include "ViewBackground.h"
#include "ViewBordered.h"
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

void HomeScreens::build(const Needs& needs) {
    needs_ = needs;
    QWidget* window = needs.window;
    MainPageTabView* tabViewIssues = needs.pages;
    SystemScanPage& scan = *needs.scan;
    ScanResultPage& issuesPage = *needs.issues;
    CleanResultPage& cleanedPage = *needs.cleaned;
    QWidget* rows = scan.view();
    QWidget* issues = issuesPage.view();
    QWidget* cleaned = cleanedPage.view();
    for (QWidget* old : {rows, issues, cleaned}) tabViewIssues->removeWidget(old);
    // What is left on the two old result pages (their unused buttons and
    // headers) stays hidden with them.
    issues->hide();
    cleaned->hide();

    auto* home = new QWidget;
    view_ = home;
    for (Page page : {Page::SystemScan, Page::ScanResult, Page::CleanResult}) tabViewIssues->addPage(page, home);

    viewBackgroundWhiteHomeTab = new controls::ViewBackgroundWhite(home);
    viewBackgroundWhiteHomeTab->setGeometry(0, 0, 812, 451);
    viewBackgroundWhiteHomeTab->lower();
    tabViewHomeScreen = new TabView<HomeScreen>(home);
    tabViewHomeScreen->setGeometry(0, 0, 812, 451);
    tabViewHomeScreen->addPage(HomeScreen::Ring, rows);
    tabViewHomeScreen->addPage(HomeScreen::Result, rows);

    // The main buttons and the progress text lie over every home screen.
    for (QWidget* top : std::initializer_list<QWidget*>{scan.buttonHoverMain, scan.buttonUnderlineMain,
                                                         scan.buttonFullSpecs, scan.buttonCancelScan,
                                                         scan.buttonContinue, scan.buttonFixIssues,
                                                         scan.progressTextParth}) {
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
    QLabel* images[] = {scan.imageViewJunkFiles, scan.imageViewInternetIssues, scan.imageViewTrashFiles,
                        imageViewAppJunk, imageViewBinaryCutter};
    QLabel* words[] = {scan.textFieldCountJunkFiles, scan.textFieldCountInternetIssues, scan.textFieldCountTrashFiles,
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
    scan.imageViewPCHistory->hide();
    scan.textFieldCountPCHistory->hide();

    // The issue counter beside the video.
    textFieldErorrsFoundOrFixedTitle = makeLabel(rows, QRect(572, 256, 220, 18), Qt::AlignCenter);
    moveInto(issuesPage.textFieldErrorCount, rows, QRect(572, 276, 220, 34));
    issuesPage.textFieldErrorCount->setAlignment(Qt::AlignCenter);

    // Ring or result in the middle.
    tabScanAndResult = new TabView<ResultArea>(rows);
    tabScanAndResult->setGeometry(246, 96, 320, 162);
    auto* ring = new QWidget;
    tabScanAndResult->addPage(ResultArea::Ring, ring);
    moveInto(scan.circularIndicator1, ring, QRect(85, 4, 150, 150));
    moveInto(scan.textScanProcess, ring, QRect(100, 59, 80, 40));
    // The figure is a run's progress: before the first scan it says nothing.
    scan.textScanProcess->hide();
    moveInto(scan.textPercentages, ring, QRect(180, 67, 40, 30));
    auto* result = new QWidget;
    tabScanAndResult->addPage(ResultArea::Result, result);
    // The result header bar is the old full-width page's: it carries no text
    // here (the header lies on the box's white) and a bar paints its fixed
    // near-black grey whatever colour the clean gives it, so a strip of it
    // across the box top read as a black sliver. It stays, hidden, for the
    // colour the clean records on it.
    moveInto(issuesPage.topBarScanResult, result, QRect(0, 0, 320, 6));
    issuesPage.topBarScanResult->hide();
    imageViewScanResultIcon = makeLabel(result, QRect(), Qt::AlignCenter);
    moveInto(issuesPage.textFieldScanResultHeader, result, QRect());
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
    tabScanAndResult->selectTabViewItemWithIdentifier(ResultArea::Ring);

    // The issue outline with its help text and totals.
    auto* outline = new QWidget;
    tabViewHomeScreen->addPage(HomeScreen::Outline, outline);
    moveInto(issuesPage.outlineViewIssuesDetails, outline, QRect(20, 10, 772, 240));
    issuesPage.outlineViewIssuesDetails->header()->setStretchLastSection(false);
    issuesPage.outlineViewIssuesDetails->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    issuesPage.outlineViewIssuesDetails->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    issuesPage.outlineViewIssuesDetails->header()->resizeSection(1, 60);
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
    issuesPage.textFieldIssuesDescription->setWordWrap(true);
    issuesPage.textFieldIssuesDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    explanation->setWidget(issuesPage.textFieldIssuesDescription);
    issuesPage.textFieldIssuesDescription->setAutoFillBackground(false);

    tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Ring);

    // The initialising animation of a running clean; it lies on an overlay
    // only while shown. It covers the ring-or-result area whole (what a scan
    // left there says nothing about the clean) and is opaque, with the
    // please-wait frames over its title and the clean's status text and
    // progress bar under it.
    viewInitAnimBordered = new controls::ViewBorderedInitializingAnim(window);
    viewInitAnimBordered->hide();
    viewInitAnimBordered->setAutoFillBackground(true);
    {
        QPalette boxPalette = viewInitAnimBordered->palette();
        boxPalette.setColor(QPalette::Window, Qt::white);
        viewInitAnimBordered->setPalette(boxPalette);
    }
    const QRect resultArea(tabScanAndResult->mapTo(window, QPoint(0, 0)), tabScanAndResult->size());
    viewInitAnimBordered->setGeometry(resultArea);
    const int boxWidth = resultArea.width();
    // Its title names the step the clean is on.
    textCleanStep = makeLabel(viewInitAnimBordered, QRect(10, 52, boxWidth - 20, 22), Qt::AlignCenter);
    textCleanStep->setText(QStringLiteral("Preparing for clean..."));
    moveInto(cleanedPage.textCleanAnim, viewInitAnimBordered, QRect(10, 86, boxWidth - 20, 22));
    cleanedPage.textCleanAnim->setAlignment(Qt::AlignCenter);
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
// result. The issue counter goes too: the result shows the count fixed
// beside the risk scale.
std::vector<QWidget*> besideTheResult(const SystemScanPage& w, const ScanResultPage& issues,
                                      const HomeScreens& home) {
    return {w.topBarComputerInfo,       w.imageViewComputerIcon,      w.textFieldComputerName,
            w.textFieldComputerModel,   w.textFieldComputerCPUType,   w.textFieldComputerCPUCores,
            w.textFieldComputerRAMSize, w.textFieldComputerOSVersion, w.avPlayerView,
            home.textFieldErorrsFoundOrFixedTitle, issues.textFieldErrorCount};
}

}  // namespace

void HomeScreens::layOutResultBesideRing() {
    const bool afterClean = tabScanAndResult->geometry() == kCleanResult;
    tabScanAndResult->setGeometry(kResultBesideRing);
    imageViewScanResultIcon->setGeometry(0, 14, 40, 40);
    needs_.issues->textFieldScanResultHeader->setGeometry(46, 14, 274, 24);
    // Three lines for the summary: a five-digit count wraps it so.
    textFieldScanResult->setGeometry(0, 42, 320, 62);
    textFieldScanResultATF->setGeometry(0, 106, 320, 22);
    imageViewRiskMeter->hide();
    if (afterClean)
        for (QWidget* beside : besideTheResult(*needs_.scan, *needs_.issues, *this)) beside->show();
}

void HomeScreens::layOutCleanResult() {
    for (QWidget* beside : besideTheResult(*needs_.scan, *needs_.issues, *this)) beside->hide();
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
    needs_.issues->textFieldScanResultHeader->setGeometry(textLeft, 4, textWidth, 22);
    textFieldScanResult->setGeometry(textLeft, 28, textWidth, 24);
    textFieldScanResultATF->setGeometry(textLeft, 28, textWidth, 24);
    // The labels after the cleaned size and count take no more room than
    // their words: the values beside the scale have little.
    for (QLabel* follow : {textFieldActivatedCleanedSizeFixedFollowField, textFieldActivatedCleanedErrorsFixedFollowField})
        follow->resize(follow->sizeHint().width(), follow->height());
}

}  // namespace ostrelle
