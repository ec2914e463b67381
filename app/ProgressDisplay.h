#pragma once
// The scan percentage display: the number, the percent sign beside it and the
// ring, and the climb that moves them up one point at a time. It owns the
// climb (its timer and the callers waiting for their point); the three
// widgets belong to the window.
//
// Main thread only.
#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;

namespace controls {
class JESCircularProgressView;
}

namespace platform {
class Timer;
}

namespace ostrelle {

class ProgressDisplay : public QObject {
    Q_OBJECT

public:
    struct Needs {
        QLabel* number = nullptr;
        QLabel* percentSign = nullptr;
        controls::JESCircularProgressView* ring = nullptr;
        // Whether a stop of the running scan was asked for: the climb then
        // takes no pauses.
        std::function<bool()> stopAsked;
    };

    explicit ProgressDisplay(Needs needs);
    // Lets the callers still waiting go.
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Moves the display up to `fraction` (1.0 is 100 per cent), one point
    // every 0.3 s (0.1 s when the target is above 90). It never counts down;
    // 0 resets it, and after 100 a new run counts from 0. Returns at once;
    // `done` runs when the display has reached the target and its last pause
    // is over (at once when there is nothing to do).
    void setProgressAnimated(double fraction, std::function<void()> done = {});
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
