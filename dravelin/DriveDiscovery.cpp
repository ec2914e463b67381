/*
 * Builds the list of erasable drives and their volumes from a media snapshot. Each chain of
 * property dictionaries is merged into one MediaRecord, with keys kept, renamed, flattened or
 * dropped. Records are then matched against mounted volumes: a partition is kept only when
 * mounted, and a mounted whole disk also gets a volume copy. Volumes are typed and attached under
 * the drive whose path they extend, and every row is numbered drive first, then its volumes.
 * Finally each record gets bundle keys and an icon bundle path. Steps mutate the shared records in
 * place, so their order matters.
 */
#include "DriveDiscovery.h"

#include <algorithm>
#include <map>
#include <set>

#include "MediaFinder.h"
#include "Paths.h"

namespace fs = std::filesystem;

namespace dravelin {

namespace {

using platform::PlistDict;
using platform::PlistValue;

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool printsEmpty(const PlistValue& v) { return v.isString() && v.toString().empty(); }

// A volume's "Path" is its drive's, or the drive's followed by "s" and a number.
bool extendsDrivePath(const std::string& volumePath, const std::string& drivePath) {
    // Matches only a following "s", so "/dev/rdisk0s1" extends "/dev/rdisk0" but "/dev/rdisk01"
    // does not; an equal path also counts.
    if (!startsWith(volumePath, drivePath)) return false;
    return volumePath.size() == drivePath.size() || volumePath[drivePath.size()] == 's';
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // An all-whitespace or empty string trims to empty, which callers turn into "-".
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

void mergeKey(MediaRecord& record, const std::string& k, const PlistValue& v, bool mayDescend) {
    // Keep and Rename are first-wins: a key already set by an earlier dictionary in the chain is
    // never overwritten. Descend flattens one level only, because the recursive call passes false;
    // a dictionary nested inside a descended one is not opened.
    switch (valueRequired(k)) {
    case KeyClass::Keep:
        if (!record.has(k)) record.set(k, v);
        break;
    case KeyClass::Rename: {
        PlistValue renamed;
        const std::string newKey = newKeyForKey(k, &renamed, v);
        // An empty new key means the name has no mapping, and the value is dropped.
        if (!newKey.empty() && !record.has(newKey)) record.set(newKey, renamed);
        break;
    }
    case KeyClass::Descend:
        if (mayDescend && v.isDict())
            for (const auto& [k2, v2] : *v.dict()) mergeKey(record, k2, v2, false);
        break;
    case KeyClass::Ignore:
        break;
    }
}

void deriveIdentity(MediaRecord& r) {
    auto copy = [&r](const char* to, const char* from) {
        // Unlike mergeKey, this overwrites, so identity fields follow the source keys each time it
        // runs.
        if (r.has(from)) r.set(to, *r.find(from));
    };
    if (r.has(key::PhysicalInterconnect)) {
        // SATA gets no serial from here. Another interconnect takes model from the vendor name and
        // serial from the product name. No interconnect at all falls back to the identification
        // keys.
        if (r.text(key::PhysicalInterconnect) == "SATA") {
            copy(key::DeviceModel, key::ProductName);
            copy(key::DeviceRevision, key::ProductRevisionLevel);
        } else {
            copy(key::DeviceModel, key::VendorName);
            copy(key::DeviceSerial, key::ProductName);
            copy(key::DeviceRevision, key::ProductRevisionLevel);
        }
    } else {
        copy(key::DeviceModel, key::VendorIdentification);
        copy(key::DeviceSerial, key::ProductIdentification);
        copy(key::DeviceRevision, key::ProductRevisionLevel);
    }
}

std::vector<RecordPtr> sortDriveFinderResponse(const std::vector<std::vector<PlistDict>>& response) {
    std::vector<RecordPtr> out;
    for (const auto& chain : response) {
        auto record = std::make_shared<MediaRecord>();
        for (const PlistDict& dict : chain) {
            // Runs after every dictionary, not once per chain, so later dictionaries see the "-"
            // placeholders and cannot fill a key that printed empty.
            for (const auto& [k, v] : dict) mergeKey(*record, k, v, true);
            deriveIdentity(*record);
            for (auto& [k, v] : record->values)
                if (printsEmpty(v)) v = "-";
        }
        out.push_back(std::move(record));
    }
    return out;
}

void applyFileSystemType(MediaRecord& r, const std::string& mountedPath, const DiscoveryInputs& in) {
    // A Content already set from the partition type wins; only a missing or "-" Content is filled
    // from the mount table.
    if (r.has(key::Content) && r.text(key::Content) != "-") return;
    if (!in.fileSystemType) return;
    const std::optional<std::string> type = in.fileSystemType(mountedPath);
    if (!type) return;
    if (startsWith(*type, "hfs")) r.set(key::Content, "Apple_HFS");
    else if (startsWith(*type, "fat") || startsWith(*type, "msdos")) r.set(key::Content, "FAT32");
}

std::vector<RecordPtr> rearrangeDriveFinderResponse(const std::vector<RecordPtr>& records,
                                                    const std::vector<PlistDict>& volumes,
                                                    const DiscoveryInputs& in) {
    std::vector<RecordPtr> out, wholeDiskVolumes;
    for (const RecordPtr& r : records) {
        const std::string path = r->text(key::Path);
        // Two or more "s" marks a partition: "/dev/rdisk0s1" has two ("disk" and "s1"), while the
        // whole disk "/dev/rdisk0" has one.
        const bool partition = std::count(path.begin(), path.end(), 's') >= 2;
        if (partition) r->set(key::WhetherVolume, true);
        bool matched = false;
        for (const PlistDict& v : volumes) {
            const std::string volumePath = v.at(key::VolumePath).toString();
            // Turns the mounted block path into the raw path to compare: "/dev/disk0s1" becomes
            // "/dev/" + "r" + "disk0s1" = "/dev/rdisk0s1". The filter in buildDriveList ensures at
            // least five characters.
            if (volumePath.substr(0, 5) + "r" + volumePath.substr(5) != path) continue;
            const std::string mountedPath = v.at(key::MountedPath).toString();
            const PlistValue name = v.at(key::VolumeName);
            if (partition) {
                r->set(key::VolumeName, name);
                r->set(key::MountedPath, mountedPath);
                applyFileSystemType(*r, mountedPath, in);
            } else {
                // A mounted whole disk stays a drive row, and a separate volume record is made
                // from a copy of its values, so setting volume keys never touches the drive.
                auto copy = std::make_shared<MediaRecord>();
                copy->values = r->values;
                applyFileSystemType(*copy, mountedPath, in);
                copy->set(key::VolumeName, name);
                copy->set(key::MountedPath, mountedPath);
                copy->set(key::WhetherVolume, true);
                wholeDiskVolumes.push_back(std::move(copy));
            }
            // A device mounted at several places (bind mounts) is listed once,
            // under its first mount.
            matched = true;
            break;
        }
        // An unmounted partition is dropped, but an unmounted whole disk still stays as a drive.
        if (partition && !matched) continue;
        out.push_back(r);
    }
    // Whole-disk volumes go after all the other records.
    out.insert(out.end(), wholeDiskVolumes.begin(), wholeDiskVolumes.end());
    return out;
}

void truncateDriveModelNumber(const std::vector<RecordPtr>& records) {
    for (const RecordPtr& r : records) {
        // Only drives are normalized here; volumes take these three fields from their drive in
        // attachVolumesToDrives.
        if (r->isVolume()) continue;
        for (const char* k : {key::DeviceModel, key::DeviceSerial, key::DeviceRevision}) {
            const std::string t = trim(r->has(k) ? r->text(k) : std::string("-"));
            r->set(k, t.empty() ? std::string("-") : t);
        }
    }
}

void attachVolumesToDrives(DriveList& list) {
    std::vector<RecordPtr> attached;
    for (const RecordPtr& v : list.volumeDictArray) {
        for (const RecordPtr& d : list.driveDictArray) {
            // A volume goes under the first drive whose path it extends and copies that drive's
            // model, serial and revision.
            if (!extendsDrivePath(v->text(key::Path), d->text(key::Path))) continue;
            for (const char* k : {key::DeviceModel, key::DeviceSerial, key::DeviceRevision})
                if (d->has(k)) v->set(k, *d->find(k));
            v->set(key::IndexOfChildVolume, static_cast<std::int64_t>(d->childrenVolumeArray.size()));
            d->childrenVolumeArray.push_back(v);
            attached.push_back(v);
            break;
        }
    }
    // A volume that no drive holds has no row to be shown in.
    list.volumeDictArray = attached;
    // Rows are numbered depth first: drive A with two volumes and then drive B gives A=0, its
    // volumes 1 and 2, and B=3. recordForRow and rowCount rely on this numbering.
    std::int64_t row = 0;
    for (const RecordPtr& d : list.driveDictArray) {
        d->set(key::VolumeAndDriveIndex, row++);
        for (const RecordPtr& v : d->childrenVolumeArray) {
            v->set(key::VolumeAndDriveIndex, row++);
            v->set(key::TotalVolumesInADisk, static_cast<std::int64_t>(d->childrenVolumeArray.size()));
        }
    }
}

void fixBundleResource(const DriveList& list) {
    for (const RecordPtr& d : list.driveDictArray) {
        // Needs childrenVolumeArray, so this must run after attachVolumesToDrives. Drives without
        // a BundleIdentifier never reach here, because buildDriveList drops them.
        if (!d->has(key::BundleIdentifier) || d->has(key::BundleResourceFile)) continue;
        const RecordPtr first = d->childrenVolumeArray.empty() ? nullptr : d->childrenVolumeArray.front();
        if (first && first->has(key::BundleIdentifier) && first->has(key::BundleResourceFile)) {
            d->set(key::BundleIdentifier, *first->find(key::BundleIdentifier));
            d->set(key::BundleResourceFile, *first->find(key::BundleResourceFile));
        } else {
            // Used when the first volume cannot supply both keys.
            d->set(key::BundleIdentifier, "com.apple.iokit.IOStorageFamily");
            d->set(key::BundleResourceFile, "Removable.icns");
        }
    }
}

void getDrvVolIconPaths(const DriveList& list, const fs::path& extensions) {
    std::vector<std::pair<std::string, std::string>> bundles;  // identifier, path
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder ends the loop quietly; every record then gets "nil" as its
    // BundlePath.
    for (fs::directory_iterator it(extensions, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Sorted names make the choice deterministic: when two bundles share an identifier, the first
    // by file name wins in the pathOf step.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path bundle = extensions / name;
        const auto info = platform::plistFromFile(bundle / "Contents" / "Info.plist");
        if (!info || !info->find("CFBundleIdentifier")) continue;
        // The trailing slash lets callers append a resource file name directly.
        bundles.emplace_back(info->find("CFBundleIdentifier")->toString(), bundle.string() + "/");
    }
    std::vector<std::string> noted;
    for (const RecordPtr& d : list.driveDictArray) {
        const std::string id = d->text(key::BundleIdentifier);
        if (std::find(noted.begin(), noted.end(), id) == noted.end()) noted.push_back(id);
        for (const RecordPtr& v : list.volumeDictArray) {
            // Volumes take the bundle keys of each drive whose path they extend, replacing
            // whatever the volume had.
            if (!extendsDrivePath(v->text(key::Path), d->text(key::Path))) continue;
            for (const char* k : {key::BundleIdentifier, key::BundleResourceFile})
                if (d->has(k)) v->set(k, *d->find(k));
        }
    }
    std::map<std::string, std::string> pathOf;
    for (const auto& [id, path] : bundles)
        if (std::find(noted.begin(), noted.end(), id) != noted.end() && !pathOf.count(id)) pathOf[id] = path;
    auto give = [&pathOf](const RecordPtr& r) {
        auto it = pathOf.find(r->text(key::BundleIdentifier));
        // The string "nil" marks a record with no bundle found, not an empty value.
        r->set(key::BundlePath, it == pathOf.end() ? std::string("nil") : it->second);
    };
    for (const RecordPtr& d : list.driveDictArray) give(d);
    for (const RecordPtr& v : list.volumeDictArray) give(v);
}

}  // namespace

KeyClass valueRequired(const std::string& k) {
    static const std::set<std::string> keep{key::PreferredBlockSize, key::Size,           key::BundleIdentifier,
                                            key::BundleResourceFile, key::PhysicalInterconnect,
                                            key::VendorIdentification, key::ProductIdentification,
                                            key::ProductRevisionLevel, key::VendorName, key::ProductName,
                                            key::DeviceModel, key::DeviceSerial, key::DeviceRevision,
                                            key::DeviceNode, key::BackingFile};
    static const std::set<std::string> rename{key::Content, key::Model, key::SerialNumber, key::Revision, key::BSDName};
    static const std::set<std::string> descend{key::MediaIcon, key::ProtocolCharacteristics, key::DeviceCharacteristics,
                                               key::CardCharacteristics, key::IOClass};
    // Any key in none of the three sets is ignored, so only these keys ever reach a record.
    if (keep.count(k)) return KeyClass::Keep;
    if (rename.count(k)) return KeyClass::Rename;
    if (descend.count(k)) return KeyClass::Descend;
    return KeyClass::Ignore;
}

std::string newKeyForKey(const std::string& k, PlistValue* newValue, const PlistValue& oldValue) {
    *newValue = oldValue;
    if (k == key::Content) {
        const std::string v = oldValue.toString();
        if (v == "48465300-0000-11AA-AA11-00306543ECAC") *newValue = "Apple_HFS";
        else if (v == "Windows_FAT_32") *newValue = "FAT32";
        else if (v == "Windows_FAT_16") *newValue = "FAT16";
        return key::Content;
    }
    if (k == key::Model) return key::DeviceModel;
    if (k == key::SerialNumber) return key::DeviceSerial;
    if (k == key::Revision) return key::DeviceRevision;
    if (k == key::BSDName) {
        *newValue = "/dev/r" + oldValue.toString();
        return key::Path;
    }
    // An empty key tells mergeKey to drop the value.
    return {};
}

int DriveList::rowCount() const {
    int rows = 0;
    // Each drive counts one row plus one per attached volume, matching the numbering in
    // attachVolumesToDrives.
    for (const RecordPtr& d : driveDictArray) rows += 1 + static_cast<int>(d->childrenVolumeArray.size());
    return rows;
}

// Linear search over the numbered records; a row outside 0..rowCount()-1 gives null.
RecordPtr DriveList::recordForRow(int row) const {
    for (const RecordPtr& d : driveDictArray) {
        if (d->has(key::VolumeAndDriveIndex) && static_cast<int>(d->number(key::VolumeAndDriveIndex)) == row) return d;
        for (const RecordPtr& v : d->childrenVolumeArray)
            if (v->has(key::VolumeAndDriveIndex) && static_cast<int>(v->number(key::VolumeAndDriveIndex)) == row)
                return v;
    }
    return nullptr;
}

const DeviceName* DriveList::nameForPath(const std::string& rawPath) const {
    const std::string bsd = bsdNameOfRawPath(rawPath);
    for (const DeviceName& n : names)
        if (!bsd.empty() && n.bsdName == bsd) return &n;
    return nullptr;
}

DriveList buildDriveList(const DiscoveryInputs& in) {
    DriveList list;
    list.names = in.names;
    list.leftOut = in.leftOut;
    // Mounted volumes that cannot be matched or named are passed over.
    std::vector<PlistDict> volumes;
    for (const PlistDict& v : in.finalArrayForVolumes) {
        auto path = v.find(key::VolumePath);
        auto name = v.find(key::VolumeName);
        auto mounted = v.find(key::MountedPath);
        if (path == v.end() || name == v.end() || mounted == v.end()) continue;
        // The five-character minimum keeps the substr(0, 5) in rearrangeDriveFinderResponse well
        // defined; unnamed volumes are skipped.
        if (path->second.toString().size() < 5 || name->second.toString().empty()) continue;
        volumes.push_back(v);
    }
    const std::vector<RecordPtr> responseFindMedia =
        rearrangeDriveFinderResponse(sortDriveFinderResponse(in.responseDriveFinder), volumes, in);
    // Drive identity is trimmed before volumes copy it in attachVolumesToDrives.
    truncateDriveModelNumber(responseFindMedia);

    const FileSystemDetection detection(in.reader);
    for (const RecordPtr& r : responseFindMedia) {
        // Records without a BundleIdentifier are left out of both arrays, so they get no row.
        if (!r->has(key::BundleIdentifier)) continue;
        if (!r->isVolume()) {
            list.driveDictArray.push_back(r);
            continue;
        }
        r->set(key::Journaled, "-");
        // A volume with no Content is assumed FAT and goes down the FAT branch.
        const std::string content = r->has(key::Content) ? r->text(key::Content) : std::string("FAT32");
        // The type the mount table gives ("ext4", "msdos", "hfs"), for a volume
        // whose partition type does not tell.
        std::optional<std::string> mountedType;
        if (in.fileSystemType && r->has(key::MountedPath)) mountedType = in.fileSystemType(r->text(key::MountedPath));
        // The partition-type string only counts as FAT when the detection reads the volume as FAT;
        // otherwise it falls through to the later branches.
        const bool fat = content == "DOS_FAT_32" || content == "FAT32" || content == "DOS_FAT_16" || content == "FAT16" ||
                         (content == "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7" && detection.isVolumeFAT(*r)) ||
                         mountedType == "msdos";
        if (fat) {
            r->set(key::Content, detection.fatFileSystemDetermination(*r));
            list.volumeDictArray.push_back(r);
            continue;
        }
        if (content == "Apple_HFS" || content == "HFS+" || content == "Apple_HFSX" || mountedType == "hfs") {
            // When no journal information is found, the volume drops to the generic branch below
            // instead of being skipped.
            if (const auto info = detection.checkForJournal(*r)) {
                r->set(key::Content, info->content);
                r->set(key::Journaled, info->journaled);
                list.volumeDictArray.push_back(r);
                continue;
            }
        }
        // Any other mounted file system is listed too, under the name the
        // mount table gives it: the row says what is on the drive, and a wipe
        // of the drive unmounts it with the rest.
        r->set(key::Content, mountedType && !mountedType->empty() ? *mountedType : std::string("-"));
        list.volumeDictArray.push_back(r);
    }
    // Everything after this needs volumes attached and rows numbered, so the order of these four
    // calls must hold: bundle fixing reads children, and icon paths read the drive bundle keys it
    // sets.
    attachVolumesToDrives(list);
    detection.checkForFATPartitionByWindows(list.driveDictArray);
    fixBundleResource(list);
    getDrvVolIconPaths(list, in.extensionsFolder);
    return list;
}

DriveList initialDriveList() {
    const MediaSnapshot snap = MediaSnapshot::take();
    DiscoveryInputs in;
    in.responseDriveFinder = snap.findMediaMain();
    in.finalArrayForVolumes = snap.volumeList();
    in.names = snap.deviceNames();
    in.leftOut = snap.leftOutMedia();
    // The workspace names FAT "msdos" and HFS Plus "hfs".
    in.fileSystemType = [snap](const std::string& mountPoint) -> std::optional<std::string> {
        auto type = snap.fileSystemTypeAt(mountPoint);
        if (!type) return type;
        if (*type == "vfat" || *type == "fat") return std::string("msdos");
        if (*type == "hfsplus") return std::string("hfs");
        return type;
    };
    const std::vector<DeviceName> names = in.names;
    // The reader holds its own copy of the names, so it stays usable after this function's
    // DiscoveryInputs is gone.
    in.reader = [names](const std::string& rawPath, std::uint64_t offset, std::size_t length, std::uint8_t* buffer,
                        std::size_t* got) { return readDeviceNode(names, rawPath, offset, length, buffer, got); };
    in.extensionsFolder = platform::systemPath("/System/Library/Extensions");
    return buildDriveList(in);
}

}  // namespace dravelin
