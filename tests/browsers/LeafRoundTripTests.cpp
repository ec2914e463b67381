// Every browser leaf, counted, cleaned and counted again: what the count
// reports is exactly what the clean removes, so a clean with everything
// marked leaves the next scan nothing of it to find - only the rows a keep
// list holds stay, and they are all the count still sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BinaryCookies.h"
#include "ChromeCleaner.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "PlistValue.h"
#include "SQLite.h"
#include "SafariCleaner.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using browsers::CountResult;
using testenv::Database;
using testenv::writeFile;

// Named, not anonymous: the test units are compiled several to a batch.
namespace leafroundtrip {

// Creates each named table with an integer key and one text column, then fills it with `rows` rows
// of 'xy'. Tables {a, b} with rows 2 give four rows in all. The names go into the SQL unquoted, so
// they must be plain identifiers.
void makeTables(const fs::path& file, const std::vector<std::string>& tables, int rows) {
    Database d(file);
    for (const std::string& table : tables) {
        d.exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v TEXT);");
        for (int i = 0; i < rows; ++i) d.exec("INSERT INTO " + table + " (v) VALUES ('xy');");
    }
}

// A cookie table named `table` with one cookie per host in `column`.
void makeCookieTable(const fs::path& file, const std::string& table, const std::string& column,
                     const std::vector<std::string>& hosts) {
    // The host column's name is a parameter because the browsers name it differently: Firefox's
    // fixture passes "host", Chrome's and Opera's pass "host_key".
    Database d(file);
    // Each host is spliced into a single-quoted literal, so a host holding a quote would break the
    // insert. Every row gets the same name 'n', so rows differ only by host.
    d.exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, " + column + " TEXT, name TEXT);");
    for (const std::string& host : hosts)
        d.exec("INSERT INTO " + table + " (" + column + ", name) VALUES ('" + host + "', 'n');");
}

// Every field but the domain is fixed, so cookies made here differ only in domain. The expiry is
// set later than the creation time.
browsers::BinaryCookie safariCookie(const std::string& domain) {
    browsers::BinaryCookie c;
    c.domain = domain;
    c.name = "n";
    c.path = "/";
    c.value = "v";
    c.expires = 820000000;
    c.created = 787500000;
    return c;
}

platform::PlistArray plistEntries(int n) {
    platform::PlistArray a;
    for (int i = 0; i < n; ++i) a.push_back(platform::PlistDict{{"", platform::PlistValue("https://s" + std::to_string(i))}});
    return a;
}

// One leaf of the round trip. `fixture` lays down the data, and `count` and `clean` are the
// cleaner's matching pair for it.
struct Leaf {
    const char* name;
    std::function<void()> fixture;
    // Only `first` is compared against `kept`. The whole pair is compared only with {0, 0}.
    std::function<CountResult()> count;
    std::function<void()> clean;
    std::uint64_t kept;  // rows a keep list holds: all the second count may see
};

class BrowserLeafRoundTrip : public testing::Test {
protected:
    // The Library/Caches folder under the test home is made before any cleaner runs. The hooks
    // below stand in for the program's services, so a clean touches nothing but files.
    void SetUp() override {
        fs::create_directories(testenv::home() / "Library/Caches");
        // Removes each path recursively and at once, so the second count sees the deletion
        // immediately.
        services.deleteFiles = [](const std::vector<std::string>& paths) {
            for (const auto& p : paths) fs::remove_all(p);
        };
        services.simpleDeleteFiles = services.deleteFiles;
        // Captures `this`, so the set is read at each call, and a change to `keep` after SetUp
        // still counts. Only the exact string "kept.test" is allowed. The fixtures store
        // ".kept.test" and "..kept.test" and still expect one survivor, so the test relies on the
        // cleaners stripping leading dots before asking.
        services.allowedListContains = [this](const std::string& domain) { return keep.count(domain) > 0; };
        // Refreshing the cookie list and showing a path do nothing here.
        services.refreshCookiesList = [] {};
        services.showPath = [](const std::string&) {};
    }

    // Leaves run in order and share the same files, so a later leaf may rely on what an earlier
    // leaf made or cleaned. Safari Cookies, for example, holds three cookies with kept 1: the
    // ASSERT needs 3 > 1, and after the clean exactly 1 must remain. A failed ASSERT returns from
    // run and skips the remaining leaves.
    void run(const std::vector<Leaf>& leaves) {
        for (const Leaf& leaf : leaves) {
            SCOPED_TRACE(leaf.name);
            leaf.fixture();
            const CountResult before = leaf.count();
            ASSERT_GT(before.first, leaf.kept) << "the fixture holds something to clean";
            leaf.clean();
            const CountResult after = leaf.count();
            // With nothing kept, both members of the pair must drop to zero. With a keep, only the
            // item count is checked.
            if (leaf.kept == 0)
                EXPECT_EQ(after, (CountResult{0, 0}));
            else
                EXPECT_EQ(after.first, leaf.kept);
        }
    }

    browsers::SQLite sqlite;
    browsers::CleanerNeeds services;
    // The only allowed domain. Each cookie fixture includes one variant of it, matching kept = 1.
    std::set<std::string> keep{"kept.test"};
};

TEST_F(BrowserLeafRoundTrip, Safari) {
    // Every Safari leaf shares this one cleaner.
    browsers::SafariCleaner c(sqlite, services);
    const fs::path safari = browsers::SafariCleaner::safariFolder();
    fs::create_directories(safari);
    // Writes the value as a binary plist.
    const auto writePlist = [](const fs::path& file, const platform::PlistValue& value) {
        ASSERT_TRUE(platform::plistToFile(value, file, platform::PlistFormat::Binary));
    };
    run({
        {"History (old list)",
         [&] {
             // Three history entries under WebHistoryDates, plus a separate index file. The clean
             // must remove both for the count to reach zero.
             writePlist(safari / "History.plist", platform::PlistDict{{"WebHistoryDates", plistEntries(3)}});
             writeFile(safari / "HistoryIndex.sk", "index");
         },
         [&] { return c.countSafariHistory(); }, [&] { c.deleteSafariHistory(); }, 0},
        {"History (database)",
         [&] {
             // Two items and three visits (item 2 is visited twice). Both tables must be emptied
             // for the count to read zero.
             Database d(safari / "History.db");
             d.exec("CREATE TABLE history_items (id INTEGER PRIMARY KEY, url TEXT);"
                    "CREATE TABLE history_visits (id INTEGER PRIMARY KEY, history_item INTEGER);"
                    "INSERT INTO history_items (url) VALUES ('https://a.test/'), ('https://b.test/');"
                    "INSERT INTO history_visits (history_item) VALUES (1), (2), (2);");
         },
         [&] { return c.countSafariHistory(); }, [&] { c.deleteSafariHistory(); }, 0},
        {"Caches", [&] { writeFile(browsers::SafariCleaner::cacheFolder() / "fsCachedData/one", "abc"); },
         [&] { return c.countSafariCaches(); }, [&] { c.deleteSafariCaches(); }, 0},
        {"Cookies",
         [&] {
             // The cookie folder is made first so the cookie file has somewhere to go.
             fs::create_directories(browsers::SafariCleaner::cookieFolder());
             // Three cookies. Only ".kept.test" should survive, whether or not the other domains
             // begin with a dot.
             ASSERT_TRUE(browsers::writeBinaryCookiesFile(
                 browsers::SafariCleaner::cookieFile(),
                 browsers::binaryCookieJarFromCookies(
                     {safariCookie("a.test"), safariCookie(".kept.test"), safariCookie(".b.test")})));
         },
         [&] { return c.countSafariCookies(); }, [&] { c.deleteSafariCookies(); }, 1},
        {"Download History",
         [&] { writePlist(safari / "Downloads.plist", platform::PlistDict{{"DownloadHistory", plistEntries(2)}}); },
         [&] { return c.countSafariDownloadsHistory(); }, [&] { c.deleteSafariDownloadHistory(); }, 0},
    });
}

TEST_F(BrowserLeafRoundTrip, Firefox) {
    browsers::FirefoxCleaner c(sqlite, services);
    // The same profile name is used under both the data root and the cache root, so history and
    // cache leaves look at matching folders.
    const fs::path profile = browsers::FirefoxCleaner::dataProfilesFolder() / "k3x9.default";
    const fs::path cacheProfile = browsers::FirefoxCleaner::cacheProfilesFolder() / "k3x9.default";
    fs::create_directories(profile);
    fs::create_directories(cacheProfile);
    run({
        {"Internet History",
         [&] {
             Database d(profile / "places.sqlite");
             // Two pages, three visits (two to page 1), and one bookmark whose fk points at page
             // 1.
             d.exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
                    " rev_host LONGVARCHAR, visit_count INTEGER);"
                    "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
                    " visit_date INTEGER, visit_type INTEGER);"
                    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
                    " parent INTEGER, title LONGVARCHAR);"
                    "INSERT INTO moz_places VALUES (1, 'https://a.test/', 'A', 'tset.a.', 2),"
                    " (2, 'https://b.test/', 'B', 'tset.b.', 1);"
                    "INSERT INTO moz_historyvisits VALUES (1, 0, 1, 100, 1), (2, 0, 1, 101, 1), (3, 0, 2, 102, 1);"
                    // A bookmarked page stays, but its visits go.
                    "INSERT INTO moz_bookmarks VALUES (1, 1, 1, 0, 'A');");
         },
         [&] { return c.countFirefoxInternetHistory(); }, [&] { c.deleteFirefoxInternetHistory(); }, 0},
        {"Internet Cache", [&] { writeFile(cacheProfile / "Cache/sub/a", "abc"); },
         [&] { return c.countFirefoxInternetCaches(); }, [&] { c.deleteFirefoxInternetCaches(); }, 0},
        {"Cookies",
         [&] { makeCookieTable(profile / "cookies.sqlite", "moz_cookies", "host", {".a.test", "kept.test", "b.test"}); },
         [&] { return c.countFirefoxCookies(); }, [&] { c.deleteFirefoxCookies(); }, 1},
        {"Download History",
         [&] {
             // Finished (1) beside downloading (0), failed (2) and paused (4):
             // only the finished ones are the clean's.
             Database d(profile / "downloads.sqlite");
             // Two rows are finished (state 1) and three are in other states. Only the finished
             // ones are counted, so after the clean three rows remain, as checked after run.
             d.exec("CREATE TABLE moz_downloads (id INTEGER PRIMARY KEY, name TEXT, state INTEGER);"
                    "INSERT INTO moz_downloads (name, state) VALUES ('a', 1), ('b', 0), ('c', 1), ('d', 2),"
                    " ('e', 4);");
         },
         [&] { return c.countFirefoxDownloadHistory(); }, [&] { c.deleteFirefoxDownloadHistory(); }, 0},
        {"Saved Form Information",
         [&] { makeTables(profile / "formhistory.sqlite", {"moz_formhistory", "moz_deleted_formhistory"}, 2); },
         [&] { return c.countFirefoxFormHistory(); }, [&] { c.deleteFirefoxFormHistory(); }, 0},
        {"Saved Passwords", [&] { makeTables(profile / "signons.sqlite", {"moz_logins", "moz_deleted_logins"}, 1); },
         [&] { return c.countFirefoxSignOns(); }, [&] { c.deleteFirefoxSignons(); }, 0},
        {"Sessions",
         [&] {
             // A session file listing two URLs, plus a .bak copy beside it.
             writeFile(profile / "sessionstore.js", "{\"url\":\"https://a.test/\"},{\"url\":\"https://b.test/\"}");
             writeFile(profile / "sessionstore.bak", "backup");
         },
         [&] { return c.countFirefoxSessions(); }, [&] { c.deleteFirefoxSessions(); }, 0},
        {"Site Preferences", [&] { makeTables(profile / "content-prefs.sqlite", {"prefs"}, 3); },
         [&] { return c.countFirefoxSitePrefs(); }, [&] { c.deleteFirefoxSitePrefs(); }, 0},
        {"Application Cache",
         [&] {
             // One file inside startupCache and one loose file at the cache profile's root. Both
             // must go for the count to reach zero.
             writeFile(cacheProfile / "startupCache/s", "s");
             writeFile(cacheProfile / "e", "e");
         },
         [&] { return c.countFirefoxAppCaches(); }, [&] { c.deleteFirefoxAppCaches(); }, 0},
    });
    // The downloads not finished are still there, only not counted.
    EXPECT_EQ(Database(profile / "downloads.sqlite").count("moz_downloads"), 3);
}

TEST_F(BrowserLeafRoundTrip, GoogleChrome) {
    browsers::ChromeCleaner c(sqlite, services);
    // Chrome's history, cookies and session files all sit in this one profile folder.
    const fs::path profile = browsers::ChromeCleaner::profileFolder();
    fs::create_directories(profile);
    run({
        {"Internet History",
         [&] {
             // The table lists come from the cleaner itself, so the fixture matches what it reads.
             // Archived History gets one row per table, History two rows, and the dated index one
             // row.
             makeTables(profile / "Archived History", browsers::ChromeCleaner::archivedHistoryTables(), 1);
             makeTables(profile / "History", browsers::ChromeCleaner::historyTables(), 2);
             makeTables(profile / "History Index 2013-04", browsers::ChromeCleaner::historyIndexTables(), 1);
         },
         [&] { return c.countChromeHistory(); }, [&] { c.deleteChromeHistory(); }, 0},
        {"Internet Cache",
         [&] {
             // Session Storage counts as cache here: an empty LOCK file and a log, beside a data
             // file in the separate cache folder.
             writeFile(profile / "Session Storage/LOCK", "");
             writeFile(profile / "Session Storage/000003.log", "log");
             writeFile(browsers::ChromeCleaner::cacheFolder() / "Cache/data_1", "data");
         },
         [&] { return c.countChromeCaches(); }, [&] { c.deleteChromeCaches(); }, 0},
        {"Cookies",
         [&] { makeCookieTable(profile / "Cookies", "cookies", "host_key", {".a.test", ".kept.test", "b.test"}); },
         [&] { return c.countChromeCookies(); }, [&] { c.deleteChromeCookies(); }, 1},
        {"Current Session", [&] { writeFile(profile / "Current Session", "s"); },
         [&] { return c.countChromeCurrentSession(); }, [&] { c.deleteChromeCurrentSession(); }, 0},
        {"Current Tabs", [&] { writeFile(profile / "Current Tabs", "t"); },
         [&] { return c.countChromeCurrentTabs(); }, [&] { c.deleteChromeCurrentTabs(); }, 0},
        {"Saved Form Information", [&] { makeTables(profile / "Web Data", browsers::ChromeCleaner::webDataTables(), 1); },
         [&] { return c.countChromeSavedFormInformation(); }, [&] { c.deleteChromeSavedFormInformation(); }, 0},
        {"Saved Passwords", [&] { makeTables(profile / "Login Data", {"logins"}, 2); },
         [&] { return c.countChromeSavedPasswords(); }, [&] { c.deleteChromeSavedPasswords(); }, 0},
        {"Last Session", [&] { writeFile(profile / "Last Session", "s"); },
         [&] { return c.countChromeLastSession(); }, [&] { c.deleteChromeLastSession(); }, 0},
        {"Last Tabs", [&] { writeFile(profile / "Last Tabs", "t"); },
         [&] { return c.countChromeLastTabs(); }, [&] { c.deleteChromeLastTabs(); }, 0},
        {"Site Icons", [&] { makeTables(profile / "Favicons", {"favicon_bitmaps", "favicons", "icon_mapping"}, 1); },
         [&] { return c.countChromeSiteIcons(); }, [&] { c.deleteChromeSiteIcons(); }, 0},
        {"Top Sites", [&] { makeTables(profile / "Top Sites", {"thumbnails"}, 2); },
         [&] { return c.countChromeTopSites(); }, [&] { c.deleteChromeTopSites(); }, 0},
    });
}

TEST_F(BrowserLeafRoundTrip, Opera) {
    browsers::OperaCleaner c(sqlite, services);
    // Every Opera store sits directly in this folder.
    const fs::path folder = browsers::OperaCleaner::operaFolder();
    fs::create_directories(folder);
    run({
        {"Internet History",
         [&] {
             // Eight tables of two rows each make 16 rows, including the downloads tables. The
             // Download History leaf runs after this history clean and has no fixture of its own.
             // It must still count more than zero, so the history clean is expected to leave the
             // downloads tables alone.
             makeTables(folder / "History", {"urls", "visits", "visit_source", "keyword_search_terms", "segments",
                                             "segment_usage", "downloads", "downloads_url_chains"},
                        2);
             // Archived History holds four tables of one row each.
             makeTables(folder / "Archived History", {"urls", "visits", "visit_source", "keyword_search_terms"}, 1);
         },
         [&] { return c.countOperaInternetHistory(); }, [&] { c.deleteOperaInternetHistory(); }, 0},
        {"Internet Cache", [&] { writeFile(browsers::OperaCleaner::cacheFolder() / "f_000001", "c"); },
         [&] { return c.countOperaInternetCaches(); }, [&] { c.deleteOperaInternetCaches(); }, 0},
        {"Cookies", [&] { makeCookieTable(folder / "Cookies", "cookies", "host_key", {"a.test", "..kept.test"}); },
         [&] { return c.countOperaCookies(); }, [&] { c.deleteOperaCookies(); }, 1},
        {"Download History", [] {},  // the History above holds two downloads
         [&] { return c.countOperaDownloadHistory(); }, [&] { c.deleteOperaDownloadHistory(); }, 0},
        {"Saved Form Information",
         [&] { makeTables(folder / "Web Data", {"autofill", "credit_cards", "keywords", "token_service"}, 1); },
         [&] { return c.countOperaFormHistory(); }, [&] { c.deleteOperaFormHistory(); }, 0},
        {"Saved Passwords", [&] { makeTables(folder / "Login Data", {"logins"}, 1); },
         [&] { return c.countOperaSignOns(); }, [&] { c.deleteOperaSignons(); }, 0},
        {"Sessions",
         [&] {
             // Two session tables of two rows each, plus a backup file that the count and the
             // clean cover as well.
             makeTables(folder / "session.db", {"windows", "window_attrs"}, 2);
             writeFile(folder / "session.dbak", "backup");
         },
         [&] { return c.countOperaSessions(); }, [&] { c.deleteOperaSessions(); }, 0},
        {"Application Cache", [&] { writeFile(folder / "GPUCache/sub/data_1", "g"); },
         [&] { return c.countOperaAppCaches(); }, [&] { c.deleteOperaAppCaches(); }, 0},
        {"Stash", [&] { makeTables(folder / "stash.db", {"stash", "snapshots"}, 1); },
         [&] { return c.countOperaStash(); }, [&] { c.deleteOperaStash(); }, 0},
        {"Thumbnails", [&] { makeTables(folder / "thumbnails.db", {"thumbnails"}, 2); },
         [&] { return c.countOperaThumbs(); }, [&] { c.deleteOperaThumbs(); }, 0},
    });
}

}  // namespace leafroundtrip
