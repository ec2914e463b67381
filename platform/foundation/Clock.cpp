#include "Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Longest single sleep we hand to the system; keeps a huge or infinite request
// from overflowing the duration arithmetic.
constexpr double kMaxSleepSeconds = 1.0e9;

std::atomic<double>& scaleCell() {
    static std::atomic<double> cell{Clock::timeScaleFromText(std::getenv("OSTRELLE_TIME_SCALE"))};
    return cell;
}

struct FakeTime {
    std::mutex mutex;
    bool fake = false;
    SystemTime now;
    double monotonic = 0;
};

// Never destroyed: every log line reads the clock, and a detached thread may
// log while exit runs the destructors of static objects.
FakeTime& fakeTime() {
    static FakeTime* state = new FakeTime;
    return *state;
}

double realMonotonic() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

SystemTime::duration toSystemDuration(double seconds) {
    return std::chrono::duration_cast<SystemTime::duration>(std::chrono::duration<double>(seconds));
}

// Starts faking from the real clock when not faking yet. Caller holds the lock.
void beginFaking(FakeTime& state) {
    if (state.fake) return;
    state.fake = true;
    state.now = std::chrono::system_clock::now();
    // Rounded up to a whole 1/1024 second: steps of a quarter or an eighth of
    // a second then add up exactly, even where the sum crosses a power of two
    // (the machine's uptime near 16384 s, say), and the faked clock never
    // reads less than the real one did before.
    state.monotonic = std::ceil(realMonotonic() * 1024.0) / 1024.0;
}

void sleepReal(double seconds) {
    if (!(seconds > 0)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, kMaxSleepSeconds)));
}

// True when the calling thread has an event loop we may run.
bool canServeEvents() {
    if (!QCoreApplication::instance()) return false;
    return QAbstractEventDispatcher::instance(QThread::currentThread()) != nullptr;
}

// The shortest real interval of a repeating timer (see Timer::start): one
// frame of a 60 Hz screen.
constexpr int kShortestRepeatMs = 16;

int milliseconds(double seconds, bool roundUp) {
    if (std::isnan(seconds) || seconds <= 0) return 0;
    double ms = seconds * 1000.0;
    ms = roundUp ? std::ceil(ms) : std::round(ms);
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

// Reads exactly `count` decimal digits at `pos`.
bool readDigits(const std::string& text, std::size_t pos, std::size_t count, int* value) {
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

std::mutex& timeZoneMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// ---- now and monotonic time

SystemTime Clock::now() {
    FakeTime& state = fakeTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.fake ? state.now : std::chrono::system_clock::now();
}

double Clock::monotonicSeconds() {
    FakeTime& state = fakeTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.fake ? state.monotonic : realMonotonic();
}

// ---- scale

double Clock::timeScaleFromText(const char* text) {
    if (!text || !*text) return 1.0;
    const char* end = text;
    while (*end) ++end;
    double value = 0;
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end) return 1.0;
    if (!std::isfinite(value) || value <= 0) return 1.0;
    return value;
}

double Clock::timeScale() { return scaleCell().load(); }

void Clock::setTimeScale(double scale) {
    scaleCell().store(std::isfinite(scale) && scale > 0 ? scale : 1.0);
}

// ---- sleeping and run-loop slices

void Clock::sleepFor(double seconds) {
    if (!(seconds > 0)) return;
    bool faked = false;
    {
        FakeTime& state = fakeTime();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.fake) {
            faked = true;
            state.now += toSystemDuration(seconds);
            state.monotonic += seconds;
        }
    }
    if (faked)
        std::this_thread::yield();
    else
        sleepReal(seconds * timeScale());
}

void Clock::runLoopSlice(double seconds) {
    if (isFake()) {
        if (seconds > 0) advance(seconds);
        if (canServeEvents())
            QCoreApplication::processEvents();
        else
            std::this_thread::yield();
        return;
    }

    const double realSeconds = seconds > 0 ? std::min(seconds * timeScale(), kMaxSleepSeconds) : 0.0;
    if (!canServeEvents()) {
        sleepReal(realSeconds);
        return;
    }
    if (!(realSeconds > 0)) {
        QCoreApplication::processEvents();
        return;
    }

    const double deadline = realMonotonic() + realSeconds;
    for (;;) {
        const double remaining = deadline - realMonotonic();
        if (remaining <= 0) break;
        // A nested loop woken by a one-shot timer waits for events without spinning.
        QEventLoop loop;
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
        wake.start(milliseconds(remaining, true));
        if (loop.exec() < 0) {
            // The application is quitting and no loop may run any more: keep the
            // slice's length all the same.
            sleepReal(deadline - realMonotonic());
            break;
        }
    }
}

// ---- fake time

void Clock::setFakeNow(SystemTime t) {
    FakeTime& state = fakeTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    beginFaking(state);
    state.now = t;
}

void Clock::advance(double seconds) {
    if (std::isnan(seconds)) return;
    FakeTime& state = fakeTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    beginFaking(state);
    state.now += toSystemDuration(seconds);
    state.monotonic += seconds;
}

bool Clock::isFake() {
    FakeTime& state = fakeTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.fake;
}

void Clock::resetToRealTime() {
    FakeTime& state = fakeTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.fake = false;
}

// ---- time zone

void Clock::setTimeZone(const std::string& zone) {
    std::lock_guard<std::mutex> lock(timeZoneMutex());
    // The zone the process started with, so that "" can bring it back.
    static bool captured = false;
    static bool hadOriginal = false;
    static std::string original;
    if (!captured) {
        captured = true;
        if (const char* tz = std::getenv("TZ")) {
            hadOriginal = true;
            original = tz;
        }
    }
    if (!zone.empty())
        setenv("TZ", zone.c_str(), 1);
    else if (hadOriginal)
        setenv("TZ", original.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// ---- date descriptions

std::string Clock::dateDescription(SystemTime t) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(t);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> hms{secs - day};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d +0000", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

bool Clock::parseDateDescription(const std::string& text, SystemTime* out) {
    using namespace std::chrono;
    // "YYYY-MM-DD HH:MM:SS +hhmm"
    if (text.size() != 25) return false;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        text[19] != ' ')
        return false;
    if (text[20] != '+' && text[20] != '-') return false;
    int y, mo, d, h, mi, s, oh, om;
    if (!readDigits(text, 0, 4, &y) || !readDigits(text, 5, 2, &mo) || !readDigits(text, 8, 2, &d) ||
        !readDigits(text, 11, 2, &h) || !readDigits(text, 14, 2, &mi) || !readDigits(text, 17, 2, &s) ||
        !readDigits(text, 21, 2, &oh) || !readDigits(text, 23, 2, &om))
        return false;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) return false;
    const seconds offset = hours{oh} + minutes{om};
    SystemTime t = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
    t = text[20] == '+' ? t - offset : t + offset;
    if (out) *out = t;
    return true;
}

// ---- Timer

namespace {

struct TimerState {
    std::function<void()> fire;
    bool repeats = false;
    std::atomic<bool> valid{true};
    // Callbacks under way; touched on the timer's own thread only.
    int running = 0;
};

}  // namespace

struct Timer::Impl {
    double intervalSeconds = 0;
    std::shared_ptr<TimerState> state;
    QTimer* timer = nullptr;  // belongs to the thread that made the Timer

    bool onTimerThread() const { return QThread::currentThread() == timer->thread(); }
};

Timer::Timer(double intervalSeconds, bool repeats, std::function<void()> fire) : impl_(std::make_unique<Impl>()) {
    impl_->intervalSeconds = intervalSeconds;
    impl_->state = std::make_shared<TimerState>();
    impl_->state->fire = std::move(fire);
    impl_->state->repeats = repeats;
    impl_->timer = new QTimer();
    impl_->timer->setSingleShot(!repeats);
    impl_->timer->setTimerType(Qt::PreciseTimer);
    // The slot keeps the state alive, so the callback may destroy this Timer.
    QObject::connect(impl_->timer, &QTimer::timeout, impl_->timer, [state = impl_->state]() {
        if (!state->valid.load()) return;
        if (!state->repeats) state->valid.store(false);
        ++state->running;
        if (state->fire) state->fire();
        --state->running;
    });
}

Timer::~Timer() {
    impl_->state->valid.store(false);
    QTimer* timer = impl_->timer;
    if (impl_->onTimerThread()) {
        timer->stop();
        // Deleting the timer while its own timeout is being delivered is not
        // safe; let its loop do it once the callback has returned.
        if (impl_->state->running > 0)
            timer->deleteLater();
        else
            delete timer;
    } else {
        // Stopping or deleting a timer belongs to its own thread; the cleared
        // flag keeps it from firing meanwhile.
        timer->deleteLater();
    }
}

void Timer::start() {
    if (!impl_->state->valid.load()) return;
    int ms = milliseconds(impl_->intervalSeconds * Clock::timeScale(), false);
    // A repeating timer scaled below a screen frame (a test's or a
    // benchmark's fast clock) would wake the thread to draw hundreds of
    // frames a second that no screen shows, for as long as the program runs;
    // it fires no more often than once a frame instead. No timer of ours is
    // that short on the real clock. A timer of no interval at all still
    // fires on every turn.
    if (impl_->state->repeats && impl_->intervalSeconds > 0) ms = std::max(ms, kShortestRepeatMs);
    // A picture's own rate on screen is a real one: a fast clock shows it no
    // faster than the real clock does.
    if (screenRate_) ms = std::max(ms, milliseconds(impl_->intervalSeconds, false));
    QTimer* timer = impl_->timer;
    if (impl_->onTimerThread())
        timer->start(ms);
    else
        QMetaObject::invokeMethod(
            timer,
            [timer, ms, state = impl_->state]() {
                if (state->valid.load()) timer->start(ms);
            },
            Qt::QueuedConnection);
}

void Timer::invalidate() {
    impl_->state->valid.store(false);
    QTimer* timer = impl_->timer;
    if (impl_->onTimerThread())
        timer->stop();
    else
        QMetaObject::invokeMethod(timer, [timer]() { timer->stop(); }, Qt::QueuedConnection);
}

bool Timer::isValid() const { return impl_->state->valid.load(); }

int Timer::realIntervalMs() const { return impl_->timer->interval(); }

}  // namespace platform
