/*
 * Makes and reads SQLite databases for tests directly, reporting each failure as a gtest
 * expectation. Database owns one connection, closed when it is destroyed; writeChromeCookies
 * builds on it for a Chrome-shaped cookie store under the test's home.
 */
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace testenv {

namespace fs = std::filesystem;

Database::Database(const fs::path& path) {
    // SQLite creates the file but not its missing folders.
    fs::create_directories(path.parent_path());
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
}

Database::~Database() { sqlite3_close_v2(db); }

void Database::exec(const std::string& sql) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message ? message : "");
    sqlite3_free(message);
}

int Database::count(const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when the table is missing or the query fails.
    int n = -1;
    if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

fs::path chromeCookies() { return home() / "Library/Application Support/Google/Chrome/Default/Cookies"; }

void writeChromeCookies(const std::vector<std::string>& hosts) {
    // Dropping the old store keeps CREATE TABLE from failing on an existing table.
    fs::remove(chromeCookies());
    Database store(chromeCookies());
    store.exec("CREATE TABLE cookies (id INTEGER PRIMARY KEY, host_key TEXT, name TEXT, value TEXT);");
    sqlite3_stmt* insert = nullptr;
    // On failure the ASSERT returns at once, and the destructor still closes the store.
    ASSERT_EQ(sqlite3_prepare_v2(store.db, "INSERT INTO cookies (host_key, name, value) VALUES (?, 'n', 'v');", -1,
                                 &insert, nullptr),
              SQLITE_OK);
    for (const std::string& host : hosts) {
        sqlite3_bind_text(insert, 1, host.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // The reset lets the same statement run again for the next host.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

}  // namespace testenv
