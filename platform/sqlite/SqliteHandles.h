#pragma once
// The one way this code base holds SQLite's own objects: a connection and a
// prepared statement each have a single owner that closes or finalizes it when
// it goes, on every path out. The tag store and the browser-database wrapper
// both build on these; neither calls sqlite3_close or sqlite3_finalize itself.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform::sqlite {

struct CloseConnection {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};

using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Opens `path` with `flags` through the file layer `vfs` (null: SQLite's
// default). On failure `db` is empty and the answer is SQLite's code; the
// message is taken before the half-made connection is closed.
inline int open(const char* path, int flags, const char* vfs, Connection& db, std::string* message = nullptr) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path, &raw, flags, vfs);
    if (rc != SQLITE_OK) {
        if (message) *message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        db.reset();
        return rc;
    }
    db.reset(raw);
    return rc;
}

// Prepares the first statement of `sql`; `tail` (when asked) points after it.
// The statement is empty when the text held none or preparing failed.
inline int prepare(sqlite3* db, std::string_view sql, Statement& stmt, const char** tail = nullptr) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, tail);
    stmt.reset(raw);
    return rc;
}

// Binds text (copied by SQLite) to the 1-based parameter `index`.
inline int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace platform::sqlite
