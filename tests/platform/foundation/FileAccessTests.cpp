/*
 * Tests FileAccess's static checks, isWritable and isDeletable, against a real file in a scratch
 * folder. They also cover the sticky-folder rule through stickyFolderAllows, and the denial
 * function installed with setDenial. That denial is global state shared by every check and thread,
 * and it is consulted before the system is asked. Each fixture test starts from folder/file.txt
 * holding "x", written through testenv before the test body runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FileAccess.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::FileAccess;

namespace {

// Fixture giving each test its own folder and file under the scratch area, so permission changes
// in one test do not reach another.
class FileAccessTest : public testing::Test {
protected:
    void SetUp() override {
        folder = testenv::scratch() / "folder";
        file = folder / "file.txt";
        testenv::writeFile(file, "x");
    }
    fs::path folder;
    fs::path file;
};

}  // namespace

// A trailing slash names the same folder, so the check must not treat "folder/" as a different or
// empty entry.
TEST_F(FileAccessTest, ExistingEntriesAreWritableAndDeletable) {
    EXPECT_TRUE(FileAccess::isWritable(file));
    EXPECT_TRUE(FileAccess::isWritable(folder));
    EXPECT_TRUE(FileAccess::isDeletable(file));
    EXPECT_TRUE(FileAccess::isDeletable(folder));
    EXPECT_TRUE(FileAccess::isDeletable(folder.string() + "/"));
}

TEST_F(FileAccessTest, MissingEntriesAreNeither) {
    EXPECT_FALSE(FileAccess::isWritable(folder / "missing"));
    EXPECT_FALSE(FileAccess::isDeletable(folder / "missing"));
    // The parent folder itself is missing here, so the answer must be false without the lookup
    // failing.
    EXPECT_FALSE(FileAccess::isDeletable(folder / "missing/deeper"));
    EXPECT_FALSE(FileAccess::isWritable(""));
    EXPECT_FALSE(FileAccess::isDeletable(""));
    // The root folder, "." and ".." exist but cannot be removed as entries, so they must count as
    // not deletable.
    EXPECT_FALSE(FileAccess::isDeletable("/"));
    EXPECT_FALSE(FileAccess::isDeletable(folder / "."));
    EXPECT_FALSE(FileAccess::isDeletable(folder / ".."));
}

// The link points at a path that does not exist; deleting removes the link itself, so only the
// link's own folder matters.
TEST_F(FileAccessTest, ADanglingLinkIsDeletableBecauseTheLinkIsNotFollowed) {
    const fs::path link = folder / "dangling";
    fs::create_symlink(folder / "nowhere", link);
    EXPECT_TRUE(FileAccess::isDeletable(link));
}

// The recorded calls show that the denial is asked once per check, before the system is asked, and
// that a false answer lets the normal check proceed.
TEST_F(FileAccessTest, DenialIsConsultedFirstAndOnlyForWhatItDenies) {
    std::vector<std::pair<fs::path, FileAccess::Check>> asked;
    FileAccess::setDenial([&](const fs::path& p, FileAccess::Check check) {
        asked.emplace_back(p, check);
        return p == file && check == FileAccess::Check::Deletable;
    });
    EXPECT_FALSE(FileAccess::isDeletable(file));
    EXPECT_TRUE(FileAccess::isWritable(file));
    EXPECT_TRUE(FileAccess::isDeletable(folder));
    // Three calls made, three entries recorded, including the isWritable call, which the denial
    // allowed.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].first, file);
    EXPECT_EQ(asked[0].second, FileAccess::Check::Deletable);
    EXPECT_EQ(asked[1].second, FileAccess::Check::Writable);

    // A denial can also refuse what the system would allow for root.
    FileAccess::setDenial([](const fs::path&, FileAccess::Check check) {
        return check == FileAccess::Check::Writable;
    });
    EXPECT_FALSE(FileAccess::isWritable(file));
    EXPECT_TRUE(FileAccess::isDeletable(file));

    // Clearing the denial restores plain system answers for both checks.
    FileAccess::setDenial(nullptr);
    EXPECT_TRUE(FileAccess::isWritable(file));
    EXPECT_TRUE(FileAccess::isDeletable(file));
    // An empty function counts as no seam.
    FileAccess::setDenial(FileAccess::Denial{});
    EXPECT_TRUE(FileAccess::isDeletable(file));
}

// Worked through: isDeletable(file) asks the denial, which calls isDeletable(folder). For folder
// the denial answers false, so the system says true, and file is denied. Nesting a check inside
// the denial must therefore work.
TEST_F(FileAccessTest, ADenialMayAskFileAccessItself) {
    // The seam is called outside the lock, so this cannot deadlock.
    FileAccess::setDenial([this](const fs::path& p, FileAccess::Check check) {
        return check == FileAccess::Check::Deletable && p != folder && FileAccess::isDeletable(folder);
    });
    EXPECT_FALSE(FileAccess::isDeletable(file));
}

// Removing an entry needs write permission on its folder, which 0555 withholds; root is exempt
// from that rule.
TEST_F(FileAccessTest, ReadOnlyFolderBlocksDeletionForAUserButNotRoot) {
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const bool root = geteuid() == 0;
    EXPECT_EQ(FileAccess::isDeletable(file), root);
    EXPECT_EQ(FileAccess::isWritable(file), true);  // the file itself stays writable
    // Write permission is given back so the scratch folder can be cleaned up afterwards; EXPECT
    // failures do not stop the test before this line.
    chmod(folder.c_str(), 0755);
}

// Each case fixes the calling user, the folder's mode and the two owners. The third case lets user
// 1000 delete its own file; the fifth refuses user 1000, who owns neither folder nor entry. The
// last case shows that type bits such as S_IFDIR beside the permission bits change nothing.
TEST(FileAccess, StickyFolderRule) {
    struct Case {
        uid_t user;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t entryOwner;
        bool allowed;
    };
    const Case cases[] = {
        {1000, 0777, 0, 0, true},           // no sticky bit: the folder's write permission decides
        {1000, 01777, 0, 0, false},         // /tmp-like: someone else's file
        {1000, 01777, 0, 1000, true},       // own file
        {1000, 01777, 1000, 0, true},       // own folder
        {1000, 01755 | S_IFDIR, 2000, 3000, false},
        {0, 01777, 5, 6, true},             // root
        {1000, S_IFDIR | 0777, 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileAccess::stickyFolderAllows(c.user, c.folderMode, c.folderOwner, c.entryOwner), c.allowed)
            << "user " << c.user << " mode " << std::oct << c.folderMode << std::dec << " folder owner "
            << c.folderOwner << " entry owner " << c.entryOwner;
    }
}

// Four threads check in a loop while the main thread keeps replacing the denial. The answers are
// ignored; only a clean run with some completed checks is expected.
TEST_F(FileAccessTest, SeamIsSafeToSwapWhileOtherThreadsCheck) {
    std::atomic<bool> stop{false};
    std::atomic<int> checks{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                FileAccess::isWritable(file);
                checks.fetch_add(1);
            }
        });
    }
    // Keep swapping until the readers have surely run meanwhile, however
    // late a loaded machine schedules them.
    for (int i = 0; i < 2000 || checks.load() < 100; ++i) {
        if (i % 2) FileAccess::setDenial([](const fs::path&, FileAccess::Check) { return true; });
        else FileAccess::setDenial(nullptr);
    }
    // Readers see stop on their next pass and leave the loop, so join cannot wait forever.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_GT(checks.load(), 0);
}
