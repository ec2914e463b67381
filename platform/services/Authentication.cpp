#include "Authentication.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "CheckedFiles.h"
#include "Log.h"
#include "Paths.h"
#include "Process.h"
#include "SqliteHandles.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// How long a call waits for other programs holding the store, both inside
// SQLite's busy handler and around it for the cases that handler does not
// wait out (WAL recovery, a journal-mode switch).
constexpr int kBusyTimeoutMs = 5000;
constexpr auto kRetryWindow = std::chrono::milliseconds(kBusyTimeoutMs);
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

enum class Outcome { Done, Busy, Failed };

struct Attempt {
    Outcome outcome = Outcome::Done;
    std::string error;
};

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Closing any descriptor of a file drops every POSIX lock this process holds
// on it, SQLite's included. The store's files are therefore only looked at
// through O_PATH descriptors, whose close releases nothing; the one real
// descriptor - the exclusive create of a missing store - is taken while no
// connection of ours can be open on that file.

// Narrows an existing regular file to owner-only access without following a
// link. Answers false for something that is not a regular file, and for a
// file with another name as well (narrowing it, as writing it, would change
// another file): the store and its side files are the store's own or are
// not used. A side file (no `identity` asked) that went or was replaced while
// it was looked at is another connection's doing, not ours to narrow.
bool tightenMode(const fs::path& path, std::string& error, FileIdentity* identity = nullptr) {
    const std::string name = path.filename().string();
    int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && !identity) return true;
        error = name + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    bool narrow = ok;
    if (!ok) {
        error = name + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = name + ": not a regular file";
        ok = false;
    } else {
        bool nameChanged = false;
        const sqlite::Refusal refusal = sqlite::ownFileRefusal(fd, path.c_str(), &nameChanged);
        if (!refusal.logged.empty()) {
            narrow = false;
            ok = nameChanged && !identity;
            if (!ok) error = name + ": " + refusal.logged;
        }
    }
    if (ok && narrow && (st.st_mode & 0777) != kFileMode) {
        // fchmod does not take an O_PATH descriptor; its /proc link names
        // exactly the file checked above.
        std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
        if (::chmod(viaProc.c_str(), kFileMode) != 0 && (st.st_mode & 077) != 0) {
            error = name + ": cannot restrict access: " + std::strerror(errno);
            ok = false;
        }
    }
    if (ok && identity) *identity = {st.st_dev, st.st_ino};
    ::close(fd);
    return ok;
}

enum class Prepared { Ready, Missing, Failed };

// Makes sure the store file exists (when `create`) as an owner-only regular
// file. The folder is created owner-only when missing; an existing folder is
// left as it is, since other parties share it.
Prepared prepareStoreFile(const fs::path& path, bool create, FileIdentity& identity, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = std::strerror(errno);
            return Prepared::Failed;
        }
        if (!create) return Prepared::Missing;
        const fs::path folder = path.parent_path();
        std::error_code ec;
        fs::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            error = folder.string() + ": " + std::strerror(errno);
            return Prepared::Failed;
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd < 0 && errno != EEXIST) {
            error = std::string("cannot create it: ") + std::strerror(errno);
            return Prepared::Failed;
        }
        if (fd >= 0) {
            // The umask may have taken away the owner's own rights.
            ::fchmod(fd, kFileMode);
            ::close(fd);
        }
    }
    return tightenMode(path, error, &identity) ? Prepared::Ready : Prepared::Failed;
}

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The store's files are opened only through a layer that refuses any file
// that is not the store's own at the moment SQLite opens it (CheckedFiles.h):
// a side file with a second name, or one whose name was turned elsewhere as
// it was opened, is never written. Why the last file was refused on this
// thread, for the failure that follows.
thread_local std::string refusedHere;

void noteRefused(const char* path, const sqlite::Refusal& refusal) {
    refusedHere = fs::path(path).filename().string() + ": " + refusal.logged;
}

const sqlite::CheckedFilesLayer kStoreFiles{"larkspan-tag-store", nullptr, noteRefused};

// SQLite's failure `rc` with `message`, and why a file was refused if one was.
Attempt failure(int rc, std::string message) {
    if (!refusedHere.empty()) message += " (" + refusedHere + ")";
    refusedHere.clear();
    return {isBusy(rc) ? Outcome::Busy : Outcome::Failed, message};
}

Attempt failure(sqlite3* db, int rc) { return failure(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)); }

// One connection for the whole process, kept open between calls: opening and
// closing per call makes every call the store's last user, which checkpoints
// and deletes the log each time and makes programs queue behind each other.
// It is reopened whenever the store's path (HOME) or file changes, and after
// any failure. A connection must never cross fork(): SQLite's record of the
// locks it holds would be wrong in the child, so it is closed before a fork and
// a child drops any connection it still finds.
class SharedConnection {
public:
    static SharedConnection& instance() {
        static SharedConnection shared;
        return shared;
    }

    ~SharedConnection() {
        std::lock_guard lock(mutex_);
        close();
    }

    // Runs `body` on a connection to the current store; see the callers.
    template <typename Body>
    Attempt run(const fs::path& path, bool create, Body body) {
        std::lock_guard lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + kRetryWindow;
        for (;;) {
            Attempt attempt = runOnce(path, create, body);
            if (attempt.outcome == Outcome::Done) return attempt;
            close();
            if (attempt.outcome == Outcome::Failed || std::chrono::steady_clock::now() >= deadline) return attempt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + jitter_() % 10));
        }
    }

private:
    SharedConnection() {
        ::pthread_atfork([] { instance().mutex_.lock(); instance().close(); },
                         [] { instance().mutex_.unlock(); }, [] { instance().mutex_.unlock(); });
    }

    template <typename Body>
    Attempt runOnce(const fs::path& path, bool create, Body& body) {
        FileIdentity identity;
        std::string error;
        switch (prepareStoreFile(path, create, identity, error)) {
        case Prepared::Missing:
            close();
            return {};  // nothing to read, and the body is not run
        case Prepared::Failed:
            close();
            return {Outcome::Failed, error};
        case Prepared::Ready:
            break;
        }
        if (db_ && (owner_ != ::getpid() || path_ != path || identity_ != identity)) close();
        if (!db_) {
            Attempt opened = open(path);
            if (opened.outcome != Outcome::Done) return opened;
            path_ = path;
            identity_ = identity;
        }
        // SQLite gives the -wal and -shm files the database's own mode when it
        // makes them, but files left by another party may be wider.
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path side = path;
            side += suffix;
            if (!tightenMode(side, error)) return {Outcome::Failed, error};
        }
        refusedHere.clear();
        return body(db_.get());
    }

    Attempt open(const fs::path& path) {
        owner_ = ::getpid();
        const char* vfs = sqlite::checkedFilesVfs(kStoreFiles);
        if (!vfs) return {Outcome::Failed, "its files cannot be opened safely"};
        refusedHere.clear();
        std::string message;
        int rc = sqlite::open(path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, vfs, db_, &message);
        if (rc != SQLITE_OK) return failure(rc, message);
        sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                "CREATE TABLE IF NOT EXISTS tags(tag TEXT PRIMARY KEY, value TEXT NOT NULL)"}) {
            rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return failure(db_.get(), rc);
        }
        return {};
    }

    void close() {
        if (!db_) return;
        // A connection inherited through fork() belongs to the parent: closing
        // it here could release or clean up what the parent still uses.
        if (owner_ == ::getpid())
            db_.reset();
        else
            (void)db_.release();
        path_.clear();
    }

    std::mutex mutex_;
    sqlite::Connection db_;
    pid_t owner_ = 0;
    fs::path path_;
    FileIdentity identity_;
    std::minstd_rand jitter_{std::random_device{}()};
};

Attempt readValue(sqlite3* db, const std::string& tag, std::optional<std::string>& value) {
    sqlite::Statement stmt;
    int rc = sqlite::prepare(db, "SELECT value FROM tags WHERE tag = ?1", stmt);
    if (rc != SQLITE_OK) return failure(db, rc);
    sqlite::bindText(stmt.get(), 1, tag);
    rc = sqlite3_step(stmt.get());
    value.reset();
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        const int length = sqlite3_column_bytes(stmt.get(), 0);
        value = std::string(text ? text : "", static_cast<size_t>(length));
        rc = SQLITE_DONE;
    }
    return rc == SQLITE_DONE ? Attempt{} : failure(db, rc);
}

Attempt writeValue(sqlite3* db, const std::string& tag, const std::string& value) {
    sqlite::Statement stmt;
    int rc = sqlite::prepare(
        db, "INSERT INTO tags(tag, value) VALUES(?1, ?2) ON CONFLICT(tag) DO UPDATE SET value = excluded.value", stmt);
    if (rc != SQLITE_OK) return failure(db, rc);
    sqlite::bindText(stmt.get(), 1, tag);
    sqlite::bindText(stmt.get(), 2, value);
    rc = sqlite3_step(stmt.get());
    return rc == SQLITE_DONE ? Attempt{} : failure(db, rc);
}

}  // namespace

Authentication::Authentication() = default;
Authentication::~Authentication() = default;

fs::path Authentication::storePath() {
    return userLibraryDirectory() / "Application Support" / "Larkspan" / "Tags.sqlite";
}

std::optional<std::string> Authentication::GetValueForTag(const std::string& tag) const {
    const fs::path path = storePath();
    // Even a read would open (and so write) the store of the Library ~/Library
    // leads to now, and take its tags for ours. Logged once, by the refusal.
    if (!libraryWriteRefusal().empty()) return std::nullopt;
    auto& shared = SharedConnection::instance();
    std::optional<std::string> value;
    // Reading never creates the store: no store means no tag.
    const Attempt attempt = shared.run(path, false, [&](sqlite3* db) { return readValue(db, tag, value); });
    if (attempt.outcome != Outcome::Done) {
        NSLog("Cannot read tag \"" + tag + "\" from the tag store at " + path.string() + ": " + attempt.error);
        return std::nullopt;
    }
    return value;
}

bool Authentication::SetValueForTag(const std::string& tag, const std::string& value) {
    const fs::path path = storePath();
    if (!libraryWriteRefusal().empty()) return false;  // logged once, by the refusal
    const Attempt attempt =
        SharedConnection::instance().run(path, true, [&](sqlite3* db) { return writeValue(db, tag, value); });
    if (attempt.outcome != Outcome::Done) {
        NSLog("Cannot write tag \"" + tag + "\" to the tag store at " + path.string() + ": " + attempt.error);
        return false;
    }
    return true;
}

std::optional<std::string> Authentication::pageAddress(int index) {
    switch (index) {
    case 0: return "https://www.facebook.com/PradixSoftware";
    case 1: return "https://twitter.com/PradixSoftware";
    case 2: return "https://plus.google.com/+PradixSoftware";
    case 4: return "https://www.pradixsoftware.com/help/";
    case 5: return "https://www.pradixsoftware.com/faq/";
    case 6: return "https://www.pradixsoftware.com/support/";
    default: return std::nullopt;
    }
}

void Authentication::pradixSoftwareWeb(int index) const {
    const std::optional<std::string> address = pageAddress(index);
    if (!address) return;
    // The desktop's default handler, started by argument vector.
    if (!launchDetached({"xdg-open", *address})) NSLog("Cannot open " + *address);
}

std::string Authentication::getUserName() const {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

}  // namespace platform
