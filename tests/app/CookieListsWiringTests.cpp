// The controller's cookie keep and delete lists: built over the live "Cookies"
// preset at start-up and refreshed from the browsers' stores there, written
// through the controller's presets; and the browser cleaners' set, whose
// cookie cleans ask the keep list and rebuild the delete list.
#include <gtest/gtest.h>


#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BinaryCookies.h"
#include "BrowserCleanerSet.h"
#include "CookieLists.h"
#include "CookieSettings.h"
#include "FakeDeletionFrontDoor.h"
#include "PlistValue.h"
#include "Presets.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using browsers::CookieBrowser;
using browsers::CookieTable;
using Strings = std::vector<std::string>;

using testenv::chromeCookies;
using testenv::writeChromeCookies;

browsers::BinaryCookie safariCookie(const std::string& domain) {
    browsers::BinaryCookie c;
    c.domain = domain;
    c.name = "n";
    c.path = "/";
    c.value = "v";
    return c;
}

// The delete list of Chrome as the preset file on disk holds it.
Strings storedChromeDeleteList() {
    ostrelle::Presets reread;
    reread.loadCookies();
    Strings out;
    if (const platform::PlistArray* list =
            reread.dictCookies.at(browsers::CookieLists::disallowedKey(CookieBrowser::Chrome)).array())
        for (const auto& v : *list) out.push_back(v.toString());
    return out;
}

// The cleaners' set over cookie settings, wired as the controller wires them,
// the lists made over the stored "Cookies" preset as at start-up.
struct CookieCleaning {
    CookieCleaning() {
        presets.loadCookies();
        settings.makeLists();
    }
    ostrelle::BrowserCleanerSet::Needs needs() {
        ostrelle::BrowserCleanerSet::Needs n;
        n.deletion = &deletion;
        n.cookieLists = ostrelle::cookieListQuestions(settings);
        n.giveUp = &giveUp;
        return n;
    }
    std::atomic<bool> giveUp{false};
    testenv::FakeDeletionFrontDoor deletion;
    ostrelle::Presets presets;
    ostrelle::BrowserCleanerSet cleaners{needs()};
    ostrelle::CookieSettings settings{{&presets, &cleaners.sqlite()}};
};

TEST(CookieListsWiring, StartUpBuildsTheDeleteListsAndKeepingMovesADomain) {
    writeChromeCookies({".b.example.com", "a.example.org", "b.example.com"});
    ostrelle::AppDelegate controller;
    EXPECT_FALSE(controller.cookieSettings().disAllowedListContains(CookieBrowser::Chrome, "a.example.org")) << "no lists before start-up";
    controller.cookieSettings().refresh(CookieBrowser::Chrome);  // nothing to refresh yet: harmless
    controller.awakeFromNib();
    ASSERT_NE(controller.cookieSettings().lists(), nullptr);

    const Strings expected = {"a.example.org", "b.example.com"};
    EXPECT_EQ(controller.cookieSettings().lists()->masterList(CookieBrowser::Chrome, CookieTable::ToDelete), expected);
    EXPECT_EQ(controller.cookieSettings().lists()->shownList(CookieBrowser::Chrome, CookieTable::ToDelete), expected);
    EXPECT_TRUE(controller.cookieSettings().disAllowedListContains(CookieBrowser::Chrome, "b.example.com"));
    EXPECT_FALSE(controller.cookieSettings().allowedListContains(CookieBrowser::Chrome, "b.example.com"));
    // The lists are the live preset's, and the refresh wrote that preset.
    EXPECT_TRUE(controller.presets().dictCookies.at(browsers::CookieLists::disallowedKey(CookieBrowser::Chrome)).array());
    EXPECT_EQ(storedChromeDeleteList(), expected);
    // The other browsers have no store here: their lists stay empty.
    for (CookieBrowser b : {CookieBrowser::Safari, CookieBrowser::Firefox, CookieBrowser::Opera})
        EXPECT_EQ(controller.cookieSettings().lists()->numberOfRows(b, CookieTable::ToDelete), 0u) << int(b);

    controller.cookieSettings().lists()->sendCookieToKeep(CookieBrowser::Chrome, {1});
    EXPECT_TRUE(controller.cookieSettings().allowedListContains(CookieBrowser::Chrome, "b.example.com"));
    EXPECT_FALSE(controller.cookieSettings().disAllowedListContains(CookieBrowser::Chrome, "b.example.com"));
    EXPECT_FALSE(controller.cookieSettings().allowedListContains(CookieBrowser::Chrome, "a.example.org"));
    EXPECT_FALSE(controller.cookieSettings().allowedListContains(CookieBrowser::Opera, "b.example.com")) << "lists are per browser";

    // A refresh through the controller leaves the kept domain out and writes it.
    controller.cookieSettings().refresh(CookieBrowser::Chrome);
    EXPECT_EQ(controller.cookieSettings().lists()->masterList(CookieBrowser::Chrome, CookieTable::ToDelete),
              Strings{"a.example.org"});
    EXPECT_EQ(storedChromeDeleteList(), Strings{"a.example.org"});
}

TEST(CookieListsWiring, SafariCleanKeepsTheKeepListAndRefreshesTheDeleteList) {
    const fs::path file = browsers::sharedCookieStorageFile();
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(browsers::writeBinaryCookiesFile(
        file, browsers::binaryCookieJarFromCookies({safariCookie(".kept.net"), safariCookie("gone.org")})));
    CookieCleaning part;
    ASSERT_TRUE(part.settings.disAllowedListContains(CookieBrowser::Safari, "kept.net"));
    ASSERT_TRUE(part.settings.disAllowedListContains(CookieBrowser::Safari, "gone.org"));
    part.settings.lists()->sendCookieToKeep(CookieBrowser::Safari, {1});  // "kept.net"
    ASSERT_TRUE(part.settings.allowedListContains(CookieBrowser::Safari, "kept.net"));

    part.cleaners.safariCleaner().deleteSafariCookies();

    auto jar = browsers::readBinaryCookiesFile(file);
    ASSERT_TRUE(jar);
    Strings left;
    for (const auto& c : jar->allCookies()) left.push_back(c.domain);
    EXPECT_EQ(left, Strings{".kept.net"});
    // The refresh after the clean ran on the same lists.
    EXPECT_FALSE(part.settings.disAllowedListContains(CookieBrowser::Safari, "gone.org"));
    EXPECT_EQ(part.settings.lists()->numberOfRows(CookieBrowser::Safari, CookieTable::ToDelete), 0u);
}

// The three database browsers go through the same wiring: their cleans ask
// the keep list and rebuild the delete list.
TEST(CookieListsWiring, DatabaseBrowserCleansKeepTheKeepList) {
    const fs::path firefox =
        testenv::home() / "Library/Application Support/Firefox/Profiles/p.default/cookies.sqlite";
    {
        testenv::Database d(firefox);
        d.exec("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, host TEXT);"
               "INSERT INTO moz_cookies (host) VALUES ('.kept.net'), ('gone.org');");
    }
    writeChromeCookies({".kept.net", "gone.org"});
    const fs::path opera = testenv::home() / "Library/Application Support/com.operasoftware.Opera/Cookies";
    fs::create_directories(opera.parent_path());
    fs::copy_file(chromeCookies(), opera);
    CookieCleaning part;
    for (CookieBrowser b : {CookieBrowser::Firefox, CookieBrowser::Chrome, CookieBrowser::Opera}) {
        ASSERT_EQ(part.settings.lists()->masterList(b, CookieTable::ToDelete), (Strings{"gone.org", "kept.net"}));
        part.settings.lists()->sendCookieToKeep(b, {1});  // "kept.net"
    }
    EXPECT_EQ(part.cleaners.firefoxCleaner().countFirefoxCookies().first, 2u);
    EXPECT_EQ(part.cleaners.chromeCleaner().countChromeCookies().first, 2u);
    EXPECT_EQ(part.cleaners.operaCleaner().countOperaCookies().first, 2u);

    part.cleaners.firefoxCleaner().deleteFirefoxCookies();
    part.cleaners.chromeCleaner().deleteChromeCookies();
    part.cleaners.operaCleaner().deleteOperaCookies();

    EXPECT_EQ(part.cleaners.firefoxCleaner().countFirefoxCookies().first, 1u);
    EXPECT_EQ(part.cleaners.chromeCleaner().countChromeCookies().first, 1u);
    EXPECT_EQ(part.cleaners.operaCleaner().countOperaCookies().first, 1u);
    for (CookieBrowser b : {CookieBrowser::Firefox, CookieBrowser::Chrome, CookieBrowser::Opera}) {
        EXPECT_EQ(part.settings.lists()->numberOfRows(b, CookieTable::ToDelete), 0u) << int(b);
        EXPECT_EQ(part.settings.lists()->masterList(b, CookieTable::ToKeep), Strings{"kept.net"}) << int(b);
    }
}

}  // namespace
