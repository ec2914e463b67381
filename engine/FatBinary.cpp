/*
 * Reads a file's universal header, picks one slice to keep, and replaces the file with a copy that
 * holds only that slice. readSlices checks the header table: count, bounds and no overlap.
 * sliceToKeep chooses a slice by its first four bytes. removableBytes tells how many bytes a cut
 * would save, and truncateFile makes the cut. The cut copies the slice to a temporary name beside
 * the file, gives the copy the owner and mode, flushes it, checks that the name still holds the
 * file that was read, and renames the copy over it. Its write, fchown, fchmod, fsync and renameat
 * go through a set that setCutCalls may replace, shared under a mutex. The path overloads open the
 * parent folder and call the folder-relative ones.
 */
#include "FatBinary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "FileAccess.h"
#include "ErrorText.h"
#include "NoFollowWalk.h"

namespace engine {

namespace {

// The header's first four bytes are compared in both orders. After the first array the table's
// words are read big-endian, after the second (the first reversed) little-endian.
constexpr std::array<std::uint8_t, 4> kFatMagic{0xca, 0xfe, 0xba, 0xbe};
constexpr std::array<std::uint8_t, 4> kFatMagicSwapped{0xbe, 0xba, 0xfe, 0xca};
// Chunk for copying and comparing. Buffers take the smaller of this and the size, so a small slice
// gets a small buffer.
constexpr std::size_t kCopyChunk = 1 << 20;
// Tries at a temporary name before giving up (names already taken are skipped).
constexpr int kTemporaryNameTries = 100;

// Bytes 00 00 00 02 read big-endian give 2; read little-endian they give 0x02000000.
std::uint32_t readWord(const std::uint8_t* bytes, bool bigEndian) {
    if (bigEndian)
        return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
               std::uint32_t(bytes[3]);
    return std::uint32_t(bytes[3]) << 24 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[1]) << 8 |
           std::uint32_t(bytes[0]);
}

// Reads exactly `length` bytes at `offset`; false on a short read or error.
bool readExactly(int fd, std::uint8_t* into, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
        // An interrupted read is retried. End of file before `length` (n == 0) fails like an
        // error, so a file cut short after its header was read fails here.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::mutex cutCallsMutex;
// Set by setCutCalls and read only as a copy under cutCallsMutex, so one cut keeps one set of
// calls throughout.
FatBinary::CutCalls cutCallsSet;

// The calls of one cut: the ones set, the system's for the rest.
FatBinary::CutCalls cutCalls() {
    FatBinary::CutCalls calls;
    {
        std::lock_guard lock(cutCallsMutex);
        calls = cutCallsSet;
    }
    // Each member left empty falls back to the system call of the same name.
    if (!calls.write)
        calls.write = [](int fd, const void* bytes, std::size_t length) { return ::write(fd, bytes, length); };
    if (!calls.fchown) calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
    if (!calls.fchmod) calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
    if (!calls.fsync) calls.fsync = [](int fd) { return ::fsync(fd); };
    if (!calls.renameat)
        calls.renameat = [](int fromFolder, const char* from, int toFolder, const char* to) {
            return ::renameat(fromFolder, from, toFolder, to);
        };
    return calls;
}

// Writes all `length` bytes; false (errno set) on an error or a write that
// takes nothing.
bool writeAll(const FatBinary::CutCalls& calls, int fd, const std::uint8_t* from, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = calls.write(fd, from + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing would loop forever. It is reported as ENOSPC, so the reason
        // has an error to tell.
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// "WHAT (the system's words for `error`)".
std::string failed(const char* what, int error) {
    return std::string(what) + " (" + errorText(error) + ")";
}

// Opens `name` in `dirfd` for reading when it is a regular file (never
// through a link, never blocking on a pipe planted in its place).
bool openRegular(int dirfd, const std::string& name, Fd& fd, struct stat& st) {
    const int raw = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) return false;
    Fd opened(raw);
    // The checks are made on the descriptor, so they describe the very file that was opened. A
    // negative size is refused because callers cast it to unsigned. `fd` and `st` are set only on
    // success.
    if (::fstat(raw, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    std::swap(fd, opened);
    return true;
}

struct ParentAndName {
    Fd folder;
    std::string name;
};

bool openParent(const std::filesystem::path& file, ParentAndName& out) {
    out.name = file.filename().string();
    // A path ending in a slash has an empty file name. "." and ".." name folders, not files to
    // cut.
    if (out.name.empty() || out.name == "." || out.name == "..") return false;
    std::filesystem::path parent = file.parent_path();
    // A bare name such as "a.out" is looked up in the working directory.
    if (parent.empty()) parent = ".";
    const int raw = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) return false;
    Fd opened(raw);
    std::swap(out.folder, opened);
    return true;
}

// The name a cut tries for its copy at `attempt`.
std::string temporaryCandidate(const std::string& name, int attempt) {
    // For name "x": "xtemp", then "xtemp.1" up to "xtemp.99".
    std::string candidate = name + "temp";
    if (attempt > 0) candidate += "." + std::to_string(attempt);
    return candidate;
}

// Creates a fresh temporary file beside `name`; never reuses or follows an
// existing entry.
bool createTemporary(int dirfd, const std::string& name, Fd& fd, std::string& temporaryName) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string candidate = temporaryCandidate(name, attempt);
        // O_EXCL with O_NOFOLLOW fails with EEXIST on any existing entry, links included. The next
        // name is tried then. Mode 0600 holds until fchmod gives the copy the original's mode.
        const int raw = ::openat(dirfd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (raw >= 0) {
            Fd made(raw);
            std::swap(fd, made);
            temporaryName = std::move(candidate);
            return true;
        }
        // Any other error stops at once, with errno kept for the caller's reason.
        if (errno != EEXIST) return false;
    }
    return false;
}

// The open file holds the first bytes of `slice` of `source`, and nothing else.
bool holdsStartOf(int file, std::uint64_t fileSize, int source, const FatSlice& slice) {
    // A file longer than the slice cannot be part of a copy of it. A zero-length file holds the
    // start of any slice and passes.
    if (fileSize > slice.size) return false;
    std::vector<std::uint8_t> ours(std::min<std::uint64_t>(kCopyChunk, fileSize));
    std::vector<std::uint8_t> theirs(ours.size());
    for (std::uint64_t done = 0; done < fileSize;) {
        const std::size_t length = std::min<std::uint64_t>(ours.size(), fileSize - done);
        if (!readExactly(file, ours.data(), length, done) ||
            !readExactly(source, theirs.data(), length, std::uint64_t(slice.offset) + done) ||
            !std::equal(ours.begin(), ours.begin() + std::ptrdiff_t(length), theirs.begin()))
            return false;
        done += length;
    }
    return true;
}

// Removes the copies a cut of `name` stopped midway (killed) left beside it:
// a file by a temporary name of ours, regular, the user's own, with one name,
// holding the start of the very slice this cut keeps. Anything else by such a
// name stays where it is.
void removeKilledCopies(int dirfd, const std::string& name, int source, const FatSlice& keep) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::string entry = temporaryCandidate(name, attempt);
        Fd copy;
        struct stat st {};
        // Only a regular file owned by this user, with a single link, whose bytes match the start
        // of `keep`, is taken as a leftover copy.
        if (!openRegular(dirfd, entry, copy, st) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
            !holdsStartOf(copy.get(), static_cast<std::uint64_t>(st.st_size), source, keep))
            continue;
        struct stat now {};
        // The name must still lead to the inode that was checked. An entry put in its place
        // meanwhile is left alone.
        if (::fstatat(dirfd, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            ::unlinkat(dirfd, entry.c_str(), 0);
    }
}

// Copies the slice; on a failure, why.
std::optional<std::string> copySlice(const FatBinary::CutCalls& calls, int from, int to, const FatSlice& slice) {
    std::vector<std::uint8_t> buffer(std::min<std::size_t>(kCopyChunk, slice.size));
    std::uint64_t done = 0;
    while (done < slice.size) {
        const std::size_t length = std::min<std::uint64_t>(buffer.size(), slice.size - done);
        // errno is cleared so a read that stops at end of file, which sets none, still gives a
        // reason (errorText turns 0 into EIO).
        errno = 0;
        if (!readExactly(from, buffer.data(), length, std::uint64_t(slice.offset) + done))
            return failed("its slice could not be read", errno);
        if (!writeAll(calls, to, buffer.data(), length))
            return failed("its slice could not be written to the copy", errno);
        done += length;
    }
    return std::nullopt;
}

}  // namespace

FatBinary::SliceKind FatBinary::sliceKind(int fd, const FatSlice& slice) {
    std::array<std::uint8_t, 4> first{};
    // A slice under four bytes cannot hold any of the values below.
    if (slice.size < first.size() || !readExactly(fd, first.data(), first.size(), slice.offset)) return SliceKind::Other;
    static constexpr std::pair<std::array<std::uint8_t, 4>, SliceKind> kMagics[] = {
        {{0xcf, 0xfa, 0xed, 0xfe}, SliceKind::LittleEndian64},
        {{0xce, 0xfa, 0xed, 0xfe}, SliceKind::LittleEndian32},
        {{0xfe, 0xed, 0xfa, 0xcf}, SliceKind::BigEndian64},
        {{0xfe, 0xed, 0xfa, 0xce}, SliceKind::BigEndian32},
    };
    for (const auto& [magic, kind] : kMagics)
        if (first == magic) return kind;
    return SliceKind::Other;
}

std::optional<std::vector<FatSlice>> FatBinary::readSlices(int fd, std::uint64_t fileSize) {
    // Eight bytes are the least that hold the magic and the slice count.
    if (fileSize < 8) return std::nullopt;
    std::array<std::uint8_t, kHeaderWindow> header{};
    const std::size_t window = std::min<std::uint64_t>(fileSize, kHeaderWindow);
    if (!readExactly(fd, header.data(), window, 0)) return std::nullopt;

    bool bigEndian;
    if (std::equal(kFatMagic.begin(), kFatMagic.end(), header.begin()))
        bigEndian = true;
    else if (std::equal(kFatMagicSwapped.begin(), kFatMagicSwapped.end(), header.begin()))
        bigEndian = false;  // written in the other byte order
    else
        return std::nullopt;

    const std::uint32_t count = readWord(header.data() + 4, bigEndian);
    if (count == 0 || count > kMaxSlices) return std::nullopt;
    // Each record takes 20 bytes after the 8-byte start: a count of 2 ends the table at 48. The
    // whole table must lie within the bytes read.
    const std::uint64_t tableEnd = 8 + 20 * std::uint64_t(count);
    if (tableEnd > window) return std::nullopt;

    std::vector<FatSlice> slices;
    slices.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = header.data() + 8 + 20 * std::size_t(i);
        FatSlice slice;
        slice.cpuType = readWord(record, bigEndian);
        // Each record is read as cpuType at byte 0, offset at 8 and size at 12; bytes 4 to 7 and
        // 16 to 19 are not read.
        slice.offset = readWord(record + 8, bigEndian);
        slice.size = readWord(record + 12, bigEndian);
        // A slice may not start inside the header or its table, nor run past the file's end. The
        // sum is taken in 64 bits, so two 32-bit words cannot wrap.
        if (slice.size == 0 || slice.offset < tableEnd) return std::nullopt;
        if (std::uint64_t(slice.offset) + slice.size > fileSize) return std::nullopt;
        slices.push_back(slice);
    }
    // Overlap is checked on a sorted copy. The slices are answered in header order, on which
    // sliceToKeep's choice depends.
    std::vector<FatSlice> byOffset = slices;
    std::sort(byOffset.begin(), byOffset.end(),
              [](const FatSlice& a, const FatSlice& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < byOffset.size(); ++i)
        if (std::uint64_t(byOffset[i - 1].offset) + byOffset[i - 1].size > byOffset[i].offset) return std::nullopt;
    return slices;
}

std::optional<FatSlice> FatBinary::sliceToKeep(int fd, const std::vector<FatSlice>& slices) {
    // The last slice of each fallback kind, in the order they are preferred.
    constexpr SliceKind kFallbacks[] = {SliceKind::LittleEndian32, SliceKind::BigEndian64, SliceKind::BigEndian32};
    std::optional<FatSlice> lastOf[std::size(kFallbacks)];
    for (const FatSlice& slice : slices) {
        const SliceKind kind = sliceKind(fd, slice);
        // The first LittleEndian64 slice wins at once. Otherwise the last slice of each fallback
        // kind is kept: for LE32, BE64 and then another LE32, the second LE32 is answered.
        if (kind == SliceKind::LittleEndian64) return slice;
        for (std::size_t i = 0; i < std::size(kFallbacks); ++i)
            if (kind == kFallbacks[i]) lastOf[i] = slice;
    }
    for (const std::optional<FatSlice>& slice : lastOf)
        if (slice) return slice;
    return std::nullopt;
}

std::uint64_t FatBinary::removableBytes(int dirfd, const std::string& name) {
    Fd fd;
    struct stat st {};
    if (!openRegular(dirfd, name, fd, st)) return 0;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    const auto slices = readSlices(fd.get(), fileSize);
    if (!slices) return 0;
    const auto keep = sliceToKeep(fd.get(), *slices);
    if (!keep) return 0;
    // Bytes a cut saves. A 300000-byte file keeping a 120000-byte slice gives 180000. A file that
    // is not universal, or keeps no slice, gives 0.
    return fileSize - keep->size;
}

bool FatBinary::truncateFile(int dirfd, const std::string& name, const std::filesystem::path& pathForChecks,
                             std::string* why) {
    // Stores the reason when `why` is given and answers false. Every refusal returns through it.
    const auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    Fd source;
    struct stat st {};
    errno = 0;
    if (!openRegular(dirfd, name, source, st))
        return refuse(errno != 0 ? failed("it could not be opened", errno) : "it is no longer a regular file");
    const auto slices = readSlices(source.get(), static_cast<std::uint64_t>(st.st_size));
    if (!slices) return refuse("its universal header does not hold up");
    const auto keep = sliceToKeep(source.get(), *slices);
    if (!keep) return refuse("none of its slices is of a kind to keep");
    // Nothing is created beside a file the user may not replace. On a file
    // system mounted read-only nobody may, and that is the reason told.
    if (!platform::FileAccess::isDeletable(pathForChecks)) {
        // The folder's file system is asked, since the copy would be made in that folder.
        struct statvfs volume {};
        if (::fstatvfs(dirfd, &volume) == 0 && (volume.f_flag & ST_RDONLY))
            return refuse(failed("it could not be replaced", EROFS));
        return refuse("the user may not replace it");
    }
    // Leftovers of an earlier cut that was killed are removed first, so their names are free again
    // for createTemporary.
    removeKilledCopies(dirfd, name, source.get(), *keep);

    // The calls are taken once, so a setCutCalls during this cut does not change the ones it uses.
    const CutCalls calls = cutCalls();
    Fd temporary;
    std::string temporaryName;
    errno = 0;
    if (!createTemporary(dirfd, name, temporary, temporaryName))
        return refuse(failed("no copy could be made beside it", errno));
    // From here on every failure removes the temporary name before refusing.
    const auto fail = [&](std::string reason) {
        ::unlinkat(dirfd, temporaryName.c_str(), 0);
        return refuse(std::move(reason));
    };
    if (auto problem = copySlice(calls, source.get(), temporary.get(), *keep)) return fail(std::move(*problem));
    // Owner first: a change of owner clears set-id bits that the mode then restores.
    if (calls.fchown(temporary.get(), st.st_uid, st.st_gid) != 0)
        return fail(failed("its copy could not be given its owner", errno));
    // 07777 keeps the permission, set-id and sticky bits and drops the file-type bits.
    if (calls.fchmod(temporary.get(), st.st_mode & 07777) != 0)
        return fail(failed("its copy could not be given its permissions", errno));
    // The copy is flushed before the rename, so the name is never given to a copy whose data is
    // not yet on the disk.
    if (calls.fsync(temporary.get()) != 0) return fail(failed("its copy could not be flushed to the disk", errno));
    // The name must still be the file that was read.
    struct stat now {};
    // The same inode with a new size was written meanwhile, so the copy no longer matches it. Any
    // change refuses the cut.
    if (::fstatat(dirfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino || now.st_size != st.st_size)
        return fail("it changed while it was being cut");
    // renameat puts the copy in place of the name in one step; on failure the original stays under
    // its name.
    if (calls.renameat(dirfd, temporaryName.c_str(), dirfd, name.c_str()) != 0)
        return fail(failed("its copy could not take its place", errno));
    ::fsync(dirfd);
    return true;
}

void FatBinary::setCutCalls(CutCalls calls) {
    // Empty members select the system's calls. Only cuts that start afterwards see the new set.
    std::lock_guard lock(cutCallsMutex);
    cutCallsSet = std::move(calls);
}

std::uint64_t FatBinary::removableBytes(const std::filesystem::path& file) {
    ParentAndName parent;
    // A folder that cannot be opened gives 0, as a file with nothing to remove does.
    if (!openParent(file, parent)) return 0;
    return removableBytes(parent.folder.get(), parent.name);
}

bool FatBinary::truncateFile(const std::filesystem::path& file, std::string* why) {
    ParentAndName parent;
    errno = 0;
    // errno was cleared just before, so the reason tells the open's error when there is one.
    if (!openParent(file, parent)) {
        if (why) *why = failed("its folder could not be opened", errno);
        return false;
    }
    // The full path goes along for the isDeletable check, which takes a path and not a folder
    // descriptor.
    return truncateFile(parent.folder.get(), parent.name, file, why);
}

}  // namespace engine
