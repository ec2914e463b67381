// The extensions manager alone: opening scans under the sheet, the row and
// header boxes and sort choices drive the lists, and the clean removes the
// marked add-ons and scans again; an aborted clean keeps the lists shut
// until the new scan has delivered. What it tells is kept as a page would
// show it.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "Clock.h"
#include "ExtensionsManager.h"
#include "FakeDeletionFrontDoor.h"
#include "FakeOtherRuns.h"
#include "FakeWindowDialogs.h"
#include "Paths.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

// What the page would show of the manager's signals. The kinds list shows a
// row selected as a list does: a selection asked for is told back when it
// changes, and a reset model drops it silently.
struct Shown {
    CheckState mainBox = CheckState::Off;
    CheckState subBox = CheckState::Off;
    bool cleanEnabled = true;
    bool listsEnabled = true;
    bool subBoxEnabled = true;
    int subSort = 0;
    QString title;
    int mainRow = -1;
    int subSelectionClears = 0;
};

struct Page {
    testenv::FakeWindowDialogs dialogs;
    testenv::FakeDeletionFrontDoor deletion;
    testenv::FakeOtherRuns otherRuns;
    std::vector<std::string> deleted;
    std::vector<std::string> disabledLoginItems;
    std::function<void(const std::string&)> onDelete;
    ExtensionsManager manager;
    Shown shown;

    Page() {
        QObject::connect(&manager, &ExtensionsManager::boxesChanged, [this](CheckState main, CheckState sub) {
            shown.mainBox = main;
            shown.subBox = sub;
        });
        QObject::connect(&manager, &ExtensionsManager::cleanEnabledChanged,
                         [this](bool on) { shown.cleanEnabled = on; });
        QObject::connect(&manager, &ExtensionsManager::listsEnabledChanged, [this](bool on) {
            shown.listsEnabled = shown.subBoxEnabled = on;
            if (!on) shown.cleanEnabled = false;
        });
        QObject::connect(&manager, &ExtensionsManager::kindShown,
                         [this](const QString& title, const QString&, const QString&) {
                             shown.title = title;
                             shown.subBoxEnabled = true;
                         });
        QObject::connect(&manager, &ExtensionsManager::kindCleared, [this] {
            shown.title.clear();
            shown.subBox = CheckState::Off;
            shown.subBoxEnabled = false;
            shown.subSort = 0;
        });
        QObject::connect(&manager, &ExtensionsManager::subSortShown, [this](int index) { shown.subSort = index; });
        QObject::connect(&manager, &ExtensionsManager::mainRowSelectionAsked, [this](int row) { selectRow(row); });
        QObject::connect(&manager, &ExtensionsManager::subSelectionClearAsked,
                         [this] { ++shown.subSelectionClears; });
        QObject::connect(manager.mainModel(), &QAbstractItemModel::modelReset, [this] { shown.mainRow = -1; });
        deletion.remove = [this](const std::vector<std::string>& paths) {
            for (const std::string& p : paths) {
                if (deletion.stopped) continue;
                if (onDelete) onDelete(p);
                deleted.push_back(fs::path(p).filename().string());
                fs::remove_all(p);
            }
        };
        ExtensionsManagerContext c;
        c.dialogs = &dialogs;
        c.deletion = &deletion;
        c.otherRuns = &otherRuns;
        c.disableLoginItem = [this](const std::string& path) {
            disabledLoginItems.push_back(path);
            return 1;
        };
        manager.setUp(std::move(c));
    }
    ~Page() { manager.shutDown(); }

    // A kinds row selected (-1: none), told when the selection changes.
    void selectRow(int row) {
        if (row == shown.mainRow) return;
        shown.mainRow = row;
        manager.mainRowSelected(row);
    }
    // The main header box clicked: tristate, off -> mixed -> on -> off.
    void clickMainBox() {
        const CheckState next = shown.mainBox == CheckState::Off     ? CheckState::Mixed
                                : shown.mainBox == CheckState::Mixed ? CheckState::On
                                                                     : CheckState::Off;
        manager.extMainListCheckBoxButtonClicked(next);
    }
    void clickClean() {
        if (shown.cleanEnabled) manager.buttonExtCleanClicked();
    }
    bool idle() { return testenv::pumpUntil([this] { return !manager.running(); }); }
    // The "Progress Status" texts the sheet was sent.
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const platform::PlistDict& progress : dialogs.progressSent)
            if (auto found = progress.find("Progress Status"); found != progress.end())
                out.push_back(found->second.toString());
        return out;
    }
    std::vector<std::string> kindNames() const {
        std::vector<std::string> out;
        for (int r = 0; r < manager.mainModel()->rowCount(); ++r)
            out.push_back(manager.mainModel()->index(r, 0).data().toString().toStdString());
        return out;
    }
    std::vector<std::string> subNames() const {
        std::vector<std::string> out;
        for (int r = 0; r < manager.subModel()->rowCount(); ++r)
            out.push_back(manager.subModel()->index(r, 0).data().toString().toStdString());
        return out;
    }
    void clickMark(QAbstractItemModel* model, int row, bool on) {
        model->setData(model->index(row, ExtListModel::MarkColumn), on ? Qt::Checked : Qt::Unchecked,
                       Qt::CheckStateRole);
    }
};

void widgets(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        testenv::writeFile(platform::userLibraryDirectory() / "Widgets" / (name + ".wdgt") / "w", std::string(10, 'w'));
}

TEST(ExtensionsManager, OpeningScansAndTheListsWork) {
    widgets({"Clock", "Atlas", "Big"});
    testenv::writeFile(platform::userLibraryDirectory() / "Widgets" / "Big.wdgt" / "more", std::string(9000, 'b'));
    Page page;
    page.manager.buttonMainExtManagerClicked();
    EXPECT_TRUE(page.dialogs.sheetShown);
    // The sheet says what happens from the moment it shows.
    ASSERT_FALSE(page.statuses().empty());
    EXPECT_EQ(page.statuses().front(), "Preparing...");
    ASSERT_TRUE(page.idle());
    EXPECT_FALSE(page.dialogs.sheetShown);
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Widgets", "Login Items"}));
    EXPECT_EQ(page.statuses().front(), "Preparing...");
    EXPECT_EQ(page.statuses()[page.statuses().size() - 2], "Done...");
    EXPECT_FALSE(page.shown.cleanEnabled);
    EXPECT_TRUE(page.shown.listsEnabled);

    // Also when another operation holds the sheet's bar.
    page.dialogs.progressSent.clear();
    page.dialogs.barIdle = false;
    page.manager.buttonExtScanClicked();
    ASSERT_FALSE(page.statuses().empty());
    EXPECT_EQ(page.statuses().front(), "Preparing...");
    ASSERT_TRUE(page.idle());

    // Selecting a kind shows its add-ons and its name in the header.
    page.selectRow(0);
    EXPECT_EQ(page.subNames(), (std::vector<std::string>{"Atlas", "Big", "Clock"}));
    EXPECT_EQ(page.shown.title, "Widgets");
    EXPECT_TRUE(page.shown.subBoxEnabled);

    // Marking one of three add-ons: sub box mixed, main box mixed, Clean on.
    page.clickMark(page.manager.subModel(), 1, true);
    EXPECT_EQ(page.shown.subBox, CheckState::Mixed);
    EXPECT_EQ(page.shown.mainBox, CheckState::Mixed);
    EXPECT_EQ(page.manager.mainModel()->index(0, ExtListModel::MarkColumn).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_TRUE(page.shown.cleanEnabled);

    // Sorting the add-ons by size twice, then the kinds: the kinds' sort
    // drops the selection and empties the add-on list.
    page.manager.extSubListPopUpButtonClicked(2);
    EXPECT_EQ(page.subNames().front(), "Big");
    page.manager.extSubListPopUpButtonClicked(2);
    EXPECT_EQ(page.subNames().back(), "Big");
    EXPECT_EQ(page.shown.mainRow, 0);
    page.manager.extMainListPopUpButtonClicked(1);
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Login Items", "Widgets"}));
    EXPECT_EQ(page.shown.mainRow, -1);
    EXPECT_EQ(page.manager.subModel()->rowCount(), 0);
    EXPECT_FALSE(page.shown.subBoxEnabled);
    EXPECT_TRUE(page.shown.title.isEmpty());

    // The main header box on a mixed list marks everything.
    page.clickMainBox();
    EXPECT_EQ(page.shown.mainBox, CheckState::On);
    for (const ExtListItem& kind : page.manager.lists().kinds()) EXPECT_EQ(kind.mark, 1);
}

TEST(ExtensionsManager, CleanRemovesTheMarkedAndScansAgain) {
    widgets({"Clock", "Atlas"});
    Page page;
    page.manager.buttonMainExtManagerClicked();
    ASSERT_TRUE(page.idle());
    page.selectRow(0);
    page.clickMark(page.manager.subModel(), 0, true);  // Atlas
    page.deletion.stopped = true;  // left over from an earlier clean
    page.clickClean();
    EXPECT_TRUE(page.dialogs.sheetShown);
    EXPECT_EQ(page.dialogs.abortTitle, "Abort Clean");
    ASSERT_TRUE(page.idle());
    EXPECT_EQ(page.deleted, std::vector<std::string>{"Atlas.wdgt"});
    EXPECT_FALSE(page.dialogs.sheetShown);
    // The new list shows no kind selected: the add-on header is empty.
    EXPECT_EQ(page.shown.mainRow, -1);
    EXPECT_TRUE(page.shown.title.isEmpty());
    page.selectRow(0);
    EXPECT_EQ(page.subNames(), std::vector<std::string>{"Clock"});
    // The new list is unmarked, with Clean off.
    EXPECT_FALSE(page.shown.cleanEnabled);
    EXPECT_EQ(page.shown.mainBox, CheckState::Off);
}

// Opening asks for its page; a clean's end tells what it removed, and a
// clean that removed nothing (its deletion left the add-on) tells nothing.
TEST(ExtensionsManager, OpeningAsksForThePageAndACleanTellsWhatItRemoved) {
    widgets({"Gone", "Stays"});
    Page page;
    QSignalSpy pageAsked(&page.manager, &ExtensionsManager::pageAsked);
    QSignalSpy removed(&page.manager, &ExtensionsManager::extensionsRemoved);
    page.manager.buttonMainExtManagerClicked();
    EXPECT_EQ(pageAsked.count(), 1);
    ASSERT_TRUE(page.idle());

    page.selectRow(0);
    page.clickMark(page.manager.subModel(), 0, true);  // Gone
    page.clickClean();
    ASSERT_TRUE(page.idle());
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 0);
    const auto byKind = removed.at(0).at(1).value<std::vector<ExtRemoved>>();
    ASSERT_EQ(byKind.size(), 1u);
    EXPECT_EQ(byKind[0].kind, "Widgets");
    EXPECT_EQ(byKind[0].count, 1);

    page.deletion.remove = [&page](const std::vector<std::string>& paths) {  // leaves what it is handed
        for (const std::string& p : paths) page.deleted.push_back(fs::path(p).filename().string());
    };
    page.selectRow(0);
    page.clickMark(page.manager.subModel(), 0, true);  // Stays
    page.clickClean();
    ASSERT_TRUE(page.idle());
    EXPECT_EQ(page.deleted, (std::vector<std::string>{"Gone.wdgt", "Stays.wdgt"}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(pageAsked.count(), 1);
}

TEST(ExtensionsManager, AbortedCleanKeepsTheListsShutUntilTheNewScanDelivers) {
    widgets({"A", "B"});
    fs::create_directories(platform::systemPath("/Library/QuickLook"));
    Page page;
    page.manager.buttonMainExtManagerClicked();
    ASSERT_TRUE(page.idle());
    page.clickMainBox();  // everything
    std::atomic<bool> deleting{false};
    std::atomic<bool> release{false};
    bool listsShutDuringClean = false;
    page.onDelete = [&](const std::string&) {
        deleting = true;
        while (!release) platform::Clock::sleepFor(0.001);
    };
    page.clickClean();
    ASSERT_TRUE(testenv::pumpUntil([&] { return deleting.load(); }));
    listsShutDuringClean = !page.shown.listsEnabled;
    page.dialogs.abortAction();
    EXPECT_TRUE(page.deletion.stopped);
    release = true;
    ASSERT_TRUE(page.idle());
    EXPECT_TRUE(listsShutDuringClean);
    // Only the add-on in hand went; the scan ran again and opened the lists.
    EXPECT_EQ(page.deleted, std::vector<std::string>{"A.wdgt"});
    EXPECT_TRUE(page.shown.listsEnabled);
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Widgets", "Login Items"}));
}

TEST(ExtensionsManager, AbortedScanClosesTheSheetAndTheNextScanRunsInFull) {
    widgets({"A"});
    Page page;
    page.manager.buttonExtScanClicked();
    EXPECT_EQ(page.dialogs.abortTitle, "Abort");
    page.dialogs.abortAction();
    ASSERT_TRUE(page.idle());
    EXPECT_FALSE(page.dialogs.sheetShown);
    EXPECT_TRUE(page.shown.listsEnabled);
    page.dialogs.progressSent.clear();
    page.manager.buttonExtScanClicked();
    ASSERT_TRUE(page.idle());
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Widgets", "Login Items"}));
    EXPECT_EQ(page.statuses().back(), " ");
}

}  // namespace
