#include "IntervalText.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace toolkit {

namespace {

std::string twoDigits(std::uint64_t value) {
    std::string text = std::to_string(value);
    if (text.size() == 1) text = "0" + text;
    return text;
}

}  // namespace

std::string getTimeFormStringForInterval(double seconds) {
    // Converting a negative, undefined or too large double to an unsigned
    // integer is undefined, so such intervals are brought into range first.
    if (!(seconds > 0)) seconds = 0;
    const double wholeSeconds = std::floor(seconds);
    constexpr double kLimit = 18446744073709549568.0;  // the largest double below 2^64
    const double minutesExact = std::floor(wholeSeconds / 60);
    const std::uint64_t minutes =
        minutesExact >= kLimit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(minutesExact);
    std::uint64_t secondsPart = 0;
    if (minutesExact < kLimit) {
        const double rest = wholeSeconds - minutesExact * 60;
        secondsPart = rest <= 0 ? 0 : rest >= 59 ? 59 : static_cast<std::uint64_t>(rest);
    }
    const std::uint64_t minutesPart = minutes % 60;
    const std::uint64_t hoursPart = (minutes / 60) % 24;
    const std::uint64_t days = minutes / 1440;
    return std::to_string(days) + ":" + twoDigits(hoursPart) + ":" + twoDigits(minutesPart) + ":" +
           twoDigits(secondsPart);
}

}  // namespace toolkit
