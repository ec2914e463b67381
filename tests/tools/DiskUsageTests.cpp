#include <gtest/gtest.h>

#include <QPersistentModelIndex>
#include <QStringList>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "BrowserViewCell.h"
#include "DiskUsageModel.h"
#include "DiskUsageScan.h"
#include "DiskUsageTexts.h"
#include "SizeText.h"
#include "TestEnvironment.h"

using namespace ostrelle;
namespace fs = std::filesystem;

namespace {

void writeUsageBytes(const fs::path& path, std::size_t size) { testenv::writeFile(path, std::string(size, 'x')); }

// a.txt 100, .DS_Store 10, big/ (f1 3000, sub/f2 500, empty/), link -> big,
// App.app/Contents/x 200, hollow/ (one/, two/), zero (0 bytes).
fs::path makeFixture() {
    const fs::path top = testenv::scratch() / "scanned";
    writeUsageBytes(top / "a.txt", 100);
    writeUsageBytes(top / ".DS_Store", 10);
    writeUsageBytes(top / "big" / "f1", 3000);
    writeUsageBytes(top / "big" / "sub" / "f2", 500);
    fs::create_directories(top / "big" / "empty");
    fs::create_symlink(top / "big", top / "link");
    writeUsageBytes(top / "App.app" / "Contents" / "x", 200);
    fs::create_directories(top / "hollow" / "one");
    fs::create_directories(top / "hollow" / "two");
    writeUsageBytes(top / "zero", 0);
    return top;
}

const NDir* child(const NDir* folder, const std::string& name) {
    for (const NDir* node : folder->childrenLocked())
        if (node->fileName() == name) return node;
    return nullptr;
}

std::vector<std::string> names(const NDir* folder) {
    std::vector<std::string> out;
    for (const NDir* node : folder->childrenLocked()) out.push_back(node->fileName());
    return out;
}

// Every level: sizes never grow down the list; folder sizes are their children's sum.
void expectSortedAndSummed(const NDir* folder) {
    std::uint64_t sum = 0;
    const std::vector<NDir*>& children = folder->childrenLocked();
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(children[i - 1]->fileSize(), children[i]->fileSize()) << folder->path();
        }
        sum += children[i]->fileSize();
        if (children[i]->isFolder()) expectSortedAndSummed(children[i]);
    }
    EXPECT_EQ(folder->fileSize(), sum) << folder->path();
}

std::string describe(const NDir* node) {
    std::string out = node->fileName() + " " + std::to_string(node->fileSize()) + (node->scanned() ? "" : " ?") + "\n";
    for (const NDir* c : node->childrenLocked()) out += describe(c);
    return out;
}

std::string numbered(const char* prefix, int n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

// 40 folders of 3 levels with files of many sizes, for scans that take a while.
fs::path makeWideUsageTree() {
    const fs::path top = testenv::scratch() / "wide";
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 6; ++b)
            for (int c = 0; c < 5; ++c)
                writeUsageBytes(top / numbered("d", a) / numbered("e", b) / numbered("f", c),
                           std::size_t((a * 7 + b * 3 + c) % 23) * 10);
    return top;
}

}  // namespace

TEST(DiskUsageScan, FixtureTotalsLinksBundlesAndHiddenFiles) {
    const fs::path top = makeFixture();
    const std::uint64_t linkSize = (top / "big").string().size();
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        DiskUsageTree tree(top.string());
        std::atomic<bool> abort{false};
        scanDiskUsage(tree, abort, {threads, {}, {}});
        const NDir* root = tree.root();
        EXPECT_EQ(root->fileSize(), 100 + 10 + 3000 + 500 + 200 + linkSize);
        // Files: a.txt .DS_Store f1 f2 link x zero; folders: big sub empty App.app Contents hollow one two.
        EXPECT_EQ(tree.totalFiles(), 7u);
        EXPECT_EQ(tree.totalFolders(), 8u);
        EXPECT_EQ(diskUsageTotalsText(root->fileSize(), tree.totalFiles(), tree.totalFolders()),
                  "Total Size Found: " + engine::getFormattedStringForSize(3810 + linkSize) +
                      ", Total 7 Files In 8 Folders");
        // The link is one small file and is never followed.
        const NDir* link = child(root, "link");
        ASSERT_TRUE(link);
        EXPECT_EQ(link->fileType(), NDir::File);
        EXPECT_EQ(link->fileSize(), linkSize);
        EXPECT_TRUE(link->childrenLocked().empty());
        // A bundle is walked; hidden files count.
        ASSERT_TRUE(child(root, "App.app"));
        EXPECT_EQ(child(root, "App.app")->fileSize(), 200u);
        EXPECT_EQ(child(root, ".DS_Store")->fileSize(), 10u);
        // Folders of empty folders keep 0 and their listing place among the zeros.
        EXPECT_EQ(child(root, "hollow")->fileSize(), 0u);
        EXPECT_EQ(names(root), (std::vector<std::string>{"big", "App.app", "a.txt", "link", ".DS_Store", "hollow",
                                                           "zero"}));
        EXPECT_EQ(child(root, "big")->path(), (top / "big").string());
        expectSortedAndSummed(root);
        std::function<void(const NDir*)> allScanned = [&](const NDir* node) {
            EXPECT_TRUE(node->scanned()) << node->path();
            for (const NDir* c : node->childrenLocked()) allScanned(c);
        };
        allScanned(root);
    }
}

TEST(DiskUsageScan, SeveralThreadsGiveTheOneThreadTree) {
    const fs::path top = makeWideUsageTree();
    // Ties everywhere: equal file sizes and a folder that grows to a file's size.
    writeUsageBytes(top / "d0" / "tie", 0);
    std::string one, many;
    for (unsigned threads : {1u, 6u}) {
        DiskUsageTree tree(top.string());
        std::atomic<bool> abort{false};
        scanDiskUsage(tree, abort, {threads, {}, {}});
        (threads == 1 ? one : many) = describe(tree.root());
    }
    EXPECT_EQ(one, many);
}

TEST(DiskUsageScan, EqualSizesKeepTheOrderOfAGrowingWalk) {
    // A folder that grows to a file's size stays behind it even when listed first.
    const fs::path top = testenv::scratch() / "ties";
    writeUsageBytes(top / "a" / "inner", 100);
    writeUsageBytes(top / "b", 100);
    writeUsageBytes(top / "c" / "inner", 100);
    writeUsageBytes(top / "d", 300);
    fs::create_directories(top / "e");
    writeUsageBytes(top / "f", 0);
    DiskUsageTree tree(top.string());
    std::atomic<bool> abort{false};
    scanDiskUsage(tree, abort, {3, {}, {}});
    EXPECT_EQ(names(tree.root()), (std::vector<std::string>{"d", "b", "a", "c", "e", "f"}));
}

TEST(DiskUsageScan, ChildrenAreLargestFirstWhileTheScanRuns) {
    // The tree is looked at after every listing, while the other thread may
    // be adding its own.
    const fs::path top = makeWideUsageTree();
    DiskUsageTree tree(top.string());
    std::atomic<bool> abort{false};
    std::function<void(const NDir*)> check = [&](const NDir* folder) {
        const std::vector<NDir*>& children = folder->childrenLocked();
        for (size_t i = 1; i < children.size(); ++i)
            ASSERT_TRUE(ndirShownBefore(children[i - 1], children[i])) << folder->path();
        for (const NDir* c : children) check(c);
    };
    std::atomic<int> looks{0};
    DiskUsageScanOptions options{2, {}, {}};
    options.afterListing = [&](const NDir*) {
        std::lock_guard lock(tree.mutex());
        check(tree.root());
        ++looks;
    };
    scanDiskUsage(tree, abort, options);
    EXPECT_EQ(looks.load(), 1 + 40 + 40 * 6);
}

TEST(DiskUsageScan, AbortKeepsAPartialTreeOfListedFolders) {
    const fs::path top = makeWideUsageTree();
    {
        // Aborted before the first entry: nothing is listed, the root is done.
        DiskUsageTree tree(top.string());
        std::atomic<bool> abort{true};
        scanDiskUsage(tree, abort, {2, {}, {}});
        EXPECT_TRUE(tree.root()->childrenLocked().empty());
        EXPECT_TRUE(tree.root()->scanned());
        EXPECT_EQ(tree.totalFiles() + tree.totalFolders(), 0u);
    }
    // Aborted as the third listing lands (one thread: the top, d00, then
    // d00/e00 with its five files): the walk stops there, whatever the load.
    DiskUsageTree tree(top.string());
    std::atomic<bool> abort{false};
    int listings = 0;
    DiskUsageScanOptions options{1, {}, {}};
    options.afterListing = [&](const NDir*) {
        if (++listings == 3) abort = true;
    };
    scanDiskUsage(tree, abort, options);
    EXPECT_EQ(listings, 3);
    EXPECT_EQ(tree.generation(), 3u);
    // Whatever was found is summed and sorted, and every folder found is marked listed.
    expectSortedAndSummed(tree.root());
    std::function<void(const NDir*)> allScanned = [&](const NDir* node) {
        EXPECT_TRUE(node->scanned()) << node->path();
        for (const NDir* c : node->childrenLocked()) allScanned(c);
    };
    allScanned(tree.root());
    EXPECT_EQ(tree.totalFiles(), 5u);
    EXPECT_EQ(tree.totalFolders(), 40u + 6);
}

TEST(DiskUsageScan, UnreadableAndMissingFoldersAndTheSkippedName) {
    const fs::path top = testenv::scratch() / "root";
    writeUsageBytes(top / "Volumes" / "Other" / "huge", 5000);
    writeUsageBytes(top / "Users" / "Volumes" / "kept", 70);
    writeUsageBytes(top / "locked" / "secret", 900);
    ::chmod((top / "locked").c_str(), 0);
    DiskUsageTree tree(top.string());
    std::atomic<bool> abort{false};
    scanDiskUsage(tree, abort, {2, "Volumes", {}});
    ::chmod((top / "locked").c_str(), 0755);
    // Only the first level skips the name.
    EXPECT_FALSE(child(tree.root(), "Volumes"));
    EXPECT_EQ(child(tree.root(), "Users")->fileSize(), 70u);
    // A folder that cannot be listed is empty and done (root reads everything).
    const NDir* locked = child(tree.root(), "locked");
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->scanned());
    if (::geteuid() != 0) {
        EXPECT_EQ(locked->fileSize(), 0u);
    }

    DiskUsageTree missing((testenv::scratch() / "nothing-here").string());
    scanDiskUsage(missing, abort);
    EXPECT_TRUE(missing.root()->scanned());
    EXPECT_EQ(missing.root()->fileSize(), 0u);
}

TEST(DiskUsageTexts, SizeClassesAndBadgesAtEachBoundary) {
    struct Case {
        std::uint64_t bytes;
        DiskUsageSizeClass sizeClass;
        const char* badge;
    };
    const Case cases[] = {
        {0, DiskUsageSizeClass::Green, "green.png"},
        {999'999, DiskUsageSizeClass::Green, "green.png"},
        {1'000'000, DiskUsageSizeClass::Yellow, "yellow.png"},
        {999'999'999, DiskUsageSizeClass::Yellow, "yellow.png"},
        {1'000'000'000, DiskUsageSizeClass::Amber, "amber.png"},
        {9'999'999'999, DiskUsageSizeClass::Amber, "amber.png"},
        {10'000'000'000, DiskUsageSizeClass::Red, "red.png"},
        {10ull << 30, DiskUsageSizeClass::Red, "red.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(diskUsageSizeClass(c.bytes), c.sizeClass);
        EXPECT_STREQ(diskUsageBadgeImage(diskUsageBadgeClass(c.bytes, true)), c.badge);
        // A folder not listed yet is grey whatever it holds so far.
        EXPECT_STREQ(diskUsageBadgeImage(diskUsageBadgeClass(c.bytes, false)), "grey.png");
        EXPECT_NEAR(BrowserViewCell::bgColorAccordingToSize(c.bytes).alphaF(), 0.4, 0.01);
    }
    // Bands: yellow-green, yellow, orange, red.
    const QColor green = BrowserViewCell::bgColorAccordingToSize(0).toRgb();
    const QColor yellow = BrowserViewCell::bgColorAccordingToSize(1'000'000).toRgb();
    const QColor amber = BrowserViewCell::bgColorAccordingToSize(1'000'000'000).toRgb();
    const QColor red = BrowserViewCell::bgColorAccordingToSize(10'000'000'000).toRgb();
    EXPECT_LT(green.red(), yellow.red());
    EXPECT_EQ(yellow, QColor::fromRgbF(1, 1, 0, yellow.alphaF()));
    EXPECT_GT(yellow.green(), amber.green());
    EXPECT_GT(amber.green(), red.green());
    EXPECT_EQ(red.blue(), 0);
}

TEST(DiskUsageTexts, HeaderNamesTheVolumeTheClassicWay) {
    struct Case {
        const char* path;
        const char* header;
    };
    const Case cases[] = {
        {"/Volumes/Backup/Photos", "Disk Space Analyzer - Backup:Photos"},
        {"/Volumes/Backup", "Disk Space Analyzer - Backup"},
        {"/Users/user", "Disk Space Analyzer - Macintosh HD:Users:user"},
        {"/", "Disk Space Analyzer - Macintosh HD:"},
        {"/Users/a:b", "Disk Space Analyzer - Macintosh HD:Users:a/b"},
        {"/VolumesX/a", "Disk Space Analyzer - Macintosh HD:VolumesX:a"},
    };
    for (const Case& c : cases) EXPECT_EQ(diskUsageHeaderText(c.path, "Macintosh HD"), c.header) << c.path;
    EXPECT_EQ(diskUsageTotalsText(0, 0, 0), "Total Size Found: 0.00 KB, Total 0 Files In 0 Folders");
    EXPECT_EQ(diskUsageTotalsText(9'035'000, 1234, 56), "Total Size Found: 9.03 MB, Total 1234 Files In 56 Folders");
}

// Names that are no text read apart and on one line; a carriage return (a
// custom icon file's name) stays a blank.
TEST(DiskUsageModel, NamesThatAreNotTextReadApartOnOneLine) {
    auto tree = std::make_shared<DiskUsageTree>("/top");
    DiskUsageTree::Arena& arena = tree->newArena();
    tree->commitListing(tree->root(),
                        {{"\xFF\xFE", NDir::File, 40}, {"\xFE\xFF", NDir::File, 30}, {"one\ntwo", NDir::File, 20},
                         {"Icon\r", NDir::File, 10}},
                        arena);
    DiskUsageModel model;
    model.setTree(tree);
    ASSERT_EQ(model.rowCount(), 4);
    QStringList shown;
    for (int row = 0; row < 4; ++row) shown << model.index(row, 0).data().toString();
    EXPECT_EQ(shown.join(" | ").toStdString(),
              QStringList({"\\xFF\\xFE", "\\xFE\\xFF", "one\\ntwo", "Icon "}).join(" | ").toStdString());
}

TEST(DiskUsageModel, RefreshBringsInNewRowsAndMovesGrownOnesKeepingSelections) {
    auto tree = std::make_shared<DiskUsageTree>("/top");
    DiskUsageTree::Arena& arena = tree->newArena();
    NDir* root = tree->root();
    std::vector<NDir*> folders =
        tree->commitListing(root, {{"a", NDir::Folder, 0}, {"b", NDir::File, 50}, {"c", NDir::Folder, 0}}, arena);
    DiskUsageModel model;
    model.setTree(tree);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), "b");
    QPersistentModelIndex b(model.index(0, 0));
    QPersistentModelIndex a(model.index(1, 0));
    EXPECT_FALSE(model.data(a, DiskUsageModel::ScannedRole).toBool());
    EXPECT_FALSE(model.hasChildren(a));

    // The scan lists "a": the tree moves it forward at once, the model at its refresh.
    tree->commitListing(folders[0], {{"x", NDir::File, 70}, {"y\rz", NDir::File, 30}}, arena);
    EXPECT_EQ(model.index(0, 0).data().toString(), "b");
    model.refresh();
    EXPECT_EQ(model.index(0, 0).data().toString(), "a");
    EXPECT_EQ(model.data(model.index(0, 0), DiskUsageModel::SizeRole).toULongLong(), 100u);
    EXPECT_TRUE(model.data(model.index(0, 0), DiskUsageModel::ScannedRole).toBool());
    EXPECT_EQ(a.row(), 0);
    EXPECT_EQ(b.row(), 1);
    ASSERT_TRUE(model.hasChildren(a));
    ASSERT_EQ(model.rowCount(a), 2);
    EXPECT_EQ(model.index(1, 0, a).data().toString(), "y z");
    EXPECT_EQ(model.parent(model.index(1, 0, a)), QModelIndex(a));
    EXPECT_EQ(model.data(model.index(1, 0, a), DiskUsageModel::PathRole).toString(), "/top/a/y\rz");

    // Rows of a level the views know come in with a refresh.
    std::vector<NDir*> deeper = tree->commitListing(folders[1], {{"k", NDir::Folder, 0}}, arena);
    model.refresh();
    EXPECT_EQ(model.rowCount(model.index(2, 0)), 1);
    EXPECT_EQ(model.index(2, 0).data().toString(), "c");

    // A new tree resets the views first.
    model.setTree(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(a.isValid());
}
