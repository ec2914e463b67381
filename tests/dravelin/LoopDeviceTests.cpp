// A wipe through a real block device: a loop device over an image file in the
// test's own folder. Needs root and runs only when DRAVELIN_LOOP_DEVICE_TEST=1
// (never in CI). The loop device is detached again whatever the outcome, and
// the only node opened is one made under the test's root for that loop device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "DriveDiscovery.h"
#include "ForcedUnmount.h"
#include "LogicalDriveCell.h"
#include "MediaFinder.h"
#include "MountTable.h"
#include "Process.h"
#include "RawOverwrite.h"
#include "TestEnvironment.h"
#include "ZeroWipe.h"

using namespace dravelin;
namespace fs = std::filesystem;

namespace {

bool enabled() {
    const char* flag = std::getenv("DRAVELIN_LOOP_DEVICE_TEST");
    return flag && std::string(flag) == "1" && geteuid() == 0;
}

struct LoopDevice {
    std::string node;  // "/dev/loop7"
    explicit LoopDevice(const fs::path& image) {
        const auto r = platform::runProcess({"losetup", "--find", "--show", image.string()});
        if (r.started && r.exitStatus == 0) {
            node = r.standardOutput;
            while (!node.empty() && (node.back() == '\n' || node.back() == '\r')) node.pop_back();
        }
    }
    // A detach is put off by the kernel while anything (a prober started by
    // the attach) still holds the device open: wait until /sys no longer
    // shows a backing file, so the next check does not see this device.
    ~LoopDevice() {
        if (node.empty()) return;
        platform::runProcess({"losetup", "--detach", node});
        const fs::path backing = fs::path("/sys/class/block") / fs::path(node).filename() / "loop/backing_file";
        for (int i = 0; i < 3000 && fs::exists(backing); ++i) ::usleep(10 * 1000);
    }
};

}  // namespace

TEST(LoopDevice, AWipeOverwritesTheWholeDeviceAndAMountedOneIsRefused) {
    if (!enabled()) GTEST_SKIP() << "set DRAVELIN_LOOP_DEVICE_TEST=1 and run as root";
    const fs::path image = testenv::scratch() / "disk.img";
    constexpr std::uint64_t kSize = 1024 * 1024 + 4096;
    {
        std::ofstream out(image, std::ios::binary);
        const std::string block(4096, '\xEE');
        for (std::uint64_t done = 0; done < kSize; done += block.size()) out.write(block.data(), block.size());
    }
    LoopDevice loop(image);
    ASSERT_FALSE(loop.node.empty()) << "losetup failed";
    struct stat st {};
    ASSERT_EQ(::stat(loop.node.c_str(), &st), 0);
    ASSERT_TRUE(S_ISBLK(st.st_mode));
    const std::string name = fs::path(loop.node).filename().string();

    // The fixture machine: this loop device only, "/" on another device.
    const fs::path root = testenv::root();
    const fs::path folder = root / "sys/devices/virtual/block" / name;
    testenv::writeFile(folder / "dev", std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "\n");
    testenv::writeFile(folder / "size", std::to_string(kSize / 512) + "\n");
    testenv::writeFile(folder / "ro", "0\n");
    testenv::writeFile(folder / "queue/logical_block_size", "512\n");
    // The kernel's sequence number of the medium now attached, as /sys has it.
    std::string diskSeq;
    std::ifstream("/sys/class/block/" + name + "/diskseq") >> diskSeq;
    if (!diskSeq.empty()) testenv::writeFile(folder / "diskseq", diskSeq + "\n");
    fs::create_directories(root / "sys/class/block");
    fs::create_directory_symlink(fs::relative(folder, root / "sys/class/block"), root / "sys/class/block" / name);
    testenv::writeFile(root / "proc/self/mountinfo", "21 1 254:99 / / rw - ext4 /dev/elsewhere rw\n");
    fs::create_directories(root / "dev");
    ASSERT_EQ(::mknod((root / "dev" / name).c_str(), S_IFBLK | 0600, st.st_rdev), 0);

    const DriveList list = initialDriveList();
    ASSERT_EQ(list.driveDictArray.size(), 1u);
    const RecordPtr drive = list.driveDictArray[0];
    EXPECT_EQ(drive->number(key::Size), kSize);
    const DeviceName* device = list.nameForPath(drive->text(key::Path));
    ASSERT_NE(device, nullptr);

    // Held exclusively by the wipe: a second exclusive open is refused.
    RawDeviceFile first(*device);
    ASSERT_TRUE(first.open()) << first.refusal();
    EXPECT_LT(openDeviceNode(*device, true), 0);
    first.close();

    const std::vector<WipeLogEntry> log = dravelintest::zeroWipe(*drive, *device);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].error, "Process completed @ sector");
    EXPECT_EQ(log[0].sector, (kSize - 4096) / 512);
    const std::string bytes = testenv::readFile(image);
    ASSERT_EQ(bytes.size(), kSize);
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);

    // Another image of the same size attached at the same loop device: the
    // node and its number stay, the medium does not, and it is not written.
    if (!diskSeq.empty()) {
        const fs::path other = testenv::scratch() / "other.img";
        {
            std::ofstream out(other, std::ios::binary);
            const std::string block(4096, '\x77');
            for (std::uint64_t done = 0; done < kSize; done += block.size()) out.write(block.data(), block.size());
        }
        platform::runProcess({"losetup", "--detach", loop.node});
        const auto again = platform::runProcess({"losetup", loop.node, other.string()});
        ASSERT_EQ(again.exitStatus, 0) << again.standardError;
        std::string why;
        EXPECT_LT(openDeviceNode(*device, true, &why), 0);
        EXPECT_EQ(why, "another medium is in the device now than when the list was made");
        EXPECT_EQ(testenv::readFile(other), std::string(kSize, '\x77'));
    }

    // Once the mount table shows it mounted, it is never opened for writing.
    testenv::writeFile(root / "proc/self/mountinfo",
                       "21 1 254:99 / / rw - ext4 /dev/elsewhere rw\n30 21 " + std::to_string(major(st.st_rdev)) + ":" +
                           std::to_string(minor(st.st_rdev)) + " / /mnt/x rw - vfat /dev/" + name + " rw\n");
    EXPECT_LT(openDeviceNode(*device, true), 0);
}

// Discovery on this machine itself (no fixture root): an image attached as a
// loop device is offered, and nothing guarded is. Runs as root where loop
// devices exist; only /sys and /proc are read, no device is opened. The
// loop device is detached again whatever the outcome.
TEST(LoopDevice, DiscoveryOfThisMachineOffersAnAttachedImageAndNothingGuarded) {
    if (geteuid() != 0 || !fs::exists("/dev/loop-control")) GTEST_SKIP() << "needs root and loop devices";
    const fs::path image = testenv::scratch() / "machine.img";
    constexpr std::uint64_t kSize = 2 * 1024 * 1024;
    {
        std::ofstream out(image, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kSize - 1));
        out.put('\0');
    }
    LoopDevice loop(image);
    if (loop.node.empty()) GTEST_SKIP() << "losetup cannot attach here";
    const std::string name = fs::path(loop.node).filename().string();
    unsetenv("OSTRELLE_SYSTEM_ROOT");

    const MediaSnapshot snap = MediaSnapshot::take();
    ASSERT_TRUE(snap.mountTableRead());
    const BlockDevice* attached = snap.byLinuxName(name);
    ASSERT_NE(attached, nullptr) << name;
    EXPECT_EQ(attached->size, kSize);
    bool offered = false;
    for (const auto& chain : snap.findMediaMain()) {
        const BlockDevice* d = snap.byBsdName(chain.front().at(key::BSDName).toString());
        ASSERT_NE(d, nullptr);
        offered = offered || d == attached;
        EXPECT_FALSE(snap.isGuarded(*d)) << d->linuxName;
    }
    EXPECT_TRUE(offered) << name << " is not offered";
    // The disk that holds "/" is guarded whenever it is a block device here.
    for (const MountEntry& m : snap.mounts()) {
        const BlockDevice* system = m.mountPoint == "/" ? snap.byDevice(m.device) : nullptr;
        if (system) {
            EXPECT_TRUE(snap.isGuarded(*system)) << system->linuxName;
        }
    }
    // Dravelin's drive list offers it as a drive (file-system reads refused,
    // so that no other device of this machine is opened).
    DiscoveryInputs in;
    in.responseDriveFinder = snap.findMediaMain();
    in.finalArrayForVolumes = snap.volumeList();
    in.names = snap.deviceNames();
    in.reader = [](const std::string&, std::uint64_t, std::size_t, std::uint8_t*, std::size_t*) { return false; };
    const DriveList list = buildDriveList(in);
    const bool listed = std::any_of(list.driveDictArray.begin(), list.driveDictArray.end(), [&](const RecordPtr& r) {
        const DeviceName* n = list.nameForPath(r->text(key::Path));
        return n && n->linuxName == name;
    });
    EXPECT_TRUE(listed) << name;
}

namespace {

// An image of `size` bytes in the test's folder.
fs::path makeImage(const std::string& name, std::uint64_t size) {
    const fs::path image = testenv::scratch() / name;
    std::ofstream out(image, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('\0');
    return image;
}

// Dravelin's list of this machine, reading no device but `ours` (the loop
// devices the test attached), so that no other disk of the machine is opened.
DriveList listOfThisMachine(const std::vector<std::string>& ours) {
    const MediaSnapshot snap = MediaSnapshot::take();
    DiscoveryInputs in;
    in.responseDriveFinder = snap.findMediaMain();
    in.finalArrayForVolumes = snap.volumeList();
    in.names = snap.deviceNames();
    in.fileSystemType = [snap](const std::string& mountPoint) { return snap.fileSystemTypeAt(mountPoint); };
    const std::vector<DeviceName> names = in.names;
    in.reader = [names, ours](const std::string& rawPath, std::uint64_t offset, std::size_t length, std::uint8_t* buffer,
                              std::size_t* got) {
        const auto n = std::find_if(names.begin(), names.end(),
                                    [&](const DeviceName& d) { return d.bsdName == bsdNameOfRawPath(rawPath); });
        if (n == names.end() || std::find(ours.begin(), ours.end(), n->linuxName) == ours.end()) return false;
        return readDeviceNode(names, rawPath, offset, length, buffer, got);
    };
    return buildDriveList(in);
}

RecordPtr driveOf(const DriveList& list, const std::string& linuxName) {
    for (const RecordPtr& r : list.driveDictArray) {
        const DeviceName* n = list.nameForPath(r->text(key::Path));
        if (n && n->linuxName == linuxName) return r;
    }
    return nullptr;
}

bool loopDevicesHere() { return geteuid() == 0 && fs::exists("/dev/loop-control"); }

}  // namespace

// Two images of one size attached as loop devices: their rows differ by the
// file each shows and by their nodes.
TEST(LoopDevice, LoopDevicesOfOneSizeAreNamedByTheirFilesAndNodes) {
    if (!loopDevicesHere()) GTEST_SKIP() << "needs root and loop devices";
    constexpr std::uint64_t kSize = 2 * 1024 * 1024;
    const fs::path imageA = makeImage("first.img", kSize), imageB = makeImage("second.img", kSize);
    LoopDevice a(imageA), b(imageB);
    if (a.node.empty() || b.node.empty()) GTEST_SKIP() << "losetup cannot attach here";
    unsetenv("OSTRELLE_SYSTEM_ROOT");
    const std::string nameA = fs::path(a.node).filename().string(), nameB = fs::path(b.node).filename().string();
    const DriveList list = listOfThisMachine({nameA, nameB});
    const RecordPtr rowA = driveOf(list, nameA), rowB = driveOf(list, nameB);
    ASSERT_TRUE(rowA && rowB);
    EXPECT_EQ(LogicalDriveCell::titleText(*rowA).toStdString(), imageA.string());
    EXPECT_EQ(LogicalDriveCell::titleText(*rowB).toStdString(), imageB.string());
    EXPECT_EQ(LogicalDriveCell::mountPointText(*rowA).toStdString(), "Mount Point: " + a.node);
    EXPECT_EQ(LogicalDriveCell::mountPointText(*rowB).toStdString(), "Mount Point: " + b.node);
    EXPECT_EQ(displayNameWithNode(*rowA), imageA.string() + " (" + a.node + ")");
    EXPECT_EQ(LogicalDriveCell::sizeText(rowA->number(key::Size)), LogicalDriveCell::sizeText(rowB->number(key::Size)));
}

namespace {

// A mount of the test's own, in its own folder; gone again whatever the outcome.
struct TestMount {
    fs::path point;
    bool mounted = false;
    TestMount(const std::string& node, const fs::path& at) : point(at) {
        fs::create_directories(point);
        const auto r = platform::runProcess({"mount", "-t", "ext4", node, point.string()});
        mounted = r.started && r.exitStatus == 0;
    }
    ~TestMount() {
        if (mounted) platform::runProcess({"umount", "-l", point.string()});
    }
    static bool isMounted(const fs::path& at) {
        for (const MountEntry& m : platform::readMountTable())
            if (m.mountPoint == at.string()) return true;
        return false;
    }
};

}  // namespace

// An ext4 image on a loop device, mounted in the test's folder with no
// partition table: the drive shows the file system as its volume, a wipe
// unmounts it and overwrites every byte. A loop device built on it is what
// keeps it busy, and the plan says so before anything is unmounted.
TEST(LoopDevice, AMountedWholeDiskFileSystemIsListedUnmountedAndWiped) {
    if (!loopDevicesHere()) GTEST_SKIP() << "needs root and loop devices";
    constexpr std::uint64_t kSize = 8 * 1024 * 1024;
    const fs::path image = makeImage("ext4.img", kSize);
    const auto made = platform::runProcess({"mkfs.ext4", "-q", "-F", "-L", "TestData", image.string()});
    if (!made.started || made.exitStatus != 0) GTEST_SKIP() << "mkfs.ext4 is not here";
    LoopDevice loop(image);
    if (loop.node.empty()) GTEST_SKIP() << "losetup cannot attach here";
    const fs::path point = testenv::scratch() / "mnt";
    TestMount mount(loop.node, point);
    if (!mount.mounted) GTEST_SKIP() << "cannot mount here";
    unsetenv("OSTRELLE_SYSTEM_ROOT");
    const std::string name = fs::path(loop.node).filename().string();

    const DriveList list = listOfThisMachine({name});
    const RecordPtr drive = driveOf(list, name);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(LogicalDriveCell::lastLineText(*drive), "Volumes Contained: 1");
    ASSERT_EQ(drive->childrenVolumeArray.size(), 1u);
    const RecordPtr volume = drive->childrenVolumeArray[0];
    EXPECT_EQ(LogicalDriveCell::lastLineText(*volume), "File System: ext4");
    EXPECT_EQ(LogicalDriveCell::titleText(*volume), "TestData");
    EXPECT_EQ(LogicalDriveCell::mountPointText(*volume).toStdString(), "Mount Point: " + point.string());
    const DeviceName* device = list.nameForPath(drive->text(key::Path));
    ASSERT_NE(device, nullptr);

    const WipePlan plan = planWipe(*device);
    EXPECT_EQ(plan.refusal, "");
    EXPECT_EQ(plan.mountedPaths, std::vector<std::string>{point.string()});

    // The wipe: unmount as the window does, then overwrite.
    std::promise<std::vector<std::string>> answered;
    DiskUnmount(systemUnmounter(), [&answered](std::vector<std::string> refusals) { answered.set_value(refusals); })
        .LaunchThread(plan.mountedPaths);
    EXPECT_EQ(answered.get_future().get(), std::vector<std::string>{}) << "the unmount was refused";
    EXPECT_FALSE(TestMount::isMounted(point));
    const std::vector<WipeLogEntry> log = dravelintest::zeroWipe(*drive, *device);
    ASSERT_EQ(log.size(), 1u) << log[0].error;
    EXPECT_EQ(log[0].error, "Process completed @ sector");
    const std::string bytes = testenv::readFile(image);
    ASSERT_EQ(bytes.size(), kSize);
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);

    // Something built on the device keeps it busy: refused before anything is unmounted.
    LoopDevice stacked(loop.node);
    if (stacked.node.empty()) return;
    const WipePlan busy = planWipe(*device);
    EXPECT_EQ(busy.refusal,
              "/dev/" + name + " is in use by /dev/" + fs::path(stacked.node).filename().string() + ", which is built on it");
    EXPECT_TRUE(busy.mountedPaths.empty());
}

// On this machine's own loop devices: a second loop device over the same
// image, and one over another node made for the same device, are seen as
// using it, whatever names they were made through. Nothing is written: each
// is refused before anything is opened for writing.
TEST(LoopDevice, ALoopDeviceOverTheSameFileOrAnotherNodeIsSeen) {
    if (!loopDevicesHere()) GTEST_SKIP() << "needs root and loop devices";
    constexpr std::uint64_t kSize = 2 * 1024 * 1024;
    const fs::path image = makeImage("shared.img", kSize);
    LoopDevice target(image);
    if (target.node.empty()) GTEST_SKIP() << "losetup cannot attach here";
    unsetenv("OSTRELLE_SYSTEM_ROOT");
    const std::string name = fs::path(target.node).filename().string();
    auto deviceName = [&] {
        const MediaSnapshot snap = MediaSnapshot::take();
        const BlockDevice* d = snap.byLinuxName(name);
        EXPECT_NE(d, nullptr);
        return d ? snap.nameOf(*d) : DeviceName{};
    };
    EXPECT_EQ(planWipe(deviceName()).refusal, "");
    std::string why;
    {
        // The same image through a link of its own.
        const fs::path link = testenv::scratch() / "again.img";
        fs::create_hard_link(image, link);
        LoopDevice sibling(link);
        ASSERT_FALSE(sibling.node.empty());
        EXPECT_EQ(planWipe(deviceName()).refusal,
                  "/dev/" + name + " is in use by " + sibling.node + ", which shows the same file");
        EXPECT_LT(openDeviceNode(deviceName(), true, &why), 0);
        EXPECT_EQ(why, "the device is still mounted or in use");
    }
    {
        struct stat st {};
        ASSERT_EQ(::stat(target.node.c_str(), &st), 0);
        const fs::path node = testenv::scratch() / "other-node";
        ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev), 0);
        LoopDevice stacked(node);
        ASSERT_FALSE(stacked.node.empty());
        EXPECT_EQ(planWipe(deviceName()).refusal,
                  "/dev/" + name + " is in use by " + stacked.node + ", which is built on it");
        EXPECT_LT(openDeviceNode(deviceName(), true, &why), 0);
    }
    EXPECT_EQ(planWipe(deviceName()).refusal, "");
}
