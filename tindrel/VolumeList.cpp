#include "VolumeList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "DriveFinder.h"
#include "MountTable.h"
#include "Paths.h"

namespace tindrel {

bool isListedFileSystem(std::string_view type) {
    // The layered root of a container is where free space is written there;
    // SMB/CIFS shares are filled on their server, not through the mount, and
    // "none" names no file system at all.
    static constexpr std::array<std::string_view, 4> kShares = {"cifs", "smb3", "smbfs", "none"};
    if (type.empty()) return false;
    if (type == "overlay" || type == "aufs") return true;
    if (platform::isPseudoFileSystem(type)) return false;
    for (std::string_view out : kShares)
        if (type == out) return false;
    return true;
}

std::string volumeNameForMountPoint(std::string_view mountPoint) { return platform::volumeNameForMountPoint(mountPoint); }

std::optional<MountedVolume> VolumeSource::volumeAt(const std::filesystem::path& mountPath) const {
    for (MountedVolume& volume : mountedVolumes())
        if (volume.mountPath == mountPath) return std::move(volume);
    return std::nullopt;
}

std::vector<MountedVolume> MountInfoVolumes::mountedVolumes() const {
    std::vector<MountedVolume> volumes;
    for (const platform::MountEntry& entry : platform::volumeMounts(platform::readMountTable())) {
        if (!isListedFileSystem(entry.fsType)) continue;
        const std::filesystem::path path = platform::machinePath(entry.mountPoint);
        struct stat st {};
        struct statvfs vfs {};
        if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (statvfs(path.c_str(), &vfs) != 0 || vfs.f_blocks == 0) continue;
        MountedVolume volume;
        volume.name = platform::volumeName(entry.mountPoint, entry.source);
        volume.startupVolume = entry.mountPoint == "/";
        volume.mountPath = path;
        volume.blockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        volume.totalBytes = static_cast<std::uint64_t>(vfs.f_blocks) * volume.blockSize;
        // Root may also write the blocks the file system keeps back for it, and
        // those are free space to be covered as well.
        const std::uint64_t freeBlocks = geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
        volume.freeBytes = freeBlocks * volume.blockSize;
        volume.fileSystem = entry.fsType;
        volume.readOnly = entry.readOnly || (vfs.f_flag & ST_RDONLY) != 0;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

}  // namespace tindrel
