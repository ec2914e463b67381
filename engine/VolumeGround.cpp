#include "VolumeGround.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "DriveFinder.h"
#include "MountTable.h"
#include "Paths.h"
#include "RemovalHold.h"

namespace engine {

namespace {

std::mutex& probeMutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::shared_ptr<const GroundProbe>& probeSlot() {
    static auto& slot = *new std::shared_ptr<const GroundProbe>;
    return slot;
}

std::shared_ptr<const GroundProbe> currentProbe() {
    std::lock_guard lock(probeMutex());
    return probeSlot();
}

// The folder at `path`, opened only to be looked at, without following a link.
Fd openFolder(const std::string& path) {
    if (path.empty() || path.front() != '/') return Fd();
    if (pathComponents(path).empty()) return Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const ParentFolders folders = openParentFolders(path);
    if (!folders.parent.valid()) return Fd();
    return Fd(::openat(folders.parent.get(), folders.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The mount table's entry of the mount `path` lies on: the one with its id
// (the device too, and holding the path, so that a table that is not this
// machine's names nothing), else, where the kernel tells no id, the deepest
// mount of its device that holds the path.
const platform::MountEntry* entryOf(const std::vector<platform::MountEntry>& table, const std::string& path,
                                    const WalkMount& mount) {
    const platform::MountEntry* found = nullptr;
    for (const platform::MountEntry& entry : table) {
        if (entry.device != mount.device || !platform::isPathInside(path, entry.mountPoint)) continue;
        if (mount.mountIdKnown) {
            if (entry.id == mount.mountId) return &entry;
        } else if (!found || entry.mountPoint.size() > found->mountPoint.size()) {
            found = &entry;
        }
    }
    return found;
}

}  // namespace

void setGroundProbe(GroundProbe probe) {
    std::lock_guard lock(probeMutex());
    probeSlot() = probe ? std::make_shared<const GroundProbe>(std::move(probe)) : nullptr;
}

namespace {

// What the folder at `path` stands on now; its mount point and source only
// when the mount table is given (`table`), or read (`named`). `inode` (may be
// null) gets the folder's inode, 0 when it is not reached.
std::optional<VolumeGround> look(const std::string& path, bool named,
                                 const std::vector<platform::MountEntry>* table = nullptr,
                                 std::uint64_t* inode = nullptr) {
    const Fd folder = openFolder(path);
    if (inode) {
        struct stat st {};
        *inode = folder.valid() && ::fstat(folder.get(), &st) == 0 ? std::uint64_t(st.st_ino) : 0;
    }
    if (const auto probe = currentProbe()) return (*probe)(path);
    VolumeGround ground;
    if (!folder.valid() || !mountOf(folder.get(), ground.mount)) return std::nullopt;
    if (!named && !table) return ground;
    const std::vector<platform::MountEntry> read = table ? std::vector<platform::MountEntry>{} : platform::readMountTable();
    if (const platform::MountEntry* entry = entryOf(table ? *table : read, path, ground.mount)) {
        ground.mountPoint = entry->mountPoint;
        ground.source = entry->source;
    }
    return ground;
}

}  // namespace

namespace {

// The name of the volume mounted at `mountPoint` from `source`, read once for
// the folders of one mount (a removal keeps the ground of each folder it
// works in, mostly all on one volume).
std::string nameOf(const VolumeGround& ground) {
    if (ground.mountPoint.empty()) return {};
    static std::mutex& mutex = *new std::mutex;
    static auto& named = *new std::map<std::tuple<dev_t, std::uint64_t, std::string, std::string>, std::string>;
    const auto key = std::make_tuple(ground.mount.device, ground.mount.mountId, ground.mountPoint, ground.source);
    {
        std::lock_guard lock(mutex);
        if (const auto at = named.find(key); at != named.end()) return at->second;
    }
    std::string name = platform::volumeName(ground.mountPoint, ground.source);
    std::lock_guard lock(mutex);
    // A mount's id may come again once it is gone: only a few are kept.
    if (named.size() >= 16) named.clear();
    named.emplace(key, name);
    return name;
}

}  // namespace

std::optional<KeptGround> keepGround(const std::string& folder) {
    return std::move(keepGrounds({folder}).front());
}

std::vector<std::optional<KeptGround>> keepGrounds(const std::vector<std::string>& folders) {
    const std::vector<platform::MountEntry> table = platform::readMountTable();
    std::vector<std::optional<KeptGround>> kept;
    kept.reserve(folders.size());
    for (const std::string& folder : folders) {
        std::uint64_t inode = 0;
        std::optional<VolumeGround> ground = look(folder, true, &table, &inode);
        if (!ground) {
            kept.emplace_back();
            continue;
        }
        std::string name = nameOf(*ground);
        kept.push_back(KeptGround{folder, std::move(*ground), std::move(name), inode});
    }
    return kept;
}

bool sameMount(const WalkMount& a, const WalkMount& b) {
    if (a.device != b.device) return false;
    return !a.mountIdKnown || !b.mountIdKnown || a.mountId == b.mountId;
}

bool groundGone(const KeptGround& kept) {
    const VolumeGround& was = kept.ground;
    if (const std::optional<VolumeGround> now = look(kept.folder, false)) {
        // The path leads to a folder on another mount: the one below the
        // volume that was there, or another volume mounted in its place.
        return !sameMount(now->mount, was.mount);
    }
    if (was.mountPoint.empty()) return false;
    // Gone: with its volume, when the mount point no longer holds it.
    const std::optional<VolumeGround> top = look(was.mountPoint, false);
    return !top || !sameMount(top->mount, was.mount);
}

std::string groundGoneWhy(const KeptGround& kept, std::string_view when) {
    std::string why = "its volume was unmounted " + std::string(when);
    if (!kept.volumeName.empty()) why += " (\u201c" + kept.volumeName + "\u201d)";
    return why;
}

std::string groundLost(const KeptGround& kept, std::string_view run) {
    if (!groundGone(kept)) return {};
    return groundGoneWhy(kept, "during " + std::string(run));
}

// ---- a folder held by its descriptor

namespace {

// Where `path` leads now, without following a link: the folder's device and
// inode, and the mount it lies on (the seam's, where one is set).
struct LeadsTo {
    dev_t device = 0;
    std::uint64_t inode = 0;
    WalkMount mount;
};
std::optional<LeadsTo> leadsTo(const std::string& path) {
    const Fd folder = openFolder(path);
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0) return std::nullopt;
    LeadsTo now{st.st_dev, std::uint64_t(st.st_ino), {}};
    if (const auto probe = currentProbe()) {
        const std::optional<VolumeGround> ground = (*probe)(path);
        if (!ground) return std::nullopt;
        now.mount = ground->mount;
    } else if (!mountOf(folder.get(), now.mount)) {
        return std::nullopt;
    }
    return now;
}

}  // namespace

HeldFolder::HeldFolder(std::string path, std::string run) : run_(std::move(run)) {
    kept_.folder = std::move(path);
    const std::string& folder = kept_.folder;
    if (folder.empty() || folder.front() != '/') {
        error_ = EINVAL;
        return;
    }
    ParentFolders folders = openParentFolders(folder);
    if (!folders.parent.valid()) {
        error_ = folders.error != 0 ? folders.error : ENOENT;
        return;
    }
    Fd opened(::openat(folders.parent.get(), folders.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!opened.valid() || ::fstat(opened.get(), &st) != 0) {
        error_ = errno != 0 ? errno : ENOENT;
        return;
    }
    VolumeGround ground;
    if (const auto probe = currentProbe()) {
        std::optional<VolumeGround> seen = (*probe)(folder);
        if (!seen) {
            error_ = ENOENT;
            return;
        }
        ground = std::move(*seen);
    } else {
        if (!mountOf(opened.get(), ground.mount)) {
            error_ = errno != 0 ? errno : EIO;
            return;
        }
        const std::vector<platform::MountEntry> table = platform::readMountTable();
        if (const platform::MountEntry* entry = entryOf(table, folder, ground.mount)) {
            ground.mountPoint = entry->mountPoint;
            ground.source = entry->source;
        }
    }
    kept_.volumeName = nameOf(ground);
    kept_.ground = std::move(ground);
    kept_.inode = std::uint64_t(st.st_ino);
    device_ = st.st_dev;
    name_ = folders.name;
    parent_ = std::move(folders.parent);
    folder_ = std::move(opened);
    error_ = 0;
}

std::string HeldFolder::notThe(const KeptGround& scanned, std::string_view since) const {
    if (groundGone(scanned)) return groundGoneWhy(scanned, since);
    if (!valid() || !sameMount(kept_.ground.mount, scanned.ground.mount) ||
        (scanned.inode != 0 && scanned.inode != kept_.inode))
        return std::string(kFolderReplaced) + " " + std::string(since);
    return {};
}

const std::string& HeldFolder::lookAgain() {
    if (!lost_.empty() || !valid()) return lost_;
    const std::optional<LeadsTo> now = leadsTo(kept_.folder);
    if (now && now->device == device_ && now->inode == kept_.inode && sameMount(now->mount, kept_.ground.mount))
        return lost_;
    lost_ = groundGone(kept_) ? groundGoneWhy(kept_, "during " + run_)
                              : std::string(kFolderReplaced) + " during " + run_;
    return lost_;
}

bool HeldFolder::holds(bool entering) {
    if (!lost_.empty()) return false;
    if (!entering && ++sinceLook_ < kEntriesBetweenLooks) return true;
    sinceLook_ = 0;
    // What waits half done went while the folder was last seen held: it is
    // finished before the look, so that nothing goes once a look failed.
    RemovalHold::HalfDone::finishAll();
    return lookAgain().empty();
}

bool HeldFolder::isHeld(int fd) const {
    struct stat st {};
    return valid() && ::fstat(fd, &st) == 0 && st.st_dev == device_ && std::uint64_t(st.st_ino) == kept_.inode;
}

}  // namespace engine
