// The main button, its companion and the box under them (MainButton.h).
// Main thread only.
#include "MainButton.h"

#include <QAbstractButton>
#include <utility>

#include "ControlTags.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "IssueMarks.h"
#include "MainWindow.h"
#include "UnderlineButton.h"

namespace ostrelle {

namespace {

// The side-bar System Scan button's title colour.
QColor sideBarTitleColor() { return QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f); }

}  // namespace

MainButton::MainButton(Needs needs) : n_(std::move(needs)) {}

void MainButton::setUp() {
    MainWindow& w = *n_.window;
    QObject::connect(w.systemScanPage().buttonHoverMain, &QAbstractButton::clicked, &receiver_,
                     [this, b = w.systemScanPage().buttonHoverMain] { hoverClicked(b); });
    QObject::connect(w.systemScanPage().buttonUnderlineMain, &QAbstractButton::clicked, &receiver_,
                     [this, b = w.systemScanPage().buttonUnderlineMain] { underlineClicked(b); });
}

// ---- clicks

void MainButton::hoverClicked(QObject*) {
    MainWindow& w = *n_.window;
    switch (w.systemScanPage().buttonHoverMain->buttonState()) {
    case 0:
    case 6:
        // Idle: after a scan with issues the result list is one click away;
        // otherwise (nothing found, or after a clean) a new scan starts.
        if (n_.issuesFound() != 0 && !w.systemScanPage().buttonUnderlineMain->isHidden()) {
            n_.showResultTab();
        } else {
            w.systemScanPage().buttonUnderlineMain->setEnabled(true);
            n_.scan(w.systemScanPage().buttonHoverMain);
        }
        break;
    case 1:
        doCleaning();
        break;
    default:
        // A scan or a clean runs.
        break;
    }
}

void MainButton::underlineClicked(QObject* sender) {
    if (n_.scanStopAsked() && controlTag(sender) == 10) return;
    MainWindow& w = *n_.window;
    switch (w.systemScanPage().buttonUnderlineMain->buttonState()) {
    case 0:
    case 4:
        n_.scan(w.systemScanPage().buttonUnderlineMain);
        break;
    case 1:
        w.sideBar().setSystemScanTitle(
            n_.setAttributes(sideBarTitleColor(), QStringLiteral("                 Scan Complete"), 14));
        w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Ring);
        w.pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
        setState(6);
        w.systemScanPage().buttonUnderlineMain->setButtonState(0);
        break;
    case 2:
        n_.showSkipPromptForScan();
        break;
    case 3:
        n_.showSkipPromptForClean();
        break;
    default:
        break;
    }
}

void MainButton::doScanning() {
    if (n_.scanRunning()) return;
    if (!n_.usageReportSent()) n_.checkLoading();
    n_.scan(n_.window->systemScanPage().buttonHoverMain);
}

void MainButton::doCleaning() {
    if (itemsSelectedForCleaning() == 0)
        n_.showNothingSelectedForClean();
    else
        n_.clean(n_.window->systemScanPage().buttonHoverMain);
}

std::uint64_t MainButton::itemsSelectedForCleaning() const { return issuemarks::itemsSelectedForCleaning(n_.tree); }

// ---- the button's state and the box under it

void MainButton::setState(int state) {
    MainWindow& w = *n_.window;
    w.systemScanPage().buttonHoverMain->setButtonState(state);
    if (box_ != Box::Other) w.systemScanPage().mainErrDescText->setText(advice());
}

QString MainButton::title() const {
    switch (n_.window->systemScanPage().buttonHoverMain->buttonState()) {
    case 0:
        return QStringLiteral("Continue");
    case 1:
        return QStringLiteral("Fix Errors");
    case 2:
        return QStringLiteral("We Are Scanning");
    case 3:
        return QStringLiteral("We Are Fixing");
    case 6:
        return n_.window->systemScanPage().buttonHoverMain->continuesAfterScan() ? QStringLiteral("Continue")
                                                                : QStringLiteral("Run Optimizer");
    default:
        return {};
    }
}

QString MainButton::advice() const {
    const QString said = box_ == Box::ScanSkipped
                             ? QStringLiteral("The scan was skipped before it found anything, so the state of your "
                                              "Mac is not known.")
                             : QStringLiteral("Our scan indicated that your Mac has unresolved issues.");
    const int state = n_.window->systemScanPage().buttonHoverMain->buttonState();
    // While a scan or a clean runs the button takes no click: nothing to name.
    if (state == 2 || state == 3) return said;
    const QString action = box_ == Box::ScanSkipped ? QStringLiteral("to scan it again")
                                                    : QStringLiteral("to restore your Mac to full health");
    return said + QStringLiteral(" Click '%1' above %2.").arg(title(), action);
}

void MainButton::showIssuesFound(std::uint64_t issueCount) {
    MainWindow& w = *n_.window;
    if (issueCount != 0) {
        w.systemScanPage().mainIssuesDetailText->setText(
            QString::asprintf("Issues Detected: %llu", static_cast<unsigned long long>(issueCount)));
        controls::setTextColor(w.systemScanPage().mainIssuesDetailText, QColor(173, 35, 30));
        w.systemScanPage().mainImage->setPixmap(n_.image("55x55.png"));
        w.systemScanPage().mainSomeIssueBox->setHidden(false);
        box_ = Box::Issues;
        w.systemScanPage().mainErrDescText->setText(advice());
    } else {
        box_ = Box::Other;
        w.systemScanPage().mainIssuesDetailText->setText(QStringLiteral("Issues Detected: 0"));
        controls::setTextColor(w.systemScanPage().mainIssuesDetailText, QColor(88, 170, 56));
        w.systemScanPage().mainImage->setPixmap(n_.image("check-mark2.png"));
        w.systemScanPage().mainSomeIssueBox->setHidden(true);
        w.systemScanPage().mainErrDescText->setText(QStringLiteral(
            "Congratulation! The latest scan shows your computer has no issues that need to be addressed. We "
            "recommend you scan your computer regularly to help keep your issues free."));
    }
}

void MainButton::showScanSkipped() {
    MainWindow& w = *n_.window;
    box_ = Box::ScanSkipped;
    w.systemScanPage().mainIssuesDetailText->setText(QStringLiteral("Scan Skipped"));
    if (n_.taOrange && n_.taOrange->foreground)
        controls::setTextColor(w.systemScanPage().mainIssuesDetailText, *n_.taOrange->foreground);
    w.systemScanPage().mainImage->setPixmap(n_.image("info.png"));
    w.systemScanPage().mainSomeIssueBox->setHidden(true);
    w.systemScanPage().mainErrDescText->setText(advice());
}

}  // namespace ostrelle
