#pragma once
// Counting and cleaning the private data Opera keeps in
// ~/Library/Application Support/com.operasoftware.Opera and in its cache
// folder ~/Library/Caches/com.operasoftware.Opera/Cache: the ten leaves of the
// Opera node. Counts run on the scan thread, deletes on the clean thread; the
// two never run together.
//
// Every step of a path is tested before the next is formed; a step that is a
// symbolic link is logged and taken as missing. A table the user's Opera
// version lacks adds nothing and does not keep the others from being counted
// or emptied.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BrowserSupport.h"
#include "SQLite.h"

namespace browsers {

class OperaCleaner {
public:
    using Needs = CleanerNeeds;

    // `sqlite` is the application's shared wrapper; it is re-pointed here.
    OperaCleaner(SQLite& sqlite, Needs needs);

    CountResult countOperaInternetHistory();
    CountResult countOperaInternetCaches();
    CountResult countOperaCookies();
    CountResult countOperaDownloadHistory();
    CountResult countOperaFormHistory();
    CountResult countOperaSignOns();
    // (0, 0) also when neither session file is there (nothing to show).
    CountResult countOperaSessions();
    CountResult countOperaAppCaches();
    CountResult countOperaStash();
    CountResult countOperaThumbs();

    void deleteOperaInternetHistory();
    void deleteOperaInternetCaches();
    void deleteOperaCookies();
    void deleteOperaDownloadHistory();
    void deleteOperaFormHistory();
    void deleteOperaSignons();
    void deleteOperaSessions();
    void deleteOperaAppCaches();
    void deleteOperaStash();
    void deleteOperaThumbs();

    // Fixed locations, built from the current HOME at each call.
    static std::filesystem::path operaFolder();  // .../Application Support/com.operasoftware.Opera
    static std::filesystem::path cacheFolder();  // ~/Library/Caches/com.operasoftware.Opera/Cache

private:
    std::optional<std::filesystem::path> folder() const;
    // A database of the Opera folder, when the folder and the file are there.
    std::optional<std::filesystem::path> database(const char* name) const;
    bool cacheFolderThere() const;
    CountResult countDatabase(const char* name, const std::vector<std::string>& tables);
    // The statements in one transaction on the database, each failure logged.
    void emptyAsOne(const char* name, const std::vector<std::string>& statements);
    // The statements as one list on one open database, then the cookie list
    // rebuilt in every case.
    void emptyThenRefresh(const char* name, const std::vector<SQLiteStatement>& statements);
    void refreshCookiesList();

    SQLite& sqlite_;
    Needs needs_;
};

}  // namespace browsers
