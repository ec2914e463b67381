#pragma once
// The one narrow way into a foreign SQLite database (a browser's history or
// cookie store, a photo library): `SQLite` names the file and runs statements
// against it, `SQLiteResult` collects what one run produced.
//
// The application keeps one shared `SQLite`; a user re-points it with
// setfilePath, makes a fresh `SQLiteResult`, runs query or
// queryMultiple on the thread that then reads the result, and tests
// errorCode() against kOK. No lock guards the shared object: two users must
// never query through it at the same time.
//
// Every call opens the file and closes it again; nothing stays open between
// calls. Databases are opened read-write but never created: a missing file is
// "failed to open", never a new empty database. A path whose last component is
// a symbolic link is not opened either, nor a database file with more than one
// hard link (its rows are another name's rows too), nor one with a side file
// ("-journal", "-wal", "-shm") that is not a regular file of one name (our
// writes to it would land in another file): it is logged and left alone. The
// side files SQLite opens later (the journal at the first write, the log at the
// first read) are checked again as they are opened (SQLiteCheckedFiles.h): a
// statement that would need one that is not ours fails. A database locked by
// its owner is tried again for a few seconds of
// program time (the scaled clock) before a statement fails; inside a
// `SQLite::Leaf` those few seconds are shared by all its statements, and a
// stop of the run that reads (setStopped) ends them at once. A database still
// locked then is noted as left, with why, to a clean's LeftStoresWatch
// (UnreadWatch.h).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "SqliteHandles.h"

namespace browsers {

// A row value: UTF-8 text ("-" stands for SQL NULL), or the bytes of a column
// declared exactly "BLOB" in the results of `query`.
using SQLiteBytes = std::vector<std::uint8_t>;
using SQLiteValue = std::variant<std::string, SQLiteBytes>;
using SQLiteRow = std::vector<SQLiteValue>;

// A value bound to a positional parameter: text, or an integer bound as an
// integer. A column of integer, numeric, real or text affinity compares an
// integer exactly as it compares the integer's decimal text.
using SQLiteParameter = std::variant<std::string, std::int64_t>;

// One statement text and the values bound to its positional parameters in
// order. A value taken from data never goes into the text: it is always
// carried here. The text must hold exactly one statement, and the number of
// values must equal the number of parameters.
struct SQLiteStatement {
    SQLiteStatement(std::string sql, std::vector<SQLiteParameter> boundValues = {})
        : text(std::move(sql)), values(std::move(boundValues)) {}
    SQLiteStatement(const char* sql) : text(sql) {}

    std::string text;
    std::vector<SQLiteParameter> values;
};

// Whether a reader needs the values of a column (by position and declared
// type): the cells of a column it does not need are left empty text, so they
// cost no copy. The columns and the width of every row stay as they are.
using SQLiteColumnFilter = std::function<bool(int column, const std::string& declaredType)>;
// How wide the rows of a filtered read are: every column, or only up to the
// last column read (a reader that takes values by position and no size).
enum class SQLiteRowWidth { AllColumns, UpToLastRead };

// The current row of a statement being stepped, read in place: nothing is
// copied unless asked for. Valid only inside the call it is handed to.
class SQLiteRowView {
public:
    int columns() const { return static_cast<int>(sizing_->size()); }
    // The value `query` would give the cell, as text (sqliteValueText of it):
    // the UTF-8 text or "-" for NULL, or the bytes of a column declared
    // exactly "BLOB" (none for NULL).
    std::string text(int column) const;
    // True, with the value, when the cell holds an integer (whose text is
    // then the decimal SQLite prints).
    bool integer(int column, std::int64_t& value) const;
    // determineSQLiteEntrySize of that value and the column's declared type.
    std::int32_t entrySize(int column) const;
    // The sum of entrySize over the row.
    std::uint64_t size() const;

private:
    friend struct SQLiteRowAccess;
    // How a column's declared type sizes its values.
    enum class Sizing : std::uint8_t { Integer, Four, Text, Blob, None };
    SQLiteRowView(sqlite3_stmt* stmt, const std::vector<Sizing>& sizing, const std::vector<bool>& isBlob)
        : stmt_(stmt), sizing_(&sizing), isBlob_(&isBlob) {}
    sqlite3_stmt* stmt_;
    const std::vector<Sizing>* sizing_;
    const std::vector<bool>* isBlob_;
};
using SQLiteRowVisitor = std::function<void(const SQLiteRowView&)>;

class SQLiteResult {
public:
    static constexpr const char* kUninitialized = "Uninitialized result.";
    static constexpr const char* kOK = "OK";
    static constexpr const char* kOpenFailed = "SQLite Database failed to open.";
    static constexpr const char* kStatementFailed = "SQL Statement failed to execute.";
    // The text standing for SQL NULL in a text value.
    static constexpr const char* kNullText = "-";

    const std::string& errorCode() const { return errorCode_; }
    void setErrorCode(const std::string& code) { errorCode_ = code; }
    bool isOK() const { return errorCode_ == kOK; }

    // Column names and declared types ("TEXT" for a column without one), in
    // column order, appended by every statement that is run.
    const std::vector<std::string>& columnNames() const { return columnNames_; }
    const std::vector<std::string>& columnTypes() const { return columnTypes_; }
    const std::vector<SQLiteRow>& rows() const { return rows_; }

    void addToColumnNames(const std::string& name) { columnNames_.push_back(name); }
    void addToColumnTypes(const std::string& type) { columnTypes_.push_back(type); }
    void addToRows(const SQLiteRow& row) { rows_.push_back(row); }
    void addToRows(SQLiteRow&& row) { rows_.push_back(std::move(row)); }

    // Index of the first column with exactly this name, or -1.
    int columnIndex(const std::string& name) const;

private:
    std::string errorCode_ = kUninitialized;
    std::vector<std::string> columnNames_;
    std::vector<std::string> columnTypes_;
    std::vector<SQLiteRow> rows_;
};

class SQLite {
public:
    // While one lives, every statement run through this wrapper (also in a
    // SQLiteTransaction) draws on one shared budget of waiting for a locked
    // database, so one locked browser profile holds up a leaf of the clean a
    // few seconds, not a few seconds per statement. Nested leaves share the
    // outermost one's budget.
    class Leaf {
    public:
        explicit Leaf(SQLite& sqlite);
        ~Leaf();
        Leaf(const Leaf&) = delete;
        Leaf& operator=(const Leaf&) = delete;

    private:
        SQLite& sqlite_;
    };

    // The database file every following query opens.
    const std::string& filePath() const { return filePath_; }
    void setfilePath(const std::string& path) { filePath_ = path; }

    // How one connection waits for a lock held elsewhere: the retries left
    // (shared with whoever holds them) and whether to give up at once.
    struct BusyWait {
        int* retriesLeft = nullptr;
        const std::function<bool()>* stopped = nullptr;
    };

    // Whether the run reading through the wrapper is stopping (a Stop, a
    // quit, the program going): once it answers true, every wait for a
    // locked database ends at its next retry and the statement fails as on
    // a lock still held. Asked on the querying thread; set while no query
    // runs. None: the waits run their course.
    void setStopped(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

    // Runs one statement and fills `result`. Columns declared exactly "BLOB"
    // come back as bytes (empty for NULL); everything else as text.
    // errorCode: kOK, kOpenFailed, or kStatementFailed when the statement
    // could not be prepared, bound or stepped to its end (a locked, read-only
    // or malformed database); rows read before a failing step stay. Every
    // failure is logged (the statement text, never its bound values).
    void query(const SQLiteStatement& statement, SQLiteResult& result);
    // As query, reading only the cells of the columns `readColumn` accepts.
    void query(const SQLiteStatement& statement, SQLiteResult& result, const SQLiteColumnFilter& readColumn,
               SQLiteRowWidth width = SQLiteRowWidth::AllColumns);

    // As query, except that each row is handed to `visit` as it is stepped
    // instead of being kept: the result gets the columns and the error code
    // only. A reader that folds a large table into a few figures holds none
    // of it in memory.
    void queryEach(const SQLiteStatement& statement, SQLiteResult& result, const SQLiteRowVisitor& visit);

    // Runs the statements in order on one open database, filling the one
    // result (every value as text, no BLOB case). A failing statement is
    // logged and the next one still runs; errorCode is that of the last
    // statement. An empty list does nothing and leaves kUninitialized.
    // Each statement runs in its own implicit transaction.
    void queryMultiple(const std::vector<SQLiteStatement>& statements, SQLiteResult& result);

private:
    friend class SQLiteTransaction;
    void queryOnce(const SQLiteStatement& statement, SQLiteResult& result, const SQLiteColumnFilter* readColumn,
                   SQLiteRowWidth width, const SQLiteRowVisitor* visit = nullptr);
    // The waiting a new connection does: on the leaf's budget, or on `own`.
    BusyWait busyWait(int& own) const;

    std::function<bool()> stopped_;
    std::string filePath_;
    int leafDepth_ = 0;
    mutable int leafRetriesLeft_ = 0;
};

// Several statements that must take effect together or not at all, on one
// open connection: the constructor opens the wrapper's database and begins an
// immediate transaction (waiting for a lock held elsewhere as `query` does);
// `query` runs one statement inside it; `commit` makes them last. A statement
// that fails marks the unit failed: later statements are refused and the
// destructor (or commit) rolls every change back.
class SQLiteTransaction {
public:
    explicit SQLiteTransaction(const SQLite& database);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    // kOK once the transaction began, else kOpenFailed or kStatementFailed.
    const std::string& errorCode() const { return errorCode_; }
    bool isOK() const { return errorCode_ == SQLiteResult::kOK; }

    // Runs one statement inside the transaction (the rules of SQLite::query).
    // After an earlier failure it runs nothing and reports kStatementFailed.
    void query(const SQLiteStatement& statement, SQLiteResult& result);

    // As query, except that a statement which could not even be prepared (it
    // names a table or column this database does not have) changed nothing:
    // it is logged, its result fails, and the unit goes on. Answers false for
    // that case only.
    bool queryIfPrepared(const SQLiteStatement& statement, SQLiteResult& result);

    // True when every statement succeeded and the commit went through; on any
    // failure everything is rolled back and false is answered.
    bool commit();

private:
    void rollback();

    std::string path_;
    int ownRetriesLeft_ = 0;
    SQLite::BusyWait busyWait_;
    platform::sqlite::Connection db_;
    // The last statement run, kept prepared: a unit runs the same text (a
    // long IN list) many times over with other values.
    std::string keptText_;
    platform::sqlite::Statement kept_;
    bool active_ = false;
    std::string errorCode_ = SQLiteResult::kUninitialized;
};

// How the wait for a locked database passes, retry by retry: each retry
// sleeps a slice of program time through `sleep` (the program clock's
// sleepFor when it is empty). For tests that let their lock go on a chosen
// retry; set it while no query runs.
void setBusyWaitSleep(std::function<void(double seconds)> sleep);

// Byte-size estimate of one row value by the declared type of its column
// (compared exactly): "INTEGER" 4 when the leading integer of the text, taken
// as unsigned 64 bits, is at most 2^32, else 8 (so negatives count 8);
// "LONGVARCHAR" 4; "TEXT" the UTF-8 length; "BLOB" the byte length; any other
// type 0. NULL arrives as "-" and counts like that text.
std::int32_t determineSQLiteEntrySize(const SQLiteValue& value, const std::string& type);

// A row value as text: the text itself, or the bytes of a byte value.
std::string sqliteValueText(const SQLiteValue& value);

}  // namespace browsers
