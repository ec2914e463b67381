// The results part (Results.h): the System Scan page's states, status words,
// counts and the clean's starting overlay. Main thread only.
#include "Results.h"

#include <QFontMetricsF>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <utility>

#include "Bundle.h"
#include "Calendar.h"
#include "Clock.h"
#include "ColouredText.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "JESCircularProgressView.h"
#include "MainWindow.h"
#include "Presets.h"
#include "SizeText.h"
#include "Threads.h"
#include "UnderlineButton.h"
#include "ViewImageViewRiskMeter.h"
#include "ViewTopBar.h"
#include "ViewTransparent.h"

namespace ostrelle {

namespace {

const char* const kExplanation =
    "Ostrelle has found all the errors that are affecting your Mac, as listed on the left side. It\u2019s "
    "recommended to select all the errors and repair them, however you can also select and clean as per "
    "your preference.";

QColor deviceRgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// The side-bar title colour of the selected page.
const QColor kSideBarSelected = QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f);

// A style given by pointer; none until window set-up.
const TextAttributes& styleOf(const TextAttributes* attributes) {
    static const TextAttributes none;
    return attributes ? *attributes : none;
}

}  // namespace

Results::Results(Needs needs)
    : n_(std::move(needs)),
      outline_(IssueOutline::Needs{.window = n_.window, .tree = n_.tree, .image = n_.image}),
      mainButton_(MainButton::Needs{.window = n_.window,
                                    .tree = n_.tree,
                                    .image = n_.image,
                                    .taOrange = n_.taOrange,
                                    .issuesFound = n_.issuesFound,
                                    .scanStopAsked = n_.scanStopAsked,
                                    .scanRunning = n_.scanRunning,
                                    .scan = n_.scan,
                                    .clean = n_.clean,
                                    .showResultTab = [this] { showResultTab(); },
                                    .showSkipPromptForScan = n_.showSkipPromptForScan,
                                    .showSkipPromptForClean = n_.showSkipPromptForClean,
                                    .showNothingSelectedForClean = n_.showNothingSelectedForClean,
                                    .usageReportSent = n_.usageReportSent,
                                    .checkLoading = n_.checkLoading,
                                    .setAttributes = n_.setAttributes}) {}

Results::~Results() = default;

// ---- status words

// Which attribute set a status word is shown in.
const TextAttributes& Results::statusAttributes(const QString& word) const {
    static const QStringList blue = {QStringLiteral("To Be Scanned"), QStringLiteral("Scanning"),
                                     QStringLiteral("To Be Cleaned"), QStringLiteral("Cleaning")};
    static const QStringList green = {QStringLiteral("0"), QStringLiteral("Cleaned"),
                                      QStringLiteral("No Errors/Issues")};
    if (blue.contains(word)) return styleOf(n_.taBlue);
    // A category a stop cut short reads "N Cleaned": what it fixed before it
    // was stopped, orange as an interrupted step.
    if (word == QStringLiteral("Skipped") || (word.endsWith(QStringLiteral(" Cleaned")) && word.front().isDigit()))
        return styleOf(n_.taOrange);
    if (green.contains(word)) return styleOf(n_.taGreen);
    return styleOf(n_.taRed);
}

void Results::showStatusWord(QLabel* field, const QString& word) const {
    if (!field) return;
    const TextAttributes& attributes = statusAttributes(word);
    // Attribute sets are made at window set-up; before that the field stays.
    if (!attributes.foreground) return;
    controls::setTextColor(field, *attributes.foreground);
    field->setFont(attributes.font);
    field->setTextFormat(Qt::PlainText);
    field->setText(word);
}

void Results::setTextFieldJunkFiles(const QString& text) {
    showStatusWord(n_.window->systemScanPage().textFieldCountJunkFiles, text);
}
void Results::setTextFieldInternetIssues(const QString& text) {
    showStatusWord(n_.window->systemScanPage().textFieldCountInternetIssues, text);
}
void Results::setTextFieldPCHistory(const QString& text) {
    showStatusWord(n_.window->systemScanPage().textFieldCountPCHistory, text);
}
void Results::setTextFieldTrashFiles(const QString& text) {
    showStatusWord(n_.window->systemScanPage().textFieldCountTrashFiles, text);
}
void Results::setTextFieldAppJunk1(const QString& text) {
    showStatusWord(n_.window->homeScreens().textFieldAppJunk, text);
}
void Results::setTextFieldBinaryCutter1(const QString& text) {
    showStatusWord(n_.window->homeScreens().textFieldBinaryCutter, text);
}

// ---- rows of a run

void Results::showRow(int row, const QString& image, const QString& text) {
    MainWindow& w = *n_.window;
    struct Row {
        void (Results::*setText)(const QString&);
        QLabel* icon;
    };
    const Row rows[] = {
        {&Results::setTextFieldJunkFiles, w.systemScanPage().imageViewJunkFiles},
        {&Results::setTextFieldInternetIssues, w.systemScanPage().imageViewInternetIssues},
        {&Results::setTextFieldTrashFiles, w.systemScanPage().imageViewTrashFiles},
        {&Results::setTextFieldAppJunk1, w.homeScreens().imageViewAppJunk},
        {&Results::setTextFieldBinaryCutter1, w.homeScreens().imageViewBinaryCutter},
    };
    if (row < 0 || row >= int(std::size(rows))) return;
    if (!image.isEmpty() && rows[row].icon) rows[row].icon->setPixmap(n_.image(image.toStdString()));
    (this->*rows[row].setText)(text);
}

void Results::showEveryRowSkipped() {
    MainWindow& w = *n_.window;
    for (QLabel* icon : {w.systemScanPage().imageViewJunkFiles, w.systemScanPage().imageViewInternetIssues,
                         w.systemScanPage().imageViewPCHistory, w.systemScanPage().imageViewTrashFiles,
                         w.homeScreens().imageViewAppJunk, w.homeScreens().imageViewBinaryCutter})
        if (icon) icon->setPixmap(n_.image(drivers::kImageInfo));
    const QString skipped = QStringLiteral("Skipped");
    setTextFieldJunkFiles(skipped);
    setTextFieldInternetIssues(skipped);
    setTextFieldPCHistory(skipped);
    setTextFieldTrashFiles(skipped);
    setTextFieldAppJunk1(skipped);
    setTextFieldBinaryCutter1(skipped);
    w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
}

void Results::showProgressPath(const std::optional<std::string>& path) {
    if (path) n_.window->systemScanPage().progressTextParth->setText(QString::fromStdString(*path));
}

// ---- page states

void Results::resetRows(const QString& word) {
    MainWindow& w = *n_.window;
    setTextFieldJunkFiles(word);
    setTextFieldInternetIssues(word);
    setTextFieldPCHistory(word);
    setTextFieldTrashFiles(word);
    setTextFieldAppJunk1(word);
    setTextFieldBinaryCutter1(word);
    const QPixmap& pause = n_.image("pause.png");
    for (QLabel* icon : {w.systemScanPage().imageViewJunkFiles, w.systemScanPage().imageViewInternetIssues, w.systemScanPage().imageViewPCHistory,
                         w.systemScanPage().imageViewTrashFiles, w.homeScreens().imageViewAppJunk, w.homeScreens().imageViewBinaryCutter})
        icon->setPixmap(pause);
}

void Results::setUIELementsForScanning() {
    MainWindow& w = *n_.window;
    n_.setScheduleCleanRunning(true);
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Result);
    mainButton_.setState(2);
    w.systemScanPage().buttonUnderlineMain->setButtonState(2);
    w.homeScreens().layOutResultBesideRing();
    w.systemScanPage().textScanProcess->show();
    w.systemScanPage().textPercentages->show();
    // The clean result hides the companion; its "Skip" and, after the scan,
    // the way to the results need it back.
    w.systemScanPage().buttonUnderlineMain->setEnabled(true);
    w.systemScanPage().buttonUnderlineMain->show();
    w.homeScreens().textFieldErorrsFoundOrFixedTitle->setText(QStringLiteral("Errors/Issues Found"));
    w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
    controls::setTextColor(w.scanResultPage().textFieldErrorCount, deviceRgb(0.7216, 0.0157, 0.0157));
    resetRows(QStringLiteral("To Be Scanned"));
    n_.playScanVideo();
}

void Results::setUIElementsAfterScanning() {
    MainWindow& w = *n_.window;
    w.systemScanPage().buttonHoverMain->setAfterScanning(true, n_.issuesFound());
    autoScanRunning_.store(false);
    if (!n_.scheduledRun()) n_.setScheduleCleanRunning(false);
    const bool skipped = n_.scanStopAsked();
    if (skipped) {
        n_.setScanStatus("0");
        n_.checkLoading();
        n_.setScheduleCleanRunning(false);
    } else {
        n_.setScanStatus("1");
    }
    n_.removeProcessRunningDialog();
    n_.removeSkipPromptForScan();
    n_.removeSkipPromptForClean();

    const std::uint64_t issues = n_.issuesFound();
    const TextAttributes &big = styleOf(n_.ta16), &red = styleOf(n_.taRed), &blue = styleOf(n_.taBlue);
    const QString count = QString::number(qulonglong(issues));
    w.homeScreens().layOutResultBesideRing();
    w.homeScreens().imageViewScanResultIcon->setPixmap(n_.image("desc warning.png"));
    // A scan stopped part-way shows what it found so far, but not as a whole scan.
    w.scanResultPage().textFieldScanResultHeader->setText(skipped ? QStringLiteral("Scanning Interrupted")
                                                 : QStringLiteral("Scanning Completed"));
    const QString summary =
        QStringLiteral("%1 Errors/Issues have been found, Click \"Continue\" to start fixing.").arg(count);
    const qsizetype have = summary.indexOf(QStringLiteral("have"));
    setColouredText(w.homeScreens().textFieldScanResult,
                    {{summary.left(have), red.foreground}, {summary.mid(have), blue.foreground}}, big.font,
                    big.alignment);
    setColouredText(w.homeScreens().textFieldScanResultATF, {{QStringLiteral("%1 Errors/Issues Found.").arg(count), red.foreground}},
                    big.font, big.alignment);
    for (QLabel* cleaned : {w.homeScreens().textFieldActivatedCleanedSizeFixed, w.homeScreens().textFieldActivatedCleanedSizeFixedFollowField,
                            w.homeScreens().textFieldActivatedCleanedErrorsFixed, w.homeScreens().textFieldActivatedCleanedErrorsFixedFollowField})
        cleaned->hide();

    mainButton_.setState(6);
    w.systemScanPage().buttonUnderlineMain->setButtonState(0);
    w.scanResultPage().textFieldErrorCount->setText(count);
    // The path the scan looked at last is no news once it has ended.
    w.systemScanPage().progressTextParth->clear();
    w.scanResultPage().textFieldIssuesDescription->setText(QString::fromUtf8(kExplanation));

    // Side bar: the scan's outcome under the System Scan button.
    w.sideBar().setSystemScanTitle(
        n_.setAttributes(kSideBarSelected, QStringLiteral("                 Scan Complete"), 14));
    setSideBarCounts(issues);

    w.homeScreens().tabScanAndResult->selectTabViewItemWithIdentifier(ResultArea::Result);
    n_.setProgress(0);

    if (n_.takeLoginItemLaunch()) {
        const bool minimize = [this] {
            if (!n_.presets) return false;
            const auto found = n_.presets->dictGeneral.find("Minimize On Login");
            return found != n_.presets->dictGeneral.end() && found->second.toBool();
        }();
        if (!minimize) n_.showMainWindow();
    }
    n_.setTag("lastScanDate", platform::Clock::dateDescription(platform::Clock::now()));
}

void Results::setUIElementsAfterScanningNothingFound() {
    MainWindow& w = *n_.window;
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    w.systemScanPage().buttonHoverMain->setAfterScanning(true, n_.issuesFound());
    autoScanRunning_.store(false);
    if (!n_.scheduledRun()) n_.setScheduleCleanRunning(false);
    const bool skipped = n_.scanStopAsked();
    if (skipped) n_.setScheduleCleanRunning(false);
    n_.removeProcessRunningDialog();
    n_.removeSkipPromptForScan();
    n_.removeSkipPromptForClean();
    // The scan is over: the main button offers the next run and the companion
    // a new scan, as after any other ending (left in their scanning states,
    // the one would ignore every click and the other offer to skip a scan
    // that no longer runs).
    mainButton_.setState(6);
    w.systemScanPage().buttonUnderlineMain->setButtonState(0);
    w.systemScanPage().progressTextParth->clear();
    w.homeScreens().layOutResultBesideRing();
    // Nothing of an earlier scan stays on the page: a scan that ran to its
    // end found no issue; one stopped before it found anything found out
    // nothing, which is no all-clear either.
    if (skipped) {
        w.sideBar().clearScanCounts();
        mainButton_.showScanSkipped();
    } else {
        setSideBarCounts(0);
    }
    n_.setProgress(0);
    // The ring's figure is a run's progress: with the run over and nothing
    // to show for it, it says nothing (as before the first scan) rather
    // than a bare "0 %".
    w.systemScanPage().textScanProcess->hide();
    w.systemScanPage().textPercentages->hide();
    n_.setTag("lastScanDate", platform::Clock::dateDescription(platform::Clock::now()));
}

void Results::showScanEnd(const RunOutcome& outcome) {
    if (QLabel* text = n_.window->systemScanPage().mainLastScanText)
        text->setText(QStringLiteral("Last Scan: %1").arg(curentDate()));
    if (outcome.issues == 0) {
        // A scan stopped before it found anything says nothing about the Mac:
        // the summary of the last whole scan stays rather than an all-clear.
        if (!outcome.stopped) mainButton_.showIssuesFound(0);
        setUIElementsAfterScanningNothingFound();
    } else {
        mainButton_.showIssuesFound(outcome.issues);
        setUIElementsAfterScanning();
    }
    outline_.reflectMarks();
    outline_.reloadRows();
    n_.setProgress(0);
}

void Results::setUIELementsForCleaning() {
    MainWindow& w = *n_.window;
    w.systemScanPage().buttonHoverMain->setAfterScanning(false, n_.issuesFound());
    n_.setScheduleCleanRunning(true);
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Result);
    // What the scan said (complete, click "Continue") no longer holds: the
    // side bar names its page again and the result area waits for the clean
    // box, which comes once running browsers have been dealt with.
    w.sideBar().setSystemScanTitle(
        n_.setAttributes(kSideBarSelected, QStringLiteral("                 System Scan"), 14));
    w.homeScreens().imageViewScanResultIcon->clear();
    w.scanResultPage().textFieldScanResultHeader->setText(QStringLiteral("Preparing for clean..."));
    w.homeScreens().textFieldScanResult->clear();
    w.homeScreens().textFieldScanResultATF->clear();
    w.homeScreens().textCleanStep->setText(QStringLiteral("Preparing for clean..."));
    mainButton_.setState(3);
    w.systemScanPage().buttonUnderlineMain->setButtonState(3);
    w.homeScreens().layOutResultBesideRing();
    w.homeScreens().textFieldErorrsFoundOrFixedTitle->setText(QStringLiteral("Errors/Issues Fixed"));
    w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
    controls::setTextColor(w.scanResultPage().textFieldErrorCount, deviceRgb(0.0941, 0.5294, 0.0235));
    resetRows(QStringLiteral("To Be Cleaned"));
    n_.playCleanVideo();
}

void Results::setUIElementsAfterCleaning() {
    MainWindow& w = *n_.window;
    w.systemScanPage().buttonHoverMain->setAfterScanning(false, n_.issuesFound());
    n_.setScheduleCleanRunning(false);
    n_.removeProcessRunningDialog();
    n_.removeSkipPromptForScan();
    n_.removeSkipPromptForClean();

    w.pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Ring);

    const TextAttributes &big = styleOf(n_.ta16), &red = styleOf(n_.taRed), &blue = styleOf(n_.taBlue),
                         &green = styleOf(n_.taGreen);
    const QString congratulations = QStringLiteral("Congratulations! Errors have been fixed now.");
    const std::uint64_t remaining = n_.errorsRemaining();
    if (remaining != 0) {
        // Issues are left, whether the clean was stopped, something was not
        // selected or could not be removed: the summary says what is left,
        // never that the errors have been fixed (what was fixed is shown by
        // the cleaned size and count below it).
        const bool interrupted = n_.cleanStopAsked();
        w.scanResultPage().topBarScanResult->setFillColor(deviceRgb(0.0118, 0.3725, 0.5608));
        w.scanResultPage().textFieldScanResultHeader->setText(interrupted ? QStringLiteral("Cleaning Interrupted")
                                                         : QStringLiteral("Cleaning Completed"));
        w.homeScreens().imageViewScanResultIcon->setPixmap(n_.image(n_.errorCountFixed() != 0 && !interrupted
                                                             ? "desc completed.png"
                                                             : "desc error.png"));
        const QString summary = QStringLiteral("It is recommended to Repair %1 Errors/Issues.")
                                    .arg(QString::number(qulonglong(remaining)));
        const qsizetype cut = summary.indexOf(QStringLiteral("Repair")) + 6;
        setColouredText(w.homeScreens().textFieldScanResult,
                        {{summary.left(cut), blue.foreground}, {summary.mid(cut), red.foreground}}, big.font,
                        big.alignment);
    } else {
        w.scanResultPage().topBarScanResult->setFillColor(green.foreground.value_or(deviceRgb(0.1804, 0.549, 0.1608)));
        w.homeScreens().imageViewScanResultIcon->setPixmap(n_.image("desc completed.png"));
        w.scanResultPage().textFieldScanResultHeader->setText(QStringLiteral("Cleaning Completed"));
        setColouredText(w.homeScreens().textFieldScanResult, {{congratulations, green.foreground}}, big.font, big.alignment);
    }
    w.homeScreens().textFieldScanResultATF->clear();
    w.homeScreens().layOutCleanResult();
    w.homeScreens().textFieldScanResult->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    mainButton_.setState(6);
    w.systemScanPage().buttonUnderlineMain->setButtonState(0);
    w.systemScanPage().buttonUnderlineMain->hide();
    w.systemScanPage().progressTextParth->clear();
    w.systemScanPage().buttonUnderlineMain->setEnabled(false);

    // The cleaned size and count beside the risk scale, one above the
    // other; each value as wide as its text plus 5, its label 5 points right
    // of it.
    const QRect scale = w.homeScreens().imageViewRiskMeter->geometry();
    const int valuesLeft = scale.x() + scale.width() + 12;
    // Each line as tall as its 28-point value, the label beside it on the
    // same middle.
    const auto line = [&](QLabel* value, QLabel* follow, int top) {
        value->setGeometry(valuesLeft, top, value->width(), 40);
        follow->setGeometry(follow->x(), top, follow->width(), 40);
    };
    line(w.homeScreens().textFieldActivatedCleanedSizeFixed, w.homeScreens().textFieldActivatedCleanedSizeFixedFollowField, scale.y() + 10);
    line(w.homeScreens().textFieldActivatedCleanedErrorsFixed, w.homeScreens().textFieldActivatedCleanedErrorsFixedFollowField, scale.y() + 52);
    // A value takes 28 points where it fits with its label in the room right
    // of the scale, and as much less as it needs where not ("1023.99 GB").
    const int room = w.homeScreens().tabScanAndResult->width() - valuesLeft;
    auto place = [room](QLabel* value, QLabel* follow, const QString& text) {
        QFont valueFont = controls::systemFont(28);
        for (int points = 27; points >= 14 && controls::textWidth(text, valueFont) + 11 + follow->width() > room;
             --points)
            valueFont = controls::systemFont(points);
        QRect frame = value->geometry();
        frame.setWidth(int(std::lround(controls::textWidth(text, valueFont) + 5)));
        value->setGeometry(frame);
        QRect label = follow->geometry();
        label.moveLeft(frame.x() + frame.width() + 5);
        follow->setGeometry(label);
        value->setFont(valueFont);
        value->setText(text);
        value->show();
        follow->show();
    };
    place(w.homeScreens().textFieldActivatedCleanedSizeFixed, w.homeScreens().textFieldActivatedCleanedSizeFixedFollowField,
          QString::fromStdString(engine::getFormattedStringForSize(n_.sizeCountFixed())));
    place(w.homeScreens().textFieldActivatedCleanedErrorsFixed, w.homeScreens().textFieldActivatedCleanedErrorsFixedFollowField,
          QString::number(qulonglong(n_.errorCountFixed())));

    setSideBarCounts(remaining);

    n_.setProgress(0);
    std::weak_ptr<bool> alive = alive_;
    platform::dispatchAsyncMain([this, alive] {
        if (!alive.expired()) outline_.reflectMarks();
    });
    n_.checkLoading();
}

void Results::showCleanInitializingAnimation() {
    MainWindow& w = *n_.window;
    if (qobject_cast<controls::ViewTransparent*>(w.homeScreens().viewInitAnimBordered->parentWidget())) return;
    auto* overlay =
        new controls::ViewTransparent(QRect(0, 0, MainWindow::kContentWidth, MainWindow::kContentHeight), &w);
    overlay->raise();
    overlay->show();
    const QRect frame = w.homeScreens().viewInitAnimBordered->geometry();
    w.homeScreens().viewInitAnimBordered->setParent(overlay);
    w.homeScreens().viewInitAnimBordered->setGeometry(frame);
    w.homeScreens().viewInitAnimBordered->show();
    // The overlay takes every click meant for the page, but the clean's
    // "Cancel" under the main button must still reach its prompt: the link
    // lies on the overlay, at its place in the window, until the clean ends.
    controls::UnderlineButton* cancel = w.systemScanPage().buttonUnderlineMain;
    if (QWidget* home = cancel->parentWidget(); home && home != overlay) {
        cancelLinkHome_ = home;
        cancelLinkFrame_ = cancel->geometry();
        const bool hidden = cancel->isHidden();
        const QPoint where = home->mapTo(&w, cancelLinkFrame_.topLeft());
        cancel->setParent(overlay);
        cancel->setGeometry(QRect(where, cancelLinkFrame_.size()));
        cancel->setHidden(hidden);
        cancel->raise();
    }
    n_.startInitAnimation();
}

void Results::stopCleanInitializingAnimation() {
    MainWindow& w = *n_.window;
    auto* overlay = qobject_cast<controls::ViewTransparent*>(w.homeScreens().viewInitAnimBordered->parentWidget());
    if (!overlay) return;
    const QRect frame = w.homeScreens().viewInitAnimBordered->geometry();
    w.homeScreens().viewInitAnimBordered->hide();
    w.homeScreens().viewInitAnimBordered->setParent(&w);
    w.homeScreens().viewInitAnimBordered->setGeometry(frame);
    // The "Cancel" link goes back under the main button.
    controls::UnderlineButton* cancel = w.systemScanPage().buttonUnderlineMain;
    if (cancel->parentWidget() == overlay && cancelLinkHome_) {
        const bool hidden = cancel->isHidden();
        cancel->setParent(cancelLinkHome_);
        cancel->setGeometry(cancelLinkFrame_);
        cancel->setHidden(hidden);
        cancel->raise();
    }
    overlay->postRemovedNotification();
    delete overlay;
    n_.stopInitAnimation();
}

void Results::setSideBarCounts(std::uint64_t issuesLeft) {
    MainWindow& w = *n_.window;
    std::uint64_t junk = 0;
    if (!n_.tree.empty())
        if (const platform::PlistValue* found = n_.tree.front().find(engine::scanitem::kCount))
            junk = std::uint64_t(found->toInt());
    junk = std::min(junk, issuesLeft);
    w.sideBar().showScanCounts(issuesLeft - junk, junk);
}

void Results::showCleanStep(int root) {
    static const char* const names[] = {"Junk Files", "Internet Issues", "Trash Files", "Application Junk",
                                        "Binary Cutter"};
    constexpr int count = int(std::size(names));
    if (root < 0 || root >= count) return;
    n_.window->homeScreens().textCleanStep->setText(
        QStringLiteral("Step %1 of %2: %3").arg(root + 1).arg(count).arg(QString::fromLatin1(names[root])));
}

void Results::showResultTab() {
    MainWindow& w = *n_.window;
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Outline);
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::CleanResult);
    outline_.reloadRows();
    w.systemScanPage().buttonUnderlineMain->setButtonState(1);
    mainButton_.setState(1);
    w.sideBar().setSystemScanTitle(
        n_.setAttributes(kSideBarSelected, QStringLiteral("                 Scan Results"), 14));
    n_.continueClicked();
}

// ---- helpers

QString Results::curentDate() const {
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

std::optional<std::string> Results::appVersion() const {
    const std::optional<platform::PlistValue> info =
        platform::plistFromFile(n_.bundlePath() / "Contents" / "Info.plist");
    if (!info) return std::nullopt;
    const platform::PlistValue* version = info->find("CFBundleShortVersionString");
    if (!version || !version->isString()) return std::nullopt;
    return version->toString();
}

std::int64_t Results::daysBetweenDate(const std::optional<QDateTime>& from, const QDateTime& to) {
    if (!from || !from->isValid()) return 1000;
    const auto moment = [](const QDateTime& t) {
        return platform::SystemTime(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
    };
    return platform::daysBetweenDates(moment(*from), moment(to));
}

// ---- set-up

void Results::setUpResultScreensAndMainButtons() {
    MainWindow& w = *n_.window;
    w.homeScreens().imageViewRiskMeter->setPixmap(n_.image("Risk Meter.png"));
    mainButton_.setUp();
    for (QLabel* title : {w.homeScreens().textFieldErorrsFoundOrFixedTitle, w.scanResultPage().textFieldScanResultHeader})
        title->setFont(controls::systemFont(14, true));
    controls::setTextColor(w.scanResultPage().textFieldScanResultHeader, controls::grayColor());
    w.scanResultPage().textFieldErrorCount->setFont(controls::systemFont(28, true));
    for (QLabel* follow :
         {w.homeScreens().textFieldActivatedCleanedSizeFixedFollowField, w.homeScreens().textFieldActivatedCleanedErrorsFixedFollowField})
        follow->setFont(controls::systemFont(14));
    for (QLabel* cleaned : {w.homeScreens().textFieldActivatedCleanedSizeFixed, w.homeScreens().textFieldActivatedCleanedSizeFixedFollowField,
                            w.homeScreens().textFieldActivatedCleanedErrorsFixed, w.homeScreens().textFieldActivatedCleanedErrorsFixedFollowField})
        cleaned->hide();
    outline_.reflectMarks();
}

void Results::setUpIssueOutlineAndResultScreens() {
    outline_.setUp();
    setUpResultScreensAndMainButtons();
}

}  // namespace ostrelle
