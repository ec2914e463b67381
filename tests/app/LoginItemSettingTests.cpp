// The login item: added as an autostart entry that starts the bundle marked
// as a login start, found and removed by path (the path itself or inside it,
// never a mere name prefix), launch agents' entries left alone, and the
// controller keeping the list in step with "Run On Login".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "AppDelegate.h"
#include "Child.h"
#include "Autostart.h"
#include "ExtensionsManager.h"
#include "SettingsWindow.h"
#include "SystemTools.h"
#include "LoginItemSetting.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Presets.h"
#include "TestEnvironment.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::LoginItems;

// Builds the smallest bundle the tests need under parent: an Info.plist that names the executable
// and the identifier, and a one-line shell stub at Contents/MacOS/<name>. For example,
// ("Applications", "Ostrelle", id) gives Applications/Ostrelle.app, whose program is
// Applications/Ostrelle.app/Contents/MacOS/Ostrelle. The login item's start path is built from
// this program path.
fs::path makeBundle(const fs::path& parent, const std::string& name, const std::string& identifier) {
    const fs::path bundle = parent / (name + ".app");
    testenv::writeFile(bundle / "Contents" / "Info.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleExecutable</key><string>" +
                           name + "</string><key>CFBundleIdentifier</key><string>" + identifier +
                           "</string></dict></plist>\n");
    // The stub's contents never matter to these tests. Only its path does, and the tools-page test
    // below sets its permissions itself.
    testenv::writeFile(bundle / "Contents" / "MacOS" / name, "#!/bin/sh\n");
    return bundle;
}

// Lists the file names of the autostart entries in the order platform::autostartEntries yields
// them. Comparisons against a fixed vector therefore depend on that order.
std::vector<std::string> entryNames() {
    std::vector<std::string> names;
    for (const auto& entry : platform::autostartEntries()) names.push_back(entry.fileName);
    return names;
}

// An item matches only if it equals the path or lies beneath it, one whole component down.
// "Ostrelle.app Beta" and "Ostrelle.appX" share the text prefix but not the component, so they
// fail. A trailing slash on the path still matches. An item that climbs out through ".." fails,
// and an empty path matches nothing.
TEST(LoginItems, PathMatchesItselfAndWhatLiesInsideOnly) {
    struct Case {
        const char* item;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"/Applications/Ostrelle.app", "/Applications/Ostrelle.app", true},
        {"/Applications/Ostrelle.app/Contents/MacOS/Ostrelle", "/Applications/Ostrelle.app", true},
        {"/Applications/Ostrelle.app/Contents/MacOS/Ostrelle", "/Applications/Ostrelle.app/", true},
        {"/Applications/Ostrelle.app Beta/Contents/MacOS/O", "/Applications/Ostrelle.app", false},
        {"/Applications/Ostrelle.appX/Contents/MacOS/O", "/Applications/Ostrelle.app", false},
        {"/Applications/Ostrelle", "/Applications/Ostrelle.app", false},
        {"/Applications/Ostrelle.app/../Other.app/Contents/MacOS/O", "/Applications/Ostrelle.app", false},
        {"/Applications/Ostrelle.app/Contents", "", false},
    };
    // The streamed pair names the failing case, since the loop gives no other label.
    for (const Case& c : cases)
        EXPECT_EQ(LoginItems::pathMatches(c.item, c.path), c.matches) << c.item << " vs " << c.path;
}

// For an env command, the leading NAME=VALUE words are skipped even when a value holds a slash
// (B=x/y), and the first word after them is the path. A bare name with no slash yields no path. So
// does env followed only by assignments, and so does an empty command.
TEST(LoginItems, ItemPathSkipsTheEnvironmentSettingsOfEnv) {
    EXPECT_EQ(LoginItems::itemPath({"env", "A=1", "B=x/y", "/opt/O.app/Contents/MacOS/O"}),
              fs::path("/opt/O.app/Contents/MacOS/O"));
    EXPECT_EQ(LoginItems::itemPath({"/opt/tool", "--x"}), fs::path("/opt/tool"));
    EXPECT_EQ(LoginItems::itemPath({"tool"}), std::nullopt);
    EXPECT_EQ(LoginItems::itemPath({"env", "A=1"}), std::nullopt);
    EXPECT_EQ(LoginItems::itemPath({}), std::nullopt);
}

TEST(LoginItems, EnableWritesAnEntryThatStartsTheBundleMarkedAsALoginStart) {
    const fs::path bundle = makeBundle(testenv::root() / "Applications", "Ostrelle", "com.ZelvaneSoftware.Ostrelle");
    EXPECT_FALSE(LoginItems::loginItemExists(bundle));
    LoginItems::enableLoginItem(bundle);
    // The entry's file name is the bundle identifier from Info.plist plus ".desktop", not the
    // bundle's name.
    const auto exec = platform::autostartExecValue("com.ZelvaneSoftware.Ostrelle.desktop");
    ASSERT_TRUE(exec);
    // The entry starts the bundle's own executable through env with
    // OSTRELLE_LAUNCHED_AS_LOGIN_ITEM=1, so the started program can tell a login start from a
    // plain one.
    EXPECT_EQ(platform::parseDesktopExecValue(*exec),
              (std::vector<std::string>{"env", "OSTRELLE_LAUNCHED_AS_LOGIN_ITEM=1",
                                        (bundle / "Contents" / "MacOS" / "Ostrelle").string()}));
    EXPECT_TRUE(LoginItems::loginItemExists(bundle));
    // A second insertion keeps one entry.
    LoginItems::enableLoginItem(bundle);
    EXPECT_EQ(entryNames(), std::vector<std::string>{"com.ZelvaneSoftware.Ostrelle.desktop"});
    // A folder that is no bundle adds nothing.
    LoginItems::enableLoginItem(testenv::root() / "Applications");
    EXPECT_EQ(entryNames().size(), 1u);
}

// The setup holds our item under two names, two entries whose paths merely begin with ours, and an
// entry inside our bundle that is paired with a launch-agents plist. Only the first two may go.
TEST(LoginItems, DisableRemovesEveryItemOfTheBundleAndNoOtherProgramsItem) {
    const fs::path apps = testenv::root() / "Applications";
    const fs::path bundle = makeBundle(apps, "Ostrelle", "com.ZelvaneSoftware.Ostrelle");
    LoginItems::enableLoginItem(bundle);
    // A second copy of our item, under another name.
    platform::writeAutostartEntry("copy.desktop", "Copy", {(bundle / "Contents" / "MacOS" / "Ostrelle").string()});
    // Programs whose paths merely start with ours.
    platform::writeAutostartEntry("sibling.desktop", "S", {(apps / "Ostrelle.app2/Contents/MacOS/S").string()});
    platform::writeAutostartEntry("plain.desktop", "P", {(apps / "Ostrelle").string()});
    // The scheduler agent's own start, inside our bundle: a launch agent.
    const fs::path agent = bundle / "Contents" / "MacOS" / "Calvesk.app" / "Contents" / "MacOS" / "Calvesk";
    // The entry's file name shares its base name with the plist written next. The expectations
    // below show that this pairing keeps disable and loginItemExists away from it, and that
    // removing the plist makes it count as ours again.
    platform::writeAutostartEntry("com.Corvanta.QLX.desktop", "Calvesk", {agent.string()});
    testenv::writeFile(platform::launchAgentsDirectory() / "com.Corvanta.QLX.plist", "<plist/>");

    EXPECT_TRUE(LoginItems::loginItemExists(bundle));
    LoginItems::disableLoginItem(bundle);
    EXPECT_FALSE(LoginItems::loginItemExists(bundle));
    // The identifier-named entry and copy.desktop are both gone. The agent's entry and the two
    // prefix lookalikes remain.
    EXPECT_EQ(entryNames(),
              (std::vector<std::string>{"com.Corvanta.QLX.desktop", "plain.desktop", "sibling.desktop"}));
    // Without its launch-agent file the agent's entry is a login item like any other.
    fs::remove(platform::launchAgentsDirectory() / "com.Corvanta.QLX.plist");
    EXPECT_TRUE(LoginItems::loginItemExists(bundle));
}

// Each test starts from an empty scratch folder as Workspace's proc root, and from a fresh bundle
// at the path the controller is given.
class LoginItemSettingTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // With this off, destroying a controller's windows between steps does not end the
        // application's event loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        bundle = makeBundle(testenv::root() / "Applications", "Ostrelle", "com.ZelvaneSoftware.Ostrelle");
    }
    // Writes both settings into the stored general preset before any controller is built, so
    // awakeFromNib reads them as the saved choice.
    static void storeRunOnLogin(bool on) {
        ostrelle::Presets presets;
        presets.loadGeneralPrefs();
        presets.dictGeneral[ostrelle::kRunOnLogin] = on;
        presets.dictGeneral[ostrelle::kMinimizeOnLogin] = on;
        presets.flushPresetData(presets.dictGeneral);
    }
    fs::path bundle;
};

TEST_F(LoginItemSettingTest, SetUpMakesTheListAgreeWithTheSettingAndShowsWhatIsThere) {
    storeRunOnLogin(true);
    {
        // The first controller is scoped so that it is gone before the stored setting is flipped.
        ostrelle::AppDelegate controller(ostrelle::AppDelegate::Start::Plain, bundle);
        controller.awakeFromNib();
        // The setting is stored on and no entry exists yet, so awakeFromNib writes one.
        EXPECT_TRUE(LoginItems::loginItemExists(bundle));
        EXPECT_TRUE(controller.presets().dictGeneral.at(ostrelle::kRunOnLogin).toBool());
        // The live dict and the temp dict agree, and matchedGeneralPrefs confirms it, so the
        // settings page shows no pending change.
        EXPECT_TRUE(controller.presets().dictGeneralTemp.at(ostrelle::kRunOnLogin).toBool());
        EXPECT_TRUE(controller.presets().matchedGeneralPrefs());
    }
    storeRunOnLogin(false);
    // This entry's path is the bundle path with a "2" appended, which is only a text prefix match.
    // It must survive the removal awakeFromNib makes when the setting is off.
    platform::writeAutostartEntry("sibling.desktop", "S", {(bundle.string() + "2/Contents/MacOS/S")});
    ostrelle::AppDelegate controller(ostrelle::AppDelegate::Start::Plain, bundle);
    controller.awakeFromNib();
    EXPECT_FALSE(LoginItems::loginItemExists(bundle));
    EXPECT_EQ(entryNames(), std::vector<std::string>{"sibling.desktop"});
    // Minimize On Login was stored off together with Run On Login, and reads off.
    EXPECT_FALSE(controller.presets().dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    EXPECT_TRUE(controller.presets().matchedGeneralPrefs());
}

// Ostrelle's own item, taken out on either system tools page, stays out: the
// setting reads off at once and the next start does not write it back.
TEST_F(LoginItemSettingTest, OurItemRemovedOnAToolsPageTurnsTheSettingOffForGood) {
    const fs::path program = bundle / "Contents" / "MacOS" / "Ostrelle";
    ::chmod(program.c_str(), 0755);
    const fs::path entry = platform::autostartDirectory() / "com.ZelvaneSoftware.Ostrelle.desktop";
    enum class Page { StartupItems, Extensions };
    // Both pages run in one test. Each round first stores the setting on again, so awakeFromNib
    // writes the entry afresh before that round removes it.
    for (Page page : {Page::StartupItems, Page::Extensions}) {
        SCOPED_TRACE(page == Page::StartupItems ? "startup items" : "extensions");
        storeRunOnLogin(true);
        {
            ostrelle::AppDelegate controller(ostrelle::AppDelegate::Start::Plain, bundle);
            controller.awakeFromNib();
            ASSERT_TRUE(fs::exists(entry));
            if (page == Page::StartupItems) {
                controller.systemTools().scanForWarningsThread();
                bool marked = false;
                for (ostrelle::StartupItem& item : controller.systemTools().arrayStartupIssues)
                    if (item.location == bundle.string()) item.mark = 1, marked = true;
                ASSERT_TRUE(marked);
                controller.systemTools().buttonStartupIssuesClicked();
                // The removal runs on the tools' worker; its result shows once it is done.
                ASSERT_TRUE(testenv::pumpUntil([&] {
                    return controller.window()->fastStartupsPage().startupResultView()
                               ->findChild<QLabel*>(QStringLiteral("textFieldCleanedStartupIssues"))
                               ->text() == "1";
                }));
            } else {
                // On the extensions page: scan, pick the "Login Items" kind, mark our add-on by
                // its bundle path, then clean.
                ostrelle::ExtensionsManager& manager = controller.extensionsManager();
                controller.extensionsManager().buttonMainExtManagerClicked();
                ASSERT_TRUE(testenv::pumpUntil([&] { return !manager.running(); }));
                const ostrelle::ExtList& kinds = manager.lists().kinds();
                const auto kind = std::find_if(kinds.begin(), kinds.end(), [](const ostrelle::ExtListItem& k) {
                    return k.description == "Login Items";
                });
                ASSERT_NE(kind, kinds.end());
                // subList is read only after selectKind, which chooses the kind whose add-ons it
                // holds.
                manager.lists().selectKind(std::size_t(kind - kinds.begin()));
                const ostrelle::ExtList& addOns = *manager.lists().subList();
                const auto ours = std::find_if(addOns.begin(), addOns.end(), [&](const ostrelle::ExtListItem& a) {
                    return a.path == bundle.string();
                });
                ASSERT_NE(ours, addOns.end());
                manager.lists().setAddOnMark(std::size_t(ours - addOns.begin()), true);
                manager.buttonExtCleanClicked();
                ASSERT_TRUE(testenv::pumpUntil([&] { return !manager.running(); }));
                // The clean says how many programs no longer start at login.
                EXPECT_EQ(controller.window()->fastStartupsPage().startupResultView()
                              ->findChild<QLabel*>(QStringLiteral("textFieldCleanedStartupIssues"))
                              ->text(),
                          "1");
            }
            // Whichever page removed it, the entry file is gone.
            EXPECT_FALSE(fs::exists(entry));
            controller.settingsWindow().buttonSettingsClicked();
            // Reopening the settings page shows the toggle already off, and the live and temp
            // dicts still agree.
            EXPECT_FALSE(testenv::child<QCheckBox>(controller.settingsWindow().page(), "buttonToggleLoginItem")->isChecked());
            EXPECT_TRUE(controller.presets().matchedGeneralPrefs());
        }
        // A fresh controller reads the stored preset. Run On Login now reads off there, so
        // awakeFromNib does not write the entry back.
        ostrelle::AppDelegate next(ostrelle::AppDelegate::Start::Plain, bundle);
        next.awakeFromNib();
        EXPECT_FALSE(fs::exists(entry));
        EXPECT_FALSE(next.presets().dictGeneral.at(ostrelle::kRunOnLogin).toBool());
    }
}

}  // namespace
