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
    // A table of another shape (too few columns for the positions read) is
    // as good as unread.
    struct Needed {
        const char* name;
        const SQLiteResult* result;
        std::size_t columns;
    };
    std::string unread;
    for (const Needed& needed : {Needed{"moz_historyvisits", &tables.visits, kVisitPlace + 1},
                                 Needed{"moz_bookmarks", &tables.bookmarks, kBookmarkPlace + 1},
                                 Needed{"moz_places", &tables.places, kPlaceRevHost + 1}}) {
        if (needed.result->isOK() && needed.result->columnNames().size() >= needed.columns) continue;
        if (!unread.empty()) unread += ", ";
        unread += needed.name;
    }
    if (unread.empty()) return true;
    platform::NSLogf("Firefox: history in %s left alone: %s could not be read", database.c_str(), unread.c_str());
    return false;
}

// ---- the leaf

CountResult FirefoxCleaner::countFirefoxInternetHistory() {
    const SQLite::Leaf leaf(sqlite_);
    const auto places = database("places.sqlite");
    if (!places) return {0, 0};
    support::showPath(services_, places->string(), kHistoryPause);
    FirefoxHistoryTables tables;
    if (!readFirefoxHistory(sqlite_, *places, tables)) return {0, 0};
    const FirefoxHistoryPlan plan = planFirefoxHistory(tables);
    return {plan.visitCount, plan.size};
}

void FirefoxCleaner::deleteFirefoxInternetHistory() {
    const SQLite::Leaf leaf(sqlite_);
    const auto places = database("places.sqlite");
    if (!places) return;
    FirefoxHistoryTables tables;
    if (!readFirefoxHistory(sqlite_, *places, tables, HistoryRead::KeysOnly)) return;
    // With no visits there is no history to clean.
    if (tables.visits.rows().empty()) return;
    const FirefoxHistoryPlan plan = planFirefoxHistory(tables);
    support::pointAt(sqlite_, *places);
    // One transaction: the history is cleaned whole or left as it was.
    std::vector<SQLiteStatement> statements = support::deleteWhereIn("moz_hosts", "id", plan.hostIdsToDelete);
    statements.emplace_back("DELETE FROM moz_inputhistory");
    for (auto& statement : support::deleteWhereIn("moz_places", "id", plan.placeIdsToDelete))
        statements.push_back(std::move(statement));
    statements.emplace_back("DELETE FROM moz_historyvisits");
    support::runLogged(sqlite_, statements);
}

}  // namespace browsers
