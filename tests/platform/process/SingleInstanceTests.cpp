// One running instance per user and home: the first claim listens, a second
// start asks it to reopen and is told to end whatever runtime folder its
// session gives it, a dead instance's socket is removed and never obeyed, and
// a claim folder that is not a real folder of the user's claims nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BoundSocket.h"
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

// The claim's folder must be a real folder of the user's own: a link or a
// file in its place (or, where the test may make one, another user's
// folder) claims nothing and is left as it is. A folder of ours left open to
// others is narrowed, and claimed.
TEST(SingleInstance, AClaimFolderThatIsNotARealFolderOfTheUsersClaimsNothing) {
    const fs::path folder = testenv::home() / "Library" / "Application Support" / kName / "Instance";
    const fs::path elsewhere = testenv::scratch() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all);
    struct Case {
        const char* name;
        bool (*make)(const fs::path& folder, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"a link to a folder of ours",
         [](const fs::path& f, const fs::path& e) {
             fs::create_directory_symlink(e, f);
             return true;
         }},
        {"a file",
         [](const fs::path& f, const fs::path&) {
             testenv::writeFile(f, "in the way");
             return true;
         }},
        {"another user's folder",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all);
             return ::geteuid() == 0 && ::chown(f.c_str(), 1000, 1000) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(folder.parent_path(), ec);
        fs::create_directories(folder.parent_path());
        if (!c.make(folder, elsewhere)) {
            std::cout << "[  SKIPPED ] " << c.name << ": only root may give a folder away\n";
            continue;
        }
        Outcome outcome = Outcome::Claimed;
        testing::internal::CaptureStderr();
        EXPECT_EQ(SingleInstance::claim(kName, &outcome), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("running unclaimed"), std::string::npos);
        EXPECT_EQ(outcome, Outcome::Unclaimed);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        if (fs::is_regular_file(fs::symlink_status(folder))) {
            EXPECT_EQ(testenv::readFile(folder), "in the way");
        }
    }

    std::error_code ec;
    fs::remove_all(folder.parent_path(), ec);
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
