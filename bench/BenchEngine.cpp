// One engine operation per process, so that bench/run can time each engine
// exactly the way it times the peer tool beside it: as a whole program started
// the same way, on the same data.
//
//   bench_engine make-tree <home> <files>        Logs and Trash of <files> files each
//   bench_engine count-logs <home>               the junk-file count (no pacing)
//   bench_engine count-trash <home>              the Trash count (no pacing)
//   bench_engine pacing <home>                   program seconds the application's junk and Trash
//                                                counts pause (each entry walked is paced)
//   bench_engine erase <file> <method>           secure overwrite in place (fillFilePath)
//   bench_engine shred <file> <method>           the shredder's front door (overwrite, remove)
//   bench_engine wipe <image>                    the drive-wipe overwrite loop, one zero pass
//   bench_engine fill <folder> <file MB>         the free-space fill of the folder's file system
//   bench_engine disk-usage <folder> [threads]   the disk-usage browser's scan (sizes of every entry)
//   bench_engine make-firefox <home> <places>    a Firefox profile with that much history
//   bench_engine firefox-script <home> [reads]   the statements the history clean runs, as SQL text
//                                                (with "reads", first the reads of the count and the
//                                                clean)
//   bench_engine sqlite-floor <db> <script>      the floor beside the Firefox clean: libsqlite3 runs
//                                                the script's statements one by one, stepping every
//                                                row and sizing each value once (a statement met
//                                                again only steps its rows; no text formatting)
//   bench_engine firefox-clean <home>            the Firefox history clean alone
//   bench_engine firefox-count-clean <home>      what a user waits for: the scan's history count,
//                                                then the clean
//   bench_engine start-up                        nothing: the cost of starting this program
//
// The duplicate finder's scan has a program of its own (BenchDigest.cpp).
// The result bench/run compares with the peer's goes to standard output:
// "<entries> <bytes>" of a count, "<files> <bytes>" of a disk usage, the SQL
// text of firefox-script. Everything else goes to standard error.
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "DiskUsageScan.h"
#include "ErasePatterns.h"
#include "FileDeletion.h"
#include "FillIO.h"
#include "FirefoxCleaner.h"
#include "FirefoxHistory.h"
#include "FreeSpaceFill.h"
#include "JunkFiles.h"
#include "RawOverwrite.h"
#include "ShredEngine.h"

namespace {

namespace fs = std::filesystem;

int usage() {
    std::fprintf(stderr, "usage: see the head of bench/BenchEngine.cpp\n");
    return 2;
}

std::uint64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// ---- junk and Trash counts

constexpr int kFilesPerFolder = 200;

bool makeFiles(const fs::path& folder, int count) {
    const std::string bytes(4096, 'x');
    for (int i = 0; i < count; ++i) {
        const fs::path sub = folder / ("folder-" + std::to_string(i / kFilesPerFolder));
        std::error_code ec;
        fs::create_directories(sub, ec);
        std::ofstream out(sub / ("entry-" + std::to_string(i) + ".log"), std::ios::binary);
        out.write(bytes.data(), 1 + (i * 37) % 4096);
        if (!out) return false;
    }
    return true;
}

int count(const std::string& home, bool trash, bool pacingOnly) {
    setenv("HOME", home.c_str(), 1);
    std::atomic<bool> abortScan{false};
    // The pauses the counts ask for, added up rather than slept: the pacing is
    // reported on its own.
    double paused = 0;
    engine::JunkFiles::Hooks hooks;
    hooks.postToMainQueue = [](std::function<void()>) {};  // no screen
    hooks.sleep = [&paused](double seconds) { paused += seconds; };
    engine::JunkFiles junk(abortScan, hooks);
    if (pacingOnly) {
        junk.countJunkFiles();
        const double junkPauses = paused;
        junk.countTrashFiles();
        std::printf("%.3f %.3f\n", junkPauses, paused - junkPauses);
        return 0;
    }
    const auto result = trash ? junk.countTrashFiles() : junk.countJunkFiles();
    std::printf("%llu %llu\n", static_cast<unsigned long long>(result.first),
                static_cast<unsigned long long>(result.second));
    return 0;
}

// ---- overwrites

int erase(const std::string& file, int method) {
    const engine::PatternBuffers buffers;
    std::atomic<bool> abortCleaning{false};
    std::atomic<bool> helperOpsRunning{false};
    engine::FileDeleter deleter(abortCleaning, helperOpsRunning, [&] { return method; },
                                [](const std::string&) {}, buffers);
    deleter.fillFilePath(file, sizeOf(file));
    return 0;
}

int shred(const std::string& file, int method) {
    const engine::PatternBuffers buffers;
    std::atomic<bool> abortCleaning{false};
    morventa::ShredEngine shredder(abortCleaning, [&] { return method; }, buffers);
    shredder.deleteFiles({file});
    if (fs::exists(file)) {
        std::fprintf(stderr, "the file was not removed\n");
        return 1;
    }
    return 0;
}

// An image file held as the wipe holds a device: one descriptor with
// synchronous writes, written and flushed by the wipe's own device code.
class ImageTarget final : public dravelin::SyncedDescriptorDevice {
public:
    explicit ImageTarget(std::string path) : path_(std::move(path)) {}
    bool open() override { return hold(::open(path_.c_str(), O_RDWR | O_DSYNC | O_CLOEXEC | O_NOFOLLOW)); }

private:
    std::string path_;
};

int wipe(const std::string& image) {
    struct stat st {};
    if (::lstat(image.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "only a regular image file may be wiped here\n");
        return 1;
    }
    const engine::PatternBuffers buffers;
    ImageTarget device(image);
    dravelin::WipeFlags flags;
    flags.allOfDiskEjected = true;
    std::string outcome;
    dravelin::WipeHooks hooks;
    hooks.addLogEntry = [&](const dravelin::WipeLogEntry& e) { outcome = e.error; };
    dravelin::RawOverwrite(dravelin::WipeTarget{static_cast<std::uint64_t>(st.st_size), 512}, 0, 1, buffers, flags,
                           device, hooks)
        .eraseDrive();
    if (!outcome.empty()) std::fprintf(stderr, "%s\n", outcome.c_str());
    return 0;
}

int fill(const std::string& folder, std::uint64_t fileMegabytes) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) {
        std::perror("statvfs");
        return 1;
    }
    const engine::PatternBuffers buffers;
    tindrel::PosixFillIO io;
    std::atomic<bool> stop{false};
    tindrel::FillGeometry geometry;
    geometry.fileSize = fileMegabytes * 1'000'000;
    tindrel::FreeSpaceFill filler(buffers, io, stop, geometry);
    tindrel::FillRequest request;
    request.mountPath = folder;
    request.freeSpace = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    tindrel::FillEvents events;
    events.volumeStillMounted = [] { return true; };
    if (!filler.createFile(request, events)) return 1;
    const tindrel::FillOutcome outcome = filler.wipeFreeSpace(events);
    std::fprintf(stderr, "%llu files, %s\n", static_cast<unsigned long long>(outcome.filesWritten),
                 outcome.end == tindrel::FillEnd::Completed ? "completed" : "failed");
    return outcome.end == tindrel::FillEnd::Completed ? 0 : 1;
}

// ---- disk usage

int diskUsage(const std::string& folder, unsigned threads) {
    ostrelle::DiskUsageTree tree(folder);
    std::atomic<bool> abort{false};
    ostrelle::scanDiskUsage(tree, abort, {threads, {}, {}});
    std::printf("%llu %llu\n", static_cast<unsigned long long>(tree.totalFiles()),
                static_cast<unsigned long long>(tree.root()->fileSize()));
    return 0;
}

// ---- Firefox history

bool exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "sqlite: %s\n", message ? message : "?");
    sqlite3_free(message);
    return false;
}

fs::path historyFile(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    return browsers::FirefoxCleaner::dataProfilesFolder() / "bench.default" / "places.sqlite";
}

// Pages on one host in ten, two visits each, one page in fifty bookmarked and
// a small typed-input history: the tables the history clean reads and trims.
int makeFirefox(const std::string& home, int places) {
    const fs::path file = historyFile(home);
    fs::create_directories(file.parent_path());
    fs::remove(file);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return 1;
    bool ok = exec(db,
                   "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
                   " rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,"
                   " typed INTEGER DEFAULT 0 NOT NULL, favicon_id INTEGER, frecency INTEGER DEFAULT -1 NOT NULL,"
                   " last_visit_date INTEGER, guid TEXT);"
                   "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
                   " visit_date INTEGER, visit_type INTEGER, session INTEGER);"
                   "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
                   " parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT,"
                   " dateAdded INTEGER, lastModified INTEGER, guid TEXT);"
                   "CREATE TABLE moz_hosts (id INTEGER PRIMARY KEY, host TEXT NOT NULL UNIQUE, frecency INTEGER,"
                   " typed INTEGER NOT NULL DEFAULT 0, prefix TEXT);"
                   "CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL,"
                   " use_count INTEGER, PRIMARY KEY (place_id, input));"
                   "BEGIN;");
    const int hosts = std::max(1, places / 10);
    ok = ok && exec(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                            std::to_string(hosts) + ") INSERT INTO moz_hosts SELECT i, 'site' || i || '.test', i, 0, 'www.' FROM k;");
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO moz_places VALUES (?, ?, ?, ?, 2, 0, 0, NULL, 100, 0, ?);", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= places; ++i) {
        const std::string host = "www.site" + std::to_string(i % hosts + 1) + ".test";
        std::string revHost(host.rbegin(), host.rend());
        revHost.push_back('.');
        const std::string url = "https://" + host + "/page/" + std::to_string(i);
        const std::string title = "Page " + std::to_string(i);
        const std::string guid = "g" + std::to_string(i);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, url.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, revHost.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, guid.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && exec(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                            std::to_string(places * 2) + ") INSERT INTO moz_historyvisits SELECT i, 0, (i - 1) % " +
                            std::to_string(places) + " + 1, 1000000 + i, 1, 0 FROM k;");
    ok = ok && exec(db, "INSERT INTO moz_bookmarks (type, fk, parent, title) VALUES (2, NULL, 0, 'Menu');"
                        "INSERT INTO moz_bookmarks (type, fk, parent, title) SELECT 1, id, 1, title FROM moz_places"
                        " WHERE id % 50 = 0;"
                        "INSERT INTO moz_inputhistory SELECT id, 'pa' || id, 1 FROM moz_places WHERE id % 100 = 0;"
                        "COMMIT;");
    sqlite3_close_v2(db);
    return ok ? 0 : 1;
}

// The statement with its values written in: every value is an integer this
// program made, so the text is exactly the statement the clean runs.
std::string literal(const browsers::SQLiteStatement& statement) {
    std::string out;
    std::size_t next = 0;
    for (char c : statement.text) {
        if (c == '?' && next < statement.values.size())
            out += std::visit([](const auto& value) {
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                    return value;
                else
                    return std::to_string(value);
            }, statement.values[next++]);
        else
            out += c;
    }
    return out;
}

int firefoxScript(const std::string& home, bool withReads) {
    const fs::path file = historyFile(home);
    browsers::SQLite sqlite;
    browsers::FirefoxHistoryTables tables;
    browsers::readFirefoxHistory(sqlite, file, tables);
    const auto plan = browsers::planFirefoxHistory(tables);
    std::string script;
    if (withReads) {
        // The count reads the five tables, and the clean reads them again.
        for (int pass = 0; pass < 2; ++pass)
            for (const char* table : {"moz_historyvisits", "moz_bookmarks", "moz_hosts", "moz_places", "moz_inputhistory"})
                script += std::string("SELECT * FROM ") + table + ";\n";
    }
    script += "BEGIN;\n";
    for (const auto& s : browsers::support::deleteWhereIn("moz_hosts", "id", plan.hostIdsToDelete)) script += literal(s) + ";\n";
    script += "DELETE FROM moz_inputhistory;\n";
    for (const auto& s : browsers::support::deleteWhereIn("moz_places", "id", plan.placeIdsToDelete)) script += literal(s) + ";\n";
    script += "DELETE FROM moz_historyvisits;\nCOMMIT;\n";
    std::fwrite(script.data(), 1, script.size(), stdout);
    return 0;
}

int sqliteFloor(const std::string& database, const std::string& scriptFile) {
    std::FILE* in = std::fopen(scriptFile.c_str(), "rb");
    if (!in) return 1;
    std::string script;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) script.append(chunk, n);
    std::fclose(in);
    // One connection on one thread, as the clean holds its own: SQLite's lock
    // around every call (a lock and an unlock per value read) guards nothing.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return 1;
    }
    std::uint64_t rows = 0, bytes = 0;
    // The count sizes the values it reads; the clean reads the same tables
    // again for their keys only.
    std::unordered_set<std::string> sized;
    bool ok = true;
    for (const char* next = script.c_str(); ok && *next;) {
        // A statement's text starts at its first word: the same read met
        // again is known by its text.
        while (std::isspace(static_cast<unsigned char>(*next))) ++next;
        if (!*next) break;
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, next, -1, &statement, &tail) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            ok = false;
            break;
        }
        next = tail;
        if (!statement) continue;  // white space or a comment
        const int columns = sqlite3_column_count(statement);
        const bool sizing = columns > 0 && sized.insert(sqlite3_sql(statement)).second;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            ++rows;
            if (!sizing) continue;
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(statement, c);
                if (type == SQLITE_TEXT || type == SQLITE_BLOB)
                    bytes += static_cast<std::uint64_t>(sqlite3_column_bytes(statement, c));
                else if (type != SQLITE_NULL)
                    bytes += 8;
            }
        }
        ok = step == SQLITE_DONE;
        if (!ok) std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    std::fprintf(stderr, "%llu rows, %llu bytes read\n", static_cast<unsigned long long>(rows),
                 static_cast<unsigned long long>(bytes));
    return ok ? 0 : 1;
}

int firefoxClean(const std::string& home) {
    historyFile(home);
    browsers::SQLite sqlite;
    browsers::FirefoxCleaner cleaner(sqlite, {});
    // Only the clean: the count belongs to the scan, which ran before it in
    // the program, and the peer runs only the deletes.
    cleaner.deleteFirefoxInternetHistory();
    return 0;
}

int firefoxCountAndClean(const std::string& home) {
    historyFile(home);
    browsers::SQLite sqlite;
    browsers::FirefoxCleaner cleaner(sqlite, {});
    const auto counted = cleaner.countFirefoxInternetHistory();
    cleaner.deleteFirefoxInternetHistory();
    std::fprintf(stderr, "%llu visits, %llu bytes\n", static_cast<unsigned long long>(counted.first),
                 static_cast<unsigned long long>(counted.second));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string op = argv[1];
    if (op == "start-up") return 0;
    if (argc < 3) return usage();
    const std::string path = argv[2];
    const auto number = [&](int i, long fallback) { return argc > i ? std::strtol(argv[i], nullptr, 10) : fallback; };
    if (op == "make-tree") {
        const fs::path home(path);
        const int files = static_cast<int>(number(3, 20000));
        return makeFiles(home / "Library" / "Logs", files) && makeFiles(home / ".Trash", files) ? 0 : 1;
    }
    if (op == "count-logs") return count(path, false, false);
    if (op == "count-trash") return count(path, true, false);
    if (op == "pacing") return count(path, false, true);
    if (op == "erase") return erase(path, static_cast<int>(number(3, 0)));
    if (op == "shred") return shred(path, static_cast<int>(number(3, 1)));
    if (op == "wipe") return wipe(path);
    if (op == "fill") return fill(path, static_cast<std::uint64_t>(number(3, 32)));
    if (op == "disk-usage") return diskUsage(path, static_cast<unsigned>(number(3, 0)));
    if (op == "make-firefox") return makeFirefox(path, static_cast<int>(number(3, 100000)));
    if (op == "firefox-script") return firefoxScript(path, argc > 3 && std::string(argv[3]) == "reads");
    if (op == "sqlite-floor" && argc > 3) return sqliteFloor(path, argv[3]);
    if (op == "firefox-clean") return firefoxClean(path);
    if (op == "firefox-count-clean") return firefoxCountAndClean(path);
    return usage();
}
