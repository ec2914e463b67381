#include "ShredEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "Log.h"

namespace morventa {

namespace {

// An absolute path without "." or ".." pieces, not the root, trailing
// slashes dropped (a trailing slash would make a link resolve).
std::optional<std::string> checkedPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    std::string clean = path;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    if (clean == "/") return std::nullopt;
    std::size_t start = 1;
    while (start <= clean.size()) {
        std::size_t end = clean.find('/', start);
        if (end == std::string::npos) end = clean.size();
        const std::string_view piece(clean.data() + start, end - start);
        if (piece == "." || piece == "..") return std::nullopt;
        start = end + 1;
    }
    return clean;
}

// The open parent folder of a checked path and the path's last piece.
struct Parent {
    int fd = -1;
    std::string name;
    ~Parent() {
        if (fd >= 0) close(fd);
    }
};

bool openParent(const std::string& path, Parent& parent) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    parent.name = path.substr(slash + 1);
    parent.fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return parent.fd >= 0;
}

// The names in an open folder, sorted; `dirfd` stays open.
std::vector<std::string> namesIn(int dirfd) {
    std::vector<std::string> names;
    const int fd = dup(dirfd);
    if (fd < 0) return names;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return names;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> folderChildren(const std::string& folder) {
    std::vector<std::string> children;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return children;
    for (const std::string& name : namesIn(fd)) children.push_back(folder + "/" + name);
    close(fd);
    return children;
}

ShredEngine::ShredEngine(const std::atomic<bool>& abortCleaning, std::function<int()> deletionOption,
                         const engine::PatternBuffers& buffers)
    : abortCleaning_(abortCleaning),
      deletionOption_(std::move(deletionOption)),
      buffers_(buffers),
      writer_(&engine::PosixEraseWriter::shared()) {}

void ShredEngine::setWriter(engine::EraseWriter* writer) {
    writer_ = writer ? writer : &engine::PosixEraseWriter::shared();
}

void ShredEngine::deleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    if (deletionOption_() == -1) {
        simpleDeleteFiles(paths);
    } else {
        eraseFiles(paths);
        simpleDeleteFiles(paths);
    }
    if (filesHandled_) filesHandled_();
}

void ShredEngine::simpleDeleteFiles(const std::vector<std::string>& paths) {
    if (abortCleaning_.load()) return;
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) break;
        if (const auto path = checkedPath(given)) engine::removeItemNoFollow(*path);
    }
}

void ShredEngine::eraseFiles(const std::vector<std::string>& paths) {
    if (eraseStarted_) eraseStarted_();
    for (const std::string& given : paths) {
        if (abortCleaning_.load()) return;
        if (const auto path = checkedPath(given)) eraseOne(*path);
    }
}

void ShredEngine::eraseOne(const std::string& path) {
    Parent parent;
    if (!openParent(path, parent)) return;
    struct stat st {};
    if (fstatat(parent.fd, parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // nothing there
    // A link is not written; the removal takes it away as a link.
    if (S_ISLNK(st.st_mode)) return;
    if (S_ISDIR(st.st_mode)) {
        const int fd = openat(parent.fd, parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) overwriteFolder(fd, path, st.st_dev);
        return;
    }
    overwriteAt(parent.fd, parent.name, path, st.st_dev, UINT64_MAX);
    // A cancelled overwrite leaves the file in place, partly overwritten.
    if (abortCleaning_.load()) return;
    unlinkat(parent.fd, parent.name.c_str(), 0);
}

// Overwrites every regular file below the open folder (closed here).
// False when cancelled.
bool ShredEngine::overwriteFolder(int dirfd, const std::string& shownPath, dev_t device) {
    bool ok = true;
    for (const std::string& name : namesIn(dirfd)) {
        if (abortCleaning_.load()) {
            ok = false;
            break;
        }
        struct stat st {};
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string childPath = shownPath + "/" + name;
        if (S_ISREG(st.st_mode)) {
            overwriteAt(dirfd, name, childPath, device, UINT64_MAX);
            if (abortCleaning_.load()) {
                ok = false;
                break;
            }
        } else if (S_ISDIR(st.st_mode) && st.st_dev == device) {
            const int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0 && !overwriteFolder(sub, childPath, device)) {
                ok = false;
                break;
            }
        }
    }
    close(dirfd);
    return ok;
}

// Opens `name` in `dirfd` for writing without following a link, creating or
// cutting anything, and overwrites up to `sizeLimit` bytes of it when it is a
// regular file (of the walk's file system) with one name only.
void ShredEngine::overwriteAt(int dirfd, const std::string& name, const std::string& shownPath,
                              std::optional<dev_t> device, std::uint64_t sizeLimit) {
    if (abortCleaning_.load()) return;
    // O_NONBLOCK keeps a FIFO put in the file's place from blocking the open.
    const int fd = openat(dirfd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || (device && st.st_dev != *device)) {
        close(fd);
        return;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Overwrite what the file holds, never extend it.
    const std::uint64_t length = std::min<std::uint64_t>(sizeLimit, static_cast<std::uint64_t>(st.st_size));
    const auto outcome = engine::overwriteOpenFile(fd, length, deletionOption_(), buffers_, *writer_,
                                                   abortCleaning_, engine::FinalBlockAfterFailedWrite::Write);
    close(fd);
    if (outcome.writeFailed)
        platform::NSLogf("Overwriting \"%s\" failed: %s", shownPath.c_str(),
                         outcome.error ? std::strerror(outcome.error) : "short write");
}

void ShredEngine::fillFilePath(const std::string& givenPath, std::uint64_t size) {
    if (size == 0 || abortCleaning_.load()) return;
    const auto path = checkedPath(givenPath);
    if (!path) return;
    Parent parent;
    if (!openParent(*path, parent)) return;
    overwriteAt(parent.fd, parent.name, *path, std::nullopt, size);
}

bool ShredEngine::shredEntries(const std::vector<ShredEntry>& entries, const std::atomic<bool>& abortShredderClean,
                               const std::function<void(const ShredEntry&)>& removeEntry) {
    for (const ShredEntry& entry : entries) {
        if (abortShredderClean.load()) return false;
        if (!entry.isMarked()) continue;
        struct stat target {};
        // Nothing there (a link whose target is gone included): the entry stays.
        if (entry.path.empty() || stat(entry.path.c_str(), &target) != 0) continue;
        struct stat own {};
        const bool isFolder = lstat(entry.path.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
        if (isFolder && entry.deleteOption != 0) {
            const auto children = folderChildren(entry.path);
            removeEntry(entry);
            deleteFiles(children);
        } else {
            removeEntry(entry);
            deleteFiles({entry.path});
        }
    }
    return !abortShredderClean.load();
}

}  // namespace morventa
