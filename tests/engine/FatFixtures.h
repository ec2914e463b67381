#pragma once
// Universal files made by the tests: a header (either byte order) and slices
// that open with a Mach-O magic and carry a pattern of their own, each slice
// starting on a 4,096-byte boundary.
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FatBinary.h"
#include "TestEnvironment.h"

namespace fatfixture {

// CPU types as universal headers name them (the cutter goes by the slices'
// own bytes, so a test can make the two disagree).
inline constexpr std::uint32_t kCpuTypeI386 = 7;
inline constexpr std::uint32_t kCpuTypeX86_64 = 0x01000007;
inline constexpr std::uint32_t kCpuTypePowerPC = 18;
inline constexpr std::uint32_t kCpuTypePowerPC64 = 0x01000012;

using Magic = std::array<std::uint8_t, 4>;
inline constexpr Magic kX86_64Magic{0xcf, 0xfa, 0xed, 0xfe};
inline constexpr Magic kI386Magic{0xce, 0xfa, 0xed, 0xfe};
inline constexpr Magic kPpcMagic{0xfe, 0xed, 0xfa, 0xce};
inline constexpr Magic kPpc64Magic{0xfe, 0xed, 0xfa, 0xcf};

struct Slice {
    std::uint32_t cpu;
    Magic magic;
    std::uint32_t size;
};
inline Slice x86_64(std::uint32_t size) { return {kCpuTypeX86_64, kX86_64Magic, size}; }
inline Slice i386(std::uint32_t size) { return {kCpuTypeI386, kI386Magic, size}; }
inline Slice ppc(std::uint32_t size) { return {kCpuTypePowerPC, kPpcMagic, size}; }
inline Slice ppc64(std::uint32_t size) { return {kCpuTypePowerPC64, kPpc64Magic, size}; }

struct Built {
    std::string bytes;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // offset, size of each slice
    std::string slice(std::size_t i) const { return bytes.substr(ranges[i].first, ranges[i].second); }
};

inline void appendWord(std::string& bytes, std::uint32_t word, bool bigEndian = true) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes.push_back(static_cast<char>((word >> shift) & 0xff));
    }
}

// `totalSize` pads the file with zeros past its last slice.
inline Built makeFat(const std::vector<Slice>& slices, bool swapped = false, std::size_t totalSize = 0) {
    const bool big = !swapped;
    Built built;
    built.bytes = swapped ? std::string("\xbe\xba\xfe\xca") : std::string("\xca\xfe\xba\xbe");
    appendWord(built.bytes, std::uint32_t(slices.size()), big);
    std::size_t offset = 4096;
    for (const Slice& s : slices) {
        built.ranges.emplace_back(offset, s.size);
        offset = (offset + s.size + 4095) / 4096 * 4096;
    }
    for (std::size_t i = 0; i < slices.size(); ++i) {
        appendWord(built.bytes, slices[i].cpu, big);
        appendWord(built.bytes, 3, big);
        appendWord(built.bytes, std::uint32_t(built.ranges[i].first), big);
        appendWord(built.bytes, slices[i].size, big);
        appendWord(built.bytes, 12, big);
    }
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const auto [start, size] = built.ranges[i];
        built.bytes.resize(start, '\0');
        for (std::size_t k = 0; k < size; ++k)
            built.bytes.push_back(k < 4 ? static_cast<char>(slices[i].magic[k])
                                        : static_cast<char>((i * 37 + k * 13) % 251));
    }
    if (built.bytes.size() < totalSize) built.bytes.resize(totalSize, '\0');
    return built;
}

inline Built writeFat(const std::filesystem::path& file, const std::vector<Slice>& slices, bool swapped = false,
                      std::size_t totalSize = 0) {
    Built built = makeFat(slices, swapped, totalSize);
    testenv::writeFile(file, built.bytes);
    return built;
}

// The cut's calls as a file system that refuses some of them answers, for as
// long as it lives; the system's calls again afterwards.
class RefusedCalls {
public:
    explicit RefusedCalls(engine::FatBinary::CutCalls calls) { engine::FatBinary::setCutCalls(std::move(calls)); }
    ~RefusedCalls() { engine::FatBinary::setCutCalls({}); }
    RefusedCalls(const RefusedCalls&) = delete;
    RefusedCalls& operator=(const RefusedCalls&) = delete;
};

// A FUSE volume without chmod (a FAT one): every change of mode fails with ENOSYS.
inline engine::FatBinary::CutCalls noChmod() {
    engine::FatBinary::CutCalls calls;
    calls.fchmod = [](int, mode_t) {
        errno = ENOSYS;
        return -1;
    };
    return calls;
}

}  // namespace fatfixture
