// Byte counts as size texts, decimal and 1,024-based, with the single-precision
// rounding the windows have always shown.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

#include "SizeText.h"

namespace {

using engine::getFormattedString1024ForSize;
using engine::getFormattedStringForSize;

struct SizeCase {
    std::uint64_t bytes;
    const char* decimal;
    const char* binary;
};

const SizeCase kCases[] = {
    {0, "0.00 KB", "0.00 KB"},
    {1, "0.00 KB", "0.00 KB"},
    {5, "0.00 KB", "0.00 KB"},  // 0.005f lies just below 0.005
    {6, "0.01 KB", "0.01 KB"},
    {45, "0.05 KB", "0.04 KB"},
    {55, "0.05 KB", "0.05 KB"},  // 0.055f lies just below 0.055
    {1'500, "1.50 KB", "1.46 KB"},
    {999'999, "1000.00 KB", "976.56 KB"},
    {1'000'000, "1.00 MB", "976.56 KB"},
    {1'048'575, "1.05 MB", "1024.00 KB"},
    {1'048'576, "1.05 MB", "1.00 MB"},
    {9'035'000, "9.03 MB", "8.62 MB"},
    {123'456'789, "123.46 MB", "117.74 MB"},
    {999'999'999, "1000.00 MB", "953.67 MB"},
    {1'000'000'000, "1.00 GB", "953.67 MB"},
    {1'073'741'823, "1.07 GB", "1024.00 MB"},
    {1'073'741'824, "1.07 GB", "1.00 GB"},
    {500'107'862'016, "500.11 GB", "465.76 GB"},
    {std::numeric_limits<std::uint64_t>::max(), "18446743552.00 GB", "17179869184.00 GB"},
};

TEST(SizeText, TableOfCounts) {
    for (const SizeCase& c : kCases) {
        EXPECT_EQ(getFormattedStringForSize(c.bytes), c.decimal) << c.bytes;
        EXPECT_EQ(getFormattedString1024ForSize(c.bytes), c.binary) << c.bytes;
    }
}

TEST(SizeText, NumberValuesReadAsUnsignedCounts) {
    const platform::PlistValue count(std::uint64_t(9'035'000));
    EXPECT_EQ(getFormattedStringForSize(&count), "9.03 MB");
    EXPECT_EQ(getFormattedString1024ForSize(&count), "8.62 MB");
    EXPECT_EQ(getFormattedStringForSize(nullptr), "0.00 KB");
    EXPECT_EQ(getFormattedString1024ForSize(nullptr), "0.00 KB");
    // Above 2^63 a count is kept as its two's complement and still reads back whole.
    const platform::PlistValue huge(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(getFormattedStringForSize(&huge), "18446743552.00 GB");
}

TEST(SizeText, DecimalPointWhateverTheLocale) {
    // A comma-decimal locale when the machine has one; the text must not change.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    EXPECT_EQ(getFormattedStringForSize(1'500), "1.50 KB");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
