#include "ProgressWatch.h"

#include <utility>

#include "Threads.h"

namespace ostrelle {

namespace {

// Program seconds between two looks at the worker's progress: every log entry
// (0.1 s each) is shown. However fast the clock is scaled, the looks are no
// closer in real time than on the real clock: no screen shows a text for less.
constexpr double kProgressLook = 0.05;
// On a fast clock (a test's or a benchmark's) the entries come far faster
// than any look, so no look can show each; the line then changes as often as
// the real clock's log count changes it, ten times a real second, instead of
// waking the main thread twenty times a second to draw a text no one reads.
constexpr double kFastClockLook = 0.1;

}  // namespace

ProgressWatch::ProgressWatch() {
    // The worker's first value after a look that found nothing.
    progress_->setWake([this, alive = std::weak_ptr<bool>(alive_)] {
        platform::postToMainThreadWhileAlive(alive, [this] {
            if (show_ && !timer_) startLooking();
        });
    });
}

void ProgressWatch::begin(Show show) {
    if (depth_.fetch_add(1) > 0) return;
    show_ = std::move(show);
    // Nothing waiting: the worker's first value starts the looks.
    if (!progress_->sleepWhenIdle()) startLooking();
}

void ProgressWatch::startLooking() {
    const double interval = platform::Clock::timeScale() < 1.0 ? kFastClockLook : kProgressLook;
    timer_ = std::make_unique<platform::Timer>(interval, true, [this] { look(); });
    timer_->keepScreenRate();
    timer_->start();
}

int ProgressWatch::realLookIntervalMs() const { return timer_ ? timer_->realIntervalMs() : 0; }

bool ProgressWatch::showWaiting() {
    std::optional<std::string> text = progress_->takeText();
    std::optional<float> ring = progress_->takeRing();
    if (!text && !ring) return false;
    show_(text, ring);
    return true;
}

void ProgressWatch::look() {
    if (!show_) return;
    // Dropping the timer inside its own turn is allowed.
    if (!showWaiting() && progress_->sleepWhenIdle()) timer_.reset();
}

void ProgressWatch::flush() {
    if (show_) showWaiting();
}

void ProgressWatch::end() {
    if (depth_.load() == 0) return;
    flush();
    if (depth_.fetch_sub(1) > 1) return;
    timer_.reset();
    show_ = nullptr;
}

}  // namespace ostrelle
