#pragma once
// The dictionary the long operations drive the progress sheets' bar with
// (ProgressIndicator.h shows it). Every key is optional; ProgressUpdate reads
// them. Widget-free, any thread: the workers build these dictionaries.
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

}  // namespace controls
