#pragma once
// The worker threads of one part (a tool core, a tool's work) and their way
// to the main thread. It owns its threads and joins them, as the runs' worker
// does: teardown sets the giving-up flag, which ends at once every wait of a
// worker for the main thread (Threads.h), and joins the threads while the
// main thread only waits. Nothing here turns the main loop.
//
// start() and tearDown() run on the main thread; the workers call onMain()
// and post(), and read stopping() between their steps.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `work` on a thread of its own; nothing once teardown has begun.
    void start(std::function<void()> work);
    // Workers: runs `fn` on the main thread and waits for it. Once teardown
    // has begun `fn` never runs and the call returns false at once.
    bool onMain(const std::function<void()>& fn) const;
    // Workers: `fn` queued for the main thread without waiting; dropped if
    // teardown has begun (or this object is gone) by the time it would run.
    void post(std::function<void()> fn) const;
    // Workers: sleeps `seconds` of program time, or returns as soon as
    // teardown begins (at once when it has begun).
    void sleepFor(double seconds) const;
    // Teardown has begun: a worker ends at its next step.
    bool stopping() const { return stopping_.load(); }
    // A worker has not ended yet.
    bool running() const { return running_.load() > 0; }
    // Main thread, as the core goes: every wait of the workers on the main
    // thread ends, and each thread is joined. For good: nothing starts after.
    void tearDown();

private:
    struct Thread {
        std::thread thread;
        std::atomic<bool> ended{false};
    };
    // Joins the threads whose work has ended (main thread).
    void reapEnded();

    std::atomic<bool> stopping_{false};
    // Wakes the workers' sleeps as teardown begins.
    mutable std::mutex sleepMutex_;
    mutable std::condition_variable sleepWake_;
    std::atomic<int> running_{0};
    std::list<Thread> threads_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
