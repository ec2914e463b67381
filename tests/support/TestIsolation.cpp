#include "TestIsolation.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "Clock.h"
#include "FileAccess.h"
#include "TestEnvironment.h"
#include "UrlFetcher.h"
#include "Workspace.h"

namespace testenv {
extern std::filesystem::path g_scratch;
}

namespace {

// The program's runtime folder outside its tests (see isolateProgramRuntime).
std::filesystem::path& programRuntime() {
    static std::filesystem::path* folder = new std::filesystem::path;
    return *folder;
}

void removeProgramRuntime() {
    std::error_code ec;
    if (!programRuntime().empty()) std::filesystem::remove_all(programRuntime(), ec);
}

class IsolationListener : public testing::EmptyTestEventListener {
public:
    explicit IsolationListener(testenv::IsolationSteps steps) : steps_(std::move(steps)) {}

private:
    void OnTestStart(const testing::TestInfo&) override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ostrelle-test-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        ASSERT_NE(made, nullptr);
        testenv::g_scratch = made;
        std::filesystem::create_directories(testenv::home());
        std::filesystem::create_directories(testenv::root());
        setenv("HOME", testenv::home().c_str(), 1);
        setenv("OSTRELLE_ROOT", testenv::root().c_str(), 1);
        // The machine's interfaces (/proc, /sys, /dev, mounts) are fixtures too:
        // no test reads this computer's devices unless it unsets this itself.
        setenv("OSTRELLE_SYSTEM_ROOT", testenv::root().c_str(), 1);
        // Autostart entries and other per-user settings stay in the test's home.
        setenv("XDG_CONFIG_HOME", (testenv::home() / ".config").c_str(), 1);
        // So are the per-user runtime sockets (owner-only, as the XDG rules ask).
        const std::filesystem::path runtime = testenv::scratch() / "run";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        platform::Clock::resetToRealTime();
        platform::Clock::setTimeScale(1.0);
        platform::FileAccess::setDenial(nullptr);
        // No test sees, let alone quits, a real process unless it asks for
        // the real process table itself.
        std::filesystem::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // No test reaches the internet: only its own local server.
        platform::UrlFetcher::setLoopbackOnly(true);
        platform::UrlFetcher::setAllowPlainHttpToLoopback(false);
        if (steps_.afterStart) steps_.afterStart();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        if (steps_.beforeEnd) steps_.beforeEnd();
        platform::FileAccess::setDenial(nullptr);
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        platform::Clock::resetToRealTime();
        if (!programRuntime().empty()) setenv("XDG_RUNTIME_DIR", programRuntime().c_str(), 1);
        // Nothing a test started outlives its folder.
        for (pid_t pid : testenv::processesWithHomeIn(testenv::scratch())) ::kill(pid, SIGKILL);
        std::error_code ec;
        if (!std::getenv("OSTRELLE_KEEP_TEST_FILES")) std::filesystem::remove_all(testenv::g_scratch, ec);
    }

    testenv::IsolationSteps steps_;
};

}  // namespace

namespace testenv {

void isolateProgramRuntime() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ostrelle-tests-run-XXXXXX").string();
    // Made owner-only, as the XDG rules ask of a runtime folder.
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    programRuntime() = tmpl;
    setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 1);
    std::atexit(removeProgramRuntime);
}

void installIsolation(IsolationSteps steps) {
    testing::UnitTest::GetInstance()->listeners().Append(new IsolationListener(std::move(steps)));
}

}  // namespace testenv
