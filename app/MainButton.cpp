// The main button and its underlined companion on the System Scan page: their
// clicks dispatch on the state the scan and the clean gave them; "Fix Errors"
// starts a clean only when a category with issues is selected.
#include <ctime>

#include "AppDelegate.h"
#include "ControlTags.h"
#include "HoverButton.h"
#include "IssueMarks.h"
#include "MainWindow.h"
#include "UnderlineButton.h"
#include <QTreeWidget>

namespace ostrelle {

namespace {

// The side-bar System Scan button's title colour.
QColor sideBarTitleColor() { return QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f); }

}  // namespace

void AppDelegate::buttonHoverMainClicked(QObject*) {
    MainWindow& w = *window_;
    switch (w.systemScanPage().buttonHoverMain->buttonState()) {
    case 0:
    case 6:
        // Idle: after a scan with issues the result list is one click away;
        // otherwise (nothing found, or after a clean) a new scan starts.
        if (controls::errorCount.load() != 0 && !w.systemScanPage().buttonUnderlineMain->isHidden()) {
            showResultTab(nullptr);
        } else {
            w.systemScanPage().buttonUnderlineMain->setEnabled(true);
            scan(w.systemScanPage().buttonHoverMain);
        }
        break;
    case 1:
        doCleaning(w.systemScanPage().buttonHoverMain);
        break;
    default:
        // A scan or a clean runs.
        break;
    }
}

void AppDelegate::buttonUnderlineMainClicked(QObject* sender) {
    if (abortScan.load() && controlTag(sender) == 10) return;
    MainWindow& w = *window_;
    switch (w.systemScanPage().buttonUnderlineMain->buttonState()) {
    case 0:
    case 4:
        scan(w.systemScanPage().buttonUnderlineMain);
        break;
    case 1:
        w.sideBar().buttonSystemScan->setAttributedTitle(
            setAttributes(sideBarTitleColor(), QStringLiteral("                 Scan Complete"), 14));
        w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Ring);
        w.pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
        setMainButtonState(6);
        w.systemScanPage().buttonUnderlineMain->setButtonState(0);
        break;
    case 2:
        showSkipPromptForScan(nullptr);
        break;
    case 3:
        showSkipPromptForClean();
        break;
    default:
        break;
    }
}

void AppDelegate::doScanning(QObject*) {
    if (scanRunning.load()) return;
    if (!alreadyLoaded) checkLoading();
    scan(window_->systemScanPage().buttonHoverMain);
}

void AppDelegate::doCleaning(QObject*) {
    if (itemsSelectedForCleaning() == 0)
        showViewNothingSelectedForClean();
    else
        clean(window_->systemScanPage().buttonHoverMain);
}

std::uint64_t AppDelegate::itemsSelectedForCleaning() const {
    return issuemarks::itemsSelectedForCleaning(arrayScanResults);
}

void AppDelegate::showResultTab(QObject*) {
    MainWindow& w = *window_;
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Outline);
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::CleanResult);
    reloadIssueOutlineRows();
    w.systemScanPage().buttonUnderlineMain->setButtonState(1);
    setMainButtonState(1);
    w.sideBar().buttonSystemScan->setAttributedTitle(
        setAttributes(sideBarTitleColor(), QStringLiteral("                 Scan Results"), 14));
    clickedcontinue = "1";
}

QString AppDelegate::curentDate() const {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Clock::now());
    std::tm local{};
    tzset();
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y", &local);
    return QStringLiteral("%1 %2:%3")
        .arg(QString::fromLatin1(text))
        .arg(local.tm_hour)
        .arg(local.tm_min, 2, 10, QLatin1Char('0'));
}

void AppDelegate::deleteAppJunk(QObject*) {}

// clean() is the clean driver's (CleanDriver.cpp).

}  // namespace ostrelle
