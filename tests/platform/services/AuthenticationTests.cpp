/*
 * Tests for platform::Authentication, a tag-to-value store kept as a SQLite file under HOME. Each
 * test writes and reads through Authentication, then checks the result from outside: RawStore
 * opens a plain SQLite connection, permissions reads file modes, and runTogether forks children
 * that use the store at the same moment. The shared state is the HOME variable and the store file
 * it leads to; several tests move HOME or damage the file on purpose. writeMany and
 * expectAllWritten are a pair: the first writes a known set of tags from each writer, the second
 * checks that every one of them arrived.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Authentication.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::Authentication;
using testing::HasSubstr;

namespace {

// Uses lstat, so a symlink reports its own mode rather than its target's. The 07777 mask drops the
// file-type bits and keeps permission, setuid, setgid and sticky bits: a regular file with st_mode
// 0100600 gives 0600.
mode_t permissions(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A plain SQLite connection to the store, as an outside party would hold one.
class RawStore {
public:
    // Opens without SQLITE_OPEN_CREATE, so a missing store makes the open fail instead of leaving
    // an empty file behind. A failed open is reported but not fatal, and the destructor still
    // closes whatever handle SQLite returned.
    explicit RawStore(const fs::path& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~RawStore() { sqlite3_close_v2(db_); }
    // The rows of `sql`, each as its columns' text.
    std::vector<std::vector<std::string>> query(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row.emplace_back(text ? text : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// Starts `count` children that each run `work(index)` and leave with its
// answer as exit status; they all begin together once every one is forked.
// Children touch only the tag store and leave with _exit.
std::vector<int> runTogether(int count, bool (*work)(int)) {
    // Every child blocks reading the pipe, and the parent never writes to it. Once every child has
    // closed its inherited write end and the parent closes both ends, all the reads hit end of
    // file together. A child that kept gate[1] open would hold every child at the gate forever.
    int gate[2];
    EXPECT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1);  // returns at end of file: the start signal
            // _exit skips atexit handlers and static destructors, so a child never runs the test
            // framework's teardown and never flushes the parent's buffered output a second time.
            // An exit status of 0 means work returned true.
            _exit(work(i) ? 0 : 1);
        }
        // A failed fork (-1) is recorded as a failure and left out of children, so waitpid is
        // never called with -1, which would wait for any child at all.
        EXPECT_GT(pid, 0);
        if (pid > 0) children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::vector<int> statuses;
    for (pid_t pid : children) {
        int status = 0;
        // Waits in fork order and keeps the raw wait status; callers decode it with WIFEXITED and
        // WEXITSTATUS.
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        statuses.push_back(status);
    }
    return statuses;
}

// With 8 writers this gives 1600 distinct tags, plus the single "shared" row: 1601 rows in all.
constexpr int kWritesPerWriter = 200;

// tagFor(3, 7) is "p3-7" and valueFor(3, 7) is "value 3007"; values stay distinct while n is below
// 1000.
std::string tagFor(int writer, int n) { return "p" + std::to_string(writer) + "-" + std::to_string(n); }
std::string valueFor(int writer, int n) { return "value " + std::to_string(writer * 1000 + n); }

// Distinct tags, with an overwrite of one shared tag after each.
bool writeMany(int writer) {
    Authentication store;
    bool ok = true;
    for (int n = 0; n < kWritesPerWriter; ++n) {
        // The call comes before "&& ok" so one failure does not short-circuit the later writes:
        // every write is still attempted. The overwrite of "shared" after each write makes all
        // writers contend for one row.
        ok = store.SetValueForTag(tagFor(writer, n), valueFor(writer, n)) && ok;
        ok = store.SetValueForTag("shared", "from " + std::to_string(writer)) && ok;
    }
    return ok;
}

void expectAllWritten(int writers) {
    Authentication store;
    // Counts mismatches rather than asserting on each tag, so a failure reports a single total.
    int missing = 0;
    for (int w = 0; w < writers; ++w)
        for (int n = 0; n < kWritesPerWriter; ++n)
            if (store.GetValueForTag(tagFor(w, n)) != valueFor(w, n)) ++missing;
    EXPECT_EQ(missing, 0) << "of " << writers * kWritesPerWriter;
    auto shared = store.GetValueForTag("shared");
    ASSERT_TRUE(shared.has_value());
    // Only the prefix is checked, because which writer overwrote "shared" last is not fixed;
    // rfind(..., 0) == 0 is a starts-with test.
    EXPECT_EQ(shared->rfind("from ", 0), 0u) << *shared;
}

}  // namespace

TEST(Authentication, StoreLivesUnderTheCurrentHome) {
    // storePath is worked out from HOME on each call, so changing HOME changes the answer.
    EXPECT_EQ(Authentication::storePath(),
              testenv::home() / "Library" / "Application Support" / "Larkspan" / "Tags.sqlite");
    const fs::path other = testenv::scratch() / "other-home";
    setenv("HOME", other.c_str(), 1);
    EXPECT_EQ(Authentication::storePath(), other / "Library" / "Application Support" / "Larkspan" / "Tags.sqlite");
}

TEST(Authentication, ValuesComeBackExactly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "value"},
        {"empty", ""},
        {"unicode ✓ Größe 日本", "värde — ☃ 𝄞"},
        {"quote's \"double\"", "it's \"quoted\""},
        {"'; DROP TABLE tags; --", "'; DROP TABLE tags; --"},
        {"", "empty tag"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"long", std::string(100000, 'x')},
    };
    // The cases include an empty tag, embedded NULs (strings built with explicit lengths of 10 and
    // 3 bytes) and a 100000-byte value. The final row count shows that each case got its own row
    // and that no two tags collided.
    Authentication store;
    for (const auto& [tag, value] : cases) EXPECT_TRUE(store.SetValueForTag(tag, value)) << tag;
    for (const auto& [tag, value] : cases) EXPECT_EQ(store.GetValueForTag(tag), value) << tag;
    EXPECT_EQ(RawStore(Authentication::storePath()).query("SELECT count(*) FROM tags")[0][0],
              std::to_string(cases.size()));
}

TEST(Authentication, OverwriteReplacesTheValue) {
    Authentication store;
    ASSERT_TRUE(store.SetValueForTag("t", "first"));
    ASSERT_TRUE(store.SetValueForTag("t", "second"));
    EXPECT_EQ(store.GetValueForTag("t"), "second");
    // Exactly one row for 't' shows that an overwrite replaces the row rather than adding a second
    // one.
    EXPECT_EQ(RawStore(Authentication::storePath()).query("SELECT count(*) FROM tags WHERE tag='t'")[0][0], "1");
}

TEST(Authentication, MissingTagAnswersNothing) {
    Authentication store;
    // Before any store exists, reading neither fails nor creates one.
    EXPECT_EQ(store.GetValueForTag("never"), std::nullopt);
    // Checked before any write, to show that a read alone does not create the file.
    EXPECT_FALSE(fs::exists(Authentication::storePath()));
    ASSERT_TRUE(store.SetValueForTag("other", "x"));
    EXPECT_EQ(store.GetValueForTag("never"), std::nullopt);
    EXPECT_EQ(store.GetValueForTag("Other"), std::nullopt);  // tags are case-sensitive
}

TEST(Authentication, OtherObjectsAndProcessesSeeWrites) {
    Authentication first;
    ASSERT_TRUE(first.SetValueForTag("seen", "by all"));
    EXPECT_EQ(Authentication().GetValueForTag("seen"), "by all");

    // The lambda captures nothing, so it converts to the bool(*)(int) that runTogether takes. The
    // child opens its own Authentication after the fork.
    auto statuses = runTogether(1, [](int) {
        Authentication store;
        return store.GetValueForTag("seen") == std::optional<std::string>("by all") &&
               store.SetValueForTag("child", "wrote");
    });
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == 0);
    EXPECT_EQ(first.GetValueForTag("child"), "wrote");
}

TEST(Authentication, FollowsHomeBetweenCalls) {
    // The same object follows HOME: after the switch it writes into the second home's store, and
    // the first home's value is still there on the way back.
    Authentication store;
    ASSERT_TRUE(store.SetValueForTag("where", "first home"));
    const fs::path other = testenv::scratch() / "other-home";
    fs::create_directories(other);
    setenv("HOME", other.c_str(), 1);
    EXPECT_EQ(store.GetValueForTag("where"), std::nullopt);
    ASSERT_TRUE(store.SetValueForTag("where", "second home"));
    EXPECT_TRUE(fs::exists(other / "Library" / "Application Support" / "Larkspan" / "Tags.sqlite"));
    setenv("HOME", testenv::home().c_str(), 1);
    EXPECT_EQ(store.GetValueForTag("where"), "first home");
}

TEST(Authentication, FollowsAReplacedStoreFile) {
    // Another party may delete or replace the file while this program runs.
    Authentication store;
    ASSERT_TRUE(store.SetValueForTag("old", "1"));
    const fs::path folder = Authentication::storePath().parent_path();
    fs::remove_all(folder);
    // After the folder is removed, a read answers nothing and does not recreate the folder.
    EXPECT_EQ(store.GetValueForTag("old"), std::nullopt);
    EXPECT_FALSE(fs::exists(folder));  // reading did not bring it back

    ASSERT_TRUE(store.SetValueForTag("new", "2"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    // The outside party writes the store's own schema. The store then sees 'outside' and not
    // 'new', and leaves the outside-made file at mode 0600.
    ASSERT_EQ(sqlite3_open(Authentication::storePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE tags(tag TEXT PRIMARY KEY, value TEXT NOT NULL);"
                               "INSERT INTO tags VALUES('outside', 'party')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(store.GetValueForTag("outside"), "party");
    EXPECT_EQ(store.GetValueForTag("new"), std::nullopt);
    EXPECT_EQ(permissions(Authentication::storePath()), 0600u);
}

// Checks file mode 0600 and folder mode 0700. It compares the exact CREATE text kept in
// sqlite_master, leaving out the autoindex that the PRIMARY KEY makes.
TEST(Authentication, StoreHasTheSharedLayout) {
    ASSERT_TRUE(Authentication().SetValueForTag("a", "b"));
    const fs::path path = Authentication::storePath();
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(path.parent_path()), 0700u);

    RawStore raw(path);
    EXPECT_EQ(raw.query("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%'"),
              (std::vector<std::vector<std::string>>{
                  {"table", "tags", "CREATE TABLE tags(tag TEXT PRIMARY KEY, value TEXT NOT NULL)"}}));
    // cid, name, type, notnull, default, pk
    EXPECT_EQ(raw.query("PRAGMA table_info(tags)"), (std::vector<std::vector<std::string>>{
                                                       {"0", "tag", "TEXT", "0", "", "1"},
                                                       {"1", "value", "TEXT", "1", "", "0"},
                                                   }));
    // WAL mode is recorded in the database file itself, so a separate connection that never set it
    // still reports wal.
    EXPECT_EQ(raw.query("PRAGMA journal_mode")[0][0], "wal");
}

TEST(Authentication, WideModesAreNarrowed) {
    const fs::path path = Authentication::storePath();
    ASSERT_TRUE(Authentication().SetValueForTag("a", "b"));
    ::chmod(path.c_str(), 0644);
    // An outside reader keeps the -wal and -shm files in place; make them wide too.
    RawStore raw(path);
    ASSERT_EQ(raw.query("SELECT value FROM tags")[0][0], "b");
    fs::path wal = path, shm = path;
    wal += "-wal";
    shm += "-shm";
    ASSERT_TRUE(fs::exists(wal));
    ASSERT_TRUE(fs::exists(shm));
    ::chmod(wal.c_str(), 0666);
    ::chmod(shm.c_str(), 0644);

    ASSERT_TRUE(Authentication().SetValueForTag("a", "c"));
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(wal), 0600u);
    EXPECT_EQ(permissions(shm), 0600u);
    // raw still reads the new value, so narrowing the modes did not cut off the reader that was
    // already connected.
    EXPECT_EQ(raw.query("SELECT value FROM tags")[0][0], "c");
}

TEST(Authentication, ExistingEmptyFileBecomesAStore) {
    // An outside party may create the file before anyone writes to it.
    const fs::path path = Authentication::storePath();
    // SQLite treats a zero-length file as an empty database, so the store can create its table
    // inside it.
    testenv::writeFile(path, "");
    EXPECT_EQ(Authentication().GetValueForTag("x"), std::nullopt);
    EXPECT_TRUE(Authentication().SetValueForTag("x", "y"));
    EXPECT_EQ(Authentication().GetValueForTag("x"), "y");
    EXPECT_EQ(permissions(path), 0600u);
}

TEST(Authentication, UnusableStoreFailsQuietly) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& path);
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& p) { testenv::writeFile(p, std::string(8192, '\x5a') + "not a database at all"); }},
        {"a folder in its place", [](const fs::path& p) { fs::create_directories(p); }},
        {"a link in its place",
         [](const fs::path& p) {
             const fs::path target = testenv::scratch() / "elsewhere.sqlite";
             testenv::writeFile(target, "");
             fs::create_directories(p.parent_path());
             fs::create_symlink(target, p);
         }},
        {"a file where the folder goes",
         [](const fs::path& p) { testenv::writeFile(p.parent_path(), "in the way"); }},
    };
    const fs::path path = Authentication::storePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The error_code overload keeps a missing folder from throwing. Each case starts from no
        // folder at all, so one case's leftovers cannot affect the next.
        fs::remove_all(path.parent_path(), ec);
        c.make(path);
        Authentication store;
        EXPECT_EQ(store.GetValueForTag("x"), std::nullopt);
        EXPECT_FALSE(store.SetValueForTag("x", "y"));
    }
    // The link's target was left alone.
    EXPECT_EQ(fs::file_size(testenv::scratch() / "elsewhere.sqlite"), 0u);
}

TEST(Authentication, CorruptStoreIsLeftAsFound) {
    const fs::path path = Authentication::storePath();
    const std::string garbage(4096, '\x13');
    testenv::writeFile(path, garbage);
    // The failing write must neither rewrite nor truncate the unreadable file; its bytes are
    // compared afterwards.
    EXPECT_FALSE(Authentication().SetValueForTag("x", "y"));
    EXPECT_EQ(testenv::readFile(path), garbage);
}

// The store's files are written only while they are its own. A second name
// at the store's place or at a side file's (the log, its index, or the
// rollback journal of a store an outside party keeps without a log), put
// there before the store is opened or while our connection is open, is never
// written nor narrowed: the tag write fails and says why in the log, and the
// other file keeps its bytes and its mode. Without the second name the store
// works again, with the tags it held.
TEST(Authentication, AFileOfTheStoreWithASecondNameIsRefusedAndTheOtherFileKept) {
    // An empty suffix means the store file itself. wal false makes the outside party create a
    // rollback-journal database, so the -journal name matters. With openFirst, our connection
    // writes first and then the side file is removed, freeing its name for the hard link.
    const struct {
        const char* name;
        const char* suffix;
        bool wal;
        bool openFirst;  // our connection is open when the name is put there
    } cases[] = {
        {"the log", "-wal", true, false},
        {"the log's index", "-shm", true, false},
        {"the journal of a store without a log", "-journal", false, false},
        {"the store itself", "", true, false},
        {"the log, while our connection is open", "-wal", true, true},
        {"the index, while our connection is open", "-shm", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh HOME, so the cases' stores never share files.
        const fs::path home = testenv::scratch() / ("home-" + std::to_string(++n));
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        const fs::path path = Authentication::storePath();
        fs::create_directories(path.parent_path());
        {
            // Made by an outside party, and closed again.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            const std::string sql = std::string(c.wal ? "PRAGMA journal_mode=WAL;" : "") +
                                    "CREATE TABLE tags(tag TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                    "INSERT INTO tags VALUES('kept', 'there');";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        Authentication store;
        fs::path ours = path;
        ours += c.suffix;
        if (c.openFirst) {
            ASSERT_TRUE(store.SetValueForTag("ours", "1"));
            ASSERT_TRUE(fs::exists(ours));
            fs::remove(ours);
        }
        const fs::path other = testenv::scratch() / ("other-" + std::to_string(n));
        // For a side file, an outside file of 100000 'o' bytes is linked in at the side file's
        // name. For the store itself it works the other way, and the store gains the second name.
        // Either way the file has a link count of 2.
        if (*c.suffix) {
            testenv::writeFile(other, std::string(100000, 'o'));
            fs::create_hard_link(other, ours);
        } else {
            fs::create_hard_link(ours, other);
        }
        ::chmod(other.c_str(), 0644);
        const std::string bytes = testenv::readFile(other);

        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.SetValueForTag("new", "value"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(testenv::readFile(other) == bytes) << "the other file changed";
        EXPECT_EQ(permissions(other), 0644u);
        const std::size_t told = log.find("Cannot write tag \"new\" to the tag store at " + path.string());
        ASSERT_NE(told, std::string::npos) << log;
        // The reason must appear on the same log line as the failure message, hence the cut at the
        // next newline.
        EXPECT_THAT(log.substr(told, log.find('\n', told) - told), HasSubstr("the file has 2 hard links")) << log;

        std::error_code ec;
        // Removing the extra name brings the link count back to 1. The write then succeeds, the
        // outside party's 'kept' row survives, and the outside file keeps its bytes.
        fs::remove(*c.suffix ? ours : other, ec);
        EXPECT_TRUE(store.SetValueForTag("new", "value"));
        EXPECT_EQ(store.GetValueForTag("new"), "value");
        EXPECT_EQ(store.GetValueForTag("kept"), "there");
        if (c.openFirst) {
            EXPECT_EQ(store.GetValueForTag("ours"), "1");
        }
        if (*c.suffix) {
            EXPECT_TRUE(testenv::readFile(other) == bytes) << "the other file changed";
        }
    }
}

// A program started with its standard descriptors closed: SQLite fills them
// with /dev/null before it opens the store, and the store still works.
TEST(Authentication, WorksWithTheStandardDescriptorsClosed) {
    const auto statuses = runTogether(1, [](int) {
        // With stderr closed, the exit status is the child's only way to report a result.
        for (int fd : {0, 1, 2}) ::close(fd);
        Authentication store;
        return store.SetValueForTag("closed", "descriptors") &&
               store.GetValueForTag("closed") == std::optional<std::string>("descriptors");
    });
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == 0) << statuses[0];
    EXPECT_EQ(Authentication().GetValueForTag("closed"), "descriptors");
}

TEST(Authentication, ConcurrentThreadsLoseNoWrite) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // The results are char, not bool, because vector<bool> packs its elements into shared bits,
    // and threads writing neighbouring elements would race.
    std::vector<char> results(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &results] { results[t] = writeMany(t); });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(results[t]) << "thread " << t;
    expectAllWritten(kThreads);
}

TEST(Authentication, ConcurrentProcessesLoseNoWrite) {
    constexpr int kProcesses = 8;
    const auto statuses = runTogether(kProcesses, writeMany);
    ASSERT_EQ(statuses.size(), static_cast<size_t>(kProcesses));
    for (int i = 0; i < kProcesses; ++i)
        EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0) << "process " << i << " " << statuses[i];
    expectAllWritten(kProcesses);
    // 8 processes times 200 tags, plus the one "shared" row.
    EXPECT_EQ(RawStore(Authentication::storePath()).query("SELECT count(*) FROM tags")[0][0],
              std::to_string(kProcesses * kWritesPerWriter + 1));
}

TEST(Authentication, MakerPagesByIndex) {
    // Indexes 0, 1, 2, 4, 5 and 6 have a page, and 3 and 7 do not. Pages 4 and 5 must be different
    // addresses.
    for (int index : {0, 1, 2, 4, 5, 6}) {
        const auto address = Authentication::pageAddress(index);
        ASSERT_TRUE(address.has_value()) << index;
        EXPECT_TRUE(address->starts_with("https://")) << *address;
    }
    EXPECT_NE(Authentication::pageAddress(4), Authentication::pageAddress(5));
    for (int index : {-1, 3, 7, 100}) EXPECT_FALSE(Authentication::pageAddress(index).has_value()) << index;
}

TEST(Authentication, UserNameAndLostAnswers) {
    const struct passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    // The name must match the password entry for the effective uid, not the real one.
    EXPECT_EQ(Authentication().getUserName(), entry->pw_name);
    EXPECT_FALSE(Authentication().isLost());
}
