#pragma once
// What a count under way has to show: the entry it looks at and the value of
// the progress ring. The counting thread writes the latest of each; the main
// thread takes them when it draws (on a timer), so a count of many entries
// hands nothing to the main thread per entry. Only the latest value is kept:
// a screen shows no more than that.
#include <mutex>
#include <optional>
#include <string>

namespace engine {

class CountProgress {
public:
    // Counting thread.
    void setText(const std::string& text);
    void setRing(float fraction);

    // Main thread: what was set since the last take, if anything.
    std::optional<std::string> takeText();
    std::optional<float> takeRing();

private:
    std::mutex mutex_;
    std::string text_;
    bool textSet_ = false;
    std::optional<float> ring_;
};

}  // namespace engine
