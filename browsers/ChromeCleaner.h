#pragma once
// Counting and cleaning the private data Google Chrome keeps for its default
// profile: the eleven leaves of the Google Chrome node. Counts run on the scan
// thread, deletes on the clean thread; the two never run together.
//
// The profile is ~/Library/Application Support/Google/Chrome/Default and the
// cache folder ~/Library/Caches/Google/Chrome; every step of a path is tested
// before the next is formed, and a step that is a symbolic link is logged and
// taken as missing. A table the user's Chrome version lacks adds nothing and
// does not keep the other tables from being counted or emptied.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BrowserSupport.h"
#include "SQLite.h"

namespace browsers {

class ChromeCleaner {
public:
    using Needs = CleanerNeeds;

    // `sqlite` is the application's shared wrapper; it is re-pointed here.
    ChromeCleaner(SQLite& sqlite, Needs needs);

    CountResult countChromeHistory();
    CountResult countChromeCaches();
    CountResult countChromeCookies();
    CountResult countChromeSavedFormInformation();
    CountResult countChromeSavedPasswords();
    CountResult countChromeCurrentSession();
    CountResult countChromeCurrentTabs();
    CountResult countChromeLastSession();
    CountResult countChromeLastTabs();
    CountResult countChromeSiteIcons();
    CountResult countChromeTopSites();

    void deleteChromeHistory();
    void deleteChromeCaches();
    void deleteChromeCookies();
    void deleteChromeSavedFormInformation();
    void deleteChromeSavedPasswords();
    void deleteChromeCurrentSession();
    void deleteChromeCurrentTabs();
    void deleteChromeLastSession();
    void deleteChromeLastTabs();
    void deleteChromeSiteIcons();
    void deleteChromeTopSites();

    // Fixed locations, built from the current HOME at each call.
    static std::filesystem::path googleFolder();   // .../Application Support/Google
    static std::filesystem::path chromeFolder();   // .../Google/Chrome
    static std::filesystem::path profileFolder();  // .../Chrome/Default
    static std::filesystem::path cacheFolder();    // ~/Library/Caches/Google/Chrome

    // The tables of each database, in the order they are counted and emptied.
    static const std::vector<std::string>& archivedHistoryTables();
    static const std::vector<std::string>& historyTables();
    static const std::vector<std::string>& historyIndexTables();
    static const std::vector<std::string>& webDataTables();

private:
    // The profile when the Google, Chrome and Default folders are real folders.
    std::optional<std::filesystem::path> profile() const;
    // A database (or other file) of the profile, when it is there.
    std::optional<std::filesystem::path> profileFile(const char* name) const;
    // The databases of the history leaf with their tables, in order.
    std::vector<std::pair<std::filesystem::path, const std::vector<std::string>*>> historyDatabases() const;
    bool cacheFolderThere() const;
    CountResult countDatabase(const char* name, const std::vector<std::string>& tables);
    void emptyDatabase(const char* name, const std::vector<std::string>& tables);
    CountResult countFile(const char* name);
    void deleteFile(const char* name);

    SQLite& sqlite_;
    Needs needs_;
};

}  // namespace browsers
