#pragma once
// Counting and cleaning Firefox's private data: the nine leaves of the
// Firefox node. Counts run on the scan thread, deletes on the clean thread;
// the two never run together.
//
// Two profile folders are used, each the first entry (in name order) of its
// "Profiles" folder whose extension is exactly "default": one for the data
// (~/Library/Application Support/Firefox/Profiles) and one for the caches
// (~/Library/Caches/Firefox/Profiles). A profile that is a symbolic link is
// logged and left alone. Whatever is missing counts (0, 0) or is left alone;
// a database that cannot be read (locked by a running Firefox, damaged, or of
// another schema) is logged and skipped while the other leaves still clean.
#include <filesystem>
#include <optional>
#include <string>

#include "BrowserSupport.h"
#include "SQLite.h"

namespace browsers {

class FirefoxCleaner {
public:
    using Needs = CleanerNeeds;

    // `sqlite` is the application's shared wrapper; it is re-pointed here.
    FirefoxCleaner(SQLite& sqlite, Needs needs);

    CountResult countFirefoxInternetHistory();
    CountResult countFirefoxInternetCaches();
    CountResult countFirefoxCookies();
    CountResult countFirefoxDownloadHistory();
    CountResult countFirefoxFormHistory();
    CountResult countFirefoxSignOns();
    CountResult countFirefoxSessions();
    CountResult countFirefoxSitePrefs();
    CountResult countFirefoxAppCaches();

    void deleteFirefoxInternetHistory();
    void deleteFirefoxInternetCaches();
    void deleteFirefoxCookies();
    void deleteFirefoxDownloadHistory();
    void deleteFirefoxFormHistory();
    void deleteFirefoxSignons();
    void deleteFirefoxSessions();
    void deleteFirefoxSitePrefs();
    void deleteFirefoxAppCaches();

    // Fixed locations, built from the current HOME at each call.
    static std::filesystem::path dataRoot();             // .../Application Support/Firefox
    static std::filesystem::path dataProfilesFolder();   // .../Firefox/Profiles
    static std::filesystem::path cacheProfilesFolder();  // ~/Library/Caches/Firefox/Profiles
    // The profiles; nullopt when there is none (or it is a symbolic link).
    static std::optional<std::filesystem::path> dataProfile();
    static std::optional<std::filesystem::path> cacheProfile();
    // The first entry of a Profiles folder, in name order, whose extension is
    // exactly "default"; nullopt when the folder is missing or has none.
    static std::optional<std::filesystem::path> firstDefaultEntry(const std::filesystem::path& profiles);

    // Occurrences of the text {"url":" in a session file, read in pieces.
    // nullopt when it cannot be opened or read (a symbolic link included).
    static std::optional<std::uint64_t> countSessionMarkers(const std::filesystem::path& file);

private:
    // A database of the data profile, when the profile and the file exist.
    std::optional<std::filesystem::path> database(const char* name) const;
    CountResult countOneTable(const char* file, const char* table, bool showPath);
    CountResult countTwoTables(const char* file, const char* first, const char* second);
    // Runs the statements on the database when it exists, then rebuilds the
    // cookie list in every case.
    void emptyThenRefresh(const char* file, const std::vector<SQLiteStatement>& statements);
    void refreshCookiesList();

    SQLite& sqlite_;
    Needs needs_;
};

}  // namespace browsers
