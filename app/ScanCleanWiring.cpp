// The controller's side of the scan and the clean: the two parts' needs,
// filled with the controller's screens, animations, popups and deletion, and
// the few screens of the scan that belong to the main window.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "AppDelegate.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "MainWindow.h"
#include "Paths.h"
#include "RunningBrowsers.h"
#include "ScanTree.h"
#include "ViewBackground.h"
#include "Threads.h"

namespace ostrelle {

using platform::PlistValue;

namespace {

// The tag that says the user has had the program a few days: a scheduled
// scan then brings the main window forward instead of its popup.
constexpr const char* kTagAfter4Days = "after4Days";

// The five category rows of the scan page, in tree order: their status text
// and their picture.
struct CategoryRow {
    // Called on the controller through a pointer to member, as `(this->*r.setText)(text)` in each
    // part's setRow.
    void (AppDelegate::*setText)(const QString&);
    // A plain function pointer, which the captureless lambdas below convert to; it may return
    // null, and setRow then leaves the picture alone.
    QLabel* (*image)(const MainWindow&);
};
// Indexed directly by the row a need is given, so the entries keep the rows' order: Junk Files,
// Internet Issues, Trash Files, then the two whose pictures sit on the home screens rather than
// the scan page. Rows outside these five entries are ignored by setRow.
const CategoryRow kCategoryRows[] = {
    {&AppDelegate::setTextFieldJunkFiles, [](const MainWindow& w) { return w.systemScanPage().imageViewJunkFiles; }},
    {&AppDelegate::setTextFieldInternetIssues,
     [](const MainWindow& w) { return w.systemScanPage().imageViewInternetIssues; }},
    {&AppDelegate::setTextFieldTrashFiles, [](const MainWindow& w) { return w.systemScanPage().imageViewTrashFiles; }},
    {&AppDelegate::setTextFieldAppJunk1, [](const MainWindow& w) { return w.homeScreens().imageViewAppJunk; }},
    {&AppDelegate::setTextFieldBinaryCutter1, [](const MainWindow& w) { return w.homeScreens().imageViewBinaryCutter; }},
};

}  // namespace

// ---- teardown

void AppDelegate::endScanThreadForTeardown() {
    // The quit-browsers alert exists only once selfDismissAlert() has built it, so it is closed
    // only then; the scan's run is ended for teardown after it.
    if (selfDismissAlert_) selfDismissAlert_->closeSelfDismissWindow();
    scan_.endForTeardown();
}

// A forwarder, so the controller's callers need not name RunningBrowsers.
bool AppDelegate::checkForRunning(const std::string& bundleIdentifier) {
    return browsers::RunningBrowsers::checkForRunning(bundleIdentifier);
}

// Static, so the captureless browserRunning lambdas below can call it without `this`.
bool AppDelegate::scanBrowserRunning() { return browsers::RunningBrowsers::scanBrowserRunning(); }

// optimizeAsWell is cleared first, even when a scan or clean is under way and nothing else
// happens.
void AppDelegate::optimize(QObject* sender) {
    optimizeAsWell = false;
    if (scanRunning || cleanRunning) return;
    changeUI();
    navigation().setSelectedPage(0);
    window_->sideBar().heading->update();
    // The sender is passed on unchanged, so the scan's isSchedule need can still tell whether the
    // schedule asked for it.
    scan(sender);
}

// Each solution shows as present when any one of its bundle paths exists, and offers a download
// otherwise.
void AppDelegate::updateSolution() {
    MainWindow& w = *window_;
    // Stops at the first bundle found; with the error_code overload a path that cannot be checked
    // counts as absent rather than throwing.
    const auto installed = [](std::initializer_list<const char*> bundles) {
        for (const char* bundle : bundles) {
            std::error_code ec;
            if (std::filesystem::exists(platform::systemPath(bundle), ec)) return true;
        }
        return false;
    };
    // The leading spaces in the two titles pad them inside the button; the two states also differ
    // in font size (14 against 12).
    const auto show = [this](bool present, QLabel* text, TitledButton* button) {
        text->setText(present ? QStringLiteral("Present") : QStringLiteral("Not Present"));
        if (present)
            setAttributedTitle(button, setAttributes(Qt::white, QStringLiteral("          Open"), 14));
        else
            setAttributedTitle(button, setAttributes(Qt::white, QStringLiteral("    Download Now"), 12));
    };
    // Data recovery, then video repair.
    show(installed({"/Applications/Wendrift/Wendrift.app", "/Applications/Wendrift.app"}), w.systemScanPage().solution1Text,
         w.systemScanPage().solution1Button);
    show(installed({"/Applications/Kellabor.app", "/Applications/Kellabor/Kellabor.app"}), w.systemScanPage().solution2Text,
         w.systemScanPage().soloution2Button);
    checkfileOnSerwer();
}

// Built once, on first use, parented to the main window; its answer handler is set at that time
// only.
QuitBrowsersAlert& AppDelegate::selfDismissAlert() {
    if (!selfDismissAlert_) {
        selfDismissAlert_ = std::make_unique<QuitBrowsersAlert>(window_.get());
        QuitBrowsersAlert* alert = selfDismissAlert_.get();
        // The raw alert pointer stays valid while selfDismissAlert_ holds the alert.
        selfDismissAlert_->setAnswerHandler([this, alert](QuitBrowsersAlert::Answer answer) {
            // GoAhead quits every running browser and closes the alert, bringing the main window
            // forward before and after the close.
            if (answer == QuitBrowsersAlert::Answer::GoAhead) {
                browsers::RunningBrowsers::quitAll();
                bringMainWindowToFront();
                alert->closeSelfDismissWindow();
                bringMainWindowToFront();
            } else if (answer == QuitBrowsersAlert::Answer::Cancel) {
                // Cancel leaves the browsers running and sets skipInternetIssues instead; any
                // other answer changes nothing.
                skipInternetIssues = true;
            }
        });
    }
    return *selfDismissAlert_;
}

// The services one browser's cleaner calls, possibly off the main thread; deletion goes to the
// controller's own deleters.
browsers::CleanerServices AppDelegate::cleanerServices(browsers::CookieBrowser browser) {
    browsers::CleanerServices services;
    services.deleteFiles = [this](const std::vector<std::string>& paths) { deleteFiles(paths); };
    services.simpleDeleteFiles = [this](const std::vector<std::string>& paths) { simpleDeleteFiles(paths); };
    // The weak pointer lets a posted update see that the controller has gone and do nothing.
    std::weak_ptr<bool> alive = alive_;
    services.showPath = [this, alive](const std::string& path) {
        // A run under watch shows its latest path on the watch's timer.
        if (runWorker_->progress().watching()) {
            runWorker_->progress().progress().setText(path);
            return;
        }
        // Copied into a QString here, so the posted lambda owns its text rather than the caller's
        // reference.
        const QString text = QString::fromStdString(path);
        platform::dispatchAsyncMain([this, alive, text] {
            if (!alive.expired()) progressTextParth()->setText(text);
        });
    };
    // The keep list lives in the controller's cookie lists, on the main thread.
    services.allowedListContains = [this, browser](const std::string& domain) {
        // kept is a local written by reference, so the main-thread call must have finished before
        // it is returned; without cookie lists a domain is never kept.
        bool kept = false;
        platform::performOnMainThread([&] { kept = cookieLists && cookieLists->allowedListContains(browser, domain); },
                                      true);
        return kept;
    };
    // Does nothing when there are no cookie lists.
    services.refreshCookiesList = [this, browser] {
        platform::performOnMainThread(
            [this, browser] {
                if (cookieLists) cookieLists->refreshCookiesList(browser);
            },
            true);
    };
    return services;
}

// ---- the two parts' needs

Scan::Needs AppDelegate::scanNeeds() {
    // The scan's needs, each filled with a piece of the controller; the scan calls them at the
    // points of its run.
    Scan::Needs n;
    // The same tree the clean's needs point at, so a clean works on what the scan found.
    n.tree = &arrayScanResults;
    n.worker = runWorker_.get();
    n.cleaners = &cleaners_;

    n.cleanRunning = [this] { return clean_.running().load(); };
    // A request is the schedule's only when its sender is the schedule object itself; a null
    // sender never is.
    n.isSchedule = [this](const void* sender) { return sender && sender == static_cast<const void*>(schedule.get()); };
    n.callOffLoginScan = [this] {
        if (scanTimerAtLogin) scanTimerAtLogin->invalidate();
    };
    // Selects the ring tab when that tab view exists, marks System Scan in the side bar, and
    // builds the warnings only when there are none yet.
    n.openScanPage = [this] {
        MainWindow& w = *window_;
        if (w.homeScreens().tabScanAndResult) w.homeScreens().tabScanAndResult->selectTabViewItemWithIdentifier(ResultArea::Ring);
        setAttributedTitle(w.sideBar().buttonSystemScan,
                           setAttributes(QColor(17, 82, 126), QStringLiteral("                 System Scan"), 14));
        w.sideBar().buttonSystemScan->setBackgroundImage(bundleImage("System Scan 2.png"));
        w.systemScanPage().buttonHoverMain->setAfterScanning(false, errorCount.load());
        if (arrayWarnings.empty()) populateWarnings();
    };
    // The schedule's page opens through the same path as a click on the System Scan button, with
    // no sender.
    n.openScheduledRun = [this] { buttonSystemScanClicked(nullptr); };
    n.closePopupsForScheduledRun = [this] {
        // Popups close only when the notification preset's kAutoMStartedAndDone flag is set and
        // the window is visible.
        if (presetFlag(presets.dictNotification, kAutoMStartedAndDone) && window_->isVisible()) closeAllPopups();
    };
    // Both parts arm the same alert with the same kQuitAlertSeconds countdown.
    n.armQuitBrowsersAlert = [this] { selfDismissAlert().setTimeToDismiss(kQuitAlertSeconds); };
    n.showScanningPage = [this] { setUIELementsForScanning(); };
    // The view is reloaded between the clear and the refill, so it never shows rows of the
    // previous scan; the refill reads the browser leaf shapes and both automation presets, and
    // each preset it touches is flushed back through the callback.
    n.refillTree = [this] {
        arrayScanResults.clear();
        reloadOutlineViewIssueDetails();
        engine::populateArrayScanResults(arrayScanResults, browsers::browserLeafShapes(), presets.dictAutoM,
                                         presets.dictAutoMTemp,
                                         [this](const PlistValue& preset) { presets.flushPresetData(preset); });
    };

    n.autoQuitBrowsers = [this] { return presetFlag(presets.dictCookies, kAutoQuitBrowsers); };
    n.browserRunning = [] { return scanBrowserRunning(); };
    n.showQuitBrowsersAlert = [this] { selfDismissAlert().showSelfDismissWindow(); };
    n.quitBrowsersAlertShown = [this] { return selfDismissAlert().isShown(); };
    // Either part may be missing; a missing text or ring leaves that display as it was. The ring's
    // float is widened to double for the animation.
    n.showProgress = [this](const std::optional<std::string>& text, std::optional<float> ring) {
        if (text) progressTextParth()->setText(QString::fromStdString(*text));
        if (ring) setProgressAnimated(double(*ring));
    };
    // A null image keeps the row's picture while its text is still set; for example, row 2 with a
    // null image only changes the Trash Files text.
    n.setRow = [this](int row, const char* image, const QString& text) {
        if (row < 0 || row >= int(std::size(kCategoryRows))) return;
        const CategoryRow& r = kCategoryRows[row];
        if (image)
            if (QLabel* view = r.image(*window_)) view->setPixmap(bundleImage(image));
        (this->*r.setText)(text);
    };
    // Covers six pictures and texts, including PC History, which has no row in kCategoryRows;
    // missing views are skipped, and the issue count reads 0.
    n.showEveryRowSkipped = [this] {
        MainWindow& w = *window_;
        for (QLabel* view : {w.systemScanPage().imageViewJunkFiles, w.systemScanPage().imageViewInternetIssues, w.systemScanPage().imageViewPCHistory,
                             w.systemScanPage().imageViewTrashFiles, w.homeScreens().imageViewAppJunk, w.homeScreens().imageViewBinaryCutter})
            if (view) view->setPixmap(bundleImage(drivers::kImageInfo));
        const QString skipped = QStringLiteral("Skipped");
        setTextFieldJunkFiles(skipped);
        setTextFieldInternetIssues(skipped);
        setTextFieldPCHistory(skipped);
        setTextFieldTrashFiles(skipped);
        setTextFieldAppJunk1(skipped);
        setTextFieldBinaryCutter1(skipped);
        w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
    };
    n.showIssueCount = [this](const QString& count) { window_->scanResultPage().textFieldErrorCount->setText(count); };
    // The `reached` callback is handed to the row's animation; for a row not listed nothing starts
    // and `reached` is never called.
    n.startCategoryAnimation = [this](int row, std::function<void()> reached) {
        switch (row) {
        case engine::kJunkFilesRoot: startAnimatingJunkFilesIcon(std::move(reached)); break;
        case engine::kInternetIssuesRoot: startAnimatingInternetIssuesIcon(std::move(reached)); break;
        case engine::kTrashFilesRoot: startAnimatingTrashFilesIcon(std::move(reached)); break;
        case engine::kApplicationJunkRoot: startAnimatingAppJunkIcon(std::move(reached)); break;
        case engine::kBinaryCutterRoot: startAnimatingBinaryIcon(std::move(reached)); break;
        default: break;
        }
    };
    // There is no Binary Cutter case here; its animation ends through stopBinaryCutter and
    // stopIconFrames.
    n.stopCategoryAnimation = [this](int row) {
        switch (row) {
        case engine::kJunkFilesRoot: stopAnimatingJunkFilesIcon(); break;
        case engine::kInternetIssuesRoot: stopAnimatingInternetIssuesIcon(); break;
        case engine::kTrashFilesRoot: stopAnimatingTrashFilesIcon(); break;
        case engine::kApplicationJunkRoot: stopAnimatingAppJunkIcon(); break;
        default: break;
        }
    };
    n.stopIconFrames = [this] { stopAnimatingIconFrames(); };
    n.stopBinaryCutter = [this](std::function<void()> reached) { stopAnimatingBinaryCutter(std::move(reached)); };
    n.pauseVideo = [this] { pauseScanVideo(); };
    n.resumeVideo = [this] { resumeScanVideo(); };

    n.windowVisible = [this] { return window_->isVisible(); };
    // The count is written onto the popup before the popup is shown.
    n.showScanDonePopup = [this](std::uint64_t issues) {
        setIssueOnPopUp(QString::number(issues));
        showPopupScan(issues);
    };
    n.showLastScanDate = [this] {
        if (QLabel* text = window_->systemScanPage().mainLastScanText) text->setText(QStringLiteral("Last Scan: %1").arg(curentDate()));
    };
    n.showSummary = [this](std::uint64_t issues) { setUIMainWindow(issues); };
    n.showFoundPage = [this] { setUIElementsAfterScanning(); };
    n.showNothingFoundPage = [this] { setUIElementsAfterScanningNothingFound(); };
    n.reflectMarks = [this] {
        reflectMarkStatusInOutlineViewIssueDetails();
        reloadOutlineViewIssueDetails();
    };
    // Only the exact tag value "YES" brings the main window forward; otherwise, or without a tag
    // store, the corner popup shows the count with its check button cleared.
    n.endScheduledRun = [this](std::uint64_t issues) {
        if (tagStore && tagStore->GetValueForTag(kTagAfter4Days) == "YES") {
            window_->show();
            window_->raise();
            window_->activateWindow();
        } else {
            window_->cornerPopups().bramwickLabel->setText(QStringLiteral("Ostrelle conducted a scheduled scan and"));
            setIssueOnPopUp(QString::number(issues));
            window_->cornerPopups().bramwickCheckButton->setChecked(false);
            showBramwickPopUp();
        }
    };
    // The clean is asked for with the controller as its sender.
    n.startClean = [this] { clean(this); };
    n.resetProgressRing = [this] { setProgressAnimated(0.0); };
    // false tells the automation end that a scan, not a clean, has ended; the clean's needs pass
    // true.
    n.runEnded = [this] { automationRunEnded(false); };
    return n;
}

// The clean's needs: besides the controller's screens, pointers into the scan's live state, so the
// clean reads the scan's running, skip, schedule and issue figures as they change.
Clean::Needs AppDelegate::cleanNeeds() {
    Clean::Needs n;
    n.tree = &arrayScanResults;
    n.worker = runWorker_.get();
    n.cleaners = &cleaners_;
    n.abortCleaning = &deletion_.abortCleaning();
    n.scanRunning = &scan_.running();
    n.skipInternetIssues = &scan_.skipInternetIssues();
    n.scheduledRun = &scan_.scheduledRun();
    n.issuesFound = &scan_.issuesFound();

    n.deleteFiles = [this](const std::vector<std::string>& paths) { deleteFiles(paths); };
    n.simpleDeleteFiles = [this](const std::vector<std::string>& paths) { simpleDeleteFiles(paths); };
    // Records the path together with the reason it stays in place.
    n.leaveInPlace = [this](const std::string& path, const std::string& why) { fileDeleter().leaveInPlace(path, why); };
    n.filesLeftUnerased = [this] { return fileDeleter().filesLeftUnerased(); };

    // Stored as the string "1", not as a flag.
    n.noteFixClicked = [this] { clickedfix = "1"; };
    n.armQuitBrowsersAlert = [this] { selfDismissAlert().setTimeToDismiss(kQuitAlertSeconds); };
    n.showCleaningPage = [this] { setUIELementsForCleaning(); };

    n.autoQuitBrowsers = [this] { return presetFlag(presets.dictCookies, kAutoQuitBrowsers); };
    n.browserRunning = [] { return scanBrowserRunning(); };
    n.showQuitBrowsersAlert = [this] { selfDismissAlert().showSelfDismissWindow(); };
    n.quitBrowsersAlertShown = [this] { return selfDismissAlert().isShown(); };
    n.showProgress = [this](const std::optional<std::string>& text, std::optional<float> ring) {
        if (text) progressTextParth()->setText(QString::fromStdString(*text));
        if (ring) setProgressAnimated(double(*ring));
    };
    // Does nothing once the window is gone; empty text clears the label rather than setting it.
    n.showCleanText = [this](const QString& text) {
        if (!window_) return;
        if (text.isEmpty())
            window_->cleanResultPage().textCleanAnim->clear();
        else
            window_->cleanResultPage().textCleanAnim->setText(text);
    };
    // Sets the value only when both the window and its indicator exist.
    n.showCleanProgress = [this](int value) {
        if (window_ && window_->homeScreens().cleanProgressIndi) window_->homeScreens().cleanProgressIndi->setValue(value);
    };
    n.showInitializing = [this] { showCleanInitializingAnimation(); };
    n.stopInitializing = [this] { stopCleanInitializingAnimation(); };
    n.setRow = [this](int row, const char* image, const QString& text) {
        if (row < 0 || row >= int(std::size(kCategoryRows))) return;
        const CategoryRow& r = kCategoryRows[row];
        if (image)
            if (QLabel* view = r.image(*window_)) view->setPixmap(bundleImage(image));
        (this->*r.setText)(text);
    };
    // The clean's variant changes only the four pictures on the scan page, but sets all six texts
    // and resets the count to 0.
    n.showEveryRowSkipped = [this] {
        MainWindow& w = *window_;
        for (QLabel* view :
             {w.systemScanPage().imageViewJunkFiles, w.systemScanPage().imageViewInternetIssues, w.systemScanPage().imageViewPCHistory, w.systemScanPage().imageViewTrashFiles})
            if (view) view->setPixmap(bundleImage(drivers::kImageInfo));
        const QString skipped = QStringLiteral("Skipped");
        setTextFieldJunkFiles(skipped);
        setTextFieldInternetIssues(skipped);
        setTextFieldPCHistory(skipped);
        setTextFieldTrashFiles(skipped);
        setTextFieldAppJunk1(skipped);
        setTextFieldBinaryCutter1(skipped);
        w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
    };
    n.showStep = [this](int row) { showCleanStep(row); };
    // The fixed count goes into the same field the scan's issue count uses.
    n.showFixedCount = [this](const QString& count) { window_->scanResultPage().textFieldErrorCount->setText(count); };
    n.showSideBarCounts = [this](std::uint64_t issuesLeft) { setSideBarCounts(issuesLeft); };
    n.pauseVideo = [this] { pauseCleanVideo(); };
    n.resumeVideo = [this] { resumeCleanVideo(); };

    n.showCleanedPage = [this] { setUIElementsAfterCleaning(); };
    // The summary shows the issues the clean left, where the scan's need shows those it found.
    n.showSummary = [this](std::uint64_t issuesLeft) { setUIMainWindow(issuesLeft); };
    n.runEnded = [this] { automationRunEnded(true); };
    return n;
}

}  // namespace ostrelle
