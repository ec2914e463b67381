// The issue outline over the scan result tree: the tri-state mark column is
// derived from the leaves that found something, a new mark goes down to every
// node below, the reflection keeps stored marks consistent with the counts,
// and the two totals texts follow the selection.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"
#include "AppDelegate.h"
#include "HoverButton.h"
#include "IssueMarks.h"
#include "ListCells.h"
#include "MainWindow.h"
#include "BrowserLeaves.h"
#include "ScanTree.h"
#include "LabelText.h"
#include "TestEnvironment.h"
#include "ViewTransparent.h"
#include "TreeProbe.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;
using platform::PlistArray;
using platform::PlistValue;
namespace key = engine::scanitem;
namespace marks = ostrelle::issuemarks;

using testenv::TextRun;
using testenv::runsOf;
using testenv::plainText;

void setCount(PlistValue& node, std::uint64_t count) { (*node.dict())[key::kCount] = PlistValue(count); }
void setMarkOf(PlistValue& node, int mark) { (*node.dict())[key::kMark] = PlistValue(mark); }
std::int64_t markOf(const PlistValue& node) { return node.find(key::kMark)->toInt(); }

class IssueOutlineTest : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // Safari and Firefox are installed.
        for (const char* app : {"Safari.app", "Firefox.app"})
            fs::create_directories(testenv::root() / "Applications" / app);
        controller = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, testenv::scratch() / "Fixture.app");
        controller->awakeFromNib();
        engine::populateArrayScanResults(ostrelle::TreeProbe::nodes(controller->scanPart().tree()), browsers::browserLeafShapes(),
                                         controller->presets().dictAutoM,
                                         controller->presets().dictAutoMTemp, [](const PlistValue&) {});
        ASSERT_EQ(tree().size(), 5u);
        ASSERT_EQ(browsers().size(), 2u);
    }
    void TearDown() override {
        controller.reset();
    }

    MainWindow& w() { return *controller->window(); }
    PlistArray& tree() { return ostrelle::TreeProbe::nodes(controller->scanPart().tree()); }
    PlistValue& root(int index) { return tree()[std::size_t(index)]; }
    PlistArray& browsers() { return *engine::itemChildren(root(engine::kInternetIssuesRoot)); }
    PlistArray& leaves(int browser) { return *engine::itemChildren(browsers()[std::size_t(browser)]); }

    // Counts as a scan leaves them: each leaf its own, parents the sums.
    void setLeafCount(int browser, int leaf, std::uint64_t count) {
        setCount(leaves(browser)[std::size_t(leaf)], count);
        for (PlistValue* parent : {&browsers()[std::size_t(browser)], &root(engine::kInternetIssuesRoot)}) {
            std::uint64_t sum = 0;
            for (const PlistValue& node : *engine::itemChildren(*parent))
                sum += std::uint64_t(node.find(key::kCount)->toInt());
            setCount(*parent, sum);
        }
    }

    QTreeWidgetItem* row(std::initializer_list<int> path) {
        QTreeWidgetItem* item = nullptr;
        for (int index : path)
            item = item ? item->child(index) : testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails")->topLevelItem(index);
        return item;
    }

    std::unique_ptr<AppDelegate> controller;
};

// ---- the displayed mark

TEST_F(IssueOutlineTest, DisplayedMarkFollowsTheLeavesThatFoundSomething) {
    PlistValue& safari = browsers()[0];
    PlistValue& internet = root(engine::kInternetIssuesRoot);
    // Nothing found anywhere: nothing is contributed, so the parents show on
    // whatever their leaves hold.
    for (PlistValue& leaf : leaves(0)) setMarkOf(leaf, 0);
    EXPECT_EQ(marks::displayedMark(safari), marks::kMarkOn);
    EXPECT_EQ(marks::displayedMark(internet), marks::kMarkOn);

    struct Case {
        int markHistory, markCache;
        int expected;
    };
    setLeafCount(0, 0, 4);  // Internet History
    setLeafCount(0, 1, 9);  // Internet Cache
    for (const Case& c : {Case{1, 1, marks::kMarkOn}, Case{1, 0, marks::kMarkMixed}, Case{0, 1, marks::kMarkMixed},
                          Case{0, 0, marks::kMarkOff}}) {
        setMarkOf(leaves(0)[0], c.markHistory);
        setMarkOf(leaves(0)[1], c.markCache);
        // A marked leaf that found nothing does not count either way.
        setMarkOf(leaves(0)[2], 1);
        EXPECT_EQ(marks::displayedMark(safari), c.expected) << c.markHistory << c.markCache;
        // The root looks through the browser nodes at the same leaves.
        EXPECT_EQ(marks::displayedMark(internet), c.expected) << c.markHistory << c.markCache;
    }
    // A leaf root shows its own mark.
    setMarkOf(root(engine::kJunkFilesRoot), 0);
    EXPECT_EQ(marks::displayedMark(root(engine::kJunkFilesRoot)), marks::kMarkOff);
    // An empty "Children Array" shows on.
    PlistValue empty = PlistValue(platform::PlistDict{{key::kChildrenArray, PlistValue(PlistArray{})},
                                                      {key::kMark, PlistValue(0)}});
    EXPECT_EQ(marks::displayedMark(empty), marks::kMarkOn);
}

TEST_F(IssueOutlineTest, CheckingARootChecksEveryLeafAndUncheckingOneLeafMakesItsParentsMixed) {
    for (int leaf = 0; leaf < 4; ++leaf) setLeafCount(0, leaf, std::uint64_t(leaf + 1));
    setLeafCount(1, 0, 7);
    controller->results().outline().reloadRows();
    QTreeWidgetItem* internet = row({1});
    ASSERT_NE(internet, nullptr);
    ASSERT_EQ(internet->childCount(), 2);
    ASSERT_EQ(internet->child(0)->childCount(), 4);

    // Safari's default marks leave History and Cookies off: mixed.
    EXPECT_EQ(row({1, 0})->checkState(1), Qt::PartiallyChecked);
    EXPECT_EQ(internet->checkState(1), Qt::PartiallyChecked);

    // The user checks the root's box: everything below it is marked.
    internet->setCheckState(1, Qt::Checked);
    for (int browser = 0; browser < 2; ++browser) {
        EXPECT_EQ(markOf(browsers()[std::size_t(browser)]), 1);
        for (const PlistValue& leaf : leaves(browser))
            if (leaf.find(key::kCount)->toInt() != 0) {
                EXPECT_EQ(markOf(leaf), 1);
            }
    }
    EXPECT_EQ(internet->checkState(1), Qt::Checked);
    EXPECT_EQ(row({1, 0, 2})->checkState(1), Qt::Checked);

    // One leaf unchecked: its browser node and the root show mixed, the
    // other browser stays checked; the stored parent marks stay 1.
    row({1, 0, 2})->setCheckState(1, Qt::Unchecked);
    EXPECT_EQ(markOf(leaves(0)[2]), 0);
    EXPECT_EQ(row({1, 0})->checkState(1), Qt::PartiallyChecked);
    EXPECT_EQ(internet->checkState(1), Qt::PartiallyChecked);
    EXPECT_EQ(row({1, 1})->checkState(1), Qt::Checked);
    EXPECT_EQ(markOf(browsers()[0]), 1);
    EXPECT_EQ(markOf(root(engine::kInternetIssuesRoot)), 1);

    // A click on the mixed parent turns it on, and both leaves with it.
    row({1, 0})->setCheckState(1, Qt::Checked);
    EXPECT_EQ(markOf(leaves(0)[2]), 1);
    EXPECT_EQ(internet->checkState(1), Qt::Checked);
    // Unchecking the root unmarks all and stores 0 on every parent.
    internet->setCheckState(1, Qt::Unchecked);
    EXPECT_EQ(markOf(root(engine::kInternetIssuesRoot)), 0);
    EXPECT_EQ(markOf(browsers()[1]), 0);
    EXPECT_EQ(row({1, 0, 0})->checkState(1), Qt::Unchecked);
}

TEST_F(IssueOutlineTest, RowsShowTheNodesAndDisableTheBoxOfWhatFoundNothing) {
    setCount(root(engine::kJunkFilesRoot), 12);
    setLeafCount(0, 1, 3);
    controller->results().outline().reloadRows();
    QTreeWidget* outline = testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails");
    ASSERT_EQ(outline->topLevelItemCount(), 5);
    const auto cell = row({0})->data(0, controls::kCellObjectValueRole).value<controls::OutlineCellItem>();
    EXPECT_EQ(cell.description, QStringLiteral("Junk Files"));
    EXPECT_EQ(cell.count, 12);
    EXPECT_TRUE(cell.isRootItem);
    EXPECT_EQ(row({0})->toolTip(0), QStringLiteral("Junk Files"));
    EXPECT_FALSE(
        row({1, 0, 1})->data(0, controls::kCellObjectValueRole).value<controls::OutlineCellItem>().isRootItem);

    // Trash found nothing: unchecked and not checkable, whatever its mark.
    ASSERT_EQ(markOf(root(engine::kTrashFilesRoot)), 1);
    EXPECT_EQ(row({2})->checkState(1), Qt::Unchecked);
    EXPECT_FALSE(row({2})->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(row({1, 0, 1})->flags() & Qt::ItemIsUserCheckable);

    // A later reload keeps the rows (and their expansion) that still exist.
    row({1})->setExpanded(true);
    QTreeWidgetItem* kept = row({1, 0});
    controller->results().outline().reloadRows();
    EXPECT_EQ(row({1, 0}), kept);
    EXPECT_TRUE(row({1})->isExpanded());
    // An emptied tree empties the outline.
    tree().clear();
    controller->results().outline().reloadRows();
    EXPECT_EQ(outline->topLevelItemCount(), 0);
}

// Every mark box shows a frame of its own, ticked, mixed, unticked or
// disabled: along the four sides of the box nearly every pixel is dark.
TEST_F(IssueOutlineTest, EveryMarkBoxIsFramedInEveryState) {
    setCount(root(engine::kJunkFilesRoot), 12);
    setLeafCount(0, 0, 2);
    setLeafCount(0, 1, 3);
    setMarkOf(leaves(0)[0], 0);
    setMarkOf(leaves(0)[1], 1);
    controller->results().outline().reloadRows();
    QTreeWidget* outline = testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails");
    row({1})->setExpanded(true);
    row({1, 0})->setExpanded(true);
    outline->clearSelection();
    outline->setCurrentItem(nullptr);
    w().show();
    const struct {
        const char* what;
        QTreeWidgetItem* item;
        Qt::CheckState state;
    } boxes[] = {{"ticked", row({0}), Qt::Checked},
                 {"mixed", row({1, 0}), Qt::PartiallyChecked},
                 {"unticked", row({1, 0, 0}), Qt::Unchecked},
                 {"found nothing", row({2}), Qt::Unchecked}};
    const QImage view = outline->viewport()->grab().toImage();
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.what);
        ASSERT_EQ(b.item->checkState(1), b.state);
        const QRect line = outline->visualItemRect(b.item);
        const QRect cell(outline->header()->sectionViewportPosition(1), line.top(), outline->header()->sectionSize(1),
                         line.height());
        ASSERT_FALSE(cell.isEmpty());
        auto dark = [&](int x, int y) { return qGray(view.pixel(x, y)) < 170; };
        QRect inked;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (dark(x, y)) inked |= QRect(x, y, 1, 1);
        ASSERT_GE(inked.width(), 9);
        ASSERT_GE(inked.height(), 9);
        int onEdges = 0, edgeLength = 0;
        for (int x = inked.left(); x <= inked.right(); ++x, edgeLength += 2)
            onEdges += int(dark(x, inked.top())) + int(dark(x, inked.bottom()));
        for (int y = inked.top(); y <= inked.bottom(); ++y, edgeLength += 2)
            onEdges += int(dark(inked.left(), y)) + int(dark(inked.right(), y));
        EXPECT_GE(onEdges * 10, edgeLength * 9) << onEdges << " of " << edgeLength << " frame pixels";
    }
}

// ---- reflection and totals

TEST_F(IssueOutlineTest, ReflectionClearsWhatFoundNothingAndWritesBothTotals) {
    setCount(root(engine::kJunkFilesRoot), 12);
    setLeafCount(0, 1, 5);  // Safari cache, marked by default
    setLeafCount(1, 0, 8);  // Firefox history, unmarked by default
    setCount(root(engine::kTrashFilesRoot), 0);
    setCount(root(engine::kApplicationJunkRoot), 0);
    setMarkOf(root(engine::kApplicationJunkRoot), 1);
    // Firefox: the user marked everything, though only history found anything.
    marks::setMarkDown(browsers()[1], key::kMark, 1);
    setMarkOf(leaves(1)[0], 0);

    controller->results().outline().reflectMarks();
    // Every leaf that found nothing is unmarked; a browser node whose marked
    // leaves found nothing stores 0.
    for (int browser = 0; browser < 2; ++browser)
        for (const PlistValue& leaf : leaves(browser))
            if (leaf.find(key::kCount)->toInt() == 0) {
                EXPECT_EQ(markOf(leaf), 0);
            }
    EXPECT_EQ(markOf(browsers()[0]), 1);
    EXPECT_EQ(markOf(browsers()[1]), 0);
    EXPECT_EQ(markOf(root(engine::kInternetIssuesRoot)), 1);
    EXPECT_EQ(markOf(root(engine::kApplicationJunkRoot)), 0) << "a root that found nothing";

    // The junk count is not part of the issue total.
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalIssues")), QStringLiteral("5 Issues Selected to Repair"));
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalJunk")), QStringLiteral("12 Junk Files Selected to Clean"));
    const QColor red = QColor::fromRgbF(197 / 255.0f, 56 / 255.0f, 41 / 255.0f);
    const std::vector<TextRun> issues = runsOf(testenv::child<QLabel>(w(), "textTotalIssues"));
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].text, QStringLiteral("5"));
    EXPECT_EQ(issues[0].color.rgb(), red.rgb());
    EXPECT_NE(issues[1].color.rgb(), red.rgb());
    const std::vector<TextRun> junk = runsOf(testenv::child<QLabel>(w(), "textTotalJunk"));
    ASSERT_GE(junk.size(), 2u);
    EXPECT_EQ(junk[0].text, QStringLiteral("12"));
    EXPECT_EQ(junk[0].color.rgb(), red.rgb());
    EXPECT_TRUE(testenv::child<QLabel>(w(), "textTotalIssues")->alignment() & Qt::AlignHCenter);

    // Unmarking junk and marking Firefox history moves both totals.
    setMarkOf(root(engine::kJunkFilesRoot), 0);
    setMarkOf(leaves(1)[0], 1);
    controller->results().outline().reflectMarks();
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalIssues")), QStringLiteral("13 Issues Selected to Repair"));
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalJunk")), QStringLiteral("0 Junk Files Selected to Clean"));
    EXPECT_EQ(markOf(browsers()[1]), 1);
}

// Below a root the scan counted whole, a node that found nothing reads 0;
// below one a stop cut short, even after it found something, such a node may
// never have been reached and reads skipped, while what was found reads its
// count.
TEST_F(IssueOutlineTest, BelowARootCutShortANodeThatFoundNothingReadsSkipped) {
    setLeafCount(0, 1, 3);  // Safari's cache
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "cut short" : "counted whole");
        PlistValue& internet = root(engine::kInternetIssuesRoot);
        (*internet.dict())[key::kScanDone] = PlistValue(true);
        if (cutShort)
            (*internet.dict())[key::kCountCutShort] = PlistValue(true);
        else
            internet.dict()->erase(key::kCountCutShort);
        controller->results().outline().reloadRows();
        const auto cell = [&](std::initializer_list<int> path) {
            return row(path)->data(0, controls::kCellObjectValueRole).value<controls::OutlineCellItem>();
        };
        EXPECT_FALSE(cell({1}).skipped);
        EXPECT_EQ(cell({1}).count, 3);
        EXPECT_FALSE(cell({1, 0}).skipped);
        EXPECT_FALSE(cell({1, 0, 1}).skipped);
        EXPECT_EQ(cell({1, 0, 1}).count, 3);
        EXPECT_EQ(cell({1, 0, 0}).skipped, cutShort) << "Safari's history";
        EXPECT_EQ(cell({1, 1}).skipped, cutShort) << "Firefox";
        EXPECT_EQ(cell({1, 1, 0}).skipped, cutShort) << "Firefox's history";
    }
}

TEST_F(IssueOutlineTest, ABrowserThatFoundNothingIsCheckedUntilTheUserMarksIt) {
    // Counts present but all zero below Safari; Firefox found something so
    // the root keeps a non-zero count.
    setLeafCount(1, 0, 2);
    controller->results().outline().reloadRows();
    // Its mark value is on (nothing contributed), but a node that found
    // nothing is drawn with an unchecked, disabled box.
    EXPECT_EQ(marks::displayedMark(browsers()[0]), marks::kMarkOn);
    EXPECT_EQ(row({1, 0})->checkState(1), Qt::Unchecked);
    EXPECT_FALSE(row({1, 0})->data(1, Qt::UserRole + 2).toBool());
    for (int leaf = 0; leaf < 4; ++leaf) {
        EXPECT_EQ(row({1, 0, leaf})->checkState(1), Qt::Unchecked);
        EXPECT_FALSE(row({1, 0, leaf})->data(1, Qt::UserRole + 2).toBool());
    }
    controller->results().outline().setMark({1, 0}, 1);
    for (const PlistValue& leaf : leaves(0)) EXPECT_EQ(markOf(leaf), 0);
    EXPECT_EQ(markOf(browsers()[0]), 0);
}

TEST_F(IssueOutlineTest, SelectionShowsTheHelpTextOfItsNode) {
    const QString general = QStringLiteral(
        "Ostrelle has found all the errors that are affecting your Mac, as listed on the left side. It\u2019s "
        "recommended to select all the errors and repair them, however you can also select and clean as per "
        "your preference.");
    controller->results().outline().reloadRows();
    controller->results().outline().selectionDidChange();
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldIssuesDescription")->text(), general);
    row({2})->setSelected(true);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldIssuesDescription")->text().toStdString(),
              root(engine::kTrashFilesRoot).find(key::kInfoDescription)->toString());
    testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails")->clearSelection();
    (*root(engine::kTrashFilesRoot).dict()).erase(key::kInfoDescription);
    row({2})->setSelected(true);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldIssuesDescription")->text(), general);
}

// ---- what the clean entry counts

TEST_F(IssueOutlineTest, OnlyMarkedRootsThatFoundSomethingAreSelectedForCleaning) {
    EXPECT_EQ(marks::itemsSelectedForCleaning(PlistArray{}), 0u);
    EXPECT_EQ(controller->results().mainButton().itemsSelectedForCleaning(), 0u) << "marked, but nothing found";
    setCount(root(engine::kTrashFilesRoot), 3);
    setMarkOf(root(engine::kTrashFilesRoot), 0);
    EXPECT_EQ(controller->results().mainButton().itemsSelectedForCleaning(), 0u);
    setMarkOf(root(engine::kTrashFilesRoot), 1);
    setCount(root(engine::kBinaryCutterRoot), 1);
    EXPECT_EQ(controller->results().mainButton().itemsSelectedForCleaning(), 2u);
    // The leaves under Internet Issues are not looked at: the root's own mark is.
    setLeafCount(0, 0, 4);
    for (PlistValue& leaf : leaves(0)) setMarkOf(leaf, 0);
    EXPECT_EQ(controller->results().mainButton().itemsSelectedForCleaning(), 3u);
}

}  // namespace
