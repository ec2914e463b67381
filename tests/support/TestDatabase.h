#pragma once
// SQLite databases made and inspected by tests the plain way, as the program
// that owns such a database would (not through the code under test).
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

struct Database {
    // Opens the database, creating it and its folders when missing.
    explicit Database(const std::filesystem::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs the statements; a failure fails the test.
    void exec(const std::string& sql);
    // The number of rows in the table; -1 when it cannot be counted.
    int count(const std::string& table);

    sqlite3* db = nullptr;
};

// Where Google Chrome keeps its cookies under the test's home.
std::filesystem::path chromeCookies();
// A Chrome cookie store holding one cookie per host (replacing any earlier one).
void writeChromeCookies(const std::vector<std::string>& hosts);

}  // namespace testenv
