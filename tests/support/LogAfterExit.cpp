// A program whose detached thread keeps logging while the program returns
// from main: the log test reads what it wrote after that point.
#include <cstdlib>

#include "Clock.h"
#include "Log.h"
#include "Threads.h"

int main() {
    // The clock's own state first, so that it outlives the handler below.
    platform::Clock::now();
    // Registered before the log's state exists, so it runs after the log's
    // state would be destroyed: the logging thread keeps going meanwhile.
    std::atexit([] { platform::Clock::sleepFor(0.15); });
    platform::setLogProgramName("LogLifetimeCheckWithALongProgramName");
    platform::detachThread([] {
        for (;;) {
            platform::NSLog("alive");
            platform::Clock::sleepFor(0.002);
        }
    });
    platform::Clock::sleepFor(0.02);
    platform::NSLog("returning from main");
    return 0;
}
