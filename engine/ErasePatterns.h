#pragma once
// The overwrite methods shared by the main application's secure erasure and by
// the tool applications that overwrite drives, files and free space: the pass
// count of every method and the pattern buffer written on every pass.
//
// Nothing here holds controller state, so any program can make its own set of
// buffers at start-up and ask for the pattern of a pass.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Every pass writes from one of these buffers, at most this many bytes at a time.
constexpr size_t kPatternSize = 32768;

// The six pattern buffers, each exactly kPatternSize bytes. They are filled once
// when made and never change afterwards, so every random pass of one run writes
// the same bytes and any number of threads may read them.
struct PatternBuffers {
    PatternBuffers();

    std::vector<uint8_t> buff00;   // all 0x00
    std::vector<uint8_t> buff55;   // all 0x55
    std::vector<uint8_t> buff56;   // all 0x56
    std::vector<uint8_t> buffAA;   // all 0xAA
    std::vector<uint8_t> buffFF;   // all 0xFF
    std::vector<uint8_t> buffRND;  // 32 KiB from arc4random (the bytes of 8,192 of its words)
};

// Number of passes of an erase method: 3, 3, 7, 7, 7, 35, 38 for methods 2 to 8;
// every other value (0 and 1 included) makes one pass.
int passCountForMethod(int method);

// The buffer to write on pass `numPass` of `method`, or nullptr when that
// method has no such pass (methods 2 and 3 beyond their count, a method outside
// 0 to 8, a negative pass). `buffer` and `size` are the caller's previous
// buffer and length; the answer depends on method and pass alone and they are
// not read. The result points into `buffers` and must not be changed.
const uint8_t* fillBuffer(const PatternBuffers& buffers, const uint8_t* buffer, uint32_t size,
                          int method, int numPass);

}  // namespace engine
