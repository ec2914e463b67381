#pragma once
// The progress sheets' bar. apply() puts one update (ProgressUpdate.h) on a
// bar and its status text, in a fixed order: show/hide, kind, animation,
// status, increment, then minimum, maximum and value, so a value given in the
// same update wins over the increment. Main thread only.
#include <QLabel>
#include <QProgressBar>

#include "ProgressUpdate.h"

namespace controls {

// A bar progress indicator with a value range of doubles, as the operations
// count it; the bar shows the value's place in the range. Not determinate, it
// shows the busy bar instead.
class ProgressIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool on);
    double minValue() const { return min_; }
    void setMinValue(double value);
    double maxValue() const { return max_; }
    void setMaxValue(double value);
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    void incrementBy(double delta) { setDoubleValue(value_ + delta); }

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }

    // Puts one update on the bar and its status text.
    void apply(const ProgressUpdate& update, QLabel& status);

private:
    void showValue();

    bool indeterminate_ = true;
    bool animating_ = false;
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
};

}  // namespace controls
