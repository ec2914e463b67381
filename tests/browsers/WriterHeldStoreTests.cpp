// A browser store another program is writing to as the clean comes to it:
// the clean waits for the lock a few seconds of program time, then leaves the
// store as it was and says so; a writer that lets go while it waits is
// waited out and the store is cleaned. The waits run on the faked clock and
// the writer lets go on a chosen retry, so nothing here races or waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BrowserLeaves.h"
#include "ChromeCleaner.h"
#include "Clock.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "PlainBrowserCleaners.h"
#include "SQLite.h"
#include "SafariCleaner.h"
#include "ScanTree.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "UnreadWatch.h"

// Named, not anonymous: the test units are compiled several to a batch.
namespace writerheldstore {

namespace fs = std::filesystem;
using browsers::CountResult;
using testenv::Database;
using Left = std::vector<std::pair<std::string, std::string>>;

// The cleaners the test counts the fixture with, as the scan would.
using Cleaners = testenv::PlainBrowserCleaners;

// Firefox keeps places.sqlite with a write-ahead log; Chrome its History
// with a rollback journal.
fs::path firefoxHistory() {
    const fs::path places = browsers::FirefoxCleaner::dataProfilesFolder() / "k3x9.default" / "places.sqlite";
    Database d(places);
    d.exec("PRAGMA journal_mode = WAL;"
           "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
           " rev_host LONGVARCHAR, visit_count INTEGER);"
           "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
           " visit_date INTEGER, visit_type INTEGER);"
           "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
           " parent INTEGER, title LONGVARCHAR);"
           "INSERT INTO moz_places VALUES (1, 'https://a.test/', 'A', 'tset.a.', 2), (2, 'https://b.test/', 'B',"
           " 'tset.b.', 1);"
           "INSERT INTO moz_historyvisits VALUES (1, 0, 1, 100, 1), (2, 0, 1, 101, 1), (3, 0, 2, 102, 1);");
    return places;
}

fs::path chromeHistory() {
    const fs::path history = browsers::ChromeCleaner::profileFolder() / "History";
    Database d(history);
    for (const std::string& table : browsers::ChromeCleaner::historyTables())
        d.exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO " + table +
               " (v) VALUES ('xy'), ('zw');");
    return history;
}

struct Store {
    const char* browserNode;
    fs::path (*make)();
};
const Store kStores[] = {
    {engine::browsernode::kFirefox, firefoxHistory},
    {engine::browsernode::kChrome, chromeHistory},
};

class WriterHeldStore : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::home() / "Library/Caches");
        platform::Clock::advance(0);
    }
    void TearDown() override { browsers::setBusyWaitSleep({}); }

    // The program seconds `step` took on the faked clock.
    static double programSecondsOf(const std::function<void()>& step) {
        const double start = platform::Clock::monotonicSeconds();
        step();
        return platform::Clock::monotonicSeconds() - start;
    }
    static bool intact(const fs::path& database) {
        Database d(database);
        sqlite3_stmt* stmt = nullptr;
        bool ok = sqlite3_prepare_v2(d.db, "PRAGMA integrity_check;", -1, &stmt, nullptr) == SQLITE_OK &&
                  sqlite3_step(stmt) == SQLITE_ROW &&
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
        sqlite3_finalize(stmt);
        return ok;
    }

    Cleaners cleaners;
};

// Held past the wait: the store is left whole, with why, after a few seconds.
TEST_F(WriterHeldStore, AWriterHoldingOnPastTheWaitLeavesTheStoreWithWhy) {
    for (const Store& store : kStores) {
        SCOPED_TRACE(store.browserNode);
        const fs::path path = store.make();
        const browsers::BrowserLeaf& row =
            *browsers::browserLeaf(store.browserNode, engine::leafname::kInternetHistory);
        const CountResult before = browsers::countLeaf(row, cleaners).found;
        ASSERT_GT(before.first, 0u);

        Database writer(path);
        writer.exec("BEGIN IMMEDIATE; CREATE TABLE busy (v);");
        Left left;
        testing::internal::CaptureStderr();
        const double waited = programSecondsOf([&] { left = browsers::eraseLeaf(row, cleaners); });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(left, (Left{{path.string(), "another program is writing to it"}}));
        EXPECT_NE(log.find("database is locked"), std::string::npos) << log;
        EXPECT_GE(waited, 2.5);
        EXPECT_LE(waited, 3.5);
        // Still being written: the count reads what the scan found.
        EXPECT_EQ(browsers::countLeaf(row, cleaners).found, before);
        writer.exec("ROLLBACK;");
        EXPECT_EQ(browsers::countLeaf(row, cleaners).found, before);
        EXPECT_TRUE(intact(path));
    }
}

// Let go while the clean waits (on the third retry): the clean goes on and
// the store is emptied, nothing left.
TEST_F(WriterHeldStore, AWriterLettingGoDuringTheWaitIsWaitedOut) {
    for (const Store& store : kStores) {
        SCOPED_TRACE(store.browserNode);
        const fs::path path = store.make();
        const browsers::BrowserLeaf& row =
            *browsers::browserLeaf(store.browserNode, engine::leafname::kInternetHistory);
        ASSERT_GT(browsers::countLeaf(row, cleaners).found.first, 0u);

        Database writer(path);
        writer.exec("BEGIN IMMEDIATE; CREATE TABLE busy (v);");
        int retries = 0;
        browsers::setBusyWaitSleep([&](double seconds) {
            platform::Clock::sleepFor(seconds);
            if (++retries == 3) writer.exec("ROLLBACK;");
        });
        Left left;
        const double waited = programSecondsOf([&] { left = browsers::eraseLeaf(row, cleaners); });
        browsers::setBusyWaitSleep({});
        EXPECT_EQ(retries, 3);
        EXPECT_TRUE(left.empty());
        EXPECT_LT(waited, 1.0);
        EXPECT_EQ(browsers::countLeaf(row, cleaners).found, (CountResult{0, 0}));
        EXPECT_TRUE(intact(path));
    }
}

// A stop of the run that reads (a Stop, a quit) ends the wait for a held
// store at its next retry, and no later statement of the leaf waits: each
// fails as on a lock still held. Not stopped, the same wait runs its course.
TEST_F(WriterHeldStore, AStopEndsTheWaitAtItsNextRetry) {
    const fs::path path = chromeHistory();
    const std::vector<std::string>& tables = browsers::ChromeCleaner::historyTables();
    ASSERT_GE(tables.size(), 2u);
    Database writer(path);
    writer.exec("BEGIN IMMEDIATE; CREATE TABLE busy (v);");
    browsers::SQLite sqlite;
    sqlite.setfilePath(path.string());
    bool stopped = false;
    sqlite.setStopped([&stopped] { return stopped; });
    int retries = 0;
    for (bool stopping : {true, false}) {
        SCOPED_TRACE(stopping ? "stopped on the third retry" : "not stopped");
        retries = 0;
        stopped = false;
        browsers::setBusyWaitSleep([&](double seconds) {
            platform::Clock::sleepFor(seconds);
            if (++retries == 3 && stopping) stopped = true;
        });
        browsers::SQLite::Leaf leaf(sqlite);
        browsers::SQLiteResult first, second;
        testing::internal::CaptureStderr();
        sqlite.query("DELETE FROM " + tables[0], first);
        sqlite.query("DELETE FROM " + tables[1], second);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(first.errorCode(), browsers::SQLiteResult::kStatementFailed);
        EXPECT_EQ(second.errorCode(), browsers::SQLiteResult::kStatementFailed);
        if (stopping) {
            EXPECT_EQ(retries, 3);
        } else {
            EXPECT_GT(retries, 30) << "the whole wait, shared by the leaf";
        }
    }
    browsers::setBusyWaitSleep({});
    writer.exec("ROLLBACK;");
    EXPECT_TRUE(intact(path));
}

}  // namespace writerheldstore
