#pragma once
// The one worker thread the scan and the clean share, never both at once (a
// clean asked for while the scan's run ends starts after it), and the
// progress watch of that worker.
//
// A run is under way from start() on the main thread until finish(), which
// the run's last step calls on the main thread once everything it posted
// there has been shown. The worker thread only reads the flags.
#include <atomic>
#include <functional>

#include "ProgressWatch.h"

namespace ostrelle {

class RunWorker {
public:
    // Main thread: marks the run under way and hands `work` to a detached thread.
    void start(std::function<void()> work);
    // Main thread: the run has shown its last step.
    void finish() { running_ = false; }
    bool running() const { return running_.load(); }
    // The flag itself, for whoever looks at it on a timer (and tests that
    // play a worker).
    const std::atomic<bool>& runningFlag() const { return running_; }
    std::atomic<bool>& runningFlag() { return running_; }

    // The controller is going: every wait of the worker ends at once.
    void setTearingDown(bool value) { tearingDown_ = value; }
    const std::atomic<bool>& tearingDown() const { return tearingDown_; }

    ProgressWatch& progress() { return progress_; }

private:
    std::atomic<bool> running_{false};
    std::atomic<bool> tearingDown_{false};
    ProgressWatch progress_;
};

}  // namespace ostrelle
