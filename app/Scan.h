#pragma once
// The system scan: a run (Run.h) that also owns whether a clean follows it and
// whether the schedule started it, its figures (issues and bytes found, how
// long it lasted, the requests recorded) and the body of its worker.
//
// scan() runs on the main thread: it prepares the run and hands it to the
// shared worker, whose thread counts the five categories in tree order. The
// worker reads a copy of the tree's shape when it starts and posts every count
// and every screen change to the main thread as owned values, without waiting;
// it waits only for the answers it needs (that copy, whether the browser quit
// alert is still up, the percentage display reaching a category's mark), and
// gives each up once the controller goes (the run then ends stopped); a stop
// ends the wait for a mark, and what was not begun is never counted. While
// paused or asked whether to stop it holds at its pause points, inside a
// count at its next entry, and after each count before anything of it shows:
// what a stop interrupts is never shown whole. Its last post ends the run on
// the main thread, which emits `ended` with the outcome (under a question,
// once it is answered): what the page, the popups and the clean make of it
// is theirs.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AppJunk.h"
#include "BrowserLeaves.h"
#include "PlistValue.h"
#include "CategoryMarks.h"
#include "ResultTree.h"
#include "Run.h"
#include "RunFigures.h"
#include "ScanItem.h"

namespace ostrelle {

class Presets;
class Schedule;

class Scan : public Run, public ScanFigures {
    Q_OBJECT

public:
    // Rows are the five category rows of the scan page in tree order.
    struct Needs {
        browsers::BrowserCleaners* cleaners = nullptr;  // used on the worker thread

        // The settings the tree is filled from (main thread); none: the
        // categories alone, as the settings would find them.
        Presets* presets = nullptr;
        // The program's schedule as it is when a scan is asked for: a scan
        // it asks for is the schedule's run.
        const std::unique_ptr<Schedule>* schedule = nullptr;
        // Told of each entry the count of Junk Files or Trash Files counts,
        // by its full path, on the worker thread.
        std::function<void(const std::string& path)> counted;
        // Told as a category's count (rows 0 to 3) has ended and the pause
        // after it begins, on the worker thread.
        std::function<void(int row)> closingPause;
    };

    Scan(Run::Needs run, Needs needs);
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    // Main thread, before a run: what the run waits on for each category's
    // mark. Without it a mark is reached at once.
    void setCategoryMarks(CategoryMarks* marks) { marks_ = marks; }

    // Main thread. While a scan or a clean runs it does nothing.
    void scan(const void* sender);
    // The worker's body (on the worker thread).
    void run();

    // Counts on the calling thread (the worker's); the stop asked for ends them.
    engine::CountResult countSystemDetailsToClear(const platform::PlistValue& root);
    engine::CountResult scanRecents();
    engine::CountResult scanBinary();
    // Begins or ends showing the worker's progress (main thread).
    void watchProgress(bool on);

    // Main thread: a clean follows the scan under way, or the next one when
    // none runs (the clean it starts takes this); whether one is to follow.
    void cleanAfterwards() { cleanAfterwards_ = true; }
    bool cleansAfterwards() const { return cleanAfterwards_.load(); }
    // The last scan was started by the schedule; it stays so until the next
    // scan or clean starts, or the scan is stopped.
    bool isScheduledRun() const { return scheduledRun_.load(); }
    // Main thread: the scheduler agent launched the program for the
    // schedule's run, which is asked for later: the program's run is the
    // schedule's from now on.
    void markScheduledLaunch() { scheduledRun_ = true; }
    // A clean started: the schedule's run is over (main thread).
    void endScheduledRun() { scheduledRun_ = false; }
    // A clean ended: the issues it left are the ones found now (main thread).
    void cleaned(const RunOutcome& outcome) { issuesFound_ = outcome.issues; }

    // Figures: issues found (the issues left once a clean ends), bytes found,
    // how long the last scan lasted in program seconds (any thread).
    std::uint64_t issuesFound() const { return issuesFound_.load(); }
    std::uint64_t sizeFound() const { return sizeFound_.load(); }
    double duration() const { return duration_.load(); }
    // The scan-result tree (main thread): its roots are the categories in row
    // order, filled afresh by each scan. The scan owns it; the clean and the
    // results change it through its verbs, the others read its nodes.
    ResultTree& tree() { return tree_; }
    const ResultTree& tree() const { return tree_; }
    // Every scan started, the latest kRequestsKept only (main thread).
    const std::vector<const void*>& requests() const { return requests_; }
    static constexpr std::size_t kRequestsKept = 64;

    // ScanFigures.
    bool scanRunning() const override { return isRunning(); }
    bool scanStopAsked() const override { return isStopAsked(); }
    bool scanSkipsInternetIssues() const override { return skipsInternetIssues(); }
    std::uint64_t scanIssuesFound() const override { return issuesFound_.load(); }
    bool scanScheduled() const override { return isScheduledRun(); }
    double scanDuration() const override { return duration(); }
    ScanReach scanReach() const override;

signals:
    // Main thread: a scan is asked for and is to run, before anything else
    // of it happens (the login item's delayed scan is called off).
    void accepted();
    // Main thread: a scan is asked for and starts (before the schedule's page
    // opens and before `begun`).
    void starting();
    // Main thread, after `starting`: the run is the schedule's; its page
    // opens and the corner popups close.
    void scheduledRunStarting();
    // Main thread, during the run: the issues found so far.
    void issuesFoundChanged(std::uint64_t issues);
    // A category (0 to 3) is counted: its animation ends. The binary cutter's
    // count ends its icon's frames instead, before its result is shown.
    void categoryCounted(int row);
    void binaryCutterCounted();

private:
    // Empties the tree and fills it with this run's categories, marked as
    // the settings say (main thread).
    void refillTree();
    // The main thread's part of the run's end. Under a question whether to
    // stop, the end waits for the answer (askingEnded).
    void finishRun(bool stopped, std::uint64_t issues);
    void askingEnded() override;

    // ---- the run's steps, on the worker thread, in the order run() takes them
    // What the steps of one run share.
    struct RunState;
    // What Internet Issues' leaves have found so far.
    struct LeavesCounted;
    // The tree's shape and the settings read, the worker's progress begun,
    // the alert waited out, the first pause point. False when given up (the
    // controller goes): nothing is counted then.
    bool openRun(RunState& state);
    // A category begins and its display reaches its mark; false when a stop
    // came first (the category is not counted).
    bool reachMark(int index);
    // Junk Files or Trash Files, then `pause` seconds.
    void countJunkOrTrash(const RunState& state, int index, double pause);
    // Internet Issues, leaf by leaf; or its row when it is left out.
    void countInternetIssues(const RunState& state);
    bool countBrowserLeaf(const RunState& state, std::size_t n, std::size_t l, LeavesCounted& counted);
    void endInternetIssues(const LeavesCounted& counted);
    void countApplicationJunk();
    void countBinaryCutter();
    // The run's figures, and its end posted to the main thread.
    void endRun(const RunState& state);

    // ---- what the steps share (worker thread)
    // After a category's count and its closing pause, before anything of it
    // shows: the pause point. A count is cut short only by a stop that took
    // hold before it ended (the stop flag read as the count returns).
    void countEnded();
    // The pause after the count of the category at `index`.
    void closingPause(int index, double seconds);
    // The application-junk work's hooks for a count: each entry's pause
    // holds while the scan is paused or asked whether to stop.
    engine::AppJunk::Hooks countHooks();
    // A category start or the binary stop, performed on the main thread;
    // returns once the percentage display has reached its mark, or at once
    // when the run is stopped meanwhile.
    void untilDisplayed(std::function<void(std::function<void()>)> step);
    std::function<void(std::function<void()>)> startAnimation(int index);
    void addToTotals(const engine::CountResult& pair);
    void showRowText(int index, const QString& text);
    void showResult(int index, std::uint64_t count);
    void refreshIssueField();
    // A change of the live tree, on the main thread.
    void onTree(std::function<void(ResultTree&)> change);
    void scanDone(int index);

    // Tests that play a scan's figures where no scan of their home would
    // leave them (tests/support).
    friend class RunProbe;

    Needs needs_;
    ResultTree tree_;
    CategoryMarks* marks_ = nullptr;
    std::atomic<bool> cleanAfterwards_{false};
    std::atomic<bool> scheduledRun_{false};
    std::atomic<std::uint64_t> issuesFound_{0};
    std::atomic<std::uint64_t> sizeFound_{0};
    std::atomic<double> duration_{0.0};
    std::vector<const void*> requests_;
    // The issues of a run whose end came under a question (main thread).
    std::optional<std::uint64_t> heldEnd_;
    // Kept by the worker as it counts, read by the clean.
    mutable std::mutex reachMutex_;
    ScanReach reach_;
    // The folders of the category the worker counts, held as its count
    // began; the one Junk Files or Trash Files is counted through.
    std::vector<engine::HeldFolder> counting_;
    engine::HeldFolder* countThrough_ = nullptr;
};

}  // namespace ostrelle
