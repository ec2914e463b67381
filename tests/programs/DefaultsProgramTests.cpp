// The preferences program laid into the product bundle, run by argument
// vector as the application-junk clean runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlistValue.h"
#include "Process.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Writing, deleting and deleting again act on one preferences file below the test home; the exit
// status alone tells the caller whether a change was made.
TEST(DefaultsProgram, EditsTheUsersPreferencesAndAnswersFailureByStatus) {
    const fs::path program = testenv::productBundle() / "Contents" / "MacOS" / "defaults";
    ASSERT_TRUE(fs::exists(program)) << program;
    const fs::path file = testenv::home() / "Library" / "Preferences" / "com.example.app.plist";

    auto result = platform::runProcess({program.string(), "write", "com.example.app", "NSRecentDocumentsLimit", "0"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    auto value = platform::plistFromFile(file);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->find("NSRecentDocumentsLimit")->toString(), "0");

    // Deleting a key leaves the file in place and still readable, without that key.
    result = platform::runProcess({program.string(), "delete", "com.example.app", "NSRecentDocumentsLimit"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    value = platform::plistFromFile(file);
    ASSERT_TRUE(value);
    EXPECT_FALSE(value->contains("NSRecentDocumentsLimit"));

    // A second delete finds nothing to remove and answers status 1 with a message on standard
    // error.
    result = platform::runProcess({program.string(), "delete", "com.example.app", "NSRecentDocumentsLimit"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(result.standardError.empty());
    // A domain that climbs out with ../ is refused with status 1, and no file appears one level
    // above Preferences.
    result = platform::runProcess({program.string(), "write", "../escape", "k", "v"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(fs::exists(testenv::home() / "Library" / "escape.plist"));
}

}  // namespace
