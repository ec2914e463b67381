#pragma once
// The mounted local volumes with their sizes, as the volume selector lists
// them: the start-up volume first, the others in device order. Building the
// list reads the mount table, the links of "/Volumes" and each volume's
// figures, and may run on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DriveFinder.h"

namespace ostrelle {

inline constexpr const char* kVolumeArrayReturn = "Array return";

struct Volume {
    platform::VolumeRecord record;
    // "Array return": total and used bytes as df counts them (the total is
    // the used space and what a user can still write, so total less used is
    // df's "Avail"); (0, 0) when they cannot be read.
    std::uint64_t totalBytes = 0;
    std::uint64_t usedBytes = 0;
    const std::string& name() const;
};
using VolumeList = std::vector<Volume>;

// The name shown for the start-up volume when no "/Volumes" link names it.
inline constexpr const char* kStartupDiskName = "Startup Disk";

// The name of a volume that its path leaves unnamed (the start-up volume
// without a "/Volumes" link): its file system's label, else "Startup Disk"
// for "/", else its mounted path. Never empty.
std::string plainVolumeName(const std::string& mountedPath, const std::string& device);

// The mounted volumes in mount-table order, named (never with an empty
// name), with a device under "/dev/" (figures not read yet).
VolumeList volumeList();
// The selector's order: by device path, case-insensitively (as text, so
// "disk10" comes before "disk2"), then the first volume mounted at "/" moved
// to the front.
void sortVolumes(VolumeList& volumes);
// Reads each volume's total and used bytes.
void readVolumeFigures(VolumeList& volumes);
// volumeList, sortVolumes and readVolumeFigures.
VolumeList listVolumesForSelector();
// The index to select: the last volume named `remembered`, else 0.
int chosenVolumeIndex(const VolumeList& volumes, const std::optional<std::string>& remembered);

}  // namespace ostrelle
