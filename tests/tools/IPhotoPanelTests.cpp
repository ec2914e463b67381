// The iPhoto cleaner's panel on stand-in controls: the default library, the
// scan and clean threads end to end, marks, the summary, sorting, and the
// checks made before a scan or clean starts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Alerts.h"
#include "FakeProcesses.h"
#include "IPhotoFixture.h"
#include "IPhotoPanel.h"
#include "ToolsTestSupport.h"
#include "ViewTableTopBar.h"

namespace {

using namespace ostrelle;
using iphototest::Library;
namespace fs = std::filesystem;

struct PanelWindow {
    QWidget window;
    IPhotoPanelControls c;
    std::string tab;
    std::string totals;
    std::optional<std::string> subtitle = "unset";
    int progressShown = 0;
    std::atomic<bool> abortCleaning{false};
    IPhotoPanel panel;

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
        context.selectTab = [this](const std::string& id) { tab = id; };
        context.updateTextFieldResult = [this](const std::string& text) { totals = text; };
        context.clearResultBulb = [this] { totals.assign(1, ' '); };
        context.setSubTitle = [this](const std::optional<std::string>& s) { subtitle = s; };
        context.abortAllOtherScansAndCleans = [] {};
        context.allScansAndCleansAborted = [] { return true; };
        context.beginProgressWindow = [this] { ++progressShown; };
        context.endProgressWindow = [this] { --progressShown; };
        context.bringMainWindowToFront = [] {};
        context.updateProgress = [](const platform::PlistDict&) {};
        context.setAbortButton = [](const QString&, std::function<void()>) {};
        context.stopDeletions = [this](bool stop) { abortCleaning = stop; };
        panel.connect(std::move(context));
        // The window wires the header's check box to the panel.
        QObject::connect(c.buttonCheckBoxIPhotoMainList, &QCheckBox::clicked,
                         [this] { panel.iPhotoMainListCheckBoxButtonClicked(); });
    }
    bool finished() { return testenv::pumpUntil([&] { return !panel.threadsRunning() && progressShown == 0; }, 20); }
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
    EXPECT_EQ(w.tab, "7");
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.c.textFieldSelectedLibraryName->text(), "iPhoto Library");
    EXPECT_EQ(w.c.textFieldSelectedLibraryLocation->text().toStdString(), (testenv::home() / "Pictures").string() + "/");
    EXPECT_EQ(w.status(), "Scan Complete");
    EXPECT_TRUE(w.c.buttonDetailedResults->isEnabled());
    ASSERT_EQ(w.panel.arrayIPhotoMainList().size(), 3u);
    EXPECT_TRUE(w.panel.arrayIPhotoMainList().back()->isLastCategoryRoot);
    EXPECT_TRUE(w.subtitle && w.subtitle->front() == '(');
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
    EXPECT_EQ(w.tab, "8");
    w.c.buttonErase->click();
    EXPECT_EQ(w.panel.model().rowCount(), 0);  // no rows while the clean runs
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.tab, "7");
    EXPECT_FALSE(w.c.boxDetailedResults->isHidden());
    EXPECT_EQ(w.status(), "Clean Complete");
    EXPECT_TRUE(w.c.textFieldScanResultShort->text().startsWith("There is still "));
    EXPECT_TRUE(w.c.buttonDetailedResults->isEnabled());
    EXPECT_EQ(w.panel.model().rowCount(), 2);
    EXPECT_EQ(w.panel.arrayIPhotoMainList().front()->name, "Enhanced");
    EXPECT_EQ(w.c.buttonCheckBoxIPhotoMainList->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.totals, iPhotoTotalsText(w.panel.arrayIPhotoMainList()[0]->size +
                                             w.panel.arrayIPhotoMainList()[1]->size,
                                         2));
    EXPECT_FALSE(fs::exists(library.editedOf(1)));
    EXPECT_FALSE(w.abortCleaning);
}

TEST(IPhotoPanel, NoLibraryAndStartOver) {
    PanelWindow w;
    w.panel.buttonMainIPhotoClicked();
    EXPECT_EQ(w.c.textFieldSelectedLibraryName->text(), "! Library not found. It may have been moved or renamed.");
    EXPECT_FALSE(w.c.buttonScanLibrary->isEnabled());
    EXPECT_EQ(w.progressShown, 0);
    w.panel.buttonStartOverClicked();
    EXPECT_EQ(w.c.textFieldSelectedLibraryName->text(), "! Default Library not found.");
    EXPECT_EQ(w.totals, iPhotoTotalsText(0, 0));
    EXPECT_EQ(w.tab, "7");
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
    EXPECT_EQ(w.progressShown, 0);
    EXPECT_FALSE(w.panel.threadsRunning());
    EXPECT_TRUE(fs::exists(library.editedOf(1)));
    EXPECT_EQ(w.panel.model().rowCount(), 3);

    platform::AlertResponder::scriptButton("! iPhoto is running", platform::AlertFirstButtonReturn);
    w.panel.buttonScanLibraryClicked();
    EXPECT_EQ(w.progressShown, 0);
    EXPECT_TRUE(w.panel.arrayIPhotoMainList().empty());
    const auto shown = platform::AlertResponder::shownTitles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "! iPhoto is running"), 2);
}

}  // namespace
