// The mail page alone: it shows what the mail cleaner tells, tells what the
// user clicks, ticks and chooses, and lays its lists out so their texts show
// whole; the cleaner gives it its lists. Wired to the cleaner, its Clean
// removes on a worker while the window answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "Child.h"
#include "FakeDeletionFrontDoor.h"
#include "ListCells.h"
#include "MailCleaner.h"
#include "MailListModels.h"
#include "pages/MailPageWiring.h"
#include "pages/PageTabView.h"
#include "Paths.h"
#include "TableCellViews.h"
#include "TestEnvironment.h"
#include "TitledButton.h"
#include "pages/ToolPages.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

// The page at the main window's page size over a searched cleaner's lists.
struct Page {
    // The page is constructed with tabs, and Page never deletes it.
    MainPageTabView tabs;
    MailPage* page = new MailPage(tabs);
    MailCleaner cleaner;
    // Members are initialised in declaration order, so these lookups run after page is built.
    // Moving them above page would search through an unset pointer.
    QTableView* kinds = testenv::child<QTableView>(*page, "mailTableView");
    QTableView* items = testenv::child<QTableView>(*page, "mailTableViewItems");

    // The models are built from the cleaner and handed to the page. The page is not wired to the
    // cleaner here, so its signals reach only the tests' spies. setUp gets no deletion object.
    Page() {
        const MailModels models = makeMailModels(cleaner);
        page->setModels(models.kinds, models.items);
        cleaner.setUp(nullptr);
    }
    // Shuts the cleaner down before its members and the page are destroyed.
    ~Page() { cleaner.shutDown(); }
    // Starts a search and pumps events until the model has loaded and the search is over. It
    // returns pumpUntil's result, which is false if that never happens.
    bool searched() {
        cleaner.mailClicked();
        return testenv::pumpUntil([this] { return cleaner.model().loaded() && !cleaner.searching(); });
    }
    // 812 by 440 is the main window's page size. The widths and scroll bars checked later are
    // those of the shown page at this size.
    void show() {
        tabs.resize(812, 440);
        tabs.show();
        QCoreApplication::processEvents();
    }
    template <typename T>
    T* control(const char* name) const {
        return testenv::child<T>(*page, name);
    }
    // Returns null if the MainCell column's delegate is not a CustomButtonsCellView.
    controls::CustomButtonsCellView* itemCell() const {
        return dynamic_cast<controls::CustomButtonsCellView*>(items->itemDelegateForColumn(MailItemsModel::MainCell));
    }
    // A press and release on button 0 (Show) or 1 (Open) of an items row.
    void clickRowButton(int row, int button) {
        // The click point is the centre of the button rect that the cell view computes from the
        // row's visual rect, so it follows the delegate's own layout.
        const QRect cell = items->visualRect(items->model()->index(row, MailItemsModel::MainCell));
        const QPoint at = itemCell()->buttonRects(cell)[std::size_t(button)].center().toPoint();
        // Both events are sent synchronously to the viewport. The press carries LeftButton in its
        // held buttons and the release carries none, as a real click does.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, items->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(items->viewport(), &event);
        }
    }
};

// Mail's downloads folder inside its container under the resolved Library. The tests write
// attachments here for the search to find.
fs::path mailDownloads() {
    return platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Mail Downloads";
}

TEST(MailPage, ShowsWhatTheCleanerTells) {
    Page p;
    auto* status = p.control<QLabel>("progressText");
    auto* progress = p.control<QProgressBar>("emailProgress");
    auto* clean = p.control<TitledButton>("cleanMailButton");
    p.page->showProgressText(QStringLiteral("Cleaning, please wait..."));
    EXPECT_EQ(status->text(), "Cleaning, please wait...");
    p.page->setBusy(true);
    EXPECT_EQ(progress->maximum(), 0);  // busy
    p.page->setBusy(false);
    // A maximum of 1 gives a determinate bar again once the page is not busy.
    EXPECT_EQ(progress->maximum(), 1);

    MailCleanerState state;
    // A Mixed state must show as Qt::PartiallyChecked on the box.
    state.typeSelectAll = CheckState::Mixed;
    state.itemsSelectAll = CheckState::Off;
    state.cleanEnabled = true;
    // showState also moves the items sort popup to this index and puts statusText in the status
    // label.
    state.itemPopupIndex = 2;
    state.statusText = QStringLiteral("Selected 1.50 KB/2.00 KB");
    p.page->showState(state);
    EXPECT_EQ(p.control<QCheckBox>("typeSelectAllButton")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(p.control<QCheckBox>("itemsSelectAllButton")->checkState(), Qt::Unchecked);
    EXPECT_TRUE(clean->isEnabled());
    EXPECT_EQ(p.control<QComboBox>("itemPopup")->currentIndex(), 2);
    EXPECT_EQ(status->text(), "Selected 1.50 KB/2.00 KB");
    state.cleanEnabled = false;
    p.page->showState(state);
    EXPECT_FALSE(clean->isEnabled());
}

// Each control tells its ask once; a selection the cleaner asks for is not
// told back as the user's.
TEST(MailPage, ControlsTellWhatTheUserAsks) {
    // A 1500-byte pdf in Mail Downloads and a two-byte text file under Mail give two kinds after
    // the search.
    testenv::writeFile(mailDownloads() / "one.pdf", std::string(1500, 'p'));
    testenv::writeFile(platform::userLibraryDirectory() / "Mail" / "b.txt", "bb");
    Page p;
    ASSERT_TRUE(p.searched());
    p.show();
    ASSERT_EQ(p.kinds->model()->rowCount(), 2);

    QSignalSpy kindsBox(p.page, &MailPage::kindsBoxClicked), itemsBox(p.page, &MailPage::itemsBoxClicked);
    auto* typeBox = p.control<QCheckBox>("typeSelectAllButton");
    // setCheckState only sets a starting state and tells nothing. Only the two clicks are counted.
    typeBox->setCheckState(Qt::PartiallyChecked);
    typeBox->click();  // mixed -> on
    typeBox->click();  // on -> off
    ASSERT_EQ(kindsBox.count(), 2);
    EXPECT_EQ(kindsBox.at(0).at(0).value<CheckState>(), CheckState::On);
    EXPECT_EQ(kindsBox.at(1).at(0).value<CheckState>(), CheckState::Off);
    auto* itemsAll = p.control<QCheckBox>("itemsSelectAllButton");
    // From Off, this box tells Mixed, while the kinds box cycles Mixed to On to Off. The next
    // state depends on which box is clicked.
    itemsAll->setCheckState(Qt::Unchecked);
    itemsAll->click();
    ASSERT_EQ(itemsBox.count(), 1);
    EXPECT_EQ(itemsBox.at(0).at(0).value<CheckState>(), CheckState::Mixed);  // off -> mixed

    QSignalSpy kindsOrder(p.page, &MailPage::kindsOrderChosen), itemsOrder(p.page, &MailPage::itemsOrderChosen);
    // Emitting activated stands in for a user's choice. The page passes each index on unchanged.
    emit p.control<QComboBox>("mailTypePopup")->activated(1);
    emit p.control<QComboBox>("itemPopup")->activated(2);
    ASSERT_EQ(kindsOrder.count(), 1);
    EXPECT_EQ(kindsOrder.at(0).at(0).toInt(), 1);
    ASSERT_EQ(itemsOrder.count(), 1);
    EXPECT_EQ(itemsOrder.at(0).at(0).toInt(), 2);

    QSignalSpy selected(p.page, &MailPage::kindRowSelected);
    // A selection the cleaner asks for emits nothing. Asking for -1 leaves no row selected.
    p.page->selectKindRow(1);
    p.page->selectKindRow(-1);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(p.kinds->selectionModel()->selectedRows().isEmpty());
    // Selecting through the view is told once, with the row number.
    p.kinds->selectRow(0);  // as a click does
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 0);

    QSignalSpy buttons(p.page, &MailPage::rowButtonClicked);
    ASSERT_GT(p.items->model()->rowCount(), 0);
    // Each click is told as a (row, button) pair, with Show as 0 and Open as 1.
    p.clickRowButton(0, 0);
    p.clickRowButton(0, 1);
    ASSERT_EQ(buttons.count(), 2);
    EXPECT_EQ(buttons.at(0), (QList<QVariant>{0, 0}));
    EXPECT_EQ(buttons.at(1), (QList<QVariant>{0, 1}));

    QSignalSpy clean(p.page, &MailPage::cleanClicked), back(p.page, &MailPage::backClicked);
    MailCleanerState state;
    state.cleanEnabled = true;
    // The Clean button is enabled only through showState, so this comes before its click.
    p.page->showState(state);
    p.control<TitledButton>("cleanMailButton")->click();
    p.control<TitledButton>("emailBackButton")->click();
    EXPECT_EQ(clean.count(), 1);
    EXPECT_EQ(back.count(), 1);
}

// The texts a mail row must show whole at the page's size.
struct FitCase {
    const char* what;
    int needed;
    int room;
};

TEST(MailPage, ListsShowTitledColumnsAndTheirTextsWholeAtThePanelSize) {
    testenv::writeFile(mailDownloads() / "Invoice.pdf", std::string(1500, 'p'));
    Page p;
    ASSERT_TRUE(p.searched());
    p.show();
    ASSERT_EQ(p.items->model()->rowCount(), 1);

    // Each list needs three columns with real titles. An empty title, or a bare number such as a
    // default section number, fails.
    for (QAbstractItemModel* model : {p.kinds->model(), p.items->model()}) {
        ASSERT_EQ(model->columnCount(), 3);
        for (int section = 0; section < 3; ++section) {
            const QString title = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            bool number = false;
            title.toInt(&number);
            EXPECT_FALSE(title.isEmpty() || number) << "column " << section << " titled '" << title.toStdString() << "'";
        }
    }

    QTableView* items = p.items;
    const QRect cell = items->visualRect(items->model()->index(0, MailItemsModel::MainCell));
    const auto buttons = p.itemCell()->buttonRects(cell);
    // Buttons and sizes are measured in the application font. Ages, kind sizes and counts are
    // measured in the same font at 10 points.
    const QFontMetrics font(QApplication::font());
    QFont small = QApplication::font();
    small.setPointSizeF(10);
    // The items cell is laid out with no count text, and the kinds cell with "(12 items)", so the
    // kinds cell also has a count rect to check.
    const controls::CustomTableCellView::Layout texts =
        controls::CustomTableCellView::layoutFor(p.itemCell()->contentRect(cell), true, QString());
    const QHeaderView* header = items->horizontalHeader();
    const controls::CustomTableCellView::Layout kind = controls::CustomTableCellView::layoutFor(
        p.kinds->visualRect(p.kinds->model()->index(0, MailKindsModel::MainCell)), true,
        QStringLiteral("(12 items)"));
    // The +8 allows padding around a button's title or a size. "888.88 MB" stands for a wide size
    // text.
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
    // Nothing may need a horizontal scroll at this size either.
    EXPECT_FALSE(items->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(p.kinds->horizontalScrollBar()->isVisible());
}

// The page wired to its cleaner as the program wires it, over a deletion
// that holds a removal asked on a worker until the test lets it go. One
// asked on the main thread is not held (nothing would let it go) but noted.
struct WiredPage {
    MainPageTabView tabs;
    MailPage* page = new MailPage(tabs);
    testenv::FakeDeletionFrontDoor deletion;
    // Recorded while the test constructs the page, on the thread that runs the event loop.
    const std::thread::id mainThread = std::this_thread::get_id();
    // handed counts calls to remove. askedOnMain notes a first call that came on the main thread.
    std::atomic<int> handed{0}, askedOnMain{0};
    // reached tells the test that the worker is inside remove. release, seen through the shared
    // future, lets it go on.
    std::promise<void> reached, release;
    std::shared_future<void> released = release.get_future().share();
    bool letGo = false;
    int toolsPages = 0;
    MailCleaner cleaner;

    WiredPage() {
        // Only the first call is held, and only off the main thread. Every call then deletes its
        // paths, so a reload sees them gone.
        deletion.remove = [this](const std::vector<std::string>& paths) {
            if (++handed == 1) {
                if (std::this_thread::get_id() == mainThread) {
                    ++askedOnMain;
                } else {
                    reached.set_value();
                    released.wait();
                }
            }
            for (const std::string& path : paths) fs::remove(path);
        };
        // Wires the page and the cleaner as the program does. The counter notes each time the
        // cleaner asks for the tools page, which is what Back leads to.
        connectView(cleaner, *page);
        QObject::connect(&cleaner, &MailCleaner::toolsPageAsked, [this] { ++toolsPages; });
        cleaner.setUp(&deletion);
        tabs.selectTabViewItemWithIdentifier(ostrelle::Page::Mail);
        tabs.resize(812, 440);
        tabs.show();
    }
    // Release comes before shutDown, so a worker held in remove is free to finish before the
    // cleaner shuts down.
    ~WiredPage() {
        letRemovalGo();
        cleaner.shutDown();
    }
    void letRemovalGo() {
        // Guards against a second set_value, which a std::promise answers with std::future_error.
        if (letGo) return;
        letGo = true;
        release.set_value();
    }
    template <typename T>
    T* control(const char* name) const {
        return testenv::child<T>(*page, name);
    }
    QTableView* kinds() const { return control<QTableView>("mailTableView"); }
    // A press and release posted to a button, served when the main loop turns.
    void postClick(QWidget* button) {
        const QPointF at = QRectF(button->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                        Qt::NoModifier));
    }
};

TEST(MailPage, CleanRemovesOnAWorkerWhileTheWindowAnswersThenTheListsReload) {
    testenv::writeFile(mailDownloads() / "one.pdf", std::string(1500, 'p'));
    testenv::writeFile(platform::userLibraryDirectory() / "Mail" / "b.txt", "bb");
    WiredPage p;
    p.cleaner.mailClicked();
    ASSERT_TRUE(testenv::pumpUntil([&] { return p.cleaner.model().loaded() && !p.cleaner.searching(); }));
    QAbstractItemModel* kinds = p.kinds()->model();
    ASSERT_EQ(kinds->rowCount(), 2);
    int pdfRow = -1;
    for (int row = 0; row < kinds->rowCount(); ++row)
        if (p.cleaner.model().kindAt(std::size_t(row))->items.front()->name == "one.pdf") pdfRow = row;
    ASSERT_GE(pdfRow, 0);
    // Ticks that kind through the check-state role, as its checkbox would.
    kinds->setData(kinds->index(pdfRow, MailKindsModel::ButtonCell), Qt::Checked, Qt::CheckStateRole);
    auto* clean = p.control<TitledButton>("cleanMailButton");
    auto* status = p.control<QLabel>("progressText");
    auto* progress = p.control<QProgressBar>("emailProgress");
    ASSERT_TRUE(clean->isEnabled());
    QSignalSpy reloads(kinds, &QAbstractItemModel::modelReset);

    clean->click();
    // click returns before any removal. Had the first removal run on the main thread, the fake
    // would have let it through and counted it here.
    ASSERT_EQ(p.askedOnMain.load(), 0) << "the removal ran on the main thread, holding the window";
    // Waits until the worker is inside remove and held.
    p.reached.get_future().wait();
    // Held: the page shows the clean under way and a second Clean does nothing.
    EXPECT_EQ(status->text(), "Cleaning, please wait...");
    EXPECT_EQ(progress->maximum(), 0);
    EXPECT_FALSE(clean->isEnabled());
    // A second Clean while held starts nothing: the model is not reset, and the handed count
    // checked at the end stays at 1.
    emit p.page->cleanClicked();
    EXPECT_EQ(reloads.count(), 0);
    // The window answers meanwhile: a click and a queued call are served.
    bool served = false;
    // A queued call and a posted Back click must both be served while the worker is still held.
    QMetaObject::invokeMethod(p.page, [&] { served = true; }, Qt::QueuedConnection);
    p.postClick(p.control<TitledButton>("emailBackButton"));
    EXPECT_TRUE(testenv::pumpUntil([&] { return served && p.toolsPages == 1; }));
    EXPECT_EQ(status->text(), "Cleaning, please wait...");
    // The fake has not reached its deletion yet, so the file is still there.
    EXPECT_TRUE(fs::exists(mailDownloads() / "one.pdf"));

    // Let go: the outcome comes back and the lists reload without the file.
    p.letRemovalGo();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !p.cleaner.cleaning(); }));
    EXPECT_GE(reloads.count(), 1);
    // Only the kind from the Mail text file is left.
    EXPECT_EQ(kinds->rowCount(), 1);
    EXPECT_FALSE(fs::exists(mailDownloads() / "one.pdf"));
    EXPECT_EQ(p.handed.load(), 1);
    EXPECT_EQ(status->text().toStdString(), p.cleaner.model().statusText());
    // Nothing is marked after the reload, so the selected size reads 0 KB.
    EXPECT_TRUE(status->text().startsWith("Selected 0 KB/"));
    EXPECT_EQ(progress->maximum(), 1);
    EXPECT_FALSE(clean->isEnabled());
}

}  // namespace
