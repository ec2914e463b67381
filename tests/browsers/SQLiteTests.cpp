#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CheckedFiles.h"
#include "Clock.h"
#include "SQLite.h"
#include "TestDatabase.h"
#include "PrivateMounts.h"
#include "TestEnvironment.h"
#include "UnreadWatch.h"

namespace fs = std::filesystem;
using browsers::determineSQLiteEntrySize;
using browsers::SQLite;
using browsers::SQLiteBytes;
using browsers::SQLiteResult;
using browsers::SQLiteStatement;
using browsers::SQLiteValue;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A connection made the plain way, as the owning program would hold it.
using Connection = testenv::Database;

class SQLiteTest : public testing::Test {
protected:
    void SetUp() override {
        path = testenv::scratch() / "places.sqlite";
        Connection c(path);
        c.exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title TEXT, icon BLOB, extra);"
               "INSERT INTO moz_places VALUES (1, 'https://a.test/', 'A', x'00ff0010', 7);"
               "INSERT INTO moz_places VALUES (2, 'https://b.test/', NULL, NULL, NULL);"
               "INSERT INTO moz_places VALUES (3, 'x'' OR ''1''=''1', 'quote', NULL, NULL);");
        sqlite.setfilePath(path.string());
    }
    int rowsIn(const std::string& table) { return Connection(path).count(table); }

    fs::path path;
    SQLite sqlite;
};

std::string text(const SQLiteValue& v) { return std::get<std::string>(v); }

// A database of one table "t" with two rows, kept with a write-ahead log or a
// rollback journal.
void makeTwoRows(const fs::path& db, bool wal) {
    Connection made(db);
    made.exec(std::string(wal ? "PRAGMA journal_mode = WAL;" : "") +
              "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a'), ('b');");
}

TEST_F(SQLiteTest, SelectReadsNamesTypesAndValuesWithBlobsAsBytes) {
    SQLiteResult r;
    sqlite.query("SELECT * FROM moz_places ORDER BY id;", r);
    ASSERT_EQ(r.errorCode(), "OK");
    EXPECT_THAT(r.columnNames(), ElementsAre("id", "url", "title", "icon", "extra"));
    // A column without a declared type reads "TEXT".
    EXPECT_THAT(r.columnTypes(), ElementsAre("INTEGER", "LONGVARCHAR", "TEXT", "BLOB", "TEXT"));
    ASSERT_EQ(r.rows().size(), 3u);
    const auto& first = r.rows()[0];
    EXPECT_EQ(text(first[0]), "1");
    EXPECT_EQ(text(first[1]), "https://a.test/");
    EXPECT_EQ(std::get<SQLiteBytes>(first[3]), (SQLiteBytes{0x00, 0xff, 0x00, 0x10}));
    EXPECT_EQ(text(first[4]), "7");
    // NULL: "-" in text columns, an empty buffer in a BLOB column.
    const auto& second = r.rows()[1];
    EXPECT_EQ(text(second[2]), "-");
    EXPECT_EQ(std::get<SQLiteBytes>(second[3]), SQLiteBytes{});
    EXPECT_EQ(text(second[4]), "-");
    EXPECT_EQ(r.columnIndex("title"), 2);
    EXPECT_EQ(r.columnIndex("TITLE"), -1);
}

TEST_F(SQLiteTest, EmptySelectAndCountExpression) {
    SQLiteResult none;
    sqlite.query("SELECT id, url FROM moz_places WHERE id > 100;", none);
    EXPECT_EQ(none.errorCode(), "OK");
    EXPECT_THAT(none.columnNames(), ElementsAre("id", "url"));
    EXPECT_THAT(none.columnTypes(), ElementsAre("INTEGER", "LONGVARCHAR"));
    EXPECT_TRUE(none.rows().empty());

    SQLiteResult count;
    sqlite.query("SELECT count(*) FROM moz_places;", count);
    EXPECT_EQ(count.errorCode(), "OK");
    EXPECT_THAT(count.columnTypes(), ElementsAre("TEXT"));
    ASSERT_EQ(count.rows().size(), 1u);
    EXPECT_EQ(text(count.rows()[0][0]), "3");
}

TEST_F(SQLiteTest, QueryMultipleReadsEverythingAsTextAndKeepsTheLastOutcome) {
    SQLiteResult r;
    sqlite.queryMultiple({"SELECT icon FROM moz_places WHERE id = 2;", "SELECT title FROM moz_places WHERE id = 1;"}, r);
    EXPECT_EQ(r.errorCode(), "OK");
    EXPECT_THAT(r.columnNames(), ElementsAre("icon", "title"));
    EXPECT_THAT(r.columnTypes(), ElementsAre("BLOB", "TEXT"));
    ASSERT_EQ(r.rows().size(), 2u);
    EXPECT_EQ(text(r.rows()[0][0]), "-");  // no BLOB case here
    EXPECT_EQ(text(r.rows()[1][0]), "A");

    SQLiteResult badFirst;
    sqlite.queryMultiple({"DELETE FROM no_such_table;", "DELETE FROM moz_places WHERE id = 1;"}, badFirst);
    EXPECT_EQ(badFirst.errorCode(), "OK");
    EXPECT_EQ(rowsIn("moz_places"), 2);

    SQLiteResult badLast;
    sqlite.queryMultiple({"DELETE FROM moz_places WHERE id = 2;", "DELETE FROM no_such_table;"}, badLast);
    EXPECT_EQ(badLast.errorCode(), "SQL Statement failed to execute.");
    EXPECT_EQ(rowsIn("moz_places"), 1);  // the good statement still ran
}

TEST_F(SQLiteTest, MissingOrUnusablePathsAreNeverCreated) {
    const fs::path missing = testenv::scratch() / "gone" / "History.db";
    const fs::path missingHere = testenv::scratch() / "History.db";
    fs::create_symlink(path, testenv::scratch() / "link.sqlite");
    const std::string cases[] = {missing.string(), missingHere.string(), "relative.sqlite", ":memory:", "",
                                 (testenv::scratch() / "link.sqlite").string(), testenv::scratch().string()};
    for (const std::string& p : cases) {
        SCOPED_TRACE(p);
        sqlite.setfilePath(p);
        SQLiteResult r;
        testing::internal::CaptureStderr();
        sqlite.query("SELECT * FROM moz_places;", r);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.errorCode(), "SQLite Database failed to open.");
        EXPECT_TRUE(r.columnNames().empty());
        EXPECT_FALSE(log.empty());
        SQLiteResult m;
        sqlite.queryMultiple({"DELETE FROM moz_places;"}, m);
        EXPECT_EQ(m.errorCode(), "SQLite Database failed to open.");
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(missingHere));
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative.sqlite"));
    EXPECT_EQ(rowsIn("moz_places"), 3);  // the link's target was not touched

    // An empty list opens nothing and leaves the result as made.
    sqlite.setfilePath(missingHere.string());
    SQLiteResult untouched;
    sqlite.queryMultiple({}, untouched);
    EXPECT_EQ(untouched.errorCode(), "Uninitialized result.");
}

TEST_F(SQLiteTest, BoundValuesAreInertAndTextHoldsOneStatement) {
    // A value that would break out of a quoted literal matches only itself.
    SQLiteResult select;
    sqlite.query({"SELECT id FROM moz_places WHERE url = ?;", {"x' OR '1'='1"}}, select);
    ASSERT_EQ(select.errorCode(), "OK");
    ASSERT_EQ(select.rows().size(), 1u);
    EXPECT_EQ(text(select.rows()[0][0]), "3");

    const std::vector<std::string> hostile = {"'; DROP TABLE moz_places; --", "1 OR 1=1", "\" OR \"\"=\"",
                                              "https://a.test/'--", "%", "?"};
    for (const std::string& value : hostile) {
        SQLiteResult r;
        sqlite.query({"DELETE FROM moz_places WHERE url = ? OR title = ?;", {value, value}}, r);
        EXPECT_EQ(r.errorCode(), "OK") << value;
    }
    EXPECT_EQ(rowsIn("moz_places"), 3);

    SQLiteResult exact;
    sqlite.queryMultiple({{"DELETE FROM moz_places WHERE url = ?;", {"x' OR '1'='1"}}}, exact);
    EXPECT_EQ(exact.errorCode(), "OK");
    EXPECT_EQ(rowsIn("moz_places"), 2);

    // Two statements in one text are refused whole; so is a wrong number of values.
    testing::internal::CaptureStderr();
    SQLiteResult twice, tooFew, tooMany;
    sqlite.query("DELETE FROM moz_places WHERE id = 1; DROP TABLE moz_places;", twice);
    sqlite.query({"DELETE FROM moz_places WHERE id = ? AND url = ?;", {"1"}}, tooFew);
    sqlite.query({"DELETE FROM moz_places;", {"1"}}, tooMany);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(twice.errorCode(), "SQL Statement failed to execute.");
    EXPECT_EQ(tooFew.errorCode(), "SQL Statement failed to execute.");
    EXPECT_EQ(tooMany.errorCode(), "SQL Statement failed to execute.");
    EXPECT_THAT(log, HasSubstr("more than one statement"));
    EXPECT_EQ(rowsIn("moz_places"), 2);

    // White space and a comment after the one statement are fine.
    SQLiteResult trailing;
    sqlite.query("SELECT id FROM moz_places;  -- all of them\n", trailing);
    EXPECT_EQ(trailing.errorCode(), "OK");
}

// A unit runs one text many times over with other values (a long IN list in
// chunks): each run binds its own values and sees what the runs before it
// changed.
TEST_F(SQLiteTest, TransactionRunsOneTextAgainWithOtherValues) {
    using browsers::SQLiteParameter;
    const std::string select = "SELECT id FROM moz_places WHERE id IN (?, ?) ORDER BY id;";
    const auto ids = [](const SQLiteResult& r) {
        std::vector<std::string> out;
        for (const auto& row : r.rows()) out.push_back(text(row[0]));
        return out;
    };
    browsers::SQLiteTransaction unit(sqlite);
    ASSERT_TRUE(unit.isOK());
    SQLiteResult first, second, removed, third;
    unit.query({select, {SQLiteParameter(std::int64_t{1}), SQLiteParameter("3")}}, first);
    unit.query({select, {SQLiteParameter(std::int64_t{2}), SQLiteParameter("none")}}, second);
    unit.query({"DELETE FROM moz_places WHERE id IN (?, ?);", {SQLiteParameter(std::int64_t{1}), SQLiteParameter("2")}},
               removed);
    unit.query({select, {SQLiteParameter(std::int64_t{1}), SQLiteParameter("3")}}, third);
    EXPECT_THAT(ids(first), ElementsAre("1", "3"));
    EXPECT_THAT(ids(second), ElementsAre("2"));
    EXPECT_EQ(removed.errorCode(), "OK");
    EXPECT_THAT(ids(third), ElementsAre("3"));
    ASSERT_TRUE(unit.commit());
    EXPECT_EQ(rowsIn("moz_places"), 1);
}

// An integer bound as an integer matches what its text matches in a column
// with an affinity; in a column without one (`extra` holds the integer 7) the
// two are different values.
TEST_F(SQLiteTest, IntegersAndTheirTextByColumnAffinity) {
    using browsers::SQLiteParameter;
    struct Case {
        const char* column;
        SQLiteParameter value;
        std::size_t rows;
    };
    const Case cases[] = {
        {"id", std::int64_t{1}, 1}, {"id", "1", 1},    {"url", std::int64_t{1}, 0},
        {"extra", std::int64_t{7}, 1}, {"extra", "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        SQLiteResult r;
        sqlite.query({std::string("SELECT id FROM moz_places WHERE ") + c.column + " IN (?);", {c.value}}, r);
        ASSERT_EQ(r.errorCode(), "OK");
        EXPECT_EQ(r.rows().size(), c.rows);
    }
}

TEST_F(SQLiteTest, LockedDatabaseReportsAndLogsTheFailedStep) {
    // Each write waits out its few seconds of retries: here a few ms.
    platform::Clock::setTimeScale(0.002);
    // The holder has started writing: readers may still prepare and read, but
    // every write stops at the lock when stepped.
    Connection holder(path);
    holder.exec("BEGIN IMMEDIATE; DELETE FROM moz_places WHERE id = 3;");
    testing::internal::CaptureStderr();
    SQLiteResult single, multiple;
    sqlite.query("DELETE FROM moz_places;", single);
    sqlite.queryMultiple({"DELETE FROM moz_places WHERE id = 1;", "DELETE FROM moz_places WHERE id = 2;"}, multiple);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(single.errorCode(), "SQL Statement failed to execute.");
    EXPECT_EQ(multiple.errorCode(), "SQL Statement failed to execute.");
    EXPECT_THAT(log, HasSubstr("failed to execute \"DELETE FROM moz_places;\""));
    EXPECT_THAT(log, HasSubstr("failed to execute \"DELETE FROM moz_places WHERE id = 2;\""));
    EXPECT_THAT(log, HasSubstr(path.string()));
    holder.exec("ROLLBACK;");
    EXPECT_EQ(rowsIn("moz_places"), 3);
}

// A lock held for a moment (the browser writing) is waited out; one held for
// good ends the statement after a few seconds of program time, not at once
// and not never.
TEST_F(SQLiteTest, LockedDatabaseIsRetriedForABoundedTime) {
    // A lock released while the retries last: held for 0.05 s of the three
    // seconds the retries give (unscaled), so only a machine that leaves the
    // holder unscheduled for seconds could fail it.
    platform::Clock::setTimeScale(1.0);
    std::atomic<bool> locked{false}, release{false};
    std::thread holder([&] {
        Connection c(path);
        c.exec("BEGIN IMMEDIATE; DELETE FROM moz_places WHERE id = 3;");
        locked = true;
        while (!release) std::this_thread::yield();
        c.exec("ROLLBACK;");
    });
    while (!locked) std::this_thread::yield();
    SQLiteResult result;
    std::thread releaser([&] {
        platform::Clock::sleepFor(0.05);
        release = true;
    });
    sqlite.query("DELETE FROM moz_places WHERE id = 1;", result);
    releaser.join();
    holder.join();
    EXPECT_EQ(result.errorCode(), "OK");
    EXPECT_EQ(rowsIn("moz_places"), 2);

    // A lock held for good: the retries end after a bounded amount of program
    // time, counted on the fake clock, which every retry's sleep advances.
    Connection forGood(path);
    forGood.exec("BEGIN IMMEDIATE; DELETE FROM moz_places WHERE id = 3;");
    platform::Clock::advance(0);
    const double start = platform::Clock::monotonicSeconds();
    SQLiteResult failed;
    testing::internal::CaptureStderr();
    sqlite.query("DELETE FROM moz_places WHERE id = 2;", failed);
    testing::internal::GetCapturedStderr();
    const double waited = platform::Clock::monotonicSeconds() - start;
    platform::Clock::resetToRealTime();
    EXPECT_EQ(failed.errorCode(), "SQL Statement failed to execute.");
    EXPECT_GE(waited, 2.5);  // program seconds
    EXPECT_LE(waited, 30.0);
    forGood.exec("ROLLBACK;");
}

// The files SQLite keeps beside a database are written as the database is: a
// side file with another name (or a link, or no file at all) would carry our
// writes into someone else's file, so the database is left alone and logged.
TEST_F(SQLiteTest, ASideFileWithAnotherNameOrOfAnotherKindLeavesTheDatabaseAlone) {
    enum class Kind { HardLink, SymbolicLink, Folder };
    struct Case {
        const char* suffix;
        bool wal;  // the database keeps a write-ahead log
        Kind kind;
        std::string victim;  // what the other file holds
        const char* logged;
    };
    const std::string zeroFirst = std::string(1, '\0') + std::string(9999, 'v');
    const Case cases[] = {
        {"-journal", false, Kind::HardLink, zeroFirst, "2 hard links"},
        {"-journal", false, Kind::SymbolicLink, zeroFirst, "not a regular file"},
        {"-wal", true, Kind::HardLink, std::string(10000, 'w'), "2 hard links"},
        {"-wal", true, Kind::SymbolicLink, std::string(10000, 'w'), "not a regular file"},
        {"-shm", true, Kind::HardLink, std::string(100000, 's'), "2 hard links"},
        {"-shm", true, Kind::Folder, "", "not a regular file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " kind " + std::to_string(int(c.kind)));
        const fs::path db = testenv::scratch() / ("side-" + std::to_string(++n) + ".sqlite");
        makeTwoRows(db, c.wal);
        const fs::path side = db.string() + c.suffix;
        const fs::path victim = testenv::scratch() / ("victim-" + std::to_string(n));
        switch (c.kind) {
        case Kind::HardLink:
            testenv::writeFile(victim, c.victim);
            fs::create_hard_link(victim, side);
            break;
        case Kind::SymbolicLink:
            testenv::writeFile(victim, c.victim);
            fs::create_symlink(victim, side);
            break;
        case Kind::Folder:
            fs::create_directories(side);
            break;
        }
        sqlite.setfilePath(db.string());
        testing::internal::CaptureStderr();
        SQLiteResult read, removed;
        sqlite.query("SELECT * FROM t;", read);
        sqlite.queryMultiple({"DELETE FROM t;"}, removed);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read.errorCode(), "SQLite Database failed to open.");
        EXPECT_EQ(removed.errorCode(), "SQLite Database failed to open.");
        EXPECT_THAT(log, HasSubstr(side.string()));
        EXPECT_THAT(log, HasSubstr(c.logged));
        if (c.kind != Kind::Folder) {
            EXPECT_TRUE(testenv::readFile(victim) == c.victim) << "the other file changed";
        }

        // Without the stranger beside it the database is ours to clean again.
        fs::remove(side);
        SQLiteResult again;
        sqlite.queryMultiple({"DELETE FROM t;"}, again);
        EXPECT_EQ(again.errorCode(), "OK");
        EXPECT_EQ(Connection(db).count("t"), 0);
        if (c.kind != Kind::Folder) {
            EXPECT_TRUE(testenv::readFile(victim) == c.victim) << "the other file changed";
        }
    }
}

// SQLite opens the side files itself, after the wrapper's own look: the
// journal at the first write, the log and its index at the first read. What
// is put in their place at that very moment (a hard link to another file, a
// FIFO, a file bound there from elsewhere) is caught as the file is opened:
// the statement fails, the other file stays as it was and the rows stay too.
class SideFileMadeAtOpen {
public:
    using OpenCall = int (*)(const char*, int, int);
    using Make = std::function<void(const std::string& path)>;

    // From now on, the first open of a name ending in `suffix` that finds
    // nothing there finds what `make` puts there instead.
    SideFileMadeAtOpen(std::string suffix, Make make) {
        suffix_ = std::move(suffix);
        make_ = std::move(make);
        vfs_ = sqlite3_vfs_find(nullptr);
        previous_ = reinterpret_cast<OpenCall>(vfs_->xGetSystemCall(vfs_, "open"));
        EXPECT_EQ(vfs_->xSetSystemCall(vfs_, "open", reinterpret_cast<sqlite3_syscall_ptr>(open)), SQLITE_OK);
    }
    ~SideFileMadeAtOpen() {
        vfs_->xSetSystemCall(vfs_, "open", reinterpret_cast<sqlite3_syscall_ptr>(previous_));
        make_ = nullptr;
    }
    SideFileMadeAtOpen(const SideFileMadeAtOpen&) = delete;
    SideFileMadeAtOpen& operator=(const SideFileMadeAtOpen&) = delete;

private:
    static int open(const char* path, int flags, int mode) {
        const std::string name = path;
        struct stat st {};
        if (name.size() > suffix_.size() && name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) == 0 &&
            ::lstat(path, &st) != 0)
            make_(name);
        return previous_(path, flags, mode);
    }

    static inline std::string suffix_;
    static inline Make make_;
    static inline OpenCall previous_ = nullptr;
    sqlite3_vfs* vfs_ = nullptr;
};

TEST_F(SQLiteTest, ASideFileLinkedAsSQLiteOpensItIsRefusedThen) {
    const struct {
        const char* suffix;
        bool wal;
        std::string victim;
    } cases[] = {
        {"-journal", false, std::string(1, '\0') + std::string(9999, 'v')},
        {"-wal", true, std::string(10000, 'w')},
        {"-shm", true, std::string(100000, 's')},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const fs::path db = testenv::scratch() / ("opened-" + std::to_string(++n) + ".sqlite");
        makeTwoRows(db, c.wal);
        const fs::path side = db.string() + c.suffix;
        ASSERT_FALSE(fs::exists(fs::symlink_status(side)));
        const fs::path victim = testenv::scratch() / ("other-" + std::to_string(n));
        testenv::writeFile(victim, c.victim);
        sqlite.setfilePath(db.string());
        SQLiteResult removed;
        testing::internal::CaptureStderr();
        {
            const SideFileMadeAtOpen linked(c.suffix, [&](const std::string& at) {
                EXPECT_EQ(::link(victim.c_str(), at.c_str()), 0) << at;
            });
            sqlite.query("DELETE FROM t;", removed);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(removed.isOK()) << removed.errorCode();
        EXPECT_TRUE(fs::exists(side)) << "the link was not made as SQLite opened the side file";
        EXPECT_TRUE(testenv::readFile(victim) == c.victim) << "the other file changed";
        EXPECT_THAT(log, HasSubstr("refused to open " + side.string()));

        fs::remove(side);
        EXPECT_EQ(Connection(db).count("t"), 2);
        EXPECT_TRUE(testenv::readFile(victim) == c.victim) << "the other file changed";
    }
}

// The other way round: a second name put at a side file for SQLite's open
// and taken away (or the name given a fresh file) before the file opened is
// looked at. It then has one name, but not the side file's: the path no
// longer leads to the file opened, which is refused and told as the reason
// the store was not read; the other file and the rows stay as they were.
TEST_F(SQLiteTest, ASideFileUnlinkedOrReplacedBetweenItsOpenAndItsCheckIsRefused) {
    const struct {
        const char* suffix;
        bool wal;
        std::string victim;
    } files[] = {
        {"-journal", false, std::string(1, '\0') + std::string(9999, 'v')},
        {"-wal", true, std::string(10000, 'w')},
        {"-shm", true, std::string(100000, 's')},
    };
    int n = 0;
    for (const auto& f : files) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(f.suffix) + (replaced ? " replaced" : " unlinked"));
            const fs::path db = testenv::scratch() / ("swapped-" + std::to_string(++n) + ".sqlite");
            makeTwoRows(db, f.wal);
            const fs::path side = db.string() + f.suffix;
            const fs::path victim = testenv::scratch() / ("kept-" + std::to_string(n));
            testenv::writeFile(victim, f.victim);
            sqlite.setfilePath(db.string());
            int swaps = 0;
            platform::sqlite::setBetweenOpenAndCheck([&](const char* path) {
                if (path != side.string() || swaps++ > 0) return;
                EXPECT_EQ(::unlink(path), 0) << path;
                if (replaced) testenv::writeFile(path, "");
            });
            SQLiteResult removed;
            std::string why;
            testing::internal::CaptureStderr();
            {
                const browsers::UnreadWatch watch;
                int links = 0;  // for SQLite's first open only, not its read-only retry
                const SideFileMadeAtOpen linked(f.suffix, [&](const std::string& at) {
                    if (links++ == 0) {
                        EXPECT_EQ(::link(victim.c_str(), at.c_str()), 0) << at;
                    }
                });
                sqlite.query("DELETE FROM t;", removed);
                why = watch.why();
            }
            platform::sqlite::setBetweenOpenAndCheck(nullptr);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_GE(swaps, 1) << "the side file was not opened through the checked layer";
            EXPECT_FALSE(removed.isOK()) << removed.errorCode();
            EXPECT_TRUE(testenv::readFile(victim) == f.victim) << "the other file changed";
            EXPECT_EQ(fs::hard_link_count(victim), 1u);
            EXPECT_THAT(log, HasSubstr("refused to open " + side.string() +
                                       ": its name no longer leads to the file opened"));
            EXPECT_EQ(why, "its " + std::string(f.suffix) + " file was moved or replaced as it was opened");

            std::error_code ec;
            fs::remove(side, ec);
            EXPECT_EQ(Connection(db).count("t"), 2);
            SQLiteResult again;
            sqlite.query("DELETE FROM t;", again);
            EXPECT_TRUE(again.isOK()) << again.errorCode();
            EXPECT_EQ(Connection(db).count("t"), 0);
            EXPECT_TRUE(testenv::readFile(victim) == f.victim) << "the other file changed";
        }
    }
}

// A FIFO put at a side file as SQLite opens it: the open does not wait for a
// writer that never comes (read-only, as SQLite opens an index it may not
// write), the FIFO is refused at once and the rows stay.
TEST_F(SQLiteTest, AFifoAtASideFileAsSQLiteOpensItIsRefusedAtOnce) {
    const struct {
        const char* suffix;
        bool wal;
        mode_t mode;
    } cases[] = {{"-journal", false, 0644}, {"-wal", true, 0644}, {"-shm", true, 0644}, {"-shm", true, 0444}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " mode " + std::to_string(c.mode));
        const fs::path db = testenv::scratch() / ("fifo-" + std::to_string(++n) + ".sqlite");
        makeTwoRows(db, c.wal);
        const fs::path side = db.string() + c.suffix;
        sqlite.setfilePath(db.string());
        SQLiteResult removed;
        testing::internal::CaptureStderr();
        {
            const SideFileMadeAtOpen fifo(c.suffix, [&](const std::string& at) {
                EXPECT_EQ(::mkfifo(at.c_str(), c.mode), 0) << at;
            });
            sqlite.query("DELETE FROM t;", removed);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(removed.isOK()) << removed.errorCode();
        EXPECT_TRUE(fs::is_fifo(side)) << "the FIFO was not made as SQLite opened the side file";
        EXPECT_THAT(log, HasSubstr("refused to open " + side.string()));
        fs::remove(side);
        EXPECT_EQ(Connection(db).count("t"), 2);
    }
}

// A file bound over a side file's name as SQLite opens it (root alone may
// bind; done in a mount namespace of its own that goes with the test's
// child): it is another file's, so it is refused and stays as it was.
TEST_F(SQLiteTest, AFileBoundAtASideFileAsSQLiteOpensItIsRefused) {
    const struct {
        const char* suffix;
        bool wal;
    } cases[] = {{"-journal", false}, {"-wal", true}, {"-shm", true}};
    const std::string kept(40000, 'k');
    const fs::path victim = testenv::scratch() / "bound-from";
    testenv::writeFile(victim, kept);
    const std::optional<std::string> failures = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        std::string failed;
        bool bound = true;
        int n = 0;
        for (const auto& c : cases) {
            const fs::path db = testenv::scratch() / ("bound-" + std::to_string(++n) + ".sqlite");
            makeTwoRows(db, c.wal);
            const fs::path side = db.string() + c.suffix;
            sqlite.setfilePath(db.string());
            SQLiteResult removed;
            {
                const SideFileMadeAtOpen binding(c.suffix, [&](const std::string& at) {
                    testenv::writeFile(at, "");
                    bound = bound && testenv::bindMount(victim.string(), at);
                });
                sqlite.query("DELETE FROM t;", removed);
            }
            if (!bound) return std::nullopt;
            const std::string label = std::string(c.suffix) + ": ";
            if (removed.isOK()) failed += label + "the statement went through; ";
            if (testenv::readFile(victim) != kept) failed += label + "the bound file changed; ";
            ::umount(side.c_str());
            if (Connection(db).count("t") != 2) failed += label + "rows went; ";
        }
        return failed;
    });
    if (!failures) GTEST_SKIP() << "binding a file needs root and a mount namespace of our own";
    EXPECT_EQ(*failures, "");
    EXPECT_TRUE(testenv::readFile(victim) == kept) << "the bound file changed";
}

TEST_F(SQLiteTest, DamagedDatabasesFailWithoutStoppingTheCaller) {
    // Not a database at all.
    testenv::writeFile(testenv::scratch() / "garbage.db", std::string(4096, 'x'));
    sqlite.setfilePath((testenv::scratch() / "garbage.db").string());
    testing::internal::CaptureStderr();
    SQLiteResult garbage;
    sqlite.query("SELECT * FROM history_items;", garbage);
    EXPECT_EQ(garbage.errorCode(), "SQL Statement failed to execute.");

    // A real database cut short: its tree points at pages that are gone.
    const fs::path cut = testenv::scratch() / "cut.db";
    {
        Connection c(cut);
        c.exec("PRAGMA page_size = 1024; CREATE TABLE t (v TEXT);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
               " INSERT INTO t SELECT printf('%0200d', i) FROM n;");
    }
    fs::resize_file(cut, fs::file_size(cut) / 2);
    sqlite.setfilePath(cut.string());
    SQLiteResult damaged;
    sqlite.query("SELECT * FROM t;", damaged);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(damaged.errorCode(), "SQL Statement failed to execute.");
    EXPECT_LT(damaged.rows().size(), 2000u);
}

TEST_F(SQLiteTest, TextThatIsNotUtf8ReadsAsStableText) {
    Connection(path).exec("INSERT INTO moz_places VALUES (4, CAST(x'61ff62c3' AS TEXT), 'caf' || char(233), NULL, NULL);");
    SQLiteResult r;
    sqlite.query("SELECT url, title FROM moz_places WHERE id = 4;", r);
    ASSERT_EQ(r.errorCode(), "OK");
    ASSERT_EQ(r.rows().size(), 1u);
    EXPECT_EQ(text(r.rows()[0][0]), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(text(r.rows()[0][1]), "caf\xC3\xA9");
}

TEST(SQLiteEntrySize, ByDeclaredType) {
    struct Case {
        SQLiteValue value;
        const char* type;
        std::int32_t size;
    };
    const Case cases[] = {
        {std::string("4294967296"), "INTEGER", 4},
        {std::string("4294967297"), "INTEGER", 8},
        {std::string("-1"), "INTEGER", 8},
        {std::string("0"), "INTEGER", 4},
        {std::string("-"), "INTEGER", 4},  // NULL
        {std::string("12abc"), "INTEGER", 4},
        {std::string("  +99999999999"), "INTEGER", 8},
        {std::string("99999999999999999999999"), "INTEGER", 8},  // saturates
        {std::string("anything"), "LONGVARCHAR", 4},
        {std::string("caf\xC3\xA9s"), "TEXT", 6},
        {std::string("-"), "TEXT", 1},
        {SQLiteBytes{1, 2, 3}, "BLOB", 3},
        {SQLiteBytes{}, "BLOB", 0},
        {std::string("42"), "integer", 0},
        {std::string("42"), "REAL", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(determineSQLiteEntrySize(c.value, c.type), c.size)
            << browsers::sqliteValueText(c.value) << " as " << c.type;
    }
}

}  // namespace
