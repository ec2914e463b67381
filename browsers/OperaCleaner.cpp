/*
 * Counts and cleans Opera's private data: each count adds rows and stored sizes of named tables,
 * or entries and bytes found by walking a folder, into a CountResult that starts at (0, 0); each
 * delete empties tables or removes files. Paths come through folder(), which tests the Application
 * Support directory and then the Opera folder with realFolder, and database(), which also requires
 * storeFile to accept the file. Every use of the shared SQLite wrapper holds a SQLite::Leaf while
 * it runs and points the wrapper at the file before any statement. Most database deletes then call
 * the refreshCookiesList need, when one was given.
 */
#include "OperaCleaner.h"

#include "Log.h"
#include "Paths.h"

namespace browsers {

namespace fs = std::filesystem;
using support::realFolder;

namespace {

constexpr const char* kOperaWho = "Opera";
constexpr double kOperaAppCachePause = 0.0003;

// Tables a count sums. Each list names fewer tables than its delete list below empties: visits,
// visit_source, segment_usage and downloads_url_chains, for example, are emptied but never
// counted.
const std::vector<std::string> kHistoryTables{"urls", "keyword_search_terms", "segments"};
const std::vector<std::string> kArchivedHistoryTables{"urls", "keyword_search_terms"};
const std::vector<std::string> kDownloadTables{"downloads"};
const std::vector<std::string> kCookieTables{"cookies"};
const std::vector<std::string> kWebDataTables{"autofill", "credit_cards", "keywords", "token_service"};
const std::vector<std::string> kLoginTables{"logins"};
const std::vector<std::string> kStashTables{"stash", "snapshots"};
const std::vector<std::string> kThumbnailTables{"thumbnails"};

// Run by emptyAsOne as one transaction, with each failing statement logged on its own line.
const std::vector<std::string> kHistoryDeletes{
    "DELETE FROM urls;",     "DELETE FROM visits;",   "DELETE FROM visit_source;", "DELETE FROM keyword_search_terms;",
    "DELETE FROM segments;", "DELETE FROM segment_usage;"};
const std::vector<std::string> kArchivedHistoryDeletes{"DELETE FROM urls;", "DELETE FROM visits;",
                                                       "DELETE FROM visit_source;",
                                                       "DELETE FROM keyword_search_terms;"};
const std::vector<std::string> kDownloadDeletes{"DELETE FROM downloads;", "DELETE FROM downloads_url_chains;"};
const std::vector<std::string> kSessionDeletes{"DELETE FROM windows;", "DELETE FROM window_attrs;"};

}  // namespace

OperaCleaner::OperaCleaner(SQLite& sqlite, Needs needs) : sqlite_(sqlite), needs_(std::move(needs)) {}

fs::path OperaCleaner::operaFolder() { return platform::applicationSupportDirectory() / "com.operasoftware.Opera"; }
fs::path OperaCleaner::cacheFolder() { return platform::cachesDirectory() / "com.operasoftware.Opera" / "Cache"; }

// The parent is tested before the Opera folder, so a symbolic link at either step answers nullopt
// rather than a path through it.
std::optional<fs::path> OperaCleaner::folder() const {
    if (!realFolder(platform::applicationSupportDirectory(), kOperaWho) || !realFolder(operaFolder(), kOperaWho))
        return std::nullopt;
    return operaFolder();
}

// Nullopt when the Opera folder is missing or storeFile rejects the file, so callers only ever
// point the wrapper at an accepted file.
std::optional<fs::path> OperaCleaner::database(const char* name) const {
    const auto opera = folder();
    if (!opera) return std::nullopt;
    const fs::path file = *opera / name;
    if (!support::storeFile(file)) return std::nullopt;
    return file;
}

bool OperaCleaner::cacheFolderThere() const {
    return realFolder(platform::cachesDirectory(), kOperaWho) &&
           realFolder(platform::cachesDirectory() / "com.operasoftware.Opera", kOperaWho) && realFolder(cacheFolder(), kOperaWho);
}

void OperaCleaner::refreshCookiesList() {
    if (needs_.refreshCookiesList) needs_.refreshCookiesList();
}

// When the database is absent the sum stays (0, 0); otherwise countTables adds each listed table
// into it.
CountResult OperaCleaner::countDatabase(const char* name, const std::vector<std::string>& tables) {
    const SQLite::Leaf leaf(sqlite_);
    CountResult sum{0, 0};
    if (const auto file = database(name)) support::countTables(sqlite_, *file, tables, sum);
    return sum;
}

// The string list is turned into SQLiteStatement values before running.
void OperaCleaner::emptyAsOne(const char* name, const std::vector<std::string>& statements) {
    const SQLite::Leaf leaf(sqlite_);
    const auto file = database(name);
    if (!file) return;
    support::pointAt(sqlite_, *file);
    support::runLogged(sqlite_, std::vector<SQLiteStatement>(statements.begin(), statements.end()),
                       support::FailureLines::Each);
}

// The cookie list is rebuilt even when the database is missing and nothing ran.
void OperaCleaner::emptyThenRefresh(const char* name, const std::vector<SQLiteStatement>& statements) {
    const SQLite::Leaf leaf(sqlite_);
    if (const auto file = database(name)) {
        support::pointAt(sqlite_, *file);
        support::runLogged(sqlite_, statements);
    }
    refreshCookiesList();
}

// ---- counts

CountResult OperaCleaner::countOperaInternetHistory() {
    const SQLite::Leaf leaf(sqlite_);
    // History and Archived History add into the same sum; a missing file simply adds nothing, so
    // one database alone still gives a count.
    CountResult sum{0, 0};
    if (const auto file = database("History")) support::countTables(sqlite_, *file, kHistoryTables, sum);
    if (const auto file = database("Archived History")) support::countTables(sqlite_, *file, kArchivedHistoryTables, sum);
    return sum;
}

CountResult OperaCleaner::countOperaCookies() { return countDatabase("Cookies", kCookieTables); }
CountResult OperaCleaner::countOperaDownloadHistory() { return countDatabase("History", kDownloadTables); }
CountResult OperaCleaner::countOperaFormHistory() { return countDatabase("Web Data", kWebDataTables); }
CountResult OperaCleaner::countOperaSignOns() { return countDatabase("Login Data", kLoginTables); }
CountResult OperaCleaner::countOperaStash() { return countDatabase("stash.db", kStashTables); }
CountResult OperaCleaner::countOperaThumbs() { return countDatabase("thumbnails.db", kThumbnailTables); }

// Nothing at all is reported when the Opera folder is missing, not even the backup file.
CountResult OperaCleaner::countOperaSessions() {
    const SQLite::Leaf leaf(sqlite_);
    const auto opera = folder();
    if (!opera) return {0, 0};
    CountResult sum{0, 0};
    if (const auto file = database("session.db")) {
        support::pointAt(sqlite_, *file);
        SQLiteResult windows, attributes;
        sqlite_.query("SELECT * FROM windows;", windows);
        sqlite_.query("SELECT * FROM window_attrs;", attributes);
        // Both tables or nothing: the windows are counted, both are sized.
        if (windows.isOK() && attributes.isOK())
            sum = {windows.rows().size(), support::resultSize(windows) + support::resultSize(attributes)};
    }
    // The backup's byte size is added even when the tables could not be read, so the result can be
    // zero windows with a nonzero size, e.g. (0, 4096) from session.dbak alone.
    std::uint64_t backup = 0;
    if (support::isRegularFile(*opera / "session.dbak", &backup)) sum.second += backup;
    return sum;
}

CountResult OperaCleaner::countOperaAppCaches() {
    const auto opera = folder();
    if (!opera) return {0, 0};
    // showPath runs before the GPUCache folder is tested, so the path is shown even when the
    // folder is missing or a link.
    const fs::path gpuCache = *opera / "GPUCache";
    support::showPath(needs_, gpuCache.string(), kOperaAppCachePause);
    CountResult sum{0, 0};
    // walkEntries adds the entry count to first and the bytes to second.
    if (realFolder(gpuCache, kOperaWho)) support::walkEntries(gpuCache, sum.first, sum.second);
    return sum;
}

CountResult OperaCleaner::countOperaInternetCaches() {
    CountResult sum{0, 0};
    if (cacheFolderThere()) support::walkEntries(cacheFolder(), sum.first, sum.second);
    return sum;
}

// ---- deletes

void OperaCleaner::deleteOperaInternetHistory() {
    const SQLite::Leaf leaf(sqlite_);
    emptyAsOne("History", kHistoryDeletes);
    emptyAsOne("Archived History", kArchivedHistoryDeletes);
}

// Uses the same History file as the internet history, but empties only the download tables, so
// either leaf can be cleaned without the other.
void OperaCleaner::deleteOperaDownloadHistory() { emptyAsOne("History", kDownloadDeletes); }

// Cookies are not emptied wholesale: the table and its host column host_key go to
// deleteUnkeptCookies; the cookie list is rebuilt even when the file is missing.
void OperaCleaner::deleteOperaCookies() {
    const SQLite::Leaf leaf(sqlite_);
    if (const auto file = database("Cookies"))
        support::deleteUnkeptCookies(sqlite_, *file, "cookies", "host_key", needs_, kOperaWho);
    refreshCookiesList();
}

void OperaCleaner::deleteOperaFormHistory() {
    emptyThenRefresh("Web Data", {"DELETE FROM autofill", "DELETE FROM credit_cards", "DELETE FROM autofill_dates",
                                  "DELETE FROM autofill_profiles", "DELETE FROM autofill_profile_names",
                                  "DELETE FROM autofill_profile_emails", "DELETE FROM autofill_profile_phones",
                                  "DELETE FROM autofill_profiles_trash", "DELETE FROM keywords",
                                  "DELETE FROM token_service"});
}

void OperaCleaner::deleteOperaSignons() { emptyThenRefresh("Login Data", {"DELETE FROM logins"}); }

void OperaCleaner::deleteOperaStash() {
    emptyThenRefresh("stash.db", {"DELETE FROM stash", "DELETE FROM stash_fts_content", "DELETE FROM stash_fts_segments",
                                  "DELETE FROM stash_fts_segdir", "DELETE FROM snapshots", "DELETE FROM task_queue"});
}

void OperaCleaner::deleteOperaThumbs() { emptyThenRefresh("thumbnails.db", {"DELETE FROM thumbnails"}); }

void OperaCleaner::deleteOperaSessions() {
    // The tables are emptied first; the backup file is then removed on its own, and only when an
    // entry of that name exists.
    emptyAsOne("session.db", kSessionDeletes);
    const auto opera = folder();
    if (!opera) return;
    const fs::path backup = *opera / "session.dbak";
    if (support::entryExists(backup)) support::deleteFiles(needs_, {backup.string()});
}

void OperaCleaner::deleteOperaAppCaches() {
    const auto opera = folder();
    if (!opera) return;
    const fs::path gpuCache = *opera / "GPUCache";
    if (!realFolder(gpuCache, kOperaWho)) return;
    // Each listed name is joined onto the GPUCache path so deleteFiles gets full paths to the
    // folder's contents.
    std::vector<std::string> entries;
    for (const std::string& name : support::listFolder(gpuCache)) entries.push_back((gpuCache / name).string());
    // The GPUCache folder itself stays.
    if (!entries.empty()) support::deleteFiles(needs_, entries);
}

void OperaCleaner::deleteOperaInternetCaches() {
    // Unlike GPUCache, the Cache folder itself is handed to deleteFiles, and only after every step
    // of its path passed realFolder.
    if (cacheFolderThere()) support::deleteFiles(needs_, {cacheFolder().string()});
}

}  // namespace browsers
