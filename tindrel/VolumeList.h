#pragma once
// The mounted volumes Tindrel can fill: what the volume chooser lists and what
// the fill needs of a volume. VolumeSource is the one door to the system's
// mount table, so the window and the fill never read it themselves and tests
// hand in their own volumes. MountInfoVolumes reads this machine's mount
// table through the shared reader (platform's MountTable). Any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tindrel {

struct MountedVolume {
    std::string name;                  // the file system's label, else the last component of the mount path ("/" for the root)
    std::filesystem::path mountPath;   // where it is mounted (under the test's machine root in tests)
    std::uint64_t freeBytes = 0;       // what this process may still write there
    std::uint64_t totalBytes = 0;
    std::uint64_t blockSize = 0;
    std::string fileSystem;            // the mount table's type ("ext4", "vfat", ...)
    bool readOnly = false;
    bool startupVolume = false;        // mounted at "/"
};

class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // The mounted volumes in the mount table's order; read anew on every call.
    virtual std::vector<MountedVolume> mountedVolumes() const = 0;

    // The volume mounted at `mountPath` right now, if any.
    std::optional<MountedVolume> volumeAt(const std::filesystem::path& mountPath) const;
};

// The mount table and statvfs. Pseudo and network-share file systems,
// mount points that are not folders and file systems without blocks are left
// out.
class MountInfoVolumes : public VolumeSource {
public:
    std::vector<MountedVolume> mountedVolumes() const override;
};

// File systems that hold no user data of their own (proc, sysfs, tmpfs, ...),
// automounter entries and SMB/CIFS shares.
bool isListedFileSystem(std::string_view type);
// The name shown for a mount point without a labelled file system
// (platform::volumeNameForMountPoint); a volume's name is platform::volumeName.
std::string volumeNameForMountPoint(std::string_view mountPoint);

}  // namespace tindrel
