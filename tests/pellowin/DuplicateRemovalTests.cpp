// Removing marked duplicates: only the very file scanned, never through a
// link, never the last copy; moves into the Trash under free names.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "Clock.h"
#include "DigestScan.h"
#include "DuplicateRemoval.h"
#include "Paths.h"
#include "TestEnvironment.h"
#include "UnmountedVolume.h"

namespace fs = std::filesystem;
using namespace pellowin;

namespace {

DuplicateList scanList(const fs::path& folder) {
    std::atomic<bool> abort{false};
    DigestScan scan(abort, 2);
    DuplicateList list;
    scan.setDuplicateHandler([&](const DuplicateFound& found) { list.add(found, false); });
    scan.scanFolderAtPath(folder.string());
    list.sortArrayAccordingToSize();
    return list;
}

std::vector<std::string> pathsOf(const std::vector<RemovalItem>& items) {
    std::vector<std::string> paths;
    for (const RemovalItem& item : items) paths.push_back(item.path);
    return paths;
}

// Group 0: three copies a/b/c of 100 bytes; group 1: the collision pair.
fs::path makeTree() {
    const fs::path tree = testenv::scratch() / "tree";
    for (const char* name : {"a", "b", "c"}) testenv::writeFile(tree / name, std::string(100, 'q'));
    const fs::path fixtures = fs::path(OSTRELLE_FIXTURES_DIR) / "md5-collision";
    testenv::writeFile(tree / "col/first.bin", testenv::readFile(fixtures / "first.bin"));
    testenv::writeFile(tree / "col/second.bin", testenv::readFile(fixtures / "second.bin"));
    return tree;
}

// A removal run with its own abort flag and recorded mute.
struct RunWithMute {
    explicit RunWithMute(RemovalMode mode) : run(mode, abort, mute) {}
    std::atomic<bool> abort{false};
    RecordingVolumeMute mute;
    RemovalRun run;
};

}  // namespace

TEST(DuplicateRemoval, PlanNeverTakesTheLastCopy) {
    const fs::path tree = makeTree();
    DuplicateList list = scanList(tree);
    ASSERT_EQ(list.size(), 2u);
    const std::string a = (tree / "a").string(), b = (tree / "b").string(), c = (tree / "c").string();

    list.markAllDups();
    EXPECT_EQ(pathsOf(planRemoval(list)), (std::vector<std::string>{b, c, (tree / "col/second.bin").string()}));

    // Everything marked: the first marked file of each group stays.
    list.markAllFolders(true);
    EXPECT_EQ(pathsOf(planRemoval(list)), (std::vector<std::string>{b, c, (tree / "col/second.bin").string()}));

    // The one unmarked copy is gone from the disk: it does not count as a copy.
    list.markAllFolders(false);
    list.setMark(0, 1, true);
    list.setMark(0, 2, true);
    fs::remove(a);
    EXPECT_EQ(pathsOf(planRemoval(list)), (std::vector<std::string>{c}));

    // A copy changed since the scan is no longer a copy either.
    testenv::writeFile(a, std::string(100, 'q'));
    EXPECT_EQ(pathsOf(planRemoval(list)), (std::vector<std::string>{c}));
}

TEST(DuplicateRemoval, ConfirmationListsThePathsOfTheCollisionPair) {
    const fs::path tree = makeTree();
    DuplicateList list = scanList(tree);
    // The pair shares a digest, so it is listed as one group, as the digest says.
    ASSERT_EQ(list.group(1).children.size(), 2u);
    list.setMark(1, -1, true);
    list.setMark(0, 1, true);
    const std::string text = deleteConfirmationText(planRemoval(list));
    EXPECT_EQ(text.rfind("Are you sure you want to permanently delete selected files?", 0), 0u);
    EXPECT_NE(text.find((tree / "b").string()), std::string::npos);
    // With the whole pair marked the first stays; the file that goes is shown
    // with the one it is taken to copy, so the user sees both paths.
    EXPECT_NE(text.find((tree / "col/second.bin").string() + "\n    (same as " + (tree / "col/first.bin").string() + ")"),
              std::string::npos);
    EXPECT_NE(text.find((tree / "b").string() + "\n    (same as " + (tree / "a").string() + ")"), std::string::npos);
    std::vector<RemovalItem> many(25, RemovalItem{"/x", 1, {}, "/y"});
    EXPECT_NE(deleteConfirmationText(many).find("(5 more)"), std::string::npos);
}

TEST(DuplicateRemoval, DeleteRemovesOnlyTheScannedFile) {
    const fs::path tree = makeTree();
    DuplicateList list = scanList(tree);
    const auto& group = list.group(0);
    RemovalItem b{group.children[1].path, 100, group.children[1].identity, {}};
    RemovalItem c{group.children[2].path, 100, group.children[2].identity, {}};

    // c is replaced by a symbolic link to a: the link is not the file scanned.
    fs::remove(c.path);
    fs::create_symlink(tree / "a", c.path);
    EXPECT_EQ(deleteScannedFile(c), RemovalOutcome::NotSameFile);
    EXPECT_TRUE(fs::is_symlink(c.path));
    EXPECT_TRUE(fs::exists(tree / "a"));

    // b is rewritten in place with other bytes of the same size.
    platform::Clock::sleepFor(0.01);
    testenv::writeFile(b.path, std::string(100, 'r'));
    EXPECT_EQ(deleteScannedFile(b), RemovalOutcome::NotSameFile);
    EXPECT_TRUE(fs::exists(b.path));

    // The copy that stays is compared byte for byte first.
    testenv::writeFile(tree / "a-copy", std::string(100, 'q'));
    RemovalItem a{group.children[0].path, 100, group.children[0].identity, (tree / "a-copy").string()};
    EXPECT_EQ(deleteScannedFile(a), RemovalOutcome::Removed);
    EXPECT_FALSE(fs::exists(a.path));
    EXPECT_EQ(deleteScannedFile(a), RemovalOutcome::NotSameFile);
}

TEST(DuplicateRemoval, ParentReachedThroughALinkIsRefused) {
    const fs::path tree = makeTree();
    DuplicateList list = scanList(tree);
    const auto& member = list.group(1).children[0];
    // The folder is swapped for a link to a copy of itself.
    fs::rename(tree / "col", tree / "moved");
    fs::create_directory_symlink(tree / "moved", tree / "col");
    std::string why;
    EXPECT_EQ(deleteScannedFile({member.path, member.size, member.identity, {}}, &why), RemovalOutcome::Failed);
    EXPECT_NE(why.find("a folder on its path is a link"), std::string::npos) << why;
    EXPECT_TRUE(fs::exists(tree / "moved/first.bin"));
}

TEST(DuplicateRemoval, TrashMovesTakeFreeNamesAndMuteAroundEachMove) {
    platform::Clock::setTimeScale(0.001);
    const fs::path tree = testenv::scratch() / "tree";
    for (const char* name : {"x/report.pdf", "y/report.pdf", "z/report.pdf", "w/.profile", "v/.profile"})
        testenv::writeFile(tree / name, "same");
    DuplicateList list = scanList(tree);
    ASSERT_EQ(list.size(), 1u);
    list.markAllFolders(true);
    const std::vector<RemovalItem> items = planRemoval(list);
    ASSERT_EQ(items.size(), 4u);  // the first of five stays

    std::atomic<bool> abort{false};
    RecordingVolumeMute mute;
    RemovalRun run(RemovalMode::MoveToTrash, abort, mute);
    run.run(items);
    EXPECT_EQ(run.filesCleaned(), 4u);
    EXPECT_EQ(run.sizeCleaned(), 16u);
    const fs::path trash = platform::trashDirectory();
    EXPECT_EQ(trash, testenv::home() / ".Trash");
    EXPECT_TRUE(fs::exists(trash / ".profile"));
    EXPECT_TRUE(fs::exists(trash / "report.pdf"));
    EXPECT_TRUE(fs::exists(trash / "report 2.pdf"));
    EXPECT_TRUE(fs::exists(trash / "report 3.pdf"));
    EXPECT_TRUE(fs::exists(tree / "v/.profile"));
    EXPECT_EQ(mute.calls(), (std::vector<bool>{true, false, true, false, true, false, true, false}));
    // A name that starts with a dot is numbered after it.
    testenv::writeFile(tree / "u/.profile", "other");
    struct stat st {};
    ASSERT_EQ(lstat((tree / "u/.profile").c_str(), &st), 0);
    FileIdentity identity{st.st_dev, st.st_ino, 5, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    testenv::writeFile(tree / "t/.profile", "other");
    EXPECT_EQ(moveScannedFileToTrash({(tree / "u/.profile").string(), 5, identity, (tree / "t/.profile").string()}, trash),
              RemovalOutcome::Removed);
    EXPECT_TRUE(fs::exists(trash / ".profile 2"));
}

// A home reached through a link of the user's own (/home -> /var/home) is the
// home all the same: copies go into its Trash. A Trash that is itself a link
// is never followed, and the copy that could not go says so.
TEST(DuplicateRemoval, TheTrashOfAHomeBehindALinkTakesTheCopiesAndALinkedOneIsRefused) {
    platform::Clock::setTimeScale(0.001);
    const fs::path disk = testenv::scratch() / "var" / "home";
    fs::create_directories(disk / "user");
    fs::create_directory_symlink(disk, testenv::scratch() / "linked-home");
    setenv("HOME", (testenv::scratch() / "linked-home" / "user").c_str(), 1);
    const fs::path realTrash = disk / "user" / ".Trash";
    const fs::path tree = testenv::scratch() / "tree";
    for (const char* name : {"x/report.pdf", "y/report.pdf"}) testenv::writeFile(tree / name, "same");

    const auto removeSecondCopy = [&] {
        DuplicateList list = scanList(tree);
        list.markAllFolders(true);
        const std::vector<RemovalItem> items = planRemoval(list);
        EXPECT_EQ(pathsOf(items), std::vector<std::string>{(tree / "y/report.pdf").string()});
        RunWithMute r(RemovalMode::MoveToTrash);
        r.run.run(items);
        return std::make_pair(r.run.filesRemoved(), r.run.notRemoved());
    };

    const auto [removed, notRemoved] = removeSecondCopy();
    EXPECT_EQ(removed, 1u);
    EXPECT_TRUE(notRemoved.empty());
    EXPECT_EQ(testenv::readFile(realTrash / "report.pdf"), "same");
    EXPECT_FALSE(fs::exists(tree / "y/report.pdf"));

    // The Trash itself a link: nothing goes through it, and the run says why.
    testenv::writeFile(tree / "y/report.pdf", "same");
    const fs::path outside = testenv::scratch() / "outside";
    fs::create_directories(outside);
    fs::remove_all(realTrash);
    fs::create_directory_symlink(outside, realTrash);
    const auto [removedAgain, refused] = removeSecondCopy();
    EXPECT_EQ(removedAgain, 0u);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].path, (tree / "y/report.pdf").string());
    ASSERT_FALSE(refused[0].why.empty());
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(refused[0].why[0]))) << "reasons are in lower case: "
                                                                            << refused[0].why;
    EXPECT_TRUE(fs::exists(tree / "y/report.pdf"));
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST(DuplicateRemoval, AbortLeavesLaterFilesAndEveryHandledFileCounts) {
    const fs::path tree = testenv::scratch() / "tree";
    for (const char* name : {"f0", "f1", "f2", "f3", "f4", "f5"}) testenv::writeFile(tree / name, "dup");
    DuplicateList list = scanList(tree);
    list.markAllDups();
    std::vector<RemovalItem> items = planRemoval(list);
    ASSERT_EQ(items.size(), 5u);
    // One item is already gone: it still counts as handed over.
    fs::remove(items[0].path);
    std::atomic<bool> abort{false};
    RecordingVolumeMute mute;
    RemovalRun run(RemovalMode::DeletePermanently, abort, mute);
    std::vector<RemovalItem> firstTwo(items.begin(), items.begin() + 2);
    run.run(firstTwo);
    EXPECT_EQ(run.filesCleaned(), 2u);
    EXPECT_EQ(run.sizeCleaned(), 6u);
    abort = true;
    run.run(items);
    EXPECT_EQ(run.filesCleaned(), 0u);
    EXPECT_TRUE(fs::exists(items[2].path));
    EXPECT_TRUE(mute.calls().empty());
    EXPECT_TRUE(fs::exists(tree / "f0"));
}

// Equal digests are not equal bytes: the collision pair is never taken for
// two copies, and a file goes only while the copy that stays holds its bytes.
TEST(DuplicateRemoval, EqualDigestsWithOtherBytesAreNeverRemoved) {
    platform::Clock::setTimeScale(0.001);
    const fs::path tree = makeTree();
    DuplicateList list = scanList(tree);
    ASSERT_EQ(list.group(1).children.size(), 2u);
    list.markAllDups();
    const std::vector<RemovalItem> items = planRemoval(list);
    ASSERT_EQ(items.size(), 3u);
    const RemovalItem& collision = items[2];
    ASSERT_EQ(collision.path, (tree / "col/second.bin").string());

    EXPECT_EQ(deleteScannedFile(collision), RemovalOutcome::NotSameContent);
    EXPECT_EQ(moveScannedFileToTrash(collision, platform::trashDirectory()), RemovalOutcome::NotSameContent);
    EXPECT_TRUE(fs::exists(collision.path));
    EXPECT_FALSE(fs::exists(platform::trashDirectory() / "second.bin"));

    // The copy that stays is gone, or holds other bytes, by the time of removal.
    RemovalItem b = items[0];
    ASSERT_EQ(b.keptPath, (tree / "a").string());
    fs::rename(tree / "a", tree / "a-away");
    EXPECT_EQ(deleteScannedFile(b), RemovalOutcome::NotSameContent);
    testenv::writeFile(tree / "a", std::string(100, 'Q'));
    EXPECT_EQ(deleteScannedFile(b), RemovalOutcome::NotSameContent);
    EXPECT_TRUE(fs::exists(b.path));

    // A run counts what really went and says what stayed.
    fs::rename(tree / "a-away", tree / "a");
    for (const RemovalMode mode : {RemovalMode::MoveToTrash, RemovalMode::DeletePermanently}) {
        RunWithMute r(mode);
        RemovalRun& run = r.run;
        run.run({items[2]});
        EXPECT_EQ(run.filesCleaned(), 1u);
        EXPECT_EQ(run.filesRemoved(), 0u);
        EXPECT_EQ(run.sizeRemoved(), 0u);
        ASSERT_EQ(run.notRemoved().size(), 1u);
        EXPECT_EQ(run.notRemoved()[0].why, "not the same bytes as " + (tree / "col/first.bin").string());
    }
    RunWithMute r(RemovalMode::DeletePermanently);
    RemovalRun& run = r.run;
    run.run(items);
    EXPECT_EQ(run.filesRemoved(), 2u);
    EXPECT_EQ(run.sizeRemoved(), 200u);
    EXPECT_FALSE(fs::exists(tree / "b"));
    EXPECT_FALSE(fs::exists(tree / "c"));
    EXPECT_TRUE(fs::exists(tree / "col/second.bin"));
}

// A file on another volume than the home's goes into the trash at the top of
// its own volume (a rename never crosses volumes); a trash there that is a
// link or not the user's own is refused and the file reported as not moved.
// The volumes are a fixture mount table over folders of the test.
TEST(DuplicateRemoval, AFileOnAnotherVolumeGoesIntoThatVolumesOwnTrash) {
    platform::Clock::setTimeScale(0.001);
    const fs::path root = testenv::root();
    testenv::writeFile(root / "proc/self/mountinfo",
                       "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "24 22 8:17 / /Volumes/Ext rw,relatime - ext4 /dev/sdb1 rw\n");
    const fs::path volume = root / "Volumes/Ext";
    const fs::path trash = volume / (".Trash-" + std::to_string(getuid()));
    const fs::path elsewhere = testenv::scratch() / "elsewhere";

    enum class Before { Nothing, Link, NotOwned };
    struct Case {
        Before before;
        bool moves;
    };
    for (const Case& c : {Case{Before::Nothing, true}, Case{Before::Link, false}, Case{Before::NotOwned, false}}) {
        SCOPED_TRACE(int(c.before));
        if (c.before == Before::NotOwned && geteuid() != 0) continue;  // only root can give a folder away
        fs::remove_all(volume);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        for (const char* name : {"a/dup copy.txt", "b/dup copy.txt", "c/dup copy.txt"})
            testenv::writeFile(volume / "dups" / name, "same bytes");
        if (c.before == Before::Link) fs::create_directory_symlink(elsewhere, trash);
        if (c.before == Before::NotOwned) {
            fs::create_directories(trash);
            ASSERT_EQ(chown(trash.c_str(), 4242, 4242), 0);
        }
        DuplicateList list = scanList(volume / "dups");
        list.markAllDups();
        const std::vector<RemovalItem> items = planRemoval(list);
        ASSERT_EQ(items.size(), 2u);

        RunWithMute r(RemovalMode::MoveToTrash);
        RemovalRun& run = r.run;
        run.run(items);
        EXPECT_EQ(run.filesCleaned(), 2u);
        EXPECT_FALSE(fs::exists(platform::trashDirectory() / "dup copy.txt"));
        if (c.moves) {
            EXPECT_EQ(run.filesRemoved(), 2u);
            EXPECT_EQ(run.sizeRemoved(), 20u);
            EXPECT_TRUE(run.notRemoved().empty());
            EXPECT_EQ(testenv::readFile(trash / "files/dup copy.txt"), "same bytes");
            EXPECT_EQ(testenv::readFile(trash / "files/dup copy 2.txt"), "same bytes");
            const std::string info = testenv::readFile(trash / "info/dup copy.txt.trashinfo");
            EXPECT_EQ(info.rfind("[Trash Info]\nPath=dups/b/dup%20copy.txt\nDeletionDate=", 0), 0u) << info;
            EXPECT_EQ(testenv::readFile(trash / "info/dup copy 2.txt.trashinfo").find("Path=dups/c/dup%20copy.txt"),
                      13u);
            for (const fs::path& folder : {trash, trash / "files", trash / "info"})
                EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
        } else {
            EXPECT_EQ(run.filesRemoved(), 0u);
            EXPECT_EQ(run.sizeRemoved(), 0u);
            EXPECT_EQ(run.notRemoved().size(), 2u);
            EXPECT_TRUE(fs::exists(volume / "dups/b/dup copy.txt"));
            EXPECT_TRUE(fs::exists(volume / "dups/c/dup copy.txt"));
            EXPECT_TRUE(fs::is_empty(elsewhere));
        }
    }
}

// The volume of the copies goes away (unmounted, a disk pulled) as the
// removal begins: its files are neither found nor removed, and none of them
// is told as changed since the scan, nor as removed: each stayed with the
// volume, which is named by its label, in either mode.
TEST(DuplicateRemoval, CopiesOnAVolumeUnmountedDuringTheRemovalStayedWithIt) {
    platform::Clock::setTimeScale(0.001);
    testenv::makeLabelledDevice("sdz1", "Backup Disk");
    for (const RemovalMode mode : {RemovalMode::DeletePermanently, RemovalMode::MoveToTrash}) {
        SCOPED_TRACE(int(mode));
        const fs::path volume = testenv::scratch() / "Ext";
        fs::remove_all(volume);
        fs::remove_all(volume.string() + ".volume");
        for (const char* name : {"a/dup copy.txt", "b/dup copy.txt", "c/dup copy.txt"})
            testenv::writeFile(volume / "dups" / name, "same bytes");
        DuplicateList list = scanList(volume / "dups");
        list.markAllDups();
        const std::vector<RemovalItem> items = planRemoval(list);
        ASSERT_EQ(items.size(), 2u);

        testenv::UnmountedVolume unmounted(volume, "/dev/sdz1");
        // The run looks at the two folders it removes from, then the volume goes.
        unmounted.afterLook = [&](std::size_t looks) {
            if (looks == 2) unmounted.unmount();
        };
        RunWithMute r(mode);
        r.run.run(items);

        EXPECT_EQ(r.run.filesCleaned(), 2u);
        EXPECT_EQ(r.run.filesRemoved(), 0u);
        EXPECT_EQ(r.run.sizeRemoved(), 0u);
        ASSERT_EQ(r.run.notRemoved().size(), 2u);
        for (std::size_t n = 0; n < 2; ++n) {
            EXPECT_EQ(r.run.notRemoved()[n].path, items[n].path);
            EXPECT_EQ(r.run.notRemoved()[n].why,
                      "its volume was unmounted during the removal (\u201cBackup Disk\u201d)");
        }
        for (const char* name : {"a/dup copy.txt", "b/dup copy.txt", "c/dup copy.txt"})
            EXPECT_EQ(testenv::readFile(unmounted.aside() / "dups" / name), "same bytes") << name;
    }
}

// The volume of the copies goes (a lazy unmount, played through the ground
// seam) once the first copy is in the Trash: that one counts as removed,
// and nothing more is tried on the volume gone - the other copy stayed with
// it, which is named.
TEST(DuplicateRemoval, WhatWentBeforeItsVolumeWentCountsAndNothingMoreIsTriedThere) {
    platform::Clock::setTimeScale(0.001);
    testenv::makeLabelledDevice("sdz1", "Backup Disk");
    const fs::path volume = testenv::scratch() / "Ext";
    for (const char* name : {"a/dup copy.txt", "b/dup copy.txt", "c/dup copy.txt"})
        testenv::writeFile(volume / "dups" / name, "same bytes");
    DuplicateList list = scanList(volume / "dups");
    list.markAllDups();
    const std::vector<RemovalItem> items = planRemoval(list);
    ASSERT_EQ(items.size(), 2u);

    testenv::UnmountedVolume unmounted(volume, "/dev/sdz1");
    // Each move to the Trash ends with the sound let on again.
    struct UnmountingMute final : VolumeMute {
        testenv::UnmountedVolume* volume = nullptr;
        int moves = 0;
        void setMuted(bool muted) override {
            if (!muted && ++moves == 1) volume->unmount();
        }
    } mute;
    mute.volume = &unmounted;
    std::atomic<bool> abort{false};
    RemovalRun run(RemovalMode::MoveToTrash, abort, mute);
    run.run(items);

    EXPECT_EQ(mute.moves, 1) << "the copy on the volume gone is not tried";
    EXPECT_EQ(run.filesCleaned(), 2u);
    EXPECT_EQ(run.filesRemoved(), 1u);
    EXPECT_EQ(run.sizeRemoved(), 10u);
    ASSERT_EQ(run.notRemoved().size(), 1u);
    EXPECT_EQ(run.notRemoved()[0].path, items[1].path);
    EXPECT_EQ(run.notRemoved()[0].why, "its volume was unmounted during the removal (\u201cBackup Disk\u201d)");
    // Where each copy is now, on the volume gone.
    const auto onVolume = [&](const RemovalItem& item) {
        return unmounted.aside() / "dups" / fs::path(item.path).parent_path().filename() / "dup copy.txt";
    };
    EXPECT_FALSE(fs::exists(onVolume(items[0])));
    EXPECT_EQ(testenv::readFile(onVolume(items[1])), "same bytes");
}
