// The progress watch of the run worker: the worker's latest path and ring
// value are shown on a timer that runs only while there is something new, and
// the worker's first value after a quiet spell starts it again. The timer's
// turns are taken by hand (look()), so nothing here depends on how fast real
// time passes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Clock.h"
#include "ProgressWatch.h"
#include "TestEnvironment.h"
#include "Threads.h"

namespace {

using ostrelle::ProgressWatch;
using testenv::pumpUntil;

struct Shown {
    std::optional<std::string> text;
    std::optional<float> ring;
};

class ProgressWatchTest : public testing::Test {
protected:
    // The clock runs slow: the timer never takes a turn of its own here.
    void SetUp() override { platform::Clock::setTimeScale(1000.0); }
    void TearDown() override { watch_.end(); }

    void begin() {
        watch_.begin([this](const std::optional<std::string>& text, std::optional<float> ring) {
            shown_.push_back({text, ring});
        });
    }
    // Sets from a thread of its own, as the worker does.
    void fromWorker(const std::function<void(engine::CountProgress&)>& set) {
        std::thread worker([&] { set(watch_.progress()); });
        worker.join();
    }
    // Everything queued on the main loop so far has run.
    void settle() {
        bool marker = false;
        platform::dispatchAsyncMain([&marker] { marker = true; });
        ASSERT_TRUE(pumpUntil([&] { return marker; }));
    }

    ProgressWatch watch_;
    std::vector<Shown> shown_;
};

TEST_F(ProgressWatchTest, TheTimerStopsWhenNothingChangesAndTheWorkersNextValueStartsIt) {
    begin();
    EXPECT_TRUE(watch_.watching());
    // Nothing set yet: no timer.
    settle();
    EXPECT_FALSE(watch_.looking());

    // The worker's value starts the looks; the latest of several is shown.
    fromWorker([](engine::CountProgress& p) {
        p.setText("Logs/a.log");
        p.setText("Logs/b.log");
        p.setRing(0.42f);
    });
    ASSERT_TRUE(pumpUntil([&] { return watch_.looking(); }));
    EXPECT_TRUE(shown_.empty());
    watch_.look();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Logs/b.log");
    EXPECT_EQ(shown_[0].ring, 0.42f);
    // Still looking after a look that showed something ...
    EXPECT_TRUE(watch_.looking());
    // ... and stopped by one that found nothing, showing nothing.
    watch_.look();
    EXPECT_FALSE(watch_.looking());
    EXPECT_EQ(shown_.size(), 1u);

    // A ring value alone wakes it as well.
    fromWorker([](engine::CountProgress& p) { p.setRing(0.5f); });
    ASSERT_TRUE(pumpUntil([&] { return watch_.looking(); }));
    watch_.look();
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_FALSE(shown_[1].text);
    EXPECT_EQ(shown_[1].ring, 0.5f);

    // A value set while the timer runs needs no wake: the next look shows it.
    fromWorker([](engine::CountProgress& p) { p.setText("Logs/c.log"); });
    watch_.look();
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[2].text, "Logs/c.log");
}

TEST_F(ProgressWatchTest, AValueWaitingAtTheStartIsLookedAtAndTheEndStopsEverything) {
    watch_.progress().setText("Trash/x");
    begin();
    EXPECT_TRUE(watch_.looking());
    // A flush shows what waits and leaves the timer alone.
    watch_.flush();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Trash/x");
    EXPECT_TRUE(watch_.looking());
    watch_.look();
    EXPECT_FALSE(watch_.looking());

    // The end shows what waits; afterwards a value starts nothing.
    fromWorker([](engine::CountProgress& p) { p.setText("Trash/y"); });
    watch_.end();
    EXPECT_FALSE(watch_.watching());
    settle();
    EXPECT_FALSE(watch_.looking());
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].text, "Trash/y");
    fromWorker([](engine::CountProgress& p) { p.setText("Trash/z"); });
    settle();
    EXPECT_FALSE(watch_.looking());
    EXPECT_EQ(shown_.size(), 2u);
}

// How often the line may change in real time: as on the real clock however
// fast the clock runs, never more than ten times a second on a fast one.
TEST(ProgressWatchRate, LooksAreNoCloserThanTheRealClocksAndTenASecondOnAFastClock) {
    const struct {
        double scale;
        int realMs;
    } rows[] = {{1.0, 50}, {2.0, 100}, {0.5, 100}, {0.01, 100}, {0.001, 100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scale);
        platform::Clock::setTimeScale(row.scale);
        ProgressWatch watch;
        watch.progress().setText("Logs/a.log");
        watch.begin([](const std::optional<std::string>&, std::optional<float>) {});
        ASSERT_TRUE(watch.looking());
        EXPECT_EQ(watch.realLookIntervalMs(), row.realMs);
        watch.end();
    }
    platform::Clock::setTimeScale(1.0);
}

}  // namespace

