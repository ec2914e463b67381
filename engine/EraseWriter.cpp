#include "EraseWriter.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace engine {

ssize_t PosixEraseWriter::write(int fd, const uint8_t* data, size_t length, off_t offset) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, data + done, length - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool writesReachDisk(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_DSYNC) == O_DSYNC;
}

int PosixEraseWriter::flush(int fd) {
    if (writesReachDisk(fd)) return 0;
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -1;
}

PosixEraseWriter& PosixEraseWriter::shared() {
    static PosixEraseWriter writer;
    return writer;
}

int EraseWriter::setAttribute(int fd, const char* name, const uint8_t* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, XATTR_REPLACE);
}

int EraseWriter::removeAttribute(int fd, const char* name) { return ::fremovexattr(fd, name); }

int EraseWriter::flushAttributes(int fd) {
    // An fsync puts the attributes into the journal only; a block freed
    // afterwards is then never written again where it lies. syncfs writes
    // every committed block to its place as well.
    int result;
    do {
        result = ::syncfs(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -1;
}

AttributeKeeping EraseWriter::attributeKeeping(int fd) { return attributeKeepingOf(fd); }

bool EraseWriter::listsTrustedAttributes() {
    // The kernel lists trusted.* only to a process with CAP_SYS_ADMIN.
    static const bool listed = [] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
        return (data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective & CAP_TO_MASK(CAP_SYS_ADMIN)) != 0;
    }();
    return listed;
}

std::optional<AttributeBlockMap> EraseWriter::attributeBlocks(int fd) { return attributeBlocksOf(fd); }

void EraseWriter::dataPassesDone(int) {}

void EraseWriter::lastListingDone(int) {}

namespace {

// A stretch of a file that holds data: from `begin` up to `end`. `told`:
// its end is where the file system put the next hole, at the moment it was
// asked, and so not past the file's size then (SEEK_HOLE answers the end
// of the file when no hole comes before it).
struct DataExtent {
    uint64_t begin = 0;
    uint64_t end = 0;
    bool told = false;
};

// The first stretch of data of `fd` at or after `from`, cut at `limit`, as
// lseek's SEEK_DATA and SEEK_HOLE tell it: nothing when only holes (or
// nothing) lie there. A file system that keeps no holes answers the whole
// file as data; one that cannot be asked (EINVAL) is taken to hold data all
// the way. Any other failure sets `error` and answers nothing. Most files
// have no hole: the first hole from `from` on is asked first, and the data
// after it only where `from` lies in a hole.
std::optional<DataExtent> nextDataExtent(int fd, uint64_t from, uint64_t limit, int& error) {
    if (from >= limit) return std::nullopt;
    // What a failed lseek leaves: nothing past the end (cut short
    // meanwhile), data all the way where it cannot tell, else the error.
    auto failed = [&](uint64_t begin) -> std::optional<DataExtent> {
        if (errno == ENXIO) return std::nullopt;
        if (errno == EINVAL) return DataExtent{begin, limit, false};
        error = errno;
        return std::nullopt;
    };
    off_t hole = lseek(fd, static_cast<off_t>(from), SEEK_HOLE);
    if (hole < 0) return failed(from);
    uint64_t begin = from;
    if (static_cast<uint64_t>(hole) == from) {
        const off_t data = lseek(fd, static_cast<off_t>(from), SEEK_DATA);
        if (data < 0) return failed(from);  // ENXIO: holes to the file's end
        if (static_cast<uint64_t>(data) >= limit) return std::nullopt;
        begin = static_cast<uint64_t>(data);
        hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0) return failed(begin);
    }
    return DataExtent{begin, std::min<uint64_t>(static_cast<uint64_t>(hole), limit), true};
}

// The length of the last block of an extent cut into kPatternSize blocks
// from its start.
size_t lastBlockLength(const DataExtent& extent) {
    const uint64_t remainder = (extent.end - extent.begin) % kPatternSize;
    return remainder != 0 ? static_cast<size_t>(remainder) : kPatternSize;
}

// Every pass over the data the file holds from offset `start` for `size`
// bytes, extent by extent, each cut into kPatternSize blocks from its start;
// its holes are never written. Into `outcome`; see overwriteOpenFile.
void overwriteSpan(int fd, uint64_t start, uint64_t size, int method, const PatternBuffers& buffers,
                   EraseWriter& writer, const std::atomic<bool>& abort, FinalBlockAfterFailedWrite afterFailure,
                   OverwriteOutcome& outcome) {
    if (size == 0) return;
    const uint64_t limit = start + size;
    const int passes = passCountForMethod(method);

    bool shrunk = false;
    // The file's size is known to reach this far without asking again: set
    // by the walk's first answer, for the one write that follows it.
    uint64_t sizeKnown = 0;
    const uint8_t* buffer = nullptr;
    auto fail = [&](int error) {
        if (!outcome.writeFailed) outcome.error = error != 0 ? error : EIO;
        outcome.writeFailed = true;
    };
    auto writePass = [&](uint64_t at, size_t blockLength, int pass) {
        const off_t offset = static_cast<off_t>(at);
        // The file as it is now bounds the write: one that shrank meanwhile
        // is not written back to its old length. The size is read by seeking
        // to the end (every write is positioned, so the offset is free): an
        // fstat between synchronous writes measurably slows each of them.
        // Right after the walk told where the data ends, that answer bounds
        // the first write as well as a new one would.
        const off_t size = at + blockLength <= sizeKnown ? static_cast<off_t>(sizeKnown) : lseek(fd, 0, SEEK_END);
        sizeKnown = 0;
        if (size < 0) {
            fail(errno);
            return;
        }
        if (size <= offset) {
            shrunk = true;
            return;
        }
        const size_t length = std::min<uint64_t>(blockLength, static_cast<uint64_t>(size - offset));
        buffer = fillBuffer(buffers, buffer, kPatternSize, method, pass);
        ++outcome.writes;
        if (!buffer) {
            fail(EINVAL);
        } else if (writer.write(fd, buffer, length, offset) != static_cast<ssize_t>(length)) {
            fail(errno);
        }
        // Every pass reaches the disk before the next one is written.
        if (writer.flush(fd) != 0) fail(errno);
    };
    auto nextExtent = [&](uint64_t from) {
        int error = 0;
        auto extent = nextDataExtent(fd, from, limit, error);
        if (error != 0) fail(error);
        return extent;
    };

    std::optional<DataExtent> extent = nextExtent(start);
    if (!extent) {
        outcome.aborted = abort.load();
        return;  // holes only (or the file could not be asked)
    }
    if (extent->told) sizeKnown = extent->end;
    // Block-major: all passes of a block, then the next block, the extents
    // in file order. A failed write ends the loop once the current block's
    // passes are done; a cancel stops between blocks, and between passes of
    // the very last one.
    uint64_t at = extent->begin;
    std::optional<DataExtent> following = extent;
    for (;;) {
        const uint64_t blockEnd = std::min<uint64_t>(at + kPatternSize, extent->end);
        // The block that ends the last extent is the very last one.
        if (blockEnd == extent->end && !(following = nextExtent(extent->end))) break;
        if (outcome.writeFailed || shrunk || abort.load()) break;
        for (int pass = 0; pass < passes && !shrunk; ++pass) writePass(at, static_cast<size_t>(blockEnd - at), pass);
        if (blockEnd < extent->end) {
            at = blockEnd;
        } else {
            extent = following;
            at = extent->begin;
        }
    }
    if (!shrunk && !(outcome.writeFailed && afterFailure == FinalBlockAfterFailedWrite::Skip)) {
        // The last block's length at the block where the loop stopped (the
        // very last block, unless a write failed before it), within the
        // extent it lies in.
        DataExtent last = *extent;
        for (std::optional<DataExtent> next = following; next; next = nextExtent(next->end)) last = *next;
        const size_t length = std::min<uint64_t>(lastBlockLength(last), extent->end - at);
        for (int pass = 0; pass < passes && !shrunk; ++pass) {
            if (abort.load()) break;
            writePass(at, length, pass);
        }
    }
    outcome.aborted = abort.load();
}

}  // namespace

OverwriteOutcome overwriteOpenFile(int fd, uint64_t size, int method, const PatternBuffers& buffers,
                                   EraseWriter& writer, const std::atomic<bool>& abort,
                                   FinalBlockAfterFailedWrite afterFailure) {
    OverwriteOutcome outcome;
    overwriteSpan(fd, 0, size, method, buffers, writer, abort, afterFailure, outcome);
    return outcome;
}

OverwriteOutcome overwriteWholeFile(int fd, int method, const PatternBuffers& buffers, EraseWriter& writer,
                                    const std::atomic<bool>& abort, FinalBlockAfterFailedWrite afterFailure) {
    OverwriteOutcome outcome;
    uint64_t covered = 0;
    for (int round = 0;; ++round) {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            outcome.writeFailed = true;
            outcome.error = errno;
            break;
        }
        const uint64_t end = static_cast<uint64_t>(st.st_size);
        if (end <= covered) break;  // nothing added (or cut short) since the last pass
        if (round > kGrowthRounds) {
            outcome.stillGrowing = true;
            break;
        }
        overwriteSpan(fd, covered, end - covered, method, buffers, writer, abort, afterFailure, outcome);
        if (!outcome.complete()) break;
        covered = end;
    }
    return outcome;
}

}  // namespace engine
