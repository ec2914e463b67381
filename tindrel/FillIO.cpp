#include "FillIO.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <limits>

#include "EraseWriter.h"

#include <cerrno>

namespace tindrel {

namespace {

// The figures of the file system that holds `fd`, and its block size.
bool volumeFigures(int fd, struct statvfs* volume, std::uint64_t* block) {
    if (fstatvfs(fd, volume) != 0) return false;
    *block = volume->f_frsize ? volume->f_frsize : volume->f_bsize;
    return true;
}

}  // namespace

int PosixFillIO::createFile(int folderFd, const std::string& name) {
    int fd;
    do {
        // O_DSYNC: each write returns once its data is on the disk, so the
        // flush after it has nothing left to do (see flush).
        fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_DSYNC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t PosixFillIO::writeAt(int fd, const std::uint8_t* data, size_t length, off_t offset) {
    ssize_t written;
    do {
        written = pwrite(fd, data, length, offset);
    } while (written < 0 && errno == EINTR);
    return written;
}

int PosixFillIO::flush(int fd) {
    // A file of ours opened with O_DSYNC: every completed write already
    // reached the disk, and a second flush would cost it another cache flush.
    if (engine::writesReachDisk(fd)) return 0;
    int result;
    do {
        result = fsync(fd);
    } while (result < 0 && errno == EINTR);
    return result;
}

int PosixFillIO::closeFile(int fd) { return close(fd); }

void PosixFillIO::announceLength(int fd, std::uint64_t length) {
    struct statfs volume {};
    if (fstatfs(fd, &volume) != 0 || volume.f_type != EXT4_SUPER_MAGIC) return;
    struct stat file {};
    if (fstat(fd, &file) != 0 || file.st_size != 0) return;
    // A refused length only leaves the file to grow as it is written.
    while (ftruncate(fd, static_cast<off_t>(length)) != 0 && errno == EINTR) {
    }
}

int PosixFillIO::flushVolume(int folderFd) { return syncfs(folderFd); }

void FillIO::announceLength(int, std::uint64_t) {}

int FillIO::trimFreeSpace(int) {
    errno = EOPNOTSUPP;
    return -1;
}

int FillIO::clearJournal(int) {
    errno = ENODEV;
    return -1;
}

bool FillIO::keptBackBytes(int, std::uint64_t*) { return false; }

bool FillIO::freeBytes(int, std::uint64_t*) { return false; }

int PosixFillIO::trimFreeSpace(int fd) {
    if (syncfs(fd) != 0) return -1;
    fstrim_range range{};
    range.start = 0;
    range.len = std::numeric_limits<decltype(range.len)>::max();
    range.minlen = 0;
    return ioctl(fd, FITRIM, &range);
}

int PosixFillIO::clearJournal(int fd) {
    // ext4's checkpoint request (Linux 5.14 on): every transaction is written
    // to its place, and the journal's blocks are then zeroed.
    constexpr unsigned long kExt4Checkpoint = _IOW('f', 43, std::uint32_t);
    constexpr std::uint32_t kCheckpointZeroOut = 0x2;
    struct statfs volume {};
    if (fstatfs(fd, &volume) != 0) return -1;
    // XFS logs its folders' changes too, and offers no way to zero its log.
    if (volume.f_type == XFS_SUPER_MAGIC) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The same magic stands for ext2 and ext3, which the ext4 driver serves;
    // one without a journal answers ENODEV itself.
    if (volume.f_type != EXT4_SUPER_MAGIC) {
        errno = ENODEV;
        return -1;
    }
    if (syncfs(fd) != 0) return -1;
    std::uint32_t flags = kCheckpointZeroOut;
    return ioctl(fd, kExt4Checkpoint, &flags);
}

bool PosixFillIO::keptBackBytes(int fd, std::uint64_t* bytes) {
    struct statvfs volume {};
    std::uint64_t block = 0;
    if (!volumeFigures(fd, &volume, &block)) return false;
    // Root may write the reserve; the fill has covered it then.
    const std::uint64_t keptBack =
        geteuid() == 0 || volume.f_bfree < volume.f_bavail ? 0 : volume.f_bfree - volume.f_bavail;
    *bytes = keptBack * block;
    return true;
}

bool PosixFillIO::freeBytes(int fd, std::uint64_t* bytes) {
    struct statvfs volume {};
    std::uint64_t block = 0;
    if (!volumeFigures(fd, &volume, &block)) return false;
    *bytes = static_cast<std::uint64_t>(volume.f_bfree) * block;
    return true;
}

PosixFillIO& PosixFillIO::shared() {
    static PosixFillIO io;
    return io;
}

}  // namespace tindrel
