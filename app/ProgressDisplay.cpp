// The scan percentage display's climb (see ProgressDisplay.h). Main thread.
#include "ProgressDisplay.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "pages/ProgressRingFace.h"

namespace ostrelle {

struct ProgressDisplay::Climb {
    bool running = false;
    int value = 0;       // shown now
    int target = 0;      // the highest point asked for
    double pause = 0.0;  // program seconds between two points
    int stride = 1;      // points shown at each tick of the timer
    std::unique_ptr<platform::Timer> timer;
    // Each caller's target and what to run once the display is there.
    std::vector<std::pair<int, std::function<void()>>> waiters;
};

namespace {

// The points one tick shows: one while a point lasts at least as long on the
// screen as the timer's real interval (the real clock: a point every 0.3 s),
// more on a clock scaled so fast that the points come quicker than the timer
// may fire (a frame of the screen): the climb keeps its length in program
// time and the face changes once a tick, not once a point. Without a pause
// (a stop asked) the rest of the climb is shown at the next tick.
int pointsPerTick(double pause, int tickMs) {
    const double pointMs = pause * platform::Clock::timeScale() * 1000.0;
    if (!(pointMs > 0)) return 100;
    return int(std::clamp(std::floor(double(tickMs) / pointMs + 1e-9), 1.0, 100.0));
}

}  // namespace

ProgressDisplay::ProgressDisplay(Needs needs) : needs_(std::move(needs)) {}

ProgressDisplay::~ProgressDisplay() { finishProgressClimb(); }

void ProgressDisplay::show(int value) {
    needs_.face->show(value);
}

void ProgressDisplay::setProgressAnimated(double fraction, std::function<void()> done) {
    const double scaled = std::trunc(fraction * 100.0);
    if (std::isnan(scaled)) {
        if (done) done();
        return;
    }
    const int p = int(std::clamp(scaled, -1000.0, 1000.0));
    if (p == 0) {
        // The reset ends any climb under way.
        finishProgressClimb();
        needs_.face->clear();
        if (done) done();
        return;
    }
    const bool stopAsked = needs_.scan->scanStopAsked();
    // A display at 100 has finished its run, even while its last pause lasts.
    if (needs_.face->value() == 100) finishProgressClimb();
    int current = needs_.face->value();
    // After a full run the next one counts from 0 again.
    if (current == 100) current = -1;
    const int target = std::min(p, 100);
    if (current >= target) {
        if (done) done();
        return;
    }
    const double pause = stopAsked ? 0.0 : double(p <= 90 ? 0.3f : 0.1f);

    if (!climb_) climb_ = std::make_shared<Climb>();
    Climb& climb = *climb_;
    const bool wasRunning = climb.running;
    climb.value = current;
    climb.target = wasRunning ? std::max(climb.target, target) : target;
    climb.waiters.emplace_back(target, std::move(done));
    if (wasRunning && climb.pause == pause) return;
    climb.pause = pause;
    climb.running = true;
    climb.timer = std::make_unique<platform::Timer>(pause, true, [this] { stepProgress(); });
    climb.timer->start();
    climb.stride = pointsPerTick(pause, climb.timer->realIntervalMs());
    // A new climb shows its first point at once.
    if (!wasRunning) show(++climb.value);
}

void ProgressDisplay::stepProgress() {
    // A waiter may end the climb, or the display itself: the climb stays
    // alive until this step is over.
    std::shared_ptr<Climb> climb = climb_;
    if (!climb || !climb->running) return;
    if (climb->value >= climb->target) {
        finishProgressClimb();
        return;
    }
    // Callers whose point was reached a pause ago are done.
    std::vector<std::function<void()>> ready;
    auto reached = std::stable_partition(climb->waiters.begin(), climb->waiters.end(),
                                         [&](const auto& waiter) { return waiter.first > climb->value; });
    for (auto it = reached; it != climb->waiters.end(); ++it) ready.push_back(std::move(it->second));
    climb->waiters.erase(reached, climb->waiters.end());
    for (auto& fn : ready)
        if (fn) fn();
    // A caller may have reset the display meanwhile.
    if (!climb->running || climb->value >= climb->target) return;
    // A tick of several points stops at the next caller's point: each caller
    // is let go with its own point shown.
    int next = std::min(climb->target, climb->value + climb->stride);
    for (const auto& waiter : climb->waiters)
        if (waiter.first > climb->value) next = std::min(next, waiter.first);
    climb->value = next;
    show(climb->value);
}

void ProgressDisplay::finishProgressClimb() {
    std::shared_ptr<Climb> climb = climb_;
    if (!climb || !climb->running) return;
    climb->running = false;
    // Dropping the timer inside its own callback is allowed.
    climb->timer.reset();
    auto waiters = std::move(climb->waiters);
    climb->waiters.clear();
    for (auto& [target, fn] : waiters)
        if (fn) fn();
}

bool ProgressDisplay::isProgressClimbing() const { return climb_ && climb_->running; }

double ProgressDisplay::progressStepPause() const { return isProgressClimbing() ? climb_->pause : 0.0; }

int ProgressDisplay::progressStepRealMs() const {
    return isProgressClimbing() && climb_->timer ? climb_->timer->realIntervalMs() : 0;
}

}  // namespace ostrelle
