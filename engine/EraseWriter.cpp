#include "EraseWriter.h"

#include <algorithm>
#include <cerrno>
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

// Every pass over the `size` bytes from offset `start`, in blocks counted
// from there, into `outcome`; see overwriteOpenFile.
void overwriteSpan(int fd, uint64_t start, uint64_t size, int method, const PatternBuffers& buffers,
                   EraseWriter& writer, const std::atomic<bool>& abort, FinalBlockAfterFailedWrite afterFailure,
                   OverwriteOutcome& outcome) {
    if (size == 0) return;
    const int passes = passCountForMethod(method);
    const uint64_t fullChunks = size / kPatternSize;
    const uint64_t remainder = size % kPatternSize;
    const uint64_t chunks = fullChunks + (remainder != 0 ? 1 : 0);
    const size_t lastLength = remainder != 0 ? static_cast<size_t>(remainder) : kPatternSize;

    bool shrunk = false;
    const uint8_t* buffer = nullptr;
    auto fail = [&](int error) {
        if (!outcome.writeFailed) outcome.error = error != 0 ? error : EIO;
        outcome.writeFailed = true;
    };
    auto writePass = [&](uint64_t chunk, size_t chunkLength, int pass) {
        const off_t offset = static_cast<off_t>(start + chunk * kPatternSize);
        // The file as it is now bounds the write: one that shrank meanwhile
        // is not written back to its old length. The size is read by seeking
        // to the end (every write is positioned, so the offset is free): an
        // fstat between synchronous writes measurably slows each of them.
        const off_t size = lseek(fd, 0, SEEK_END);
        if (size < 0) {
            fail(errno);
            return;
        }
        if (size <= offset) {
            shrunk = true;
            return;
        }
        const size_t length = std::min<uint64_t>(chunkLength, static_cast<uint64_t>(size - offset));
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

    // Chunk-major: all passes of a chunk, then the next chunk. A failed write
    // ends the loop once the current chunk's passes are done; a cancel stops
    // between chunks, and between passes of the last one.
    uint64_t chunk = 0;
    for (; chunk + 1 < chunks; ++chunk) {
        if (outcome.writeFailed || shrunk || abort.load()) break;
        for (int pass = 0; pass < passes && !shrunk; ++pass) writePass(chunk, kPatternSize, pass);
    }
    if (!shrunk && !(outcome.writeFailed && afterFailure == FinalBlockAfterFailedWrite::Skip)) {
        for (int pass = 0; pass < passes && !shrunk; ++pass) {
            if (abort.load()) break;
            writePass(chunk, lastLength, pass);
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
