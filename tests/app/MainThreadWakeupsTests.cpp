// How often a scan and a clean under way wake the main thread, counted against
// the program time each run took on the fake clock (which only the runs' own
// waits move), so the count never depends on how fast the machine is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "AppDelegate.h"
#include "Clock.h"
#include "MainWindow.h"
#include "Paths.h"
#include "TestEnvironment.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;

// Counts what wakes the main thread for the runs' sake: every posted call, and
// every tick of a timer paced on the program clock so fast that it is held to
// a frame of the screen (16 ms). Timers that keep a real rate of their own
// (the icons' frames six a second, the path line's looks, the videos, Qt's own)
// fire by real time, which a fake clock cannot measure: they are left out.
class WakeCounter : public QObject {
public:
    WakeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~WakeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    long wakes = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++wakes;
        if (event->type() == QEvent::Timer)
            if (auto* timer = qobject_cast<QTimer*>(object); timer && timer->interval() <= kFrameMs) ++wakes;
        return false;
    }

private:
    static constexpr int kFrameMs = 16;
};

class MainThreadWakeupsTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // Every timer of the program clock is shorter than a frame here.
        platform::Clock::setTimeScale(2e-3);
        platform::Clock::advance(0);
        controller_.awakeFromNib();
        // Logs and Trash with a few entries each, Safari with a cache.
        for (int i = 0; i < 20; ++i) {
            testenv::writeFile(testenv::home() / "Library" / "Logs" / ("l" + std::to_string(i) + ".log"), "log");
            testenv::writeFile(testenv::home() / ".Trash" / ("t" + std::to_string(i)), "trash");
        }
        fs::create_directories(platform::systemPath("/Applications/Safari.app"));
        testenv::writeFile(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "Cache.db", "cache");
        controller_.window()->show();
    }
    void TearDown() override {
        ASSERT_TRUE(testenv::pumpUntil([&] { return !controller_.runWorker().running(); }));
        platform::Workspace::setProcRoot("/proc");
    }
    AppDelegate controller_;
};

// A scan, then a clean of what it found. What the page shows changes a few
// times a second of program time: the ring climbs a point every 0.3 s (0.1 s
// above 90), and each category adds its row, count and steps. Fifteen wakes a
// program second leave room for all of that; a display that woke for every
// point of the ring on a clock faster than the screen took twenty and more.
TEST_F(MainThreadWakeupsTest, APacedScanAndCleanWakeTheMainThreadOnlyAsOftenAsTheDisplayNeeds) {
    constexpr double kMostWakesAProgramSecond = 15.0;
    const struct {
        const char* name;
        std::function<void()> start;
    } runs[] = {{"scan", [&] { controller_.scanPart().scan(&controller_); }},
                {"clean", [&] { controller_.cleanPart().clean(&controller_); }}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        WakeCounter counter;
        const double start = platform::Clock::monotonicSeconds();
        run.start();
        ASSERT_TRUE(testenv::pumpUntil([&] { return !controller_.runWorker().running(); }));
        const double programSeconds = platform::Clock::monotonicSeconds() - start;
        ASSERT_GT(programSeconds, 1.0) << "the run is paced";
        EXPECT_LE(double(counter.wakes) / programSeconds, kMostWakesAProgramSecond)
            << counter.wakes << " wakes over " << programSeconds << " program seconds";
    }
    EXPECT_EQ(controller_.scanPart().issuesFound(), 0u) << "the clean left nothing";
}

}  // namespace
