// The main button, its companion and the box under them (MainButton.h).
// Main thread only.
#include "MainButton.h"

#include <utility>

#include "ControlTags.h"
#include "Drawing.h"
#include "Images.h"
#include "IssueMarks.h"
#include "MainWindow.h"
#include "NotReadText.h"
#include "ScanItem.h"

namespace ostrelle {

namespace {

// The side-bar System Scan button's title colour.
QColor sideBarTitleColor() { return QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f); }

}  // namespace

// Needs is moved in whole, but its tree member is a reference, so the scan result tree it names
// must outlive this button.
MainButton::MainButton(Needs needs) : n_(std::move(needs)) {}

const QPixmap& MainButton::image(const std::string& name) const { return platform::imageInBundle(n_.bundle, name); }

void MainButton::setUp() {
    MainWindow& w = *n_.window;
    // The lambdas capture this, and receiver_ as the context object means Qt drops both
    // connections when the button goes; each call of setUp adds another pair of connections, so a
    // second call would handle every click twice.
    QObject::connect(&w.homeScreens(), &HomeScreens::mainButtonClicked, &receiver_,
                     [this] { hoverClicked(); });
    QObject::connect(&w.homeScreens(), &HomeScreens::linkClicked, &receiver_,
                     [this](QObject* control) { underlineClicked(controlTag(control)); });
}

// ---- clicks

void MainButton::hoverClicked() {
    MainWindow& w = *n_.window;
    HomeScreens& home = w.homeScreens();
    // The state lives in HomeScreens and setState writes it there; title() reads 0 as "Continue",
    // 1 as "Fix Errors" and 6 as "Continue" or "Run Optimizer".
    switch (home.mainButtonState()) {
    case 0:
    case 6:
        // Idle: after a scan with issues the result list is one click away;
        // otherwise (nothing found, or after a clean) a new scan starts.
        if (n_.scanFigures->scanIssuesFound() != 0 && home.isLinkShown()) {
            emit resultListAsked();
        } else {
            home.setLinkEnabled(true);
            emit scanAsked(Control::Button);
        }
        break;
    case 1:
        // Fix Errors: doCleaning asks for a clean only when something is marked.
        doCleaning();
        break;
    default:
        // A scan or a clean runs.
        break;
    }
}

void MainButton::underlineClicked(int tag) {
    // Only a tag of 10 is ignored while a stop is pending; other tags still go on to the link's
    // state.
    if (n_.scanFigures->scanStopAsked() && tag == 10) return;
    MainWindow& w = *n_.window;
    HomeScreens& home = w.homeScreens();
    // Link states 0 and 4 ask for a scan, 1 goes back to the result ring, 2 and 3 ask to skip the
    // scan or clean; others do nothing.
    switch (home.linkState()) {
    case 0:
    case 4:
        emit scanAsked(Control::Link);
        break;
    case 1:
        w.sideBar().setSystemScanTitle(
            titleInStyle(sideBarTitleColor(), QStringLiteral("                 Scan Complete"), 14));
        home.showScreen(HomeScreen::Ring);
        w.pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
        // setState refreshes the box's advice, so it now names the button by its state-6 title;
        // resetting the link to 0 makes its next click ask for a scan.
        setState(6);
        home.setLinkState(0);
        break;
    case 2:
        emit skipScanAsked();
        break;
    case 3:
        emit skipCleanAsked();
        break;
    default:
        break;
    }
}

void MainButton::doScanning() {
    // Only a running scan stops this; with direct connections the scanStartedByButton receivers
    // run before those of scanAsked.
    if (n_.scanFigures->scanRunning()) return;
    emit scanStartedByButton();
    emit scanAsked(Control::Button);
}

void MainButton::doCleaning() {
    // A zero count never asks for a clean; it raises the nothing-selected signal instead.
    if (itemsSelectedForCleaning() == 0)
        emit nothingSelectedForClean();
    else
        emit cleanAsked(Control::Button);
}

std::uint64_t MainButton::itemsSelectedForCleaning() const { return issuemarks::itemsSelectedForCleaning(n_.tree); }

// ---- the button's state and the box under it

void MainButton::setState(int state) {
    MainWindow& w = *n_.window;
    w.homeScreens().setMainButtonState(state);
    // Box::Other (the all-clear, or no box yet) keeps its fixed text; every other box has its
    // advice rebuilt so it names the new title, and an Empty box gets an empty advice.
    if (box_ != Box::Other) w.systemScanPage().setAdvice(advice());
}

QString MainButton::title() const {
    switch (n_.window->homeScreens().mainButtonState()) {
    case 0:
        return QStringLiteral("Continue");
    case 1:
        return QStringLiteral("Fix Errors");
    case 2:
        return QStringLiteral("We Are Scanning");
    case 3:
        return QStringLiteral("We Are Fixing");
    case 6:
        return n_.window->homeScreens().mainButtonContinuesAfterScan() ? QStringLiteral("Continue")
                                                                        : QStringLiteral("Run Optimizer");
    default:
        // States without a title, 4 and 5 among them, give an empty string.
        return {};
    }
}

QString MainButton::advice() const {
    if (box_ == Box::Empty) return {};
    QString said;
    if (box_ == Box::ScanSkipped)
        said = QStringLiteral("The scan was skipped before it found anything, so the state of your Mac is not known.");
    else if (box_ == Box::NotAllRead && issues_ == 0)
        said = QStringLiteral("%1 could not be read in full (%2), so the state of your Mac is not known.")
                   .arg(notRead_, notReadWhy_);
    else if (box_ == Box::NotAllRead)
        said = QStringLiteral("Our scan indicated that your Mac has unresolved issues, and %1 could not be read in "
                              "full.")
                   .arg(notRead_);
    else
        said = QStringLiteral("Our scan indicated that your Mac has unresolved issues.");
    const int state = n_.window->homeScreens().mainButtonState();
    // While a scan or a clean runs the button takes no click: nothing to name.
    if (state == 2 || state == 3) return said;
    // Example: a skipped scan in state 0 reads "... Click 'Continue' above to scan it again.";
    // NotAllRead with 3 issues in state 1 ends "Click 'Fix Errors' above to restore your Mac to
    // full health."
    const bool scanAgain = box_ == Box::ScanSkipped || (box_ == Box::NotAllRead && issues_ == 0);
    const QString action =
        scanAgain ? QStringLiteral("to scan it again") : QStringLiteral("to restore your Mac to full health");
    return said + QStringLiteral(" Click '%1' above %2.").arg(title(), action);
}

void MainButton::showIssuesFound(std::uint64_t issueCount) {
    MainWindow& w = *n_.window;
    // Stored first because advice() reads issues_ to pick its sentence.
    issues_ = issueCount;
    // Unread categories outrank the count: with any entry here the all-clear branch below is never
    // reached.
    const std::vector<engine::NotRead> unread = engine::categoriesNotRead(n_.tree);
    if (!unread.empty()) {
        // A store not read is never told as no issues: the line names the
        // categories, orange where it is all the box has to tell.
        box_ = Box::NotAllRead;
        notRead_ = notReadCategories(unread);
        // Only the first category's reason is kept; advice() shows it only when no issues were
        // found.
        notReadWhy_ = QString::fromStdString(unread.front().why);
        // Red with issues; without, a dark orange that reads on the white.
        const QColor colour = issueCount != 0 ? QColor(173, 35, 30) : QColor(178, 84, 0);
        w.systemScanPage().showIssueSummary(
            QStringLiteral("Issues Detected: %1, Not All Read: %2").arg(qulonglong(issueCount)).arg(notRead_), colour,
            image(issueCount != 0 ? "55x55.png" : "info.png"), issueCount != 0);
        // Called only after box_, issues_ and notRead_ are set, since advice() reads all three.
        w.systemScanPage().setAdvice(advice());
        return;
    }
    if (issueCount != 0) {
        w.systemScanPage().showIssueSummary(
            QString::asprintf("Issues Detected: %llu", static_cast<unsigned long long>(issueCount)),
            QColor(173, 35, 30), image("55x55.png"), true);
        box_ = Box::Issues;
        w.systemScanPage().setAdvice(advice());
    } else {
        // The all-clear sets its own text rather than advice(); setState leaves that text alone
        // because box_ is Other.
        box_ = Box::Other;
        w.systemScanPage().showIssueSummary(QStringLiteral("Issues Detected: 0"), QColor(88, 170, 56),
                                            image("check-mark2.png"), false);
        w.systemScanPage().setAdvice(QStringLiteral(
            "Congratulation! The latest scan shows your computer has no issues that need to be addressed. We "
            "recommend you scan your computer regularly to help keep your issues free."));
    }
}

void MainButton::clearBox() {
    // Resetting every field makes advice() return empty, so a later setState writes no advice
    // until the next result.
    box_ = Box::Empty;
    issues_ = 0;
    notRead_.clear();
    notReadWhy_.clear();
    n_.window->systemScanPage().clearIssueSummary();
}

void MainButton::showScanSkipped() {
    MainWindow& w = *n_.window;
    box_ = Box::ScanSkipped;
    std::optional<QColor> orange;
    // Without taOrange the colour stays empty and the summary is shown with no colour given.
    if (n_.taOrange) orange = n_.taOrange->foreground;
    w.systemScanPage().showIssueSummary(QStringLiteral("Scan Skipped"), orange, image("info.png"), false);
    // issues_ and notRead_ keep the last run's values, but the ScanSkipped branch of advice()
    // reads neither.
    w.systemScanPage().setAdvice(advice());
}

}  // namespace ostrelle
