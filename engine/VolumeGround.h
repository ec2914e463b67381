#pragma once
// What a removal stands on: the volume (device and mount) a folder lay on as
// the removal began, kept so that what is measured afterwards is trusted only
// while the folder still lies there. A volume unmounted meanwhile (a disk
// pulled, a network home dropped, a lazy unmount) leaves the folder's path
// leading to the mount point below it, or nowhere at all: what the removal
// was to take from it is then not known to be gone, and the caller counts it
// as left, the volume named as the programs' volume lists name it
// (platform::volumeName). A folder held by its descriptor (HeldFolder) is
// known by its inode too, and still reads what it holds wherever its path
// leads now.
//
// Folders are reached without following a link. No state but the tests'
// seam (and a HeldFolder's own); any thread.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NoFollowWalk.h"

namespace engine {

struct VolumeGround {
    WalkMount mount;         // the folder's file system and mount
    std::string mountPoint;  // where that mount is, as the mount table gives it; empty when it does not tell
    std::string source;      // what is mounted there (the mount table's)
};

// Tests: what a folder's ground is read as instead of the disk (a folder whose volume
// changes under it); nullptr removes the seam.
using GroundProbe = std::function<std::optional<VolumeGround>(const std::string& path)>;
void setGroundProbe(GroundProbe probe);

// A folder with the ground it stood on when it was kept.
struct KeptGround {
    std::string folder;
    VolumeGround ground;
    // The volume's name, read while it is there (a volume gone takes its
    // label with it); empty when the mount table did not tell the volume.
    std::string volumeName;
    // The folder itself: its inode on ground.mount.device; 0 where it could
    // not be told (then the mount alone says which folder it was).
    std::uint64_t inode = 0;
};
// The folder's ground now, its volume named; nothing when it cannot be
// reached (nothing of it can be lost then).
std::optional<KeptGround> keepGround(const std::string& folder);
// keepGround of each folder, in order, the mount table read once for them all.
std::vector<std::optional<KeptGround>> keepGrounds(const std::vector<std::string>& folders);

// Why what the folder held is not known to be gone: empty while the folder
// lies on the mount kept, and while it is gone from a volume still mounted
// where it was (removed, not unmounted); else "its volume was unmounted
// during <run>", followed by the volume's name where it is known: "its
// volume was unmounted during the clean (“Backup”)".
std::string groundLost(const KeptGround& kept, std::string_view run);
// The two halves of groundLost: whether the folder left the volume kept, and
// why, "its volume was unmounted " followed by `when` ("since the scan") and
// the volume's name where it is known.
bool groundGone(const KeptGround& kept);
std::string groundGoneWhy(const KeptGround& kept, std::string_view when);

// The same mount: the same file system, and the same mount of it where the
// kernel tells both ids.
bool sameMount(const WalkMount& a, const WalkMount& b);

// Why a folder is no longer the one that was counted or held when its
// volume is still there: another folder (or nothing) is at its path.
inline constexpr const char* kFolderReplaced = "the folder was moved or replaced";

// A folder opened once, each component of its path relative to the one
// before it with O_NOFOLLOW, and held by its descriptor together with what it
// was known by then (device, inode, mount, volume). A removal works through
// the descriptor only; as a WalkGuard it looks again, as a walk enters a
// folder (the removal of one of its own entries too) and every
// kEntriesBetweenLooks entries inside one, whether the path still leads
// to the held folder on its mount, and once it does not, it never holds
// again (lostWhy() says why). Through the descriptor what the folder holds
// can still be read where the path leads elsewhere (a volume lazily
// unmounted, the folder renamed away). Made and used on one thread at a time.
class HeldFolder final : public WalkGuard {
public:
    static constexpr unsigned kEntriesBetweenLooks = 64;

    HeldFolder() = default;
    // Opens the folder at the absolute `path`. `run` names the work in the
    // reasons ("the clean": "... during the clean").
    HeldFolder(std::string path, std::string run);
    HeldFolder(HeldFolder&&) = default;
    HeldFolder& operator=(HeldFolder&&) = default;

    bool valid() const { return folder_.valid(); }
    // The errno that kept it from being opened (0 when it is open).
    int error() const { return error_; }
    // The folder, open for listing; the folder holding it (-1 for "/").
    int fd() const { return folder_.get(); }
    int parentFd() const { return parent_.get(); }
    // Its path as given, and its name in the folder holding it.
    const std::string& path() const { return kept_.folder; }
    const std::string& name() const { return name_; }
    // What it was known by as it was opened (its volume named).
    const KeptGround& kept() const { return kept_; }

    // Why `scanned` (a folder kept by a count before, at the same path) is
    // not this folder, "... since the scan" with `since` "since the scan":
    // its volume unmounted since (named), or another folder there now;
    // empty when it is this very folder.
    std::string notThe(const KeptGround& scanned, std::string_view since) const;
    // Looks now: why the path no longer leads to the held folder on its
    // mount ("its volume was unmounted during the clean (“NAME”)", or
    // kFolderReplaced " during the clean"); empty while it does. Once it has
    // answered a reason it keeps it.
    const std::string& lookAgain();
    // The reason lookAgain() last answered.
    const std::string& lostWhy() const { return lost_; }

    // WalkGuard: a look of its own as a folder is entered and every
    // kEntriesBetweenLooks entries.
    bool holds(bool entering) override;
    bool lost() const override { return !lost_.empty(); }
    // Whether the open folder `fd` is the held folder itself.
    bool isHeld(int fd) const;

private:
    Fd folder_;
    Fd parent_;
    std::string name_;
    std::string run_;
    KeptGround kept_;
    dev_t device_ = 0;  // the folder's own device (kept_.ground may be the seam's)
    int error_ = EBADF;
    // Entries since the last look; the first one asked about is looked at.
    unsigned sinceLook_ = kEntriesBetweenLooks - 1;
    std::string lost_;
};

}  // namespace engine
