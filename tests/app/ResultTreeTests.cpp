// The scan result tree's verbs on a small hand-made tree: each changes the
// nodes it names and tells one change, of its kind and row; a row or path
// that reaches no node changes nothing and tells nothing.
#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ResultTree.h"
#include "ScanItem.h"
#include "TreeProbe.h"

namespace result_tree_tests {

using ostrelle::ResultTree;
using ostrelle::TreeProbe;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
using Change = ResultTree::Change;
namespace key = engine::scanitem;

// Builds one node as a plist dictionary: the name sits inside a nested description dictionary, and
// count, size and mark sit beside it. The children key is written only when the list is non-empty,
// so a leaf has no children array at all.
PlistValue node(const char* name, std::uint64_t count, std::uint64_t size, int mark, PlistArray children = {}) {
    PlistDict d{{key::kDescriptionDictionary, PlistValue(PlistDict{{key::kDescription, PlistValue(name)}})},
                {key::kCount, PlistValue(count)},
                {key::kSizeNum, PlistValue(size)},
                {key::kMark, PlistValue(mark)}};
    // The trash and the junk root get no children key here. That is why addLeafScanFigures on root
    // 0 finds no browser and reaches no node.
    if (!children.empty()) d[key::kChildrenArray] = PlistValue(std::move(children));
    return PlistValue(std::move(d));
}

// A key that is absent reads as 0, so these checks cannot tell a missing figure from a zero one.
std::uint64_t number(const PlistValue& n, const char* name) {
    const PlistValue* value = n.find(name);
    return value ? std::uint64_t(value->toInt()) : 0;
}

// An absent key reads as false, so an EXPECT_FALSE on a flag passes whether the key was never
// written or was written false.
bool flag(const PlistValue& n, const char* name) {
    const PlistValue* value = n.find(name);
    return value && value->toBool();
}

// One emission of ResultTree::changed, with its kind and row. The defaulted == lets a whole vector
// of them be compared in one expectation.
struct Told {
    Change change;
    int row;
    bool operator==(const Told&) const = default;
};

class ResultTreeTest : public testing::Test {
public:
    void SetUp() override {
        // Junk 3 (40 bytes); Internet Issues: Safari with history 4 (unmarked)
        // and cache 5 (marked), Firefox with history 2; the trash nothing.
        nodes() = {node(engine::rootname::kJunkFiles, 3, 40, 1),
                   node(engine::rootname::kInternetIssues, 11, 110, 1,
                        {node(engine::browsernode::kSafari, 9, 90, 1,
                              {node(engine::leafname::kInternetHistory, 4, 40, 0),
                               node(engine::leafname::kInternetCache, 5, 50, 1)}),
                         node(engine::browsernode::kFirefox, 2, 20, 1,
                              {node(engine::leafname::kInternetHistory, 2, 20, 1)})}),
                   node(engine::rootname::kTrashFiles, 0, 0, 1)};
        // Every changed signal is appended to told in the order it is emitted. Each test clears
        // told before the verb under test, so only that verb's signals are counted.
        QObject::connect(&tree, &ResultTree::changed,
                         [this](Change change, int row) { told.push_back({change, row}); });
    }

    // TreeProbe reaches the tree's own array. Writing through it seeds or resets the nodes without
    // emitting changed.
    PlistArray& nodes() { return TreeProbe::nodes(tree); }
    const PlistValue& root(int row) { return nodes()[std::size_t(row)]; }
    // The children of root 1 are dereferenced without a check. Only root 1 (Internet Issues) has
    // children, so browser and leaf are valid only under it.
    const PlistValue& browser(int index) { return (*engine::itemChildren(root(1)))[std::size_t(index)]; }
    const PlistValue& leaf(int browserIndex, int index) {
        return (*engine::itemChildren(browser(browserIndex)))[std::size_t(index)];
    }

    ResultTree tree;
    std::vector<Told> told;
};

TEST_F(ResultTreeTest, EachVerbChangesItsNodesAndTellsOnce) {
    struct Case {
        const char* what;
        std::function<void(ResultTree&)> verb;
        Told expected;
        std::function<void(ResultTreeTest&)> check;
    };
    // Each case runs one verb, checks the nodes it should have moved, and names the single change
    // it must tell.
    const std::vector<Case> cases = {
        {"a root's scan figures, cut short", [](ResultTree& t) { EXPECT_TRUE(t.setScanFigures(2, {6, 600}, true)); },
         {Change::ScanFigures, 2},
         [](ResultTreeTest& f) {
             EXPECT_EQ(number(f.root(2), key::kCount), 6u);
             EXPECT_EQ(number(f.root(2), key::kSizeNum), 600u);
             EXPECT_TRUE(flag(f.root(2), key::kCountCutShort));
         }},
        {"a leaf's scan figures reach its parents",
         [](ResultTree& t) { EXPECT_TRUE(t.addLeafScanFigures(1, 1, 0, {3, 30}, "locked")); },
         {Change::ScanFigures, 1},
         [](ResultTreeTest& f) {
             EXPECT_EQ(number(f.leaf(1, 0), key::kCount), 3u);
             EXPECT_EQ(f.leaf(1, 0).find(key::kNotRead)->toString(), "locked");
             // Firefox was 2 items and 20 bytes, and its history gains 3 and 30, giving 5 and 50.
             // Root 1 goes from 11 and 110 to 14 and 140. Safari stays at 9.
             EXPECT_EQ(number(f.browser(1), key::kCount), 2u + 3u);
             EXPECT_EQ(number(f.browser(1), key::kSizeNum), 20u + 30u);
             EXPECT_EQ(number(f.root(1), key::kCount), 11u + 3u);
             EXPECT_EQ(number(f.root(1), key::kSizeNum), 110u + 30u);
             EXPECT_EQ(number(f.browser(0), key::kCount), 9u) << "the other browser";
         }},
        {"a root's count cut short, its leaves' counts kept",
         [](ResultTree& t) { EXPECT_TRUE(t.setScanCutShort(1)); }, {Change::ScanFigures, 1},
         [](ResultTreeTest& f) {
             EXPECT_TRUE(flag(f.root(1), key::kCountCutShort));
             EXPECT_EQ(number(f.root(1), key::kCount), 11u);
             EXPECT_EQ(number(f.leaf(0, 1), key::kCount), 5u);
             EXPECT_FALSE(flag(f.root(1), key::kScanDone));
         }},
        {"scan done", [](ResultTree& t) { EXPECT_TRUE(t.setScanDone(0)); }, {Change::ScanFigures, 0},
         [](ResultTreeTest& f) { EXPECT_TRUE(flag(f.root(0), key::kScanDone)); }},
        {"a root's clean figures, counted whole",
         [](ResultTree& t) {
             (*TreeProbe::nodes(t)[0].dict())[key::kCountCutShort] = PlistValue(true);
             // The cut-short flag is set first, so passing false is seen to remove the key rather
             // than find it already absent.
             EXPECT_TRUE(t.setCleanFigures(0, {1, 10}, false));
         },
         {Change::CleanFigures, 0},
         [](ResultTreeTest& f) {
             EXPECT_EQ(number(f.root(0), key::kCount), 1u);
             EXPECT_EQ(number(f.root(0), key::kSizeNum), 10u);
             EXPECT_EQ(f.root(0).find(key::kCountCutShort), nullptr);
         }},
        {"a root's clean figures, the flag left as it is",
         [](ResultTree& t) {
             (*TreeProbe::nodes(t)[0].dict())[key::kCountCutShort] = PlistValue(true);
             // With std::nullopt the flag set just above must survive, while the figures still
             // drop to zero.
             EXPECT_TRUE(t.setCleanFigures(0, {0, 0}, std::nullopt));
         },
         {Change::CleanFigures, 0},
         [](ResultTreeTest& f) {
             EXPECT_EQ(number(f.root(0), key::kCount), 0u);
             EXPECT_TRUE(flag(f.root(0), key::kCountCutShort));
         }},
        // Safari's cache kept 2 of its 5: Safari and the root lose 3 items;
        // their sizes are not the leaf's to change.
        {"a leaf's clean figures move its parents' counts",
         [](ResultTree& t) { EXPECT_TRUE(t.setLeafCleanFigures(1, 0, 1, {2, 20}, "")); },
         {Change::CleanFigures, 1},
         [](ResultTreeTest& f) {
             EXPECT_EQ(number(f.leaf(0, 1), key::kCount), 2u);
             EXPECT_EQ(number(f.leaf(0, 1), key::kSizeNum), 20u);
             // The cache went from 5 to 2, so 3 items left. Safari drops from 9 to 6 and root 1
             // from 11 to 8, while root 1's size stays at 110 because the leaf moves only counts.
             EXPECT_EQ(number(f.browser(0), key::kCount), 9u - 3u);
             EXPECT_EQ(number(f.root(1), key::kCount), 11u - 3u);
             EXPECT_EQ(number(f.root(1), key::kSizeNum), 110u);
         }},
        {"clean done", [](ResultTree& t) { EXPECT_TRUE(t.setCleanDone(2)); }, {Change::CleanFigures, 2},
         [](ResultTreeTest& f) { EXPECT_TRUE(flag(f.root(2), key::kCleanDone)); }},
        // Marked on Safari: both its leaves; the marks follow the counts (the
        // trash, which found nothing, is unmarked).
        {"a mark on a path", [](ResultTree& t) { EXPECT_TRUE(t.mark({1, 0}, 1)); }, {Change::Marks, 1},
         [](ResultTreeTest& f) {
             // Path {1, 0} is root 1, browser 0 (Safari). Its history leaf, unmarked at 0 in
             // SetUp, ends up at 1 like its cache.
             EXPECT_EQ(f.leaf(0, 0).find(key::kMark)->toInt(), 1);
             EXPECT_EQ(f.leaf(0, 1).find(key::kMark)->toInt(), 1);
             // Root 2 has count 0, so its mark of 1 from SetUp is cleared even though the path did
             // not name it.
             EXPECT_EQ(f.root(2).find(key::kMark)->toInt(), 0);
         }},
        {"the marks follow the counts",
         [](ResultTree& t) {
             // Only marked nodes with a count are totalled: junk 3, Safari's cache 5 and Firefox's
             // history 2 make 10. Safari's history of 4 is unmarked and left out. Row -1 in the
             // expected change stands for the whole tree.
             const ostrelle::issuemarks::SelectionTotals totals = t.reflectMarks();
             EXPECT_EQ(totals.total, 3u + 5u + 2u);
             EXPECT_EQ(totals.junk, 3u);
         },
         {Change::Marks, -1},
         [](ResultTreeTest& f) { EXPECT_EQ(f.root(2).find(key::kMark)->toInt(), 0); }},
        {"emptied", [](ResultTree& t) { t.clear(); }, {Change::Emptied, -1},
         [](ResultTreeTest& f) { EXPECT_TRUE(f.tree.nodes().empty()); }},
        {"refilled", [](ResultTree& t) { t.refill({node(engine::rootname::kJunkFiles, 0, 0, 1)}); },
         {Change::Refilled, -1},
         [](ResultTreeTest& f) {
             ASSERT_EQ(f.tree.nodes().size(), 1u);
             EXPECT_EQ(number(f.root(0), key::kCount), 0u);
         }},
    };
    // The seeded tree is copied once. Each case starts from that copy, so a verb's edits never
    // reach the next case.
    const PlistArray fresh = nodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restoring through the probe emits nothing, so told holds only what the verb itself
        // tells.
        nodes() = fresh;
        told.clear();
        c.verb(tree);
        c.check(*this);
        // Every verb must tell exactly one change, of the expected kind and row.
        EXPECT_EQ(told, std::vector<Told>{c.expected});
    }
}

// Rows the scan did not finish are flagged cut short, and only they; their
// rows are handed back for their row texts.
TEST_F(ResultTreeTest, UncountedRootsAreFlaggedCutShortAtOnce) {
    // Root 1 is marked scan done first. Clearing told afterwards keeps that signal out of the
    // check below.
    EXPECT_TRUE(tree.setScanDone(1));
    told.clear();
    // Only rows 0 and 2 lack scan done, and they come back in ascending order.
    EXPECT_EQ(tree.flagUncountedCutShort(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(flag(root(0), key::kCountCutShort));
    EXPECT_FALSE(flag(root(1), key::kCountCutShort));
    EXPECT_TRUE(flag(root(2), key::kCountCutShort));
    // Two roots flagged at once are told as one ScanFigures change with row -1, not one change per
    // row.
    EXPECT_EQ(told, (std::vector<Told>{{Change::ScanFigures, -1}}));
}

TEST_F(ResultTreeTest, AVerbWhoseRowOrPathReachesNoNodeChangesNothingAndTellsNothing) {
    struct Case {
        const char* what;
        std::function<bool(ResultTree&)> verb;
    };
    const std::vector<Case> cases = {
        {"scan figures past the last row", [](ResultTree& t) { return t.setScanFigures(3, {1, 1}, true); }},
        {"scan figures before the first row", [](ResultTree& t) { return t.setScanFigures(-1, {1, 1}, false); }},
        {"scan done past the last row", [](ResultTree& t) { return t.setScanDone(5); }},
        {"a count cut short past the last row", [](ResultTree& t) { return t.setScanCutShort(3); }},
        {"a leaf of a root without children", [](ResultTree& t) { return t.addLeafScanFigures(0, 0, 0, {1, 1}, ""); }},
        {"a leaf of a browser not there", [](ResultTree& t) { return t.addLeafScanFigures(1, 2, 0, {1, 1}, ""); }},
        {"a leaf not there", [](ResultTree& t) { return t.addLeafScanFigures(1, 1, 1, {1, 1}, ""); }},
        {"clean figures past the last row", [](ResultTree& t) { return t.setCleanFigures(9, {0, 0}, true); }},
        {"a leaf's clean figures not there", [](ResultTree& t) { return t.setLeafCleanFigures(1, 0, 2, {0, 0}, ""); }},
        {"clean done before the first row", [](ResultTree& t) { return t.setCleanDone(-1); }},
        {"a mark on no path", [](ResultTree& t) { return t.mark({}, 0); }},
        {"a mark past the last root", [](ResultTree& t) { return t.mark({3}, 0); }},
        {"a mark below a leaf", [](ResultTree& t) { return t.mark({1, 0, 0, 0}, 1); }},
        {"a mark on a negative index", [](ResultTree& t) { return t.mark({1, -1}, 1); }},
    };
    // The snapshot is taken once and told is never cleared inside the loop. So no case, not even a
    // later one, may alter a node or emit any signal.
    const PlistArray before = nodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each verb reports through its bool return that it reached no node: rows past either end,
        // a missing browser or leaf, an empty path, a path below a leaf, or a negative index.
        EXPECT_FALSE(c.verb(tree));
        EXPECT_EQ(nodes(), before);
        EXPECT_TRUE(told.empty());
    }
}

}  // namespace result_tree_tests
