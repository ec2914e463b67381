#pragma once
// Universal ("fat") executables: reading and checking their header, choosing
// the slice to keep by what each slice itself holds, and replacing a file by
// that one slice without ever leaving its application without a binary.
//
// Everything works on a file opened relative to its parent folder (openat with
// O_NOFOLLOW), so a link planted in place of a binary is never read or
// written through. Every offset and size in a header is checked against the
// bytes really in the file before anything is read or copied.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

struct FatSlice {
    std::uint32_t cpuType = 0;  // as the record names it; not used to choose
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

class FatBinary {
public:
    // Only the records within the first 4,096 bytes are read: at most 204.
    static constexpr std::size_t kHeaderWindow = 4096;
    static constexpr std::uint32_t kMaxSlices = (kHeaderWindow - 8) / 20;

    // What a slice is, read from its own first four bytes (its Mach-O magic);
    // the CPU type a header record names for it is not trusted.
    enum class SliceKind { Other, LittleEndian64, LittleEndian32, BigEndian64, BigEndian32 };
    static SliceKind sliceKind(int fd, const FatSlice& slice);

    // The slice records of the open file `fd` of `fileSize` bytes, in table
    // order. Nothing when the file is not universal (either byte order of the
    // magic), has no records, or its header does not hold up: more records
    // than fit the window or the file, a slice that is empty, starts inside
    // the header or runs past the end, or two slices that overlap.
    static std::optional<std::vector<FatSlice>> readSlices(int fd, std::uint64_t fileSize);

    // The slice to keep: the first 64-bit little-endian slice; when there is
    // none, the 32-bit little-endian one, else the 64-bit big-endian one, else
    // the 32-bit big-endian one (of several of one kind, the last in table
    // order). Nothing when no slice is of these kinds.
    static std::optional<FatSlice> sliceToKeep(int fd, const std::vector<FatSlice>& slices);

    // What cutting `name` in the open folder `dirfd` down to the slice to
    // keep would free: the file's size minus that slice. 0 for anything that
    // is not a regular, valid universal file with such a slice.
    static std::uint64_t removableBytes(int dirfd, const std::string& name);

    // Replaces `name` in the open folder `dirfd` by its slice to keep.
    // The slice goes to a temporary file created exclusively beside it, is
    // flushed, gets the original's owner, group and mode, and is renamed over
    // the original in one step. `pathForChecks` is the file's full path, for
    // the "may the user delete it" judgement. On any failure the original is
    // untouched and no temporary file is left. Answers whether it was cut;
    // when it was not, `why` (when given) tells which step failed and why.
    static bool truncateFile(int dirfd, const std::string& name, const std::filesystem::path& pathForChecks,
                             std::string* why = nullptr);

    // The same two, for a full path (its parent folder opened as given, the
    // file itself never followed).
    static std::uint64_t removableBytes(const std::filesystem::path& file);
    static bool truncateFile(const std::filesystem::path& file, std::string* why = nullptr);

    // The calls that write the cut copy and give it the original's place,
    // each answering as the system call does (-1 with errno set). Tests put
    // in calls that fail as a file system refusing them would (a FUSE volume
    // without chmod answers ENOSYS); an unset member is the system's own call.
    struct CutCalls {
        std::function<ssize_t(int fd, const void* bytes, std::size_t length)> write;
        std::function<int(int fd, uid_t owner, gid_t group)> fchown;
        std::function<int(int fd, mode_t mode)> fchmod;
        std::function<int(int fd)> fsync;
        std::function<int(int fromFolder, const char* from, int toFolder, const char* to)> renameat;
    };
    // Holds for the cuts begun after it; CutCalls{} puts back the system's.
    static void setCutCalls(CutCalls calls);
};

}  // namespace engine
