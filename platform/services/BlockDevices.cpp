/*
 * Lists the kernel's block table in name order as BlockDeviceEntry records, reading each entry's
 * small attribute files. All names are collected and sorted before any folder is read. Each folder
 * is resolved through its links and kept only when it lies inside the machine root. A partition's
 * folder sits inside its disk's folder, so the disk-wide values (block size, removable) are read
 * from the parent.
 */
#include "BlockDevices.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Paths.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // An unreadable file gives an empty line, which both parsers below turn into nothing.
    if (in) std::getline(in, line);
    return line;
}

std::optional<dev_t> deviceNumber(const fs::path& file) {
    unsigned major = 0, minor = 0;
    char colon = 0;
    std::istringstream in(firstLine(file));
    // The "dev" file holds "major:minor", for example "8:17"; any other separator answers nothing.
    if (!(in >> major >> colon >> minor) || colon != ':') return std::nullopt;
    return makedev(major, minor);
}

}  // namespace

std::optional<std::uint64_t> readSysNumber(const fs::path& file) {
    std::istringstream in(firstLine(file));
    std::uint64_t value = 0;
    // Text after the number is ignored, and a line that does not start with a number answers
    // nothing.
    if (in >> value) return value;
    return std::nullopt;
}

std::vector<BlockDeviceEntry> readBlockDevices(std::error_code* error) {
    std::vector<BlockDeviceEntry> entries;
    const fs::path table = machinePath("/sys/class/block");
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(machineRoot(), ec);
    std::vector<std::string> names;
    for (fs::directory_iterator it(table, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // error reports only the listing of the table, never the reads of a single entry.
    if (error) *error = ec;
    if (ec) return entries;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::error_code inner;
        const fs::path folder = fs::weakly_canonical(table / name, inner);
        // A failure on one entry skips that entry alone.
        if (inner || !isPathInside(folder, root) || !fs::is_directory(folder, inner)) continue;
        BlockDeviceEntry e;
        e.name = name;
        e.folder = folder;
        e.device = deviceNumber(folder / "dev");
        e.partition = fs::exists(folder / "partition", inner);
        const fs::path disk = e.partition ? folder.parent_path() : folder;
        e.partitionNumber = e.partition ? static_cast<int>(readSysNumber(folder / "partition").value_or(0)) : 0;
        e.wholeDisk = e.partition ? disk.filename().string() : name;
        // The size file counts 512-byte sectors whatever the logical block size, so 2048 gives
        // 1048576 bytes.
        e.sizeBytes = readSysNumber(folder / "size").value_or(0) * 512;
        e.logicalBlockSize = static_cast<std::uint32_t>(readSysNumber(disk / "queue" / "logical_block_size").value_or(512));
        e.readOnly = readSysNumber(folder / "ro").value_or(0) != 0;
        e.removable = readSysNumber(disk / "removable").value_or(0) != 0;
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace platform
