/*
 * Gathers every browser leaf the cleaner knows into one fixed table and runs a row's count or
 * delete under a watch that records which stores it could not read or had to leave. Each row pairs
 * the leaf's tree shape with two captureless lambdas that reach the right cleaner through
 * BrowserCleaners, plus the clean's announcement text, progress percent and pause. browserLeaves
 * builds the table on first use. browserLeafShapes and browserLeaf only read it, so the row
 * pointers they hand out stay valid for the rest of the program. countLeaf and eraseLeaf are the
 * only places here that call a row's methods, and each wraps the call in its watch.
 */
#include "BrowserLeaves.h"

#include "ChromeCleaner.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "SafariCleaner.h"
#include "UnreadWatch.h"

namespace browsers {

namespace {

// Information texts shared by the same leaf across browsers; the four helpers below splice a
// browser name into texts that differ only by browser.
const char* const kCacheInfo = "Cache contains all the information about recently accessed web pages for later use.";
const char* const kCookieInfo =
    "Cookies are small text files stored by the website server containing information about the "
    "user\u2019s visit to that website.";
const char* const kSessionInfo =
    "Sessions contains all the information that persists throughout the user's interaction with the web site.";
const char* const kAppCacheInfo = "Contains information about the web based applications for later use.";
const char* const kSitePrefsInfo =
    "List of entries containing details regarding settings for a particular website like zoom level, "
    "permissions etc.";

// For example, historyInfo("Safari") yields "Contains information on the list of websites visited
// using Safari, also includes the date & time of visit."
std::string historyInfo(const std::string& browser) {
    return "Contains information on the list of websites visited using " + browser +
           ", also includes the date & time of visit.";
}
std::string downloadsInfo(const std::string& browser) {
    return "Contains list of details of all the recently downloaded files on " + browser +
           " like name, size, date etc.";
}
std::string formInfo(const std::string& browser) {
    return "List of entries that contains all the data entered recently while submitting a form in " + browser +
           " browser.";
}
std::string passwordsInfo(const std::string& browser) {
    return "List of entries that contains all the passwords used for logging into an account through " +
           browser + " browser.";
}

}  // namespace

// The table is a function-local static, so it is built on the first call, and the language makes
// that construction happen once even when several threads call at the same time.
const std::vector<BrowserLeaf>& browserLeaves() {
    namespace n = engine::browsernode;
    namespace l = engine::leafname;
    // Each row reads {browser node, leaf name, default mark, information text}, count, erase,
    // announcement, percent, pause. The lambdas capture nothing, which lets them convert to the
    // plain function pointers BrowserLeaf stores. Rows appear in tree order. The Safari, Firefox
    // and Chrome rows carry percents from 5 to 98, while every Opera row carries -1 and so only
    // queues its text. The Opera rows also use pauses of 1 or 0.5 seconds after their first two
    // rows.
    static const std::vector<BrowserLeaf> rows = {
        {{n::kSafari, l::kInternetHistory, 0, historyInfo("Safari")},
         [](BrowserCleaners& c) { return c.safariCleaner().countSafariHistory(); },
         [](BrowserCleaners& c) { c.safariCleaner().deleteSafariHistory(); },
         "Repairing Safari History", 5, 5},
        {{n::kSafari, l::kInternetCache, 1, kCacheInfo},
         [](BrowserCleaners& c) { return c.safariCleaner().countSafariCaches(); },
         [](BrowserCleaners& c) { c.safariCleaner().deleteSafariCaches(); },
         "Repairing Safari Cache", 10, 5},
        {{n::kSafari, l::kCookies, 0, kCookieInfo},
         [](BrowserCleaners& c) { return c.safariCleaner().countSafariCookies(); },
         [](BrowserCleaners& c) { c.safariCleaner().deleteSafariCookies(); },
         "Repairing Safari Cookies", 15, 5},
        {{n::kSafari, l::kDownloadHistory, 1, downloadsInfo("Safari")},
         [](BrowserCleaners& c) { return c.safariCleaner().countSafariDownloadsHistory(); },
         [](BrowserCleaners& c) { c.safariCleaner().deleteSafariDownloadHistory(); },
         "Repairing Safari Download History", 20, 5},
        {{n::kFirefox, l::kInternetHistory, 0, historyInfo("Firefox")},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxInternetHistory(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxInternetHistory(); },
         "Repairing Firefox History", 25, 5},
        {{n::kFirefox, l::kInternetCache, 1, kCacheInfo},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxInternetCaches(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxInternetCaches(); },
         "Repairing Firefox Cache", 30, 5},
        {{n::kFirefox, l::kCookies, 0, kCookieInfo},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxCookies(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxCookies(); },
         "Repairing Firefox Cookies", 35, 5},
        {{n::kFirefox, l::kDownloadHistory, 1, downloadsInfo("Firefox")},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxDownloadHistory(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxDownloadHistory(); },
         "Repairing Firefox Download History", 40, 5},
        {{n::kFirefox, l::kSavedFormInformation, 1, formInfo("Firefox")},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxFormHistory(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxFormHistory(); },
         "Repairing Firefox History", 45, 5},
        {{n::kFirefox, l::kSavedPasswords, 0, passwordsInfo("Firefox")},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxSignOns(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxSignons(); },
         "Repairing Firefox Signons", 50, 5},
        {{n::kFirefox, l::kSessions, 0, kSessionInfo},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxSessions(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxSessions(); },
         "Repairing Firefox Session", 55, 5},
        {{n::kFirefox, l::kSitePreferences, 0, kSitePrefsInfo},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxSitePrefs(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxSitePrefs(); },
         "Repairing Firefox Site Pref", 60, 5},
        {{n::kFirefox, l::kApplicationCache, 1, kAppCacheInfo},
         [](BrowserCleaners& c) { return c.firefoxCleaner().countFirefoxAppCaches(); },
         [](BrowserCleaners& c) { c.firefoxCleaner().deleteFirefoxAppCaches(); },
         "Repairing Firefox App Caches", 65, 5},
        {{n::kChrome, l::kInternetHistory, 0, historyInfo("Google Chrome")},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeHistory(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeHistory(); },
         "Repairing Chrome History", 68, 5},
        {{n::kChrome, l::kInternetCache, 1, kCacheInfo},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeCaches(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeCaches(); },
         "Repairing Chrome Caches", 71, 5},
        {{n::kChrome, l::kCookies, 0, kCookieInfo},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeCookies(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeCookies(); },
         "Repairing Chrome Cookies", 75, 5},
        {{n::kChrome, l::kCurrentSession, 0, "Contains data regarding settings for websites that are currently visited."},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeCurrentSession(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeCurrentSession(); },
         "Repairing Chrome Session", 80, 5},
        {{n::kChrome, l::kCurrentTabs, 1, "Contains data regarding settings for current browser tabs."},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeCurrentTabs(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeCurrentTabs(); },
         "Repairing Chrome Tabs", 85, 5},
        {{n::kChrome, l::kSavedFormInformation, 1, formInfo("Google Chrome")},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeSavedFormInformation(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeSavedFormInformation(); },
         "Repairing Chrome Saved Forms", 90, 5},
        {{n::kChrome, l::kSavedPasswords, 0, passwordsInfo("Google Chrome")},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeSavedPasswords(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeSavedPasswords(); },
         "Repairing Chrome Saved Passwords", 93, 5},
        {{n::kChrome, l::kLastSession, 0, "Contains data regarding settings for websites that were visited last time."},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeLastSession(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeLastSession(); },
         "Repairing Chrome Last Session", 95, 5},
        {{n::kChrome, l::kLastTabs, 1, "Contains data regarding settings for browser tabs that were last open."},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeLastTabs(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeLastTabs(); },
         "Repairing Chrome Last Tabs", 97, 5},
        {{n::kChrome, l::kSiteIcons, 1, "Contains an array of images that are saved on your Google Chrome browser."},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeSiteIcons(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeSiteIcons(); },
         "Repairing Chrome Site Icons", 98, 5},
        {{n::kChrome, l::kTopSites, 1, "Contains a list of websites that are more frequently visited in Google Chrome Browser."},
         [](BrowserCleaners& c) { return c.chromeCleaner().countChromeTopSites(); },
         [](BrowserCleaners& c) { c.chromeCleaner().deleteChromeTopSites(); },
         "Repairing Chrome Top Sites", 98, 5},
        {{n::kOpera, l::kInternetHistory, 0, historyInfo("Opera")},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaInternetHistory(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaInternetHistory(); },
         "Repairing Opera History", -1, 5},
        {{n::kOpera, l::kInternetCache, 1, kCacheInfo},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaInternetCaches(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaInternetCaches(); },
         "Repairing Opera Cache", -1, 5},
        {{n::kOpera, l::kCookies, 0, kCookieInfo},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaCookies(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaCookies(); },
         "Repairing Opera Cookies", -1, 1},
        {{n::kOpera, l::kDownloadHistory, 1, downloadsInfo("Opera")},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaDownloadHistory(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaDownloadHistory(); },
         "Repairing Opera Download History", -1, 1},
        {{n::kOpera, l::kSavedFormInformation, 1, formInfo("Opera")},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaFormHistory(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaFormHistory(); },
         "Repairing Form History", -1, 1},
        {{n::kOpera, l::kSavedPasswords, 0, passwordsInfo("Opera")},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaSignOns(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaSignons(); },
         "Repairing Opera Signons", -1, 1},
        {{n::kOpera, l::kSessions, 0, kSessionInfo},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaSessions(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaSessions(); },
         "Repairing Opera Sessions", -1, 1},
        {{n::kOpera, l::kApplicationCache, 1, kAppCacheInfo},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaAppCaches(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaAppCaches(); },
         "Repairing Opera App Caches", -1, 1},
        {{n::kOpera, l::kStash, 1, "Local storage of webpages for viewing offline."},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaStash(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaStash(); },
         "Repairing Opera stash", -1, 0.5},
        {{n::kOpera, l::kThumbnails, 1, "Contains an array of images that are saved on your Opera browser."},
         [](BrowserCleaners& c) { return c.operaCleaner().countOperaThumbs(); },
         [](BrowserCleaners& c) { c.operaCleaner().deleteOperaThumbs(); },
         "Repairing Opera Thumbnails", -1, 0.5},
    };
    // The reference stays valid for the rest of the program, because the vector is never rebuilt
    // or changed.
    return rows;
}

// The answer's found is whatever the row's count returns, and notRead is the watch's reason, which
// stays empty when nothing went unread.
LeafCount countLeaf(const BrowserLeaf& row, BrowserCleaners& cleaners) {
    // The watch is made before the count runs so that it sees every store the count notes as
    // unread, and it is asked why() before it goes out of scope at return.
    const UnreadWatch watch;
    LeafCount counted;
    counted.found = row.count(cleaners);
    counted.notRead = watch.why();
    return counted;
}

// The stores a delete left untouched are reported by the watch, not by the row's erase, which
// returns nothing.
std::vector<std::pair<std::string, std::string>> eraseLeaf(const BrowserLeaf& row, BrowserCleaners& cleaners) {
    // Constructed before the erase for the same reason as in countLeaf: a store left before the
    // watch exists would not be reported.
    const LeftStoresWatch watch;
    row.erase(cleaners);
    return watch.left();
}

// Copies each row's shape once, in table order, so the tree can take a plain vector of shapes; the
// lambda runs only on the first call, under the same once-only static initialization as the table.
const std::vector<engine::LeafShape>& browserLeafShapes() {
    static const std::vector<engine::LeafShape> shapes = [] {
        std::vector<engine::LeafShape> out;
        for (const BrowserLeaf& row : browserLeaves()) out.push_back(row.shape);
        return out;
    }();
    return shapes;
}

// A linear search over the table that compares both names exactly, with no case folding. The first
// matching row wins, and the pointer points into the static table, so the caller never frees it.
const BrowserLeaf* browserLeaf(const std::string& browserNode, const std::string& leaf) {
    for (const BrowserLeaf& row : browserLeaves())
        if (browserNode == row.shape.browserNode && leaf == row.shape.description) return &row;
    return nullptr;
}

}  // namespace browsers
