// An extended attribute another program sets at the last moment, on real file
// systems: each image is made in the test's own folder and mounted through a
// loop device in a mount namespace of the test's own. Between a file's last
// listing and its unlink the writer's seam sets a value by the file's name,
// as another program may, and brings it to the disk; once the file is unlinked its attributes are
// listed through its descriptor and that value is overwritten where an
// overwrite reaches it (ext4, XFS's value in blocks of its own), or the file
// is named (a value ext4 gives an inode of its own, btrfs). A value set
// before the erase is erased as well. Once unmounted the image (less its
// journal) is searched for both values: none is left where the erase says
// so. The main application's erasure and the shred alike. Needs root, a loop
// device and each mkfs; a file system missing here is passed over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "AttributeErasure.h"
#include "ErasePatterns.h"
#include "EraseWriter.h"
#include "FileDeletion.h"
#include "FileSystemImages.h"
#include "PrivateMounts.h"
#include "Process.h"
#include "ShredEngine.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassOver = "skip: ";

// The default passes, and a value set by name on the file `late` is about to
// be unlinked, once, and brought to the disk.
class LastMomentSetter : public engine::EraseWriter {
public:
    ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override {
        return engine::PosixEraseWriter::shared().write(fd, data, length, offset);
    }
    int flush(int fd) override { return engine::PosixEraseWriter::shared().flush(fd); }
    void lastListingDone(int fd) override {
        if (late.empty()) return;
        setError = setxattr(late.c_str(), "user.late", value.data(), value.size(), 0) == 0 ? 0 : errno;
        if (setError == 0 && syncfs(fd) != 0) setError = errno;
        late.clear();
    }
    std::string late;  // the path whose unlink is next
    std::string value;
    int setError = -1;  // errno of the set, -1 before it
};

std::string markerValue(const std::string& marker, std::size_t size) {
    std::string value;
    while (value.size() < size) value += marker;
    return value.substr(0, size);
}

}  // namespace

TEST(LateAttributesOnFileSystemImages, AValueSetJustBeforeTheUnlinkIsErasedOrNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a loop image";
    const std::string mountTool = testenv::systemTool("mount");
    if (mountTool.empty()) GTEST_SKIP() << "mount is not installed";
    struct Case {
        const char* what;
        const char* mkfs;
        std::vector<std::string> options;
        std::uintmax_t bytes;
        const char* type;
        std::size_t earlySize;  // user.early, set before the erase (0: none)
        std::size_t lateSize;   // user.late, set just before the unlink
        bool lateErased;        // else the file is named for it
    };
    const std::vector<Case> cases = {
        {"ext4 without a journal", "mkfs.ext4", {"-q", "-F", "-b", "4096", "-O", "^has_journal"}, 32u << 20, "ext4",
         40, 480, true},
        {"ext4 with ea_inode", "mkfs.ext4", {"-q", "-F", "-b", "4096", "-O", "ea_inode,^has_journal"}, 32u << 20,
         "ext4", 40, 5012, false},
        {"XFS", "mkfs.xfs", {"-q", "-f", "-b", "size=4096"}, 320u << 20, "xfs", 65536, 65536, true},
        {"btrfs", "mkfs.btrfs", {"-q", "-f", "-s", "4096"}, 256u << 20, "btrfs", 0, 40, false},
    };
    const std::string early = "EARLY-VALUE-3f9a";
    const std::string late = "LATE-VALUE-8d27c";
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
        const std::optional<std::string> answer = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
            const platform::ProcessResult mounted =
                platform::runProcess({mountTool, "-t", c.type, "-o", "loop", image.string(), point.string()});
            if (mounted.exitStatus != 0) return kPassOver + ("cannot mount the image: " + mounted.standardError);
            std::string failed;
            auto check = [&](bool ok, const std::string& what) {
                if (!ok) failed += what + "; ";
            };
            const fs::path erased = point / "erased";
            const fs::path shredded = point / "shredded";
            for (const fs::path& p : {erased, shredded}) {
                testenv::writeFile(p, std::string(10000, 'd'));
                const std::string value = markerValue(early, c.earlySize);
                if (c.earlySize > 0)
                    check(setxattr(p.c_str(), "user.early", value.data(), value.size(), 0) == 0,
                          "user.early set: " + std::string(std::strerror(errno)));
            }
            std::atomic<bool> abort{false};
            std::atomic<bool> helperRunning{false};
            engine::PatternBuffers buffers;
            LastMomentSetter writer;
            writer.value = markerValue(late, c.lateSize);
            const std::string named = "removed, but not all erased: its extended attribute \u201cuser.late\u201d " +
                                      std::string(engine::kAttributeKeptApart);

            engine::FileDeleter deleter(abort, helperRunning, [] { return 0; }, [](const std::string&) {}, buffers);
            deleter.setWriter(&writer);
            writer.late = erased.string();
            deleter.eraseFiles({erased.string()});
            check(writer.setError == 0, "the erasure's late value set: " + std::string(std::strerror(writer.setError)));
            check(!fs::exists(erased), "the erased file is gone");
            const auto left = deleter.leftSince(0);
            if (c.lateErased)
                check(left.empty(), "the erasure leaves nothing");
            else
                check(left.size() == 1 && left[0].first == erased.string() && left[0].second == named,
                      "the erasure names the file");

            morventa::ShredEngine shred(abort, [] { return 0; }, buffers);
            shred.setWriter(&writer);
            writer.setError = -1;
            writer.late = shredded.string();
            shred.deleteFiles({shredded.string()});
            const morventa::ShredOutcome outcome = shred.takeOutcome();
            check(writer.setError == 0, "the shred's late value set: " + std::string(std::strerror(writer.setError)));
            check(!fs::exists(shredded), "the shredded file is gone");
            const bool nothingLeft = outcome.summaryText().find("Nothing was left behind") != std::string::npos;
            if (c.lateErased)
                check(outcome.notes.empty() && outcome.filesOverwritten == 1,
                      "the shred names nothing: " + outcome.summaryText());
            else
                check(outcome.notes.size() == 1 && outcome.notes[0].why.rfind(named, 0) == 0 && !nothingLeft,
                      "the shred names the file: " + outcome.summaryText());

            if (umount2(point.c_str(), 0) != 0) return failed + "the unmount failed: " + std::strerror(errno);
            const std::optional<std::string> disk = testenv::imageOutsideJournal(image, c.type);
            if (!disk) return failed + "the image cannot be read outside its journal";
            const std::size_t earlyLeft = testenv::occurrences(*disk, early);
            const std::size_t lateLeft = testenv::occurrences(*disk, late);
            std::cout << c.what << ": copies left outside the journal: user.early " << earlyLeft << ", user.late "
                      << lateLeft << std::endl;
            check(earlyLeft == 0, "no copy of the value set before the erase is left");
            check(c.lateErased ? lateLeft == 0 : lateLeft > 0,
                  c.lateErased ? "no copy of the late value is left" : "the late value named is still on the disk");
            return failed;
        });
        fs::remove(image);
        if (!answer) GTEST_SKIP() << "no mount namespace of the test's own here";
        if (answer->rfind(kPassOver, 0) == 0) {
            passedOver += std::string(c.what) + ": " + answer->substr(std::strlen(kPassOver)) + "; ";
            continue;
        }
        ++tried;
        EXPECT_EQ(*answer, "");
    }
    if (!passedOver.empty()) std::cout << "passed over: " << passedOver << "\n";
    if (tried == 0) GTEST_SKIP() << passedOver;
}
