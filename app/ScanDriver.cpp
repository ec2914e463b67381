// The system scan: scan() prepares the run on the main thread and hands it to
// one detached thread, scanThread, which counts the five categories in order,
// adds every count to the result tree and to the running totals, keeps the
// scanning screen's rows, animations and issue count current, honours pause
// and stop requests, and ends with the result screen, a corner popup or, for
// a scheduled run, the main window.
//
// The result tree and the presets belong to the main thread: the scan thread
// reads a copy of the tree's shape when it starts and writes every count
// through the main thread. Every control is touched on the main thread.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>

#include <chrono>
#include <initializer_list>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AppDelegate.h"
#include "ViewBackground.h"
#include "AppJunkWiring.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "JunkFiles.h"
#include "MainWindow.h"
#include "Paths.h"
#include "RunningBrowsers.h"
#include "ScanDriverState.h"
#include "ScanTree.h"
#include "Threads.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = engine::scanitem;
using namespace drivers;

namespace {

// The tag that says the user has had the program a few days: a scheduled
// scan then brings the main window forward instead of its popup.
constexpr const char* kTagAfter4Days = "after4Days";

// How often the scan looks whether the auto-quit alert has been answered.
constexpr double kAlertPoll = 1.0;

// A one-shot gate the scan thread waits on until the main thread opens it
// (or the controller goes).
class Gate {
public:
    // Sets the flag under the mutex and wakes every waiter; once open the gate stays open, so a
    // second call changes nothing.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    // Waits in 10 ms slices rather than one untimed wait, so a giveUp flag set without any notify
    // is still seen within about 10 ms; returns at once if the gate is already open.
    void wait(const std::atomic<bool>& giveUp) {
        std::unique_lock lock(mutex_);
        while (!open_ && !giveUp.load()) cv_.wait_for(lock, std::chrono::milliseconds(10));
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // Never reset: each Gate serves one wait, which is why a fresh one is made for every step.
    bool open_ = false;
};

// Adds the pair to what the node already holds rather than replacing it: a node at count 3 and
// size 100 given (2, 50) ends at 5 and 150. A node that is not a dictionary is left as it is.
void addToNode(PlistValue& node, const engine::CountResult& pair) {
    if (PlistDict* dict = node.dict()) {
        (*dict)[key::kCount] = PlistValue(nodeNumber(node, key::kCount) + pair.first);
        (*dict)[key::kSizeNum] = PlistValue(nodeNumber(node, key::kSizeNum) + pair.second);
    }
}

// Overwrites the node's count and size with the pair, for nodes that get one result each; a
// non-dictionary node is left unchanged.
void storeInNode(PlistValue& node, const engine::CountResult& pair) {
    if (PlistDict* dict = node.dict()) {
        (*dict)[key::kCount] = PlistValue(pair.first);
        (*dict)[key::kSizeNum] = PlistValue(pair.second);
    }
}

// The shape of "Internet Issues" the thread walks: browser nodes with their
// leaves' descriptions.
struct BrowserShape {
    // The browser node's description, matched against the engine::browsernode names to pick the
    // browser to quit and to find its leaves.
    std::string description;
    // Leaf descriptions in tree order; their positions are the indices used later to reach the
    // same leaves in the live tree.
    std::vector<std::string> leaves;
};

}  // namespace

// ---- progress shown on a timer

namespace drivers {

namespace {

// Program seconds between two looks at the worker's progress: every log entry
// (0.1 s each) is shown. However fast the clock is scaled, the looks stay a
// few real hundredths of a second apart: no screen shows a text for less.
constexpr double kProgressLook = 0.05;
// The real-time floor, divided by the clock's scale in begin: with a scale of 0.5 it gives 0.08,
// above kProgressLook; with a scale of 2 it gives 0.02, and kProgressLook's 0.05 wins.
constexpr double kProgressLookReal = 0.04;

}  // namespace

// Only the outermost begin takes effect: a nested call just raises the depth and its show is
// dropped. The first one stores the display callback and starts a timer that calls flush at the
// computed interval.
void ProgressWatch::begin(Show show) {
    if (depth_.fetch_add(1) > 0) return;
    show_ = std::move(show);
    const double interval = std::max(kProgressLook, kProgressLookReal / platform::Clock::timeScale());
    timer_ = std::make_unique<platform::Timer>(interval, true, [this] { flush(); });
    timer_->start();
}

// Takes whatever text and ring value the worker left since the last look and passes both optionals
// on, so the display sets only what changed; with neither pending, or no display stored, nothing
// is called.
void ProgressWatch::flush() {
    if (!show_) return;
    std::optional<std::string> text = progress_->takeText();
    std::optional<float> ring = progress_->takeRing();
    if (text || ring) show_(text, ring);
}

// Flushes at every end so the latest path reaches the screen, but only the end that takes the
// depth from 1 to 0 drops the timer and the display. With two begins, the first end sees fetch_sub
// return 2 and keeps the watch; the second sees 1 and tears it down. An end with no begin does
// nothing.
void ProgressWatch::end() {
    if (depth_.load() == 0) return;
    flush();
    if (depth_.fetch_sub(1) > 1) return;
    timer_.reset();
    show_ = nullptr;
}

// Turns the shared watch on or off for the controller; on, the display writes the text into the
// progress label and moves the animated ring, each only when that value was given.
void watchProgress(AppDelegate& controller, bool on) {
    ProgressWatch& watch = controller.scanDriverState().progress;
    if (!on) {
        watch.end();
        return;
    }
    // The display holds the controller by reference; end clears it, so it is not called after the
    // watch stops.
    watch.begin([&controller](const std::optional<std::string>& text, std::optional<float> ring) {
        if (text) controller.progressTextParth()->setText(QString::fromStdString(*text));
        if (ring) controller.setProgressAnimated(double(*ring));
    });
}

}  // namespace drivers

// ---- state

AppDelegate::ScanDriverState& AppDelegate::scanDriverState() {
    // Created on first use and held by shared pointer, so teardown can keep its own reference
    // while it waits for the scan thread.
    if (!scanDriverState_) scanDriverState_ = std::make_shared<ScanDriverState>();
    return *scanDriverState_;
}

// False before any state exists, so asking never creates it.
bool AppDelegate::isScanThreadRunning() const { return scanDriverState_ && scanDriverState_->threadRunning.load(); }

// Closes the quit-browsers alert, then, if the thread still runs, sets tearingDown so its gate
// waits, sleeps and pause loops give up, and forces a stop and an unpause. The thread's steps
// block on the main thread, so the loop below serves the run loop in short slices until the thread
// clears threadRunning; afterwards the stop flag gets back its earlier value.
void AppDelegate::endScanThreadForTeardown() {
    std::shared_ptr<ScanDriverState> state = scanDriverState_;
    if (!state) return;
    if (state->alert) state->alert->closeSelfDismissWindow();
    if (!state->threadRunning.load()) return;
    state->tearingDown = true;
    // exchange keeps the value that held before teardown, restored once the thread has ended.
    const bool wasAborting = abortScan.exchange(true);
    scanPaused = false;
    // The thread asks the main thread for its last steps: serve them.
    while (state->threadRunning.load()) platform::Clock::runLoopSlice(0.001 / platform::Clock::timeScale());
    abortScan = wasAborting;
}

// ---- flags and small operations

void AppDelegate::setAbortScan(bool value) { abortScan = value; }
void AppDelegate::setScanRunning(bool value) { scanRunning = value; }
void AppDelegate::setOptimizeAsWell(bool value) { optimizeAsWell = value; }

bool AppDelegate::checkForRunning(const std::string& bundleIdentifier) {
    return browsers::RunningBrowsers::checkForRunning(bundleIdentifier);
}

bool AppDelegate::scanBrowserRunning() { return browsers::RunningBrowsers::scanBrowserRunning(); }

void AppDelegate::reloadOutlineViewIssueDetails() { reloadIssueOutlineRows(); }

// Clears optimizeAsWell first, so the end of the scan started here chains a clean only if
// something sets the flag again. While a scan or clean runs it returns without scanning; otherwise
// it changes the screens, resets the sidebar selection, repaints the heading and scans.
void AppDelegate::optimize(QObject* sender) {
    optimizeAsWell = false;
    if (scanRunning || cleanRunning) return;
    changeUI();
    prevSelected = 0;
    window_->sideBar().heading->update();
    scan(sender);
}

// Sets the system scan page's summary: a nonzero count, say 12, gives "Issues Detected: 12" in red
// with the issue image, the issue box and its advice, and marks the main box as Issues; zero gives
// the green all-clear, the check mark and the box hidden.
void AppDelegate::setUIMainWindow(std::uint64_t issueCount) {
    MainWindow& w = *window_;
    if (issueCount != 0) {
        w.systemScanPage().mainIssuesDetailText->setText(
            QString::asprintf("Issues Detected: %llu", static_cast<unsigned long long>(issueCount)));
        controls::setTextColor(w.systemScanPage().mainIssuesDetailText, QColor(173, 35, 30));
        w.systemScanPage().mainImage->setPixmap(bundleImage("55x55.png"));
        w.systemScanPage().mainSomeIssueBox->setHidden(false);
        mainBox_ = MainBox::Issues;
        w.systemScanPage().mainErrDescText->setText(mainBoxAdvice());
    } else {
        mainBox_ = MainBox::Other;
        w.systemScanPage().mainIssuesDetailText->setText(QStringLiteral("Issues Detected: 0"));
        controls::setTextColor(w.systemScanPage().mainIssuesDetailText, QColor(88, 170, 56));
        w.systemScanPage().mainImage->setPixmap(bundleImage("check-mark2.png"));
        w.systemScanPage().mainSomeIssueBox->setHidden(true);
        w.systemScanPage().mainErrDescText->setText(QStringLiteral(
            "Congratulation! The latest scan shows your computer has no issues that need to be addressed. We "
            "recommend you scan your computer regularly to help keep your issues free."));
    }
}

// A product counts as present when any of its listed paths exists under the system path; the
// error_code form of exists means a path that cannot be checked counts as absent. Each label and
// button then shows either Present with Open, or Not Present with Download Now.
void AppDelegate::updateSolution() {
    MainWindow& w = *window_;
    const auto installed = [](std::initializer_list<const char*> bundles) {
        for (const char* bundle : bundles) {
            std::error_code ec;
            if (std::filesystem::exists(platform::systemPath(bundle), ec)) return true;
        }
        return false;
    };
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

// Made once per controller and reused across scans. Go ahead quits every running browser and
// closes the alert with the main window in front; Cancel sets skipInternetIssues, which makes the
// scan thread skip the Internet Issues category. Any other answer changes nothing. The raw alert
// pointer stays valid while the state owns the alert.
QuitBrowsersAlert& AppDelegate::selfDismissAlert() {
    ScanDriverState& state = scanDriverState();
    if (!state.alert) {
        state.alert = std::make_unique<QuitBrowsersAlert>(window_.get());
        QuitBrowsersAlert* alert = state.alert.get();
        state.alert->setAnswerHandler([this, alert](QuitBrowsersAlert::Answer answer) {
            if (answer == QuitBrowsersAlert::Answer::GoAhead) {
                browsers::RunningBrowsers::quitAll();
                bringMainWindowToFront();
                alert->closeSelfDismissWindow();
                bringMainWindowToFront();
            } else if (answer == QuitBrowsersAlert::Answer::Cancel) {
                skipInternetIssues = true;
            }
        });
    }
    return *state.alert;
}

// ---- counts

browsers::CleanerServices AppDelegate::cleanerServices(browsers::CookieBrowser browser) {
    // The callbacks each browser cleaner is built with: file deletion, path display, and keep-list
    // access routed to the main thread.
    browsers::CleanerServices services;
    services.deleteFiles = [this](const std::vector<std::string>& paths) { deleteFiles(paths); };
    services.simpleDeleteFiles = [this](const std::vector<std::string>& paths) { simpleDeleteFiles(paths); };
    std::weak_ptr<bool> alive = alive_;
    // Outside a watch the path is posted to the main queue, and the weak alive token keeps a post
    // that runs after the controller is gone from touching its label.
    services.showPath = [this, alive](const std::string& path) {
        // A run under watch shows its latest path on the watch's timer.
        if (scanDriverState_ && scanDriverState_->progress.watching()) {
            scanDriverState_->progress.progress().setText(path);
            return;
        }
        const QString text = QString::fromStdString(path);
        platform::dispatchAsyncMain([this, alive, text] {
            if (!alive.expired()) progressTextParth()->setText(text);
        });
    };
    // The keep list lives in the controller's cookie lists, on the main thread.
    services.allowedListContains = [this, browser](const std::string& domain) {
        // Written by the main-thread call and read after it; the true argument makes the call
        // wait, which is what makes reading it here valid.
        bool kept = false;
        platform::performOnMainThread([&] { kept = cookieLists && cookieLists->allowedListContains(browser, domain); },
                                      true);
        return kept;
    };
    services.refreshCookiesList = [this, browser] {
        platform::performOnMainThread(
            [this, browser] {
                if (cookieLists) cookieLists->refreshCookiesList(browser);
            },
            true);
    };
    return services;
}

// Each browser's cleaner is created on first use with the default SQLite access and that browser's
// services, then reused for every later count and scan.
browsers::SafariCleaner& AppDelegate::safariCleaner() {
    ScanDriverState& state = scanDriverState();
    if (!state.safari)
        state.safari = std::make_unique<browsers::SafariCleaner>(defaultSQLite,
                                                                 cleanerServices(browsers::CookieBrowser::Safari));
    return *state.safari;
}

browsers::FirefoxCleaner& AppDelegate::firefoxCleaner() {
    ScanDriverState& state = scanDriverState();
    if (!state.firefox)
        state.firefox = std::make_unique<browsers::FirefoxCleaner>(defaultSQLite,
                                                                   cleanerServices(browsers::CookieBrowser::Firefox));
    return *state.firefox;
}

browsers::ChromeCleaner& AppDelegate::chromeCleaner() {
    ScanDriverState& state = scanDriverState();
    if (!state.chrome)
        state.chrome = std::make_unique<browsers::ChromeCleaner>(defaultSQLite,
                                                                 cleanerServices(browsers::CookieBrowser::Chrome));
    return *state.chrome;
}

browsers::OperaCleaner& AppDelegate::operaCleaner() {
    ScanDriverState& state = scanDriverState();
    if (!state.opera)
        state.opera = std::make_unique<browsers::OperaCleaner>(defaultSQLite,
                                                               cleanerServices(browsers::CookieBrowser::Opera));
    return *state.opera;
}

// Two ways to show progress. Under a watch, the hooks only leave the latest path and ring value in
// the shared CountProgress, and the watch's timer shows them. Otherwise each update is posted to
// the main queue, guarded by the alive token. The count gets abortScan, so a stop can cut it
// short.
engine::CountResult AppDelegate::countSystemDetailsToClear(const PlistValue& root) {
    engine::JunkFiles::Hooks hooks;
    ProgressWatch& watch = scanDriverState().progress;
    const bool watched = watch.watching();
    if (watched) {
        // The count keeps only the latest path and ring value; the watch
        // shows them.
        engine::CountProgress* progress = &watch.progress();
        hooks.setProgressText = [progress](const std::string& path) { progress->setText(path); };
        hooks.setProgressAnimated = [progress](float fraction) { progress->setRing(fraction); };
    } else {
        std::weak_ptr<bool> alive = alive_;
        hooks.postToMainQueue = [](std::function<void()> update) { platform::dispatchAsyncMain(std::move(update)); };
        hooks.setProgressText = [this, alive](const std::string& path) {
            if (!alive.expired()) progressTextParth()->setText(QString::fromStdString(path));
        };
        hooks.setProgressAnimated = [this, alive](float fraction) {
            if (!alive.expired()) setProgressAnimated(double(fraction));
        };
    }
    engine::JunkFiles junk(abortScan, std::move(hooks));
    const engine::CountResult result = junk.countSystemDetailsToClear(root);
    // The count's last path is on screen before the scan goes on.
    if (watched) platform::performOnMainThread([&watch] { watch.flush(); }, true);
    return result;
}

// Each browser count lazily creates its cleaner on first call and forwards to it; the counts run
// on whichever thread calls them.
engine::CountResult AppDelegate::countSafariHistory() { return safariCleaner().countSafariHistory(); }
engine::CountResult AppDelegate::countSafariCaches() { return safariCleaner().countSafariCaches(); }
engine::CountResult AppDelegate::countSafariCookies() { return safariCleaner().countSafariCookies(); }
engine::CountResult AppDelegate::countSafariDownloadsHistory() { return safariCleaner().countSafariDownloadsHistory(); }

engine::CountResult AppDelegate::countFirefoxInternetHistory() { return firefoxCleaner().countFirefoxInternetHistory(); }
engine::CountResult AppDelegate::countFirefoxInternetCaches() { return firefoxCleaner().countFirefoxInternetCaches(); }
engine::CountResult AppDelegate::countFirefoxCookies() { return firefoxCleaner().countFirefoxCookies(); }
engine::CountResult AppDelegate::countFirefoxDownloadHistory() { return firefoxCleaner().countFirefoxDownloadHistory(); }
engine::CountResult AppDelegate::countFirefoxFormHistory() { return firefoxCleaner().countFirefoxFormHistory(); }
engine::CountResult AppDelegate::countFirefoxSignOns() { return firefoxCleaner().countFirefoxSignOns(); }
engine::CountResult AppDelegate::countFirefoxSessions() { return firefoxCleaner().countFirefoxSessions(); }
engine::CountResult AppDelegate::countFirefoxSitePrefs() { return firefoxCleaner().countFirefoxSitePrefs(); }
engine::CountResult AppDelegate::countFirefoxAppCaches() { return firefoxCleaner().countFirefoxAppCaches(); }
engine::CountResult AppDelegate::countChromeHistory() { return chromeCleaner().countChromeHistory(); }
engine::CountResult AppDelegate::countChromeCaches() { return chromeCleaner().countChromeCaches(); }
engine::CountResult AppDelegate::countChromeCookies() { return chromeCleaner().countChromeCookies(); }
engine::CountResult AppDelegate::countChromeSavedFormInformation() { return chromeCleaner().countChromeSavedFormInformation(); }
engine::CountResult AppDelegate::countChromeSavedPasswords() { return chromeCleaner().countChromeSavedPasswords(); }
engine::CountResult AppDelegate::countChromeCurrentSession() { return chromeCleaner().countChromeCurrentSession(); }
engine::CountResult AppDelegate::countChromeCurrentTabs() { return chromeCleaner().countChromeCurrentTabs(); }
engine::CountResult AppDelegate::countChromeLastSession() { return chromeCleaner().countChromeLastSession(); }
engine::CountResult AppDelegate::countChromeLastTabs() { return chromeCleaner().countChromeLastTabs(); }
engine::CountResult AppDelegate::countChromeSiteIcons() { return chromeCleaner().countChromeSiteIcons(); }
engine::CountResult AppDelegate::countChromeTopSites() { return chromeCleaner().countChromeTopSites(); }
engine::CountResult AppDelegate::countOperaInternetHistory() { return operaCleaner().countOperaInternetHistory(); }
engine::CountResult AppDelegate::countOperaInternetCaches() { return operaCleaner().countOperaInternetCaches(); }
engine::CountResult AppDelegate::countOperaCookies() { return operaCleaner().countOperaCookies(); }
engine::CountResult AppDelegate::countOperaDownloadHistory() { return operaCleaner().countOperaDownloadHistory(); }
engine::CountResult AppDelegate::countOperaFormHistory() { return operaCleaner().countOperaFormHistory(); }
engine::CountResult AppDelegate::countOperaSignOns() { return operaCleaner().countOperaSignOns(); }
engine::CountResult AppDelegate::countOperaSessions() { return operaCleaner().countOperaSessions(); }
engine::CountResult AppDelegate::countOperaAppCaches() { return operaCleaner().countOperaAppCaches(); }
engine::CountResult AppDelegate::countOperaStash() { return operaCleaner().countOperaStash(); }
engine::CountResult AppDelegate::countOperaThumbs() { return operaCleaner().countOperaThumbs(); }
// Each call builds a fresh AppJunk with the stop flag and the controller's hooks.
engine::CountResult AppDelegate::scanRecents() { return engine::AppJunk(abortScan, appJunkHooks()).scanRecents(); }
engine::CountResult AppDelegate::scanBinary() { return engine::AppJunk(abortScan, appJunkHooks()).scanBinary(); }

// Maps a browser node's description to the quit call for that browser; any other name quits
// nothing.
void AppDelegate::quitBrowserOfNode(const std::string& browserNode) {
    namespace node = engine::browsernode;
    if (browserNode == node::kSafari)
        browsers::RunningBrowsers::quitSafari();
    else if (browserNode == node::kFirefox)
        browsers::RunningBrowsers::quitFirefox();
    else if (browserNode == node::kChrome)
        browsers::RunningBrowsers::quitChrome();
    else if (browserNode == node::kOpera)
        browsers::RunningBrowsers::quitOpera();
}

// ---- scan

void AppDelegate::scan(const void* sender) {
    // One run at a time: a second request while a scan or a clean runs is
    // not a new scan.
    if (scanRunning || cleanRunning || isScanThreadRunning()) return;
    // Keeps at most kRequestsKept senders: when the list is full the oldest is dropped before the
    // new one is added.
    if (scanRequests.size() >= kRequestsKept) scanRequests.erase(scanRequests.begin());
    scanRequests.push_back(sender);
    // The login item's delayed scan is called off by any scan.
    if (scanTimerAtLogin) scanTimerAtLogin->invalidate();

    MainWindow& w = *window_;
    // The result area goes back to the ring tab before anything else changes.
    if (w.homeScreens().tabScanAndResult) w.homeScreens().tabScanAndResult->selectTabViewItemWithIdentifier(ResultArea::Ring);
    setAttributedTitle(w.sideBar().buttonSystemScan,
                       setAttributes(QColor(17, 82, 126), QStringLiteral("                 System Scan"), 14));
    w.sideBar().buttonSystemScan->setBackgroundImage(bundleImage("System Scan 2.png"));

    skipInternetIssues = false;
    controls::mainHoverButtonStateIsAfterScanning = false;
    // The warnings list is filled once and kept for later scans.
    if (arrayWarnings.empty()) populateWarnings();

    // A scan whose sender is the schedule object is a scheduled run: it opens the system scan
    // screen itself, marks the run scheduled, and closes the popups when the start-and-done
    // notification preset is set and the window is visible.
    if (sender && sender == static_cast<const void*>(schedule.get())) {
        buttonSystemScanClicked(nullptr);
        scheduledScanAndCleanRunning = true;
        if (presetFlag(presets.dictNotification, kAutoMStartedAndDone) && w.isVisible()) closeAllPopups();
    } else {
        scheduledScanAndCleanRunning = false;
    }

    // Per-run state is reset here, before the thread starts: stop and pause flags, the alert's
    // countdown, the issue and size totals.
    abortScan = false;
    selfDismissAlert().setTimeToDismiss(kQuitAlertSeconds);
    scanRunning = true;
    controls::errorCount = 0;
    sizeCount = 0;
    scanPaused = false;

    setUIELementsForScanning();

    // The outline is reloaded after the tree is emptied so old rows go, then the tree is rebuilt
    // from the browser leaf shapes and the presets.
    arrayScanResults.clear();
    reloadOutlineViewIssueDetails();
    engine::populateArrayScanResults(arrayScanResults, browsers::browserLeafShapes(), presets.dictAutoM,
                                     presets.dictAutoMTemp,
                                     [this](const PlistValue& preset) { presets.flushPresetData(preset); });

    ScanDriverState& state = scanDriverState();
    // tearingDown is cleared before threadRunning is set, so a fresh run never starts already
    // giving up; threadRunning is what a second scan and teardown both look at.
    state.tearingDown = false;
    state.threadRunning = true;
    platform::detachThread([this] { scanThread(); });
}

void AppDelegate::scanThread() {
    // The state outlives nothing: teardown waits for this thread to end.
    ScanDriverState& state = scanDriverState();
    // A reference, not a copy: teardown sets the flag while the thread runs, and every wait below
    // reads it.
    const std::atomic<bool>& goingAway = state.tearingDown;
    // Every main-thread step waits for its result, so steps happen in order and locals captured by
    // reference stay valid.
    const auto onMain = [](std::function<void()> fn) { platform::performOnMainThread(std::move(fn), true); };
    // A category start or the binary stop, performed on the main thread;
    // returns once the percentage display has reached its mark.
    const auto untilDisplayed = [&](void (AppDelegate::*step)(std::function<void()>)) {
        auto gate = std::make_shared<Gate>();
        onMain([this, step, gate] { (this->*step)([gate] { gate->open(); }); });
        gate->wait(goingAway);
    };
    // Skipped once teardown begins, so the thread reaches its end without delays.
    const auto sleep = [&](double seconds) {
        if (!goingAway.load()) platform::Clock::sleepFor(seconds);
    };
    // Does nothing unless paused. It pauses the video, polls until unpaused or teardown, then
    // resumes the video either way.
    const auto pausePoint = [&] {
        if (!scanPaused.load()) return;
        onMain([this] { pauseScanVideo(); });
        while (scanPaused.load() && !goingAway.load()) platform::Clock::sleepFor(kPausePoll);
        onMain([this] { resumeScanVideo(); });
    };
    // Runs on the scan thread; the end reads errorCount as the run's issue total.
    const auto addToTotals = [this](const engine::CountResult& pair) {
        controls::errorCount += pair.first;
        sizeCount += pair.second;
    };
    using Row = CategoryRow;
    // Indexed like the tree's roots, so a root index picks its screen row.
    const auto& rows = kCategoryRows;
    // A row's picture and text (main thread).
    const auto setRow = [this](const Row& row, const char* image, const QString& text) {
        if (QLabel* view = row.image(*window_)) view->setPixmap(bundleImage(image));
        (this->*row.setText)(text);
    };
    const auto showRowText = [&](int index, const QString& text) {
        onMain([this, index, text] { (this->*rows[index].setText)(text); });
    };
    // With wait, the row gets the issue image and count, or the check mark and 0, and the thread
    // waits. Without wait the post always uses the issue image and captures only values, since the
    // thread has already gone on; only binaryCutter uses it, and only for a nonzero count.
    const auto showResult = [&](int index, std::uint64_t count, bool wait = true) {
        auto show = [this, &setRow, index, count] {
            if (count != 0)
                setRow(rows[index], kImageCancel, QString::number(count));
            else
                setRow(rows[index], kImageCheckMark, QStringLiteral("0"));
        };
        if (wait)
            onMain(show);
        else
            platform::performOnMainThread([this, index, count] {
                if (QLabel* view = rows[index].image(*window_)) view->setPixmap(bundleImage(kImageCancel));
                (this->*rows[index].setText)(QString::number(count));
            }, false);
    };
    // Reads the total at call time and shows it in the result page's error field.
    const auto refreshIssueField = [&] {
        const std::uint64_t issues = controls::errorCount.load();
        onMain([this, issues] { window_->scanResultPage().textFieldErrorCount->setText(QString::number(issues)); });
    };
    // Changes run on the live tree on the main thread; an index past its end is ignored.
    const auto onRoot = [&](int index, std::function<void(PlistValue&)> change) {
        onMain([this, index, change = std::move(change)] {
            if (index < int(arrayScanResults.size())) change(arrayScanResults[std::size_t(index)]);
        });
    };
    // The done mark the end reads: a root without it is shown Skipped after a stop.
    const auto scanDone = [&](int index) {
        onRoot(index, [](PlistValue& root) {
            if (PlistDict* dict = root.dict()) (*dict)[key::kScanDone] = PlistValue(true);
        });
    };

    // Start time for scanduration.
    const double started = platform::Clock::monotonicSeconds();

    // What the thread works from: the tree's shape and the settings, read
    // on the main thread where they live.
    PlistArray roots;
    std::vector<BrowserShape> browserNodes;
    bool autoQuitBrowsers = false;
    bool scheduled = false;
    // The copy of the tree, the auto-quit preset and the start of the progress watch all happen on
    // the main thread; the watch's timer is made there.
    onMain([&] {
        roots = arrayScanResults;
        autoQuitBrowsers = presetFlag(presets.dictCookies, kAutoQuitBrowsers);
        watchProgress(*this, true);
    });
    // Builds the browser and leaf shape only when the Internet Issues root exists; a missing
    // description becomes an empty string, which matches no browser leaf.
    if (roots.size() > std::size_t(engine::kInternetIssuesRoot))
        if (const PlistArray* nodes = engine::itemChildren(roots[engine::kInternetIssuesRoot]))
            for (const PlistValue& node : *nodes) {
                BrowserShape shape;
                shape.description = engine::itemDescription(node).value_or("");
                if (const PlistArray* leaves = engine::itemChildren(node))
                    for (const PlistValue& leaf : *leaves) shape.leaves.push_back(engine::itemDescription(leaf).value_or(""));
                browserNodes.push_back(std::move(shape));
            }
    // An index past the copy gives an empty dictionary, so that count has nothing to walk.
    const auto rootAt = [&](int index) -> PlistValue {
        return index < int(roots.size()) ? roots[std::size_t(index)] : PlistValue(PlistDict{});
    };

    // Auto-quit: the alert when a browser runs; the wait around it either way.
    if (autoQuitBrowsers && !skipInternetIssues.load()) {
        if (scanBrowserRunning()) onMain([this] { selfDismissAlert().showSelfDismissWindow(); });
        onMain([this] { pauseScanVideo(); });
        while (!goingAway.load()) {
            bool shown = false;
            onMain([this, &shown] { shown = selfDismissAlert().isShown(); });
            if (!shown) break;
            platform::Clock::sleepFor(kAlertPoll);
        }
        onMain([this] { resumeScanVideo(); });
        sleep(1.0);
    }

    // A stop before counting: all six rows show Skipped with the info image and the error field
    // shows 0; stepsRun then returns before any category.
    if (abortScan.load()) {
        onMain([this] {
            MainWindow& w = *window_;
            for (QLabel* view : {w.systemScanPage().imageViewJunkFiles, w.systemScanPage().imageViewInternetIssues, w.systemScanPage().imageViewPCHistory,
                                 w.systemScanPage().imageViewTrashFiles, w.homeScreens().imageViewAppJunk, w.homeScreens().imageViewBinaryCutter})
                if (view) view->setPixmap(bundleImage(kImageInfo));
            const QString skipped = QStringLiteral("Skipped");
            setTextFieldJunkFiles(skipped);
            setTextFieldInternetIssues(skipped);
            setTextFieldPCHistory(skipped);
            setTextFieldTrashFiles(skipped);
            setTextFieldAppJunk1(skipped);
            setTextFieldBinaryCutter1(skipped);
            w.scanResultPage().textFieldErrorCount->setText(QStringLiteral("0"));
        });
    }
    // A pause requested during the alert wait or before counting is honoured here.
    pausePoint();

    // The five categories; each returns false when a stop ends the counting.
    const auto junkOrTrash = [&](int index, void (AppDelegate::*start)(std::function<void()>),
                                 void (AppDelegate::*stop)(), bool withPausePoint, double pause) {
        showRowText(index, QStringLiteral("Scanning"));
        untilDisplayed(start);
        if (withPausePoint) pausePoint();
        // Counts from the copied root, not the live tree, which only the main thread touches.
        const engine::CountResult pair = countSystemDetailsToClear(rootAt(index));
        // A count the stop cut short before it found anything says nothing
        // about the folder: the category is left not done, so the end shows
        // it skipped rather than clean.
        const bool cutShort = pair.first == 0 && abortScan.load();
        // The result is stored even when cut short; only the on-screen result and the done mark
        // are left out. A count of (0, size) with stop set leaves the row not done; a count of 5
        // with stop set still shows 5 and is done.
        onRoot(index, [pair](PlistValue& root) { storeInNode(root, pair); });
        sleep(pause);
        addToTotals(pair);
        onMain([this, stop] { (this->*stop)(); });
        if (cutShort) return;
        showResult(index, pair.first);
        if (pair.first != 0) refreshIssueField();
        scanDone(index);
    };

    // Walks every browser leaf in order, with a pause point and a stop check before each leaf and
    // another stop check after each count.
    const auto internetIssues = [&] {
        const int index = engine::kInternetIssuesRoot;
        showRowText(index, QStringLiteral("Scanning"));
        untilDisplayed(&AppDelegate::startAnimatingInternetIssuesIcon);
        bool found = false;
        bool stopped = false;
        for (std::size_t n = 0; n < browserNodes.size() && !stopped; ++n) {
            const BrowserShape& node = browserNodes[n];
            for (std::size_t l = 0; l < node.leaves.size(); ++l) {
                pausePoint();
                if (abortScan.load()) {
                    stopped = true;
                    break;
                }
                // Before every leaf: a browser restarted meanwhile is quit again.
                if (autoQuitBrowsers) quitBrowserOfNode(node.description);
                // A leaf with no matching count entry is passed over without a count and without
                // stopping the walk.
                const browsers::BrowserLeaf* row = browsers::browserLeaf(node.description, node.leaves[l]);
                if (!row) continue;
                const engine::CountResult pair = row->count(*this);
                addToTotals(pair);
                // The flush first puts the leaf's last path on screen. Then the pair goes into the
                // leaf and is added to its browser node and to the root; indices past the live
                // tree's children skip that part.
                onRoot(index, [&state, n, l, pair](PlistValue& root) {
                    state.progress.flush();
                    PlistArray* nodes = engine::itemChildren(root);
                    if (!nodes || n >= nodes->size()) return;
                    PlistValue& browser = (*nodes)[n];
                    if (PlistArray* leaves = engine::itemChildren(browser); leaves && l < leaves->size())
                        storeInNode((*leaves)[l], pair);
                    addToNode(browser, pair);
                    addToNode(root, pair);
                });
                if (pair.first != 0) {
                    refreshIssueField();
                    found = true;
                }
                if (abortScan.load()) {
                    stopped = true;
                    break;
                }
            }
            if (abortScan.load()) stopped = true;
        }
        // A stopped walk leaves the root not done, so the end shows the row Skipped.
        if (!stopped) scanDone(index);
        sleep(1.0);
        onMain([this] { stopAnimatingInternetIssuesIcon(); });
        // When something was found the row shows the root's total from the live tree: a root at 0
        // with leaves of 2 and 3 shows 5. A walk that was stopped and found nothing shows no
        // result here.
        if (found) {
            std::uint64_t count = 0;
            onRoot(index, [&count](PlistValue& root) { count = nodeNumber(root, key::kCount); });
            showResult(index, count);
        } else if (!stopped) {
            // Stopped before it found anything: the end shows it skipped.
            showResult(index, 0);
        }
    };

    // Has no stop check inside: once started it counts the recent items, stops the icon after a
    // second, shows and stores the result, and is marked done.
    const auto applicationJunk = [&] {
        const int index = engine::kApplicationJunkRoot;
        showRowText(index, QStringLiteral("Scanning"));
        untilDisplayed(&AppDelegate::startAnimatingAppJunkIcon);
        const engine::CountResult pair = scanRecents();
        addToTotals(pair);
        sleep(1.0);
        onMain([this] { stopAnimatingAppJunkIcon(); });
        showResult(index, pair.first);
        onRoot(index, [pair](PlistValue& root) { storeInNode(root, pair); });
        sleep(1.0);
        scanDone(index);
    };

    // Stops the icon's frames, shows the result, then waits until the binary stop animation
    // reports it is displayed before storing the result and marking the row done.
    const auto binaryCutter = [&] {
        const int index = engine::kBinaryCutterRoot;
        showRowText(index, QStringLiteral("Scanning"));
        untilDisplayed(&AppDelegate::startAnimatingBinaryIcon);
        const engine::CountResult pair = scanBinary();
        addToTotals(pair);
        // The icon's frames stop before the result is shown: a frame drawn
        // after it would cover the result image for good.
        onMain([this] { stopAnimatingIconFrames(); });
        // A result with items is posted without waiting for it.
        showResult(index, pair.first, pair.first == 0);
        untilDisplayed(&AppDelegate::stopAnimatingBinaryCutter);
        onRoot(index, [pair](PlistValue& root) { storeInNode(root, pair); });
        sleep(0.5);
        scanDone(index);
    };

    // Order is Junk Files, Internet Issues, Trash Files, Application Junk, Binary Cutter, with a
    // stop check before each; a skipped Internet Issues row shows Skipped and is not marked done.
    const auto stepsRun = [&] {
        if (abortScan.load()) return;
        junkOrTrash(engine::kJunkFilesRoot, &AppDelegate::startAnimatingJunkFilesIcon,
                    &AppDelegate::stopAnimatingJunkFilesIcon, false, 1.0);
        if (abortScan.load()) return;
        if (skipInternetIssues.load()) {
            onMain([this, &setRow] { setRow(rows[engine::kInternetIssuesRoot], kImageInfo, QStringLiteral("Skipped")); });
        } else {
            internetIssues();
        }
        if (abortScan.load()) return;
        junkOrTrash(engine::kTrashFilesRoot, &AppDelegate::startAnimatingTrashFilesIcon,
                    &AppDelegate::stopAnimatingTrashFilesIcon, true, 0.25);
        if (abortScan.load()) return;
        applicationJunk();
        if (abortScan.load()) return;
        binaryCutter();
    };
    stepsRun();

    // ---- the end
    const bool aborted = abortScan.load();
    const std::uint64_t issues = controls::errorCount.load();
    const QString issueText = QString::number(issues);
    // After a stop, every row whose root lacks the done mark shows Skipped; the loop is bounded by
    // both the row table and the live tree.
    if (aborted) {
        onMain([this, &setRow] {
            for (int index = 0; index < int(std::size(rows)) && index < int(arrayScanResults.size()); ++index) {
                const PlistValue* done = arrayScanResults[std::size_t(index)].find(key::kScanDone);
                if (!done || !done->toBool()) setRow(rows[index], kImageInfo, QStringLiteral("Skipped"));
            }
        });
    }
    // The scan popup is shown only for a run that was not scheduled, not stopped, and finished
    // with the window hidden.
    onMain([&] {
        scheduled = scheduledScanAndCleanRunning.load();
        if (!scheduled && !aborted && !window_->isVisible()) {
            setIssueOnPopUp(issueText);
            showPopupScan(issues);
        }
    });
    onMain([this] {
        if (QLabel* text = window_->systemScanPage().mainLastScanText)
            text->setText(QStringLiteral("Last Scan: %1").arg(curentDate()));
    });
    // Measured on the program clock from the start of the thread, alert wait and sleeps included.
    scanduration = platform::Clock::monotonicSeconds() - started;
    if (issues == 0) {
        // A scan stopped before it found anything says nothing about the Mac:
        // the summary of the last whole scan stays rather than an all-clear.
        if (!aborted) platform::performOnMainThread([this] { setUIMainWindow(0); }, false);
        onMain([this] { setUIElementsAfterScanningNothingFound(); });
    } else {
        platform::performOnMainThread([this, issues] { setUIMainWindow(issues); }, false);
        onMain([this] { setUIElementsAfterScanning(); });
    }
    onMain([this] {
        reflectMarkStatusInOutlineViewIssueDetails();
        reloadOutlineViewIssueDetails();
    });
    // A scheduled run brings the main window forward when the after4Days tag is YES and otherwise
    // shows the corner popup with the issue count and its box unchecked. Outside a scheduled run,
    // a clean is posted for later when optimizeAsWell is set and the scan was not stopped, rather
    // than run inside this blocking call.
    onMain([&] {
        if (scheduledScanAndCleanRunning.load()) {
            // A scheduled scan never starts a clean.
            if (tagStore && tagStore->GetValueForTag(kTagAfter4Days) == "YES") {
                window_->show();
                window_->raise();
                window_->activateWindow();
            } else {
                window_->cornerPopups().bramwickLabel->setText(QStringLiteral("Ostrelle conducted a scheduled scan and"));
                setIssueOnPopUp(issueText);
                window_->cornerPopups().bramwickCheckButton->setChecked(false);
                showBramwickPopUp();
            }
        } else if (optimizeAsWell.load() && !aborted) {
            platform::dispatchAsyncMain([this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired()) clean(this);
            });
        }
        // Ending the watch flushes its last text and removes its timer before the ring is reset to
        // zero.
        watchProgress(*this, false);
        setProgressAnimated(0.0);
    });
    // Posted, not waited for; the alive token skips it when the controller is already gone.
    platform::dispatchAsyncMain([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) automationRunEnded(false);
    });
    // Cleared last: after this, a new scan can start and teardown's wait loop ends, so the thread
    // touches no shared state past this line.
    state.threadRunning = false;
}

}  // namespace ostrelle
