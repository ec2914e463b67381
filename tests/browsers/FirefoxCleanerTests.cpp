/*
 * Tests the Firefox cleaner and its history-planning helpers against files built in a test home
 * folder. The fixture makes a data profile and a cache profile, and wires the cleaner's callbacks
 * to record deleted paths, keep-list lookups, cookie-list refreshes and shown paths. Each test
 * then builds SQLite databases or plain files, calls a count and the matching delete, and checks
 * the counts and sizes, what is left on disk and what was logged to stderr. Other tests call the
 * planners directly and hold a narrow, stepped or hashed way of working against a full read or a
 * linear walk of the same tables, which must agree exactly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "BrowserSupport.h"
#include "FirefoxCleaner.h"
#include "FirefoxHistory.h"
#include "SQLite.h"
#include "SizeCases.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using browsers::CountResult;
using browsers::FirefoxCleaner;
using browsers::SQLiteResult;
using testenv::Database;
using testing::HasSubstr;
using testing::Not;

namespace {

// The columns the clean reads sit where Firefox keeps them; the others are
// few and small so the expected sizes can be worked out by hand: an INTEGER
// or LONGVARCHAR value is 4 bytes, a TEXT value its length, NULL as TEXT 1.
const char* const kPlacesSchema =
    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,"
    " visit_count INTEGER);"
    "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
    " visit_date INTEGER, visit_type INTEGER);"
    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,"
    " title LONGVARCHAR);"
    "CREATE TABLE moz_hosts (id INTEGER PRIMARY KEY, host TEXT NOT NULL, frecency INTEGER, typed INTEGER,"
    " prefix TEXT);"
    "CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, use_count INTEGER);";

// SetUp makes the two profile folders; tests that need other profiles remove or replace them.
class FirefoxCleanerTest : public testing::Test {
protected:
    void SetUp() override {
        // The data profile and the cache profile share the k3x9.default name, under the
        // Application Support and the Caches folders of the test home.
        profile = testenv::home() / "Library/Application Support/Firefox/Profiles/k3x9.default";
        cacheProfile = testenv::home() / "Library/Caches/Firefox/Profiles/k3x9.default";
        fs::create_directories(profile);
        fs::create_directories(cacheProfile);
        // Deleted paths are recorded one entry per call, so tests can check how many calls came
        // and how the paths were grouped. They are also really removed, so a later count sees them
        // gone.
        needs.deleteFiles = [this](const std::vector<std::string>& paths) {
            deleted.push_back(paths);
            for (const auto& p : paths) fs::remove_all(p);
        };
        // Answers from keep, which a test fills before the cookie clean runs.
        needs.allowedListContains = [this](const std::string& domain) { return keep.count(domain) > 0; };
        // Counted so tests can check which cleans ask for the cookie list to be rebuilt: in this
        // file the cookie, download, form, sign-on and site-pref deletes do, and the session
        // delete does not.
        needs.refreshCookiesList = [this] { ++refreshes; };
        // Recorded in call order; counts report the database they read or, for caches, the files
        // they walk.
        needs.showPath = [this](const std::string& p) { shown.push_back(p); };
    }

    // A new cleaner on every call, over the fixture's sqlite object and callbacks, so one test can
    // count with one cleaner and delete with another over the same files.
    FirefoxCleaner cleaner() { return FirefoxCleaner(sqlite, needs); }
    fs::path places() { return profile / "places.sqlite"; }

    // Place 1 (mail.example.com) is bookmarked and visited five times,
    // place 2 visited three times, place 3 never, place 4 (shop.example.net)
    // bookmarked only; one visit names a place that is gone.
    void makeHistory() {
        // The schema is created here, so each call needs a places file without those tables; this
        // is why the case loops remove the file first.
        Database d(places());
        d.exec(kPlacesSchema);
        d.exec("INSERT INTO moz_places VALUES (1, 'https://mail.example.com/', 'Mail', 'moc.elpmaxe.liam.', 5),"
               " (2, 'https://news.test/', 'News', 'tset.swen.', 3), (3, 'https://never.test/', NULL, 'tset.reven.', 0),"
               " (4, 'https://shop.example.net/', 'Shop', 'ten.elpmaxe.pohs.', 0);"
               "INSERT INTO moz_historyvisits VALUES (1, 0, 1, 100, 1), (2, 0, 2, 101, 1), (3, 0, 1, 102, 1),"
               " (4, 0, 1, 103, 1), (5, 0, 2, 104, 1), (6, 0, 1, 105, 1), (7, 0, 1, 106, 1), (8, 0, 2, 107, 1),"
               " (9, 0, 99, 108, 1);"
               "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 'Menu'), (2, 1, 1, 1, 'Mail'), (3, 1, 4, 1, 'Shop');"
               "INSERT INTO moz_hosts VALUES (1, 'example.net', 0, 0, 'shop.'), (2, 'example.net', 0, 0, NULL),"
               " (3, 'example.com', 0, 0, 'mail.'), (4, 'news.test', 0, 0, NULL);"
               "INSERT INTO moz_inputhistory VALUES (2, 'ne', 1), (1, 'ma', 2);");
    }

    // Shared by every cleaner and by the planner tests' direct reads.
    browsers::SQLite sqlite;
    FirefoxCleaner::Needs needs;
    fs::path profile, cacheProfile;
    // One inner vector per deleteFiles call, in call order.
    std::vector<std::vector<std::string>> deleted;
    std::set<std::string> keep;
    // Number of refreshCookiesList calls so far.
    int refreshes = 0;
    std::vector<std::string> shown;
};

// Returns a table's id column as text, in ascending order, to compare with what a clean kept. A
// table that cannot be prepared records a test failure, so callers check that the table exists
// where it may be gone.
std::vector<std::string> ids(Database& d, const std::string& table) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(d.db, ("SELECT id FROM " + table + " ORDER BY id").c_str(), -1, &stmt, nullptr),
              SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

// The five history tables read whole, every cell of every column.
browsers::FirefoxHistoryTables everyCell(browsers::SQLite& sqlite, const fs::path& database) {
    // The reference read for the planner tests: it points the shared sqlite object at the database
    // and fills each of the five results with all columns, so the planner sees every cell as the
    // table holds it.
    browsers::FirefoxHistoryTables tables;
    browsers::support::pointAt(sqlite, database);
    sqlite.query("SELECT * FROM moz_historyvisits;", tables.visits);
    sqlite.query("SELECT * FROM moz_bookmarks;", tables.bookmarks);
    sqlite.query("SELECT * FROM moz_hosts;", tables.hosts);
    sqlite.query("SELECT * FROM moz_places;", tables.places);
    sqlite.query("SELECT * FROM moz_inputhistory;", tables.input);
    return tables;
}

TEST_F(FirefoxCleanerTest, HistoryKeepsBookmarkedPlacesAndTheirHosts) {
    makeHistory();
    // Size: hosts 2 and 4 (24 and 22), both input rows (12 each), nine visits
    // (20 each) and place 2 once per visit (20 x 3). Place 1 is bookmarked,
    // the visit of place 99 finds no place.
    EXPECT_EQ(cleaner().countFirefoxInternetHistory(), (CountResult{9, 24 + 22 + 24 + 180 + 60}));
    // Counting history reports the places database through showPath exactly once.
    EXPECT_EQ(shown, std::vector<std::string>{places().string()});

    cleaner().deleteFirefoxInternetHistory();
    Database d(places());
    EXPECT_EQ(ids(d, "moz_places"), (std::vector<std::string>{"1", "3", "4"})) << "never visited pages stay";
    EXPECT_EQ(ids(d, "moz_bookmarks"), (std::vector<std::string>{"1", "2", "3"}));
    // Host 1 ("shop." + "example.net") and host 3 ("mail." + "example.com") spell the hosts of the
    // bookmarked places 4 and 1, read back from their rev_host, so they stay. Host 4 belongs only
    // to the unbookmarked place 2.
    EXPECT_EQ(ids(d, "moz_hosts"), (std::vector<std::string>{"1", "3"}))
        << "a NULL prefix reads \"-\", so that entry is no bookmark's host";
    EXPECT_EQ(d.count("moz_historyvisits"), 0);
    EXPECT_EQ(d.count("moz_inputhistory"), 0);
}

TEST_F(FirefoxCleanerTest, HistoryEdgesOfTheTables) {
    // One bend of the fixture per case, with the count it should give and what the clean should
    // leave. hostsLeft and visitsLeft are row counts, where d.count gives -1 for a table that is
    // absent.
    struct Case {
        const char* name;
        const char* change;
        CountResult count;
        std::vector<std::string> placesLeft;
        int hostsLeft;
        int visitsLeft;
    };
    // In "no bookmarks" the 28-byte hosts are 4 + 11 + 4 + 4 + 5 for the prefixes "shop." and
    // "mail.". Every visited place adds its 20 bytes once per visit: place 1 five times (100),
    // place 2 three times (60).
    const Case cases[] = {
        // Every host goes, every visited page goes.
        {"no bookmarks", "DELETE FROM moz_bookmarks;", {9, 28 + 24 + 28 + 22 + 24 + 180 + 100 + 60}, {"3", "4"}, 0, 0},
        // Counted from hosts and input alone; the clean changes nothing.
        {"no visits", "DELETE FROM moz_historyvisits;", {0, 24 + 22 + 24}, {"1", "2", "3", "4"}, 4, 0},
        // Newer profiles have no moz_hosts: the rest still works.
        {"no hosts table", "DROP TABLE moz_hosts;", {9, 24 + 180 + 60}, {"1", "3", "4"}, -1, 0},
        // Without the bookmarks a bookmarked page could not be told apart:
        // nothing is counted and nothing changes.
        {"no bookmarks table", "DROP TABLE moz_bookmarks;", {0, 0}, {"1", "2", "3", "4"}, 4, 9},
        {"bookmarks of another shape", "DROP TABLE moz_bookmarks; CREATE TABLE moz_bookmarks (id INTEGER, fk INTEGER);"
                                       " INSERT INTO moz_bookmarks VALUES (1, 1);",
         {0, 0}, {"1", "2", "3", "4"}, 4, 9},
        {"no places table", "DROP TABLE moz_places;", {0, 0}, {}, 4, 9},
        // Host rows without a prefix column are never matched or deleted.
        {"hosts of another shape", "DROP TABLE moz_hosts; CREATE TABLE moz_hosts (id INTEGER PRIMARY KEY, host TEXT);"
                                   " INSERT INTO moz_hosts VALUES (1, 'news.test');",
         {9, 24 + 180 + 60}, {"1", "3", "4"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The places file is rebuilt from scratch for each case, because makeHistory creates its
        // tables and cannot do so over existing ones.
        fs::remove(places());
        makeHistory();
        {
            Database d(places());
            // The inner scope ends this Database before the cleaner runs, so the cleaner sees the
            // change.
            d.exec(c.change);
        }
        // Missing or reshaped tables make the cleaner log. The output is captured only to keep it
        // out of the test log and is not checked here.
        testing::internal::CaptureStderr();
        EXPECT_EQ(cleaner().countFirefoxInternetHistory(), c.count);
        cleaner().deleteFirefoxInternetHistory();
        testing::internal::GetCapturedStderr();
        Database d(places());
        // d.count gives -1 for a missing table, and ids would record a failure there, so the "no
        // places table" case skips this check.
        if (d.count("moz_places") >= 0) {
            EXPECT_EQ(ids(d, "moz_places"), c.placesLeft);
        }
        EXPECT_EQ(d.count("moz_hosts"), c.hostsLeft);
        EXPECT_EQ(d.count("moz_historyvisits"), c.visitsLeft);
        // In every case that leaves moz_bookmarks alone, the clean must keep all three fixture
        // bookmarks.
        if (std::string(c.change).find("moz_bookmarks") == std::string::npos) {
            EXPECT_EQ(d.count("moz_bookmarks"), 3);
        }
    }
}

// Two failures in turn: first an unreadable bookmarks table, then a database that another
// connection is writing to.
TEST_F(FirefoxCleanerTest, HistoryLeftAloneIsLoggedAndAFailedDeleteListIsLogged) {
    makeHistory();
    {
        Database d(places());
        d.exec("DROP TABLE moz_bookmarks;");
    }
    testing::internal::CaptureStderr();
    // Without moz_bookmarks the clean leaves the history untouched and says why on stderr.
    cleaner().deleteFirefoxInternetHistory();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("moz_bookmarks could not be read"));

    // Firefox still holds the database: the deletes stop at the lock and the
    // failure is reported; nothing is half-deleted.
    fs::remove(places());
    makeHistory();
    Database holder(places());
    // BEGIN IMMEDIATE takes SQLite's write lock, and the open transaction keeps it until the
    // ROLLBACK below, so the cleaner's writes meet a busy database.
    holder.exec("BEGIN IMMEDIATE; UPDATE moz_places SET visit_count = 6 WHERE id = 1;");
    testing::internal::CaptureStderr();
    cleaner().deleteFirefoxInternetHistory();
    const std::string log = testing::internal::GetCapturedStderr();
    holder.exec("ROLLBACK;");
    // "[1 values]" is the one place to delete, place 2. The log gives the statement's shape and
    // how many values it bound, not the values themselves.
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM moz_places WHERE id IN (...); [1 values]"));
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM moz_hosts"));
    // Counted through the holder after its rollback: all four places and all nine visits are still
    // there.
    EXPECT_EQ(holder.count("moz_places"), 4);
    EXPECT_EQ(holder.count("moz_historyvisits"), 9);
}

// A delete that fails after others of the leaf went through (here a trigger
// refuses the visits) undoes them all: the history stays exactly as it was.
TEST_F(FirefoxCleanerTest, HistoryDeleteFailingMidwayRollsTheWholeLeafBack) {
    makeHistory();
    {
        Database d(places());
        // RAISE(ABORT) fails the visits delete from inside SQLite while the database stays
        // otherwise writable.
        d.exec("CREATE TRIGGER refuse BEFORE DELETE ON moz_historyvisits BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    testing::internal::CaptureStderr();
    cleaner().deleteFirefoxInternetHistory();
    const std::string log = testing::internal::GetCapturedStderr();
    // The failure is logged with its SQLite error code, and the log also reports the roll-back.
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM moz_historyvisits errorCode: "));
    EXPECT_THAT(log, HasSubstr("rolled back"));
    Database d(places());
    EXPECT_EQ(ids(d, "moz_places"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(ids(d, "moz_hosts"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(d.count("moz_inputhistory"), 2);
    EXPECT_EQ(d.count("moz_historyvisits"), 9);
}

// Reading only the cells the plan and the size estimate depend on plans
// exactly what reading every cell does: the same ids, the same size, also
// with columns of every declared type (whose values count by type or not at
// all) and invalid UTF-8 in a TEXT column.
TEST_F(FirefoxCleanerTest, NarrowReadsPlanAsFullReadsDo) {
    makeHistory();
    {
        Database d(places());
        // Place 2 gets a value in each new column: text holding invalid UTF-8, a two-byte blob, a
        // real, text longer than its VARCHAR(9), and an integer in a column with no declared type.
        // Place 3 gets plain text and a negative integer too large for 32 bits.
        d.exec("ALTER TABLE moz_places ADD COLUMN guid TEXT; ALTER TABLE moz_places ADD COLUMN icon BLOB;"
               "ALTER TABLE moz_places ADD COLUMN score REAL; ALTER TABLE moz_places ADD COLUMN note VARCHAR(9);"
               "ALTER TABLE moz_places ADD COLUMN bare;"
               "UPDATE moz_places SET guid = CAST(x'67e2ff41' AS TEXT), icon = x'0102', score = 2.5,"
               " note = 'a long note', bare = 77 WHERE id = 2;"
               "UPDATE moz_places SET guid = 'gggg', bare = -5000000000 WHERE id = 3;");
    }
    // The reference plan, built from every cell read with SELECT *.
    const auto fullRead = browsers::planFirefoxHistory(everyCell(sqlite, places()));
    browsers::FirefoxHistoryTables withSizes, keysOnly;
    ASSERT_TRUE(browsers::readFirefoxHistory(sqlite, places(), withSizes));
    ASSERT_TRUE(browsers::readFirefoxHistory(sqlite, places(), keysOnly, browsers::HistoryRead::KeysOnly));
    // The default read must give a plan equal in every field, the size included.
    EXPECT_EQ(browsers::planFirefoxHistory(withSizes), fullRead);
    // The KeysOnly plan is compared on its ids and visit count only; its size is left unchecked.
    const auto keys = browsers::planFirefoxHistory(keysOnly);
    EXPECT_EQ(keys.visitCount, fullRead.visitCount);
    EXPECT_EQ(keys.hostIdsToDelete, fullRead.hostIdsToDelete);
    EXPECT_EQ(keys.placeIdsToDelete, fullRead.placeIdsToDelete);
}

// The count and the clean plan while they step through the tables, holding
// none of them; they must plan exactly what a full read of every cell does.
// Each case bends the fixture where the stepping reader could differ: ids
// stored as text (some spelling an integer, some not), a REAL id, repeated
// place ids, NULLs, invalid UTF-8, columns of every declared type, repeated
// host keys and tables that are missing or fail to read.
TEST_F(FirefoxCleanerTest, SteppedPlansEqualFullReads) {
    // With no declared type and no primary key, id can hold text, reals, NULL and repeated values,
    // which the "ids that only look alike" case needs.
    const char* const kPlainPlaces =
        "DROP TABLE moz_places; CREATE TABLE moz_places (id, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,"
        " visit_count INTEGER);";
    // Each change runs after makeHistory, and the empty change keeps the fixture as it is. In "ids
    // that only look alike", the old visits to 1, 2 and 99 meet places whose ids are '01', 1.0,
    // two rows of 2, '-0' and NULL.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"the fixture", ""},
        {"ids as text", "UPDATE moz_historyvisits SET place_id = CAST(place_id AS TEXT) || '' WHERE id % 2 = 0;"
                        "UPDATE moz_bookmarks SET fk = '4' WHERE id = 3;"},
        {"ids that only look alike", std::string(kPlainPlaces) +
                                         "INSERT INTO moz_places VALUES ('01', 'a', 'A', 'tset.swen.', 1),"
                                         " (1.0, 'b', 'B', 'moc.elpmaxe.liam.', 1), (2, 'c', 'C', 'tset.swen.', 1),"
                                         " (2, 'd', 'D', 'ten.elpmaxe.pohs.', 9), ('-0', 'e', NULL, NULL, 1),"
                                         " (NULL, 'f', 'F', 'ten.elpmaxe.pohs.', 1);"
                                         "INSERT INTO moz_historyvisits VALUES (20, 0, '01', 1, 1), (21, 0, '1.0', 1, 1),"
                                         " (22, 0, '-0', 1, 1), (23, 0, NULL, 1, 1), (24, 0, 0, 1, 1);"
                                         "INSERT INTO moz_bookmarks VALUES (4, 1, '1.0', 1, 'x'), (5, 1, 2, 1, 'y');"},
        {"odd cells", "ALTER TABLE moz_places ADD COLUMN guid TEXT; ALTER TABLE moz_places ADD COLUMN icon BLOB;"
                      "ALTER TABLE moz_places ADD COLUMN score REAL; ALTER TABLE moz_places ADD COLUMN bare;"
                      "UPDATE moz_places SET guid = CAST(x'67e2ff41c3' AS TEXT), icon = x'0102', score = 2.5,"
                      " bare = 77 WHERE id = 2;"
                      "UPDATE moz_places SET guid = 'gggg', bare = -5000000000, icon = 'txt' WHERE id = 3;"
                      "UPDATE moz_historyvisits SET visit_date = 9000000000 WHERE id = 1;"
                      "UPDATE moz_historyvisits SET visit_date = ' -12abc' WHERE id = 2;"
                      "UPDATE moz_historyvisits SET visit_date = 4294967296.5 WHERE id = 3;"
                      "UPDATE moz_hosts SET host = CAST(x'ff' AS TEXT) || host WHERE id = 4;"},
        // Place ids with a gap and ids far apart are looked up by different ways.
        {"ids with a gap", "INSERT INTO moz_places VALUES (7, 'g', 'G', 'tset.swen.', 1);"
                           "INSERT INTO moz_historyvisits VALUES (20, 0, 5, 1, 1), (21, 0, 7, 1, 1), (22, 0, 8, 1, 1),"
                           " (23, 0, -1, 1, 1);"},
        {"ids far apart", "INSERT INTO moz_places VALUES (9000000000, 'g', 'G', 'tset.swen.', 1),"
                          " (-9000000000, 'h', 'H', 'tset.swen.', 1);"
                          "INSERT INTO moz_historyvisits VALUES (20, 0, 9000000000, 1, 1), (21, 0, 5, 1, 1),"
                          " (22, 0, -9000000000, 1, 1), (23, 0, 9000000001, 1, 1);"},
        {"repeated host keys", "INSERT INTO moz_hosts VALUES (5, 'example.com', 0, 0, 'mail.'),"
                               " (6, 'ail.example.com', 0, 0, 'm'), (7, 'example.net', 0, 0, NULL);"},
        {"no bookmarks", "DELETE FROM moz_bookmarks;"},
        {"no visits", "DELETE FROM moz_historyvisits;"},
        {"no hosts table", "DROP TABLE moz_hosts;"},
        {"no input table", "DROP TABLE moz_inputhistory;"},
        {"no places table", "DROP TABLE moz_places;"},
        {"hosts of another shape",
         "DROP TABLE moz_hosts; CREATE TABLE moz_hosts (id INTEGER PRIMARY KEY, host TEXT);"
         " INSERT INTO moz_hosts VALUES (1, 'news.test');"},
        {"bookmarks of another shape",
         "DROP TABLE moz_bookmarks; CREATE TABLE moz_bookmarks (id INTEGER, fk INTEGER); INSERT INTO moz_bookmarks VALUES (1, 1);"},
    };
    // Each case rebuilds the file, applies its change in a scope closed before reading, and
    // compares the stepped plans with a plan built from everyCell.
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        fs::remove(places());
        makeHistory();
        {
            Database d(places());
            d.exec(change.c_str());
        }
        testing::internal::CaptureStderr();
        // Cases with missing or reshaped tables make the reads log. The text is captured and not
        // checked.
        const auto tables = everyCell(sqlite, places());
        browsers::FirefoxHistoryTables checked;
        // readFirefoxHistory decides whether the history can be planned at all. When it cannot,
        // the stepped planners must report false and leave their plan equal to an empty one, which
        // is what expected becomes.
        const bool readable = browsers::readFirefoxHistory(sqlite, places(), checked);
        const auto expected = readable ? browsers::planFirefoxHistory(tables) : browsers::FirefoxHistoryPlan{};

        browsers::FirefoxHistoryPlan sized, keysOnly;
        // The stepping overloads return whether the tables could be read, and fill the plan passed
        // in.
        EXPECT_EQ(browsers::planFirefoxHistory(sqlite, places(), sized), readable);
        EXPECT_EQ(browsers::planFirefoxHistory(sqlite, places(), keysOnly, browsers::HistoryRead::KeysOnly), readable);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(sized, expected);
        EXPECT_EQ(keysOnly.visitCount, expected.visitCount);
        EXPECT_EQ(keysOnly.hostIdsToDelete, expected.hostIdsToDelete);
        EXPECT_EQ(keysOnly.placeIdsToDelete, expected.placeIdsToDelete);
    }
}

// Equal values are asked for once, in first-seen order; as integers, only a
// text spelling an integer exactly as SQLite prints one is bound as that
// integer (so "5" and "05" stay two values).
TEST(BrowserSupportDeleteWhereIn, DistinctValuesInFirstSeenOrder) {
    using browsers::SQLiteParameter;
    using browsers::support::IntegerValues;
    // Fourteen values, with "5", "x" and "-7" repeated. "05", "-0", "+5", " 5" and "00" are not in
    // canonical integer form, and 9223372036854775808 is one past the largest signed 64-bit
    // integer, so all of these stay text.
    const std::vector<std::string> values = {"5", "05", "-0", "5", "x", "-7", "9223372036854775807",
                                             "9223372036854775808", "+5", " 5", "x", "-7", "0", "00"};
    // Eleven distinct values in first-seen order: the repeats of "5", "x" and "-7" drop out.
    const std::vector<SQLiteParameter> asIntegers = {
        std::int64_t{5}, "05", "-0", "x", std::int64_t{-7}, std::int64_t{9223372036854775807},
        "9223372036854775808", "+5", " 5", std::int64_t{0}, "00"};
    // The AsText expectation is the same list with each integer written back as its decimal text.
    std::vector<SQLiteParameter> asText;
    for (const SQLiteParameter& value : asIntegers)
        asText.emplace_back(std::holds_alternative<std::int64_t>(value) ? std::to_string(std::get<std::int64_t>(value))
                                                                      : std::get<std::string>(value));
    // Both modes keep the same values in the same order and differ only in how an integer-like
    // value is bound.
    for (const auto& [integers, expected] : {std::pair{IntegerValues::AsText, asText},
                                             std::pair{IntegerValues::AsIntegers, asIntegers}}) {
        // All eleven values fit in one statement.
        const auto statements = browsers::support::deleteWhereIn("moz_places", "id", values, integers);
        ASSERT_EQ(statements.size(), 1u);
        EXPECT_EQ(statements[0].values, expected);
        EXPECT_THAT(statements[0].text, testing::StartsWith("DELETE FROM moz_places WHERE id IN (?,?,"));
    }
    // A few hundred to a statement, the last one holding the rest.
    std::vector<std::string> many;
    // i % 1201 gives 1 to 1200, then 0 for i = 1201, then 1 and 2 again: 1201 distinct values.
    for (int i = 1; i <= 1203; ++i) many.push_back(std::to_string(i % 1201));
    const auto chunks = browsers::support::deleteWhereIn("moz_places", "id", many, IntegerValues::AsIntegers);
    // 1201 distinct values make three statements: the first two hold 1000 together and the third
    // the remaining 201. The third ends with the 0 first seen at i = 1201, and the repeated 1 and
    // 2 are not asked for again.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].values.size() + chunks[1].values.size(), 1000u);
    EXPECT_EQ(chunks[2].values.size(), 201u);
    EXPECT_EQ(chunks[2].values.back(), SQLiteParameter(std::int64_t{0}));
}

// The hash lookups must answer exactly as the walks from the start: a fixture
// full of repeated ids, repeated and ambiguous host keys ("a." + "b.c" and
// "a.b" + ".c"), NULLs and rows naming nothing.
TEST(FirefoxHistoryLookups, HashedAnswersEqualTheLinearWalk) {
    // A fixed seed keeps the random fixture the same on every run, so a failure can be reproduced.
    std::mt19937 random(1234);
    // Returns a value from 0 to n - 1.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> hostParts = {"a.", "b.c", "a.b", ".c", "-", "x.test", "a.b.c", ""};
    const std::vector<std::string> revHosts = {"c.b.a.", "tset.x.", "c.b.a", "..c.b", "", "-"};

    browsers::FirefoxHistoryTables tables;
    // Gives a result the success code and its column names, typed INTEGER for id, place_id and fk
    // and TEXT otherwise. Rows are then added as text.
    auto setUp = [](SQLiteResult& r, std::vector<std::string> names) {
        r.setErrorCode(SQLiteResult::kOK);
        for (const auto& n : names) {
            r.addToColumnNames(n);
            r.addToColumnTypes(n == "id" || n == "place_id" || n == "fk" ? "INTEGER" : "TEXT");
        }
    };
    setUp(tables.places, {"id", "url", "title", "rev_host"});
    setUp(tables.visits, {"id", "from_visit", "place_id"});
    setUp(tables.bookmarks, {"id", "type", "fk"});
    setUp(tables.hosts, {"id", "host", "frecency", "typed", "prefix"});
    setUp(tables.input, {"place_id", "input"});
    for (int i = 0; i < 300; ++i) {
        const std::string id = std::to_string(pick(120));  // repeated ids: the first row wins
        tables.places.addToRows({id, "u" + id, "t", revHosts[pick(int(revHosts.size()))]});
    }
    // Place ids fall in 0 to 119, while visits and bookmarks name 0 to 149, so some of those name
    // no place.
    for (int i = 0; i < 500; ++i)
        tables.visits.addToRows({std::to_string(i), "0", std::to_string(pick(150))});
    // About one bookmark in five names "-", which matches no place id.
    for (int i = 0; i < 60; ++i)
        tables.bookmarks.addToRows({std::to_string(i), "1", pick(5) == 0 ? std::string("-") : std::to_string(pick(150))});
    // Host and prefix are drawn separately from the same parts, so many rows join to the same key
    // by different splits. "a." + "b.c" and "a.b" + ".c" both give "a.b.c", which the rev_host
    // "c.b.a." also reads back to.
    for (int i = 0; i < 80; ++i)
        tables.hosts.addToRows({std::to_string(i), hostParts[pick(int(hostParts.size()))], "0", "0",
                                hostParts[pick(int(hostParts.size()))]});
    tables.input.addToRows({"1", "a"});

    // The same tables are planned both ways, and the plans must match field for field.
    const auto hashed = browsers::planFirefoxHistory(tables, browsers::HistoryLookup::Hashed);
    const auto linear = browsers::planFirefoxHistory(tables, browsers::HistoryLookup::Linear);
    EXPECT_EQ(hashed, linear);
    // These guards make sure the random fixture deletes some places and some hosts, so two empty
    // plans cannot pass trivially.
    EXPECT_GT(hashed.placeIdsToDelete.size(), 0u);
    EXPECT_GT(hashed.hostIdsToDelete.size(), 0u);
    EXPECT_LT(hashed.hostIdsToDelete.size(), 80u) << "some hosts must be kept for the fixture to test anything";

    // The index itself, key by key, including keys that are absent.
    std::vector<std::string> keys;
    // 400 keys drawn from 0 to 99 repeat heavily. Probing -5 to 109 also asks for absent keys,
    // where both lookups must still agree.
    for (int i = 0; i < 400; ++i) keys.push_back(std::to_string(pick(100)));
    // Built once from the keys; indexOf must give the same position as the linear search.
    const browsers::FirstMatchIndex index(keys);
    for (int k = -5; k < 110; ++k)
        EXPECT_EQ(index.indexOf(std::to_string(k)), browsers::indexOfUniqueObjectContainedInArray(keys, std::to_string(k)));
}

TEST(FirefoxHistoryLookups, RevHostsAndKeyedWalks) {
    EXPECT_EQ(browsers::hostOfRevHost("moc.elpmaxe.liam."), "mail.example.com");
    EXPECT_EQ(browsers::hostOfRevHost("ten.elpmaxe.pohs."), "shop.example.net");
    // Every trailing dot goes, not just one; an empty rev_host gives an empty host.
    EXPECT_EQ(browsers::hostOfRevHost("a..."), "a");
    EXPECT_EQ(browsers::hostOfRevHost(""), "");
    EXPECT_EQ(browsers::hostOfRevHost("ts\xC3\xA9t."), "t\xC3\xA9st") << "characters, not bytes, are reversed";

    // Each entry holds id, host and prefix, then two more fields. Entries 0 and 1 both join to
    // "a.b.c", and entry 2 has the "-" prefix that a NULL prefix reads as.
    std::vector<browsers::FirefoxHostEntry> entries = {
        {"1", "b.c", "a.", false, 0}, {"2", ".c", "a.b", false, 1}, {"3", "x", "-", false, 2}};
    // With two keys the values are joined prefix first. Entry 1 joins to the same "a.b.c", but the
    // first match, entry 0, is returned.
    EXPECT_EQ(browsers::indexOfUniqueObjectContainedInDictArray(entries, "prefix", "host", "a.b.c"), 0);
    EXPECT_EQ(browsers::indexOfUniqueObjectContainedInDictArray(entries, "prefix", "host", "-x"), 2);
    // "x" matches no joined key, and the host on its own is not tried.
    EXPECT_EQ(browsers::indexOfUniqueObjectContainedInDictArray(entries, "prefix", "host", "x"), -1);
    // With one key only that field is compared.
    EXPECT_EQ(browsers::indexOfUniqueObjectContainedInDictArray(entries, "host", ".c"), 1);
    // A key the entries do not have matches nothing.
    EXPECT_EQ(browsers::indexOfUniqueObjectContainedInDictArray(entries, "nothing", "x"), -1);
}

TEST_F(FirefoxCleanerTest, CookiesKeepListedHostsWhateverTheirLeadingDots) {
    {
        // The hosts cover a dotted and an undotted spelling of a kept domain, a capitalised one,
        // two leading dots, a repeated host, a host holding a quote and SQL text, and a dotted
        // host whose undotted form is not on the list.
        Database d(profile / "cookies.sqlite");
        d.exec("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT, path TEXT);"
               "INSERT INTO moz_cookies (name, value, host, path) VALUES ('a', '1', '.example.net', '/'),"
               " ('b', '2', 'example.net', '/'), ('c', '3', '.Example.org', '/'), ('d', '4', 'example.org', '/'),"
               " ('e', '5', '..deep.test', '/'), ('f', '6', 'other.test', '/'), ('g', '7', 'other.test', '/'),"
               " ('h', '8', 'x'';DROP TABLE moz_cookies;--', '/'), ('i', '9', '.kept.test', '/');");
    }
    // Keep-list entries are compared exactly with the host stripped of its
    // leading dots: ".kept.test" on the list spares nothing.
    keep = {"example.net", "example.org", "deep.test", ".kept.test"};
    // All nine rows count, whether the keep list spares them or not.
    EXPECT_EQ(cleaner().countFirefoxCookies().first, 9u) << "kept cookies are counted too";
    cleaner().deleteFirefoxCookies();
    // The delete asks once for the cookie list to be rebuilt.
    EXPECT_EQ(refreshes, 1);
    Database d(profile / "cookies.sqlite");
    std::vector<std::string> left;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(d.db, "SELECT host FROM moz_cookies ORDER BY id", -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) left.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    // ".Example.org" goes because the comparison is case-sensitive. The host with the quote is
    // matched as a plain value and deleted, and the table is still there to read.
    EXPECT_EQ(left, (std::vector<std::string>{".example.net", "example.net", "example.org", "..deep.test"}));
}

TEST_F(FirefoxCleanerTest, CookieTableWithoutHostColumnDeletesNothingButStillRefreshes) {
    {
        Database d(profile / "cookies.sqlite");
        // The table has a domain column but no host column, so the clean cannot tell which cookies
        // are kept.
        d.exec("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, domain TEXT); INSERT INTO moz_cookies (domain)"
               " VALUES ('a.test');");
    }
    testing::internal::CaptureStderr();
    cleaner().deleteFirefoxCookies();
    // The clean logs the missing column and leaves the one row, yet still asks for the cookie list
    // to be rebuilt.
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("no host column"));
    EXPECT_EQ(refreshes, 1);
    Database d(profile / "cookies.sqlite");
    EXPECT_EQ(d.count("moz_cookies"), 1);
}

TEST_F(FirefoxCleanerTest, DatabaseLeaves) {
    {
        Database d(profile / "downloads.sqlite");
        d.exec("CREATE TABLE moz_downloads (id INTEGER PRIMARY KEY, name TEXT, state INTEGER);"
               "INSERT INTO moz_downloads (name, state) VALUES ('a', 1), ('bb', 1), ('c', 1), ('failed', 2),"
               " ('running', 0);");
        Database f(profile / "formhistory.sqlite");
        // Only the table of deleted entries is there.
        f.exec("CREATE TABLE moz_deleted_formhistory (id INTEGER PRIMARY KEY, guid TEXT);"
               "INSERT INTO moz_deleted_formhistory (guid) VALUES ('abc'), ('de');");
        Database s(profile / "signons.sqlite");
        s.exec("CREATE TABLE moz_logins (id INTEGER PRIMARY KEY, hostname TEXT);"
               "CREATE TABLE moz_deleted_logins (id INTEGER PRIMARY KEY, guid TEXT);"
               "INSERT INTO moz_logins (hostname) VALUES ('https://a.test');"
               "INSERT INTO moz_deleted_logins (guid) VALUES ('g1'), ('g2');");
        Database p(profile / "content-prefs.sqlite");
        p.exec("CREATE TABLE prefs (id INTEGER PRIMARY KEY, groupID INTEGER, settingID INTEGER, value BLOB);"
               "INSERT INTO prefs (groupID, settingID, value) VALUES (1, 1, x'0102'), (2, 1, NULL);");
    }
    auto c = cleaner();
    // Only the finished downloads count: they are the ones the clean takes.
    EXPECT_EQ(c.countFirefoxDownloadHistory(), (CountResult{3, 3 * 8 + 1 + 2 + 1}));
    // Both deleted-entry rows: 4 + 3 for "abc" and 4 + 2 for "de"; no other form table exists.
    EXPECT_EQ(c.countFirefoxFormHistory(), (CountResult{2, 4 + 3 + 4 + 2}));
    EXPECT_EQ(c.countFirefoxSignOns(), (CountResult{3, 4 + 14 + 4 + 2 + 4 + 2}));
    // A NULL blob has no bytes.
    EXPECT_EQ(c.countFirefoxSitePrefs(), (CountResult{2, 12 + 2 + 12}));
    // Of the four counts, only the site-prefs count reports its database through showPath.
    EXPECT_EQ(shown, std::vector<std::string>{(profile / "content-prefs.sqlite").string()});

    c.deleteFirefoxDownloadHistory();
    c.deleteFirefoxFormHistory();
    c.deleteFirefoxSignons();
    c.deleteFirefoxSitePrefs();
    // The same cleaner runs all four deletes.
    EXPECT_EQ(refreshes, 4) << "each of these rebuilds the cookie list";
    Database d(profile / "downloads.sqlite");
    EXPECT_EQ(d.count("moz_downloads"), 2) << "the failed and the running download stay";
    EXPECT_EQ(Database(profile / "formhistory.sqlite").count("moz_deleted_formhistory"), 0);
    EXPECT_EQ(Database(profile / "signons.sqlite").count("moz_logins"), 0);
    EXPECT_EQ(Database(profile / "signons.sqlite").count("moz_deleted_logins"), 0);
    EXPECT_EQ(Database(profile / "content-prefs.sqlite").count("prefs"), 0);
}

TEST_F(FirefoxCleanerTest, BadDatabasesCountNothingAndTheRestIsStillCleaned) {
    // Both files are compared byte for byte after the deletes, so neither the counts nor the
    // deletes may write to them.
    testenv::writeFile(profile / "cookies.sqlite", std::string(5000, 'x'));  // not a database
    testenv::writeFile(profile / "downloads.sqlite", "");                     // empty
    {
        // content-prefs lacks the prefs table; signons has moz_logins but no moz_deleted_logins.
        Database p(profile / "content-prefs.sqlite");  // another schema
        p.exec("CREATE TABLE settings (id INTEGER PRIMARY KEY); INSERT INTO settings VALUES (1);");
        Database s(profile / "signons.sqlite");
        s.exec("CREATE TABLE moz_logins (id INTEGER PRIMARY KEY); INSERT INTO moz_logins VALUES (1);");
    }
    // Read before any call so the file's exact bytes can be compared afterwards.
    const auto downloadsBefore = testenv::readFile(profile / "downloads.sqlite");
    testing::internal::CaptureStderr();
    auto c = cleaner();
    EXPECT_EQ(c.countFirefoxCookies(), (CountResult{0, 0}));
    EXPECT_EQ(c.countFirefoxDownloadHistory(), (CountResult{0, 0}));
    EXPECT_EQ(c.countFirefoxSitePrefs(), (CountResult{0, 0}));
    EXPECT_EQ(c.countFirefoxFormHistory(), (CountResult{0, 0}));
    c.deleteFirefoxCookies();
    c.deleteFirefoxDownloadHistory();
    c.deleteFirefoxSitePrefs();
    c.deleteFirefoxSignons();
    const std::string log = testing::internal::GetCapturedStderr();
    // The prefs delete on a database without that table fails and is logged.
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM prefs"));
    // Each of the four deletes still asks for the cookie-list rebuild, even those that found
    // nothing to delete.
    EXPECT_EQ(refreshes, 4);
    EXPECT_EQ(testenv::readFile(profile / "cookies.sqlite"), std::string(5000, 'x'));
    EXPECT_EQ(testenv::readFile(profile / "downloads.sqlite"), downloadsBefore);
    EXPECT_EQ(Database(profile / "signons.sqlite").count("moz_logins"), 0)
        << "the missing moz_deleted_logins does not keep moz_logins from being emptied";
}

TEST_F(FirefoxCleanerTest, SessionsAtTheirSizeEdges) {
    // Each marker counts one tab, and a session file with at least one marker counts at its full
    // size.
    const std::string marker = "{\"url\":\"";
    // A marker across the seam of two pieces read.
    std::string seam(64 * 1024 - 3, ' ');
    // 65536 - 3 spaces put the marker's first three bytes before the 64 KiB mark and the rest
    // after it, so a piece-by-piece reader must join the pieces to find it.
    seam += marker + "https://a.test/\"}";
    const std::string twoTabs = "[" + marker + "a\"}," + marker + "b\"}]";
    std::string binary;
    // 3000 varied bytes, then one whole marker, a NUL and a marker cut one byte short, so exactly
    // one marker is found.
    for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i * 7919 % 256);
    binary += marker + std::string(1, '\0') + marker.substr(0, 7);
    struct Case {
        const char* name;
        std::optional<std::string> session;
        std::optional<std::string> backup;
        CountResult expected;
    };
    // A session file with no marker adds no bytes, but its backup still adds; a backup with no
    // session file beside it adds nothing.
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, {0, 0}},
        {"seven bytes", marker.substr(0, 7), std::nullopt, {0, 0}},
        {"exactly the marker", marker, std::nullopt, {1, 8}},
        {"two tabs", twoTabs, std::nullopt, {2, twoTabs.size()}},
        {"nothing found, a backup", std::string("{}"), std::string(100, 'b'), {0, 100}},
        {"only a backup", std::nullopt, std::string(100, 'b'), {0, 0}},
        {"across the seam", seam, std::nullopt, {1, seam.size()}},
        {"not text", binary, std::string(10, 'b'), {1, binary.size() + 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(profile / "sessionstore.js");
        fs::remove(profile / "sessionstore.bak");
        // Files are written only for the parts a case sets, so an unset session or backup is
        // tested as missing.
        if (c.session) testenv::writeFile(profile / "sessionstore.js", *c.session);
        if (c.backup) testenv::writeFile(profile / "sessionstore.bak", *c.backup);
        EXPECT_EQ(cleaner().countFirefoxSessions(), c.expected);
    }

    // A session file that cannot be read (a folder, a link): logged, count 0,
    // the backup still adds.
    fs::remove(profile / "sessionstore.js");
    // The loop's last case leaves its 10-byte backup in place, which is the 10 in both counts
    // below.
    fs::create_directory(profile / "sessionstore.js");
    testing::internal::CaptureStderr();
    // A folder in place of the session file is logged and counts no tab and no bytes, but the
    // backup beside it still adds.
    EXPECT_EQ(cleaner().countFirefoxSessions(), (CountResult{0, 10}));
    fs::remove(profile / "sessionstore.js");
    testenv::writeFile(testenv::scratch() / "outside.js", marker);
    // The link points outside the profile at a file holding a real marker; the count of no tabs
    // shows that the link is not followed.
    fs::create_symlink(testenv::scratch() / "outside.js", profile / "sessionstore.js");
    EXPECT_EQ(cleaner().countFirefoxSessions(), (CountResult{0, 10}));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Error reading Firefox Sessions file"));

    // The delete hands the link and the backup to deleteFiles, one call each.
    cleaner().deleteFirefoxSessions();
    ASSERT_EQ(deleted.size(), 2u) << "one call per file";
    EXPECT_EQ(deleted[0], std::vector<std::string>{(profile / "sessionstore.js").string()});
    EXPECT_EQ(deleted[1], std::vector<std::string>{(profile / "sessionstore.bak").string()});
    // The outside file still holds its marker, so only the link was removed.
    EXPECT_EQ(testenv::readFile(testenv::scratch() / "outside.js"), marker);
    // Deleting sessions does not ask for a cookie-list rebuild.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(FirefoxCleanerTest, ProfileIsTheFirstEntryEndingExactlyInDefault) {
    const fs::path profiles = profile.parent_path();
    fs::remove_all(profile);
    // Three profiles: one ending in "default-release", x2.default holding two markers and
    // x1.default holding one, so the tab count shows which one was read.
    testenv::writeFile(profiles / "a1.default-release/sessionstore.js", "{\"url\":\"");
    testenv::writeFile(profiles / "x2.default/sessionstore.js", "{\"url\":\"{\"url\":\"");
    testenv::writeFile(profiles / "x1.default/sessionstore.js", "{\"url\":\"");
    // x1.default is chosen over x2.default, and the count of one tab confirms the sessions are
    // read from it.
    EXPECT_EQ(FirefoxCleaner::dataProfile(), profiles / "x1.default");
    EXPECT_EQ(cleaner().countFirefoxSessions().first, 1u);

    // With both .default profiles gone, only the default-release one is left.
    fs::remove_all(profiles / "x1.default");
    fs::remove_all(profiles / "x2.default");
    EXPECT_EQ(FirefoxCleaner::dataProfile(), std::nullopt) << "default-release is not default";
    EXPECT_EQ(cleaner().countFirefoxSessions(), (CountResult{0, 0}));
}

TEST_F(FirefoxCleanerTest, ProfileThatIsASymbolicLinkIsLeftAlone) {
    const fs::path profiles = profile.parent_path();
    fs::remove_all(profile);
    // A folder outside the home holds a session file and a finished download, for profiles reached
    // only through links.
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    testenv::writeFile(elsewhere / "sessionstore.js", "{\"url\":\"");
    {
        Database d(elsewhere / "downloads.sqlite");
        d.exec("CREATE TABLE moz_downloads (id INTEGER PRIMARY KEY, state INTEGER); INSERT INTO moz_downloads"
               " (state) VALUES (1);");
    }
    // The data and cache profiles named a.default are both links to that folder; the fixture's own
    // profiles are removed, so these are the only ones.
    fs::create_symlink(elsewhere, profiles / "a.default");
    fs::create_symlink(elsewhere, cacheProfile.parent_path() / "a.default");
    fs::remove_all(cacheProfile);
    testing::internal::CaptureStderr();
    auto c = cleaner();
    EXPECT_EQ(c.countFirefoxSessions(), (CountResult{0, 0}));
    EXPECT_EQ(c.countFirefoxDownloadHistory(), (CountResult{0, 0}));
    EXPECT_EQ(c.countFirefoxAppCaches(), (CountResult{0, 0}));
    c.deleteFirefoxSessions();
    c.deleteFirefoxDownloadHistory();
    c.deleteFirefoxAppCaches();
    c.deleteFirefoxInternetHistory();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("is a symbolic link"));
    // Every count was zero, and no path reached deleteFiles; the session file and the download row
    // behind the link must still be there.
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(fs::exists(elsewhere / "sessionstore.js"));
    EXPECT_EQ(Database(elsewhere / "downloads.sqlite").count("moz_downloads"), 1);
}

// A cache file counts no more than it holds on disk.
TEST_F(FirefoxCleanerTest, ACacheFileCountsNoMoreThanItHoldsOnDisk) {
    // Each size case is written twice: once under Cache for the internet caches, and once at the
    // top of the cache profile for the app caches.
    for (const testenv::SizeCase& c : testenv::sizeCases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cacheProfile);
        // makeSizeCase returns false where the file system stores no hole, and the whole test is
        // then skipped.
        if (!testenv::makeSizeCase(cacheProfile / "Cache/a", c) || !testenv::makeSizeCase(cacheProfile / "e", c))
            GTEST_SKIP() << "this file system keeps no hole";
        // One file each, counted at c.counted bytes in both counts.
        EXPECT_EQ(cleaner().countFirefoxInternetCaches(), (CountResult{1, c.counted}));
        EXPECT_EQ(cleaner().countFirefoxAppCaches(), (CountResult{1, c.counted}));
    }
}

TEST_F(FirefoxCleanerTest, CachesSplitAtTheTopLevelCacheFolder) {
    testenv::writeFile(cacheProfile / "Cache/a", std::string(10, 'a'));
    testenv::writeFile(cacheProfile / "Cache/sub/b", std::string(20, 'b'));
    testenv::writeFile(cacheProfile / "startupCache/c", std::string(30, 'c'));
    testenv::writeFile(cacheProfile / "deeper/Cache/d", std::string(40, 'd'));
    testenv::writeFile(cacheProfile / "e", std::string(50, 'e'));
    // The bytes a folder's own entry takes, read with lstat; walked folders add these to the count
    // beside their files.
    auto folderSize = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return static_cast<std::uint64_t>(st.st_size);
    };
    // Internet caches count a (10), sub/b (20) and the folder sub itself, three items; the
    // top-level Cache folder is not counted as an item.
    const std::uint64_t sub = folderSize(cacheProfile / "Cache/sub");
    EXPECT_EQ(cleaner().countFirefoxInternetCaches(), (CountResult{3, 10 + 20 + sub}));
    // App caches walk everything else in the cache profile: c (30), deeper/Cache/d (40) and e
    // (50), plus the folders startupCache, deeper and deeper/Cache, for six items.
    const std::uint64_t folders = folderSize(cacheProfile / "startupCache") + folderSize(cacheProfile / "deeper") +
                                  folderSize(cacheProfile / "deeper/Cache");
    // A deeper folder named Cache is walked.
    EXPECT_EQ(cleaner().countFirefoxAppCaches(), (CountResult{6, 30 + 40 + 50 + folders}));
    // Shown paths are relative to the folder walked: the cache profile for app caches, the Cache
    // folder for internet caches.
    EXPECT_THAT(shown, testing::Contains("deeper/Cache/d"));
    EXPECT_THAT(shown, testing::Contains("sub/b"));

    // The app-cache delete hands over the top-level entries other than Cache in one call, in name
    // order, rather than each file.
    cleaner().deleteFirefoxAppCaches();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0], (std::vector<std::string>{(cacheProfile / "deeper").string(), (cacheProfile / "e").string(),
                                                    (cacheProfile / "startupCache").string()}));
    // Only the Cache folder left: nothing to count, an empty list handed over.
    EXPECT_EQ(cleaner().countFirefoxAppCaches(), (CountResult{0, 0}));
    // Even with nothing to delete, deleteFiles is still called, with an empty list.
    cleaner().deleteFirefoxAppCaches();
    EXPECT_EQ(deleted.back(), std::vector<std::string>{});
    // The internet-cache delete hands over the Cache folder itself, and the cache profile stays.
    cleaner().deleteFirefoxInternetCaches();
    EXPECT_EQ(deleted.back(), std::vector<std::string>{(cacheProfile / "Cache").string()});
    EXPECT_TRUE(fs::exists(cacheProfile));
}

TEST_F(FirefoxCleanerTest, WithoutProfilesEveryCountIsZeroAndCookieDeletesStillRefresh) {
    // Both Firefox folders go, so no data or cache profile can be found.
    fs::remove_all(testenv::home() / "Library/Application Support/Firefox");
    fs::remove_all(testenv::home() / "Library/Caches/Firefox");
    auto c = cleaner();
    // Member pointers run every count through one loop on the same cleaner; all nine must give
    // zero.
    for (auto count : {&FirefoxCleaner::countFirefoxInternetHistory, &FirefoxCleaner::countFirefoxInternetCaches,
                       &FirefoxCleaner::countFirefoxCookies, &FirefoxCleaner::countFirefoxDownloadHistory,
                       &FirefoxCleaner::countFirefoxFormHistory, &FirefoxCleaner::countFirefoxSignOns,
                       &FirefoxCleaner::countFirefoxSessions, &FirefoxCleaner::countFirefoxSitePrefs,
                       &FirefoxCleaner::countFirefoxAppCaches})
        EXPECT_EQ((c.*count)(), (CountResult{0, 0}));
    // Each delete runs once with nothing there, and none may reach deleteFiles.
    for (auto clean : {&FirefoxCleaner::deleteFirefoxInternetHistory, &FirefoxCleaner::deleteFirefoxInternetCaches,
                       &FirefoxCleaner::deleteFirefoxCookies, &FirefoxCleaner::deleteFirefoxDownloadHistory,
                       &FirefoxCleaner::deleteFirefoxFormHistory, &FirefoxCleaner::deleteFirefoxSignons,
                       &FirefoxCleaner::deleteFirefoxSessions, &FirefoxCleaner::deleteFirefoxSitePrefs,
                       &FirefoxCleaner::deleteFirefoxAppCaches})
        (c.*clean)();
    // Five of the nine deletes ask for a cookie-list rebuild even without a profile.
    EXPECT_EQ(refreshes, 5);
    EXPECT_TRUE(deleted.empty());
}

}  // namespace
