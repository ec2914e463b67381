/*
 * Runs the shared worker's thread. start() joins any earlier thread, resets the flags and runs
 * `work` on a new thread, which sets threadEnded_ when it returns. Teardown and destruction make
 * the thread's waits on the main thread give up, then join it. Where a process-wide limit and last
 * resort are set, the join first polls threadEnded_ until the limit passes, then calls `stuck_`
 * and the last resort.
 */
#include "RunWorker.h"

#include "Clock.h"
#include "Log.h"
#include "Threads.h"

#include <mutex>
#include <utility>

namespace ostrelle {

namespace {

// One for the whole process, shared by every worker; the mutex guards both fields against a join
// reading them while they are set.
struct StuckThreadLimit {
    std::mutex mutex;
    double seconds = 0;  // 0: no limit
    std::function<void()> lastResort;
};

StuckThreadLimit& stuckThreadLimit() {
    static StuckThreadLimit limit;
    return limit;
}

}  // namespace

void RunWorker::setStuckThreadLimit(double seconds, std::function<void()> lastResort) {
    StuckThreadLimit& limit = stuckThreadLimit();
    std::lock_guard lock(limit.mutex);
    limit.seconds = seconds;
    limit.lastResort = std::move(lastResort);
}

// A thread still waiting on the main thread gives up: the main thread is
// here, not serving its loop.
RunWorker::~RunWorker() {
    platform::giveUpWaitingCalls(tearingDown_);
    joinStopped();
}

void RunWorker::start(std::function<void()> work, std::function<void()> stop, std::function<void()> stuck) {
    join();
    tearingDown_ = false;
    running_ = true;
    stop_ = std::move(stop);
    stuck_ = std::move(stuck);
    threadEnded_ = false;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        threadEnded_ = true;
    });
}

void RunWorker::tearDown() {
    if (running_.load() && stop_) stop_();
    platform::giveUpWaitingCalls(tearingDown_);
    joinStopped();
}

void RunWorker::joinStopped() {
    // A thread joining itself would throw, so that case is skipped.
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    double seconds = 0;
    std::function<void()> lastResort;
    {
        StuckThreadLimit& limit = stuckThreadLimit();
        std::lock_guard lock(limit.mutex);
        seconds = limit.seconds;
        lastResort = limit.lastResort;
    }
    if (seconds > 0 && lastResort) {
        const double deadline = platform::Clock::monotonicSeconds() + seconds;
        while (!threadEnded_ && platform::Clock::monotonicSeconds() < deadline) platform::Clock::sleepFor(0.05);
        if (!threadEnded_) {
            platform::NSLogf("The worker thread did not end within %g seconds of being stopped; ending without it",
                             seconds);
            if (stuck_) stuck_();
            lastResort();
        }
    }
    // Reached too when the last resort returns; the join then waits as long as it takes.
    join();
}

void RunWorker::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace ostrelle
