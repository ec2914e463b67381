/*
 * Turns a progress dictionary into a ProgressUpdate. Each key is read on its own, and a key that
 * is absent or holds the wrong kind of value leaves its field empty, so the caller applies only
 * what was sent.
 */
#include "ProgressUpdate.h"

#include <cstdint>

namespace controls {

using platform::PlistDict;

namespace {

// Only exactly 1 or 0 answers. A number such as 2 or -1 gives nullopt, as a missing key does.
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
    // The value goes through an unsigned 64-bit cast, so a negative number wraps: -1 becomes 2^64
    // - 1, about 1.8e19.
    return double(static_cast<std::uint64_t>(it->second.toInt()));
}

}  // namespace

ProgressUpdate ProgressUpdate::fromDictionary(const PlistDict& progress) {
    ProgressUpdate u;
    u.show = switchValue(progress, kProgressHideUnhide);
    u.determinate = switchValue(progress, kProgressIndicatorType);
    u.stopAnimation = switchValue(progress, kProgressStartStopAnimation);
    // A status that is not a string is left empty rather than converted.
    if (auto it = progress.find(kProgressStatus); it != progress.end() && it->second.isString())
        u.status = it->second.toString();
    u.increment = wholeValue(progress, kProgressIncrement);
    u.minValue = wholeValue(progress, kProgressMinValue);
    u.maxValue = wholeValue(progress, kProgressMaxValue);
    u.doubleValue = wholeValue(progress, kProgressDoubleValue);
    return u;
}

}  // namespace controls
