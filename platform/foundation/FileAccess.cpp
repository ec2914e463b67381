#include "FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex& denialMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const FileAccess::Denial>& denialSlot() {
    static std::shared_ptr<const FileAccess::Denial> slot;
    return slot;
}

// The installed denial says no. The seam is copied out under the lock and
// called outside it, so a denial may itself ask FileAccess about other paths.
bool denied(const fs::path& path, FileAccess::Check check) {
    std::shared_ptr<const FileAccess::Denial> denial;
    {
        std::lock_guard<std::mutex> lock(denialMutex());
        denial = denialSlot();
    }
    return denial && *denial && (*denial)(path, check);
}

// access(2) on the entry itself: a symbolic link answers for the link, not
// for what it points at.
bool accessNoFollow(const fs::path& path, int mode) {
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS) return ::access(path.c_str(), mode) == 0;
    return false;
}

}  // namespace

bool FileAccess::stickyFolderAllows(uid_t user, mode_t folderMode, uid_t folderOwner, uid_t entryOwner) {
    if (!(folderMode & S_ISVTX)) return true;
    return user == 0 || user == entryOwner || user == folderOwner;
}

bool FileAccess::isWritable(const fs::path& path) {
    if (denied(path, Check::Writable)) return false;
    if (path.empty()) return false;
    return accessNoFollow(path, W_OK);
}

bool FileAccess::isDeletable(const fs::path& path) {
    if (denied(path, Check::Deletable)) return false;
    if (path.empty()) return false;

    // "a/b/" names the entry "a/b"; the root has no folder to be removed from.
    fs::path entry = path;
    if (!entry.has_filename() && entry.has_relative_path()) entry = entry.parent_path();
    if (!entry.has_relative_path()) return false;
    // "." and ".." are not entries of the folder they are spelled in.
    if (entry.filename() == "." || entry.filename() == "..") return false;

    struct stat entryStat{};
    if (::lstat(entry.c_str(), &entryStat) != 0) return false;

    fs::path folder = entry.parent_path();
    if (folder.empty()) folder = ".";
    // Removing an entry needs write and search permission on its folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    struct stat folderStat{};
    if (::stat(folder.c_str(), &folderStat) != 0) return false;
    return stickyFolderAllows(::geteuid(), folderStat.st_mode, folderStat.st_uid, entryStat.st_uid);
}

bool FileAccess::isWritableAt(int folderFd, const std::string& name, const fs::path& path) {
    if (denied(path, Check::Writable)) return false;
    if (name.empty()) return false;
    if (::faccessat(folderFd, name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS) return ::faccessat(folderFd, name.c_str(), W_OK, 0) == 0;
    return false;
}

bool FileAccess::isDeletableAt(int folderFd, const std::string& name, const fs::path& path) {
    if (denied(path, Check::Deletable)) return false;
    if (name.empty() || name == "." || name == "..") return false;
    struct stat entryStat{};
    if (::fstatat(folderFd, name.c_str(), &entryStat, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (::faccessat(folderFd, ".", W_OK | X_OK, 0) != 0) return false;
    struct stat folderStat{};
    if (::fstat(folderFd, &folderStat) != 0) return false;
    return stickyFolderAllows(::geteuid(), folderStat.st_mode, folderStat.st_uid, entryStat.st_uid);
}

void FileAccess::setDenial(Denial denial) {
    std::shared_ptr<const Denial> installed;
    if (denial) installed = std::make_shared<const Denial>(std::move(denial));
    std::lock_guard<std::mutex> lock(denialMutex());
    denialSlot().swap(installed);
    // The previous seam is destroyed after the lock is released.
}

}  // namespace platform
