#pragma once
// Counting and cleaning Safari's private data: the four leaves of the Safari
// node ("Internet History", "Internet Cache", "Cookies", "Download History").
// The count methods run on the scan thread, the delete methods on the clean
// thread; the two never run together. Every path is tested before it is used;
// whatever is missing counts (0, 0) or is left alone, and what cannot be read
// (a damaged or locked database, a cut-short cookie file, a property list of
// the wrong shape) is logged and skipped while the rest is still cleaned.
//
// The system's shared HTTP cookie storage is the binary cookie file in
// ~/Library/Cookies: its cookies are the ones counted and cleaned.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BinaryCookies.h"
#include "BrowserSupport.h"
#include "SQLite.h"

namespace browsers {

class SafariCleaner {
public:
    using Needs = CleanerNeeds;

    // `sqlite` is the application's shared wrapper; it is re-pointed here.
    SafariCleaner(SQLite& sqlite, Needs needs);

    CountResult countSafariHistory();
    CountResult countSafariCaches();
    CountResult countSafariCookies();
    CountResult countSafariDownloadsHistory();

    void deleteSafariHistory();
    void deleteSafariCaches();
    void deleteSafariCookies();
    void deleteSafariDownloadHistory();

    // The cookies of the shared storage in store order; empty when the file
    // is missing or cannot be read (the cookie list refresh reads these).
    static std::vector<BinaryCookie> sharedCookies();
    // A cookie domain with every leading "." taken off.
    static std::string strippedDomain(const std::string& domain);

    // Fixed locations, built from the current HOME at each call.
    static std::filesystem::path safariFolder();       // ~/Library/Safari
    static std::filesystem::path historyDatabase();    // .../History.db
    static std::filesystem::path historyList();        // .../History.plist
    static std::filesystem::path historyIndex();       // .../HistoryIndex.sk
    static std::filesystem::path downloadList();       // .../Downloads.plist
    static std::filesystem::path cookieFolder();       // ~/Library/Cookies
    static std::filesystem::path cookieFile();         // .../Cookies.binarycookies
    static std::filesystem::path cacheFolder();        // ~/Library/Caches/com.apple.Safari

private:
    void showPath(const std::filesystem::path& path, double pauseSeconds);
    void deleteOne(const std::filesystem::path& path);

    SQLite& sqlite_;
    Needs needs_;
};

}  // namespace browsers
