#include "FillIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tindrel {

int PosixFillIO::createFile(int folderFd, const std::string& name) {
    int fd;
    do {
        fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    int result;
    do {
        result = fsync(fd);
    } while (result < 0 && errno == EINTR);
    return result;
}

int PosixFillIO::closeFile(int fd) { return close(fd); }

int PosixFillIO::flushVolume(int folderFd) { return syncfs(folderFd); }

PosixFillIO& PosixFillIO::shared() {
    static PosixFillIO io;
    return io;
}

}  // namespace tindrel
