#pragma once
// A hold on the removals of one run that reaches inside every walk: while it
// is held, a removal running on a thread that entered it (Scope) waits at its
// next entry, where it looks at its stop anyway (the descriptor walk before
// each entry of a folder, the deleters before each item and each file of an
// erase batch), until the hold is let go or that removal's stop is set. The
// entry before is then whole or gone: nothing waits half done.
//
// set() and wake() on any thread; the wait on the removing thread.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace engine {

class RemovalHold {
public:
    // `told` (may be empty) runs on the removing thread as a wait begins
    // (true) and as it ends (false).
    explicit RemovalHold(std::function<void(bool waiting)> told = {}) : told_(std::move(told)) {}
    RemovalHold(const RemovalHold&) = delete;
    RemovalHold& operator=(const RemovalHold&) = delete;

    void set(bool held);
    // A stop was set: the waits look at their stops now.
    void wake();

    // While it lives, the calling thread's removals wait on `hold` (none:
    // they never wait). Scopes nest.
    class Scope {
    public:
        explicit Scope(RemovalHold* hold);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RemovalHold* previous_;
    };

    // A removal's next entry, on the removing thread: waits while the
    // thread's hold is held and `stop` (may be null) is not set, then
    // answers whether `stop` is set.
    static bool stopAt(const std::atomic<bool>* stop);

    // Work a removal leaves half done on this thread for a while (erased
    // files that wait to be unlinked together), finished while it lives
    // before the thread waits on its hold and before a held folder looks
    // again whether its path still leads to it: what went before either is
    // whole. Made and ended on one thread; they nest.
    class HalfDone {
    public:
        explicit HalfDone(std::function<void()> finish);
        ~HalfDone();
        HalfDone(const HalfDone&) = delete;
        HalfDone& operator=(const HalfDone&) = delete;

        // Finishes the work of every HalfDone of the calling thread; a call
        // from inside one of those finishes does nothing.
        static void finishAll();

    private:
        std::function<void()> finish_;
        HalfDone* previous_;
    };

private:
    void waitWhileHeld(const std::atomic<bool>* stop);

    std::function<void(bool)> told_;
    std::atomic<bool> held_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace engine
