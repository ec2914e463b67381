// The arguments of bench/run and of every other script a user or developer
// runs, on copies of them in a checkout of the test's own: whatever they are
// asked, an answer that is not a run (the usage, a refusal) makes nothing in
// the checkout and starts no build. cmake, apt-get and the other tools on
// their path only write down that they were called.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class BenchRun : public testing::Test {
protected:
    void SetUp() override {
        const fs::path source = fs::path(OSTRELLE_FIXTURES_DIR) / ".." / "..";
        for (const char* script : {"bench/run", "scripts/build", "scripts/deps", "scripts/make-images.py",
                                   "scripts/make-videos.sh", "scripts/run", "scripts/sanitize", "scripts/screens",
                                   "scripts/test", "tests/fixtures/samplehome/make_sample_home.py"}) {
            fs::create_directories((top / script).parent_path());
            fs::copy_file(source / script, top / script);
        }
        for (const char* tool : {"cmake", "apt-get", "sudo", "git", "ninja", "ctest", "dpkg-query", "ffmpeg"}) {
            const fs::path fake = tools() / tool;
            testenv::writeFile(fake, "#!/bin/sh\necho \"$0 $*\" >> '" + called().string() + "'\nexit 1\n");
            fs::permissions(fake, fs::perms::owner_all);
        }
        testenv::writeFile(top / "a file", "not a folder");
    }

    fs::path tools() const { return testenv::scratch() / "tools"; }
    static fs::path called() { return testenv::scratch() / "called"; }

    // Everything below the checkout, as paths relative to it.
    std::set<std::string> checkout() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(top))
            found.insert(fs::relative(entry.path(), top).string());
        return found;
    }

    // Runs the copy of bench/run from inside the checkout with `arguments`;
    // answers its exit status, its output in `out` and its error output in
    // `errors`.
    int run(const std::vector<std::string>& arguments, std::string& out, std::string& errors) {
        return runScript("bench/run", arguments, out, errors);
    }

    // The same for the copy of `script` (a path below the checkout), started
    // by the interpreter its name calls for.
    int runScript(const std::string& script, const std::vector<std::string>& arguments, std::string& out,
                  std::string& errors) {
        const bool python = script == "bench/run" || fs::path(script).extension() == ".py";
        std::vector<std::string> words = {python ? "/usr/bin/python3" : "/bin/bash", (top / script).string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return spawn(words, out, errors);
    }

    // Runs `words` from inside the checkout, as run() does.
    int spawn(std::vector<std::string> words, std::string& out, std::string& errors) {
        std::vector<std::string> env = {"HOME=" + testenv::home().string(),
                                        "PATH=" + tools().string() + ":/usr/bin:/bin",
                                        "BENCH_DIR=" + testenv::scratch().string()};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const fs::path outFile = testenv::scratch() / "out", errorFile = testenv::scratch() / "errors";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, top.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << std::strerror(spawned);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        out = testenv::readFile(outFile);
        errors = testenv::readFile(errorFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path top = testenv::scratch() / "checkout";
};

// Asked for help, the bench prints its usage and ends; refused, it says why
// and ends. Neither makes a folder (named after the argument or build/),
// configures, builds or installs anything.
TEST_F(BenchRun, AnswersHelpAndRefusesWhatItDoesNotKnowWithoutMakingAnything) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* said;  // in the output (status 0) or the error output
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "bench/run [--quick] [--cold] [--pairs N] [--only WORDS] [build folder]"},
        {{"-h"}, 0, "bench/run --help"},
        {{"--quick", "--help"}, 0, "--only takes comma-separated words"},
        {{"--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"--only", "firefox", "-x"}, 2, "unknown option -x"},
        {{"new-build"}, 2, "new-build is not a folder"},
        {{"a file"}, 2, "a file is not a folder"},
        {{"--pairs"}, 2, "--pairs needs a value"},
        {{"--pairs", "many"}, 2, "--pairs takes a whole number"},
        {{"--only", "--quick"}, 2, "--only needs a value"},
        {{"bench", "bench"}, 2, "only one build folder"},
        {{"--against"}, 2, "--against needs a value"},
        {{"--against", "bench"}, 2, "--against names a build folder holding bench/bench_engine"},
    };
    const std::set<std::string> before = checkout();
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.arguments) what += a + " ";
        SCOPED_TRACE(what);
        std::string out, errors;
        EXPECT_EQ(run(c.arguments, out, errors), c.status) << errors;
        EXPECT_NE((c.status == 0 ? out : errors).find(c.said), std::string::npos) << out << errors;
        EXPECT_EQ(checkout(), before);
        EXPECT_FALSE(fs::exists(called())) << testenv::readFile(called());
    }
}

// Every other script answers --help with its usage and refuses an unknown
// option, or a word it does not take, before it installs, configures, builds
// or makes anything.
TEST_F(BenchRun, EveryScriptAnswersHelpAndRefusesWhatItDoesNotKnowWithoutMakingAnything) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    struct Case {
        const char* script;
        std::vector<std::string> arguments;
        int status;
        const char* said;  // in the output (status 0) or the error output
    };
    const std::vector<Case> cases = {
        {"scripts/build", {"--help"}, 0, "BUILD_DIR=<folder>"},
        {"scripts/build", {"-DCMAKE_CXX_FLAGS=-O1", "-h"}, 0, "JOBS=<n>"},
        {"scripts/build", {"--frobnicate"}, 2, "unknown argument --frobnicate"},
        {"scripts/build", {"-DX=1", "Release"}, 2, "unknown argument Release"},
        {"scripts/deps", {"--help"}, 0, "scripts/deps [--help]"},
        {"scripts/deps", {"--frobnicate"}, 2, "unknown argument --frobnicate"},
        {"scripts/deps", {"", "extra"}, 2, "takes no arguments"},
        {"scripts/test", {"--help"}, 0, "runs every test"},
        {"scripts/test", {"-x"}, 2, "unknown argument -x"},
        {"scripts/run", {"--help"}, 0, "scripts/run --home"},
        {"scripts/run", {"--homes"}, 2, "usage: scripts/run [--home]"},
        {"scripts/run", {"--home", "--frobnicate"}, 2, "usage: scripts/run [--home]"},
        {"scripts/sanitize", {"--help"}, 0, "scripts/sanitize [-jN]"},
        {"scripts/sanitize", {"--frobnicate"}, 2, "usage: scripts/sanitize [-jN]"},
        {"scripts/screens", {"--help"}, 0, "scripts/screens [NAME...]"},
        {"scripts/screens", {"ostrelle", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {"scripts/make-videos.sh", {"--help"}, 0, "make-videos.sh [output folder]"},
        {"scripts/make-videos.sh", {"--frobnicate"}, 2, "unknown option --frobnicate"},
        {"scripts/make-videos.sh", {"one", "two"}, 2, "usage: make-videos.sh [output folder]"},
        {"scripts/make-images.py", {"--help"}, 0, "make-images.py --tool NAME [output folder]"},
        {"scripts/make-images.py", {"out", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {"scripts/make-images.py", {"--tool"}, 2, "--tool needs a NAME"},
        {"scripts/make-images.py", {"one", "two", "three"}, 2, "too many folders"},
        {"scripts/make-images.py", {"--tool", "Morventa", "one", "two"}, 2, "too many folders"},
        {"tests/fixtures/samplehome/make_sample_home.py", {"--help"}, 0, "Usage: make_sample_home.py FOLDER"},
        {"tests/fixtures/samplehome/make_sample_home.py", {"-h"}, 0, "plan.json"},
        {"tests/fixtures/samplehome/make_sample_home.py", {"--frobnicate"}, 2, "unknown option --frobnicate"},
        {"tests/fixtures/samplehome/make_sample_home.py", {"one", "two"}, 2, "usage: make_sample_home.py FOLDER"},
        {"tests/fixtures/samplehome/make_sample_home.py", {}, 2, "usage: make_sample_home.py FOLDER"},
    };
    const std::set<std::string> before = checkout();
    for (const Case& c : cases) {
        std::string what = c.script;
        for (const std::string& a : c.arguments) what += " " + a;
        SCOPED_TRACE(what);
        std::string out, errors;
        EXPECT_EQ(runScript(c.script, c.arguments, out, errors), c.status) << out << errors;
        EXPECT_NE((c.status == 0 ? out : errors).find(c.said), std::string::npos) << out << errors;
        EXPECT_EQ(checkout(), before);
        EXPECT_FALSE(fs::exists(called())) << testenv::readFile(called());
    }
}

// The table's columns line up whatever the names' lengths: every row's
// figures end where the header's do, a note row, a row whose results differ
// and a row with names longer than any before alike.
TEST_F(BenchRun, TableColumnsLineUpUnderLongNames) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    const std::string longWork = "duplicate scan, equal sizes, first and last 16 KiB equal, warm, and more";
    const std::string longPeer = "libsqlite3 same reads (rows sized) + DELETEs (floor), spelled out";
    const std::string code =
        "import importlib.machinery, importlib.util\n"
        "loader = importlib.machinery.SourceFileLoader('bench', 'bench/run')\n"
        "bench = importlib.util.module_from_spec(importlib.util.spec_from_loader('bench', loader))\n"
        "loader.exec_module(bench)\n"
        "table = bench.Table(3)\n"
        "table.rows.append(('short', 'p', None, None, None, None, 'a note', (1.0, 1.0), None, ''))\n"
        "table.rows.append(('" + longWork + "', '" + longPeer +
        "', 1.5, 2.0, 0.75, (0.7, 0.8), 'limit', (0.5, 1.5), None, ''))\n"
        "table.rows.append(('mid-length row name', 'jdupes', 1.0, 1.0, None, None, '', (2.0, 2.0), 'x', ''))\n"
        "table.print()\n";
    std::string out, errors;
    ASSERT_EQ(spawn({"/usr/bin/python3", "-c", code}, out, errors), 0) << errors;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 5u) << out;
    const std::string& head = lines[0];
    const std::size_t peerAt = head.find("peer");
    const std::size_t secondsEnd = head.find("engine s") + std::string("engine s").size();
    const std::size_t loadEnd = head.find("load") + std::string("load").size();
    ASSERT_NE(peerAt, std::string::npos);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        ASSERT_GT(line.size(), loadEnd);
        EXPECT_EQ(line[peerAt - 1], ' ');
        EXPECT_NE(line[peerAt], ' ');
        EXPECT_NE(line[secondsEnd - 1], ' ');
        EXPECT_EQ(line[secondsEnd], ' ');
        EXPECT_NE(line[loadEnd - 1], ' ');
        EXPECT_EQ(line[loadEnd], ' ');
    }
    EXPECT_EQ(lines[3].substr(0, longWork.size() + 1), longWork + " ");
    EXPECT_EQ(lines[3].substr(peerAt, longPeer.size() + 1), longPeer + " ");
}

}  // namespace
