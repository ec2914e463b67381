// The system clean: clean() prepares the run on the main thread and hands it
// to one detached thread, cleanThread, which walks the five categories in tree
// order, calls the delete routine of everything the user marked, moves the
// scan's counts of what it cleaned into the fixed totals, keeps the clean
// page's rows and progress current, honours pause and stop requests, and ends
// with the clean result screen.
//
// The counts moved are the scan's, not a measure of what was deleted: a
// deletion that fails is skipped by the deletion routines and the clean goes
// on with the next item.
//
// The result tree and the presets belong to the main thread: the clean thread
// reads and writes them only in work it performs there. Every control is
// touched on the main thread.
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AppDelegate.h"
#include "AppJunkWiring.h"
#include "BrowserLeaves.h"
#include "CookieLists.h"
#include "HoverButton.h"
#include "JunkFiles.h"
#include "MainWindow.h"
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

constexpr const char* kRequestDescription = "DESCRIPTION";
constexpr const char* kRequestFloatValue = "floatValue";

// The longest stretch a wait sleeps before looking at the teardown flag.
constexpr double kSleepSlice = 0.05;
// One percent of the progress climb.
constexpr double kProgressStep = 0.1;

bool nodeFlag(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value && !value->isNull() && value->toBool();
}

void setNodeValue(PlistValue& node, const char* name, PlistValue value) {
    if (PlistDict* dict = node.dict()) (*dict)[name] = std::move(value);
}

bool isKnownBrowser(const std::string& node) {
    namespace n = engine::browsernode;
    return node == n::kSafari || node == n::kFirefox || node == n::kChrome || node == n::kOpera;
}

// The shape of "Internet Issues" the clean walks.
struct BrowserShape {
    std::string description;
    std::vector<std::string> leaves;
};

}  // namespace

// ---- progress

PlistDict AppDelegate::cleanProgressRequest(const std::string& text, int percent) {
    return PlistDict{{kRequestDescription, PlistValue(text)}, {kRequestFloatValue, PlistValue(std::to_string(percent))}};
}

void AppDelegate::updateProgressOfClean(const PlistDict& request) {
    std::string text;
    int target = 0;
    if (auto it = request.find(kRequestDescription); it != request.end()) text = it->second.toString();
    if (auto it = request.find(kRequestFloatValue); it != request.end()) {
        try {
            target = std::stoi(it->second.toString("0"));
        } catch (...) {
            target = 0;
        }
    }
    target = std::clamp(target, 0, 100);
    if (cleanProgressRequests.size() >= kRequestsKept) cleanProgressRequests.erase(cleanProgressRequests.begin());
    cleanProgressRequests.emplace_back(text, target);
    if (!text.empty() && window_) window_->cleanResultPage().textCleanAnim->setText(QString::fromStdString(text));
    const int current = cleanProgressValue.load();
    // The window keeps drawing while the value climbs; a controller going away
    // needs no climb.
    for (int value = target >= current ? current : 0; value <= target; ++value) {
        cleanProgressValue = value;
        if (window_ && window_->homeScreens().cleanProgressIndi) window_->homeScreens().cleanProgressIndi->setValue(value);
        if (scanDriverState_ && scanDriverState_->tearingDown.load()) {
            cleanProgressValue = target;
            break;
        }
        platform::Clock::runLoopSlice(kProgressStep);
    }
}

// ---- the delete methods

void AppDelegate::deleteSafariHistory() { safariCleaner().deleteSafariHistory(); }
void AppDelegate::deleteSafariCaches() { safariCleaner().deleteSafariCaches(); }
void AppDelegate::deleteSafariCookies() { safariCleaner().deleteSafariCookies(); }
void AppDelegate::deleteSafariDownloadHistory() { safariCleaner().deleteSafariDownloadHistory(); }

void AppDelegate::deleteFirefoxInternetHistory() { firefoxCleaner().deleteFirefoxInternetHistory(); }
void AppDelegate::deleteFirefoxInternetCaches() { firefoxCleaner().deleteFirefoxInternetCaches(); }
void AppDelegate::deleteFirefoxCookies() { firefoxCleaner().deleteFirefoxCookies(); }
void AppDelegate::deleteFirefoxDownloadHistory() { firefoxCleaner().deleteFirefoxDownloadHistory(); }
void AppDelegate::deleteFirefoxFormHistory() { firefoxCleaner().deleteFirefoxFormHistory(); }
void AppDelegate::deleteFirefoxSignons() { firefoxCleaner().deleteFirefoxSignons(); }
void AppDelegate::deleteFirefoxSessions() { firefoxCleaner().deleteFirefoxSessions(); }
void AppDelegate::deleteFirefoxSitePrefs() { firefoxCleaner().deleteFirefoxSitePrefs(); }
void AppDelegate::deleteFirefoxAppCaches() { firefoxCleaner().deleteFirefoxAppCaches(); }
void AppDelegate::deleteChromeHistory() { chromeCleaner().deleteChromeHistory(); }
void AppDelegate::deleteChromeCaches() { chromeCleaner().deleteChromeCaches(); }
void AppDelegate::deleteChromeCookies() { chromeCleaner().deleteChromeCookies(); }
void AppDelegate::deleteChromeCurrentSession() { chromeCleaner().deleteChromeCurrentSession(); }
void AppDelegate::deleteChromeCurrentTabs() { chromeCleaner().deleteChromeCurrentTabs(); }
void AppDelegate::deleteChromeSavedFormInformation() { chromeCleaner().deleteChromeSavedFormInformation(); }
void AppDelegate::deleteChromeSavedPasswords() { chromeCleaner().deleteChromeSavedPasswords(); }
void AppDelegate::deleteChromeLastSession() { chromeCleaner().deleteChromeLastSession(); }
void AppDelegate::deleteChromeLastTabs() { chromeCleaner().deleteChromeLastTabs(); }
void AppDelegate::deleteChromeSiteIcons() { chromeCleaner().deleteChromeSiteIcons(); }
void AppDelegate::deleteChromeTopSites() { chromeCleaner().deleteChromeTopSites(); }
void AppDelegate::deleteOperaInternetHistory() { operaCleaner().deleteOperaInternetHistory(); }
void AppDelegate::deleteOperaInternetCaches() { operaCleaner().deleteOperaInternetCaches(); }
void AppDelegate::deleteOperaCookies() { operaCleaner().deleteOperaCookies(); }
void AppDelegate::deleteOperaDownloadHistory() { operaCleaner().deleteOperaDownloadHistory(); }
void AppDelegate::deleteOperaFormHistory() { operaCleaner().deleteOperaFormHistory(); }
void AppDelegate::deleteOperaSignons() { operaCleaner().deleteOperaSignons(); }
void AppDelegate::deleteOperaSessions() { operaCleaner().deleteOperaSessions(); }
void AppDelegate::deleteOperaAppCaches() { operaCleaner().deleteOperaAppCaches(); }
void AppDelegate::deleteOperaStash() { operaCleaner().deleteOperaStash(); }
void AppDelegate::deleteOperaThumbs() { operaCleaner().deleteOperaThumbs(); }

void AppDelegate::deleteSystemData(const PlistValue& root) {
    engine::JunkFiles::Hooks hooks;
    hooks.deleteFiles = [this](const std::vector<std::string>& paths) { deleteFiles(paths); };
    hooks.simpleDeleteFiles = [this](const std::vector<std::string>& paths) { simpleDeleteFiles(paths); };
    // What could not be reached keeps the category from reading as cleaned.
    hooks.leftInPlace = [this](const std::string& path, const std::string& why) {
        fileDeleter().leaveInPlace(path, why);
    };
    engine::JunkFiles junk(abortCleaning, std::move(hooks));
    junk.deleteSystemData(root);
}

// ---- clean

void AppDelegate::clean(const void* sender) {
    // The scan thread asks for the clean that follows it before its very last
    // step: the clean starts once that thread is done.
    if (!cleanRunning.load() && !scanRunning.load() && isScanThreadRunning()) {
        platform::dispatchAsyncMain([this, sender, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) clean(sender);
        });
        return;
    }
    cleanRequests.push_back(sender);
    if (cleanRunning.load() || scanRunning.load()) return;
    clickedfix = "1";
    updateProgressOfClean(cleanProgressRequest("Preparing for clean...", 1));
    scheduledScanAndCleanRunning = false;
    if (arrayScanResults.size() > std::size_t(engine::kInternetIssuesRoot)) {
        const PlistValue* mark = arrayScanResults[engine::kInternetIssuesRoot].find(key::kMark);
        if (mark && !mark->isNull() && mark->toInt() == 0) skipInternetIssues = true;
    }
    abortCleaning = false;
    selfDismissAlert().setTimeToDismiss(kQuitAlertSeconds);
    cleanRunning = true;
    errorCountFixed = 0;
    sizeCountFixed = 0;
    errorsRemaining = 0;
    cleanPaused = false;
    setUIELementsForCleaning();

    ScanDriverState& state = scanDriverState();
    state.tearingDown = false;
    state.threadRunning = true;
    platform::detachThread([this] { cleanThread(); });
}

void AppDelegate::cleanThread() {
    // Teardown waits for this thread (it runs as the driver's worker).
    ScanDriverState& state = scanDriverState();
    const std::atomic<bool>& goingAway = state.tearingDown;
    const std::weak_ptr<bool> alive = alive_;
    const auto onMain = [](std::function<void()> fn) { platform::performOnMainThread(std::move(fn), true); };
    const auto later = [alive](std::function<void()> fn) {
        platform::performOnMainThread([alive, fn = std::move(fn)] {
            if (!alive.expired()) fn();
        }, false);
    };
    const auto stopping = [&] { return abortCleaning.load() || goingAway.load(); };
    const auto sleep = [&](double seconds) {
        while (seconds > 0 && !goingAway.load()) {
            const double step = std::min(seconds, kSleepSlice);
            platform::Clock::sleepFor(step);
            seconds -= step;
        }
    };
    const auto pauseWait = [&] {
        if (!cleanPaused.load()) return;
        onMain([this] { pauseCleanVideo(); });
        while (cleanPaused.load() && !goingAway.load()) platform::Clock::sleepFor(kPausePoll);
        onMain([this] { resumeCleanVideo(); });
    };
    const auto progress = [&](const std::string& text, int percent) {
        onMain([this, text, percent] { updateProgressOfClean(cleanProgressRequest(text, percent)); });
    };

    using Row = CategoryRow;
    const auto& rows = kCategoryRows;
    // A row's picture and text (main thread).
    const auto setRow = [this](const Row& row, const char* image, const QString& text) {
        if (QLabel* view = row.image(*window_)) view->setPixmap(bundleImage(image));
        (this->*row.setText)(text);
    };
    // A category begins: its row reads "Cleaning" and the clean box's title
    // names it; the status text under the title is the category's own (none
    // while nothing of it is marked), not the one before's.
    const auto startCategory = [&](int index) {
        onMain([this, index] {
            (this->*rows[index].setText)(QStringLiteral("Cleaning"));
            showCleanStep(index);
            window_->cleanResultPage().textCleanAnim->clear();
        });
    };
    const auto showErrorCountFixed = [this] {
        window_->scanResultPage().textFieldErrorCount->setText(QString::number(qulonglong(errorCountFixed.load())));
    };
    // The root at `index` of the live tree, changed on the main thread.
    const auto onRoot = [&](int index, std::function<void(PlistValue&)> change) {
        onMain([this, index, change = std::move(change)] {
            if (index < int(arrayScanResults.size())) change(arrayScanResults[std::size_t(index)]);
        });
    };
    // The row after a category: not selected, what is left, cleaned, or
    // nothing to clean. A root step marks its root done (unless not selected)
    // and redraws the fixed count when it shows something done or left.
    const auto rowResult = [&](int index, bool cleaned, std::uint64_t remaining, bool rootStep) {
        onRoot(index, [&, index, cleaned, remaining, rootStep](PlistValue& root) {
            const PlistValue* mark = root.find(key::kMark);
            const bool notSelected = mark && !mark->isNull() && mark->toInt() == 0;
            if (notSelected && nodeNumber(root, key::kCount) != 0) {
                setRow(rows[index], kImageCancel, QStringLiteral("Not Selected"));
                return;
            }
            if (remaining != 0)
                setRow(rows[index], kImageCancel, QString::number(qulonglong(remaining)));
            else if (cleaned)
                setRow(rows[index], kImageCheckMark, QStringLiteral("Cleaned"));
            else
                setRow(rows[index], kImageCheckMark, QStringLiteral("No Errors/Issues"));
            if (!rootStep) return;
            setNodeValue(root, key::kCleanDone, PlistValue(true));
            if (remaining != 0 || cleaned) showErrorCountFixed();
        });
        // The side bar's counts follow what is left.
        onMain([this] {
            const std::uint64_t found = controls::errorCount.load(), fixed = errorCountFixed.load();
            setSideBarCounts(found > fixed ? found - fixed : 0);
        });
    };

    // Auto-quit: the alert when a browser runs, and at least one second's
    // wait around it.
    bool autoQuitBrowsers = false;
    onMain([&] {
        autoQuitBrowsers = presetFlag(presets.dictCookies, kAutoQuitBrowsers);
        watchProgress(*this, true);
    });
    if (!skipInternetIssues.load() && autoQuitBrowsers) {
        if (scanBrowserRunning()) onMain([this] { selfDismissAlert().showSelfDismissWindow(); });
        while (!goingAway.load()) {
            bool shown = false;
            onMain([this, &shown] { shown = selfDismissAlert().isShown(); });
            sleep(1.0);
            if (!shown) break;
        }
    }

    later([this] { showCleanInitializingAnimation(); });

    if (abortCleaning.load()) {
        onMain([this] {
            MainWindow& w = *window_;
            for (QLabel* view : {w.systemScanPage().imageViewJunkFiles, w.systemScanPage().imageViewInternetIssues, w.systemScanPage().imageViewPCHistory,
                                 w.systemScanPage().imageViewTrashFiles})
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
    pauseWait();

    // A root category: announced, its action when marked, the scan's counts
    // into the fixed totals, its row result.
    struct RootStep {
        int index;
        const char* firstText;
        int firstPercent;
        double pause;
        const char* closingText;  // nullptr: Junk Files closes whether marked or not
    };
    const auto rootStep = [&](const RootStep& step, const std::function<void(const PlistValue&)>& action) {
        startCategory(step.index);
        if (step.index != engine::kJunkFilesRoot) pauseWait();
        PlistValue root;
        onRoot(step.index, [&root](PlistValue& live) { root = live; });
        std::uint64_t count = 0, size = 0;
        if (nodeFlag(root, key::kMark)) {
            progress(step.firstText, step.firstPercent);
            // A stop that came while the step was announced: the category is
            // not begun (the stop pass shows it skipped).
            if (stopping()) return;
            const std::uint64_t unerasedBefore = fileDeleter().filesLeftUnerased();
            action(root);
            // Files secure erasure had to leave in place, or a stop that came
            // while the deletions ran (they end early then): the category may
            // not be clean, and its counts stay what the scan found.
            const bool allErased = fileDeleter().filesLeftUnerased() == unerasedBefore && !stopping();
            onRoot(step.index, [&count, &size, allErased](PlistValue& live) {
                if (!allErased) return;
                count = nodeNumber(live, key::kCount);
                size = nodeNumber(live, key::kSizeNum);
                setNodeValue(live, key::kCount, PlistValue(std::uint64_t(0)));
                setNodeValue(live, key::kSizeNum, PlistValue(std::uint64_t(0)));
            });
            sleep(step.pause);
            if (step.closingText) progress(step.closingText, 100);
        }
        errorCountFixed += count;
        sizeCountFixed += size;
        std::uint64_t remaining = 0;
        onRoot(step.index, [&remaining](PlistValue& live) { remaining = nodeNumber(live, key::kCount); });
        rowResult(step.index, count != 0, remaining, true);
        if (!step.closingText) progress("", 100);
    };
    const auto systemData = [this](const PlistValue& root) { deleteSystemData(root); };
    // These steps stop on the clean's Stop, never on the scan's flag: a
    // stopped scan leaves that set, and its results may still be cleaned.
    const auto applicationJunk = [this](const PlistValue&) {
        engine::AppJunk(abortCleaning, appJunkHooks()).cleanRecents();
    };
    const auto binaryCutter = [this](const PlistValue&) {
        engine::AppJunk(abortCleaning, appJunkHooks()).cleanBinaryCutter();
    };

    // Set when a stop cut "Internet Issues" short after some of its leaves
    // were cleaned: its row tells what was cleaned, not "Skipped".
    bool internetIssuesPartWay = false;
    const auto internetIssues = [&] {
        const int index = engine::kInternetIssuesRoot;
        startCategory(index);
        bool cleanedSomething = false;
        std::uint64_t fixedHere = 0;
        std::vector<BrowserShape> browsers;
        bool hasChildren = false;
        onRoot(index, [&](PlistValue& root) {
            const PlistArray* nodes = engine::itemChildren(root);
            hasChildren = nodes != nullptr;
            if (!nodes) return;
            for (const PlistValue& node : *nodes) {
                BrowserShape shape;
                shape.description = engine::itemDescription(node).value_or("");
                if (const PlistArray* leaves = engine::itemChildren(node))
                    for (const PlistValue& leaf : *leaves)
                        shape.leaves.push_back(engine::itemDescription(leaf).value_or(""));
                browsers.push_back(std::move(shape));
            }
        });
        bool stopped = false;
        for (std::size_t n = 0; hasChildren && n < browsers.size() && !stopped; ++n) {
            const BrowserShape& node = browsers[n];
            for (std::size_t l = 0; l < node.leaves.size(); ++l) {
                pauseWait();
                if (stopping()) {
                    stopped = true;
                    break;
                }
                if (!isKnownBrowser(node.description)) continue;
                // Before every leaf, marked or not: a browser started again
                // meanwhile must not hold its data open.
                if (autoQuitBrowsers) quitBrowserOfNode(node.description);
                const browsers::BrowserLeaf* row = browsers::browserLeaf(node.description, node.leaves[l]);
                if (!row) continue;
                bool marked = false;
                onRoot(index, [&](PlistValue& root) {
                    PlistArray* nodes = engine::itemChildren(root);
                    if (!nodes || n >= nodes->size()) return;
                    if (PlistArray* leaves = engine::itemChildren((*nodes)[n]); leaves && l < leaves->size())
                        marked = nodeFlag((*leaves)[l], key::kMark);
                });
                std::uint64_t count = 0, size = 0;
                if (marked) {
                    if (row->cleanPercent >= 0) {
                        progress(row->cleanText, row->cleanPercent);
                    } else {
                        const QString text = QString::fromUtf8(row->cleanText);
                        platform::dispatchAsyncMain([this, alive, text] {
                            if (!alive.expired()) window_->cleanResultPage().textCleanAnim->setText(text);
                        });
                    }
                    sleep(row->cleanPause);
                    // Stopped while it was announced: the leaf is not begun.
                    if (stopping()) {
                        stopped = true;
                        break;
                    }
                    const std::uint64_t unerasedBefore = fileDeleter().filesLeftUnerased();
                    row->erase(*this);
                    onMain([&state] { state.progress.flush(); });
                    // A leaf whose files could not be erased, or whose
                    // deletions a stop ended early, keeps its counts.
                    const bool allErased = fileDeleter().filesLeftUnerased() == unerasedBefore && !stopping();
                    if (allErased) onRoot(index, [&](PlistValue& root) {
                        PlistArray* nodes = engine::itemChildren(root);
                        if (!nodes || n >= nodes->size()) return;
                        PlistValue& browser = (*nodes)[n];
                        PlistArray* leaves = engine::itemChildren(browser);
                        if (!leaves || l >= leaves->size()) return;
                        PlistValue& leaf = (*leaves)[l];
                        count = nodeNumber(leaf, key::kCount);
                        size = nodeNumber(leaf, key::kSizeNum);
                        const auto reduce = [count](PlistValue& item) {
                            const std::uint64_t had = nodeNumber(item, key::kCount);
                            setNodeValue(item, key::kCount, PlistValue(had > count ? had - count : 0));
                        };
                        reduce(root);
                        reduce(browser);
                        setNodeValue(leaf, key::kCount, PlistValue(std::uint64_t(0)));
                        setNodeValue(leaf, key::kSizeNum, PlistValue(std::uint64_t(0)));
                    });
                }
                errorCountFixed += count;
                sizeCountFixed += size;
                fixedHere += count;
                if (count != 0) {
                    onMain(showErrorCountFixed);
                    cleanedSomething = true;
                }
                if (stopping()) {
                    stopped = true;
                    break;
                }
            }
            if (stopping()) stopped = true;
        }
        progress("", 100);
        std::uint64_t remaining = 0;
        onRoot(index, [&](PlistValue& root) {
            if (const PlistArray* nodes = engine::itemChildren(root))
                for (const PlistValue& browser : *nodes)
                    if (const PlistArray* leaves = engine::itemChildren(browser))
                        for (const PlistValue& leaf : *leaves) remaining += nodeNumber(leaf, key::kCount);
            // A stop before the last leaf leaves the category not done,
            // unless nothing of it is left.
            if (!stopped || remaining == 0) setNodeValue(root, key::kCleanDone, PlistValue(true));
        });
        if (stopped && remaining != 0 && fixedHere != 0) {
            internetIssuesPartWay = true;
            onMain([&, index, fixedHere] {
                setRow(rows[index], kImageInfo, QStringLiteral("%1 Cleaned").arg(qulonglong(fixedHere)));
                const std::uint64_t found = controls::errorCount.load(), fixed = errorCountFixed.load();
                setSideBarCounts(found > fixed ? found - fixed : 0);
            });
            return;
        }
        rowResult(index, cleanedSomething, remaining, false);
    };

    if (!stopping()) {
        scheduledScanAndCleanRunning = false;
        rootStep({engine::kJunkFilesRoot, "Cleaning Junk Files", 45, 10.0, nullptr}, systemData);
    }
    if (!stopping() && !skipInternetIssues.load()) {
        internetIssues();
    } else if (skipInternetIssues.load()) {
        onRoot(engine::kInternetIssuesRoot, [&](PlistValue& root) {
            const PlistValue* mark = root.find(key::kMark);
            if (mark && !mark->isNull() && mark->toInt() != 0)
                setRow(rows[engine::kInternetIssuesRoot], kImageInfo, QStringLiteral("Skipped"));
            else
                setRow(rows[engine::kInternetIssuesRoot], kImageCancel, QStringLiteral("Not Selected"));
        });
    }
    if (!stopping()) rootStep({engine::kTrashFilesRoot, "Cleaning Trash", 70, 5.0, ""}, systemData);
    if (!stopping()) rootStep({engine::kApplicationJunkRoot, "Cleaning AppJunk", 34, 10.0, ""}, applicationJunk);
    if (!stopping())
        rootStep({engine::kBinaryCutterRoot, "Repairing Binary Cutter", 15, 10.0, "Repairing Binary Cutter"},
                 binaryCutter);

    if (stopping()) {
        onMain([this, &setRow, internetIssuesPartWay] {
            for (int index = 0; index < int(std::size(rows)) && index < int(arrayScanResults.size()); ++index) {
                if (index == engine::kInternetIssuesRoot && internetIssuesPartWay) continue;
                if (!nodeFlag(arrayScanResults[std::size_t(index)], key::kCleanDone))
                    setRow(rows[index], kImageInfo, QStringLiteral("Skipped"));
            }
        });
    }

    // ---- the end
    const std::uint64_t found = controls::errorCount.load();
    const std::uint64_t fixed = errorCountFixed.load();
    const std::uint64_t remaining = found > fixed ? found - fixed : 0;
    errorsRemaining = remaining;
    onMain([this] {
        watchProgress(*this, false);
        stopCleanInitializingAnimation();
    });
    onMain([this] { setUIElementsAfterCleaning(); });
    sleep(1.5);
    later([this, remaining] { setUIMainWindow(remaining); });
    controls::errorCount = remaining;
    later([this] { automationRunEnded(true); });
    state.threadRunning = false;
}

}  // namespace ostrelle
