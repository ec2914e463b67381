/*
 * Tests SafariCleaner's counting and cleaning of history, download history, caches and cookies
 * inside a test home directory. The fixture creates the Library folders and wires the cleaner's
 * Needs callbacks to record each delete batch, answer keep-list lookups, count cookie-list
 * refreshes and collect shown paths. It also builds History.db, the old plist history and binary
 * cookie files on demand. Every check compares a CountResult of item count and bytes, then the
 * recorded callbacks and what is left on disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>


#include "BinaryCookies.h"
#include "PlistValue.h"
#include "SQLite.h"
#include "Clock.h"
#include "SafariCleaner.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using browsers::BinaryCookie;
using browsers::CountResult;
using browsers::SafariCleaner;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The metadata value column has no type, so it accepts both the integer version and the text sync
// value inserted below.
const char* const kHistorySchema =
    "CREATE TABLE history_items (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL UNIQUE,"
    " domain_expansion TEXT NULL, visit_count INTEGER NOT NULL);"
    "CREATE TABLE history_visits (id INTEGER PRIMARY KEY AUTOINCREMENT, history_item INTEGER NOT NULL"
    " REFERENCES history_items(id), visit_time REAL NOT NULL, title TEXT NULL);"
    "CREATE TABLE history_tombstones (id INTEGER PRIMARY KEY AUTOINCREMENT, start_time REAL NOT NULL,"
    " end_time REAL NOT NULL, url TEXT);"
    "CREATE TABLE metadata (key TEXT NOT NULL UNIQUE, value);";

using testenv::Database;

// Fixed flags, path and times let kept cookies be compared field by field after a rewrite. The
// value derived from the name keeps each cookie distinct.
BinaryCookie safariCookie(const std::string& domain, const std::string& name) {
    BinaryCookie c;
    c.domain = domain;
    c.name = name;
    c.path = "/";
    c.value = "value of " + name;
    c.flags = BinaryCookie::kSecure;
    c.expires = 820000000;
    c.created = 787500000;
    return c;
}

// lstat gives a symbolic link's own size, not its target's, which the caches test relies on. A
// failed call is recorded as a test failure and returns size 0.
std::uint64_t sizeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return static_cast<std::uint64_t>(st.st_size);
}

// A fatal assertion in a helper returns only from the helper, so the calling test carries on after
// a failed write.
void writePlist(const fs::path& file, const PlistValue& value) {
    ASSERT_TRUE(platform::plistToFile(value, file, platform::PlistFormat::Binary));
}

// For n = 2 this yields dictionaries holding site0.test and site1.test under an empty key. The
// tests depend only on the array length.
PlistArray entries(int n) {
    PlistArray a;
    for (int i = 0; i < n; ++i) a.push_back(PlistDict{{"", PlistValue("https://site" + std::to_string(i) + ".test/")}});
    return a;
}

class SafariCleanerTest : public testing::Test {
protected:
    // Only the folders are created here, so every count starts from empty folders rather than
    // missing ones.
    void SetUp() override {
        safari = testenv::home() / "Library/Safari";
        fs::create_directories(safari);
        fs::create_directories(testenv::home() / "Library/Caches");
        fs::create_directories(testenv::home() / "Library/Cookies");
        // Each call is stored as one inner vector before removal, so tests can check both how
        // paths were grouped and that they are gone.
        needs.deleteFiles = [this](const std::vector<std::string>& paths) {
            deleted.push_back(paths);
            for (const auto& p : paths) fs::remove_all(p);
        };
        // The lookup is exact and case-sensitive set membership, so "Example.net" does not match
        // "example.net".
        needs.allowedListContains = [this](const std::string& domain) { return keep.count(domain) > 0; };
        needs.refreshCookiesList = [this] { ++refreshes; };
        needs.showPath = [this](const std::string& p) { shown.push_back(p); };
    }

    // Each call builds a fresh cleaner over the same SQLite object and callbacks, so the recorded
    // state spans every cleaner in a test.
    SafariCleaner cleaner() { return SafariCleaner(sqlite, needs); }

    // Fills three history items, four visits, one tombstone and two metadata rows. The
    // quote-bearing URL and title check that stored SQL text is treated as data; the count test
    // expects 3 items.
    fs::path makeHistoryDatabase() {
        const fs::path db = safari / "History.db";
        Database d(db);
        d.exec(kHistorySchema);
        d.exec("INSERT INTO history_items (url, visit_count) VALUES ('https://a.test/', 2),"
               " ('https://b.test/', 1), ('https://c.test/?q='';DROP TABLE history_items;--', 1);"
               "INSERT INTO history_visits (history_item, visit_time, title) VALUES (1, 1.0, 'A'), (1, 2.0, 'A'),"
               " (2, 3.0, NULL), (3, 4.0, 'x'');DELETE FROM metadata;--');"
               "INSERT INTO history_tombstones (start_time, end_time, url) VALUES (0, 1, 'https://gone.test/');"
               "INSERT INTO metadata VALUES ('version', 10), ('last_sync', 'x');");
        return db;
    }
    // Both the plist and the 3000-byte index file add to the old list's byte count.
    void makeOldHistory(int n) {
        writePlist(safari / "History.plist", PlistDict{{"WebHistoryDates", entries(n)}, {"WebHistoryFileVersion", 1}});
        testenv::writeFile(safari / "HistoryIndex.sk", std::string(3000, 'i'));
    }
    fs::path cookieFile() { return testenv::home() / "Library/Cookies/Cookies.binarycookies"; }
    void writeCookies(const std::vector<BinaryCookie>& cookies) {
        ASSERT_TRUE(browsers::writeBinaryCookiesFile(cookieFile(), browsers::binaryCookieJarFromCookies(cookies)));
    }

    fs::path safari;
    browsers::SQLite sqlite;
    SafariCleaner::Needs needs;
    // One inner vector per deleteFiles call, in call order.
    std::vector<std::vector<std::string>> deleted;
    std::set<std::string> keep;
    // Number of refreshCookiesList calls.
    int refreshes = 0;
    std::vector<std::string> shown;
};

TEST_F(SafariCleanerTest, HistoryCountsTheDatabaseBeforeTheOldList) {
    makeOldHistory(5);
    // The old list alone: its entries, its size and the index's.
    EXPECT_EQ(cleaner().countSafariHistory(),
              CountResult(5, sizeOf(safari / "History.plist") + sizeOf(safari / "HistoryIndex.sk")));
    // Only the plist is shown, even though the index file's size is counted.
    EXPECT_THAT(shown, ElementsAre((safari / "History.plist").string()));

    // With the database present only the database counts.
    const fs::path db = makeHistoryDatabase();
    // Three rows in history_items; the bytes are History.db's alone, and the old files add
    // nothing.
    EXPECT_EQ(cleaner().countSafariHistory(), CountResult(3, sizeOf(db)));
    EXPECT_EQ(shown.back(), db.string());
    // Counting leaves the shared SQLite object opened on History.db.
    EXPECT_EQ(sqlite.filePath(), db.string());
    EXPECT_EQ(fs::path(sqlite.filePath()).filename(), "History.db");

    // An empty history_items table counts nothing, whatever the file's size.
    Database(db).exec("DELETE FROM history_items;");
    // A zero item count also reports zero bytes, although the file is not empty.
    EXPECT_EQ(cleaner().countSafariHistory(), CountResult(0, 0));
}

TEST_F(SafariCleanerTest, HistoryCleanEmptiesTheTablesAndRemovesTheOldFiles) {
    const fs::path db = makeHistoryDatabase();
    makeOldHistory(2);
    cleaner().deleteSafariHistory();
    Database d(db);
    for (const char* table : {"history_items", "history_visits", "history_tombstones", "metadata"})
        EXPECT_EQ(d.count(table), 0) << table;
    EXPECT_FALSE(fs::exists(safari / "History.plist"));
    EXPECT_FALSE(fs::exists(safari / "HistoryIndex.sk"));
    // The two old files go in two separate calls, plist first. History.db is never passed to
    // deleteFiles, so it stays with empty tables.
    EXPECT_THAT(deleted, ElementsAre(ElementsAre((safari / "History.plist").string()),
                                     ElementsAre((safari / "HistoryIndex.sk").string())));
    EXPECT_TRUE(fs::exists(db));
    EXPECT_EQ(cleaner().countSafariHistory(), CountResult(0, 0));
}

TEST_F(SafariCleanerTest, MissingFoldersAndFilesCountNothingAndCreateNothing) {
    SafariCleaner c = cleaner();
    EXPECT_EQ(c.countSafariHistory(), CountResult(0, 0));
    EXPECT_EQ(c.countSafariDownloadsHistory(), CountResult(0, 0));
    EXPECT_EQ(c.countSafariCookies(), CountResult(0, 0));
    EXPECT_EQ(c.countSafariCaches(), CountResult(0, 0));
    c.deleteSafariHistory();
    c.deleteSafariDownloadHistory();
    c.deleteSafariCaches();
    c.deleteSafariCookies();
    // With empty folders none of the four cleans asks for a deletion.
    EXPECT_TRUE(deleted.empty());
    // Neither counting nor cleaning creates the database or the cookie file.
    EXPECT_FALSE(fs::exists(safari / "History.db"));
    EXPECT_FALSE(fs::exists(cookieFile()));
    EXPECT_EQ(refreshes, 1);  // the list is rebuilt even when there was nothing

    // Without the Safari folder even a present old list is left alone.
    fs::remove_all(testenv::home() / "Library");
    SafariCleaner none = cleaner();
    EXPECT_EQ(none.countSafariHistory(), CountResult(0, 0));
    EXPECT_EQ(none.countSafariCaches(), CountResult(0, 0));
    none.deleteSafariHistory();
    EXPECT_TRUE(deleted.empty());
}

TEST_F(SafariCleanerTest, UnusableHistoryDatabasesAreLoggedAndTheRestIsCleaned) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& db) { testenv::writeFile(db, std::string(2048, 'z')); }},
        {"foreign tables", [](const fs::path& db) { Database(db).exec("CREATE TABLE other (v TEXT); INSERT INTO other VALUES ('a');"); }},
        {"empty file", [](const fs::path& db) { testenv::writeFile(db, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path db = safari / "History.db";
        // Each case starts from a fresh file.
        fs::remove(db);
        c.make(db);
        // Recreated because the previous case's clean removed the old files.
        makeOldHistory(4);
        // Cleared so the size check below counts only this case's deletions.
        deleted.clear();
        testing::internal::CaptureStderr();
        // The database still takes precedence: the old list is not counted.
        EXPECT_EQ(cleaner().countSafariHistory(), CountResult(0, 0));
        cleaner().deleteSafariHistory();
        const std::string log = testing::internal::GetCapturedStderr();
        // The failed metadata delete is logged.
        EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM metadata; errorCode: SQL Statement failed to execute."));
        // The old files are still removed in two calls despite the database failure.
        EXPECT_EQ(deleted.size(), 2u);
        EXPECT_FALSE(fs::exists(safari / "History.plist"));
        EXPECT_FALSE(fs::exists(safari / "HistoryIndex.sk"));
    }
}

TEST_F(SafariCleanerTest, LockedHistoryDatabaseIsSkippedAndTheCleanGoesOn) {
    // Each statement waits out its few seconds of retries: here a few ms.
    platform::Clock::setTimeScale(0.002);
    const fs::path db = makeHistoryDatabase();
    makeOldHistory(1);
    // An open exclusive transaction makes every statement from the cleaner fail after its retries.
    Database holder(db);
    holder.exec("BEGIN EXCLUSIVE; UPDATE metadata SET value = 'held';");
    testing::internal::CaptureStderr();
    EXPECT_EQ(cleaner().countSafariHistory(), CountResult(0, 0));
    cleaner().deleteSafariHistory();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("SQLite failed query: DELETE FROM metadata; errorCode: SQL Statement failed to execute."));
    // The lock on the database does not stop the old list from being removed.
    EXPECT_FALSE(fs::exists(safari / "History.plist"));
    holder.exec("ROLLBACK;");
    // After the rollback all three items remain, so the cleaner's deletes never took effect.
    EXPECT_EQ(holder.count("history_items"), 3);
}

TEST_F(SafariCleanerTest, SchemaMissingOneTableStillEmptiesTheOthers) {
    const fs::path db = makeHistoryDatabase();
    Database(db).exec("DROP TABLE history_tombstones;");
    testing::internal::CaptureStderr();
    cleaner().deleteSafariHistory();
    const std::string log = testing::internal::GetCapturedStderr();
    // The log names the missing table, while the statements for the other tables still run.
    EXPECT_THAT(log, HasSubstr("history_tombstones"));
    EXPECT_THAT(log, testing::Not(HasSubstr("SQLite failed query")));  // the last statement succeeded
    Database d(db);
    for (const char* table : {"history_items", "history_visits", "metadata"}) EXPECT_EQ(d.count(table), 0) << table;
}

TEST_F(SafariCleanerTest, PropertyListsOfTheWrongShapeCountNoItemsButTheirSize) {
    const fs::path downloads = safari / "Downloads.plist";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::uint64_t count;
    };
    // Only an array under DownloadHistory yields a count; every case reports the file's size.
    const Case cases[] = {
        {"three downloads", [&] { writePlist(downloads, PlistDict{{"DownloadHistory", entries(3)}}); }, 3},
        {"empty list", [&] { writePlist(downloads, PlistDict{{"DownloadHistory", PlistArray{}}}); }, 0},
        {"root is an array", [&] { writePlist(downloads, entries(3)); }, 0},
        {"member is a string", [&] { writePlist(downloads, PlistDict{{"DownloadHistory", "3"}}); }, 0},
        {"not a property list", [&] { testenv::writeFile(downloads, "bplist00\x01garbage"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        testing::internal::CaptureStderr();
        EXPECT_EQ(cleaner().countSafariDownloadsHistory(), CountResult(c.count, sizeOf(downloads)));
        const std::string log = testing::internal::GetCapturedStderr();
        // Stderr stays silent only when the list was read as an array, either with entries or
        // empty. Every wrong shape is logged.
        EXPECT_EQ(log.empty(), c.count > 0 || std::string(c.what) == "empty list");
    }
    // The same for the old history list.
    writePlist(safari / "History.plist", PlistDict{{"WebHistoryDates", PlistDict{}}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(cleaner().countSafariHistory(), CountResult(0, sizeOf(safari / "History.plist")));
    // Discards the wrong-shape log.
    testing::internal::GetCapturedStderr();

    cleaner().deleteSafariDownloadHistory();
    EXPECT_FALSE(fs::exists(downloads));
    // The downloads plist is deleted in a single call.
    EXPECT_THAT(deleted, ElementsAre(ElementsAre(downloads.string())));
}

TEST_F(SafariCleanerTest, CachesCountEveryEntryWithFolderSizesAndDeleteTheFolder) {
    const fs::path cache = testenv::home() / "Library/Caches/com.apple.Safari";
    testenv::writeFile(cache / "fsCachedData/one", std::string(100, 'a'));
    testenv::writeFile(cache / "fsCachedData/two", std::string(2500, 'b'));
    // A link is one entry of its own size; what it points to is not walked.
    testenv::writeFile(testenv::scratch() / "outside/big", std::string(50000, 'c'));
    fs::create_directory_symlink(testenv::scratch() / "outside", cache / "fsCachedData/link");
    // The root folder's own size is added but not counted as an entry. The 4 entries are
    // fsCachedData, one, two and the link; the bytes are two directory sizes plus 100 + 2500 plus
    // the link's own size.
    const std::uint64_t expected = sizeOf(cache) + sizeOf(cache / "fsCachedData") + 100 + 2500 +
                                   sizeOf(cache / "fsCachedData/link");
    EXPECT_EQ(cleaner().countSafariCaches(), CountResult(4, expected));
    EXPECT_THAT(shown, ElementsAre(cache.string()));

    cleaner().deleteSafariCaches();
    // The whole cache folder goes in one call.
    EXPECT_THAT(deleted, ElementsAre(ElementsAre(cache.string())));
    EXPECT_FALSE(fs::exists(cache));
    // Deleting the folder removes the link, not the target outside it.
    EXPECT_TRUE(fs::exists(testenv::scratch() / "outside/big"));
    EXPECT_EQ(cleaner().countSafariCaches(), CountResult(0, 0));
}

TEST_F(SafariCleanerTest, CookiesCountOnlyWithAFileThatHoldsCookies) {
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(0, 0));  // missing
    // A zero-byte file counts nothing.
    testenv::writeFile(cookieFile(), "");
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(0, 0));  // empty
    // A valid jar with no cookies counts nothing.
    writeCookies({});
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(0, 0));  // no cookies
    writeCookies({safariCookie("a.test", "1"), safariCookie(".b.test", "2"), safariCookie("a.test", "3")});
    // The bytes are the whole cookie file's size.
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(3, sizeOf(cookieFile())));
    EXPECT_EQ(shown.back(), cookieFile().string());

    // Cut short: logged, counted as nothing.
    const std::string whole = testenv::readFile(cookieFile());
    // Halving the file leaves a jar that cannot be read.
    testenv::writeFile(cookieFile(), whole.substr(0, whole.size() / 2));
    testing::internal::CaptureStderr();
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(0, 0));
    // The log names the cookie file.
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Cookies.binarycookies"));
}

TEST_F(SafariCleanerTest, CookieCleanKeepsOnlyDomainsOnTheKeepList) {
    std::vector<BinaryCookie> cookies = {
        safariCookie(".example.net", "dot"),     safariCookie("example.net", "plain"),  safariCookie("..example.net", "dots"),
        safariCookie("mail.example.org", "mail"), safariCookie("example.org", "parent"), safariCookie("Example.net", "upper"),
        safariCookie("tracker.test", "t"),       safariCookie("x'; DROP TABLE cookies;--", "odd"),
    };
    // Extra fields on one kept cookie check that the rewrite preserves them.
    cookies[1].port = 8080;
    cookies[1].comment = "kept whole";
    writeCookies(cookies);
    // The leading-dot forms of example.net are kept, along with mail.example.org. The parent
    // example.org, the upper-case Example.net, tracker.test and the odd domain are removed.
    keep = {"example.net", "mail.example.org"};
    cleaner().deleteSafariCookies();
    // One refresh per clean.
    EXPECT_EQ(refreshes, 1);

    const auto jar = browsers::readBinaryCookiesFile(cookieFile());
    ASSERT_TRUE(jar);
    // The rewritten file carries a matching checksum.
    EXPECT_TRUE(jar->checksumMatches);
    // Kept cookies come back with every field as it was.
    EXPECT_THAT(jar->allCookies(), ElementsAre(cookies[0], cookies[1], cookies[2], cookies[3]));
    // After the clean, sharedCookies returns the same four kept cookies.
    EXPECT_THAT(SafariCleaner::sharedCookies(), ElementsAre(cookies[0], cookies[1], cookies[2], cookies[3]));
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(4, sizeOf(cookieFile())));

    // Nothing left to remove: the file is not rewritten.
    struct stat before {};
    ::stat(cookieFile().c_str(), &before);
    cleaner().deleteSafariCookies();
    struct stat after {};
    ::stat(cookieFile().c_str(), &after);
    // An unchanged inode shows the file was not replaced.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // The list is refreshed even when nothing is removed.
    EXPECT_EQ(refreshes, 2);

    // An empty keep list clears the store but leaves a valid, empty file.
    keep.clear();
    // With an empty keep list every cookie is removed.
    cleaner().deleteSafariCookies();
    const auto emptied = browsers::readBinaryCookiesFile(cookieFile());
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->cookieCount(), 0u);
    // An empty but valid jar counts zero items and zero bytes.
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(0, 0));
}

TEST_F(SafariCleanerTest, UnreadableCookieFilesAreLeftAloneAndTheListIsStillRebuilt) {
    writeCookies({safariCookie("a.test", "1"), safariCookie("b.test", "2")});
    const std::string whole = testenv::readFile(cookieFile());
    // Dropping the last 30 bytes makes the jar unreadable.
    const std::string cut = whole.substr(0, whole.size() - 30);
    testenv::writeFile(cookieFile(), cut);
    testing::internal::CaptureStderr();
    cleaner().deleteSafariCookies();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("left alone"));
    // The cut file is left byte for byte as it was.
    EXPECT_EQ(testenv::readFile(cookieFile()), cut);
    // The refresh still happens after a failed read.
    EXPECT_EQ(refreshes, 1);
    // sharedCookies is empty after this failed clean.
    EXPECT_TRUE(SafariCleaner::sharedCookies().empty());

    // A link in the file's place is neither read nor replaced.
    fs::remove(cookieFile());
    testenv::writeFile(testenv::scratch() / "elsewhere", whole);
    // The cookie path is replaced by a link to a full, valid jar.
    fs::create_symlink(testenv::scratch() / "elsewhere", cookieFile());
    testing::internal::CaptureStderr();
    // The link is not followed, so nothing is counted.
    EXPECT_EQ(cleaner().countSafariCookies(), CountResult(0, 0));
    cleaner().deleteSafariCookies();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_symlink(cookieFile()));
    // Neither the link nor its target is changed by the clean.
    EXPECT_EQ(testenv::readFile(testenv::scratch() / "elsewhere"), whole);
}

// Only leading dots are removed. Trailing dots stay, and a domain made of dots alone becomes
// empty.
TEST(SafariCleanerDomains, LeadingDotsAreStripped) {
    EXPECT_EQ(SafariCleaner::strippedDomain(".example.net"), "example.net");
    EXPECT_EQ(SafariCleaner::strippedDomain("...a.b."), "a.b.");
    EXPECT_EQ(SafariCleaner::strippedDomain("plain"), "plain");
    EXPECT_EQ(SafariCleaner::strippedDomain("..."), "");
}

}  // namespace
