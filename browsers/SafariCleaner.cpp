/*
 * Counts and cleans four Safari stores: the history (the History.db database, else the older
 * History.plist with its index), the cache folder, the shared binary cookie file and the download
 * list. Each count shows the path it reads and answers a CountResult of (items, bytes), which is
 * (0, 0) when the folder or store is missing or cannot be read. Each delete checks the same paths
 * again before it removes or rewrites anything. History goes through the shared SQLite wrapper,
 * which is re-pointed with setfilePath inside a SQLite::Leaf, and cookies go through the binary
 * cookie reader and writer. Files go through the support helpers, which are given this cleaner's
 * Needs.
 */
#include "SafariCleaner.h"

#include <sys/stat.h>

#include "Log.h"
#include "Paths.h"
#include "PlistValue.h"
#include "SizeOnDisk.h"
#include "UnreadWatch.h"

namespace browsers {

namespace {

namespace fs = std::filesystem;
using support::entryExists;
using support::entryStat;
using support::isFolder;
using support::isRegularFile;
using support::walkEntries;

// Pauses after showing a path, so the path field can be read while counting.
constexpr double kHistoryPause = 0.0083;
constexpr double kOtherPause = 0.00125;

// The tables History.db is emptied of, one statement each, handed together as one list to
// support::runLogged; only rows go and the tables themselves stay.
const char* const kHistoryDeletes[] = {
    "DELETE FROM history_items;",
    "DELETE FROM history_visits;",
    "DELETE FROM history_tombstones;",
    "DELETE FROM metadata;",
};

// Number of elements of the array under `key` of a dictionary property list.
// Logs and answers 0 when the file cannot be read or is not of that shape.
std::uint64_t plistArrayCount(const fs::path& file, const char* key) {
    platform::PlistError error;
    const auto plist = platform::plistFromFile(file, &error);
    // A file that cannot be parsed is noted to the thread's UnreadWatch, so this 0 is told apart
    // from an empty list.
    if (!plist) {
        platform::NSLogf("Safari: cannot read %s: %s", file.c_str(), error.message.c_str());
        noteUnread("it cannot be read as a property list");
        return 0;
    }
    const platform::PlistValue* member = plist->find(key);
    // A readable file of the wrong shape is only logged and not noted as unread, so its 0 counts
    // like an empty store.
    if (!member || !member->isArray()) {
        platform::NSLogf("Safari: %s holds no \"%s\" array", file.c_str(), key);
        return 0;
    }
    // Only the top-level array is counted: an array of 120 dictionaries answers 120, whatever each
    // dictionary holds.
    return member->array()->size();
}

}  // namespace

// Keeps a reference to the shared wrapper, which must therefore outlive this cleaner; Needs is
// moved in and supplies what showPath, deleteOne and the cookie clean call.
SafariCleaner::SafariCleaner(SQLite& sqlite, Needs needs) : sqlite_(sqlite), needs_(std::move(needs)) {}

// Every location is built anew from the platform folders at each call; nothing is cached between
// calls.
fs::path SafariCleaner::safariFolder() { return platform::userLibraryDirectory() / "Safari"; }
fs::path SafariCleaner::historyDatabase() { return safariFolder() / "History.db"; }
fs::path SafariCleaner::historyList() { return safariFolder() / "History.plist"; }
fs::path SafariCleaner::historyIndex() { return safariFolder() / "HistoryIndex.sk"; }
fs::path SafariCleaner::downloadList() { return safariFolder() / "Downloads.plist"; }
fs::path SafariCleaner::cookieFolder() { return platform::userLibraryDirectory() / "Cookies"; }
fs::path SafariCleaner::cookieFile() { return cookieFolder() / "Cookies.binarycookies"; }
fs::path SafariCleaner::cacheFolder() { return platform::cachesDirectory() / "com.apple.Safari"; }

std::string SafariCleaner::strippedDomain(const std::string& domain) { return support::strippedHost(domain); }

// Makes the same folder and regular-file checks as the count, but a read failure here is only
// logged, not noted as unread.
std::vector<BinaryCookie> SafariCleaner::sharedCookies() {
    if (!isFolder(cookieFolder()) || !isRegularFile(cookieFile())) return {};
    std::string error;
    const auto jar = readBinaryCookiesFile(cookieFile(), &error);
    if (!jar) {
        platform::NSLogf("Safari: cannot read cookies from %s: %s", cookieFile().c_str(), error.c_str());
        return {};
    }
    return jar->allCookies();
}

void SafariCleaner::showPath(const fs::path& path, double pauseSeconds) {
    support::showPath(needs_, path.string(), pauseSeconds);
}

void SafariCleaner::deleteOne(const fs::path& path) { support::deleteFiles(needs_, {path.string()}); }

CountResult SafariCleaner::countSafariHistory() {
    // The Leaf lives to the end of the method, so every statement of this count shares one
    // lock-wait budget, including on the early returns.
    const SQLite::Leaf leaf(sqlite_);
    if (!isFolder(safariFolder())) return {0, 0};
    const fs::path database = historyDatabase();
    std::uint64_t databaseSize = 0;
    if (support::storeFile(database, &databaseSize)) {
        // The database takes precedence over the old list, even when it
        // cannot be read.
        showPath(database, kHistoryPause);
        sqlite_.setfilePath(database.string());
        SQLiteResult result;
        // The rows themselves are not used: only their number becomes the item count.
        sqlite_.query("SELECT * FROM history_items;", result);
        // A locked or unreadable database counts (0, 0) and the older list is not tried instead.
        if (!result.isOK()) {
            platform::NSLogf("Safari: history in %s not counted: %s", database.c_str(), result.errorCode().c_str());
            return {0, 0};
        }
        const std::uint64_t count = result.rows().size();
        // For example, 250 rows in a 2 MB file give (250, 2 MB), while an empty table gives (0, 0)
        // even though the file still takes space.
        return {count, count > 0 ? databaseSize : 0};
    }
    const fs::path list = historyList();
    std::uint64_t listSize = 0;
    if (support::storeFile(list, &listSize)) {
        showPath(list, kHistoryPause);
        const std::uint64_t count = plistArrayCount(list, "WebHistoryDates");
        std::uint64_t indexSize = 0;
        // The index adds its size to the list's but adds no items: a 40 KB list with a 10 KB index
        // answers 50 KB.
        if (isRegularFile(historyIndex(), &indexSize)) listSize += indexSize;
        return {count, listSize};
    }
    return {0, 0};
}

void SafariCleaner::deleteSafariHistory() {
    const SQLite::Leaf leaf(sqlite_);
    if (!isFolder(safariFolder())) return;
    const fs::path database = historyDatabase();
    // The database is emptied whenever it is a regular file, without the storeFile test the count
    // makes.
    if (isRegularFile(database)) {
        sqlite_.setfilePath(database.string());
        // Whatever runLogged does with a failing delete, the code after it still removes the old
        // list and index.
        support::runLogged(sqlite_, std::vector<SQLiteStatement>(std::begin(kHistoryDeletes), std::end(kHistoryDeletes)));
    }
    // The old list and its index go whatever became of the database.
    if (entryExists(historyList())) deleteOne(historyList());
    if (entryExists(historyIndex())) deleteOne(historyIndex());
}

CountResult SafariCleaner::countSafariCaches() {
    if (!isFolder(platform::cachesDirectory())) return {0, 0};
    const fs::path cache = cacheFolder();
    // The path is shown before it is checked, so the path field moves on even when there is no
    // cache.
    showPath(cache, kOtherPause);
    struct stat st {};
    // entryStat is used so that the same stat gives the folder's own size on disk, which starts
    // the total; the folder itself adds no count.
    if (!entryStat(cache, st) || !S_ISDIR(st.st_mode)) return {0, 0};
    std::uint64_t count = 0;
    std::uint64_t size = platform::sizeOnDisk(st);
    // walkEntries adds each entry's count and size to both totals in place.
    walkEntries(cache, count, size);
    return {count, size};
}

void SafariCleaner::deleteSafariCaches() {
    if (isFolder(platform::cachesDirectory()) && entryExists(cacheFolder())) deleteOne(cacheFolder());
}

CountResult SafariCleaner::countSafariCookies() {
    std::uint64_t fileSize = 0;
    if (!isFolder(cookieFolder()) || !support::storeFile(cookieFile(), &fileSize)) return {0, 0};
    showPath(cookieFile(), kOtherPause);
    std::string error;
    const auto jar = readBinaryCookiesFile(cookieFile(), &error);
    if (!jar) {
        platform::NSLogf("Safari: cookies in %s not counted: %s", cookieFile().c_str(), error.c_str());
        // The reader's error is carried into the note, so the reason shows why the count is 0.
        noteUnread("it cannot be read (" + error + ")");
        return {0, 0};
    }
    const std::uint64_t count = jar->cookieCount();
    // A jar with no cookies, or a file whose size is 0, counts nothing, so the two figures are
    // either both zero or both set.
    if (count == 0 || fileSize == 0) return {0, 0};
    return {count, fileSize};
}

void SafariCleaner::deleteSafariCookies() {
    const fs::path file = cookieFile();
    if (isFolder(cookieFolder()) && entryExists(file)) {
        std::string error;
        // A path that is not a regular file is not read at all: jar is then empty with an empty
        // error, which the next lines turn into "not a regular file".
        auto jar = isRegularFile(file) ? readBinaryCookiesFile(file, &error) : std::nullopt;
        if (!jar) {
            if (error.empty()) error = "not a regular file";
            platform::NSLogf("Safari: cookies in %s left alone: %s", file.c_str(), error.c_str());
        } else {
            // A checksum that does not match is only logged; the cookies are still filtered and
            // written back.
            if (!jar->checksumMatches)
                platform::NSLogf("Safari: checksum of %s does not match its pages", file.c_str());
            const auto& kept = needs_.allowedListContains;
            // A cookie is removed unless the allowed-list callback accepts its domain with leading
            // dots stripped (".host" is tested as "host"); with no callback set, every cookie
            // goes.
            const std::size_t removed = jar->removeCookiesIf(
                [&kept](const BinaryCookie& cookie) { return !(kept && kept(strippedDomain(cookie.domain))); });
            // The file is rewritten only when something was removed, so a jar holding only kept
            // cookies stays exactly as it was on disk.
            if (removed > 0 && !writeBinaryCookiesFile(file, *jar, &error))
                platform::NSLogf("Safari: cookies in %s not rewritten: %s", file.c_str(), error.c_str());
        }
    }
    // The delete list is rebuilt from what is left, also when nothing was there.
    if (needs_.refreshCookiesList) needs_.refreshCookiesList();
}

CountResult SafariCleaner::countSafariDownloadsHistory() {
    const fs::path list = downloadList();
    std::uint64_t size = 0;
    if (!isFolder(safariFolder()) || !support::storeFile(list, &size)) return {0, 0};
    showPath(list, kOtherPause);
    // The size is the list file's and stands even when parsing fails and the count is 0.
    return {plistArrayCount(list, "DownloadHistory"), size};
}

void SafariCleaner::deleteSafariDownloadHistory() {
    if (isFolder(safariFolder()) && entryExists(downloadList())) deleteOne(downloadList());
}

}  // namespace browsers
