#pragma once
// The per-browser cookie keep and delete lists of the settings window.
//
// Each of the four browsers has a keep list ("Allowed": domains whose cookies
// a clean leaves alone) and a delete list ("Disallowed": the domains that have
// cookies now and are not kept; shown to the user, never read by a clean). The
// master lists are the arrays stored in the live "Cookies" preset dictionary,
// so changing a list changes the preset. Each table of the settings window
// shows a filtered copy of its master list (the shown list), narrowed by the
// text of the search field above it.
//
// A domain is a cookie's domain or host with every leading "." taken off.
// Lists hold each domain once and are kept sorted case-insensitively.
//
// No widget lives here: the cookie settings forward their tables' data-source
// questions, their search fields' texts and their tables' selections, and are told
// through callbacks when a table must drop its selection or reload.
//
// Not thread-safe: everything runs on the main thread (a clean's refresh is
// performed there, the clean thread waiting for it).
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PlistValue.h"
#include "SQLite.h"

namespace browsers {

enum class CookieBrowser { Safari = 0, Firefox = 1, Chrome = 2, Opera = 3 };
// The two tables of a browser's tab: its delete list and its keep list.
enum class CookieTable { ToDelete = 0, ToKeep = 1 };

class CookieLists {
public:
    struct Needs {
        // Writes the whole "Cookies" preset to its file (the presets'
        // flushPresetData). Unset: nothing is written.
        std::function<void(const platform::PlistValue&)> flushPresetData;
        // Asks the table to drop its selection. Optional.
        std::function<void(CookieBrowser, CookieTable)> clearSelection;
        // Asks the table to show its shown list again. Optional.
        std::function<void(CookieBrowser, CookieTable)> reloadTable;
    };

    // Preset keys of the lists, exactly as stored.
    static const char* disallowedKey(CookieBrowser browser);  // "Array <Browser> Cookies Disallowed"
    static const char* allowedKey(CookieBrowser browser);     // "Array <Browser> Cookies Allowed"

    // `dictCookies` is the live "Cookies" preset; it must outlive this object
    // (the presets' loaders may replace its content, after which
    // listsReloaded must be called). `sqlite` is the application's shared
    // database wrapper; it is re-pointed by the refreshes.
    CookieLists(platform::PlistDict& dictCookies, SQLite& sqlite, Needs needs);

    // After the preset was loaded or replaced (loading, Cancel): each shown
    // list becomes a plain copy of its master list. A list missing from the
    // preset, or not a list, is put in as an empty one; nothing else is
    // added to an empty (not yet loaded) preset. Every table is reloaded.
    void listsReloaded();

    // Whether the master list holds exactly this string (case-sensitive).
    bool disAllowedListContains(CookieBrowser browser, const std::string& domain) const;
    bool allowedListContains(CookieBrowser browser, const std::string& domain) const;

    // Rebuilds the browser's delete list from the cookies it has now, minus its
    // keep list, sorted; re-filters and reloads the delete table and writes the
    // preset. When the browser's cookie database is missing or cannot be read,
    // the delete list is emptied but the shown list and table are left as they
    // were until the next filter; the preset is still written.
    void refreshCookiesList(CookieBrowser browser);

    // Moves the domains at these rows of the shown delete (keep) list to the
    // keep (delete) list. Rows beyond the shown list are ignored. Both lists
    // stay sorted and unique; the preset is changed in memory only (Apply or
    // the next refresh writes it).
    void sendCookieToKeep(CookieBrowser browser, const std::set<std::size_t>& selectedRows);
    void sendCookieToDelete(CookieBrowser browser, const std::set<std::size_t>& selectedRows);

    // Sets a search field's text and filters its table: the shown list is the
    // master list in its order, keeping, when the text is not empty, only the
    // entries that contain it regardless of letter case. Then the table is
    // reloaded.
    void searchCookiesToDelete(CookieBrowser browser, const std::string& text);
    void searchCookiesToKeep(CookieBrowser browser, const std::string& text);
    const std::string& searchText(CookieBrowser browser, CookieTable table) const;

    // The tables' data source: the shown lists.
    std::size_t numberOfRows(CookieBrowser browser, CookieTable table) const;
    // The domain at a row; empty for a row outside the list (-1 included).
    std::string objectValue(CookieBrowser browser, CookieTable table, long row) const;
    const std::vector<std::string>& shownList(CookieBrowser browser, CookieTable table) const;
    // The master list's domains in stored order (non-text entries skipped).
    std::vector<std::string> masterList(CookieBrowser browser, CookieTable table) const;

    // The names the cleaners and the cookie settings know them by.
    bool safariAllowedListContains(const std::string& d) const { return allowedListContains(CookieBrowser::Safari, d); }
    bool chromeAllowedListContains(const std::string& d) const { return allowedListContains(CookieBrowser::Chrome, d); }
    bool operaAllowedListContains(const std::string& d) const { return allowedListContains(CookieBrowser::Opera, d); }
    bool safariDisAllowedListContains(const std::string& d) const { return disAllowedListContains(CookieBrowser::Safari, d); }
    bool chromeDisAllowedListContains(const std::string& d) const { return disAllowedListContains(CookieBrowser::Chrome, d); }
    void refreshSafariCookiesList() { refreshCookiesList(CookieBrowser::Safari); }
    void refreshFirefoxCookiesList() { refreshCookiesList(CookieBrowser::Firefox); }
    void refreshChromeCookiesList() { refreshCookiesList(CookieBrowser::Chrome); }
    void refreshOperaCookiesList() { refreshCookiesList(CookieBrowser::Opera); }

    // Where the browsers' cookies are read, built from the current HOME.
    // ~/Library/Application Support/Firefox/Profiles/<first *.default>, by name
    // order; nullopt when there is no such profile.
    static std::optional<std::filesystem::path> firefoxDataProfile();
    // The cookie database of a browser that keeps one (not Safari): nullopt
    // when a folder on its path or the file itself is missing.
    static std::optional<std::filesystem::path> cookieDatabase(CookieBrowser browser);

    // Case-insensitive order (ASCII letters folded). Entries that differ only
    // in case are equal: the lists are sorted stably, so they keep the order
    // they came in (the store's order).
    static bool lessCaseInsensitive(const std::string& a, const std::string& b);
    // Whether `text` occurs in `entry`, ASCII letters compared regardless of case.
    static bool containsCaseInsensitive(const std::string& entry, const std::string& text);

private:
    // The master list in the preset, nullptr when the preset is not loaded.
    // A missing or malformed entry of a loaded preset is replaced by an empty list.
    platform::PlistArray* master(CookieBrowser browser, CookieTable table);
    const platform::PlistArray* master(CookieBrowser browser, CookieTable table) const;
    // The browser's current cookie domains (stripped, in store order), or
    // nullopt when its store is missing or cannot be read.
    std::optional<std::vector<std::string>> currentDomains(CookieBrowser browser);
    void move(CookieBrowser browser, CookieTable from, const std::set<std::size_t>& selectedRows);
    void filter(CookieBrowser browser, CookieTable table);
    void flush();
    void clearSelection(CookieBrowser browser, CookieTable table);
    void reloadTable(CookieBrowser browser, CookieTable table);

    std::vector<std::string>& shown(CookieBrowser browser, CookieTable table);
    static std::size_t slot(CookieBrowser browser, CookieTable table);

    platform::PlistDict& dictCookies_;
    SQLite& sqlite_;
    Needs needs_;
    std::array<std::vector<std::string>, 8> shown_;
    std::array<std::string, 8> search_;
};

}  // namespace browsers
