// The iPhoto cleaner alone, with no page: the default library, the scan and
// clean threads end to end, marks, the summary, sorting, the library chooser,
// and the checks made before a scan or clean starts; what the pages would
// show is read from what the cleaner tells.
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "Alerts.h"
#include "FakeDeletionFrontDoor.h"
#include "FakeOtherRuns.h"
#include "FakeProcesses.h"
#include "FakeWindowDialogs.h"
#include "IPhotoFixture.h"
#include "IPhotoPanel.h"
#include "SizeText.h"
#include "ToolsTestSupport.h"

namespace {

using namespace ostrelle;
using iphototest::Library;
namespace fs = std::filesystem;

// What the panel last told of a signal with one argument, or `none`.
template <typename T>
T lastTold(const QSignalSpy& spy, T none) {
    return spy.isEmpty() ? none : spy.last().at(0).value<T>();
}

// The window's prompts: the alerts go to the scripted responder, the chooser
// answers `chosen`.
struct PanelWindow : IPhotoPrompts {
    testenv::FakeOtherRuns otherRuns;
    testenv::FakeWindowDialogs dialogs;
    testenv::FakeDeletionFrontDoor deletion;
    // What the pages would show, as last told.
    IPhotoLibraryState library;
    IPhotoResultsState results;
    // The chooser's requests and its answer (nothing: it stays open).
    std::vector<IPhotoLibraryChooser> choosersShown;
    std::optional<std::vector<fs::path>> chosen;
    // The alerts' titles, as the window was asked to show them.
    std::vector<std::string> alertsShown;
    IPhotoPanel panel;
    QSignalSpy tabs{&panel, &IPhotoPanel::tabSelected};
    QSignalSpy totalsTexts{&panel, &IPhotoPanel::resultTextChanged};
    QSignalSpy resultClears{&panel, &IPhotoPanel::resultCleared};
    QSignalSpy subtitles{&panel, &IPhotoPanel::subtitleChanged};

    PanelWindow() {
        QObject::connect(&panel, &IPhotoPanel::libraryStateChanged,
                         [this](const IPhotoLibraryState& state) { library = state; });
        QObject::connect(&panel, &IPhotoPanel::resultsStateChanged,
                         [this](const IPhotoResultsState& state) { results = state; });
        IPhotoPanelContext context;
        context.otherRuns = &otherRuns;
        context.dialogs = &dialogs;
        context.deletion = &deletion;
        context.prompts = this;
        panel.setUp(std::move(context));
    }
    void showAlert(const std::string& title, const std::string& informativeText) override {
        alertsShown.push_back(title);
        platform::Alerts::runModal({title, informativeText, {"OK"}});
    }
    void chooseLibrary(const IPhotoLibraryChooser& chooser, std::function<void(std::vector<fs::path>)> done) override {
        choosersShown.push_back(chooser);
        if (chosen) done(*chosen);
    }
    bool finished() {
        return testenv::pumpUntil([&] { return !panel.threadsRunning() && progressShown() == 0; }, 20);
    }
    // The select-all box clicked: it moves on as a three-state box does
    // (off, mixed, on) and tells where it went.
    void clickSelectAll() {
        const CheckState next = results.selectAll == CheckState::Off   ? CheckState::Mixed
                                : results.selectAll == CheckState::Mixed ? CheckState::On
                                                                         : CheckState::Off;
        panel.iPhotoMainListCheckBoxButtonClicked(next);
    }
    // The buttons, which a click reaches only while they are enabled.
    void clickDetailedResults() {
        if (library.detailedResultsEnabled) panel.buttonDetailedResultsClicked();
    }
    void clickClean() {
        if (results.cleanEnabled) panel.buttonCleanLibraryClicked();
    }
    // Begun less ended.
    int progressShown() const { return dialogs.sheetsBegun - dialogs.sheetsEnded; }
    std::string tab() const { return lastTold<std::string>(tabs, ""); }
    std::string totals() const { return lastTold<std::string>(totalsTexts, ""); }
    std::optional<std::string> subtitle() const {
        return lastTold<std::optional<std::string>>(subtitles, std::string("unset"));
    }
    QString status() const { return library.statusShort; }
    QString summary() const { return results.selectedText; }
};

Library sampleLibrary() {
    Library library;
    library.add({.key = 1, .adjustments = {6000000}});
    library.add({.key = 2, .adjustments = {6000000}});
    library.add({.key = 3, .adjustments = {4000500}, .width = 80, .height = 60});
    library.add({.key = 4, .rotation = 90});
    library.writeAlbumData();
    return library;
}

TEST(IPhotoPanel, OpensScansMarksAndCleans) {
    const Library library = sampleLibrary();
    PanelWindow w;
    w.panel.buttonMainIPhotoClicked();
    EXPECT_EQ(w.tab(), "7");
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.library.name, "iPhoto Library");
    EXPECT_EQ(w.library.location.toStdString(), (testenv::home() / "Pictures").string() + "/");
    EXPECT_EQ(w.status(), "Scan Complete");
    EXPECT_TRUE(w.library.detailedResultsEnabled);
    ASSERT_EQ(w.panel.arrayIPhotoMainList().size(), 3u);
    EXPECT_TRUE(w.panel.arrayIPhotoMainList().back()->isLastCategoryRoot);
    EXPECT_TRUE(w.subtitle() && w.subtitle()->front() == '(');
    EXPECT_EQ(w.summary(), "Selected: 0 item, 0.00 KB");
    EXPECT_FALSE(w.results.cleanEnabled);

    // The header: off -> (mixed ->) on marks everything.
    w.clickSelectAll();
    EXPECT_EQ(w.results.selectAll, CheckState::On);
    EXPECT_TRUE(w.summary().startsWith("Selected: 4 items, "));
    EXPECT_TRUE(w.results.cleanEnabled);
    w.clickSelectAll();
    EXPECT_EQ(w.results.selectAll, CheckState::Off);
    EXPECT_FALSE(w.results.cleanEnabled);

    // Sorting: name A to Z, then Z to A; size largest first; back to default.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& root : w.panel.arrayIPhotoMainList()) out.push_back(root->name);
        return out;
    };
    const std::vector<std::string> defaultOrder = names();
    EXPECT_EQ(defaultOrder, (std::vector<std::string>{"Cropped", "Enhanced", "Rotated"}));
    const auto bySize = [&](bool largestFirst) {
        std::vector<std::pair<std::uint64_t, std::string>> sizes;
        for (const auto& root : w.panel.arrayIPhotoMainList()) sizes.emplace_back(root->size, root->name);
        std::stable_sort(sizes.begin(), sizes.end(),
                         [&](const auto& a, const auto& b) { return largestFirst ? a.first > b.first : a.first < b.first; });
        std::vector<std::string> out;
        for (const auto& s : sizes) out.push_back(s.second);
        return out;
    };
    const std::vector<std::string> largestFirst = bySize(true), smallestFirst = bySize(false);
    for (const auto& [index, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
             {1, {"Cropped", "Enhanced", "Rotated"}},
             {1, {"Rotated", "Enhanced", "Cropped"}},
             {2, largestFirst},
             {2, smallestFirst},
             {0, defaultOrder}}) {
        w.panel.iPhotoMainListPopUpButtonClicked(index);
        EXPECT_EQ(names(), expected) << index;
    }
    EXPECT_TRUE(w.panel.arrayIPhotoMainList().back()->isLastCategoryRoot);

    // One photo of "Cropped" marked through its category's rules.
    NewDir* cropped = w.panel.arrayIPhotoMainList()[0].get();
    NewDir* photo = cropped->photos()[0].get();
    photo->selected = 1;
    w.panel.checkBoxIPhotoClicked(photo);
    EXPECT_EQ(cropped->selected, -1);
    EXPECT_EQ(w.results.selectAll, CheckState::Mixed);
    EXPECT_TRUE(w.summary().startsWith("Selected: 1 item, "));
    w.panel.checkBoxIPhotoClicked(cropped);  // mixed category goes on
    EXPECT_EQ(cropped->selected, 1);
    EXPECT_TRUE(w.summary().startsWith("Selected: 2 items, "));

    // The clean starts from the detailed results and ends on the library
    // page, where the result box is.
    w.clickDetailedResults();
    EXPECT_EQ(w.tab(), "8");
    w.clickClean();
    EXPECT_EQ(w.panel.model().rowCount(), 0);  // no rows while the clean runs
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.tab(), "7");
    EXPECT_TRUE(w.library.resultBoxShown);
    EXPECT_EQ(w.status(), "Clean Complete");
    EXPECT_TRUE(w.library.resultShort.startsWith("There is still "));
    EXPECT_TRUE(w.library.detailedResultsEnabled);
    EXPECT_EQ(w.panel.model().rowCount(), 2);
    EXPECT_EQ(w.panel.arrayIPhotoMainList().front()->name, "Enhanced");
    EXPECT_EQ(w.results.selectAll, CheckState::Off);
    EXPECT_EQ(w.totals(), iPhotoTotalsText(w.panel.arrayIPhotoMainList()[0]->size +
                                             w.panel.arrayIPhotoMainList()[1]->size,
                                         2));
    EXPECT_FALSE(fs::exists(library.editedOf(1)));
    EXPECT_FALSE(w.deletion.stopped);
}

// What a scan's end and a clean's end tell the window: the page, the totals
// text and the entry button's subtitle, each once and in this order; and
// what the runs asked of the other runs and of the progress sheet.
TEST(IPhotoPanel, RunEndsTellPageTotalsAndSubtitle) {
    const Library library = sampleLibrary();
    PanelWindow w;
    const auto told = [](const QSignalSpy& spy) {
        std::vector<std::optional<std::string>> out;
        for (const QList<QVariant>& each : spy) {
            if (each.at(0).canConvert<std::string>())
                out.emplace_back(each.at(0).value<std::string>());
            else
                out.push_back(each.at(0).value<std::optional<std::string>>());
        }
        return out;
    };
    const auto remaining = [&] {
        std::uint64_t bytes = 0, items = 0;
        for (const auto& root : w.panel.arrayIPhotoMainList()) {
            bytes += root->size;
            items += root->photos().size();
        }
        return std::make_pair(bytes, items);
    };
    using Told = std::vector<std::optional<std::string>>;

    w.panel.buttonMainIPhotoClicked();
    ASSERT_TRUE(w.finished());
    const auto [scanBytes, scanItems] = remaining();
    const std::string scanSize = "(" + engine::getFormattedStringForSize(scanBytes) + ")";
    EXPECT_EQ(told(w.tabs), (Told{"7"}));
    EXPECT_EQ(w.resultClears.count(), 1);
    EXPECT_EQ(told(w.totalsTexts), (Told{iPhotoTotalsText(scanBytes, scanItems)}));
    EXPECT_EQ(told(w.subtitles), (Told{scanSize}));
    EXPECT_EQ(w.dialogs.abortTitle, "Abort");
    EXPECT_FALSE(w.dialogs.progressSent.empty()) << "the scan's messages reached the sheet";

    w.panel.markAllIPhoto(true);
    w.panel.updateMarkStatusAllIPhoto();
    w.clickDetailedResults();
    w.clickClean();
    ASSERT_TRUE(w.finished());
    const auto [leftBytes, leftItems] = remaining();
    EXPECT_EQ(told(w.tabs), (Told{"7", "8", "7"}));
    EXPECT_EQ(told(w.totalsTexts),
              (Told{iPhotoTotalsText(scanBytes, scanItems), iPhotoTotalsText(0, 0), iPhotoTotalsText(leftBytes, leftItems)}));
    ASSERT_EQ(w.subtitles.count(), 2);
    EXPECT_EQ(told(w.subtitles).back(), leftBytes > 0 ? std::optional<std::string>("(" +
                                                          engine::getFormattedStringForSize(leftBytes) + ")")
                                                    : std::nullopt);
    EXPECT_EQ(w.resultClears.count(), 1);
    EXPECT_EQ(w.dialogs.abortTitle, "Abort Clean");
    EXPECT_EQ(w.otherRuns.abortsAsked, 2);
}

// The sheet's Abort button stops the run through the panel's verbs: a run
// held while the other runs stop ends as aborted; a clean's abort stops the
// deletions until the clean has ended.
TEST(IPhotoPanel, AbortStopsTheHeldScanAndClean) {
    const Library library = sampleLibrary();
    PanelWindow w;
    w.otherRuns.running = true;  // the run waits, on the main thread, for them
    w.panel.buttonMainIPhotoClicked();
    ASSERT_TRUE(w.panel.threadsRunning());
    ASSERT_EQ(w.dialogs.abortTitle, "Abort");
    w.dialogs.abortAction();
    EXPECT_TRUE(w.panel.scanStopAsked());
    EXPECT_FALSE(w.panel.cleanStopAsked());
    EXPECT_FALSE(w.deletion.stopped);
    w.otherRuns.running = false;
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.status(), "! Scan Aborted");
    EXPECT_FALSE(w.panel.scanStopAsked());

    w.panel.buttonScanLibraryClicked();
    ASSERT_TRUE(w.finished());
    ASSERT_EQ(w.panel.model().rowCount(), 3);
    w.panel.markAllIPhoto(true);
    w.panel.updateMarkStatusAllIPhoto();
    w.otherRuns.running = true;
    w.clickClean();
    ASSERT_EQ(w.dialogs.abortTitle, "Abort Clean");
    w.dialogs.abortAction();
    EXPECT_TRUE(w.panel.cleanStopAsked());
    EXPECT_TRUE(w.deletion.stopped);
    w.otherRuns.running = false;
    ASSERT_TRUE(w.finished());
    EXPECT_FALSE(w.panel.cleanStopAsked());
    EXPECT_FALSE(w.deletion.stopped) << "the deletions go on once the clean has ended";
    EXPECT_TRUE(fs::exists(library.editedOf(1)));
    EXPECT_EQ(w.panel.model().rowCount(), 3);
    EXPECT_EQ(w.status(), "Scan Complete");
}

TEST(IPhotoPanel, NoLibraryAndStartOver) {
    PanelWindow w;
    w.panel.buttonMainIPhotoClicked();
    EXPECT_EQ(w.library.name, "! Library not found. It may have been moved or renamed.");
    EXPECT_FALSE(w.library.scanEnabled);
    EXPECT_EQ(w.progressShown(), 0);
    w.panel.buttonStartOverClicked();
    EXPECT_EQ(w.library.name, "! Default Library not found.");
    EXPECT_EQ(w.totals(), iPhotoTotalsText(0, 0));
    EXPECT_EQ(w.tab(), "7");
}

// Change Library asks the window's chooser in the Pictures folder: a folder
// picked is shown, with its icon, and scanned; a cancelled chooser scans the
// library shown again.
TEST(IPhotoPanel, ChangeLibraryShowsAndScansThePickedFolder) {
    Library library("Other Library");
    library.add({.key = 1, .adjustments = {6000000}});
    library.writeAlbumData();
    PanelWindow w;
    w.panel.buttonMainIPhotoClicked();
    ASSERT_EQ(w.library.name, "! Library not found. It may have been moved or renamed.");

    w.chosen = std::vector<fs::path>{library.folder()};
    w.panel.buttonChangeLibraryClicked();
    ASSERT_EQ(w.choosersShown.size(), 1u);
    EXPECT_EQ(w.choosersShown[0].title, "Locate iPhoto Library to scan");
    EXPECT_EQ(w.choosersShown[0].directory, testenv::home() / "Pictures");
    EXPECT_EQ(w.choosersShown[0].prompt, "Open");
    EXPECT_EQ(w.library.name, "Other Library");
    EXPECT_EQ(w.library.iconLibrary.toStdString(), library.folder().string());
    EXPECT_TRUE(w.library.scanEnabled);
    EXPECT_FALSE(w.library.resultBoxShown) << "hidden until the scan ends";
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.status(), "Scan Complete");
    EXPECT_TRUE(w.library.resultBoxShown);
    EXPECT_EQ(w.panel.model().rowCount(), 1);

    w.chosen = std::vector<fs::path>{};
    w.panel.buttonChangeLibraryClicked();
    EXPECT_EQ(w.panel.model().rowCount(), 0) << "the results go as the chooser opens";
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.choosersShown.size(), 2u);
    EXPECT_EQ(w.library.name, "Other Library");
    EXPECT_EQ(w.dialogs.sheetsBegun, 2);
    EXPECT_EQ(w.panel.model().rowCount(), 1);
}

TEST(IPhotoPanel, IPhotoRunningStopsScanAndClean) {
    const Library library = sampleLibrary();
    const fs::path bundle = toolstest::makeBundle("iPhoto", kIPhotoBundleIdentifier);
    PanelWindow w;
    w.panel.buttonMainIPhotoClicked();
    ASSERT_TRUE(w.finished());
    w.panel.markAllIPhoto(true);
    w.panel.updateMarkStatusAllIPhoto();

    testenv::FakeProcesses processes;
    processes.fakeProcess("4242", "iPhoto", bundle / "Contents" / "MacOS" / "iPhoto");
    platform::AlertResponder::scriptButton("! iPhoto is running", platform::AlertFirstButtonReturn);
    w.clickClean();
    EXPECT_EQ(w.progressShown(), 0);
    EXPECT_FALSE(w.panel.threadsRunning());
    EXPECT_TRUE(fs::exists(library.editedOf(1)));
    EXPECT_EQ(w.panel.model().rowCount(), 3);

    platform::AlertResponder::scriptButton("! iPhoto is running", platform::AlertFirstButtonReturn);
    w.panel.buttonScanLibraryClicked();
    EXPECT_EQ(w.progressShown(), 0);
    EXPECT_TRUE(w.panel.arrayIPhotoMainList().empty());
    const auto shown = platform::AlertResponder::shownTitles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "! iPhoto is running"), 2);
    EXPECT_EQ(w.alertsShown, (std::vector<std::string>{"! iPhoto is running", "! iPhoto is running"}))
        << "the alerts show over the window";
}

}  // namespace
