#pragma once
// Dravelin's record of one drive (a writable whole disk) or one volume (a
// mounted file system on it): a dictionary under fixed key names, plus the
// drive's volumes. Discovery builds the records; the drive table, the cells and
// the wipe read them. Records are shared: a drive's children are the same
// objects as the volume list's, and a running wipe keeps its record alive
// across a reload. Built and read on the main thread; a wipe only reads.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlistValue.h"

namespace dravelin {

namespace key {
inline constexpr const char* Path = "Path";
inline constexpr const char* Size = "Size";
inline constexpr const char* PreferredBlockSize = "Preferred Block Size";
inline constexpr const char* Content = "Content";
inline constexpr const char* Journaled = "journaled";
inline constexpr const char* WhetherVolume = "WhetherVolume";
inline constexpr const char* VolumeName = "Volume Name";
inline constexpr const char* MountedPath = "Mounted Path";
inline constexpr const char* SymlinkName = "Symlink Name";
inline constexpr const char* VolumePath = "Volume Path";
inline constexpr const char* ChildrenVolumeArray = "Children Volume Array";
inline constexpr const char* IndexOfChildVolume = "Index of child Volume";
inline constexpr const char* TotalVolumesInADisk = "Total Volumes in a disk";
inline constexpr const char* VolumeAndDriveIndex = "Volume and Drive Index";
inline constexpr const char* DeviceModel = "device model";
inline constexpr const char* DeviceSerial = "device serial";
inline constexpr const char* DeviceRevision = "device revision";
inline constexpr const char* BundleIdentifier = "CFBundleIdentifier";
inline constexpr const char* BundleResourceFile = "IOBundleResourceFile";
inline constexpr const char* BundlePath = "bundle path";
inline constexpr const char* PhysicalInterconnect = "Physical Interconnect";
inline constexpr const char* VendorName = "Vendor Name";
inline constexpr const char* ProductName = "Product Name";
inline constexpr const char* ProductRevisionLevel = "Product Revision Level";
inline constexpr const char* VendorIdentification = "Vendor Identification";
inline constexpr const char* ProductIdentification = "Product Identification";
// What this machine calls the device: its node ("/dev/sdb", "/dev/nvme0n1p1",
// "/dev/loop3"), and for a loop device the file it shows.
inline constexpr const char* DeviceNode = "Device Node";
inline constexpr const char* BackingFile = "Backing File";
// Property-dictionary keys of the media layer that discovery merges or renames.
inline constexpr const char* BSDName = "BSD Name";
inline constexpr const char* Model = "Model";
inline constexpr const char* SerialNumber = "Serial Number";
inline constexpr const char* Revision = "Revision";
inline constexpr const char* MediaIcon = "IOMediaIcon";
inline constexpr const char* ProtocolCharacteristics = "Protocol Characteristics";
inline constexpr const char* DeviceCharacteristics = "Device Characteristics";
inline constexpr const char* CardCharacteristics = "Card Characteristics";
inline constexpr const char* IOClass = "IOClass";
}  // namespace key

struct MediaRecord {
    // Every key but "Children Volume Array".
    platform::PlistDict values;
    // "Children Volume Array": absent when empty.
    std::vector<std::shared_ptr<MediaRecord>> childrenVolumeArray;

    bool has(const std::string& k) const { return values.count(k) != 0; }
    const platform::PlistValue* find(const std::string& k) const;
    // The value as text: a string as it is, a number in decimal, "" when absent.
    std::string text(const std::string& k) const;
    std::uint64_t number(const std::string& k) const;
    void set(const std::string& k, platform::PlistValue v) { values[k] = std::move(v); }
    void erase(const std::string& k) { values.erase(k); }
    bool isVolume() const { return has(key::WhetherVolume); }
};

using RecordPtr = std::shared_ptr<MediaRecord>;

// What tells one medium from another in the same device: a loop device or a
// card reader keeps its name and number when another image or card is put in.
struct MediumIdentity {
    std::uint64_t diskSeq = 0;  // the kernel's disk sequence number; 0 when it gives none
    std::uint64_t size = 0;     // bytes
    std::string serial;         // the disk's serial number, "" when unknown

    // With a sequence number that alone decides (the size must agree too);
    // without one, size and serial.
    bool sameMediumAs(const MediumIdentity& now) const;
};

// What a "Path" of a record stands for on this machine: the media layer's
// BSD name ("disk2s1") and the block device it was found as. A wipe opens the
// device only while the same name still stands for the same device and the
// same medium is in it.
struct DeviceName {
    std::string bsdName;    // "disk2s1"
    std::string linuxName;  // "sdb1"
    dev_t device = 0;       // major:minor at discovery
    MediumIdentity medium;  // at discovery
};

// A disk that is not offered for erasing, and why ("system disk", "swap",
// "read-only").
struct LeftOutMedium {
    std::string linuxName;
    std::string reason;
    std::string model;       // as the device names itself; empty when it does not
    std::uint64_t size = 0;  // bytes
};

// A drive's name for a person: the identity texts the device gives (model,
// serial, revision, leaving out the unknown ones), for a loop device the file
// it shows, else its node. A volume's name is its "Volume Name".
std::string displayTitle(const MediaRecord& r);
// The title with the node after it in brackets, when the node is known and not
// the title already: what a confirmation or the progress page names.
std::string displayNameWithNode(const MediaRecord& r);

// "/dev/rdisk2s1" -> "disk2s1"; empty when the path is not of that form.
std::string bsdNameOfRawPath(const std::string& rawPath);

}  // namespace dravelin
