/*
 * Runs each worker on a thread kept in a list slot, and start() joins a slot once its thread sets
 * its ended flag. tearDown sets the shared stopping_ flag, which onMain, post and sleepFor all
 * check, then wakes the sleeps and joins every thread.
 */
#include "WorkerThreads.h"

#include <chrono>
#include <utility>

#include "Clock.h"
#include "Threads.h"

namespace platform {

WorkerThreads::~WorkerThreads() { tearDown(); }

void WorkerThreads::start(std::function<void()> work) {
    if (stopping_.load()) return;
    reapEnded();
    running_++;
    // A std::list keeps the slot's address stable while other slots are erased, so the thread can
    // set slot.ended by reference.
    Thread& slot = threads_.emplace_back();
    slot.thread = std::thread([this, &slot, work = std::move(work)] {
        work();
        running_--;
        slot.ended = true;
    });
}

bool WorkerThreads::onMain(const std::function<void()>& fn) const {
    return platform::performOnMainThreadUnlessGivenUp(fn, stopping_);
}

void WorkerThreads::post(std::function<void()> fn) const {
    // The alive_ token drops the call once this object is gone, and stopping_ drops it after
    // teardown.
    platform::postToMainThreadWhileAlive(alive_, [this, fn = std::move(fn)] {
        if (!stopping_.load()) fn();
    });
}

void WorkerThreads::sleepFor(double seconds) const {
    if (!(seconds > 0) || stopping_.load()) return;
    // A faked clock only moves on: no real wait to cut short.
    if (platform::Clock::isFake()) {
        platform::Clock::sleepFor(seconds);
        return;
    }
    std::unique_lock lock(sleepMutex_);
    // The predicate cuts the wait short as soon as teardown sets stopping_.
    sleepWake_.wait_for(lock, std::chrono::duration<double>(seconds * platform::Clock::timeScale()),
                        [this] { return stopping_.load(); });
}

void WorkerThreads::reapEnded() {
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (!it->ended.load()) {
            ++it;
            continue;
        }
        // The ended flag is the thread's last step, so this join returns at once.
        it->thread.join();
        it = threads_.erase(it);
    }
}

void WorkerThreads::tearDown() {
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

}  // namespace platform
