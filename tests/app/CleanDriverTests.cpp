// The system clean over a fixture home and a scanned tree: the order of its
// steps, what the marked items lose on disk, how the scan's counts move into
// the fixed totals, the rows and result screen it leaves, and its stop rules.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Child.h"
#include "Clean.h"
#include "AppDelegate.h"
#include "Clock.h"
#include "FakeProcesses.h"
#include "FileAccess.h"
#include "QuitBrowsersAlert.h"
#include "QuitFlow.h"
#include "QuitPrompt.h"
#include "Popups.h"
#include "HoverButton.h"
#include "MainWindow.h"
#include "Alerts.h"
#include "Paths.h"
#include "Presets.h"
#include "EraseWriter.h"
#include "FileDeletion.h"
#include "LabelText.h"
#include "CleanTally.h"
#include "ScanItem.h"
#include "BrowserLeaves.h"
#include "ScanTree.h"
#include "RunProbe.h"
#include "TestEnvironment.h"
#include "Threads.h"
#include "Workspace.h"
#include "TreeProbe.h"

namespace {

using testenv::pumpUntil;

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;
using platform::PlistValue;
namespace key = engine::scanitem;
using Requests = std::vector<std::pair<std::string, int>>;


std::uint64_t cleanNumber(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value ? std::uint64_t(value->toInt()) : 0;
}

bool flag(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value && value->toBool();
}

class CleanDriverTest : public testing::Test {
protected:
    void SetUp() override {
        // No browser runs in the fixture's process table: nothing real is quit.
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // A whole clean is a minute of program time: here some tens of ms.
        platform::Clock::setTimeScale(2e-3);
        controller_.awakeFromNib();

        // Logs: three files; Trash: two; Safari installed with a cache.
        testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
        testenv::writeFile(logs() / "b.log", std::string(20, 'b'));
        testenv::writeFile(logs() / "sub" / "c.log", std::string(30, 'c'));
        testenv::writeFile(trash() / "x", std::string(100, 'x'));
        testenv::writeFile(trash() / "y", std::string(200, 'y'));
        fs::create_directories(platform::systemPath("/Applications/Safari.app"));
        testenv::writeFile(safariCache() / "Cache.db", std::string(64, 'q'));

        // The tree a scan left: every root and leaf unmarked and empty, then
        // the counts of the fixture.
        engine::populateArrayScanResults(ostrelle::TreeProbe::nodes(controller_.scanPart().tree()), browsers::browserLeafShapes(),
                                         controller_.presets().dictAutoM,
                                         controller_.presets().dictAutoMTemp, [](const PlistValue&) {});
        ASSERT_EQ(tree().size(), 5u);
        for (PlistValue& root : tree()) {
            set(root, 0, 0, 0);
            if (auto* browsers = engine::itemChildren(root))
                for (PlistValue& browser : *browsers) {
                    set(browser, 0, 0, 0);
                    if (auto* leaves = engine::itemChildren(browser))
                        for (PlistValue& leaf : *leaves) set(leaf, 0, 0, 0);
                }
        }
        set(tree()[0], 3, 60, 1);
        set(tree()[2], 2, 300, 1);
        ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 5);
    }
    void TearDown() override {
        ASSERT_TRUE(pumpUntil([&] { return !controller_.runWorker().running(); }));
        platform::Workspace::setProcRoot("/proc");
    }

    static void set(PlistValue& node, std::uint64_t count, std::uint64_t size, int mark) {
        (*node.dict())[key::kCount] = PlistValue(count);
        (*node.dict())[key::kSizeNum] = PlistValue(size);
        (*node.dict())[key::kMark] = PlistValue(mark);
    }
    // Safari found two cached items (marked) and four history items (not).
    void markSafari() {
        set(tree()[1], 6, 500, 1);
        set(*safari(), 6, 500, 1);
        set(*leaf("Internet Cache"), 2, 100, 1);
        set(*leaf("Internet History"), 4, 400, 0);
        ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 11);
    }

    // A whole clean writes the cookie preset (each write synced to disk) after
    // every browser leaf that rebuilds a cookie list: on a busy disk that
    // alone can take seconds.
    bool cleanEnded() {
        // A whole clean with its browser waits: the cap allows for a very busy machine.
        return pumpUntil([&] { return !controller_.runWorker().running() && !controller_.cleanPart().isRunning(); },
                         90.0);
    }

    static fs::path logs() { return testenv::home() / "Library" / "Logs"; }
    static fs::path trash() { return testenv::home() / ".Trash"; }
    static fs::path safariCache() { return testenv::home() / "Library" / "Caches" / "com.apple.Safari"; }
    static bool isEmpty(const fs::path& folder) { return fs::is_directory(folder) && fs::is_empty(folder); }

    platform::PlistArray& tree() { return ostrelle::TreeProbe::nodes(controller_.scanPart().tree()); }
    PlistValue* safari() { return engine::findItemByDescriptionPath(tree(), {"Internet Issues", "Safari Issues"}); }
    PlistValue* leaf(const char* name) {
        return engine::findItemByDescriptionPath(tree(), {"Internet Issues", "Safari Issues", name});
    }
    MainWindow& window() { return *controller_.window(); }
    AppDelegate controller_;
};

TEST_F(CleanDriverTest, CleansTheMarkedRootsInOrderAndBooksTheScansCounts) {
    window().show();
    // "Internet Issues" is not marked: it is left out.
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    EXPECT_TRUE(controller_.cleanPart().isRunning());
    EXPECT_EQ(controller_.usageReport().clickedFix(), "1");
    EXPECT_TRUE(controller_.cleanPart().skipsInternetIssues());
    EXPECT_EQ(testenv::child<controls::HoverButton>(window(), "buttonHoverMain")->buttonState(), 3);
    // A second request while it runs changes nothing.
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(cleanEnded());

    EXPECT_EQ(controller_.cleanPart().progressRequests(),
              (Requests{{"Preparing for clean...", 1}, {"Cleaning Junk Files", 45}, {"", 100},
                        {"Cleaning Trash", 70}, {"", 100}}));
    EXPECT_EQ(controller_.cleanPart().progressValue(), 100);
    // The folders stay, emptied.
    EXPECT_TRUE(isEmpty(logs()));
    EXPECT_TRUE(isEmpty(trash()));
    EXPECT_TRUE(fs::exists(safariCache() / "Cache.db")) << "unmarked browser data is left alone";

    EXPECT_EQ(controller_.cleanPart().fixedCount(), 5u);
    EXPECT_EQ(controller_.cleanPart().fixedSize(), 360u);
    EXPECT_EQ(controller_.cleanPart().remaining(), 0u);
    EXPECT_EQ(controller_.scanPart().issuesFound(), 0u);
    for (int root : {0, 2}) {
        EXPECT_EQ(cleanNumber(tree()[std::size_t(root)], key::kCount), 0u);
        EXPECT_TRUE(flag(tree()[std::size_t(root)], key::kCleanDone));
    }
    EXPECT_FALSE(flag(tree()[1], key::kCleanDone));

    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "Cleaned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text(), "Not Selected");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Cleaned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldAppJunk")->text(), "No Errors/Issues");
    // The clean result screen.
    EXPECT_EQ(window().homeScreens().shownScreen(), ostrelle::HomeScreen::Ring);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Completed");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(), "5");
    EXPECT_EQ(testenv::child<controls::HoverButton>(window(), "buttonHoverMain")->buttonState(), 6);
    EXPECT_EQ(controller_.cleanPart().requests().size(), 2u);
}

// Under secure erasure, Trash files that could not be overwritten stay where
// they are, and the Trash does not count as cleaned: its count stays, nothing
// of it reaches the fixed totals.
TEST_F(CleanDriverTest, TrashThatCouldNotBeErasedIsNotCountedAsCleaned) {
    struct FailingWriter : engine::EraseWriter {
        ssize_t write(int, const std::uint8_t*, std::size_t, off_t) override { return -1; }
        int flush(int) override { return 0; }
    } failing;
    controller_.presets().dictGeneral[ostrelle::kFileDeletionOption] = PlistValue(0);
    controller_.deletion().fileDeleter().setWriter(&failing);
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(cleanEnded());
    controller_.deletion().fileDeleter().setWriter(nullptr);

    EXPECT_EQ(testenv::readFile(trash() / "x"), std::string(100, 'x'));
    EXPECT_EQ(testenv::readFile(trash() / "y"), std::string(200, 'y'));
    EXPECT_TRUE(isEmpty(logs())) << "log files are plainly removed in every mode";
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 3u);
    EXPECT_EQ(controller_.cleanPart().fixedSize(), 60u);
    EXPECT_EQ(cleanNumber(tree()[2], key::kCount), 2u);
    EXPECT_NE(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Cleaned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "Cleaned");
}

// Under plain removal, a Trash entry the user may not remove goes to the
// helper tool; when it is still there afterwards (here no helper tool is
// installed), the Trash does not count as cleaned either.
TEST_F(CleanDriverTest, TrashTheHelperToolDidNotRemoveIsNotCountedAsCleaned) {
    const fs::path held = trash() / "y";
    platform::FileAccess::setDenial([&](const fs::path& p, platform::FileAccess::Check) { return p == held; });
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(cleanEnded());
    platform::FileAccess::setDenial(nullptr);

    EXPECT_FALSE(fs::exists(trash() / "x"));
    EXPECT_EQ(testenv::readFile(held), std::string(200, 'y'));
    // The junk's 3 and the one Trash entry that went are fixed; what stayed
    // is the one entry the Trash still holds, and the page says why: the
    // helper tool is not there to be installed.
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 3u + 1u);
    EXPECT_EQ(cleanNumber(tree()[2], key::kCount), 1u);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "1");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "Cleaned");
    const QString note = testenv::child<QLabel>(window(), "textFieldLeftInPlace")->text();
    EXPECT_TRUE(note.startsWith(
                    "Left in place:\nTrash Files: permission denied; the helper tool could not be installed")) << note.toStdString();
}

// Trash entries whose names are no text (bytes that are no UTF-8, a line
// feed): the one the user may remove goes by its real bytes; the two that
// stay are listed apart, each on one line with why, and logged on one line.
TEST_F(CleanDriverTest, TrashNamesThatAreNotTextAreRemovedByTheirBytesAndListedApart) {
    for (const std::string& name : testenv::oddNames())
        if (!testenv::writeOddFile(trash(), name, "odd")) GTEST_SKIP() << "this file system takes only UTF-8 names";
    const std::vector<std::string> names = testenv::oddNames();
    const fs::path gone = trash() / names[0], heldBytes = trash() / names[1], heldLine = trash() / names[2];
    set(tree()[2], 5, 309, 1);
    ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 3 + 5);
    platform::FileAccess::setDenial(
        [&](const fs::path& p, platform::FileAccess::Check) { return p == heldBytes || p == heldLine; });
    testing::internal::CaptureStderr();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    const bool ended = cleanEnded();
    const std::string log = testing::internal::GetCapturedStderr();
    platform::FileAccess::setDenial(nullptr);
    ASSERT_TRUE(ended);

    EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
    EXPECT_EQ(testenv::readFile(heldBytes), "odd");
    EXPECT_EQ(testenv::readFile(heldLine), "odd");
    auto* list = testenv::child<QTreeWidget>(window(), "outlineLeftInPlace");
    QStringList entries;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = list->topLevelItem(i);
        if (!category->text(0).startsWith("Trash Files")) continue;
        for (int row = 0; row < category->childCount(); ++row) {
            entries << category->child(row)->text(0);
            EXPECT_FALSE(category->child(row)->text(1).isEmpty()) << "no reason for " << entries.back().toStdString();
        }
    }
    const QString folder = QString::fromStdString(trash().string());
    entries.sort();
    EXPECT_EQ(entries.join(" | ").toStdString(),
              QStringList({folder + "/\\xFE\\xFF", folder + "/one\\ntwo"}).join(" | ").toStdString());
    EXPECT_NE(log.find("left in place: " + trash().string() + "/one\\ntwo"), std::string::npos) << log;
    EXPECT_EQ(log.find("one\ntwo"), std::string::npos) << log;
}

// The scan was skipped after it had counted one of the Trash's two entries:
// the clean empties the Trash, the page's figures count both, the row reads
// cleaned, and the summary says the scan had not counted one of them.
TEST_F(CleanDriverTest, ATrashWhoseScanWasSkippedIsCountedByTheClean) {
    set(tree()[2], 1, 100, 1);
    (*tree()[2].dict())[key::kCountCutShort] = PlistValue(true);
    ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 3 + 1);
    window().show();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(cleanEnded());

    EXPECT_TRUE(isEmpty(trash()));
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 3u + 2u);
    EXPECT_EQ(controller_.cleanPart().remaining(), 0u);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(), "5");
    QLabel* row = testenv::child<QLabel>(window(), "textFieldCountTrashFiles");
    EXPECT_EQ(row->text(), "Cleaned");
    EXPECT_LE(row->fontMetrics().horizontalAdvance(row->text()), row->contentsRect().width());
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")),
              "Congratulations! Errors have been fixed now. 1 of the errors fixed was in Trash Files, which the "
              "scan had not counted in full.");
}

// After a scan skipped in the Trash, "Errors Fixed" counts what left the
// disk, and the page says where that is more than the scan had counted (what
// was selected): the Trash's row reads cleaned or what it left, in one
// colour, never both at once.
TEST_F(CleanDriverTest, ErrorsFixedAreWhatLeftAndWhatLayBeyondTheScanIsTold) {
    const QRgb green = QColor::fromRgbF(0.1804f, 0.549f, 0.1608f).rgb();
    const QRgb red = QColor::fromRgbF(0.7216f, 0.0157f, 0.0157f).rgb();
    struct Case {
        const char* name;
        bool cutShort;        // the scan counted one of the Trash's two entries
        bool heldY;           // the user may not remove one of them
        std::uint64_t fixed;  // what left the disk: the junk's 3 and the Trash's
        std::uint64_t beyond;
        const char* row;
        QRgb colour;
        const char* summary;
    };
    const Case cases[] = {
        {"skipped, both removed", true, false, 3 + 2, 1, "Cleaned", green,
         "Congratulations! Errors have been fixed now. 1 of the errors fixed was in Trash Files, which the scan "
         "had not counted in full."},
        {"skipped, one held", true, true, 3 + 1, 0, "1", red, "It is recommended to Repair 1 Errors/Issues."},
        {"counted whole, both removed", false, false, 3 + 2, 0, "Cleaned", green,
         "Congratulations! Errors have been fixed now."},
    };
    window().show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
        testenv::writeFile(logs() / "b.log", std::string(20, 'b'));
        testenv::writeFile(logs() / "sub" / "c.log", std::string(30, 'c'));
        testenv::writeFile(trash() / "x", std::string(100, 'x'));
        testenv::writeFile(trash() / "y", std::string(200, 'y'));
        for (PlistValue& root : tree()) root.dict()->erase(key::kCleanDone);
        set(tree()[0], 3, 60, 1);
        set(tree()[2], c.cutShort ? 1 : 2, c.cutShort ? 100 : 300, 1);
        if (c.cutShort)
            (*tree()[2].dict())[key::kCountCutShort] = PlistValue(true);
        else
            tree()[2].dict()->erase(key::kCountCutShort);
        ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 3 + (c.cutShort ? 1 : 2));
        const fs::path held = trash() / "y";
        if (c.heldY)
            platform::FileAccess::setDenial([&](const fs::path& p, platform::FileAccess::Check) { return p == held; });
        controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
        const bool ended = cleanEnded();
        platform::FileAccess::setDenial(nullptr);
        ASSERT_TRUE(ended);

        EXPECT_EQ(fs::exists(held), c.heldY);
        EXPECT_EQ(controller_.cleanPart().fixedCount(), c.fixed);
        EXPECT_EQ(controller_.cleanPart().cleanFixedBeyondScan(engine::kTrashFilesRoot), c.beyond);
        EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(),
                  QString::number(c.fixed));
        QLabel* row = testenv::child<QLabel>(window(), "textFieldCountTrashFiles");
        EXPECT_EQ(row->text(), c.row);
        EXPECT_EQ(row->palette().color(QPalette::WindowText).rgb(), c.colour);
        EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")), c.summary);
        if (c.heldY) fs::remove(held);
    }
}

// The scan was skipped while it counted the Trash: Application Junk and
// Binary Cutter were never counted. The clean counts and empties the Trash;
// the two others read "Not Scanned", never "No Errors/Issues", and nothing
// on the page or in the side bar tells the Mac as clean.
TEST_F(CleanDriverTest, CategoriesNoCountReadNeverReadAsFreeOfIssues) {
    set(tree()[2], 1, 100, 1);
    set(tree()[3], 0, 0, 1);
    set(tree()[4], 0, 0, 1);
    for (int root : {2, 3, 4}) (*tree()[std::size_t(root)].dict())[key::kCountCutShort] = PlistValue(true);
    ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 3 + 1);
    window().show();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(cleanEnded());

    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Cleaned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldAppJunk")->text(), "Not Scanned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldBinaryCutter")->text(), "Not Scanned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Incomplete");
    const QString summary = testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult"));
    EXPECT_EQ(summary, "1 of the errors fixed was in Trash Files, which the scan had not counted in full. Not "
                       "Scanned: Application Junk and Binary Cutter.");
    EXPECT_FALSE(summary.contains("Congratulations"));
    EXPECT_EQ(testenv::child<QLabel>(window(), "textNotReadScan")->text(),
              "Not Scanned: Application Junk and Binary Cutter");
}

namespace {

// A folder of `files` logs the user may not remove (the helper tool is not
// there to be installed), beside the fixture's three.
fs::path heldLogs(int files) {
    const fs::path held = testenv::home() / "Library" / "Logs" / "held";
    for (int n = 0; n < files; ++n) testenv::writeFile(held / ("f" + std::to_string(1000 + n) + ".log"), "x");
    platform::FileAccess::setDenial([held](const fs::path& p, platform::FileAccess::Check) { return p == held; });
    return held;
}

}  // namespace

// Entries left deep in one folder are each listed, under a heading that
// counts what the row counts; past the number listed, the list says how many
// more there are.
TEST_F(CleanDriverTest, TheEntriesListListsEachEntryLeftUnderItsRowsCount) {
    struct Case {
        int files;
        int listed;
        const char* more;
    };
    for (const Case c : {Case{302, 303, nullptr}, Case{620, 500, "and 121 more"}}) {
        SCOPED_TRACE(c.files);
        const fs::path held = heldLogs(c.files);
        // The scan's count: a.log, b.log, sub, sub/c.log, held and its files.
        set(tree()[0], 4 + 1 + std::uint64_t(c.files), 60, 1);
        set(tree()[2], 2, 300, 1);
        ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 4 + 1 + std::uint64_t(c.files) + 2);
        controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
        ASSERT_TRUE(cleanEnded());
        platform::FileAccess::setDenial(nullptr);

        const QString left = QString::number(c.files + 1);
        EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), left);
        EXPECT_EQ(controller_.cleanPart().remaining(), std::uint64_t(c.files + 1));
        EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Incomplete");
        const QTreeWidget* list = testenv::child<QTreeWidget>(window(), "outlineLeftInPlace");
        ASSERT_EQ(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* junk = list->topLevelItem(0);
        EXPECT_EQ(junk->text(0), QStringLiteral("Junk Files (%1)").arg(left));
        ASSERT_EQ(junk->childCount(), c.listed + (c.more ? 1 : 0));
        std::set<std::string> paths;
        for (int n = 0; n < c.listed; ++n) {
            const QTreeWidgetItem* entry = junk->child(n);
            paths.insert(entry->text(0).toStdString());
            EXPECT_EQ(entry->text(1), "permission denied; the helper tool could not be installed") << n;
        }
        EXPECT_EQ(paths.size(), std::size_t(c.listed)) << "each entry once";
        EXPECT_TRUE(paths.count((held / "f1000.log").string())) << "the files themselves, not only their folder";
        if (c.more) {
            EXPECT_EQ(junk->child(c.listed)->text(0), c.more);
        }
        fs::remove_all(held);
    }
}

// Three hundred Trash entries with long names, each left: each is listed
// with the reason its removal gave, none with a reason lost.
TEST_F(CleanDriverTest, ThreeHundredLongNamesLeftAreEachListedWithWhy) {
    const std::string stem(200, 'n');
    fs::remove(trash() / "x");
    fs::remove(trash() / "y");
    for (int n = 0; n < 300; ++n) testenv::writeFile(trash() / (stem + std::to_string(1000 + n)), "t");
    const fs::path trashFolder = trash();
    platform::FileAccess::setDenial([trashFolder](const fs::path& p, platform::FileAccess::Check) {
        return p.parent_path() == trashFolder;
    });
    set(tree()[2], 300, 300, 1);
    ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 3 + 300);
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(cleanEnded());
    platform::FileAccess::setDenial(nullptr);

    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "300");
    const QTreeWidget* list = testenv::child<QTreeWidget>(window(), "outlineLeftInPlace");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* trashHeading = list->topLevelItem(0);
    EXPECT_EQ(trashHeading->text(0), "Trash Files (300)");
    ASSERT_EQ(trashHeading->childCount(), 300);
    for (int n = 0; n < 300; ++n)
        EXPECT_EQ(trashHeading->child(n)->text(1), "permission denied; the helper tool could not be installed") << n;
}

TEST_F(CleanDriverTest, MarkedSafariLeavesAreDeletedAndUnmarkedOnesRemain) {
    markSafari();
    window().show();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    EXPECT_FALSE(controller_.cleanPart().skipsInternetIssues());
    ASSERT_TRUE(cleanEnded());

    EXPECT_EQ(controller_.cleanPart().progressRequests(),
              (Requests{{"Preparing for clean...", 1}, {"Cleaning Junk Files", 45}, {"", 100},
                        {"Repairing Safari Cache", 10}, {"", 100}, {"Cleaning Trash", 70}, {"", 100}}));
    EXPECT_FALSE(fs::exists(safariCache()));
    EXPECT_EQ(cleanNumber(*leaf("Internet Cache"), key::kCount), 0u);
    EXPECT_EQ(cleanNumber(*leaf("Internet History"), key::kCount), 4u);
    EXPECT_EQ(cleanNumber(*safari(), key::kCount), 4u);
    EXPECT_EQ(cleanNumber(tree()[1], key::kCount), 4u);
    EXPECT_TRUE(flag(tree()[1], key::kCleanDone));

    EXPECT_EQ(controller_.cleanPart().fixedCount(), 3u + 2u + 2u);
    EXPECT_EQ(controller_.cleanPart().fixedSize(), 60u + 100u + 300u);
    EXPECT_EQ(controller_.cleanPart().remaining(), 4u);
    EXPECT_EQ(controller_.scanPart().issuesFound(), 4u);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text(), "4");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(), "7");
    // Completed, but not everything was selected: what is left is told, not
    // that the errors have been fixed.
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Completed");
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")), "It is recommended to Repair 4 Errors/Issues.");
}

// A stop while "Internet Issues" is under way, after some of its leaves were
// cleaned: the row tells what the category cleaned (it is not "Skipped"),
// the leaf the stop came into is left whole and counted as not cleaned, and
// nothing on the page says that the errors have been fixed.
TEST_F(CleanDriverTest, AStopPartWayThroughACategoryShowsWhatItCleaned) {
    markSafari();
    set(*leaf("Internet History"), 4, 400, 1);
    set(*leaf("Cookies"), 3, 30, 1);
    set(tree()[1], 9, 530, 1);
    set(*safari(), 9, 530, 1);
    ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 3 + 9 + 2);
    // The stop comes while the bar climbs for the second leaf, announced but
    // not begun (the clean thread waits for that climb).
    bool watching = true;
    std::function<void()> watch = [&] {
        const auto& requests = controller_.cleanPart().progressRequests();
        if (!requests.empty() && requests.back().first == "Repairing Safari Cache") {
            controller_.cleanPart().stop();
            watching = false;
        }
        if (watching) platform::dispatchAsyncMain(watch);
    };
    platform::dispatchAsyncMain(watch);
    window().show();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(cleanEnded());
    watching = false;
    QCoreApplication::processEvents();

    EXPECT_TRUE(isEmpty(logs()));
    EXPECT_EQ(cleanNumber(*leaf("Internet History"), key::kCount), 0u);
    EXPECT_TRUE(fs::exists(safariCache() / "Cache.db")) << "the leaf the stop came into was not begun";
    EXPECT_EQ(cleanNumber(*leaf("Internet Cache"), key::kCount), 2u) << "and keeps its count";
    EXPECT_EQ(cleanNumber(*leaf("Cookies"), key::kCount), 3u);
    EXPECT_TRUE(fs::exists(trash() / "x"));
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 3u + 4u);
    EXPECT_EQ(controller_.cleanPart().remaining(), 2u + 3u + 2u);

    QLabel* internet = testenv::child<QLabel>(window(), "textFieldCountInternetIssues");
    EXPECT_EQ(internet->text(), "4 Cleaned");
    EXPECT_EQ(internet->palette().color(QPalette::WindowText), *controller_.textStyles().taOrange.foreground);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "Cleaned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Skipped");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Interrupted");
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")), "It is recommended to Repair 7 Errors/Issues.");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(), "7");
    // The issue box agrees with the summary from the moment the page shows.
    EXPECT_EQ(testenv::child<QLabel>(window(), "mainIssuesDetailText")->text(), "Issues Detected: 7");
}

// Every category marked, the four browsers installed and Firefox running: the
// auto-quit alert comes up, the browsers are quit (by the alert's Go Ahead, or
// before the first Firefox leaf when the alert ran out unanswered), every
// marked leaf is announced and cleaned in tree order, and every count the
// scan found ends in the fixed totals.
TEST_F(CleanDriverTest, EveryCategoryMarkedWithARunningBrowserCleansEverythingInOrder) {
    struct Case {
        const char* what;
        int answer;
    };
    for (const Case c : {Case{"Go Ahead", ostrelle::kQuitAlertGoAheadReturn},
                         Case{"left to run out", ostrelle::kQuitAlertNoPress}}) {
        SCOPED_TRACE(c.what);
        testenv::FakeProcesses processes;
        testenv::FakeProcesses::Child& firefox = processes.spawn("firefox");
        for (const char* app : {"Firefox", "Google Chrome", "Opera"})
            fs::create_directories(platform::systemPath("/Applications/" + std::string(app) + ".app"));
        testenv::writeFile(safariCache() / "Cache.db", std::string(64, 'q'));
        testenv::writeFile(logs() / "a.log", "a");
        testenv::writeFile(trash() / "x", "x");
        tree().clear();
        engine::populateArrayScanResults(ostrelle::TreeProbe::nodes(controller_.scanPart().tree()), browsers::browserLeafShapes(),
                                         controller_.presets().dictAutoM,
                                         controller_.presets().dictAutoMTemp, [](const PlistValue&) {});
        // Every leaf holds one item of 10 bytes; the roots without leaves
        // hold a few of their own.
        std::uint64_t found = 0, bytes = 0;
        std::size_t leaves = 0;
        const std::uint64_t ownCounts[5] = {3, 0, 2, 4, 5};
        for (std::size_t r = 0; r < tree().size(); ++r) {
            PlistValue& root = tree()[r];
            std::uint64_t rootCount = ownCounts[r];
            if (auto* browsers = engine::itemChildren(root)) {
                for (PlistValue& browser : *browsers) {
                    auto* items = engine::itemChildren(browser);
                    ASSERT_NE(items, nullptr);
                    for (PlistValue& leaf : *items) set(leaf, 1, 10, 1);
                    set(browser, items->size(), 10 * items->size(), 1);
                    rootCount += items->size();
                    leaves += items->size();
                }
            }
            set(root, rootCount, 10 * rootCount, 1);
            found += rootCount;
            bytes += 10 * rootCount;
        }
        ASSERT_EQ(engine::itemChildren(tree()[1])->size(), 4u);
        ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), found);
        // The requests this clean handles come after those of the last case.
        const std::size_t requestsBefore = controller_.cleanPart().progressRequests().size();
        platform::AlertResponder::scriptButton(ostrelle::kQuitAlertSheetTitle, c.answer);
        const auto alertsShown = [] {
            const auto titles = platform::AlertResponder::shownTitles();
            return std::count(titles.begin(), titles.end(), ostrelle::kQuitAlertSheetTitle);
        };
        const auto alertsBefore = alertsShown();

        window().show();
        controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
        ASSERT_TRUE(cleanEnded());

        EXPECT_EQ(alertsShown(), alertsBefore + 1);
        EXPECT_EQ(testenv::FakeProcesses::endedBy(firefox), SIGTERM) << "asked politely to quit, never forced";
        EXPECT_FALSE(controller_.selfDismissAlert().isShown());
        // The announcements in tree order: Junk Files, the leaves of Safari,
        // Firefox and Google Chrome (Opera's have no percentage), the
        // category's end, then Trash, Application Junk and Binary Cutter.
        Requests expected = {{"Preparing for clean...", 1}, {"Cleaning Junk Files", 45}, {"", 100},
                             {"Repairing Safari History", 5}, {"Repairing Safari Cache", 10},
                             {"Repairing Safari Cookies", 15}, {"Repairing Safari Download History", 20},
                             {"Repairing Firefox History", 25}, {"Repairing Firefox Cache", 30},
                             {"Repairing Firefox Cookies", 35}, {"Repairing Firefox Download History", 40},
                             {"Repairing Firefox History", 45}, {"Repairing Firefox Signons", 50},
                             {"Repairing Firefox Session", 55}, {"Repairing Firefox Site Pref", 60},
                             {"Repairing Firefox App Caches", 65}, {"Repairing Chrome History", 68},
                             {"Repairing Chrome Caches", 71}, {"Repairing Chrome Cookies", 75},
                             {"Repairing Chrome Session", 80}, {"Repairing Chrome Tabs", 85},
                             {"Repairing Chrome Saved Forms", 90}, {"Repairing Chrome Saved Passwords", 93},
                             {"Repairing Chrome Last Session", 95}, {"Repairing Chrome Last Tabs", 97},
                             {"Repairing Chrome Site Icons", 98}, {"Repairing Chrome Top Sites", 98},
                             {"", 100}, {"Cleaning Trash", 70}, {"", 100}, {"Cleaning AppJunk", 34},
                             {"", 100}, {"Repairing Binary Cutter", 15}, {"Repairing Binary Cutter", 100}};
        const Requests& handled = controller_.cleanPart().progressRequests();
        ASSERT_EQ(handled.size(), std::min(requestsBefore + expected.size(), ostrelle::Clean::kRequestsKept));
        EXPECT_EQ(Requests(handled.end() - std::ptrdiff_t(expected.size()), handled.end()), expected);
        EXPECT_EQ(leaves, 4u + 9u + 11u + 10u);

        EXPECT_FALSE(fs::exists(safariCache()));
        EXPECT_TRUE(isEmpty(logs()));
        EXPECT_TRUE(isEmpty(trash()));
        EXPECT_EQ(controller_.cleanPart().fixedCount(), found);
        EXPECT_EQ(controller_.cleanPart().fixedSize(), bytes);
        EXPECT_EQ(controller_.cleanPart().remaining(), 0u);
        EXPECT_EQ(controller_.scanPart().issuesFound(), 0u);
        for (PlistValue& root : tree()) {
            EXPECT_EQ(cleanNumber(root, key::kCount), 0u);
            EXPECT_TRUE(flag(root, key::kCleanDone));
        }
        for (QLabel* row : {testenv::child<QLabel>(window(), "textFieldCountJunkFiles"), testenv::child<QLabel>(window(), "textFieldCountInternetIssues"),
                            testenv::child<QLabel>(window(), "textFieldCountTrashFiles"), testenv::child<QLabel>(window(), "textFieldAppJunk")})
            EXPECT_EQ(row->text(), "Cleaned");
        EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Completed");
        EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(), QString::number(found));
    }
}

TEST_F(CleanDriverTest, AbortBeforeTheFirstCategorySkipsEverything) {
    window().show();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    // The thread cannot pass its first main-thread step before this returns.
    controller_.cleanPart().stop();
    ASSERT_TRUE(cleanEnded());

    EXPECT_EQ(fs::directory_iterator(logs()) != fs::directory_iterator(), true);
    EXPECT_TRUE(fs::exists(trash() / "x"));
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 0u);
    EXPECT_EQ(controller_.cleanPart().remaining(), 5u);
    EXPECT_EQ(controller_.scanPart().issuesFound(), 5u);
    for (QLabel* row : {testenv::child<QLabel>(window(), "textFieldCountJunkFiles"), testenv::child<QLabel>(window(), "textFieldCountInternetIssues"),
                        testenv::child<QLabel>(window(), "textFieldCountTrashFiles"), testenv::child<QLabel>(window(), "textFieldAppJunk")})
        EXPECT_EQ(row->text(), "Skipped");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Interrupted");
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")), "It is recommended to Repair 5 Errors/Issues.");
    EXPECT_FALSE(controller_.deletion().abortCleaning().load()) << "the clean takes the request back once its page shows";
    EXPECT_FALSE(controller_.cleanPart().isStopAsked());
}

TEST_F(CleanDriverTest, AbortDuringACategoryStopsBeforeTheNextOne) {
    markSafari();
    window().show();
    // Held at the first browser leaf, then stopped there. The pause comes as
    // the category's row is shown, before the worker's next question to the
    // main thread: a pause during Junk Files would hold its removal there.
    const auto pauseAtInternetIssues = QObject::connect(
        &controller_.cleanPart(), &ostrelle::Run::rowChanged, [&](int row, const QString&, const QString& text) {
            if (row == engine::kInternetIssuesRoot && text == "Cleaning") controller_.cleanPart().pause();
        });
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    ASSERT_TRUE(pumpUntil([&] { return testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text() == "Cleaning"; }));
    QObject::disconnect(pauseAtInternetIssues);
    controller_.cleanPart().stop();
    controller_.cleanPart().resume();
    ASSERT_TRUE(cleanEnded());

    // Junk Files finished; the browser leaf and the Trash were not touched.
    EXPECT_TRUE(isEmpty(logs()));
    EXPECT_TRUE(fs::exists(safariCache() / "Cache.db"));
    EXPECT_TRUE(fs::exists(trash() / "x"));
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 3u);
    EXPECT_EQ(controller_.cleanPart().remaining(), 8u);
    EXPECT_EQ(cleanNumber(*leaf("Internet Cache"), key::kCount), 2u);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "Cleaned");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text(), "Skipped");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Skipped");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Interrupted");
}

// A stop that comes inside one large folder of the Trash ends its removal
// there: the entries not reached stay, the Trash row counts what is on the
// disk, and every entry left is listed with why: the clean was stopped.
TEST_F(CleanDriverTest, AStopInsideOneLargeTrashFolderLeavesTheRestCountedWithWhy) {
    constexpr int kFiles = 300;
    constexpr int kStopAt = 10;
    // Junk Files holds no folder: every step of a removal walk is the Trash's.
    fs::remove_all(logs() / "sub");
    set(tree()[0], 2, 30, 1);
    for (int n = 0; n < kFiles; ++n) testenv::writeFile(trash() / "big" / ("f" + std::to_string(1000 + n)), "b");
    // The scan's count: x, y, big and its files.
    set(tree()[2], 2 + 1 + kFiles, 300 + kFiles, 1);
    ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 2 + 3 + kFiles);
    std::atomic<int> steps{0};
    engine::setRemovalStepHook([&] {
        if (++steps == kStopAt) controller_.cleanPart().stop();
    });
    window().show();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    const bool ended = cleanEnded();
    engine::setRemovalStepHook(nullptr);
    ASSERT_TRUE(ended);

    EXPECT_EQ(steps.load(), kStopAt) << "no entry after the stop";
    EXPECT_TRUE(fs::exists(trash() / "x"));
    EXPECT_TRUE(fs::exists(trash() / "y"));
    const auto onDisk = std::distance(fs::recursive_directory_iterator(trash()), fs::recursive_directory_iterator());
    EXPECT_EQ(onDisk, 3 + kFiles - kStopAt);
    EXPECT_EQ(cleanNumber(tree()[2], key::kCount), std::uint64_t(onDisk));
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), QString::number(onDisk));
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 2u + kStopAt);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Interrupted");
    const QTreeWidget* list = testenv::child<QTreeWidget>(window(), "outlineLeftInPlace");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* trashHeading = list->topLevelItem(0);
    EXPECT_EQ(trashHeading->text(0), QStringLiteral("Trash Files (%1)").arg(onDisk));
    ASSERT_EQ(trashHeading->childCount(), onDisk);
    for (int n = 0; n < trashHeading->childCount(); ++n)
        EXPECT_EQ(trashHeading->child(n)->text(1), "the clean was stopped") << n;
}

// The clean's two questions, asked inside one large folder of the Trash: the
// "Cancel" link's whether to skip the clean, and the window's whether to skip
// it and exit. While either stands the removal holds at its next entry, the
// entries not reached all still there; No lets it go on to an empty Trash,
// Yes stops it there, what stayed counted and listed as stopped.
TEST_F(CleanDriverTest, AQuestionHoldsTheRemovalAtItsNextEntryAndYesStopsItThere) {
    constexpr int kFiles = 300;
    constexpr int kAskAt = 10;
    struct Case {
        const char* what;
        bool quit;
        bool yes;
    };
    const Case cases[] = {
        {"skip question, No", false, false},
        {"skip question, Yes", false, true},
        {"quit question, No", true, false},
        {"quit question, Yes", true, true},
    };
    fs::remove_all(logs() / "sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"x", "y"}) testenv::writeFile(trash() / name, "t");
        for (int n = 0; n < kFiles; ++n) testenv::writeFile(trash() / "big" / ("f" + std::to_string(1000 + n)), "b");
        testenv::writeFile(logs() / "a.log", "a");
        set(tree()[0], 1, 1, 1);
        set(tree()[2], 3 + kFiles, 2 + kFiles, 1);
        ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), 4 + kFiles);
        // The quit prompt waits for the test's answer.
        platform::AlertResponder::scriptButton(ostrelle::kWindowClosePromptCleanRunningTitle,
                                               platform::AlertFirstButtonReturn + 9);
        // The question comes as the walk has removed its kAskAt-th entry, as
        // a click handled on the main thread.
        std::atomic<int> steps{0};
        engine::setRemovalStepHook([&] {
            if (++steps != kAskAt) return;
            platform::performOnMainThread(
                [&] {
                    if (c.quit)
                        controller_.quitFlow().terminateApp();
                    else
                        controller_.popups().showSkipPromptForClean();
                },
                true);
        });
        QSignalSpy held(&controller_.cleanPart(), &ostrelle::Run::holdBegan);
        window().show();
        controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
        ASSERT_TRUE(pumpUntil([&] { return !held.isEmpty(); }));
        const auto onDisk = [] {
            return std::distance(fs::recursive_directory_iterator(trash()), fs::recursive_directory_iterator());
        };
        EXPECT_EQ(onDisk(), 3 + kFiles - kAskAt) << "the removal went on under the question";
        testenv::pumpFor(0.05);
        EXPECT_EQ(onDisk(), 3 + kFiles - kAskAt) << "the removal went on under the question";
        EXPECT_EQ(steps.load(), kAskAt);

        if (c.quit && c.yes)
            controller_.quitFlow().buttonWindowCloseExitCleanRunningClicked();
        else if (c.quit)
            controller_.quitFlow().buttonWindowCloseNoCleanRunningClicked();
        else if (c.yes)
            controller_.popups().buttonSkipPromptForCleanYesClicked();
        else
            controller_.popups().buttonSkipPromptForCleanNoClicked();
        const bool ended = cleanEnded();
        engine::setRemovalStepHook(nullptr);
        ASSERT_TRUE(ended);

        if (!c.yes) {
            EXPECT_TRUE(isEmpty(trash()));
            EXPECT_EQ(cleanNumber(tree()[2], key::kCount), 0u);
            EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Cleaned");
            continue;
        }
        EXPECT_EQ(steps.load(), kAskAt) << "no entry after the stop";
        EXPECT_EQ(onDisk(), 3 + kFiles - kAskAt);
        EXPECT_EQ(cleanNumber(tree()[2], key::kCount), std::uint64_t(onDisk()));
        EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), QString::number(onDisk()));
        const QTreeWidget* list = testenv::child<QTreeWidget>(window(), "outlineLeftInPlace");
        ASSERT_EQ(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* trashHeading = list->topLevelItem(0);
        ASSERT_EQ(trashHeading->childCount(), onDisk());
        for (int n = 0; n < trashHeading->childCount(); ++n)
            EXPECT_EQ(trashHeading->child(n)->text(1), "the clean was stopped") << n;
        fs::remove_all(trash() / "big");
    }
}

TEST_F(CleanDriverTest, CancelledAutoQuitLeavesTheBrowsersOut) {
    markSafari();
    window().show();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    controller_.selfDismissAlert().buttonCancelScanOrCleanSelfDismissDialogClicked();
    ASSERT_TRUE(cleanEnded());

    EXPECT_TRUE(fs::exists(safariCache() / "Cache.db"));
    EXPECT_EQ(cleanNumber(*leaf("Internet Cache"), key::kCount), 2u);
    EXPECT_EQ(cleanNumber(tree()[1], key::kCount), 6u);
    EXPECT_FALSE(flag(tree()[1], key::kCleanDone));
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text(), "Skipped");
    EXPECT_TRUE(isEmpty(trash())) << "the later categories are still cleaned";
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 5u);
    EXPECT_EQ(controller_.scanPart().issuesFound(), 6u);
}

// The bar climbs one point per step up to its target, and a lower target
// restarts it from 0: each value it passes through is posted to the window
// once. The climb is paced on the thread that asks for it (here the test's,
// on the fake clock).
TEST_F(CleanDriverTest, ProgressClimbsFromZeroForALowerTargetAndKeepsTextForAnEmptyOne) {
    platform::Clock::advance(0.0);
    std::vector<int> shown;
    const auto record = QObject::connect(&controller_.cleanPart(), &ostrelle::Clean::progressValueChanged,
                                         [&](int value) { shown.push_back(value); });
    const auto climb = [](int from, int to) {
        std::vector<int> values;
        for (int v = from; v <= to; ++v) values.push_back(v);
        return values;
    };
    const auto update = [&](const std::string& text, int percent) {
        controller_.cleanPart().updateProgress(ostrelle::Clean::progressRequest(text, percent));
        QCoreApplication::processEvents();
    };

    update("Step", 30);
    EXPECT_EQ(controller_.cleanPart().progressValue(), 30);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textCleanAnim")->text(), "Step");
    EXPECT_EQ(shown, climb(0, 30));

    shown.clear();
    update("", 10);
    EXPECT_EQ(controller_.cleanPart().progressValue(), 10);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textCleanAnim")->text(), "Step");
    // From 30 back to 0 at once, then up one point at a time.
    EXPECT_EQ(shown, climb(0, 10));

    shown.clear();
    update("Higher", 14);
    EXPECT_EQ(shown, climb(10, 14)) << "a higher target climbs on from where the bar is";
    QObject::disconnect(record);
}

TEST(CleanDriverTeardown, ControllerGoingMidCleanStopsTheThreadFirst) {
    platform::Clock::setTimeScale(2e-3);
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    testenv::writeFile(testenv::home() / ".Trash" / "x", "x");
    {
        AppDelegate controller;
        controller.awakeFromNib();
        engine::populateArrayScanResults(ostrelle::TreeProbe::nodes(controller.scanPart().tree()), browsers::browserLeafShapes(),
                                         controller.presets().dictAutoM,
                                         controller.presets().dictAutoMTemp, [](const PlistValue&) {});
        controller.cleanPart().clean(nullptr);
        controller.cleanPart().pause();
        pumpUntil([] { return false; }, 0.02);
        ASSERT_TRUE(controller.runWorker().running());
    }
    // The held clean stopped without touching the Trash.
    EXPECT_TRUE(fs::exists(testenv::home() / ".Trash" / "x"));
    platform::Workspace::setProcRoot("/proc");
}

}  // namespace
