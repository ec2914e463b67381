#pragma once
// Universal ("fat") executables: reading and checking their header, choosing
// the slice the running processor executes, and replacing a file by that one
// slice without ever leaving its application without a binary.
//
// Everything works on a file opened relative to its parent folder (openat with
// O_NOFOLLOW), so a link planted in place of a binary is never read or
// written through. Every offset and size in a header is checked against the
// bytes really in the file before anything is read or copied.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct FatSlice {
    std::uint32_t cpuType = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

class FatBinary {
public:
    // Only the records within the first 4,096 bytes are read: at most 204.
    static constexpr std::size_t kHeaderWindow = 4096;
    static constexpr std::uint32_t kMaxSlices = (kHeaderWindow - 8) / 20;

    // CPU types as universal headers name them.
    static constexpr std::uint32_t kCpuTypeI386 = 7;
    static constexpr std::uint32_t kCpuTypeX86_64 = 0x01000007;
    static constexpr std::uint32_t kCpuTypeArm64 = 0x0100000c;
    static constexpr std::uint32_t kCpuTypePowerPC = 18;
    static constexpr std::uint32_t kCpuTypePowerPC64 = 0x01000012;

    // The running processor's CPU type; 0 when it has no universal-binary name.
    static std::uint32_t hostCpuType();
    // The first four bytes a slice of that CPU type starts with.
    static std::optional<std::array<std::uint8_t, 4>> sliceMagicFor(std::uint32_t cpuType);

    // The slice records of the open file `fd` of `fileSize` bytes, in table
    // order. Nothing when the file is not universal (either byte order of the
    // magic), has no records, or its header does not hold up: more records
    // than fit the window or the file, a slice that is empty, starts inside
    // the header or runs past the end, or two slices that overlap.
    static std::optional<std::vector<FatSlice>> readSlices(int fd, std::uint64_t fileSize);

    // The first record of `cpuType` whose own bytes start with that type's
    // magic; nothing when no slice of this processor is there.
    static std::optional<FatSlice> sliceToKeep(int fd, const std::vector<FatSlice>& slices,
                                               std::uint32_t cpuType);

    // What cutting `name` in the open folder `dirfd` down to the slice of
    // `cpuType` would free: the file's size minus that slice. 0 for anything
    // that is not a regular, valid universal file with such a slice.
    static std::uint64_t removableBytes(int dirfd, const std::string& name, std::uint32_t cpuType);

    // Replaces `name` in the open folder `dirfd` by its slice of `cpuType`.
    // The slice goes to a temporary file created exclusively beside it, is
    // flushed, gets the original's owner, group and mode, and is renamed over
    // the original in one step. `pathForChecks` is the file's full path, for
    // the "may the user delete it" judgement. On any failure the original is
    // untouched and no temporary file is left. Answers whether it was cut.
    static bool truncateFile(int dirfd, const std::string& name, const std::filesystem::path& pathForChecks,
                             std::uint32_t cpuType);

    // The same two, for a full path (its parent folder opened as given, the
    // file itself never followed).
    static std::uint64_t removableBytes(const std::filesystem::path& file, std::uint32_t cpuType);
    static bool truncateFile(const std::filesystem::path& file, std::uint32_t cpuType);
};

}  // namespace engine
