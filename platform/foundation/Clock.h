#pragma once
// The one clock: every "now", sleep, timer, countdown and run-loop slice goes
// through here. Durations are scaled by $OSTRELLE_TIME_SCALE (default 1), so a
// whole-program test can run a 240-second timer in milliseconds. Unit tests can
// instead fake the clock: set "now" and the time zone and advance time by hand.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

using SystemTime = std::chrono::system_clock::time_point;

class Clock {
public:
    // Wall-clock "now" (faked when a fake time is set).
    static SystemTime now();
    // Monotonic seconds for elapsed times (real, unscaled; advanced by hand when faked).
    static double monotonicSeconds();

    // Scale applied to every sleep, timer and run-loop slice. Read from
    // $OSTRELLE_TIME_SCALE at first use; tests may set it directly.
    // Anything but a positive finite number means 1.
    static double timeScale();
    static void setTimeScale(double scale);
    // How a $OSTRELLE_TIME_SCALE text reads as a scale (1 when null or invalid).
    static double timeScaleFromText(const char* text);

    // Sleep for `seconds` of program time (scaled). With a fake clock the fake
    // time advances by `seconds` and the call returns after yielding.
    static void sleepFor(double seconds);

    // Run the calling thread's event loop for `seconds` of program time
    // (scaled), serving events meanwhile (the window keeps drawing). A thread
    // with no event loop just sleeps. With a fake clock the fake time advances
    // by `seconds` and pending events are served once. For tests that wait on
    // the main loop: the programs never turn it inside other work (a pause
    // is a Timer, or a worker's sleep).
    static void runLoopSlice(double seconds);

    // Fake time for unit tests. advance() on the real clock starts faking from
    // the current real time.
    static void setFakeNow(SystemTime t);
    static void advance(double seconds);
    static bool isFake();
    static void resetToRealTime();

    // The local time zone used for calendar arithmetic ("UTC", "Europe/Paris",
    // or a POSIX rule such as "JST-9"). Empty means the process's own: the TZ
    // it started with. Setting it also sets TZ.
    static void setTimeZone(const std::string& zone);

    // Default description of a date: "2026-12-14 16:36:53 +0000" (always UTC).
    static std::string dateDescription(SystemTime t);
    // Accepts exactly that form with any "+hhmm"/"-hhmm" offset; leaves *out
    // untouched when the text is not a date description.
    static bool parseDateDescription(const std::string& text, SystemTime* out);
};

// A repeating or one-shot timer on the event loop of the thread that made it,
// with its interval in program time (scaled, taken at start()). A timer is
// valid from construction until invalidated; a one-shot timer invalidates
// itself as it fires. Invalidating (also from inside its own callback) or
// destroying it stops it for good.
class Timer {
public:
    Timer(double intervalSeconds, bool repeats, std::function<void()> fire);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();
    void invalidate();
    bool isValid() const;

    // For a timer that draws what the screen shows at a rate of its own
    // (frames six a second, a movie's next frame): however fast the clock is
    // scaled, it fires no sooner in real time than its interval on the real
    // clock. A fast clock still shortens it down to that, and a clock scaled
    // slower lengthens it as any timer. Set before start().
    void keepScreenRate() { screenRate_ = true; }
    // The real milliseconds between two fires as the last start() set them.
    int realIntervalMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool screenRate_ = false;
};

}  // namespace platform
