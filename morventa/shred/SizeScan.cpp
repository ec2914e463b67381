/*
 * Counts the items and bytes below a path with a recursive walk over open folder descriptors,
 * following no link and staying on the starting folder's mount. Walk holds the two abort flags,
 * the mount to stay on, the running total and a flag for a lost device; folder reaches each child
 * with fstatat and openat relative to its parent. measurePath starts from a path and keeps a
 * partial total when a device goes, while measureFolderAt starts from a name in an open folder and
 * gives nothing then. resultText formats the totals for display.
 */
#include "SizeScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NoFollowWalk.h"
#include "SizeOnDisk.h"
#include "SizeText.h"

namespace morventa {

namespace {

struct Walk {
    const std::atomic<bool>& abortScan;
    const std::atomic<bool>& abortClean;
    engine::WalkMount mount;
    Measure total;
    // A folder could not be read because its device is gone.
    bool deviceGone = false;

    bool aborted() const { return abortScan.load() || abortClean.load(); }

    // Counts what the open folder holds, at every depth. False on abort.
    bool folder(int dirfd) {
        // On success the DIR takes over dirfd and closedir below closes it. On failure dirfd is
        // still open here and is closed, and the unreadable folder counts as empty unless an abort
        // is pending.
        DIR* dir = fdopendir(dirfd);
        if (!dir) {
            if (engine::isDeviceGone(errno)) deviceGone = true;
            close(dirfd);
            return !aborted();
        }
        bool ok = true;
        for (;;) {
            // Clearing errno first is what tells the end of the folder (null with errno 0) apart
            // from a read error.
            errno = 0;
            const dirent* entry = readdir(dir);
            if (!entry) {
                if (errno != 0 && engine::isDeviceGone(errno)) deviceGone = true;
                break;
            }
            const std::string name(entry->d_name);
            if (name == "." || name == "..") continue;
            if (aborted()) {
                ok = false;
                break;
            }
            // The item is counted before fstatat, so an entry that cannot be examined adds one
            // item and no bytes.
            ++total.items;
            struct stat st {};
            if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            total.bytes += platform::sizeOnDisk(st);
            // A folder on another device is counted with its own size but not entered.
            if (!S_ISDIR(st.st_mode) || st.st_dev != mount.device) continue;
            const int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;  // what cannot be entered is skipped
            // Nor is a folder bound here from the same file system entered:
            // the shred leaves it alone.
            if (!engine::onMount(sub, mount)) {
                close(sub);
                continue;
            }
            // Recursion depth follows folder depth. A child walk closes its own descriptor, and a
            // false return unwinds every level.
            if (!folder(sub)) {
                ok = false;
                break;
            }
        }
        closedir(dir);
        return ok;
    }
};

}  // namespace

std::optional<Measure> measurePath(const std::string& path, const std::atomic<bool>& abortScan,
                                   const std::atomic<bool>& abortClean) {
    struct stat st {};
    // An empty path, or one that cannot be examined, measures as zero rather than nothing.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return Measure{};
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        // stat follows the link only to check that its target exists; the size counted is the
        // link's own.
        if (stat(path.c_str(), &target) != 0) return Measure{};
        return Measure{1, platform::sizeOnDisk(st)};
    }
    if (!S_ISDIR(st.st_mode)) return Measure{1, platform::sizeOnDisk(st)};
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Walk walk{abortScan, abortClean, {}, {}};
    // A folder that cannot be opened gives nothing only when an abort is pending, and zero
    // otherwise.
    if (fd < 0) return walk.aborted() ? std::nullopt : std::optional<Measure>(Measure{});
    // When the mount cannot be read from the descriptor, the lstat device is used, so the walk
    // still stays on that device.
    if (!engine::mountOf(fd, walk.mount)) walk.mount.device = st.st_dev;
    if (!walk.folder(fd)) return std::nullopt;
    return walk.total;
}

std::optional<Measure> measureFolderAt(int folderFd, const std::string& name, const std::atomic<bool>& abortScan,
                                       const std::atomic<bool>& abortClean) {
    Walk walk{abortScan, abortClean, {}, {}};
    const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // An open failure from a lost device gives nothing; any other open failure gives zero.
        if (engine::isDeviceGone(errno) || walk.aborted()) return std::nullopt;
        return Measure{};
    }
    struct stat st {};
    // When fstat also fails, the device becomes 0.
    if (!engine::mountOf(fd, walk.mount)) walk.mount.device = fstat(fd, &st) == 0 ? st.st_dev : 0;
    // Unlike measurePath, a device lost anywhere in the walk discards the partial total.
    if (!walk.folder(fd) || walk.deviceGone) return std::nullopt;
    return walk.total;
}

// With 3 items, the second line reads "Total Items To Clean: 3 items"; bytes are formatted by
// engine::getFormattedStringForSize.
std::string resultText(std::uint64_t bytes, std::uint64_t items) {
    return "Total Size To Clean: " + engine::getFormattedStringForSize(bytes) + "\nTotal Items To Clean: " +
           std::to_string(items) + " items";
}

}  // namespace morventa
