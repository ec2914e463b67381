// The whole promise on a real file system: a small ext4 image on a loop
// device, filled with marker files that are then deleted; after the fill no
// marker is left anywhere in the image, its journal included, and no
// temporary file remains.
// Needs root, losetup, mkfs.ext4 and a loop device; skipped otherwise (each
// file system's row without its own mkfs). It detaches whatever it attached.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Where the markers lie in the image, told apart by the byte after them: the
// marker files' data repeats the marker a line at a time, the deleted names
// go on with "-" and a number.
struct MarkersLeft {
    std::vector<std::uint64_t> data;
    std::vector<std::uint64_t> names;
};

MarkersLeft markersLeft(const fs::path& image) {
    std::ifstream in(image, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MarkersLeft left;
    for (size_t at = bytes.find(kMarker); at != std::string::npos; at = bytes.find(kMarker, at + 1)) {
        const size_t after = at + kMarker.size();
        if (after < bytes.size() && bytes[after] == '-')
            left.names.push_back(at);
        else
            left.data.push_back(at);
    }
    return left;
}

// The bytes of the image an XFS log takes, [first, end); nullopt where
// xfs_db is missing or cannot tell.
std::optional<std::pair<std::uint64_t, std::uint64_t>> xfsLogBytes(const fs::path& image) {
    const std::string xfsDb = findTool("xfs_db");
    if (xfsDb.empty()) return std::nullopt;
    const platform::ProcessResult sb = platform::runProcess(
        {xfsDb, "-r", "-c", "sb 0", "-c", "p blocksize agblocks agblklog logstart logblocks", image.string()});
    if (sb.exitStatus != 0) return std::nullopt;
    std::map<std::string, std::uint64_t> field;
    std::istringstream lines(sb.standardOutput);
    for (std::string name, equals; lines >> name >> equals;) {
        std::uint64_t value = 0;
        if (equals != "=" || !(lines >> value)) return std::nullopt;
        field[name] = value;
    }
    for (const char* name : {"blocksize", "agblocks", "agblklog", "logstart", "logblocks"})
        if (!field.count(name)) return std::nullopt;
    // A file-system block number carries its allocation group in the bits
    // above agblklog.
    const std::uint64_t start = field["logstart"];
    const std::uint64_t group = start >> field["agblklog"];
    const std::uint64_t within = start & ((std::uint64_t{1} << field["agblklog"]) - 1);
    const std::uint64_t first = (group * field["agblocks"] + within) * field["blocksize"];
    return std::make_pair(first, first + field["logblocks"] * field["blocksize"]);
}

// Markers inside the blocks of the ext file system journal (inode 8) in the
// image; nullopt where debugfs is missing or cannot read it.
std::optional<size_t> journalMarkers(const fs::path& image) {
    const std::string debugfs = findTool("debugfs");
    if (debugfs.empty()) return std::nullopt;
    const platform::ProcessResult stats = platform::runProcess({debugfs, "-R", "stats", image.string()});
    const platform::ProcessResult blocks = platform::runProcess({debugfs, "-R", "blocks <8>", image.string()});
    const size_t at = stats.standardOutput.find("Block size:");
    if (stats.exitStatus != 0 || blocks.exitStatus != 0 || at == std::string::npos) return std::nullopt;
    const std::uint64_t blockSize = std::stoull(stats.standardOutput.substr(at + 11));
    std::ifstream in(image, std::ios::binary);
    std::istringstream numbers(blocks.standardOutput);
    std::string journal;
    for (std::uint64_t block = 0; numbers >> block;) {
        std::string data(blockSize, '\0');
        in.seekg(static_cast<std::streamoff>(block * blockSize));
        in.read(data.data(), static_cast<std::streamsize>(blockSize));
        journal += data;
    }
    if (journal.empty()) return std::nullopt;
    size_t count = 0;
    for (size_t found = journal.find(kMarker); found != std::string::npos; found = journal.find(kMarker, found + 1))
        ++count;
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

// A file system made on a loop device over an image file in `folder`,
// mounted at `folder`/mnt. Answers why not where that cannot be done here.
std::string makeLoopVolume(LoopVolume& loop, const fs::path& folder, const fs::path& image, std::uint64_t imageBytes,
                           const std::string& fsType, const std::vector<std::string>& mkfsOptions) {
    loop.losetup = findTool("losetup");
    const std::string mkfs = findTool("mkfs." + fsType);
    if (loop.losetup.empty() || mkfs.empty()) return "losetup or mkfs." + fsType + " missing";

    fs::create_directories(folder);
    {
        std::ofstream out(image, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(imageBytes) - 1);
        out.put('\0');
    }
    const platform::ProcessResult attach = platform::runProcess({loop.losetup, "--find", "--show", image.string()});
    if (!attach.started || attach.exitStatus != 0) return "no loop device: " + attach.standardError;
    loop.device = attach.standardOutput.substr(0, attach.standardOutput.find('\n'));
    if (loop.device.empty()) return "losetup named no device";
    std::vector<std::string> format = {mkfs};
    format.insert(format.end(), mkfsOptions.begin(), mkfsOptions.end());
    format.push_back(loop.device);
    const platform::ProcessResult formatted = platform::runProcess(format);
    if (formatted.exitStatus != 0) {
        ADD_FAILURE() << "mkfs." << fsType << " failed: " << formatted.standardError;
        return "mkfs." + fsType + " failed";
    }
    loop.mountPoint = folder / "mnt";
    fs::create_directories(loop.mountPoint);
    if (mount(loop.device.c_str(), loop.mountPoint.c_str(), fsType.c_str(), 0, nullptr) != 0)
        return "cannot mount " + fsType + " here: " + std::strerror(errno);
    loop.mounted = true;
    return {};
}

// Marker files written until the volume is full (or `count` of them), each
// on the disk, then deleted; before them, a folder of files named with the
// marker, removed again, so that the journal holds the deleted names in its
// copies of that folder. Answers how many marker files were written.
int writeAndDeleteMarkers(const fs::path& mountPoint, int count) {
    const fs::path named = mountPoint / "named";
    fs::create_directory(named);
    for (int i = 0; i < 20; ++i) std::ofstream(named / (kMarker + "-" + std::to_string(i))) << "x";
    sync();
    fs::remove_all(named);
    sync();
    std::string block;
    while (block.size() < 1024 * 1024) block += kMarker + "\n";
    int markers = 0;
    for (bool room = true; room && (count == 0 || markers < count); ++markers) {
        const fs::path file = mountPoint / ("marker" + std::to_string(markers));
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) break;
        room = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        fsync(fd);
        close(fd);
    }
    for (int i = 0; i < markers; ++i) fs::remove(mountPoint / ("marker" + std::to_string(i)));
    sync();
    return markers;
}

// One fill of a fresh image. `releaseReserve`: the file system gives up the
// blocks it keeps back, so the fill alone must reach every free block;
// otherwise only the discard of the free blocks after the fill reaches them.
void fillAFreshImage(const fs::path& folder, bool releaseReserve) {
    SCOPED_TRACE(releaseReserve ? "reserve released" : "reserve kept");
    LoopVolume loop;
    const fs::path image = folder / "volume.img";
    const std::string cannot = makeLoopVolume(loop, folder, image, 24 * 1024 * 1024, "ext4", {"-q", "-F"});
    if (!cannot.empty()) GTEST_SKIP() << cannot;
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
    ASSERT_GE(writeAndDeleteMarkers(loop.mountPoint, releaseReserve ? 0 : 10), 10);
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

// The journal keeps copies of a folder's records, the names of its deleted
// files among them, where no file write and no discard of free blocks
// reaches; the fill's last step zeroes them.
TEST(TindrelLoopDevice, ClearingTheJournalZeroesItsCopiesOfDeletedNames) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const fs::path folder = testenv::scratch() / "journal";
    const fs::path image = folder / "volume.img";
    LoopVolume loop;
    const std::string cannot = makeLoopVolume(loop, folder, image, 64ull << 20, "ext4", {"-q", "-F", "-b", "4096"});
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    ASSERT_EQ(writeAndDeleteMarkers(loop.mountPoint, 1), 1);
    const auto before = journalMarkers(image);
    if (!before) GTEST_SKIP() << "debugfs cannot read the journal here";
    ASSERT_GT(*before, 0u) << "the deleted names never reached the journal";

    const int root = open(loop.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    const int cleared = tindrel::PosixFillIO::shared().clearJournal(root);
    const int error = errno;
    close(root);
    if (cleared != 0 && (error == ENOTTY || error == EOPNOTSUPP || error == EINVAL))
        GTEST_SKIP() << "this kernel cannot clear the journal";
    ASSERT_EQ(cleared, 0) << std::strerror(error);
    EXPECT_EQ(journalMarkers(image), std::optional<size_t>(0));
}

// The fill as the program runs it (files of 128,000,000 bytes, the free space
// root may write), as root on a volume whose every free block held deleted
// data: when it says it completed with the free blocks discarded, no block of
// the raw image still holds any of that data. Where the volume cannot
// discard, the fill must say how much it could not reach instead. The names
// of deleted files are gone too, but from a log the fill cannot clear (XFS's),
// where they may stay and the completion note says so.
struct VolumeKind {
    const char* what;
    const char* fsType;
    std::vector<std::string> mkfs;
    std::uint64_t imageBytes;  // about the smallest each kind makes
    bool namesMayStayInItsLog = false;
};

void PrintTo(const VolumeKind& kind, std::ostream* os) { *os << kind.what; }

class TindrelLoopVolume : public testing::TestWithParam<VolumeKind> {};

TEST_P(TindrelLoopVolume, ACompletedFillLeavesNoDeletedDataInAnyFreeBlock) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const VolumeKind& kind = GetParam();
    const fs::path folder = testenv::scratch() / "volume";
    const fs::path image = folder / "volume.img";
    {
        LoopVolume loop;
        const std::string cannot = makeLoopVolume(loop, folder, image, kind.imageBytes, kind.fsType, kind.mkfs);
        if (!cannot.empty()) GTEST_SKIP() << cannot;
        ASSERT_GT(writeAndDeleteMarkers(loop.mountPoint, 0), 10);
        ASSERT_GT(countMarkers(image), 0u) << "the markers never reached the image";
        const bool journalled = std::string(kind.fsType) == "ext4";
        if (journalled) {
            const auto before = journalMarkers(image);
            if (before) {
                ASSERT_GT(*before, 0u) << "the deleted names never reached the journal";
            }
        }

        struct statvfs vfs {};
        ASSERT_EQ(statvfs(loop.mountPoint.c_str(), &vfs), 0);
        const std::uint64_t freeSpace = static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize;
        engine::PatternBuffers buffers;
        std::atomic<bool> stop{false};
        tindrel::FillOutcome outcome;
        {
            tindrel::FreeSpaceFill fill(buffers, tindrel::PosixFillIO::shared(), stop);
            ASSERT_TRUE(fill.createFile({loop.mountPoint, freeSpace, 0, 1}, {}));
            outcome = fill.wipeFreeSpace({});
        }
        EXPECT_EQ(outcome.end, tindrel::FillEnd::Completed);
        EXPECT_TRUE(outcome.volumeFull);
        EXPECT_FALSE(fs::exists(tindrel::FreeSpaceFill::folderPath(loop.mountPoint)));
        if (outcome.trim != tindrel::TrimEnd::Done) {
            EXPECT_FALSE(tindrel::unwipedSpaceNote(outcome).empty());
            GTEST_SKIP() << "the loop device cannot discard here";
        }
        // XFS's log cannot be zeroed: the note says what it may hold.
        const bool xfs = std::string(kind.fsType) == "xfs";
        EXPECT_EQ(outcome.journal, xfs       ? tindrel::JournalEnd::Unsupported
                                   : journalled ? tindrel::JournalEnd::Cleared
                                                : tindrel::JournalEnd::NoJournal);
        const std::string note = tindrel::unwipedSpaceNote(outcome);
        EXPECT_EQ(note.empty(), !kind.namesMayStayInItsLog) << note;
        if (kind.namesMayStayInItsLog) {
            EXPECT_NE(note.find("journal"), std::string::npos) << note;
            EXPECT_NE(note.find("names of deleted files"), std::string::npos) << note;
        }
        ASSERT_EQ(umount2(loop.mountPoint.c_str(), 0), 0);
        loop.mounted = false;
    }
    if (std::string(kind.fsType) == "ext4") {
        const auto journal = journalMarkers(image);
        if (journal) {
            EXPECT_EQ(*journal, 0u) << "deleted data left in the journal after a completed fill";
        }
    }
    const MarkersLeft left = markersLeft(image);
    EXPECT_EQ(left.data.size(), 0u) << "deleted file data left in free blocks after a completed fill";
    if (!kind.namesMayStayInItsLog) {
        EXPECT_EQ(left.names.size(), 0u) << "deleted names left after a completed fill";
        return;
    }
    // What the note owns up to, and nothing beyond: every deleted name left
    // lies in the log.
    const auto log = xfsLogBytes(image);
    if (!log) GTEST_SKIP() << "xfs_db cannot tell where the log lies";
    for (const std::uint64_t at : left.names)
        EXPECT_TRUE(at >= log->first && at + kMarker.size() <= log->second)
            << "a deleted name left outside the log, at byte " << at << " (the log takes bytes " << log->first
            << " to " << log->second << ")";
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, TindrelLoopVolume,
    testing::Values(VolumeKind{"ext4_4KiB_blocks", "ext4", {"-q", "-F", "-b", "4096"}, 64ull << 20},
                    VolumeKind{"ext4_1KiB_blocks", "ext4", {"-q", "-F", "-b", "1024"}, 64ull << 20},
                    VolumeKind{"XFS", "xfs", {"-q", "-f"}, 300ull << 20, true},
                    VolumeKind{"btrfs", "btrfs", {"-q", "-f", "--mixed"}, 64ull << 20}),
    [](const testing::TestParamInfo<VolumeKind>& info) { return std::string(info.param.what); });
