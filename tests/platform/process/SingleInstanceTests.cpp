// One running instance per user and home: the first claim listens, a second
// start asks it to reopen and is told to end, a dead instance's socket is
// removed and never obeyed, and an unsafe runtime folder claims nothing.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "BoundSocket.h"
#include "SingleInstance.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using platform::SingleInstance;
using Outcome = SingleInstance::Outcome;

constexpr const char* kName = "com.Example.Program";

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
    EXPECT_EQ(socket.parent_path(), testenv::scratch() / "run");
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

TEST(SingleInstance, AnUnsafeOrMissingRuntimeFolderClaimsNothing) {
    const fs::path open = testenv::scratch() / "open-run";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path link = testenv::scratch() / "link-run";
    fs::create_directory_symlink(testenv::scratch() / "run", link);
    for (const char* folder : {open.c_str(), link.c_str(), "relative/run", ""}) {
        setenv("XDG_RUNTIME_DIR", folder, 1);
        Outcome outcome = Outcome::Claimed;
        EXPECT_EQ(SingleInstance::claim(kName, &outcome), nullptr) << folder;
        EXPECT_EQ(outcome, Outcome::Unclaimed) << folder;
    }
    unsetenv("XDG_RUNTIME_DIR");
    Outcome outcome = Outcome::Claimed;
    EXPECT_EQ(SingleInstance::claim(kName, &outcome), nullptr);
    EXPECT_EQ(outcome, Outcome::Unclaimed);
    EXPECT_TRUE(fs::is_empty(open));
}

}  // namespace
