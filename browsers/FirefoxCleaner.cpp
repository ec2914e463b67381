/*
 * Counts and deletes the Firefox leaves other than Internet History. Database leaves work in a
 * `.sqlite` file of the data profile, reached through `database()`, and re-point the shared
 * wrapper while a `SQLite::Leaf` is held. Sessions come from the data profile's session files.
 * Both cache leaves work in the cache profile: one takes its `Cache` folder and the other takes
 * everything else beside it. Each count returns (items, bytes on disk) and gives (0, 0) when its
 * profile or file is missing. Every database delete ends by asking for the Firefox cookie list to
 * be rebuilt.
 */
#include "FirefoxCleaner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Log.h"
#include "Paths.h"
#include "SizeOnDisk.h"

namespace browsers {

namespace fs = std::filesystem;
using support::entryExists;
using support::isRegularFile;

namespace {

// Pauses handed to `showPath` with each path shown; the app-cache walk uses twice the others'
// pause.
constexpr double kSitePrefsPause = 0.0003;
constexpr double kSessionsPause = 0.0003;
constexpr double kInternetCachePause = 0.0003;
constexpr double kAppCachePause = 0.0006;

// A download whose state is 1 has finished.
constexpr char kFinishedDownloads[] = "SELECT * FROM moz_downloads WHERE state=1;";
// Removes exactly the rows `kFinishedDownloads` selects, so a count and the clean that follows it
// agree.
constexpr char kDeleteFinishedDownloads[] = "DELETE FROM moz_downloads WHERE state=1;";

constexpr char kSessionMarker[] = "{\"url\":\"";
// Excludes the terminating NUL: the marker `{"url":"` has 8 characters, so `kMarkerLength` is 8
// and up to 7 bytes are carried between reads.
constexpr std::size_t kMarkerLength = sizeof(kSessionMarker) - 1;
constexpr std::size_t kReadPiece = 64 * 1024;

}  // namespace

FirefoxCleaner::FirefoxCleaner(SQLite& sqlite, Needs needs) : sqlite_(sqlite), needs_(std::move(needs)) {}

fs::path FirefoxCleaner::dataRoot() { return platform::applicationSupportDirectory() / "Firefox"; }
fs::path FirefoxCleaner::dataProfilesFolder() { return dataRoot() / "Profiles"; }
fs::path FirefoxCleaner::cacheProfilesFolder() { return platform::cachesDirectory() / "Firefox" / "Profiles"; }

std::optional<fs::path> FirefoxCleaner::firstDefaultEntry(const fs::path& profiles) {
    if (!support::realFolder(profiles, "Firefox")) return std::nullopt;
    for (const std::string& name : support::listFolder(profiles)) {
        // Matches only an exact `.default` extension: `abcd.default` qualifies,
        // `abcd.default-release` does not, and a bare `.default` has no extension under
        // `std::filesystem`.
        if (fs::path(name).extension() != ".default") continue;
        // The first such entry is the profile; when it is no real folder
        // there is none.
        const fs::path profile = profiles / name;
        if (!support::realFolder(profile, "Firefox")) return std::nullopt;
        return profile;
    }
    return std::nullopt;
}

std::optional<fs::path> FirefoxCleaner::dataProfile() {
    // Every folder on the path is checked level by level, so a missing or rejected parent ends the
    // search before Profiles is listed.
    if (!support::realFolder(dataRoot(), "Firefox")) return std::nullopt;
    return firstDefaultEntry(dataProfilesFolder());
}

std::optional<fs::path> FirefoxCleaner::cacheProfile() {
    // The Caches folder and its Firefox folder are each checked before the Profiles folder beneath
    // them.
    if (!support::realFolder(platform::cachesDirectory(), "Firefox")) return std::nullopt;
    if (!support::realFolder(platform::cachesDirectory() / "Firefox", "Firefox")) return std::nullopt;
    return firstDefaultEntry(cacheProfilesFolder());
}

std::optional<std::uint64_t> FirefoxCleaner::countSessionMarkers(const fs::path& file) {
    // O_NONBLOCK: a FIFO in the file's place must not hold the scan.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // `O_NOFOLLOW` makes `open` fail on a symbolic link, and this check turns away anything that
    // is not a regular file; both cases give nullopt.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // The file is read in pieces; the last bytes of one piece go before the
    // next, so a marker across the seam is found once.
    std::vector<char> buffer(kMarkerLength - 1 + kReadPiece);
    std::size_t carried = 0;
    std::uint64_t count = 0;
    for (;;) {
        // Each read lands after the carried bytes, so the search below covers the seam.
        const ssize_t got = ::read(fd, buffer.data() + carried, kReadPiece);
        if (got < 0) {
            // A read interrupted by a signal is retried; any other error abandons the count.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        const std::size_t filled = carried + static_cast<std::size_t>(got);
        const char* begin = buffer.data();
        const char* end = begin + filled;
        for (const char* at = begin;;) {
            at = std::search(at, end, kSessionMarker, kSessionMarker + kMarkerLength);
            if (at == end) break;
            ++count;
            // The search resumes after the whole match, so matches are counted without overlap.
            at += kMarkerLength;
        }
        // The marker cannot overlap itself, so a match never starts inside
        // the carried bytes of one already counted.
        carried = std::min(filled, kMarkerLength - 1);
        std::memmove(buffer.data(), end - carried, carried);
    }
    ::close(fd);
    return count;
}

std::optional<fs::path> FirefoxCleaner::database(const char* name) const {
    const auto profile = dataProfile();
    if (!profile) return std::nullopt;
    const fs::path file = *profile / name;
    // A file that `storeFile` turns down counts as missing, so its leaf counts (0, 0) and its
    // delete does nothing.
    if (!support::storeFile(file)) return std::nullopt;
    return file;
}

void FirefoxCleaner::refreshCookiesList() {
    // The callback is optional; when it is unset, no rebuild is asked for.
    if (needs_.refreshCookiesList) needs_.refreshCookiesList();
}

// ---- databases

CountResult FirefoxCleaner::countOneTable(const char* file, const char* table, bool showPath) {
    const SQLite::Leaf leaf(sqlite_);
    const auto path = database(file);
    if (!path) return {0, 0};
    // Only the Site Preferences leaf shows its database path, and it uses that leaf's pause.
    if (showPath) support::showPath(needs_, path->string(), kSitePrefsPause);
    CountResult sum{0, 0};
    // When `countTables` reports 0 the result is (0, 0), and anything it summed is discarded.
    if (support::countTables(sqlite_, *path, {table}, sum) == 0) return {0, 0};
    return sum;
}

CountResult FirefoxCleaner::countTwoTables(const char* file, const char* first, const char* second) {
    const SQLite::Leaf leaf(sqlite_);
    const auto path = database(file);
    if (!path) return {0, 0};
    CountResult sum{0, 0};
    // Either table alone still counts.
    if (support::countTables(sqlite_, *path, {first, second}, sum) == 0) return {0, 0};
    return sum;
}

void FirefoxCleaner::emptyThenRefresh(const char* file, const std::vector<SQLiteStatement>& statements) {
    const SQLite::Leaf leaf(sqlite_);
    if (const auto path = database(file)) {
        support::pointAt(sqlite_, *path);
        support::runLogged(sqlite_, statements);
    }
    // The delete list is rebuilt whatever became of the database.
    refreshCookiesList();
}

CountResult FirefoxCleaner::countFirefoxCookies() { return countOneTable("cookies.sqlite", "moz_cookies", false); }
CountResult FirefoxCleaner::countFirefoxDownloadHistory() {
    // Only the finished downloads, the ones the clean removes: one still
    // running, paused or failed stays, and counting it would leave an issue
    // no clean can ever fix.
    const SQLite::Leaf leaf(sqlite_);
    const auto path = database("downloads.sqlite");
    if (!path) return {0, 0};
    // Points the shared wrapper at this database before running the raw query, since `countTables`
    // is not used here.
    support::pointAt(sqlite_, *path);
    SQLiteResult result;
    sqlite_.query(kFinishedDownloads, result);
    if (!result.isOK()) return {0, 0};
    // The item count is the number of finished downloads, and the size comes from those rows
    // alone.
    return {result.rows().size(), support::resultSize(result)};
}
CountResult FirefoxCleaner::countFirefoxSitePrefs() { return countOneTable("content-prefs.sqlite", "prefs", true); }
CountResult FirefoxCleaner::countFirefoxFormHistory() {
    return countTwoTables("formhistory.sqlite", "moz_formhistory", "moz_deleted_formhistory");
}
CountResult FirefoxCleaner::countFirefoxSignOns() {
    return countTwoTables("signons.sqlite", "moz_logins", "moz_deleted_logins");
}

void FirefoxCleaner::deleteFirefoxCookies() {
    const SQLite::Leaf leaf(sqlite_);
    // Only cookies whose host is not kept are removed; the cookie list is rebuilt even when the
    // database is missing.
    if (const auto path = database("cookies.sqlite"))
        support::deleteUnkeptCookies(sqlite_, *path, "moz_cookies", "host", needs_, "Firefox");
    refreshCookiesList();
}

void FirefoxCleaner::deleteFirefoxDownloadHistory() {
    // Finished downloads only; those in other states stay.
    emptyThenRefresh("downloads.sqlite", {kDeleteFinishedDownloads});
}

void FirefoxCleaner::deleteFirefoxFormHistory() {
    emptyThenRefresh("formhistory.sqlite", {"DELETE FROM moz_formhistory", "DELETE FROM moz_deleted_formhistory"});
}

void FirefoxCleaner::deleteFirefoxSignons() {
    emptyThenRefresh("signons.sqlite", {"DELETE FROM moz_logins", "DELETE FROM moz_deleted_logins"});
}

void FirefoxCleaner::deleteFirefoxSitePrefs() { emptyThenRefresh("content-prefs.sqlite", {"DELETE FROM prefs"}); }

// ---- sessions

CountResult FirefoxCleaner::countFirefoxSessions() {
    const auto profile = dataProfile();
    if (!profile) return {0, 0};
    const fs::path session = *profile / "sessionstore.js";
    struct stat st {};
    // A session file that cannot be stat'ed gives (0, 0), even if a backup file exists.
    if (!support::entryStat(session, st)) return {0, 0};
    support::showPath(needs_, session.string(), kSessionsPause);
    std::uint64_t count = 0;
    if (const auto markers = countSessionMarkers(session))
        count = *markers;
    else
        platform::NSLog("Error reading Firefox Sessions file");
    // The session file's own size counts only when markers were found; the backup's size is still
    // added. A file with no markers and a 4 KiB backup therefore gives (0, 4096).
    std::uint64_t size = count > 0 ? platform::sizeOnDisk(st) : 0;
    std::uint64_t backup = 0;
    if (isRegularFile(*profile / "sessionstore.bak", &backup)) size += backup;
    return {count, size};
}

void FirefoxCleaner::deleteFirefoxSessions() {
    const auto profile = dataProfile();
    if (!profile) return;
    // Each file is deleted on its own, so one can go when the other is absent.
    for (const char* name : {"sessionstore.js", "sessionstore.bak"}) {
        const fs::path file = *profile / name;
        if (entryExists(file)) support::deleteFiles(needs_, {file.string()});
    }
}

// ---- caches

CountResult FirefoxCleaner::countFirefoxInternetCaches() {
    const auto profile = cacheProfile();
    if (!profile) return {0, 0};
    const fs::path cache = *profile / "Cache";
    if (!support::realFolder(cache, "Firefox")) return {0, 0};
    CountResult sum{0, 0};
    // Every entry below `Cache` counts once, with its size on disk, and its relative path is
    // shown.
    support::walkBelow(cache, [&](const std::string& relative, const struct stat& entry) {
        ++sum.first;
        sum.second += platform::sizeOnDisk(entry);
        support::showPath(needs_, relative, kInternetCachePause);
        return true;
    });
    return sum;
}

CountResult FirefoxCleaner::countFirefoxAppCaches() {
    const auto profile = cacheProfile();
    if (!profile) return {0, 0};
    CountResult sum{0, 0};
    support::walkBelow(*profile, [&](const std::string& relative, const struct stat& entry) {
        // The top-level Cache folder is the Internet Cache leaf's.
        if (relative == "Cache") return false;
        ++sum.first;
        sum.second += platform::sizeOnDisk(entry);
        support::showPath(needs_, relative, kAppCachePause);
        return true;
    });
    return sum;
}

void FirefoxCleaner::deleteFirefoxInternetCaches() {
    const auto profile = cacheProfile();
    if (!profile) return;
    const fs::path cache = *profile / "Cache";
    // The whole `Cache` folder is handed over as one path.
    if (entryExists(cache)) support::deleteFiles(needs_, {cache.string()});
}

void FirefoxCleaner::deleteFirefoxAppCaches() {
    const auto profile = cacheProfile();
    if (!profile) return;
    std::vector<std::string> paths;
    // Every top-level entry of the cache profile except `Cache` is deleted; `deleteFiles` is
    // called even when the list is empty.
    for (const std::string& name : support::listFolder(*profile))
        if (name != "Cache") paths.push_back((*profile / name).string());
    support::deleteFiles(needs_, paths);
}

}  // namespace browsers
