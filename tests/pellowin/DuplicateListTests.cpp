// Groups and marks: member and group boxes, the top box's states and titles,
// counting and pruning.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DuplicateList.h"

using pellowin::DuplicateFound;
using pellowin::DuplicateList;
using pellowin::TopBoxState;

namespace {

// Tests for DuplicateList, which gathers each reported pair of equal-digest files into one group
// per digest and keeps marks on groups and their members. The helpers build a fixture of two
// groups and render the top box as its state word plus its title. Marks are set with setMark,
// markAllFolders or markAllDups, then read back through the group and top boxes and the marked
// count and size. Pruning drops gone members and any group left with one member. The size text is
// checked on its own.
pellowin::ScannedFile file(const std::string& path, std::uint64_t size) {
    pellowin::ScannedFile made;
    made.path = path;
    made.identity.size = size;
    made.identity.sizeOnDisk = size;  // a file with no hole
    return made;
}

// Each pair has one size, shared by the first file and the second path.
DuplicateFound found(const std::string& md5, const std::string& first, const std::string& path, std::uint64_t size) {
    return {md5, file(first, size), file(path, size)};
}

// Two groups: "big" of three 1000-byte files, "small" of two 10-byte files.
DuplicateList twoGroups(bool duplicatesSelected = false) {
    DuplicateList list;
    list.add(found("s", "/s/one", "/s/two", 10), duplicatesSelected);
    // The "b" digest arrives twice with the same first file, and the group ends up with three
    // members, so a repeated first file is not added again.
    list.add(found("b", "/b/one", "/b/two", 1000), duplicatesSelected);
    list.add(found("b", "/b/one", "/b/three", 1000), duplicatesSelected);
    // Sorting puts "b" at row 0 even though it was added after "s".
    list.sortArrayAccordingToSize();
    return list;
}

std::string box(const DuplicateList& list) {
    const auto top = list.reflectToTopCheckBox();
    // Any state other than On or Off reads as "mixed".
    const char* state = top.state == TopBoxState::On ? "on" : top.state == TopBoxState::Off ? "off" : "mixed";
    return std::string(state) + " " + top.title;
}

}  // namespace

TEST(DuplicateList, GroupsKeepTheFirstNameTheSecondPathAndSortLargestFirst) {
    const DuplicateList list = twoGroups();
    ASSERT_EQ(list.size(), 2u);
    const auto& big = list.group(0);
    EXPECT_EQ(big.md5, "b");
    EXPECT_EQ(big.description, "one");
    EXPECT_EQ(big.path, "/b/two");
    // Group size is the sum over members, 3 × 1000 = 3000, and 3000 / 1024 gives "2.93 KB".
    EXPECT_EQ(big.size, 3000u);
    EXPECT_EQ(big.sizeString, "2.93 KB");
    ASSERT_EQ(big.children.size(), 3u);
    EXPECT_EQ(big.children[2].path, "/b/three");
    EXPECT_EQ(list.group(1).size, 20u);
    // Rows count from the sorted order, and an unknown digest gives -1.
    EXPECT_EQ(list.rowOfDigest("s"), 1);
    EXPECT_EQ(list.rowOfDigest("none"), -1);
}

TEST(DuplicateList, TopBoxStatesAndTitlesForEachMarking) {
    struct Case {
        std::string name;
        std::function<void(DuplicateList&)> mark;
        std::string box;
        std::uint64_t count;
        std::uint64_t size;
    };
    // Worked totals: all is 5 files and 3000 + 20 = 3020; duplicates leaves out each group's first
    // member, so 2 + 1 files and 2000 + 10 = 2010.
    const std::vector<Case> cases = {
        {"nothing marked", [](DuplicateList&) {}, "off None Selected", 0, 0},
        {"all", [](DuplicateList& l) { l.markAllFolders(true); }, "on All Selected", 5, 3020},
        {"none after all",
         [](DuplicateList& l) {
             l.markAllFolders(true);
             l.markAllFolders(false);
         },
         "off None Selected", 0, 0},
        {"duplicates", [](DuplicateList& l) { l.markAllDups(); }, "mixed Duplicates Selected", 3, 2010},
        // The other group's unmarked later members make it a custom selection.
        {"only a second member", [](DuplicateList& l) { l.setMark(1, 1, true); }, "mixed Custom Selection", 1, 10},
        {"only a first member", [](DuplicateList& l) { l.setMark(1, 0, true); }, "mixed Custom Selection", 1, 10},
        {"duplicates less one",
         [](DuplicateList& l) {
             l.markAllDups();
             // Unmarking the big group's third member drops 1000 bytes, leaving 2 files and 1010.
             l.setMark(0, 2, false);
         },
         "mixed Custom Selection", 2, 1010},
        {"a whole group by its box", [](DuplicateList& l) { l.setMark(0, -1, true); }, "mixed Custom Selection", 3,
         3000},
        {"every member one by one",
         [](DuplicateList& l) {
             for (std::size_t g = 0; g < l.size(); ++g)
                 for (std::size_t m = 0; m < l.group(g).children.size(); ++m) l.setMark(g, static_cast<int>(m), true);
         },
         "on All Selected", 5, 3020},
    };
    for (const Case& c : cases) {
        // Each case starts from a new list, so no marks carry over from the last case.
        DuplicateList list = twoGroups();
        c.mark(list);
        EXPECT_EQ(box(list), c.box) << c.name;
        const auto totals = list.countMarkedFilesAndSize();
        EXPECT_EQ(totals.count1, c.count) << c.name;
        EXPECT_EQ(totals.size1, c.size) << c.name;
    }
    // An empty list reads as nothing selected.
    EXPECT_EQ(box(DuplicateList()), "off None Selected");

    // One group of two: only the second marked reads as the duplicates.
    DuplicateList pair;
    pair.add(found("p", "/p/one", "/p/two", 5), false);
    // Marking only the second member here matches the duplicates pattern, since that member is
    // every later one.
    pair.setMark(0, 1, true);
    EXPECT_EQ(box(pair), "mixed Duplicates Selected");
    pair.setMark(0, 1, false);
    pair.setMark(0, 0, true);
    EXPECT_EQ(box(pair), "mixed Custom Selection");
}

TEST(DuplicateList, GroupBoxIsWorkedOutFromItsMembersAndStoredMarkFollows) {
    DuplicateList list = twoGroups();
    // This is a reference into the list, so the setMark calls below show through it.
    const auto& small = list.group(1);
    // 0 means no member is marked, -1 some and 1 all.
    EXPECT_EQ(DuplicateList::shownGroupMark(small), 0);
    list.setMark(1, 1, true);
    EXPECT_EQ(DuplicateList::shownGroupMark(small), -1);
    EXPECT_EQ(small.mark, 1);  // marking any member marks the group
    list.setMark(1, 0, true);
    EXPECT_EQ(DuplicateList::shownGroupMark(small), 1);
    list.setMark(1, 0, false);
    EXPECT_EQ(small.mark, 1);  // one member is still marked
    list.setMark(1, 1, false);
    EXPECT_EQ(small.mark, 0);  // the last one unmarked clears the group
    // Member index -1 marks or unmarks the whole group.
    list.setMark(1, -1, true);
    EXPECT_EQ(DuplicateList::itemsChildrenSelected(small.children), 2u);
    list.setMark(1, -1, false);
    EXPECT_EQ(DuplicateList::itemsChildrenSelected(small.children), 0u);
    list.markAllDups();
    // After markAllDups the big group has some members marked but not all, so its stored mark is
    // -1.
    EXPECT_EQ(list.group(0).mark, -1);
}

TEST(DuplicateList, NewMembersOfAScanUnderDuplicatesSelectedComeMarked) {
    // When a new member is added under duplicatesSelected, it comes marked unless it is the
    // group's first file.
    DuplicateList list = twoGroups(true);
    EXPECT_EQ(list.group(0).mark, -1);
    EXPECT_EQ(list.group(0).children[0].mark, 0);
    EXPECT_EQ(list.group(0).children[1].mark, 1);
    EXPECT_EQ(list.group(0).children[2].mark, 1);
    EXPECT_EQ(box(list), "mixed Duplicates Selected");
}

TEST(DuplicateList, PruningDropsGoneMembersAndGroupsOfOneButKeepsNamesAndPaths) {
    DuplicateList list = twoGroups();
    const std::set<std::string> gone = {"/b/one", "/s/two"};
    // The predicate returns true for paths that still exist. Removing "/s/two" leaves "small" with
    // one member, so that group goes.
    list.prune([&](const std::string& path) { return gone.count(path) == 0; });
    ASSERT_EQ(list.size(), 1u);
    const auto& big = list.group(0);
    EXPECT_EQ(big.children.size(), 2u);
    // Two members remain, 2000 / 1024 gives "1.95 KB", and "b" moves to row 0.
    EXPECT_EQ(big.size, 2000u);
    EXPECT_EQ(big.sizeString, "1.95 KB");
    EXPECT_EQ(big.description, "one");  // the removed first file's name stays
    EXPECT_EQ(big.path, "/b/two");
    EXPECT_EQ(list.rowOfDigest("b"), 0);
    EXPECT_EQ(list.rowOfDigest("s"), -1);
    // When every path is gone, every group is dropped.
    list.prune([](const std::string&) { return false; });
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(box(list), "off None Selected");
}

TEST(SizeText, PellowinCountsIn1024s) {
    EXPECT_EQ(pellowin::sizeText(0), "0.00 KB");
    EXPECT_EQ(pellowin::sizeText(1536), "1.50 KB");
    // 1048575 / 1024 is about 1023.999, which shows as "1024.00 KB". Units change only at 1048576.
    EXPECT_EQ(pellowin::sizeText(1048575), "1024.00 KB");
    EXPECT_EQ(pellowin::sizeText(1048576), "1.00 MB");
    EXPECT_EQ(pellowin::sizeText(1073741824), "1.00 GB");
}
