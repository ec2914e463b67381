#include "RemovalHold.h"

#include <chrono>

namespace engine {

namespace {

// The hold the calling thread's removals wait on.
thread_local RemovalHold* t_hold = nullptr;

// How long a wait sleeps before it looks at its stop again on its own: a
// stop set by a flag alone (no wake) still ends it.
constexpr auto kLookAgain = std::chrono::milliseconds(50);

// The calling thread's half-done work, the latest first, and whether it is
// being finished now.
thread_local RemovalHold::HalfDone* t_halfDone = nullptr;
thread_local bool t_finishing = false;

bool isSet(const std::atomic<bool>* stop) { return stop && stop->load(); }

}  // namespace

void RemovalHold::set(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    changed_.notify_all();
}

void RemovalHold::wake() {
    // Taken and let go, so that a wait between its look and its sleep
    // cannot miss the stop set before this.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

RemovalHold::Scope::Scope(RemovalHold* hold) : previous_(t_hold) { t_hold = hold; }

RemovalHold::Scope::~Scope() { t_hold = previous_; }

bool RemovalHold::stopAt(const std::atomic<bool>* stop) {
    if (RemovalHold* hold = t_hold; hold && hold->held_.load() && !isSet(stop)) {
        HalfDone::finishAll();
        hold->waitWhileHeld(stop);
    }
    return isSet(stop);
}

RemovalHold::HalfDone::HalfDone(std::function<void()> finish) : finish_(std::move(finish)), previous_(t_halfDone) {
    t_halfDone = this;
}

RemovalHold::HalfDone::~HalfDone() { t_halfDone = previous_; }

void RemovalHold::HalfDone::finishAll() {
    if (t_finishing) return;
    t_finishing = true;
    for (HalfDone* work = t_halfDone; work; work = work->previous_)
        if (work->finish_) work->finish_();
    t_finishing = false;
}

void RemovalHold::waitWhileHeld(const std::atomic<bool>* stop) {
    if (told_) told_(true);
    {
        std::unique_lock lock(mutex_);
        while (held_.load() && !isSet(stop)) changed_.wait_for(lock, kLookAgain);
    }
    if (told_) told_(false);
}

}  // namespace engine
