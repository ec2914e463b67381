#include "VolumeList.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

std::string volumeNameForMountPoint(std::string_view mountPoint) {
    while (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.remove_suffix(1);
    if (mountPoint == "/" || mountPoint.empty()) return "/";
    return std::string(mountPoint.substr(mountPoint.rfind('/') + 1));
}

namespace {

std::optional<std::string> trimmedLabel(const char* bytes, std::size_t size) {
    std::string label(bytes, strnlen(bytes, size));
    while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
    if (label.empty()) return std::nullopt;
    return label;
}

bool fatBootSector(const std::uint8_t* s) {
    // The boot signature, a power-of-two sector size and a cluster size.
    const unsigned bytesPerSector = s[11] | (s[12] << 8);
    return s[510] == 0x55 && s[511] == 0xAA && bytesPerSector >= 512 && bytesPerSector <= 4096 &&
           (bytesPerSector & (bytesPerSector - 1)) == 0 && s[13] != 0 && (s[13] & (s[13] - 1)) == 0;
}

}  // namespace

std::optional<std::string> labelInFirstSectors(const std::uint8_t* start, std::size_t size) {
    if (size < 2048) return std::nullopt;
    // ext2/3/4: the superblock at 1,024 with its magic at 56 and the volume name at 120.
    const std::uint8_t* super = start + 1024;
    if (super[56] == 0x53 && super[57] == 0xEF) return trimmedLabel(reinterpret_cast<const char*>(super + 120), 16);
    if (!fatBootSector(start)) return std::nullopt;
    // FAT32 keeps no root entries in the boot sector's count and has its
    // extended record at 64; FAT12 and FAT16 at 36. The record's signature
    // 0x29 says a label follows.
    const unsigned rootEntries = start[17] | (start[18] << 8);
    const std::size_t record = rootEntries == 0 ? 64 : 36;
    if (start[record + 2] != 0x29) return std::nullopt;
    auto label = trimmedLabel(reinterpret_cast<const char*>(start + record + 7), 11);
    if (label == std::optional<std::string>("NO NAME")) return std::nullopt;
    return label;
}

std::optional<std::string> volumeLabel(const std::filesystem::path& mountPath, const std::string& source) {
    if (auto label = platform::fileSystemLabel(source)) return label;
    // Under a fixture machine the mount points are plain folders of the
    // test, whose file system is not the one the table names.
    const int dir = platform::machineIsFixture() ? -1 : open(mountPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        char buffer[FSLABEL_MAX] = {};
        const int asked = ioctl(dir, FS_IOC_GETFSLABEL, buffer);
        close(dir);
        if (asked == 0) return trimmedLabel(buffer, sizeof buffer);
    }
    if (source.rfind("/dev/", 0) != 0) return std::nullopt;
    const int fd = open(platform::machinePath(source).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::array<std::uint8_t, 4096> start{};
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) got = pread(fd, start.data(), start.size(), 0);
    close(fd);
    if (got <= 0) return std::nullopt;
    return labelInFirstSectors(start.data(), static_cast<std::size_t>(got));
}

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
        volume.name = volumeLabel(path, entry.source).value_or(volumeNameForMountPoint(entry.mountPoint));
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
