// A shred on a real ext4 file system: a small image made in the test's own
// folder and mounted through a loop device in a mount namespace of the
// test's own. A file's extended attributes live apart from its data (a short
// one in the inode, a long one in a block of its own, the access control list
// beside them); once the file is shredded and the file system unmounted, no
// attribute text may be found anywhere in the image outside the journal:
// not in the inode table, nor in the block the long one had, which is free
// now and keeps whatever reached its place on the disk before it was freed.
// The journal keeps copies of the blocks as they were when the attributes
// were set; no erase of one file reaches it (the free-space wipe clears it).
// Needs root, mkfs.ext4, debugfs and a loop device; skipped otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AttributeErasure.h"
#include "AttributeKeeping.h"
#include "ErasePatterns.h"
#include "ExtendedAttributes.h"
#include "FileDeletion.h"
#include "FileSystemImages.h"
#include "PrivateMounts.h"
#include "Process.h"
#include "ShredEngine.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSkip = "skip: ";

struct ShreddedFile {
    int option;  // the erase method: 0 one pass of zeros, 1 one pass of random bytes
    std::string name;
    std::string note;  // user.note, short enough to stay in the inode
    std::string long_; // user.long, too long for the inode: kept in a block of its own
};

}  // namespace

TEST(ShredOnAnExt4Image, NoAttributeTextOfAShreddedFileIsLeftOnTheDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a loop image";
    const std::string mountTool = testenv::systemTool("mount");
    if (mountTool.empty()) GTEST_SKIP() << "mount is not installed";
    const fs::path image = testenv::scratch() / "volume.img";
    const fs::path point = testenv::scratch() / "mnt";
    fs::create_directories(point);
    if (const auto cannot = testenv::makeFileSystemImage(image, "mkfs.ext4", {"-q", "-F", "-b", "4096"}, 32u << 20))
        GTEST_SKIP() << *cannot;

    auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::vector<ShreddedFile> files = {
        {0, "zeros.txt", "ZEROS-NOTE-IN-INODE-5e1f", repeated("ZEROS-LONG-IN-BLOCK-5e1f ", 60)},
        {1, "random.txt", "RANDOM-NOTE-IN-INODE-5e1f", repeated("RANDOM-LONG-IN-BLOCK-5e1f ", 60)},
    };
    const std::string acl = testenv::accessControlList();

    const std::optional<std::string> answer = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        auto mountImage = [&]() -> std::string {
            const platform::ProcessResult mounted = platform::runProcess(
                {mountTool, "-t", "ext4", "-o", "loop,user_xattr,acl", image.string(), point.string()});
            if (mounted.exitStatus == 0) return {};
            return kSkip + ("cannot mount the image: " + mounted.standardError);
        };
        if (std::string cannot = mountImage(); !cannot.empty()) return cannot;
        std::string failed;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failed += what + "; ";
        };
        for (const ShreddedFile& f : files) {
            const fs::path path = point / f.name;
            testenv::writeFile(path, std::string(10000, 'd'));
            check(setxattr(path.c_str(), "user.note", f.note.data(), f.note.size(), 0) == 0,
                  f.name + ": user.note set");
            check(setxattr(path.c_str(), "user.long", f.long_.data(), f.long_.size(), 0) == 0,
                  f.name + ": user.long set");
            check(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0,
                  f.name + ": access control list set: " + std::strerror(errno));
        }
        // Unmounted once, so every block holds its attributes in its place.
        if (umount2(point.c_str(), 0) != 0) return "the first unmount failed: " + std::string(std::strerror(errno));
        const std::optional<std::string> before = testenv::imageOutsideJournal(image, "ext4");
        if (!before) return std::string(kSkip) + "debugfs cannot tell the journal's blocks";
        for (const ShreddedFile& f : files)
            check(before->find(f.note) != std::string::npos && before->find(f.long_) != std::string::npos,
                  f.name + ": the attribute text is in the image before the shred");

        if (std::string cannot = mountImage(); !cannot.empty()) return cannot;
        std::atomic<bool> abort{false};
        int option = 0;
        engine::PatternBuffers buffers;
        morventa::ShredEngine shred(abort, [&] { return option; }, buffers);
        for (const ShreddedFile& f : files) {
            option = f.option;
            shred.deleteFiles({(point / f.name).string()});
            const morventa::ShredOutcome outcome = shred.takeOutcome();
            check(!fs::exists(point / f.name), f.name + ": the file is gone");
            check(outcome.notes.empty() && outcome.filesOverwritten == 1,
                  f.name + ": shredded as asked: " + outcome.summaryText());
        }
        if (umount2(point.c_str(), 0) != 0) return failed + "the unmount failed: " + std::strerror(errno);
        const std::optional<std::string> after = testenv::imageOutsideJournal(image, "ext4");
        if (!after) return failed + "the image cannot be read after the shred";
        for (const ShreddedFile& f : files) {
            check(after->find(f.note) == std::string::npos, f.name + ": the inode's attribute text is gone");
            check(after->find(f.long_.substr(0, 50)) == std::string::npos,
                  f.name + ": the attribute block's text is gone");
        }
        return failed;
    });
    if (!answer) GTEST_SKIP() << "no mount namespace of the test's own here";
    if (answer->rfind(kSkip, 0) == 0) GTEST_SKIP() << answer->substr(std::strlen(kSkip));
    EXPECT_EQ(*answer, "");
}

// What real file systems keep of an attribute's value out of an overwrite's
// reach, each on a small image: ext4 made with ea_inode gives a value too
// large for its attribute block an inode of its own, XFS and btrfs keep every
// value so (XFS writes the new value only to its log before the file goes,
// btrfs every change to a new place), but for a value XFS writes to blocks of
// its own, whose old blocks the next pass is given. The shred names such a
// file and, as the main application's erasure, leaves it in place with its
// value as it was. A short value on plain ext4 is written over where it lies.
// ext4 with a journal and XFS keep the values as set in their journal: the
// shred says so once.
// Needs root, a loop device and each mkfs; a file system missing here is
// passed over, and the test skipped when none could be tried.
TEST(AttributesOnFileSystemImages, AValueKeptOutOfAnOverwritesReachIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a loop image";
    const std::string mountTool = testenv::systemTool("mount");
    if (mountTool.empty()) GTEST_SKIP() << "mount is not installed";
    using Apart = engine::AttributeKeeping::Apart;
    struct Case {
        const char* what;
        const char* mkfs;
        std::vector<std::string> options;
        std::uintmax_t bytes;
        const char* type;
        std::size_t valueSize;
        Apart apart;
        bool journalled;
        bool named;  // the value is kept out of reach
    };
    const std::vector<Case> cases = {
        {"ext4 with ea_inode", "mkfs.ext4", {"-q", "-F", "-b", "4096", "-O", "ea_inode"}, 32u << 20, "ext4", 5012,
         Apart::LargeValues, true, true},
        {"ext4 with ea_inode, no journal", "mkfs.ext4", {"-q", "-F", "-b", "4096", "-O", "ea_inode,^has_journal"},
         32u << 20, "ext4", 5012, Apart::LargeValues, false, true},
        {"plain ext4", "mkfs.ext4", {"-q", "-F", "-b", "4096"}, 32u << 20, "ext4", 40, Apart::LargeValues, true, false},
        {"XFS", "mkfs.xfs", {"-q", "-f", "-b", "size=4096"}, 320u << 20, "xfs", 40, Apart::Every, true, true},
        {"XFS, a value in blocks of its own", "mkfs.xfs", {"-q", "-f", "-b", "size=4096"}, 320u << 20, "xfs", 65536,
         Apart::Every, true, false},
        {"btrfs", "mkfs.btrfs", {"-q", "-f", "-s", "4096"}, 256u << 20, "btrfs", 40, Apart::Every, false, true},
    };
    std::string passedOver;
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path image = testenv::scratch() / (std::string(c.type) + std::to_string(tried) + ".img");
        const fs::path point = testenv::scratch() / "mnt";
        fs::create_directories(point);
        if (const auto cannot = testenv::makeFileSystemImage(image, c.mkfs, c.options, c.bytes)) {
            passedOver += std::string(c.what) + ": " + *cannot + "; ";
            continue;
        }
        const std::string value = [&] {
            std::string text;
            while (text.size() < c.valueSize) text += "KEPT-APART-VALUE ";
            return text.substr(0, c.valueSize);
        }();
        const std::optional<std::string> answer = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
            const platform::ProcessResult mounted =
                platform::runProcess({mountTool, "-t", c.type, "-o", "loop", image.string(), point.string()});
            if (mounted.exitStatus != 0) return kSkip + ("cannot mount the image: " + mounted.standardError);
            std::string failed;
            auto check = [&](bool ok, const std::string& what) {
                if (!ok) failed += what + "; ";
            };
            const fs::path left = point / "left";
            const fs::path shredded = point / "shredded";
            for (const fs::path& p : {left, shredded}) {
                testenv::writeFile(p, std::string(10000, 'd'));
                check(setxattr(p.c_str(), "user.value", value.data(), value.size(), 0) == 0,
                      "user.value set: " + std::string(std::strerror(errno)));
            }
            std::atomic<bool> abort{false};
            std::atomic<bool> helperRunning{false};
            engine::PatternBuffers buffers;
            {
                const int fd = open(left.c_str(), O_RDONLY | O_CLOEXEC);
                const engine::AttributeKeeping keeping = engine::attributeKeepingOf(fd);
                close(fd);
                check(keeping.apart == c.apart, "the values' keeping as told");
                check(keeping.journalled == c.journalled, "the journal as told");
                check(keeping.blockSize == 4096, "the block size");
            }
            engine::FileDeleter deleter(abort, helperRunning, [] { return 0; }, [](const std::string&) {}, buffers);
            deleter.eraseFiles({left.string()});
            const auto leftThere = deleter.leftSince(0);
            const std::string apart =
                "its extended attribute \u201cuser.value\u201d " + std::string(engine::kAttributeKeptApart);
            if (c.named) {
                check(leftThere.size() == 1 && leftThere[0].second == apart, "the erasure leaves the file, named");
                std::string now(value.size() + 1, '\0');
                const ssize_t got = getxattr(left.c_str(), "user.value", now.data(), now.size());
                check(got >= 0 && now.substr(0, std::size_t(got)) == value, "the left file keeps its value");
            } else {
                check(leftThere.empty() && !fs::exists(left), "the erasure takes the file");
            }
            check(deleter.erasureNotes() ==
                      (c.journalled ? std::vector<std::string>{engine::kAttributesJournalled} : std::vector<std::string>{}),
                  "the erasure's notes");

            morventa::ShredEngine shred(abort, [] { return 0; }, buffers);
            shred.deleteFiles({shredded.string()});
            const morventa::ShredOutcome outcome = shred.takeOutcome();
            // A value no overwrite reaches keeps its file where it is.
            check(fs::exists(shredded) == c.named,
                  c.named ? "the shredded file is left where it is" : "the shredded file is gone");
            if (c.named)
                check(outcome.notes.size() == 1 && outcome.notes[0].why.find(apart) != std::string::npos,
                      "the shred names the file: " + outcome.summaryText());
            else
                check(outcome.notes.empty(), "the shred names nothing: " + outcome.summaryText());
            const bool saysJournal = outcome.summaryText().find(engine::kAttributesJournalled) != std::string::npos;
            check(saysJournal == c.journalled, "the journal said or not: " + outcome.summaryText());
            if (umount2(point.c_str(), 0) != 0) failed += "the unmount failed; ";
            return failed;
        });
        fs::remove(image);
        if (!answer) GTEST_SKIP() << "no mount namespace of the test's own here";
        if (answer->rfind(kSkip, 0) == 0) {
            passedOver += std::string(c.what) + ": " + answer->substr(std::strlen(kSkip)) + "; ";
            continue;
        }
        ++tried;
        EXPECT_EQ(*answer, "");
    }
    if (!passedOver.empty()) std::cout << "passed over: " << passedOver << "\n";
    if (tried == 0) GTEST_SKIP() << passedOver;
}

namespace {

// Forwards every write to the file and keeps the most blocks the volume had
// in use right after one.
class VolumeWatchingWriter : public engine::EraseWriter {
public:
    ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override {
        const ssize_t written = engine::PosixEraseWriter::shared().write(fd, data, length, offset);
        bytes += length;
        struct statvfs vfs {};
        if (fstatvfs(fd, &vfs) == 0) mostUsed = std::max<std::uint64_t>(mostUsed, vfs.f_blocks - vfs.f_bfree);
        return written;
    }
    int flush(int fd) override { return engine::PosixEraseWriter::shared().flush(fd); }
    std::uint64_t bytes = 0;
    std::uint64_t mostUsed = 0;
};

}  // namespace

// A file of 1 TiB apparent size holding 1 MiB of data in its middle and a
// few odd bytes at its very end, on a volume of 64 MiB (as a virtual
// machine's disk or a download's pre-allocation is sparse): Morventa's shred
// and Ostrelle's erase each write its data alone, every byte of it, never a
// hole. The volume's use never grows, the file goes, and once the volume is
// unmounted no marker of its data is found anywhere in the image.
// Needs root, mkfs.ext4, debugfs and a loop device; skipped otherwise.
TEST(SparseFileOnAnExt4Image, IsErasedWithoutGrowingTheVolumeAndNoMarkerIsLeft) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a loop image";
    const std::string mountTool = testenv::systemTool("mount");
    if (mountTool.empty()) GTEST_SKIP() << "mount is not installed";
    if (testenv::systemTool("debugfs").empty()) GTEST_SKIP() << "debugfs is not installed";
    constexpr std::uint64_t kMiB = 1u << 20;
    constexpr std::uint64_t kMiddle = 512 * kMiB * 1024;  // 512 GiB
    constexpr std::uint64_t kEnd = 2 * kMiddle;           // 1 TiB
    constexpr std::uint64_t kTail = 4321;
    const std::string marker = "SPARSE-DATA-MARKER-9b3d ";
    std::string middle;
    while (middle.size() < kMiB) middle += marker;
    middle.resize(kMiB);
    const std::string tail = middle.substr(0, kTail);

    struct Eraser {
        const char* what;
        std::function<std::string(const std::string& path, engine::EraseWriter& writer)> erase;  // what it names
    };
    const std::vector<Eraser> erasers = {
        {"Morventa's shred",
         [](const std::string& path, engine::EraseWriter& writer) {
             std::atomic<bool> abort{false};
             engine::PatternBuffers buffers;
             morventa::ShredEngine shred(abort, [] { return 1; }, buffers);
             shred.setWriter(&writer);
             shred.deleteFiles({path});
             const morventa::ShredOutcome outcome = shred.takeOutcome();
             return outcome.filesOverwritten == 1 && outcome.notes.empty() ? std::string() : outcome.summaryText();
         }},
        {"Ostrelle's erase",
         [](const std::string& path, engine::EraseWriter& writer) {
             std::atomic<bool> abort{false};
             std::atomic<bool> helperRunning{false};
             engine::PatternBuffers buffers;
             engine::FileDeleter deleter(abort, helperRunning, [] { return 1; }, [](const std::string&) {}, buffers);
             deleter.setWriter(&writer);
             deleter.eraseFiles({path});
             std::string left;
             for (const auto& [where, why] : deleter.leftSince(0)) left += where + ": " + why + "; ";
             return left;
         }},
    };
    for (const Eraser& e : erasers) {
        SCOPED_TRACE(e.what);
        const fs::path image = testenv::scratch() / "sparse.img";
        const fs::path point = testenv::scratch() / "mnt";
        fs::create_directories(point);
        if (const auto cannot = testenv::makeFileSystemImage(image, "mkfs.ext4", {"-q", "-F", "-b", "4096"}, 64 * kMiB))
            GTEST_SKIP() << *cannot;
        const std::optional<std::string> answer = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
            const platform::ProcessResult mounted =
                platform::runProcess({mountTool, "-t", "ext4", "-o", "loop", image.string(), point.string()});
            if (mounted.exitStatus != 0) return kSkip + ("cannot mount the image: " + mounted.standardError);
            std::string failed;
            auto check = [&](bool ok, const std::string& what) {
                if (!ok) failed += what + "; ";
            };
            const fs::path file = point / "disk.img";
            {
                const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                check(fd >= 0 && ftruncate(fd, off_t(kEnd + kTail)) == 0, "the sparse file made");
                check(pwrite(fd, middle.data(), middle.size(), off_t(kMiddle)) == ssize_t(middle.size()) &&
                          pwrite(fd, tail.data(), tail.size(), off_t(kEnd)) == ssize_t(tail.size()) && fsync(fd) == 0,
                      "its data written");
                close(fd);
            }
            struct statvfs vfs {};
            check(statvfs(point.c_str(), &vfs) == 0, "the volume's use read");
            const std::uint64_t usedBefore = vfs.f_blocks - vfs.f_bfree;

            VolumeWatchingWriter writer;
            const std::string named = e.erase(file.string(), writer);
            check(named.empty(), "erased as asked: " + named);
            check(!fs::exists(file), "the file is gone");
            check(writer.bytes == kMiB + kTail, "its data alone written: " + std::to_string(writer.bytes) + " bytes");
            check(writer.mostUsed <= usedBefore, "the volume's use never grew: " + std::to_string(writer.mostUsed) +
                                                     " blocks, " + std::to_string(usedBefore) + " before");
            if (umount2(point.c_str(), 0) != 0) return failed + "the unmount failed: " + std::strerror(errno);
            const std::optional<std::string> after = testenv::imageOutsideJournal(image, "ext4");
            if (!after) return failed + "the image cannot be read after the erase";
            check(after->find(marker) == std::string::npos, "no marker of its data is left in the image");
            return failed;
        });
        fs::remove(image);
        if (!answer) GTEST_SKIP() << "no mount namespace of the test's own here";
        if (answer->rfind(kSkip, 0) == 0) GTEST_SKIP() << answer->substr(std::strlen(kSkip));
        EXPECT_EQ(*answer, "");
    }
}
