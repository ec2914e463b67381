// One running instance per user and home: the first claim listens, a second
// start asks it to reopen and is told to end whatever runtime folder its
// session gives it, a dead instance's socket is removed and never obeyed,
// whatever else of the user's own stands at the claim's names is removed, and
// what may not be removed ends the start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BoundSocket.h"
#include "PrivateMounts.h"
#include "SingleInstance.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using platform::SingleInstance;
using Outcome = SingleInstance::Outcome;

constexpr const char* kName = "Example Maker/Program";

// A socket bound at `path`; listening or not.
int boundSocket(const fs::path& path, bool listening) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    EXPECT_EQ(testenv::bindUnixSocket(fd, path), 0) << std::strerror(errno);
    if (listening) {
        EXPECT_EQ(::listen(fd, 4), 0);
    }
    return fd;
}

// A second start, made on a thread of its own while the main loop serves the first.
Outcome secondStart() {
    std::atomic<bool> done{false};
    Outcome outcome = Outcome::Unclaimed;
    std::thread second([&] {
        std::unique_ptr<SingleInstance> claim = SingleInstance::claim(kName, &outcome);
        EXPECT_EQ(claim, nullptr);
        done = true;
    });
    EXPECT_TRUE(testenv::pumpUntil([&] { return done.load(); }, 20.0));
    second.join();
    return outcome;
}

TEST(SingleInstance, ASecondStartAsksTheRunningInstanceToReopenAndEnds) {
    Outcome outcome = Outcome::Unclaimed;
    std::unique_ptr<SingleInstance> first = SingleInstance::claim(kName, &outcome);
    ASSERT_EQ(outcome, Outcome::Claimed);
    ASSERT_TRUE(first);
    const fs::path socket = SingleInstance::socketPath(kName);
    EXPECT_EQ(socket.parent_path(), testenv::home() / "Library" / "Application Support" / kName / "Instance");
    struct stat st {};
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    int reopens = 0;
    first->listen([&] { ++reopens; });
    EXPECT_EQ(secondStart(), Outcome::HandedOver);
    EXPECT_EQ(reopens, 1);
    EXPECT_EQ(secondStart(), Outcome::HandedOver);
    EXPECT_EQ(reopens, 2);

    // Another home is another instance.
    const std::string home = std::getenv("HOME");
    fs::create_directories(testenv::scratch() / "other");
    setenv("HOME", (testenv::scratch() / "other").c_str(), 1);
    std::unique_ptr<SingleInstance> other = SingleInstance::claim(kName, &outcome);
    EXPECT_EQ(outcome, Outcome::Claimed);
    setenv("HOME", home.c_str(), 1);

    // Once the instance ends, its socket goes and the next start claims anew.
    first.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
    EXPECT_TRUE(SingleInstance::claim(kName, &outcome));
    EXPECT_EQ(outcome, Outcome::Claimed);
}

// A home behind the user's own link is one home however $HOME spells it: a
// second start through the link, through the real folder or with a trailing
// slash hands over to the running instance instead of claiming another.
TEST(SingleInstance, EverySpellingOfOneHomeHandsOverToTheSameInstance) {
    const std::string home = std::getenv("HOME");
    const fs::path real = testenv::scratch() / "var-home" / "user";
    fs::create_directories(real);
    const fs::path link = testenv::scratch() / "linked";
    fs::create_directory_symlink(testenv::scratch() / "var-home", link);
    const std::string throughLink = (link / "user").string();

    setenv("HOME", throughLink.c_str(), 1);
    Outcome outcome = Outcome::Unclaimed;
    std::unique_ptr<SingleInstance> first = SingleInstance::claim(kName, &outcome);
    ASSERT_EQ(outcome, Outcome::Claimed);
    ASSERT_TRUE(first);
    int reopens = 0;
    first->listen([&] { ++reopens; });

    const std::string spellings[] = {real.string(), real.string() + "/", throughLink + "/",
                                     (link / "." / "user").string(), throughLink};
    int asked = 0;
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        setenv("HOME", spelling.c_str(), 1);
        EXPECT_EQ(secondStart(), Outcome::HandedOver);
        EXPECT_EQ(reopens, ++asked);
    }
    setenv("HOME", home.c_str(), 1);
}

TEST(SingleInstance, ADeadInstancesSocketIsRemovedNeverObeyed) {
    const fs::path socket = SingleInstance::socketPath(kName);
    ASSERT_FALSE(socket.empty());
    for (bool listening : {false, true}) {
        // Left by a process that is gone (nothing holds the lock), whether
        // or not something still listens on it.
        const int stale = boundSocket(socket, listening);
        Outcome outcome = Outcome::Unclaimed;
        std::unique_ptr<SingleInstance> claim = SingleInstance::claim(kName, &outcome);
        EXPECT_EQ(outcome, Outcome::Claimed) << listening;
        EXPECT_TRUE(claim);
        if (listening) {
            // Nobody connected to the stale listener.
            EXPECT_LT(::accept(stale, nullptr, nullptr), 0);
            EXPECT_EQ(errno, EAGAIN);
        }
        ::close(stale);
        int reopens = 0;
        claim->listen([&] { ++reopens; });
        EXPECT_EQ(secondStart(), Outcome::HandedOver);
        EXPECT_EQ(reopens, 1);
    }
}

// The claim lies in the home, not in the session's runtime folder: a start
// from a session without one (a su or ssh shell) claims the instance, and a
// second start whose session gives the test's own runtime folder, another
// one, one open to others or none at all hands over to it.
TEST(SingleInstance, ASecondStartHandsOverWhateverRuntimeFolderItsSessionGives) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path other = testenv::scratch() / "other-run";
    fs::create_directories(other);
    fs::permissions(other, fs::perms::owner_all);
    const fs::path open = testenv::scratch() / "open-run";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);

    unsetenv("XDG_RUNTIME_DIR");
    Outcome outcome = Outcome::Unclaimed;
    std::unique_ptr<SingleInstance> first = SingleInstance::claim(kName, &outcome);
    ASSERT_EQ(outcome, Outcome::Claimed);
    ASSERT_TRUE(first);
    int reopens = 0;
    first->listen([&] { ++reopens; });

    const std::optional<std::string> sessions[] = {runtime, other.string(), open.string(), "", std::nullopt};
    int asked = 0;
    for (const std::optional<std::string>& folder : sessions) {
        SCOPED_TRACE(folder.value_or("(none)"));
        if (folder)
            setenv("XDG_RUNTIME_DIR", folder->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(secondStart(), Outcome::HandedOver);
        EXPECT_EQ(reopens, ++asked);
    }
    // Nothing of the claim lies in any runtime folder.
    EXPECT_TRUE(fs::is_empty(runtime));
    EXPECT_TRUE(fs::is_empty(other));
    EXPECT_TRUE(fs::is_empty(open));
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// The claim's folder, where its lock and socket lie.
fs::path claimFolder() { return testenv::home() / "Library" / "Application Support" / kName / "Instance"; }

// The program's own folder, emptied.
void freshProgramFolder() {
    std::error_code ec;
    fs::remove_all(claimFolder().parent_path(), ec);
    fs::create_directories(claimFolder().parent_path());
}

// A folder outside the claim, with a file and a folder in it, that links
// at the claim's names lead to: nothing in it is touched.
fs::path elsewhereWithContent() {
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    testenv::writeFile(elsewhere / "kept", "kept");
    fs::create_directories(elsewhere / "inner");
    testenv::writeFile(elsewhere / "inner" / "deep", "deep");
    return elsewhere;
}

void expectElsewhereUntouched(const fs::path& elsewhere) {
    EXPECT_EQ(testenv::readFile(elsewhere / "kept"), "kept");
    EXPECT_EQ(testenv::readFile(elsewhere / "inner" / "deep"), "deep");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(elsewhere)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"inner", "kept"}));
}

// An entry a case puts at one of the claim's names.
struct OddEntry {
    const char* what;
    const char* name;  // "Instance", "Instance.lock" or "Instance.sock"
    void (*make)(const fs::path& at, const fs::path& elsewhere);
};

void makeFifo(const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << std::strerror(errno); }
void makeLinkToFolder(const fs::path& at, const fs::path& e) { fs::create_directory_symlink(e, at); }
void makeLinkToFile(const fs::path& at, const fs::path& e) { fs::create_symlink(e / "kept", at); }
void makeLinkToNothing(const fs::path& at, const fs::path& e) { fs::create_symlink(e / "missing", at); }
void makeFile(const fs::path& at, const fs::path&) { testenv::writeFile(at, "in the way"); }
void makeEmptyFolder(const fs::path& at, const fs::path&) { fs::create_directory(at); }
void makeFullFolder(const fs::path& at, const fs::path& e) {
    testenv::writeFile(at / "a file", "in the way");
    testenv::writeFile(at / "a folder" / "deeper" / "file", "in the way");
    fs::create_directory_symlink(e, at / "a folder" / "a link out");
    fs::create_symlink(e / "kept", at / "a link to a file out");
    ASSERT_EQ(::mkfifo((at / "a FIFO").c_str(), 0600), 0);
}

// Whatever of the user's own stands at one of the claim's names and is not
// what the claim makes there is removed, never followed, and the claim made
// afresh: the start is the one instance, a second start hands over to it,
// and nothing a link led to is touched.
TEST(SingleInstance, AnOddEntryOfTheUsersAtTheClaimsNamesIsRemovedAndOneInstanceRuns) {
    const fs::path elsewhere = elsewhereWithContent();
    const OddEntry cases[] = {
        {"a FIFO", "Instance", makeFifo},
        {"a link to a folder elsewhere", "Instance", makeLinkToFolder},
        {"a link to nothing", "Instance", makeLinkToNothing},
        {"a file", "Instance", makeFile},
        {"a FIFO", "Instance.lock", makeFifo},
        {"a link to a file elsewhere", "Instance.lock", makeLinkToFile},
        {"a link to a folder elsewhere", "Instance.lock", makeLinkToFolder},
        {"a link to nothing", "Instance.lock", makeLinkToNothing},
        {"an empty folder", "Instance.lock", makeEmptyFolder},
        {"a folder holding files, folders and links out", "Instance.lock", makeFullFolder},
        {"a file (as the lock is made)", "Instance.lock", makeFile},
        {"a FIFO", "Instance.sock", makeFifo},
        {"a file", "Instance.sock", makeFile},
        {"a link to a folder elsewhere", "Instance.sock", makeLinkToFolder},
        {"a folder holding files, folders and links out", "Instance.sock", makeFullFolder},
    };
    for (const OddEntry& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + c.name);
        freshProgramFolder();
        const fs::path folder = claimFolder();
        const bool atFolder = std::string(c.name) == "Instance";
        if (!atFolder) {
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms::owner_all);
        }
        c.make(atFolder ? folder : folder / c.name, elsewhere);

        Outcome outcome = Outcome::Unclaimed;
        std::string refusal;
        testing::internal::CaptureStderr();
        std::unique_ptr<SingleInstance> first = SingleInstance::claim(kName, &outcome, &refusal);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome, Outcome::Claimed) << log;
        ASSERT_TRUE(first) << refusal;
        EXPECT_EQ(log.find("running unclaimed"), std::string::npos) << log;
        EXPECT_EQ(log.find("cannot reach"), std::string::npos) << log;
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);
        ASSERT_EQ(::lstat((folder / "Instance.lock").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        ASSERT_EQ(::lstat((folder / "Instance.sock").c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        expectElsewhereUntouched(elsewhere);

        int reopens = 0;
        first->listen([&] { ++reopens; });
        EXPECT_EQ(secondStart(), Outcome::HandedOver);
        EXPECT_EQ(reopens, 1);
    }
}

// Claims with something in the way that this start may not remove, and
// checks that the start ends saying so: the entry `stays` (below the
// program's own folder) is left as it is, and nothing runs unclaimed.
void expectRefusedLeaving(const fs::path& stays) {
    struct stat before {};
    ASSERT_EQ(::lstat(stays.c_str(), &before), 0);
    Outcome outcome = Outcome::Claimed;
    std::string refusal;
    testing::internal::CaptureStderr();
    EXPECT_EQ(SingleInstance::claim(kName, &outcome, &refusal), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome, Outcome::Refused);
    EXPECT_NE(refusal.find(stays.string()), std::string::npos) << refusal;
    EXPECT_NE(log.find(refusal + "); ending"), std::string::npos) << log;
    EXPECT_EQ(log.find("running unclaimed"), std::string::npos) << log;
    struct stat after {};
    ASSERT_EQ(::lstat(stays.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
}

// Another user's entry at the claim's names, in a home of this user's, is
// never removed: the start ends, saying what is in the way.
TEST(SingleInstance, AnotherUsersEntryAtTheClaimsNamesEndsTheStartSayingWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    constexpr uid_t kUser = 1000;
    struct Case {
        const char* what;
        const char* stays;  // below the program's own folder: the other user's entry
        void (*make)(const fs::path& folder);
    };
    const Case cases[] = {
        {"another user's file at Instance", "Instance",
         [](const fs::path& f) { testenv::writeFile(f, "theirs"); }},
        {"another user's folder at Instance", "Instance",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all);
         }},
        {"another user's file at Instance.lock", "Instance/Instance.lock",
         [](const fs::path& f) { testenv::writeFile(f / "Instance.lock", ""); }},
        {"another user's FIFO at Instance.lock", "Instance/Instance.lock",
         [](const fs::path& f) {
             fs::create_directory(f);
             ASSERT_EQ(::mkfifo((f / "Instance.lock").c_str(), 0600), 0);
         }},
        {"a folder at Instance.lock holding another user's file", "Instance/Instance.lock/theirs",
         [](const fs::path& f) { testenv::writeFile(f / "Instance.lock" / "theirs", "theirs"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgramFolder();
        const fs::path folder = claimFolder();
        c.make(folder);
        const fs::path stays = folder.parent_path() / c.stays;
        if (::lchown(stays.c_str(), kUser, kUser) != 0)
            GTEST_SKIP() << "user " << kUser << " cannot own a file here: " << std::strerror(errno);
        expectRefusedLeaving(stays);
    }
}

// Where the claim's folder keeps the user's own odd entry (no permission to
// remove it), the start ends, saying what is in the way.
TEST(SingleInstance, AnEntryTheFolderKeepsAtTheLocksNameEndsTheStartSayingWhy) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may change any folder";
    freshProgramFolder();
    const fs::path folder = claimFolder();
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo((folder / "Instance.lock").c_str(), 0600), 0);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    expectRefusedLeaving(folder / "Instance.lock");
    fs::permissions(folder, fs::perms::owner_all);
}

// A folder at the lock's name with another file system mounted on it (a
// bind mount of a folder elsewhere) is never emptied: the start ends.
TEST(SingleInstance, AFolderMountedAtTheLocksNameIsLeftAndEndsTheStart) {
    const fs::path elsewhere = elsewhereWithContent();
    freshProgramFolder();
    const fs::path lock = claimFolder() / "Instance.lock";
    fs::create_directories(lock);
    const std::optional<std::string> answer = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        if (!testenv::bindMount(elsewhere.string(), lock.string())) return std::nullopt;
        Outcome outcome = Outcome::Claimed;
        std::string refusal;
        const bool claimed = SingleInstance::claim(kName, &outcome, &refusal) != nullptr;
        const bool kept = fs::exists(lock / "kept") && fs::exists(lock / "inner" / "deep");
        return std::string(claimed ? "claimed" : "not claimed") + (outcome == Outcome::Refused ? " refused" : "") +
               (kept ? " kept" : " emptied");
    });
    if (!answer) GTEST_SKIP() << "no private mount namespace or bind mount here (needs root)";
    EXPECT_EQ(*answer, "not claimed refused kept");
    expectElsewhereUntouched(elsewhere);
}

// A folder of the user's own left open to others is narrowed, and claimed.
TEST(SingleInstance, AClaimFolderOpenToOthersIsNarrowedAndClaimed) {
    const fs::path folder = claimFolder();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    Outcome outcome = Outcome::Unclaimed;
    const std::unique_ptr<SingleInstance> claim = SingleInstance::claim(kName, &outcome);
    EXPECT_EQ(outcome, Outcome::Claimed);
    EXPECT_TRUE(claim);
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// A start as another user with this home (root, through a sudo that keeps
// HOME) cannot ask the user's instance to reopen, but never runs beside it:
// while the user's instance holds the claim it ends, and otherwise it holds
// the claim itself, so that the user's next start ends. It makes and changes
// nothing in the user's folders, also where the claim's folder is missing.
TEST(SingleInstance, AStartAsAnotherUserWithThisHomeNeverRunsBesideItsInstance) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving the home's claim to another user needs root";
    constexpr uid_t kUser = 1000;
    const fs::path folder = testenv::home() / "Library" / "Application Support" / kName / "Instance";
    {
        Outcome made = Outcome::Unclaimed;
        ASSERT_TRUE(SingleInstance::claim(kName, &made));  // the folder and its lock, then let go
    }
    for (const fs::path& p : {testenv::home(), folder, folder / "Instance.lock"})
        if (::lchown(p.c_str(), kUser, kUser) != 0)
            GTEST_SKIP() << "user " << kUser << " cannot own a file here: " << std::strerror(errno);
    ASSERT_FALSE(fs::exists(fs::symlink_status(folder / "Instance.sock"))) << "the socket went with the claim";
    // The user's instance holds the claim.
    const int users = ::open((folder / "Instance.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(users, 0);
    ASSERT_EQ(::flock(users, LOCK_EX | LOCK_NB), 0);

    Outcome outcome = Outcome::Claimed;
    testing::internal::CaptureStderr();
    EXPECT_EQ(SingleInstance::claim(kName, &outcome), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("An instance of another user runs for this home"),
              std::string::npos);
    EXPECT_EQ(outcome, Outcome::HandedOver);

    // Once it is gone, this start holds the claim against the user's next one.
    ::close(users);
    std::unique_ptr<SingleInstance> root = SingleInstance::claim(kName, &outcome);
    EXPECT_EQ(outcome, Outcome::Claimed);
    EXPECT_TRUE(root);
    const int next = ::open((folder / "Instance.lock").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(next, LOCK_EX | LOCK_NB), 0) << "the user's next start would run beside it";
    ::close(next);
    root.reset();
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"Instance.lock"});
    struct stat st {};
    ASSERT_EQ(::stat((folder / "Instance.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A home of the user's without the claim's folder: nothing is made in it.
    const fs::path fresh = testenv::scratch() / "user-home";
    fs::create_directories(fresh);
    if (::chown(fresh.c_str(), kUser, kUser) != 0)
        GTEST_SKIP() << "user " << kUser << " cannot own a file here: " << std::strerror(errno);
    const std::string home = std::getenv("HOME");
    setenv("HOME", fresh.c_str(), 1);
    EXPECT_EQ(SingleInstance::claim(kName, &outcome), nullptr);
    EXPECT_EQ(outcome, Outcome::Unclaimed);
    EXPECT_TRUE(fs::is_empty(fresh));
    setenv("HOME", home.c_str(), 1);
}

}  // namespace
