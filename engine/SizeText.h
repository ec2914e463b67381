#pragma once
// A byte count as the short text shown beside items, totals and memory
// figures: "0.00 KB", "9.03 MB", "500.11 GB". The unit is picked from the
// count itself; the quotient is worked out in single precision and printed
// with two decimals, so the texts match the figures the windows have always
// shown (9,035,000 bytes is "9.03 MB", 55 bytes "0.05 KB").
//
// No state and no side effects: safe on any thread. The printed number never
// depends on the process locale.
#include <cstdint>
#include <string>

#include "PlistValue.h"

namespace engine {

// Decimal units: 1 KB = 1,000 bytes. For every file, folder, clean and
// volume size.
std::string getFormattedStringForSize(std::uint64_t bytes);
// The same from a number value (a node's "Size Num"), read as an unsigned
// 64-bit count; a missing value reads as 0.
std::string getFormattedStringForSize(const platform::PlistValue* number);

// 1,024-based units: 1 KB = 1,024 bytes. For memory figures.
std::string getFormattedString1024ForSize(std::uint64_t bytes);
std::string getFormattedString1024ForSize(const platform::PlistValue* number);

}  // namespace engine
