#include <gtest/gtest.h>

#include <filesystem>

#include "DriveFinder.h"
#include "FileSystemIdentity.h"
#include "FileSystemImages.h"
#include "Paths.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::VolumeRecord;

namespace {

void writeMountTable(const std::string& lines) { testenv::writeFile(platform::systemPath("/proc/self/mountinfo"), lines); }

const char* kTable =
    "21 1 0:20 / / rw,relatime - overlay overlay rw,lowerdir=/x\n"
    "22 21 0:21 / /proc rw - proc proc rw\n"
    "23 21 0:22 / /tmp rw shared:5 - tmpfs tmpfs rw\n"
    "24 21 8:1 / / rw,noatime master:1 - ext4 /dev/sda1 rw\n"
    "25 24 8:17 / /Volumes/Backup\\040Disk rw - ext4 /dev/sdb1 rw\n"
    "26 24 0:40 / /Volumes/Share rw - nfs4 server:/export rw\n"
    "27 24 0:41 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "garbage line\n";

}  // namespace

TEST(DriveFinder, MountTableDecodesAndSkipsPseudoFileSystems) {
    const auto entries = platform::parseMountInfo(kTable);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[4].mountPoint, "/Volumes/Backup Disk");
    EXPECT_EQ(entries[4].source, "/dev/sdb1");
    EXPECT_EQ(entries[4].fsType, "ext4");
    // The mount's own id, as statx tells it of an open file.
    EXPECT_EQ(entries[0].id, 21u);
    EXPECT_EQ(entries[4].id, 25u);
    writeMountTable(kTable);
    // The overlay's "/" is hidden by the disk mounted over it.
    EXPECT_EQ(platform::mountedVolumePaths(),
              (std::vector<std::string>{"/", "/Volumes/Backup Disk", "/Volumes/Share"}));
}

// A file system is one volume, under the mount of its root: a bind mount of a
// folder of it, or its root mounted a second time, shows the same size and
// free space and is no volume of its own. One seen only through a part of it
// is still listed, once.
TEST(DriveFinder, BindMountsOfAListedFileSystemAreNoVolumesOfTheirOwn) {
    const char* table =
        "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "22 21 8:1 /srv/share /mnt/bind rw - ext4 /dev/sda1 rw\n"
        "23 21 8:1 /home/u/My\\040Files /home/u/view rw - ext4 /dev/sda1 rw\n"
        "24 21 0:45 /data /Volumes/Part rw - xfs /dev/sdc1 rw\n"
        "25 21 0:45 /other /Volumes/Part2 rw - xfs /dev/sdc1 rw\n"
        "26 21 8:17 /sub /Volumes/Early rw - ext4 /dev/sdb1 rw\n"
        "27 21 8:17 / /Volumes/Backup rw - ext4 /dev/sdb1 rw\n"
        "28 21 8:17 / /Volumes/Again rw - ext4 /dev/sdb1 rw\n"
        "29 21 0:22 / /tmp rw - tmpfs tmpfs rw\n";
    const auto entries = platform::parseMountInfo(table);
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].root, "/");
    EXPECT_EQ(entries[2].root, "/home/u/My Files");

    std::vector<std::string> listed;
    for (const platform::MountEntry& e : platform::volumeMounts(entries)) listed.push_back(e.mountPoint);
    EXPECT_EQ(listed, (std::vector<std::string>{"/", "/Volumes/Part", "/Volumes/Backup", "/tmp"}));

    writeMountTable(table);
    EXPECT_EQ(platform::mountedVolumePaths(), (std::vector<std::string>{"/", "/Volumes/Part", "/Volumes/Backup"}));
}

TEST(DriveFinder, VolumeNamesComeFromLinksOrMountPoints) {
    writeMountTable(kTable);
    fs::create_directories(platform::systemPath("/Volumes/Backup Disk"));
    fs::create_directories(platform::systemPath("/Volumes/Share"));
    std::vector<VolumeRecord> volumes = {
        {"/", std::string("/Volumes/Macintosh HD"), {}, {}},
        {"/", {}, {}, {}},
        {"/Volumes/Backup Disk", {}, {}, {}},
        {"/Volumes/Share", {}, {}, {}},
        {"/Volumes/Missing", {}, {}, {}},
        {"/Volumes/Kept", {}, std::string("Given"), std::string("/dev/given")},
        {"/" + std::string(600, 'x'), {}, {}, {}},
    };
    testing::internal::CaptureStderr();
    platform::FindVolumeNames(volumes);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(volumes[0].volumeName, "Macintosh HD");
    EXPECT_EQ(volumes[0].volumePath, "/dev/sda1");
    EXPECT_EQ(volumes[1].volumeName, "");
    EXPECT_EQ(volumes[2].volumeName, "Backup Disk");
    EXPECT_EQ(volumes[2].volumePath, "/dev/sdb1");
    EXPECT_EQ(volumes[3].volumePath, "server:/export");
    // A volume that cannot be read keeps its name but gets no device.
    EXPECT_EQ(volumes[4].volumeName, "Missing");
    EXPECT_FALSE(volumes[4].volumePath);
    EXPECT_NE(errors.find("statfs failed"), std::string::npos);
    // Keys already there stay; an overlong path leaves its record alone.
    EXPECT_EQ(volumes[5].volumeName, "Given");
    EXPECT_EQ(volumes[5].volumePath, "/dev/given");
    EXPECT_FALSE(volumes[6].volumeName);

    const platform::PlistDict dict = volumes[0].toDictionary();
    EXPECT_EQ(dict.at(platform::volumekeys::kSymlinkName).toString(), "/Volumes/Macintosh HD");
    EXPECT_EQ(dict.at(platform::volumekeys::kVolumePath).toString(), "/dev/sda1");

    std::vector<VolumeRecord> none;
    platform::FindVolumeNames(none);
    EXPECT_TRUE(none.empty());
}

TEST(DriveFinder, WritableMediaWithTheirAncestors) {
    const fs::path block = platform::systemPath("/sys/block");
    const fs::path devices = platform::systemPath("/sys/devices");
    // sda: a disk on a deep USB chain with one partition; sr0: read-only.
    const fs::path chain = devices / "pci0000:00" / "0000:00:14.0" / "usb2" / "2-1" / "2-1:1.0" / "host6" / "target6" / "6:0:0:0";
    fs::create_directories(chain);
    testenv::writeFile(block / "sda" / "ro", "0\n");
    testenv::writeFile(block / "sda" / "size", "2048\n");
    testenv::writeFile(block / "sda" / "removable", "1\n");
    testenv::writeFile(block / "sda" / "queue" / "logical_block_size", "512\n");
    fs::create_directory_symlink(chain, block / "sda" / "device");
    testenv::writeFile(block / "sda" / "sda1" / "partition", "1\n");
    testenv::writeFile(block / "sda" / "sda1" / "ro", "0\n");
    testenv::writeFile(block / "sda" / "sda1" / "size", "1024\n");
    testenv::writeFile(block / "sr0" / "ro", "1\n");
    // The kernel's table of every block device links to their folders.
    const fs::path classBlock = platform::systemPath("/sys/class/block");
    fs::create_directories(classBlock);
    for (const char* name : {"sda", "sr0"}) fs::create_directory_symlink(block / name, classBlock / name);
    fs::create_directory_symlink(block / "sda" / "sda1", classBlock / "sda1");

    std::vector<platform::MediaRecord> media;
    EXPECT_EQ(platform::FindMediaMain(media), 0);
    ASSERT_EQ(media.size(), 2u);
    const platform::MediaRecord& disk = media[0];
    ASSERT_EQ(disk.size(), 5u);  // the medium and four ancestors, no more
    EXPECT_EQ(disk[0].at("BSD Name").toString(), "sda");
    EXPECT_EQ(disk[0].at("Size").toInt(), 2048 * 512);
    EXPECT_TRUE(disk[0].at("Removable").toBool());
    EXPECT_TRUE(disk[0].at("Whole").toBool());
    EXPECT_EQ(disk[0].at("Preferred Block Size").toInt(), 512);
    EXPECT_EQ(disk[1].at("IORegistryEntryName").toString(), "6:0:0:0");
    EXPECT_EQ(disk[1].at("Physical Interconnect").toString(), "USB");
    const platform::MediaRecord& partition = media[1];
    EXPECT_EQ(partition[0].at("BSD Name").toString(), "sda1");
    EXPECT_FALSE(partition[0].at("Whole").toBool());
    EXPECT_EQ(partition[1].at("BSD Name").toString(), "sda");
    EXPECT_EQ(partition.size(), 5u);

    // No block table: nothing listed.
    fs::remove_all(block);
    fs::remove_all(classBlock);
    testing::internal::CaptureStdout();
    std::vector<platform::MediaRecord> none;
    EXPECT_EQ(platform::FindMediaMain(none), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("IOServiceGetMatchingServices returned 0x"),
              std::string::npos);
    EXPECT_TRUE(none.empty());
}

// Without udev's names the label and the type are read from the device
// itself, as blkid reads them: here from images in place of the nodes.
TEST(FileSystemIdentity, LabelAndTypeAreReadFromTheDeviceItself) {
    const struct {
        const char* node;
        const char* mkfs;
        std::vector<std::string> options;
        std::uintmax_t bytes;
        std::optional<std::string> label;
        const char* type;
    } cases[] = {
        {"sdb1", "mkfs.ext4", {"-q", "-F", "-L", "Holiday Pics2026"}, 8u << 20, "Holiday Pics2026", "ext4"},
        {"sdc1", "mkfs.ext4", {"-q", "-F"}, 8u << 20, std::nullopt, "ext4"},
        {"sdd1", "mkfs.vfat", {"-F", "16", "-s", "1", "-n", "HOLIDAY 26"}, 8u << 20, "HOLIDAY 26", "vfat"},
        // FAT32 wants 65,525 clusters at least.
        {"sde1", "mkfs.vfat", {"-F", "32", "-s", "1", "-n", "STICK"}, 40u << 20, "STICK", "vfat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const std::string device = std::string("/dev/") + c.node;
        if (const auto cannot = testenv::makeFileSystemImage(platform::systemPath(device), c.mkfs, c.options, c.bytes))
            GTEST_SKIP() << *cannot;
        const platform::FileSystemIdentity id = platform::readFileSystemIdentity(device);
        EXPECT_EQ(id.label, c.label);
        EXPECT_EQ(id.type, std::optional<std::string>(c.type));
        EXPECT_EQ(platform::fileSystemLabel(device), c.label);
    }
    // A node holding no file system names nothing.
    testenv::writeFile(platform::systemPath("/dev/sdf1"), std::string(65536, '\0'));
    EXPECT_EQ(platform::readFileSystemIdentity("/dev/sdf1").type, std::nullopt);
    // udev's name comes first where udev has one.
    fs::create_directories(platform::systemPath("/dev/disk/by-label"));
    fs::create_symlink("../../sdb1", platform::systemPath("/dev/disk/by-label/From\\x20udev"));
    EXPECT_EQ(platform::fileSystemLabel("/dev/sdb1"), "From udev");
}

// A volume goes by its file system's label, else by the last component of
// where it is mounted, in every program that names one.
TEST(DriveFinder, AVolumeIsNamedByItsLabelElseByItsMountPoint) {
    const fs::path dev = platform::systemPath("/dev");
    testenv::writeFile(dev / "sdb1", "");
    fs::create_directories(dev / "disk/by-label");
    fs::create_symlink("../../sdb1", dev / "disk/by-label/Backup\\x20Disk");
    EXPECT_EQ(platform::volumeName("/media/u/sdb1", "/dev/sdb1"), "Backup Disk");
    EXPECT_EQ(platform::volumeName("/media/u/USB STICK/", "/dev/sdc1"), "USB STICK");
    EXPECT_EQ(platform::volumeName("/home/u/.Trash", "tmpfs"), ".Trash");
    EXPECT_EQ(platform::volumeName("/", "/dev/sda1"), "/");
}

TEST(DriveFinder, FileSystemLabelsComeFromTheByLabelLinks) {
    const fs::path dev = platform::systemPath("/dev");
    for (const char* node : {"sdb1", "sdc1", "sdd1"}) testenv::writeFile(dev / node, "");
    fs::create_directories(dev / "disk/by-label");
    fs::create_symlink("../../sdb1", dev / "disk/by-label/Backup\\x20Disk");
    fs::create_symlink("../../sdc1", dev / "disk/by-label/DATA");
    EXPECT_EQ(platform::fileSystemLabel("/dev/sdb1"), "Backup Disk");
    EXPECT_EQ(platform::fileSystemLabel("/dev/sdc1"), "DATA");
    // No label, no such node, or no device at all.
    EXPECT_EQ(platform::fileSystemLabel("/dev/sdd1"), std::nullopt);
    EXPECT_EQ(platform::fileSystemLabel("/dev/sde1"), std::nullopt);
    EXPECT_EQ(platform::fileSystemLabel("tmpfs"), std::nullopt);
    EXPECT_EQ(platform::fileSystemLabel("server:/export"), std::nullopt);
}
