#include "FirefoxHistory.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "BrowserSupport.h"
#include "FirefoxCleaner.h"
#include "Log.h"

namespace browsers {

namespace fs = std::filesystem;

namespace {

constexpr double kHistoryPause = 0.0003;

// Column positions in Firefox's schema.
constexpr std::size_t kVisitPlace = 2;     // moz_historyvisits.place_id
constexpr std::size_t kBookmarkPlace = 2;  // moz_bookmarks.fk
constexpr std::size_t kHostId = 0;         // moz_hosts.id
constexpr std::size_t kHostName = 1;       // moz_hosts.host
constexpr std::size_t kHostPrefix = 4;     // moz_hosts.prefix
constexpr std::size_t kPlaceId = 0;        // moz_places.id
constexpr std::size_t kPlaceRevHost = 3;   // moz_places.rev_host

const std::vector<SQLiteRow> kNoRows;

// A table that could not be read adds no rows, even those read before it failed.
const std::vector<SQLiteRow>& rowsOf(const SQLiteResult& result) { return result.isOK() ? result.rows() : kNoRows; }

std::optional<std::string> column(const SQLiteRow& row, std::size_t index) {
    if (index >= row.size()) return std::nullopt;
    return sqliteValueText(row[index]);
}

const std::string* field(const FirefoxHostEntry& entry, const std::string& key) {
    if (key == "id") return &entry.id;
    if (key == "host") return &entry.host;
    if (key == "prefix") return &entry.prefix;
    return nullptr;
}

// The bytes of one UTF-8 character starting at `i`.
std::size_t characterLength(const std::string& text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return std::min(length, text.size() - i);
}

// The lookups the plan makes, answered by hash indexes or by walks.
class Lookups {
public:
    Lookups(HistoryLookup way, const std::vector<std::string>& placeIds, const std::vector<std::string>& targets,
            const std::vector<FirefoxHostEntry>& hosts)
        : way_(way), placeIds_(placeIds), targets_(targets), hosts_(hosts) {
        if (way_ != HistoryLookup::Hashed) return;
        places_ = FirstMatchIndex(placeIds);
        std::vector<std::string> keys;
        keys.reserve(hosts.size());
        for (const FirefoxHostEntry& entry : hosts) keys.push_back(entry.prefix + entry.host);
        hostKeys_ = FirstMatchIndex(keys);
        bookmarked_.insert(targets.begin(), targets.end());
    }
    int place(const std::string& id) const {
        return way_ == HistoryLookup::Hashed ? places_.indexOf(id) : indexOfUniqueObjectContainedInArray(placeIds_, id);
    }
    int host(const std::string& prefixAndHost) const {
        return way_ == HistoryLookup::Hashed
                   ? hostKeys_.indexOf(prefixAndHost)
                   : indexOfUniqueObjectContainedInDictArray(hosts_, "prefix", "host", prefixAndHost);
    }
    bool isBookmarked(const std::string& placeId) const {
        return way_ == HistoryLookup::Hashed ? bookmarked_.count(placeId) > 0
                                             : indexOfUniqueObjectContainedInArray(targets_, placeId) >= 0;
    }

private:
    HistoryLookup way_;
    const std::vector<std::string>& placeIds_;
    const std::vector<std::string>& targets_;
    const std::vector<FirefoxHostEntry>& hosts_;
    FirstMatchIndex places_;
    FirstMatchIndex hostKeys_;
    std::unordered_set<std::string> bookmarked_;
};

// The visits, bookmarks and places must all have been read, or a bookmarked
// page could be taken for an unbookmarked one. A table of another shape (too
// few columns for the positions read) is as good as unread.
bool historyReadable(const fs::path& database, const SQLiteResult& visits, const SQLiteResult& bookmarks,
                     const SQLiteResult& places) {
    struct Needed {
        const char* name;
        const SQLiteResult* result;
        std::size_t columns;
    };
    std::string unread;
    for (const Needed& needed : {Needed{"moz_historyvisits", &visits, kVisitPlace + 1},
                                 Needed{"moz_bookmarks", &bookmarks, kBookmarkPlace + 1},
                                 Needed{"moz_places", &places, kPlaceRevHost + 1}}) {
        if (needed.result->isOK() && needed.result->columnNames().size() >= needed.columns) continue;
        if (!unread.empty()) unread += ", ";
        unread += needed.name;
    }
    if (unread.empty()) return true;
    platform::NSLogf("Firefox: history in %s left alone: %s could not be read", database.c_str(), unread.c_str());
    return false;
}

// A cell compared as the text the wrapper reads it as: a cell holding an
// integer, or a text spelling one exactly as SQLite prints integers, by that
// integer; any other text by its number among the texts met so far. Two keys
// are equal exactly when the two texts are, and an integer id costs no string.
struct CellKey {
    std::int64_t value = 0;
    bool interned = false;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const noexcept {
        return std::hash<std::int64_t>{}(key.value) ^ (key.interned ? 0x9e3779b97f4a7c15ULL : 0);
    }
};

class CellKeys {
public:
    CellKey of(const SQLiteRowView& row, std::size_t column) {
        std::int64_t value = 0;
        if (row.integer(static_cast<int>(column), value)) return {value, false};
        return of(row.text(static_cast<int>(column)));
    }
    CellKey of(std::string text) {
        std::int64_t value = 0;
        if (support::spellsInteger(text, value)) return {value, false};
        const auto [it, added] = interned_.try_emplace(std::move(text), static_cast<std::int64_t>(texts_.size()));
        if (added) texts_.push_back(&it->first);
        return {it->second, true};
    }
    std::string text(const CellKey& key) const {
        return key.interned ? *texts_[static_cast<std::size_t>(key.value)] : std::to_string(key.value);
    }

private:
    std::unordered_map<std::string, std::int64_t> interned_;
    std::vector<const std::string*> texts_;  // by number; the map's keys stay where they are
};

}  // namespace

int indexOfUniqueObjectContainedInArray(const std::vector<std::string>& array, const std::string& object) {
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i] == object) return static_cast<int>(i);
    return -1;
}

int indexOfUniqueObjectContainedInDictArray(const std::vector<FirefoxHostEntry>& array, const std::string& key,
                                            const std::string& object) {
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string* value = field(array[i], key);
        if (value && *value == object) return static_cast<int>(i);
    }
    return -1;
}

int indexOfUniqueObjectContainedInDictArray(const std::vector<FirefoxHostEntry>& array, const std::string& key1,
                                            const std::string& key2, const std::string& object) {
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string* first = field(array[i], key1);
        const std::string* second = field(array[i], key2);
        if (first && second && *first + *second == object) return static_cast<int>(i);
    }
    return -1;
}

FirstMatchIndex::FirstMatchIndex(const std::vector<std::string>& keys) {
    first_.reserve(keys.size());
    // emplace leaves an existing key alone: the earliest position stays.
    for (std::size_t i = 0; i < keys.size(); ++i) first_.emplace(keys[i], static_cast<int>(i));
}

int FirstMatchIndex::indexOf(const std::string& key) const {
    const auto it = first_.find(key);
    return it == first_.end() ? -1 : it->second;
}

std::string hostOfRevHost(const std::string& revHost) {
    std::string reversed;
    reversed.reserve(revHost.size());
    std::size_t i = 0;
    while (i < revHost.size()) {
        const std::size_t length = characterLength(revHost, i);
        reversed.insert(0, revHost, i, length);
        i += length;
    }
    return support::strippedHost(reversed);
}

FirefoxHistoryPlan planFirefoxHistory(const FirefoxHistoryTables& tables, HistoryLookup lookup) {
    const auto& visits = rowsOf(tables.visits);
    const auto& bookmarks = rowsOf(tables.bookmarks);
    const auto& hosts = rowsOf(tables.hosts);
    const auto& places = rowsOf(tables.places);
    const auto& input = rowsOf(tables.input);

    std::vector<std::string> placeIds;
    placeIds.reserve(places.size());
    for (const SQLiteRow& row : places) placeIds.push_back(column(row, kPlaceId).value_or(std::string()));
    std::vector<std::string> targets;
    targets.reserve(bookmarks.size());
    for (const SQLiteRow& row : bookmarks)
        if (auto target = column(row, kBookmarkPlace)) targets.push_back(std::move(*target));
    std::vector<FirefoxHostEntry> entries;
    for (std::size_t r = 0; r < hosts.size(); ++r) {
        auto id = column(hosts[r], kHostId);
        auto host = column(hosts[r], kHostName);
        auto prefix = column(hosts[r], kHostPrefix);
        if (!id || !host || !prefix) continue;  // a row of another schema: never matched, never deleted
        entries.push_back({std::move(*id), std::move(*host), std::move(*prefix), false, r});
    }

    const Lookups find(lookup, placeIds, targets, entries);

    // The hosts bookmarked pages are on stay.
    for (const std::string& target : targets) {
        if (target == SQLiteResult::kNullText) continue;  // a folder or a separator
        const int place = find.place(target);
        if (place < 0) continue;
        const auto revHost = column(places[static_cast<std::size_t>(place)], kPlaceRevHost);
        if (!revHost) continue;
        const int entry = find.host(hostOfRevHost(*revHost));
        if (entry >= 0) entries[static_cast<std::size_t>(entry)].hostToKeep = true;
    }

    FirefoxHistoryPlan plan;
    plan.visitCount = visits.size();
    for (const FirefoxHostEntry& entry : entries) {
        if (entry.hostToKeep) continue;
        plan.size += support::rowSize(tables.hosts, hosts[entry.row]);
        plan.hostIdsToDelete.push_back(entry.id);
    }
    for (const SQLiteRow& row : input) plan.size += support::rowSize(tables.input, row);
    // Each place's size is worked out once, however often it was visited.
    std::vector<std::optional<std::uint64_t>> placeSizes(places.size());
    for (const SQLiteRow& row : visits) {
        plan.size += support::rowSize(tables.visits, row);
        const auto page = column(row, kVisitPlace);
        if (!page || find.isBookmarked(*page)) continue;
        const int place = find.place(*page);
        if (place < 0) continue;
        auto& placeSize = placeSizes[static_cast<std::size_t>(place)];
        if (!placeSize) placeSize = support::rowSize(tables.places, places[static_cast<std::size_t>(place)]);
        plan.size += *placeSize;
        plan.placeIdsToDelete.push_back(*page);
    }
    return plan;
}

bool readFirefoxHistory(SQLite& sqlite, const fs::path& database, FirefoxHistoryTables& tables, HistoryRead read) {
    support::pointAt(sqlite, database);
    // The plan reads a few columns by position; the size estimate reads a
    // value only where its size depends on it (see determineSQLiteEntrySize).
    const auto columns = [read](std::initializer_list<std::size_t> used) -> SQLiteColumnFilter {
        std::vector<std::size_t> positions(used);
        return [read, positions](int column, const std::string& type) {
            if (std::find(positions.begin(), positions.end(), static_cast<std::size_t>(column)) != positions.end())
                return true;
            return read == HistoryRead::WithSizes && (type == "INTEGER" || type == "TEXT" || type == "BLOB");
        };
    };
    const SQLiteRowWidth width =
        read == HistoryRead::WithSizes ? SQLiteRowWidth::AllColumns : SQLiteRowWidth::UpToLastRead;
    sqlite.query("SELECT * FROM moz_historyvisits;", tables.visits, columns({kVisitPlace}), width);
    sqlite.query("SELECT * FROM moz_bookmarks;", tables.bookmarks, columns({kBookmarkPlace}), width);
    sqlite.query("SELECT * FROM moz_hosts;", tables.hosts, columns({kHostId, kHostName, kHostPrefix}), width);
    sqlite.query("SELECT * FROM moz_places;", tables.places, columns({kPlaceId, kPlaceRevHost}), width);
    sqlite.query("SELECT * FROM moz_inputhistory;", tables.input, columns({}), width);
    return historyReadable(database, tables.visits, tables.bookmarks, tables.places);
}

namespace {

// The first row of a place id in moz_places.
struct Place {
    CellKey id;
    std::uint32_t row;
    bool bookmarked;
};

// The plan as the stepped read makes it, before any place id is spelled out:
// the clean binds the ids as they are and the count needs none of them.
struct SteppedPlan {
    std::uint64_t visitCount = 0;
    std::uint64_t size = 0;
    std::vector<std::string> hostIdsToDelete;
    CellKeys keys;
    // Each place id once, in id order.
    std::vector<Place> places;
    // One entry of places per visit of a page to delete, in visit order.
    std::vector<std::uint32_t> visitedPlaces;
};

bool stepFirefoxHistory(SQLite& sqlite, const fs::path& database, SteppedPlan& plan, HistoryRead read) {
    support::pointAt(sqlite, database);
    const bool sized = read == HistoryRead::WithSizes;
    CellKeys& keys = plan.keys;
    SQLiteResult visits, bookmarks, hosts, places, input;

    // The visits are matched once the bookmarks and places are known.
    std::uint64_t visitsSize = 0;
    std::vector<CellKey> pages;
    sqlite.queryEach("SELECT * FROM moz_historyvisits;", visits, [&](const SQLiteRowView& row) {
        ++plan.visitCount;
        if (sized) visitsSize += row.size();
        if (row.columns() > static_cast<int>(kVisitPlace)) pages.push_back(keys.of(row, kVisitPlace));
    });

    std::unordered_set<CellKey, CellKeyHash> bookmarked;
    sqlite.queryEach("SELECT * FROM moz_bookmarks;", bookmarks, [&](const SQLiteRowView& row) {
        if (row.columns() > static_cast<int>(kBookmarkPlace)) bookmarked.insert(keys.of(row, kBookmarkPlace));
    });

    struct Host {
        std::string id;
        std::uint64_t size;
        bool keep;
    };
    std::vector<Host> hostEntries;
    std::vector<std::string> hostKeys;
    sqlite.queryEach("SELECT * FROM moz_hosts;", hosts, [&](const SQLiteRowView& row) {
        if (row.columns() <= static_cast<int>(kHostPrefix)) return;  // never matched, never deleted
        hostEntries.push_back({row.text(kHostId), sized ? row.size() : 0, false});
        hostKeys.push_back(row.text(kHostPrefix) + row.text(kHostName));
    });
    if (!hosts.isOK()) {
        hostEntries.clear();
        hostKeys.clear();
    }
    const FirstMatchIndex hostIndex(hostKeys);

    // Every place with its size, and the host of each bookmarked one; only
    // the first place of an id counts, as a walk from the start would find.
    struct BookmarkedHost {
        CellKey id;
        std::uint32_t row;
        std::string host;
    };
    const CellKey folder = keys.of(std::string(SQLiteResult::kNullText));
    std::vector<Place>& placeRows = plan.places;
    std::vector<std::uint64_t> placeSizes;  // by row, when sized
    std::vector<BookmarkedHost> bookmarkedHosts;
    sqlite.queryEach("SELECT * FROM moz_places;", places, [&](const SQLiteRowView& row) {
        if (row.columns() <= static_cast<int>(kPlaceRevHost)) return;
        const CellKey id = keys.of(row, kPlaceId);
        const bool marked = bookmarked.count(id) > 0;
        const auto at = static_cast<std::uint32_t>(placeRows.size());
        placeRows.push_back({id, at, marked});
        if (sized) placeSizes.push_back(row.size());
        if (id != folder && marked) bookmarkedHosts.push_back({id, at, hostOfRevHost(row.text(kPlaceRevHost))});
    });
    // Sorted by id, the earliest row first among equal ids, then only that one kept.
    const auto byId = [](const CellKey& a, const CellKey& b) {
        return a.interned != b.interned ? a.interned < b.interned : a.value < b.value;
    };
    const auto placeById = [&](const Place& a, const Place& b) { return byId(a.id, b.id); };
    // Rows come in rowid order, which is mostly id order already.
    if (!std::is_sorted(placeRows.begin(), placeRows.end(), placeById))
        std::stable_sort(placeRows.begin(), placeRows.end(), placeById);
    placeRows.erase(std::unique(placeRows.begin(), placeRows.end(),
                                [](const Place& a, const Place& b) { return a.id == b.id; }),
                    placeRows.end());
    // Integer ids (they sort first) that are about as many as the integers
    // they span are found by their offset from the smallest, the rest by a search.
    constexpr std::uint32_t kNoPlace = UINT32_MAX;
    std::vector<std::uint32_t> byOffset;
    const auto integers = static_cast<std::size_t>(
        std::find_if(placeRows.begin(), placeRows.end(), [](const Place& place) { return place.id.interned; }) -
        placeRows.begin());
    const std::int64_t lowest = integers > 0 ? placeRows.front().id.value : 0;
    if (integers > 0) {
        const auto span = static_cast<std::uint64_t>(placeRows[integers - 1].id.value) -
                          static_cast<std::uint64_t>(lowest);
        if (span < 4 * static_cast<std::uint64_t>(integers)) {
            byOffset.assign(static_cast<std::size_t>(span) + 1, kNoPlace);
            for (std::size_t i = 0; i < integers; ++i)
                byOffset[static_cast<std::size_t>(static_cast<std::uint64_t>(placeRows[i].id.value) -
                                                  static_cast<std::uint64_t>(lowest))] = static_cast<std::uint32_t>(i);
        }
    }
    const auto firstPlace = [&](const CellKey& id) -> const Place* {
        if (!id.interned && !byOffset.empty()) {
            const auto offset = static_cast<std::uint64_t>(id.value) - static_cast<std::uint64_t>(lowest);
            if (id.value < lowest || offset >= byOffset.size() || byOffset[offset] == kNoPlace) return nullptr;
            return &placeRows[byOffset[offset]];
        }
        const auto it = std::lower_bound(placeRows.begin(), placeRows.end(), id,
                                         [&](const Place& place, const CellKey& key) { return byId(place.id, key); });
        return it != placeRows.end() && it->id == id ? &*it : nullptr;
    };
    for (const BookmarkedHost& bookmark : bookmarkedHosts) {
        if (firstPlace(bookmark.id)->row != bookmark.row) continue;
        const int entry = hostIndex.indexOf(bookmark.host);
        if (entry >= 0) hostEntries[static_cast<std::size_t>(entry)].keep = true;
    }

    std::uint64_t inputSize = 0;
    sqlite.queryEach("SELECT * FROM moz_inputhistory;", input, [&](const SQLiteRowView& row) {
        if (sized) inputSize += row.size();
    });

    if (!historyReadable(database, visits, bookmarks, places)) return false;
    for (const Host& entry : hostEntries) {
        if (entry.keep) continue;
        plan.size += entry.size;
        plan.hostIdsToDelete.push_back(entry.id);
    }
    if (input.isOK()) plan.size += inputSize;
    plan.size += visitsSize;
    plan.visitedPlaces.reserve(pages.size());
    for (const CellKey& page : pages) {
        // A bookmarked page stays; only a page that is a place can be one.
        const Place* place = firstPlace(page);
        if (!place || place->bookmarked) continue;
        if (sized) plan.size += placeSizes[place->row];
        plan.visitedPlaces.push_back(static_cast<std::uint32_t>(place - placeRows.data()));
    }
    return true;
}

}  // namespace

bool planFirefoxHistory(SQLite& sqlite, const fs::path& database, FirefoxHistoryPlan& plan, HistoryRead read) {
    plan = {};
    SteppedPlan stepped;
    if (!stepFirefoxHistory(sqlite, database, stepped, read)) return false;
    plan.visitCount = stepped.visitCount;
    plan.size = stepped.size;
    plan.hostIdsToDelete = std::move(stepped.hostIdsToDelete);
    plan.placeIdsToDelete.reserve(stepped.visitedPlaces.size());
    for (const std::uint32_t place : stepped.visitedPlaces)
        plan.placeIdsToDelete.push_back(stepped.keys.text(stepped.places[place].id));
    return true;
}

// ---- the leaf

CountResult FirefoxCleaner::countFirefoxInternetHistory() {
    const SQLite::Leaf leaf(sqlite_);
    const auto places = database("places.sqlite");
    if (!places) return {0, 0};
    support::showPath(needs_, places->string(), kHistoryPause);
    SteppedPlan plan;
    if (!stepFirefoxHistory(sqlite_, *places, plan, HistoryRead::WithSizes)) return {0, 0};
    return {plan.visitCount, plan.size};
}

void FirefoxCleaner::deleteFirefoxInternetHistory() {
    const SQLite::Leaf leaf(sqlite_);
    const auto places = database("places.sqlite");
    if (!places) return;
    SteppedPlan plan;
    if (!stepFirefoxHistory(sqlite_, *places, plan, HistoryRead::KeysOnly)) return;
    // With no visits there is no history to clean.
    if (plan.visitCount == 0) return;
    support::pointAt(sqlite_, *places);
    // Each page once, in the order first visited; an id spelling an integer
    // is bound as that integer (see support::deleteWhereIn).
    std::vector<bool> named(plan.places.size(), false);
    std::vector<SQLiteParameter> placeIds;
    placeIds.reserve(plan.places.size());
    for (const std::uint32_t place : plan.visitedPlaces) {
        if (named[place]) continue;
        named[place] = true;
        const CellKey& id = plan.places[place].id;
        if (id.interned)
            placeIds.emplace_back(plan.keys.text(id));
        else
            placeIds.emplace_back(id.value);
    }
    // One transaction: the history is cleaned whole or left as it was.
    std::vector<SQLiteStatement> statements =
        support::deleteWhereIn("moz_hosts", "id", plan.hostIdsToDelete, support::IntegerValues::AsIntegers);
    statements.emplace_back("DELETE FROM moz_inputhistory");
    for (auto& statement : support::deleteWhereInDistinct("moz_places", "id", std::move(placeIds)))
        statements.push_back(std::move(statement));
    statements.emplace_back("DELETE FROM moz_historyvisits");
    support::runLogged(sqlite_, statements);
}

}  // namespace browsers
