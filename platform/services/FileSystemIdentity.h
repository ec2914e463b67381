#pragma once
// The one reader of a volume's label and file-system type for every program:
// udev's names where udev has them (its record of the device number, then
// its /dev/disk/by-label links), else what the distribution's libblkid reads
// from the device itself, as `blkid` does. The device is only ever read;
// under a fixture machine ($OSTRELLE_SYSTEM_ROOT) its node may be an image
// file. No state: safe on any thread.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

struct FileSystemIdentity {
    std::optional<std::string> label;  // left out when the file system has none
    std::optional<std::string> type;   // "vfat", "ext4", "hfsplus", ...
};

// `device` is the node ("/dev/sdb1", as the mount table names it); `number`
// its device number when the caller knows it. Nothing for anything that is
// not a /dev node or cannot be read.
FileSystemIdentity readFileSystemIdentity(const std::string& device, std::optional<dev_t> number = std::nullopt);

}  // namespace platform
