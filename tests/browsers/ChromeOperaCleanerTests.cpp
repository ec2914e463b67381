/*
 * Exercises the Chrome and Opera cleaners on real SQLite databases and folders made under the test
 * home. The shared fixture gives both cleaners callbacks that record what was deleted, shown and
 * refreshed and which domains are kept. The two delete callbacks also remove the paths, so later
 * counts see the result. Each test builds small tables, counts, deletes, then checks the tables,
 * the recorded calls and messages captured from standard error. Further cases hold databases
 * locked on a faked clock, put symbolic or hard links in place, or leave stores present but
 * unreadable.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ChromeCleaner.h"
#include "Clock.h"
#include "OperaCleaner.h"
#include "SQLite.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "UnreadWatch.h"

namespace fs = std::filesystem;
using browsers::ChromeCleaner;
using browsers::CountResult;
using browsers::OperaCleaner;
using testenv::Database;
using testing::HasSubstr;
using testing::Not;

namespace {

// Tables of one INTEGER id and one TEXT value "xy": each row weighs 6 bytes.
constexpr std::uint64_t kRow = 6;

// Every table gets `rows` rows, so a count of n rows is expected to weigh n * kRow bytes.
void makeTables(const fs::path& file, const std::vector<std::string>& tables, int rows) {
    Database d(file);
    for (const std::string& table : tables) {
        d.exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v TEXT);");
        for (int i = 0; i < rows; ++i) d.exec("INSERT INTO " + table + " (v) VALUES ('xy');");
    }
}

// creation_utc is the integer primary key and is assigned in insertion order, which cookieHosts
// sorts by. Hosts are bound as parameters, so a host holding quotes or SQL is stored as plain
// text.
void makeCookies(const fs::path& file, const std::vector<std::string>& hosts) {
    Database d(file);
    d.exec("CREATE TABLE cookies (creation_utc INTEGER PRIMARY KEY, host_key TEXT, name TEXT);");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(d.db, "INSERT INTO cookies (host_key, name) VALUES (?, 'n');", -1, &insert, nullptr),
              SQLITE_OK);
    for (const std::string& host : hosts) {
        sqlite3_bind_text(insert, 1, host.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

std::vector<std::string> cookieHosts(const fs::path& file) {
    Database d(file);
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(d.db, "SELECT host_key FROM cookies ORDER BY creation_utc", -1, &stmt, nullptr),
              SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

std::uint64_t entrySize(const fs::path& p) {
    struct stat st {};
    // lstat gives the size of the entry itself, so a folder's own size can be added to the
    // expected totals, and a link is never followed.
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return static_cast<std::uint64_t>(st.st_size);
}

// Both cleaners see the same services; the tests look at what they asked.
class BrowserCleanerTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::home() / "Library/Caches");
        // Each delete call is recorded as one batch and then actually carried out, so later counts
        // and folder checks see the removal.
        services.deleteFiles = [this](const std::vector<std::string>& paths) {
            deleted.push_back(paths);
            for (const auto& p : paths) fs::remove_all(p);
        };
        services.simpleDeleteFiles = [this](const std::vector<std::string>& paths) {
            simplyDeleted.push_back(paths);
            for (const auto& p : paths) fs::remove_all(p);
        };
        // Kept domains are compared exactly against the set the test fills in.
        services.allowedListContains = [this](const std::string& domain) { return keep.count(domain) > 0; };
        services.refreshCookiesList = [this] { ++refreshes; };
        services.showPath = [this](const std::string& p) { shown.push_back(p); };
    }

    browsers::SQLite sqlite;
    browsers::CleanerNeeds services;
    std::vector<std::vector<std::string>> deleted;
    std::vector<std::vector<std::string>> simplyDeleted;
    std::set<std::string> keep;
    int refreshes = 0;
    std::vector<std::string> shown;
};

// ---- Google Chrome

class ChromeCleanerTest : public BrowserCleanerTest {
protected:
    void SetUp() override {
        BrowserCleanerTest::SetUp();
        // Made in SetUp so every Chrome test starts with an existing profile folder.
        profile = ChromeCleaner::profileFolder();
        fs::create_directories(profile);
    }
    // A new cleaner per call, all sharing the fixture's SQLite object and services.
    ChromeCleaner cleaner() { return ChromeCleaner(sqlite, services); }
    fs::path profile;
};

TEST_F(ChromeCleanerTest, DatabasesAreCountedAndEmptiedTableByTable) {
    makeTables(profile / "Archived History", ChromeCleaner::archivedHistoryTables(), 1);
    // A History without downloads_url_chains: the other seven still count.
    std::vector<std::string> history = ChromeCleaner::historyTables();
    // The table is removed from the list, so the History database is made without it.
    history.erase(std::find(history.begin(), history.end(), "downloads_url_chains"));
    makeTables(profile / "History", history, 2);
    makeTables(profile / "History Index 2013-04", ChromeCleaner::historyIndexTables(), 1);
    makeTables(profile / "History Index 2013-05", ChromeCleaner::historyIndexTables(), 3);
    // Named like an index, but no database.
    testenv::writeFile(profile / "History Index 2013-06-journal", std::string(600, 'j'));
    makeTables(profile / "Web Data", {"autofill", "credit_cards", "keywords", "web_apps"}, 1);
    makeTables(profile / "Login Data", {"logins"}, 2);
    makeTables(profile / "Favicons", {"favicon_bitmaps", "favicons", "icon_mapping"}, 1);
    makeTables(profile / "Top Sites", {"thumbnails"}, 4);

    testing::internal::CaptureStderr();
    auto c = cleaner();
    // Archived History has 4 tables of 1 row (4), History 7 tables of 2 rows (14), and the two
    // index databases 4 tables of 1 and 3 rows (4 and 12). The journal file adds nothing.
    EXPECT_EQ(c.countChromeHistory(), (CountResult{4 + 14 + 4 + 12, (4 + 14 + 4 + 12) * kRow}));
    EXPECT_EQ(c.countChromeSavedFormInformation(), (CountResult{4, 4 * kRow}));
    EXPECT_EQ(c.countChromeSavedPasswords(), (CountResult{2, 2 * kRow}));
    EXPECT_EQ(c.countChromeSiteIcons(), (CountResult{3, 3 * kRow}));
    EXPECT_EQ(c.countChromeTopSites(), (CountResult{4, 4 * kRow}));
    // Five counts show a single path, the Chrome folder.
    EXPECT_EQ(shown, std::vector<std::string>{ChromeCleaner::chromeFolder().string()});

    c.deleteChromeHistory();
    c.deleteChromeSavedFormInformation();
    c.deleteChromeSavedPasswords();
    c.deleteChromeSiteIcons();
    c.deleteChromeTopSites();
    const std::string log = testing::internal::GetCapturedStderr();
    // Every counted table is empty now.
    EXPECT_EQ(c.countChromeHistory(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeSavedFormInformation(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeSavedPasswords(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeSiteIcons(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeTopSites(), (CountResult{0, 0}));
    // The History batch ends with a table that is there: nothing to report;
    // the Web Data batch ends with one this Chrome lacks.
    EXPECT_THAT(log, Not(HasSubstr("SQLite failed query: DELETE FROM segment_usage;")));
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM web_intents_defaults; errorCode: "));
    // The file whose name looks like an index, but is no database, keeps its 600 bytes.
    EXPECT_EQ(testenv::readFile(profile / "History Index 2013-06-journal"), std::string(600, 'j'));
}

TEST_F(ChromeCleanerTest, CookiesKeepListedHostsCaseSensitively) {
    // The last hosts are a string that looks like SQL and a dotted listed domain, stored as plain
    // rows.
    makeCookies(profile / "Cookies", {".a.com", "..a.com", "A.com", "b.com", ".b.com", "x';DELETE FROM cookies;--",
                                      ".dot.com"});
    keep = {"a.com", ".dot.com"};
    // The count covers all seven rows whatever the allowed list says.
    EXPECT_EQ(cleaner().countChromeCookies().first, 7u);
    EXPECT_EQ(shown, std::vector<std::string>{ChromeCleaner::googleFolder().string()});
    cleaner().deleteChromeCookies();
    // Only ".a.com" and "..a.com" survive. "A.com" differs in case from the listed "a.com" and is
    // deleted, as is ".dot.com" although it is listed verbatim.
    EXPECT_EQ(cookieHosts(profile / "Cookies"), (std::vector<std::string>{".a.com", "..a.com"}));
    // One refresh for one cookie delete.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(ChromeCleanerTest, SessionStorageAndCacheFolder) {
    const fs::path storage = profile / "Session Storage";
    testenv::writeFile(storage / "LOCK", "");
    testenv::writeFile(storage / "000003.log", std::string(300, 'l'));
    testenv::writeFile(storage / "x/LOCK", std::string(7, 'k'));
    const fs::path cache = ChromeCleaner::cacheFolder();
    testenv::writeFile(cache / "Cache/data_1", std::string(100, 'd'));
    testenv::writeFile(cache / "index", std::string(50, 'i'));

    // Sizes are the file contents plus the on-disk sizes of the folders "x" and "Cache". The empty
    // top-level LOCK adds nothing.
    const std::uint64_t expectedSize = 300 + entrySize(storage / "x") + 7 + entrySize(cache / "Cache") + 100 + 50;
    // Three storage entries (000003.log, x and x/LOCK, but not the top-level LOCK) and three cache
    // entries (Cache, Cache/data_1 and index).
    EXPECT_EQ(cleaner().countChromeCaches(), (CountResult{3 + 3, expectedSize}));
    // The count shows the storage entries as paths relative to Session Storage.
    EXPECT_THAT(shown, testing::UnorderedElementsAre("000003.log", "x", "x/LOCK"));

    shown.clear();
    cleaner().deleteChromeCaches();
    EXPECT_EQ(shown, std::vector<std::string>{ChromeCleaner::chromeFolder().string()});
    // The top-level LOCK goes through the simple delete on its own, apart from the other storage
    // entries.
    EXPECT_EQ(simplyDeleted, (std::vector<std::vector<std::string>>{{(storage / "LOCK").string()}}));
    ASSERT_EQ(deleted.size(), 2u);
    // Deletion takes the top-level entries of each folder in one batch per folder; "x" goes whole
    // with its LOCK inside.
    EXPECT_EQ(deleted[0], (std::vector<std::string>{(storage / "000003.log").string(), (storage / "x").string()}));
    EXPECT_EQ(deleted[1], (std::vector<std::string>{(cache / "Cache").string(), (cache / "index").string()}));
    // Both folders themselves remain, now empty.
    EXPECT_TRUE(fs::is_directory(storage));
    EXPECT_TRUE(fs::is_directory(cache));
}

TEST_F(ChromeCleanerTest, SingleFiles) {
    testenv::writeFile(profile / "Current Session", std::string(2048, 's'));
    testenv::writeFile(profile / "Last Tabs", std::string(10, 't'));
    auto c = cleaner();
    EXPECT_EQ(c.countChromeCurrentSession(), (CountResult{1, 2048}));
    // The missing Current Tabs and Last Session count zero.
    EXPECT_EQ(c.countChromeCurrentTabs(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeLastSession(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeLastTabs(), (CountResult{1, 10}));
    c.deleteChromeCurrentSession();
    c.deleteChromeCurrentTabs();
    c.deleteChromeLastSession();
    c.deleteChromeLastTabs();
    // Deletes of files that are missing make no call at all, so only two single-path batches are
    // recorded.
    EXPECT_EQ(deleted, (std::vector<std::vector<std::string>>{{(profile / "Current Session").string()},
                                                              {(profile / "Last Tabs").string()}}));
}

TEST_F(ChromeCleanerTest, WithoutTheProfileOnlyTheCacheFolderCounts) {
    makeCookies(profile / "Cookies", {"a.com"});
    testenv::writeFile(profile / "Current Session", "s");
    testenv::writeFile(ChromeCleaner::cacheFolder() / "index", std::string(50, 'i'));
    // Another profile only: Default is missing.
    fs::rename(profile, ChromeCleaner::chromeFolder() / "Profile 1");
    auto c = cleaner();
    EXPECT_EQ(c.countChromeHistory(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeCookies(), (CountResult{0, 0}));
    EXPECT_EQ(c.countChromeCurrentSession(), (CountResult{0, 0}));
    // The cache folder lies outside the profile, so its 50-byte index still counts.
    EXPECT_EQ(c.countChromeCaches(), (CountResult{1, 50}));
    EXPECT_EQ(shown.size(), 2u) << "the history and cookie counts still show their path";
    c.deleteChromeCookies();
    c.deleteChromeCurrentSession();
    c.deleteChromeCaches();
    // The cookie delete refreshes the list even though there was no database to clean.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(deleted, (std::vector<std::vector<std::string>>{{(ChromeCleaner::cacheFolder() / "index").string()}}));

    // A Default that is a symbolic link to the other profile is left alone.
    fs::create_directory_symlink(ChromeCleaner::chromeFolder() / "Profile 1", profile);
    deleted.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.countChromeCookies(), (CountResult{0, 0}));
    c.deleteChromeCookies();
    c.deleteChromeCurrentSession();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("is a symbolic link"));
    // Through the link nothing is deleted and the cookie row in Profile 1 survives.
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(cookieHosts(ChromeCleaner::chromeFolder() / "Profile 1/Cookies"), std::vector<std::string>{"a.com"});
}

TEST_F(ChromeCleanerTest, LockedDatabaseIsReportedAndTheOtherLeavesStillClean) {
    makeTables(profile / "Login Data", {"logins"}, 2);
    makeTables(profile / "Top Sites", {"thumbnails"}, 2);
    Database holder(profile / "Login Data");
    // BEGIN IMMEDIATE takes the write lock and holds it open with an uncommitted row, so the
    // cleaner's DELETE cannot run.
    holder.exec("BEGIN IMMEDIATE; INSERT INTO logins (v) VALUES ('zz');");
    testing::internal::CaptureStderr();
    cleaner().deleteChromeSavedPasswords();
    cleaner().deleteChromeTopSites();
    const std::string log = testing::internal::GetCapturedStderr();
    holder.exec("ROLLBACK;");
    // The failure is logged with the table's statement.
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM logins; errorCode: SQL Statement failed to execute."));
    // After the rollback the original two rows are untouched.
    EXPECT_EQ(holder.count("logins"), 2);
    // The locked Login Data does not stop the next leaf: Top Sites is emptied.
    EXPECT_EQ(Database(profile / "Top Sites").count("thumbnails"), 0);
}

// A Chrome that holds its profile's databases locked (running, mid-write):
// each leaf gives up after one short wait in all, not one per statement.
TEST_F(ChromeCleanerTest, ALockedProfileCostsEachLeafOneShortWait) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> databases = {
        {"Archived History", ChromeCleaner::archivedHistoryTables()},
        {"History", ChromeCleaner::historyTables()},
        {"History Index 2013-04", ChromeCleaner::historyIndexTables()},
        {"Top Sites", {"thumbnails"}},
    };
    std::vector<std::unique_ptr<Database>> holders;
    for (const auto& [name, tables] : databases) {
        makeTables(profile / name, tables, 1);
        holders.push_back(std::make_unique<Database>(profile / name));
        // Each holder keeps a write transaction open with an uncommitted delete on the database's
        // first table.
        holders.back()->exec("BEGIN IMMEDIATE; DELETE FROM " + tables.front() + ";");
    }
    // The waits run on the faked clock: no real seconds pass.
    platform::Clock::advance(0);
    auto c = cleaner();
    // The duration is read on the program's clock, which the waits advance instead of real time.
    const auto programSecondsOf = [](const std::function<void()>& leaf) {
        const double start = platform::Clock::monotonicSeconds();
        leaf();
        return platform::Clock::monotonicSeconds() - start;
    };
    testing::internal::CaptureStderr();
    const double history = programSecondsOf([&] { c.deleteChromeHistory(); });
    const double topSites = programSecondsOf([&] { c.deleteChromeTopSites(); });
    testing::internal::GetCapturedStderr();
    // Dozens of statements in the History leaf; today's budget is a few
    // seconds for all of them, and the next leaf has its own.
    EXPECT_GE(history, 2.5);
    EXPECT_LE(history, 3.5);
    EXPECT_GE(topSites, 2.5);
    EXPECT_LE(topSites, 3.5);
    for (auto& holder : holders) holder->exec("ROLLBACK;");
    // The cleaner deleted nothing under the lock; the holder's own delete was rolled back, leaving
    // the row.
    EXPECT_EQ(Database(profile / "History").count("urls"), 1);

    // Unlocked, the same leaf empties its tables without waiting.
    EXPECT_EQ(programSecondsOf([&] { c.deleteChromeHistory(); }), 0.0);
    EXPECT_EQ(Database(profile / "History").count("urls"), 0);
}

// A database file with a second name: deleting its rows would delete the
// other name's rows too, so it is neither read nor cleaned.
// A store that is there but cannot be read counts nothing, and its count
// tells why; a missing store is no store and tells nothing.
TEST_F(ChromeCleanerTest, ADatabaseThatCannotBeReadTellsWhy) {
    const fs::path cookies = profile / "Cookies";
    const fs::path elsewhere = testenv::home() / "elsewhere.db";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::uint64_t count;
        const char* why;
    };
    // Each case makes the Cookies path in one way, with the row count and reason expected from
    // counting it.
    const std::vector<Case> cases = {
        {"readable", [&] { makeCookies(cookies, {"a.com"}); }, 1, ""},
        {"missing", [] {}, 0, ""},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(cookies.c_str(), 0600), 0); }, 0, "it is not a regular file"},
        {"a folder", [&] { fs::create_directory(cookies); }, 0, "it is not a regular file"},
        {"a link", [&] { makeCookies(elsewhere, {"a.com"}); fs::create_symlink(elsewhere, cookies); }, 0,
         "it is a symbolic link"},
        {"not a database", [&] { testenv::writeFile(cookies, std::string(4096, 'x')); }, 0, "it is not a database"},
        {"a FIFO at its log", [&] {
             makeCookies(cookies, {"a.com"});
             ASSERT_EQ(::mkfifo((cookies.string() + "-wal").c_str(), 0600), 0);
         }, 0, "its -wal file is not a regular file"},
        {"unreadable", [&] {
             makeCookies(cookies, {"a.com"});
             fs::permissions(cookies, fs::perms::none);
         }, 0, ::geteuid() == 0 ? "" : "permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        testing::internal::CaptureStderr();
        // The watch gathers the reason the count gives for a store it could not read.
        const browsers::UnreadWatch watch;
        const CountResult found = cleaner().countChromeCookies();
        testing::internal::GetCapturedStderr();
        // The unreadable case is only checked when not running as root, where permission bits
        // actually apply.
        if (::geteuid() != 0 || std::string(c.name) != "unreadable") {
            EXPECT_EQ(found.first, c.count);
            EXPECT_EQ(watch.why(), c.why);
        }
        // The path, its log file and the link target are removed after each case, so the next one
        // starts from nothing.
        fs::remove_all(cookies);
        fs::remove(cookies.string() + "-wal");
        fs::remove(elsewhere);
    }
}

TEST_F(ChromeCleanerTest, ADatabaseWithAnotherHardLinkIsLeftAlone) {
    makeTables(profile / "Login Data", {"logins"}, 2);
    makeTables(profile / "Top Sites", {"thumbnails"}, 2);
    const fs::path elsewhere = testenv::scratch() / "another program" / "passwords.db";
    fs::create_directories(elsewhere.parent_path());
    // A second name for the same file gives Login Data a link count of 2.
    fs::create_hard_link(profile / "Login Data", elsewhere);

    testing::internal::CaptureStderr();
    auto c = cleaner();
    // The store is not read, so it counts nothing.
    EXPECT_EQ(c.countChromeSavedPasswords(), (CountResult{0, 0}));
    c.deleteChromeSavedPasswords();
    c.deleteChromeTopSites();
    const std::string log = testing::internal::GetCapturedStderr();
    // The message names the file and its link count.
    EXPECT_THAT(log, HasSubstr("left " + (profile / "Login Data").string() + " alone: the file has 2 hard links"));
    // The rows are still there under the other name.
    EXPECT_EQ(Database(elsewhere).count("logins"), 2);
    // The other databases are cleaned as ever.
    EXPECT_EQ(Database(profile / "Top Sites").count("thumbnails"), 0);
}

// ---- Opera

class OperaCleanerTest : public BrowserCleanerTest {
protected:
    void SetUp() override {
        BrowserCleanerTest::SetUp();
        // Made in SetUp so each Opera test starts with an existing Opera folder.
        folder = OperaCleaner::operaFolder();
        fs::create_directories(folder);
    }
    OperaCleaner cleaner() { return OperaCleaner(sqlite, services); }
    fs::path folder;
};

TEST_F(OperaCleanerTest, SessionsCountWindowsAndTheBackup) {
    struct Case {
        const char* name;
        std::vector<std::string> tables;  // of session.db; empty: no database
        bool backup;
        CountResult expected;
    };
    // With both tables, the count is two while the bytes cover both tables and the 4096-byte
    // backup. Without window_attrs the database adds nothing and only the backup counts.
    const Case cases[] = {
        {"both tables and a backup", {"windows", "window_attrs"}, true, {2, 2 * kRow + 2 * kRow + 4096}},
        {"only the backup", {}, true, {0, 4096}},
        {"neither", {}, false, {0, 0}},
        {"window_attrs missing", {"windows"}, true, {0, 4096}},
        {"window_attrs missing, no backup", {"windows"}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed before each case, so no case sees another's database or backup.
        fs::remove(folder / "session.db");
        fs::remove(folder / "session.dbak");
        if (!c.tables.empty()) makeTables(folder / "session.db", c.tables, 2);
        if (c.backup) testenv::writeFile(folder / "session.dbak", std::string(4096, 'b'));
        testing::internal::CaptureStderr();
        EXPECT_EQ(cleaner().countOperaSessions(), c.expected);
        testing::internal::GetCapturedStderr();
    }

    fs::remove(folder / "session.db");
    makeTables(folder / "session.db", {"windows", "window_attrs"}, 5);
    testenv::writeFile(folder / "session.dbak", std::string(4096, 'b'));
    // The tables are emptied in place, and the backup file goes through the recorded delete.
    cleaner().deleteOperaSessions();
    EXPECT_EQ(Database(folder / "session.db").count("windows"), 0);
    EXPECT_EQ(Database(folder / "session.db").count("window_attrs"), 0);
    EXPECT_EQ(deleted, (std::vector<std::vector<std::string>>{{(folder / "session.dbak").string()}}));
}

TEST_F(OperaCleanerTest, HistoryOfBothDatabasesAndOneByOneDeletes) {
    // History lacks urls: its delete is reported, the next one still runs.
    makeTables(folder / "History", {"visits", "keyword_search_terms", "segments", "downloads", "downloads_url_chains"}, 2);
    makeTables(folder / "Archived History", {"urls", "keyword_search_terms", "visits"}, 1);
    auto c = cleaner();
    // The History tables hold 2 rows each and Archived History 1 row each; the expected total is 6
    // rows.
    EXPECT_EQ(c.countOperaInternetHistory(), (CountResult{4 + 2, 6 * kRow}));
    EXPECT_EQ(c.countOperaDownloadHistory(), (CountResult{2, 2 * kRow}));
    testing::internal::CaptureStderr();
    c.deleteOperaInternetHistory();
    c.deleteOperaDownloadHistory();
    const std::string log = testing::internal::GetCapturedStderr();
    // Each delete in the batch runs on its own: a missing table is logged and the following ones
    // still run.
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM urls; errorCode: SQL Statement failed to execute."));
    // visits exists, so its delete succeeds and is not logged.
    EXPECT_THAT(log, Not(HasSubstr("SQLite failed query: DELETE FROM visits;")));
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM visit_source; errorCode: "));
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM segment_usage; errorCode: "));
    EXPECT_EQ(Database(folder / "History").count("visits"), 0);
    EXPECT_EQ(Database(folder / "History").count("segments"), 0);
    EXPECT_EQ(Database(folder / "History").count("downloads_url_chains"), 0);
    EXPECT_EQ(Database(folder / "Archived History").count("urls"), 0);
    // History deletes do not refresh the cookie list.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(OperaCleanerTest, BatchLeavesRefreshTheCookieListInEveryCase) {
    // Web Data has only autofill, so the form count reads that table alone.
    makeTables(folder / "Web Data", {"autofill"}, 3);  // only autofill can be read
    makeTables(folder / "Login Data", {"logins"}, 1);
    makeTables(folder / "stash.db", {"stash", "snapshots", "task_queue"}, 1);
    makeTables(folder / "thumbnails.db", {"thumbnails"}, 2);
    testing::internal::CaptureStderr();
    auto c = cleaner();
    EXPECT_EQ(c.countOperaFormHistory(), (CountResult{3, 3 * kRow}));
    EXPECT_EQ(c.countOperaSignOns(), (CountResult{1, kRow}));
    // Two of stash.db's three tables count, 2 rows in all.
    EXPECT_EQ(c.countOperaStash(), (CountResult{2, 2 * kRow}));
    EXPECT_EQ(c.countOperaThumbs(), (CountResult{2, 2 * kRow}));
    c.deleteOperaFormHistory();
    c.deleteOperaSignons();
    c.deleteOperaStash();
    c.deleteOperaThumbs();
    testing::internal::GetCapturedStderr();
    // Each of the four deletes refreshes once.
    EXPECT_EQ(refreshes, 4);
    EXPECT_EQ(Database(folder / "Web Data").count("autofill"), 0);
    EXPECT_EQ(Database(folder / "Login Data").count("logins"), 0);
    EXPECT_EQ(Database(folder / "stash.db").count("snapshots"), 0);
    EXPECT_EQ(Database(folder / "stash.db").count("task_queue"), 0);
    EXPECT_EQ(Database(folder / "thumbnails.db").count("thumbnails"), 0);

    // Without the Opera folder the refreshes still run.
    fs::remove_all(folder);
    c.deleteOperaFormHistory();
    c.deleteOperaSignons();
    c.deleteOperaStash();
    c.deleteOperaThumbs();
    c.deleteOperaCookies();
    // Five more deletes each refresh once without any folder, taking the total from 4 to 9.
    EXPECT_EQ(refreshes, 9);
}

TEST_F(OperaCleanerTest, CookiesAndCaches) {
    makeCookies(folder / "Cookies", {".a.com", "..a.com", "A.com", ".dot.com"});
    // The allowed list is the same as in the Chrome cookie test, and gives the same result.
    keep = {"a.com", ".dot.com"};
    EXPECT_EQ(cleaner().countOperaCookies().first, 4u);
    cleaner().deleteOperaCookies();
    EXPECT_EQ(cookieHosts(folder / "Cookies"), (std::vector<std::string>{".a.com", "..a.com"}));
    EXPECT_EQ(refreshes, 1);

    testenv::writeFile(folder / "GPUCache/data_0", std::string(40, 'g'));
    testenv::writeFile(folder / "GPUCache/sub/data_1", std::string(60, 'g'));
    const fs::path cache = OperaCleaner::cacheFolder();
    testenv::writeFile(cache / "f_000001", std::string(70, 'c'));
    auto c = cleaner();
    // Three entries: data_0, sub and sub/data_1. The bytes are 40 + 60 plus the size of the sub
    // folder itself.
    EXPECT_EQ(c.countOperaAppCaches(), (CountResult{3, 40 + 60 + entrySize(folder / "GPUCache/sub")}));
    EXPECT_EQ(shown, std::vector<std::string>{(folder / "GPUCache").string()});
    EXPECT_EQ(c.countOperaInternetCaches(), (CountResult{1, 70}));
    c.deleteOperaAppCaches();
    c.deleteOperaInternetCaches();
    // App caches are deleted as the top-level entries of GPUCache; the internet cache goes as one
    // whole folder.
    EXPECT_EQ(deleted, (std::vector<std::vector<std::string>>{
                           {(folder / "GPUCache/data_0").string(), (folder / "GPUCache/sub").string()},
                           {cache.string()}}));
    // GPUCache itself stays.
    EXPECT_TRUE(fs::is_directory(folder / "GPUCache"));

    // Without the Opera folder only the cache folder still counts.
    fs::remove_all(folder);
    testenv::writeFile(cache / "f_000002", std::string(5, 'c'));
    // With the Opera folder gone, the app caches and history count nothing, while the cache folder
    // elsewhere still counts its 5-byte file.
    EXPECT_EQ(c.countOperaAppCaches(), (CountResult{0, 0}));
    EXPECT_EQ(c.countOperaInternetHistory(), (CountResult{0, 0}));
    EXPECT_EQ(c.countOperaInternetCaches(), (CountResult{1, 5}));
}

TEST_F(OperaCleanerTest, AnOperaFolderThatIsASymbolicLinkIsLeftAlone) {
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    makeTables(elsewhere / "Login Data", {"logins"}, 1);
    testenv::writeFile(elsewhere / "GPUCache/data_0", "g");
    testenv::writeFile(elsewhere / "session.dbak", "b");
    fs::remove_all(folder);
    // The Opera folder now exists only as a link to a folder full of data.
    fs::create_directory_symlink(elsewhere, folder);
    testing::internal::CaptureStderr();
    auto c = cleaner();
    EXPECT_EQ(c.countOperaSignOns(), (CountResult{0, 0}));
    EXPECT_EQ(c.countOperaAppCaches(), (CountResult{0, 0}));
    c.deleteOperaSignons();
    c.deleteOperaAppCaches();
    c.deleteOperaSessions();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("is a symbolic link"));
    // No count reads through the link and no delete is recorded; the data behind it survives.
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(Database(elsewhere / "Login Data").count("logins"), 1);
    EXPECT_TRUE(fs::exists(elsewhere / "GPUCache/data_0"));
}

}  // namespace
