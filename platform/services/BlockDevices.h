#pragma once
// The one reader of this machine's block devices: the kernel's block table
// (/sys/class/block, disks and partitions alike), shared by Ostrelle's media
// finder and Dravelin. Each program decides for itself what it offers; this
// only reads. Tests put the table under $OSTRELLE_SYSTEM_ROOT; an entry whose
// folder resolves outside that root is passed over.
//
// No state: safe on any thread.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct BlockDeviceEntry {
    std::string name;               // "sdb1"
    std::filesystem::path folder;   // the device's own folder, links resolved
    std::optional<dev_t> device;    // from "dev"; nothing when unreadable
    bool partition = false;
    int partitionNumber = 0;
    std::string wholeDisk;          // the disk's name ("sdb"); the device's own for a disk
    std::uint64_t sizeBytes = 0;
    std::uint32_t logicalBlockSize = 512;  // the whole disk's
    bool readOnly = false;
    bool removable = false;               // the whole disk's
};

// Every block device in name order; nothing with `error` set when the table
// cannot be listed.
std::vector<BlockDeviceEntry> readBlockDevices(std::error_code* error = nullptr);

// The number on the first line of a /sys attribute file ("size", "ro").
std::optional<std::uint64_t> readSysNumber(const std::filesystem::path& file);

}  // namespace platform
