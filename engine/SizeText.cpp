#include "SizeText.h"

#include <charconv>

namespace engine {

namespace {

// The quotient is a float; printing widens it to a double, so the two
// decimals are rounded from the float's exact value.
std::string format(std::uint64_t bytes, float unit, const char* label) {
    const float quotient = static_cast<float>(bytes) / unit;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(quotient),
                                      std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    text += ' ';
    text += label;
    return text;
}

std::uint64_t bytesOf(const platform::PlistValue* number) {
    // Counts above 2^63 are stored as their two's complement.
    return number ? static_cast<std::uint64_t>(number->toInt()) : 0;
}

}  // namespace

std::string getFormattedStringForSize(std::uint64_t bytes) {
    if (bytes == 0) return "0.00 KB";
    if (bytes <= 999'999) return format(bytes, 1000.0f, "KB");
    if (bytes <= 999'999'999) return format(bytes, 1000000.0f, "MB");
    return format(bytes, 1000000000.0f, "GB");
}

std::string getFormattedStringForSize(const platform::PlistValue* number) {
    return getFormattedStringForSize(bytesOf(number));
}

std::string getFormattedString1024ForSize(std::uint64_t bytes) {
    if (bytes == 0) return "0.00 KB";
    // Dividing by a power of two gives the same float as multiplying by its
    // exact reciprocal.
    if (bytes <= 1'048'575) return format(bytes, 1024.0f, "KB");
    if (bytes <= 1'073'741'823) return format(bytes, 1048576.0f, "MB");
    return format(bytes, 1073741824.0f, "GB");
}

std::string getFormattedString1024ForSize(const platform::PlistValue* number) {
    return getFormattedString1024ForSize(bytesOf(number));
}

}  // namespace engine
