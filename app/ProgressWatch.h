#pragma once
// The progress text and ring of the scan and clean workers. The worker writes
// the latest values into `progress()`; while a run is watched the main thread
// shows them on a timer, so the worker hands nothing to the main thread per
// entry it looks at. The timer runs only while there is something new to
// show: a look that finds nothing stops it, and the worker's next value
// starts it again (one call handed to the main thread). Every member but
// `progress()` and `watching()` belongs to the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Clock.h"
#include "CountProgress.h"

namespace ostrelle {

class ProgressWatch {
public:
    using Show = std::function<void(const std::optional<std::string>& text, std::optional<float> ring)>;

    ProgressWatch();
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    // Starts showing (nested: one run may watch inside another).
    void begin(Show show);
    // Shows what is waiting now.
    void flush();
    // Shows what is waiting and, at the outermost end, stops watching.
    void end();
    // The timer's turn: shows what is waiting; with nothing waiting the
    // timer stops until the worker sets something.
    void look();
    // Whether the timer runs.
    bool looking() const { return timer_ != nullptr; }
    // Real milliseconds between two looks while the timer runs (0 when not).
    int realLookIntervalMs() const;

    engine::CountProgress& progress() { return *progress_; }
    // Whether what the worker writes will be shown; a worker that is not
    // watched hands its updates to the main queue as they come.
    bool watching() const { return depth_.load() > 0; }

private:
    void startLooking();
    // Shows what is waiting; false when nothing was.
    bool showWaiting();

    std::shared_ptr<engine::CountProgress> progress_ = std::make_shared<engine::CountProgress>();
    std::atomic<int> depth_{0};
    Show show_;
    std::unique_ptr<platform::Timer> timer_;
    // Checked by the wake handed to the main thread.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
