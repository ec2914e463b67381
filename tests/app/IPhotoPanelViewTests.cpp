// The iPhoto cleaner wired to its pages by its view, with no controller: the
// pages' clicks reach the cleaner, what it tells reaches the pages and the
// Tools page's button, and its alerts and library chooser go through the
// window's scripted alerts layer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>

#include <filesystem>

#include "Alerts.h"
#include "Child.h"
#include "FakeDeletionFrontDoor.h"
#include "FakeOtherRuns.h"
#include "FakeWindowDialogs.h"
#include "IPhotoPanel.h"
#include "TestEnvironment.h"
#include "TitledButton.h"
#include "pages/IPhotoPanelView.h"
#include "pages/PageTabView.h"
#include "pages/ToolPages.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

struct ShownCleaner {
    MainPageTabView tabs;
    IPhotoLibraryPage* library = new IPhotoLibraryPage(tabs);
    IPhotoResultsPage* results = new IPhotoResultsPage(tabs);
    ToolsPage* tools = new ToolsPage(tabs);
    testenv::FakeOtherRuns otherRuns;
    testenv::FakeWindowDialogs dialogs;
    testenv::FakeDeletionFrontDoor deletion;
    IPhotoPanel panel;
    IPhotoPanelView view{{library, results, tools, &tabs, {}}};

    ShownCleaner() {
        connectView(panel, view);
        IPhotoPanelContext context;
        context.otherRuns = &otherRuns;
        context.dialogs = &dialogs;
        context.deletion = &deletion;
        context.prompts = &view;
        panel.setUp(std::move(context));
        tabs.resize(812, 440);
        tabs.show();
        QCoreApplication::processEvents();
    }
    QString libraryName() const { return testenv::child<QLabel>(*library, "textFieldSelectedLibraryName")->text(); }
};

// A clean asked for a library that is not there is refused by an alert the
// cleaner asks its view for; the view shows it through the alerts layer.
TEST(IPhotoPanelView, CleanerAlertsShowThroughTheWindowsAlerts) {
    ShownCleaner c;
    emit c.tools->iPhotoCleanupClicked();
    ASSERT_EQ(c.libraryName(), QStringLiteral("! Library not found. It may have been moved or renamed."));

    const auto before = platform::AlertResponder::shownTitles().size();
    platform::AlertResponder::scriptButton("! Cannot Proceed", platform::AlertFirstButtonReturn);
    c.panel.buttonCleanLibraryClicked();
    const auto shown = platform::AlertResponder::shownTitles();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back(), "! Cannot Proceed");
    EXPECT_EQ(c.dialogs.sheetsBegun, 0) << "no clean started";

    const platform::AlertSpec alert = IPhotoPanelView::alertSpec("! Cannot Proceed", "text");
    EXPECT_EQ(alert.title, "! Cannot Proceed");
    EXPECT_EQ(alert.informativeText, "text");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alert.style, platform::AlertSpec::Style::Warning);
}

// Change Library on the page opens the chooser for one folder in the
// Pictures folder; the folder picked is shown on the page.
TEST(IPhotoPanelView, ChangeLibraryChoosesOneFolderThroughTheAlertsLayer) {
    ShownCleaner c;
    const fs::path picked = testenv::home() / "Elsewhere" / "Other Library";
    fs::create_directories(picked);
    platform::AlertResponder::script("Locate iPhoto Library to scan", {platform::AlertFirstButtonReturn, {picked}});
    testenv::child<TitledButton>(*c.library, "buttonChangeLibrary")->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return c.libraryName() == QStringLiteral("Other Library"); }));
    ASSERT_TRUE(testenv::pumpUntil([&] { return !c.panel.threadsRunning(); }));
    EXPECT_EQ(c.panel.libraryLocation(), picked.parent_path().string() + "/");

    const platform::OpenPanelSpec panel =
        IPhotoPanelView::openPanelSpec({"Locate iPhoto Library to scan", "Open", testenv::home() / "Pictures"});
    EXPECT_EQ(panel.title, "Locate iPhoto Library to scan");
    EXPECT_EQ(panel.prompt, "Open");
    EXPECT_EQ(panel.directory, testenv::home() / "Pictures");
    EXPECT_TRUE(panel.chooseDirectories);
    EXPECT_FALSE(panel.chooseFiles);
    EXPECT_FALSE(panel.allowsMultipleSelection);
}

// The Tools page's iPhoto button opens the cleaner, and the cleaner's
// subtitle shows under that button.
TEST(IPhotoPanelView, ToolsPageButtonOpensTheCleanerAndShowsItsSubtitle) {
    ShownCleaner c;
    QSignalSpy tabs(&c.panel, &IPhotoPanel::tabSelected);
    emit c.tools->iPhotoCleanupClicked();
    ASSERT_FALSE(tabs.isEmpty());
    EXPECT_EQ(tabs.first().at(0).value<std::string>(), IPhotoPanel::kLibraryTab);
    emit c.panel.subtitleChanged(std::string("3 photos"));
    auto* button = testenv::child<TitledButton>(*c.tools, "buttonMainIPhoto");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->attributedTitle().text, QStringLiteral("iPhoto Cleanup\n3 photos"));
}

}  // namespace
