// The tools that follow the tag store's "LANG" keep it as their
// "AppleLanguages" default before they come up; the others leave it alone.
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "Authentication.h"
#include "Bundle.h"
#include "PlistValue.h"
#include "TestEnvironment.h"

// The spawned tool gets this process's environment, so the variables set just before the spawn
// reach it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the tool's bundle, waits for its main loop and asks it to quit.
void runToolOnce(const std::string& name) {
    const fs::path bundle = testenv::productBundle() / "Contents" / "MacOS" / (name + ".app");
    const fs::path exe = platform::Bundle(bundle).executablePath();
    const fs::path log = testenv::scratch() / (name + ".lifecycle");
    setenv("OSTRELLE_LIFECYCLE_LOG", log.c_str(), 1);
    // Offscreen lets the Qt tool come up without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string exeStr = exe.string();
    char* argv[] = {exeStr.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    // The child already has its copy of the environment, so the log variable is dropped at once,
    // while QT_QPA_PLATFORM stays set for later runs.
    unsetenv("OSTRELLE_LIFECYCLE_LOG");
    bool up = false;
    // The log is polled every 25 ms up to 1600 times, about 40 seconds, until the tool writes
    // "mainLoop" into it.
    for (int i = 0; i < 1600 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        up = testenv::readFile(log).find("mainLoop") != std::string::npos;
    }
    EXPECT_TRUE(up) << name << " never reached its main loop";
    // SIGTERM asks the tool to quit, and the tool must then exit normally with status 0.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
}

TEST(ToolLanguage, TagLanguageReachesTheToolsThatFollowIt) {
    // LANG is set in the tag store before any tool starts, because the tools pick it up as they
    // come up.
    ASSERT_TRUE(platform::Authentication().SetValueForTag("LANG", "fr"));
    struct Case {
        const char* name;
        bool followsTag;
    };
    for (const Case c : {Case{"Dravelin", true}, Case{"Tindrel", true}, Case{"Morventa", false}, Case{"Pellowin", false}}) {
        SCOPED_TRACE(c.name);
        runToolOnce(c.name);
        const fs::path defaults =
            testenv::home() / "Library/Preferences" / ("com.ZelvaneSoftware." + std::string(c.name) + ".plist");
        // A tool that does not follow the tag must not write a defaults file at all.
        if (!c.followsTag) {
            EXPECT_FALSE(fs::exists(defaults));
            continue;
        }
        const auto stored = platform::plistFromFile(defaults);
        ASSERT_TRUE(stored.has_value());
        const platform::PlistValue* languages = stored->find("AppleLanguages");
        ASSERT_NE(languages, nullptr);
        // AppleLanguages must be exactly a one-element array holding "fr", the value set in the
        // tag store.
        EXPECT_EQ(*languages, platform::PlistValue(platform::PlistArray{platform::PlistValue("fr")}));
    }
}

}  // namespace
