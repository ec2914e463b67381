/*
 * Keeps, for each of four browsers, two cookie-domain lists inside the loaded preset dictionary:
 * the delete list and the keep list, under the keys in kDisallowedKeys and kAllowedKeys. For each
 * of the eight browser-and-table pairs, shown_ holds the rows a table displays, the master list
 * narrowed by the pair's search_ text, and slot maps a pair to its index in both.
 * refreshCookiesList rebuilds a delete list from the browser's current cookies minus the keep list
 * and writes the whole preset through flush. move and the search methods keep shown_ in step with
 * the masters and tell the interface through the needs_ callbacks.
 */
#include "CookieLists.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "Log.h"
#include "Paths.h"
#include "SafariCleaner.h"

namespace browsers {

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// Indexed by the browser's enum value, in the same order as kBrowserNames and kAllBrowsers.
constexpr const char* kDisallowedKeys[4] = {
    "Array Safari Cookies Disallowed", "Array Firefox Cookies Disallowed",
    "Array Chrome Cookies Disallowed", "Array Opera Cookies Disallowed"};
constexpr const char* kAllowedKeys[4] = {
    "Array Safari Cookies Allowed", "Array Firefox Cookies Allowed",
    "Array Chrome Cookies Allowed", "Array Opera Cookies Allowed"};
constexpr const char* kBrowserNames[4] = {"Safari", "Firefox", "Chrome", "Opera"};

constexpr CookieBrowser kAllBrowsers[4] = {CookieBrowser::Safari, CookieBrowser::Firefox, CookieBrowser::Chrome,
                                           CookieBrowser::Opera};
constexpr CookieTable kBothTables[2] = {CookieTable::ToDelete, CookieTable::ToKeep};

// Array index of a browser into the key and name tables.
std::size_t index(CookieBrowser browser) { return static_cast<std::size_t>(browser); }

CookieTable other(CookieTable table) {
    return table == CookieTable::ToDelete ? CookieTable::ToKeep : CookieTable::ToDelete;
}

// Folds ASCII capitals only; every other byte, UTF-8 included, is compared as it is.
char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The error_code overload answers false on any error instead of throwing.
bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool isRegularFileFollowed(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Removes every entry equal to `domain` (exact text).
void removeAll(PlistArray& list, const std::string& domain) {
    std::erase_if(list, [&](const PlistValue& v) { return v.isString() && v.toString() == domain; });
}

// Exact, case-sensitive match; entries that are not strings never match.
bool holds(const PlistArray& list, const std::string& domain) {
    return std::any_of(list.begin(), list.end(),
                       [&](const PlistValue& v) { return v.isString() && v.toString() == domain; });
}

// Stable, so entries that compare equal keep the order they had.
void sortList(PlistArray& list) {
    std::stable_sort(list.begin(), list.end(), [](const PlistValue& a, const PlistValue& b) {
        return CookieLists::lessCaseInsensitive(a.toString(), b.toString());
    });
}

}  // namespace

const char* CookieLists::disallowedKey(CookieBrowser browser) { return kDisallowedKeys[index(browser)]; }
const char* CookieLists::allowedKey(CookieBrowser browser) { return kAllowedKeys[index(browser)]; }

CookieLists::CookieLists(PlistDict& dictCookies, SQLite& sqlite, Needs needs)
    : dictCookies_(dictCookies), sqlite_(sqlite), needs_(std::move(needs)) {}

// Two slots per browser: a browser index of 2 with a table value of 1 gives 2 * 2 + 1 = 5.
std::size_t CookieLists::slot(CookieBrowser browser, CookieTable table) {
    return index(browser) * 2 + static_cast<std::size_t>(table);
}

std::vector<std::string>& CookieLists::shown(CookieBrowser browser, CookieTable table) {
    return shown_[slot(browser, table)];
}

const std::vector<std::string>& CookieLists::shownList(CookieBrowser browser, CookieTable table) const {
    return shown_[slot(browser, table)];
}

const std::string& CookieLists::searchText(CookieBrowser browser, CookieTable table) const {
    return search_[slot(browser, table)];
}

// The mutable lookup creates or replaces a value under the key that is not an array, so a loaded
// preset answers a list for every browser and table.
PlistArray* CookieLists::master(CookieBrowser browser, CookieTable table) {
    // An empty dictionary is a preset not loaded (or released): it has no lists.
    if (dictCookies_.empty()) return nullptr;
    const char* key = table == CookieTable::ToDelete ? disallowedKey(browser) : allowedKey(browser);
    PlistValue& value = dictCookies_[key];
    if (!value.isArray()) value = PlistArray{};
    return value.array();
}

// The const lookup never adds a key; a missing key or a value that is no array answers null.
const PlistArray* CookieLists::master(CookieBrowser browser, CookieTable table) const {
    const char* key = table == CookieTable::ToDelete ? disallowedKey(browser) : allowedKey(browser);
    const auto it = dictCookies_.find(key);
    return it == dictCookies_.end() ? nullptr : it->second.array();
}

// Copies only the string entries, in stored order; empty when there is no list.
std::vector<std::string> CookieLists::masterList(CookieBrowser browser, CookieTable table) const {
    std::vector<std::string> out;
    if (const PlistArray* list = master(browser, table))
        for (const PlistValue& v : *list)
            if (v.isString()) out.push_back(v.toString());
    return out;
}

// Each shown list is rebuilt from its master with no search applied, even when a search text is
// still set.
void CookieLists::listsReloaded() {
    for (CookieBrowser browser : kAllBrowsers)
        for (CookieTable table : kBothTables) {
            const PlistArray* list = master(browser, table);  // puts in a missing list
            std::vector<std::string>& copy = shown(browser, table);
            copy.clear();
            if (!list) continue;
            for (const PlistValue& v : *list)
                if (v.isString()) copy.push_back(v.toString());
        }
    // The tables show the new lists at once.
    for (CookieBrowser browser : kAllBrowsers)
        for (CookieTable table : kBothTables) reloadTable(browser, table);
}

// Null list, as with no preset loaded, answers false.
bool CookieLists::disAllowedListContains(CookieBrowser browser, const std::string& domain) const {
    const PlistArray* list = master(browser, CookieTable::ToDelete);
    return list && holds(*list, domain);
}

bool CookieLists::allowedListContains(CookieBrowser browser, const std::string& domain) const {
    const PlistArray* list = master(browser, CookieTable::ToKeep);
    return list && holds(*list, domain);
}

// Compares folded bytes as unsigned, so "Apple.com" before "apple.net" is decided at 'c' < 'n'.
bool CookieLists::lessCaseInsensitive(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(folded(a[i]));
        const auto cb = static_cast<unsigned char>(folded(b[i]));
        if (ca != cb) return ca < cb;
    }
    // Entries that differ only in letter case are equal here: a stable sort
    // keeps them in the order the store gave them.
    return a.size() < b.size();
}

// std::search answers the start of `entry` for an empty `text`; when `entry` is empty too that
// start equals end, so the empty-text test keeps "every entry contains nothing" true.
bool CookieLists::containsCaseInsensitive(const std::string& entry, const std::string& text) {
    const auto it = std::search(entry.begin(), entry.end(), text.begin(), text.end(),
                                [](char x, char y) { return folded(x) == folded(y); });
    return it != entry.end() || text.empty();
}

// The first name in order whose extension is ".default" wins: "abc.default" is taken over
// "xyz.default", and "abc.default-release" is skipped because its extension is ".default-release".
std::optional<fs::path> CookieLists::firefoxDataProfile() {
    const fs::path profiles = platform::applicationSupportDirectory() / "Firefox" / "Profiles";
    if (!isFolder(profiles)) return std::nullopt;
    std::vector<fs::path> entries;
    std::error_code ec;
    // A listing error ends the loop with the entries gathered so far.
    for (fs::directory_iterator it(profiles, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    // Listings are taken in name order, so the choice never depends on the disk.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const fs::path& entry : entries)
        if (entry.extension() == ".default") return entry;
    return std::nullopt;
}

// Safari's cookies are no database here; currentDomains reads them through SafariCleaner instead.
std::optional<fs::path> CookieLists::cookieDatabase(CookieBrowser browser) {
    fs::path folder;
    const char* file = "Cookies";
    switch (browser) {
    case CookieBrowser::Safari:
        return std::nullopt;
    case CookieBrowser::Firefox: {
        const auto profile = firefoxDataProfile();
        if (!profile) return std::nullopt;
        folder = *profile;
        file = "cookies.sqlite";
        break;
    }
    case CookieBrowser::Chrome:
    case CookieBrowser::Opera: {
        // Each step of the path is tested before the next is formed.
        const std::vector<const char*> steps = browser == CookieBrowser::Chrome
                                                   ? std::vector<const char*>{"Google", "Chrome", "Default"}
                                                   : std::vector<const char*>{"com.operasoftware.Opera"};
        folder = platform::applicationSupportDirectory();
        if (!isFolder(folder)) return std::nullopt;
        for (const char* step : steps) {
            folder /= step;
            if (!isFolder(folder)) return std::nullopt;
        }
        break;
    }
    }
    const fs::path database = folder / file;
    // The file must be a regular file; anything else answers no database.
    if (!isRegularFileFollowed(database)) return std::nullopt;
    return database;
}

// nullopt means the domains could not be read at all; an empty vector means there were none.
std::optional<std::vector<std::string>> CookieLists::currentDomains(CookieBrowser browser) {
    std::vector<std::string> domains;
    if (browser == CookieBrowser::Safari) {
        // A missing or unreadable cookie file is simply no cookies.
        for (const BinaryCookie& cookie : SafariCleaner::sharedCookies())
            domains.push_back(SafariCleaner::strippedDomain(cookie.domain));
        return domains;
    }
    const auto database = cookieDatabase(browser);
    if (!database) return std::nullopt;
    const bool firefox = browser == CookieBrowser::Firefox;
    sqlite_.setfilePath(database->string());
    SQLiteResult result;
    // The whole table is read; only the host column is kept below.
    sqlite_.query(firefox ? "SELECT * FROM moz_cookies;" : "SELECT * FROM cookies;", result);
    // A failed query answers nullopt, not an empty list.
    if (!result.isOK()) return std::nullopt;
    const int column = result.columnIndex(firefox ? "host" : "host_key");
    // A missing host column is logged only when the table has rows, and answers an empty list.
    if (column < 0) {
        if (!result.rows().empty())
            platform::NSLogf("%s: cookie table of %s has no host column", kBrowserNames[index(browser)],
                             database->c_str());
        return domains;
    }
    // Rows too short to hold the column are skipped; each host is stripped of its leading dots as
    // Safari's are.
    for (const SQLiteRow& row : result.rows())
        if (static_cast<std::size_t>(column) < row.size())
            domains.push_back(SafariCleaner::strippedDomain(sqliteValueText(row[column])));
    return domains;
}

void CookieLists::refreshCookiesList(CookieBrowser browser) {
    // Both selections are cleared first, as the rows they point at change.
    clearSelection(browser, CookieTable::ToDelete);
    clearSelection(browser, CookieTable::ToKeep);
    if (PlistArray* list = master(browser, CookieTable::ToDelete)) {
        // The delete list is emptied before reading, so it stays empty when the domains cannot be
        // read.
        list->clear();
        if (const auto domains = currentDomains(browser)) {
            std::unordered_set<std::string> seen;
            for (const std::string& domain : *domains) {
                // A cookie without a domain names nothing the user could keep.
                if (domain.empty() || seen.count(domain) || allowedListContains(browser, domain)) continue;
                seen.insert(domain);
                list->push_back(domain);
            }
            sortList(*list);
            filter(browser, CookieTable::ToDelete);
            reloadTable(browser, CookieTable::ToDelete);
        }
        // The whole live preset is written, with any keep-list change not yet applied.
        flush();
    }
}

void CookieLists::sendCookieToKeep(CookieBrowser browser, const std::set<std::size_t>& selectedRows) {
    move(browser, CookieTable::ToDelete, selectedRows);
}

void CookieLists::sendCookieToDelete(CookieBrowser browser, const std::set<std::size_t>& selectedRows) {
    move(browser, CookieTable::ToKeep, selectedRows);
}

// `from`'s master loses every copy of each selected domain and `to` gains it once. Only `to` is
// filtered again; `from`'s shown list just loses the selected rows.
void CookieLists::move(CookieBrowser browser, CookieTable from, const std::set<std::size_t>& selectedRows) {
    const CookieTable to = other(from);
    clearSelection(browser, from);
    PlistArray* source = master(browser, from);
    PlistArray* target = master(browser, to);
    if (!source || !target) return;
    std::vector<std::string>& rows = shown(browser, from);
    for (std::size_t row : selectedRows) {  // ascending
        // Row numbers index the shown list, so a number past its end is skipped.
        if (row >= rows.size()) continue;
        const std::string& domain = rows[row];
        if (!holds(*target, domain)) target->push_back(domain);
        removeAll(*source, domain);
    }
    // Erased from the highest row down, so each erase leaves the lower numbers still pointing at
    // their rows.
    for (auto it = selectedRows.rbegin(); it != selectedRows.rend(); ++it)
        if (*it < rows.size()) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*it));
    // Only the target is re-sorted; the source keeps its order with the moved entries removed.
    sortList(*target);
    filter(browser, to);
    reloadTable(browser, CookieTable::ToDelete);
    reloadTable(browser, CookieTable::ToKeep);
}

// The search text is kept per slot, so later filtering of the same table uses it again.
void CookieLists::searchCookiesToDelete(CookieBrowser browser, const std::string& text) {
    search_[slot(browser, CookieTable::ToDelete)] = text;
    filter(browser, CookieTable::ToDelete);
    reloadTable(browser, CookieTable::ToDelete);
}

void CookieLists::searchCookiesToKeep(CookieBrowser browser, const std::string& text) {
    search_[slot(browser, CookieTable::ToKeep)] = text;
    filter(browser, CookieTable::ToKeep);
    reloadTable(browser, CookieTable::ToKeep);
}

void CookieLists::filter(CookieBrowser browser, CookieTable table) {
    const std::string& text = searchText(browser, table);
    std::vector<std::string>& list = shown(browser, table);
    // Rebuilt from the master each time, so the shown list never holds an entry the master lacks.
    list.clear();
    // The master list's order is kept; it is already sorted.
    for (const std::string& domain : masterList(browser, table))
        if (text.empty() || containsCaseInsensitive(domain, text)) list.push_back(domain);
}

std::size_t CookieLists::numberOfRows(CookieBrowser browser, CookieTable table) const {
    return shownList(browser, table).size();
}

// A row outside the shown list answers an empty string.
std::string CookieLists::objectValue(CookieBrowser browser, CookieTable table, long row) const {
    const auto& list = shownList(browser, table);
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return {};
    return list[static_cast<std::size_t>(row)];
}

void CookieLists::flush() {
    // Nothing is written when no preset is loaded or when no flush was lent.
    if (needs_.flushPresetData && !dictCookies_.empty()) needs_.flushPresetData(PlistValue(dictCookies_));
}

// A callback left unset makes this and reloadTable do nothing.
void CookieLists::clearSelection(CookieBrowser browser, CookieTable table) {
    if (needs_.clearSelection) needs_.clearSelection(browser, table);
}

void CookieLists::reloadTable(CookieBrowser browser, CookieTable table) {
    if (needs_.reloadTable) needs_.reloadTable(browser, table);
}

}  // namespace browsers
