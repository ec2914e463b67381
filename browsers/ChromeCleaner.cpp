/*
 * Counts and empties the data Google Chrome keeps for its default profile, one count and one
 * delete method for each of the eleven leaves. Paths to the profile and cache folders are reached
 * through realFolder, which tests each step in turn. Database leaves go through countDatabase or
 * emptyDatabase, the four session files through countFile or deleteFile, history through
 * historyDatabases, and caches through a walk of Session Storage plus the cache folder. Database
 * steps point the one shared SQLite wrapper at their file before reading or running statements.
 * The needs_ callbacks carry showing, deleting and the cookie-list refresh back to the program.
 */
#include "ChromeCleaner.h"

#include <sys/stat.h>

#include "Paths.h"
#include "SizeOnDisk.h"

namespace browsers {

namespace fs = std::filesystem;
using support::realFolder;

namespace {

// Named in the log lines realFolder and deleteUnkeptCookies write when a path step is a link or a
// column is missing.
constexpr const char* kWho = "Google Chrome";
// Seconds showPath pauses after showing a folder; the smaller pause below is used for each Session
// Storage entry and for the caches delete.
constexpr double kPathPause = 0.0003;
constexpr double kSessionStoragePause = 0.000125;
// Matched only at the start of a name, so "History Index" followed by anything is taken, a journal
// beside an index included.
constexpr const char* kIndexPrefix = "History Index";

// Tables of the single-table databases, counted and emptied in this order.
const std::vector<std::string> kLogins{"logins"};
const std::vector<std::string> kFavicons{"favicon_bitmaps", "favicons", "icon_mapping"};
const std::vector<std::string> kThumbnails{"thumbnails"};
const std::vector<std::string> kCookies{"cookies"};

}  // namespace

// Only a reference to the wrapper is kept, so the shared SQLite object must outlive the cleaner.
ChromeCleaner::ChromeCleaner(SQLite& sqlite, Needs needs) : sqlite_(sqlite), needs_(std::move(needs)) {}

fs::path ChromeCleaner::googleFolder() { return platform::applicationSupportDirectory() / "Google"; }
fs::path ChromeCleaner::chromeFolder() { return googleFolder() / "Chrome"; }
fs::path ChromeCleaner::profileFolder() { return chromeFolder() / "Default"; }
fs::path ChromeCleaner::cacheFolder() { return platform::cachesDirectory() / "Google" / "Chrome"; }

const std::vector<std::string>& ChromeCleaner::archivedHistoryTables() {
    static const std::vector<std::string> tables{"urls", "visits", "visit_source", "keyword_search_terms"};
    return tables;
}
const std::vector<std::string>& ChromeCleaner::historyTables() {
    static const std::vector<std::string> tables{"urls",      "visits",               "visit_source", "keyword_search_terms",
                                                 "downloads", "downloads_url_chains", "segments",     "segment_usage"};
    return tables;
}
const std::vector<std::string>& ChromeCleaner::historyIndexTables() {
    static const std::vector<std::string> tables{"pages_content", "pages_segments", "pages_segdir", "info"};
    return tables;
}
const std::vector<std::string>& ChromeCleaner::webDataTables() {
    static const std::vector<std::string> tables{
        "autofill",          "credit_cards",           "autofill_dates",          "autofill_profiles",
        "autofill_profile_names", "autofill_profile_emails", "autofill_profile_phones", "autofill_profiles_trash",
        "keywords",          "token_service",          "web_app_icons",           "web_apps",
        "web_intents",       "web_intents_defaults"};
    return tables;
}

// The four tests short-circuit in order, so a missing or linked step stops the later ones and only
// the first such step is logged.
std::optional<fs::path> ChromeCleaner::profile() const {
    if (!realFolder(platform::applicationSupportDirectory(), kWho) || !realFolder(googleFolder(), kWho) ||
        !realFolder(chromeFolder(), kWho) || !realFolder(profileFolder(), kWho))
        return std::nullopt;
    return profileFolder();
}

// Tests existence on the entry itself, so a link or folder under that name is answered too;
// callers that open it as a database test storeFile again.
std::optional<fs::path> ChromeCleaner::profileFile(const char* name) const {
    const auto folder = profile();
    if (!folder) return std::nullopt;
    const fs::path file = *folder / name;
    if (!support::entryExists(file)) return std::nullopt;
    return file;
}

// Each step from the caches directory down is tested before the next, like profile().
bool ChromeCleaner::cacheFolderThere() const {
    return realFolder(platform::cachesDirectory(), kWho) && realFolder(platform::cachesDirectory() / "Google", kWho) &&
           realFolder(cacheFolder(), kWho);
}

// Order: Archived History, then History, then the index files in name order from listFolder. The
// table pointers name function-local statics, so they stay valid after this returns.
std::vector<std::pair<fs::path, const std::vector<std::string>*>> ChromeCleaner::historyDatabases() const {
    std::vector<std::pair<fs::path, const std::vector<std::string>*>> databases;
    const auto folder = profile();
    if (!folder) return databases;
    if (support::storeFile(*folder / "Archived History"))
        databases.emplace_back(*folder / "Archived History", &archivedHistoryTables());
    if (support::storeFile(*folder / "History")) databases.emplace_back(*folder / "History", &historyTables());
    // Every monthly index; one that is no database (a journal) simply adds nothing.
    for (const std::string& name : support::listFolder(*folder))
        if (name.rfind(kIndexPrefix, 0) == 0 && support::storeFile(*folder / name))
            databases.emplace_back(*folder / name, &historyIndexTables());
    return databases;
}

// The Leaf guard on the shared wrapper is held for the whole count; a missing profile or a file
// that is no regular file answers (0, 0).
CountResult ChromeCleaner::countDatabase(const char* name, const std::vector<std::string>& tables) {
    const SQLite::Leaf leaf(sqlite_);
    CountResult sum{0, 0};
    const auto file = profileFile(name);
    // How many tables could be read is not used: an unreadable table adds nothing to the sum.
    if (file && support::storeFile(*file)) support::countTables(sqlite_, *file, tables, sum);
    return sum;
}

void ChromeCleaner::emptyDatabase(const char* name, const std::vector<std::string>& tables) {
    const SQLite::Leaf leaf(sqlite_);
    const auto file = profileFile(name);
    if (!file || !support::storeFile(*file)) return;
    // runLogged takes only the wrapper, so it must be pointed at this file first.
    support::pointAt(sqlite_, *file);
    support::runLogged(sqlite_, support::emptyTables(tables));
}

// The session files are single entries: each counts as one item with its own size on disk, a link
// measured as itself.
CountResult ChromeCleaner::countFile(const char* name) {
    const auto file = profileFile(name);
    struct stat st {};
    if (!file || !support::entryStat(*file, st)) return {0, 0};
    return {1, platform::sizeOnDisk(st)};
}

void ChromeCleaner::deleteFile(const char* name) {
    // Hands over whatever entry stands under the name, without a storeFile test; nothing happens
    // when deleteFiles was not lent.
    if (const auto file = profileFile(name)) support::deleteFiles(needs_, {file->string()});
}

// ---- counts

CountResult ChromeCleaner::countChromeHistory() {
    const SQLite::Leaf leaf(sqlite_);
    // The Chrome folder is shown only when the Google folder is a real folder; the history sum is
    // taken either way.
    if (realFolder(googleFolder(), kWho)) support::showPath(needs_, chromeFolder().string(), kPathPause);
    CountResult sum{0, 0};
    for (const auto& [database, tables] : historyDatabases()) support::countTables(sqlite_, database, *tables, sum);
    return sum;
}

CountResult ChromeCleaner::countChromeCookies() {
    // Shows the Google folder, not the Chrome one, before counting the single cookies table.
    if (realFolder(googleFolder(), kWho)) support::showPath(needs_, googleFolder().string(), kPathPause);
    return countDatabase("Cookies", kCookies);
}

CountResult ChromeCleaner::countChromeSavedFormInformation() { return countDatabase("Web Data", webDataTables()); }
CountResult ChromeCleaner::countChromeSavedPasswords() { return countDatabase("Login Data", kLogins); }
CountResult ChromeCleaner::countChromeSiteIcons() { return countDatabase("Favicons", kFavicons); }
CountResult ChromeCleaner::countChromeTopSites() { return countDatabase("Top Sites", kThumbnails); }
CountResult ChromeCleaner::countChromeCurrentSession() { return countFile("Current Session"); }
CountResult ChromeCleaner::countChromeCurrentTabs() { return countFile("Current Tabs"); }
CountResult ChromeCleaner::countChromeLastSession() { return countFile("Last Session"); }
CountResult ChromeCleaner::countChromeLastTabs() { return countFile("Last Tabs"); }

CountResult ChromeCleaner::countChromeCaches() {
    CountResult sum{0, 0};
    // The lookup and the realFolder test both sit in the if, so a Session Storage link is logged
    // and adds nothing.
    if (const auto storage = profileFile("Session Storage"); storage && realFolder(*storage, kWho)) {
        support::walkBelow(*storage, [&](const std::string& relative, const struct stat& st) {
            // The storage's own lock file is not the user's data.
            if (relative == "LOCK") return false;
            ++sum.first;
            sum.second += platform::sizeOnDisk(st);
            // Shows the path relative to Session Storage, not the full one.
            support::showPath(needs_, relative, kSessionStoragePause);
            return true;
        });
    }
    // The cache folder's entries are added into the same pair, so the leaf reports one total.
    if (cacheFolderThere()) support::walkEntries(cacheFolder(), sum.first, sum.second);
    return sum;
}

// ---- deletes

void ChromeCleaner::deleteChromeHistory() {
    const SQLite::Leaf leaf(sqlite_);
    // Each database is pointed at and emptied in its own transaction, so a failure in one does not
    // stop the others.
    for (const auto& [database, tables] : historyDatabases()) {
        support::pointAt(sqlite_, database);
        support::runLogged(sqlite_, support::emptyTables(*tables));
    }
}

void ChromeCleaner::deleteChromeCookies() {
    const SQLite::Leaf leaf(sqlite_);
    const auto file = profileFile("Cookies");
    // Only rows whose stripped host is not on the keep list go; the table and column names are
    // Chrome's own.
    if (file && support::storeFile(*file))
        support::deleteUnkeptCookies(sqlite_, *file, "cookies", "host_key", needs_, kWho);
    // Runs even when there is no Cookies file, so the delete list is rebuilt from whatever cookies
    // remain.
    if (needs_.refreshCookiesList) needs_.refreshCookiesList();
}

void ChromeCleaner::deleteChromeSavedFormInformation() { emptyDatabase("Web Data", webDataTables()); }
void ChromeCleaner::deleteChromeSavedPasswords() { emptyDatabase("Login Data", kLogins); }
void ChromeCleaner::deleteChromeSiteIcons() { emptyDatabase("Favicons", kFavicons); }
void ChromeCleaner::deleteChromeTopSites() { emptyDatabase("Top Sites", kThumbnails); }
void ChromeCleaner::deleteChromeCurrentSession() { deleteFile("Current Session"); }
void ChromeCleaner::deleteChromeCurrentTabs() { deleteFile("Current Tabs"); }
void ChromeCleaner::deleteChromeLastSession() { deleteFile("Last Session"); }
void ChromeCleaner::deleteChromeLastTabs() { deleteFile("Last Tabs"); }

void ChromeCleaner::deleteChromeCaches() {
    if (realFolder(googleFolder(), kWho) && realFolder(chromeFolder(), kWho))
        support::showPath(needs_, chromeFolder().string(), kSessionStoragePause);
    if (const auto storage = profileFile("Session Storage"); storage && realFolder(*storage, kWho)) {
        std::vector<std::string> collected;
        // Only the top-level entries are listed; each folder among them is handed over whole to
        // deleteFiles.
        for (const std::string& name : support::listFolder(*storage)) {
            const std::string path = (*storage / name).string();
            // The lock file goes by plain removal at once.
            if (name == "LOCK") {
                if (needs_.simpleDeleteFiles) needs_.simpleDeleteFiles({path});
            } else {
                collected.push_back(path);
            }
        }
        // The other entries go in one call, so secure removal, when chosen, applies to them
        // together.
        if (!collected.empty()) support::deleteFiles(needs_, collected);
    }
    // The cache folder's own entries are removed but the folder itself is kept.
    if (cacheFolderThere()) {
        std::vector<std::string> entries;
        for (const std::string& name : support::listFolder(cacheFolder())) entries.push_back((cacheFolder() / name).string());
        if (!entries.empty()) support::deleteFiles(needs_, entries);
    }
}

}  // namespace browsers
