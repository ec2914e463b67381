// The scan percentage display on its own: two labels and a ring, a fast clock
// and the scan's stop, no controller and no window.
#include <gtest/gtest.h>

#include <QLabel>

#include <atomic>
#include <vector>

#include "Clock.h"
#include "JESCircularProgressView.h"
#include "ProgressDisplay.h"
#include "pages/ProgressRingFace.h"
#include "TestEnvironment.h"

namespace {

using ostrelle::ProgressDisplay;
using testenv::pumpUntil;

class ProgressDisplayTest : public testing::Test, public ostrelle::ScanFigures {
protected:
    // The scan's figures: only its stop is read.
    bool scanRunning() const override { return false; }
    bool scanStopAsked() const override { return stopAsked_.load(); }
    bool scanSkipsInternetIssues() const override { return false; }
    std::uint64_t scanIssuesFound() const override { return 0; }
    bool scanScheduled() const override { return false; }
    double scanDuration() const override { return 0.0; }
    ostrelle::ScanReach scanReach() const override { return {}; }

    // A point lasts 30 ms: longer than a frame of the screen, so each one
    // is shown.
    void SetUp() override { platform::Clock::setTimeScale(0.1); }

    int shown() const { return number_.text().toInt(); }

    // Climbs to `target` and returns every value the face showed on the way,
    // sampled at each turn of the loop; empty when the climb never let its
    // caller go.
    std::vector<int> climbTo(double target) {
        bool done = false;
        display_.setProgressAnimated(target, [&] { done = true; });
        std::vector<int> seen{shown()};
        platform::Timer sampler(0.0, true, [&] {
            if (shown() != seen.back()) seen.push_back(shown());
        });
        sampler.start();
        const bool ended = pumpUntil([&] { return done; });
        sampler.invalidate();
        return ended ? seen : std::vector<int>{};
    }

    QLabel number_, percentSign_;
    controls::JESCircularProgressView ring_;
    std::atomic<bool> stopAsked_{false};
    ostrelle::ProgressRingFace face_{&number_, &percentSign_, &ring_};
    ProgressDisplay display_{{&face_, this}};
};

TEST_F(ProgressDisplayTest, ClimbsOnePointAtATimeAndNeverCountsDown) {
    number_.setText(QStringLiteral("7"));
    // The first point shows at once, the rest follow on the timer.
    EXPECT_EQ(climbTo(0.12), (std::vector<int>{8, 9, 10, 11, 12}));
    EXPECT_FALSE(display_.isProgressClimbing());
    EXPECT_EQ(percentSign_.text(), "  %");
    EXPECT_NEAR(ring_.progress(), 0.12, 1e-6);

    // A lower target is reached already: its caller goes at once, nothing moves.
    bool lowerDone = false;
    display_.setProgressAnimated(0.05, [&] { lowerDone = true; });
    EXPECT_TRUE(lowerDone);
    EXPECT_FALSE(display_.isProgressClimbing());
    EXPECT_EQ(shown(), 12);
}

// However fast the clock, the face changes at most once a frame of the
// screen: a climb whose points come quicker shows several at each tick, and
// still ends on its target and lets its caller go. A clock slow enough to
// give each point a frame of its own shows each one.
TEST_F(ProgressDisplayTest, PointsQuickerThanTheScreenAreShownSeveralAtATick) {
    struct Case {
        double scale;
        std::vector<int> seen;
    };
    for (const Case& c : {Case{0.1, {1, 2, 3, 4, 5, 6}}, Case{1e-3, {1, 6}}}) {
        SCOPED_TRACE(c.scale);
        platform::Clock::setTimeScale(c.scale);
        display_.setProgressAnimated(0.0);
        EXPECT_EQ(climbTo(0.06), c.seen);
        EXPECT_NEAR(ring_.progress(), 0.06, 1e-6);
    }
}

TEST_F(ProgressDisplayTest, ZeroResetsAtOnceAndLetsTheClimbsCallerGo) {
    bool done = false;
    display_.setProgressAnimated(0.6, [&] { done = true; });
    ASSERT_TRUE(display_.isProgressClimbing());
    display_.setProgressAnimated(0.0);
    EXPECT_TRUE(done);
    EXPECT_FALSE(display_.isProgressClimbing());
    EXPECT_EQ(number_.text(), "0");
    EXPECT_EQ(percentSign_.text(), "%");
    EXPECT_EQ(ring_.progress(), 0.0);
    EXPECT_EQ(ring_.strokeEnd(), 0.0);
}

TEST_F(ProgressDisplayTest, AStopAskedForTakesThePausesAway) {
    struct Case {
        bool stopAsked;
        double pause;
    };
    for (const Case& c : {Case{false, double(0.3f)}, Case{true, 0.0}}) {
        SCOPED_TRACE(c.stopAsked);
        display_.setProgressAnimated(0.0);
        stopAsked_ = c.stopAsked;
        bool done = false;
        display_.setProgressAnimated(0.08, [&] { done = true; });
        EXPECT_EQ(display_.progressStepPause(), c.pause);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        EXPECT_EQ(shown(), 8);
    }
}

}  // namespace
