/*
 * Builds a snapshot of the machine's block devices from /sys and the udev database, together with
 * the mount table and swap areas, and presents it as media-layer property chains with names such
 * as disk0s1. MediaSnapshot::take reads the devices first, then the mounts, then the guards,
 * because guarding looks devices up by number and name and walks the mounts. A disk that holds the
 * root file system or a swap area is guarded, and so is every disk when the mount table cannot be
 * read. openDeviceNode and planWipe each take a fresh snapshot and check that the name from an
 * earlier listing still names the same device before they act on it. readDeviceNode reads only
 * through openDeviceNode.
 */
#include "MediaFinder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "BlockDevices.h"
#include "FileSystemIdentity.h"
#include "Paths.h"

namespace fs = std::filesystem;

namespace dravelin {

namespace {

constexpr const char* kStorageFamily = "com.apple.iokit.IOStorageFamily";

// Strips trailing CR and LF. A missing file and an empty one both come back as an empty string;
// readFirstLine tells the two apart.
std::string readLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// Returns false only when the file cannot be opened, and then leaves *out untouched. Callers chain
// calls with || to try a second file, so an empty but present file still counts as found. Trailing
// NULs are stripped as well as CR and LF.
bool readFirstLine(const fs::path& file, std::string* out) {
    std::ifstream in(file);
    if (!in) return false;
    std::getline(in, *out);
    while (!out->empty() && (out->back() == '\n' || out->back() == '\r' || out->back() == '\0')) out->pop_back();
    return true;
}

// Gives `fallback` for a missing or empty file, or text that does not start with a number. For
// example, "512\n" gives 512. errno is cleared first so that an earlier ERANGE is not taken as
// this call's.
std::uint64_t readNumber(const fs::path& file, std::uint64_t fallback) {
    const std::string text = readLine(file);
    if (text.empty()) return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str()) return fallback;
    return v;
}

// A missing or unreadable folder gives an empty list, because the error ends the loop. Sorting
// fixes the order, so holders.front() names the same holder on every run.
std::vector<std::string> sortedEntries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads the udev record for major:minor and keeps only "E:" lines as key and value. For example,
// "E:ID_PART_TABLE_TYPE=gpt" maps ID_PART_TABLE_TYPE to "gpt". A later line with the same key
// overwrites an earlier one. A missing record gives an empty map.
std::map<std::string, std::string> udevProperties(dev_t device) {
    std::map<std::string, std::string> out;
    const fs::path file = platform::machinePath("/run/udev/data/b" + std::to_string(major(device)) + ":" +
                                               std::to_string(minor(device)));
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("E:", 0) != 0) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        out[line.substr(2, eq - 2)] = line.substr(eq + 1);
    }
    return out;
}

// The media layer's content names for what udev read from the partition table.
std::string schemeContent(const std::string& tableType) {
    if (tableType == "gpt") return "GUID_partition_scheme";
    if (tableType == "dos") return "FDisk_partition_scheme";
    if (tableType == "mac") return "Apple_partition_scheme";
    // Any other table type, including none, gives empty content.
    return "";
}

std::string partitionContent(const std::string& entryType) {
    if (entryType.empty()) return "";
    // A value without "0x" is taken as a GPT type GUID and upper-cased. Otherwise the hex code
    // picks a name: "0x83" is 0x83 and gives "Linux". An unlisted code such as "0x8e" is returned
    // as given.
    if (entryType.rfind("0x", 0) != 0) return upper(entryType);  // a GPT type GUID
    const unsigned long code = std::strtoul(entryType.c_str() + 2, nullptr, 16);
    switch (code) {
    case 0x01: return "DOS_FAT_12";
    case 0x04: case 0x06: case 0x0e: return "DOS_FAT_16";
    case 0x0b: case 0x0c: return "DOS_FAT_32";
    case 0x07: return "Windows_NTFS";
    case 0x83: return "Linux";
    case 0x82: return "Linux_Swap";
    case 0xaf: return "Apple_HFS";
    default: return entryType;
    }
}

// Picks the interconnect from the sysfs path; the first match in this order wins, so a path with
// both "/usb" and "/ata" gives USB. Empty means unknown, and ancestorProperties then uses its flat
// layout.
std::string interconnectOf(const fs::path& sysPath) {
    const std::string p = sysPath.string();
    if (p.find("/usb") != std::string::npos) return "USB";
    if (p.find("/mmc") != std::string::npos) return "Secure Digital";
    if (p.find("/nvme") != std::string::npos) return "PCI-Express";
    if (p.find("/ata") != std::string::npos) return "SATA";
    if (p.find("/virtio") != std::string::npos) return "Virtual Interface";
    return "";
}

// Trims only spaces and tabs; an all-blank string becomes empty.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The medium now in a device, from its /sys folder (`diskFolder` is its whole
// disk's): a partition has no sequence number of its own, it has its disk's.
MediumIdentity readMediumIdentity(const fs::path& sysPath, const fs::path& diskFolder) {
    MediumIdentity m;
    // The disk sequence number always comes from the whole disk, so a partition carries its disk's
    // number.
    m.diskSeq = readNumber(diskFolder / "diskseq", 0);
    // The sysfs size file counts 512-byte sectors whatever the logical block size, so 2048 gives
    // 1048576 bytes. A missing file gives 0.
    m.size = readNumber(sysPath / "size", 0) * 512;
    std::string serial;
    if (readFirstLine(diskFolder / "device" / "serial", &serial) || readFirstLine(diskFolder / "serial", &serial))
        m.serial = trimmed(serial);
    return m;
}

// The label of the file system on `d`, as the one label reader reads it.
std::optional<std::string> fileSystemLabel(const BlockDevice& d) {
    // Reads through the /dev node named after the Linux name, passing the device number with it.
    return platform::readFileSystemIdentity("/dev/" + d.linuxName, d.device).label;
}

// A partition's sysfs folder lies inside its disk's folder, so the parent is the disk.
fs::path diskFolderOf(const BlockDevice& d) { return d.partition ? d.sysPath.parent_path() : d.sysPath; }

// What a path stands for (links followed): a block device by its number,
// anything else by its file.
std::optional<FileIdentity> identityOf(const fs::path& path) {
    // stat follows links. A block device is identified by its device number with inode 0; anything
    // else by the file system it lives on and its inode. So two nodes or two paths to the same
    // thing compare equal.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISBLK(st.st_mode)) return FileIdentity{true, st.st_rdev, 0};
    return FileIdentity{false, st.st_dev, st.st_ino};
}

const char* const kSystemDisk = "system disk";
const char* const kSwapDisk = "swap";

}  // namespace

MediaSnapshot MediaSnapshot::take() {
    // The order matters: readGuards needs both the devices and the mounts already read.
    MediaSnapshot s;
    s.readBlockDevices();
    s.readMounts();
    s.readGuards();
    return s;
}

void MediaSnapshot::readBlockDevices() {
    for (const platform::BlockDeviceEntry& e : platform::readBlockDevices()) {
        // Entries without a device number are left out of the snapshot entirely.
        if (!e.device) continue;
        BlockDevice d;
        d.linuxName = e.name;
        d.sysPath = e.folder;
        d.device = *e.device;
        d.partition = e.partition;
        d.partitionNumber = e.partitionNumber;
        d.wholeDisk = e.wholeDisk;
        d.size = e.sizeBytes;
        d.blockSize = e.logicalBlockSize;
        d.readOnly = e.readOnly;
        d.removable = e.removable;
        d.medium = readMediumIdentity(e.folder, diskFolderOf(d));
        devices_.push_back(std::move(d));
    }
    // Whole disks are numbered 0, 1, 2… in the order they are read. A partition then takes
    // "disk<N>s<partition number>": partition 1 of the second disk becomes disk1s1. A partition
    // whose disk is not listed, or whose number is 0, keeps an empty name, and every listing skips
    // unnamed devices.
    std::map<std::string, int> diskNumbers;
    int next = 0;
    for (BlockDevice& d : devices_)
        if (!d.partition) {
            diskNumbers[d.linuxName] = next;
            d.bsdName = "disk" + std::to_string(next++);
        }
    for (BlockDevice& d : devices_)
        if (d.partition) {
            auto it = diskNumbers.find(d.wholeDisk);
            if (it != diskNumbers.end() && d.partitionNumber > 0)
                d.bsdName = "disk" + std::to_string(it->second) + "s" + std::to_string(d.partitionNumber);
        }
}

void MediaSnapshot::readMounts() {
    // When the table cannot be read, mounts_ stays empty and isGuarded answers true for every
    // device.
    std::optional<std::vector<MountEntry>> table = platform::readMountTableIfReadable();
    mountTableRead_ = table.has_value();
    if (table) mounts_ = std::move(*table);
}

const BlockDevice* MediaSnapshot::byBsdName(const std::string& bsd) const {
    // Skipping empty names keeps an empty query from matching an unnamed partition.
    for (const BlockDevice& d : devices_)
        if (!d.bsdName.empty() && d.bsdName == bsd) return &d;
    return nullptr;
}

const BlockDevice* MediaSnapshot::byLinuxName(const std::string& name) const {
    for (const BlockDevice& d : devices_)
        if (d.linuxName == name) return &d;
    return nullptr;
}

const BlockDevice* MediaSnapshot::byDevice(dev_t device) const {
    for (const BlockDevice& d : devices_)
        if (d.device == device) return &d;
    return nullptr;
}

// Lists the devices named in this one's "slaves" folder, that is, the ones it is built on. Names
// not in the snapshot are dropped.
std::vector<const BlockDevice*> MediaSnapshot::stackedOn(const BlockDevice& device) const {
    std::vector<const BlockDevice*> out;
    for (const std::string& name : sortedEntries(device.sysPath / "slaves"))
        if (const BlockDevice* d = byLinuxName(name)) out.push_back(d);
    return out;
}

// Walks downward from `device`. Each device reached marks its whole disk guarded. The walk follows
// what that device is built on and, for a partition, what its whole disk is built on too. `seen`
// stops repeats and cycles. emplace keeps the first reason given for a disk, so a system disk that
// also holds swap stays "system disk". An unknown device number guards nothing, which is why
// callers also try the mount source.
void MediaSnapshot::guardDevice(dev_t device, const char* reason) {
    const BlockDevice* d = byDevice(device);
    if (!d) return;
    std::vector<const BlockDevice*> pending{d};
    std::set<std::string> seen;
    while (!pending.empty()) {
        const BlockDevice* cur = pending.back();
        pending.pop_back();
        if (!seen.insert(cur->linuxName).second) continue;
        guardedDisks_.emplace(cur->wholeDisk, reason);
        for (const BlockDevice* below : stackedOn(*cur)) pending.push_back(below);
        if (cur->partition)
            if (const BlockDevice* disk = byLinuxName(cur->wholeDisk))
                for (const BlockDevice* below : stackedOn(*disk)) pending.push_back(below);
    }
}

void MediaSnapshot::readGuards() {
    // A mount's source may name its device when the number does not (btrfs
    // and other file systems report an anonymous device number).
    auto deviceOfSource = [this](const std::string& source) -> const BlockDevice* {
        // Only /dev/ paths are tried. The node's device number comes first (stat follows links).
        // Failing that, the file name of the resolved path is tried, so a link that resolves to
        // /dev/sda2 finds sda2.
        if (source.rfind("/dev/", 0) != 0) return nullptr;
        std::error_code ec;
        const fs::path node = platform::machinePath(source);
        struct stat st {};
        if (::stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            if (const BlockDevice* d = byDevice(st.st_rdev)) return d;
        const fs::path resolved = fs::weakly_canonical(node, ec);
        return byLinuxName(resolved.filename().string());
    };
    for (const MountEntry& m : mounts_) {
        // The root mount is guarded both by its reported number and by its source, since either
        // one alone may fail to find the device.
        if (m.mountPoint != "/") continue;
        guardDevice(m.device, kSystemDisk);
        if (const BlockDevice* d = deviceOfSource(m.source)) guardDevice(d->device, kSystemDisk);
    }
    for (const std::string& name : platform::readSwapAreas()) {
        if (const BlockDevice* d = deviceOfSource(name)) {
            swapDevices_.insert(d->device);
            guardDevice(d->device, kSwapDisk);
            continue;
        }
        // A swap file: guard the disk of the file system that holds it.
        const MountEntry* holder = nullptr;
        // Picks the longest mount point that contains the swap file, with "/" containing every
        // path. The "/" suffix keeps /homex from matching /home. With mounts / and /home,
        // /home/swapfile picks /home. With >=, a later entry of equal length replaces an earlier
        // one.
        for (const MountEntry& m : mounts_) {
            const std::string& mp = m.mountPoint;
            const bool inside = mp == "/" || name == mp || name.rfind(mp + "/", 0) == 0;
            if (inside && (!holder || mp.size() >= holder->mountPoint.size())) holder = &m;
        }
        if (holder) {
            guardDevice(holder->device, kSwapDisk);
            if (const BlockDevice* d = deviceOfSource(holder->source)) guardDevice(d->device, kSwapDisk);
        }
    }
}

bool MediaSnapshot::isGuarded(const BlockDevice& device) const {
    // Without a mount table there is no telling what is in use, so everything counts as guarded.
    if (!mountTableRead_) return true;
    return guardedDisks_.count(device.wholeDisk) != 0;
}

bool MediaSnapshot::isInUse(const BlockDevice& device) const {
    // A device covers itself and, when it is a whole disk, each of its partitions.
    auto covers = [&](const BlockDevice& other) {
        return other.linuxName == device.linuxName || (!device.partition && other.wholeDisk == device.linuxName);
    };
    // A mount matches a covered device by its number or by the base name of a /dev/ source.
    for (const MountEntry& m : mounts_) {
        const BlockDevice* d = byDevice(m.device);
        if (d && covers(*d)) return true;
        if (m.source.rfind("/dev/", 0) == 0) {
            const std::string base = fs::path(m.source).filename().string();
            if (const BlockDevice* named = byLinuxName(base); named && covers(*named)) return true;
        }
    }
    // A covered device is also busy when it is a swap area, has holders, or has a loop device over
    // it.
    for (const BlockDevice& d : devices_) {
        if (!covers(d)) continue;
        if (swapDevices_.count(d.device)) return true;
        if (!sortedEntries(d.sysPath / "holders").empty()) return true;
        if (!loopDevicesOver(d).empty()) return true;
    }
    return false;
}

std::vector<LoopOver> MediaSnapshot::loopDevicesOver(const BlockDevice& device) const {
    // A loop device over a block device is no holder of it: only its backing
    // file tells, and that is compared by what it is, not by how it is
    // named: the same device number through any node, the same file through
    // any path.
    std::vector<FileIdentity> itself{FileIdentity{true, device.device, 0}};
    // When the node is a regular file, as an image in a fixture is, its file identity is added, so
    // a loop device over that same file counts too.
    if (auto node = identityOf(nodePath(device))) itself.push_back(*node);
    // The file a loop device (or a partition of one) shows: another loop
    // device over it writes the same bytes.
    std::optional<FileIdentity> ownFile;
    // ownFile is set only when the device, or its whole disk, is itself a loop device with a
    // backing file.
    const BlockDevice* disk = device.partition ? byLinuxName(device.wholeDisk) : &device;
    std::string own;
    if (disk && readFirstLine(disk->sysPath / "loop" / "backing_file", &own) && !own.empty())
        ownFile = identityOf(platform::machinePath(own));
    std::vector<LoopOver> out;
    for (const BlockDevice& loop : devices_) {
        std::string backing;
        // Skips partitions, the device's own disk, and loop devices without a backing file.
        if (loop.partition || (disk && loop.linuxName == disk->linuxName) ||
            !readFirstLine(loop.sysPath / "loop" / "backing_file", &backing) || backing.empty())
            continue;
        const std::optional<FileIdentity> shows = identityOf(platform::machinePath(backing));
        if (!shows) continue;
        // sharesFile false means the loop device is built on this device; true means it shows the
        // same file as this one.
        if (std::find(itself.begin(), itself.end(), *shows) != itself.end())
            out.push_back({loop.linuxName, false});
        else if (ownFile && *ownFile == *shows)
            out.push_back({loop.linuxName, true});
    }
    return out;
}

// Builds the media dictionary for one device. Content comes from udev: the partition entry type
// for a partition, the table type for a whole disk. A missing udev record gives empty content.
platform::PlistDict MediaSnapshot::mediaProperties(const BlockDevice& d) const {
    const auto udev = udevProperties(d.device);
    auto get = [&](const char* k) {
        auto it = udev.find(k);
        return it == udev.end() ? std::string() : it->second;
    };
    platform::PlistDict p;
    p[key::BSDName] = d.bsdName;
    p[key::Size] = d.size;
    p[key::PreferredBlockSize] = static_cast<std::uint64_t>(d.blockSize);
    p["Writable"] = !d.readOnly;
    p["Whole"] = !d.partition;
    p["Removable"] = d.removable;
    p[key::Content] = d.partition ? partitionContent(get("ID_PART_ENTRY_TYPE")) : schemeContent(get("ID_PART_TABLE_TYPE"));
    p[key::IOClass] = "IOMedia";
    p[key::DeviceNode] = "/dev/" + d.linuxName;
    // A loop device shows a file: that file is what a person knows it by.
    std::string backing;
    // Only whole loop devices have a loop folder, so partitions are not asked.
    if (!d.partition && readFirstLine(d.sysPath / "loop" / "backing_file", &backing) && !backing.empty())
        p[key::BackingFile] = backing;
    // Only whole disks get an icon, chosen by whether they are removable.
    if (!d.partition)
        p[key::MediaIcon] = platform::PlistDict{{key::BundleIdentifier, kStorageFamily},
                                                {key::BundleResourceFile, d.removable ? "Removable.icns" : "Internal.icns"}};
    return p;
}

// Returns exactly two ancestors: the driver, then the device. A value whose file is missing leaves
// its key out.
std::vector<platform::PlistDict> MediaSnapshot::ancestorProperties(const BlockDevice& disk) const {
    platform::PlistDict driver{{key::IOClass, "IOBlockStorageDriver"}, {key::BundleIdentifier, kStorageFamily}};
    const fs::path dev = disk.sysPath / "device";
    std::string vendor, model, rev, serial;
    const bool hasVendor = readFirstLine(dev / "vendor", &vendor);
    const bool hasModel = readFirstLine(dev / "model", &model) || readFirstLine(dev / "name", &model);
    const bool hasRev = readFirstLine(dev / "rev", &rev) || readFirstLine(dev / "firmware_rev", &rev);
    const bool hasSerial = readFirstLine(dev / "serial", &serial) || readFirstLine(disk.sysPath / "serial", &serial);
    platform::PlistDict device{{key::IOClass, "IOBlockStorageDevice"}};
    const std::string interconnect = interconnectOf(disk.sysPath);
    // With a known interconnect, vendor, product, revision and serial go nested under the
    // characteristics dictionaries. Otherwise vendor, product and revision sit flat on the device,
    // and the serial is left out.
    if (!interconnect.empty()) {
        platform::PlistDict chars;
        if (hasVendor) chars[key::VendorName] = vendor;
        if (hasModel) chars[key::ProductName] = model;
        if (hasRev) chars[key::ProductRevisionLevel] = rev;
        if (hasSerial) chars[key::SerialNumber] = serial;
        device[key::DeviceCharacteristics] = chars;
        device[key::ProtocolCharacteristics] = platform::PlistDict{{key::PhysicalInterconnect, interconnect}};
    } else {
        if (hasVendor) device[key::VendorIdentification] = vendor;
        if (hasModel) device[key::ProductIdentification] = model;
        if (hasRev) device[key::ProductRevisionLevel] = rev;
    }
    return {driver, device};
}

// Each chain runs from the medium upward. For a partition, the partition scheme and the whole
// disk's media follow, then the two ancestors. A device is skipped when it is unnamed, read-only,
// empty or guarded, or when its disk is missing, read-only or guarded.
std::vector<std::vector<platform::PlistDict>> MediaSnapshot::findMediaMain() const {
    std::vector<std::vector<platform::PlistDict>> out;
    for (const BlockDevice& d : devices_) {
        if (d.bsdName.empty() || d.readOnly || d.size == 0 || isGuarded(d)) continue;
        const BlockDevice* disk = d.partition ? byLinuxName(d.wholeDisk) : &d;
        if (!disk || disk->readOnly || isGuarded(*disk)) continue;
        std::vector<platform::PlistDict> chain{mediaProperties(d)};
        if (d.partition) {
            chain.push_back(platform::PlistDict{{key::IOClass, "IOPartitionScheme"}});
            chain.push_back(mediaProperties(*disk));
        }
        for (platform::PlistDict& a : ancestorProperties(*disk)) chain.push_back(std::move(a));
        out.push_back(std::move(chain));
    }
    return out;
}

std::vector<platform::PlistDict> MediaSnapshot::volumeList() const {
    std::vector<platform::PlistDict> out;
    std::vector<std::pair<std::string, std::string>> links;  // "/Volumes/x" -> destination
    const fs::path volumes = platform::systemPath("/Volumes");
    // Collects each symbolic link under /Volumes with its target, in sorted name order.
    for (const std::string& name : sortedEntries(volumes)) {
        std::error_code ec;
        if (!fs::is_symlink(volumes / name, ec)) continue;
        const fs::path target = fs::read_symlink(volumes / name, ec);
        if (!ec) links.emplace_back("/Volumes/" + name, target.string());
    }
    // A view of part of a file system listed already is no volume of its
    // own; the unmount before a wipe still takes every mount of the drive.
    for (const MountEntry& m : platform::volumeMounts(mounts_)) {
        platform::PlistDict v;
        v[key::MountedPath] = m.mountPoint;
        for (const auto& [link, target] : links)
            if (target == m.mountPoint) v[key::SymlinkName] = link;
        const std::string named = v.count(key::SymlinkName) ? v[key::SymlinkName].toString() : m.mountPoint;
        const BlockDevice* d = byDevice(m.device);
        if (!d && m.source.rfind("/dev/", 0) == 0) d = byLinuxName(fs::path(m.source).filename().string());
        // A volume is known by its label where it has one, else by where it is mounted.
        // Only the devices that may be offered are asked.
        const bool offered = d && !d->readOnly && !isGuarded(*d);
        const std::optional<std::string> label = offered ? fileSystemLabel(*d) : std::nullopt;
        // Without a label, the name is the last path part of the link, or else of the mount point:
        // "/media/usb" gives "usb".
        v[key::VolumeName] = label ? *label : named.substr(named.rfind('/') + 1);
        // A device with a name is given as /dev/<bsd name>; otherwise the mount's own source
        // stands.
        v[key::VolumePath] = d && !d->bsdName.empty() ? "/dev/" + d->bsdName : m.source;
        out.push_back(std::move(v));
    }
    return out;
}

std::optional<std::string> MediaSnapshot::fileSystemTypeAt(const std::string& mountPoint) const {
    std::optional<std::string> type;
    for (const MountEntry& m : mounts_)
        if (m.mountPoint == mountPoint) type = m.fsType;
    return type;
}

std::vector<LeftOutMedium> MediaSnapshot::leftOutMedia() const {
    std::vector<LeftOutMedium> out;
    for (const BlockDevice& d : devices_) {
        // An empty drive (no card, no image attached) is no medium to speak of.
        if (d.partition || d.bsdName.empty() || d.size == 0) continue;
        std::string model;
        if (readFirstLine(d.sysPath / "device" / "model", &model) || readFirstLine(d.sysPath / "device" / "name", &model))
            model = trimmed(model);
        // The reasons are tried in this order, so an unreadable table hides any guard reason, and
        // a guard hides read-only. A disk with none of them is offered and not listed here.
        if (!mountTableRead_) {
            out.push_back({d.linuxName, "mount table unreadable", model, d.size});
        } else if (auto it = guardedDisks_.find(d.linuxName); it != guardedDisks_.end()) {
            out.push_back({d.linuxName, it->second, model, d.size});
        } else if (d.readOnly) {
            out.push_back({d.linuxName, "read-only", model, d.size});
        }
    }
    return out;
}

DeviceName MediaSnapshot::nameOf(const BlockDevice& d) const { return {d.bsdName, d.linuxName, d.device, d.medium}; }

std::vector<DeviceName> MediaSnapshot::deviceNames() const {
    std::vector<DeviceName> out;
    for (const BlockDevice& d : devices_)
        if (!d.bsdName.empty()) out.push_back(nameOf(d));
    return out;
}

fs::path MediaSnapshot::nodePath(const BlockDevice& device) {
    // The node path is always built from the Linux name, through platform::machinePath.
    return platform::machinePath("/dev/" + device.linuxName);
}

// Returns an open descriptor, or -1 with the reason in *why when `why` is given. A fresh snapshot
// must still hold the listed device under the same bsd name, Linux name and number. The device
// must not be guarded, and, for writing, not in use. lstat does not follow links. A block node
// must carry the listed number. A regular file passes only under a fixture root, inside that root,
// and with a single link when it is opened for writing.
int openDeviceNode(const DeviceName& name, bool forWriting, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return -1;
    };
    const MediaSnapshot snap = MediaSnapshot::take();
    const BlockDevice* d = snap.byBsdName(name.bsdName);
    if (!d || d->linuxName != name.linuxName || d->device != name.device)
        return refuse("the device is not the one that was listed");
    if (snap.isGuarded(*d)) return refuse("the disk holds the system or a swap area");
    if (forWriting && snap.isInUse(*d)) return refuse("the device is still mounted or in use");
    const fs::path node = MediaSnapshot::nodePath(*d);
    struct stat before {};
    if (::lstat(node.c_str(), &before) != 0) return refuse("no device node");
    const bool underTestRoot = platform::machineIsFixture();
    if (S_ISBLK(before.st_mode)) {
        if (before.st_rdev != d->device) return refuse("the device node names another device");
    } else if (S_ISREG(before.st_mode) && underTestRoot) {
        std::error_code ec;
        const fs::path folder = fs::canonical(node.parent_path(), ec);
        if (ec || !platform::isPathInside(folder, fs::canonical(platform::machineRoot(), ec)))
            return refuse("the device node lies outside the root");
        if (forWriting && before.st_nlink != 1) return refuse("the image has more than one link");
    } else {
        return refuse("not a device node");
    }
    // O_DSYNC: a write returns only once its data is on the medium, so every
    // chunk of a wipe is flushed by the write itself, with no second flush.
    const int flags = (forWriting ? O_RDWR | O_EXCL | O_DSYNC : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW;
    const int fd = ::open(node.c_str(), flags);
    if (fd < 0) return refuse("the device cannot be opened");
    struct stat after {};
    // Comparing the open file with what lstat saw catches a node replaced between the two calls.
    if (::fstat(fd, &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
        ::close(fd);
        return refuse("the device node changed while it was opened");
    }
    // The number and the name stay when another image or card goes into the
    // same device; the medium itself is asked for now that it is held open.
    MediumIdentity now = readMediumIdentity(d->sysPath, diskFolderOf(*d));
    // For a block device, the sequence number and size read from the held descriptor replace those
    // read from /sys. The sequence is asked for only where the headers define BLKGETDISKSEQ.
    if (S_ISBLK(after.st_mode)) {
#ifdef BLKGETDISKSEQ
        std::uint64_t seq = 0;
        if (::ioctl(fd, BLKGETDISKSEQ, &seq) == 0) now.diskSeq = seq;
#endif
        std::uint64_t bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) now.size = bytes;
    }
    if (!name.medium.sameMediumAs(now)) {
        ::close(fd);
        return refuse("another medium is in the device now than when the list was made");
    }
    return fd;
}

// Sets refusal on the same identity and guard checks as openDeviceNode. It then refuses when any
// covered device has a holder or a loop device over it, naming the first one. Otherwise it lists
// the mount points to unmount.
WipePlan planWipe(const DeviceName& name) {
    WipePlan plan;
    const MediaSnapshot snap = MediaSnapshot::take();
    const BlockDevice* d = snap.byBsdName(name.bsdName);
    if (!d || d->linuxName != name.linuxName || d->device != name.device) {
        plan.refusal = "it is no longer the device that was listed; reload the list";
        return plan;
    }
    if (snap.isGuarded(*d)) {
        plan.refusal = "the disk holds the system or a swap area";
        return plan;
    }
    // The device itself and, for a whole disk, its partitions.
    std::vector<const BlockDevice*> covered;
    for (const BlockDevice& o : snap.devices())
        if (o.linuxName == d->linuxName || (!d->partition && o.partition && o.wholeDisk == d->linuxName))
            covered.push_back(&o);
    auto isCovered = [&covered](const BlockDevice* o) {
        return o && std::find(covered.begin(), covered.end(), o) != covered.end();
    };
    // A device built on it (device-mapper, RAID, a loop device over it) keeps
    // it busy, and no unmount of ours takes that away.
    for (const BlockDevice* c : covered) {
        const std::vector<std::string> holders = sortedEntries(c->sysPath / "holders");
        if (!holders.empty()) {
            plan.refusal = "/dev/" + c->linuxName + " is in use by /dev/" + holders.front() + ", which is built on it";
            return plan;
        }
        const std::vector<LoopOver> loops = snap.loopDevicesOver(*c);
        if (!loops.empty()) {
            plan.refusal = "/dev/" + c->linuxName + " is in use by /dev/" + loops.front().linuxName +
                           (loops.front().sharesFile ? ", which shows the same file" : ", which is built on it");
            return plan;
        }
    }
    const std::vector<MountEntry>& mounts = snap.mounts();
    // Mounts are walked from last to first, so one stacked later comes before the mount beneath
    // it. A mount point mounted twice is listed once.
    for (auto m = mounts.rbegin(); m != mounts.rend(); ++m) {
        const bool ours = isCovered(snap.byDevice(m->device)) ||
                          (m->source.rfind("/dev/", 0) == 0 &&
                           isCovered(snap.byLinuxName(fs::path(m->source).filename().string())));
        if (ours && std::find(plan.mountedPaths.begin(), plan.mountedPaths.end(), m->mountPoint) == plan.mountedPaths.end())
            plan.mountedPaths.push_back(m->mountPoint);
    }
    // The write check comes last, so mountedPaths is already filled when this refusal is set.
    if (::access(MediaSnapshot::nodePath(*d).c_str(), W_OK) != 0)
        plan.refusal = "this user may not write to /dev/" + d->linuxName + "; Dravelin erases drives only when run as root";
    return plan;
}

// Reads only a raw path whose bsd name is among `names`, and opens it read-only with all of
// openDeviceNode's checks.
bool readDeviceNode(const std::vector<DeviceName>& names, const std::string& rawPath, std::uint64_t offset,
                    std::size_t length, std::uint8_t* buffer, std::size_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    const std::string bsd = bsdNameOfRawPath(rawPath);
    const auto it = std::find_if(names.begin(), names.end(), [&](const DeviceName& n) { return n.bsdName == bsd; });
    if (bsd.empty() || it == names.end()) return false;
    const int fd = openDeviceNode(*it, false);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        // An interrupted read is retried. A zero-byte read ends the loop at the device's end with
        // success and a short count. On an error, *bytesRead still tells how much was read.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (bytesRead) *bytesRead = done;
    return ok;
}

}  // namespace dravelin
