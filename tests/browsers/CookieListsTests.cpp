/*
 * Exercises CookieLists, which keeps a delete list and a keep list of cookie host names per
 * browser inside a preset dictionary and shows filtered views of them in two tables. The fixture
 * builds a fresh preset and records every flush, selection clear and table reload through the
 * Needs callbacks. It creates CookieLists lazily so each test can shape the preset first. Browser
 * stores are faked under the test home: SQLite databases for Firefox, Chrome and Opera, and a
 * binary cookie file for Safari. The tests cover refreshing from stores, search filtering, moving
 * rows between lists, missing or odd stores, and the case-insensitive ordering and matching
 * helpers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>


#include "BinaryCookies.h"
#include "CookieLists.h"
#include "PlistValue.h"
#include "SQLite.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using browsers::BinaryCookie;
using browsers::CookieBrowser;
using browsers::CookieLists;
using browsers::CookieTable;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Strings = std::vector<std::string>;

// Tests rely on this to write a whole store in one call, with several semicolon-separated
// statements, at a path whose folders were not made beforehand.
void makeDatabase(const fs::path& path, const std::string& sql) { testenv::Database(path).exec(sql); }

// A cookie table with the host column where the browser keeps it, and a decoy
// column named like the other browsers' one in front of it.
std::string cookieTableSql(const std::string& table, const std::string& hostColumn, const Strings& hosts) {
    // Every row's decoy cell holds 'decoy.invalid', so a reader that took the other browsers' host
    // column would return that instead of the real hosts.
    const std::string decoy = hostColumn == "host" ? "host_key" : "host";
    // The decoy comes before the real host column, so picking the first host-like column would
    // also be caught; for 'host_key' the table reads (id, host, name, host_key, value).
    std::string sql = "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, " + decoy + " TEXT, name TEXT, " +
                      hostColumn + " TEXT, value TEXT);";
    // One row per host in the given order, which becomes the store's row order that case-only
    // twins must keep; hosts are spliced between single quotes, so a test host may not contain
    // one.
    for (const std::string& host : hosts)
        sql += "INSERT INTO " + table + " (" + decoy + ", name, " + hostColumn + ", value) VALUES ('decoy.invalid'," +
               " 'n', '" + host + "', 'v');";
    return sql;
}

// Root of the fake per-user application data under the test home; every browser store path is
// built from it.
fs::path appSupport() { return testenv::home() / "Library/Application Support"; }

// Ties a SQLite-based browser to its database location, table and host column, so one test body
// can run against all three.
struct DatabaseBrowser {
    CookieBrowser browser;
    const char* name;
    // A function rather than a path, so the location is worked out from testenv::home() each time
    // a case runs instead of once during static initialisation.
    fs::path (*database)();
    const char* table;
    const char* hostColumn;
};

// Firefox's database sits in 'b1.default', the profile FirefoxProfileIsTheFirstDefaultByName shows
// is chosen when several exist.
const DatabaseBrowser kDatabaseBrowsers[] = {
    {CookieBrowser::Firefox, "Firefox",
     [] { return appSupport() / "Firefox/Profiles/b1.default/cookies.sqlite"; }, "moz_cookies", "host"},
    {CookieBrowser::Chrome, "Chrome", [] { return appSupport() / "Google/Chrome/Default/Cookies"; }, "cookies",
     "host_key"},
    {CookieBrowser::Opera, "Opera", [] { return appSupport() / "com.operasoftware.Opera/Cookies"; }, "cookies",
     "host_key"},
};

// Empty delete and keep arrays for all four browsers, plus unrelated keys that the whole-preset
// comparisons in the tests carry along.
PlistDict freshPreset() {
    PlistDict d;
    d["presetIndex"] = -3;
    d["presetName"] = "Cookies";
    for (CookieBrowser b : {CookieBrowser::Safari, CookieBrowser::Firefox, CookieBrowser::Chrome, CookieBrowser::Opera}) {
        d[CookieLists::disallowedKey(b)] = PlistArray{};
        d[CookieLists::allowedKey(b)] = PlistArray{};
    }
    d["Auto Quit Browsers"] = true;
    return d;
}

// Keeps the given order, so tests can seed lists in an exact stored order.
PlistArray array(const Strings& items) {
    PlistArray a;
    for (const auto& s : items) a.push_back(s);
    return a;
}

// Only the domain varies between test cookies, because the lists are checked by domain alone.
BinaryCookie listCookie(const std::string& domain) {
    BinaryCookie c;
    c.domain = domain;
    c.name = "n";
    c.path = "/";
    c.value = "v";
    return c;
}

// The fixture owns the preset and reads it back through stored(), so tests observe what
// CookieLists writes into it and what the hooks report.
class CookieListsTest : public testing::Test {
protected:
    void SetUp() override {
        preset = freshPreset();
        // Each hook only records its call, so tests can assert how often the preset was flushed
        // and which tables were cleared or reloaded, in call order.
        services.flushPresetData = [this](const PlistValue& v) { flushed.push_back(v); };
        services.clearSelection = [this](CookieBrowser b, CookieTable t) { cleared.emplace_back(b, t); };
        services.reloadTable = [this](CookieBrowser b, CookieTable t) { reloaded.emplace_back(b, t); };
    }
    // Built on first use so a test can edit the preset beforehand; listsReloaded() then loads the
    // lists and asks every table to reload.
    CookieLists& lists() {
        if (!lists_) {
            lists_ = std::make_unique<CookieLists>(preset, sqlite, services);
            lists_->listsReloaded();
        }
        return *lists_;
    }
    // Requires the key to be present and to hold an array, otherwise at() throws or the
    // dereference fails; loading puts an empty array back under missing keys, which keeps this
    // usable.
    Strings stored(const char* key) {
        Strings out;
        for (const auto& v : *preset.at(key).array()) out.push_back(v.toString());
        return out;
    }
    // ASSERT_TRUE inside a void helper only leaves this helper on failure; the calling test
    // carries on with whatever file state remains.
    void writeSafariCookies(const std::vector<BinaryCookie>& cookies) {
        fs::create_directories(browsers::sharedCookieStorageFile().parent_path());
        ASSERT_TRUE(browsers::writeBinaryCookiesFile(browsers::sharedCookieStorageFile(),
                                                     browsers::binaryCookieJarFromCookies(cookies)));
    }

    PlistDict preset;
    browsers::SQLite sqlite;
    // Filled in SetUp before lists() first builds the object, which receives them at construction.
    CookieLists::Needs services;
    std::unique_ptr<CookieLists> lists_;
    std::vector<PlistValue> flushed;
    // Each entry is a browser and table pair, appended in call order.
    std::vector<std::pair<CookieBrowser, CookieTable>> cleared, reloaded;
};

TEST_F(CookieListsTest, DatabaseRefreshBuildsTheSortedDeleteListMinusTheKeepList) {
    // Leading dots, a doubled dot, a lone dot, exact and case-only duplicates, and a kept host in
    // three spellings.
    const Strings hosts = {".b.example.com", "b.example.com", "Zeta.org", "alpha.test", "Alpha.test",
                           "..dots.io",      ".kept.net",     "kept.net", "Kept.net",   "."};
    for (const auto& c : kDatabaseBrowsers) {
        SCOPED_TRACE(c.name);
        makeDatabase(c.database(), cookieTableSql(c.table, c.hostColumn, hosts));
        preset[CookieLists::allowedKey(c.browser)] = array({"kept.net"});
        preset[CookieLists::disallowedKey(c.browser)] = array({"stale.example"});
        lists();  // loaded before the hooks are watched
        flushed.clear();
        reloaded.clear();
        cleared.clear();

        lists().refreshCookiesList(c.browser);

        // Stripped, each once, keep list left out (exactly: "Kept.net" is not kept),
        // letters compared regardless of case, case-only twins in the store's order.
        const Strings expected = {"alpha.test", "Alpha.test", "b.example.com", "dots.io", "Kept.net", "Zeta.org"};
        // Traced: the two b.example.com forms merge, '..dots.io' loses both dots, '.' strips to
        // nothing and is dropped, '.kept.net' and 'kept.net' match the keep list, and 'Kept.net'
        // stays because keep matching is exact; 'stale.example' is gone since the list is rebuilt.
        EXPECT_EQ(stored(CookieLists::disallowedKey(c.browser)), expected);
        EXPECT_EQ(lists().shownList(c.browser, CookieTable::ToDelete), expected);
        EXPECT_EQ(stored(CookieLists::allowedKey(c.browser)), Strings{"kept.net"});
        // One flush per refresh, carrying the whole preset with the rebuilt list.
        ASSERT_EQ(flushed.size(), 1u);
        EXPECT_EQ(flushed[0], PlistValue(preset));
        // Both tables lose their selection, delete first, but only the delete table reloads since
        // the keep list did not change.
        EXPECT_THAT(cleared, ElementsAre(std::pair{c.browser, CookieTable::ToDelete},
                                         std::pair{c.browser, CookieTable::ToKeep}));
        EXPECT_THAT(reloaded, ElementsAre(std::pair{c.browser, CookieTable::ToDelete}));
        EXPECT_TRUE(lists().disAllowedListContains(c.browser, "Zeta.org"));
        EXPECT_FALSE(lists().disAllowedListContains(c.browser, "zeta.org"));
    }
    // Each browser kept to its own lists.
    EXPECT_THAT(stored(CookieLists::disallowedKey(CookieBrowser::Safari)), IsEmpty());
}

// 'a0.default-release' sorts first by name yet is passed over, and 'b1.default' beats 'c2.default'
// although it was created last, so creation order plays no part.
TEST_F(CookieListsTest, FirefoxProfileIsTheFirstDefaultByName) {
    const fs::path profiles = appSupport() / "Firefox/Profiles";
    makeDatabase(profiles / "a0.default-release/cookies.sqlite", cookieTableSql("moz_cookies", "host", {"release.test"}));
    makeDatabase(profiles / "c2.default/cookies.sqlite", cookieTableSql("moz_cookies", "host", {"second.test"}));
    makeDatabase(profiles / "b1.default/cookies.sqlite", cookieTableSql("moz_cookies", "host", {"first.test"}));
    EXPECT_EQ(CookieLists::firefoxDataProfile(), profiles / "b1.default");
    lists().refreshFirefoxCookiesList();
    EXPECT_EQ(stored(CookieLists::disallowedKey(CookieBrowser::Firefox)), Strings{"first.test"});

    // With only the release profile left, no profile qualifies and the result is empty.
    fs::remove_all(profiles / "b1.default");
    fs::remove_all(profiles / "c2.default");
    EXPECT_EQ(CookieLists::firefoxDataProfile(), std::nullopt);
}

TEST_F(CookieListsTest, SafariRefreshReadsTheSharedCookieStorage) {
    writeSafariCookies({listCookie(".a.example.org"), listCookie("a.example.org"), listCookie("A.example.org"),
                        listCookie("keep.me"), listCookie("..keep.me"), listCookie("b.example.org")});
    preset[CookieLists::allowedKey(CookieBrowser::Safari)] = array({"keep.me"});
    // Set before the refresh so the rebuilt list shows up already filtered by 'A.'.
    lists().searchCookiesToDelete(CookieBrowser::Safari, "A.");

    // Traced: '.a.example.org' merges into 'a.example.org', both keep.me forms match the keep
    // list, and 'b.example.org' holds no 'a.' so the filter drops it.
    lists().refreshSafariCookiesList();

    // Domains that differ only in case keep the store's order.
    EXPECT_EQ(stored(CookieLists::disallowedKey(CookieBrowser::Safari)),
              (Strings{"a.example.org", "A.example.org", "b.example.org"}));
    // The shown list is the master list through the search field's text.
    EXPECT_EQ(lists().shownList(CookieBrowser::Safari, CookieTable::ToDelete),
              (Strings{"a.example.org", "A.example.org"}));

    // The other way round in the store, the other way round in the list.
    writeSafariCookies({listCookie("B.case.test"), listCookie("A.example.org"), listCookie("b.CASE.test"), listCookie("a.example.org"),
                        listCookie("b.case.test")});
    // Three case-only twins of case.test all stay, since duplicates are removed by exact text
    // only.
    lists().refreshSafariCookiesList();
    EXPECT_EQ(stored(CookieLists::disallowedKey(CookieBrowser::Safari)),
              (Strings{"A.example.org", "a.example.org", "B.case.test", "b.CASE.test", "b.case.test"}));
    EXPECT_TRUE(lists().safariAllowedListContains("keep.me"));
    EXPECT_FALSE(lists().safariDisAllowedListContains("keep.me"));
    // One flush per refresh; the search call made none.
    EXPECT_EQ(flushed.size(), 2u);
}

TEST_F(CookieListsTest, UnreadableDatabasesEmptyTheListButLeaveTheTableUntilRefiltered) {
    struct Case {
        const char* what;
        std::function<void(const DatabaseBrowser&)> make;
    };
    const Case cases[] = {
        {"nothing there", [](const DatabaseBrowser&) {}},
        {"folders but no file", [](const DatabaseBrowser& c) { fs::create_directories(c.database().parent_path()); }},
        {"not a database", [](const DatabaseBrowser& c) { testenv::writeFile(c.database(), std::string(4096, 'x')); }},
        {"no cookie table", [](const DatabaseBrowser& c) { makeDatabase(c.database(), "CREATE TABLE other (x);"); }},
        {"a folder named like the file", [](const DatabaseBrowser& c) { fs::create_directories(c.database()); }},
    };
    for (const auto& c : kDatabaseBrowsers) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + k.what);
            // Wipes every store so one case cannot leak into the next.
            fs::remove_all(appSupport());
            k.make(c);
            preset[CookieLists::disallowedKey(c.browser)] = array({"old.example"});
            // Reloads so the delete table shows the seeded old.example row before the refresh.
            lists().listsReloaded();
            flushed.clear();
            reloaded.clear();

            lists().refreshCookiesList(c.browser);

            EXPECT_THAT(stored(CookieLists::disallowedKey(c.browser)), IsEmpty());
            EXPECT_EQ(flushed.size(), 1u);
            EXPECT_THAT(reloaded, IsEmpty());
            // The refresh emptied the stored list but did not reload the table, so its one row
            // stays until the search is run again.
            EXPECT_EQ(lists().numberOfRows(c.browser, CookieTable::ToDelete), 1u);
            lists().searchCookiesToDelete(c.browser, "");
            EXPECT_EQ(lists().numberOfRows(c.browser, CookieTable::ToDelete), 0u);
        }
    }
}

TEST_F(CookieListsTest, OddCookieStoresGiveEmptyListsWithoutFailing) {
    // A cookie table with rows but no host column.
    makeDatabase(appSupport() / "Google/Chrome/Default/Cookies",
                 "CREATE TABLE cookies (domain TEXT, name TEXT); INSERT INTO cookies VALUES ('x.test', 'n');");
    // A host column holding NULLs, numbers and blobs next to a real host.
    makeDatabase(appSupport() / "com.operasoftware.Opera/Cookies",
                 "CREATE TABLE cookies (host_key BLOB, name TEXT);"
                 "INSERT INTO cookies VALUES (NULL, 'a'), (42, 'b'), (X'2E2E6869', 'c'), ('.real.test', 'd');");
    // A cut-short Safari cookie file.
    fs::create_directories(browsers::sharedCookieStorageFile().parent_path());
    testenv::writeFile(browsers::sharedCookieStorageFile(), std::string("cook\0\0\0\x05", 8));
    preset[CookieLists::disallowedKey(CookieBrowser::Safari)] = array({"old.example"});
    lists().listsReloaded();

    lists().refreshChromeCookiesList();
    lists().refreshOperaCookiesList();
    lists().refreshSafariCookiesList();

    // The table has no host_key column, yet the refresh completes, flushes and leaves an empty
    // list.
    EXPECT_THAT(stored(CookieLists::disallowedKey(CookieBrowser::Chrome)), IsEmpty());
    // Only membership is checked, leaving the order and the NULL and number rows unasserted.
    const Strings opera = stored(CookieLists::disallowedKey(CookieBrowser::Opera));
    EXPECT_TRUE(std::find(opera.begin(), opera.end(), "real.test") != opera.end());
    EXPECT_TRUE(std::find(opera.begin(), opera.end(), "hi") != opera.end());
    // Safari's store reads as no cookies at all, so its table empties at once.
    EXPECT_THAT(stored(CookieLists::disallowedKey(CookieBrowser::Safari)), IsEmpty());
    EXPECT_EQ(lists().numberOfRows(CookieBrowser::Safari, CookieTable::ToDelete), 0u);
    // Each of the three refreshes flushed once, failed reads included.
    EXPECT_EQ(flushed.size(), 3u);
}

// With no list keys in the preset, refresh, moves and search all leave it untouched and never
// flush.
TEST_F(CookieListsTest, PresetNotLoadedHasNoListsAndWritesNothing) {
    preset.clear();
    writeSafariCookies({listCookie("a.test")});
    lists().refreshSafariCookiesList();
    // Row 0 is asked for although no list was loaded; the call must do nothing.
    lists().sendCookieToKeep(CookieBrowser::Safari, {0});
    lists().searchCookiesToKeep(CookieBrowser::Safari, "a");
    EXPECT_TRUE(flushed.empty());
    EXPECT_TRUE(preset.empty());
    EXPECT_FALSE(lists().safariDisAllowedListContains("a.test"));
    EXPECT_EQ(lists().numberOfRows(CookieBrowser::Safari, CookieTable::ToDelete), 0u);
}

TEST_F(CookieListsTest, ReloadedListsAreCopiesAndMissingListsComeUpEmpty) {
    preset.erase(CookieLists::allowedKey(CookieBrowser::Opera));
    // A value of the wrong type is treated like a missing key.
    preset[CookieLists::allowedKey(CookieBrowser::Chrome)] = "not a list";
    PlistArray mixed = array({"zz.test", "aa.test"});
    // A number among the strings, which the shown list leaves out.
    mixed.push_back(7);
    preset[CookieLists::disallowedKey(CookieBrowser::Firefox)] = mixed;

    lists();  // loads

    // Loading wrote empty arrays back under the erased and the wrong-typed keys, which lets
    // stored() read them.
    EXPECT_THAT(stored(CookieLists::allowedKey(CookieBrowser::Opera)), IsEmpty());
    EXPECT_THAT(stored(CookieLists::allowedKey(CookieBrowser::Chrome)), IsEmpty());
    // As stored, not re-sorted, the non-text entry left out of the table.
    EXPECT_THAT(lists().shownList(CookieBrowser::Firefox, CookieTable::ToDelete), ElementsAre("zz.test", "aa.test"));
    // Row indexes past the end or below zero give an empty string rather than failing.
    EXPECT_EQ(lists().objectValue(CookieBrowser::Firefox, CookieTable::ToDelete, 1), "aa.test");
    EXPECT_EQ(lists().objectValue(CookieBrowser::Firefox, CookieTable::ToDelete, 2), "");
    EXPECT_EQ(lists().objectValue(CookieBrowser::Firefox, CookieTable::ToDelete, -1), "");
    EXPECT_TRUE(flushed.empty());
    // Every table was asked to show its new list.
    EXPECT_EQ(std::set(reloaded.begin(), reloaded.end()).size(), 8u);
}

TEST_F(CookieListsTest, SearchFiltersRegardlessOfCaseAndKeepsTheOrder) {
    preset[CookieLists::disallowedKey(CookieBrowser::Chrome)] =
        array({"a.Example.com", "b.test", "EXAMPLE.org", "myexample.net", "z.test"});
    preset[CookieLists::allowedKey(CookieBrowser::Chrome)] = array({"example.keep", "other.keep"});

    struct Case {
        std::string text;
        Strings shown;
    };
    // '.example' matches only 'a.Example.com', since 'EXAMPLE.org' and 'myexample.net' have no dot
    // before the word; an empty text shows the whole list.
    const Case cases[] = {
        {"EXAMPLE", {"a.Example.com", "EXAMPLE.org", "myexample.net"}},
        {".example", {"a.Example.com"}},
        {".TEST", {"b.test", "z.test"}},
        {"nothing", {}},
        {"", {"a.Example.com", "b.test", "EXAMPLE.org", "myexample.net", "z.test"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        lists();  // loaded before the hooks are watched
        reloaded.clear();
        lists().searchCookiesToDelete(CookieBrowser::Chrome, c.text);
        EXPECT_EQ(lists().shownList(CookieBrowser::Chrome, CookieTable::ToDelete), c.shown);
        EXPECT_EQ(lists().numberOfRows(CookieBrowser::Chrome, CookieTable::ToDelete), c.shown.size());
        EXPECT_EQ(lists().searchText(CookieBrowser::Chrome, CookieTable::ToDelete), c.text);
        // Each search reloads only the table it filters.
        EXPECT_THAT(reloaded, ElementsAre(std::pair{CookieBrowser::Chrome, CookieTable::ToDelete}));
        // The keep table is its own field's business.
        EXPECT_EQ(lists().numberOfRows(CookieBrowser::Chrome, CookieTable::ToKeep), 2u);
    }
    lists().searchCookiesToKeep(CookieBrowser::Chrome, "OTHER");
    EXPECT_THAT(lists().shownList(CookieBrowser::Chrome, CookieTable::ToKeep), ElementsAre("other.keep"));
    // Membership is exact.
    EXPECT_TRUE(lists().chromeDisAllowedListContains("EXAMPLE.org"));
    EXPECT_FALSE(lists().chromeDisAllowedListContains("example.org"));
    EXPECT_FALSE(lists().chromeDisAllowedListContains("EXAMPLE"));
    EXPECT_TRUE(lists().chromeAllowedListContains("other.keep"));
    EXPECT_FALSE(lists().chromeAllowedListContains("Other.keep"));
    // Searching never writes the preset out.
    EXPECT_TRUE(flushed.empty());
}

TEST_F(CookieListsTest, MovingBetweenTheListsKeepsBothSortedAndUnique) {
    const auto b = CookieBrowser::Opera;
    const char* del = CookieLists::disallowedKey(b);
    const char* keep = CookieLists::allowedKey(b);
    preset[del] = array({"alpha.test", "Beta.test", "delta.test", "gamma.example", "Omega.example"});
    preset[keep] = array({"Alpha.keep", "zulu.keep"});
    const PlistDict before = preset;
    // The delete filter shows gamma.example and Omega.example; the keep filter 'a.' shows only
    // Alpha.keep.
    lists().searchCookiesToDelete(b, "EXAMPLE");
    lists().searchCookiesToKeep(b, "a.");
    ASSERT_EQ(lists().shownList(b, CookieTable::ToDelete), (Strings{"gamma.example", "Omega.example"}));

    // Both filtered rows, plus a row that is not there.
    reloaded.clear();
    // Rows index the shown, filtered list, not the stored one; 7 is past its end and is skipped.
    lists().sendCookieToKeep(b, {0, 1, 7});

    EXPECT_EQ(stored(del), (Strings{"alpha.test", "Beta.test", "delta.test"}));
    // Merged into the keep list and re-sorted without case: Alpha, gamma, Omega, zulu.
    EXPECT_EQ(stored(keep), (Strings{"Alpha.keep", "gamma.example", "Omega.example", "zulu.keep"}));
    EXPECT_THAT(lists().shownList(b, CookieTable::ToDelete), IsEmpty());
    // Re-filtered with the keep field's own text.
    EXPECT_EQ(lists().shownList(b, CookieTable::ToKeep), (Strings{"Alpha.keep", "gamma.example", "Omega.example"}));
    EXPECT_TRUE(lists().operaAllowedListContains("gamma.example"));
    // Only the table that gave up rows loses its selection.
    EXPECT_THAT(cleared, ElementsAre(std::pair{b, CookieTable::ToDelete}));
    EXPECT_THAT(reloaded, testing::IsSupersetOf({std::pair{b, CookieTable::ToDelete}, std::pair{b, CookieTable::ToKeep}}));
    // A move changes the live preset only.
    EXPECT_TRUE(flushed.empty());

    // And back: rows 1 and 2 of the shown keep list.
    lists().sendCookieToDelete(b, {1, 2});
    EXPECT_EQ(stored(del), (Strings{"alpha.test", "Beta.test", "delta.test", "gamma.example", "Omega.example"}));
    EXPECT_EQ(stored(keep), (Strings{"Alpha.keep", "zulu.keep"}));
    // The round trip restores the preset exactly, sort order included.
    EXPECT_EQ(preset, before);
    EXPECT_EQ(lists().shownList(b, CookieTable::ToDelete), (Strings{"gamma.example", "Omega.example"}));
    EXPECT_EQ(lists().shownList(b, CookieTable::ToKeep), (Strings{"Alpha.keep"}));
    EXPECT_TRUE(flushed.empty());

    // The next refresh writes what was moved.
    lists().sendCookieToKeep(b, {0});
    lists().refreshOperaCookiesList();
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(flushed[0].find(keep)->array()->size(), 3u);
}

TEST_F(CookieListsTest, MovingNeverDuplicatesAnEntry) {
    const auto b = CookieBrowser::Safari;
    const char* del = CookieLists::disallowedKey(b);
    const char* keep = CookieLists::allowedKey(b);
    // A damaged preset with a domain on both lists, twice on the delete list.
    preset[del] = array({"both.test", "both.test", "only.test"});
    preset[keep] = array({"both.test"});
    // Both delete copies of both.test are removed, and the keep list, which already holds it,
    // gains no second copy.
    lists().sendCookieToKeep(b, {0, 1});
    EXPECT_EQ(stored(keep), Strings{"both.test"});
    EXPECT_EQ(stored(del), Strings{"only.test"});
    EXPECT_THAT(lists().shownList(b, CookieTable::ToDelete), ElementsAre("only.test"));

    lists().sendCookieToDelete(b, {0});
    // The shown keep list is empty by now, so row 0 names nothing.
    lists().sendCookieToDelete(b, {0});  // nothing left to move
    EXPECT_THAT(stored(keep), IsEmpty());
    EXPECT_EQ(stored(del), (Strings{"both.test", "only.test"}));
}

TEST(CookieListsOrder, CaseInsensitiveWithCaseOnlyDifferencesEqual) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // 'a-b' sorts before 'a.b' because '-' precedes '.' in ASCII, and 'B' folds to 'b', which
    // sorts after '_'.
    const Case cases[] = {
        {"b.test", "C.test", true},  {"C.test", "b.test", false}, {"A.test", "a.test", false},
        {"a.test", "A.test", false}, {"a", "a.b", true},          {"a.test", "a.test", false},
        {"a-b", "a.b", true},        {"[x", "a", true},  // letters fold to lower case, which sorts after '['
        {"B", "_", false},
    };
    // A false result for both orders of 'A.test' and 'a.test' means the two count as equal, which
    // leaves the stored order of case-only twins to the sort.
    for (const auto& c : cases)
        EXPECT_EQ(CookieLists::lessCaseInsensitive(c.a, c.b), c.less) << c.a << " < " << c.b;
    // A case-insensitive substring test, in which an empty needle is always found.
    EXPECT_TRUE(CookieLists::containsCaseInsensitive("Shop.EXAMPLE.com", "example"));
    EXPECT_TRUE(CookieLists::containsCaseInsensitive("x", ""));
    EXPECT_FALSE(CookieLists::containsCaseInsensitive("exampl", "example"));
}

}  // namespace
