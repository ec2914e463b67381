#include "NoFollowWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "RemovalHold.h"

namespace engine {

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

bool isDeviceGone(int error) {
    return error == EIO || error == ENODEV || error == ENXIO || error == ENOTCONN || error == ESTALE;
}

std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

ParentFolders openParentFolders(const std::string& path) {
    const Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        ParentFolders result;
        result.error = errno;
        return result;
    }
    return openParentFolders(root.get(), pathComponents(path));
}

ParentFolders openParentFolders(int startFd, std::vector<std::string> parts) {
    ParentFolders result;
    if (parts.empty()) {
        result.error = EINVAL;
        return result;
    }
    result.name = parts.back();
    parts.pop_back();
    Fd current(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) {
        result.error = errno;
        return result;
    }
    Fd above;
    std::string currentName;
    for (const std::string& part : parts) {
        Fd next(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // A link opened with O_PATH|O_NOFOLLOW|O_DIRECTORY fails with ENOTDIR.
            result.error = errno;
            return result;
        }
        above = std::move(current);
        current = std::move(next);
        currentName = part;
    }
    result.parent = std::move(current);
    result.grandparent = std::move(above);
    result.parentName = currentName;
    return result;
}

namespace {

// Each entry of an open folder with the type the listing gave it (DT_UNKNOWN
// where the file system gives none), sorted by name.
struct ListedEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// `abort` (may be null) ends the listing early, with what it had read: a
// folder of a million names takes a good part of a second to list.
std::vector<ListedEntry> sortedListing(int folderFd, int* error, const std::atomic<bool>* abort = nullptr) {
    std::vector<ListedEntry> entries;
    auto fail = [error](int e) {
        if (error && *error == 0) *error = e;
    };
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        fail(errno);
        return entries;
    }
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        fail(errno);
        ::close(listFd);
        return entries;
    }
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.push_back({entry->d_name, entry->d_type});
        errno = 0;
        if (abort && entries.size() % kNamesBetweenStopLooks == 0 && abort->load()) break;
    }
    if (errno != 0) fail(errno);
    ::closedir(dir);
    // A listing cut short is never walked: its order does not matter.
    if (abort && abort->load()) return entries;
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace

std::vector<std::string> sortedEntries(int folderFd, int* error) {
    std::vector<std::string> names;
    for (ListedEntry& entry : sortedListing(folderFd, error)) names.push_back(std::move(entry.name));
    return names;
}

Fd openSeenFolder(int parentFd, const std::string& name, const struct stat& seen) {
    Fd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
        return Fd();
    return folder;
}

namespace {

void note(int* firstError, int error) {
    if (firstError && *firstError == 0) *firstError = error;
}

// Before each entry: a hold on the thread's removals waits here first.
bool aborted(const std::atomic<bool>* abort) { return RemovalHold::stopAt(abort); }

// The guard, where there is one, lets the walk go on; ESTALE noted otherwise.
bool guarded(WalkGuard* guard, bool entering, int* firstError) {
    if (!guard || guard->holds(entering)) return true;
    note(firstError, ESTALE);
    return false;
}

std::function<void()>& removalStepHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void setRemovalStepHook(std::function<void()> hook) { removalStepHook() = std::move(hook); }

namespace {

// An entry the folder's listing gave as no folder, inside a folder already
// checked to be on `device`: removed without a look of its own, which would
// cost a system call for every file of a large tree. unlinkat never follows a
// link, and the kernel refuses to remove a mount point (EBUSY), so nothing of
// another file system goes. An entry that became a folder since the listing
// (EISDIR; EPERM where unlink refuses folders that way) takes the full path.
bool removeListedNonFolder(int folderFd, const std::string& name, const WalkMount& mount,
                           const std::atomic<bool>* abort, int* firstError, WalkGuard* guard) {
    if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    const int error = errno;
    if (error == EISDIR || error == EPERM) return removeTree(folderFd, name, mount, abort, firstError, guard);
    note(firstError, error == EBUSY ? EXDEV : error);
    return false;
}

}  // namespace

bool removeTree(int parentFd, const std::string& name, const WalkMount& mount, const std::atomic<bool>* abort,
                int* firstError, WalkGuard* guard) {
    struct stat st{};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        note(firstError, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        // Another file system mounted inside the tree is not ours to empty.
        if (st.st_dev != mount.device) {
            note(firstError, EXDEV);
            return false;
        }
        Fd folder = openSeenFolder(parentFd, name, st);
        if (!folder.valid()) {
            note(firstError, errno != 0 ? errno : ENOTDIR);
            return false;
        }
        // Nor is a folder bound into it from the same file system.
        if (!onMount(folder.get(), mount)) {
            note(firstError, EXDEV);
            return false;
        }
        if (!guarded(guard, true, firstError)) return false;
        bool all = true;
        for (const ListedEntry& entry : sortedListing(folder.get(), firstError, abort)) {
            if (aborted(abort)) return false;
            if (!guarded(guard, false, firstError)) return false;
            all = (entry.type == DT_DIR || entry.type == DT_UNKNOWN
                       ? removeTree(folder.get(), entry.name, mount, abort, firstError, guard)
                       : removeListedNonFolder(folder.get(), entry.name, mount, abort, firstError, guard)) &&
                  all;
            if (const auto& step = removalStepHook()) step();
        }
        if (aborted(abort)) return false;
        if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) {
            note(firstError, errno);
            return false;
        }
        return all;
    }
    // A file bind-mounted from elsewhere is left alone as well (the kernel
    // refuses to unlink a mount point, also one of the same file system).
    if (st.st_dev != mount.device) {
        note(firstError, EXDEV);
        return false;
    }
    if (::unlinkat(parentFd, name.c_str(), 0) != 0) {
        note(firstError, errno == EBUSY ? EXDEV : errno);
        return false;
    }
    return true;
}

bool mountOf(int fd, WalkMount& mount) {
    struct stat st{};
    struct statx stx{};
    if (::fstat(fd, &st) != 0) return false;
    mount.device = st.st_dev;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) != 0) stx.stx_mask = 0;
    mount.mountIdKnown = (stx.stx_mask & STATX_MNT_ID) != 0;
    if (mount.mountIdKnown) {
        mount.mountId = stx.stx_mnt_id;
        return true;
    }
    // Kernels before 5.8 tell the mount id of an open descriptor only here.
    const std::string info = "/proc/self/fdinfo/" + std::to_string(fd);
    FILE* file = std::fopen(info.c_str(), "re");
    if (!file) return true;
    char line[128];
    unsigned long long id = 0;
    while (std::fgets(line, sizeof line, file)) {
        if (std::sscanf(line, "mnt_id: %llu", &id) == 1) {
            mount.mountId = id;
            mount.mountIdKnown = true;
            break;
        }
    }
    std::fclose(file);
    return true;
}

bool onMount(int fd, const WalkMount& mount) {
    WalkMount here;
    if (!mountOf(fd, here) || here.device != mount.device) return false;
    if (!here.mountIdKnown || !mount.mountIdKnown) return true;
    return here.mountId == mount.mountId;
}

bool entryOnMount(int folderFd, const std::string& name, const WalkMount& mount) {
    const Fd entry(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return !entry.valid() || onMount(entry.get(), mount);
}

WalkMount holderMount(int parentFd) {
    WalkMount mount;
    mountOf(parentFd, mount);  // a parent that cannot be looked at gives a mount nothing lies on
    return mount;
}

WalkMount walkMount(int parentFd, const std::string& name) {
    WalkMount mount;
    Fd entry(::openat(parentFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (entry.valid() && ::fstat(entry.get(), &st) == 0 && S_ISDIR(st.st_mode) && mountOf(entry.get(), mount))
        return mount;
    return holderMount(parentFd);
}

}  // namespace engine
