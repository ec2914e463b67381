#pragma once
// The one worker thread the scan and the clean share, never both at once (a
// clean asked for while the scan's run ends starts after it), and the
// progress watch of that worker. It owns the thread and joins it: the next
// start, teardown and its own end wait for the last one.
//
// A run is under way from start() on the main thread until finish(), which
// the run's last step calls on the main thread once everything it posted
// there has been shown; the thread's work ends right after posting that step.
// The worker thread only reads the flags.
//
// Teardown needs no turn of the main loop: the thread's waits for the main
// thread give up once the tearing-down flag is set (Threads.h), so the thread
// ends and is joined while the main thread only waits. A finish() still
// queued then is the part's to drop. A thread that does not end even then is
// stuck in a system call (a file that never answers): where the program has
// set a limit, the process ends without it once the limit is over, rather
// than never (the quit was asked for; what the thread would use is going).
#include <atomic>
#include <functional>
#include <thread>

#include "ProgressWatch.h"

namespace ostrelle {

class RunWorker {
public:
    RunWorker() = default;
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // Main thread: marks the run under way and hands `work` to the thread,
    // once the last run's thread has ended. `stop` asks that run to stop
    // (teardown calls it); `stuck` tells what the run leaves not done when
    // its thread does not end within the program's limit (main thread,
    // before the last resort).
    void start(std::function<void()> work, std::function<void()> stop = {}, std::function<void()> stuck = {});
    // Waits for the thread of the last run (main thread, once that run has
    // finished or was torn down).
    void join();
    // Main thread: the run has shown its last step.
    void finish() { running_ = false; }
    bool running() const { return running_.load(); }
    // The flag itself, for whoever looks at it on a timer.
    const std::atomic<bool>& runningFlag() const { return running_; }
    // The thread of the last run has returned: what it posted is queued
    // (any thread).
    bool threadEnded() const { return threadEnded_.load(); }

    // The controller is going: every wait of the worker ends at once.
    const std::atomic<bool>& tearingDown() const { return tearingDown_; }
    // Main thread, as the controller goes: the run under way is asked to
    // stop, every wait of its thread ends and the thread is joined. Nothing
    // here turns the main loop.
    void tearDown();

    // For the whole program, once: how long (monotonic seconds) teardown
    // waits for a thread asked to stop before `lastResort` (which must not
    // return; tests pass one that does, and the wait then goes on). None set:
    // teardown waits as long as it takes.
    static void setStuckThreadLimit(double seconds, std::function<void()> lastResort);

    ProgressWatch& progress() { return progress_; }

private:
    // Joins the thread, giving it the program's limit once it was asked to stop.
    void joinStopped();

    std::atomic<bool> running_{false};
    std::atomic<bool> threadEnded_{true};
    std::atomic<bool> tearingDown_{false};
    ProgressWatch progress_;
    std::function<void()> stop_;
    std::function<void()> stuck_;
    std::thread thread_;
};

}  // namespace ostrelle
