#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>

#include <atomic>
#include <future>
#include <memory>

#include "Drawing.h"
#include "TableViewStartupIssuesDelegate.h"
#include "Threads.h"
#include "ToolsTestSupport.h"

using namespace ostrelle;
namespace fs = std::filesystem;

namespace {

int rowOf(const StartupItemList& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return int(i);
    return -1;
}

}  // namespace

TEST(StartupItems, EntriesShowNamePublisherAndLocation) {
    const fs::path bundle = toolstest::makeBundle("Tally", "com.example.tally");
    toolstest::writeLoginItem("a.desktop", "Tally Helper", bundle / "Contents" / "MacOS" / "Tally");
    const fs::path script = toolstest::makeProgram(testenv::scratch() / "bin" / "sync-notes.sh");
    toolstest::writeLoginItem("b.desktop", "", script);
    const StartupItemList items = gatherStartupItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Tally Helper");
    EXPECT_EQ(items[0].location, bundle.string());
    EXPECT_EQ(items[0].publisher, "com.example.tally");
    EXPECT_EQ(items[0].mark, 0);
    // A plain script: its file name without extension, publisher unknown.
    EXPECT_EQ(items[1].name, "sync-notes");
    EXPECT_EQ(items[1].publisher, "Unknown");
    EXPECT_TRUE(items[1].icon.isNull());
}

TEST(StartupItems, RemovingATickedPathRemovesEveryItemStartingIt) {
    const fs::path shared = toolstest::makeProgram(testenv::scratch() / "bin" / "agent");
    const fs::path other = toolstest::makeProgram(testenv::scratch() / "bin" / "other");
    toolstest::writeLoginItem("1.desktop", "Agent", shared);
    toolstest::writeLoginItem("2.desktop", "Agent again", shared);
    toolstest::writeLoginItem("3.desktop", "Other", other);
    toolstest::Harness h;
    ASSERT_TRUE(h.refresh());
    ASSERT_EQ(h.tools->arrayStartupIssues.size(), 3u);
    auto& model = *h.tools->startupItemsModel();

    // The remove button follows the ticks.
    EXPECT_FALSE(h.removeButton->isEnabled());
    const int agent = rowOf(h.tools->arrayStartupIssues, "Agent");
    ASSERT_TRUE(model.setData(model.index(agent, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(h.removeButton->isEnabled());
    EXPECT_EQ(h.startupTable->currentIndex().row(), agent);
    const int otherRow = rowOf(h.tools->arrayStartupIssues, "Other");
    model.setData(model.index(otherRow, 0), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(otherRow, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(h.removeButton->isEnabled());
    // A row shown again draws its tick from its mark.
    h.tools->reloadTableViewStartupIssues();
    EXPECT_EQ(model.data(model.index(agent, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(otherRow, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // One ticked entry for a path that two items start: both go, both count,
    // and the program hears that login items went.
    QSignalSpy removed(h.tools.get(), &SystemTools::loginItemsRemoved);
    h.tools->showStartupIssues();
    h.removeButton->click();
    // The removal runs on the tools' worker; its result comes once it is done.
    ASSERT_TRUE(testenv::pumpUntil([&] { return h.startupResult.told == 1; }));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(h.removeButton->isEnabled());
    EXPECT_EQ(h.startupResult.told, 1);
    EXPECT_EQ(h.startupResult.number, "2");
    EXPECT_EQ(h.startupResult.trailing, "Programs Removed from Startup.");
    EXPECT_EQ(h.startupResult.details, "");
    EXPECT_TRUE(h.isShown(h.startupDialog));
    EXPECT_FALSE(fs::exists(platform::LoginItems::autostartFolder() / "1.desktop"));
    EXPECT_FALSE(fs::exists(platform::LoginItems::autostartFolder() / "2.desktop"));
    EXPECT_TRUE(fs::exists(platform::LoginItems::autostartFolder() / "3.desktop"));
    EXPECT_TRUE(fs::exists(shared));
    // The refresh the removal started lists what is left, all unticked.
    ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
    ASSERT_EQ(h.tools->arrayStartupIssues.size(), 1u);
    EXPECT_EQ(h.tools->arrayWarnings[0].sizeNum, 1);
    h.tools->buttonStartupIssuesCloseClicked();
    EXPECT_FALSE(h.isShown(h.startupDialog));
    EXPECT_EQ(h.warningsTable->currentIndex().row(), 0);
}

TEST(StartupItems, ATickedItemRemovedMeanwhileIsNotCounted) {
    const fs::path program = toolstest::makeProgram(testenv::scratch() / "bin" / "agent");
    toolstest::writeLoginItem("1.desktop", "Agent", program);
    toolstest::Harness h;
    ASSERT_TRUE(h.refresh());
    h.tools->arrayStartupIssues[0].mark = 1;
    h.tools->enableOrDisableButtonStartupIssues();
    EXPECT_TRUE(h.removeButton->isEnabled());
    fs::remove(platform::LoginItems::autostartFolder() / "1.desktop");
    h.removeButton->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return h.startupResult.told != 0; }));
    EXPECT_EQ(h.startupResult.told, 1);
    EXPECT_EQ(h.startupResult.number, "0");
    ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
}

// The removal runs on the tools' worker, as their other work does: held
// there, it leaves the window answering and the button off (a second ask
// starts nothing); let go, it tells what it removed and the list is read
// again.
TEST(StartupItems, TheRemovalRunsOffTheMainThreadOneAtATime) {
    const fs::path program = toolstest::makeProgram(testenv::scratch() / "bin" / "agent");
    toolstest::writeLoginItem("1.desktop", "Agent", program);
    toolstest::Harness h;
    ASSERT_TRUE(h.refresh());
    std::promise<void> letGo;
    const std::shared_future<void> released = letGo.get_future().share();
    // Whatever happens below, the held removal is let go before the harness joins it.
    const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> release(
        &letGo, [](std::promise<void>* p) {
            try {
                p->set_value();
            } catch (const std::future_error&) {
            }
        });
    std::atomic<int> calls{0};
    std::atomic<bool> onMainThread{false};
    h.removeStartupItems = [&](const StartupItemList& items) {
        onMainThread = platform::isMainThread();
        ++calls;
        if (!onMainThread) released.wait();
        return removeMarkedStartupItems(items);
    };
    h.tools->arrayStartupIssues[0].mark = 1;
    h.tools->enableOrDisableButtonStartupIssues();
    h.removeButton->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return calls.load() == 1; }));
    ASSERT_FALSE(onMainThread) << "the removal runs off the main thread";

    bool served = false;
    platform::dispatchAsyncMain([&served] { served = true; });
    EXPECT_TRUE(testenv::pumpUntil([&] { return served; }));
    EXPECT_FALSE(h.removeButton->isEnabled());
    EXPECT_EQ(h.startupResult.told, 0);
    h.tools->buttonStartupIssuesClicked();
    letGo.set_value();
    ASSERT_TRUE(testenv::pumpUntil([&] { return h.startupResult.told == 1; }));
    EXPECT_EQ(calls.load(), 1) << "one removal at a time";
    EXPECT_EQ(h.startupResult.number, "1");
    EXPECT_FALSE(fs::exists(platform::LoginItems::autostartFolder() / "1.desktop"));
    ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
    EXPECT_TRUE(h.tools->arrayStartupIssues.empty());
}

TEST(StartupItems, NothingTickedLeavesTheButtonDisabled) {
    toolstest::Harness h;
    h.tools->enableOrDisableButtonStartupIssues();
    EXPECT_FALSE(h.removeButton->isEnabled());
    StartupItem item;
    item.location = "/x";
    item.mark = 1;
    h.tools->arrayStartupIssues.push_back(item);
    EXPECT_TRUE(h.tools->itemRefShouldBeDeletedWithPath("/x"));
    h.tools->arrayStartupIssuesDeselectAll();
    EXPECT_FALSE(h.tools->itemRefShouldBeDeletedWithPath("/x"));
    h.tools->enableOrDisableButtonStartupIssues();
    EXPECT_FALSE(h.removeButton->isEnabled());
}

// Each column title shows whole: the name column's title is the longest.
TEST(StartupItems, ColumnTitlesFitTheirColumns) {
    StartupItemsModel model;
    TableViewStartupIssuesDelegate delegate;
    QTableView table;
    table.resize(543, 280);
    delegate.setModel(&model);
    delegate.setTableView(&table);
    const QHeaderView* header = table.horizontalHeader();
    const QFontMetrics titles(header->font());
    for (int section : {int(StartupItemsModel::RemoveFromStartup), int(StartupItemsModel::Publisher)}) {
        const QString title = model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        // The header draws the title between margins of a few points.
        EXPECT_LE(titles.horizontalAdvance(title) + 16, header->sectionSize(section)) << title.toStdString();
    }
    // Short names and publishers leave the location, a path, the room they
    // do not need.
    StartupItemList items(1);
    items[0].name = "Agent";
    items[0].publisher = "Unknown";
    items[0].location = "/Applications/Some Folder/Another Folder/Agent.app";
    model.setArray(&items);
    model.reloadData();
    table.show();
    QApplication::processEvents();
    const int location = header->sectionSize(StartupItemsModel::Location);
    EXPECT_GE(location, table.viewport()->width() - header->sectionSize(StartupItemsModel::RemoveFromStartup) -
                            header->sectionSize(StartupItemsModel::Publisher) - 1);
    EXPECT_GE(location, 543 / 3);
    model.setArray(nullptr);
}

// A long location keeps its file name whole and gives up folders instead.
TEST(StartupItems, LocationsKeepTheirFileNameWhole) {
    const QFontMetrics metrics(controls::systemFont(11));
    const QString name = QStringLiteral("/Notes Helper.app");
    const QString path = QStringLiteral("/home/someone/Applications/Tools/Writing/Daily") + name;
    const int nameWidth = metrics.horizontalAdvance(name);
    struct Case {
        const char* what;
        int width;
    } cases[] = {{"room for a few folders", nameWidth + 80}, {"room for little more", nameWidth + 20}};
    for (const Case& c : cases) {
        const QString shown = elidedLocation(path, metrics, c.width);
        EXPECT_TRUE(shown.endsWith(name)) << c.what << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << c.what;
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << c.what;
    }
    // Whole when it fits; a name that cannot fit alone is cut in its middle.
    EXPECT_EQ(elidedLocation(path, metrics, metrics.horizontalAdvance(path)), path);
    const QString tight = elidedLocation(path, metrics, nameWidth / 2);
    EXPECT_FALSE(tight.contains(QLatin1Char('/')));
    EXPECT_LE(metrics.horizontalAdvance(tight), nameWidth / 2);
}

// Two items of one name in different folders, in a column too narrow for
// either whole: each keeps the folder that tells it from the other, where
// both would otherwise read "/…/Applications/Cloud Sync.app".
TEST(StartupItems, SameNamedItemsKeepTheFolderThatTellsThemApart) {
    StartupItemList items(3);
    items[0].location = "/home/cloudsdk/Personal/Applications/Cloud Sync.app";
    items[1].location = "/home/cloudsdk/Work Apps/Applications/Cloud Sync.app";
    items[2].location = "/home/cloudsdk/Other Apps/Applications/Notes.app";
    StartupItemsModel model;
    model.setArray(&items);
    TableViewStartupIssuesDelegate delegate;
    delegate.setModel(&model);
    const QFontMetrics metrics(controls::systemFont(11));
    // Room for a folder and the name, not for the whole path.
    const int width = metrics.horizontalAdvance(QStringLiteral("\u2026/Work Apps/\u2026/Cloud Sync.app")) + 2;
    ASSERT_LT(width, metrics.horizontalAdvance(QString::fromStdString(items[1].location)));
    const QString first = delegate.shownLocation(0, metrics, width);
    const QString second = delegate.shownLocation(1, metrics, width);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.contains(QStringLiteral("Personal/"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Work Apps/"))) << second.toStdString();
    for (const QString& shown : {first, second}) {
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/Cloud Sync.app"))) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    }
    // A name of its own needs no folder to tell it apart: as much of the
    // path as fits, from both ends.
    const QString notes = delegate.shownLocation(2, metrics, width);
    EXPECT_TRUE(notes.endsWith(QStringLiteral("/Notes.app"))) << notes.toStdString();
    EXPECT_EQ(notes, elidedLocation(QString::fromStdString(items[2].location), metrics, width));
    model.setArray(nullptr);
}

TEST(StartupItems, TheExtensionsCleanSaysWhatItRemoved) {
    toolstest::Harness h;
    struct Case {
        const char* what;
        int startupItems, total;
        const char* details;
        const char* title;
        const char* number;
        const char* trailing;
    } cases[] = {
        {"plug-ins and widgets beside a program", 1, 4, "Internet Plugins: 2, Widgets: 1, Login Items: 1",
         "Extensions Removed", "4", "Items Removed."},
        {"programs alone", 2, 2, "Login Items: 2", "Startup Items Removed", "2", "Programs Removed from Startup."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int told = h.startupResult.told;
        h.tools->showExtensionsRemoved(c.startupItems, c.total, QString::fromUtf8(c.details));
        EXPECT_EQ(h.startupResult.told, told + 1);
        EXPECT_EQ(h.startupResult.title, c.title);
        EXPECT_EQ(h.startupResult.number, c.number);
        EXPECT_EQ(h.startupResult.trailing, c.trailing);
        // The details only where more than programs went.
        EXPECT_EQ(h.startupResult.details, c.total > c.startupItems ? QString::fromUtf8(c.details) : QString());
    }
}
