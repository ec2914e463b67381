// XDG autostart entries: where they live, how a program's arguments are quoted
// in Exec, reading an entry's Exec back, and writing an entry whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "Autostart.h"
#include "LoginItems.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

TEST(Autostart, FolderFollowsAnAbsoluteConfigHomeOnly) {
    // An absolute XDG_CONFIG_HOME is used as given, with "autostart" appended.
    setenv("XDG_CONFIG_HOME", (testenv::scratch() / "config").c_str(), 1);
    EXPECT_EQ(platform::autostartDirectory(), testenv::scratch() / "config" / "autostart");
    // A relative value is ignored, and the folder falls back to .config under the home folder, the
    // same as when the variable is unset.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(platform::autostartDirectory(), testenv::home() / ".config" / "autostart");
    // The last check runs with the variable removed, showing that a bad value and no value give
    // the same folder.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::autostartDirectory(), testenv::home() / ".config" / "autostart");
}

TEST(Autostart, ExecQuotesEveryArgumentAndEscapesReservedCharacters) {
    // One argument list and the Exec text it should produce; an empty optional means
    // desktopExecValue refuses the list.
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> exec;
    };
    // Worked case: the argument /a"b is quoted as "/a\"b", then the value's escaping doubles that
    // backslash, giving "/a\\"b". A % is doubled because a single one starts a field code.
    // Newlines, tabs and an empty list have no Exec form.
    const Case cases[] = {
        {{"/opt/Ostrelle.app/Contents/MacOS/Calvesk"}, "\"/opt/Ostrelle.app/Contents/MacOS/Calvesk\""},
        {{"/My Apps/Calvesk", "-x"}, "\"/My Apps/Calvesk\" \"-x\""},
        // Inside quotes ", `, $ and \ take a backslash, and every backslash of
        // the quoted text is doubled once more by the value's own escaping.
        {{"/a\"b"}, "\"/a\\\\\"b\""},
        {{"/a$HOME`x`"}, "\"/a\\\\$HOME\\\\`x\\\\`\""},
        {{"/a\\b"}, "\"/a\\\\\\\\b\""},
        {{"/100%/run"}, "\"/100%%/run\""},
        {{"/line\nbreak"}, std::nullopt},
        {{"/tab\there"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // front() on an empty list is undefined, so the empty case is labelled "(none)" in the
        // failure message.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(platform::desktopExecValue(c.arguments), c.exec) << shown;
    }
}

TEST(Autostart, WritesAWholeEntryAndReadsItsExecBack) {
    // ASSERT rather than EXPECT, so the reads below never run against a file that was not written.
    ASSERT_TRUE(platform::writeAutostartEntry("calvesk.desktop", "Calvesk", {"/My Apps/Calvesk"}));
    const fs::path file = platform::autostartDirectory() / "calvesk.desktop";
    // The whole file is compared byte for byte, so key order and the trailing newline are part of
    // what is checked.
    EXPECT_EQ(testenv::readFile(file),
              "[Desktop Entry]\nType=Application\nName=Calvesk\nExec=\"/My Apps/Calvesk\"\n"
              "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
    // The value comes back as written, quotes included; it is not split into arguments.
    EXPECT_EQ(platform::autostartExecValue("calvesk.desktop"), "\"/My Apps/Calvesk\"");
    // A missing file gives no value rather than an empty string.
    EXPECT_EQ(platform::autostartExecValue("missing.desktop"), std::nullopt);

    // Only the main group's Exec counts; spaces around "=" are allowed.
    testenv::writeFile(platform::autostartDirectory() / "other.desktop",
                       "# comment\n[Desktop Action x]\nExec=/wrong\n[Desktop Entry]\nName=x\nExec = /right \n");
    // The Exec under [Desktop Action x] is skipped, and the spaces around "=" and at the end of
    // the value are trimmed.
    EXPECT_EQ(platform::autostartExecValue("other.desktop"), "/right");
    testenv::writeFile(platform::autostartDirectory() / "noexec.desktop", "[Desktop Entry]\nName=x\n");
    // A main group without an Exec key gives no value.
    EXPECT_EQ(platform::autostartExecValue("noexec.desktop"), std::nullopt);
}

TEST(Autostart, AnEntryThatReadsTheSameIsNotWrittenAgain) {
    ASSERT_TRUE(platform::writeAutostartEntry("calvesk.desktop", "Calvesk", {"/opt/calvesk"}));
    const fs::path file = platform::autostartDirectory() / "calvesk.desktop";
    // Zero-initialised so the inode comparison below never reads uninitialised fields.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    ASSERT_TRUE(platform::writeAutostartEntry("calvesk.desktop", "Calvesk", {"/opt/calvesk"}));
    struct stat same {};
    ASSERT_EQ(::stat(file.c_str(), &same), 0);
    // An unchanged inode number is taken as the second, identical write having left the file in
    // place.
    EXPECT_EQ(same.st_ino, before.st_ino) << "left in place";

    // Changed arguments, and a link in the entry's place, are written whole.
    ASSERT_TRUE(platform::writeAutostartEntry("calvesk.desktop", "Calvesk", {"/opt/other"}));
    // Different arguments do rewrite the entry, and the new Exec reads back.
    EXPECT_EQ(platform::autostartExecValue("calvesk.desktop"), "\"/opt/other\"");
    const fs::path target = testenv::scratch() / "elsewhere.desktop";
    // The link's target holds exactly the current contents, so only the link, not the text, can
    // cause the rewrite.
    testenv::writeFile(target, testenv::readFile(file));
    fs::remove(file);
    fs::create_symlink(target, file);
    ASSERT_TRUE(platform::writeAutostartEntry("calvesk.desktop", "Calvesk", {"/opt/other"}));
    // symlink_status inspects the path itself, so this checks that the link was replaced by a
    // regular file, not that it was written through.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
}

TEST(Autostart, RefusesNamesOutsideTheFolderAndUnwritableArguments) {
    // Names that would leave the autostart folder, "..", and an empty name are all refused.
    EXPECT_FALSE(platform::writeAutostartEntry("../escape.desktop", "x", {"/bin/true"}));
    EXPECT_FALSE(platform::writeAutostartEntry("..", "x", {"/bin/true"}));
    EXPECT_FALSE(platform::writeAutostartEntry("", "x", {"/bin/true"}));
    // A newline in the Name or in any argument cannot be written into a one-line key, so the whole
    // write is refused.
    EXPECT_FALSE(platform::writeAutostartEntry("a.desktop", "two\nlines", {"/bin/true"}));
    EXPECT_FALSE(platform::writeAutostartEntry("a.desktop", "x", {"/bin/\ntrue"}));
    // Refused writes create nothing, neither beside the folder nor inside it.
    EXPECT_FALSE(fs::exists(platform::autostartDirectory().parent_path() / "escape.desktop"));
    EXPECT_FALSE(fs::exists(platform::autostartDirectory() / "a.desktop"));
    // Reading applies the same name check and gives no value.
    EXPECT_EQ(platform::autostartExecValue("../escape.desktop"), std::nullopt);
}

}  // namespace

namespace {

TEST(Autostart, ExecValuesReadBackIntoTheirArguments) {
    // Every value written reads back as the arguments it was made from.
    const std::vector<std::vector<std::string>> written = {
        {"/opt/Ostrelle.app/Contents/MacOS/Ostrelle"},
        {"env", "OSTRELLE_LAUNCHED_AS_LOGIN_ITEM=1", "/My Apps/O.app/Contents/MacOS/O"},
        {"/a\"b", "/a$HOME`x`", "/a\\b", "/100%/run"},
    };
    for (const auto& arguments : written) {
        const std::optional<std::string> exec = platform::desktopExecValue(arguments);
        // Every list here is writable, so this ASSERT guards the dereference on the next line.
        ASSERT_TRUE(exec);
        // The quoting and escaping that desktopExecValue adds are undone by parseDesktopExecValue,
        // so each list comes back unchanged.
        EXPECT_EQ(platform::parseDesktopExecValue(*exec), arguments) << *exec;
    }
    // Other programs' plain forms: unquoted words, field codes dropped, and
    // a quote left open is no value.
    struct Case {
        std::string exec;
        // An empty optional means the text does not parse, which is different from an empty list
        // of arguments.
        std::optional<std::vector<std::string>> arguments;
    };
    // %U is a field code and is dropped. \s is the value-level escape for a space, so "tool\s--x"
    // splits into two words. Runs of spaces separate words without making empty ones. An empty
    // Exec gives an empty list.
    const Case cases[] = {
        {"/usr/bin/tool --flag %U", std::vector<std::string>{"/usr/bin/tool", "--flag"}},
        {"tool\\s--x", std::vector<std::string>{"tool", "--x"}},
        {"  /usr/bin/a   b  ", std::vector<std::string>{"/usr/bin/a", "b"}},
        {"\"/open quote", std::nullopt},
        {"", std::vector<std::string>{}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::parseDesktopExecValue(c.exec), c.arguments) << c.exec;
}

TEST(Autostart, ListsDesktopEntriesSortedAndRemovesOneWithoutFollowingLinks) {
    // Written in reverse order, so the listing below must sort by file name.
    ASSERT_TRUE(platform::writeAutostartEntry("b.desktop", "B", {"/opt/b"}));
    ASSERT_TRUE(platform::writeAutostartEntry("a.desktop", "A", {"/opt/a", "x"}));
    const fs::path folder = platform::autostartDirectory();
    // Files without the .desktop suffix are left out of the listing.
    testenv::writeFile(folder / "notes.txt", "not an entry");
    // An entry with no Exec is still listed, with empty arguments.
    testenv::writeFile(folder / "c.desktop", "[Desktop Entry]\nName=C\n");
    const fs::path target = testenv::scratch() / "target.desktop";
    testenv::writeFile(target, "[Desktop Entry]\nExec=/opt/t\n");
    fs::create_symlink(target, folder / "link.desktop");

    const std::vector<platform::AutostartEntry> entries = platform::autostartEntries();
    // a, b, c and link; notes.txt is the fifth file and is not counted.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].fileName, "a.desktop");
    EXPECT_EQ(entries[0].arguments, (std::vector<std::string>{"/opt/a", "x"}));
    EXPECT_EQ(entries[1].fileName, "b.desktop");
    EXPECT_EQ(entries[2].fileName, "c.desktop");
    EXPECT_TRUE(entries[2].arguments.empty());
    EXPECT_EQ(entries[3].fileName, "link.desktop");

    // Removing a link deletes the link itself; its target stays.
    EXPECT_TRUE(platform::removeAutostartEntry("link.desktop"));
    EXPECT_TRUE(fs::exists(target));
    // symlink_status is used because the link would also look absent to exists() if only its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link.desktop")));
    // Names reaching outside the folder are refused for removal too, as is a name with no file.
    EXPECT_FALSE(platform::removeAutostartEntry("../target.desktop"));
    EXPECT_FALSE(platform::removeAutostartEntry("missing.desktop"));
    EXPECT_TRUE(fs::exists(target));
}

}  // namespace

// The login items list and Ostrelle's own login item read an entry through one
// reader, so they never disagree on what an entry starts.
TEST(Autostart, LoginItemsAndExecLookupReadAnEntryAlike) {
    struct Case {
        const char* name;
        const char* text;
        // listed: whether LoginItems::snapshot includes the file at all.
        std::optional<std::string> exec;  // what both read, nothing when the entry has none
        bool listed;
    };
    // When Exec appears twice, the first value wins. CRLF line ends and the spaces around the
    // value are stripped. An Exec outside any group is not read, and the file is not listed.
    const Case cases[] = {
        {"plain.desktop", "[Desktop Entry]\nName=Plain\nExec=/bin/plain\n", "/bin/plain", true},
        {"twice.desktop", "[Desktop Entry]\nExec=/bin/first\nExec=/bin/second\n", "/bin/first", true},
        {"other-group.desktop", "[Desktop Action x]\nExec=/bin/action\n[Desktop Entry]\nName=G\n", std::nullopt, true},
        {"crlf.desktop", "[Desktop Entry]\r\nExec = /bin/crlf \r\n", "/bin/crlf", true},
        {"no-group.desktop", "Exec=/bin/loose\n", std::nullopt, false},
    };
    for (const Case& c : cases) testenv::writeFile(platform::autostartDirectory() / c.name, c.text);
    // Taken once, after every case file has been written.
    const std::vector<platform::LoginItem> items = platform::LoginItems::snapshot();
    for (const Case& c : cases) {
        EXPECT_EQ(platform::autostartExecValue(c.name), c.exec) << c.name;
        // Items are matched to cases by the file name of entryFile.
        const auto item = std::find_if(items.begin(), items.end(),
                                       [&](const platform::LoginItem& i) { return i.entryFile.filename() == c.name; });
        // ASSERT stops the case here if it was listed wrongly, so item is dereferenced only when
        // it was found.
        ASSERT_EQ(item != items.end(), c.listed) << c.name;
        if (item != items.end()) {
            // A login item stores an absent Exec as an empty string.
            EXPECT_EQ(item->exec, c.exec.value_or("")) << c.name;
        }
    }
}
