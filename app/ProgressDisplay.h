#pragma once
// The scan percentage display: the climb that moves the page's ring face (its
// number, percent sign and circle) up a point at a time. It owns the climb
// (its timer and the callers waiting for their point); the face belongs to
// the page and is handed over once.
//
// Main thread only.
#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class Timer;
}

#include "PercentageClimb.h"
#include "RunFigures.h"

namespace ostrelle {

class ProgressRingFace;

class ProgressDisplay : public QObject, public PercentageClimb {
    Q_OBJECT

public:
    struct Needs {
        ProgressRingFace* face = nullptr;
        // Whether a stop of the running scan was asked for: the climb then
        // takes no pauses.
        const ScanFigures* scan = &ScanFigures::none();
    };

    explicit ProgressDisplay(Needs needs);
    // Lets the callers still waiting go.
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Moves the display up to `fraction` (1.0 is 100 per cent), one point
    // every 0.3 s (0.1 s when the target is above 90); on a clock scaled so
    // fast that the points come quicker than a frame of the screen, each tick
    // shows the points its time took, so the face changes no more than once a
    // frame. It never counts down;
    // 0 resets it, and after 100 a new run counts from 0. Returns at once;
    // `done` runs when the display has reached the target and its last pause
    // is over (at once when there is nothing to do).
    void setProgressAnimated(double fraction, std::function<void()> done = {}) override;
    // A run's ring value: the display climbs to it, nobody waiting.
    void showRing(double fraction) { setProgressAnimated(fraction); }
    // Back to 0 at once, nobody waiting.
    void clearRing() { setProgressAnimated(0); }
    bool isProgressClimbing() const;
    // The pause between two points of the climb under way (program seconds).
    double progressStepPause() const;
    // The real milliseconds between two points of that climb (0: none under way).
    int progressStepRealMs() const;

private:
    struct Climb;

    void stepProgress();
    void finishProgressClimb();
    void show(int value);

    Needs needs_;
    std::shared_ptr<Climb> climb_;
};

}  // namespace ostrelle
