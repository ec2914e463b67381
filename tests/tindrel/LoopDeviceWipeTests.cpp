// The whole promise on a real file system: a small ext4 image on a loop
// device, filled with marker files that are then deleted; after the fill no
// marker is left anywhere in the image and no temporary file remains.
// Needs root, losetup, mkfs.ext4 and a loop device; skipped otherwise. It
// detaches whatever it attached.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FreeSpaceFill.h"
#include "Process.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const std::string kMarker = "TINDREL-DELETED-MARKER-5c1e";

std::string findTool(const std::string& name) {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/sbin:/usr/sbin:/bin:/usr/bin";
    size_t pos = 0;
    while (pos <= dirs.size()) {
        const size_t end = dirs.find(':', pos);
        const std::string dir = dirs.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return (fs::path(dir) / name).string();
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

size_t countMarkers(const fs::path& image) {
    std::ifstream in(image, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t count = 0;
    for (size_t at = data.find(kMarker); at != std::string::npos; at = data.find(kMarker, at + 1)) ++count;
    return count;
}

// The loop device and the mount, undone in reverse order however the test ends.
struct LoopVolume {
    ~LoopVolume() {
        if (mounted) umount2(mountPoint.c_str(), 0);
        if (!device.empty()) platform::runProcess({losetup, "-d", device});
    }
    std::string losetup;
    std::string device;
    fs::path mountPoint;
    bool mounted = false;
};

// The real calls, but the free blocks are never discarded.
class WithoutDiscard : public tindrel::PosixFillIO {
public:
    int trimFreeSpace(int fd) override { return FillIO::trimFreeSpace(fd); }
};

// One fill of a fresh image. `releaseReserve`: the file system gives up the
// blocks it keeps back, so the fill alone must reach every free block;
// otherwise only the discard of the free blocks after the fill reaches them.
void fillAFreshImage(const fs::path& folder, bool releaseReserve) {
    SCOPED_TRACE(releaseReserve ? "reserve released" : "reserve kept");
    LoopVolume loop;
    loop.losetup = findTool("losetup");
    const std::string mkfs = findTool("mkfs.ext4");
    if (loop.losetup.empty() || mkfs.empty()) GTEST_SKIP() << "losetup or mkfs.ext4 missing";

    fs::create_directories(folder);
    const fs::path image = folder / "volume.img";
    {
        std::ofstream out(image, std::ios::binary);
        out.seekp(24 * 1024 * 1024 - 1);
        out.put('\0');
    }
    const platform::ProcessResult attach = platform::runProcess({loop.losetup, "--find", "--show", image.string()});
    if (!attach.started || attach.exitStatus != 0) GTEST_SKIP() << "no loop device: " << attach.standardError;
    loop.device = attach.standardOutput.substr(0, attach.standardOutput.find('\n'));
    ASSERT_FALSE(loop.device.empty());
    const platform::ProcessResult format = platform::runProcess({mkfs, "-q", "-F", loop.device});
    ASSERT_EQ(format.exitStatus, 0) << format.standardError;
    loop.mountPoint = folder / "mnt";
    fs::create_directories(loop.mountPoint);
    if (mount(loop.device.c_str(), loop.mountPoint.c_str(), "ext4", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    loop.mounted = true;
    // ext4 holds back 2% of its blocks (at most 4,096) for its own extent
    // trees; no file write reaches them, so this file system of the test's own
    // gives them up to let the check see every other free block.
    if (releaseReserve) {
        const std::string knob = "/sys/fs/ext4/" + fs::path(loop.device).filename().string() + "/reserved_clusters";
        std::ofstream(knob) << "0\n";
        std::string value;
        std::ifstream(knob) >> value;
        if (value != "0") GTEST_SKIP() << "cannot release the file system's reserved blocks";
    }

    // Marker files, on the disk, then deleted. Where nothing is discarded
    // they cover every block root may write, so any block the files of the
    // fill do not reach still shows one.
    std::string block;
    while (block.size() < 1024 * 1024) block += kMarker + "\n";
    int markers = 0;
    for (bool room = true; room && (releaseReserve || markers < 10); ++markers) {
        const fs::path file = loop.mountPoint / ("marker" + std::to_string(markers));
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        room = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        fsync(fd);
        close(fd);
    }
    ASSERT_GE(markers, 10);
    for (int i = 0; i < markers; ++i) fs::remove(loop.mountPoint / ("marker" + std::to_string(i)));
    sync();
    ASSERT_GT(countMarkers(image), 0u) << "the markers never reached the image";

    // The free space an ordinary user is offered, less than root may write:
    // the fill must not stop at the files that figure makes.
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(loop.mountPoint.c_str(), &vfs), 0);
    const std::uint64_t offered = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    engine::PatternBuffers buffers;
    std::atomic<bool> stop{false};
    tindrel::FillOutcome outcome;
    {
        // Files of 2,000,000 bytes, so the free space takes a dozen of them:
        // each must stay until the volume is full, or they all land on the
        // same blocks and most markers survive. With the reserve released
        // nothing is discarded, so the files alone must reach every block.
        WithoutDiscard io;
        tindrel::FillIO& chosen = releaseReserve ? static_cast<tindrel::FillIO&>(io) : tindrel::PosixFillIO::shared();
        tindrel::FreeSpaceFill fill(buffers, chosen, stop, {2'000'000, 32768});
        ASSERT_TRUE(fill.createFile({loop.mountPoint, offered, 0, 1}, {}));
        outcome = fill.wipeFreeSpace({});
    }
    EXPECT_EQ(outcome.end, tindrel::FillEnd::Completed);
    EXPECT_TRUE(outcome.volumeFull);
    EXPECT_GT(outcome.filesWritten, 5u);
    EXPECT_TRUE(fs::is_empty(loop.mountPoint / "lost+found"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(loop.mountPoint)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"lost+found"});

    // What the file system keeps back is reached by discarding the free
    // blocks; where that cannot be done the completion must say so.
    if (!releaseReserve && outcome.trim != tindrel::TrimEnd::Done) {
        EXPECT_FALSE(tindrel::unwipedSpaceNote(outcome).empty());
        GTEST_SKIP() << "the loop device cannot discard here";
    }
    ASSERT_EQ(umount2(loop.mountPoint.c_str(), 0), 0);
    loop.mounted = false;
    EXPECT_EQ(countMarkers(image), 0u);
}

}  // namespace

TEST(TindrelLoopDevice, NoDeletedMarkerSurvivesTheFillAndNothingIsLeftBehind) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    fillAFreshImage(testenv::scratch() / "released", true);
    fillAFreshImage(testenv::scratch() / "kept", false);
}
