#pragma once
// What Linux tells of this machine's block devices and mounts (tests: the
// fixture tree under $OSTRELLE_SYSTEM_ROOT): /sys/class/block, the shared
// mount and swap tables (MountTable.h) and the udev records of /run/udev/data. It hands the rest of
// Dravelin the media layer's view: one chain of property dictionaries per
// writable medium under the media layer's key names, the mounted volumes with
// the device each is mounted from, and "diskN"/"diskNsM" names for the Linux
// devices (whole disks numbered from 0 in name order, partitions by their
// number), mapped back to the node to open.
//
// Interlocks: the disk that holds "/" and every disk that holds an active
// swap area (also through device-mapper or RAID layers) are never listed,
// and the node of such a disk, or of anything still mounted, is never opened
// for writing. Any thread; nothing is cached between snapshots.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MediaRecord.h"
#include "MountTable.h"
#include "PlistValue.h"

namespace dravelin {

struct BlockDevice {
    std::string linuxName;        // "sdb1"
    std::string bsdName;          // "disk2s1"
    dev_t device = 0;
    bool partition = false;
    int partitionNumber = 0;
    std::string wholeDisk;        // linux name of the whole disk ("sdb"); itself for a disk
    std::uint64_t size = 0;       // bytes
    std::uint32_t blockSize = 512;
    bool readOnly = false;
    bool removable = false;
    std::filesystem::path sysPath;  // resolved folder under the root's /sys
    MediumIdentity medium;          // the whole disk's sequence number and serial, this device's size
};


using MountEntry = platform::MountEntry;

// A block device by its number, or a file by its file system and inode.
struct FileIdentity {
    bool blockDevice = false;
    dev_t device = 0;  // st_rdev of a block device, st_dev of a file
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A loop device over a device: over the device itself (through any of its
// nodes), or over the same file that device shows.
struct LoopOver {
    std::string linuxName;
    bool sharesFile = false;
};

class MediaSnapshot {
public:
    // Reads the machine's tables now.
    static MediaSnapshot take();

    const std::vector<BlockDevice>& devices() const { return devices_; }
    const std::vector<MountEntry>& mounts() const { return mounts_; }
    bool mountTableRead() const { return mountTableRead_; }

    const BlockDevice* byBsdName(const std::string& bsd) const;
    const BlockDevice* byLinuxName(const std::string& name) const;
    const BlockDevice* byDevice(dev_t device) const;

    // The disk holds "/" or an active swap area (or the mount table could not
    // be read, so that cannot be told).
    bool isGuarded(const BlockDevice& device) const;
    // The device, one of its partitions, or a device stacked on either is mounted
    // or used as swap, or a loop device shows it.
    bool isInUse(const BlockDevice& device) const;
    // The other loop devices that show `device` itself (not a file on it), or
    // the file it shows when it is a loop device (or a partition of one).
    std::vector<LoopOver> loopDevicesOver(const BlockDevice& device) const;

    // One chain per writable, non-empty, unguarded medium (whole disks and
    // partitions, in name order): the medium's own properties, then those of
    // its ancestors nearest first (partition scheme, whole disk, driver, device).
    std::vector<std::vector<platform::PlistDict>> findMediaMain() const;
    // Every mount: "Mounted Path", "Symlink Name" when a /Volumes entry links to
    // it, "Volume Name" and "Volume Path" ("/dev/diskNsM" for a device we know,
    // else the source as the mount table gives it).
    std::vector<platform::PlistDict> volumeList() const;
    // The file-system type mounted at `mountPoint` ("vfat", "hfsplus"), if any.
    std::optional<std::string> fileSystemTypeAt(const std::string& mountPoint) const;

    // The whole disks with a medium in them that findMediaMain() does not offer, in name order.
    std::vector<LeftOutMedium> leftOutMedia() const;

    std::vector<DeviceName> deviceNames() const;
    DeviceName nameOf(const BlockDevice& device) const;
    // The node of a device ("/dev/sdb1"; under the machine root in tests).
    static std::filesystem::path nodePath(const BlockDevice& device);

private:
    void readBlockDevices();
    void readMounts();
    void readGuards();
    void guardDevice(dev_t device, const char* reason);
    std::vector<const BlockDevice*> stackedOn(const BlockDevice& device) const;
    platform::PlistDict mediaProperties(const BlockDevice& device) const;
    std::vector<platform::PlistDict> ancestorProperties(const BlockDevice& disk) const;

    std::vector<BlockDevice> devices_;
    std::vector<MountEntry> mounts_;
    std::map<std::string, const char*> guardedDisks_;  // whole disk -> why
    std::set<dev_t> swapDevices_;
    bool mountTableRead_ = false;
};

// Opens the device a wipe or a detection read names. `name` is what discovery
// recorded; the fresh snapshot must still give the same device under it.
// For writing: O_RDWR | O_EXCL, refused for a guarded disk and for anything in
// use. A node must be a block device of the recorded number; only under
// $OSTRELLE_SYSTEM_ROOT (tests) may a regular file (an image) stand in for one. Once open,
// the medium in the device must still be the one that was listed (asked of
// the open descriptor where the kernel answers, else of the device's /sys).
// Answers a descriptor, or -1 with `why` set.
int openDeviceNode(const DeviceName& name, bool forWriting, std::string* why = nullptr);

// What a wipe of the device `name` must do first, asked of the machine now:
// the mount points to unmount (of the device itself and, for a whole disk, of
// its partitions; the latest mount first, so a mount on top goes before the
// one beneath), or, in a few words, why the device cannot be freed and
// written at all ("" when it can).
struct WipePlan {
    std::string refusal;
    std::vector<std::string> mountedPaths;
};
WipePlan planWipe(const DeviceName& name);

// Reads up to `length` bytes at `offset` from the node `rawPath` names in
// `names` (read-only). False when it cannot be opened or the read fails.
bool readDeviceNode(const std::vector<DeviceName>& names, const std::string& rawPath, std::uint64_t offset,
                    std::size_t length, std::uint8_t* buffer, std::size_t* bytesRead);

}  // namespace dravelin
