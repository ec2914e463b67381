// The "Internet Issues" clean over a browser store that changed since the
// scan: replaced by something that is not a database, locked by a browser
// opened meanwhile, written to by another program past the clean's wait, or
// let go during it, or the clean stopped while it waits. Whatever the store still holds, or may hold where it
// cannot be read, is counted as left, never as fixed, and the page, the
// list of entries left and the log say why; the database itself stays whole.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BrowserLeaves.h"
#include "ChromeCleaner.h"
#include "Clock.h"
#include "FirefoxCleaner.h"
#include "HoverButton.h"
#include "LabelText.h"
#include "MainWindow.h"
#include "OperaCleaner.h"
#include "PlainBrowserCleaners.h"
#include "Paths.h"
#include "RunProbe.h"
#include "SQLite.h"
#include "SafariCleaner.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "Workspace.h"
#include "TreeProbe.h"

namespace internetissuesstores {

namespace fs = std::filesystem;
using platform::PlistValue;
namespace key = engine::scanitem;

// The cleaners the test counts the fixture with, as the scan would.
using Cleaners = testenv::PlainBrowserCleaners;

// What happens to the store between the scan and the clean.
enum class Change {
    Replaced,        // a file that is not a database in its place
    Locked,          // a browser holds it locked: not even read
    WriterHolds,     // another program writes to it past the clean's wait
    WriterLetsGo,    // ... and lets go on the wait's third retry
    StopInTheWait,   // ... and the clean is stopped on the wait's third retry
};

struct Case {
    const char* name;
    const char* browserNode;
    Change change;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const char* const kWriting = "another program is writing to it";

std::uint64_t nodeCount(const PlistValue& node) {
    const PlistValue* value = node.find(key::kCount);
    return value ? std::uint64_t(value->toInt()) : 0;
}

class InternetIssuesStores : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        platform::Clock::setTimeScale(2e-3);
        controller_.awakeFromNib();
        fs::create_directories(platform::systemPath("/Applications/Firefox.app"));
        fs::create_directories(platform::systemPath("/Applications/Google Chrome.app"));
        fs::create_directories(testenv::home() / "Library/Caches");
        engine::populateArrayScanResults(tree(), browsers::browserLeafShapes(), controller_.presets().dictAutoM,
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
    }
    void TearDown() override {
        ASSERT_TRUE(testenv::pumpUntil([&] { return !controller_.runWorker().running(); }));
        browsers::setBusyWaitSleep({});
        platform::Workspace::setProcRoot("/proc");
    }

    static void set(PlistValue& node, std::uint64_t count, std::uint64_t size, int mark) {
        (*node.dict())[key::kCount] = PlistValue(count);
        (*node.dict())[key::kSizeNum] = PlistValue(size);
        (*node.dict())[key::kMark] = PlistValue(mark);
    }
    platform::PlistArray& tree() { return ostrelle::TreeProbe::nodes(controller_.scanPart().tree()); }
    PlistValue* node(const char* browser, const char* leaf = nullptr) {
        std::vector<std::string> path{"Internet Issues", browser};
        if (leaf) path.emplace_back(leaf);
        return engine::findItemByDescriptionPath(tree(), path);
    }
    ostrelle::MainWindow& window() { return *controller_.window(); }

    // The browser's history as it would keep it, with a rollback journal
    // (so a lock held by a browser keeps readers out too) or a log.
    static fs::path makeHistory(const std::string& browser, bool wal) {
        const std::string mode = wal ? "PRAGMA journal_mode = WAL;" : "";
        if (browser == engine::browsernode::kFirefox) {
            const fs::path places = browsers::FirefoxCleaner::dataProfilesFolder() / "k3x9.default" / "places.sqlite";
            testenv::Database d(places);
            d.exec(mode +
                   "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
                   " rev_host LONGVARCHAR, visit_count INTEGER);"
                   "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
                   " visit_date INTEGER, visit_type INTEGER);"
                   "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
                   " parent INTEGER, title LONGVARCHAR);"
                   "INSERT INTO moz_places VALUES (1, 'https://a.test/', 'A', 'tset.a.', 2),"
                   " (2, 'https://b.test/', 'B', 'tset.b.', 1);"
                   "INSERT INTO moz_historyvisits VALUES (1, 0, 1, 100, 1), (2, 0, 1, 101, 1), (3, 0, 2, 102, 1);");
            return places;
        }
        const fs::path history = browsers::ChromeCleaner::profileFolder() / "History";
        testenv::Database d(history);
        d.exec(mode);
        for (const std::string& table : browsers::ChromeCleaner::historyTables())
            d.exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO " + table +
                   " (v) VALUES ('xy'), ('zw');");
        return history;
    }
    // Every row of every table of the database, one line a table.
    static std::string contents(const fs::path& database) {
        testenv::Database d(database);
        std::string out;
        sqlite3_stmt* tables = nullptr;
        sqlite3_prepare_v2(d.db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &tables,
                           nullptr);
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
            out += table + ": " + std::to_string(d.count(table)) + "\n";
        }
        sqlite3_finalize(tables);
        return out;
    }

    ostrelle::AppDelegate controller_;
};

TEST_P(InternetIssuesStores, WhatTheStoreStillHoldsIsLeftWithWhy) {
    const Case& c = GetParam();
    const bool wal =
        c.change == Change::WriterHolds || c.change == Change::WriterLetsGo || c.change == Change::StopInTheWait;
    const fs::path store = makeHistory(c.browserNode, wal && std::string(c.browserNode) == engine::browsernode::kFirefox);
    Cleaners cleaners;
    const browsers::BrowserLeaf& row = *browsers::browserLeaf(c.browserNode, engine::leafname::kInternetHistory);
    // What the scan found.
    const engine::CountResult found = browsers::countLeaf(row, cleaners).found;
    ASSERT_GT(found.first, 0u);
    const std::string rowsBefore = contents(store);
    set(tree()[1], found.first, found.second, 1);
    set(*node(c.browserNode), found.first, found.second, 1);
    set(*node(c.browserNode, engine::leafname::kInternetHistory), found.first, found.second, 1);
    ostrelle::RunProbe::setIssuesFound(controller_.scanPart(), found.first);

    // Then, before the clean:
    std::unique_ptr<testenv::Database> holder;
    int retries = 0;
    switch (c.change) {
    case Change::Replaced:
        fs::remove(store);
        testenv::writeFile(store, std::string(4096, 'n'));
        break;
    case Change::Locked:
        holder = std::make_unique<testenv::Database>(store);
        holder->exec("BEGIN EXCLUSIVE;");
        break;
    case Change::WriterHolds:
    case Change::WriterLetsGo:
    case Change::StopInTheWait:
        holder = std::make_unique<testenv::Database>(store);
        holder->exec("BEGIN IMMEDIATE; CREATE TABLE busy (v);");
        if (c.change == Change::WriterLetsGo)
            browsers::setBusyWaitSleep([&](double seconds) {
                platform::Clock::sleepFor(seconds);
                if (++retries == 3) holder->exec("ROLLBACK;");
            });
        // A Stop (or a quit) while the clean waits for the store.
        if (c.change == Change::StopInTheWait)
            browsers::setBusyWaitSleep([&](double seconds) {
                platform::Clock::sleepFor(seconds);
                if (++retries == 3) controller_.cleanPart().stop();
            });
        break;
    }

    window().show();
    testing::internal::CaptureStderr();
    controller_.cleanPart().clean(testenv::child<controls::HoverButton>(window(), "buttonHoverMain"));
    const bool ended = testenv::pumpUntil(
        [&] { return !controller_.runWorker().running() && !controller_.cleanPart().isRunning(); }, 90.0);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    if (holder && c.change != Change::WriterLetsGo) holder->exec("ROLLBACK;");
    holder.reset();

    const PlistValue& leaf = *node(c.browserNode, engine::leafname::kInternetHistory);
    const PlistValue* notRead = leaf.find(key::kNotRead);
    const QString note = window().systemScanPage().leftInPlaceNote();
    // The entries the list shows under "Internet Issues", with why.
    QStringList entries;
    auto* list = testenv::child<QTreeWidget>(window(), "outlineLeftInPlace");
    for (int top = 0; top < list->topLevelItemCount(); ++top)
        if (list->topLevelItem(top)->text(0).startsWith("Internet Issues"))
            for (int n = 0; n < list->topLevelItem(top)->childCount(); ++n)
                entries << list->topLevelItem(top)->child(n)->text(0) + " | " +
                               list->topLevelItem(top)->child(n)->text(1);
    // A store is one line of the list: its leaf with the rows it still
    // holds, and why.
    const QString held = QStringLiteral("(%1) | ").arg(found.first);

    if (c.change == Change::WriterLetsGo) {
        EXPECT_EQ(retries, 3);
        EXPECT_EQ(controller_.cleanPart().fixedCount(), found.first);
        EXPECT_EQ(controller_.cleanPart().remaining(), 0u);
        EXPECT_EQ(nodeCount(leaf), 0u);
        EXPECT_EQ(notRead, nullptr);
        EXPECT_TRUE(entries.isEmpty()) << entries.join("\n").toStdString();
        EXPECT_EQ(browsers::countLeaf(row, cleaners).found, (engine::CountResult{0, 0}));
        return;
    }
    // Nothing of the store was cleaned, and none of it is counted fixed.
    EXPECT_EQ(controller_.cleanPart().fixedCount(), 0u);
    EXPECT_EQ(controller_.cleanPart().fixedSize(), 0u);
    EXPECT_EQ(controller_.cleanPart().remaining(), found.first);
    EXPECT_EQ(nodeCount(leaf), found.first);
    EXPECT_EQ(nodeCount(tree()[1]), found.first);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(), "0");
    EXPECT_FALSE(testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")).contains("Congratulations"));
    switch (c.change) {
    case Change::Replaced:
        ASSERT_NE(notRead, nullptr);
        EXPECT_EQ(notRead->toString(), "it is not a database");
        EXPECT_TRUE(note.contains("Not read:\nInternet Issues: it is not a database")) << note.toStdString();
        EXPECT_FALSE(note.contains("Left in place:")) << note.toStdString();
        EXPECT_EQ(testenv::readFile(store), std::string(4096, 'n'));
        break;
    case Change::Locked:
        ASSERT_NE(notRead, nullptr);
        EXPECT_TRUE(note.contains("\nNot read:\nInternet Issues: ")) << note.toStdString();
        EXPECT_TRUE(note.contains(kWriting)) << note.toStdString();
        ASSERT_EQ(entries.size(), 1) << entries.join("\n").toStdString();
        EXPECT_TRUE(entries[0].contains(held + "could not be read: ")) << entries[0].toStdString();
        EXPECT_NE(log.find(kWriting), std::string::npos) << log;
        EXPECT_EQ(contents(store), rowsBefore);
        break;
    case Change::WriterHolds:
        // Read, but not changed: no "not read", the reason in the note, the
        // list and the log.
        EXPECT_EQ(notRead, nullptr);
        EXPECT_TRUE(note.contains(QStringLiteral("Internet Issues: ") + kWriting)) << note.toStdString();
        ASSERT_EQ(entries.size(), 1) << entries.join("\n").toStdString();
        EXPECT_TRUE(entries[0].endsWith(held + kWriting)) << entries[0].toStdString();
        EXPECT_NE(log.find(std::string("Internet Issues: ") + std::to_string(found.first) +
                           " not cleaned, left in place: " + kWriting),
                  std::string::npos)
            << log;
        EXPECT_EQ(contents(store), rowsBefore);
        break;
    case Change::WriterLetsGo:
        break;
    case Change::StopInTheWait:
        // The wait ends at the retry after the stop, and nothing of the
        // leaf waits again: the store is left whole, with why.
        EXPECT_EQ(retries, 3);
        EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Interrupted");
        EXPECT_NE(log.find(kWriting), std::string::npos) << log;
        EXPECT_EQ(contents(store), rowsBefore);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, InternetIssuesStores,
    testing::Values(Case{"FirefoxReplaced", engine::browsernode::kFirefox, Change::Replaced},
                    Case{"ChromeReplaced", engine::browsernode::kChrome, Change::Replaced},
                    Case{"FirefoxLocked", engine::browsernode::kFirefox, Change::Locked},
                    Case{"ChromeLocked", engine::browsernode::kChrome, Change::Locked},
                    Case{"FirefoxWriterHolds", engine::browsernode::kFirefox, Change::WriterHolds},
                    Case{"ChromeWriterHolds", engine::browsernode::kChrome, Change::WriterHolds},
                    Case{"FirefoxWriterLetsGo", engine::browsernode::kFirefox, Change::WriterLetsGo},
                    Case{"ChromeWriterLetsGo", engine::browsernode::kChrome, Change::WriterLetsGo},
                    Case{"FirefoxStopInTheWait", engine::browsernode::kFirefox, Change::StopInTheWait},
                    Case{"ChromeStopInTheWait", engine::browsernode::kChrome, Change::StopInTheWait}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace internetissuesstores
