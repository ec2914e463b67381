// The bundled programs Ostrelle starts during a clean (the preferences
// program) and as it quits (the scheduler agent) are handed the Library it
// resolved: with ~/Library turned to another Library meanwhile, they work in
// the one handed over and leave the other alone; a folder handed over that
// may not be used changes nothing anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Bundle.h"
#include "Paths.h"
#include "PlistValue.h"
#include "Process.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class HandedLibrary : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "disk" / "Library");
        fs::create_directories(testenv::scratch() / "other" / "Library");
        // The Library that was resolved, and the one ~/Library leads to now.
        resolved = fs::canonical(testenv::scratch() / "disk" / "Library");
        now = fs::canonical(testenv::scratch() / "other" / "Library");
        fs::create_directories(testenv::home());
        fs::remove_all(testenv::home() / "Library");
        fs::create_directory_symlink(now, testenv::home() / "Library");
        testenv::writeFile(testenv::scratch() / "file", "x");
        fs::create_directory_symlink(resolved, testenv::scratch() / "link");
    }

    // Folders handed over that are refused: not absolute, a file, a link, in the Trash.
    std::vector<std::string> refusedFolders() const {
        fs::create_directories(testenv::home() / ".Trash" / "Library");
        return {"disk/Library", (testenv::scratch() / "file").string(), (testenv::scratch() / "link").string(),
                (testenv::home() / ".Trash" / "Library").string()};
    }

    static platform::ProcessResult run(const std::vector<std::string>& argv, const std::string& handed) {
        return platform::runProcess(argv, {}, {std::string(platform::kHandedLibraryVariable) + "=" + handed});
    }

    fs::path resolved;
    fs::path now;
};

TEST_F(HandedLibrary, ThePreferencesProgramEditsTheLibraryHandedOver) {
    const fs::path program = testenv::productBundle() / "Contents" / "MacOS" / "defaults";
    ASSERT_TRUE(fs::exists(program)) << program;
    const std::vector<std::string> write{program.string(), "write", "com.example.app", "NSRecentDocumentsLimit", "0"};
    const fs::path file = fs::path("Preferences") / "com.example.app.plist";

    for (const std::string& refused : refusedFolders()) {
        SCOPED_TRACE(refused);
        const platform::ProcessResult result = run(write, refused);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.standardError.find("is not used"), std::string::npos) << result.standardError;
        EXPECT_FALSE(fs::exists(resolved / file));
        EXPECT_FALSE(fs::exists(now / file));
    }

    const platform::ProcessResult result = run(write, resolved.string());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const auto value = platform::plistFromFile(resolved / file);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->find("NSRecentDocumentsLimit")->toString(), "0");
    EXPECT_FALSE(fs::exists(now / file)) << "the Library ~/Library leads to now was changed";
}

TEST_F(HandedLibrary, TheSchedulerAgentWritesItsLaunchAgentFileInTheLibraryHandedOver) {
    const platform::Bundle agent(testenv::productBundle() / "Contents" / "MacOS" / "Calvesk.app");
    const std::string executable = agent.executablePath().string();
    ASSERT_TRUE(fs::exists(executable)) << executable;
    const fs::path file = fs::path("LaunchAgents") / "com.Corvanta.QLX.plist";

    for (const std::string& refused : refusedFolders()) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(run({executable}, refused).exitStatus, 1);
        EXPECT_FALSE(fs::exists(resolved / file));
        EXPECT_FALSE(fs::exists(now / file));
    }

    // It finds no schedule and quits by itself.
    const platform::ProcessResult result = run({executable}, resolved.string());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const auto value = platform::plistFromFile(resolved / file);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->find("ProgramArguments")->array()->front().toString(), executable);
    EXPECT_FALSE(fs::exists(now / "LaunchAgents")) << "the Library ~/Library leads to now was changed";
}

}  // namespace
