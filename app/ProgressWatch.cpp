#include "ProgressWatch.h"

#include <algorithm>
#include <utility>

namespace ostrelle {

namespace {

// Program seconds between two looks at the worker's progress: every log entry
// (0.1 s each) is shown. However fast the clock is scaled, the looks stay a
// few real hundredths of a second apart: no screen shows a text for less.
constexpr double kProgressLook = 0.05;
constexpr double kProgressLookReal = 0.04;

}  // namespace

void ProgressWatch::begin(Show show) {
    if (depth_.fetch_add(1) > 0) return;
    show_ = std::move(show);
    const double interval = std::max(kProgressLook, kProgressLookReal / platform::Clock::timeScale());
    timer_ = std::make_unique<platform::Timer>(interval, true, [this] { flush(); });
    timer_->start();
}

void ProgressWatch::flush() {
    if (!show_) return;
    std::optional<std::string> text = progress_->takeText();
    std::optional<float> ring = progress_->takeRing();
    if (text || ring) show_(text, ring);
}

void ProgressWatch::end() {
    if (depth_.load() == 0) return;
    flush();
    if (depth_.fetch_sub(1) > 1) return;
    timer_.reset();
    show_ = nullptr;
}

}  // namespace ostrelle
