#include "DuplicateRemoval.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Clock.h"
#include "Log.h"
#include "Paths.h"

namespace pellowin {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Opens the folder that holds `path`, one component at a time from the root,
// never following a link; `name` gets the last component.
Fd openParentNoFollow(const std::string& path, std::string* name) {
    if (path.empty() || path.front() != '/') return Fd();
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.empty()) return Fd();
    for (const std::string& part : parts)
        if (part == "." || part == "..") return Fd();
    Fd dir(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i + 1 < parts.size() && dir.valid(); ++i)
        dir = Fd(openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    *name = parts.back();
    return dir;
}

bool matches(const struct stat& st, const FileIdentity& identity) {
    return S_ISREG(st.st_mode) && st.st_dev == identity.device && st.st_ino == identity.inode &&
           static_cast<std::uint64_t>(st.st_size) == identity.size && st.st_mtim.tv_sec == identity.mtimeSeconds &&
           st.st_mtim.tv_nsec == identity.mtimeNanoseconds;
}

bool sameFileAt(int dirFd, const std::string& name, const FileIdentity& identity) {
    struct stat st {};
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && matches(st, identity);
}

// "report.pdf" -> "report 2.pdf"; names starting with a dot keep it whole.
std::string numberedName(const std::string& name, int n) {
    const std::size_t dot = name.find_last_of('.');
    const std::string suffix = " " + std::to_string(n);
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: look first, then rename.
    struct stat st {};
    if (fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
}

}  // namespace

bool isSameFileAsScanned(const std::string& path, const FileIdentity& identity) {
    std::string name;
    const Fd dir = openParentNoFollow(path, &name);
    return dir.valid() && sameFileAt(dir.get(), name, identity);
}

std::vector<RemovalItem> planRemoval(const DuplicateList& list) {
    std::vector<RemovalItem> items;
    for (const DuplicateGroup& group : list.groups()) {
        std::string kept;
        std::vector<RemovalItem> marked;
        for (const DuplicateMember& member : group.children) {
            if (!isSameFileAsScanned(member.path, member.identity)) continue;
            if (member.mark == 1)
                marked.push_back({member.path, member.size, member.identity, {}});
            else if (kept.empty())
                kept = member.path;
        }
        // Never the last copy: with every remaining member marked, the first stays.
        std::size_t skip = 0;
        if (kept.empty() && !marked.empty()) {
            kept = marked.front().path;
            skip = 1;
        }
        for (std::size_t i = skip; i < marked.size(); ++i) {
            marked[i].keptPath = kept;
            items.push_back(std::move(marked[i]));
        }
    }
    return items;
}

std::string deleteConfirmationText(const std::vector<RemovalItem>& items, std::size_t maxPaths) {
    std::string text = "Are you sure you want to permanently delete selected files?";
    if (items.empty()) return text;
    text += "\n";
    for (std::size_t i = 0; i < items.size() && i < maxPaths; ++i)
        text += "\n" + items[i].path + "\n    (same as " + items[i].keptPath + ")";
    if (items.size() > maxPaths) text += "\n(" + std::to_string(items.size() - maxPaths) + " more)";
    return text;
}

RemovalOutcome deleteScannedFile(const RemovalItem& item) {
    std::string name;
    const Fd dir = openParentNoFollow(item.path, &name);
    if (!dir.valid() || !sameFileAt(dir.get(), name, item.identity)) return RemovalOutcome::NotSameFile;
    if (unlinkat(dir.get(), name.c_str(), 0) != 0) {
        const int error = errno;
        platform::NSLogf("Error removing item:%s, error:%s, reason:%s", item.path.c_str(), std::strerror(error),
                         std::strerror(error));
        return RemovalOutcome::Failed;
    }
    return RemovalOutcome::Removed;
}

RemovalOutcome moveScannedFileToTrash(const RemovalItem& item, const std::filesystem::path& trash) {
    std::string name;
    const Fd dir = openParentNoFollow(item.path, &name);
    if (!dir.valid() || !sameFileAt(dir.get(), name, item.identity)) return RemovalOutcome::NotSameFile;
    mkdir(trash.c_str(), 0700);
    const Fd trashDir(open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (trashDir.valid()) {
        for (int n = 1; n < 10000; ++n) {
            const std::string target = n == 1 ? name : numberedName(name, n);
            if (renameNoReplace(dir.get(), name, trashDir.get(), target)) return RemovalOutcome::Removed;
            if (errno != EEXIST) break;
        }
    }
    platform::NSLogf("Error deleting file:%s", item.path.c_str());
    return RemovalOutcome::Failed;
}

RemovalRun::RemovalRun(RemovalMode mode, const std::atomic<bool>& abortClean, VolumeMute& mute)
    : mode_(mode), abortClean_(abortClean), mute_(mute) {}

void RemovalRun::trashOne(const RemovalItem& item) {
    mute_.setMuted(true);
    moveScannedFileToTrash(item, platform::trashDirectory());
    platform::Clock::sleepFor(kTrashPause);
    mute_.setMuted(false);
}

void RemovalRun::run(const std::vector<RemovalItem>& items) {
    filesCleaned_ = 0;
    sizeCleaned_ = 0;
    totalFilesToClean_ = items.size();
    for (const RemovalItem& item : items) {
        if (abortClean_.load()) break;
        if (mode_ == RemovalMode::DeletePermanently)
            deleteScannedFile(item);
        else
            trashOne(item);
        filesCleaned_.fetch_add(1, std::memory_order_relaxed);
        sizeCleaned_.fetch_add(item.size, std::memory_order_relaxed);
    }
}

}  // namespace pellowin
