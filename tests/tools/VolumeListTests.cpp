/*
 * Tests how local volumes are found, ordered and named for the disk space selector. Each test
 * writes its system as fixture files under the test root: a mount table through writeMounts or by
 * hand, "/Volumes" links, device files and label links. It then checks listVolumesForSelector,
 * volumeList, chosenVolumeIndex and plainVolumeName against those files. The selector test builds
 * a full Harness with a DiskSpaceRig, and each getDriveSpace call refills the combo box from
 * whatever mount table is on disk at that moment.
 */
#include <gtest/gtest.h>

#include <QComboBox>

#include "Child.h"
#include "DiskSpaceRig.h"
#include "Drawing.h"
#include "FileSystemImages.h"
#include "ToolsTestSupport.h"
#include "VolumeList.h"

using namespace ostrelle;
namespace fs = std::filesystem;

namespace {

// Links a "/Volumes" name to a mount point under the test root. The parent folder is made first
// because create_directory_symlink fails without it. Linking the same name twice in one test
// throws.
void linkVolume(const std::string& name, const std::string& destination) {
    fs::create_directories(platform::systemPath("/Volumes"));
    fs::create_directory_symlink(destination, platform::systemPath("/Volumes/" + name));
}

// Gives the listed names in list order, so one vector comparison checks both the naming and the
// ordering.
std::vector<std::string> volumeNames(const VolumeList& volumes) {
    std::vector<std::string> out;
    for (const Volume& volume : volumes) out.push_back(volume.name());
    return out;
}

}  // namespace

// The share's device "server:/export" is not under /dev/, so only the four local mounts are
// expected back.
TEST(VolumeList, StartupVolumeFirstThenDeviceOrderLocalOnly) {
    toolstest::writeMounts({{"/Volumes/Disk Two", "/dev/disk2s1"},
                            {"/Volumes/Share", "server:/export"},
                            {"/", "/dev/disk1s1"},
                            {"/Volumes/Disk Ten", "/dev/DISK10s1"},
                            {"/Volumes/Image", "/dev/disk3s1"}});
    // Only "/" gets a link, so it is named by the link. The other volumes take the last part of
    // their mount folder.
    linkVolume("Macintosh HD", "/");
    const VolumeList volumes = listVolumesForSelector();
    // Device paths sort as text, whatever their case: disk10 before disk2.
    EXPECT_EQ(volumeNames(volumes), (std::vector<std::string>{"Macintosh HD", "Disk Ten", "Disk Two", "Image"}));
    EXPECT_EQ(volumes[0].record.symlinkName, "/Volumes/Macintosh HD");
    for (const Volume& volume : volumes) {
        // rfind with position 0 tests for a prefix, so every volume kept must have its device path
        // under /dev/.
        EXPECT_EQ(volume.record.volumePath->rfind("/dev/", 0), 0u);
        EXPECT_GT(volume.totalBytes, 0u);
        EXPECT_LE(volume.usedBytes, volume.totalBytes);
    }
}

TEST(VolumeList, TheSelectorKeepsANamedSelectionButNotTheFirst) {
    toolstest::writeMounts({{"/", "/dev/disk1s1"}, {"/Volumes/Backup", "/dev/disk2s1"}, {"/Volumes/Photos", "/dev/disk3s1"}});
    toolstest::Harness h;
    toolstest::DiskSpaceRig rig(*h.tools->spacePanel(), h.dialogs);
    QComboBox* selector = testenv::child<QComboBox>(rig.panelView(), "popupButtonSpaceVolumesSelector");
    ASSERT_NE(selector, nullptr);
    // The user's choice in the selector.
    const auto choose = [selector](int index) {
        selector->setCurrentIndex(index);
        emit selector->activated(index);
    };
    // Starting at x 10 and width 50 shows that the fill resizes the selector's width but keeps its
    // position.
    selector->setGeometry(10, 10, 50, 22);
    h.tools->getDriveSpace();
    ASSERT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->itemText(1), "Backup");
    // Exactly 40 points wider than the widest title.
    int widest = 0;
    for (const char* title : {kStartupDiskName, "Backup", "Photos"})
        widest = std::max(widest, int(controls::textWidth(title, controls::systemFont(13))));
    EXPECT_EQ(selector->width(), widest + 40);
    EXPECT_EQ(selector->x(), 10);

    choose(2);
    // The refill re-finds "Photos" by name, so the choice survives even though the list is
    // rebuilt.
    h.tools->getDriveSpace();
    EXPECT_EQ(selector->currentText(), "Photos");
    // A volume that is gone leaves the first one selected.
    toolstest::writeMounts({{"/", "/dev/disk1s1"}, {"/Volumes/Backup", "/dev/disk2s1"}});
    h.tools->getDriveSpace();
    EXPECT_EQ(selector->currentIndex(), 0);
    // The first item is never remembered; the disk space figure follows the start-up volume.
    h.tools->populateWarnings();
    choose(1);
    h.tools->driveUtil();
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_EQ(h.tools->arrayWarnings[1].count, h.tools->arrayVolumes[0].totalBytes);
}

TEST(VolumeList, TwoVolumesOfOneNameTheLaterIsChosen) {
    VolumeList volumes(3);
    volumes[0].record.volumeName = "A";
    volumes[1].record.volumeName = "Same";
    volumes[2].record.volumeName = "Same";
    // Both volumes 1 and 2 are named "Same" and 2 comes back, so the last match wins. An unknown
    // name and no name both give index 0.
    EXPECT_EQ(chosenVolumeIndex(volumes, std::string("Same")), 2);
    EXPECT_EQ(chosenVolumeIndex(volumes, std::string("Other")), 0);
    EXPECT_EQ(chosenVolumeIndex(volumes, std::nullopt), 0);
}

// A volume with a label is listed by it, read from the device as the other
// programs read it, not by the folder it is mounted on.
TEST(VolumeList, ALabelledVolumeIsListedByItsLabel) {
    // The table is written by hand so the devices are sdb1 and sdc1 rather than the names
    // writeMounts would give.
    testenv::writeFile(testenv::root() / "proc/self/mountinfo",
                       "24 1 8:17 / /media/u/A rw - ext4 /dev/sdb1 rw\n"
                       "25 1 8:33 / /media/u/Plain rw - ext4 /dev/sdc1 rw\n");
    fs::create_directories(testenv::root() / "media/u/A");
    fs::create_directories(testenv::root() / "media/u/Plain");
    // An empty device file has no file system to read a label from, so "Plain" keeps its folder
    // name.
    testenv::writeFile(platform::systemPath("/dev/sdc1"), "");
    // The device file is formatted as ext4 with the label. When that cannot be done, the returned
    // reason skips the test instead of failing it.
    if (const auto cannot = testenv::makeFileSystemImage(platform::systemPath("/dev/sdb1"), "mkfs.ext4",
                                                         {"-q", "-F", "-L", "Holiday Pics2026"}))
        GTEST_SKIP() << *cannot;
    std::vector<std::string> names;
    for (const Volume& v : volumeList()) names.push_back(v.name());
    EXPECT_EQ(names, (std::vector<std::string>{"Holiday Pics2026", "Plain"}));
}

// A volume its path leaves unnamed (the start-up volume without a "/Volumes"
// link) is never shown with an empty name.
TEST(VolumeList, AnUnnamedVolumeTakesItsLabelElseAPlainName) {
    fs::create_directories(platform::systemPath("/dev/disk/by-label"));
    testenv::writeFile(platform::systemPath("/dev/sda2"), "");
    // The link name escapes the space as \x20, the way /dev/disk/by-label names do. The relative
    // target resolves to the sda2 file made above, and the name is expected unescaped as "Work
    // Disk".
    fs::create_symlink("../../sda2", platform::systemPath("/dev/disk/by-label/Work\\x20Disk"));
    const struct {
        const char* mounted;
        const char* device;
        const char* name;
    } cases[] = {
        {"/", "/dev/sda2", "Work Disk"},
        {"/", "/dev/sda1", kStartupDiskName},
        {"/srv/data/", "/dev/sdb1", "/srv/data/"},
    };
    // sda2 has a label, so it gives "Work Disk". sda1 has none, so "/" falls back to
    // kStartupDiskName. Any other unlabelled mount is named by its path as given, trailing slash
    // and all.
    for (const auto& c : cases) EXPECT_EQ(plainVolumeName(c.mounted, c.device), c.name) << c.mounted << " " << c.device;

    toolstest::writeMounts({{"/", "/dev/sda1"}, {"/Volumes/Backup", "/dev/sdb1"}});
    EXPECT_EQ(volumeNames(listVolumesForSelector()), (std::vector<std::string>{kStartupDiskName, "Backup"}));
}
