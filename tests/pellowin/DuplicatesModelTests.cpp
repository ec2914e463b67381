// The outline's model: rows, values per column, check boxes, and indexes
// that survive the largest-first ordering.
#include <gtest/gtest.h>

#include <QPersistentModelIndex>

#include "DuplicatesModel.h"

using pellowin::DuplicateFound;
using pellowin::DuplicatesModel;

namespace {

// Builds one finding in which path is reported as a copy of first under the digest md5. Both ends
// get the same size and size on disk, so a group's size is its member count times that size.
// Findings that share md5 and first join one group, as the three members of "b" below show.
DuplicateFound foundPair(const std::string& md5, const std::string& first, const std::string& path, std::uint64_t size) {
    DuplicateFound made;
    made.md5 = md5;
    made.first.path = first;
    made.first.identity.size = size;
    made.first.identity.sizeOnDisk = size;
    made.file.path = path;
    made.file.identity.size = size;
    made.file.identity.sizeOnDisk = size;
    return made;
}

}  // namespace

TEST(DuplicatesModel, RowsColumnsAndValues) {
    DuplicatesModel model;
    // The 1000-byte group is added after the 10-byte one, yet the test expects it at row 0: groups
    // are ordered largest first.
    model.addFound({foundPair("s", "/s/one", "/s/two", 10), foundPair("b", "/b/one", "/b/two", 1000),
                    foundPair("b", "/b/one", "/b/three", 1000)},
                   false);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex big = model.index(0, DuplicatesModel::DescriptionColumn);
    // A group's description is its first member's file name, two spaces, then the member count
    // with the first included.
    EXPECT_EQ(model.data(big).toString(), "one  (3 found)");
    EXPECT_EQ(model.data(big, Qt::ToolTipRole).toString(), "one  (3 found)");
    EXPECT_EQ(model.rowCount(big.siblingAtColumn(0)), 3);
    EXPECT_TRUE(model.data(big, DuplicatesModel::BoldRole).toBool());
    EXPECT_EQ(model.data(big, DuplicatesModel::PathRole).toString(), "/b/two");
    // The size column shows the whole group: three members of 1000 bytes make 3000 bytes, and 3000
    // / 1024 rounds to 2.93.
    EXPECT_EQ(model.data(model.index(0, DuplicatesModel::SizeColumn)).toString(), "2.93 KB");
    const QModelIndex member = model.index(2, DuplicatesModel::DescriptionColumn, big.siblingAtColumn(0));
    EXPECT_EQ(model.data(member).toString(), "/b/three");
    EXPECT_FALSE(model.data(member, DuplicatesModel::BoldRole).toBool());
    EXPECT_EQ(model.parent(member).row(), 0);
    // Members have no rows below them, so the outline is two levels deep.
    EXPECT_EQ(model.rowCount(member.siblingAtColumn(0)), 0);
    // Group rows cannot be selected; they can only be checked through their mark column.
    EXPECT_FALSE(model.flags(big) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(big.siblingAtColumn(DuplicatesModel::MarkColumn)) & Qt::ItemIsUserCheckable);
}

TEST(DuplicatesModel, CheckBoxesFollowTheMarkingRules) {
    DuplicatesModel model;
    model.addFound({foundPair("s", "/s/one", "/s/two", 10)}, false);
    int marks = 0;
    // Counts marksChanged once per accepted check change; the three setData calls below that
    // succeed give the 3 expected at the end.
    QObject::connect(&model, &DuplicatesModel::marksChanged, [&] { ++marks; });
    const QModelIndex groupMark = model.index(0, DuplicatesModel::MarkColumn);
    const QModelIndex second = model.index(1, DuplicatesModel::MarkColumn, model.index(0, 0));
    EXPECT_EQ(model.data(groupMark, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.setData(second, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(groupMark, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    // With only the second member marked, the list's top box reads as the duplicates pattern.
    EXPECT_EQ(model.list().reflectToTopCheckBox().title, "Duplicates Selected");
    // A mixed group box clicked means "mark": every member is marked.
    EXPECT_TRUE(model.setData(groupMark, Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(groupMark, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model.setData(groupMark, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(second, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(marks, 3);
    // A check state is taken only in the mark column; the size column refuses it.
    EXPECT_FALSE(model.setData(model.index(0, DuplicatesModel::SizeColumn), Qt::Checked, Qt::CheckStateRole));
}

TEST(DuplicatesModel, ExpandedGroupsKeepTheirIndexesWhenLargerGroupsArrive) {
    DuplicatesModel model;
    model.addFound({foundPair("s", "/s/one", "/s/two", 10)}, false);
    // Persistent indexes follow their rows when rows move, where plain indexes would go stale.
    QPersistentModelIndex small(model.index(0, 0));
    QPersistentModelIndex smallMember(model.index(1, 0, small));
    model.addFound({foundPair("b", "/b/one", "/b/two", 1000)}, false);
    // The larger group sorts ahead and pushes the small one to row 1, and the persistent index
    // moves with it.
    EXPECT_EQ(small.row(), 1);
    EXPECT_EQ(model.data(small.sibling(small.row(), DuplicatesModel::DescriptionColumn)).toString(), "one  (2 found)");
    EXPECT_EQ(model.data(smallMember.sibling(1, DuplicatesModel::DescriptionColumn)).toString(), "/s/two");
    EXPECT_EQ(model.parent(smallMember), QModelIndex(small));
}

TEST(DuplicatesModel, ZeroOutlineViewShowsNoRows) {
    DuplicatesModel model;
    model.addFound({foundPair("s", "/s/one", "/s/two", 10)}, false);
    model.setZeroOutlineView(true);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).isValid());
    // The predicate leaves at most one of the group's two members, so the group no longer holds a
    // pair and is expected to show no row once the outline comes back.
    model.list().prune([](const std::string& path) { return path != "/s/one"; });
    model.setZeroOutlineView(false);
    EXPECT_EQ(model.rowCount(), 0);
}
