// The mail attachments cleaner alone, with no page: one search for every
// opening, ticks through its models' check boxes, the header boxes, the row
// buttons, and a clean through the deletion front door; what a page would
// show is read from what the cleaner tells.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeDeletionFrontDoor.h"
#include "ListCells.h"
#include "MailCleaner.h"
#include "MailListModels.h"
#include "Paths.h"
#include "TableCellViews.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

struct Panel {
    // A deletion left stopped by another clean.
    testenv::FakeDeletionFrontDoor deletion{true};
    int pagesShown = 0;
    int toolsPages = 0;
    std::vector<std::string> deleted, revealed, opened;
    // What a page would show: the status line, the busy bar, the state, the
    // kinds row shown selected (-1: none).
    QString status;
    bool busy = false;
    MailCleanerState shown;
    int kindSelected = -1;
    MailCleaner cleaner;
    MailModels models = makeMailModels(cleaner);

    Panel() {
        deletion.remove = [this](const std::vector<std::string>& paths) {
            for (const std::string& p : paths) {
                if (deletion.stopped) continue;
                deleted.push_back(fs::path(p).filename().string());
                fs::remove(p);
            }
        };
        QObject::connect(&cleaner, &MailCleaner::pageAsked, [this] { ++pagesShown; });
        QObject::connect(&cleaner, &MailCleaner::toolsPageAsked, [this] { ++toolsPages; });
        QObject::connect(&cleaner, &MailCleaner::revealAsked, [this](const std::string& p) { revealed.push_back(p); });
        QObject::connect(&cleaner, &MailCleaner::openAsked, [this](const std::string& p) { opened.push_back(p); });
        QObject::connect(&cleaner, &MailCleaner::progressTextChanged, [this](const QString& text) { status = text; });
        QObject::connect(&cleaner, &MailCleaner::busyChanged, [this](bool on) { busy = on; });
        QObject::connect(&cleaner, &MailCleaner::stateChanged, [this](const MailCleanerState& state) {
            shown = state;
            status = state.statusText;
        });
        QObject::connect(&cleaner, &MailCleaner::kindSelectionAsked, [this](int row) { kindSelected = row; });
        cleaner.setUp(&deletion);
    }
    ~Panel() { cleaner.shutDown(); }
    bool searched() { return testenv::pumpUntil([this] { return cleaner.model().loaded() && !cleaner.searching(); }); }
    // Clean, and its outcome shown.
    bool cleaned() {
        cleaner.cleanSelectedMail();
        return testenv::pumpUntil([this] { return !cleaner.cleaning(); });
    }
    void tick(QAbstractItemModel* model, int row, int column, Qt::CheckState state) {
        model->setData(model->index(row, column), state, Qt::CheckStateRole);
    }
};

TEST(MailCleaner, OneSearchForEveryOpeningThenTicksAndClean) {
    const fs::path downloads =
        platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Mail Downloads";
    testenv::writeFile(downloads / "one.pdf", std::string(1500, 'p'));
    testenv::writeFile(downloads / "two.pdf", std::string(500, 'p'));
    Panel panel;
    panel.cleaner.mailClicked();
    EXPECT_EQ(panel.status, "Scanning Mail, please wait...");
    EXPECT_TRUE(panel.busy);
    ASSERT_TRUE(panel.searched());
    EXPECT_EQ(panel.status, "Selected 0 KB/2.00 KB");
    EXPECT_FALSE(panel.busy);
    panel.cleaner.mailClicked();
    EXPECT_EQ(panel.pagesShown, 2);
    EXPECT_FALSE(panel.cleaner.searching());
    ASSERT_EQ(panel.models.kinds->rowCount(), 1);
    EXPECT_EQ(panel.models.kinds->index(0, 0).data(controls::kAdditionalTextCountRole).toString(), "(2 items)");
    ASSERT_EQ(panel.models.items->rowCount(), 2);
    EXPECT_FALSE(panel.shown.cleanEnabled);

    // One item ticked: its kind mixed, both header boxes mixed, Clean on.
    panel.tick(panel.models.items, 0, MailItemsModel::ButtonCell, Qt::Checked);
    EXPECT_EQ(panel.models.kinds->index(0, MailKindsModel::ButtonCell).data(Qt::CheckStateRole),
              Qt::PartiallyChecked);
    EXPECT_EQ(panel.shown.typeSelectAll, CheckState::On);  // a mixed kind counts as ticked
    EXPECT_EQ(panel.shown.itemsSelectAll, CheckState::Mixed);
    EXPECT_TRUE(panel.shown.cleanEnabled);
    EXPECT_EQ(panel.status, "Selected 1.50 KB/2.00 KB");

    // The row buttons reveal and open the row's file.
    const std::string second = panel.cleaner.model().tableContentsItems()[1]->path;
    panel.cleaner.itemsRowButtonClicked(1, 0);
    panel.cleaner.itemsRowButtonClicked(1, 1);
    EXPECT_EQ(panel.revealed, std::vector<std::string>{second});
    EXPECT_EQ(panel.opened, std::vector<std::string>{second});

    // Clean clears an abort left by another clean and deletes the ticked file.
    ASSERT_TRUE(panel.cleaned());
    EXPECT_EQ(panel.deleted, std::vector<std::string>{"one.pdf"});
    EXPECT_FALSE(fs::exists(downloads / "one.pdf"));
    EXPECT_EQ(panel.status, "Selected 0 KB/0.50 KB");
    EXPECT_FALSE(panel.shown.cleanEnabled);
    EXPECT_EQ(panel.models.items->rowCount(), 1);

    panel.cleaner.backFromMail();
    EXPECT_EQ(panel.toolsPages, 1);
}

TEST(MailCleaner, HeaderBoxTicksEverythingAndAMixedBoxTurnsOn) {
    const fs::path mail = platform::userLibraryDirectory() / "Mail";
    testenv::writeFile(mail / "a.pdf", "a");
    testenv::writeFile(mail / "b.txt", "bb");
    Panel panel;
    panel.cleaner.mailClicked();
    ASSERT_TRUE(panel.searched());
    ASSERT_EQ(panel.models.kinds->rowCount(), 2);
    panel.cleaner.kindsBoxClicked(CheckState::On);  // a mixed box clicked turns on
    EXPECT_EQ(panel.shown.typeSelectAll, CheckState::On);
    EXPECT_EQ(panel.cleaner.model().selectedSize(), 3u);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(panel.models.kinds->index(row, MailKindsModel::ButtonCell).data(Qt::CheckStateRole),
                  Qt::Checked);
    panel.cleaner.kindsBoxClicked(CheckState::Off);  // on -> off
    EXPECT_EQ(panel.cleaner.model().selectedSize(), 0u);
    EXPECT_EQ(panel.status, "Selected 0.00 KB/0.00 KB");
    EXPECT_FALSE(panel.shown.cleanEnabled);

    // A kind's own box: selects its row and ticks all its items.
    panel.tick(panel.models.kinds, 1, MailKindsModel::ButtonCell, Qt::Checked);
    EXPECT_EQ(panel.kindSelected, 1);
    EXPECT_EQ(panel.shown.itemsSelectAll, CheckState::On);
    EXPECT_EQ(panel.shown.typeSelectAll, CheckState::Mixed);
    EXPECT_TRUE(panel.shown.cleanEnabled);
}

// The panel tells the controller where to go and what to reveal, and only
// while it is connected; a file the deletions leave is told with the reason
// they gave for it, not with one they gave before.
TEST(MailCleaner, BackAndRevealAreToldAndALeftFileKeepsItsReason) {
    const fs::path downloads =
        platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Mail Downloads";
    testenv::writeFile(downloads / "kept.pdf", std::string(1000, 'k'));
    Panel panel;
    QSignalSpy toolsPageAsked(&panel.cleaner, &MailCleaner::toolsPageAsked);
    QSignalSpy revealAsked(&panel.cleaner, &MailCleaner::revealAsked);
    panel.cleaner.mailClicked();
    ASSERT_TRUE(panel.searched());
    const std::string kept = panel.cleaner.model().tableContentsItems()[0]->path;
    panel.cleaner.itemsRowButtonClicked(0, 0);
    ASSERT_EQ(revealAsked.count(), 1);
    EXPECT_EQ(revealAsked.at(0).at(0).value<std::string>(), kept);
    panel.cleaner.itemsRowButtonClicked(0, 1);
    EXPECT_EQ(revealAsked.count(), 1);

    panel.deletion.leaveInPlace("/elsewhere/older", "an earlier reason");
    panel.deletion.remove = [&panel](const std::vector<std::string>& paths) {
        for (const std::string& p : paths) {
            panel.deleted.push_back(fs::path(p).filename().string());
            panel.deletion.leaveInPlace(p, "it is in use");
        }
    };
    panel.tick(panel.models.items, 0, MailItemsModel::ButtonCell, Qt::Checked);
    ASSERT_TRUE(panel.cleaned());
    EXPECT_EQ(panel.deleted, std::vector<std::string>{"kept.pdf"});
    EXPECT_EQ(panel.status.toStdString(), "Selected 0 KB/1.00 KB - 1 left in place: it is in use");
    // Left again with no reason given: none of the earlier ones is borrowed.
    panel.deletion.remove = nullptr;
    panel.tick(panel.models.items, 0, MailItemsModel::ButtonCell, Qt::Checked);
    ASSERT_TRUE(panel.cleaned());
    EXPECT_EQ(panel.status.toStdString(),
              "Selected 0 KB/1.00 KB - 1 left in place: the file could not be removed");

    panel.cleaner.backFromMail();
    EXPECT_EQ(toolsPageAsked.count(), 1);
    panel.cleaner.shutDown();
    panel.cleaner.backFromMail();
    panel.cleaner.showInFinder(kept);
    EXPECT_EQ(toolsPageAsked.count(), 1);
    EXPECT_EQ(revealAsked.count(), 1);
}

}  // namespace
