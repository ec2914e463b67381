#pragma once
// Work handed between threads: main-thread calls (waiting or not) and detached
// workers. The main thread is the one that runs the Qt application.
#include <atomic>
#include <functional>
#include <memory>

namespace platform {

bool isMainThread();
// Runs `fn` on the main thread. When called on the main thread it runs at once
// (a blocking queued call to oneself would deadlock). With wait=false it is
// queued and the call returns at once.
void performOnMainThread(std::function<void()> fn, bool wait);
// Runs `fn` on the main thread and waits for it, unless `giveUp` is set (by
// giveUpWaitingCalls) before the main thread takes it up: then the call
// returns false, and `fn` never runs, not even later (so it may refer to the
// caller's stack). Once the main thread has begun `fn` the call waits for its
// end. True when `fn` ran. On the main thread (or without an application)
// `fn` runs at once unless `giveUp` is already set.
bool performOnMainThreadUnlessGivenUp(std::function<void()> fn, const std::atomic<bool>& giveUp);
// The same for a part whose flag may not be given (null: never gives up).
bool performOnMainThreadUnlessGivenUp(std::function<void()> fn, const std::atomic<bool>* giveUp);
// Sets `giveUp` and wakes every call above that waits, so that those given
// that flag return at once. A flag set any other way is seen by a waiting
// call only when the main thread serves it.
void giveUpWaitingCalls(std::atomic<bool>& giveUp);
// Queued for the main thread without waiting (run at once when already there),
// and dropped if `alive` has expired by the time it runs: how a part that may be
// gone by then hands its results over.
void postToMainThreadWhileAlive(std::weak_ptr<bool> alive, std::function<void()> fn);
// Queued on the main thread even from the main thread (runs on a later turn).
void dispatchAsyncMain(std::function<void()> fn);
// A detached worker thread.
void detachThread(std::function<void()> fn);

}  // namespace platform
