// A program whose detached thread keeps logging while the program returns
// from main: the log test reads what it wrote after that point.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Clock.h"
#include "Log.h"
#include "Threads.h"

namespace {
// Lines the thread wrote once the exit handler below runs (the log's state is
// gone by then); counted so that the exit waits for enough of them however
// slowly a loaded machine runs the thread.
std::atomic<bool> exiting{false};
std::atomic<int> linesWhileExiting{0};
constexpr int kLinesWanted = 20;
}  // namespace

int main() {
    // The clock's own state first, so that it outlives the handler below.
    platform::Clock::now();
    // Registered before the log's state exists, so it runs after the log's
    // state would be destroyed: the logging thread keeps going meanwhile.
    std::atexit([] {
        exiting = true;
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (linesWhileExiting.load() < kLinesWanted && std::chrono::steady_clock::now() < cap)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    platform::setLogProgramName("LogLifetimeCheckWithALongProgramName");
    platform::detachThread([] {
        for (;;) {
            const bool after = exiting.load();
            platform::NSLog("alive");
            if (after) ++linesWhileExiting;
            platform::Clock::sleepFor(0.002);
        }
    });
    platform::Clock::sleepFor(0.02);
    platform::NSLog("returning from main");
    return 0;
}
