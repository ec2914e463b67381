/*
 * Shows a progress range of doubles on QProgressBar's integer range 0 to 10000: every setter
 * stores its value and then showValue recomputes the bar, so the order of the setters does not
 * change what is shown. In indeterminate mode the range collapses to 0..0, Qt's busy bar. The
 * animation flag is only stored.
 */
#include "ProgressIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace controls {

namespace {

// Steps of the bar between the range's ends.
constexpr int kBarSteps = 10000;

}  // namespace

ProgressIndicator::ProgressIndicator(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    // indeterminate_ starts true, so a new bar is the busy bar until setIndeterminate(false).
    showValue();
}

void ProgressIndicator::setIndeterminate(bool on) {
    indeterminate_ = on;
    showValue();
}

void ProgressIndicator::setMinValue(double value) {
    min_ = value;
    showValue();
}

void ProgressIndicator::setMaxValue(double value) {
    max_ = value;
    showValue();
}

void ProgressIndicator::setDoubleValue(double value) {
    value_ = value;
    showValue();
}

void ProgressIndicator::startAnimation() { animating_ = true; }

void ProgressIndicator::stopAnimation() { animating_ = false; }

void ProgressIndicator::showValue() {
    if (indeterminate_) {
        // A range of nothing is the busy bar.
        setRange(0, 0);
        return;
    }
    setRange(0, kBarSteps);
    const double span = max_ - min_;
    // With min 0, max 200 and value 50, part is 0.25 and the bar is set to 2500; an empty or
    // inverted range gives 0, and values outside the range clamp to its ends.
    const double part = span > 0 ? (value_ - min_) / span : 0.0;
    setValue(int(std::lround(std::clamp(part, 0.0, 1.0) * kBarSteps)));
}

void ProgressIndicator::apply(const ProgressUpdate& u, QLabel& status) {
    if (u.show) {
        // The bar and its status label are shown and hidden together.
        setHidden(!*u.show);
        status.setHidden(!*u.show);
    }
    if (u.determinate) setIndeterminate(!*u.determinate);
    if (u.stopAnimation) {
        if (*u.stopAnimation)
            stopAnimation();
        else
            startAnimation();
    }
    if (u.status) status.setText(QString::fromStdString(*u.status));
    if (u.increment) incrementBy(*u.increment);
    if (u.minValue) setMinValue(*u.minValue);
    if (u.maxValue) setMaxValue(*u.maxValue);
    if (u.doubleValue) setDoubleValue(*u.doubleValue);
}

}  // namespace controls
