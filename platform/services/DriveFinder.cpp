/*
 * Finds mounted volumes and writable disks and hands them back as records and property
 * dictionaries. Volumes come from the mount table and are named by their file-system label or by
 * the last part of the mount point. Media take two steps: FindMedia fills a MediaIterator with the
 * folders of writable disks and partitions. GetBSDPath then walks that iterator from next to the
 * end, building for each medium a record that holds the medium, its disk when it is a partition,
 * and the devices above. FindMediaMain runs the two in that order.
 */
#include "DriveFinder.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "BlockDevices.h"
#include "FileSystemIdentity.h"
#include "Paths.h"

namespace fs = std::filesystem;

namespace platform {

// ---- volumes

std::vector<std::string> mountedVolumePaths() {
    std::vector<std::string> paths;
    for (const MountEntry& entry : volumeMounts(readMountTable())) {
        if (isPseudoFileSystem(entry.fsType)) continue;
        // A point that is mounted again moves to the end instead of repeating, so each path
        // appears once, placed by its last mount.
        std::erase(paths, entry.mountPoint);
        paths.push_back(entry.mountPoint);
    }
    return paths;
}

std::optional<std::string> fileSystemLabel(const std::string& device) {
    return readFileSystemIdentity(device).label;
}

std::string volumeNameForMountPoint(std::string_view mountPoint) {
    while (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.remove_suffix(1);
    // Trailing slashes go first: "/media/usb/" gives "usb", and "///" gives "/".
    if (mountPoint == "/" || mountPoint.empty()) return "/";
    return std::string(mountPoint.substr(mountPoint.rfind('/') + 1));
}

std::string volumeName(const std::string& mountPoint, const std::string& source) {
    // An empty label falls back to the mount point's name, just as a missing one does.
    if (std::optional<std::string> label = fileSystemLabel(source); label && !label->empty()) return *label;
    return volumeNameForMountPoint(mountPoint);
}

PlistDict VolumeRecord::toDictionary() const {
    PlistDict dict;
    dict[volumekeys::kMountedPath] = mountedPath;
    if (symlinkName) dict[volumekeys::kSymlinkName] = *symlinkName;
    if (volumeName) dict[volumekeys::kVolumeName] = *volumeName;
    if (volumePath) dict[volumekeys::kVolumePath] = *volumePath;
    return dict;
}

void FindVolumeNames(std::vector<VolumeRecord>& volumes) {
    if (volumes.empty()) return;
    const std::vector<MountEntry> table = readMountTable();
    for (VolumeRecord& volume : volumes) {
        // The path must fit a 512-byte buffer with its terminator.
        if (volume.mountedPath.size() > 511) continue;
        std::optional<std::string> device;
        struct statvfs info {};
        if (::statvfs(machinePath(volume.mountedPath).c_str(), &info) != 0) {
            std::fprintf(stderr, "statfs failed: %s\n", std::strerror(errno));
        } else {
            for (const MountEntry& entry : table)
                if (entry.mountPoint == volume.mountedPath) device = entry.source;
            if (!device) std::fprintf(stderr, "statfs failed: %s\n", std::strerror(ENOENT));
        }
        const std::string& named = volume.symlinkName ? *volume.symlinkName : volume.mountedPath;
        const auto slash = named.rfind('/');
        // A name already given is kept; otherwise the last part of the link name or mounted path
        // is used, so "/Volumes/Data" gives "Data".
        if (!volume.volumeName) volume.volumeName = slash == std::string::npos ? named : named.substr(slash + 1);
        if (device && !volume.volumePath) volume.volumePath = *device;
    }
}

// ---- media

int FindMedia(MediaIterator* iterator) {
    iterator->media.clear();
    iterator->next = 0;
    std::error_code ec;
    const std::vector<BlockDeviceEntry> devices = readBlockDevices(&ec);
    if (ec) {
        const int result = ec.value();
        // The listing error's own value becomes the result.
        std::printf("IOServiceGetMatchingServices returned 0x%08x\n", unsigned(result));
        return result;
    }
    // Each writable disk, then its writable partitions, all in name order.
    for (const BlockDeviceEntry& disk : devices) {
        // Partitions are only listed under their disk, so each disk is followed by its own
        // partitions, and a read-only disk's writable partitions still appear.
        if (disk.partition) continue;
        if (!disk.readOnly) iterator->media.push_back(disk.folder);
        for (const BlockDeviceEntry& partition : devices)
            if (partition.partition && partition.wholeDisk == disk.name && !partition.readOnly)
                iterator->media.push_back(partition.folder);
    }
    return 0;
}

namespace {

PlistDict mediumProperties(const fs::path& folder, bool whole, const fs::path& disk) {
    PlistDict dict;
    dict["BSD Name"] = folder.filename().string();
    dict["Size"] = std::uint64_t(readSysNumber(folder / "size").value_or(0) * 512);
    // This is true every time because FindMedia offers only writable media.
    dict["Writable"] = true;
    dict["Whole"] = whole;
    dict["Removable"] = readSysNumber(disk / "removable").value_or(0) != 0;
    if (auto block = readSysNumber(disk / "queue" / "logical_block_size")) dict["Preferred Block Size"] = *block;
    return dict;
}

// The bus a device path runs through, by the words the kernel names its
// folders with.
std::optional<std::string> interconnectOf(const std::string& devicePath) {
    // The first match in this order wins, so a path holding both "/usb" and "/ata" counts as USB.
    if (devicePath.find("/usb") != std::string::npos) return "USB";
    if (devicePath.find("/nvme") != std::string::npos) return "PCI-Express";
    if (devicePath.find("/ata") != std::string::npos) return "SATA";
    if (devicePath.find("/mmc") != std::string::npos) return "Secure Digital";
    if (devicePath.find("/virtio") != std::string::npos) return "Virtual Interface";
    return std::nullopt;
}

}  // namespace

int GetBSDPath(MediaIterator& iterator, char* buffer, std::size_t, std::vector<MediaRecord>& result) {
    if (buffer) buffer[0] = 0;
    std::error_code rootError;
    const fs::path devicesRoot = fs::weakly_canonical(machinePath("/sys/devices"), rootError);
    for (; iterator.next < iterator.media.size(); ++iterator.next) {
        const fs::path& medium = iterator.media[iterator.next];
        const bool whole = !fs::exists(medium / "partition");
        const fs::path disk = whole ? medium : medium.parent_path();
        MediaRecord record;
        record.push_back(mediumProperties(medium, whole, disk));
        // A partition's record holds the partition first and then its whole disk.
        if (!whole) record.push_back(mediumProperties(disk, true, disk));
        // The devices above the disk, nearest first, up to the devices folder.
        std::error_code ec;
        // When the disk's device link cannot be resolved, the record keeps only its medium
        // dictionaries.
        fs::path device = fs::canonical(disk / "device", ec);
        const std::optional<std::string> bus = ec ? std::nullopt : interconnectOf(device.string());
        // A record holds at most five dictionaries, which leaves three device levels for a
        // partition and four for a whole disk; the walk also stops at the devices folder or once
        // outside it.
        while (!ec && record.size() < 5 && isPathInside(device, devicesRoot) && device != devicesRoot) {
            PlistDict dict;
            dict["IORegistryEntryName"] = device.filename().string();
            // Every level gets the interconnect found from the nearest device's path.
            if (bus) dict["Physical Interconnect"] = *bus;
            record.push_back(std::move(dict));
            device = device.parent_path();
        }
        result.push_back(std::move(record));
    }
    return 0;
}

int FindMediaMain(std::vector<MediaRecord>& result) {
    MediaIterator iterator;
    if (FindMedia(&iterator) == 0) {
        char buffer[1024];
        // GetBSDPath's result is not checked, and 0 is answered even when FindMedia failed, in
        // which case result is left unchanged.
        GetBSDPath(iterator, buffer, sizeof buffer, result);
    }
    return 0;
}

}  // namespace platform
