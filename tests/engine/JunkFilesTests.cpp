// Counting and deleting the user's logs ("Junk Files") and Trash ("Trash
// Files") over a fixture home.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Clock.h"
#include "FileDeletion.h"
#include "JunkFiles.h"
#include "NoFollowWalk.h"
#include "PrivateMounts.h"
#include "ScanTree.h"
#include "SizeCases.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using engine::CountResult;
using engine::JunkFiles;

fs::path logs() { return testenv::home() / "Library" / "Logs"; }
fs::path trash() { return testenv::home() / ".Trash"; }

void file(const fs::path& path, std::size_t bytes) { testenv::writeFile(path, std::string(bytes, 'x')); }

std::uint64_t entrySize(const fs::path& path) {
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t sizesOf(const fs::path& folder, const std::vector<std::string>& relative) {
    std::uint64_t total = 0;
    for (const auto& entry : relative) total += entrySize(folder / entry);
    return total;
}

// Records everything the counts and deletes hand out, with no real pauses.
struct JunkRecorder {
    std::atomic<bool> abortScan{false};
    std::vector<std::string> texts;
    std::vector<float> ring;
    std::vector<double> pauses;
    std::vector<std::vector<std::string>> erased;  // handed to deleteFiles
    std::vector<std::vector<std::string>> plain;   // handed to simpleDeleteFiles
    std::vector<std::string> left;                  // told to leftInPlace
    std::function<void(std::size_t)> onPause;       // after the n-th pause (1-based)
    // Posted updates wait here when queued.
    bool queue = false;
    std::vector<std::function<void()>> posted;

    JunkFiles junk() {
        JunkFiles::Hooks hooks;
        hooks.postToMainQueue = [this](std::function<void()> update) {
            if (queue)
                posted.push_back(std::move(update));
            else
                update();
        };
        hooks.setProgressText = [this](const std::string& text) { texts.push_back(text); };
        hooks.setProgressAnimated = [this](float value) { ring.push_back(value); };
        hooks.sleep = [this](double seconds) {
            pauses.push_back(seconds);
            if (onPause) onPause(pauses.size());
        };
        hooks.deleteFiles = [this](const std::vector<std::string>& paths) { erased.push_back(paths); };
        hooks.simpleDeleteFiles = [this](const std::vector<std::string>& paths) { plain.push_back(paths); };
        hooks.leftInPlace = [this](const std::string& path, const std::string& why) { left.push_back(path + ": " + why); };
        return JunkFiles(abortScan, std::move(hooks));
    }
};

// Three logs (one hidden), a folder holding two more, and a link to a folder
// outside that must not be walked.
std::vector<std::string> makeLogFixture() {
    file(logs() / "b.log", 100);
    file(logs() / ".hidden.log", 7);
    file(logs() / "a.log", 2000);
    file(logs() / "Sub" / "z.log", 30);
    file(logs() / "Sub" / "y.log", 4);
    file(testenv::scratch() / "outside" / "big.log", 1'000'000);
    file(testenv::scratch() / "outside" / "more.log", 1'000'000);
    fs::create_directory_symlink(testenv::scratch() / "outside", logs() / "Link");
    // Walk order: sorted by name, a folder followed by its contents.
    return {".hidden.log", "Link", "Sub", "Sub/y.log", "Sub/z.log", "a.log", "b.log"};
}

// ---------------------------------------------------------------- junk files

TEST(JunkFilesCount, WalksEveryEntryOnceInNameOrderWithoutFollowingLinks) {
    const std::vector<std::string> walked = makeLogFixture();
    JunkRecorder r;
    const CountResult result = r.junk().countJunkFiles();
    EXPECT_EQ(result, CountResult(7, sizesOf(logs(), walked)));
    EXPECT_LT(result.second, 1'000'000u);  // nothing behind the link
    EXPECT_EQ(r.texts, walked);
    EXPECT_EQ(r.pauses, std::vector<double>(7, 0.1));
    EXPECT_TRUE(r.ring.empty());
}

TEST(JunkFilesCount, FolderEntriesCountAsItemsWithTheirOwnSize) {
    file(logs() / "one.log", 1);
    file(logs() / "two.log", 2);
    file(logs() / "three.log", 3);
    file(logs() / "Folder" / "four.log", 4);
    file(logs() / "Folder" / "five.log", 5);
    JunkRecorder r;
    EXPECT_EQ(r.junk().countJunkFiles(), CountResult(6, 15 + entrySize(logs() / "Folder")));
}

TEST(JunkFilesCount, NothingToCount) {
    JunkRecorder r;
    EXPECT_EQ(r.junk().countJunkFiles(), CountResult(0, 0));  // no Logs folder
    fs::create_directories(logs());
    EXPECT_EQ(r.junk().countJunkFiles(), CountResult(0, 0));  // empty
    fs::remove(logs());
    file(logs(), 50);  // a file where the folder should be has no entries
    EXPECT_EQ(r.junk().countJunkFiles(), CountResult(0, 0));
    EXPECT_TRUE(r.texts.empty());
    EXPECT_TRUE(r.pauses.empty());
}

TEST(JunkFilesCount, AbortKeepsWhatWasCounted) {
    makeLogFixture();
    {
        JunkRecorder r;
        r.abortScan = true;  // set before the first entry: nothing
        EXPECT_EQ(r.junk().countJunkFiles(), CountResult(0, 0));
        EXPECT_TRUE(r.texts.empty());
    }
    JunkRecorder r;
    r.onPause = [&](std::size_t n) {
        if (n == 3) r.abortScan = true;
    };
    EXPECT_EQ(r.junk().countJunkFiles(), CountResult(3, sizesOf(logs(), {".hidden.log", "Link", "Sub"})));
}

TEST(JunkFilesDelete, TopLevelEntriesAlwaysGoToPlainDeletion) {
    makeLogFixture();
    JunkRecorder r;
    JunkFiles junk = r.junk();
    junk.deleteJunkFiles();
    ASSERT_EQ(r.plain.size(), 1u);
    const std::string base = logs().string() + "/";
    EXPECT_EQ(r.plain[0], (std::vector<std::string>{base + ".hidden.log", base + "Link", base + "Sub",
                                                    base + "a.log", base + "b.log"}));
    EXPECT_TRUE(r.erased.empty());
    EXPECT_TRUE(fs::exists(logs() / "a.log"));  // the callbacks do the deleting
}

TEST(JunkFilesDelete, MissingOrUnlistableLogFolder) {
    JunkRecorder r;
    r.junk().deleteJunkFiles();
    EXPECT_TRUE(r.plain.empty());  // no folder: nothing is called
    EXPECT_TRUE(r.left.empty());
    file(logs(), 10);
    r.junk().deleteJunkFiles();
    // A folder that cannot be listed: nothing to delete, and it is told as
    // left, so the category never reads as cleaned.
    EXPECT_TRUE(r.plain.empty());
    ASSERT_EQ(r.left.size(), 1u);
    EXPECT_EQ(r.left[0].rfind(logs().string() + ": the log folder could not be read", 0), 0u) << r.left[0];
}

TEST(JunkFilesDelete, AnUnreadableLogFolderIsToldAsLeft) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    file(logs() / "a.log", 1);
    fs::permissions(logs(), fs::perms::none);
    JunkRecorder r;
    EXPECT_EQ(r.junk().countJunkFiles(), CountResult(0, 0));
    r.junk().deleteJunkFiles();
    fs::permissions(logs(), fs::perms::owner_all);
    EXPECT_TRUE(r.plain.empty());
    ASSERT_EQ(r.left.size(), 1u);
    EXPECT_EQ(r.left[0].rfind(logs().string() + ": the log folder could not be read", 0), 0u) << r.left[0];
}

// ---------------------------------------------------------------- trash

// Every entry walked is one item; only the folder-view file at the Trash's
// top is no item (a ".DS_Store" deeper down is one the user threw away).
TEST(TrashCount, CountsEveryEntryButTheTopFolderViewFile) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::size_t>> files;
        std::vector<std::string> counted;  // besides the files: folders walked
        std::uint64_t items;
    } cases[] = {
        {"single file", {{"a", 10}}, {}, 1},
        {"three files and the view file", {{"a", 10}, {"b", 20}, {".DS_Store", 30}}, {}, 2},
        {"only the view file", {{".DS_Store", 30}}, {}, 0},
        {"folder of five", {{"F/1", 1}, {"F/2", 2}, {"F/3", 3}, {"F/4", 4}, {"F/5", 5}}, {"F"}, 6},
        {"view file inside a folder", {{"F/.DS_Store", 7}, {"F/x", 8}}, {"F"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(trash());
        fs::create_directories(trash());
        std::vector<std::string> counted = c.counted;
        for (const auto& [name, size] : c.files) {
            file(trash() / name, size);
            if (name != ".DS_Store") counted.push_back(name);
        }
        JunkRecorder r;
        EXPECT_EQ(r.junk().countTrashFiles(), CountResult(c.items, sizesOf(trash(), counted)));
        // Every entry is walked and paced, the view file too.
        EXPECT_EQ(r.pauses, std::vector<double>(c.files.size() + c.counted.size(), 0.0083));
    }
}

TEST(TrashCount, EmptyMissingOrNotAFolder) {
    JunkRecorder r;
    EXPECT_EQ(r.junk().countTrashFiles(), CountResult(0, 0));  // missing
    fs::create_directories(trash());
    EXPECT_EQ(r.junk().countTrashFiles(), CountResult(0, 0));  // empty
    fs::remove(trash());
    file(trash(), 123);
    EXPECT_EQ(r.junk().countTrashFiles(), CountResult(1, 123));
    fs::remove(trash());
    // A link in place of the Trash is one item of its own size, never walked.
    file(testenv::scratch() / "elsewhere" / "a", 1000);
    file(testenv::scratch() / "elsewhere" / "b", 1000);
    fs::create_directory_symlink(testenv::scratch() / "elsewhere", trash());
    EXPECT_EQ(r.junk().countTrashFiles(), CountResult(1, entrySize(trash())));
    EXPECT_TRUE(r.texts.empty());
}

// A log or a Trash item counts no more than it holds on disk: a sparse file
// what it really holds, any other file its length.
TEST(JunkAndTrashCount, AFileCountsNoMoreThanItHoldsOnDisk) {
    for (const testenv::SizeCase& c : testenv::sizeCases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(logs());
        fs::remove_all(trash());
        if (!testenv::makeSizeCase(logs() / "one.log", c) || !testenv::makeSizeCase(trash() / "one", c))
            GTEST_SKIP() << "this file system keeps no hole";
        JunkRecorder r;
        EXPECT_EQ(r.junk().countJunkFiles(), CountResult(1, c.counted));
        EXPECT_EQ(r.junk().countTrashFiles(), CountResult(1, c.counted));
        // A Trash that is itself such a file is one item, counted alike.
        fs::remove_all(trash());
        ASSERT_TRUE(testenv::makeSizeCase(trash(), c));
        EXPECT_EQ(r.junk().countTrashFiles(), CountResult(1, c.counted));
    }
}

TEST(TrashCount, HiddenNestedAndLinkedEntries) {
    file(trash() / ".hidden", 5);
    file(trash() / "Old" / "Deeper" / "x.txt", 6);
    file(testenv::scratch() / "outside" / "big", 9000);
    fs::create_directory_symlink(testenv::scratch() / "outside", trash() / "Link");
    JunkRecorder r;
    const std::vector<std::string> walked = {".hidden", "Link", "Old", "Old/Deeper", "Old/Deeper/x.txt"};
    EXPECT_EQ(r.junk().countTrashFiles(), CountResult(5, sizesOf(trash(), walked)));
    EXPECT_EQ(r.texts, walked);
}

TEST(TrashCount, AbortAfterTenEntries) {
    for (int i = 0; i < 15; ++i) file(trash() / ("f" + std::to_string(10 + i)), 100 + i);
    JunkRecorder r;
    r.onPause = [&](std::size_t n) {
        if (n == 10) r.abortScan = true;
    };
    std::uint64_t bytes = 0;
    for (int i = 0; i < 10; ++i) bytes += 100 + i;
    EXPECT_EQ(r.junk().countTrashFiles(), CountResult(10, bytes));
}

// A count that ends early tells how many entries it had listed and not
// reached (each is there): the one in hand, the rest of each folder it was
// in. A stop asked as a long folder is listed ends that listing too, after
// its first few thousand names: a million names would take most of a second.
TEST(TrashCount, ACountEndedEarlyTellsWhatItListedAndNotReached) {
    constexpr int kFiles = 10000;
    for (int i = 0; i < kFiles; ++i) testenv::writeFile(trash() / "big" / ("f" + std::to_string(10000 + i)), "");
    file(trash() / "zz", 1);
    const struct {
        const char* what;
        int stopAfter;  // entries counted before the stop is asked
        std::uint64_t counted;
        std::uint64_t notReached;
    } cases[] = {
        // "big", its first listing's names and "zz".
        {"asked as the long folder is listed", 0, 0, 1 + engine::kNamesBetweenStopLooks + 1},
        // Every entry is either counted or listed.
        {"asked after three entries", 3, 3, 1 + kFiles + 1 - 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::atomic<bool> never{false};
        int counted = 0;
        std::uint64_t notReached = 0;
        JunkFiles::Hooks hooks;
        hooks.sleep = [](double) {};
        hooks.counted = [&](const std::string&) { ++counted; };
        hooks.abort = [&] { return counted >= c.stopAfter; };
        hooks.notReached = [&](std::uint64_t entries) { notReached += entries; };
        EXPECT_EQ(JunkFiles(never, std::move(hooks)).countTrashFiles().first, c.counted);
        EXPECT_EQ(notReached, c.notReached);
    }
}

TEST(TrashCount, ProgressRingRisesFromPointFortyOneToJustAboveHalf) {
    for (int i = 0; i < 3; ++i) file(trash() / std::to_string(i), 1);
    {
        JunkRecorder r;
        r.junk().countTrashFiles();
        ASSERT_EQ(r.ring.size(), 4u);
        EXPECT_FLOAT_EQ(r.ring[0], 0.41f);
        EXPECT_NEAR(r.ring[1], 0.42f, 1e-6);
        EXPECT_NEAR(r.ring[2], 0.43f, 1e-6);
        EXPECT_NEAR(r.ring[3], 0.44f, 1e-6);
    }
    for (int i = 3; i < 20; ++i) file(trash() / std::to_string(i), 1);
    JunkRecorder r;
    r.queue = true;  // updates run later on the main queue, after the count returned
    const CountResult result = r.junk().countTrashFiles();
    EXPECT_EQ(result.first, 20u);
    EXPECT_TRUE(r.ring.empty());
    EXPECT_EQ(r.posted.size(), 21u);
    for (auto& update : r.posted) update();
    ASSERT_EQ(r.ring.size(), 11u);  // the start and ten raises
    EXPECT_LE(r.ring[9], 0.5f);
    EXPECT_GT(r.ring[10], 0.5f);
    EXPECT_LT(r.ring[10], 0.52f);
    EXPECT_EQ(r.texts.size(), 20u);
}

TEST(TrashDelete, TopLevelEntriesGoToTheDeletionSetting) {
    file(trash() / "b", 1);
    file(trash() / ".a", 1);
    file(trash() / "Folder" / "inner", 1);
    JunkRecorder r;
    r.junk().deleteTrashFiles();
    ASSERT_EQ(r.erased.size(), 1u);
    const std::string base = trash().string() + "/";
    EXPECT_EQ(r.erased[0], (std::vector<std::string>{base + ".a", base + "Folder", base + "b"}));
    EXPECT_TRUE(r.plain.empty());
}

// What is mounted in the Trash or the log folder is not their content: a
// folder or a file bound into them from the same file system is not handed to
// the removal (which would empty a bound folder, the entry itself being the
// mount) but told as left in place; the rest goes as before.
TEST(TrashDelete, EntriesBoundIntoTheTrashOrTheLogsAreToldAsLeftNotRemoved) {
    const fs::path outside = testenv::scratch() / "outside";
    file(outside / "folder" / "keep", 4);
    file(outside / "file", 4);
    for (const fs::path& folder : {trash(), logs()}) {
        file(folder / "own", 1);
        fs::create_directories(folder / "bound-folder");
        file(folder / "bound-file", 0);
    }
    const std::optional<std::string> failures = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        for (const fs::path& folder : {trash(), logs()})
            if (!testenv::bindMount(outside / "folder", folder / "bound-folder") ||
                !testenv::bindMount(outside / "file", folder / "bound-file"))
                return std::nullopt;
        JunkRecorder r;
        r.junk().deleteTrashFiles();
        r.junk().deleteJunkFiles();
        std::string failed;
        const std::vector<std::string> handed[] = {r.erased.empty() ? std::vector<std::string>() : r.erased[0],
                                                   r.plain.empty() ? std::vector<std::string>() : r.plain[0]};
        if (handed[0] != std::vector<std::string>{(trash() / "own").string()}) failed += "Trash: only own is erased; ";
        if (handed[1] != std::vector<std::string>{(logs() / "own").string()}) failed += "Logs: only own is deleted; ";
        std::vector<std::string> told;
        for (const std::string& line : r.left) told.push_back(line.substr(0, line.find(':')));
        std::vector<std::string> expected = {(trash() / "bound-file").string(), (trash() / "bound-folder").string(),
                                             (logs() / "bound-file").string(), (logs() / "bound-folder").string()};
        std::sort(told.begin(), told.end());
        std::sort(expected.begin(), expected.end());
        if (told != expected) failed += "the four mount points are told as left; ";
        return failed;
    });
    if (!failures) GTEST_SKIP() << "no bind mount in a private mount namespace here";
    EXPECT_EQ(*failures, "");
}

TEST(TrashDelete, NothingWithoutATrashFolder) {
    JunkRecorder r;
    r.junk().deleteTrashFiles();
    file(trash(), 10);
    r.junk().deleteTrashFiles();
    fs::remove(trash());
    fs::create_directory_symlink(testenv::scratch(), trash());
    r.junk().deleteTrashFiles();
    EXPECT_TRUE(r.erased.empty());
    EXPECT_TRUE(r.plain.empty());
}

// A home reached through a link of the user's own (/home -> /var/home) is the
// home all the same: its Trash is counted and emptied by the walks that never
// follow a link.
TEST(TrashDelete, TheTrashOfAHomeBehindALinkIsCountedAndEmptied) {
    const fs::path disk = testenv::scratch() / "var" / "home";
    const fs::path realTrash = disk / "user" / ".Trash";
    file(realTrash / "a", 100);
    file(realTrash / "folder" / "b", 1);
    fs::create_directory_symlink(disk, testenv::scratch() / "linked-home");
    setenv("HOME", (testenv::scratch() / "linked-home" / "user").c_str(), 1);

    JunkRecorder r;
    EXPECT_EQ(r.junk().countTrashFiles(), CountResult(3, sizesOf(realTrash, {"a", "folder", "folder/b"})));
    r.junk().deleteTrashFiles();
    ASSERT_EQ(r.erased.size(), 1u);
    ASSERT_EQ(r.erased[0].size(), 2u);
    // Each path is one the no-follow removal can reach.
    for (const std::string& path : r.erased[0]) EXPECT_EQ(engine::removeItemNoFollow(path), 0) << path;
    EXPECT_TRUE(fs::is_empty(realTrash));
    EXPECT_TRUE(r.left.empty());

    // A Trash that cannot be reached is told, never passed over in silence;
    // a missing one is simply empty.
    const fs::path outside = testenv::scratch() / "outside";
    file(outside / "keep", 4);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* told;  // nullptr: nothing to tell
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove_all(realTrash); }, nullptr},
        {"a link", [&] { fs::create_directory_symlink(outside, realTrash); }, "symbolic link"},
        {"a file", [&] { fs::remove(realTrash); file(realTrash, 10); }, "no folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        JunkRecorder again;
        again.junk().deleteTrashFiles();
        EXPECT_TRUE(again.erased.empty());
        if (!c.told) {
            EXPECT_TRUE(again.left.empty());
            continue;
        }
        ASSERT_EQ(again.left.size(), 1u);
        EXPECT_EQ(again.left[0].rfind(realTrash.string() + ": ", 0), 0u) << again.left[0];
        EXPECT_NE(again.left[0].find(c.told), std::string::npos) << again.left[0];
    }
    EXPECT_EQ(testenv::readFile(outside / "keep"), "xxxx");
}

// ---------------------------------------------------------------- dispatch

TEST(JunkFilesDispatch, ChoosesByTheRootsDescription) {
    file(logs() / "a.log", 10);
    file(logs() / "b.log", 20);
    file(trash() / "x", 1);
    file(trash() / "y", 2);
    platform::PlistArray tree;
    engine::appendScanRoots(tree, {});  // no browser is installed here
    JunkRecorder r;
    JunkFiles junk = r.junk();
    EXPECT_EQ(junk.countSystemDetailsToClear(tree[engine::kJunkFilesRoot]), CountResult(2, 30));
    EXPECT_EQ(junk.countSystemDetailsToClear(tree[engine::kTrashFilesRoot]), CountResult(2, 3));
    EXPECT_EQ(junk.countSystemDetailsToClear(tree[engine::kBinaryCutterRoot]), CountResult(0, 0));

    junk.deleteSystemData(tree[engine::kJunkFilesRoot]);
    junk.deleteSystemData(tree[engine::kTrashFilesRoot]);
    junk.deleteSystemData(tree[engine::kApplicationJunkRoot]);
    ASSERT_EQ(r.plain.size(), 1u);
    ASSERT_EQ(r.erased.size(), 1u);
    EXPECT_EQ(r.plain[0].size(), 2u);
    EXPECT_EQ(r.erased[0].size(), 2u);
}

TEST(JunkFilesDispatch, PausesGoThroughTheClockWhenNoneIsGiven) {
    file(trash() / "x", 1);
    file(trash() / "y", 1);
    platform::Clock::setTimeScale(0.001);
    std::atomic<bool> abort{false};
    JunkFiles junk(abort, {});  // no hooks at all
    EXPECT_EQ(junk.countTrashFiles(), CountResult(2, 2));
}

}  // namespace
