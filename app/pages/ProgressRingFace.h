#pragma once
// The face of the System Scan page's percentage ring: the number, the percent
// sign kept clear of its digits, and the circle. The three widgets belong to
// the page; this face is the one way the progress display reaches them.
//
// Main thread only.
class QLabel;

namespace controls {
class JESCircularProgressView;
}

namespace ostrelle {

class ProgressRingFace {
public:
    ProgressRingFace(QLabel* number, QLabel* percentSign, controls::JESCircularProgressView* ring)
        : number_(number), percentSign_(percentSign), ring_(ring) {}

    // The whole per cent shown now.
    int value() const;
    // Shows `value` per cent, the circle turning to it.
    void show(int value);
    // Shows 0 per cent, the circle emptied at once.
    void clear();

private:
    QLabel* number_;
    QLabel* percentSign_;
    controls::JESCircularProgressView* ring_;
};

}  // namespace ostrelle
