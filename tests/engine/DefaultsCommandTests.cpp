// The bundle's preferences command: the argument forms the application-junk
// clean runs, over preference files in the test's own home.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DefaultsCommand.h"
#include "PlistValue.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using engine::runDefaultsCommand;
using platform::PlistDict;
using platform::PlistValue;

// Preference files are looked for under the test environment's home, where the command is expected
// to write them.
fs::path preferencesFolder() { return testenv::home() / "Library" / "Preferences"; }

// A missing or unreadable domain reads as a default PlistValue, so a comparison fails rather than
// dereferencing an empty optional.
PlistValue readDomain(const std::string& domain) {
    const auto value = platform::plistFromFile(preferencesFolder() / (domain + ".plist"));
    return value ? *value : PlistValue();
}

// Lists every entry, folders included, by its path relative to folder. Links are listed
// themselves, not followed, so a refused command that created, removed or replaced anything shows
// up as a difference.
std::set<std::string> everyFileUnder(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files.insert(fs::relative(e.path(), folder).string());
    return files;
}

// Values given on the command line are stored as strings, "0" included. -dict-add merges its key
// and value pairs into the nested dictionary across calls, and one call may carry several pairs.
TEST(DefaultsCommand, WriteMakesABinaryDomainAndDictAddAddsToIt) {
    EXPECT_EQ(runDefaultsCommand({"write", "com.example.app", "NSRecentDocumentsLimit", "0"}).status, 0);
    const std::string bytes = testenv::readFile(preferencesFolder() / "com.example.app.plist");
    // rfind from position 0 tests that the file begins with the binary plist header.
    EXPECT_EQ(bytes.rfind("bplist00", 0), 0u);
    EXPECT_EQ(readDomain("com.example.app"), PlistValue(PlistDict{{"NSRecentDocumentsLimit", PlistValue("0")}}));

    const std::string list = "com.example.app.LSSharedFileList";
    EXPECT_EQ(runDefaultsCommand({"write", list, "RecentDocuments", "-dict-add", "MaxAmount", "0"}).status, 0);
    EXPECT_EQ(runDefaultsCommand({"write", list, "RecentDocuments", "-dict-add", "Other", "1", "Third", "x"}).status, 0);
    EXPECT_EQ(readDomain(list),
              PlistValue(PlistDict{{"RecentDocuments", PlistValue(PlistDict{{"MaxAmount", PlistValue("0")},
                                                                            {"Other", PlistValue("1")},
                                                                            {"Third", PlistValue("x")}})}}));
}

// Runs once over an XML file and once over a binary one, both times under the same file name.
TEST(DefaultsCommand, DeleteRemovesOneKeyAndKeepsTheFileFormat) {
    const PlistDict original{{"RecentDocuments", PlistValue(PlistDict{{"Controller", PlistValue("Items")}})},
                             {"Keep", PlistValue(std::int64_t(7))}};
    for (const auto format : {platform::PlistFormat::Xml, platform::PlistFormat::Binary}) {
        const fs::path file = preferencesFolder() / "com.example.list.plist";
        // The test home may have no Preferences folder yet, and the file is written into it
        // directly.
        fs::create_directories(preferencesFolder());
        ASSERT_TRUE(platform::plistToFile(PlistValue(original), file, format));
        const auto outcome = runDefaultsCommand({"delete", "com.example.list", "RecentDocuments"});
        EXPECT_EQ(outcome.status, 0) << outcome.error;
        EXPECT_EQ(readDomain("com.example.list"), PlistValue(PlistDict{{"Keep", PlistValue(std::int64_t(7))}}));
        // The file stays binary exactly when it was written binary.
        EXPECT_EQ(testenv::readFile(file).rfind("bplist00", 0) == 0, format == platform::PlistFormat::Binary);

        // A key or domain that is not there: refused, nothing written.
        const std::string before = testenv::readFile(file);
        // A status of 1, with the file's bytes compared whole, shows that the refused delete
        // rewrote nothing.
        EXPECT_EQ(runDefaultsCommand({"delete", "com.example.list", "RecentDocuments"}).status, 1);
        EXPECT_EQ(testenv::readFile(file), before);
    }
    EXPECT_EQ(runDefaultsCommand({"delete", "com.example.none", "RecentDocuments"}).status, 1);
    // Deleting from a domain with no file creates none.
    EXPECT_FALSE(fs::exists(preferencesFolder() / "com.example.none.plist"));
}

// The home is first given a document outside Preferences, a file that is not a plist, a link from
// Preferences to that document, and an XML plist whose root is a string. Each refused form must
// then fail with a message, and the whole home must stay as it was.
TEST(DefaultsCommand, RefusesUnsafeDomainsLinksJunkAndOtherForms) {
    fs::create_directories(preferencesFolder());
    testenv::writeFile(testenv::home() / "Documents" / "thesis.plist", "precious");
    testenv::writeFile(preferencesFolder() / "com.example.junk.plist", "not a plist");
    fs::create_symlink(testenv::home() / "Documents" / "thesis.plist", preferencesFolder() / "com.example.link.plist");
    testenv::writeFile(preferencesFolder() / "com.example.text.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>");
    const std::set<std::string> before = everyFileUnder(testenv::home());
    // The refused forms are: domains that climb out of or into folders, start with a dash or are
    // empty; a linked, unparsable or non-dictionary file; -dict-add with an odd number of words;
    // write without a value and delete without a key; an unknown verb; and no arguments at all.
    const std::vector<std::vector<std::string>> refused = {
        {"write", "../../Documents/thesis", "k", "v"},
        {"write", "a/b", "k", "v"},
        {"write", "-x", "k", "v"},
        {"delete", "..", "k"},
        {"write", "", "k", "v"},
        {"write", "com.example.link", "k", "v"},
        {"delete", "com.example.link", "k"},
        {"write", "com.example.junk", "k", "v"},
        {"write", "com.example.text", "k", "-dict-add", "a", "b"},
        {"write", "com.example.ok", "k", "-dict-add", "odd"},
        {"write", "com.example.ok", "k"},
        {"delete", "com.example.ok"},
        {"read", "com.example.ok", "k"},
        {},
    };
    for (const auto& args : refused) {
        const auto outcome = runDefaultsCommand(args);
        // An empty argument list gets an empty label, since it has no words to show.
        EXPECT_EQ(outcome.status, 1) << (args.empty() ? "" : args[0] + " " + args[1]);
        EXPECT_FALSE(outcome.error.empty());
    }
    EXPECT_EQ(everyFileUnder(testenv::home()), before);
    EXPECT_EQ(testenv::readFile(testenv::home() / "Documents" / "thesis.plist"), "precious");
    EXPECT_EQ(testenv::readFile(preferencesFolder() / "com.example.junk.plist"), "not a plist");
    // The link itself must survive, not be replaced by a written file.
    EXPECT_TRUE(fs::is_symlink(preferencesFolder() / "com.example.link.plist"));
}

}  // namespace
