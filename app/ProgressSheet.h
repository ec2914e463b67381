#pragma once
// The progress sheet that the system tools' long operations (extension and
// iPhoto scans and cleans) show on the main window: a bar that may be
// determinate or not, and a status text under it. The operations drive it
// through a dictionary of optional keys (AppDelegate::updateProgress).
#include <QProgressBar>
#include <QWidget>

namespace ostrelle {

// Keys of the progress dictionary, all optional. The three switches hold 1 or
// 0: show (1) or hide (0) the bar and its text; determinate (1) or not (0);
// start (0) or stop (1) the bar's animation.
inline constexpr const char* kProgressHideUnhide = "Hide/Unhide Progress Indicator";
inline constexpr const char* kProgressIndicatorType = "Progress Indicator Type";
inline constexpr const char* kProgressStartStopAnimation = "Start/Stop Progress Indicator Animation";
// The status text.
inline constexpr const char* kProgressStatus = "Progress Status";
// Numbers, taken as whole unsigned numbers.
inline constexpr const char* kProgressIncrement = "Progress Indicator Increment";
inline constexpr const char* kProgressMinValue = "Progress Indicator Min Value";
inline constexpr const char* kProgressMaxValue = "Progress Indicator Max Value";
inline constexpr const char* kProgressDoubleValue = "Progress Indicator Double Value";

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

private:
    void showValue();

    bool indeterminate_ = true;
    bool animating_ = false;
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
};

// The sheet window itself: modal to the main window while shown.
class ProgressSheet : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSheet(QWidget* mainWindow);
};

}  // namespace ostrelle
