// Every program of the suite is laid out as a bundle and comes up in the
// launch order of a desktop application, then quits cleanly when asked.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Bundle.h"
#include "TestEnvironment.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Program {
    const char* name;
    const char* identifier;
    // Quits by itself in a fresh home (the scheduler agent finds no schedule,
    // the post-install helper is done once it has opened its page), so it is
    // left to end rather than asked to.
    bool quitsByItself = false;
    fs::path bundle() const {
        fs::path main = testenv::productBundle();
        if (std::string(name) == "Ostrelle") return main;
        return main / "Contents" / "MacOS" / (std::string(name) + ".app");
    }
};

const Program kPrograms[] = {
    {"Ostrelle", "com.ZelvaneSoftware.Ostrelle"}, {"Dravelin", "com.ZelvaneSoftware.Dravelin"},
    {"Morventa", "com.ZelvaneSoftware.Morventa"}, {"Pellowin", "com.ZelvaneSoftware.Pellowin"},
    {"Tindrel", "com.ZelvaneSoftware.Tindrel"},   {"Renquill", "com.ZelvaneSoftware.Renquill"},
    {"Calvesk", "com.ZelvaneSoftware.Calvesk", true},   {"Hestmoor", "com.ZelvaneSoftware.Hestmoor", true},
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The desktop's tools as stand-ins that only note they were asked, so no
// program reaches a real browser from here: the folder to put first on PATH.
fs::path desktopStandIns() {
    const fs::path bin = testenv::scratch() / "bin";
    for (const char* tool : {"xdg-open", "xdg-settings"}) {
        testenv::writeFile(bin / tool, "#!/bin/sh\necho \"$0 $*\" >> \"" + (testenv::scratch() / "desktop").string() +
                                          "\"\nexit 1\n");
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    return bin;
}

class ProgramTest : public testing::TestWithParam<Program> {};

TEST_P(ProgramTest, BundleCarriesItsInfo) {
    const Program& p = GetParam();
    platform::Bundle bundle(p.bundle());
    ASSERT_TRUE(bundle.isValid()) << p.bundle();
    EXPECT_EQ(bundle.bundleIdentifier(), p.identifier);
    EXPECT_EQ(bundle.infoString("CFBundleExecutable"), p.name);
    EXPECT_FALSE(bundle.shortVersion().empty());
    EXPECT_TRUE(fs::exists(bundle.executablePath())) << bundle.executablePath();
    EXPECT_TRUE(fs::is_directory(bundle.resourcesPath()));
}

TEST_P(ProgramTest, StartsInLaunchOrderAndQuitsOnRequest) {
    const Program& p = GetParam();
    const fs::path exe = platform::Bundle(p.bundle()).executablePath();
    const fs::path log = testenv::scratch() / (std::string(p.name) + ".lifecycle");
    setenv("OSTRELLE_LIFECYCLE_LOG", log.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path bin = desktopStandIns();
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    // The programs must not depend on anything but what they find themselves.
    std::string exeStr = exe.string();
    char* argv[] = {exeStr.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    unsetenv("OSTRELLE_LIFECYCLE_LOG");
    setenv("PATH", savedPath.c_str(), 1);

    bool up = false;
    // Generous: a loaded machine can take long to start a Qt program in a fresh home.
    for (int i = 0; i < 1600 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        up = testenv::readFile(log).find("mainLoop") != std::string::npos;
    }
    EXPECT_TRUE(up) << p.name << " never reached its main loop";
    int status = 0;
    if (p.quitsByItself) {
        pid_t ended = 0;
        for (int i = 0; i < 1600 && ended == 0; ++i) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (ended == 0) {
            ADD_FAILURE() << p.name << " did not quit by itself";
            kill(pid, SIGKILL);
            ended = waitpid(pid, &status, 0);
        }
        ASSERT_EQ(ended, pid);
    } else {
        kill(pid, SIGTERM);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(WIFEXITED(status)) << p.name << " did not exit normally";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(lines(testenv::readFile(log)),
              (std::vector<std::string>{"init", "awakeFromNib", "applicationWillFinishLaunching",
                                        "applicationDidFinishLaunching", "mainLoop",
                                        "applicationWillTerminate"}));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramTest, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// The scheduler agent and the post-install helper show no window: they run on
// a core application, which loads no window system, so they start and end
// where none can be loaded at all (a program that made a QApplication would
// abort for want of the platform plugin named here).
TEST(WindowlessAgents, RunWhereNoWindowSystemCanBeLoaded) {
    for (const char* name : {"Calvesk", "Hestmoor"}) {
        SCOPED_TRACE(name);
        const fs::path exe =
            platform::Bundle(testenv::productBundle() / "Contents" / "MacOS" / (std::string(name) + ".app"))
                .executablePath();
        const fs::path log = testenv::scratch() / (std::string(name) + ".lifecycle");
        const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("OSTRELLE_LIFECYCLE_LOG", log.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "no-such-window-system", 1);
        // The post-install helper's waits for the browser are program time.
        setenv("OSTRELLE_TIME_SCALE", "0.01", 1);
        setenv("PATH", (desktopStandIns().string() + ":" + savedPath).c_str(), 1);
        std::string exeStr = exe.string();
        char* argv[] = {exeStr.data(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
        unsetenv("OSTRELLE_LIFECYCLE_LOG");
        unsetenv("OSTRELLE_TIME_SCALE");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("PATH", savedPath.c_str(), 1);
        ASSERT_EQ(spawned, 0);

        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << name << " did not exit normally";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(lines(testenv::readFile(log)),
                  (std::vector<std::string>{"init", "awakeFromNib", "applicationWillFinishLaunching",
                                            "applicationDidFinishLaunching", "mainLoop",
                                            "applicationWillTerminate"}));
    }
}

TEST(ProductBundle, MainBundleCarriesHelperToolAndHelperVersion) {
    platform::Bundle main(testenv::productBundle());
    ASSERT_TRUE(main.isValid());
    EXPECT_FALSE(main.infoString("HTVersion").empty());
    EXPECT_TRUE(fs::exists(main.contentsPath() / "Library" / "LaunchServices" /
                           "com.PradixSoftware.QuandrelHelperTool"));
}

}  // namespace
