#pragma once
// The descriptor walk that every removal and erasure goes through, in the
// application and in the helper tool alike. A path is reached one component at
// a time from "/", each opened relative to the one before it with O_NOFOLLOW,
// so a folder swapped for a symbolic link between a check and an open is never
// followed, and a path longer than one system call takes (PATH_MAX) is still
// reached. Inside a folder everything is relative to the folder's descriptor.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace engine {

// An owned descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept;
    ~Fd();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// An error that says a folder can no longer be read at all: its device is
// gone (an I/O error, no such device or address, a connection or a network
// handle gone stale).
bool isDeviceGone(int error);

// The non-empty components of an absolute path, "." left out.
std::vector<std::string> pathComponents(const std::string& path);

// The folder holding the path's last component and the folder above that
// (invalid for an entry of "/"), reached without following any link. `name`
// gets the last component. Both invalid when a component is missing, is not a
// folder or is a link; `error` then holds the reason (errno).
struct ParentFolders {
    Fd parent;
    Fd grandparent;
    std::string name;       // the entry's name in `parent`
    std::string parentName; // `parent`'s name in `grandparent`
    int error = 0;
};
ParentFolders openParentFolders(const std::string& path);
// The same for the components `parts` below the open folder `startFd`, the
// walk starting there instead of at "/" (`grandparent` is invalid for a
// single component).
ParentFolders openParentFolders(int startFd, std::vector<std::string> parts);

// How many names a listing reads between two looks at its stop, where it
// has one: a folder of a million names takes a good part of a second to list.
inline constexpr std::size_t kNamesBetweenStopLooks = 4096;

// Names in an open folder, "." and ".." left out, sorted so that work and
// logs never depend on the file system's order. `error` gets the first
// failure (errno), when there is one.
std::vector<std::string> sortedEntries(int folderFd, int* error = nullptr);

// The entry `name` of `parentFd` opened as a folder for listing, checked to be
// the very folder `seen` describes (same device and inode); invalid otherwise.
Fd openSeenFolder(int parentFd, const std::string& name, const struct stat& seen);

// The mount a walk stays on: its file system's device, and the mount's own id.
// A bind mount of the same file system has the same device but another id.
struct WalkMount {
    dev_t device = 0;
    std::uint64_t mountId = 0;
    bool mountIdKnown = false;  // the kernel told the id (statx, else /proc)
};

// The mount an open descriptor lies on; false when it cannot be told.
bool mountOf(int fd, WalkMount& mount);
// Whether the open descriptor lies on `mount` (where the kernel tells no
// mount id, the device alone decides).
bool onMount(int fd, const WalkMount& mount);

// Whether the entry `name` of the open folder lies on `mount` (a link is
// looked at as itself, a mount point as what is mounted there); an entry that
// cannot be opened counts as on it, for the walk that follows to refuse.
bool entryOnMount(int folderFd, const std::string& name, const WalkMount& mount);

// What a removal walk asks, besides its stop, whether it may go on: whether
// the folder it works in is still the one it was given (its path still leads
// there, on the same mount). Asked on the walking thread.
class WalkGuard {
public:
    virtual ~WalkGuard() = default;
    // Asked as the walk enters a folder (`entering`) and before each entry
    // inside one; a guard may look for real only every so many entries.
    // False ends the walk there: nothing more is removed.
    virtual bool holds(bool entering) = 0;
    // The guard has answered false.
    virtual bool lost() const = 0;
};

// Removes the entry `name` of `parentFd`: a file or link as itself, a folder
// with everything in it. Nothing on another mount than `mount` (another file
// system, or a bind mount of the same one) is entered or removed. `abort` (may
// be null) is looked at before every entry, where a hold on the thread's
// removals waits first (RemovalHold.h); an aborted removal leaves what it
// has not reached. `guard` (may be null) is asked at each folder entered and
// before each entry inside one; once it says no, the walk ends as an abort
// ends it, ESTALE its error. Answers true when the entry is gone; `firstError`
// (when not null and still 0) gets the first failure's errno, EXDEV for a
// mount left alone.
bool removeTree(int parentFd, const std::string& name, const WalkMount& mount, const std::atomic<bool>* abort,
                int* firstError, WalkGuard* guard = nullptr);

// Called by removeTree after each entry of a folder it has handled, on the
// walking thread; nothing by default. Tests set it to stop a removal in the
// middle of a folder. Set it while no removal runs.
void setRemovalStepHook(std::function<void()> hook);

// The mount whose entries a walk starting at `name` of `parentFd` may touch:
// the entry's own when it is a folder (a folder mounted from elsewhere is
// emptied but kept), else the parent's.
WalkMount walkMount(int parentFd, const std::string& name);
// The mount of the folder `parentFd` itself: for an item handed over to be
// removed or erased, whose content is another mount's when the item is itself
// a mount point (a bind mount included), and then left alone.
WalkMount holderMount(int parentFd);

}  // namespace engine
