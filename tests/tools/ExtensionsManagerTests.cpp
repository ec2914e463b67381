// The extensions manager on a stand-in page: opening scans under the sheet,
// the row and header boxes and pop-ups drive the lists, and the clean
// removes the marked add-ons and scans again; an aborted clean keeps the
// lists shut until the new scan has delivered.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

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
#include "ViewSubListHeader.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

struct Page {
    QWidget window;
    QTableView* mainTable = new QTableView(&window);
    QTableView* subTable = new QTableView(&window);
    QCheckBox* mainBox = new QCheckBox(&window);
    QCheckBox* subBox = new QCheckBox(&window);
    QComboBox* mainPopUp = new QComboBox(&window);
    QComboBox* subPopUp = new QComboBox(&window);
    controls::ViewSubListHeader* header = new controls::ViewSubListHeader(&window);
    QPushButton* clean = new QPushButton(&window);
    QPushButton* abort = new QPushButton(&window);
    testenv::FakeWindowDialogs dialogs;
    testenv::FakeDeletionFrontDoor deletion;
    testenv::FakeOtherRuns otherRuns;
    std::vector<std::string> deleted;
    std::vector<std::string> disabledLoginItems;
    std::function<void(const std::string&)> onDelete;
    ExtensionsManager manager;

    Page() {
        for (QComboBox* p : {mainPopUp, subPopUp})
            p->addItems({"Default Sort", "Sort by Name", "Sort by Size"});
        for (QCheckBox* b : {mainBox, subBox}) b->setTristate(true);
        QObject::connect(mainBox, &QCheckBox::clicked, [this] { manager.extMainListCheckBoxButtonClicked(mainBox); });
        QObject::connect(subBox, &QCheckBox::clicked, [this] { manager.extSubListCheckBoxButtonClicked(subBox); });
        ExtensionsManagerContext c;
        c.tableViewExtMainList = mainTable;
        c.tableViewExtSubList = subTable;
        c.buttonCheckBoxExtMainList = mainBox;
        c.buttonCheckBoxExtSubList = subBox;
        c.popUpButtonExtMainList = mainPopUp;
        c.popUpButtonExtSubList = subPopUp;
        c.viewExtSubListHeader = header;
        c.buttonEraseExt = clean;
        c.buttonAbort = abort;
        c.dialogs = &dialogs;
        c.deletion = &deletion;
        c.otherRuns = &otherRuns;
        deletion.remove = [this](const std::vector<std::string>& paths) {
            for (const std::string& p : paths) {
                if (deletion.stopped) continue;
                if (onDelete) onDelete(p);
                deleted.push_back(fs::path(p).filename().string());
                fs::remove_all(p);
            }
        };
        c.disableLoginItem = [this](const std::string& path) {
            disabledLoginItems.push_back(path);
            return 1;
        };
        c.imagesFolder = testenv::scratch() / "Resources";
        manager.connect(std::move(c));
    }
    ~Page() { manager.shutDown(); }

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
    page.manager.buttonMainExtManagerClicked(nullptr);
    EXPECT_TRUE(page.dialogs.sheetShown);
    // The sheet says what happens from the moment it shows.
    ASSERT_FALSE(page.statuses().empty());
    EXPECT_EQ(page.statuses().front(), "Preparing...");
    ASSERT_TRUE(page.idle());
    EXPECT_FALSE(page.dialogs.sheetShown);
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Widgets", "Login Items"}));
    EXPECT_EQ(page.statuses().front(), "Preparing...");
    EXPECT_EQ(page.statuses()[page.statuses().size() - 2], "Done...");
    EXPECT_FALSE(page.clean->isEnabled());
    EXPECT_TRUE(page.mainTable->isEnabled());

    // Also when another operation holds the sheet's bar.
    page.dialogs.progressSent.clear();
    page.dialogs.barIdle = false;
    page.manager.buttonExtScanClicked(nullptr);
    ASSERT_FALSE(page.statuses().empty());
    EXPECT_EQ(page.statuses().front(), "Preparing...");
    ASSERT_TRUE(page.idle());

    // Selecting a kind shows its add-ons and its name in the header.
    page.mainTable->selectRow(0);
    EXPECT_EQ(page.subNames(), (std::vector<std::string>{"Atlas", "Big", "Clock"}));
    EXPECT_EQ(page.header->title(), "Widgets");
    EXPECT_TRUE(page.subBox->isEnabled());

    // Marking one of three add-ons: sub box mixed, main box mixed, Clean on.
    page.clickMark(page.manager.subModel(), 1, true);
    EXPECT_EQ(page.subBox->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(page.mainBox->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(page.manager.mainModel()->index(0, ExtListModel::MarkColumn).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_TRUE(page.clean->isEnabled());

    // Sorting the add-ons by size twice, then the kinds: the kinds' sort
    // drops the selection and empties the add-on list.
    page.subPopUp->setCurrentIndex(2);
    page.manager.extSubListPopUpButtonClicked(page.subPopUp);
    EXPECT_EQ(page.subNames().front(), "Big");
    page.manager.extSubListPopUpButtonClicked(page.subPopUp);
    EXPECT_EQ(page.subNames().back(), "Big");
    EXPECT_EQ(page.mainTable->selectionModel()->selectedRows().size(), 1);
    page.mainPopUp->setCurrentIndex(1);
    page.manager.extMainListPopUpButtonClicked(page.mainPopUp);
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Login Items", "Widgets"}));
    EXPECT_TRUE(page.mainTable->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(page.manager.subModel()->rowCount(), 0);
    EXPECT_FALSE(page.subBox->isEnabled());
    EXPECT_TRUE(page.header->title().isEmpty());

    // The main header box on a mixed list marks everything.
    page.mainBox->click();
    EXPECT_EQ(page.mainBox->checkState(), Qt::Checked);
    for (const ExtListItem& kind : page.manager.lists().kinds()) EXPECT_EQ(kind.mark, 1);
}

TEST(ExtensionsManager, CleanRemovesTheMarkedAndScansAgain) {
    widgets({"Clock", "Atlas"});
    Page page;
    page.manager.buttonMainExtManagerClicked(nullptr);
    ASSERT_TRUE(page.idle());
    page.mainTable->selectRow(0);
    page.clickMark(page.manager.subModel(), 0, true);  // Atlas
    page.deletion.stopped = true;  // left over from an earlier clean
    page.clean->click();
    EXPECT_TRUE(page.dialogs.sheetShown);
    EXPECT_EQ(page.abort->text(), "Abort Clean");
    ASSERT_TRUE(page.idle());
    EXPECT_EQ(page.deleted, std::vector<std::string>{"Atlas.wdgt"});
    EXPECT_FALSE(page.dialogs.sheetShown);
    page.mainTable->selectRow(0);
    EXPECT_EQ(page.subNames(), std::vector<std::string>{"Clock"});
    // The new list is unmarked, with Clean off.
    EXPECT_FALSE(page.clean->isEnabled());
    EXPECT_EQ(page.mainBox->checkState(), Qt::Unchecked);
}

// Opening asks for its page; a clean's end tells what it removed, and a
// clean that removed nothing (its deletion left the add-on) tells nothing.
TEST(ExtensionsManager, OpeningAsksForThePageAndACleanTellsWhatItRemoved) {
    widgets({"Gone", "Stays"});
    Page page;
    QSignalSpy pageAsked(&page.manager, &ExtensionsManager::pageAsked);
    QSignalSpy removed(&page.manager, &ExtensionsManager::extensionsRemoved);
    page.manager.buttonMainExtManagerClicked(nullptr);
    EXPECT_EQ(pageAsked.count(), 1);
    ASSERT_TRUE(page.idle());

    page.mainTable->selectRow(0);
    page.clickMark(page.manager.subModel(), 0, true);  // Gone
    page.clean->click();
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
    page.mainTable->selectRow(0);
    page.clickMark(page.manager.subModel(), 0, true);  // Stays
    page.clean->click();
    ASSERT_TRUE(page.idle());
    EXPECT_EQ(page.deleted, (std::vector<std::string>{"Gone.wdgt", "Stays.wdgt"}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(pageAsked.count(), 1);
}

TEST(ExtensionsManager, AbortedCleanKeepsTheListsShutUntilTheNewScanDelivers) {
    widgets({"A", "B"});
    fs::create_directories(platform::systemPath("/Library/QuickLook"));
    Page page;
    page.manager.buttonMainExtManagerClicked(nullptr);
    ASSERT_TRUE(page.idle());
    page.mainBox->click();  // everything
    std::atomic<bool> deleting{false};
    std::atomic<bool> release{false};
    bool listsShutDuringClean = false;
    page.onDelete = [&](const std::string&) {
        deleting = true;
        while (!release) platform::Clock::sleepFor(0.001);
    };
    page.clean->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return deleting.load(); }));
    listsShutDuringClean = !page.mainTable->isEnabled() && !page.mainBox->isEnabled();
    page.abort->click();
    EXPECT_TRUE(page.deletion.stopped);
    release = true;
    ASSERT_TRUE(page.idle());
    EXPECT_TRUE(listsShutDuringClean);
    // Only the add-on in hand went; the scan ran again and opened the lists.
    EXPECT_EQ(page.deleted, std::vector<std::string>{"A.wdgt"});
    EXPECT_TRUE(page.mainTable->isEnabled());
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Widgets", "Login Items"}));
}

TEST(ExtensionsManager, AbortedScanClosesTheSheetAndTheNextScanRunsInFull) {
    widgets({"A"});
    Page page;
    page.manager.buttonExtScanClicked(nullptr);
    EXPECT_EQ(page.abort->text(), "Abort");
    page.abort->click();
    ASSERT_TRUE(page.idle());
    EXPECT_FALSE(page.dialogs.sheetShown);
    EXPECT_TRUE(page.mainTable->isEnabled());
    page.dialogs.progressSent.clear();
    page.manager.buttonExtScanClicked(nullptr);
    ASSERT_TRUE(page.idle());
    EXPECT_EQ(page.kindNames(), (std::vector<std::string>{"Widgets", "Login Items"}));
    EXPECT_EQ(page.statuses().back(), " ");
}

}  // namespace
