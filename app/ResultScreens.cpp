// The System Scan page's four states - scanning, after a scan, cleaning,
// after a clean - with the status word of each category row, the issue
// counter, the result header and summary, and the overlay shown while a
// clean starts. Main thread only; the scan and clean threads reach these
// through calls performed on the main thread.
#include <QFontMetricsF>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "AppDelegate.h"
#include "Bundle.h"
#include "Calendar.h"
#include "ColouredText.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "JESCircularProgressView.h"
#include "MainWindow.h"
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

// Which attribute set a status word is shown in.
const TextAttributes& statusAttributes(const AppDelegate& controller, const QString& word) {
    static const QStringList blue = {QStringLiteral("To Be Scanned"), QStringLiteral("Scanning"),
                                     QStringLiteral("To Be Cleaned"), QStringLiteral("Cleaning")};
    static const QStringList green = {QStringLiteral("0"), QStringLiteral("Cleaned"),
                                      QStringLiteral("No Errors/Issues")};
    if (blue.contains(word)) return controller.taBlue;
    // A category a stop cut short reads "N Cleaned": what it fixed before it
    // was stopped, orange as an interrupted step.
    if (word == QStringLiteral("Skipped") || (word.endsWith(QStringLiteral(" Cleaned")) && word.front().isDigit()))
        return controller.taOrange;
    if (green.contains(word)) return controller.taGreen;
    return controller.taRed;
}

void showStatusWord(const AppDelegate& controller, QLabel* field, const QString& word) {
    if (!field) return;
    const TextAttributes& attributes = statusAttributes(controller, word);
    // Attribute sets are made at window set-up; before that the field stays.
    if (!attributes.foreground) return;
    controls::setTextColor(field, *attributes.foreground);
    field->setFont(attributes.font);
    field->setTextFormat(Qt::PlainText);
    field->setText(word);
}

}  // namespace

// ---- status words

void AppDelegate::setTextFieldJunkFiles(const QString& text) {
    showStatusWord(*this, window_->systemScanPage().textFieldCountJunkFiles, text);
}
void AppDelegate::setTextFieldInternetIssues(const QString& text) {
    showStatusWord(*this, window_->systemScanPage().textFieldCountInternetIssues, text);
}
void AppDelegate::setTextFieldPCHistory(const QString& text) {
    showStatusWord(*this, window_->systemScanPage().textFieldCountPCHistory, text);
}
void AppDelegate::setTextFieldTrashFiles(const QString& text) {
    showStatusWord(*this, window_->systemScanPage().textFieldCountTrashFiles, text);
}
void AppDelegate::setTextFieldAppJunk1(const QString& text) {
    showStatusWord(*this, window_->homeScreens().textFieldAppJunk, text);
}
void AppDelegate::setTextFieldBinaryCutter1(const QString& text) {
    showStatusWord(*this, window_->homeScreens().textFieldBinaryCutter, text);
}

// ---- page states

namespace {

// All six rows: the same word and the waiting icon.
void resetRows(AppDelegate& controller, const QString& word) {
    MainWindow& w = *controller.window();
    controller.setTextFieldJunkFiles(word);
    controller.setTextFieldInternetIssues(word);
    controller.setTextFieldPCHistory(word);
    controller.setTextFieldTrashFiles(word);
    controller.setTextFieldAppJunk1(word);
    controller.setTextFieldBinaryCutter1(word);
    const QPixmap& pause = controller.bundleImage("pause.png");
    for (QLabel* icon : {w.systemScanPage().imageViewJunkFiles, w.systemScanPage().imageViewInternetIssues, w.systemScanPage().imageViewPCHistory,
                         w.systemScanPage().imageViewTrashFiles, w.homeScreens().imageViewAppJunk, w.homeScreens().imageViewBinaryCutter})
        icon->setPixmap(pause);
}

}  // namespace

void AppDelegate::setUIELementsForScanning() {
    MainWindow& w = *window_;
    setScheduleCleanRunning(true);
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::ScanResult);
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Result);
    setMainButtonState(2);
    w.systemScanPage().buttonUnderlineMain->setButtonState(2);
    w.homeScreens().layOutResultBesideRing();
    w.systemScanPage().textScanProcess->show();
    // The clean result hides the companion; its "Skip" and, after the scan,
    // the way to the results need it back.
    w.systemScanPage().buttonUnderlineMain->setEnabled(true);
    w.systemScanPage().buttonUnderlineMain->show();
    w.homeScreens().textFieldErorrsFoundOrFixedTitle->setText(QStringLiteral("Errors/Issues Found"));
    w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
    controls::setTextColor(w.scanResultPage().textFieldErrorCount, deviceRgb(0.7216, 0.0157, 0.0157));
    resetRows(*this, QStringLiteral("To Be Scanned"));
    playScanVideo();
}

void AppDelegate::setUIElementsAfterScanning() {
    MainWindow& w = *window_;
    controls::mainHoverButtonStateIsAfterScanning.store(true);
    autoScanRunning.store(false);
    if (!scheduledScanAndCleanRunning.load()) setScheduleCleanRunning(false);
    const bool skipped = abortScan.load();
    if (skipped) {
        scanstatus = "0";
        checkLoading();
        scheduledScanAndCleanRunning.store(false);
        setScheduleCleanRunning(false);
    } else {
        scanstatus = "1";
    }
    abortScan.store(false);
    scanRunning.store(false);
    removeProcessRunningDialog();
    removeSkipPromptForScan();
    removeSkipPromptForClean();

    const std::uint64_t issues = controls::errorCount.load();
    const QString count = QString::number(qulonglong(issues));
    w.homeScreens().layOutResultBesideRing();
    w.homeScreens().imageViewScanResultIcon->setPixmap(bundleImage("desc warning.png"));
    // A scan stopped part-way shows what it found so far, but not as a whole scan.
    w.scanResultPage().textFieldScanResultHeader->setText(skipped ? QStringLiteral("Scanning Interrupted")
                                                 : QStringLiteral("Scanning Completed"));
    const QString summary =
        QStringLiteral("%1 Errors/Issues have been found, Click \"Continue\" to start fixing.").arg(count);
    const qsizetype have = summary.indexOf(QStringLiteral("have"));
    setColouredText(w.homeScreens().textFieldScanResult,
                    {{summary.left(have), taRed.foreground}, {summary.mid(have), taBlue.foreground}}, ta16.font,
                    ta16.alignment);
    setColouredText(w.homeScreens().textFieldScanResultATF, {{QStringLiteral("%1 Errors/Issues Found.").arg(count), taRed.foreground}},
                    ta16.font, ta16.alignment);
    for (QLabel* cleaned : {w.homeScreens().textFieldActivatedCleanedSizeFixed, w.homeScreens().textFieldActivatedCleanedSizeFixedFollowField,
                            w.homeScreens().textFieldActivatedCleanedErrorsFixed, w.homeScreens().textFieldActivatedCleanedErrorsFixedFollowField})
        cleaned->hide();

    setMainButtonState(6);
    w.systemScanPage().buttonUnderlineMain->setButtonState(0);
    w.scanResultPage().textFieldErrorCount->setText(count);
    // The path the scan looked at last is no news once it has ended.
    w.systemScanPage().progressTextParth->clear();
    w.scanResultPage().textFieldIssuesDescription->setText(QString::fromUtf8(kExplanation));

    // Side bar: the scan's outcome under the System Scan button.
    w.sideBar().buttonSystemScan->setAttributedTitle(
        setAttributes(kSideBarSelected, QStringLiteral("                 Scan Complete"), 14));
    setSideBarCounts(issues);

    w.homeScreens().tabScanAndResult->selectTabViewItemWithIdentifier(ResultArea::Result);
    setProgressAnimated(0);

    if (launchedAsLoginItem.exchange(false)) {
        const auto minimize = presets.dictGeneral.find("Minimize On Login");
        if (minimize == presets.dictGeneral.end() || !minimize->second.toBool()) showQuandrel(nullptr);
    }
    if (tagStore) tagStore->SetValueForTag("lastScanDate", platform::Clock::dateDescription(platform::Clock::now()));
}

void AppDelegate::setUIElementsAfterScanningNothingFound() {
    MainWindow& w = *window_;
    w.pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    controls::mainHoverButtonStateIsAfterScanning.store(true);
    autoScanRunning.store(false);
    if (!scheduledScanAndCleanRunning.load()) setScheduleCleanRunning(false);
    const bool skipped = abortScan.load();
    if (skipped) {
        scheduledScanAndCleanRunning.store(false);
        setScheduleCleanRunning(false);
    }
    abortScan.store(false);
    scanRunning.store(false);
    optimizeAsWell.store(false);
    removeProcessRunningDialog();
    removeSkipPromptForScan();
    removeSkipPromptForClean();
    // The scan is over: the main button offers the next run and the companion
    // a new scan, as after any other ending (left in their scanning states,
    // the one would ignore every click and the other offer to skip a scan
    // that no longer runs).
    setMainButtonState(6);
    w.systemScanPage().buttonUnderlineMain->setButtonState(0);
    w.systemScanPage().progressTextParth->clear();
    w.homeScreens().layOutResultBesideRing();
    // Nothing of an earlier scan stays on the page: a scan that ran to its
    // end found no issue; one stopped before it found anything found out
    // nothing, which is no all-clear either.
    if (skipped) {
        w.sideBar().textErrorScan->clear();
        w.sideBar().textJunkScan->clear();
        showMainBoxScanSkipped();
    } else {
        setSideBarCounts(0);
    }
    setProgressAnimated(0);
    if (tagStore) tagStore->SetValueForTag("lastScanDate", platform::Clock::dateDescription(platform::Clock::now()));
}

void AppDelegate::setUIELementsForCleaning() {
    MainWindow& w = *window_;
    controls::mainHoverButtonStateIsAfterScanning.store(false);
    setScheduleCleanRunning(true);
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Result);
    // What the scan said (complete, click "Continue") no longer holds: the
    // side bar names its page again and the result area waits for the clean
    // box, which comes once running browsers have been dealt with.
    w.sideBar().buttonSystemScan->setAttributedTitle(
        setAttributes(kSideBarSelected, QStringLiteral("                 System Scan"), 14));
    w.homeScreens().imageViewScanResultIcon->clear();
    w.scanResultPage().textFieldScanResultHeader->setText(QStringLiteral("Preparing for clean..."));
    w.homeScreens().textFieldScanResult->clear();
    w.homeScreens().textFieldScanResultATF->clear();
    w.homeScreens().textCleanStep->setText(QStringLiteral("Preparing for clean..."));
    setMainButtonState(3);
    w.systemScanPage().buttonUnderlineMain->setButtonState(3);
    w.homeScreens().layOutResultBesideRing();
    w.homeScreens().textFieldErorrsFoundOrFixedTitle->setText(QStringLiteral("Errors/Issues Fixed"));
    w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
    controls::setTextColor(w.scanResultPage().textFieldErrorCount, deviceRgb(0.0941, 0.5294, 0.0235));
    resetRows(*this, QStringLiteral("To Be Cleaned"));
    playCleanVideo();
}

void AppDelegate::setUIElementsAfterCleaning() {
    MainWindow& w = *window_;
    controls::mainHoverButtonStateIsAfterScanning.store(false);
    scheduledScanAndCleanRunning.store(false);
    optimizeAsWell.store(false);
    setScheduleCleanRunning(false);
    removeProcessRunningDialog();
    removeSkipPromptForScan();
    removeSkipPromptForClean();

    w.pageTabView()->selectTabViewItemWithIdentifier(Page::SystemScan);
    w.homeScreens().tabViewHomeScreen->selectTabViewItemWithIdentifier(HomeScreen::Ring);

    const QString congratulations = QStringLiteral("Congratulations! Errors have been fixed now.");
    const std::uint64_t remaining = errorsRemaining.load();
    if (remaining != 0) {
        // Issues are left, whether the clean was stopped, something was not
        // selected or could not be removed: the summary says what is left,
        // never that the errors have been fixed (what was fixed is shown by
        // the cleaned size and count below it).
        const bool interrupted = abortCleaning.load();
        w.scanResultPage().topBarScanResult->setFillColor(deviceRgb(0.0118, 0.3725, 0.5608));
        w.scanResultPage().textFieldScanResultHeader->setText(interrupted ? QStringLiteral("Cleaning Interrupted")
                                                         : QStringLiteral("Cleaning Completed"));
        w.homeScreens().imageViewScanResultIcon->setPixmap(bundleImage(errorCountFixed.load() != 0 && !interrupted
                                                             ? "desc completed.png"
                                                             : "desc error.png"));
        const QString summary = QStringLiteral("It is recommended to Repair %1 Errors/Issues.")
                                    .arg(QString::number(qulonglong(remaining)));
        const qsizetype cut = summary.indexOf(QStringLiteral("Repair")) + 6;
        setColouredText(w.homeScreens().textFieldScanResult,
                        {{summary.left(cut), taBlue.foreground}, {summary.mid(cut), taRed.foreground}}, ta16.font,
                        ta16.alignment);
    } else {
        w.scanResultPage().topBarScanResult->setFillColor(taGreen.foreground.value_or(deviceRgb(0.1804, 0.549, 0.1608)));
        w.homeScreens().imageViewScanResultIcon->setPixmap(bundleImage("desc completed.png"));
        w.scanResultPage().textFieldScanResultHeader->setText(QStringLiteral("Cleaning Completed"));
        setColouredText(w.homeScreens().textFieldScanResult, {{congratulations, taGreen.foreground}}, ta16.font, ta16.alignment);
    }
    w.homeScreens().textFieldScanResultATF->clear();
    w.homeScreens().layOutCleanResult();
    w.homeScreens().textFieldScanResult->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    setMainButtonState(6);
    w.systemScanPage().buttonUnderlineMain->setButtonState(0);
    w.systemScanPage().buttonUnderlineMain->hide();
    w.systemScanPage().progressTextParth->clear();
    w.systemScanPage().buttonUnderlineMain->setEnabled(false);

    // The cleaned size and count beside the risk scale, one above the
    // other; each value as wide as its text at 28 points plus 5, its label 5
    // points right of it.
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
    const QFont valueFont = controls::systemFont(28);
    auto place = [&valueFont](QLabel* value, QLabel* follow, const QString& text) {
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
          QString::fromStdString(engine::getFormattedStringForSize(sizeCountFixed.load())));
    place(w.homeScreens().textFieldActivatedCleanedErrorsFixed, w.homeScreens().textFieldActivatedCleanedErrorsFixedFollowField,
          QString::number(qulonglong(errorCountFixed.load())));

    setSideBarCounts(remaining);

    abortCleaning.store(false);
    cleanRunning.store(false);
    setProgressAnimated(0);
    std::weak_ptr<bool> alive = alive_;
    platform::dispatchAsyncMain([this, alive] {
        if (!alive.expired()) reflectMarkStatusInOutlineViewIssueDetails();
    });
    checkLoading();
}

void AppDelegate::showCleanInitializingAnimation() {
    MainWindow& w = *window_;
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
    startAnimatingInitAnim();
}

void AppDelegate::stopCleanInitializingAnimation() {
    MainWindow& w = *window_;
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
    stopAnimatingInitAnim();
}

void AppDelegate::setSideBarCounts(std::uint64_t issuesLeft) {
    MainWindow& w = *window_;
    std::uint64_t junk = 0;
    if (!arrayScanResults.empty())
        if (const platform::PlistValue* found = arrayScanResults.front().find(engine::scanitem::kCount))
            junk = std::uint64_t(found->toInt());
    junk = std::min(junk, issuesLeft);
    setCountLine(w.sideBar().textErrorScan, QStringLiteral("%1 New Issues Found &"), issuesLeft - junk);
    setCountLine(w.sideBar().textJunkScan, QStringLiteral("%1 Junk Files to Clean"), junk);
}

// ---- the main button and the box under it

void AppDelegate::setMainButtonState(int state) {
    MainWindow& w = *window_;
    w.systemScanPage().buttonHoverMain->setButtonState(state);
    if (mainBox_ != MainBox::Other) w.systemScanPage().mainErrDescText->setText(mainBoxAdvice());
}

QString AppDelegate::mainButtonTitle() const {
    switch (window_->systemScanPage().buttonHoverMain->buttonState()) {
    case 0:
        return QStringLiteral("Continue");
    case 1:
        return QStringLiteral("Fix Errors");
    case 2:
        return QStringLiteral("We Are Scanning");
    case 3:
        return QStringLiteral("We Are Fixing");
    case 6:
        return controls::errorCount.load() != 0 && controls::mainHoverButtonStateIsAfterScanning.load()
                   ? QStringLiteral("Continue")
                   : QStringLiteral("Run Optimizer");
    default:
        return {};
    }
}

QString AppDelegate::mainBoxAdvice() const {
    const QString said = mainBox_ == MainBox::ScanSkipped
                             ? QStringLiteral("The scan was skipped before it found anything, so the state of your "
                                              "Mac is not known.")
                             : QStringLiteral("Our scan indicated that your Mac has unresolved issues.");
    const int state = window_->systemScanPage().buttonHoverMain->buttonState();
    // While a scan or a clean runs the button takes no click: nothing to name.
    if (state == 2 || state == 3) return said;
    const QString action = mainBox_ == MainBox::ScanSkipped ? QStringLiteral("to scan it again")
                                                             : QStringLiteral("to restore your Mac to full health");
    return said + QStringLiteral(" Click '%1' above %2.").arg(mainButtonTitle(), action);
}

void AppDelegate::showMainBoxScanSkipped() {
    MainWindow& w = *window_;
    mainBox_ = MainBox::ScanSkipped;
    w.systemScanPage().mainIssuesDetailText->setText(QStringLiteral("Scan Skipped"));
    if (taOrange.foreground) controls::setTextColor(w.systemScanPage().mainIssuesDetailText, *taOrange.foreground);
    w.systemScanPage().mainImage->setPixmap(bundleImage("info.png"));
    w.systemScanPage().mainSomeIssueBox->setHidden(true);
    w.systemScanPage().mainErrDescText->setText(mainBoxAdvice());
}

void AppDelegate::showCleanStep(int root) {
    static const char* const names[] = {"Junk Files", "Internet Issues", "Trash Files", "Application Junk",
                                        "Binary Cutter"};
    constexpr int count = int(std::size(names));
    if (root < 0 || root >= count) return;
    window_->homeScreens().textCleanStep->setText(
        QStringLiteral("Step %1 of %2: %3").arg(root + 1).arg(count).arg(QString::fromLatin1(names[root])));
}

// ---- helpers

std::optional<std::string> AppDelegate::appVersion() const {
    const std::optional<platform::PlistValue> info =
        platform::plistFromFile(mainBundlePath_ / "Contents" / "Info.plist");
    if (!info) return std::nullopt;
    const platform::PlistValue* version = info->find("CFBundleShortVersionString");
    if (!version || !version->isString()) return std::nullopt;
    return version->toString();
}

std::int64_t AppDelegate::daysBetweenDate(const std::optional<QDateTime>& from, const QDateTime& to) {
    if (!from || !from->isValid()) return 1000;
    const auto moment = [](const QDateTime& t) {
        return platform::SystemTime(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
    };
    return platform::daysBetweenDates(moment(*from), moment(to));
}

// ---- set-up

void AppDelegate::setUpResultScreensAndMainButtons() {
    MainWindow& w = *window_;
    w.homeScreens().imageViewRiskMeter->setPixmap(bundleImage("Risk Meter.png"));
    QObject::connect(w.systemScanPage().buttonHoverMain, &QAbstractButton::clicked,
                     [this, b = w.systemScanPage().buttonHoverMain] { buttonHoverMainClicked(b); });
    QObject::connect(w.systemScanPage().buttonUnderlineMain, &QAbstractButton::clicked,
                     [this, b = w.systemScanPage().buttonUnderlineMain] { buttonUnderlineMainClicked(b); });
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
    reflectMarkStatusInOutlineViewIssueDetails();
}

}  // namespace ostrelle
