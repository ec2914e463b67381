#include "Clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using platform::Clock;
using platform::SystemTime;
using platform::Timer;
using namespace std::chrono;

namespace {

double realSeconds() { return duration<double>(steady_clock::now().time_since_epoch()).count(); }

SystemTime fromEpoch(double seconds) {
    return SystemTime(duration_cast<SystemTime::duration>(duration<double>(seconds)));
}

double toEpoch(SystemTime t) { return duration<double>(t.time_since_epoch()).count(); }

// Each check below picks program times whose unscaled length is minutes, so a
// cap of a few real seconds tells scaled from unscaled however loaded the
// machine is; lower bounds only ever grow with load.
constexpr double kCap = 20.0;

// Serves the main loop in slices of a real millisecond (at scale 0.001) until
// `done` holds or the cap passes.
bool sliceUntil(const std::function<bool()>& done) {
    const double end = realSeconds() + kCap;
    while (!done()) {
        if (realSeconds() > end) return false;
        Clock::runLoopSlice(1.0);
    }
    return true;
}

}  // namespace

// ---- time scale

TEST(ClockScale, TextReadsAsPositiveFiniteNumberOrOne) {
    struct Case {
        const char* text;
        double scale;
    };
    const Case cases[] = {
        {nullptr, 1},  {"", 1},      {"0.001", 0.001}, {"2", 2},    {"1e-3", 0.001}, {"0", 1},
        {"-1", 1},     {"abc", 1},   {"0.5x", 1},      {" 0.5", 1}, {"nan", 1},      {"inf", 1},
        {"1e400", 1},  {"-0.5", 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Clock::timeScaleFromText(c.text), c.scale) << (c.text ? c.text : "(null)");
}

TEST(ClockScale, SetterRejectsNonPositive) {
    Clock::setTimeScale(0.25);
    EXPECT_DOUBLE_EQ(Clock::timeScale(), 0.25);
    for (double bad : {0.0, -3.0, std::nan(""), double(INFINITY)}) {
        Clock::setTimeScale(0.25);
        Clock::setTimeScale(bad);
        EXPECT_DOUBLE_EQ(Clock::timeScale(), 1.0) << bad;
    }
}

TEST(ClockScale, SleepIsScaled) {
    Clock::setTimeScale(1e-5);
    const double start = realSeconds();
    const double monoStart = Clock::monotonicSeconds();
    Clock::sleepFor(200.0);  // 2 ms real
    const double took = realSeconds() - start;
    EXPECT_LT(took, kCap);
    EXPECT_GE(took, 0.0019);
    // The monotonic clock is real time, not program time.
    EXPECT_LT(Clock::monotonicSeconds() - monoStart, kCap);
}

TEST(ClockScale, NonPositiveSleepReturnsAtOnce) {
    Clock::setTimeScale(100.0);  // any real sleep would last minutes
    const double start = realSeconds();
    Clock::sleepFor(0);
    Clock::sleepFor(-5);
    Clock::sleepFor(std::nan(""));
    EXPECT_LT(realSeconds() - start, kCap);
}

TEST(ClockScale, SleepIsSafeFromManyThreads) {
    Clock::setTimeScale(0.05);
    const double start = realSeconds();
    std::vector<std::thread> threads;
    for (int i = 0; i < 96; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 10; ++j) Clock::sleepFor(1.0);
        });
    for (auto& t : threads) t.join();
    // Threads sleep side by side, not one after another: half a second each,
    // where one after another would take 48, well past the cap. Sleeping
    // threads need no processor, so load only adds the wake-ups.
    const double took = realSeconds() - start;
    EXPECT_GE(took, 0.49);
    EXPECT_LT(took, kCap);
}

// ---- run-loop slices

TEST(ClockRunLoop, ServesQueuedEventsForScaledTime) {
    Clock::setTimeScale(0.001);
    int served = 0;
    QMetaObject::invokeMethod(qApp, [&] { ++served; }, Qt::QueuedConnection);
    Clock::setTimeScale(1e-4);
    const double start = realSeconds();
    Clock::runLoopSlice(200.0);  // 20 ms real
    const double took = realSeconds() - start;
    EXPECT_EQ(served, 1);
    EXPECT_GE(took, 0.019);
    EXPECT_LT(took, kCap);
}

TEST(ClockRunLoop, OffMainThreadWithoutEventLoopJustSleeps) {
    Clock::setTimeScale(1e-4);
    double took = -1;
    std::thread worker([&] {
        const double start = realSeconds();
        Clock::runLoopSlice(100.0);  // 10 ms real
        took = realSeconds() - start;
    });
    worker.join();
    EXPECT_GE(took, 0.009);
    EXPECT_LT(took, kCap);
}

// ---- timers

TEST(ClockTimer, RepeatingTimerFiresUntilInvalidatedFromItsCallback) {
    Clock::setTimeScale(0.001);
    int fired = 0;
    std::unique_ptr<Timer> timer;
    timer = std::make_unique<Timer>(5.0, true, [&] {  // every 5 ms real
        if (++fired == 4) timer->invalidate();
    });
    EXPECT_TRUE(timer->isValid());
    timer->start();
    // Unscaled, four firings would take 20 s.
    ASSERT_TRUE(sliceUntil([&] { return fired == 4; }));
    EXPECT_FALSE(timer->isValid());
    // And never again afterwards, even if started again.
    timer->start();
    Clock::runLoopSlice(30.0);
    EXPECT_EQ(fired, 4);
}

TEST(ClockTimer, RepeatingTimerFiresAtItsScaledInterval) {
    Clock::setTimeScale(0.001);
    int fired = 0;
    Timer timer(10.0, true, [&] { ++fired; });  // every 10 ms real
    const double start = realSeconds();
    timer.start();
    // Unscaled, three firings would take 30 s.
    ASSERT_TRUE(sliceUntil([&] { return fired >= 3; }));
    Clock::runLoopSlice(50.0);
    timer.invalidate();
    const double took = realSeconds() - start;
    // A loaded machine may lose firings, but never fires more than once per
    // 10 ms that really passed.
    EXPECT_LE(fired, static_cast<int>(took / 0.010));
}

// Scaled below a couple of milliseconds, a repeating timer no longer fires on
// every turn of the loop.
TEST(ClockTimer, FastRepeatingTimerDoesNotSpin) {
    Clock::setTimeScale(0.0001);
    int fired = 0;
    Timer timer(1.0, true, [&] { ++fired; });  // every 0.1 ms real, unheld
    const double start = realSeconds();
    timer.start();
    ASSERT_TRUE(sliceUntil([&] { return fired >= 3; }));
    Clock::runLoopSlice(300.0);
    timer.invalidate();
    const double took = realSeconds() - start;
    EXPECT_LE(fired, static_cast<int>(took / 0.002) + 1);
}

// A timer that draws at a rate of its own keeps that rate in real time on a
// fast clock, repeating or once (a movie's next frame); a slow clock
// stretches it as any timer, and other timers keep their scaled interval, a
// repeating one down to a screen frame.
TEST(ClockTimer, ScreenRateTimerIsNoFasterThanOnTheRealClock) {
    struct Case {
        double scale;
        bool screenRate;
        bool repeats;
        int realMs;
    };
    const Case cases[] = {
        {0.001, true, true, 167}, {0.001, false, true, 16}, {0.5, true, true, 167},  {0.5, false, true, 83},
        {1.0, true, true, 167},   {2.0, true, true, 333},   {2.0, false, true, 333},
        {0.001, true, false, 167}, {0.001, false, false, 0}, {2.0, true, false, 333},
    };
    for (const Case& c : cases) {
        Clock::setTimeScale(c.scale);
        Timer timer(1.0 / 6.0, c.repeats, [] {});
        if (c.screenRate) timer.keepScreenRate();
        timer.start();
        EXPECT_EQ(timer.realIntervalMs(), c.realMs)
            << c.scale << (c.screenRate ? " screen rate" : "") << (c.repeats ? " repeating" : " once");
        timer.invalidate();
    }
    Clock::setTimeScale(1.0);
}

TEST(ClockTimer, OneShotFiresOnceAndInvalidatesItself) {
    Clock::setTimeScale(0.001);
    int fired = 0;
    Timer timer(2.0, false, [&] { ++fired; });
    timer.start();
    ASSERT_TRUE(sliceUntil([&] { return fired > 0; }));
    Clock::runLoopSlice(40.0);  // twenty intervals more
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isValid());
}

TEST(ClockTimer, NotStartedInvalidatedOrDestroyedNeverFires) {
    Clock::setTimeScale(0.001);
    int fired = 0;
    Timer idle(1.0, true, [&] { ++fired; });
    Timer stopped(1.0, true, [&] { ++fired; });
    stopped.start();
    stopped.invalidate();
    {
        Timer destroyed(1.0, true, [&] { ++fired; });
        destroyed.start();
    }
    Clock::runLoopSlice(30.0);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(idle.isValid());
    EXPECT_FALSE(stopped.isValid());
}

TEST(ClockTimer, CallbackMayDestroyItsTimer) {
    Clock::setTimeScale(0.001);
    int fired = 0;
    std::unique_ptr<Timer> timer;
    timer = std::make_unique<Timer>(1.0, true, [&] {
        ++fired;
        timer.reset();
    });
    timer->start();
    ASSERT_TRUE(sliceUntil([&] { return fired > 0; }));
    Clock::runLoopSlice(30.0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST(ClockTimer, FiresOnTheThreadThatMadeIt) {
    Clock::setTimeScale(0.001);
    QThread* firedOn = nullptr;
    Timer timer(1.0, false, [&] { firedOn = QThread::currentThread(); });
    timer.start();
    ASSERT_TRUE(sliceUntil([&] { return firedOn != nullptr; }));
    EXPECT_EQ(firedOn, qApp->thread());
}

// ---- fake time

TEST(ClockFake, SetAdvanceAndReset) {
    EXPECT_FALSE(Clock::isFake());
    const SystemTime t = fromEpoch(1797266213.0);
    Clock::setFakeNow(t);
    EXPECT_TRUE(Clock::isFake());
    EXPECT_EQ(Clock::now(), t);
    const double mono = Clock::monotonicSeconds();

    Clock::advance(2.5);
    EXPECT_EQ(Clock::now(), t + milliseconds(2500));
    EXPECT_DOUBLE_EQ(Clock::monotonicSeconds(), mono + 2.5);

    // Setting "now" moves the wall clock only, never the monotonic one.
    Clock::setFakeNow(t - hours(24));
    EXPECT_EQ(Clock::now(), t - hours(24));
    EXPECT_DOUBLE_EQ(Clock::monotonicSeconds(), mono + 2.5);

    Clock::resetToRealTime();
    EXPECT_FALSE(Clock::isFake());
    EXPECT_LT(std::abs(toEpoch(Clock::now()) - toEpoch(system_clock::now())), 1.0);
}

TEST(ClockFake, SleepAndSliceAdvanceFakeTimeWithoutWaiting) {
    const SystemTime t = fromEpoch(1000000000.0);
    Clock::setFakeNow(t);
    const double mono = Clock::monotonicSeconds();
    const double start = realSeconds();
    Clock::sleepFor(240.0);
    Clock::runLoopSlice(60.0);
    EXPECT_LT(realSeconds() - start, kCap);
    EXPECT_EQ(Clock::now(), t + seconds(300));
    EXPECT_DOUBLE_EQ(Clock::monotonicSeconds(), mono + 300.0);
}

TEST(ClockFake, AdvanceOnRealClockStartsFromRealNow) {
    const double before = toEpoch(system_clock::now());
    Clock::advance(3600);
    EXPECT_TRUE(Clock::isFake());
    const double faked = toEpoch(Clock::now());
    EXPECT_GE(faked, before + 3600);
    EXPECT_LT(faked, before + 3601);
}

TEST(ClockFake, ConcurrentAdvancesAllCount) {
    const SystemTime t = fromEpoch(0);
    Clock::setFakeNow(t);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 1000; ++j) {
                Clock::advance(1.0);
                Clock::sleepFor(1.0);
                (void)Clock::now();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(Clock::now(), t + seconds(16000));
}

// ---- time zone

TEST(ClockTimeZone, SetsLocalTimeAndEmptyRestores) {
    const std::time_t epoch = 0;
    std::tm local{};
    Clock::setTimeZone("UTC0");
    localtime_r(&epoch, &local);
    EXPECT_EQ(local.tm_hour, 0);
    Clock::setTimeZone("JST-9");
    localtime_r(&epoch, &local);
    EXPECT_EQ(local.tm_hour, 9);
    EXPECT_STREQ(std::getenv("TZ"), "JST-9");
    // Descriptions stay in UTC whatever the zone.
    EXPECT_EQ(Clock::dateDescription(fromEpoch(0)), "1970-01-01 00:00:00 +0000");
    Clock::setTimeZone("");
    const char* tz = std::getenv("TZ");
    EXPECT_TRUE(tz == nullptr || std::string(tz) != "JST-9");
}

// ---- date descriptions

TEST(ClockDate, DescriptionIsUtc) {
    struct Case {
        double epoch;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00 +0000"},
        {1797266213, "2026-12-14 16:36:53 +0000"},
        {1797266213.999, "2026-12-14 16:36:53 +0000"},  // fractions are cut, not rounded
        {-1, "1969-12-31 23:59:59 +0000"},
        {-0.5, "1969-12-31 23:59:59 +0000"},
        {951782400, "2000-02-29 00:00:00 +0000"},
        {4102444799, "2099-12-31 23:59:59 +0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Clock::dateDescription(fromEpoch(c.epoch)), c.text) << c.epoch;
}

TEST(ClockDate, ParseRoundTripsAndHonoursOffsets) {
    for (double epoch : {0.0, 1797266213.0, -86401.0, 951782400.0}) {
        SystemTime parsed;
        const SystemTime t = fromEpoch(epoch);
        ASSERT_TRUE(Clock::parseDateDescription(Clock::dateDescription(t), &parsed)) << epoch;
        EXPECT_EQ(parsed, t);
    }
    struct Case {
        const char* text;
        double epoch;
    };
    const Case cases[] = {
        {"2026-12-14 17:36:53 +0100", 1797266213},
        {"2026-12-14 08:36:53 -0800", 1797266213},
        {"2026-12-14 22:06:53 +0530", 1797266213},
        {"2026-12-15 02:36:53 +1000", 1797266213},
        {"2026-12-14 16:36:53 -0000", 1797266213},
    };
    for (const Case& c : cases) {
        SystemTime parsed;
        ASSERT_TRUE(Clock::parseDateDescription(c.text, &parsed)) << c.text;
        EXPECT_EQ(parsed, fromEpoch(c.epoch)) << c.text;
    }
    EXPECT_TRUE(Clock::parseDateDescription("2024-02-29 00:00:00 +0000", nullptr));
}

TEST(ClockDate, ParseRejectsOtherForms) {
    const char* rejected[] = {
        "",
        "2026-12-14 16:36:53",
        "2026-12-14 16:36:53 +00:00",
        "2026-12-14 16:36:53 Z",
        "2026-12-14 16:36:53 UTC",
        "2026-12-14T16:36:53 +0000",
        "2026-12-14 16:36:53+0000",
        " 2026-12-14 16:36:53 +0000",
        "2026-12-14 16:36:53 +0000 ",
        "2026-12-14 16:36:53 +0000\n",
        "26-12-14 16:36:53 +0000",
        "2026/12/14 16:36:53 +0000",
        "2026-13-14 16:36:53 +0000",
        "2026-00-14 16:36:53 +0000",
        "2026-02-29 16:36:53 +0000",
        "2026-04-31 16:36:53 +0000",
        "2026-12-00 16:36:53 +0000",
        "2026-12-14 24:00:00 +0000",
        "2026-12-14 16:60:53 +0000",
        "2026-12-14 16:36:60 +0000",
        "2026-12-14 16:36:53 +2400",
        "2026-12-14 16:36:53 +0060",
        "2026-12-14 16:36:53 0000",
        "2026-12-14 16:36:5x +0000",
        "2026-12-14 16:36:53.000 +0000",
        "2026-12-1a 16:36:53 +0000",
    };
    const SystemTime untouched = fromEpoch(42);
    for (const char* text : rejected) {
        SystemTime out = untouched;
        EXPECT_FALSE(Clock::parseDateDescription(text, &out)) << '"' << text << '"';
        EXPECT_EQ(out, untouched) << text;
    }
}
