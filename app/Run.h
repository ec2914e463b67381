#pragma once
// What the scan and the clean share: each run's own flags (running, paused,
// the stop asked for, "Internet Issues" left out), the verbs the rest of the
// program uses on them, and the skeleton both workers walk: the pause points,
// the wait around the browser-quit alert and the shape of the browser nodes.
// A run sets and clears its own flags; the rest of the program asks it to stop
// or pause and hears of its end through `ended`.
//
// The verbs and the flags' readers may be called on any thread; `ended` is
// emitted on the main thread. The skeleton's helpers run on the worker.
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PlistValue.h"
#include "RemovalHold.h"
#include "RunSteering.h"
#include "RunValues.h"

namespace ostrelle {

class Presets;
class QuitAlertState;
class RunWorker;

// How a run ended.
struct RunOutcome {
    bool stopped = false;
    // Issues and bytes the scan found; after a clean, the issues it left and
    // the bytes it removed.
    std::uint64_t issues = 0;
    std::uint64_t bytes = 0;
    // A scan's end: it was the schedule's (and not stopped), or a clean
    // follows it; `held` says the scan was paused as it ended (a quit
    // prompt asks), and the clean that follows then begins paused.
    bool scheduled = false;
    bool cleanFollows = false;
    bool held = false;
};

class Run : public QObject, public RunSteering {
    Q_OBJECT

public:
    // What both runs are given. Rows are the five category rows of the scan
    // page in tree order.
    struct Needs {
        RunWorker* worker = nullptr;
        // The settings: whether the browsers are quit before their items
        // (read on the main thread as a run starts).
        const Presets* presets = nullptr;
        // Whether a browser runs (worker thread).
        std::function<bool()> browserRunning;
    };

    ~Run() override;

    // Any thread.
    bool isRunning() const { return running_.load(); }
    bool isPaused() const { return paused_.load(); }
    bool isStopAsked() const { return stopAsked_.load(); }
    bool skipsInternetIssues() const { return skipInternetIssues_.load(); }
    // The run stops at its next point; a pause holds it at its next pause
    // point, and its removals at their next entry, until resumed or stopped.
    // Neither waits.
    void stop() override;
    void pause() override;
    void resume() override;
    // The program quits (its teardown stops the run so as well). What the
    // run still counts of what it leaves is cut short kQuitCountBound real
    // seconds after the first such stop.
    void stopForQuit() override;
    static constexpr double kQuitCountBound = 0.2;
    // "Internet Issues" is left out of the run (the browser-quit alert's Cancel).
    void skipInternetIssues() { skipInternetIssues_ = true; }
    // Main thread: a question whether to stop the run is up (or no longer).
    // While it is, the run holds at its next pause point, as a pause holds
    // it: nothing more is counted or removed and the run does not end under
    // the question. Apart from a pause, so that the answer to one never lets
    // the run go on under the other.
    void setAskingToStop(bool asking);
    // Main thread, before a run: the browser-quit alert the run waits out.
    // Without one the alert is never up.
    void setQuitAlert(const QuitAlertState* alert) { quitAlert_ = alert; }
    // Main thread, as the controller goes: the run under way on the shared
    // worker (this part's or the other's) stops as at a quit, every wait of
    // the worker ends and its thread is joined, without a turn of the main
    // loop.
    void endForTeardown();

    // Quits the browser of a node ("Safari Issues", ...); others are ignored.
    static void quitBrowserOfNode(const std::string& browserNode);

signals:
    // Main thread. A category row (0 to 4, in tree order) reads `text`, with
    // the bundle image `image` unless that is empty.
    void rowChanged(int row, const QString& image, const QString& text);
    // Every row reads "Skipped": the run was stopped before it began.
    void everyRowSkipped();
    // Main thread: the worker's latest path, and its ring value (1.0 is 100
    // per cent).
    void pathChanged(const std::string& path);
    void ringChanged(double fraction);
    // Main thread: the run's flags are set and its worker is about to start.
    void begun();
    // Once the run has shown its last step.
    void ended(const ostrelle::RunOutcome& outcome);
    // Main thread: the run holds (paused, or waiting out the browser-quit
    // alert), and goes on again; its video holds meanwhile.
    void holdBegan();
    void holdEnded();
    // Main thread: a run starts, so the browser-quit alert counts down from
    // the start when next shown; a browser runs, so the alert is to be shown.
    void quitAlertArmed();
    void quitAlertDue();

protected:
    explicit Run(Needs needs);

    RunWorker& worker() { return *base_.worker; }
    const Needs& runNeeds() const { return base_; }
    // Runs `fn` on the main thread later, while this part lives.
    void post(std::function<void()> fn);
    // What shows the worker's progress: emits pathChanged, then ringChanged,
    // for what it was given (main thread).
    std::function<void(const std::optional<std::string>&, std::optional<float>)> progressShow();
    // Main thread: a row's text and, unless null, its picture.
    void showRow(int row, const char* image, const QString& text);
    // Main thread: the settings ask that the browsers be quit.
    bool autoQuitsBrowsers() const;
    // Called by stop() once the flag is set (any thread).
    virtual void stopped() {}
    // Called on the main thread once a question whether to stop is no
    // longer up.
    virtual void askingEnded() {}

    // ---- the skeleton, on the worker thread
    // Set while the controller goes: every wait ends at once.
    const std::atomic<bool>& goingAway();
    // Runs `fn` on the main thread and waits for it; gives up, and never runs
    // it, once the controller goes. True when `fn` ran.
    bool onMain(std::function<void()> fn);
    // Sleeps `seconds` of program time in short slices, ending early when
    // the controller goes or the program quits.
    void sleep(double seconds);
    // The program quits: since when (monotonic seconds), once it does.
    std::optional<double> quitSince() const;
    // Waits while paused or while a question to stop it is up, a hold
    // (holdBegan, holdEnded) meanwhile; a stop ends the wait.
    void pausePoint();
    // What holds the removals of the run at their next entry while it is
    // paused or asked whether to stop (a hold meanwhile too); the worker
    // enters it for the removals it runs (RemovalHold::Scope).
    engine::RemovalHold& removalHold() { return removalHold_; }
    // After paused_ or askingToStop_ was set: the hold on the removals follows.
    void holdsChanged();
    // When a browser runs, the alert; then the wait until it is gone, at
    // least one second, a hold meanwhile when `hold` says so.
    void waitOutQuitBrowsersAlert(bool hold = false);
    // The browser nodes below "Internet Issues" and their leaves.
    static std::vector<drivers::BrowserShape> browserShapes(const platform::PlistValue& internetIssues);

    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> stopAsked_{false};
    std::atomic<bool> skipInternetIssues_{false};
    std::atomic<bool> askingToStop_{false};
    // Set by stopForQuit(), with its moment; cleared as a run is reserved.
    std::atomic<bool> quitting_{false};
    std::atomic<double> quitAt_{0.0};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    // Tests that play a run under way without its worker (tests/support).
    friend class RunProbe;

    Needs base_;
    const QuitAlertState* quitAlert_ = nullptr;
    std::mutex holdMutex_;
    engine::RemovalHold removalHold_;
};

}  // namespace ostrelle

Q_DECLARE_METATYPE(ostrelle::RunOutcome)
