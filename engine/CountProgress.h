#pragma once
// What a count under way has to show: the entry it looks at and the value of
// the progress ring. The counting thread writes the latest of each; the main
// thread takes them when it draws (on a timer), so a count of many entries
// hands nothing to the main thread per entry. Only the latest value is kept:
// a screen shows no more than that.
//
// The reader may sleep while nothing changes: once it has found nothing
// waiting and said so, the next value set calls the wake hook, once, on the
// thread that set it.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace engine {

class CountProgress {
public:
    // Set before any count runs; called without the lock held.
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

    // Counting thread.
    void setText(const std::string& text);
    void setRing(float fraction);

    // Main thread: what was set since the last take, if anything.
    std::optional<std::string> takeText();
    std::optional<float> takeRing();
    // Main thread: with nothing waiting, the reader sleeps until the next
    // value is set (true); otherwise false, and it takes what waits.
    bool sleepWhenIdle();

private:
    std::mutex mutex_;
    std::string text_;
    bool textSet_ = false;
    std::optional<float> ring_;
    bool asleep_ = false;
    std::function<void()> wake_;
};

}  // namespace engine
