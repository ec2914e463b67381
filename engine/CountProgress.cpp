/*
 * Hands the latest status text and ring value from the counting thread to the main thread under
 * one mutex; each take clears its value, so each value is delivered at most once.
 */
#include "CountProgress.h"

#include <utility>

namespace engine {

void CountProgress::setText(const std::string& text) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Assigned in place: the buffer is reused from entry to entry.
        text_ = text;
        textSet_ = true;
        // Clearing asleep_ here means only the first value set after sleepWhenIdle calls the wake
        // hook, and the hook runs after the lock is released.
        wake = std::exchange(asleep_, false);
    }
    if (wake && wake_) wake_();
}

void CountProgress::setRing(float fraction) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        ring_ = fraction;
        wake = std::exchange(asleep_, false);
    }
    if (wake && wake_) wake_();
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

bool CountProgress::sleepWhenIdle() {
    std::lock_guard lock(mutex_);
    if (textSet_ || ring_) return false;
    asleep_ = true;
    return true;
}

}  // namespace engine
