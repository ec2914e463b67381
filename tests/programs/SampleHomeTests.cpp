// The whole road on a sample home: Ostrelle, started as its own process on a
// generated Mac-shaped home and root, scans, cleans with the default marks,
// scans again and quits. The disk is then held against a manifest taken
// before the start: the junk of the marked categories is gone, the rows the
// clean empties are gone from their databases while every other table keeps
// its rows, universal binaries hold only this processor's slice, and every
// other file of the sample is byte for byte what it was. The second scan
// finds nothing of what was cleaned; the program and what it started end.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <dirent.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Bundle.h"
#include "Clock.h"
#include "PlistValue.h"
#include "Process.h"
#include "TestEnvironment.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Real seconds the whole run may take on a loaded machine.
constexpr double kRunLimit = 240.0;
// Real seconds what Ostrelle started on its way out may take to end.
constexpr double kLeftoverLimit = 60.0;

std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// ---- the manifest

struct Entry {
    char kind = '?';     // 'f' file, 'd' folder, 'l' link
    std::string digest;  // of a file's bytes, or a link's target
    bool operator==(const Entry&) const = default;
};
using Manifest = std::map<std::string, Entry>;  // path relative to the sample folder

void walk(const fs::path& top, const fs::path& folder, Manifest& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const fs::path path = folder / name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        Entry entry;
        const std::string rel = path.lexically_relative(top).string();
        if (S_ISLNK(st.st_mode)) {
            entry = {'l', fs::read_symlink(path).string()};
        } else if (S_ISDIR(st.st_mode)) {
            entry = {'d', {}};
            walk(top, path, out);
        } else {
            entry = {'f', sha256(testenv::readFile(path))};
        }
        out[rel] = entry;
    }
}

Manifest manifestOf(const fs::path& sample) {
    Manifest m;
    walk(sample, sample / "home", m);
    walk(sample, sample / "root", m);
    return m;
}

bool isUnder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// ---- databases, read the plain way

class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~ReadOnlyDatabase() { sqlite3_close(db_); }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;
    explicit operator bool() const { return db_ != nullptr; }

    std::vector<std::string> tables() {
        std::vector<std::string> names;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                               &statement, nullptr) != SQLITE_OK)
            return names;
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return names;
    }
    // Every row of the statement, each as its columns' text joined; the
    // whole answer as (row count, digest).
    std::pair<std::size_t, std::string> summary(const std::string& sql) {
        const std::vector<std::string> all = rows(sql);
        std::string joined;
        for (const std::string& row : all) joined += row + '\n';
        return {all.size(), sha256(joined)};
    }

private:
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const void* blob = sqlite3_column_blob(statement, c);
                const int bytes = sqlite3_column_bytes(statement, c);
                row += std::to_string(sqlite3_column_type(statement, c)) + ':' +
                       std::string(static_cast<const char*>(blob ? blob : ""), std::size_t(bytes)) + '\x1f';
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }
    sqlite3* db_ = nullptr;
};

std::string quoted(const std::string& table) { return "\"" + table + "\""; }

// ---- the plan the generator wrote

struct DatabaseChange {
    std::set<std::string> emptied;
    std::map<std::string, std::string> keepWhere;
};

struct Plan {
    std::vector<std::string> gone, emptied;
    std::map<std::string, DatabaseChange> databases;
    std::map<std::string, std::vector<std::string>> plists;
    std::map<std::string, std::map<std::string, std::string>> binaries;
    std::map<std::string, std::uint64_t> afterClean;
};

std::vector<std::string> strings(const QJsonValue& value) {
    std::vector<std::string> out;
    for (const QJsonValue& v : value.toArray()) out.push_back(v.toString().toStdString());
    return out;
}

Plan readPlan(const fs::path& file) {
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(testenv::readFile(file))).object();
    Plan plan;
    plan.gone = strings(o["gone"]);
    plan.emptied = strings(o["emptied"]);
    const QJsonObject databases = o["databases"].toObject();
    for (auto it = databases.begin(); it != databases.end(); ++it) {
        DatabaseChange change;
        for (const std::string& table : strings(it.value().toObject()["emptied"])) change.emptied.insert(table);
        const QJsonObject keep = it.value().toObject()["keep_where"].toObject();
        for (auto k = keep.begin(); k != keep.end(); ++k)
            change.keepWhere[k.key().toStdString()] = k.value().toString().toStdString();
        plan.databases[it.key().toStdString()] = change;
    }
    const QJsonObject plists = o["plists"].toObject();
    for (auto it = plists.begin(); it != plists.end(); ++it) plan.plists[it.key().toStdString()] = strings(it.value());
    const QJsonObject binaries = o["binaries"].toObject();
    for (auto it = binaries.begin(); it != binaries.end(); ++it) {
        const QJsonObject slices = it.value().toObject();
        for (auto s = slices.begin(); s != slices.end(); ++s)
            plan.binaries[it.key().toStdString()][s.key().toStdString()] = s.value().toString().toStdString();
    }
    const QJsonObject after = o["after_clean"].toObject();
    for (auto it = after.begin(); it != after.end(); ++it)
        plan.afterClean[it.key().toStdString()] = std::uint64_t(it.value().toInt());
    return plan;
}

// ---- the report the program wrote

struct Node {
    int mark = 0;
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    bool hasChildren = false;
};
using RunResult = std::map<std::string, Node>;  // by path, in the tree's order of names

// What the page told after a run, by the text's name; and the nodes a store
// of which could not be read, by path, with why.
using PageTexts = std::map<std::string, std::string>;

struct Report {
    std::vector<std::pair<std::string, RunResult>> runs;
    std::vector<PageTexts> pages;
    std::vector<std::map<std::string, std::string>> notRead;
    bool done = false;
};

Report readReport(const fs::path& file) {
    Report report;
    std::istringstream in(testenv::readFile(file));
    RunResult current;
    PageTexts page;
    std::map<std::string, std::string> notRead;
    for (std::string line; std::getline(in, line);) {
        if (line == "done") {
            report.done = true;
        } else if (line.rfind("end ", 0) == 0) {
            report.runs.emplace_back(line.substr(4), current);
            report.pages.push_back(page);
            report.notRead.push_back(notRead);
            current.clear();
            page.clear();
            notRead.clear();
        } else {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
            const std::size_t colon = f.empty() ? std::string::npos : f[0].find(':');
            if (colon != std::string::npos && (f.size() == 2 || f.size() == 3)) {
                const std::string kind = f[0].substr(colon + 1);
                const std::string value = f.size() == 3 ? f[2] : std::string();
                if (kind == "page")
                    page[f[1]] = value;
                else if (kind == "not read")
                    notRead[f[1]] = value;
                else
                    ADD_FAILURE() << "report line of another kind: " << line;
                continue;
            }
            if (f.size() != 5) {
                ADD_FAILURE() << "report line of another shape: " << line;
                continue;
            }
            Node node{std::stoi(f[2]), std::stoull(f[3]), std::stoull(f[4]), false};
            current[f[1]] = node;
            const auto slash = f[1].rfind('/');
            if (slash != std::string::npos) current[f[1].substr(0, slash)].hasChildren = true;
        }
    }
    return report;
}

// ---- processes

std::string hostArchitecture() {
    utsname u {};
    ::uname(&u);
    const std::string machine = u.machine;
    if (machine == "x86_64") return "x86_64";
    if (machine == "aarch64" || machine == "arm64") return "arm64";
    return {};
}

// This process's children, by /proc (a zombie among them too).
std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> found;
    DIR* dir = ::opendir("/proc");
    if (!dir) return found;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        const std::string all = testenv::readFile("/proc/" + std::string(e->d_name) + "/stat");
        const auto close = all.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(all.substr(close + 1));
        std::string state;
        long parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) found.push_back(pid_t(pid));
    }
    ::closedir(dir);
    return found;
}

// Where `user` cannot reach: the first of `folders` it may not pass, or
// `files` it may not use as asked; empty when it reaches all. Asked of the
// kernel by a child running as that user.
std::string unreachableBy(uid_t user, const std::vector<fs::path>& folders,
                          const std::vector<std::pair<fs::path, int>>& files) {
    const pid_t child = ::fork();
    if (child < 0) return "cannot fork";
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(255);
        int index = 1;
        for (const fs::path& folder : folders) {
            if (::access(folder.c_str(), X_OK) != 0) ::_exit(index);
            ++index;
        }
        for (const auto& [file, mode] : files) {
            if (::access(file.c_str(), mode) != 0) ::_exit(index);
            ++index;
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return "the probe did not end";
    const int failed = WEXITSTATUS(status);
    if (failed == 0) return {};
    if (failed == 255) return "cannot become that user";
    const std::size_t at = std::size_t(failed - 1);
    if (at < folders.size()) return "cannot pass " + folders[at].string();
    if (at - folders.size() < files.size()) return "cannot use " + files[at - folders.size()].first.string();
    return "the probe failed";
}

// `path` and every folder above it, the top first.
std::vector<fs::path> foldersDownTo(const fs::path& path) {
    std::vector<fs::path> folders;
    for (fs::path p = path; !p.empty(); p = p.parent_path()) {
        folders.insert(folders.begin(), p);
        if (p == p.root_path()) break;
    }
    return folders;
}

class SampleHomeTest : public testing::Test {
protected:
    void SetUp() override {
        exe_ = platform::Bundle(testenv::productBundle()).executablePath();
        if (!fs::exists(exe_)) GTEST_SKIP() << "product not built";
        // Whatever Ostrelle starts, however it detaches it, becomes this
        // process's child when its parent ends, so the runs below can wait
        // for all of it.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
        sample_ = testenv::scratch() / "sample";
        ASSERT_NO_FATAL_FAILURE(make(sample_));
        plan_ = readPlan(sample_ / "plan.json");
    }

    static void make(const fs::path& folder) {
        const platform::ProcessResult made = platform::runProcess(
            {"python3", std::string(OSTRELLE_FIXTURES_DIR) + "/samplehome/make_sample_home.py", folder.string()});
        ASSERT_TRUE(made.started) << "python3 is missing";
        ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    }

    // Runs Ostrelle on the sample, with `home` as HOME (the sample's home
    // or a spelling of it through a link), to its own end; answers its exit
    // status.
    // With `asUser`, the program runs as that user and group (dropped in the
    // child before it starts), with a runtime folder of its own.
    int runToEnd(const fs::path& report, const fs::path& home, std::optional<uid_t> asUser = std::nullopt) {
        std::map<std::string, std::string> overrides = {
            {"HOME", home.string()},
            {"OSTRELLE_ROOT", (sample_ / "root").string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"XDG_DATA_HOME", (home / ".local" / "share").string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"OSTRELLE_TIME_SCALE", "0.002"},
            {"OSTRELLE_AUTOMATION_REPORT", report.string()},
        };
        if (asUser) {
            // A runtime folder and temporary files of its own, whatever
            // folders this process was given.
            for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
                const fs::path folder = testenv::scratch() / (std::string("user-") + name);
                fs::create_directories(folder);
                fs::permissions(folder, fs::perms::owner_all);
                if (::chown(folder.c_str(), *asUser, *asUser) != 0) return -1;
                overrides[name] = folder.string();
            }
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!overrides.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
        }
        for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = exe_.string();
        char* argv[] = {exe.data(), nullptr};
        pid_t pid = 0;
        if (asUser) {
            pid = ::fork();
            if (pid == 0) {
                // Only calls safe between fork and exec.
                const gid_t group = *asUser;
                if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
                    ::setresuid(*asUser, *asUser, *asUser) != 0)
                    ::_exit(126);
                ::execve(exe.c_str(), argv, envp.data());
                ::_exit(127);
            }
            if (pid < 0) return -1;
        } else if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            return -1;
        }
        int status = 0;
        const double start = testenv::realSeconds();
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (testenv::realSeconds() - start > kRunLimit) {
                ADD_FAILURE() << "Ostrelle did not finish its runs in " << kRunLimit << " s";
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                awaitWhatItStarted();
                return -1;
            }
            platform::Clock::sleepFor(0.05);
        }
        awaitWhatItStarted();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Waits until every process Ostrelle started has ended, so that nothing
    // writes in the sample any more once a test looks at it. What it started
    // on its way out ends by itself, but for the scheduler agent: the first
    // run writes today's schedule, a minute and a half before now, and the
    // agent checks it until the wall-clock hour turns (the fast clock
    // shortens its waits, not the time of day), or until Ostrelle runs
    // again; its own tests cover when it ends. It is asked to quit, as the end
    // of a session would ask it, and ends its start (the login item it
    // writes) first. A cap of real time only ends a wait that would not end,
    // as a failure.
    void awaitWhatItStarted() {
        const fs::path agent =
            fs::weakly_canonical(exe_.parent_path() / "Calvesk.app" / "Contents" / "MacOS" / "Calvesk");
        std::set<pid_t> asked;
        const double start = testenv::realSeconds();
        for (;;) {
            int status = 0;
            const pid_t ended = ::waitpid(-1, &status, WNOHANG);
            if (ended > 0 || (ended < 0 && errno == EINTR)) continue;
            if (ended < 0) break;  // no child left, so nothing it started either
            for (const pid_t pid : childrenOfThisProcess()) {
                std::error_code ec;
                if (!asked.count(pid) && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == agent) {
                    ::kill(pid, SIGTERM);
                    asked.insert(pid);
                }
            }
            if (testenv::realSeconds() - start > kLeftoverLimit) {
                const std::vector<pid_t> left = childrenOfThisProcess();
                ADD_FAILURE() << left.size() << " processes Ostrelle started still run after " << kLeftoverLimit
                              << " s";
                for (const pid_t pid : left) ::kill(pid, SIGKILL);
                while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
                }
                break;
            }
            platform::Clock::sleepFor(0.05);
        }
    }

    // Ostrelle run from a copy of its bundle in the test's own folder, which
    // `user` may read and run wherever the build lies; empty when that user
    // reaches the copy and the sample, else why not (a folder above the
    // test's folder it may not pass).
    std::string runnableBy(uid_t user) {
        const fs::path copy = testenv::scratch() / "bundle" / testenv::productBundle().filename();
        fs::create_directories(copy.parent_path());
        fs::copy(testenv::productBundle(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (const fs::path& p : {copy.parent_path(), copy}) fs::permissions(p, fs::perms(0755));
        for (const auto& entry : fs::recursive_directory_iterator(copy)) {
            if (entry.is_symlink()) continue;
            const bool runs = entry.is_directory() || (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
            fs::permissions(entry.path(), fs::perms(runs ? 0755 : 0644));
        }
        exe_ = platform::Bundle(copy).executablePath();
        return unreachableBy(user, foldersDownTo(exe_.parent_path()),
                             {{exe_, X_OK}, {sample_ / "home", W_OK | X_OK}, {sample_ / "root", X_OK}});
    }

    void scanCleanAndScanAgain(const fs::path& home);

    fs::path exe_;
    fs::path sample_;
    Plan plan_;
};

// The same sample every time, so a failure can be made again.
TEST_F(SampleHomeTest, GeneratorMakesTheSameBytesEveryTime) {
    const fs::path again = testenv::scratch() / "again";
    ASSERT_NO_FATAL_FAILURE(make(again));
    const Manifest first = manifestOf(sample_);
    EXPECT_GT(first.size(), 200u);
    EXPECT_TRUE(first == manifestOf(again));
    EXPECT_EQ(testenv::readFile(sample_ / "plan.json"), testenv::readFile(again / "plan.json"));
}

TEST_F(SampleHomeTest, ScanCleanAndScanAgainTouchOnlyTheMarkedJunk) { scanCleanAndScanAgain(sample_ / "home"); }

// HOME spelled through a link above it, as on systems where /home links to
// /var/home: the same findings, the same clean, the same disk afterwards.
TEST_F(SampleHomeTest, AHomeBehindALinkIsScannedAndCleanedLikeAPlainOne) {
    const fs::path linked = testenv::scratch() / "linked";
    fs::create_directory_symlink(sample_, linked);
    scanCleanAndScanAgain(linked / "home");
}

// A Library moved to another disk and linked from the home: it is scanned and
// cleaned where it lies, and what the clean says is left of every category,
// browser and leaf is what the scan after it finds.
TEST_F(SampleHomeTest, ALibraryBehindALinkIsCleanedWhereItLiesAndTheCleanCountsWhatTheRescanFinds) {
    const fs::path home = sample_ / "home";
    const fs::path moved = testenv::scratch() / "disk" / "Library";
    fs::create_directories(moved.parent_path());
    fs::rename(home / "Library", moved);
    fs::create_directory_symlink(moved, home / "Library");

    const fs::path reportFile = testenv::scratch() / "report.txt";
    ASSERT_EQ(runToEnd(reportFile, home), 0);
    const Report report = readReport(reportFile);
    ASSERT_TRUE(report.done) << testenv::readFile(reportFile);
    ASSERT_EQ(report.runs.size(), 3u);
    const RunResult& first = report.runs[0].second;
    const RunResult& cleaned = report.runs[1].second;
    const RunResult& again = report.runs[2].second;
    for (const char* root : {"Junk Files", "Internet Issues", "Trash Files", "Application Junk"}) {
        ASSERT_TRUE(first.count(root)) << root;
        EXPECT_GT(first.at(root).count, 0u) << root << " found nothing under the linked Library";
    }
    EXPECT_EQ(again.at("Application Junk").count, 0u);
    for (const auto& [path, node] : again) {
        ASSERT_TRUE(cleaned.count(path)) << path;
        EXPECT_EQ(cleaned.at(path).count, node.count) << path;
    }
    EXPECT_TRUE(fs::is_symlink(home / "Library"));
}

// An ordinary user (no helper tool can be installed for it) whose cache
// folder of an application Application Junk cleans holds a root-owned
// read-only folder with two files: the clean removes what it can, counts the
// folder and its two files as left, as the scan after it does, and the files
// stay. Run as an unprivileged user in a child; only root can set that up.
TEST_F(SampleHomeTest, WhatAnOrdinaryUserCannotRemoveIsCountedAsLeftAsTheRescanFindsIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a root-owned folder and run the program as another user";
    constexpr uid_t kUser = 65534;
    const fs::path home = sample_ / "home";
    for (const auto& entry : fs::recursive_directory_iterator(sample_))
        ASSERT_EQ(::lchown(entry.path().c_str(), kUser, kUser), 0) << entry.path();
    ASSERT_EQ(::lchown(sample_.c_str(), kUser, kUser), 0);
    // Our own temporary folder, passable to that user, with the program in it.
    fs::permissions(testenv::scratch(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (const std::string cannot = runnableBy(kUser); !cannot.empty())
        GTEST_SKIP() << "user " << kUser << " cannot run the program on the sample here: " << cannot;
    const fs::path locked = home / "Library" / "Caches" / "com.quillmark.Tidechart" / "Locked";
    testenv::writeFile(locked / "one.cache", "one");
    testenv::writeFile(locked / "two.cache", "two");
    for (const fs::path& p : {locked / "one.cache", locked / "two.cache"}) fs::permissions(p, fs::perms(0444));
    fs::permissions(locked, fs::perms(0555));
    const fs::path out = testenv::scratch() / "out";
    fs::create_directories(out);
    ASSERT_EQ(::chown(out.c_str(), kUser, kUser), 0);

    const fs::path reportFile = out / "report.txt";
    ASSERT_EQ(runToEnd(reportFile, home, kUser), 0);
    const Report report = readReport(reportFile);
    ASSERT_TRUE(report.done) << testenv::readFile(reportFile);
    ASSERT_EQ(report.runs.size(), 3u);
    const RunResult& cleaned = report.runs[1].second;
    const RunResult& again = report.runs[2].second;
    EXPECT_EQ(cleaned.at("Application Junk").count, 3u);
    for (const auto& [path, node] : again) {
        ASSERT_TRUE(cleaned.count(path)) << path;
        EXPECT_EQ(cleaned.at(path).count, node.count) << path;
    }
    EXPECT_TRUE(fs::exists(locked / "one.cache"));
    EXPECT_TRUE(fs::exists(locked / "two.cache"));
}

// Firefox's history held locked by another program (here this test, in an
// exclusive transaction) all through the run, on a home where everything else
// the clean is asked to clean goes: no run tells the category as clean. The
// scan and the rescan name it not read where they would have said "no
// issues", the clean's page never congratulates, and the history stays.
TEST_F(SampleHomeTest, AStoreAnotherProgramKeepsLockedIsNeverToldAsClean) {
    const fs::path home = sample_ / "home";
    // Firefox the only browser, and none of its stores the clean leaves
    // unmarked but the history: what is left after the clean is what could
    // not be read.
    for (const char* browser : {"Safari.app", "Google Chrome.app", "Opera.app"})
        fs::remove_all(sample_ / "root" / "Applications" / browser);
    const fs::path profile = home / "Library" / "Application Support" / "Firefox" / "Profiles" / "k3x9q2zd.default";
    for (const char* store : {"cookies.sqlite", "signons.sqlite", "content-prefs.sqlite", "sessionstore.js",
                              "sessionstore.bak", "downloads.sqlite"})
        fs::remove(profile / store);
    const fs::path places = profile / "places.sqlite";
    ASSERT_TRUE(fs::exists(places));
    const auto historyRows = [&] {
        ReadOnlyDatabase db(places);
        return db ? db.summary("SELECT * FROM moz_places").first : 0;
    };
    const std::size_t rowsBefore = historyRows();
    ASSERT_GT(rowsBefore, 0u);

    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open(places.c_str(), &lock), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(lock);
    const fs::path reportFile = testenv::scratch() / "report.txt";
    const int status = runToEnd(reportFile, home);
    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
    ASSERT_EQ(status, 0);

    const Report report = readReport(reportFile);
    ASSERT_TRUE(report.done) << testenv::readFile(reportFile);
    ASSERT_EQ(report.runs.size(), 3u);
    const std::string history = "Internet Issues/Firefox Issues/Internet History";
    for (std::size_t run = 0; run < 3; ++run) {
        SCOPED_TRACE(report.runs[run].first + " " + std::to_string(run));
        const auto why = report.notRead[run].find(history);
        ASSERT_NE(why, report.notRead[run].end()) << testenv::readFile(reportFile);
        EXPECT_EQ(why->second, "another program keeps it locked");
        const PageTexts& page = report.pages[run];
        ASSERT_TRUE(page.count("issues detected")) << testenv::readFile(reportFile);
        EXPECT_NE(page.at("issues detected").find("Not All Read: Internet Issues"), std::string::npos)
            << page.at("issues detected");
        for (const auto& [name, text] : page) {
            EXPECT_EQ(text.find("no issues"), std::string::npos) << name << ": " << text;
            EXPECT_EQ(text.find("Congratulation"), std::string::npos) << name << ": " << text;
        }
    }
    // The clean left nothing it could read: the category reads not read, the
    // summary names it, the note says why.
    const PageTexts& cleaned = report.pages[1];
    EXPECT_EQ(report.runs[1].second.at("Internet Issues").count, 0u);
    EXPECT_EQ(cleaned.at("Internet Issues"), "Not All Read");
    EXPECT_EQ(cleaned.at("header"), "Cleaning Incomplete: Not All Read");
    EXPECT_EQ(cleaned.at("summary"), "Internet Issues could not be read in full.");
    EXPECT_EQ(cleaned.at("issues detected"), "Issues Detected: 0, Not All Read: Internet Issues");
    // Under its own heading: nothing of it was left in place, it was not read.
    EXPECT_EQ(cleaned.at("left in place"), "Not read: | Internet Issues: another program keeps it locked");
    // The rescan found nothing it could read: no green 0 for the category.
    EXPECT_EQ(report.runs[2].second.at("Internet Issues").count, 0u);
    EXPECT_EQ(report.pages[2].at("Internet Issues"), "Not All Read");
    EXPECT_EQ(report.pages[2].at("issues detected"), "Issues Detected: 0, Not All Read: Internet Issues");

    EXPECT_EQ(historyRows(), rowsBefore);
}

void SampleHomeTest::scanCleanAndScanAgain(const fs::path& home) {
    // ---- before
    const Manifest before = manifestOf(sample_);
    // Every table of every database, and what the clean leaves of the tables
    // it thins out.
    std::map<std::string, std::map<std::string, std::pair<std::size_t, std::string>>> tablesBefore, keptBefore;
    for (const auto& [rel, change] : plan_.databases) {
        ReadOnlyDatabase db(sample_ / rel);
        ASSERT_TRUE(db) << rel;
        for (const std::string& table : db.tables()) {
            tablesBefore[rel][table] = db.summary("SELECT * FROM " + quoted(table));
            ASSERT_GT(tablesBefore[rel][table].first, 0u) << rel << " " << table << " holds nothing to clean";
        }
        for (const auto& [table, where] : change.keepWhere)
            keptBefore[rel][table] = db.summary("SELECT * FROM " + quoted(table) + " WHERE " + where);
    }
    std::map<std::string, platform::PlistValue> plistsBefore;
    for (const auto& [rel, keys] : plan_.plists) {
        auto value = platform::plistFromFile(sample_ / rel);
        ASSERT_TRUE(value) << rel;
        plistsBefore[rel] = *value;
    }

    // ---- the run
    const fs::path reportFile = testenv::scratch() / "report.txt";
    ASSERT_EQ(runToEnd(reportFile, home), 0);
    const Report report = readReport(reportFile);
    ASSERT_TRUE(report.done) << testenv::readFile(reportFile);
    ASSERT_EQ(report.runs.size(), 3u);
    ASSERT_EQ(report.runs[0].first, "scan");
    ASSERT_EQ(report.runs[1].first, "clean");
    ASSERT_EQ(report.runs[2].first, "scan");
    const RunResult& first = report.runs[0].second;
    const RunResult& second = report.runs[2].second;

    // ---- what the first scan found: something in every category, browser
    // and leaf, and megabytes of it.
    for (const char* root : {"Junk Files", "Internet Issues", "Trash Files", "Application Junk", "Binary Cutter"})
        EXPECT_TRUE(first.count(root)) << root;
    for (const char* browser : {"Safari Issues", "Firefox Issues", "Google Chrome Issues", "Opera Issues"})
        EXPECT_TRUE(first.count(std::string("Internet Issues/") + browser)) << browser;
    std::uint64_t bytes = 0;
    for (const auto& [path, node] : first) {
        EXPECT_GT(node.count, 0u) << path << " found nothing";
        if (!node.hasChildren) bytes += node.size;
    }
    EXPECT_GT(bytes, 5'000'000u);

    // ---- the second scan: nothing of what was marked, the rest as before
    for (const auto& [path, node] : first) {
        if (node.hasChildren) continue;
        ASSERT_TRUE(second.count(path)) << path;
        const Node& again = second.at(path);
        if (node.mark == 1) {
            const auto left = plan_.afterClean.find(path);
            EXPECT_EQ(again.count, left == plan_.afterClean.end() ? 0u : left->second) << path;
        } else {
            EXPECT_EQ(again.count, node.count) << path << " was not marked";
            EXPECT_EQ(again.size, node.size) << path << " was not marked";
        }
    }

    // ---- the disk
    const Manifest after = manifestOf(sample_);
    const std::string arch = hostArchitecture();
    const auto planned = [](const auto& map, const std::string& rel) { return map.find(rel) != map.end(); };
    for (const auto& [rel, entry] : before) {
        const bool goes = std::any_of(plan_.gone.begin(), plan_.gone.end(),
                                      [&](const std::string& g) { return rel == g || isUnder(rel, g); }) ||
                          std::any_of(plan_.emptied.begin(), plan_.emptied.end(),
                                      [&](const std::string& e) { return isUnder(rel, e); });
        const auto now = after.find(rel);
        if (goes) {
            EXPECT_TRUE(now == after.end()) << rel << " is still there";
            continue;
        }
        if (now == after.end()) {
            ADD_FAILURE() << rel << " is gone";
            continue;
        }
        EXPECT_EQ(now->second.kind, entry.kind) << rel;
        if (planned(plan_.databases, rel) || planned(plan_.plists, rel)) continue;  // checked below
        if (planned(plan_.binaries, rel)) {
            const auto& slices = plan_.binaries.at(rel);
            const auto kept = slices.find(arch);
            if (kept != slices.end())
                EXPECT_EQ(now->second.digest, kept->second) << rel << " is not its " << arch << " slice alone";
            else
                EXPECT_EQ(now->second.digest, entry.digest) << rel << " has no slice to keep but changed";
            continue;
        }
        EXPECT_EQ(now->second.digest, entry.digest) << rel << " changed";
    }
    for (const std::string& folder : plan_.emptied) {
        EXPECT_TRUE(after.count(folder)) << folder << " went with its contents";
        for (const auto& [rel, entry] : after)
            EXPECT_FALSE(isUnder(rel, folder)) << rel << " appeared in a folder the clean empties";
    }
    // Nothing new outside the program's own settings and Qt's caches, and the
    // launch-agent entry the scheduler agent (started as Ostrelle quits) keeps.
    for (const auto& [rel, entry] : after) {
        if (before.count(rel)) continue;
        const bool own = rel == "home/Library/LaunchAgents" ||
                         rel == "home/Library/LaunchAgents/com.Corvanta.QLX.plist" ||
                         isUnder(rel, "home/Library/Application Support/Zelvane Software") ||
                         rel == "home/Library/Application Support/Zelvane Software" ||
                         isUnder(rel, "home/Library/Application Support/Larkspan") ||
                         rel == "home/Library/Application Support/Larkspan" || isUnder(rel, "home/.config") ||
                         rel == "home/.config" || isUnder(rel, "home/.cache") || rel == "home/.cache" ||
                         isUnder(rel, "home/.local") || rel == "home/.local";
        EXPECT_TRUE(own) << rel << " appeared";
    }
    for (const auto& [rel, change] : plan_.databases) {
        ReadOnlyDatabase db(sample_ / rel);
        ASSERT_TRUE(db) << rel;
        std::set<std::string> tables;
        for (const std::string& table : db.tables()) tables.insert(table);
        for (const auto& [table, summary] : tablesBefore[rel]) {
            ASSERT_TRUE(tables.count(table)) << rel << " lost its table " << table;
            const auto now = db.summary("SELECT * FROM " + quoted(table));
            if (change.emptied.count(table))
                EXPECT_EQ(now.first, 0u) << rel << " " << table << " was not emptied";
            else if (change.keepWhere.count(table))
                EXPECT_EQ(now, keptBefore[rel][table]) << rel << " " << table << " lost rows it keeps";
            else
                EXPECT_EQ(now, summary) << rel << " " << table << " changed";
        }
    }
    for (const auto& [rel, keys] : plan_.plists) {
        const auto value = platform::plistFromFile(sample_ / rel);
        ASSERT_TRUE(value && value->isDict()) << rel << " is no readable list any more";
        platform::PlistValue expected = plistsBefore[rel];
        for (const std::string& key : keys) {
            EXPECT_FALSE(value->contains(key)) << rel << " still holds " << key;
            expected.dict()->erase(key);
        }
        EXPECT_EQ(*value, expected) << rel << " changed beyond the keys the clean removes";
    }

    // ---- nothing left running (runToEnd waited for all it started)
    EXPECT_TRUE(testenv::processesWithHomeIn(home).empty()) << "processes of the sample home still run";
}

}  // namespace
