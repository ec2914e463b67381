// A Library that ~/Library no longer leads to since the program resolved it
// (and scanned it) is written to no more for the rest of the run, and neither
// is the Library ~/Library leads to now: no settings, no tag, no file of the
// program's own appears in either, and the one resolved stays as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>

#include "AppDelegate.h"
#include "Authentication.h"
#include "Child.h"
#include "Clean.h"
#include "Clock.h"
#include "DefaultsCommand.h"
#include "HoverButtonSettingsApply.h"
#include "KeyedArchive.h"
#include "MainWindow.h"
#include "Navigation.h"
#include "Paths.h"
#include "PlistValue.h"
#include "Presets.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "Schedule.h"
#include "SettingsWindow.h"
#include "SwappedLibrary.h"
#include "TestEnvironment.h"
#include "Workspace.h"
#include "TreeProbe.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::Presets;
using platform::PlistDict;
using platform::PlistValue;
using testenv::LibrarySwap;
using testenv::SwappedLibrary;
namespace key = engine::scanitem;

// A tag store of the other Library's own, as another program of the suite
// would have left it there.
void storeTagIn(const fs::path& library, const std::string& tag, const std::string& value) {
    const fs::path folder = library / "Application Support" / "Larkspan";
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder / "Tags.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    const std::string sql = "CREATE TABLE tags(tag TEXT PRIMARY KEY, value TEXT NOT NULL);"
                            "INSERT INTO tags VALUES('" + tag + "', '" + value + "');";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    fs::permissions(folder / "Tags.sqlite", fs::perms(0644));
}

fs::path presetIn(const fs::path& library, const std::string& name) {
    return library / "Application Support" / "Zelvane Software" / "Ostrelle" / (name + ".plist");
}

// Each writer of the program's own files in the Library: what it does while
// the Library is the one resolved, and what it does, and answers, after the
// swap.
struct Writer {
    const char* name;
    std::function<void(const SwappedLibrary&, Presets&)> before;
    std::function<void(const SwappedLibrary&, Presets&)> after;
};

const Writer kWriters[] = {
    {"the settings",
     [](const SwappedLibrary& library, Presets& presets) {
         presets.loadGeneralPrefs();
         // The other Library holds settings of its own, which are not ours.
         PlistDict theirs = presets.dictGeneral;
         theirs[ostrelle::kMinimizeOnLogin] = true;
         const fs::path file = presetIn(library.other, ostrelle::kPresetGeneral);
         fs::create_directories(file.parent_path());
         ASSERT_TRUE(platform::archiveToFile(PlistValue(theirs), file));
     },
     [](const SwappedLibrary&, Presets& presets) {
         presets.dictGeneral[ostrelle::kRunOnLogin] = false;
         presets.flushPresetData(PlistValue(presets.dictGeneral));
         // A preset never written yet: loading it would make its file.
         presets.loadAutoMPrefs();
         presets.flushPresetData(PlistValue(presets.dictAutoM));
         EXPECT_EQ(presets.dictAutoM[ostrelle::kPresetName], PlistValue(ostrelle::kPresetAutoMaintenance));
         // A reload keeps what this run holds, and takes nothing of the other's.
         presets.loadGeneralPrefs();
         EXPECT_FALSE(presets.dictGeneral[ostrelle::kRunOnLogin].toBool());
         EXPECT_FALSE(presets.dictGeneral[ostrelle::kMinimizeOnLogin].toBool());
     }},
    {"the tag store",
     [](const SwappedLibrary&, Presets&) {
         ASSERT_TRUE(platform::Authentication().SetValueForTag("lastScanDate", "ours"));
     },
     [](const SwappedLibrary&, Presets&) {
         platform::Authentication tags;
         EXPECT_FALSE(tags.SetValueForTag("lastScanDate", "after the swap"));
         EXPECT_EQ(tags.GetValueForTag("lastScanDate"), std::nullopt);
     }},
    {"the tag store, the other Library holding one",
     [](const SwappedLibrary& library, Presets&) {
         ASSERT_TRUE(platform::Authentication().SetValueForTag("lastScanDate", "ours"));
         storeTagIn(library.other, "lastScanDate", "theirs");
     },
     [](const SwappedLibrary&, Presets&) {
         platform::Authentication tags;
         EXPECT_EQ(tags.GetValueForTag("lastScanDate"), std::nullopt);
         EXPECT_FALSE(tags.SetValueForTag("a new tag", "1"));
     }},
    {"a file written whole",
     [](const SwappedLibrary&, Presets&) { fs::create_directories(platform::applicationSupportDirectory()); },
     [](const SwappedLibrary&, Presets&) {
         platform::PlistError error;
         EXPECT_FALSE(platform::writeFileAtomically(platform::applicationSupportDirectory() / "written", "x", &error));
         EXPECT_NE(error.message.find("is not the folder this run resolved"), std::string::npos) << error.message;
         // Outside the Library the program writes as before.
         EXPECT_TRUE(platform::writeFileAtomically(platform::homeDirectory() / "outside", "x"));
     }},
    {"the preferences command",
     [](const SwappedLibrary&, Presets&) { fs::create_directories(platform::preferencesDirectory()); },
     [](const SwappedLibrary&, Presets&) {
         const engine::DefaultsOutcome outcome =
             engine::runDefaultsCommand({"write", "com.example.app", "NSRecentDocumentsLimit", "0"});
         EXPECT_EQ(outcome.status, 1);
     }},
};

}  // namespace

TEST(LibraryMoved, NoWriterWritesInEitherLibraryAfterTheSwap) {
    for (const LibrarySwap shape : testenv::kLibrarySwaps) {
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(testenv::describe(shape)) + ": " + writer.name);
            const fs::path top = testenv::scratch() / (std::to_string(int(shape)) + writer.name);
            const fs::path home = top / "home";
            SwappedLibrary library(top, home, shape);
            setenv("HOME", home.c_str(), 1);
            const fs::path resolved = platform::userLibraryDirectory();
            Presets presets;
            writer.before(library, presets);
            const auto resolvedBefore = testenv::folderContents(resolved);
            const auto otherBefore = testenv::folderContents(library.other);

            library.swap();
            writer.after(library, presets);

            EXPECT_EQ(testenv::folderContents(library.kept), resolvedBefore);
            EXPECT_EQ(testenv::folderContents(library.other), otherBefore);
        }
    }
    setenv("HOME", testenv::home().c_str(), 1);
}

// The whole program: a scan, ~/Library's target replaced by a link to
// another Library, a clean (refused in the Library), then a settings change
// applied. Neither Library gets anything: not the settings, not a tag.
TEST(LibraryMoved, TheProgramLeavesBothLibrariesAloneAfterTheSwap) {
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    platform::Clock::setTimeScale(2e-3);

    SwappedLibrary library(testenv::scratch(), testenv::home(), LibrarySwap::TargetReplacedByLink);
    const fs::path resolved = platform::userLibraryDirectory();
    testenv::writeFile(resolved / "Logs" / "a.log", std::string(10, 'c'));

    auto controller = std::make_unique<ostrelle::AppDelegate>();
    controller->awakeFromNib();
    controller->setSchedule(std::make_unique<ostrelle::Schedule>());
    controller->schedule()->setStartsAnnouncer(false);
    controller->scanPart().scan(controller.get());
    ASSERT_TRUE(testenv::pumpUntil([&] { return !controller->runWorker().running(); }, 30));
    auto& tree = ostrelle::TreeProbe::nodes(controller->scanPart().tree());
    ASSERT_EQ(tree.size(), 5u);
    for (int root = 0; root < int(tree.size()); ++root)
        (*tree[std::size_t(root)].dict())[key::kMark] = PlistValue(root == engine::kJunkFilesRoot ? 1 : 0);
    ASSERT_TRUE(fs::exists(presetIn(resolved, ostrelle::kPresetAutoMaintenance)));
    const auto resolvedBefore = testenv::folderContents(resolved);
    const auto otherBefore = testenv::folderContents(library.other);

    library.swap();
    controller->cleanPart().clean(testenv::child<controls::HoverButton>(controller->window(), "buttonHoverMain"));
    ASSERT_TRUE(testenv::pumpUntil(
        [&] { return !controller->runWorker().running() && !controller->cleanPart().isRunning(); }, 30));
    controller->navigation().buttonSettingsClicked();
    ostrelle::SettingsWindow& settings = controller->settingsWindow();
    testenv::child<QAbstractButton>(settings.page(), "checkBoxNoteAutoMStartAndDone")->click();
    testenv::child<controls::HoverButtonSettingsApply>(settings.page(), "buttonSettingsApply")->click();
    EXPECT_TRUE(controller->presets().dictNotification[ostrelle::kAutoMStartedAndDone].toBool());
    platform::Authentication().SetValueForTag("lastScanDate", "after the swap");

    EXPECT_EQ(testenv::folderContents(library.kept), resolvedBefore);
    EXPECT_EQ(testenv::folderContents(library.other), otherBefore);
    EXPECT_FALSE(fs::exists(presetIn(library.other, ostrelle::kPresetAutoMaintenance)));
    EXPECT_FALSE(fs::exists(library.other / "Application Support" / "Larkspan" / "Tags.sqlite"));
    controller.reset();
    platform::Workspace::setProcRoot("/proc");
}
