/*
 * Maps an erase method and a pass number to one of six fixed pattern buffers, and gives each
 * method's pass count. PatternBuffers fills its random buffer once in its constructor, so
 * fillBuffer only picks a pointer among them. Callers run passes 0 to passCountForMethod(method) -
 * 1 and write the pointer each answers. Method 8 runs the same 35 passes as method 7, then three
 * more.
 */
#include "ErasePatterns.h"

#include <cstdlib>

namespace engine {

namespace {

// Passes 0, 1, 2, 3, 31, 33 and 34 of the 35-pass method are random.
constexpr uint64_t kGutmannRandomPasses =
    (1ull << 0) | (1ull << 1) | (1ull << 2) | (1ull << 3) | (1ull << 31) | (1ull << 33) | (1ull << 34);
// Bounds the shift in gutmann: a pass of 35 or more never reaches the mask test, so the 64-bit
// value is never shifted by 64 or more.
constexpr int kGutmannPasses = 35;

// Read as kPassCounts[method - 2]: method 8 gives kPassCounts[6] = 38.
constexpr int kPassCounts[] = {3, 3, 7, 7, 7, 35, 38};  // methods 2 to 8

// Even passes write zeros, odd ones 0xFF: pass 4 gives buff00, pass 5 buffFF. fillBuffer has
// already refused negative passes.
const uint8_t* zeroOrOnes(const PatternBuffers& b, int pass) {
    return (pass % 2 == 0) ? b.buff00.data() : b.buffFF.data();
}

const uint8_t* gutmann(const PatternBuffers& b, int pass) {
    // Pass 31 has its bit set and writes random bytes; pass 30 has none, falls to zeroOrOnes and,
    // being even, writes zeros.
    if (pass < kGutmannPasses && ((kGutmannRandomPasses >> pass) & 1u)) return b.buffRND.data();
    return zeroOrOnes(b, pass);
}

}  // namespace

PatternBuffers::PatternBuffers()
    : buff00(kPatternSize, 0x00),
      buff55(kPatternSize, 0x55),
      buff56(kPatternSize, 0x56),
      buffAA(kPatternSize, 0xAA),
      buffFF(kPatternSize, 0xFF),
      buffRND(kPatternSize, 0x00) {
    // The same generator as 8,192 arc4random() words, taken in one call: word
    // by word it is one getrandom system call each, some 10 ms of start-up.
    arc4random_buf(buffRND.data(), buffRND.size());
}

int passCountForMethod(int method) {
    if (method >= 2 && method <= 8) return kPassCounts[method - 2];
    return 1;
}

const uint8_t* fillBuffer(const PatternBuffers& b, const uint8_t* /*buffer*/, uint32_t /*size*/,
                          int method, int numPass) {
    if (numPass < 0) return nullptr;
    switch (method) {
    case 0:
        return b.buff00.data();
    case 1:
        return b.buffRND.data();
    case 2:
        switch (numPass) {
        case 0: return b.buff55.data();
        case 1: return b.buffAA.data();
        case 2: return b.buffRND.data();
        default: return nullptr;
        }
    case 3:
        switch (numPass) {
        case 0: return b.buff00.data();
        case 1: return b.buffFF.data();
        case 2: return b.buffRND.data();
        default: return nullptr;
        }
    case 4:
        // Method 4: passes 0 to 5 alternate zeros and 0xFF, and pass 6 is random.
        return numPass == 6 ? b.buffRND.data() : zeroOrOnes(b, numPass);
    case 5:
        return numPass == 6 ? b.buffAA.data() : zeroOrOnes(b, numPass);
    case 6:
        if (numPass == 6) return b.buffRND.data();
        return (numPass % 2 == 0) ? b.buff56.data() : b.buffAA.data();
    case 7:
        return gutmann(b, numPass);
    case 8:
        switch (numPass) {
        case 35: return b.buff55.data();
        case 36: return b.buffAA.data();
        case 37: return b.buffRND.data();
        // Passes 0 to 34 are method 7's. A pass beyond 37 still answers zeros or 0xFF, not
        // nullptr.
        default: return numPass < kGutmannPasses ? gutmann(b, numPass) : zeroOrOnes(b, numPass);
        }
    default:
        return nullptr;
    }
}

}  // namespace engine
