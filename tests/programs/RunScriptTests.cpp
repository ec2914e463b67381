// scripts/run's own choices, on a copy of it in the test's folder whose
// install and build steps do nothing and whose Ostrelle only writes down the
// runtime folder it was given.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class RunScript : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(top / "scripts");
        fs::copy_file(fs::path(OSTRELLE_FIXTURES_DIR) / ".." / ".." / "scripts" / "run", top / "scripts" / "run");
        executable(top / "scripts" / "deps", "#!/bin/sh\nexit 0\n");
        executable(top / "scripts" / "build", "#!/bin/sh\nexit 0\n");
        executable(build() / "Ostrelle.app" / "Contents" / "MacOS" / "Ostrelle",
                   "#!/bin/sh\nprintf '%s' \"$XDG_RUNTIME_DIR\" > '" + seen().string() + "'\n");
    }

    static void executable(const fs::path& path, const std::string& text) {
        testenv::writeFile(path, text);
        fs::permissions(path, fs::perms::owner_all);
    }
    fs::path build() const { return top / "build"; }
    fs::path runtime() const { return build() / ("runtime-" + std::to_string(::getuid())); }
    static fs::path seen() { return testenv::scratch() / "seen"; }
    // Where the script's fresh private folders are made.
    static fs::path temporaries() { return testenv::scratch() / "tmp"; }

    // Runs the copy as `scripts/run --home` with the test's home, its own
    // temporary folder and no runtime folder from the session; answers its exit status, its error
    // output in `errors`.
    int run(std::string& errors) {
        std::vector<std::string> env = {"HOME=" + testenv::home().string(), "PATH=/usr/bin:/bin",
                                        "TMPDIR=" + temporaries().string()};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string bash = "/bin/bash", script = (top / "scripts" / "run").string(), mode = "--home";
        char* argv[] = {bash.data(), script.data(), mode.data(), nullptr};
        const fs::path errorFile = testenv::scratch() / "errors";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, bash.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << std::strerror(spawned);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        errors = testenv::readFile(errorFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path top = testenv::scratch() / "checkout";
};

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// The fallback runtime folder is used only as a folder of the user's own with
// no one else let in, and only removed or changed when the script made it.
// Whatever else stands there (a link to another folder, a file, a folder of
// someone else's with its contents, a folder of ours open to others) is left
// exactly as it is, and the programs get a fresh private folder instead.
TEST_F(RunScript, TheRuntimeFolderIsAlwaysAPrivateFolderOfOurOwnAndNothingElseIsTouched) {
    const fs::path victim = testenv::scratch() / "another folder";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool fallbackUsed;  // the folder in build/ is the one the programs get
        std::function<void()> check = [] {};
        bool rootOnly = false;
    };
    const std::vector<Case> cases = {
        {"none yet", [] {}, true},
        {"a private folder of ours", [&] { fs::create_directories(runtime()); fs::permissions(runtime(), fs::perms(0700)); },
         true},
        {"a folder of ours open to others", [&] {
             fs::create_directories(runtime());
             fs::permissions(runtime(), fs::perms(0755));
         }, false, [&] { EXPECT_EQ(modeOf(runtime()) & 07777, 0755u); }},
        {"a link to another folder", [&] {
             fs::create_directories(victim);
             fs::permissions(victim, fs::perms(0755));
             fs::create_directory_symlink(victim, runtime());
         }, false, [&] {
             EXPECT_TRUE(fs::is_symlink(runtime()));
             EXPECT_EQ(modeOf(victim) & 07777, 0755u);
         }},
        {"a link to nowhere", [&] { fs::create_directory_symlink(testenv::scratch() / "nowhere", runtime()); }, false,
         [&] {
             EXPECT_TRUE(fs::is_symlink(runtime()));
             EXPECT_FALSE(fs::exists(testenv::scratch() / "nowhere"));
         }},
        {"a file", [&] { testenv::writeFile(runtime(), "not a folder"); }, false,
         [&] { EXPECT_EQ(testenv::readFile(runtime()), "not a folder"); }},
        {"a folder of someone else's", [&] {
             testenv::writeFile(runtime() / "theirs", "their file");
             ASSERT_EQ(::chown(runtime().c_str(), 65534, 65534), 0) << std::strerror(errno);
         }, false, [&] {
             EXPECT_EQ(testenv::readFile(runtime() / "theirs"), "their file");
             struct stat st {};
             ASSERT_EQ(::lstat(runtime().c_str(), &st), 0);
             EXPECT_EQ(st.st_uid, 65534u);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && ::geteuid() != 0) continue;  // only root can give a folder away
        std::error_code ec;
        fs::remove_all(runtime(), ec);
        fs::remove_all(victim, ec);
        fs::remove_all(temporaries(), ec);
        fs::create_directories(temporaries());
        fs::remove(seen(), ec);
        c.arrange();
        std::string errors;
        EXPECT_EQ(run(errors), 0) << errors;
        const fs::path given = testenv::readFile(seen());
        if (c.fallbackUsed) {
            EXPECT_EQ(given, runtime());
        } else {
            EXPECT_NE(given, runtime());
            EXPECT_EQ(given.parent_path(), temporaries());
        }
        const mode_t mode = modeOf(given);
        EXPECT_TRUE(S_ISDIR(mode));
        EXPECT_EQ(mode & 07777, 0700u);
        struct stat st {};
        ASSERT_EQ(::lstat(given.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        c.check();
    }
}

}  // namespace
