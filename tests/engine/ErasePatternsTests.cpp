/*
 * Checks the overwrite patterns. PatternBuffers holds five buffers of one repeated byte and one of
 * random bytes, passCountForMethod gives a method's number of passes, and fillBuffer answers which
 * buffer a method writes on a given pass, or null. The helpers turn each pass's answer into a
 * letter, so a method's whole sequence compares as a string. They pass fillBuffer no buffer and
 * zero length, since its answer is checked to depend only on method and pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ErasePatterns.h"

using engine::fillBuffer;
using engine::kPatternSize;
using engine::passCountForMethod;
using engine::PatternBuffers;

namespace {

bool allBytes(const std::vector<uint8_t>& buffer, uint8_t value) {
    return std::all_of(buffer.begin(), buffer.end(), [value](uint8_t b) { return b == value; });
}

// One letter per pass: 0 = 0x00, 5 = 0x55, 6 = 0x56, A = 0xAA, F = 0xFF,
// R = random, - = no buffer.
char letterFor(const PatternBuffers& b, const uint8_t* p) {
    if (p == nullptr) return '-';
    if (p == b.buff00.data()) return '0';
    if (p == b.buff55.data()) return '5';
    if (p == b.buff56.data()) return '6';
    if (p == b.buffAA.data()) return 'A';
    if (p == b.buffFF.data()) return 'F';
    if (p == b.buffRND.data()) return 'R';
    // A pointer that is not the start of any of the six buffers shows as '?', which no expected
    // string contains.
    return '?';
}

std::string patternOf(const PatternBuffers& b, int method, int passes) {
    std::string letters;
    for (int pass = 0; pass < passes; ++pass) letters += letterFor(b, fillBuffer(b, nullptr, 0, method, pass));
    return letters;
}

}  // namespace

TEST(ErasePatterns, BuffersHoldTheirBytes) {
    const PatternBuffers b;
    for (const auto* buffer : {&b.buff00, &b.buff55, &b.buff56, &b.buffAA, &b.buffFF, &b.buffRND})
        EXPECT_EQ(buffer->size(), kPatternSize);
    EXPECT_TRUE(allBytes(b.buff00, 0x00));
    EXPECT_TRUE(allBytes(b.buff55, 0x55));
    EXPECT_TRUE(allBytes(b.buff56, 0x56));
    EXPECT_TRUE(allBytes(b.buffAA, 0xAA));
    EXPECT_TRUE(allBytes(b.buffFF, 0xFF));
    // Random all the way to the end, not a short fill followed by zeros.
    const auto tailStart = b.buffRND.end() - 64;
    EXPECT_FALSE(std::all_of(tailStart, b.buffRND.end(), [](uint8_t v) { return v == 0; }));
    size_t changes = 0;
    // Counts neighbouring bytes that differ; more than half must differ, so a fill that repeats
    // one byte over long runs fails.
    for (size_t i = 1; i < kPatternSize; ++i) changes += b.buffRND[i] != b.buffRND[i - 1];
    EXPECT_GT(changes, kPatternSize / 2);
}

// Method 8 takes three passes more than method 7, which is method 2's count. Methods -1, 9 and
// 1000 count one pass.
TEST(ErasePatterns, PassCounts) {
    const struct { int method; int passes; } cases[] = {
        {-1, 1}, {0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 7}, {5, 7}, {6, 7}, {7, 35}, {8, 38}, {9, 1}, {1000, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(passCountForMethod(c.method), c.passes) << "method " << c.method;
}

TEST(ErasePatterns, PatternOfEveryPassIncludingBeyondTheCount) {
    const PatternBuffers b;
    // Passes 0 to 3 random, 4 to 30 alternating from 0x00, then random at 31,
    // 0x00 at 32, random at 33 and 34.
    const std::string gutmann = "RRRR" "0F0F0F0F0F0F0F0F0F0F0F0F0F0" "R0RR";
    // Ensures the sequence is exactly as long as method 7's pass count.
    ASSERT_EQ(gutmann.size(), 35u);
    // Strings longer than a method's count show what it answers beyond that count. Methods 0 and 1
    // repeat their one buffer, 2 and 3 give null, and 4 to 8 go on alternating. Methods -1 and 9
    // give null on every pass.
    const struct { int method; std::string passes; } cases[] = {
        {0, "000000"},
        {1, "RRRRRR"},
        {2, "5AR---"},
        {3, "0FR---"},
        {4, "0F0F0FRF0F0"},
        {5, "0F0F0FAF0F0"},
        {6, "6A6A6ARA6A6"},
        {7, gutmann + "F0F0"},
        {8, gutmann + "5AR" + "0F0F"},
        {-1, "---"},
        {9, "---"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patternOf(b, c.method, static_cast<int>(c.passes.size())), c.passes) << "method " << c.method;
}

TEST(ErasePatterns, AnswerDependsOnlyOnMethodAndPass) {
    const PatternBuffers b;
    for (int method = -1; method <= 9; ++method) {
        for (int pass = 0; pass < 40; ++pass) {
            const uint8_t* plain = fillBuffer(b, nullptr, 0, method, pass);
            // Handing in a full buffer, or 17 bytes of another one, must not change which buffer
            // comes back.
            EXPECT_EQ(fillBuffer(b, b.buffFF.data(), kPatternSize, method, pass), plain);
            EXPECT_EQ(fillBuffer(b, b.buffRND.data(), 17, method, pass), plain);
        }
        // A negative pass gets no buffer for any method.
        EXPECT_EQ(fillBuffer(b, nullptr, 0, method, -1), nullptr);
    }
}

TEST(ErasePatterns, EachSetOfBuffersHasItsOwnRandomBytes) {
    const PatternBuffers first;
    const PatternBuffers second;
    // Two sets made one after another draw different random bytes.
    EXPECT_NE(first.buffRND, second.buffRND);
}
