#include "VolumeList.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

#include "DriveFinder.h"
#include "Paths.h"

namespace tindrel {

namespace {

// Mount points in mountinfo escape blanks, tabs, line ends and backslashes as \ooo.
std::string unescapeOctal(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) break;
        const size_t end = line.find(' ', pos);
        fields.push_back(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) break;
        pos = end;
    }
    return fields;
}

bool hasOption(std::string_view options, std::string_view option) {
    size_t pos = 0;
    while (pos <= options.size()) {
        const size_t end = options.find(',', pos);
        const std::string_view one = options.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (one == option) return true;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return false;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> fields = splitFields(text.substr(pos, end - pos));
        pos = end + 1;
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
        MountEntry entry;
        entry.mountPoint = unescapeOctal(fields[4]);
        if (entry.mountPoint.empty() || entry.mountPoint.front() != '/') continue;
        entry.fileSystem = std::string(fields[dash + 1]);
        entry.source = unescapeOctal(fields[dash + 2]);
        entry.mountedReadOnly = hasOption(fields[5], "ro") || (dash + 3 < fields.size() && hasOption(fields[dash + 3], "ro"));
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool isListedFileSystem(std::string_view type) {
    static constexpr std::array<std::string_view, 30> kLeftOut = {
        "proc",     "sysfs",      "devtmpfs",  "devpts",      "tmpfs",     "ramfs",   "cgroup",  "cgroup2",
        "securityfs", "pstore",   "bpf",       "debugfs",     "tracefs",   "mqueue",  "hugetlbfs", "configfs",
        "fusectl",  "autofs",     "binfmt_misc", "rpc_pipefs", "nsfs",     "efivarfs", "selinuxfs", "nfsd",
        "cifs",     "smb3",       "smbfs",     "fuse.gvfsd-fuse", "fuse.portal", "none"};
    if (type.empty()) return false;
    for (std::string_view out : kLeftOut)
        if (type == out) return false;
    return true;
}

std::string volumeNameForMountPoint(std::string_view mountPoint) {
    while (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.remove_suffix(1);
    if (mountPoint == "/" || mountPoint.empty()) return "/";
    return std::string(mountPoint.substr(mountPoint.rfind('/') + 1));
}

std::optional<MountedVolume> VolumeSource::volumeAt(const std::filesystem::path& mountPath) const {
    for (MountedVolume& volume : mountedVolumes())
        if (volume.mountPath == mountPath) return std::move(volume);
    return std::nullopt;
}

std::vector<MountedVolume> MountInfoVolumes::mountedVolumes() const {
    std::vector<MountedVolume> volumes;
    std::ifstream in(platform::systemPath("/proc/self/mountinfo"));
    if (!in) return volumes;
    std::stringstream text;
    text << in.rdbuf();
    for (const MountEntry& entry : parseMountInfo(text.str())) {
        if (!isListedFileSystem(entry.fileSystem)) continue;
        const std::filesystem::path path = platform::systemPath(entry.mountPoint);
        struct stat st {};
        struct statvfs vfs {};
        if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (statvfs(path.c_str(), &vfs) != 0 || vfs.f_blocks == 0) continue;
        MountedVolume volume;
        volume.name = platform::fileSystemLabel(entry.source).value_or(volumeNameForMountPoint(entry.mountPoint));
        volume.startupVolume = entry.mountPoint == "/";
        volume.mountPath = path;
        volume.blockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        volume.totalBytes = static_cast<std::uint64_t>(vfs.f_blocks) * volume.blockSize;
        // Root may also write the blocks the file system keeps back for it, and
        // those are free space to be covered as well.
        const std::uint64_t freeBlocks = geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
        volume.freeBytes = freeBlocks * volume.blockSize;
        volume.fileSystem = entry.fileSystem;
        volume.readOnly = entry.mountedReadOnly || (vfs.f_flag & ST_RDONLY) != 0;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

}  // namespace tindrel
