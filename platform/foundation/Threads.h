#pragma once
// Work handed between threads: main-thread calls (waiting or not) and detached
// workers. The main thread is the one that runs the Qt application.
#include <functional>

namespace platform {

bool isMainThread();
// Runs `fn` on the main thread. When called on the main thread it runs at once
// (a blocking queued call to oneself would deadlock). With wait=false it is
// queued and the call returns at once.
void performOnMainThread(std::function<void()> fn, bool wait);
// Queued on the main thread even from the main thread (runs on a later turn).
void dispatchAsyncMain(std::function<void()> fn);
// A detached worker thread.
void detachThread(std::function<void()> fn);

}  // namespace platform
