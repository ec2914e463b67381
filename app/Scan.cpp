#include "Scan.h"

#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <utility>

#include "AppJunkWiring.h"
#include "Clock.h"
#include "JunkFiles.h"
#include "Log.h"
#include "Presets.h"
#include "Schedule.h"
#include "RunValues.h"
#include "RunWorker.h"
#include "RunningBrowsers.h"
#include "ScanTree.h"
#include "Threads.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = engine::scanitem;
using namespace drivers;

namespace {

// A one-shot gate the worker waits on until the main thread opens it, or
// either flag is set (the run is stopped, or the controller goes).
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void wait(const std::atomic<bool>& giveUp, const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        while (!open_ && !giveUp.load() && !stop.load()) cv_.wait_for(lock, std::chrono::milliseconds(10));
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace

Scan::Scan(Run::Needs run, Needs needs) : Run(std::move(run)), needs_(std::move(needs)) {}

void Scan::watchProgress(bool on) {
    ProgressWatch& watch = worker().progress();
    if (on)
        watch.begin(progressShow());
    else
        watch.end();
}

// ---- counts

engine::CountResult Scan::countSystemDetailsToClear(const PlistValue& root) {
    engine::JunkFiles::Hooks hooks;
    ProgressWatch& watch = worker().progress();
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
            if (!alive.expired()) emit pathChanged(path);
        };
        hooks.setProgressAnimated = [this, alive](float fraction) {
            if (!alive.expired()) emit ringChanged(double(fraction));
        };
    }
    hooks.counted = needs_.counted;
    // A question whether to stop holds the count at its next entry, and a
    // Yes ends it there.
    hooks.abort = [this] {
        pausePoint();
        return stopAsked_.load();
    };
    hooks.heldFolder = countThrough_;
    engine::JunkFiles junk(stopAsked_, std::move(hooks));
    const engine::CountResult result = junk.countSystemDetailsToClear(root);
    // The count's last path is shown before anything the scan posts after it.
    if (watched) post([&watch] { watch.flush(); });
    return result;
}

engine::AppJunk::Hooks Scan::countHooks() {
    engine::AppJunk::Hooks hooks = appJunkHooks();
    // The pause after each entry: a question whether to stop holds the
    // count there first.
    hooks.sleep = [this](double seconds) {
        pausePoint();
        platform::Clock::sleepFor(seconds);
    };
    return hooks;
}

engine::CountResult Scan::scanRecents() {
    engine::AppJunk junk(stopAsked_, countHooks());
    const engine::CountResult found = junk.scanRecents();
    std::lock_guard lock(reachMutex_);
    reach_.applications = junk.countedApplications();
    return found;
}

ScanReach Scan::scanReach() const {
    std::lock_guard lock(reachMutex_);
    return reach_;
}
engine::CountResult Scan::scanBinary() { return engine::AppJunk(stopAsked_, countHooks()).scanBinary(); }

// ---- the run

void Scan::scan(const void* sender) {
    // One run at a time: a second request while a scan or a clean runs is
    // not a new scan.
    // The worker the two runs share is busy while a clean runs.
    if (running_ || worker().running()) return;
    if (requests_.size() >= kRequestsKept) requests_.erase(requests_.begin());
    requests_.push_back(sender);
    emit accepted();

    skipInternetIssues_ = false;
    emit starting();
    if (sender && needs_.schedule && sender == static_cast<const void*>(needs_.schedule->get())) {
        scheduledRun_ = true;
        emit scheduledRunStarting();
    } else {
        scheduledRun_ = false;
    }

    stopAsked_ = false;
    emit quitAlertArmed();
    running_ = true;
    issuesFound_ = 0;
    sizeFound_ = 0;
    paused_ = false;
    askingToStop_ = false;
    quitting_ = false;
    holdsChanged();

    emit begun();
    refillTree();
    worker().start([this] { run(); }, [this] { stopForQuit(); });
}

void Scan::refillTree() {
    tree_.clear();
    PlistArray tree;
    if (!needs_.presets) {
        engine::appendScanRoots(tree, browsers::browserLeafShapes());
    } else {
        Presets& presets = *needs_.presets;
        engine::populateArrayScanResults(tree, browsers::browserLeafShapes(), presets.dictAutoM,
                                         presets.dictAutoMTemp,
                                         [&presets](const PlistValue& preset) { presets.flushPresetData(preset); });
    }
    tree_.refill(std::move(tree));
}

// What the steps of one run share.
struct Scan::RunState {
    // What the worker works from: the tree's shape and the settings, read on
    // the main thread where they live.
    PlistArray roots;
    std::vector<BrowserShape> browserNodes;
    // Auto-quit: the alert when a browser runs, and each browser quit again
    // before its leaves.
    bool autoQuitBrowsers = false;
    // When the run began, in program seconds.
    double started = 0;

    PlistValue rootAt(int index) const {
        return index < int(roots.size()) ? roots[std::size_t(index)] : PlistValue(PlistDict{});
    }
};

struct Scan::LeavesCounted {
    // The root's count as the tree will hold it once every posted count is in.
    std::uint64_t rootCount = 0;
    bool found = false;
    bool stopped = false;
    // A store that could not be read: nothing found is then no all-clear.
    bool notRead = false;
};

// The part outlives the run: teardown joins its thread.
void Scan::run() {
    RunState state;
    // Given up: the controller goes; the run ends stopped, having counted
    // nothing.
    if (!openRun(state)) {
        post([this] { finishRun(true, 0); });
        return;
    }

    // The five categories; once a stop ends the counting, none more begins.
    if (!stopAsked_.load()) countJunkOrTrash(state, engine::kJunkFilesRoot, 1.0);
    if (!stopAsked_.load()) countInternetIssues(state);
    if (!stopAsked_.load()) countJunkOrTrash(state, engine::kTrashFilesRoot, 0.25);
    if (!stopAsked_.load()) countApplicationJunk();
    if (!stopAsked_.load()) countBinaryCutter();

    endRun(state);
}

// ---- the run's steps

bool Scan::openRun(RunState& state) {
    state.started = platform::Clock::monotonicSeconds();
    {
        std::lock_guard lock(reachMutex_);
        reach_ = {};
    }
    const bool opened = onMain([&] {
        state.roots = tree_.nodes();
        state.autoQuitBrowsers = autoQuitsBrowsers();
        watchProgress(true);
    });
    if (!opened) return false;
    if (state.roots.size() > std::size_t(engine::kInternetIssuesRoot))
        state.browserNodes = browserShapes(state.roots[engine::kInternetIssuesRoot]);

    // Auto-quit: the alert when a browser runs; the wait around it either way.
    if (state.autoQuitBrowsers && !skipInternetIssues_.load()) waitOutQuitBrowsersAlert(true);

    if (stopAsked_.load()) post([this] { emit everyRowSkipped(); });
    pausePoint();
    return true;
}

// A category begins: its row reads "Scanning" and the display climbs to its
// mark; then a pause point, where a question to skip the scan holds it.
// Nothing of the category is counted before the display has reached its
// mark, nor after a stop: false then, and the category is left not done (the
// end shows it skipped), its frames ended.
bool Scan::reachMark(int index) {
    showRowText(index, QStringLiteral("Scanning"));
    untilDisplayed(startAnimation(index));
    pausePoint();
    if (!stopAsked_.load()) {
        // What its count stands on, for the clean to hold its folders to:
        // each folder held from here on, and known by what it is now.
        counting_ = holdCategoryFolder(index, "the scan");
        CategoryGround ground;
        for (const engine::HeldFolder& folder : counting_)
            if (folder.valid()) ground.push_back(folder.kept());
        std::lock_guard lock(reachMutex_);
        reach_.grounds[std::size_t(index)] = std::move(ground);
        return true;
    }
    if (index == engine::kBinaryCutterRoot)
        post([this] { emit binaryCutterCounted(); });
    else
        post([this, index] { emit categoryCounted(index); });
    return false;
}

void Scan::countJunkOrTrash(const RunState& state, int index, double pause) {
    if (!reachMark(index)) return;
    // Counted through the folder whose identity the clean is handed, not by
    // its path again.
    countThrough_ = !counting_.empty() && counting_.front().valid() ? &counting_.front() : nullptr;
    const engine::CountResult pair = countSystemDetailsToClear(state.rootAt(index));
    // A stop that took hold while it counted may have ended the count early;
    // one in the pause after it finds the count whole.
    const bool cut = stopAsked_.load();
    closingPause(index, pause);
    countThrough_ = nullptr;
    countEnded();
    // A count the stop cut short before it found anything says nothing about
    // the folder: the category is left not done, so the end shows it skipped
    // rather than clean.
    const bool cutShort = pair.first == 0 && cut;
    // A count cut short is marked so: a clean counts the folder again before
    // it empties it.
    onTree([index, pair, cut](ResultTree& tree) { tree.setScanFigures(index, pair, cut); });
    addToTotals(pair);
    post([this, index] { emit categoryCounted(index); });
    if (cutShort) return;
    showResult(index, pair.first);
    if (pair.first != 0) refreshIssueField();
    scanDone(index);
}

void Scan::countInternetIssues(const RunState& state) {
    const int index = engine::kInternetIssuesRoot;
    if (skipInternetIssues_.load()) {
        post([this, index] { showRow(index, kImageInfo, QStringLiteral("Skipped")); });
        return;
    }
    if (!reachMark(index)) return;
    LeavesCounted counted;
    counted.rootCount = nodeNumber(state.rootAt(index), key::kCount);
    // A stop cuts the count only where a leaf is left to count: one that
    // takes hold after the last leaf finds the count whole.
    for (std::size_t n = 0; n < state.browserNodes.size() && !counted.stopped; ++n) {
        for (std::size_t l = 0; l < state.browserNodes[n].leaves.size(); ++l) {
            pausePoint();
            if (stopAsked_.load()) {
                counted.stopped = true;
                break;
            }
            countBrowserLeaf(state, n, l, counted);
        }
    }
    endInternetIssues(counted);
}

// Leaf `l` of the browser node `n`: counted into the totals and the tree.
// False for a leaf the browser does not have.
bool Scan::countBrowserLeaf(const RunState& state, std::size_t n, std::size_t l, LeavesCounted& counted) {
    const int index = engine::kInternetIssuesRoot;
    const BrowserShape& node = state.browserNodes[n];
    // Before every leaf: a browser restarted meanwhile is quit again.
    if (state.autoQuitBrowsers) quitBrowserOfNode(node.description);
    const browsers::BrowserLeaf* row = browsers::browserLeaf(node.description, node.leaves[l]);
    if (!row) return false;
    const browsers::LeafCount leaf = browsers::countLeaf(*row, *needs_.cleaners);
    const engine::CountResult pair = leaf.found;
    if (!leaf.notRead.empty()) {
        platform::NSLogf("%s, %s: could not be read: %s", node.description.c_str(), node.leaves[l].c_str(),
                         leaf.notRead.c_str());
        counted.notRead = true;
    }
    addToTotals(pair);
    counted.rootCount += pair.first;
    onTree([this, index, n, l, pair, notRead = leaf.notRead](ResultTree& tree) {
        worker().progress().flush();
        tree.addLeafScanFigures(index, n, l, pair, notRead);
    });
    if (pair.first != 0) {
        refreshIssueField();
        counted.found = true;
    }
    return true;
}

// The category's end and its row. A stop that cut the count after it found
// something leaves what it counted so far, done and marked cut short, as a
// folder's count a stop ended is (its row's count then reads as one cut
// short); one before that leaves it not done and shows no row here: the end
// shows it skipped. A stop in the pause after the last leaf cuts nothing: the
// count reads whole.
void Scan::endInternetIssues(const LeavesCounted& counted) {
    const int index = engine::kInternetIssuesRoot;
    closingPause(index, 1.0);
    countEnded();
    const bool stopped = counted.stopped;
    if (stopped && counted.found) onTree([index](ResultTree& tree) { tree.setScanCutShort(index); });
    if (!stopped || counted.found) scanDone(index);
    post([this, index] { emit categoryCounted(index); });
    if (counted.found) {
        showResult(index, counted.rootCount);
    } else if (!stopped && counted.notRead) {
        post([this, index] { showRow(index, kImageInfo, QStringLiteral("Not All Read")); });
    } else if (!stopped) {
        showResult(index, 0);
    }
}

void Scan::countApplicationJunk() {
    const int index = engine::kApplicationJunkRoot;
    if (!reachMark(index)) return;
    const engine::CountResult pair = scanRecents();
    const bool stopped = stopAsked_.load();
    closingPause(index, 1.0);
    countEnded();
    addToTotals(pair);
    post([this, index] { emit categoryCounted(index); });
    // Cut short before it found anything: left not done, shown skipped.
    if (stopped && pair.first == 0) return;
    showResult(index, pair.first);
    onTree([index, pair, stopped](ResultTree& tree) { tree.setScanFigures(index, pair, stopped); });
    sleep(1.0);
    scanDone(index);
}

void Scan::countBinaryCutter() {
    const int index = engine::kBinaryCutterRoot;
    if (!reachMark(index)) return;
    const engine::CountResult pair = scanBinary();
    const bool stopped = stopAsked_.load();
    countEnded();
    addToTotals(pair);
    // The icon's frames stop before the result is shown: a frame drawn after
    // it would cover the result image for good.
    post([this] { emit binaryCutterCounted(); });
    if (stopped && pair.first == 0) return;
    showResult(index, pair.first);
    untilDisplayed([this](std::function<void()> reached) {
        if (marks_)
            marks_->stopBinaryCutter(std::move(reached));
        else
            reached();
    });
    onTree([index, pair, stopped](ResultTree& tree) { tree.setScanFigures(index, pair, stopped); });
    sleep(0.5);
    scanDone(index);
}

void Scan::endRun(const RunState& state) {
    counting_.clear();
    const bool stopped = stopAsked_.load();
    const std::uint64_t issues = issuesFound_.load();
    duration_ = platform::Clock::monotonicSeconds() - state.started;
    // The last thing the worker does: nothing of the part is touched after it.
    post([this, stopped, issues] { finishRun(stopped, issues); });
}

// ---- what the steps share

// Nothing of a category's count shows before this point: a question whether
// to stop holds the scan here, so that what a stop interrupts is never shown
// as a whole count. Whether the count was cut is read as it ended, before
// its closing pause: a stop that takes hold later ends the run, not the
// count.
void Scan::countEnded() { pausePoint(); }

void Scan::closingPause(int index, double seconds) {
    if (needs_.closingPause) needs_.closingPause(index);
    sleep(seconds);
}

// Nothing waits for a climb that no longer leads to a count: a skip
// answered while the display climbs ends the wait.
void Scan::untilDisplayed(std::function<void(std::function<void()>)> step) {
    auto gate = std::make_shared<Gate>();
    post([step = std::move(step), gate] { step([gate] { gate->open(); }); });
    gate->wait(goingAway(), stopAsked_);
}

std::function<void(std::function<void()>)> Scan::startAnimation(int index) {
    return [this, index](std::function<void()> reached) {
        if (marks_)
            marks_->startCategory(index, std::move(reached));
        else
            reached();
    };
}

void Scan::addToTotals(const engine::CountResult& pair) {
    issuesFound_ += pair.first;
    sizeFound_ += pair.second;
}

void Scan::showRowText(int index, const QString& text) {
    post([this, index, text] { showRow(index, nullptr, text); });
}

void Scan::showResult(int index, std::uint64_t count) {
    post([this, index, count] {
        if (count != 0)
            showRow(index, kImageCancel, QString::number(count));
        else
            showRow(index, kImageCheckMark, QStringLiteral("0"));
    });
}

void Scan::refreshIssueField() {
    const std::uint64_t issues = issuesFound_.load();
    post([this, issues] { emit issuesFoundChanged(issues); });
}

void Scan::askingEnded() {
    if (!heldEnd_) return;
    // On a later turn: the answer's own handling is over first.
    post([this] {
        if (!heldEnd_ || askingToStop_.load()) return;
        const std::uint64_t issues = *heldEnd_;
        heldEnd_.reset();
        finishRun(stopAsked_.load(), issues);
    });
}

void Scan::onTree(std::function<void(ResultTree&)> change) {
    post([this, change = std::move(change)] { change(tree_); });
}

void Scan::scanDone(int index) {
    onTree([index](ResultTree& tree) { tree.setScanDone(index); });
}

void Scan::finishRun(bool stopped, std::uint64_t issues) {
    // The scan never ends under the question: it would take the question
    // with it, unanswered. Its end waits for the answer, and a Yes ends it
    // stopped.
    if (askingToStop_.load() && !stopped) {
        heldEnd_ = issues;
        return;
    }
    if (stopped) {
        // Never counted: what a clean of it removes is counted then.
        for (int index : tree_.flagUncountedCutShort()) showRow(index, kImageInfo, QStringLiteral("Skipped"));
    }
    // A scan that found nothing has nothing to clean; a scheduled scan never
    // starts a clean.
    if (issues == 0) cleanAfterwards_ = false;
    RunOutcome outcome;
    outcome.stopped = stopped;
    outcome.issues = issues;
    outcome.bytes = sizeFound_.load();
    outcome.scheduled = scheduledRun_.load() && !stopped;
    outcome.cleanFollows = !outcome.scheduled && !stopped && cleanAfterwards_.exchange(false);
    outcome.held = paused_.load();
    watchProgress(false);
    emit ended(outcome);
    // The run is over once its end is shown: a stopped run is no longer the
    // schedule's.
    running_ = false;
    stopAsked_ = false;
    if (stopped) scheduledRun_ = false;
    worker().finish();
}

}  // namespace ostrelle
