// The volume list read from a fixture mount table under the test's root, and
// the erase method buttons and remote method order.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EraseMethods.h"
#include "ErasePatterns.h"
#include "Process.h"
#include "FileSystemImages.h"
#include "TestEnvironment.h"
#include "VolumeList.h"

namespace fs = std::filesystem;
using namespace tindrel;

// Checks how MountInfoVolumes turns a mountinfo table written under testenv::root() into a volume
// list, and how the erase method buttons and remote algorithm tags map to methods. Each volume
// test writes the table and creates the folders of the mounts it uses, then reads mountedVolumes()
// or volumeAt() and compares names, paths, types and flags in table order. The method tests check
// the button table against fillBuffer, and check the leading-integer parsing that buttonForAlgoTag
// relies on to turn a one-based tag into a zero-based button.
TEST(TindrelVolumes, MountTableListsDataVolumesOnly) {
    const fs::path root = testenv::root();
    // Each row has the mountinfo fields, then a lone "-" before the file system type, source and
    // super options; "\040" is the table's octal escape for a blank, so the third row's mount
    // point is "Volumes/My Disk".
    testenv::writeFile(root / "proc/self/mountinfo",
                       "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "23 22 0:5 / /proc rw,nosuid - proc proc rw\n"
                       "24 22 8:17 / /Volumes/My\\040Disk rw,relatime shared:5 master:2 - vfat /dev/sdb1 ro\n"
                       "25 22 0:40 / /Volumes/Share rw - cifs //server/share rw\n"
                       "26 22 8:1 /etc/hostname /etc/hostname rw - ext4 /dev/sda1 rw\n"
                       "27 22 8:33 / /Volumes/Gone rw - ext4 /dev/sdc1 rw\n"
                       "this line is not a mount\n"
                       "28 22 0:41 / /run rw - tmpfs tmpfs rw\n"
                       "29 22 8:49 / /Volumes/Archive ro,relatime - xfs /dev/sdd1 rw\n"
                       "30 22 0:42 / /Volumes/Auto rw - autofs systemd-1 rw\n");
    // Share, Auto and run get real folders and are still left out, so their absence rests on their
    // rows and not on a missing folder; Gone and /proc get no folder.
    for (const char* folder : {"Volumes/My Disk", "Volumes/Share", "Volumes/Archive", "Volumes/Auto", "run"})
        fs::create_directories(root / folder);
    // The /etc/hostname row mounts a file from inside sda1 rather than the file system's root, and
    // stays out even though the file exists.
    testenv::writeFile(root / "etc/hostname", "host");

    const std::vector<MountedVolume> volumes = MountInfoVolumes().mountedVolumes();
    // Three rows survive, in table order: "/", My Disk and Archive.
    ASSERT_EQ(volumes.size(), 3u);
    const struct {
        const char* name;
        fs::path path;
        const char* type;
        bool readOnly;
    } expected[] = {{"/", root, "ext4", false},
                    {"My Disk", root / "Volumes/My Disk", "vfat", true},
                    {"Archive", root / "Volumes/Archive", "xfs", true}};
    for (size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(volumes[i].name, expected[i].name);
        // Both sides are normalised so a trailing separator or "." in either path cannot fail an
        // otherwise equal match.
        EXPECT_EQ(fs::path(volumes[i].mountPath).lexically_normal(), expected[i].path.lexically_normal());
        EXPECT_EQ(volumes[i].fileSystem, expected[i].type);
        // My Disk has rw mount options but ro super options, and Archive the reverse; both are
        // read-only, so ro on either side marks the volume.
        EXPECT_EQ(volumes[i].readOnly, expected[i].readOnly);
        // Size figures come from the real scratch folders, so only their bounds are checked.
        EXPECT_GT(volumes[i].blockSize, 0u);
        EXPECT_GT(volumes[i].totalBytes, 0u);
        EXPECT_LE(volumes[i].freeBytes, volumes[i].totalBytes);
    }
    // volumeAt finds a listed volume by mount path, and finds nothing for a row that was dropped.
    EXPECT_TRUE(MountInfoVolumes().volumeAt(volumes[1].mountPath).has_value());
    EXPECT_FALSE(MountInfoVolumes().volumeAt(root / "Volumes/Gone").has_value());
}

TEST(TindrelVolumes, ALabelledFileSystemIsShownByItsLabelAndTheRootIsTheStartUpVolume) {
    const fs::path root = testenv::root();
    testenv::writeFile(root / "proc/self/mountinfo",
                       "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "24 22 8:17 / /media/u/sdb1-mount rw - vfat /dev/sdb1 rw\n"
                       "25 22 8:33 / /media/u/Plain rw - ext4 /dev/sdc1 rw\n");
    fs::create_directories(root / "media/u/sdb1-mount");
    fs::create_directories(root / "media/u/Plain");
    // The device nodes exist as plain files so the by-label link resolves to dev/sdb1.
    for (const char* node : {"sda1", "sdb1", "sdc1"}) testenv::writeFile(root / "dev" / node, "");
    fs::create_directories(root / "dev/disk/by-label");
    // udev writes a blank of the label as \x20.
    fs::create_symlink("../../sdb1", root / "dev/disk/by-label/My\\x20Stick");
    const std::vector<MountedVolume> volumes = MountInfoVolumes().mountedVolumes();
    ASSERT_EQ(volumes.size(), 3u);
    // The root mount is named "/" and is the only startup volume; Plain has no label and takes its
    // mount folder's last component.
    EXPECT_EQ(volumes[0].name, "/");
    EXPECT_TRUE(volumes[0].startupVolume);
    EXPECT_EQ(volumes[1].name, "My Stick");
    EXPECT_FALSE(volumes[1].startupVolume);
    EXPECT_EQ(volumes[2].name, "Plain");
}

// Without udev's list of labels, a volume is still named by its label, read
// from the device as blkid reads it (here an image in place of the node).
TEST(TindrelVolumes, WithoutUdevTheLabelIsReadFromTheDevice) {
    const fs::path root = testenv::root();
    testenv::writeFile(root / "proc/self/mountinfo", "24 1 8:17 / /media/u/A rw - ext4 /dev/sdb1 rw\n");
    fs::create_directories(root / "media/u/A");
    // makeFileSystemImage returns a reason when the image cannot be made, and the test is skipped
    // with it.
    if (const auto cannot = testenv::makeFileSystemImage(root / "dev/sdb1", "mkfs.ext4", {"-q", "-F", "-L", "Holiday Pics2026"}))
        GTEST_SKIP() << *cannot;
    const std::vector<MountedVolume> volumes = MountInfoVolumes().mountedVolumes();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].name, "Holiday Pics2026");
}

// A bind view of a folder on "/" shows the system disk's size and free space:
// filling it would fill "/". Only the mount of a file system's root is listed.
TEST(TindrelVolumes, ABindMountOfAListedFileSystemIsNotListedAgain) {
    const fs::path root = testenv::root();
    testenv::writeFile(root / "proc/self/mountinfo",
                       "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "23 22 8:1 /srv/data /mnt/view rw - ext4 /dev/sda1 rw\n"
                       "24 22 8:17 / /Volumes/Disk rw - ext4 /dev/sdb1 rw\n"
                       "25 22 8:17 / /Volumes/Disk-again rw - ext4 /dev/sdb1 rw\n");
    for (const char* folder : {"mnt/view", "Volumes/Disk", "Volumes/Disk-again"}) fs::create_directories(root / folder);
    std::vector<std::string> names;
    for (const MountedVolume& v : MountInfoVolumes().mountedVolumes()) names.push_back(v.name);
    // Row 23 mounts /srv/data of sda1 rather than its root and is dropped; rows 24 and 25 share
    // device 8:17, and only the first, Disk, is kept.
    EXPECT_EQ(names, (std::vector<std::string>{"/", "Disk"}));
    EXPECT_FALSE(MountInfoVolumes().volumeAt(root / "mnt/view").has_value());
}

// With no mountinfo under the root, the list is empty rather than an error.
TEST(TindrelVolumes, NoMountTableListsNothing) { EXPECT_TRUE(MountInfoVolumes().mountedVolumes().empty()); }

TEST(TindrelVolumes, NamesOfMountPoints) {
    // A name is the last non-empty component of the path, so a trailing slash is ignored; "/"
    // alone stays "/".
    EXPECT_EQ(volumeNameForMountPoint("/"), "/");
    EXPECT_EQ(volumeNameForMountPoint("/media/user/USB STICK"), "USB STICK");
    EXPECT_EQ(volumeNameForMountPoint("/mnt/data/"), "data");
}

TEST(TindrelMethods, ButtonsGiveTheirMethodAndPassesAndEveryPassHasAPattern) {
    const auto& buttons = eraseMethodButtons();
    // Pass counts indexed by button, which also equals the method number.
    const int passes[] = {1, 1, 3, 1, 7, 7, 7, 35, 38};
    engine::PatternBuffers buffers;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i].method, i);
        EXPECT_EQ(buttons[i].passes, passes[i]);
        // A 32768-byte pattern is requested for each pass index below the button's count; a null
        // buffer would mean a pass the engine cannot fill.
        for (int p = 0; p < buttons[i].passes; ++p)
            EXPECT_NE(engine::fillBuffer(buffers, nullptr, 32768, buttons[i].method, p), nullptr);
    }
    EXPECT_STREQ(buttons[0].title, "Fast Zero Write (Wipes data with 0's (Zero))");
    // Every button reads differently: none is listed twice.
    std::set<std::string> titles;
    for (const auto& b : buttons) titles.insert(b.title);
    EXPECT_EQ(titles.size(), buttons.size());
    // EXPECT_STREQ compares byte for byte, so the trailing blanks and double spaces in these
    // titles are part of what is checked.
    EXPECT_STREQ(buttons[6].title, "DOD 5200.28.M (US Dept. of Defence Standard) ");
    EXPECT_STREQ(buttons[4].title, "N.A.T.O. (North Atlantic Treaty Organization  Standard)");
    EXPECT_STREQ(buttons[5].title, "V.S.I.T.R.  (German Standard) ");
}

TEST(TindrelMethods, RemoteOrderValues) {
    const struct {
        std::optional<std::string> tag;
        std::optional<int> button;
    } cases[] = {
        {"1", 0},         {"4", 3},   {"9", 8},       {" 5", 4},  {"3abc", 2}, {"+2", 1},
        {std::nullopt, {}}, {"0", {}}, {"10", {}},     {"-1", {}}, {"abc", {}}, {"", {}},
        {"99999999999999999999", {}}, {"٣", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag.value_or("<none>"));
        EXPECT_EQ(buttonForAlgoTag(c.tag), c.button);
    }
    // The parse skips leading blanks, takes a sign, stops at the first non-digit, and holds
    // overflow at the int limits instead of wrapping.
    EXPECT_EQ(leadingIntegerValue("  -42x"), -42);
    EXPECT_EQ(leadingIntegerValue("99999999999999999999"), INT_MAX);
    EXPECT_EQ(leadingIntegerValue("-99999999999999999999"), INT_MIN);
}
