// Running applications found through a fake /proc tree and real children,
// quits that check the pid first, launching bundles and xdg-open.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Clock.h"
#include "Process.h"
#include "TestEnvironment.h"
#include "Paths.h"
#include "Workspace.h"

namespace fs = std::filesystem;
using platform::RunningApplication;
using platform::Workspace;

namespace {

std::string infoPlist(const std::string& identifier, const std::string& executable) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleIdentifier</key>\n\t<string>" + identifier + "</string>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>" + executable + "</string>\n"
           "</dict>\n</plist>\n";
}

// Writes X.app with its Info.plist; answers the executable's path.
fs::path makeBundle(const fs::path& bundle, const std::string& identifier, const std::string& executable) {
    testenv::writeFile(bundle / "Contents" / "Info.plist", infoPlist(identifier, executable));
    fs::create_directories(bundle / "Contents" / "MacOS");
    return bundle / "Contents" / "MacOS" / executable;
}

bool workspaceServeUntil(const std::function<bool()>& done, double seconds = 30.0) {
    const double deadline = platform::Clock::monotonicSeconds() + seconds;
    while (!done() && platform::Clock::monotonicSeconds() < deadline) platform::Clock::runLoopSlice(0.005);
    return done();
}

std::vector<pid_t> pidsOf(const std::vector<RunningApplication>& apps) {
    std::vector<pid_t> pids;
    for (const auto& app : apps) pids.push_back(app.pid);
    return pids;
}

bool isAlive(pid_t pid) {
    // A zombie has no executable any more: it counts as gone.
    std::error_code ec;
    return fs::is_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec) &&
           !fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec).empty() && !ec;
}

class WorkspaceTest : public testing::Test {
protected:
    void SetUp() override {
        proc_ = testenv::scratch() / "proc";
        apps_ = testenv::scratch() / "Applications";
        fs::create_directories(proc_);
        Workspace::setProcRoot(proc_);
    }
    void TearDown() override {
        Workspace::setProcRoot("/proc");
        for (pid_t pid : children_)
            if (isAlive(pid)) ::kill(pid, SIGKILL);
    }

    // A fake process: <proc>/<pid>/exe pointing at `target`, and its comm.
    void fakeProcess(const std::string& pid, const fs::path& target, const std::string& comm = {}) {
        const fs::path dir = proc_ / pid;
        fs::create_directories(dir);
        fs::remove(dir / "exe");
        if (!target.empty()) fs::create_symlink(target, dir / "exe");
        if (!comm.empty()) testenv::writeFile(dir / "comm", comm + "\n");
    }

    // A real process we own, to be killed at the end whatever happens.
    pid_t startChild(const std::vector<std::string>& argv) {
        auto pid = platform::launchDetached(argv);
        if (!pid) return 0;
        children_.push_back(*pid);
        return *pid;
    }

    fs::path proc_;
    fs::path apps_;
    std::vector<pid_t> children_;
};

TEST_F(WorkspaceTest, RunningApplicationsAreTheProcessesInBundlesWithThatIdentifier) {
    const fs::path viewer = makeBundle(apps_ / "Viewer.app", "com.example.viewer", "Viewer");
    const fs::path other = makeBundle(apps_ / "Other.app", "com.example.other", "Other");
    const fs::path inner = makeBundle(apps_ / "Viewer.app/Contents/MacOS/Inner.app", "com.example.inner", "Inner");

    fakeProcess("12", viewer);
    fakeProcess("3", viewer.string() + " (deleted)");               // replaced since it started
    fakeProcess("30", viewer.parent_path() / "ViewerAgent");         // a second program in the bundle
    fakeProcess("100", other);
    fakeProcess("7", apps_ / "Viewer.app/Contents/Resources/Viewer");  // not in Contents/MacOS
    fakeProcess("8", apps_ / "Viewer.app/MacOS/Viewer");              // no Contents
    fakeProcess("200", inner);
    fakeProcess("9", "/usr/bin/env");
    fakeProcess("50", {});                                          // kernel thread: no exe
    fakeProcess("net", viewer);                                      // not a process
    fs::create_symlink("12", proc_ / "self");

    const auto found = Workspace::runningApplications("com.example.viewer");
    // Ordered by pid as a number, not as text.
    EXPECT_EQ(pidsOf(found), (std::vector<pid_t>{3, 12, 30}));
    for (const auto& app : found) EXPECT_EQ(app.bundleIdentifier, "com.example.viewer");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].executable, viewer);  // without " (deleted)"
    EXPECT_EQ(found[1].executable, viewer);

    EXPECT_EQ(pidsOf(Workspace::runningApplications("com.example.inner")), (std::vector<pid_t>{200}));
    EXPECT_EQ(pidsOf(Workspace::runningApplications("com.example.other")), (std::vector<pid_t>{100}));
    EXPECT_TRUE(Workspace::runningApplications("com.example.missing").empty());
    EXPECT_TRUE(Workspace::runningApplications("").empty());
}

TEST_F(WorkspaceTest, ProgramsOfAnotherHomeOrUserAreNotOurs) {
    const fs::path viewer = makeBundle(apps_ / "Viewer.app", "com.example.viewer", "Viewer");
    const std::string ourHome = testenv::home().string();
    const auto environ = [](const std::string& home) { return "PATH=/bin" + std::string(1, '\0') + "HOME=" + home + '\0'; };
    fakeProcess("10", viewer);  // environment unreadable: counted
    fakeProcess("11", viewer);
    testenv::writeFile(proc_ / "11" / "environ", environ(ourHome));
    fakeProcess("12", viewer);
    testenv::writeFile(proc_ / "12" / "environ", environ(ourHome + "-other"));
    fakeProcess("13", viewer);  // another user's process
    ASSERT_EQ(::chown((proc_ / "13").c_str(), ::geteuid() + 1, ::getegid()), ::geteuid() == 0 ? 0 : -1);
    fakeProcess("14", viewer);  // names no home: counted
    testenv::writeFile(proc_ / "14" / "environ", std::string("PATH=/bin") + '\0');
    fakeProcess("15", viewer);  // empty, as while a program starts: whose it is cannot be told
    testenv::writeFile(proc_ / "15" / "environ", "");
    std::vector<pid_t> expected{10, 11, 14};
    if (::geteuid() != 0) expected.insert(expected.begin() + 2, 13);  // an unprivileged test cannot give the folder away
    EXPECT_EQ(pidsOf(Workspace::runningApplications("com.example.viewer")), expected);
}

TEST_F(WorkspaceTest, BrowsersAreFoundByTheirLinuxProcessNames) {
    const std::vector<std::pair<std::string, std::string>> processes = {
        {"40", "firefox"}, {"41", "firefox-esr"}, {"42", "chrome"},      {"43", "chromium"},
        {"44", "opera"},   {"45", "safari"},      {"46", "firefox-bin"}, {"47", "google-chrome"},
        {"48", "Safari"},  {"49", "operator"},
    };
    for (const auto& [pid, comm] : processes) fakeProcess(pid, "/opt/" + comm + "/" + comm, comm);
    // A bundle that claims a browser's identifier is still not that browser.
    const fs::path impostor = makeBundle(apps_ / "Firefox.app", "org.mozilla.firefox", "firefox");
    fakeProcess("60", impostor, "impostor");
    // An exited browser not yet reaped keeps its name but has no executable.
    fakeProcess("61", {}, "firefox");

    const std::vector<std::pair<std::string, std::vector<pid_t>>> cases = {
        {"org.mozilla.firefox", {40, 41}},
        {"com.google.Chrome", {42, 43, 47}},
        {"com.operasoftware.Opera", {44}},
        {"com.apple.Safari", {}},
    };
    for (const auto& [identifier, pids] : cases) {
        SCOPED_TRACE(identifier);
        const auto found = Workspace::runningApplications(identifier);
        EXPECT_EQ(pidsOf(found), pids);
        for (const auto& app : found) {
            EXPECT_EQ(app.bundleIdentifier, identifier);
            EXPECT_FALSE(app.executable.empty());
        }
    }

    // One look for several browsers finds what each look finds, each process
    // under its own browser, in pid order; a bundle identifier that is no
    // browser's finds nothing there.
    const auto together = Workspace::runningBrowsers(
        {"com.apple.Safari", "com.google.Chrome", "org.mozilla.firefox", "com.example.viewer"});
    std::vector<std::pair<pid_t, std::string>> seen;
    for (const auto& app : together) seen.emplace_back(app.pid, app.bundleIdentifier);
    const std::vector<std::pair<pid_t, std::string>> expected = {
        {40, "org.mozilla.firefox"}, {41, "org.mozilla.firefox"}, {42, "com.google.Chrome"},
        {43, "com.google.Chrome"},   {47, "com.google.Chrome"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(Workspace::runningBrowsers({"com.apple.Safari", "com.example.viewer"}).empty());
}

TEST_F(WorkspaceTest, QuitsOnlyAfterCheckingThePidStillRunsThatProgram) {
    const fs::path viewer = makeBundle(apps_ / "Viewer.app", "com.example.viewer", "Viewer");
    const fs::path other = makeBundle(apps_ / "Other.app", "com.example.other", "Other");
    // A real process of ours stands behind the fake pid, so a wrong kill shows.
    const pid_t child = startChild({"/bin/sleep", "30"});
    ASSERT_GT(child, 0);
    const std::string pid = std::to_string(child);
    fakeProcess(pid, viewer);
    const RunningApplication app{child, "com.example.viewer", viewer};

    // The pid now runs something else: no signal goes.
    fakeProcess(pid, other);
    EXPECT_FALSE(Workspace::terminate(app));
    EXPECT_FALSE(Workspace::forceTerminate(app));
    // The pid is gone.
    fs::remove_all(proc_ / pid);
    EXPECT_FALSE(Workspace::terminate(app));
    EXPECT_TRUE(isAlive(child));

    // Ids that name process groups, and an entry with nothing to compare.
    fakeProcess("0", viewer);
    fakeProcess("-1", viewer);
    fakeProcess("77", {});
    EXPECT_FALSE(Workspace::terminate({0, "com.example.viewer", viewer}));
    EXPECT_FALSE(Workspace::forceTerminate({-1, "com.example.viewer", viewer}));
    EXPECT_FALSE(Workspace::terminate({77, "com.example.viewer", {}}));

    // Unchanged: the signal goes.
    fakeProcess(pid, viewer);
    EXPECT_TRUE(Workspace::forceTerminate(app));
    EXPECT_TRUE(workspaceServeUntil([&] { return !isAlive(child); }));
}

TEST_F(WorkspaceTest, TerminatesARealRunningApplication) {
    // A copy of sleep inside a bundle: /proc/<pid>/exe then points at the copy.
    const fs::path sleeper = makeBundle(apps_ / "Sleeper.app", "com.example.sleeper", "Sleeper");
    fs::copy_file("/bin/sleep", sleeper);
    Workspace::setProcRoot("/proc");

    const pid_t child = startChild({sleeper.string(), "30"});
    ASSERT_GT(child, 0);
    const auto found = Workspace::runningApplications("com.example.sleeper");
    ASSERT_EQ(pidsOf(found), (std::vector<pid_t>{child}));
    EXPECT_EQ(found[0].executable, fs::canonical(sleeper));

    EXPECT_TRUE(Workspace::terminate(found[0]));
    EXPECT_TRUE(workspaceServeUntil([] { return Workspace::runningApplications("com.example.sleeper").empty(); }));
    // Gone: a second request finds nothing to signal.
    EXPECT_FALSE(Workspace::terminate(found[0]));
}

TEST_F(WorkspaceTest, LaunchStartsTheBundleExecutableWithNoArguments) {
    const fs::path record = testenv::scratch() / "arguments";
    const fs::path tool = makeBundle(apps_ / "Tool.app", "com.example.tool", "Tool");
    testenv::writeFile(tool, "#!/bin/sh\necho \"$# $0\" > \"" + record.string() + ".tmp\"\nmv \"" +
                                 record.string() + ".tmp\" \"" + record.string() + "\"\n");
    fs::permissions(tool, fs::perms::owner_all);

    ASSERT_TRUE(Workspace::launchApplication(apps_ / "Tool.app").has_value());
    ASSERT_TRUE(workspaceServeUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(testenv::readFile(record), "0 " + tool.string() + "\n");

    EXPECT_FALSE(Workspace::launchApplication(apps_ / "Missing.app").has_value());
    fs::create_directories(apps_ / "Empty.app");
    EXPECT_FALSE(Workspace::launchApplication(apps_ / "Empty.app").has_value());
}

TEST_F(WorkspaceTest, OpensUrlsAndFilesThroughXdgOpenAsOneArgument) {
    // A stand-in xdg-open first in PATH records what it was given.
    const fs::path bin = testenv::scratch() / "bin";
    const fs::path record = testenv::scratch() / "opened";
    testenv::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> \"" + record.string() + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);

    const std::string url = "https://example.invalid/a b;c?x=1&y=$(id)";
    EXPECT_TRUE(Workspace::openURL(url));
    EXPECT_TRUE(workspaceServeUntil([&] { return testenv::readFile(record) == "1|" + url + "|"; }));

    fs::remove(record);
    const fs::path cwd = fs::current_path();
    fs::current_path(testenv::scratch());
    EXPECT_TRUE(Workspace::openFile("-report.txt"));  // must not read as an option
    fs::current_path(cwd);
    EXPECT_TRUE(workspaceServeUntil([&] { return testenv::readFile(record) == "1|" + (testenv::scratch() / "-report.txt").string() + "|"; }));

    EXPECT_FALSE(Workspace::openURL(""));
    EXPECT_FALSE(Workspace::openURL("--help"));
    EXPECT_FALSE(Workspace::openFile(""));
    setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(WorkspaceTest, OpenToolStartsABundleUnderTheSystemRoot) {
    // "/Applications/Tool.app" names the bundle under the test's own root.
    const fs::path record = testenv::scratch() / "started";
    const fs::path tool = makeBundle(platform::systemPath("/Applications/Tool.app"), "com.example.tool", "Tool");
    testenv::writeFile(tool, "#!/bin/sh\necho \"$#\" > \"" + record.string() + ".tmp\"\nmv \"" + record.string() +
                                 ".tmp\" \"" + record.string() + "\"\n");
    fs::permissions(tool, fs::perms::owner_all);
    EXPECT_TRUE(Workspace::openTool({"/Applications/Tool.app"}));
    ASSERT_TRUE(workspaceServeUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(testenv::readFile(record), "0\n");

    EXPECT_FALSE(Workspace::openTool({"/Applications/Missing.app"}));
    EXPECT_FALSE(Workspace::openTool({"-a"}));
    EXPECT_FALSE(Workspace::openTool({}));
}

}  // namespace
