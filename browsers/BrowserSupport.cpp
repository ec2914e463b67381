/*
 * Supplies the filesystem and SQLite helpers the browser cleaners share. The filesystem helpers
 * use lstat, O_NOFOLLOW and fstatat with AT_SYMLINK_NOFOLLOW, so a symbolic link is seen as itself
 * and never followed. Store and folder checks log such an entry and note it through noteUnread for
 * the surrounding UnreadWatch. The SQLite helpers count table rows and bytes and build DELETE
 * statements with de-duplicated bound values in chunks of kValuesPerStatement. They run those
 * statements inside one SQLiteTransaction through runLogged, which logs failures and commits only
 * when something ran.
 */
#include "BrowserSupport.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "Clock.h"
#include "Log.h"
#include "SizeOnDisk.h"
#include "UnreadWatch.h"

namespace browsers::support {

namespace fs = std::filesystem;

namespace {

// Values bound to one IN list: well below every SQLite build's limit on
// parameters, and large enough that a clean of a big history is a few
// hundred statements, not one per row.
constexpr std::size_t kValuesPerStatement = 500;

// The integers met so far: open addressing in a table kept at most half full,
// sized once for all the values there can be.
class IntegerSet {
public:
    // Doubles the table from 16 slots until it holds at least twice `most`, capped at 2^62. For
    // example, most = 500 gives 1024 slots and most = 0 leaves 16. The caller must insert no more
    // than `most` distinct values, which keeps the table at most half full and guarantees the
    // probe loop finds an empty slot.
    explicit IntegerSet(std::size_t most) {
        while (bits_ < 62 && (std::size_t{1} << bits_) < 2 * most) ++bits_;
        used_.assign(std::size_t{1} << bits_, false);
        slots_.resize(used_.size());
    }
    // True when `value` was not there yet.
    bool insert(std::int64_t value) {
        const std::size_t mask = slots_.size() - 1;
        // Multiplicative hashing: the value times the 64-bit golden-ratio constant, keeping the
        // top bits_ bits, always yields an index below the slot count.
        std::size_t i = static_cast<std::size_t>((static_cast<std::uint64_t>(value) * 0x9E3779B97F4A7C15ULL) >>
                                                 (64 - bits_));
        // Linear probing that wraps around through the mask, which works because the slot count is
        // a power of two; a slot holding the same value means it was already there.
        for (; used_[i]; i = (i + 1) & mask)
            if (slots_[i] == value) return false;
        used_[i] = true;
        slots_[i] = value;
        return true;
    }

private:
    unsigned bits_ = 4;
    std::vector<bool> used_;
    std::vector<std::int64_t> slots_;
};

}  // namespace

// True only for the one canonical spelling of an int64: the whole text must parse, with no plus
// sign, no leading zeros and no value out of range. So "7" and "-5" pass, while "07", "-0", "+7",
// "" and "7a" do not. That makes equal texts and equal integers the same thing, which
// deleteWhereIn relies on.
bool spellsInteger(std::string_view text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return false;
    const std::size_t first = text[0] == '-' ? 1 : 0;
    // The character after an optional minus sign may be '0' only when the text is exactly "0".
    return text[first] != '0' || text.size() == 1;
}

// lstat reports a symbolic link as a link rather than what it points to; every check below goes
// through this.
bool entryStat(const fs::path& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

bool entryExists(const fs::path& path) {
    struct stat st {};
    return entryStat(path, st);
}

bool isFolder(const fs::path& path) {
    struct stat st {};
    return entryStat(path, st) && S_ISDIR(st.st_mode);
}

// `size` is written only when the answer is true, and it is the size platform::sizeOnDisk derives
// from the stat.
bool isRegularFile(const fs::path& path, std::uint64_t* size) {
    struct stat st {};
    if (!entryStat(path, st) || !S_ISREG(st.st_mode)) return false;
    if (size) *size = platform::sizeOnDisk(st);
    return true;
}

// A store that is missing is quietly no store. A link or any other non-regular entry is logged and
// noted as unread, so the watch can report why the store was not counted.
bool storeFile(const fs::path& path, std::uint64_t* size) {
    struct stat st {};
    if (!entryStat(path, st)) return false;
    if (S_ISREG(st.st_mode)) {
        if (size) *size = platform::sizeOnDisk(st);
        return true;
    }
    const char* why = S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is not a regular file";
    platform::NSLogf("%s not read: %s", path.c_str(), why);
    noteUnread(why);
    return false;
}

// Missing gives false without a note. A link is logged under `who`, noted and refused. Anything
// else counts only if it is a directory, and a non-directory gives false without a note.
bool realFolder(const fs::path& path, const char* who) {
    struct stat st {};
    if (!entryStat(path, st)) return false;
    if (S_ISLNK(st.st_mode)) {
        platform::NSLogf("%s: %s is a symbolic link; left alone", who, path.c_str());
        noteUnread("a folder on its way is a symbolic link");
        return false;
    }
    return S_ISDIR(st.st_mode);
}

std::vector<std::string> listFolder(const fs::path& folder) {
    std::vector<std::string> names;
    // O_NOFOLLOW makes a folder that is itself a symbolic link fail to open, so it lists as empty.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = ::fdopendir(fd);
    // fdopendir takes over the descriptor only on success; otherwise it must be closed here, and
    // once it succeeds closedir closes both.
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // Sorted by name, so the result does not depend on the order readdir returns entries in.
    std::sort(names.begin(), names.end());
    return names;
}

// Walks depth-first with an explicit stack, so the visit order is not sorted and `top` itself is
// never visited. Paths are relative with '/' between parts, for example "a/b". A visit answering
// false keeps the walk out of that entry. An entry whose fstatat fails is skipped.
void walkBelow(const fs::path& top, const std::function<bool(const std::string&, const struct stat&)>& visit) {
    // Each folder waiting to be read, with its path relative to `top`.
    std::vector<std::pair<fs::path, std::string>> folders{{top, std::string()}};
    while (!folders.empty()) {
        auto [folder, relative] = std::move(folders.back());
        folders.pop_back();
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            struct stat st {};
            // Stat relative to the open folder without following links: a link never reports
            // S_ISDIR, so the walk never descends through one.
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            std::string path = relative.empty() ? std::string(name) : relative + "/" + name;
            if (!visit(path, st)) continue;
            // The subfolder is reopened later by path with O_NOFOLLOW, so if it has become a link
            // by then it is skipped.
            if (S_ISDIR(st.st_mode)) folders.emplace_back(folder / name, std::move(path));
        }
        ::closedir(dir);
    }
}

// Adds to the caller's totals rather than resetting them: every entry below `top`, folders
// included, counts once with its size on disk.
void walkEntries(const fs::path& top, std::uint64_t& count, std::uint64_t& size) {
    walkBelow(top, [&](const std::string&, const struct stat& st) {
        ++count;
        size += platform::sizeOnDisk(st);
        return true;
    });
}

// The pause happens even when no showPath callback is set.
void showPath(const CleanerNeeds& needs, const std::string& path, double pauseSeconds) {
    if (needs.showPath) needs.showPath(path);
    platform::Clock::sleepFor(pauseSeconds);
}

void deleteFiles(const CleanerNeeds& needs, const std::vector<std::string>& paths) {
    if (needs.deleteFiles) needs.deleteFiles(paths);
}

// Drops leading dots only, so ".example.com" gives "example.com" and a host made only of dots
// gives an empty string.
std::string strippedHost(const std::string& host) {
    const auto first = host.find_first_not_of('.');
    return first == std::string::npos ? std::string() : host.substr(first);
}

std::uint64_t rowSize(const SQLiteResult& result, const SQLiteRow& row) {
    const auto& types = result.columnTypes();
    std::uint64_t size = 0;
    // Only as many columns as both the row and the type list have are sized, so a short row or
    // type list is never indexed past its end.
    const std::size_t columns = std::min(row.size(), types.size());
    for (std::size_t c = 0; c < columns; ++c)
        size += static_cast<std::uint64_t>(determineSQLiteEntrySize(row[c], types[c]));
    return size;
}

std::uint64_t resultSize(const SQLiteResult& result) {
    std::uint64_t size = 0;
    for (const SQLiteRow& row : result.rows()) size += rowSize(result, row);
    return size;
}

void pointAt(SQLite& sqlite, const fs::path& database) {
    sqlite.setfilePath(database.string());
}

// Adds each readable table's row count and byte size to `sum`, keeping what it already held. A
// table whose query fails, such as one missing from this database, is skipped. The answer is how
// many tables were read.
int countTables(SQLite& sqlite, const fs::path& database, const std::vector<std::string>& tables, CountResult& sum) {
    pointAt(sqlite, database);
    int read = 0;
    for (const std::string& table : tables) {
        SQLiteResult result;
        sqlite.query("SELECT * FROM " + table + ";", result);
        if (!result.isOK()) continue;
        ++read;
        sum.first += result.rows().size();
        sum.second += resultSize(result);
    }
    return read;
}

// Removes duplicates while keeping the order of first appearance, binding canonical integer
// spellings as int64 values and everything else as text. For example, {"7","07","7","x","x"} with
// AsIntegers gives 7, "07" and "x". The string_views in seenTexts point into `values`, which
// outlives them.
std::vector<SQLiteStatement> deleteWhereIn(const std::string& table, const std::string& column,
                                           const std::vector<std::string>& values, IntegerValues integers) {
    // Two texts are equal exactly when the integers they spell are, so the
    // integers are told apart by value and only the other texts by text.
    const bool asIntegers = integers == IntegerValues::AsIntegers;
    std::vector<SQLiteParameter> distinct;
    distinct.reserve(values.size());
    // values.size() bounds how many distinct integers can be inserted, which is the precondition
    // IntegerSet needs.
    IntegerSet seenIntegers(asIntegers ? values.size() : 0);
    std::unordered_set<std::string_view> seenTexts;
    for (const std::string& value : values) {
        std::int64_t integer = 0;
        if (asIntegers && spellsInteger(value, integer)) {
            if (seenIntegers.insert(integer)) distinct.emplace_back(integer);
        } else if (seenTexts.insert(value).second) {
            distinct.emplace_back(value);
        }
    }
    return deleteWhereInDistinct(table, column, std::move(distinct));
}

// Splits the values into statements of at most kValuesPerStatement placeholders, so 1201 values
// give statements of 500, 500 and 201, and no values give no statements. The parameters are moved
// out of `distinct`.
std::vector<SQLiteStatement> deleteWhereInDistinct(const std::string& table, const std::string& column,
                                                   std::vector<SQLiteParameter> distinct) {
    std::vector<SQLiteStatement> statements;
    statements.reserve((distinct.size() + kValuesPerStatement - 1) / kValuesPerStatement);
    for (std::size_t start = 0; start < distinct.size(); start += kValuesPerStatement) {
        const std::size_t end = std::min(distinct.size(), start + kValuesPerStatement);
        std::string text = "DELETE FROM " + table + " WHERE " + column + " IN (";
        for (std::size_t i = start; i < end; ++i) text += i == start ? "?" : ",?";
        text += ");";
        const auto first = std::make_move_iterator(distinct.begin() + static_cast<std::ptrdiff_t>(start));
        const auto last = std::make_move_iterator(distinct.begin() + static_cast<std::ptrdiff_t>(end));
        statements.emplace_back(std::move(text), std::vector<SQLiteParameter>(first, last));
    }
    return statements;
}

// One DELETE without a WHERE clause per table, which removes every row but keeps the table.
std::vector<SQLiteStatement> emptyTables(const std::vector<std::string>& tables) {
    std::vector<SQLiteStatement> statements;
    for (const std::string& table : tables) statements.emplace_back("DELETE FROM " + table + ";");
    return statements;
}

// Deletes every cookie whose host, with leading dots stripped, is not on the keep list. When
// needs.allowedListContains is unset, nothing is kept. A failed query or an empty table deletes
// nothing, and so does a table without the host column, which is logged. runLogged's answer is not
// passed on.
void deleteUnkeptCookies(SQLite& sqlite, const fs::path& database, const std::string& table,
                         const std::string& hostColumn, const CleanerNeeds& needs, const char* who) {
    pointAt(sqlite, database);
    SQLiteResult result;
    sqlite.query("SELECT * FROM " + table + ";", result);
    if (!result.isOK() || result.rows().empty()) return;
    const int column = result.columnIndex(hostColumn);
    if (column < 0) {
        platform::NSLogf("%s: cookie table of %s has no %s column; no cookie deleted", who, database.c_str(),
                         hostColumn.c_str());
        return;
    }
    std::vector<std::string> hosts;
    // The keep list is asked once per domain, not once per cookie.
    std::unordered_map<std::string, bool> kept;
    for (const SQLiteRow& row : result.rows()) {
        // A row too short to have the host column is left alone.
        if (static_cast<std::size_t>(column) >= row.size()) continue;
        std::string host = sqliteValueText(row[static_cast<std::size_t>(column)]);
        const std::string domain = strippedHost(host);
        auto it = kept.find(domain);
        if (it == kept.end())
            it = kept.emplace(domain, needs.allowedListContains && needs.allowedListContains(domain)).first;
        // The host is kept with its dots so the DELETE matches the column's stored text exactly;
        // the stripped form is only for the keep list.
        if (!it->second) hosts.push_back(std::move(host));
    }
    runLogged(sqlite, deleteWhereIn(table, hostColumn, hosts));
}

namespace {

// For example, "DELETE FROM t WHERE c IN (?,?,?);" with three values logs as "DELETE FROM t WHERE
// c IN (...); [3 values]". A statement with values but no such list keeps its text and still gets
// the count.
std::string failedQueryLine(const SQLiteStatement& statement, const std::string& errorCode) {
    std::string text = statement.text;
    if (!statement.values.empty()) {
        // The placeholders of a long IN list say nothing; their number does.
        const auto open = text.find("IN (?");
        if (open != std::string::npos) text = text.substr(0, open) + "IN (...);";
        text += " [" + std::to_string(statement.values.size()) + " values]";
    }
    return "SQLite failed query: " + text + " errorCode: " + errorCode;
}

}  // namespace

// Runs the statements as one transaction. An empty list is true without opening one. The answer is
// true only when the unit commits and every statement succeeded. FailureLines::Each logs every
// failed statement, while otherwise a statement that could not be prepared is logged only when it
// is the last.
bool runLogged(SQLite& sqlite, const std::vector<SQLiteStatement>& statements, FailureLines lines) {
    if (statements.empty()) return true;
    SQLiteTransaction unit(sqlite);
    if (!unit.isOK()) {
        // Nothing ran: each kind of statement is named once.
        std::string last;
        // Only consecutive repeats are dropped, so equal chunks log one line and a shorter last
        // chunk, whose value count differs, logs its own.
        for (const SQLiteStatement& statement : statements) {
            const std::string line = failedQueryLine(statement, unit.errorCode());
            if (line != last) platform::NSLogf("%s", line.c_str());
            last = line;
        }
        return false;
    }
    bool allRan = true;
    bool anyRan = false;
    for (const SQLiteStatement& statement : statements) {
        SQLiteResult result;
        const bool ran = unit.queryIfPrepared(statement, result);
        anyRan = anyRan || ran;
        if (result.isOK()) continue;
        allRan = false;
        // A statement that could not be prepared changed nothing (its reason
        // is logged already); one that failed while it ran ends the unit.
        if (ran || lines == FailureLines::Each || &statement == &statements.back())
            platform::NSLogf("%s", failedQueryLine(statement, result.errorCode()).c_str());
        // After a statement that ran and failed the loop stops. allRan is then false, so even a
        // successful commit answers false.
        if (ran) break;
    }
    // Nothing ran (no table of the list is there): nothing is written, not
    // even the header of a file that is still empty.
    if (!anyRan) return false;
    // A failed commit is logged as a full rollback of the file sqlite points at.
    if (unit.commit()) return allRan;
    platform::NSLogf("SQLite: every change to %s rolled back", sqlite.filePath().c_str());
    return false;
}

}  // namespace browsers::support
