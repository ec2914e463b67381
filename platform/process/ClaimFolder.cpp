#include "ClaimFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "Log.h"
#include "Paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char kFolderName[] = "Instance";
// How deep a folder standing at one of the claim's names is removed; a
// deeper one is left, and refuses the claim.
constexpr int kDeepestRemoval = 32;

class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The mount a removal stays on: a file system's device and the mount's id
// (a bind mount of the same file system has another), where the kernel tells it.
struct Mount {
    dev_t device = 0;
    std::uint64_t id = 0;
    bool idKnown = false;
};

bool mountOf(int fd, Mount& mount) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    mount.device = st.st_dev;
    struct statx stx {};
    mount.idKnown = ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) == 0 &&
                    (stx.stx_mask & STATX_MNT_ID) != 0;
    mount.id = mount.idKnown ? stx.stx_mnt_id : 0;
    return true;
}

bool sameMount(const Mount& a, const Mount& b) {
    return a.device == b.device && (!a.idKnown || !b.idKnown || a.id == b.id);
}

std::vector<std::string> sortedNames(int folderFd) {
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the entry `name` of `parent` and, for a folder, all it holds:
// every entry looked at as itself (a link never followed), each folder
// opened relative to the one above it and checked to be the one looked at.
// Only what is the user's own and lies on `mount` is removed. Empty when it
// is gone, else why not, starting with the entry's name below `parent`.
std::string removeOwn(int parent, const std::string& name, const Mount& mount, int depth) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : name + " cannot be looked at: " + std::strerror(errno);
    if (st.st_uid != ::geteuid()) return name + " is " + ClaimFolder::kindOf(st) + " of another user";
    if (S_ISDIR(st.st_mode)) {
        if (depth >= kDeepestRemoval) return name + " lies too deep to be removed";
        const OwnedFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        Mount here;
        if (folder.get() < 0) return name + " (a folder) cannot be opened: " + std::strerror(errno);
        if (::fstat(folder.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
            return name + " changed while it was looked at";
        if (!mountOf(folder.get(), here) || !sameMount(here, mount))
            return name + " is a folder another file system is mounted on";
        for (const std::string& inside : sortedNames(folder.get())) {
            const std::string failure = removeOwn(folder.get(), inside, mount, depth + 1);
            if (!failure.empty()) return name + "/" + failure;
        }
    }
    if (::unlinkat(parent, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        return name + " (" + ClaimFolder::kindOf(st) + ") cannot be removed: " + std::strerror(errno);
    return {};
}

// The folder `name` of `parent`, opened without following a link; made with
// `mode` (less the umask) when it is missing from a folder of the user's own
// (a start as another user with this home, root's, makes nothing in it). -1
// with errno on failure.
int openFolder(int parent, const std::string& name, mode_t mode) {
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        struct stat above {};
        if (::fstat(parent, &above) != 0 || above.st_uid != ::geteuid()) {
            errno = ENOENT;
            return -1;
        }
        if (::mkdirat(parent, name.c_str(), mode) != 0 && errno != EEXIST) return -1;
        fd = ::openat(parent, name.c_str(), kFlags);
    }
    return fd;
}

}  // namespace

std::string ClaimFolder::kindOf(const struct stat& st) {
    switch (st.st_mode & S_IFMT) {
    case S_IFLNK: return "a symbolic link";
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFREG: return "a file";
    default: return "a device";
    }
}

ClaimFolder::~ClaimFolder() {
    if (fd_ >= 0) ::close(fd_);
}

ClaimFolder::State ClaimFolder::open(const std::string& own, std::string& why) {
    const auto unusable = [&](const fs::path& at, const std::string& reason) {
        why = at.string() + ": " + reason;
        return State::Unusable;
    };
    const fs::path library = userLibraryDirectory();
    std::vector<std::string> steps{"Application Support"};
    if (own.empty()) return unusable(own, "not a folder name under Application Support");
    for (const fs::path& step : fs::path(own)) {
        const std::string text = step.string();
        if (text.empty() || text == "." || text == ".." || text == "/")
            return unusable(own, "not a folder name under Application Support");
        steps.push_back(text);
    }
    path_ = library;
    for (const std::string& step : steps) path_ /= step;
    path_ /= kFolderName;

    const int above = ::open(library.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (above < 0) return unusable(library.parent_path(), std::strerror(errno));
    int at = openFolder(above, library.filename().string(), 0777);
    const int libraryError = errno;
    ::close(above);
    if (at < 0) return unusable(library, std::strerror(libraryError));
    fs::path reached = library;
    for (const std::string& step : steps) {
        reached /= step;
        const int next = openFolder(at, step, 0777);
        const int error = errno;
        ::close(at);
        if (next < 0) return unusable(reached, std::strerror(error));
        at = next;
    }
    struct stat parent {};
    const bool parentOurs = ::fstat(at, &parent) == 0 && parent.st_uid == ::geteuid();
    struct stat home {};
    const bool othersHome = ::stat(homeDirectory().c_str(), &home) == 0 && home.st_uid != ::geteuid();
    const State state = openLast(at, parentOurs, othersHome, why);
    ::close(at);
    return state;
}

ClaimFolder::State ClaimFolder::openLast(int parent, bool parentOurs, bool othersHome, std::string& why) {
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // A few rounds, for another start putting the same entry right at once.
    for (int round = 0; round < 4 && fd_ < 0; ++round) {
        fd_ = ::openat(parent, kFolderName, kFlags);
        if (fd_ >= 0) break;
        if (errno == ENOENT) {
            if (!parentOurs) break;
            if (::mkdirat(parent, kFolderName, 0700) != 0 && errno != EEXIST) break;
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR) break;
        struct stat st {};
        if (::fstatat(parent, kFolderName, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        if (st.st_uid != ::geteuid()) {
            why = path_.string() + " is " + ClaimFolder::kindOf(st) + " of another user";
            return State::Refused;
        }
        if (!parentOurs) {
            why = path_.string() + " (" + ClaimFolder::kindOf(st) + ") lies in a folder of another user";
            return State::Refused;
        }
        // Unlinked as itself: a link goes, never what it leads to; a folder
        // another start has just made there is never unlinked this way.
        if (::unlinkat(parent, kFolderName, 0) != 0 && errno != ENOENT && errno != EISDIR) {
            why = path_.string() + " (" + ClaimFolder::kindOf(st) + ") cannot be removed: " + std::strerror(errno);
            return State::Refused;
        }
        NSLog("Removed " + ClaimFolder::kindOf(st) + " that stood at " + path_.string() +
              ", the single-instance claim's folder");
    }
    if (fd_ < 0) {
        why = path_.string() + ": " + std::strerror(errno);
        return State::Unusable;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        why = path_.string() + ": " + std::strerror(errno);
        return State::Unusable;
    }
    ours_ = st.st_uid == ::geteuid();
    if (!ours_ && !othersHome) {
        why = path_.string() + " is a folder of another user";
        return State::Refused;
    }
    if (ours_ && (st.st_mode & 077) != 0) {
        // chmod does not take an O_PATH descriptor; its /proc link names
        // exactly the folder checked above.
        const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_);
        if (::chmod(viaProc.c_str(), st.st_mode & 0700) != 0) {
            why = path_.string() + " is open to others and cannot be closed: " + std::strerror(errno);
            return State::Refused;
        }
    }
    return State::Ready;
}

ClaimFolder::State ClaimFolder::makeWay(const char* name, mode_t kind, std::string& why) {
    const auto fits = [&](const struct stat& st) {
        return (st.st_mode & S_IFMT) == kind && st.st_uid == ::geteuid();
    };
    struct stat st {};
    if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || fits(st)) return State::Ready;
    // Looked at again and removed under the folder's lock: another start
    // making way at once then finds the entry gone, or the claim's own
    // entry made in its place, which it keeps.
    const OwnedFd held(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.get() < 0 || ::flock(held.get(), LOCK_EX) != 0) {
        why = path_.string() + ": " + std::strerror(errno);
        return State::Refused;
    }
    if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || fits(st)) return State::Ready;
    const State state = remove(name, why);
    if (state == State::Ready)
        NSLog("Removed " + ClaimFolder::kindOf(st) + " that stood at " + (path_ / name).string() +
              ", the single-instance claim's place");
    return state;
}

ClaimFolder::State ClaimFolder::clear(const char* name, std::string& why) {
    return remove(name, why);
}

ClaimFolder::State ClaimFolder::remove(const char* name, std::string& why) {
    struct stat st {};
    if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return State::Ready;
    Mount mount;
    std::string failure;
    if (!mountOf(fd_, mount))
        failure = std::string(name) + " cannot be looked at: " + std::strerror(errno);
    else
        failure = removeOwn(fd_, name, mount, 0);
    if (!failure.empty()) {
        why = (path_ / failure).string();
        return State::Refused;
    }
    return State::Ready;
}

}  // namespace platform
