/*
 * Runs background jobs on threads of its own and lets them reach the main thread in two ways:
 * onMain waits for the call, and that wait is given up at teardown; post is queued and is dropped
 * once stopping_ is set or alive_ is gone. stopping_ is shared by every job. tearDown sets it,
 * wakes sleepers and joins every thread, and the destructor calls it.
 */
#include "ToolWorkers.h"

#include <chrono>
#include <utility>

#include "Clock.h"
#include "Threads.h"

namespace ostrelle {

ToolWorkers::~ToolWorkers() { tearDown(); }

void ToolWorkers::start(std::function<void()> work) {
    if (stopping_.load()) return;
    // Finished threads are joined here, before a new slot is added, so they do not pile up.
    reapEnded();
    running_++;
    Thread& slot = threads_.emplace_back();
    // The job keeps a reference to its slot, so the slot must stay in place until the thread is
    // joined.
    slot.thread = std::thread([this, &slot, work = std::move(work)] {
        work();
        running_--;
        slot.ended = true;
    });
}

bool ToolWorkers::onMain(const std::function<void()>& fn) const {
    return platform::performOnMainThreadUnlessGivenUp(fn, stopping_);
}

void ToolWorkers::post(std::function<void()> fn) const {
    platform::postToMainThreadWhileAlive(alive_, [this, fn = std::move(fn)] {
        if (!stopping_.load()) fn();
    });
}

void ToolWorkers::sleepFor(double seconds) const {
    if (!(seconds > 0) || stopping_.load()) return;
    // A faked clock only moves on: no real wait to cut short.
    if (platform::Clock::isFake()) {
        platform::Clock::sleepFor(seconds);
        return;
    }
    std::unique_lock lock(sleepMutex_);
    // The real wait is scaled by timeScale and ends early once stopping_ is set.
    sleepWake_.wait_for(lock, std::chrono::duration<double>(seconds * platform::Clock::timeScale()),
                        [this] { return stopping_.load(); });
}

void ToolWorkers::reapEnded() {
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (!it->ended.load()) {
            ++it;
            continue;
        }
        // Only threads marked ended are joined here, so the join returns at once.
        it->thread.join();
        it = threads_.erase(it);
    }
}

void ToolWorkers::tearDown() {
    platform::giveUpWaitingCalls(stopping_);
    {
        // Taken so that no sleep is between its check of the flag and its wait.
        std::lock_guard lock(sleepMutex_);
    }
    sleepWake_.notify_all();
    for (Thread& slot : threads_)
        if (slot.thread.joinable()) slot.thread.join();
    threads_.clear();
}

}  // namespace ostrelle
