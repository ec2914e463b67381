// The main window set-up: runs once, shows the saved deletion option, keeps
// the login-item setting in step, counts dialogs through the hidden overlay,
// and makes the erase pattern buffers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

#include "Child.h"
#include "AppDelegate.h"
#include "Bundle.h"
#include "Authentication.h"
#include "Child.h"
#include "Clock.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "IPhotoOutlineView.h"
#include "MainWindow.h"
#include "Presets.h"
#include "SettingsWindow.h"
#include "TestEnvironment.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"
#include "ViewTransparent.h"
#include "WebLinks.h"
#include "pages/DescriptionsPage.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // Qt would otherwise quit the application when the last visible window closes, and tests
        // here show and drop windows while the application object must outlive them.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    // Points the workspace back at the real /proc, so later tests do not read this test's scratch
    // directory.
    void TearDown() override { platform::Workspace::setProcRoot("/proc"); }

    // Stores a General preset with these changes before the controller loads it.
    static void storeGeneral(const std::function<void(platform::PlistDict&)>& change) {
        ostrelle::Presets presets;
        presets.loadGeneralPrefs();
        change(presets.dictGeneral);
        // The change is written back before any controller exists, so an AppDelegate built after
        // this call loads it; a controller built first would not see it.
        presets.flushPresetData(presets.dictGeneral);
    }
};

// The first awakeFromNib builds the objects whose addresses are kept below; the second must
// neither rebuild them nor reset anything the user or program changed in between.
TEST_F(MainWindowTest, SecondAwakeFromNibChangesNothing) {
    AppDelegate controller;
    controller.awakeFromNib();
    MainWindow& w = *controller.window();
    const auto* tagStore = controller.tagStore();
    const auto* buffers = controller.deletion().patternBuffers().get();
    const auto* overlay = controller.popups().overlayCounter();
    const auto* warnings = controller.systemTools().warningsModel();

    // What the user and the program changed since.
    testenv::child<QLabel>(w, "textCleanAnim")->setText("Cleaning...");
    // Index 5 is set on the pop-up and in the preset separately, so a second set-up that reread
    // the stored preset or the control would show up in either check.
    testenv::child<QComboBox>(w.settingsPage(), "popUpButtonFileDeletionMethod")->setCurrentIndex(5);
    controller.presets().dictGeneral[ostrelle::kFileDeletionOption] = 5;
    controller.usageReport().noteFixTaken();
    controller.navigation().setSelectedPage(2);
    controller.extensionsManager().lists().kinds().push_back(ostrelle::ExtListItem{});

    // The call being tested: everything below must read as it did just before it.
    controller.awakeFromNib();
    EXPECT_EQ(testenv::child<QLabel>(w, "textCleanAnim")->text(), "Cleaning...");
    EXPECT_EQ(testenv::child<QComboBox>(w.settingsPage(), "popUpButtonFileDeletionMethod")->currentIndex(), 5);
    // A second fill that appended would make these 18 and 4 × 2 = 8; unchanged counts show the
    // pop-ups were filled once.
    EXPECT_EQ(testenv::child<QComboBox>(w.settingsPage(), "popUpButtonFileDeletionMethod")->count(), 9);
    EXPECT_EQ(testenv::child<QComboBox>(w.settingsPage(), "popUpButtonAutoMOnIdle")->count(), 4);
    EXPECT_EQ(controller.presets().dictGeneral[ostrelle::kFileDeletionOption].toInt(), 5);
    // A fresh report reads "0" (see WindowStateAfterSetUp), so "1" shows the noted fix survived.
    EXPECT_EQ(controller.usageReport().clickedFix(), "1");
    EXPECT_EQ(controller.navigation().selectedPage(), 2);
    EXPECT_EQ(controller.extensionsManager().lists().kinds().size(), 1u);
    // Same addresses, not just equal contents: a rebuilt store, buffer set, overlay or model would
    // leave the old pointers dangling in whoever holds them.
    EXPECT_EQ(controller.tagStore(), tagStore);
    EXPECT_EQ(controller.deletion().patternBuffers().get(), buffers);
    EXPECT_EQ(controller.popups().overlayCounter(), overlay);
    EXPECT_EQ(controller.systemTools().warningsModel(), warnings);
}

// One stored deletion option with the controls it must produce; the cases give the rule: -1 picks
// row 0 with the pop-up off, 0 to 8 pick row 1 with that method, anything else picks row 1 with
// method 0.
struct DeletionCase {
    const char* name;
    std::optional<int> option;  // none: key missing from the stored preset
    int matrixRow;              // -1: no row chosen
    bool popUpEnabled;
    int popUpIndex;
};

// gtest prints a parameter through PrintTo, so failures name the case rather than dumping the
// struct's bytes.
void PrintTo(const DeletionCase& c, std::ostream* os) { *os << c.name; }

class DeletionOptionTest : public MainWindowTest, public testing::WithParamInterface<DeletionCase> {};

TEST_P(DeletionOptionTest, SetsTheDeletionControls) {
    const DeletionCase& c = GetParam();
    // Stored before the AppDelegate is constructed, because the controller loads the preset when
    // it is built.
    storeGeneral([&](platform::PlistDict& general) {
        if (c.option)
            general[ostrelle::kFileDeletionOption] = *c.option;
        else
            general.erase(ostrelle::kFileDeletionOption);
    });
    AppDelegate controller;
    MainWindow& w = *controller.window();
    // As the window comes from its definition: no row chosen, pop-up enabled.
    ASSERT_EQ(testenv::child<ostrelle::RadioMatrix>(w.settingsPage(), "matrixFileDeletionOptions")->selectedRow(), -1);
    ASSERT_TRUE(testenv::child<QComboBox>(w.settingsPage(), "popUpButtonFileDeletionMethod")->isEnabled());
    controller.awakeFromNib();
    EXPECT_EQ(testenv::child<ostrelle::RadioMatrix>(w.settingsPage(), "matrixFileDeletionOptions")->selectedRow(),
              c.matrixRow);
    EXPECT_EQ(testenv::child<QComboBox>(w.settingsPage(), "popUpButtonFileDeletionMethod")->isEnabled(),
              c.popUpEnabled);
    EXPECT_EQ(testenv::child<QComboBox>(w.settingsPage(), "popUpButtonFileDeletionMethod")->currentIndex(),
              c.popUpIndex);
}

// For example NavyStandard stores 3, which selects row 1 and pop-up index 3, the N.A.V.S.O. entry
// checked in the next test.
const DeletionCase kDeletionCases[] = {
    {"PlainDeletion", -1, 0, false, 0},
    {"NavyStandard", 3, 1, true, 3},
    {"Guttmann", 8, 1, true, 8},
    // Outside -1..8 the stored value is unreadable and reads as a missing one.
    {"OtherNegativeReadsAsMissing", -2, 1, true, 0},
    {"AboveTheMethodsReadsAsMissing", 9, 1, true, 0},
    {"MissingReadsAsFirstMethod", std::nullopt, 1, true, 0},
};

// The case name becomes the test's suffix, as in
// Options/DeletionOptionTest.SetsTheDeletionControls/Guttmann.
INSTANTIATE_TEST_SUITE_P(Options, DeletionOptionTest, testing::ValuesIn(kDeletionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, MethodPopUpListsTheNineMethodsInNumberOrder) {
    AppDelegate controller;
    controller.awakeFromNib();
    QComboBox* methods =
        testenv::child<QComboBox>(controller.window()->settingsPage(), "popUpButtonFileDeletionMethod");
    ASSERT_EQ(methods->count(), 9);
    // Pop-up indices equal the stored method numbers, so index 3 and index 8 are the methods that
    // options 3 and 8 select above.
    EXPECT_EQ(methods->itemText(3), "N.A.V.S.O.- RLL (US Navy Standard)");
    EXPECT_EQ(methods->itemText(0), "Fast Zero Write (Wipes data with 0's(Zero))");
    EXPECT_EQ(methods->itemText(8), "Peter Guttman + (DoD 5220.22-M)");
    QComboBox* days = testenv::child<QComboBox>(controller.window()->settingsPage(), "popUpButtonAutoMOnIdle");
    ASSERT_EQ(days->count(), 4);
    EXPECT_EQ(days->itemText(0), "1 day");
    EXPECT_EQ(days->itemText(3), "15 days");
}

// Both login settings are stored as on, yet set-up turns them off in the saved and the working
// copy alike; the copies still match, so the settings page has no unsaved change to offer.
TEST_F(MainWindowTest, LoginItemSettingFollowsTheMissingLoginItemWithoutUnsavedChange) {
    storeGeneral([](platform::PlistDict& general) {
        general[ostrelle::kRunOnLogin] = true;
        general[ostrelle::kMinimizeOnLogin] = true;
    });
    AppDelegate controller;
    controller.awakeFromNib();
    const auto& presets = controller.presets();
    EXPECT_FALSE(presets.dictGeneral.at(ostrelle::kRunOnLogin).toBool());
    EXPECT_FALSE(presets.dictGeneral.at(ostrelle::kMinimizeOnLogin).toBool());
    EXPECT_FALSE(presets.dictGeneralTemp.at(ostrelle::kRunOnLogin).toBool());
    EXPECT_FALSE(presets.dictGeneralTemp.at(ostrelle::kMinimizeOnLogin).toBool());
    // Both dictionaries alone could read false by accident; this confirms they agree in full.
    EXPECT_TRUE(presets.matchedGeneralPrefs());
}

TEST_F(MainWindowTest, PatternBuffersHoldTheirBytesAndRandomDiffersPerRun) {
    std::vector<uint8_t> firstRandom;
    {
        AppDelegate first;
        first.awakeFromNib();
        const engine::PatternBuffers& b = *first.deletion().patternBuffers();
        // Each fixed buffer paired with the one byte value every byte of it must hold.
        const std::pair<const std::vector<uint8_t>*, uint8_t> fixed[] = {
            {&b.buff00, 0x00}, {&b.buff55, 0x55}, {&b.buff56, 0x56}, {&b.buffAA, 0xAA}, {&b.buffFF, 0xFF}};
        for (const auto& [buffer, byte] : fixed) {
            // Every buffer, the random one included, is 32768 bytes long.
            ASSERT_EQ(buffer->size(), 32768u);
            EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [v = byte](uint8_t x) { return x == v; }));
        }
        ASSERT_EQ(b.buffRND.size(), 32768u);
        // Random words reach the last bytes too.
        EXPECT_FALSE(std::all_of(b.buffRND.end() - 64, b.buffRND.end(), [](uint8_t x) { return x == 0; }));
        // Copied while first is still alive: b refers into it, and it is destroyed at the closing
        // brace.
        firstRandom = b.buffRND;
    }
    AppDelegate second;
    second.awakeFromNib();
    // Compares contents: two independent random fills of 32768 bytes are, in practice, never
    // equal, so equality would mean a fixed seed or a shared buffer.
    EXPECT_NE(second.deletion().patternBuffers()->buffRND, firstRandom);
}

TEST_F(MainWindowTest, HiddenOverlayCountsDialogsForTheSchedule) {
    // Shrinks waits on the program clock, so the launch steps paced on it finish quickly.
    platform::Clock::setTimeScale(1e-4);
    AppDelegate controller;
    controller.awakeFromNib();
    controller.applicationWillFinishLaunching();
    controller.applicationDidFinishLaunching();
    MainWindow& w = *controller.window();
    ASSERT_NE(controller.popups().overlayCounter(), nullptr);
    EXPECT_FALSE(controller.popups().overlayCounter()->isVisible());
    // Hidden and without a parent: the overlay is a window of its own that never draws over the
    // main window.
    EXPECT_EQ(controller.popups().overlayCounter()->parentWidget(), nullptr);
    // All three buttons report to the one overlay, so their dialogs are counted in one place.
    EXPECT_EQ(testenv::child<controls::HoverButton>(w, "buttonHoverMain")->viewTransparent(), controller.popups().overlayCounter());
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(w, "buttonUnderlineMain")->viewTransparent(), controller.popups().overlayCounter());
    EXPECT_EQ(testenv::child<controls::UnderlineButtonSpecs>(w, "buttonFullSpecs")->viewTransparent(), controller.popups().overlayCounter());

    ASSERT_FALSE(controller.schedule()->cleanRunning());
    {
        // Opening any dialog over the window is counted through the overlay, and the schedule
        // reads an open dialog as a clean under way.
        controls::ViewTransparent dialog(QRect(0, 0, 1012, 521), &w);
        EXPECT_TRUE(controller.schedule()->cleanRunning());
        // The removal notice, posted before the dialog is destroyed at the brace, is what lowers
        // the count; the check after the block sees it back at zero.
        dialog.postRemovedNotification();
    }
    EXPECT_FALSE(controller.schedule()->cleanRunning());
}

TEST_F(MainWindowTest, WindowStateAfterSetUp) {
    // Set before the controller is built; MissingDetailSentLeavesTheReportUnsent is the same
    // set-up without this tag.
    platform::Authentication().SetValueForTag(ostrelle::kTagDetailSent, "YES");
    AppDelegate controller;
    controller.awakeFromNib();
    MainWindow& w = *controller.window();
    EXPECT_EQ(w.windowTitle(), "Ostrelle");
    EXPECT_EQ(testenv::child<QLabel>(w, "textCleanAnim")->text(), "Preparing for clean...");
    EXPECT_FALSE(testenv::child<ostrelle::TitledButton>(w.mailPage(), "cleanMailButton")->isEnabled());
    EXPECT_TRUE(controller.usageReport().alreadyLoaded());
    EXPECT_FALSE(controller.usageReport().alwaysLoad());
    EXPECT_EQ(controller.usageReport().clickedContinue(), "0");
    EXPECT_EQ(controller.usageReport().clickedFix(), "0");
    EXPECT_EQ(controller.navigation().selectedPage(), -1);
    // The titles are compared exactly, leading spaces included.
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w, "buttonSystemScan")->text(), "                 System Scan");
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w, "buttonStartup")->text(), "                 Fast Startups");
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w, "buttonTool")->text(), "                 Tools");
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w, "buttonSetting")->text(), "                 Settings");
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w, "buttonHelp")->text(), "Help");
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w, "buttonBramwick")->text(), "       Click Here to Review");
    EXPECT_FALSE(testenv::child<controls::UnderlineButtonSpecs>(w, "buttonFullSpecs")->isEnabled());
    EXPECT_TRUE(testenv::child<controls::UnderlineButtonSpecs>(w, "buttonFullSpecs")->isHidden());
    EXPECT_EQ(testenv::child<controls::HoverButton>(w, "buttonHoverMain")->cornerRadius(), 40.0);
    EXPECT_EQ(testenv::child<ostrelle::RoundedImageView>(w, "imageUserPic")->cornerRadius(), 25.0);
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldScanResultHeader")->text(), "Scanning Completed");
    EXPECT_FALSE(testenv::child<QCheckBox>(w.extensionsPage(), "buttonCheckBoxExtSubList")->isEnabled());
    EXPECT_TRUE(testenv::child<QCheckBox>(w.extensionsPage(), "buttonCheckBoxExtMainList")->isEnabled());
    EXPECT_TRUE(testenv::child<QCheckBox>(w.iPhotoResultsPage(), "buttonCheckBoxIPhotoMainList")->isTristate());
    EXPECT_EQ(testenv::child<QComboBox>(w.iPhotoResultsPage(), "popUpButtonIPhotoMainList")->itemText(2),
              "Sort by Size");

    // The warnings hint starts 10 points after the measured title.
    const qreal width = controls::textWidth("Warnings/Info", controls::systemFont(18, true));
    // The tolerance of 1.0 absorbs the rounding of a fractional text width to whole-pixel widget
    // geometry.
    EXPECT_NEAR(testenv::child<QLabel>(w.fastStartupsPage(), "textFieldWarningInfoClickToFixStatic")->x(),
                testenv::child<QLabel>(w.fastStartupsPage(), "textFieldWarningInfoStatic")->x() + width + 10, 1.0);
    EXPECT_NEAR(testenv::child<QLabel>(w.fastStartupsPage(), "textFieldWarningInfoStatic")->width(), width + 10, 1.0);

    // The lists show their models, and the models know their lists.
    EXPECT_EQ(w.fastStartupsPage().warningsTable()->model(), controller.systemTools().warningsModel());
    EXPECT_EQ(controller.systemTools().warningsModel()->array(), &controller.systemTools().arrayWarnings);
    EXPECT_EQ(w.fastStartupsPage().startupItemsTable()->model(), controller.systemTools().startupItemsModel());
    EXPECT_EQ(controller.systemTools().startupItemsModel()->array(), &controller.systemTools().arrayStartupIssues);
    EXPECT_EQ(testenv::child<ostrelle::IPhotoOutlineView>(w.iPhotoResultsPage(), "outlineViewIPhoto")->resultsModel(),
              &controller.iPhotoPanel().model());
    EXPECT_EQ(controller.iPhotoPanel().model().array(), &controller.iPhotoPanel().arrayIPhotoMainList());
}

TEST_F(MainWindowTest, MissingDetailSentLeavesTheReportUnsent) {
    AppDelegate controller;
    controller.awakeFromNib();
    EXPECT_FALSE(controller.usageReport().alreadyLoaded());
}

TEST_F(MainWindowTest, StartUpSelectsTheSystemScanPage) {
    platform::Clock::setTimeScale(1e-4);
    AppDelegate controller;
    controller.awakeFromNib();
    // Starting on Tools means the check below can pass only if launch changed the page, not
    // because System Scan was already showing.
    controller.window()->pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::Tools);
    controller.applicationWillFinishLaunching();
    controller.applicationDidFinishLaunching();
    EXPECT_EQ(controller.navigation().selectedPage(), 0);
    EXPECT_EQ(controller.window()->pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    EXPECT_EQ(testenv::child<QLabel>(controller.window(), "textScanProcess")->text(), "0");
    EXPECT_FALSE(testenv::child<QLabel>(controller.window(), "textUserName")->text().isEmpty());
    // The tooltip repeats the name in full, so a name too long for the label can still be read.
    EXPECT_EQ(testenv::child<QLabel>(controller.window(), "textUserName")->toolTip(),
              testenv::child<QLabel>(controller.window(), "textUserName")->text());
}

// Each page, chosen by its name, shows the widget of the part that owns it;
// the three home pages share one.
TEST_F(MainWindowTest, EachPageSelectedByNameShowsItsOwnersWidget) {
    AppDelegate controller;
    controller.awakeFromNib();
    MainWindow& w = *controller.window();
    using ostrelle::Page;
    // The settings window's page must be the very widget the main window built, not a second one.
    QWidget* settings = &controller.settingsWindow().page();
    // The settings window drives the page the window built; nothing takes its place.
    EXPECT_EQ(settings, &w.settingsPage());
    const struct {
        Page page;
        QWidget* owner;
    } cases[] = {
        {Page::SystemScan, &w.homeScreens()},
        {Page::ScanResult, &w.homeScreens()},
        {Page::CleanResult, &w.homeScreens()},
        {Page::Tools, &w.toolsPage()},
        {Page::FastStartups, &w.fastStartupsPage()},
        {Page::Settings, settings},
        {Page::Extensions, &w.extensionsPage()},
        {Page::IPhotoLibrary, &w.iPhotoLibraryPage()},
        {Page::IPhotoResults, &w.iPhotoResultsPage()},
        {Page::Mail, &w.mailPage()},
        {Page::Descriptions, &controller.descriptionsPage()},
    };
    // Every page is in the table.
    ASSERT_EQ(std::size(cases), std::size(ostrelle::kAllPages));
    // The table holds each page once and in the order of kAllPages, so a page added later fails
    // here until it is listed.
    for (size_t i = 0; i < std::size(cases); ++i) ASSERT_EQ(cases[i].page, ostrelle::kAllPages[i]);
    // Backwards too, so that no page passes only because it was showing.
    for (bool backwards : {false, true}) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Going backwards over the 11 cases, i = 0 picks index 10, Descriptions, and i = 10
            // picks SystemScan.
            const auto& c = cases[backwards ? std::size(cases) - 1 - i : i];
            SCOPED_TRACE(ostrelle::nameOf(c.page));
            ASSERT_NE(c.owner, nullptr);
            w.pageTabView()->selectTabViewItemWithIdentifier(c.page);
            EXPECT_EQ(w.pageTabView()->selectedIdentifier(), c.page);
            // For the three home pages the same widget is expected, so switching among them must
            // leave it in place.
            EXPECT_EQ(w.pageTabView()->currentWidget(), c.owner);
            // Relative to the window, so this holds though the window itself is never shown.
            EXPECT_TRUE(c.owner->isVisibleTo(&w));
        }
    }
    // Nothing else lies in the page tab view: no page is built and then
    // emptied into another.
    for (QWidget* child : w.pageTabView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(child->metaObject()->className());
        // A direct child the tab view has no index for is a widget lying in it that is not one of
        // its pages.
        EXPECT_NE(w.pageTabView()->indexOf(child), -1);
    }
}

TEST_F(MainWindowTest, WarningsListHasItsFiveEntriesInOrder) {
    AppDelegate controller;
    controller.systemTools().populateWarnings();
    ASSERT_EQ(controller.systemTools().arrayWarnings.size(), 5u);
    const char* expected[] = {"Startup Issues", "Drive Utilization", "System Memory", "Extension Manager", "iPhoto"};
    for (size_t i = 0; i < 5; ++i) {
        const ostrelle::WarningEntry& entry = controller.systemTools().arrayWarnings[i];
        EXPECT_EQ(entry.description, expected[i]);
        EXPECT_EQ(entry.sizeNum, 0);
        // Only the drive and memory entries carry a total.
        EXPECT_EQ(entry.count.has_value(), i == 1 || i == 2) << i;
        if (entry.count) {
            EXPECT_EQ(*entry.count, 0u);
        }
    }
    // It appends: its caller fills only an empty list.
    controller.systemTools().populateWarnings();
    // Five entries more, the same five again.
    EXPECT_EQ(controller.systemTools().arrayWarnings.size(), 10u);
}

TEST_F(MainWindowTest, ImagesComeFromTheBundleAndMissingOnesAreEmpty) {
    {
        AppDelegate bare;
        // The test program lies in no bundle.
        EXPECT_TRUE(bare.bundleImage("App icon.png").isNull());
    }
    const fs::path bundle = testenv::productBundle();
    // The bundle exists only once the product is built; without its icon file the bundle checks
    // cannot run.
    if (!fs::exists(bundle / "Contents" / "Resources" / "App icon.png")) GTEST_SKIP() << "product not built";
    // Built with the product bundle's path, so images are looked up in its Contents/Resources.
    AppDelegate controller(AppDelegate::Start::Plain, bundle);
    EXPECT_FALSE(controller.bundleImage("App icon.png").isNull());
    EXPECT_FALSE(controller.bundleImage("One Click Green.png").isNull());
    EXPECT_FALSE(controller.bundleImage("user.png").isNull());
}

}  // namespace
