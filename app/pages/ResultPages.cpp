/*
 * Builds the scan result and clean result pages as plain widgets at fixed frames on a page 812
 * points wide, registers each with the main page stack under its Page key, and keeps a pointer to
 * each control in the page's public fields.
 */
#include "ResultPages.h"

#include <QTreeWidget>

#include "MainWindowBuilding.h"
#include "ViewTopBar.h"

namespace ostrelle {

void ScanResultPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* issues = new QWidget;
    // The stack becomes the page's parent through addPage; view_ only remembers it for view().
    view_ = issues;
    pages.addPage(Page::ScanResult, issues);
    topBarScanResult = new controls::ViewTopBar(issues);
    // The two top bars stack: the header bar fills the first 40 points, the ATF bar the next 30,
    // so the content below starts under 70.
    topBarScanResult->setGeometry(0, 0, 812, 40);
    textFieldScanResultHeader = makeLabel(topBarScanResult, QRect(20, 8, 500, 24));
    topBarScanResultATF = new controls::ViewTopBar(issues);
    topBarScanResultATF->setGeometry(0, 40, 812, 30);
    textFieldScanResultATFHeader = makeLabel(topBarScanResultATF, QRect(20, 5, 400, 20));
    textFieldErrorCount = makeLabel(issues, QRect(20, 80, 400, 22));
    outlineViewIssuesDetails = new QTreeWidget(issues);
    outlineViewIssuesDetails->setGeometry(20, 108, 772, 262);
    outlineViewIssuesDetails->setHeaderLabels({QStringLiteral("Issue"), QStringLiteral("Mark")});
    textFieldIssuesDescription = makeLabel(issues, QRect(20, 374, 772, 28));
    textFieldIssuesDescription->setWordWrap(true);
    // Three 180-wide buttons across the content at x 20, 316 and 612, the last ending at 792,
    // flush with the outline's right edge (20 + 772).
    mainScanButton = makeButton(issues, QRect(20, 410, 180, 32), Qt::white);
    mainZeroScanButton = makeButton(issues, QRect(316, 410, 180, 32), kButtonBlue);
    mainFixButton = makeButton(issues, QRect(612, 410, 180, 32), kButtonGreen);
}

void CleanResultPage::build(MainPageTabView& pages) {
    using namespace windowbuilding;
    auto* cleaned = new QWidget;
    view_ = cleaned;
    pages.addPage(Page::CleanResult, cleaned);
    topBarCleanResult = new controls::ViewTopBar(cleaned);
    topBarCleanResult->setGeometry(0, 0, 812, 40);
    textFieldCleanResultHeader = makeLabel(topBarCleanResult, QRect(20, 8, 500, 24));
    textCleanAnim = makeLabel(cleaned, QRect(20, 200, 772, 24), Qt::AlignCenter);
    buttonStartOver = makeButton(cleaned, QRect(316, 400, 180, 32), kButtonBlue);
}

}  // namespace ostrelle
