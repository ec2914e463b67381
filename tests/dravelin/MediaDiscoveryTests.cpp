// Discovery from a fixture /sys tree, mount table, swap list and udev records
// under the test's root, with image files standing in for device nodes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DravelinFixtures.h"
#include "DriveDiscovery.h"
#include "EraseWriter.h"
#include "LogicalDriveCell.h"
#include "MediaFinder.h"
#include "Paths.h"
#include "RawOverwrite.h"
#include "TestEnvironment.h"
#include "ZeroWipe.h"

using namespace dravelin;
namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Disk {
    std::string name;
    std::string bus;  // path piece that tells the interconnect
    unsigned major, minor;
    std::uint64_t sectors;
    bool removable = false;
    bool readOnly = false;
    std::map<std::string, std::string> identity = {};  // vendor, model, rev, serial
};

// Builds the /sys entries the way the kernel lays them out: the device folder
// under /sys/devices and a relative link in /sys/class/block.
class SysTree {
public:
    fs::path root = testenv::root();

    fs::path addDisk(const Disk& d) {
        const fs::path folder = root / "sys/devices" / d.bus / "block" / d.name;
        writeDeviceFiles(folder, d.major, d.minor, d.sectors, d.readOnly);
        testenv::writeFile(folder / "removable", d.removable ? "1\n" : "0\n");
        testenv::writeFile(folder / "queue/logical_block_size", "512\n");
        for (const auto& [k, v] : d.identity) testenv::writeFile(folder / "device" / k, v + "\n");
        link(d.name, folder);
        return folder;
    }
    void addPartition(const fs::path& disk, const std::string& name, int number, unsigned major, unsigned minor,
                      std::uint64_t sectors) {
        const fs::path folder = disk / name;
        writeDeviceFiles(folder, major, minor, sectors, false);
        testenv::writeFile(folder / "partition", std::to_string(number) + "\n");
        link(name, folder);
    }
    void udev(unsigned major, unsigned minor, const std::string& line) {
        testenv::writeFile(root / "run/udev/data" / ("b" + std::to_string(major) + ":" + std::to_string(minor)),
                           "E:" + line + "\n");
    }

private:
    void writeDeviceFiles(const fs::path& folder, unsigned major, unsigned minor, std::uint64_t sectors, bool ro) {
        testenv::writeFile(folder / "dev", std::to_string(major) + ":" + std::to_string(minor) + "\n");
        testenv::writeFile(folder / "size", std::to_string(sectors) + "\n");
        testenv::writeFile(folder / "ro", ro ? "1\n" : "0\n");
    }
    void link(const std::string& name, const fs::path& folder) {
        const fs::path classBlock = root / "sys/class/block";
        fs::create_directories(classBlock);
        fs::create_directory_symlink(fs::relative(folder, classBlock), classBlock / name);
    }
};

// The fixture machine:
//   sda   SATA system disk, sda1 mounted at "/"
//   sdb   USB stick, FAT on the whole disk, mounted at /media/u/STICK
//   sdc   SATA disk with a GUID map: sdc1 journaled HFS Plus at /media/u/Data,
//         sdc2 unmounted, sdc3 NTFS basic-data at /media/u/Win
//   sdd   holds the active swap partition sdd1
//   sde   USB disk with nothing mounted (row 5: the NTFS volume is row 4)
//   loop0 empty, sr0 read-only
struct Machine {
    SysTree sys;
    fs::path dev = testenv::root() / "dev";

    Machine() {
        const fs::path sda = sys.addDisk({"sda", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", 8, 0, 2000000,
                                          false, false, {{"vendor", "ATA"}, {"model", "System Disk"}}});
        sys.addPartition(sda, "sda1", 1, 8, 1, 1999000);
        sys.addDisk({"sdb", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0", 8, 16, 256, true, false,
                     {{"vendor", "SanDisk "}, {"model", "Cruzer"}, {"rev", "1.26"}}});
        const fs::path sdc = sys.addDisk({"sdc", "pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0", 8, 32, 4096,
                                          false, false,
                                          {{"vendor", "ATA"}, {"model", "  Fast Disk  "}, {"rev", "1.0 "},
                                           {"serial", " SN123 "}}});
        sys.addPartition(sdc, "sdc1", 1, 8, 33, 256);
        sys.addPartition(sdc, "sdc2", 2, 8, 34, 256);
        sys.addPartition(sdc, "sdc3", 3, 8, 35, 256);
        const fs::path sdd = sys.addDisk({"sdd", "pci0000:00/0000:00:1f.2/ata4/host3/target3:0:0/3:0:0:0", 8, 48, 4096});
        sys.addPartition(sdd, "sdd1", 1, 8, 49, 2048);
        sys.addDisk({"sde", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0", 8, 64, 256, true,
                     false, {{"vendor", "Acme"}, {"model", "Vault"}, {"rev", "2"}}});
        sys.addDisk({"loop0", "virtual", 7, 0, 0});
        sys.addDisk({"sr0", "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0", 11, 0, 2048, true, true});

        sys.udev(8, 32, "ID_PART_TABLE_TYPE=gpt");
        sys.udev(8, 33, "ID_PART_ENTRY_TYPE=48465300-0000-11aa-aa11-00306543ecac");
        sys.udev(8, 34, "ID_PART_ENTRY_TYPE=48465300-0000-11aa-aa11-00306543ecac");
        sys.udev(8, 35, "ID_PART_ENTRY_TYPE=ebd0a0a2-b9e5-4433-87c0-68b6b72699c7");

        testenv::writeFile(testenv::root() / "proc/self/mountinfo",
                           "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                           "30 21 0:25 / /proc rw - proc proc rw\n"
                           "40 21 8:16 / /media/u/STICK rw - vfat /dev/sdb rw\n"
                           "41 21 8:33 / /media/u/Data rw - hfsplus /dev/sdc1 rw\n"
                           "42 21 8:35 / /media/u/Win rw - ntfs3 /dev/sdc3 rw\n");
        testenv::writeFile(testenv::root() / "proc/swaps",
                           "Filename\tType\tSize\tUsed\tPriority\n/dev/sdd1 partition 1048572 0 -2\n");

        writeBytes(dev / "sda", std::vector<std::uint8_t>(4096, 0));
        writeBytes(dev / "sdb", fixtures::fatImage(fixtures::geometryForClusters(5000), 128 * 1024));
        writeBytes(dev / "sdc", std::vector<std::uint8_t>(64 * 1024, 0));
        writeBytes(dev / "sdc1", fixtures::hfsImage(0x482B, 0x2000));
        writeBytes(dev / "sdc2", fixtures::hfsImage(0x482B, 0));
        std::vector<std::uint8_t> ntfs(64 * 1024, 0);
        std::memcpy(&ntfs[3], "NTFS    ", 8);
        writeBytes(dev / "sdc3", ntfs);
        writeBytes(dev / "sdd", std::vector<std::uint8_t>(4096, 0));
        writeBytes(dev / "sde", std::vector<std::uint8_t>(256 * 512, 0xEE));

        platform::PlistValue info(platform::PlistDict{{"CFBundleIdentifier", "com.apple.iokit.IOStorageFamily"}});
        const fs::path kext = testenv::root() / "System/Library/Extensions/IOStorageFamily.kext";
        fs::create_directories(kext / "Contents");
        EXPECT_TRUE(platform::plistToFile(info, kext / "Contents/Info.plist", platform::PlistFormat::Xml));
    }
};

using dravelintest::zeroWipe;

const DeviceName& nameOf(const DriveList& list, const std::string& raw) {
    const DeviceName* n = list.nameForPath(raw);
    EXPECT_NE(n, nullptr) << raw;
    static DeviceName none;
    return n ? *n : none;
}

}  // namespace

TEST(MediaFinder, NamesLinuxDevicesAsDisksAndPartitionsAndMapsThemBack) {
    Machine m;
    const MediaSnapshot snap = MediaSnapshot::take();
    struct Case {
        const char* linux;
        const char* bsd;
    };
    for (const Case c : {Case{"loop0", "disk0"}, Case{"sda", "disk1"}, Case{"sda1", "disk1s1"}, Case{"sdb", "disk2"},
                         Case{"sdc", "disk3"}, Case{"sdc3", "disk3s3"}, Case{"sde", "disk5"}, Case{"sr0", "disk6"}}) {
        const BlockDevice* d = snap.byLinuxName(c.linux);
        ASSERT_NE(d, nullptr) << c.linux;
        EXPECT_EQ(d->bsdName, c.bsd);
        ASSERT_NE(snap.byBsdName(c.bsd), nullptr);
        EXPECT_EQ(snap.byBsdName(c.bsd)->linuxName, c.linux);
    }
    EXPECT_EQ(MediaSnapshot::nodePath(*snap.byBsdName("disk3s1")), testenv::root() / "dev/sdc1");
}

TEST(MediaFinder, NeverListsTheSystemDiskSwapDiskReadOnlyOrEmptyMedia) {
    Machine m;
    const MediaSnapshot snap = MediaSnapshot::take();
    EXPECT_TRUE(snap.isGuarded(*snap.byLinuxName("sda")));
    EXPECT_TRUE(snap.isGuarded(*snap.byLinuxName("sda1")));
    EXPECT_TRUE(snap.isGuarded(*snap.byLinuxName("sdd")));
    EXPECT_FALSE(snap.isGuarded(*snap.byLinuxName("sdc")));
    std::vector<std::string> listed;
    for (const auto& chain : snap.findMediaMain()) listed.push_back(chain.front().at("BSD Name").toString());
    EXPECT_EQ(listed, (std::vector<std::string>{"disk2", "disk3", "disk3s1", "disk3s2", "disk3s3", "disk5"}));

    // Without a mount table nothing can be told safe, so nothing is listed.
    fs::remove(testenv::root() / "proc/self/mountinfo");
    EXPECT_TRUE(MediaSnapshot::take().findMediaMain().empty());
}

TEST(MediaFinder, GuardsTheDisksUnderAStackedRootAndASwapFile) {
    SysTree sys;
    const fs::path sda = sys.addDisk({"sda", "pci0000:00/ata1/block", 8, 0, 4096});
    sys.addPartition(sda, "sda2", 2, 8, 2, 2048);
    const fs::path dm = sys.addDisk({"dm-0", "virtual", 253, 0, 2048});
    fs::create_directories(dm / "slaves");
    fs::create_directory_symlink(fs::relative(sda / "sda2", dm / "slaves"), dm / "slaves/sda2");
    sys.addDisk({"sdb", "pci0000:00/ata2/block", 8, 16, 4096});
    sys.addDisk({"sdc", "pci0000:00/ata3/block", 8, 32, 4096});
    // btrfs reports an anonymous device number: the source names the device.
    testenv::writeFile(testenv::root() / "proc/self/mountinfo",
                       "21 1 0:31 / / rw - btrfs /dev/mapper/root rw\n"
                       "22 21 8:32 / /data rw - ext4 /dev/sdc rw\n");
    fs::create_directories(testenv::root() / "dev/mapper");
    fs::create_symlink("../dm-0", testenv::root() / "dev/mapper/root");
    testenv::writeFile(testenv::root() / "dev/dm-0", "");
    testenv::writeFile(testenv::root() / "proc/swaps", "Filename Type Size Used Priority\n/data/swapfile file 10 0 -2\n");
    const MediaSnapshot snap = MediaSnapshot::take();
    EXPECT_TRUE(snap.isGuarded(*snap.byLinuxName("dm-0")));
    EXPECT_TRUE(snap.isGuarded(*snap.byLinuxName("sda")));
    EXPECT_TRUE(snap.isGuarded(*snap.byLinuxName("sdc")));
    EXPECT_FALSE(snap.isGuarded(*snap.byLinuxName("sdb")));
}

TEST(DriveDiscovery, BuildsDrivesAndVolumesFromTheFixtureMachine) {
    Machine m;
    const DriveList list = initialDriveList();
    ASSERT_EQ(list.driveDictArray.size(), 3u);
    ASSERT_EQ(list.rowCount(), 6);
    const RecordPtr stickDrive = list.recordForRow(0);
    const RecordPtr stick = list.recordForRow(1);
    const RecordPtr disk = list.recordForRow(2);
    const RecordPtr data = list.recordForRow(3);
    const RecordPtr win = list.recordForRow(4);
    const RecordPtr vault = list.recordForRow(5);
    ASSERT_TRUE(stickDrive && stick && disk && data && win && vault);
    EXPECT_EQ(list.recordForRow(6), nullptr);

    // The USB stick: FAT on the whole disk, a drive and a volume of one path.
    EXPECT_EQ(stickDrive->text(key::Path), "/dev/rdisk2");
    EXPECT_FALSE(stickDrive->isVolume());
    EXPECT_EQ(stickDrive->text(key::DeviceModel), "SanDisk");
    EXPECT_EQ(stickDrive->text(key::DeviceSerial), "Cruzer");
    EXPECT_EQ(stickDrive->text(key::DeviceRevision), "1.26");
    EXPECT_EQ(stickDrive->text(key::Content), "-");
    EXPECT_EQ(stickDrive->number(key::Size), 256u * 512);
    EXPECT_EQ(stick->text(key::Path), "/dev/rdisk2");
    EXPECT_TRUE(stick->isVolume());
    EXPECT_EQ(stick->text(key::VolumeName), "STICK");
    EXPECT_EQ(stick->text(key::MountedPath), "/media/u/STICK");
    EXPECT_EQ(stick->text(key::Content), "FAT16");
    EXPECT_EQ(stick->text(key::Journaled), "-");
    EXPECT_EQ(stick->text(key::DeviceModel), "SanDisk");
    EXPECT_EQ(stick->number(key::IndexOfChildVolume), 0u);
    EXPECT_EQ(stick->number(key::TotalVolumesInADisk), 1u);

    // The SATA disk: trimmed identity, the GUID map named, the HFS Plus volume
    // with its journal, the NTFS volume under the mount table's name for it;
    // the unmounted partition is not listed.
    EXPECT_EQ(disk->text(key::Path), "/dev/rdisk3");
    EXPECT_EQ(disk->text(key::Content), "GUID_partition_scheme");
    EXPECT_EQ(disk->text(key::DeviceModel), "Fast Disk");
    EXPECT_EQ(disk->text(key::DeviceSerial), "SN123");
    EXPECT_EQ(disk->text(key::DeviceRevision), "1.0");
    EXPECT_EQ(disk->text(key::PhysicalInterconnect), "SATA");
    ASSERT_EQ(disk->childrenVolumeArray.size(), 2u);
    EXPECT_EQ(disk->childrenVolumeArray[0], data);
    EXPECT_EQ(disk->childrenVolumeArray[1], win);
    EXPECT_EQ(win->text(key::Content), "ntfs3");
    EXPECT_EQ(win->text(key::MountedPath), "/media/u/Win");
    EXPECT_EQ(data->text(key::Path), "/dev/rdisk3s1");
    EXPECT_EQ(data->text(key::VolumeName), "Data");
    EXPECT_EQ(data->text(key::Content), "Apple_HFS");
    EXPECT_EQ(data->text(key::Journaled), "Yes");
    EXPECT_EQ(data->text(key::DeviceSerial), "SN123");

    EXPECT_EQ(vault->text(key::Path), "/dev/rdisk5");
    EXPECT_TRUE(vault->childrenVolumeArray.empty());
    EXPECT_EQ(vault->number(key::VolumeAndDriveIndex), 5u);

    // Icons: the storage family's bundle from the extensions folder.
    const std::string bundle = (testenv::root() / "System/Library/Extensions/IOStorageFamily.kext").string() + "/";
    for (const RecordPtr& r : {stickDrive, stick, disk, data, win, vault}) {
        EXPECT_EQ(r->text(key::BundleIdentifier), "com.apple.iokit.IOStorageFamily");
        EXPECT_EQ(r->text(key::BundlePath), bundle);
    }
    EXPECT_EQ(stickDrive->text(key::BundleResourceFile), "Removable.icns");
    EXPECT_EQ(data->text(key::BundleResourceFile), "Internal.icns");

    // The names map back to the devices the wipe opens.
    EXPECT_EQ(nameOf(list, "/dev/rdisk5").linuxName, "sde");
    EXPECT_EQ(nameOf(list, "/dev/rdisk3s1").linuxName, "sdc1");
}

TEST(DriveDiscovery, MergeRulesOnHandMadeDictionaries) {
    using platform::PlistDict;
    auto chain = [](const std::string& bsd, PlistDict device) {
        return std::vector<PlistDict>{
            PlistDict{{"BSD Name", bsd}, {"Size", std::int64_t(1000)}, {"Content", ""}, {"Preferred Block Size", 512}},
            PlistDict{{"CFBundleIdentifier", "com.example.driver"}}, device};
    };
    DiscoveryInputs in;
    in.responseDriveFinder = {
        chain("disk1", PlistDict{{"Device Characteristics", PlistDict{{"Vendor Name", "V"}, {"Product Name", "P"}}},
                                 {"Protocol Characteristics", PlistDict{{"Physical Interconnect", "USB"}}}}),
        chain("disk10", PlistDict{{"Vendor Identification", "VI"}, {"Product Identification", "PI"}}),
        chain("disk10s1", PlistDict{}),
        chain("disk10s2", PlistDict{}),
        chain("disk11", PlistDict{{"Model", "M"}}),
    };
    in.responseDriveFinder[2][0]["Content"] = "Windows_FAT_32";
    in.responseDriveFinder[3][0]["Content"] = "Windows_FAT_16";
    in.responseDriveFinder[4][1].erase("CFBundleIdentifier");
    in.finalArrayForVolumes = {
        PlistDict{{"Mounted Path", "/m/A"}, {"Volume Name", "A"}, {"Volume Path", "/dev/disk10s1"}},
        PlistDict{{"Mounted Path", "/m/B"}, {"Volume Name", "B"}, {"Volume Path", "/dev/disk10s2"}},
        PlistDict{{"Mounted Path", "/m/short"}, {"Volume Name", "S"}, {"Volume Path", "tmp"}},
        PlistDict{{"Mounted Path", "/"}, {"Volume Name", ""}, {"Volume Path", "/dev/disk1"}},
    };
    fixtures::MemoryDisks disks;
    disks.images["/dev/rdisk10s1"] = fixtures::fatImage(fixtures::geometryForClusters(70000));
    disks.images["/dev/rdisk10s2"] = fixtures::fatImage(fixtures::geometryForClusters(100));
    in.reader = disks.reader();
    in.extensionsFolder = testenv::root() / "none";
    const DriveList list = buildDriveList(in);

    ASSERT_EQ(list.driveDictArray.size(), 2u);  // disk11 has no bundle identifier in its chain
    const RecordPtr d1 = list.driveDictArray[0];
    const RecordPtr d10 = list.driveDictArray[1];
    EXPECT_EQ(d1->text(key::DeviceModel), "V");
    EXPECT_EQ(d1->text(key::DeviceSerial), "P");
    EXPECT_EQ(d1->text(key::DeviceRevision), "-");
    EXPECT_EQ(d1->text(key::Content), "-");
    // /dev/rdisk10s1 does not belong to /dev/rdisk1.
    EXPECT_TRUE(d1->childrenVolumeArray.empty());
    EXPECT_EQ(d10->text(key::DeviceModel), "VI");
    ASSERT_EQ(d10->childrenVolumeArray.size(), 2u);
    EXPECT_EQ(d10->childrenVolumeArray[0]->text(key::Content), "FAT32");
    EXPECT_EQ(d10->childrenVolumeArray[1]->text(key::Content), "FAT12");
    EXPECT_EQ(d10->childrenVolumeArray[1]->number(key::IndexOfChildVolume), 1u);
    EXPECT_EQ(d10->childrenVolumeArray[1]->number(key::TotalVolumesInADisk), 2u);
    EXPECT_EQ(d1->number(key::VolumeAndDriveIndex), 0u);
    EXPECT_EQ(d10->number(key::VolumeAndDriveIndex), 1u);
    EXPECT_EQ(d10->childrenVolumeArray[1]->number(key::VolumeAndDriveIndex), 3u);
    EXPECT_EQ(d1->text(key::BundlePath), "nil");
    EXPECT_EQ(d1->text(key::BundleResourceFile), "Removable.icns");
    EXPECT_EQ(d1->text(key::BundleIdentifier), "com.apple.iokit.IOStorageFamily");
}

TEST(DeviceNodes, InterlocksRefuseWhatMustNotBeWritten) {
    Machine m;
    const DriveList list = initialDriveList();
    std::string why;
    // Mounted: may be read, never opened for writing.
    EXPECT_EQ(openDeviceNode(nameOf(list, "/dev/rdisk3"), true, &why), -1);
    EXPECT_EQ(openDeviceNode(nameOf(list, "/dev/rdisk3s1"), true, &why), -1);
    int fd = openDeviceNode(nameOf(list, "/dev/rdisk3s1"), false, &why);
    EXPECT_GE(fd, 0) << why;
    close(fd);
    // The system and swap disks: not even for reading.
    const MediaSnapshot snap = MediaSnapshot::take();
    const BlockDevice* sdd = snap.byLinuxName("sdd");
    EXPECT_EQ(openDeviceNode(snap.nameOf(*sdd), false, &why), -1);
    const BlockDevice* sda = snap.byLinuxName("sda");
    EXPECT_EQ(openDeviceNode(snap.nameOf(*sda), true, &why), -1);

    DeviceName vault = nameOf(list, "/dev/rdisk5");
    fd = openDeviceNode(vault, true, &why);
    EXPECT_GE(fd, 0) << why;
    close(fd);
    // A name that now stands for another device.
    DeviceName moved = vault;
    moved.linuxName = "sdb";
    EXPECT_EQ(openDeviceNode(moved, true, &why), -1);
    // A node that is a link, or an image with a second link.
    fs::rename(m.dev / "sde", m.dev / "sde.img");
    fs::create_symlink("sde.img", m.dev / "sde");
    EXPECT_EQ(openDeviceNode(vault, true, &why), -1);
    fs::remove(m.dev / "sde");
    fs::create_hard_link(m.dev / "sde.img", m.dev / "sde");
    EXPECT_EQ(openDeviceNode(vault, true, &why), -1);
    fs::remove(m.dev / "sde.img");
    EXPECT_GE(fd = openDeviceNode(vault, true, &why), 0) << why;
    close(fd);
}

TEST(DeviceNodes, AWipeOfAnImageOverwritesEveryByteAndKeepsItsSize) {
    Machine m;
    const DriveList list = initialDriveList();
    const RecordPtr vault = list.recordForRow(5);
    ASSERT_TRUE(vault);
    const std::vector<WipeLogEntry> log = zeroWipe(*vault, nameOf(list, vault->text(key::Path)));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].error, "Process completed @ sector");
    EXPECT_EQ(log[0].sector, 98304u / 512);
    const std::string bytes = testenv::readFile(m.dev / "sde");
    ASSERT_EQ(bytes.size(), 256u * 512);
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
}

// The device is held with synchronous writes, so each chunk is flushed by its
// own write; what every method leaves on the medium is its last pass's pattern
// in every chunk.
TEST(DeviceNodes, EveryMethodLeavesItsLastPatternThroughSynchronousWrites) {
    Machine m;
    const DriveList list = initialDriveList();
    const RecordPtr vault = list.recordForRow(5);
    ASSERT_TRUE(vault);
    const DeviceName& name = nameOf(list, vault->text(key::Path));
    std::string why;
    const int fd = openDeviceNode(name, true, &why);
    ASSERT_GE(fd, 0) << why;
    EXPECT_TRUE(engine::writesReachDisk(fd));
    close(fd);

    static const engine::PatternBuffers buffers;
    constexpr std::size_t kImageSize = 256 * 512;
    for (int method = 0; method <= 8; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        testenv::writeFile(m.dev / "sde", std::string(kImageSize, '\xEE'));
        const std::vector<WipeLogEntry> log = dravelintest::methodWipe(*vault, name, method, buffers);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].error, "Process completed @ sector");
        const std::uint8_t* last =
            engine::fillBuffer(buffers, nullptr, engine::kPatternSize, method, engine::passCountForMethod(method) - 1);
        ASSERT_NE(last, nullptr);
        std::string expected;
        for (std::size_t at = 0; at < kImageSize; at += engine::kPatternSize)
            expected.append(reinterpret_cast<const char*>(last), engine::kPatternSize);
        EXPECT_TRUE(testenv::readFile(m.dev / "sde") == expected);
    }
}

TEST(MediaFinder, TellsWhichDisksWereLeftOutAndWhy) {
    Machine m;
    const DriveList list = initialDriveList();
    std::vector<std::tuple<std::string, std::string, std::string, std::uint64_t>> leftOut;
    for (const LeftOutMedium& l : list.leftOut) leftOut.emplace_back(l.linuxName, l.reason, l.model, l.size);
    // The empty loop device holds no medium and is no drive to speak of.
    // Each is named as the device names itself, for the list to show.
    EXPECT_EQ(leftOut, (std::vector<std::tuple<std::string, std::string, std::string, std::uint64_t>>{
                           {"sda", "system disk", "System Disk", 2000000ull * 512},
                           {"sdd", "swap", "", 4096ull * 512},
                           {"sr0", "read-only", "", 2048ull * 512}}));
}

// Another image attached at the same loop device, another card in the same
// reader: the name and the device number stay, the medium does not.
TEST(DeviceNodes, AnotherMediumInTheListedDeviceIsNeverWritten) {
    Machine m;
    const fs::path sys = testenv::root() / "sys/class/block/sde";
    struct Case {
        const char* what;
        const char* file;  // under the disk's /sys folder
        const char* atListing;
        const char* atWipe;
    };
    for (const Case c : {Case{"sequence number", "diskseq", "9\n", "10\n"},
                         Case{"size, no sequence number", "size", "256\n", "512\n"},
                         Case{"serial, no sequence number", "device/serial", "A1\n", "B2\n"}}) {
        SCOPED_TRACE(c.what);
        fs::remove(sys / "diskseq");
        testenv::writeFile(sys / c.file, c.atListing);
        const DriveList list = initialDriveList();
        const RecordPtr vault = list.recordForRow(5);
        ASSERT_TRUE(vault);
        const DeviceName& name = nameOf(list, vault->text(key::Path));
        std::string why;
        int fd = openDeviceNode(name, true, &why);
        EXPECT_GE(fd, 0) << why;  // the same medium opens
        if (fd >= 0) close(fd);

        testenv::writeFile(sys / c.file, c.atWipe);
        const std::vector<WipeLogEntry> log = zeroWipe(*vault, name);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].error, "Valid handle to drive not obtained @ sector");
        EXPECT_EQ(log[1].error, "Reason: another medium is in the device now than when the list was made");
        const std::string bytes = testenv::readFile(m.dev / "sde");
        EXPECT_EQ(bytes, std::string(256 * 512, '\xEE'));
        testenv::writeFile(sys / c.file, c.atListing);
    }
}

// Every row names its device as this machine knows it, so that rows of the
// same size can be told apart: the node, the vendor and model the kernel
// gives, a loop device's file, a volume's label.
TEST(DriveDiscovery, RowsNameTheDeviceAsLinuxKnowsIt) {
    SysTree sys;
    for (const char* name : {"loop3", "loop4"}) {
        const unsigned minor = name[4] == '3' ? 3 : 4;
        const fs::path loop = sys.addDisk({name, "virtual", 7, minor, 2048});
        testenv::writeFile(loop / "loop/backing_file", std::string("/srv/images/") + name + ".img\n");
        writeBytes(testenv::root() / "dev" / name, std::vector<std::uint8_t>(4096, 0));
    }
    sys.addDisk({"nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", 259, 0, 4096, false, false,
                 {{"model", "Fast NVMe 1TB  "}, {"firmware_rev", "2B0Q"}, {"serial", "S4EW"}}});
    const fs::path sdb = sys.addDisk({"sdb", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0", 8, 16,
                                      4096, true, false, {{"vendor", "SanDisk "}, {"model", "Cruzer"}, {"rev", "1.26"}}});
    sys.addPartition(sdb, "sdb1", 1, 8, 17, 2048);
    sys.udev(8, 16, "ID_PART_TABLE_TYPE=dos");
    testenv::writeFile(testenv::root() / "run/udev/data/b8:17",
                       "E:ID_PART_ENTRY_TYPE=0x0c\nE:ID_FS_LABEL=MY_PHOTOS\nE:ID_FS_LABEL_ENC=My\\x20Photos\n");
    testenv::writeFile(testenv::root() / "proc/self/mountinfo",
                       "21 1 254:1 / / rw - ext4 /dev/elsewhere rw\n"
                       "40 21 8:17 / /media/u/sdb1 rw - vfat /dev/sdb1 rw\n");
    for (const char* node : {"nvme0n1", "sdb"}) writeBytes(testenv::root() / "dev" / node, std::vector<std::uint8_t>(4096, 0));
    writeBytes(testenv::root() / "dev/sdb1", fixtures::fatImage(fixtures::geometryForClusters(5000), 64 * 1024));

    const DriveList list = initialDriveList();
    ASSERT_EQ(list.rowCount(), 5);
    struct Row {
        const char* title;
        const char* mountPoint;
        const char* lastLine;
        const char* named;  // as the confirmation and the progress page name it
    };
    const Row expected[] = {
        {"/srv/images/loop3.img", "Mount Point: /dev/loop3", "Volumes Contained: 0", "/srv/images/loop3.img (/dev/loop3)"},
        {"/srv/images/loop4.img", "Mount Point: /dev/loop4", "Volumes Contained: 0", "/srv/images/loop4.img (/dev/loop4)"},
        {"Fast NVMe 1TB 2B0Q", "Mount Point: /dev/nvme0n1", "Volumes Contained: 0", "Fast NVMe 1TB 2B0Q (/dev/nvme0n1)"},
        {"SanDisk Cruzer 1.26", "Mount Point: /dev/sdb", "Volumes Contained: 1", "SanDisk Cruzer 1.26 (/dev/sdb)"},
        {"My Photos", "Mount Point: /media/u/sdb1", "File System: FAT16", "My Photos (/dev/sdb1)"},
    };
    for (int row = 0; row < 5; ++row) {
        const RecordPtr r = list.recordForRow(row);
        ASSERT_NE(r, nullptr) << row;
        SCOPED_TRACE(row);
        EXPECT_EQ(LogicalDriveCell::titleText(*r).toStdString(), expected[row].title);
        EXPECT_EQ(LogicalDriveCell::mountPointText(*r).toStdString(), expected[row].mountPoint);
        EXPECT_EQ(LogicalDriveCell::lastLineText(*r).toStdString(), expected[row].lastLine);
        EXPECT_EQ(displayNameWithNode(*r), expected[row].named);
    }
    // The node shown is the one a wipe of that row opens.
    EXPECT_EQ(nameOf(list, list.recordForRow(1)->text(key::Path)).linuxName, "loop4");
    EXPECT_EQ(nameOf(list, list.recordForRow(4)->text(key::Path)).linuxName, "sdb1");
}

// A file system on the whole device (no partition table) is the drive's
// volume; a wipe unmounts every place the drive is mounted at, and a drive
// that something is built on says why it cannot be wiped.
TEST(DriveDiscovery, AWholeDiskFileSystemIsAVolumeAndTheWipePlanFreesOrRefuses) {
    SysTree sys;
    sys.addDisk({"loop5", "virtual", 7, 5, 2048});
    const fs::path sdf = sys.addDisk({"sdf", "pci0000:00/ata5/host4/target4:0:0/4:0:0:0", 8, 80, 4096});
    sys.addPartition(sdf, "sdf1", 1, 8, 81, 2048);
    sys.udev(8, 81, "ID_PART_ENTRY_TYPE=0x83");
    const fs::path sdg = sys.addDisk({"sdg", "pci0000:00/ata6/host5/target5:0:0/5:0:0:0", 8, 96, 4096});
    fs::create_directories(sdg / "holders");
    testenv::writeFile(sdg / "holders/dm-3", "");
    testenv::writeFile(testenv::root() / "proc/self/mountinfo",
                       "21 1 254:1 / / rw - ext4 /dev/elsewhere rw\n"
                       "40 21 7:5 / /mnt/image rw - ext4 /dev/loop5 rw\n"
                       "41 21 8:81 / /srv/data rw - ext4 /dev/sdf1 rw\n"
                       "42 21 8:81 /sub /home/u/data rw - ext4 /dev/sdf1 rw\n");
    for (const char* node : {"loop5", "sdf", "sdf1", "sdg"})
        writeBytes(testenv::root() / "dev" / node, std::vector<std::uint8_t>(4096, 0));

    const DriveList list = initialDriveList();
    ASSERT_EQ(list.rowCount(), 5);
    const RecordPtr image = list.recordForRow(0), imageVolume = list.recordForRow(1);
    ASSERT_TRUE(image && imageVolume);
    EXPECT_EQ(LogicalDriveCell::lastLineText(*image), "Volumes Contained: 1");
    EXPECT_TRUE(imageVolume->isVolume());
    EXPECT_EQ(imageVolume->text(key::Path), image->text(key::Path));
    EXPECT_EQ(LogicalDriveCell::lastLineText(*imageVolume), "File System: ext4");
    EXPECT_EQ(LogicalDriveCell::titleText(*imageVolume), "image");
    EXPECT_EQ(list.recordForRow(3)->text(key::MountedPath), "/srv/data");

    struct Case {
        const char* linux;
        const char* refusal;
        std::vector<std::string> mounted;
    };
    for (const Case& c : {Case{"loop5", "", {"/mnt/image"}},
                          // Both places sdf1 is mounted at, the later first; the disk covers its partition.
                          Case{"sdf", "", {"/home/u/data", "/srv/data"}},
                          Case{"sdf1", "", {"/home/u/data", "/srv/data"}},
                          Case{"sdg", "/dev/sdg is in use by /dev/dm-3, which is built on it", {}}}) {
        SCOPED_TRACE(c.linux);
        const auto name = std::find_if(list.names.begin(), list.names.end(),
                                       [&](const DeviceName& n) { return n.linuxName == c.linux; });
        ASSERT_NE(name, list.names.end());
        const WipePlan plan = planWipe(*name);
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(plan.mountedPaths, c.mounted);
    }
    // A name that stands for another device now is refused before anything is unmounted.
    DeviceName moved = list.names.front();
    moved.device += 1;
    EXPECT_EQ(planWipe(moved).refusal, "it is no longer the device that was listed; reload the list");
    EXPECT_TRUE(planWipe(moved).mountedPaths.empty());
}

// Something built on a drive is found by what it shows, not by the name it
// was made through: a loop device over another node of the drive's device,
// and a second loop device over the file a listed loop device shows (here
// reached through a second link to it). No node here is ever opened but the
// images under the test's root.
TEST(DriveDiscovery, ALoopDeviceOverTheSameDeviceOrFileIsSeenWhateverItsName) {
    SysTree sys;
    sys.addDisk({"sde", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0", 8, 64, 256, true, false,
                 {{"vendor", "Acme"}, {"model", "Vault"}}});
    const fs::path root = testenv::root();
    writeBytes(root / "dev/sde", std::vector<std::uint8_t>(256 * 512, 0xEE));
    fs::create_directories(root / "dev/disk/by-id");
    fs::create_symlink("../../sde", root / "dev/disk/by-id/usb-Acme_Vault");
    writeBytes(root / "srv/images/shared.img", std::vector<std::uint8_t>(4096, 0));
    writeBytes(root / "srv/images/other.img", std::vector<std::uint8_t>(4096, 0));
    fs::create_directories(root / "srv/again");
    fs::create_hard_link(root / "srv/images/shared.img", root / "srv/again/shared.img");
    auto addLoop = [&](const std::string& name, unsigned minor, const std::string& backing) {
        const fs::path folder = sys.addDisk({name, "virtual", 7, minor, 8});
        testenv::writeFile(folder / "loop/backing_file", backing + "\n");
        writeBytes(root / "dev" / name, std::vector<std::uint8_t>(4096, 0));
        return folder;
    };
    addLoop("loop8", 8, "/srv/images/shared.img");
    addLoop("loop9", 9, "/srv/again/shared.img");
    addLoop("loop10", 10, "/srv/images/other.img");
    const fs::path loop11 = addLoop("loop11", 11, "/srv/images/gone.img");
    testenv::writeFile(root / "proc/self/mountinfo",
                       "21 1 254:1 / / rw - ext4 /dev/elsewhere rw\n"
                       "40 21 7:9 / /mnt/shared rw - ext4 /dev/loop9 rw\n");
    auto nameOf = [](const std::string& linux) {
        const MediaSnapshot snap = MediaSnapshot::take();
        const BlockDevice* d = snap.byLinuxName(linux);
        EXPECT_NE(d, nullptr) << linux;
        return d ? snap.nameOf(*d) : DeviceName{};
    };
    std::string why;

    // The same image through two loop devices: writing one writes what the
    // other has mounted. A loop device over another file is nothing to it.
    EXPECT_EQ(planWipe(nameOf("loop8")).refusal, "/dev/loop8 is in use by /dev/loop9, which shows the same file");
    EXPECT_EQ(openDeviceNode(nameOf("loop8"), true, &why), -1);
    EXPECT_EQ(why, "the device is still mounted or in use");
    EXPECT_EQ(planWipe(nameOf("loop10")).refusal, "");

    // The drive itself reached through another node.
    EXPECT_EQ(planWipe(nameOf("sde")).refusal, "");
    struct Case {
        const char* what;
        std::string backing;
    };
    std::vector<Case> cases{{"a link to its node", "/dev/disk/by-id/usb-Acme_Vault"}};
    // A node of its own for the same device number, where this user may make one.
    if (::mknod((root / "srv/vault-node").c_str(), S_IFBLK | 0600, makedev(8, 64)) == 0)
        cases.push_back({"a node of its own", "/srv/vault-node"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::writeFile(loop11 / "loop/backing_file", c.backing + "\n");
        EXPECT_EQ(planWipe(nameOf("sde")).refusal, "/dev/sde is in use by /dev/loop11, which is built on it");
        why.clear();
        EXPECT_EQ(openDeviceNode(nameOf("sde"), true, &why), -1);
        EXPECT_EQ(why, "the device is still mounted or in use");
    }
    EXPECT_EQ(testenv::readFile(root / "dev/sde"), std::string(256 * 512, '\xEE'));
}

// A bind mount of a folder of the drive's file system is no volume of its
// own, even when the table lists it before the mount of the root: the row
// names the root's mount, and the wipe still unmounts both.
TEST(DriveDiscovery, ABindMountOfPartOfAVolumeIsNotItsVolume) {
    SysTree sys;
    const fs::path sdf = sys.addDisk({"sdf", "pci0000:00/ata5/host4/target4:0:0/4:0:0:0", 8, 80, 4096});
    sys.addPartition(sdf, "sdf1", 1, 8, 81, 2048);
    sys.udev(8, 81, "ID_PART_ENTRY_TYPE=0x83");
    testenv::writeFile(testenv::root() / "proc/self/mountinfo",
                       "21 1 254:1 / / rw - ext4 /dev/elsewhere rw\n"
                       "41 21 8:81 /photos /home/u/Pictures rw - ext4 /dev/sdf1 rw\n"
                       "42 21 8:81 / /media/u/Archive rw - ext4 /dev/sdf1 rw\n");
    for (const char* node : {"sdf", "sdf1"}) writeBytes(testenv::root() / "dev" / node, std::vector<std::uint8_t>(4096, 0));

    const DriveList list = initialDriveList();
    ASSERT_EQ(list.rowCount(), 2);
    const RecordPtr volume = list.recordForRow(1);
    ASSERT_TRUE(volume && volume->isVolume());
    EXPECT_EQ(volume->text(key::MountedPath), "/media/u/Archive");
    EXPECT_EQ(volume->text(key::VolumeName), "Archive");
    const auto name = std::find_if(list.names.begin(), list.names.end(),
                                   [](const DeviceName& n) { return n.linuxName == "sdf1"; });
    ASSERT_NE(name, list.names.end());
    EXPECT_EQ(planWipe(*name).mountedPaths, (std::vector<std::string>{"/media/u/Archive", "/home/u/Pictures"}));
}
