/*
 * Tests login items: how an Exec line splits into words, how an item resolves to a program found
 * directly or on PATH, or to its enclosing .app folder, which files in the autostart folder a
 * snapshot lists and in what order, and that removing an item deletes only its entry file. Entries
 * are written into LoginItems::autostartFolder() and programs into the scratch folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "LoginItems.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::LoginItem;
using platform::LoginItems;

namespace {

// Writes a minimal executable script, so resolution finds an existing executable file at this
// path.
fs::path makeProgram(const fs::path& path) {
    testenv::writeFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// Places the file directly in the autostart folder that snapshot reads.
fs::path writeEntry(const std::string& file, const std::string& body) {
    const fs::path path = LoginItems::autostartFolder() / file;
    testenv::writeFile(path, body);
    return path;
}

}  // namespace

// The cases show that %U is dropped, %% becomes a single %, escaped quotes inside quotes stay as
// literal quotes, runs of spaces collapse, and an empty line gives no words.
TEST(LoginItems, ExecLinesSplitByTheQuotingRules) {
    struct Case {
        const char* exec;
        std::vector<std::string> words;
    } cases[] = {
        {"/opt/app --flag", {"/opt/app", "--flag"}},
        {"\"/opt/My App/run\" %U", {"/opt/My App/run"}},
        {"run \"a \\\"quoted\\\" word\" 100%%", {"run", "a \"quoted\" word", "100%"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(LoginItems::execWords(c.exec), c.words) << c.exec;
}

TEST(LoginItems, ItemsResolveToTheirProgramOrBundle) {
    const fs::path plain = makeProgram(testenv::scratch() / "bin" / "helper");
    const fs::path bundled = makeProgram(testenv::scratch() / "Apps" / "Tally.app" / "Contents" / "MacOS" / "Tally");
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH is narrowed to scratch/bin, so a bare "helper" can only resolve to the plain program;
    // it is put back after the loop.
    setenv("PATH", (testenv::scratch() / "bin").c_str(), 1);
    std::string quoted(1, '"');
    quoted.append(bundled.string()).push_back('"');
    struct Case {
        std::string exec;
        std::optional<fs::path> resolved;
    } cases[] = {
        {plain.string() + " --quiet", plain},
        {quoted, testenv::scratch() / "Apps" / "Tally.app"},
        {"env OSTRELLE_LAUNCHED_AS_LOGIN_ITEM=1 " + bundled.string(), testenv::scratch() / "Apps" / "Tally.app"},
        {"helper", plain},
        {"missing-program", std::nullopt},
        {(testenv::scratch() / "gone").string(), std::nullopt},
        {"relative/path", std::nullopt},
        {"env A=1", std::nullopt},
    };
    for (const Case& c : cases) {
        LoginItem item;
        item.exec = c.exec;
        EXPECT_EQ(LoginItems::resolve(item), c.resolved) << c.exec;
    }
    setenv("PATH", savedPath.c_str(), 1);
}

TEST(LoginItems, SnapshotListsVisibleEntriesInNameOrder) {
    // Only a.desktop and b.desktop should be listed: c is Hidden=true, notes.txt lacks the
    // .desktop suffix, and d has no [Desktop Entry] group.
    writeEntry("b.desktop", "[Desktop Entry]\nName=Bravo\nExec=/b\nIcon=/i.png\n");
    // The Name under [Desktop Action x] must not replace Alpha, so only keys of the [Desktop
    // Entry] group count.
    writeEntry("a.desktop", "# comment\n[Desktop Entry]\nName=Alpha\nExec=/a\n[Desktop Action x]\nName=Other\n");
    writeEntry("c.desktop", "[Desktop Entry]\nName=Hidden one\nExec=/c\nHidden=true\n");
    writeEntry("notes.txt", "[Desktop Entry]\nName=Not an entry\n");
    writeEntry("d.desktop", "no group at all\n");
    const std::vector<LoginItem> items = LoginItems::snapshot();
    ASSERT_EQ(items.size(), 2u);
    // Alpha comes first though written after Bravo, so the order follows file names, not creation
    // order.
    EXPECT_EQ(items[0].displayName, "Alpha");
    EXPECT_EQ(items[0].exec, "/a");
    EXPECT_EQ(items[1].displayName, "Bravo");
    EXPECT_EQ(items[1].icon, "/i.png");
}

TEST(LoginItems, RemovingTakesOnlyTheEntryFile) {
    const fs::path target = makeProgram(testenv::scratch() / "bin" / "keepme");
    // An entry that is itself a link: the link goes, what it leads to stays.
    const fs::path real = testenv::scratch() / "elsewhere.desktop";
    testenv::writeFile(real, "[Desktop Entry]\nExec=" + target.string() + "\n");
    fs::create_directories(LoginItems::autostartFolder());
    fs::create_symlink(real, LoginItems::autostartFolder() / "linked.desktop");
    const fs::path plain = writeEntry("plain.desktop", "[Desktop Entry]\nExec=" + target.string() + "\n");

    // Removes both the plain entry and the symlinked one.
    for (const LoginItem& item : LoginItems::snapshot()) EXPECT_TRUE(LoginItems::remove(item));
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_FALSE(fs::is_symlink(LoginItems::autostartFolder() / "linked.desktop"));
    EXPECT_TRUE(fs::exists(real));
    EXPECT_TRUE(fs::exists(target));

    // Gone already, or not an entry of the folder: nothing is removed.
    LoginItem outside;
    outside.entryFile = real;
    // An entry file outside the autostart folder is refused and left in place.
    EXPECT_FALSE(LoginItems::remove(outside));
    EXPECT_TRUE(fs::exists(real));
    LoginItem gone;
    gone.entryFile = plain;
    // An entry already removed reports false.
    EXPECT_FALSE(LoginItems::remove(gone));
}
