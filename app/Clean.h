#pragma once
// The system clean: a run (Run.h) that also owns its figures (issues and
// bytes fixed, issues left, the progress value, the requests recorded) and the
// body of its worker. A stop asked of it also stops the deletion routines at
// their next item; while it is paused or asked whether to stop, they hold at
// their next entry (and the count after a removal with them).
//
// clean() runs on the main thread: it prepares the run and hands it to the
// shared worker, whose thread walks the five categories in tree order, calls
// the delete routine of everything the user marked and counts each category
// again afterwards: what the recount finds (or the removal reported) is left,
// the rest of the scan's count is fixed. A deletion that fails is skipped by the
// deletion routines, counted as left, and the clean goes on with the next item.
// Each category's folders are opened as the clean begins and held: one that
// is not the folder the scan counted (its volume unmounted since, another
// folder in its place) is left whole, everything the scan counted there
// left, with why. The removal works through the folders held and stops in
// one once its path no longer leads to it (its volume unmounted, the folder
// moved or replaced); what is left afterwards is counted through the folders
// held, which still read a volume lazily unmounted, so that every figure is
// what the disk holds. A count that cannot read a folder any more (its
// device gone) leaves what it did not see counted as left.
//
// The result tree belongs to the main thread: the worker reads the marks and
// counts it needs there and each progress request's text, waiting for them;
// it paces each climb of the progress bar itself, and posts every step, row, count and screen change without
// waiting.
// Once the controller goes each wait is given up, and a run without its
// answer stops without deleting anything. Its last post ends the run on the
// main thread.
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppJunk.h"
#include "BrowserLeaves.h"
#include "DeletionFrontDoor.h"
#include "NoFollowWalk.h"
#include "PlistValue.h"
#include "ResultTree.h"
#include "Run.h"
#include "RunFigures.h"
#include "VolumeGround.h"

namespace ostrelle {

class Clean : public Run, public CleanFigures {
    Q_OBJECT

public:
    // What the clean reads and deletes through; rows are the five category
    // rows of the scan page in tree order.
    struct Needs {
        ResultTree* tree = nullptr;  // the scan's result tree, main thread's
        browsers::BrowserCleaners* cleaners = nullptr;  // used on the worker thread
        // The scan: whether it runs, whether it left "Internet Issues" out,
        // the issues it found (read when a clean starts).
        const ScanFigures* scan = &ScanFigures::none();
        // The deletion front door: removal on the worker thread, what it left,
        // and its stop (any thread). Must outlive the part.
        engine::DeletionFrontDoor* deletion = nullptr;
        // What the application-junk and binary-cutter work is handed.
        // Unset: the desktop's (appJunkHooks()).
        std::function<engine::AppJunk::Hooks()> appJunkHooks;
        // Takes one step's pause of the progress climb on the worker thread.
        // Unset: a program-clock sleep that a stop or teardown cuts short.
        std::function<void(double seconds)> pace;
        // Told of each entry a count of the clean's own (Junk Files, Trash
        // Files) counts, by its full path, on the worker thread.
        std::function<void(const std::string& path)> recounted;
    };

    Clean(Run::Needs run, Needs needs);
    Clean(const Clean&) = delete;
    Clean& operator=(const Clean&) = delete;

    // Main thread. A clean asked for while one runs changes nothing; one asked
    // for while the scan's run ends starts after it.
    void clean(const void* sender);
    // Main thread, as a scan's end is shown: when its outcome says a clean
    // follows, the clean is under way from now on (paused when the scan was
    // held) and begins on the next turn of the main loop.
    void cleanAfterScan(const ostrelle::RunOutcome& outcome);
    // The worker's body (on the worker thread).
    void run();
    // Any thread. A stop asked of a clean already stopping, or while the
    // clean counts a category again, also cuts that count short; a quit's
    // stop (teardown's too) cuts it kQuitCountBound after the quit. The count
    // keeps what it reached, the rest counts as left.
    void stop() override;

    // A progress request: "DESCRIPTION" (the status text; empty keeps the text
    // shown) and "floatValue" (the target percentage as decimal text).
    static platform::PlistDict progressRequest(const std::string& text, int percent);
    // On the thread that paces the climb (the worker's): has the main thread
    // record the request and show its text, waiting for that, then climbs the progress value to
    // the target one percent per 0.1 s (from 0 when the target is below it),
    // posting each value to the main thread without waiting.
    void updateProgress(const platform::PlistDict& request);

    // Junk Files and Trash Files: their folders' entries go (worker thread).
    void deleteSystemData(const platform::PlistValue& root);
    // What of Junk Files or Trash Files is there now, counted at once; with
    // `still`, the first engine::kEntriesListed entries counted go there too
    // (full paths, in the count's order).
    static engine::CountResult recountSystemData(const platform::PlistValue& root,
                                                 std::vector<std::string>* still = nullptr);
    // Such a count on the worker thread, as the clean makes it: cut short by
    // a stop asked again or while it counts, or by teardown.
    struct Recount {
        engine::CountResult found{0, 0};
        // The count ended before the folder's last entry: what it did not
        // reach is not known to be gone.
        bool cutShort = false;
        // It was the bound of a quit that ended it (Run::kQuitCountBound),
        // with `notReached` entries listed and not reached.
        bool cutByQuit = false;
        std::uint64_t notReached = 0;
    };
    Recount recount(const platform::PlistValue& root, std::vector<std::string>* still = nullptr);

    // Issues and bytes the last clean removed, and issues it left (any thread).
    std::uint64_t fixedCount() const { return fixedCount_.load(); }
    std::uint64_t fixedSize() const { return fixedSize_.load(); }
    std::uint64_t remaining() const { return remaining_.load(); }
    // The progress value, 0 to 100 (any thread).
    int progressValue() const { return progressValue_.load(); }
    // The progress requests handled, in order (text, target), the latest
    // kRequestsKept only; and the cleans asked for, the latest kRequestsKept
    // only, so a long session does not grow them (main thread).
    const std::vector<std::pair<std::string, int>>& progressRequests() const { return progressRequests_; }
    const std::vector<const void*>& requests() const { return requests_; }
    static constexpr std::size_t kRequestsKept = 64;
    // The row of a category the scan never counted (nor the clean, as it
    // began) and of which nothing is known to be left: what it held is not
    // known, so it is neither clean nor free of issues.
    static constexpr const char* kNotScanned = "Not Scanned";

    // CleanFigures.
    bool cleanRunning() const override { return isRunning(); }
    bool cleanStopAsked() const override { return isStopAsked(); }
    std::uint64_t cleanFixedCount() const override { return fixedCount_.load(); }
    std::uint64_t cleanFixedSize() const override { return fixedSize_.load(); }
    std::uint64_t cleanIssuesLeft() const override { return remaining_.load(); }
    std::uint64_t cleanFixedBeyondScan(int row) const override {
        return row >= 0 && row < drivers::kCategoryRowCount ? fixedBeyondScan_[std::size_t(row)].load() : 0;
    }

signals:
    // Main thread: the user's Fix is taken (a clean starts, before its first
    // progress step).
    void fixTaken();
    // Main thread, during the run: the clean box's status text (empty: none)
    // and bar (0 to 100); the issues fixed so far.
    void statusTextChanged(const QString& text);
    void progressValueChanged(int value);
    void fixedCountChanged(std::uint64_t fixed);
    // Main thread: a clean has begun (the schedule's run, if any, is over).
    void started();
    // The work is done and its result page is due: `issuesLeft` issues are
    // left. Emitted on the main thread before `ended`, while whether a stop
    // was asked can still be read.
    void resultDue(std::uint64_t issuesLeft);
    // Main thread, during the run: the "please wait" frames go on or off; the
    // clean is on a category row (0 to 4); `issuesLeft` issues are left.
    void initializing(bool on);
    void stepChanged(int row);
    void issuesLeftChanged(std::uint64_t issuesLeft);
    // Main thread, during the run: the category on row `row` (0 to 4) left
    // something in place, for the reasons `text` tells ("left in place: ...").
    void leftInPlaceNoted(int row, const QString& text);
    // The entries behind such a note, each with why: what the category's
    // measure after its removal found still there (or, where it lists
    // nothing, what its steps reported left), at most engine::kEntriesListed
    // of the `total` entries it left.
    void leftEntriesNoted(int row, const QList<QPair<QString, QString>>& entries, quint64 total);

protected:
    void stopped() override;

private:
    // What the engine's removals tell of a path they leave, handed to the
    // deletion front door (worker thread).
    std::function<void(const std::string& path, const std::string& why)> leaveInPlace() const {
        return [deletion = needs_.deletion](const std::string& path, const std::string& why) {
            deletion->leaveInPlace(path, why);
        };
    }
    // A clean is under way: its flags and figures are those of a new run,
    // paused when `held`.
    void reserve(bool held);
    // Shows the clean's start and hands its body to the worker.
    void begin();
    // Logs the `entriesLeft` entries the category on `row` kept and why (the
    // reasons of what its removal left since filesLeftUnerased() read
    // `mark`), and tells the page, entry by entry: each of `still` (what its
    // measure found there, when it lists it) with its reason, or else what
    // the removal reported left.
    // `documents`, where given, goes with `still` entry by entry: for a
    // recent document of a list (`still` names the list) its name there.
    // `lost`: folders the category's removal lost (its path left it), each
    // with why, told first. `atLeast`, where given, is what a count a quit
    // cut short reached: the log tells it as such.
    void noteLeft(int row, std::uint64_t mark, std::uint64_t entriesLeft,
                  const std::vector<std::string>& still = {},
                  const std::vector<std::optional<std::string>>& documents = {},
                  const std::vector<std::pair<std::string, std::string>>& lost = {},
                  std::optional<std::uint64_t> atLeast = std::nullopt);
    // Main thread: records a progress request and shows its text (unless empty).
    void noteProgressRequest(const std::string& text, int target);
    // Climbs the bar to `target`, pacing each step (paceStep), on the calling
    // thread.
    void climbProgress(int target);
    // Has the main thread show progressValue_, unless a call that will is waiting.
    void postProgressValue();
    void paceStep();

    // ---- the run's steps, on the worker thread, in the order run() takes them
    // What the steps of one run share.
    struct RunState;
    // A root category's texts and pause, and what its removal answers.
    struct RootStep;
    struct StepOutcome;
    using Action = StepOutcome (Clean::*)(const platform::PlistValue& root);
    // The browsers' setting read, the worker's progress begun, the alert
    // waited out, the first pause point.
    void openRun(RunState& state);
    // Junk Files, Trash Files, Application Junk and Binary Cutter.
    void cleanRoot(const RootStep& step, Action action);
    engine::CountResult tallyRoot(int index, const platform::PlistValue& root, const StepOutcome& outcome,
                                  std::uint64_t leftBefore);
    StepOutcome cleanSystemData(const platform::PlistValue& root);
    StepOutcome cleanApplicationJunk(const platform::PlistValue& root);
    StepOutcome cleanBinaryCutter(const platform::PlistValue& root);
    // Internet Issues, leaf by leaf; or its row when it is left out.
    void cleanInternetIssues(RunState& state);
    std::optional<engine::CountResult> cleanBrowserLeaf(const drivers::BrowserShape& node, std::size_t n,
                                                        std::size_t l, const browsers::BrowserLeaf& row,
                                                        std::string& notRead);
    void endInternetIssues(RunState& state, bool stopped, bool cleanedSomething, std::uint64_t fixedHere,
                           std::string notRead);
    void showInternetIssuesSkipped();
    // After a stop: each row not done reads "Skipped".
    void showSkippedRows(const RunState& state);
    // What is left, the result page, and the run's end.
    void endRun();
    // Main thread, when the worker does not end within the program's limit
    // after a quit (stuck on a file system that does not answer): logs what
    // the category under way leaves not known to be cleaned.
    void noteStuck();

    // ---- what the steps share (worker thread)
    bool stopping();
    void progress(const std::string& text, int percent);
    void setRow(int index, const char* image, const QString& text);
    void startCategory(int index);
    std::uint64_t issuesLeft();
    bool withRoot(int index, std::function<void(const platform::PlistValue&)> change);
    void rowResult(int index, bool cleaned, std::uint64_t remaining, bool rootStep);
    bool libraryRefused(int index);
    engine::AppJunk::Hooks junkHooks() const;

    // ---- what the categories stand on (worker thread)
    // As the clean begins: each folder the categories work in
    // (categoryFolders) opened and held, what the scan's counts stood on
    // (and each folder the scan counted that is not the one there now, with
    // why: its volume unmounted since, or another folder in its place), and
    // the Library this run resolved, held open.
    void keepGrounds();
    // The first folder held for the category on `row` (the log folder, the
    // Trash); null when none is held (no run under way).
    engine::HeldFolder* heldFolder(int row);
    // Each folder of the category on `row` that is not what its path leads
    // to now, with why: not the one the scan counted, or no longer the one
    // held as the clean began (its volume unmounted, the folder moved or
    // replaced during the clean).
    std::vector<std::pair<std::string, std::string>> groundsLost(int row);
    // Tells each to the deletions as left (once a run and category): what
    // the category holds there is not known to be gone.
    void tellLost(int row, const std::vector<std::pair<std::string, std::string>>& lost);
    // Whether no folder of the category on `row` is lost; one that is is told.
    bool onItsGround(int row);

    Needs needs_;
    // The scan's issues when the clean began.
    std::atomic<std::uint64_t> issuesFound_{0};
    std::atomic<std::uint64_t> fixedCount_{0};
    std::atomic<std::uint64_t> fixedSize_{0};
    std::atomic<std::uint64_t> remaining_{0};
    // Of what each category's clean fixed, what its scan had not counted.
    std::array<std::atomic<std::uint64_t>, drivers::kCategoryRowCount> fixedBeyondScan_{};
    std::atomic<int> progressValue_{0};
    std::atomic<bool> progressPosted_{false};
    // A count of the clean's own is under way; one is to be cut short.
    std::atomic<bool> recounting_{false};
    std::atomic<bool> recountCut_{false};
    // The root category whose removal or measure is under way (-1: none),
    // and what the scan counted there.
    std::atomic<int> measuring_{-1};
    std::atomic<std::uint64_t> measuredScan_{0};
    std::vector<std::pair<std::string, int>> progressRequests_;
    std::vector<const void*> requests_;
    // Of the run under way (worker thread): each category's folders held, its
    // folders whose volume went since the scan (with why), the folders already
    // told as left with their volume (row, folder), what the scan's counts
    // stood on, and the Library.
    std::array<std::vector<engine::HeldFolder>, drivers::kCategoryRowCount> held_;
    std::array<std::vector<std::pair<std::string, std::string>>, drivers::kCategoryRowCount> goneSinceScan_;
    std::vector<std::pair<int, std::string>> groundsTold_;
    ScanReach reach_;
    engine::Fd library_;
};

}  // namespace ostrelle
