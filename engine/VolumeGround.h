#pragma once
// What a removal stands on: the volume (device and mount) a folder lay on as
// the removal began, kept so that what is measured afterwards is trusted only
// while the folder still lies there. A volume unmounted meanwhile (a disk
// pulled, a network home dropped, a lazy unmount) leaves the folder's path
// leading to the mount point below it, or nowhere at all: what the removal
// was to take from it is then not known to be gone, and the caller counts it
// as left, the volume named as the programs' volume lists name it
// (platform::volumeName).
//
// Folders are reached without following a link. No state but the tests'
// seam; any thread.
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

}  // namespace engine
