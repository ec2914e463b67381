#include "FileDeletion.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "Clock.h"
#include "FileAccess.h"
#include "Log.h"

namespace engine {

namespace {

// How long to sleep between looks at the helper tool's "operation running" flag.
constexpr double kHelperPollSeconds = 0.5;

// An absolute path with no "." or ".." component and no NUL byte, trailing
// slashes removed (a trailing slash would make lstat resolve a link to a
// folder). The root itself is refused: it has no parent to be removed from.
std::optional<std::string> checkedPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    std::string clean = path;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    if (clean == "/") return std::nullopt;
    size_t start = 1;
    while (start <= clean.size()) {
        size_t end = clean.find('/', start);
        if (end == std::string::npos) end = clean.size();
        const std::string_view part(clean.data() + start, end - start);
        if (part == "." || part == "..") return std::nullopt;
        start = end + 1;
    }
    return clean;
}

std::optional<std::string> acceptPath(const std::string& path) {
    auto clean = checkedPath(path);
    if (!clean)
        platform::NSLogf("Refusing to remove \"%s\": not an absolute path free of \".\" and \"..\"",
                         path.c_str());
    return clean;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

void noteError(int& first, int error) {
    if (first == 0) first = error;
}

// The names in an open folder ("." and ".." left out), sorted so that work and
// logs never depend on the file system's order. `dirfd` stays open.
std::vector<std::string> listFolder(int dirfd, int& error) {
    std::vector<std::string> names;
    const int fd = dup(dirfd);
    if (fd < 0) {
        noteError(error, errno);
        return names;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        noteError(error, errno);
        close(fd);
        return names;
    }
    rewinddir(dir);
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    if (errno != 0) noteError(error, errno);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The entries of the folder at `path` (never through a link), sorted by name.
std::vector<std::string> listFolderAt(const std::string& path) {
    int error = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    auto names = listFolder(fd, error);
    close(fd);
    return names;
}

// Removes everything inside the open folder `dirfd`. Every step is relative
// to an open folder and refuses links, so a link met on the way is removed as
// a link and nothing outside the tree is ever reached. With `device` set,
// folders of another file system are not entered.
void removeContents(int dirfd, int& error, std::optional<dev_t> device) {
    for (const std::string& name : listFolder(dirfd, error)) {
        struct stat st {};
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) noteError(error, errno);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (device && st.st_dev != *device) {
                noteError(error, EXDEV);
                continue;
            }
            const int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                removeContents(sub, error, device);
                close(sub);
            } else {
                noteError(error, errno);
            }
            if (unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0) noteError(error, errno);
        } else if (unlinkat(dirfd, name.c_str(), 0) != 0) {
            noteError(error, errno);
        }
    }
}

// Removes a file, a link (as a link) or a folder with everything under it.
// Answers 0, or the first error met (the rest of the tree is still tried).
int removeItem(const std::string& path, bool stayOnFileSystem = false) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno;
    int error = 0;
    if (S_ISDIR(st.st_mode)) {
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            removeContents(fd, error, stayOnFileSystem ? std::optional<dev_t>(st.st_dev) : std::nullopt);
            close(fd);
        } else {
            noteError(error, errno);
        }
        if (rmdir(path.c_str()) != 0) noteError(error, errno);
    } else if (unlink(path.c_str()) != 0) {
        noteError(error, errno);
    }
    return error;
}

void logRemovalError(const std::string& path, int error) {
    const std::string description = "\u201c" + lastComponent(path) + "\u201d couldn\u2019t be removed.";
    const std::string reason = std::error_code(error, std::generic_category()).message() + ".";
    platform::NSLogf("Error removing item:%s, error:%s, reason:%s", path.c_str(), description.c_str(),
                     reason.c_str());
}

}  // namespace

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

int PosixEraseWriter::flush(int fd) {
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : -1;
}

int removeItemNoFollow(const std::string& path, bool stayOnFileSystem) {
    return removeItem(path, stayOnFileSystem);
}

OverwriteOutcome overwriteOpenFile(int fd, uint64_t length, int method, const PatternBuffers& buffers,
                                   EraseWriter& writer, const std::atomic<bool>& abort,
                                   FinalBlockAfterFailedWrite afterFailure) {
    OverwriteOutcome outcome;
    if (length == 0) return outcome;
    const int passes = passCountForMethod(method);
    const uint64_t fullChunks = length / kPatternSize;
    const uint64_t remainder = length % kPatternSize;
    const uint64_t chunks = fullChunks + (remainder != 0 ? 1 : 0);
    const size_t lastLength = remainder != 0 ? static_cast<size_t>(remainder) : kPatternSize;

    const uint8_t* buffer = nullptr;
    auto fail = [&](int error) {
        if (!outcome.writeFailed) outcome.error = error;
        outcome.writeFailed = true;
    };
    auto writePass = [&](uint64_t chunk, size_t chunkLength, int pass) {
        buffer = fillBuffer(buffers, buffer, kPatternSize, method, pass);
        const off_t offset = static_cast<off_t>(chunk * kPatternSize);
        ++outcome.writes;
        if (!buffer) {
            fail(EINVAL);
        } else if (writer.write(fd, buffer, chunkLength, offset) != static_cast<ssize_t>(chunkLength)) {
            fail(errno);
        }
        // Every pass reaches the disk before the next one is written.
        if (writer.flush(fd) != 0) fail(errno);
    };

    // Block-major: all passes of a block, then the next block. A failed write
    // ends the loop once the current block's passes are done; a cancel stops
    // between blocks, and between passes of the last one.
    uint64_t chunk = 0;
    for (; chunk + 1 < chunks; ++chunk) {
        if (outcome.writeFailed || abort.load()) break;
        for (int pass = 0; pass < passes; ++pass) writePass(chunk, kPatternSize, pass);
    }
    if (outcome.writeFailed && afterFailure == FinalBlockAfterFailedWrite::Skip) return outcome;
    for (int pass = 0; pass < passes; ++pass) {
        if (abort.load()) break;
        writePass(chunk, lastLength, pass);
    }
    return outcome;
}

PosixEraseWriter& PosixEraseWriter::shared() {
    static PosixEraseWriter writer;
    return writer;
}

FileDeleter::FileDeleter(std::atomic<bool>& abortCleaning, std::atomic<bool>& helperOpsRunning,
                         std::function<int()> fileDeletionOption,
                         std::function<void(const std::string&)> deleteViaHelperTool,
                         const PatternBuffers& buffers)
    : abortCleaning_(abortCleaning),
      helperOpsRunning_(helperOpsRunning),
      fileDeletionOption_(std::move(fileDeletionOption)),
      deleteViaHelperTool_(std::move(deleteViaHelperTool)),
      buffers_(buffers),
      writer_(&PosixEraseWriter::shared()) {}

void FileDeleter::setWriter(EraseWriter* writer) {
    writer_ = writer ? writer : &PosixEraseWriter::shared();
}

void FileDeleter::waitWhileHelperRuns() const {
    while (helperOpsRunning_.load()) platform::Clock::sleepFor(kHelperPollSeconds);
}

// One helper-tool operation at a time: wait for the running one, send the
// path, give the request a moment to set the flag, and wait for it to end.
void FileDeleter::handToHelperAndWait(const std::string& path) {
    waitWhileHelperRuns();
    deleteViaHelperTool_(path);
    platform::Clock::sleepFor(kHelperPollSeconds);
    waitWhileHelperRuns();
}

void FileDeleter::deleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    helperOpsRunning_.store(false);
    if (fileDeletionOption_() != -1)
        eraseFiles(paths);
    else
        simpleDeleteFiles(paths);
    waitWhileHelperRuns();
}

void FileDeleter::simpleDeleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) break;
        const auto path = acceptPath(given);
        if (!path) continue;
        if (isDeletablePath(*path)) {
            if (const int error = removeItem(*path)) {
                logRemovalError(*path, error);
                // Retried once by the helper tool, without waiting for it.
                deleteViaHelperTool_(*path);
            }
        } else {
            handToHelperAndWait(*path);
        }
    }
}

bool FileDeleter::isDeletablePath(const std::string& path) const {
    return platform::FileAccess::isDeletable(path) && platform::FileAccess::isDeletable(parentOf(path));
}

bool FileDeleter::isWriteDeletablePath(const std::string& path) const {
    const std::string parent = parentOf(path);
    return platform::FileAccess::isWritable(path) && platform::FileAccess::isDeletable(path) &&
           platform::FileAccess::isWritable(parent) && platform::FileAccess::isDeletable(parent);
}

void FileDeleter::eraseFiles(const std::vector<std::string>& paths) {
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) return;
        if (const auto path = acceptPath(given)) eraseOne(*path);
    }
}

void FileDeleter::eraseOne(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;  // nothing there
    if (S_ISLNK(st.st_mode)) {
        // A link whose target is gone counts as nothing; its folder's removal
        // takes it away. Any other link goes as a link, never followed.
        struct stat target {};
        if (stat(path.c_str(), &target) != 0) return;
        if (unlink(path.c_str()) != 0) logRemovalError(path, errno);
        return;
    }
    if (!isWriteDeletablePath(path)) {
        handToHelperAndWait(path);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> children;
        for (const std::string& name : listFolderAt(path)) children.push_back(path + "/" + name);
        if (!children.empty()) eraseFiles(children);
        if (abortCleaning_.load()) return;
        if (const int error = removeItem(path)) logRemovalError(path, error);
        return;
    }
    if (st.st_size > 0) fillFilePath(path, static_cast<uint64_t>(st.st_size));
    // A cancelled overwrite leaves the file in place, partly overwritten.
    if (abortCleaning_.load()) return;
    if (unlink(path.c_str()) != 0) logRemovalError(path, errno);
}

void FileDeleter::fillFilePath(const std::string& givenPath, uint64_t size) {
    if (size == 0 || abortCleaning_.load()) return;
    const auto path = acceptPath(givenPath);
    if (!path) return;

    // No creation, no truncation, never through a link; O_NONBLOCK keeps a
    // FIFO put in the file's place from blocking the open.
    const int fd = open(path->c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // Overwrite what the file holds, never extend it.
    const uint64_t length = std::min<uint64_t>(size, static_cast<uint64_t>(st.st_size));
    if (length == 0) {
        close(fd);
        return;
    }

    overwriteOpenFile(fd, length, fileDeletionOption_(), buffers_, *writer_, abortCleaning_,
                      FinalBlockAfterFailedWrite::Skip);
    close(fd);
}

}  // namespace engine
