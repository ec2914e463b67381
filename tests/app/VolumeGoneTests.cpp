// A clean whose ground moves under it: the volume of a category's folder
// unmounted during its removal (played through the ground seam, and, where
// the machine allows it, a real ext4 image lazily unmounted), and ~/Library
// swapped for a link to another Library during the removal of the logs.
// What the path shows afterwards is never taken for what the clean left.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppDelegate.h"
#include "BrowserLeaves.h"
#include "Child.h"
#include "Clock.h"
#include "FileAccess.h"
#include "FileSystemImages.h"
#include "NoFollowWalk.h"
#include "HoverButton.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Process.h"
#include "RunProbe.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "SwappedLibrary.h"
#include "TestEnvironment.h"
#include "TreeProbe.h"
#include "UnmountedVolume.h"
#include "VolumeGround.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using platform::PlistValue;
namespace key = engine::scanitem;

fs::path logs() { return platform::userLibraryDirectory() / "Logs"; }
fs::path trash() { return testenv::home() / ".Trash"; }

class VolumeGoneTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // A whole clean is a minute of program time: here some tens of ms.
        platform::Clock::setTimeScale(2e-3);
        // The device the volume is mounted from, with its label.
        testenv::makeLabelledDevice("sdz1", "Backup Disk");
    }
    void TearDown() override {
        if (controller_) {
            EXPECT_TRUE(testenv::pumpUntil([&] { return !controller_->runWorker().running(); }));
        }
        platform::FileAccess::setDenial(nullptr);
        platform::Workspace::setProcRoot("/proc");
    }

    // The controller over a scanned tree in which Junk Files found `junk`
    // entries and Trash Files `trashed`, each marked when it found any.
    void start(std::uint64_t junk, std::uint64_t trashed) {
        controller_ = std::make_unique<ostrelle::AppDelegate>();
        controller_->awakeFromNib();
        platform::PlistArray& tree = ostrelle::TreeProbe::nodes(controller_->scanPart().tree());
        engine::populateArrayScanResults(tree, browsers::browserLeafShapes(), controller_->presets().dictAutoM,
                                         controller_->presets().dictAutoMTemp, [](const PlistValue&) {});
        ASSERT_EQ(tree.size(), 5u);
        for (PlistValue& root : tree) set(root, 0, 0);
        set(tree[engine::kJunkFilesRoot], junk, junk);
        set(tree[engine::kTrashFilesRoot], trashed, trashed);
        ostrelle::RunProbe::setIssuesFound(controller_->scanPart(), junk + trashed);
    }
    static void set(PlistValue& node, std::uint64_t count, std::uint64_t size) {
        (*node.dict())[key::kCount] = PlistValue(count);
        (*node.dict())[key::kSizeNum] = PlistValue(size);
        (*node.dict())[key::kMark] = PlistValue(count != 0 ? 1 : 0);
        if (auto* children = engine::itemChildren(node))
            for (PlistValue& child : *children) set(child, 0, 0);
    }
    void clean() {
        controller_->cleanPart().clean(testenv::child<controls::HoverButton>(*controller_->window(), "buttonHoverMain"));
        ASSERT_TRUE(testenv::pumpUntil(
            [&] { return !controller_->runWorker().running() && !controller_->cleanPart().isRunning(); }, 90.0));
    }
    // Runs `act` once, as the removal comes to the `nth` entry of `folder`
    // (the deletions ask whether each may be removed; nothing is refused).
    static void atRemovalOf(const fs::path& folder, std::size_t nth, std::function<void()> act) {
        auto seen = std::make_shared<std::set<fs::path>>();
        auto mutex = std::make_shared<std::mutex>();
        platform::FileAccess::setDenial([=](const fs::path& p, platform::FileAccess::Check check) {
            std::lock_guard lock(*mutex);
            if (check == platform::FileAccess::Check::Deletable && p.parent_path() == folder && seen->insert(p).second &&
                seen->size() == nth)
                act();
            return false;
        });
    }

    QString text(const char* label) const { return testenv::child<QLabel>(*controller_->window(), label)->text(); }
    std::uint64_t count(int row) const {
        const PlistValue* value =
            ostrelle::TreeProbe::nodes(controller_->scanPart().tree())[std::size_t(row)].find(key::kCount);
        return value ? std::uint64_t(value->toInt()) : 0;
    }
    // Each category of the list of what was left: its heading, and each
    // line's path with why (a folder left whole is one line).
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> leftList() const {
        const QTreeWidget* list = testenv::child<QTreeWidget>(*controller_->window(), "outlineLeftInPlace");
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> out;
        for (int n = 0; n < list->topLevelItemCount(); ++n) {
            const QTreeWidgetItem* heading = list->topLevelItem(n);
            out.push_back({heading->text(0).toStdString(), {}});
            for (int c = 0; c < heading->childCount(); ++c)
                out.back().second.emplace_back(heading->child(c)->text(0).toStdString(),
                                               heading->child(c)->text(1).toStdString());
        }
        return out;
    }
    // A fresh ext4 image labelled "TrashVolume" mounted on ~/.Trash in a
    // mount namespace of this process's own (every mount made from here on
    // goes with it; the clean's worker, started after, shares it). Why it
    // cannot be, when it cannot: root, mount, debugfs and a loop device are
    // needed.
    std::optional<std::string> mountTrashImage(const fs::path& image) {
        if (geteuid() != 0) return "needs root to mount a loop image";
        const std::string mountTool = testenv::systemTool("mount");
        if (mountTool.empty() || testenv::systemTool("debugfs").empty()) return "mount or debugfs is not installed";
        if (auto cannot = testenv::makeFileSystemImage(image, "mkfs.ext4", {"-q", "-F", "-L", "TrashVolume"}, 16u << 20))
            return cannot;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no mount namespace of the test's own can be made here";
        fs::create_directories(trash());
        const platform::ProcessResult mounted =
            platform::runProcess({mountTool, "-t", "ext4", "-o", "loop", image.string(), trash().string()});
        if (mounted.exitStatus != 0) return "cannot mount the image: " + mounted.standardError;
        return std::nullopt;
    }
    // How many names beginning with `prefix` the folder `folder` of the
    // (unmounted) image holds, as debugfs reads them.
    static std::uint64_t namesOnImage(const fs::path& image, const std::string& folder, const std::string& prefix) {
        const platform::ProcessResult listed =
            platform::runProcess({testenv::systemTool("debugfs"), "-R", "ls -p " + folder, image.string()});
        return testenv::occurrences(listed.standardOutput, "/" + prefix);
    }
    static std::size_t entriesIn(const fs::path& folder) {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
        return n;
    }
    // Every entry below `folder`, at any depth.
    static std::uint64_t entriesBelow(const fs::path& folder) {
        return std::uint64_t(
            std::distance(fs::recursive_directory_iterator(folder), fs::recursive_directory_iterator()));
    }
    // A scan of the whole home, then only the category on `row` marked.
    void scanAndMark(int row) {
        controller_ = std::make_unique<ostrelle::AppDelegate>();
        controller_->awakeFromNib();
        controller_->scanPart().scan(controller_.get());
        ASSERT_TRUE(testenv::pumpUntil([&] { return !controller_->runWorker().running(); }, 60));
        platform::PlistArray& tree = ostrelle::TreeProbe::nodes(controller_->scanPart().tree());
        for (int n = 0; n < int(tree.size()); ++n)
            (*tree[std::size_t(n)].dict())[key::kMark] = PlistValue(n == row ? 1 : 0);
    }
    // Runs `act` once, as the removal walk has handled its `nth` entry inside
    // a folder.
    static void atStep(int nth, std::function<void()> act) {
        auto steps = std::make_shared<std::atomic<int>>(0);
        engine::setRemovalStepHook([=] {
            if (++*steps == nth) act();
        });
    }

    std::unique_ptr<ostrelle::AppDelegate> controller_;
};

const std::string kGone = "its volume was unmounted during the clean (\u201cBackup Disk\u201d)";

}  // namespace

// The Trash's own volume goes (a lazy unmount, a disk pulled) when half its
// entries are gone: nothing more is removed, and what is left is what the
// volume holds, read through the Trash the clean holds open (the path shows
// the empty mount point); the page names the volume.
TEST_F(VolumeGoneTest, TrashOnAVolumeUnmountedDuringItsRemovalCountsWhatTheVolumeHolds) {
    for (int n = 0; n < 20; ++n) testenv::writeFile(trash() / ("f" + std::to_string(100 + n)), "t");
    start(0, 20);
    testenv::UnmountedVolume volume(trash(), "/dev/sdz1");
    atRemovalOf(trash(), 11, [&] { volume.unmount(); });
    clean();

    EXPECT_EQ(entriesIn(volume.aside()), 10u) << "half of it stays on the volume";
    EXPECT_EQ(count(engine::kTrashFilesRoot), 10u);
    EXPECT_EQ(controller_->cleanPart().fixedCount(), 10u);
    EXPECT_EQ(controller_->cleanPart().remaining(), 10u);
    EXPECT_EQ(text("textFieldCountTrashFiles"), "10");
    EXPECT_EQ(text("textFieldScanResultHeader"), "Cleaning Incomplete");
    EXPECT_TRUE(text("textFieldLeftInPlace").contains(QString::fromStdString("Trash Files: " + kGone)))
        << text("textFieldLeftInPlace").toStdString();
    const auto left = leftList();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, "Trash Files (10)");
    ASSERT_EQ(left[0].second.size(), 10u);
    for (std::size_t n = 0; n < 10; ++n)
        EXPECT_EQ(left[0].second[n], std::make_pair((trash() / ("f" + std::to_string(110 + n))).string(), kGone));
}

// The Trash's volume goes between the scan and the clean (a disk pulled
// while the results are shown): the Trash's path shows the mount point below
// it, but everything the scan counted there is left, named with its volume,
// and nothing is removed from what the path shows now.
TEST_F(VolumeGoneTest, TrashOnAVolumeUnmountedSinceTheScanIsLeftWhole) {
    for (int n = 0; n < 6; ++n) testenv::writeFile(trash() / ("f" + std::to_string(100 + n)), "t");
    testenv::UnmountedVolume volume(trash(), "/dev/sdz1");
    controller_ = std::make_unique<ostrelle::AppDelegate>();
    controller_->awakeFromNib();
    controller_->scanPart().scan(controller_.get());
    ASSERT_TRUE(testenv::pumpUntil([&] { return !controller_->runWorker().running(); }, 60));
    ASSERT_EQ(count(engine::kTrashFilesRoot), 6u);
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(controller_->scanPart().tree());
    for (int row = 0; row < int(tree.size()); ++row)
        (*tree[std::size_t(row)].dict())[key::kMark] = PlistValue(row == engine::kTrashFilesRoot ? 1 : 0);

    volume.unmount();
    testenv::writeFile(trash() / "below", "on the mount point");
    clean();

    EXPECT_EQ(entriesIn(volume.aside()), 6u);
    EXPECT_EQ(testenv::readFile(trash() / "below"), "on the mount point");
    EXPECT_EQ(count(engine::kTrashFilesRoot), 6u);
    EXPECT_EQ(controller_->cleanPart().fixedCount(), 0u);
    EXPECT_EQ(text("textFieldCountTrashFiles"), "6");
    EXPECT_EQ(text("textFieldScanResultHeader"), "Cleaning Incomplete");
    const std::string why = "its volume was unmounted since the scan (\u201cBackup Disk\u201d)";
    EXPECT_TRUE(text("textFieldLeftInPlace").contains(QString::fromStdString("Trash Files: " + why)))
        << text("textFieldLeftInPlace").toStdString();
    const auto left = leftList();
    ASSERT_EQ(left.size(), 1u);
    ASSERT_FALSE(left[0].second.empty());
    EXPECT_EQ(left[0].second[0], std::make_pair(trash().string(), why));
}

// The home's own volume goes during the removal of the logs: nothing more
// is removed from the logs, nor anything from the Trash after them, nor from
// what the home's path shows now; what the logs keep is what the volume
// holds, and the Trash is left whole.
TEST_F(VolumeGoneTest, HomeVolumeUnmountedDuringTheLogsLeavesTheLogsAndTheTrash) {
    for (int n = 0; n < 10; ++n) testenv::writeFile(logs() / ("l" + std::to_string(100 + n) + ".log"), "log");
    testenv::writeFile(trash() / "x", "x");
    testenv::writeFile(trash() / "y", "y");
    start(10, 2);
    testenv::UnmountedVolume volume(testenv::home(), "/dev/sdz1");
    const fs::path logsFolder = logs();
    atRemovalOf(logsFolder, 5, [&] { volume.unmount(); });
    clean();

    const fs::path kept = volume.aside();
    EXPECT_EQ(entriesIn(kept / "Library" / "Logs"), 6u);
    EXPECT_EQ(entriesIn(kept / ".Trash"), 2u) << "nothing of the Trash is removed";
    EXPECT_EQ(count(engine::kJunkFilesRoot), 6u);
    EXPECT_EQ(count(engine::kTrashFilesRoot), 2u);
    EXPECT_EQ(controller_->cleanPart().fixedCount(), 4u);
    EXPECT_EQ(text("textFieldCountJunkFiles"), "6");
    EXPECT_EQ(text("textFieldCountTrashFiles"), "2");
    EXPECT_EQ(text("textFieldScanResultHeader"), "Cleaning Incomplete");
    const QString note = text("textFieldLeftInPlace");
    EXPECT_TRUE(note.contains(QString::fromStdString("Junk Files: " + kGone))) << note.toStdString();
    EXPECT_TRUE(note.contains(QString::fromStdString("Trash Files: " + kGone))) << note.toStdString();
    const auto left = leftList();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].first, "Junk Files (6)");
    ASSERT_EQ(left[0].second.size(), 6u);
    EXPECT_EQ(left[0].second[0], std::make_pair((logsFolder / "l104.log").string(), kGone));
    EXPECT_EQ(left[1].first, "Trash Files (2)");
    ASSERT_FALSE(left[1].second.empty());
    EXPECT_EQ(left[1].second[0], std::make_pair(trash().string(), kGone));
}

// The Library's own volume goes during the clean of Safari's cache: the
// leaf keeps all the scan found, and the page names the volume.
TEST_F(VolumeGoneTest, LibraryVolumeUnmountedDuringABrowserLeafKeepsTheLeaf) {
    fs::create_directories(platform::systemPath("/Applications/Safari.app"));
    const fs::path library = platform::userLibraryDirectory();
    testenv::writeFile(library / "Caches" / "com.apple.Safari" / "Cache.db", std::string(64, 'q'));
    start(0, 0);
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(controller_->scanPart().tree());
    for (PlistValue* node : {&tree[engine::kInternetIssuesRoot],
                             engine::findItemByDescriptionPath(tree, {"Internet Issues", "Safari Issues"}),
                             engine::findItemByDescriptionPath(tree, {"Internet Issues", "Safari Issues", "Internet Cache"})}) {
        ASSERT_NE(node, nullptr);
        (*node->dict())[key::kCount] = PlistValue(2);
        (*node->dict())[key::kSizeNum] = PlistValue(64);
        (*node->dict())[key::kMark] = PlistValue(1);
    }
    ostrelle::RunProbe::setIssuesFound(controller_->scanPart(), 2);
    testenv::UnmountedVolume volume(library, "/dev/sdz1");
    // The volume goes as the first of its entries is removed.
    std::atomic<bool> once{false};
    platform::FileAccess::setDenial([&](const fs::path& p, platform::FileAccess::Check check) {
        if (check == platform::FileAccess::Check::Deletable && platform::isPathInside(p, library) && !once.exchange(true))
            volume.unmount();
        return false;
    });
    clean();

    EXPECT_TRUE(fs::exists(volume.aside() / "Caches" / "com.apple.Safari" / "Cache.db"));
    EXPECT_EQ(count(engine::kInternetIssuesRoot), 2u);
    EXPECT_EQ(controller_->cleanPart().fixedCount(), 0u);
    EXPECT_EQ(text("textFieldCountInternetIssues"), "2");
    EXPECT_EQ(text("textFieldScanResultHeader"), "Cleaning Incomplete");
    EXPECT_TRUE(text("textFieldLeftInPlace").contains(QString::fromStdString("Internet Issues: " + kGone)))
        << text("textFieldLeftInPlace").toStdString();
}

// ~/Library swapped for a link to another Library as the logs' removal
// begins: the removal reaches neither Library through the link, and the
// count afterwards is of the Library the run resolved, through the folder it
// holds open - never of the other Library's logs, which stay as they were.
TEST_F(VolumeGoneTest, ALibrarySwappedForALinkDuringTheRemovalIsMeasuredAsResolved) {
    struct Case {
        testenv::LibrarySwap swap;
        std::uint64_t left;  // what the resolved Library's logs keep
    };
    // The link turned: the resolved Library is still reached by its real
    // path, and its logs go.
    const Case cases[] = {{testenv::LibrarySwap::LinkTurned, 0},
                          {testenv::LibrarySwap::TargetReplacedByLink, 3},
                          {testenv::LibrarySwap::FolderReplacedByLink, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testenv::describe(c.swap));
        const fs::path top = testenv::scratch() / ("swap" + std::to_string(int(c.swap)));
        const fs::path home = top / "home";
        testenv::SwappedLibrary library(top, home, c.swap);
        setenv("HOME", home.c_str(), 1);
        const fs::path resolved = platform::userLibraryDirectory();
        for (const char* name : {"a.log", "b.log", "c.log"}) testenv::writeFile(resolved / "Logs" / name, "log");
        for (int n = 0; n < 5; ++n) testenv::writeFile(library.other / "Logs" / ("o" + std::to_string(n)), "other");
        const auto otherBefore = testenv::folderContents(library.other);
        start(3, 0);
        atRemovalOf(resolved / "Logs", 1, [&] { library.swap(); });
        clean();
        platform::FileAccess::setDenial(nullptr);

        EXPECT_EQ(count(engine::kJunkFilesRoot), c.left);
        EXPECT_EQ(entriesIn(library.kept / "Logs"), c.left);
        // What is listed as left is the resolved Library's logs.
        std::vector<std::string> listed;
        for (const auto& [heading, entries] : leftList())
            for (const auto& [path, why] : entries) listed.push_back(fs::path(path).filename().string());
        EXPECT_EQ(listed.size(), c.left);
        for (const std::string& name : listed) EXPECT_TRUE(name == "a.log" || name == "b.log" || name == "c.log") << name;
        EXPECT_EQ(testenv::folderContents(library.other), otherBefore);
        controller_.reset();
    }
    setenv("HOME", testenv::home().c_str(), 1);
}

// A real ext4 volume mounted on ~/.Trash, lazily unmounted when half of its
// 200 entries are gone: the rest stay on the volume, the Trash counts what
// the volume holds (read through the Trash held open), and the page names
// the volume by its label. Needs root, a mount namespace of the test's own,
// mkfs.ext4, debugfs and a loop device.
TEST_F(VolumeGoneTest, ARealVolumeLazilyUnmountedDuringTheTrashRemovalIsNamedAndLeft) {
    const fs::path image = testenv::scratch() / "trash.img";
    if (const std::optional<std::string> cannot = mountTrashImage(image)) GTEST_SKIP() << *cannot;
    for (int n = 0; n < 200; ++n) testenv::writeFile(trash() / ("f" + std::to_string(1000 + n)), "t");
    fs::remove_all(trash() / "lost+found");
    // The volume is told as this machine's mount table names it.
    unsetenv("OSTRELLE_SYSTEM_ROOT");
    start(0, 200);
    atRemovalOf(trash(), 101, [&] { ::umount2(trash().c_str(), MNT_DETACH); });
    clean();
    setenv("OSTRELLE_SYSTEM_ROOT", testenv::root().c_str(), 1);

    EXPECT_EQ(count(engine::kTrashFilesRoot), 100u);
    EXPECT_EQ(text("textFieldCountTrashFiles"), "100");
    EXPECT_EQ(text("textFieldScanResultHeader"), "Cleaning Incomplete");
    const std::string gone = "its volume was unmounted during the clean (\u201cTrashVolume\u201d)";
    EXPECT_TRUE(text("textFieldLeftInPlace").contains(QString::fromStdString("Trash Files: " + gone)))
        << text("textFieldLeftInPlace").toStdString();
    const auto left = leftList();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, "Trash Files (100)");
    ASSERT_FALSE(left[0].second.empty());
    EXPECT_EQ(left[0].second[0], std::make_pair((trash() / "f1100").string(), gone));
    controller_.reset();
    ::umount2(trash().c_str(), MNT_DETACH);  // should the seam not have come

    // What the volume holds, read from the image once it is let go.
    EXPECT_EQ(namesOnImage(image, "/", "f1"), 100u);
}

namespace {

// When another folder comes into a category's place.
enum class Swap { SinceTheScan, BetweenItsEntries, InsideOneOfItsFolders };

const char* describe(Swap when) {
    switch (when) {
    case Swap::SinceTheScan: return "between the scan and the clean";
    case Swap::BetweenItsEntries: return "between two of its entries";
    case Swap::InsideOneOfItsFolders: return "inside one of its folders";
    }
    return "";
}

}  // namespace

// The Trash or the log folder renamed away and another folder renamed into
// its place - between the scan and the clean, between two of its entries, or
// while the removal is inside one of its folders: nothing of the other
// folder is removed (it holds entries of the same names, which a removal by
// path would reach), and what the category keeps is what the folder the scan
// counted holds now, wherever it went, told with why. A removal inside a
// folder stops at its next look, at most HeldFolder::kEntriesBetweenLooks
// entries on.
TEST_F(VolumeGoneTest, AFolderRenamedIntoACategorysPlaceIsNeverCleaned) {
    constexpr int kLoose = 20, kInBig = 200;
    constexpr std::uint64_t kTotal = kLoose + 1 + kInBig;
    for (const int row : {engine::kTrashFilesRoot, engine::kJunkFilesRoot}) {
        for (const Swap when : {Swap::SinceTheScan, Swap::BetweenItsEntries, Swap::InsideOneOfItsFolders}) {
            const bool isTrash = row == engine::kTrashFilesRoot;
            SCOPED_TRACE(std::string(isTrash ? "Trash " : "logs ") + describe(when));
            const fs::path folder = isTrash ? trash() : logs();
            const fs::path away = testenv::home() / "away", other = testenv::home() / "other";
            for (const fs::path& p : {folder, away, other}) fs::remove_all(p);
            // "big" sorts first: the removal walks it before the loose entries.
            for (const fs::path& top : {folder, other}) {
                const char* whose = top == folder ? "mine" : "other";
                for (int n = 0; n < kLoose; ++n) testenv::writeFile(top / ("f" + std::to_string(100 + n)), whose);
                for (int n = 0; n < kInBig; ++n)
                    testenv::writeFile(top / "big" / ("b" + std::to_string(1000 + n)), whose);
            }
            const auto otherBefore = testenv::folderContents(other);
            const auto swap = [&] {
                fs::rename(folder, away);
                fs::rename(other, folder);
            };
            if (when == Swap::SinceTheScan) {
                scanAndMark(row);
                ASSERT_EQ(count(row), kTotal);
                swap();
            } else {
                start(isTrash ? 0 : kTotal, isTrash ? kTotal : 0);
                if (when == Swap::BetweenItsEntries)
                    atRemovalOf(folder, 6, swap);  // big and f100 to f103 are gone
                else
                    atStep(10, swap);
            }
            clean();
            engine::setRemovalStepHook(nullptr);
            platform::FileAccess::setDenial(nullptr);

            EXPECT_EQ(testenv::folderContents(folder), otherBefore) << "the other folder is untouched";
            const std::uint64_t stayed = entriesBelow(away);
            switch (when) {
            case Swap::SinceTheScan: EXPECT_EQ(stayed, kTotal); break;
            case Swap::BetweenItsEntries: EXPECT_EQ(stayed, std::uint64_t(kLoose - 4)); break;
            case Swap::InsideOneOfItsFolders:
                EXPECT_LE(stayed, kTotal - 10);
                EXPECT_GE(stayed, kTotal - 10 - engine::HeldFolder::kEntriesBetweenLooks);
                EXPECT_TRUE(fs::exists(away / "f100")) << "nothing after the folder";
                break;
            }
            EXPECT_EQ(count(row), stayed);
            EXPECT_EQ(controller_->cleanPart().fixedCount(), kTotal - stayed);
            EXPECT_EQ(text("textFieldScanResultHeader"), "Cleaning Incomplete");
            const std::string why = std::string("the folder was moved or replaced ") +
                                    (when == Swap::SinceTheScan ? "since the scan" : "during the clean");
            const std::string rowName = isTrash ? "Trash Files" : "Junk Files";
            EXPECT_TRUE(text("textFieldLeftInPlace").contains(QString::fromStdString(rowName + ": " + why)))
                << text("textFieldLeftInPlace").toStdString();
            const auto left = leftList();
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].first, rowName + " (" + std::to_string(stayed) + ")");
            ASSERT_FALSE(left[0].second.empty());
            // Each line (a folder left whole is one, followed by how many
            // entries it holds) is of the category's folder, with why.
            for (const auto& [path, reason] : left[0].second) {
                if (path.rfind("and ", 0) == 0) continue;
                EXPECT_TRUE(platform::isPathInside(path, folder)) << path;
                EXPECT_EQ(reason, why) << path;
            }
            controller_.reset();
        }
    }
}

// The Trash's volume lazily unmounted while the removal is inside one of its
// folders (played through the ground seam): the removal stops at its next
// look, and what the Trash keeps is what the volume holds.
TEST_F(VolumeGoneTest, AVolumeUnmountedInsideOneOfTheTrashsFoldersStopsItsRemovalThere) {
    constexpr int kInBig = 300;
    for (int n = 0; n < kInBig; ++n) testenv::writeFile(trash() / "big" / ("b" + std::to_string(1000 + n)), "t");
    testenv::writeFile(trash() / "later", "later");
    const std::uint64_t total = kInBig + 2;
    start(0, total);
    testenv::UnmountedVolume volume(trash(), "/dev/sdz1");
    atStep(10, [&] { volume.unmount(); });
    clean();
    engine::setRemovalStepHook(nullptr);

    const std::uint64_t stayed = entriesBelow(volume.aside());
    EXPECT_LE(stayed, total - 10);
    EXPECT_GE(stayed, total - 10 - engine::HeldFolder::kEntriesBetweenLooks) << "it stops at its next look";
    EXPECT_TRUE(fs::exists(volume.aside() / "later"));
    EXPECT_EQ(count(engine::kTrashFilesRoot), stayed);
    EXPECT_EQ(controller_->cleanPart().fixedCount(), total - stayed);
    EXPECT_EQ(text("textFieldCountTrashFiles"), QString::number(stayed));
    EXPECT_TRUE(text("textFieldLeftInPlace").contains(QString::fromStdString("Trash Files: " + kGone)))
        << text("textFieldLeftInPlace").toStdString();
}

// The same on a real ext4 volume mounted on ~/.Trash, lazily unmounted while
// the removal is inside a folder of 1,000 files: at most one interval of
// looks more goes, and every figure equals what the image holds afterwards.
// Needs root, a mount namespace of the test's own, mkfs.ext4, debugfs and a
// loop device.
TEST_F(VolumeGoneTest, ARealVolumeLazilyUnmountedInsideATrashFolderStopsItsRemovalThere) {
    const fs::path image = testenv::scratch() / "trash.img";
    if (const std::optional<std::string> cannot = mountTrashImage(image)) GTEST_SKIP() << *cannot;
    constexpr int kInBig = 1000, kUnmountAt = 100;
    for (int n = 0; n < kInBig; ++n) testenv::writeFile(trash() / "big" / ("b" + std::to_string(1000 + n)), "t");
    fs::remove_all(trash() / "lost+found");
    unsetenv("OSTRELLE_SYSTEM_ROOT");
    start(0, kInBig + 1);
    atStep(kUnmountAt, [&] { ::umount2(trash().c_str(), MNT_DETACH); });
    clean();
    engine::setRemovalStepHook(nullptr);
    setenv("OSTRELLE_SYSTEM_ROOT", testenv::root().c_str(), 1);
    const std::uint64_t counted = count(engine::kTrashFilesRoot);
    const std::uint64_t fixed = controller_->cleanPart().fixedCount();
    const QString note = text("textFieldLeftInPlace");
    controller_.reset();
    ::umount2(trash().c_str(), MNT_DETACH);  // should the seam not have come

    const std::uint64_t stayed = namesOnImage(image, "/big", "b1");
    EXPECT_GE(stayed, std::uint64_t(kInBig - kUnmountAt) - engine::HeldFolder::kEntriesBetweenLooks)
        << "it stops at its next look";
    EXPECT_LE(stayed, std::uint64_t(kInBig - kUnmountAt));
    EXPECT_EQ(counted, stayed + 1) << "the folder and what it holds";
    EXPECT_EQ(fixed, kInBig - stayed);
    EXPECT_TRUE(note.contains(QString::fromStdString(
        "Trash Files: its volume was unmounted during the clean (\u201cTrashVolume\u201d)")))
        << note.toStdString();
}
