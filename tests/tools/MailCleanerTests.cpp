// The mail attachments panel on a stand-in page: one search for every
// opening, ticks through the tables' check boxes, the row buttons, and a
// clean through the deletion front door.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeDeletionFrontDoor.h"
#include "ListCells.h"
#include "MailCleaner.h"
#include "Paths.h"
#include "TableCellViews.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

struct Panel {
    QWidget window;
    QTableView* kinds = new QTableView(&window);
    QTableView* items = new QTableView(&window);
    QCheckBox* typeBox = new QCheckBox(&window);
    QCheckBox* itemsBox = new QCheckBox(&window);
    QComboBox* typePopup = new QComboBox(&window);
    QComboBox* itemPopup = new QComboBox(&window);
    QPushButton* clean = new QPushButton(&window);
    QPushButton* back = new QPushButton(&window);
    QLabel* status = new QLabel(&window);
    QProgressBar* progress = new QProgressBar(&window);
    // A deletion left stopped by another clean.
    testenv::FakeDeletionFrontDoor deletion{true};
    int pagesShown = 0;
    int toolsPages = 0;
    std::vector<std::string> deleted, revealed, opened;
    MailCleaner cleaner;

    Panel() {
        for (QComboBox* p : {typePopup, itemPopup}) p->addItems({"Default", "Size", "Name"});
        MailCleanerContext c;
        c.tableView = kinds;
        c.tableViewItems = items;
        c.typeSelectAllButton = typeBox;
        c.itemsSelectAllButton = itemsBox;
        c.typePopup = typePopup;
        c.itemPopup = itemPopup;
        c.cleanMailButton = clean;
        c.emailBackButton = back;
        c.progressText = status;
        c.emailProgress = progress;
        c.deletion = &deletion;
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
        c.quickLook = [this](const std::string& p) { opened.push_back(p); };
        cleaner.connect(std::move(c));
    }
    ~Panel() { cleaner.shutDown(); }
    bool searched() { return testenv::pumpUntil([this] { return cleaner.model().loaded() && !cleaner.searching(); }); }
    void tick(QAbstractItemModel* model, int row, int column, Qt::CheckState state) {
        model->setData(model->index(row, column), state, Qt::CheckStateRole);
    }
    // The panel at the main window's size, laid out as shown.
    void showAtPanelSize() {
        window.resize(812, 440);
        kinds->setGeometry(20, 42, 322, 330);
        items->setGeometry(354, 42, 438, 330);
        window.show();
        QCoreApplication::processEvents();
    }
    controls::CustomButtonsCellView* itemCell() const {
        return dynamic_cast<controls::CustomButtonsCellView*>(items->itemDelegateForColumn(MailItemsModel::MainCell));
    }
    // A press and release on button 0 (reveal) or 1 (open) of an items row.
    void clickRowButton(int row, int button) {
        showAtPanelSize();
        const QRect cell = items->visualRect(items->model()->index(row, MailItemsModel::MainCell));
        const QPoint at = itemCell()->buttonRects(cell)[std::size_t(button)].center().toPoint();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, items->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(items->viewport(), &event);
        }
    }
};

TEST(MailCleaner, OneSearchForEveryOpeningThenTicksAndClean) {
    const fs::path downloads =
        platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Mail Downloads";
    testenv::writeFile(downloads / "one.pdf", std::string(1500, 'p'));
    testenv::writeFile(downloads / "two.pdf", std::string(500, 'p'));
    Panel panel;
    panel.cleaner.mailClicked();
    EXPECT_EQ(panel.status->text(), "Scanning Mail, please wait...");
    EXPECT_EQ(panel.progress->maximum(), 0);  // busy
    ASSERT_TRUE(panel.searched());
    EXPECT_EQ(panel.status->text(), "Selected 0 KB/2.00 KB");
    EXPECT_EQ(panel.progress->maximum(), 1);
    panel.cleaner.mailClicked();
    EXPECT_EQ(panel.pagesShown, 2);
    EXPECT_FALSE(panel.cleaner.searching());
    ASSERT_EQ(panel.cleaner.kindsModel()->rowCount(), 1);
    EXPECT_EQ(panel.cleaner.kindsModel()->index(0, 0).data(controls::kAdditionalTextCountRole).toString(), "(2 items)");
    ASSERT_EQ(panel.cleaner.itemsModel()->rowCount(), 2);
    EXPECT_FALSE(panel.clean->isEnabled());

    // One item ticked: its kind mixed, both header boxes mixed, Clean on.
    panel.tick(panel.cleaner.itemsModel(), 0, MailItemsModel::ButtonCell, Qt::Checked);
    EXPECT_EQ(panel.cleaner.kindsModel()->index(0, MailKindsModel::ButtonCell).data(Qt::CheckStateRole),
              Qt::PartiallyChecked);
    EXPECT_EQ(panel.typeBox->checkState(), Qt::Checked);  // a mixed kind counts as ticked
    EXPECT_EQ(panel.itemsBox->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(panel.clean->isEnabled());
    EXPECT_EQ(panel.status->text(), "Selected 1.50 KB/2.00 KB");

    // The row buttons reveal and open the row's file.
    const std::string second = panel.cleaner.model().tableContentsItems()[1]->path;
    panel.clickRowButton(1, 0);
    panel.clickRowButton(1, 1);
    EXPECT_EQ(panel.revealed, std::vector<std::string>{second});
    EXPECT_EQ(panel.opened, std::vector<std::string>{second});

    // Clean clears an abort left by another clean and deletes the ticked file.
    panel.clean->click();
    EXPECT_EQ(panel.deleted, std::vector<std::string>{"one.pdf"});
    EXPECT_FALSE(fs::exists(downloads / "one.pdf"));
    EXPECT_EQ(panel.status->text(), "Selected 0 KB/0.50 KB");
    EXPECT_FALSE(panel.clean->isEnabled());
    EXPECT_EQ(panel.cleaner.itemsModel()->rowCount(), 1);

    panel.back->click();
    EXPECT_EQ(panel.toolsPages, 1);
}

TEST(MailCleaner, HeaderBoxTicksEverythingAndAMixedBoxTurnsOn) {
    const fs::path mail = platform::userLibraryDirectory() / "Mail";
    testenv::writeFile(mail / "a.pdf", "a");
    testenv::writeFile(mail / "b.txt", "bb");
    Panel panel;
    panel.cleaner.mailClicked();
    ASSERT_TRUE(panel.searched());
    ASSERT_EQ(panel.cleaner.kindsModel()->rowCount(), 2);
    panel.typeBox->setCheckState(Qt::PartiallyChecked);
    panel.typeBox->click();  // mixed -> on
    EXPECT_EQ(panel.typeBox->checkState(), Qt::Checked);
    EXPECT_EQ(panel.cleaner.model().selectedSize(), 3u);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(panel.cleaner.kindsModel()->index(row, MailKindsModel::ButtonCell).data(Qt::CheckStateRole),
                  Qt::Checked);
    panel.typeBox->click();  // on -> off
    EXPECT_EQ(panel.cleaner.model().selectedSize(), 0u);
    EXPECT_EQ(panel.status->text(), "Selected 0.00 KB/0.00 KB");
    EXPECT_FALSE(panel.clean->isEnabled());

    // A kind's own box: selects its row and ticks all its items.
    panel.tick(panel.cleaner.kindsModel(), 1, MailKindsModel::ButtonCell, Qt::Checked);
    EXPECT_EQ(panel.kinds->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(panel.itemsBox->checkState(), Qt::Checked);
    EXPECT_EQ(panel.typeBox->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(panel.clean->isEnabled());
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
    panel.clickRowButton(0, 0);
    ASSERT_EQ(revealAsked.count(), 1);
    EXPECT_EQ(revealAsked.at(0).at(0).value<std::string>(), kept);
    panel.clickRowButton(0, 1);
    EXPECT_EQ(revealAsked.count(), 1);

    panel.deletion.leaveInPlace("/elsewhere/older", "an earlier reason");
    panel.deletion.remove = [&panel](const std::vector<std::string>& paths) {
        for (const std::string& p : paths) {
            panel.deleted.push_back(fs::path(p).filename().string());
            panel.deletion.leaveInPlace(p, "it is in use");
        }
    };
    panel.tick(panel.cleaner.itemsModel(), 0, MailItemsModel::ButtonCell, Qt::Checked);
    panel.clean->click();
    EXPECT_EQ(panel.deleted, std::vector<std::string>{"kept.pdf"});
    EXPECT_EQ(panel.status->text().toStdString(), "Selected 0 KB/1.00 KB - 1 left in place: it is in use");
    // Left again with no reason given: none of the earlier ones is borrowed.
    panel.deletion.remove = nullptr;
    panel.tick(panel.cleaner.itemsModel(), 0, MailItemsModel::ButtonCell, Qt::Checked);
    panel.clean->click();
    EXPECT_EQ(panel.status->text().toStdString(),
              "Selected 0 KB/1.00 KB - 1 left in place: the file could not be removed");

    panel.back->click();
    EXPECT_EQ(toolsPageAsked.count(), 1);
    panel.cleaner.shutDown();
    panel.back->click();
    panel.cleaner.showInFinder(kept);
    EXPECT_EQ(toolsPageAsked.count(), 1);
    EXPECT_EQ(revealAsked.count(), 1);
}

}  // namespace

namespace {

// The texts a mail row must show whole at the panel's size.
struct FitCase {
    const char* what;
    int needed;
    int room;
};

}  // namespace

TEST(MailCleaner, ListsShowTitledColumnsAndTheirTextsWholeAtThePanelSize) {
    const fs::path downloads =
        platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Mail Downloads";
    testenv::writeFile(downloads / "Invoice.pdf", std::string(1500, 'p'));
    Panel panel;
    panel.cleaner.mailClicked();
    ASSERT_TRUE(panel.searched());
    panel.showAtPanelSize();
    ASSERT_EQ(panel.cleaner.itemsModel()->rowCount(), 1);

    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(panel.cleaner.kindsModel()),
                                      static_cast<QAbstractItemModel*>(panel.cleaner.itemsModel())}) {
        ASSERT_EQ(model->columnCount(), 3);
        for (int section = 0; section < 3; ++section) {
            const QString title = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            bool number = false;
            title.toInt(&number);
            EXPECT_FALSE(title.isEmpty() || number) << "column " << section << " titled '" << title.toStdString() << "'";
        }
    }

    QTableView* items = panel.items;
    const QRect cell = items->visualRect(items->model()->index(0, MailItemsModel::MainCell));
    const auto buttons = panel.itemCell()->buttonRects(cell);
    const QFontMetrics font(QApplication::font());
    QFont small = QApplication::font();
    small.setPointSizeF(10);
    const controls::CustomTableCellView::Layout texts =
        controls::CustomTableCellView::layoutFor(panel.itemCell()->contentRect(cell), true, QString());
    const QHeaderView* header = items->horizontalHeader();
    const controls::CustomTableCellView::Layout kind = controls::CustomTableCellView::layoutFor(
        panel.kinds->visualRect(panel.kinds->model()->index(0, MailKindsModel::MainCell)), true,
        QStringLiteral("(12 items)"));
    const FitCase cases[] = {
        {"\"Open\" inside the list", int(buttons[1].right()), items->viewport()->width()},
        {"\"Open\" on its button", font.horizontalAdvance("Open") + 8, int(buttons[1].width())},
        {"\"Show\" on its button", font.horizontalAdvance("Show") + 8, int(buttons[0].width())},
        {"a size", font.horizontalAdvance("888.88 MB") + 8, header->sectionSize(MailItemsModel::SizeCell)},
        {"a size title", QFontMetrics(header->font()).horizontalAdvance("Size"), header->sectionSize(MailItemsModel::SizeCell)},
        {"a mark title", QFontMetrics(header->font()).horizontalAdvance("Mark"), header->sectionSize(MailItemsModel::ButtonCell)},
        {"an age", QFontMetrics(small).horizontalAdvance("Opened 11 months ago"), int(texts.additionalTextRect.width())},
        {"a name", QFontMetrics(controls::cellFont()).horizontalAdvance("Invoice 2024.pdf"), int(texts.textRect.width())},
        {"a kind", QFontMetrics(controls::cellFont()).horizontalAdvance("plain text document"), int(kind.textRect.width())},
        {"a kind's size", QFontMetrics(small).horizontalAdvance("180.00 KB"), int(kind.additionalTextRect.width())},
        {"a kind's count", QFontMetrics(small).horizontalAdvance("(12 items)"), int(kind.additionalTextCountRect.width())},
    };
    for (const FitCase& c : cases) EXPECT_LE(c.needed, c.room) << c.what;
    EXPECT_FALSE(items->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(panel.kinds->horizontalScrollBar()->isVisible());
}
