// Firefox history count and clean speed against the sqlite3 command-line tool.
//
//   firefox_history_bench [places]
//
// Builds, under a new folder in /tmp, a Firefox profile whose places.sqlite
// holds `places` pages (default 100,000) with two visits each, one page in
// fifty bookmarked, one host entry per ten pages and a small typed-input
// history. It times the "Internet History" count and clean of the Firefox
// cleaner, then gives `sqlite3` a fresh copy of the same database and the
// same DELETE statements (their values written out as the integers they are)
// and times that. The same is done at half and a quarter of the size: the
// times must grow about linearly with the history.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "Clock.h"
#include "FirefoxCleaner.h"
#include "FirefoxHistory.h"
#include "Process.h"

namespace {

namespace fs = std::filesystem;

bool exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "sqlite: %s\n", message ? message : "?");
    sqlite3_free(message);
    return false;
}

bool makeHistory(const fs::path& file, int places) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return false;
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
    const std::string n = std::to_string(places);
    const std::string h = std::to_string(hosts);
    // Host j is www.site<j>.test: "www." is its prefix.
    ok = ok && exec(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + h +
                            ") INSERT INTO moz_hosts SELECT i, 'site' || i || '.test', i, 0, 'www.' FROM k;");
    // Page i is on host (i mod hosts) + 1, whose rev_host is written backwards.
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO moz_places VALUES (?, ?, ?, ?, 2, 0, 0, NULL, 100, 0, ?);", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= places; ++i) {
        const std::string host = "www.site" + std::to_string(i % hosts + 1) + ".test";
        const std::string revHost = std::string(host.rbegin(), host.rend()) + ".";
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
                            std::to_string(places * 2) +
                            ") INSERT INTO moz_historyvisits SELECT i, 0, (i - 1) % " + n +
                            " + 1, 1000000 + i, 1, 0 FROM k;");
    ok = ok && exec(db, "INSERT INTO moz_bookmarks (type, fk, parent, title) VALUES (2, NULL, 0, 'Menu');"
                        "INSERT INTO moz_bookmarks (type, fk, parent, title) SELECT 1, id, 1, title FROM moz_places"
                        " WHERE id % 50 = 0;"
                        "INSERT INTO moz_inputhistory SELECT id, 'pa' || id, 1 FROM moz_places WHERE id % 100 = 0;"
                        "COMMIT;");
    sqlite3_close_v2(db);
    return ok;
}

// The statement with its values written in: the values are the integers this
// bench made, so the text is the statement the clean ran.
std::string literal(const browsers::SQLiteStatement& statement) {
    std::string out;
    std::size_t next = 0;
    for (char c : statement.text) {
        if (c == '?' && next < statement.values.size())
            out += statement.values[next++];
        else
            out += c;
    }
    return out;
}

struct Timing {
    std::uint64_t visits = 0;
    double count = 0;
    double clean = 0;
    double tool = -1;
};

Timing run(const fs::path& scratch, int places) {
    Timing timing;
    const fs::path home = scratch / ("home-" + std::to_string(places));
    setenv("HOME", home.c_str(), 1);
    const fs::path database = browsers::FirefoxCleaner::dataProfilesFolder() / "bench.default" / "places.sqlite";
    if (!makeHistory(database, places)) {
        std::fprintf(stderr, "could not build %s\n", database.c_str());
        std::exit(1);
    }
    const fs::path copy = scratch / ("tool-" + std::to_string(places) + ".sqlite");
    fs::copy_file(database, copy, fs::copy_options::overwrite_existing);

    // The statements the clean will run, for the tool.
    browsers::SQLite sqlite;
    browsers::FirefoxHistoryTables tables;
    browsers::readFirefoxHistory(sqlite, database, tables);
    const auto plan = browsers::planFirefoxHistory(tables);
    std::string script;
    for (const auto& s : browsers::support::deleteWhereIn("moz_hosts", "id", plan.hostIdsToDelete)) script += literal(s) + "\n";
    script += "DELETE FROM moz_inputhistory;\n";
    for (const auto& s : browsers::support::deleteWhereIn("moz_places", "id", plan.placeIdsToDelete)) script += literal(s) + "\n";
    script += "DELETE FROM moz_historyvisits;\n";

    browsers::FirefoxCleaner cleaner(sqlite, {});
    double start = platform::Clock::monotonicSeconds();
    const auto counted = cleaner.countFirefoxInternetHistory();
    timing.count = platform::Clock::monotonicSeconds() - start;
    timing.visits = counted.first;
    start = platform::Clock::monotonicSeconds();
    cleaner.deleteFirefoxInternetHistory();
    timing.clean = platform::Clock::monotonicSeconds() - start;

    start = platform::Clock::monotonicSeconds();
    const auto tool = platform::runProcess({"sqlite3", copy.string()}, script);
    if (tool.started && tool.exitStatus == 0) timing.tool = platform::Clock::monotonicSeconds() - start;
    else if (tool.started) std::fprintf(stderr, "sqlite3: %s\n", tool.standardError.c_str());
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    const int places = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    std::string pattern = (fs::temp_directory_path() / "firefox-history-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path scratch = pattern;

    std::printf("%9s %9s %12s %12s %14s\n", "places", "visits", "count ms", "clean ms", "sqlite3 ms");
    std::vector<std::pair<int, Timing>> rows;
    for (int size : {places / 4, places / 2, places}) {
        const Timing t = run(scratch, size);
        rows.emplace_back(size, t);
        std::printf("%9d %9llu %12.1f %12.1f ", size, static_cast<unsigned long long>(t.visits), t.count * 1e3,
                    t.clean * 1e3);
        if (t.tool >= 0)
            std::printf("%14.1f\n", t.tool * 1e3);
        else
            std::printf("%14s\n", "(no sqlite3)");
    }
    // Doubling the history should about double the time.
    const Timing& half = rows[1].second;
    const Timing& full = rows[2].second;
    std::printf("growth from half to full size: count x%.2f, clean x%.2f\n", full.count / half.count,
                full.clean / half.clean);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
