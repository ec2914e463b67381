#include "ProgressIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace controls {

using platform::PlistDict;

namespace {

// Steps of the bar between the range's ends.
constexpr int kBarSteps = 10000;

std::optional<bool> switchValue(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->second.isNumber()) return std::nullopt;
    const std::int64_t value = it->second.toInt();
    if (value == 1) return true;
    if (value == 0) return false;
    return std::nullopt;
}

std::optional<double> wholeValue(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->second.isNumber()) return std::nullopt;
    return double(static_cast<std::uint64_t>(it->second.toInt()));
}

}  // namespace

ProgressUpdate ProgressUpdate::fromDictionary(const PlistDict& progress) {
    ProgressUpdate u;
    u.show = switchValue(progress, kProgressHideUnhide);
    u.determinate = switchValue(progress, kProgressIndicatorType);
    u.stopAnimation = switchValue(progress, kProgressStartStopAnimation);
    if (auto it = progress.find(kProgressStatus); it != progress.end() && it->second.isString())
        u.status = it->second.toString();
    u.increment = wholeValue(progress, kProgressIncrement);
    u.minValue = wholeValue(progress, kProgressMinValue);
    u.maxValue = wholeValue(progress, kProgressMaxValue);
    u.doubleValue = wholeValue(progress, kProgressDoubleValue);
    return u;
}

ProgressIndicator::ProgressIndicator(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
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
    const double part = span > 0 ? (value_ - min_) / span : 0.0;
    setValue(int(std::lround(std::clamp(part, 0.0, 1.0) * kBarSteps)));
}

void ProgressIndicator::apply(const ProgressUpdate& u, QLabel& status) {
    if (u.show) {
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
