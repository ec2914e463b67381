// XDG autostart entries: where they live, how a program's arguments are quoted
// in Exec, reading an entry's Exec back, and writing an entry whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Autostart.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

TEST(Autostart, FolderFollowsAnAbsoluteConfigHomeOnly) {
    setenv("XDG_CONFIG_HOME", (testenv::scratch() / "config").c_str(), 1);
    EXPECT_EQ(platform::autostartDirectory(), testenv::scratch() / "config" / "autostart");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(platform::autostartDirectory(), testenv::home() / ".config" / "autostart");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::autostartDirectory(), testenv::home() / ".config" / "autostart");
}

TEST(Autostart, ExecQuotesEveryArgumentAndEscapesReservedCharacters) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> exec;
    };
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
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(platform::desktopExecValue(c.arguments), c.exec) << shown;
    }
}

TEST(Autostart, WritesAWholeEntryAndReadsItsExecBack) {
    ASSERT_TRUE(platform::writeAutostartEntry("calvesk.desktop", "Calvesk", {"/My Apps/Calvesk"}));
    const fs::path file = platform::autostartDirectory() / "calvesk.desktop";
    EXPECT_EQ(testenv::readFile(file),
              "[Desktop Entry]\nType=Application\nName=Calvesk\nExec=\"/My Apps/Calvesk\"\n"
              "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(platform::autostartExecValue("calvesk.desktop"), "\"/My Apps/Calvesk\"");
    EXPECT_EQ(platform::autostartExecValue("missing.desktop"), std::nullopt);

    // Only the main group's Exec counts; spaces around "=" are allowed.
    testenv::writeFile(platform::autostartDirectory() / "other.desktop",
                       "# comment\n[Desktop Action x]\nExec=/wrong\n[Desktop Entry]\nName=x\nExec = /right \n");
    EXPECT_EQ(platform::autostartExecValue("other.desktop"), "/right");
    testenv::writeFile(platform::autostartDirectory() / "noexec.desktop", "[Desktop Entry]\nName=x\n");
    EXPECT_EQ(platform::autostartExecValue("noexec.desktop"), std::nullopt);
}

TEST(Autostart, RefusesNamesOutsideTheFolderAndUnwritableArguments) {
    EXPECT_FALSE(platform::writeAutostartEntry("../escape.desktop", "x", {"/bin/true"}));
    EXPECT_FALSE(platform::writeAutostartEntry("..", "x", {"/bin/true"}));
    EXPECT_FALSE(platform::writeAutostartEntry("", "x", {"/bin/true"}));
    EXPECT_FALSE(platform::writeAutostartEntry("a.desktop", "two\nlines", {"/bin/true"}));
    EXPECT_FALSE(platform::writeAutostartEntry("a.desktop", "x", {"/bin/\ntrue"}));
    EXPECT_FALSE(fs::exists(platform::autostartDirectory().parent_path() / "escape.desktop"));
    EXPECT_FALSE(fs::exists(platform::autostartDirectory() / "a.desktop"));
    EXPECT_EQ(platform::autostartExecValue("../escape.desktop"), std::nullopt);
}

}  // namespace
