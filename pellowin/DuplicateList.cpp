/*
 * Holds the scan's duplicate groups in a vector whose order is the row order, with two maps beside
 * it: digest to a stable group id, and id to current row. add either appends a member to the group
 * of a known digest or opens a group of two; sorting and pruning move rows, so both call reindex
 * afterwards to point the maps at the new rows. The mark setters write member marks and a stored
 * group mark, while shownGroupMark, reflectToTopCheckBox and countMarkedFilesAndSize work only
 * from the members' marks.
 */
#include "DuplicateList.h"

#include <algorithm>

#include "SizeText.h"

namespace pellowin {

std::string sizeText(std::uint64_t bytes) { return engine::getFormattedString1024ForSize(bytes); }

namespace {

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // For "/a/b.txt" this gives "b.txt"; a path with no slash comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DuplicateMember DuplicateList::makeMember(const ScannedFile& file) const {
    DuplicateMember member;
    member.path = file.path;
    member.size = file.identity.sizeOnDisk;
    member.sizeString = sizeText(member.size);
    member.identity = file.identity;
    return member;
}

DuplicateList::Added DuplicateList::add(const DuplicateFound& found, bool duplicatesSelected) {
    Added added;
    const auto known = idByDigest_.find(found.md5);
    if (known != idByDigest_.end()) {
        // Both maps are written together here and in reindex, so a digest found in idByDigest_ has
        // a row in rowById_.
        const std::size_t row = rowById_.at(known->second);
        DuplicateGroup& group = groups_[row];
        DuplicateMember member = makeMember(found.file);
        member.mark = duplicatesSelected ? 1 : 0;
        group.size += member.size;
        group.sizeString = sizeText(group.size);
        group.children.push_back(std::move(member));
        added.group = row;
        added.member = group.children.size() - 1;
        return added;
    }
    DuplicateGroup group;
    group.id = nextId_++;
    group.md5 = found.md5;
    group.path = found.file.path;
    // The group keeps two names: its path is the second file's, and its description is the first
    // file's name.
    group.description = lastComponent(found.first.path);
    group.children.push_back(makeMember(found.first));
    group.children.push_back(makeMember(found.file));
    group.size = group.children[0].size + group.children[1].size;
    group.sizeString = sizeText(group.size);
    if (duplicatesSelected) {
        group.children[1].mark = 1;
        // Only the second of two members is marked, so the stored mark is -1, meaning some are
        // marked.
        group.mark = -1;
    }
    idByDigest_[group.md5] = group.id;
    // The size before push_back is the index the group is about to take.
    rowById_[group.id] = groups_.size();
    groups_.push_back(std::move(group));
    added.newGroup = true;
    added.group = groups_.size() - 1;
    return added;
}

void DuplicateList::sortArrayAccordingToSize() {
    if (groups_.empty()) return;
    // A stable sort with ">" puts the largest groups first and keeps equal sizes in the order they
    // were found; ids stay, rows change.
    std::stable_sort(groups_.begin(), groups_.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.size > b.size; });
    reindex();
}

void DuplicateList::reindex() {
    // Both maps are emptied first, so groups dropped by prune leave no stale entries.
    rowById_.clear();
    idByDigest_.clear();
    for (std::size_t row = 0; row < groups_.size(); ++row) {
        rowById_[groups_[row].id] = row;
        idByDigest_[groups_[row].md5] = groups_[row].id;
    }
}

long DuplicateList::rowOfGroup(std::uint64_t id) const {
    const auto it = rowById_.find(id);
    return it == rowById_.end() ? -1 : static_cast<long>(it->second);
}

long DuplicateList::rowOfDigest(const std::string& md5) const {
    const auto it = idByDigest_.find(md5);
    return it == idByDigest_.end() ? -1 : rowOfGroup(it->second);
}

void DuplicateList::setMark(std::size_t row, int member, bool flag) {
    DuplicateGroup& group = groups_.at(row);
    if (member < 0) {
        // The group's own box: the group and all its members at once.
        group.mark = flag ? 1 : 0;
        for (DuplicateMember& child : group.children) child.mark = flag ? 1 : 0;
        return;
    }
    group.children.at(static_cast<std::size_t>(member)).mark = flag ? 1 : 0;
    // Marking one member sets the stored group mark to 1 at once; unmarking clears it only when no
    // member is left with a non-zero mark.
    if (flag) {
        group.mark = 1;
        return;
    }
    const bool anyNonZero = std::any_of(group.children.begin(), group.children.end(),
                                        [](const DuplicateMember& child) { return child.mark != 0; });
    if (!anyNonZero) group.mark = 0;
}

void DuplicateList::markAllFolders(bool flag) {
    for (DuplicateGroup& group : groups_) {
        group.mark = flag ? 1 : 0;
        for (DuplicateMember& child : group.children) child.mark = flag ? 1 : 0;
    }
}

void DuplicateList::markAllDups() {
    for (DuplicateGroup& group : groups_) {
        group.mark = -1;
        // For three members this gives marks 0, 1, 1, so the first copy stays and the group is
        // stored as -1.
        for (std::size_t i = 0; i < group.children.size(); ++i) group.children[i].mark = i == 0 ? 0 : 1;
    }
}

std::size_t DuplicateList::itemsChildrenSelected(const std::vector<DuplicateMember>& members) {
    return static_cast<std::size_t>(
        std::count_if(members.begin(), members.end(), [](const DuplicateMember& m) { return m.mark == 1; }));
}

int DuplicateList::shownGroupMark(const DuplicateGroup& group) {
    const std::size_t marked = itemsChildrenSelected(group.children);
    // For three members with one marked this returns -1; a group with no members returns 1, since
    // 0 equals 0.
    if (marked == group.children.size()) return 1;
    return marked == 0 ? 0 : -1;
}

TopBox DuplicateList::reflectToTopCheckBox() const {
    std::size_t total = 0;
    std::size_t marked = 0;
    bool custom = false;
    for (const DuplicateGroup& group : groups_) {
        for (std::size_t i = 0; i < group.children.size(); ++i) {
            const int mark = group.children[i].mark;
            ++total;
            if (mark == 1) ++marked;
            // A selection is custom when it differs from "first kept, rest marked": a first member
            // marked, or a later member unmarked.
            if ((i == 0 && mark == 1) || (i > 0 && mark == 0)) custom = true;
        }
    }
    // With no groups, total and marked are both 0, and the result is None Selected.
    if (marked == total) {
        if (marked > 0) return {TopBoxState::On, topbox::kAllSelected};
        return {TopBoxState::Off, topbox::kNoneSelected};
    }
    if (marked > 0) return {TopBoxState::Mixed, custom ? topbox::kCustomSelection : topbox::kDuplicatesSelected};
    return {TopBoxState::Off, topbox::kNoneSelected};
}

MarkedTotals DuplicateList::countMarkedFilesAndSize() const {
    MarkedTotals totals;
    for (const DuplicateGroup& group : groups_)
        for (const DuplicateMember& member : group.children)
            if (member.mark == 1) {
                ++totals.count1;
                totals.size1 += member.size;
            }
    return totals;
}

void DuplicateList::prune(const std::function<bool(const std::string&)>& fileExists) {
    for (DuplicateGroup& group : groups_) {
        auto& children = group.children;
        for (std::size_t i = 0; i < children.size();) {
            if (fileExists(children[i].path)) {
                ++i;
                continue;
            }
            // Taking the minimum keeps the unsigned group size from wrapping below zero.
            group.size -= std::min(group.size, children[i].size);
            group.sizeString = sizeText(group.size);
            // i is not advanced after the erase, because the next member has shifted into slot i.
            children.erase(children.begin() + static_cast<long>(i));
        }
    }
    // Groups are dropped only after all their members were checked; fewer than two left means no
    // duplicate remains.
    groups_.erase(std::remove_if(groups_.begin(), groups_.end(),
                                 [](const DuplicateGroup& group) { return group.children.size() < 2; }),
                  groups_.end());
    reindex();
}

// nextId_ is not reset, so groups added after a clear get new ids.
void DuplicateList::clear() {
    groups_.clear();
    idByDigest_.clear();
    rowById_.clear();
}

}  // namespace pellowin
