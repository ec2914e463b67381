#include "CountProgress.h"

namespace engine {

void CountProgress::setText(const std::string& text) {
    std::lock_guard lock(mutex_);
    // Assigned in place: the buffer is reused from entry to entry.
    text_ = text;
    textSet_ = true;
}

void CountProgress::setRing(float fraction) {
    std::lock_guard lock(mutex_);
    ring_ = fraction;
}

std::optional<std::string> CountProgress::takeText() {
    std::lock_guard lock(mutex_);
    if (!textSet_) return std::nullopt;
    textSet_ = false;
    return text_;
}

std::optional<float> CountProgress::takeRing() {
    std::lock_guard lock(mutex_);
    std::optional<float> ring = ring_;
    ring_.reset();
    return ring;
}

}  // namespace engine
