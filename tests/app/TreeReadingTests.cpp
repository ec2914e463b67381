// One reading of the result tree, as the clean's end and the end page take
// it: each category's count and flags, what marked is still counted in it,
// why a store below it was not read, and the stores that hold something or
// were not read.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ScanItem.h"
#include "TreeReading.h"

namespace tree_reading_tests {

using ostrelle::TreeReading;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = engine::scanitem;

PlistValue node(const char* name, std::uint64_t count, int mark, PlistDict extra = {}, PlistArray children = {}) {
    PlistDict d{{key::kDescriptionDictionary, PlistValue(PlistDict{{key::kDescription, PlistValue(name)}})},
                {key::kCount, PlistValue(count)},
                {key::kMark, PlistValue(mark)}};
    for (auto& [name, value] : extra) d[name] = std::move(value);
    if (!children.empty()) d[key::kChildrenArray] = PlistValue(std::move(children));
    return PlistValue(std::move(d));
}

// After a clean that went through Junk Files (2 marked left) and Internet
// Issues (Safari's history not read, its cache 5 marked left, its cookies
// clean; Firefox's history 3 left out by the user); the Trash's count cut
// short and not cleaned; Application Junk cleaned, 4 left unmarked.
TEST(TreeReading, ReadsEachCategoryAndTheStoresLeftInOneWalk) {
    const PlistDict cleaned{{key::kCleanDone, PlistValue(true)}};
    const PlistArray tree = {
        node(engine::rootname::kJunkFiles, 2, 1, cleaned),
        node(engine::rootname::kInternetIssues, 8, 1, cleaned,
             {node(engine::browsernode::kSafari, 5, 1, {},
                   {node(engine::leafname::kInternetHistory, 0, 1, {{key::kNotRead, PlistValue("locked")}}),
                    node(engine::leafname::kInternetCache, 5, 1),
                    node(engine::leafname::kCookies, 0, 1)}),
              node(engine::browsernode::kFirefox, 3, 0, {},
                   {node(engine::leafname::kInternetHistory, 3, 0,
                         {{key::kNotRead, PlistValue("busy")}})})}),
        node(engine::rootname::kTrashFiles, 6, 1, {{key::kCountCutShort, PlistValue(true)}}),
        node(engine::rootname::kApplicationJunk, 4, 0, cleaned),
    };
    const TreeReading reading(tree);
    ASSERT_EQ(reading.categories().size(), 4u);

    const TreeReading::Category& junk = reading.category(engine::kJunkFilesRoot);
    EXPECT_EQ(junk.name, engine::rootname::kJunkFiles);
    EXPECT_EQ(junk.count, 2u);
    EXPECT_TRUE(junk.cleanDone);
    EXPECT_TRUE(junk.markedCounted);
    EXPECT_TRUE(junk.stores.empty());

    const TreeReading::Category& internet = reading.category(engine::kInternetIssuesRoot);
    EXPECT_EQ(internet.count, 8u);
    EXPECT_TRUE(internet.markedCounted) << "Safari's cache";
    EXPECT_EQ(internet.notRead, "locked") << "the first reason in the tree's order";
    // Only the stores that hold something or were not read, in order.
    ASSERT_EQ(internet.stores.size(), 3u);
    EXPECT_EQ(internet.stores[0].node, engine::browsernode::kSafari);
    EXPECT_EQ(internet.stores[0].name, engine::leafname::kInternetHistory);
    EXPECT_EQ(internet.stores[0].notRead, std::optional<std::string>("locked"));
    EXPECT_EQ(internet.stores[1].name, engine::leafname::kInternetCache);
    EXPECT_EQ(internet.stores[1].count, 5u);
    EXPECT_FALSE(internet.stores[1].notRead);
    EXPECT_FALSE(internet.stores[1].notSelected);
    EXPECT_EQ(internet.stores[2].node, engine::browsernode::kFirefox);
    EXPECT_TRUE(internet.stores[2].notSelected);
    EXPECT_EQ(internet.storesCount(), 8u);
    EXPECT_EQ(internet.storesNotRead(), "locked");

    const TreeReading::Category& trash = reading.category(engine::kTrashFilesRoot);
    EXPECT_TRUE(trash.countCutShort);
    EXPECT_FALSE(trash.cleanDone);
    EXPECT_TRUE(trash.markedCounted);
    EXPECT_FALSE(reading.category(engine::kApplicationJunkRoot).markedCounted) << "what is left is not marked";

    // Past the last category: an empty one.
    EXPECT_EQ(reading.category(engine::kBinaryCutterRoot).count, 0u);
    EXPECT_TRUE(reading.category(-1).name.empty());

    const std::vector<engine::NotRead> notRead = reading.notRead();
    ASSERT_EQ(notRead.size(), 1u);
    EXPECT_EQ(notRead[0].category, engine::rootname::kInternetIssues);
    EXPECT_EQ(notRead[0].why, "locked");
    EXPECT_EQ(notRead[0].why, engine::categoriesNotRead(tree)[0].why);
    EXPECT_EQ(reading.notScanned(), std::vector<std::string>{engine::rootname::kTrashFiles});
}

// A count a stop cut short reads as counted in part when it reached
// something, as not counted when it reached nothing; a whole count, whatever
// it holds, as neither.
TEST(TreeReading, TellsACountCutShortInPartFromOneThatReachedNothing) {
    struct Case {
        const char* name;
        std::uint64_t count;
        bool cutShort;
        bool partly, none;
    };
    const Case cases[] = {
        {engine::rootname::kJunkFiles, 7, false, false, false},
        {engine::rootname::kInternetIssues, 0, false, false, false},
        {engine::rootname::kTrashFiles, 2420, true, true, false},
        {engine::rootname::kApplicationJunk, 0, true, false, true},
        {engine::rootname::kBinaryCutter, 1, true, true, false},
    };
    PlistArray tree;
    for (const Case& c : cases)
        tree.push_back(node(c.name, c.count, 1, c.cutShort ? PlistDict{{key::kCountCutShort, PlistValue(true)}} : PlistDict{}));
    const TreeReading reading(tree);
    std::vector<std::string> partly, none, cut;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reading.category(int(row)).partlyCounted(), c.partly);
        EXPECT_EQ(reading.category(int(row)).notCounted(), c.none);
        if (c.partly) partly.push_back(c.name);
        if (c.none) none.push_back(c.name);
        if (c.cutShort) cut.push_back(c.name);
    }
    EXPECT_EQ(reading.partlyCounted(), partly);
    EXPECT_EQ(reading.notCounted(), none);
    EXPECT_EQ(reading.notScanned(), cut);
}

}  // namespace tree_reading_tests
