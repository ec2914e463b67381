#pragma once
// What the browser cleaners share: what the program lends them,
// careful looks at the folders and files of a profile, and the reading and
// emptying of a browser's databases through the shared SQLite wrapper.
//
// Every look at a path is made on the entry itself (lstat): a symbolic link
// is never followed, so a cleaner never counts, reads or hands for deletion
// anything outside the browser's own folders.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "SQLite.h"
#include "ScanItem.h"

namespace browsers {

// (item count, size in bytes); (0, 0) for nothing found or a failure.
using engine::CountResult;

// What a cleaner asks of the program. Every member may be left unset.
struct CleanerNeeds {
    // The deletion part's deleteFiles: plain or secure removal of each path
    // (a folder with everything in it).
    std::function<void(const std::vector<std::string>&)> deleteFiles;
    // Plain removal only (simpleDeleteFiles).
    std::function<void(const std::vector<std::string>&)> simpleDeleteFiles;
    // Whether a domain (leading dots stripped) is on the browser's keep list;
    // exact, case-sensitive. Unset: nothing is kept.
    std::function<bool(const std::string&)> allowedListContains;
    // Rebuilds the browser's delete list from the cookies left and saves the
    // cookie preset.
    std::function<void()> refreshCookiesList;
    // Shows a path in the scan page (queued, not waited for).
    std::function<void(const std::string&)> showPath;
};

namespace support {

// The entry itself, never what a symbolic link points to.
bool entryStat(const std::filesystem::path& path, struct stat& st);
bool entryExists(const std::filesystem::path& path);
bool isFolder(const std::filesystem::path& path);
bool isRegularFile(const std::filesystem::path& path, std::uint64_t* size = nullptr);
// A store of a browser (a database, a cookie or history file): true for a
// regular file. An entry in its place that is not one (a link, a folder, a
// FIFO) is noted as not read (UnreadWatch.h) and answered false.
bool storeFile(const std::filesystem::path& path, std::uint64_t* size = nullptr);
// A folder on a browser's path: true for a real folder. A symbolic link in
// its place is logged (naming `who`), noted as not read, and taken as missing.
bool realFolder(const std::filesystem::path& path, const char* who);

// The names in a folder, in name order (so nothing depends on the order the
// disk lists them in); empty when it cannot be read.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

// Visits every entry below `top` at every depth (files, folders and links
// alike; links are never followed) with its path relative to `top`. `visit`
// answers false to leave an entry out: it is not counted and a folder is not
// entered. One folder is open at a time. A folder that cannot be read adds
// only itself.
void walkBelow(const std::filesystem::path& top,
               const std::function<bool(const std::string& relative, const struct stat& st)>& visit);
// Number and summed sizes of the entries below `top`.
void walkEntries(const std::filesystem::path& top, std::uint64_t& count, std::uint64_t& size);

// Shows the path and pauses on the clock.
void showPath(const CleanerNeeds& needs, const std::string& path, double pauseSeconds);
// deleteFiles with these paths, when the program lent it.
void deleteFiles(const CleanerNeeds& needs, const std::vector<std::string>& paths);

// A cookie host or domain with every leading "." taken off.
std::string strippedHost(const std::string& host);

// Rows and the estimated stored size of one result: the sum, over every row
// and column, of determineSQLiteEntrySize of the value and the column's
// declared type.
std::uint64_t resultSize(const SQLiteResult& result);
std::uint64_t rowSize(const SQLiteResult& result, const SQLiteRow& row);

// Points the wrapper at a database (its file name and full path).
void pointAt(SQLite& sqlite, const std::filesystem::path& database);

// Reads each table whole ("SELECT * FROM <table>;"), in order, adding the
// rows and sizes of every table that could be read. Answers how many could.
int countTables(SQLite& sqlite, const std::filesystem::path& database, const std::vector<std::string>& tables,
                CountResult& sum);

// How deleteWhereIn binds a value spelling an integer exactly as SQLite
// prints one: as that text, or as the integer (the same rows for a column of
// integer, numeric, real or text affinity, without the text's conversion).
enum class IntegerValues { AsText, AsIntegers };

// True, with the integer, when `text` spells it exactly as SQLite prints
// integers: an optional "-", no leading zero, no "-0", within 64 bits.
bool spellsInteger(std::string_view text, std::int64_t& value);

// Statements deleting from `table` the rows whose `column` equals one of
// `values`, each value bound as a parameter; equal values are asked for once,
// in first-seen order, a few hundred to a statement.
std::vector<SQLiteStatement> deleteWhereIn(const std::string& table, const std::string& column,
                                           const std::vector<std::string>& values,
                                           IntegerValues integers = IntegerValues::AsText);
// The same for values no two of which are equal, asked for in their order.
std::vector<SQLiteStatement> deleteWhereInDistinct(const std::string& table, const std::string& column,
                                                   std::vector<SQLiteParameter> distinct);

// "DELETE FROM <table>;" for each table, in order.
std::vector<SQLiteStatement> emptyTables(const std::vector<std::string>& tables);

// The cookie clean of a browser keeping its cookies in a database: reads
// `table` whole and deletes the rows of every host (the `hostColumn` value)
// whose stripped form is not on the keep list, each host bound as a
// parameter. A table without that column deletes nothing (logged, naming
// `who`). Does not refresh the cookie list.
void deleteUnkeptCookies(SQLite& sqlite, const std::filesystem::path& database, const std::string& table,
                         const std::string& hostColumn, const CleanerNeeds& needs, const char* who);

// Which statements that could not be prepared get a "SQLite failed query"
// line: only the last of the list, or each one.
enum class FailureLines { Last, Each };

// Runs the statements on one open database in one transaction: their
// changes last together or not at all. A statement that cannot be prepared
// (a table this profile does not have) changed nothing and is skipped; one
// that fails while it runs rolls every change of the list back and the rest
// are not run. A failure is logged as "SQLite failed query: <statement>
// errorCode: <code>" (the statement's text and the number of values bound,
// never the values, which can be the user's browsing): a failed run always,
// a skipped statement as `lines` says; a rollback is logged too. When the
// database cannot be opened or locked, each kind of statement is named once.
// Answers whether every statement ran and the changes were kept. An empty
// list does nothing and answers true.
bool runLogged(SQLite& sqlite, const std::vector<SQLiteStatement>& statements,
               FailureLines lines = FailureLines::Last);

}  // namespace support

}  // namespace browsers
