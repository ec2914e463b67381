#pragma once
// The one reader of this machine's mount table (/proc/self/mountinfo) and
// swap table (/proc/swaps), shared by Ostrelle's volume list, Tindrel,
// Dravelin and Pellowin. Each program decides for itself what it lists; this
// only reads. Tests put both tables under $OSTRELLE_SYSTEM_ROOT.
//
// No state: safe on any thread.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PseudoFileSystems.h"

namespace platform {

struct MountEntry {
    dev_t device = 0;         // the major:minor the table gives for the mount
    std::string root;         // the folder of the file system seen there ("/" for its root)
    std::string mountPoint;   // escapes of the table decoded ("\040" is a blank)
    std::string fsType;
    std::string source;       // the device, or the file system's own word ("tmpfs", "overlay")
    bool readOnly = false;    // mounted read-only (the mount's or the file system's options)
    std::uint64_t id = 0;     // the mount's own id (statx's STATX_MNT_ID tells an open file's)
};

// The entries of a mountinfo text in its order; malformed lines and mount
// points that are not absolute are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);
// The mount table now; nothing when it cannot be read (then nobody can tell
// what is mounted, and callers that guard devices must refuse).
std::optional<std::vector<MountEntry>> readMountTableIfReadable();
// The same, empty when it cannot be read.
std::vector<MountEntry> readMountTable();

// The mounts that are volumes of their own, in the table's order: each file
// system once, under the first mount of its root. A bind mount of part of a
// file system (its root not "/") and a second mount of the same root show a
// volume listed already, with its size and free space, and are left out. A
// file system seen only through parts of it keeps the first of them.
std::vector<MountEntry> volumeMounts(const std::vector<MountEntry>& table);

// The tables write blanks, tabs, line ends and backslashes as \ooo.
std::string decodeOctalEscapes(std::string_view field);

// The names of the active swap areas (a device node or a swap file), escapes
// decoded, in the table's order.
std::vector<std::string> readSwapAreas();

}  // namespace platform
