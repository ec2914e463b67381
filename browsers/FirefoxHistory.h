#pragma once
// Firefox's history, places.sqlite: which visits, typed-input rows, visited
// pages and host entries the clean removes, keeping every bookmarked page and
// the host entries that bookmarks lead to.
//
// The tables are read whole and matched in memory. Each lookup answers the
// first row that matches, as a walk from the start would; hash indexes give
// those same answers without the walk, so a history of a few hundred thousand
// rows is planned in time that grows with its size. The linear walks stay
// beside them as the reference the indexes are tested against.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "SQLite.h"

namespace browsers {

// One row of moz_hosts as the clean sees it.
struct FirefoxHostEntry {
    std::string id;      // column 0
    std::string host;    // column 1
    std::string prefix;  // column 4; "-" for NULL
    bool hostToKeep = false;
    std::size_t row = 0;  // its row in the hosts result
};

// First-match lookups by walking from the start; -1 when nothing matches.
// Comparisons are exact. `key` names a field of the entry: "id", "host" or
// "prefix" (any other name matches nothing).
int indexOfUniqueObjectContainedInArray(const std::vector<std::string>& array, const std::string& object);
int indexOfUniqueObjectContainedInDictArray(const std::vector<FirefoxHostEntry>& array, const std::string& key,
                                            const std::string& object);
// The entry whose value for key1 immediately followed by its value for key2
// equals the object.
int indexOfUniqueObjectContainedInDictArray(const std::vector<FirefoxHostEntry>& array, const std::string& key1,
                                            const std::string& key2, const std::string& object);

// Answers as the linear walk over `keys` would: the first position holding
// the key, or -1.
class FirstMatchIndex {
public:
    FirstMatchIndex() = default;
    explicit FirstMatchIndex(const std::vector<std::string>& keys);
    int indexOf(const std::string& key) const;

private:
    std::unordered_map<std::string, int> first_;
};

// The five tables, each read by its own query into its own result.
struct FirefoxHistoryTables {
    SQLiteResult visits;     // moz_historyvisits
    SQLiteResult bookmarks;  // moz_bookmarks
    SQLiteResult hosts;      // moz_hosts
    SQLiteResult places;     // moz_places
    SQLiteResult input;      // moz_inputhistory
};

// What the count reports and the clean removes.
struct FirefoxHistoryPlan {
    std::uint64_t visitCount = 0;
    // The estimated stored size of what the clean removes.
    std::uint64_t size = 0;
    // Host entries no bookmark leads to, in table order.
    std::vector<std::string> hostIdsToDelete;
    // One place id per visit of a page that is not bookmarked and exists, in
    // visit order (a page visited three times is named three times).
    std::vector<std::string> placeIdsToDelete;

    bool operator==(const FirefoxHistoryPlan&) const = default;
};

enum class HistoryLookup { Hashed, Linear };

// Plans from what was read. A table that could not be read adds no rows.
// Rows shorter than the columns used are read as absent values: such a visit
// still counts but names no page, such a bookmark keeps nothing, such a place
// or host entry is never matched or deleted.
FirefoxHistoryPlan planFirefoxHistory(const FirefoxHistoryTables& tables,
                                      HistoryLookup lookup = HistoryLookup::Hashed);

// The host a rev_host names: reversed character by character, every leading
// "." taken off ("moc.elpmaxe.liam." becomes "mail.example.com").
std::string hostOfRevHost(const std::string& revHost);

// What a read of the history is for: the count (every value the size
// estimate depends on) or the clean (only the columns the plan matches on;
// the other cells are left empty text or, after the last one the plan
// reads, out; the plan's size then means nothing).
enum class HistoryRead { WithSizes, KeysOnly };

// Reads the five tables of the database, in order. Answers whether the
// history can be planned safely: the visits, bookmarks and places tables must
// all have been read, or a bookmarked page could be taken for an unbookmarked
// one. moz_hosts and moz_inputhistory may be missing (newer profiles have no
// moz_hosts). When the answer is false, the reason has been logged.
bool readFirefoxHistory(SQLite& sqlite, const std::filesystem::path& database, FirefoxHistoryTables& tables,
                        HistoryRead read = HistoryRead::WithSizes);

// Reads the same five tables and plans as it steps through them, holding no
// table in memory: the plan planFirefoxHistory makes of readFirefoxHistory's
// tables, from a fraction of the work (with HistoryRead::KeysOnly the size is
// left 0). Answers false, logged, exactly where readFirefoxHistory does.
bool planFirefoxHistory(SQLite& sqlite, const std::filesystem::path& database, FirefoxHistoryPlan& plan,
                        HistoryRead read = HistoryRead::WithSizes);

}  // namespace browsers
