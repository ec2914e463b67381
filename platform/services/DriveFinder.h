#pragma once
// The media and volume finder shared by Ostrelle's volume list and the drive
// eraser. Media are the writable block devices of the kernel's block table
// (BlockDevices.h: disks and their partitions); volumes are the mounted file
// systems of the mount table (MountTable.h). Both tables are this machine's;
// tests describe drives and mounts as fixture trees under $OSTRELLE_SYSTEM_ROOT.
//
// No state: safe on any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MountTable.h"
#include "PlistValue.h"

namespace platform {

// ---- volumes

// Keys of a volume record as the volume lists name them.
namespace volumekeys {
inline constexpr const char* kMountedPath = "Mounted Path";
inline constexpr const char* kSymlinkName = "Symlink Name";
inline constexpr const char* kVolumeName = "Volume Name";
inline constexpr const char* kVolumePath = "Volume Path";
}  // namespace volumekeys

// The mount points of the real file systems, in table order, each once (a
// later mount on the same point hides the earlier one), each file system
// under the mount of its root only (see volumeMounts).
std::vector<std::string> mountedVolumePaths();

struct VolumeRecord {
    std::string mountedPath;                 // set by the caller
    std::optional<std::string> symlinkName;  // set by the caller: "/Volumes/<link>" to this volume
    std::optional<std::string> volumeName;   // set by FindVolumeNames
    std::optional<std::string> volumePath;   // set by FindVolumeNames: the device mounted there
    // The record as a dictionary with the keys above (absent ones left out).
    PlistDict toDictionary() const;
};

// Completes each record in place: "Volume Name" is the last component of the
// link name when there is one, else of the mounted path ("" for "/"); "Volume
// Path" is the device mounted there, left out when the path cannot be read
// ("statfs failed" and the reason go to the standard error stream). Keys
// already set stay; a path longer than 511 bytes leaves its record alone.
void FindVolumeNames(std::vector<VolumeRecord>& volumes);

// The label of the file system on `device` (the mount table's source, such
// as "/dev/sdb1"), as FileSystemIdentity.h reads it; nothing when the
// device is not a /dev node or its file system has no label.
std::optional<std::string> fileSystemLabel(const std::string& device);

// The name a volume goes by in every program that names one (the free-space
// eraser's list, the cleaners' notes of a volume that went away): the label of
// the file system mounted from `source` where it has one, else the last
// component of where it is mounted (volumeNameForMountPoint).
std::string volumeName(const std::string& mountPoint, const std::string& source);
// The last component of a mount point ("/" for the root).
std::string volumeNameForMountPoint(std::string_view mountPoint);

// ---- media

// One writable medium: its own properties first, then those of up to four
// ancestors, nearest first (a partition's disk, then the devices above it).
// Keys read by the drive eraser: "BSD Name", "Size", "Writable", "Whole",
// "Removable", "Preferred Block Size", "Physical Interconnect".
using MediaRecord = std::vector<PlistDict>;

struct MediaIterator {
    std::vector<std::filesystem::path> media;  // block-table folders
    std::size_t next = 0;
};

// Lists the writable media; 0 on success, else an errno value (and
// "IOServiceGetMatchingServices returned 0x%08x" on the standard output).
int FindMedia(MediaIterator* iterator);
// Appends one record per medium of the iterator; `buffer` is set to "".
// Always 0.
int GetBSDPath(MediaIterator& iterator, char* buffer, std::size_t capacity, std::vector<MediaRecord>& result);
// FindMedia then GetBSDPath. Always 0.
int FindMediaMain(std::vector<MediaRecord>& result);

}  // namespace platform
