#pragma once
// The progress text and ring of the scan and clean workers. The worker writes
// the latest values into `progress()`; while a run is watched the main thread
// shows them on a timer, so the worker hands nothing to the main thread per
// entry it looks at. Every member but `progress()` and `watching()` belongs to
// the main thread.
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

    // Starts showing on a timer (nested: one run may watch inside another).
    void begin(Show show);
    // Shows what is waiting now.
    void flush();
    // Shows what is waiting and, at the outermost end, stops the timer.
    void end();

    engine::CountProgress& progress() { return *progress_; }
    // Whether what the worker writes will be shown; a worker that is not
    // watched hands its updates to the main queue as they come.
    bool watching() const { return depth_.load() > 0; }

private:
    std::shared_ptr<engine::CountProgress> progress_ = std::make_shared<engine::CountProgress>();
    std::atomic<int> depth_{0};
    Show show_;
    std::unique_ptr<platform::Timer> timer_;
};

}  // namespace ostrelle
