// The iPhoto cleaner's panel on stand-in controls: the default library, the
// scan and clean threads end to end, marks, the summary, sorting, and the
// checks made before a scan or clean starts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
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
#include "ViewTableTopBar.h"

namespace {

using namespace ostrelle;
using iphototest::Library;
namespace fs = std::filesystem;

// What the panel last told of a signal with one argument, or `none`.
template <typename T>
T lastTold(const QSignalSpy& spy, T none) {
    return spy.isEmpty() ? none : spy.last().at(0).value<T>();
}

struct PanelWindow {
    QWidget window;
    IPhotoPanelControls c;
    testenv::FakeOtherRuns otherRuns;
    testenv::FakeWindowDialogs dialogs;
    testenv::FakeDeletionFrontDoor deletion;
    IPhotoPanel panel;
    QSignalSpy tabs{&panel, &IPhotoPanel::tabSelected};
    QSignalSpy results{&panel, &IPhotoPanel::resultTextChanged};
    QSignalSpy resultClears{&panel, &IPhotoPanel::resultCleared};
    QSignalSpy subtitles{&panel, &IPhotoPanel::subtitleChanged};

    PanelWindow() {
        c.imageViewSelectedLibraryIcon = new QLabel(&window);
        c.textFieldSelectedLibraryName = new QLabel(&window);
        c.textFieldSelectedLibraryLocation = new QLabel(&window);
        c.buttonScanLibrary = new QPushButton(&window);
        c.buttonChangeLibrary = new QPushButton(&window);
        c.boxDetailedResults = new QWidget(&window);
        c.textFieldScanStatusShort = new QLabel(c.boxDetailedResults);
        c.textFieldScanResultShort = new QLabel(c.boxDetailedResults);
        c.buttonDetailedResults = new QPushButton(c.boxDetailedResults);
        c.viewTTBWIPhoto = new controls::ViewTableTopBarWide(&window);
        c.buttonCheckBoxIPhotoMainList = new QCheckBox(QStringLiteral("Select All"), &window);
        c.buttonCheckBoxIPhotoMainList->setTristate(true);
        c.popUpButtonIPhotoMainList = new QComboBox(&window);
        c.popUpButtonIPhotoMainList->addItems({"Default Sort", "Sort by Name", "Sort by Size"});
        c.outlineViewIPhoto = new IPhotoOutlineView(&window);
        c.textFieldIPhotoDataSelected = new QLabel(&window);
        c.buttonErase = new QPushButton(&window);
        c.buttonStartOver = new QPushButton(&window);
        IPhotoPanelContext context;
        context.controls = c;
        context.window = &window;
        context.otherRuns = &otherRuns;
        context.dialogs = &dialogs;
        context.deletion = &deletion;
        panel.connect(std::move(context));
        // The window wires the header's check box to the panel.
        QObject::connect(c.buttonCheckBoxIPhotoMainList, &QCheckBox::clicked,
                         [this] { panel.iPhotoMainListCheckBoxButtonClicked(); });
    }
    bool finished() {
        return testenv::pumpUntil([&] { return !panel.threadsRunning() && progressShown() == 0; }, 20);
    }
    // Begun less ended.
    int progressShown() const { return dialogs.sheetsBegun - dialogs.sheetsEnded; }
    std::string tab() const { return lastTold<std::string>(tabs, ""); }
    std::string totals() const { return lastTold<std::string>(results, ""); }
    std::optional<std::string> subtitle() const {
        return lastTold<std::optional<std::string>>(subtitles, std::string("unset"));
    }
    QString status() const { return c.textFieldScanStatusShort->text(); }
    QString summary() const { return c.textFieldIPhotoDataSelected->text(); }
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
    EXPECT_EQ(w.c.textFieldSelectedLibraryName->text(), "iPhoto Library");
    EXPECT_EQ(w.c.textFieldSelectedLibraryLocation->text().toStdString(), (testenv::home() / "Pictures").string() + "/");
    EXPECT_EQ(w.status(), "Scan Complete");
    EXPECT_TRUE(w.c.buttonDetailedResults->isEnabled());
    ASSERT_EQ(w.panel.arrayIPhotoMainList().size(), 3u);
    EXPECT_TRUE(w.panel.arrayIPhotoMainList().back()->isLastCategoryRoot);
    EXPECT_TRUE(w.subtitle() && w.subtitle()->front() == '(');
    EXPECT_EQ(w.summary(), "Selected: 0 item, 0.00 KB");
    EXPECT_FALSE(w.c.buttonErase->isEnabled());

    // The header: off -> (mixed ->) on marks everything.
    w.c.buttonCheckBoxIPhotoMainList->click();
    EXPECT_EQ(w.c.buttonCheckBoxIPhotoMainList->checkState(), Qt::Checked);
    EXPECT_TRUE(w.summary().startsWith("Selected: 4 items, "));
    EXPECT_TRUE(w.c.buttonErase->isEnabled());
    w.c.buttonCheckBoxIPhotoMainList->click();
    EXPECT_EQ(w.c.buttonCheckBoxIPhotoMainList->checkState(), Qt::Unchecked);
    EXPECT_FALSE(w.c.buttonErase->isEnabled());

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
        w.c.popUpButtonIPhotoMainList->setCurrentIndex(index);
        w.panel.iPhotoMainListPopUpButtonClicked();
        EXPECT_EQ(names(), expected) << index;
    }
    EXPECT_TRUE(w.panel.arrayIPhotoMainList().back()->isLastCategoryRoot);

    // One photo of "Cropped" marked through its category's rules.
    NewDir* cropped = w.panel.arrayIPhotoMainList()[0].get();
    NewDir* photo = cropped->photos()[0].get();
    photo->selected = 1;
    w.panel.checkBoxIPhotoClicked(photo);
    EXPECT_EQ(cropped->selected, -1);
    EXPECT_EQ(w.c.buttonCheckBoxIPhotoMainList->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(w.summary().startsWith("Selected: 1 item, "));
    w.panel.checkBoxIPhotoClicked(cropped);  // mixed category goes on
    EXPECT_EQ(cropped->selected, 1);
    EXPECT_TRUE(w.summary().startsWith("Selected: 2 items, "));

    // The clean starts from the detailed results and ends on the library
    // page, where the result box is.
    w.c.buttonDetailedResults->click();
    EXPECT_EQ(w.tab(), "8");
    w.c.buttonErase->click();
    EXPECT_EQ(w.panel.model().rowCount(), 0);  // no rows while the clean runs
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.tab(), "7");
    EXPECT_FALSE(w.c.boxDetailedResults->isHidden());
    EXPECT_EQ(w.status(), "Clean Complete");
    EXPECT_TRUE(w.c.textFieldScanResultShort->text().startsWith("There is still "));
    EXPECT_TRUE(w.c.buttonDetailedResults->isEnabled());
    EXPECT_EQ(w.panel.model().rowCount(), 2);
    EXPECT_EQ(w.panel.arrayIPhotoMainList().front()->name, "Enhanced");
    EXPECT_EQ(w.c.buttonCheckBoxIPhotoMainList->checkState(), Qt::Unchecked);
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
    EXPECT_EQ(told(w.results), (Told{iPhotoTotalsText(scanBytes, scanItems)}));
    EXPECT_EQ(told(w.subtitles), (Told{scanSize}));
    EXPECT_EQ(w.dialogs.abortTitle, "Abort");
    EXPECT_FALSE(w.dialogs.progressSent.empty()) << "the scan's messages reached the sheet";

    w.panel.markAllIPhoto(true);
    w.panel.updateMarkStatusAllIPhoto();
    w.c.buttonDetailedResults->click();
    w.c.buttonErase->click();
    ASSERT_TRUE(w.finished());
    const auto [leftBytes, leftItems] = remaining();
    EXPECT_EQ(told(w.tabs), (Told{"7", "8", "7"}));
    EXPECT_EQ(told(w.results),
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
    w.c.buttonErase->click();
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
    EXPECT_EQ(w.c.textFieldSelectedLibraryName->text(), "! Library not found. It may have been moved or renamed.");
    EXPECT_FALSE(w.c.buttonScanLibrary->isEnabled());
    EXPECT_EQ(w.progressShown(), 0);
    w.panel.buttonStartOverClicked();
    EXPECT_EQ(w.c.textFieldSelectedLibraryName->text(), "! Default Library not found.");
    EXPECT_EQ(w.totals(), iPhotoTotalsText(0, 0));
    EXPECT_EQ(w.tab(), "7");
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
    w.c.buttonErase->click();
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
}

}  // namespace
