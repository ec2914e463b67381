#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Clock.h"
#include "Process.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace std::string_literals;

namespace {

// Waits (a few seconds at most) for a file a detached program writes; the
// program writes it under another name and renames it, so it appears whole.
bool waitForFile(const fs::path& file) {
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(file)) return true;
        Clock::sleepFor(0.005);
    }
    return false;
}

// No child of ours is left unreaped.
void expectNoChildren() {
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace

TEST(RunProcess, CapturesOutputAndErrorSeparately) {
    ProcessResult r = runProcess({"echo", "hello world"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.standardOutput, "hello world\n");
    EXPECT_EQ(r.standardError, "");

    r = runProcess({"/bin/sh", "-c", "echo out; echo err >&2; exit 4"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.standardOutput, "out\n");
    EXPECT_EQ(r.standardError, "err\n");
    expectNoChildren();
}

TEST(RunProcess, ExitStatusAndSignals) {
    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 1", 1},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -PIPE $$", 128 + SIGPIPE},  // signals the child gets are its own, not blocked or ignored
    };
    for (const auto& c : cases) {
        ProcessResult r = runProcess({"/bin/sh", "-c", c.script});
        EXPECT_TRUE(r.started) << c.script;
        EXPECT_EQ(r.exitStatus, c.status) << c.script;
    }
}

TEST(RunProcess, ArgumentsArePassedLiterally) {
    const std::vector<std::string> args = {"a b", "\"quoted\"", "'single'", "$(touch pwned)", "`id`",
                                           "*", "; exit 9", "$HOME", "back\\slash", "", "line\nbreak"};
    std::vector<std::string> argv = {"printf", "[%s]\n"};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path cwd = fs::current_path();
    fs::current_path(testenv::scratch());
    ProcessResult r = runProcess(argv);
    fs::current_path(cwd);
    EXPECT_EQ(r.exitStatus, 0);
    std::string expected;
    for (const auto& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(r.standardOutput, expected);
    EXPECT_FALSE(fs::exists(testenv::scratch() / "pwned"));
}

TEST(RunProcess, InputReachesStandardInput) {
    ProcessResult r = runProcess({"cat"}, "first line\nsecond\0line"s);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.standardOutput, "first line\nsecond\0line"s);

    // Without input the child sees end of file at once instead of waiting.
    r = runProcess({"cat"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.standardOutput, "");
}

TEST(RunProcess, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // More than a pipe holds, on both streams at once: the child blocks on
    // whichever pipe we do not drain.
    ProcessResult r = runProcess(
        {"/bin/sh", "-c", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; head -c 7 /dev/zero"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.standardOutput.size(), 1048576u + 7u);
    EXPECT_EQ(r.standardError.size(), 1048576u);
}

TEST(RunProcess, LargeInputEchoedBackDoesNotDeadlock) {
    // cat writes while we still write: feeding and draining must interleave.
    std::string input;
    input.reserve(1 << 20);
    for (int i = 0; input.size() < (1u << 20); ++i) input += std::to_string(i) + "\n";
    ProcessResult r = runProcess({"cat"}, input);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.standardOutput, input);
}

TEST(RunProcess, ChildThatIgnoresItsInputDoesNotKillUs) {
    // The child exits without reading: our writes hit a closed pipe (SIGPIPE).
    ProcessResult r = runProcess({"/bin/sh", "-c", "exit 3"}, std::string(4 << 20, 'x'));
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitStatus, 3);
    r = runProcess({"head", "-c", "5"}, std::string(4 << 20, 'y'));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.standardOutput, "yyyyy");
}

TEST(RunProcess, MissingProgramIsNotStarted) {
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"no-such-program-ostrelle"}, {(testenv::scratch() / "missing").string()}, {""}, {}}) {
        ProcessResult r = runProcess(argv);
        EXPECT_FALSE(r.started) << (argv.empty() ? "<empty>" : argv[0]);
        EXPECT_EQ(r.exitStatus, -1);
    }
    expectNoChildren();
}

TEST(RunProcess, OurOtherDescriptorsAreNotInherited) {
    int leaky = open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
    ASSERT_GE(leaky, 0);
    ProcessResult r = runProcess({"/bin/sh", "-c", "ls /proc/$$/fd"});
    close(leaky);
    EXPECT_EQ(r.standardOutput, "0\n1\n2\n");
}

TEST(LaunchDetached, AnswersThePidOfTheStartedProgramAndLeavesNoZombie) {
    const fs::path out = testenv::scratch() / "started";
    // $$ is the pid of the sh that was started.
    auto pid = launchDetached({"/bin/sh", "-c", "echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"", "sh", out.string()});
    ASSERT_TRUE(pid.has_value());
    // The middle child is reaped and the program is not our child.
    expectNoChildren();
    errno = 0;
    EXPECT_EQ(waitpid(*pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(testenv::readFile(out), std::to_string(*pid) + "\n");
}

// Added variables reach the program, one of ours with the same name is
// replaced there, and the rest of ours stay.
TEST(LaunchDetached, AddedEnvironmentReachesTheProgram) {
    ::setenv("OSTRELLE_TEST_KEPT", "kept", 1);
    ::setenv("OSTRELLE_TEST_REPLACED", "ours", 1);
    const fs::path out = testenv::scratch() / "environment";
    auto pid = launchDetached({"/bin/sh", "-c",
                               "echo \"$OSTRELLE_TEST_KEPT $OSTRELLE_TEST_REPLACED $OSTRELLE_TEST_ADDED\" > \"$1.tmp\" "
                               "&& mv \"$1.tmp\" \"$1\"",
                               "sh", out.string()},
                              {"OSTRELLE_TEST_REPLACED=theirs", "OSTRELLE_TEST_ADDED=12,34"});
    ASSERT_TRUE(pid.has_value());
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(testenv::readFile(out), "kept theirs 12,34\n");
    // Our own environment is not changed by the launch.
    EXPECT_STREQ(std::getenv("OSTRELLE_TEST_REPLACED"), "ours");
    EXPECT_EQ(std::getenv("OSTRELLE_TEST_ADDED"), nullptr);
    // An entry without a name is refused before anything starts.
    EXPECT_FALSE(launchDetached({"true"}, {"=nameless"}).has_value());
    EXPECT_FALSE(launchDetached({"true"}, {"NOVALUE"}).has_value());
}

TEST(LaunchDetached, ProgramHasItsOwnSessionNullStdioAndNoneOfOurDescriptors) {
    int leaky = open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
    ASSERT_GE(leaky, 0);
    auto pid = launchDetached({"sleep", "30"});
    close(leaky);
    ASSERT_TRUE(pid.has_value());
    const fs::path proc = "/proc/" + std::to_string(*pid);
    // Until exec the forked child still shows what it inherited, and while the
    // program loads its libraries it briefly has them open: wait for it to
    // settle on its standard three. An inherited descriptor would stay.
    auto openDescriptors = [&] {
        std::vector<std::string> fds;
        std::error_code ec;
        for (fs::directory_iterator it(proc / "fd", ec), end; !ec && it != end; it.increment(ec)) {
            fds.push_back(it->path().filename().string());
        }
        std::sort(fds.begin(), fds.end());
        return fds;
    };
    const std::vector<std::string> standardThree = {"0", "1", "2"};
    std::vector<std::string> fds;
    for (int i = 0; i < 1000; ++i) {
        fds = openDescriptors();
        if (testenv::readFile(proc / "comm") == "sleep\n" && fds == standardThree) break;
        Clock::sleepFor(0.005);
    }
    EXPECT_EQ(fds, standardThree);
    for (const auto& fd : standardThree) {
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(proc / "fd" / fd, ec), "/dev/null") << fd;
    }

    // stat: "pid (comm) state ppid pgrp session ..."
    std::string stat = testenv::readFile(proc / "stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    pid_t ppid = 0, pgrp = 0, session = 0;
    fields >> state >> ppid >> pgrp >> session;
    EXPECT_NE(session, getsid(0));
    EXPECT_NE(session, 0);
    EXPECT_NE(ppid, getpid());

    kill(*pid, SIGKILL);
    expectNoChildren();
}

TEST(LaunchDetached, LooksUpThePathAndRefusesMissingPrograms) {
    const fs::path out = testenv::scratch() / "touched";
    auto pid = launchDetached({"touch", out.string()});
    ASSERT_TRUE(pid.has_value());
    EXPECT_TRUE(waitForFile(out));

    EXPECT_FALSE(launchDetached({"no-such-program-ostrelle"}).has_value());
    EXPECT_FALSE(launchDetached({(testenv::scratch() / "missing").string()}).has_value());
    EXPECT_FALSE(launchDetached({}).has_value());
    // A file that exists but cannot be run.
    testenv::writeFile(testenv::scratch() / "plain", "data");
    EXPECT_FALSE(launchDetached({(testenv::scratch() / "plain").string()}).has_value());
    expectNoChildren();
}
