#include "Clean.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

#include "AppJunkWiring.h"
#include "Clock.h"
#include "CleanTally.h"
#include "DisplayName.h"
#include "JunkFiles.h"
#include "Log.h"
#include "Paths.h"
#include "RunValues.h"
#include "RunWorker.h"
#include "ScanTree.h"
#include "Threads.h"
#include "TreeReading.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = engine::scanitem;
using namespace drivers;

namespace {

constexpr const char* kRequestDescription = "DESCRIPTION";
constexpr const char* kRequestFloatValue = "floatValue";

// One percent of the progress climb, slept in slices a stop or teardown cuts
// short.
constexpr double kProgressStep = 0.1;
constexpr double kPaceSlice = 0.02;

bool nodeFlag(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value && !value->isNull() && value->toBool();
}

bool isKnownBrowser(const std::string& node) {
    namespace n = engine::browsernode;
    return node == n::kSafari || node == n::kFirefox || node == n::kChrome || node == n::kOpera;
}

const char* rootName(int row) {
    static constexpr const char* kNames[] = {engine::rootname::kJunkFiles, engine::rootname::kInternetIssues,
                                             engine::rootname::kTrashFiles, engine::rootname::kApplicationJunk,
                                             engine::rootname::kBinaryCutter};
    return row >= 0 && row < int(std::size(kNames)) ? kNames[row] : "";
}

// An entry of the list of what a clean left: its path, and a recent
// document's name in the list the path names.
QString entryText(const std::string& path, const std::optional<std::string>& document) {
    const QString shown = platform::displayNameText(path);
    if (!document) return shown;
    if (document->empty()) return QStringLiteral("%1: a recent document without a name").arg(shown);
    return QStringLiteral("%1: recent document \u201c%2\u201d").arg(shown, platform::displayNameText(*document));
}

// The row of Junk Files or Trash Files, by the root's description; -1 for
// any other root.
int systemDataRow(const PlistValue& root) {
    const auto description = engine::itemDescription(root);
    if (description == engine::rootname::kJunkFiles) return engine::kJunkFilesRoot;
    if (description == engine::rootname::kTrashFiles) return engine::kTrashFilesRoot;
    return -1;
}

bool notSelected(const PlistValue& node) {
    const PlistValue* mark = node.find(key::kMark);
    return mark && !mark->isNull() && mark->toInt() == 0;
}

}  // namespace

Clean::Clean(Run::Needs run, Needs needs) : Run(std::move(run)), needs_(std::move(needs)) {}

void Clean::stop() {
    // A second stop, or one that comes while a category is counted again,
    // does not wait for that count. A quit gives it a bound of its own
    // (recount()).
    if (!quitting_.load() && (stopAsked_.load() || recounting_.load())) recountCut_ = true;
    Run::stop();
}

void Clean::stopped() {
    if (needs_.deletion) needs_.deletion->stop();
}

// ---- progress

PlistDict Clean::progressRequest(const std::string& text, int percent) {
    return PlistDict{{kRequestDescription, PlistValue(text)}, {kRequestFloatValue, PlistValue(std::to_string(percent))}};
}

void Clean::updateProgress(const PlistDict& request) {
    std::string text;
    int target = 0;
    if (auto it = request.find(kRequestDescription); it != request.end()) text = it->second.toString();
    if (auto it = request.find(kRequestFloatValue); it != request.end()) {
        try {
            target = std::clamp(std::stoi(it->second.toString("0")), 0, 100);
        } catch (...) {
            target = 0;
        }
    }
    // The request is shown first, the worker waiting for that alone (a stop
    // asked at its text is taken before the climb); given up once the
    // controller goes, and no climb then.
    if (!onMain([this, &text, target] { noteProgressRequest(text, target); })) return;
    climbProgress(target);
}

void Clean::noteProgressRequest(const std::string& text, int target) {
    if (progressRequests_.size() >= kRequestsKept) progressRequests_.erase(progressRequests_.begin());
    progressRequests_.emplace_back(text, target);
    if (!text.empty()) emit statusTextChanged(QString::fromStdString(text));
}

void Clean::climbProgress(int target) {
    const int current = progressValue_.load();
    // Each step is posted, and its pause taken here: the main loop stays free
    // for the window and the user meanwhile. A controller going away needs no
    // climb; a stop takes the pauses away.
    for (int value = target >= current ? current : 0; value <= target; ++value) {
        progressValue_ = value;
        postProgressValue();
        if (goingAway().load()) {
            progressValue_ = target;
            break;
        }
        if (value < target) paceStep();
    }
}

void Clean::postProgressValue() {
    // One call waits on the main thread at most: it shows the bar where it is
    // when its turn comes. A main thread busy for a stretch of the climb (or
    // one on a fast clock) draws the bar once for it, not once per point.
    if (!platform::isMainThread() && progressPosted_.exchange(true)) return;
    post([this] {
        progressPosted_ = false;
        emit progressValueChanged(progressValue_.load());
    });
}

void Clean::paceStep() {
    if (needs_.pace) {
        needs_.pace(kProgressStep);
        return;
    }
    const std::atomic<bool>& away = goingAway();
    double left = kProgressStep;
    while (left > 0 && !away.load() && !stopAsked_.load()) {
        const double slice = std::min(left, kPaceSlice);
        platform::Clock::sleepFor(slice);
        left -= slice;
    }
}

// ---- deletion

namespace {

// Junk Files or Trash Files counted at once and out of sight: no pause, no
// progress; `abort` (when set) may end it early, and `notReached` (when not
// null) then gets how many entries it had listed and not reached. The folder
// is counted through `held` when it is open, else the logs through `library`
// when that is; `unreadable` is told of a folder whose device is gone.
engine::CountResult countSystemData(const PlistValue& root, std::vector<std::string>* still,
                                    std::function<bool()> abort,
                                    const std::function<void(const std::string&)>& counted, int library = -1,
                                    std::uint64_t* notReached = nullptr, engine::HeldFolder* held = nullptr,
                                    std::function<void()> unreadable = nullptr) {
    static const std::atomic<bool> never{false};
    engine::JunkFiles::Hooks hooks;
    hooks.sleep = [](double) {};
    hooks.abort = std::move(abort);
    hooks.libraryFolder = library;
    if (notReached) hooks.notReached = [notReached](std::uint64_t entries) { *notReached += entries; };
    hooks.heldFolder = held && held->valid() ? held : nullptr;
    hooks.unreadable = std::move(unreadable);
    if (still) still->clear();
    if (still || counted)
        hooks.counted = [still, &counted](const std::string& path) {
            if (still && still->size() < engine::kEntriesListed) still->push_back(path);
            if (counted) counted(path);
        };
    return engine::JunkFiles(never, std::move(hooks)).countSystemDetailsToClear(root);
}

}  // namespace

engine::CountResult Clean::recountSystemData(const PlistValue& root, std::vector<std::string>* still) {
    return countSystemData(root, still, nullptr, nullptr);
}

Clean::Recount Clean::recount(const PlistValue& root, std::vector<std::string>* still) {
    const std::atomic<bool>& away = goingAway();
    Recount result;
    recounting_ = true;
    // Cut short by a stop asked again or while it counts (stop()), and by a
    // quit (teardown's too) kQuitCountBound after it; what it reached is what
    // it returns. It holds at its next entry while the clean is paused or
    // asked whether to stop, as the removal does.
    // Through the folder held, still read where its path leads elsewhere;
    // one whose device is gone leaves what it did not see not known gone.
    const auto cut = [&] {
        if (recountCut_.load()) return true;
        if (const std::optional<double> since = quitSince()) {
            result.cutByQuit = platform::Clock::monotonicSeconds() >= *since + kQuitCountBound;
            return result.cutByQuit;
        }
        return away.load();
    };
    result.found = countSystemData(
        root, still,
        [&] {
            engine::RemovalHold::stopAt(&stopAsked_);
            return result.cutShort = result.cutShort || cut();
        },
        needs_.recounted, library_.get(), &result.notReached, heldFolder(systemDataRow(root)),
        [&result] { result.cutShort = true; });
    recounting_ = false;
    return result;
}

void Clean::noteLeft(int row, std::uint64_t mark, std::uint64_t entriesLeft, const std::vector<std::string>& still,
                     const std::vector<std::optional<std::string>>& documents,
                     const std::vector<std::pair<std::string, std::string>>& lost,
                     std::optional<std::uint64_t> atLeast) {
    auto left = needs_.deletion->leftSince(mark);
    // The deletions keep the reasons of their latest entries only: those
    // not kept are told as such, never passed off as gone.
    const std::uint64_t reported = needs_.deletion->filesLeftUnerased() - mark;
    const std::uint64_t kept = left.size();
    const bool someNotKept = reported > kept;
    // A folder the removal lost first: what stayed in it stayed for that.
    left.insert(left.begin(), lost.begin(), lost.end());
    for (auto& [path, why] : left) why = engine::inOneCase(why);
    // A stop that came into the category: what no step reported left is
    // there because the clean did not reach it.
    const bool stopped = stopping();
    const char* unreported = stopped ? engine::kCleanStopped : engine::kStillThere;
    std::string text = engine::leftInPlaceText(left);
    if (text.empty()) text = entriesLeft != 0 ? std::string("left in place: ") + unreported : "left in place";
    if (atLeast)
        platform::NSLogf("%s: at least %llu not cleaned (the count was cut short by the quit), %s", rootName(row),
                         static_cast<unsigned long long>(*atLeast), text.c_str());
    else
        platform::NSLogf("%s: %llu not cleaned, %s", rootName(row), static_cast<unsigned long long>(entriesLeft),
                         text.c_str());
    if (someNotKept)
        platform::NSLogf("%s: the reasons of %llu of the %llu entries its removal left were not kept", rootName(row),
                         static_cast<unsigned long long>(reported - kept),
                         static_cast<unsigned long long>(reported));
    QList<QPair<QString, QString>> entries;
    // The entries listed come first in the order of `still`.
    const auto listed = engine::leftEntries(still, left, someNotKept);
    for (std::size_t n = 0; n < listed.size(); ++n) {
        const auto& [path, why] = listed[n];
        const std::optional<std::string> document =
            n < still.size() && n < documents.size() ? documents[n] : std::nullopt;
        entries.append({entryText(path, document),
                        QString::fromStdString(stopped && why == engine::kStillThere ? unreported : why)});
    }
    post([this, row, total = quint64(entriesLeft), text = QString::fromStdString(text), entries = std::move(entries)] {
        emit leftInPlaceNoted(row, text);
        emit leftEntriesNoted(row, entries, total);
    });
}

void Clean::deleteSystemData(const PlistValue& root) {
    engine::JunkFiles::Hooks hooks;
    engine::DeletionFrontDoor* deletion = needs_.deletion;
    hooks.deleteFiles = [deletion](const std::vector<std::string>& paths) { deletion->deleteFiles(paths); };
    hooks.simpleDeleteFiles = [deletion](const std::vector<std::string>& paths) { deletion->simpleDeleteFiles(paths); };
    // The folder held as the clean began, emptied through its descriptor.
    hooks.heldFolder = heldFolder(systemDataRow(root));
    hooks.deleteEntries = [deletion](engine::HeldFolder& folder, const std::vector<std::string>& names) {
        deletion->deleteEntries(folder, names);
    };
    hooks.simpleDeleteEntries = [deletion](engine::HeldFolder& folder, const std::vector<std::string>& names) {
        deletion->simpleDeleteEntries(folder, names);
    };
    // What could not be reached keeps the category from reading as cleaned.
    hooks.leftInPlace = leaveInPlace();
    engine::JunkFiles junk(stopAsked_, std::move(hooks));
    junk.deleteSystemData(root);
}

// ---- the run

void Clean::clean(const void* sender) {
    const bool scanRunning = needs_.scan->scanRunning();
    // The scan's run asks for the clean that follows it before its very last
    // step: the clean starts once that run is done.
    if (!running_.load() && !scanRunning && worker().running()) {
        platform::dispatchAsyncMain([this, sender, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) clean(sender);
        });
        return;
    }
    if (requests_.size() >= kRequestsKept) requests_.erase(requests_.begin());
    requests_.push_back(sender);
    if (running_.load() || scanRunning) return;
    reserve(false);
    begin();
}

void Clean::cleanAfterScan(const RunOutcome& outcome) {
    if (!outcome.cleanFollows || running_.load()) return;
    if (requests_.size() >= kRequestsKept) requests_.erase(requests_.begin());
    requests_.push_back(needs_.scan);
    // Under way from the scan's end on, with no turn of the main loop
    // between: a quit asked before it begins finds it running and holds it.
    reserve(outcome.held);
    // Begun on a later turn, once the scan's end is over and its worker free.
    platform::dispatchAsyncMain([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) begin();
    });
}

void Clean::reserve(bool held) {
    stopAsked_ = false;
    quitting_ = false;
    recountCut_ = false;
    needs_.deletion->resume();
    fixedCount_ = 0;
    fixedSize_ = 0;
    remaining_ = 0;
    for (std::atomic<std::uint64_t>& beyond : fixedBeyondScan_) beyond = 0;
    paused_ = held;
    holdsChanged();
    running_ = true;
}

void Clean::begin() {
    emit fixTaken();
    // The bar climbs to its first step on the worker, before anything else.
    noteProgressRequest("Preparing for clean...", 1);
    emit started();
    // "Internet Issues" is left out when the scan left it out or it is not marked.
    const PlistArray& tree = needs_.tree->nodes();
    skipInternetIssues_ = needs_.scan->scanSkipsInternetIssues() ||
                          (tree.size() > std::size_t(engine::kInternetIssuesRoot) &&
                           notSelected(tree[engine::kInternetIssuesRoot]));
    emit quitAlertArmed();
    issuesFound_ = needs_.scan->scanIssuesFound();
    emit begun();
    // Teardown stops it as a quit.
    worker().start([this] { run(); }, [this] { stopForQuit(); }, [this] { noteStuck(); });
}

// What the steps of one run share.
struct Clean::RunState {
    // Auto-quit: the alert when a browser runs, and at least one second's
    // wait around it.
    bool autoQuitBrowsers = false;
    // Set when a stop cut "Internet Issues" short after some of its leaves
    // were cleaned: its row tells what was cleaned, not "Skipped".
    bool internetIssuesPartWay = false;
};

struct Clean::RootStep {
    int index;
    const char* firstText;
    int firstPercent;
    double pause;
    const char* closingText;  // nullptr: Junk Files closes whether marked or not
};

// What a category's removal answers: what of it is there afterwards
// (nothing where it cannot count again).
struct Clean::StepOutcome {
    std::optional<engine::CountResult> after;
    // The entries that measure found, the first engine::kEntriesListed
    // (full paths; empty where it does not list them).
    std::vector<std::string> still;
    // With `still`, entry by entry, where it lists recent documents: a
    // document's name in the list `still` names.
    std::vector<std::optional<std::string>> documents;
    // What the category held as its clean began, counted then because
    // the scan's count of it had been cut short (or never made).
    std::optional<engine::CountResult> before;
    // A stop or teardown cut either count short.
    bool beforeCutShort = false;
    bool afterCutShort = false;
    // The bound of a quit cut the count afterwards short, with that many
    // entries listed and not reached.
    bool afterCutByQuit = false;
    std::uint64_t afterNotReached = 0;
    // `after` was measured through the category's folders held open, which
    // read what they hold wherever their paths lead now.
    bool measuredHeld = false;
    // The folders its removal lost (their paths left them), with why.
    std::vector<std::pair<std::string, std::string>> lost;
};

void Clean::run() {
    // Every removal of the run, in its walks and deletions, holds at its
    // next entry while the run is paused or asked whether to stop.
    const engine::RemovalHold::Scope holding(&removalHold());
    keepGrounds();
    // The first step of the bar, whose text begin() showed.
    climbProgress(1);
    RunState state;
    openRun(state);

    if (!stopping()) {
        cleanRoot({engine::kJunkFilesRoot, "Cleaning Junk Files", 45, 10.0, nullptr}, &Clean::cleanSystemData);
    }
    if (!stopping() && !skipInternetIssues_.load()) {
        cleanInternetIssues(state);
    } else if (skipInternetIssues_.load()) {
        showInternetIssuesSkipped();
    }
    if (!stopping()) cleanRoot({engine::kTrashFilesRoot, "Cleaning Trash", 70, 5.0, ""}, &Clean::cleanSystemData);
    if (!stopping())
        cleanRoot({engine::kApplicationJunkRoot, "Cleaning AppJunk", 34, 10.0, ""}, &Clean::cleanApplicationJunk);
    if (!stopping())
        cleanRoot({engine::kBinaryCutterRoot, "Repairing Binary Cutter", 15, 10.0, "Repairing Binary Cutter"},
                  &Clean::cleanBinaryCutter);

    if (stopping()) showSkippedRows(state);
    library_ = engine::Fd();
    held_ = {};

    endRun();
}

// ---- the run's steps

void Clean::openRun(RunState& state) {
    // Given up, the run is stopping from here on: it goes to its end.
    const bool opened = onMain([&] {
        state.autoQuitBrowsers = autoQuitsBrowsers();
        worker().progress().begin(progressShow());
    });
    if (opened && !skipInternetIssues_.load() && state.autoQuitBrowsers) waitOutQuitBrowsersAlert();

    post([this] { emit initializing(true); });

    if (stopAsked_.load()) post([this] { emit everyRowSkipped(); });
    pausePoint();
}

// A root category: announced, its action when marked, the scan's counts
// into the fixed totals, its row result.
void Clean::cleanRoot(const RootStep& step, Action action) {
    startCategory(step.index);
    if (step.index != engine::kJunkFilesRoot) pausePoint();
    PlistValue root;
    // Without the marks nothing is cleaned.
    if (!withRoot(step.index, [&root](const PlistValue& live) { root = live; })) return;
    std::uint64_t count = 0, size = 0;
    if (nodeFlag(root, key::kMark)) {
        progress(step.firstText, step.firstPercent);
        // A stop that came while the step was announced: the category is
        // not begun (the stop pass shows it skipped).
        if (stopping()) return;
        const std::uint64_t leftBefore = needs_.deletion->filesLeftUnerased();
        // Until its figures are told, what the scan counted here is what an
        // end that never comes leaves (noteStuck).
        measuredScan_ = nodeNumber(root, key::kCount);
        measuring_ = step.index;
        const bool standing = onItsGround(step.index);
        const bool refused = !standing || libraryRefused(step.index);
        StepOutcome outcome = refused ? StepOutcome{} : (this->*action)(root);
        // Where a folder of the category is no longer what its path leads to
        // (its volume unmounted, the folder moved or replaced during the
        // removal), what stayed is what the measure through the folder held
        // found; a measure made through the path is not trusted, and
        // everything the scan counted stays left.
        bool groundLost = !standing;
        if (!refused) {
            std::vector<std::pair<std::string, std::string>> lost = groundsLost(step.index);
            if (!lost.empty() && outcome.measuredHeld) {
                outcome.lost = std::move(lost);
            } else if (!lost.empty()) {
                tellLost(step.index, lost);
                groundLost = true;
            }
        }
        if (groundLost) {
            outcome.after.reset();
            outcome.still.clear();
            outcome.afterCutShort = false;
            outcome.afterCutByQuit = false;
        }
        // What is there afterwards is what stayed, whether the deletions
        // ran to their end or a stop ended them at their next entry. Only
        // a category that cannot be counted again keeps the scan's counts
        // when a stop came into its removal.
        if (outcome.after || groundLost || !stopping())
            std::tie(count, size) = tallyRoot(step.index, root, outcome, leftBefore);
        measuring_ = -1;
        sleep(step.pause);
        if (step.closingText) progress(step.closingText, 100);
    }
    fixedCount_ += count;
    fixedSize_ += size;
    std::uint64_t remaining = 0;
    withRoot(step.index, [&remaining](const PlistValue& live) { remaining = nodeNumber(live, key::kCount); });
    // A category the clean counted itself reads as any other: cleaned, or
    // what it left (the end page tells what lay beyond the scan's count).
    rowResult(step.index, count != 0, remaining, true);
    if (!step.closingText) progress("", 100);
}

// What the action finds there after its removal, and never less than what
// the removal reported left, is what the category keeps; the rest is fixed.
// Told from the scan's figures as the category began (`root`), on the
// worker: what is logged holds also once the main thread no longer answers
// (the program goes).
engine::CountResult Clean::tallyRoot(int index, const PlistValue& root, const StepOutcome& outcome,
                                     std::uint64_t leftBefore) {
    const std::uint64_t reportedLeft = needs_.deletion->filesLeftUnerased() - leftBefore;
    engine::CountResult scanned{nodeNumber(root, key::kCount), nodeNumber(root, key::kSizeNum)};
    // What the scan had counted of the category, cut short or whole.
    const std::uint64_t scanCounted = scanned.first;
    std::optional<bool> cutShort;
    if (outcome.before) {
        // The entries the scan never counted are issues the clean found:
        // what is left stays what was found less what went. Cut short
        // again, that count knows no more than the larger of the two.
        engine::CountResult before = *outcome.before;
        if (outcome.beforeCutShort)
            before = {std::max(before.first, scanned.first), std::max(before.second, scanned.second)};
        const std::uint64_t found = issuesFound_.load();
        issuesFound_ = (found > scanned.first ? found - scanned.first : 0) + before.first;
        scanned = before;
        // Counted now: the row tells what the clean found.
        if (!outcome.beforeCutShort) cutShort = false;
    }
    // A measure cut short did not reach the rest: none of it is known to be
    // gone, so what it found is left and never less than what was there
    // before.
    std::optional<engine::CountResult> after = outcome.after;
    if (after && outcome.afterCutShort) {
        after = {std::max(after->first, scanned.first), std::max(after->second, scanned.second)};
        cutShort = true;
    }
    const engine::CleanTally tally = engine::tallyClean(scanned, after, reportedLeft);
    withRoot(index, [&](const PlistValue&) { needs_.tree->setCleanFigures(index, tally.left, cutShort); });
    // Only what the clean counted itself can lie beyond the scan's count:
    // what went of it past that count is fixed, but was never selected.
    if (outcome.before && index >= 0 && index < kCategoryRowCount)
        fixedBeyondScan_[std::size_t(index)] =
            tally.fixed.first > scanCounted ? tally.fixed.first - scanCounted : 0;
    // Cut short by a quit, the log tells what the count reached, each entry
    // it had listed included, as what is at least there.
    std::optional<std::uint64_t> atLeast;
    if (outcome.after && outcome.afterCutByQuit)
        atLeast = std::max(outcome.after->first + outcome.afterNotReached, reportedLeft);
    else if (outcome.afterCutShort)
        platform::NSLogf("%s: its count after the removal was cut short; what it did not reach "
                         "counts as left",
                         rootName(index));
    if (outcome.before)
        platform::NSLogf("%s: its scan had been skipped; the clean counted %llu entries (%llu bytes) "
                         "as it began and removed %llu of them",
                         rootName(index), static_cast<unsigned long long>(outcome.before->first),
                         static_cast<unsigned long long>(outcome.before->second),
                         static_cast<unsigned long long>(tally.fixed.first));
    // Whatever stayed is listed with why, also what no step
    // reported left.
    if (reportedLeft != 0 || tally.left.first != 0)
        noteLeft(index, leftBefore, tally.left.first, outcome.still, outcome.documents, outcome.lost, atLeast);
    return tally.fixed;
}

// A folder whose scan was cut short is counted as its clean begins: its
// top-level entries are handed over whole, counted or not.
Clean::StepOutcome Clean::cleanSystemData(const PlistValue& root) {
    StepOutcome outcome;
    if (nodeFlag(root, key::kCountCutShort)) {
        const Recount before = recount(root);
        outcome.before = before.found;
        outcome.beforeCutShort = before.cutShort;
    }
    deleteSystemData(root);
    const Recount after = recount(root, &outcome.still);
    outcome.after = after.found;
    outcome.afterCutShort = after.cutShort;
    outcome.afterCutByQuit = after.cutByQuit;
    outcome.afterNotReached = after.notReached;
    const engine::HeldFolder* folder = heldFolder(systemDataRow(root));
    outcome.measuredHeld = folder && folder->valid();
    return outcome;
}

// These steps stop on the clean's Stop, never on the scan's flag: a
// stopped scan leaves that set, and its results may still be cleaned.
Clean::StepOutcome Clean::cleanApplicationJunk(const PlistValue&) {
    engine::AppJunk::Hooks hooks = junkHooks();
    hooks.leftInPlace = leaveInPlace();
    // The caches, the preferences and /Applications, as held as the clean
    // began (categoryFolders' order); measured through them when all three
    // are held.
    std::vector<engine::HeldFolder>& folders = held_[engine::kApplicationJunkRoot];
    const auto heldAt = [&folders](std::size_t n) {
        return n < folders.size() && folders[n].valid() ? &folders[n] : nullptr;
    };
    hooks.caches = heldAt(0);
    hooks.preferences = heldAt(1);
    hooks.applications = heldAt(2);
    StepOutcome outcome;
    outcome.measuredHeld = hooks.caches && hooks.preferences && hooks.applications;
    engine::AppJunk junk(stopAsked_, std::move(hooks));
    junk.setScannedApplications(reach_.applications);
    outcome.after = junk.cleanRecents();
    // Each entry its measure after the clean found, as Junk Files lists its own.
    for (const engine::AppJunk::EntryFound& found : junk.recentsLeft()) {
        outcome.still.push_back(found.path);
        outcome.documents.push_back(found.document);
    }
    return outcome;
}

// What is left is what the cutter measures again after its cuts.
Clean::StepOutcome Clean::cleanBinaryCutter(const PlistValue&) {
    engine::AppJunk::Hooks hooks = junkHooks();
    hooks.leftInPlace = leaveInPlace();
    // Cut through /Applications as held as the clean began.
    engine::HeldFolder* applications = heldFolder(engine::kBinaryCutterRoot);
    hooks.applications = applications && applications->valid() ? applications : nullptr;
    engine::AppJunk cutter(stopAsked_, std::move(hooks));
    cutter.cleanBinaryCutter();
    StepOutcome outcome;
    outcome.after = cutter.binaryCutterLeft();
    return outcome;
}

void Clean::cleanInternetIssues(RunState& state) {
    const int index = engine::kInternetIssuesRoot;
    startCategory(index);
    const std::uint64_t leftAtStart = needs_.deletion->filesLeftUnerased();
    const bool refused = !onItsGround(index) || libraryRefused(index);
    if (refused) {
        // Everything the scan counted there stays.
        std::uint64_t counted = 0;
        withRoot(index, [&](const PlistValue& root) { counted = nodeNumber(root, key::kCount); });
        noteLeft(index, leftAtStart, counted);
    }
    bool cleanedSomething = false;
    std::uint64_t fixedHere = 0;
    // Why the first marked leaf whose data could not be reached after
    // its clean was not read: the category is not clean then.
    std::string notRead;
    std::vector<BrowserShape> browsers;
    withRoot(index, [&](const PlistValue& root) { browsers = browserShapes(root); });
    bool stopped = false;
    for (std::size_t n = 0; n < browsers.size() && !stopped && !refused; ++n) {
        const BrowserShape& node = browsers[n];
        for (std::size_t l = 0; l < node.leaves.size(); ++l) {
            pausePoint();
            if (stopping()) {
                stopped = true;
                break;
            }
            if (!isKnownBrowser(node.description)) continue;
            // Before every leaf, marked or not: a browser started again
            // meanwhile must not hold its data open.
            if (state.autoQuitBrowsers) quitBrowserOfNode(node.description);
            const browsers::BrowserLeaf* row = browsers::browserLeaf(node.description, node.leaves[l]);
            if (!row) continue;
            bool marked = false;
            const bool read = withRoot(index, [&](const PlistValue& root) {
                const PlistArray* nodes = engine::itemChildren(root);
                if (!nodes || n >= nodes->size()) return;
                if (const PlistArray* leaves = engine::itemChildren((*nodes)[n]); leaves && l < leaves->size())
                    marked = nodeFlag((*leaves)[l], key::kMark);
            });
            if (!read) {
                stopped = true;
                break;
            }
            std::uint64_t count = 0, size = 0;
            if (marked) {
                const std::optional<engine::CountResult> leafFixed = cleanBrowserLeaf(node, n, l, *row, notRead);
                // Stopped while it was announced: the leaf is not begun.
                if (!leafFixed) {
                    stopped = true;
                    break;
                }
                std::tie(count, size) = *leafFixed;
            }
            fixedCount_ += count;
            fixedSize_ += size;
            fixedHere += count;
            if (count != 0) {
                const std::uint64_t fixed = fixedCount_.load();
                post([this, fixed] { emit fixedCountChanged(fixed); });
                cleanedSomething = true;
            }
            if (stopping()) {
                stopped = true;
                break;
            }
        }
        if (stopping()) stopped = true;
    }
    endInternetIssues(state, stopped, cleanedSomething, fixedHere, std::move(notRead));
}

// A marked leaf `l` of the browser node `n`: announced, cleaned, counted
// again into the tree. What it fixed; nothing when a stop came while it was
// announced. `notRead` takes why its data could not be read afterwards,
// unless it already holds an earlier leaf's.
std::optional<engine::CountResult> Clean::cleanBrowserLeaf(const BrowserShape& node, std::size_t n, std::size_t l,
                                                           const browsers::BrowserLeaf& row, std::string& notRead) {
    const int index = engine::kInternetIssuesRoot;
    std::uint64_t count = 0, size = 0;
    if (row.cleanPercent >= 0) {
        progress(row.cleanText, row.cleanPercent);
    } else {
        const QString text = QString::fromUtf8(row.cleanText);
        post([this, text] { emit statusTextChanged(text); });
    }
    sleep(row.cleanPause);
    if (stopping()) return std::nullopt;
    const std::uint64_t leftBefore = needs_.deletion->filesLeftUnerased();
    // Nothing is cleaned where the Library's volume went away: the path
    // leads elsewhere now.
    const bool standing = onItsGround(index);
    // A store another program kept writing to is left as it
    // was: told to the deletions as a path left, with why.
    // What it holds is counted below, not the store itself.
    std::vector<std::pair<std::string, std::string>> storesLeft;
    if (standing) storesLeft = browsers::eraseLeaf(row, *needs_.cleaners);
    for (const auto& [store, why] : storesLeft) needs_.deletion->leaveInPlace(store, why);
    post([this] { worker().progress().flush(); });
    // What the leaf holds now is what its clean left, never
    // less than what its deletions reported left, also when a
    // stop ended its deletions early.
    const browsers::LeafCount recount = browsers::countLeaf(row, *needs_.cleaners);
    engine::CountResult after = recount.found;
    // Nor is what the leaf holds now known where that volume went away
    // during its clean.
    const bool grounded = standing && onItsGround(index);
    if (!recount.notRead.empty()) {
        platform::NSLogf("%s, %s: could not be read: %s", node.description.c_str(), node.leaves[l].c_str(),
                         recount.notRead.c_str());
        if (notRead.empty()) notRead = recount.notRead;
    }
    const std::uint64_t pathsLeft = needs_.deletion->filesLeftUnerased() - leftBefore;
    const std::uint64_t reportedLeft = pathsLeft > storesLeft.size() ? pathsLeft - storesLeft.size() : 0;
    std::uint64_t leftCount = 0;
    withRoot(index, [&](const PlistValue& root) {
        const PlistArray* nodes = engine::itemChildren(root);
        if (!nodes || n >= nodes->size()) return;
        const PlistValue& browser = (*nodes)[n];
        const PlistArray* leaves = engine::itemChildren(browser);
        if (!leaves || l >= leaves->size()) return;
        const PlistValue& leaf = (*leaves)[l];
        const std::uint64_t had = nodeNumber(leaf, key::kCount);
        const std::uint64_t hadSize = nodeNumber(leaf, key::kSizeNum);
        // A store that cannot be read now may still hold
        // everything the scan found in it: none of it is
        // counted as fixed.
        if (!recount.notRead.empty() || !grounded)
            after = {std::max(after.first, had), std::max(after.second, hadSize)};
        const engine::CleanTally tally = engine::tallyClean({had, hadSize}, after, reportedLeft);
        count = tally.fixed.first;
        size = tally.fixed.second;
        leftCount = tally.left.first;
        // The browser's and the root's counts move with the leaf's.
        needs_.tree->setLeafCleanFigures(index, n, l, tally.left, recount.notRead);
    });
    if (reportedLeft != 0 || !storesLeft.empty()) noteLeft(index, leftBefore, leftCount);
    return engine::CountResult{count, size};
}

// The category's end: what its leaves hold now, its row, and why a leaf was
// not read.
void Clean::endInternetIssues(RunState& state, bool stopped, bool cleanedSomething, std::uint64_t fixedHere,
                              std::string notRead) {
    const int index = engine::kInternetIssuesRoot;
    progress("", 100);
    std::uint64_t remaining = 0;
    onMain([&] {
        // What its stores hold now, read as the end page reads them.
        const TreeReading::Category internet = TreeReading(needs_.tree->nodes()).category(index);
        remaining = internet.storesCount();
        // Marked or not, a store not read leaves the category not clean.
        if (notRead.empty()) notRead = internet.storesNotRead();
        // A stop before the last leaf leaves the category not done,
        // unless nothing of it is left.
        if (!stopped || remaining == 0) needs_.tree->setCleanDone(index);
    });
    if (stopped && remaining != 0 && fixedHere != 0) {
        state.internetIssuesPartWay = true;
        setRow(index, kImageInfo, QStringLiteral("%1 Cleaned").arg(qulonglong(fixedHere)));
        const std::uint64_t left = issuesLeft();
        post([this, left] { emit issuesLeftChanged(left); });
        return;
    }
    rowResult(index, cleanedSomething, remaining, false);
    if (!notRead.empty()) {
        const std::string text = "could not be read: " + notRead;
        post([this, index, remaining, text = QString::fromStdString(text)] {
            if (remaining == 0) showRow(index, kImageInfo, QStringLiteral("Not All Read"));
            emit leftInPlaceNoted(index, text);
        });
    }
}

void Clean::showInternetIssuesSkipped() {
    post([this] {
        const PlistArray& tree = needs_.tree->nodes();
        const int index = engine::kInternetIssuesRoot;
        if (index >= int(tree.size())) return;
        const PlistValue* mark = tree[std::size_t(index)].find(key::kMark);
        if (mark && !mark->isNull() && mark->toInt() != 0)
            showRow(index, kImageInfo, QStringLiteral("Skipped"));
        else
            showRow(index, kImageCancel, QStringLiteral("Not Selected"));
    });
}

void Clean::showSkippedRows(const RunState& state) {
    post([this, internetIssuesPartWay = state.internetIssuesPartWay] {
        const PlistArray& tree = needs_.tree->nodes();
        for (int index = 0; index < kCategoryRowCount && index < int(tree.size()); ++index) {
            if (index == engine::kInternetIssuesRoot && internetIssuesPartWay) continue;
            if (!nodeFlag(tree[std::size_t(index)], key::kCleanDone))
                showRow(index, kImageInfo, QStringLiteral("Skipped"));
        }
    });
}

void Clean::endRun() {
    const std::uint64_t remaining = issuesLeft();
    remaining_ = remaining;
    const bool stopped = stopAsked_.load();
    // The summary box says what is left as the result page does, from the
    // moment that page shows.
    post([this, remaining] {
        worker().progress().end();
        emit initializing(false);
        emit resultDue(remaining);
        // The run is over once its page shows.
        running_ = false;
        stopAsked_ = false;
        needs_.deletion->resume();
    });
    sleep(1.5);
    // The last thing the worker does: nothing of the part is touched after it.
    post([this, remaining, stopped] {
        RunOutcome outcome;
        outcome.stopped = stopped;
        outcome.issues = remaining;
        outcome.bytes = fixedSize_.load();
        emit ended(outcome);
        worker().finish();
    });
}

void Clean::noteStuck() {
    const int row = measuring_.load();
    if (row < 0) return;
    platform::NSLogf("%s: %llu not known to be cleaned, counted as left (the program ended while its clean waited "
                     "on a file system that does not answer)",
                     rootName(row), static_cast<unsigned long long>(measuredScan_.load()));
}

// ---- what the steps share

// Work whose answer the worker needs goes through onMain, which gives up
// once the controller goes (goingAway(); the part outlives the run, as
// teardown joins its thread): every such answer given up leaves the run
// stopping, and nothing is deleted on it.
bool Clean::stopping() { return stopAsked_.load() || goingAway().load(); }

// The climb of the bar, paced here: the worker goes on once it is done.
void Clean::progress(const std::string& text, int percent) { updateProgress(progressRequest(text, percent)); }

void Clean::setRow(int index, const char* image, const QString& text) {
    post([this, index, image, text] { showRow(index, image, text); });
}

// A category begins: its row reads "Cleaning" and the clean box's title
// names it; the status text under the title is the category's own (none
// while nothing of it is marked), not the one before's.
void Clean::startCategory(int index) {
    post([this, index] {
        showRow(index, nullptr, QStringLiteral("Cleaning"));
        emit stepChanged(index);
        emit statusTextChanged(QString());
    });
}

// What is left is what the tree counts now: each category cleaned holds
// what its measure after the clean found, each other one what its scan
// found. (Given up, the scan's issues less those fixed.)
std::uint64_t Clean::issuesLeft() {
    const std::uint64_t found = issuesFound_.load(), fixed = fixedCount_.load();
    std::uint64_t left = found > fixed ? found - fixed : 0;
    onMain([this, &left] {
        left = 0;
        for (const PlistValue& root : needs_.tree->nodes()) left += nodeNumber(root, key::kCount);
    });
    return left;
}

// The root at `index` of the live tree, read (and changed through the
// tree's verbs) on the main thread; the worker waits for it. False when
// given up.
bool Clean::withRoot(int index, std::function<void(const PlistValue&)> change) {
    return onMain([this, index, change = std::move(change)] {
        const PlistArray& tree = needs_.tree->nodes();
        if (index < int(tree.size())) change(tree[std::size_t(index)]);
    });
}

// The row after a category: not selected, what is left, cleaned, or
// nothing to clean. A root step marks its root done (unless not selected)
// and redraws the fixed count when it shows something done or left. The
// side bar's counts follow what is left.
void Clean::rowResult(int index, bool cleaned, std::uint64_t remaining, bool rootStep) {
    const std::uint64_t fixed = fixedCount_.load();
    const std::uint64_t left = issuesLeft();
    post([this, index, cleaned, remaining, rootStep, fixed, left] {
        const PlistArray& tree = needs_.tree->nodes();
        if (index < int(tree.size())) {
            const PlistValue& root = tree[std::size_t(index)];
            // Neither the scan nor the clean counted it whole: nothing
            // says it is clean or free of issues.
            const bool notScanned = nodeFlag(root, key::kCountCutShort);
            if (notSelected(root) && nodeNumber(root, key::kCount) != 0) {
                showRow(index, kImageCancel, QStringLiteral("Not Selected"));
            } else {
                if (remaining != 0)
                    showRow(index, kImageCancel, QString::number(qulonglong(remaining)));
                else if (notScanned)
                    showRow(index, kImageInfo, QString::fromLatin1(kNotScanned));
                else if (cleaned)
                    showRow(index, kImageCheckMark, QStringLiteral("Cleaned"));
                else
                    showRow(index, kImageCheckMark, QStringLiteral("No Errors/Issues"));
                if (rootStep) {
                    needs_.tree->setCleanDone(index);
                    if (remaining != 0 || cleaned) emit fixedCountChanged(fixed);
                }
            }
        }
        emit issuesLeftChanged(left);
    });
}

// A category that works in ~/Library does nothing when ~/Library no
// longer leads to the folder the scan looked at: the category is left,
// with why (told to the deletions as one path left).
bool Clean::libraryRefused(int index) {
    if (index != engine::kJunkFilesRoot && index != engine::kInternetIssuesRoot &&
        index != engine::kApplicationJunkRoot)
        return false;
    const std::string moved = platform::libraryMovedSinceResolved();
    if (moved.empty()) return false;
    needs_.deletion->leaveInPlace((platform::homeDirectory() / "Library").string(),
                                  "~/Library is not the folder the scan looked at: " + moved);
    return true;
}

engine::AppJunk::Hooks Clean::junkHooks() const {
    return needs_.appJunkHooks ? needs_.appJunkHooks() : appJunkHooks();
}

// ---- what the categories stand on

void Clean::keepGrounds() {
    groundsTold_.clear();
    library_ = engine::Fd(platform::openResolvedLibrary());
    reach_ = needs_.scan->scanReach();
    held_ = holdCategoryFolders("the clean");
    for (int row = 0; row < kCategoryRowCount; ++row) {
        const std::size_t at = std::size_t(row);
        goneSinceScan_[at].clear();
        if (!reach_.grounds[at]) continue;
        // A folder the scan counted that is not the one there now (its
        // volume gone since, or another folder in its place): what the scan
        // counted there is not known to be gone, and nothing of what the
        // path shows now is the scan's.
        for (const engine::KeptGround& kept : *reach_.grounds[at]) {
            const auto now = std::find_if(held_[at].begin(), held_[at].end(),
                                          [&kept](const engine::HeldFolder& f) { return f.path() == kept.folder; });
            std::string why = now != held_[at].end() ? now->notThe(kept, "since the scan")
                              : engine::groundGone(kept)
                                  ? engine::groundGoneWhy(kept, "since the scan")
                                  : std::string(engine::kFolderReplaced) + " since the scan";
            if (!why.empty()) goneSinceScan_[at].emplace_back(kept.folder, std::move(why));
        }
    }
}

engine::HeldFolder* Clean::heldFolder(int row) {
    if (row < 0 || row >= kCategoryRowCount || held_[std::size_t(row)].empty()) return nullptr;
    return &held_[std::size_t(row)].front();
}

std::vector<std::pair<std::string, std::string>> Clean::groundsLost(int row) {
    std::vector<std::pair<std::string, std::string>> lost;
    if (row < 0 || row >= kCategoryRowCount) return lost;
    lost = goneSinceScan_[std::size_t(row)];
    for (engine::HeldFolder& folder : held_[std::size_t(row)])
        if (const std::string& why = folder.lookAgain(); !why.empty()) lost.emplace_back(folder.path(), why);
    return lost;
}

void Clean::tellLost(int row, const std::vector<std::pair<std::string, std::string>>& lost) {
    // Told once for each category it leaves something of, within its step.
    for (const auto& [folder, why] : lost) {
        const std::pair<int, std::string> told{row, folder};
        if (std::find(groundsTold_.begin(), groundsTold_.end(), told) != groundsTold_.end()) continue;
        groundsTold_.push_back(told);
        needs_.deletion->leaveInPlace(folder, why);
    }
}

bool Clean::onItsGround(int row) {
    const auto lost = groundsLost(row);
    tellLost(row, lost);
    return lost.empty();
}

}  // namespace ostrelle
