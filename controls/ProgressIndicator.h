#pragma once
// The progress sheets' bar and the dictionary their long operations drive it
// with. The dictionary's keys are all optional; ProgressUpdate reads them
// (widget-free, any thread) and apply() puts one update on a bar and its
// status text, in a fixed order: show/hide, kind, animation, status,
// increment, then minimum, maximum and value, so a value given in the same
// update wins over the increment. Widgets: main thread only.
#include <QLabel>
#include <QProgressBar>
#include <optional>
#include <string>

#include "PlistValue.h"

namespace controls {

// The three switches hold 1 or 0: show (1) or hide (0) the bar and its text;
// determinate (1) or not (0); start (0) or stop (1) the bar's animation.
inline constexpr const char* kProgressHideUnhide = "Hide/Unhide Progress Indicator";
inline constexpr const char* kProgressIndicatorType = "Progress Indicator Type";
inline constexpr const char* kProgressStartStopAnimation = "Start/Stop Progress Indicator Animation";
inline constexpr const char* kProgressStatus = "Progress Status";
// Numbers, taken as whole unsigned numbers.
inline constexpr const char* kProgressIncrement = "Progress Indicator Increment";
inline constexpr const char* kProgressMinValue = "Progress Indicator Min Value";
inline constexpr const char* kProgressMaxValue = "Progress Indicator Max Value";
inline constexpr const char* kProgressDoubleValue = "Progress Indicator Double Value";

struct ProgressUpdate {
    std::optional<bool> show;
    std::optional<bool> determinate;
    std::optional<bool> stopAnimation;
    std::optional<std::string> status;
    std::optional<double> increment;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    std::optional<double> doubleValue;

    // A switch other than 1 or 0 is no answer; numbers lose their fraction.
    static ProgressUpdate fromDictionary(const platform::PlistDict& progress);
};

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
