/*
 * Reads and writes the 0/1 marks stored on a scan result tree of at most three levels (roots,
 * children, grandchildren), whose leaves are childless nodes and grandchildren. derivedMark turns
 * the leaves' marks into the outline's tri-state box, and setMarkDown writes one mark over a node
 * and the two levels below it. reflectMarks first rewrites the stored marks to follow the counts
 * and only then passes the tree to selectionTotals for the sums. nodeAtPath walks index paths into
 * the same three levels.
 */
#include "IssueMarks.h"

#include "ScanItem.h"

namespace ostrelle::issuemarks {

using platform::PlistArray;
using platform::PlistValue;
namespace key = engine::scanitem;

namespace {

// "Count" of a node; a missing one reads as 0 here, as a zero count does.
std::uint64_t countOf(const PlistValue& node) {
    const PlistValue* count = node.find(key::kCount);
    return count ? std::uint64_t(count->toInt()) : 0;
}

// A missing mark reads as 0, that is unmarked.
std::int64_t markOf(const PlistValue& node, const char* markKey) {
    const PlistValue* mark = node.find(markKey);
    return mark ? mark->toInt() : 0;
}

// Writes only when the node is a dictionary; any other node is left unchanged.
void setMark(PlistValue& node, const char* markKey, std::int64_t value) {
    if (auto* dict = node.dict()) (*dict)[markKey] = PlistValue(value);
}

// Shared by both outlines: which leaves count, and which key holds the mark.
int derivedMark(const PlistValue& node, const char* markKey, bool onlyFound) {
    const PlistArray* children = engine::itemChildren(node);
    // A node without a children array is a leaf, and any non-zero mark on it shows as on.
    if (!children) return markOf(node, markKey) != 0 ? kMarkOn : kMarkOff;
    if (children->empty()) return kMarkOn;
    std::uint64_t contributed = 0, marked = 0;
    auto contribute = [&](const PlistValue& leaf) {
        // With onlyFound, a leaf counting 0 is neither counted nor counted against; only a mark of
        // exactly 1 counts as marked.
        if (onlyFound && countOf(leaf) == 0) return;
        ++contributed;
        if (markOf(leaf, markKey) == 1) ++marked;
    };
    for (const PlistValue& child : *children) {
        // A child with a children array contributes its grandchildren instead of itself, so one
        // with an empty array contributes nothing.
        if (const PlistArray* grandchildren = engine::itemChildren(child)) {
            for (const PlistValue& grandchild : *grandchildren) contribute(grandchild);
        } else {
            contribute(child);
        }
    }
    // No contributing leaves also gives on. E.g. 3 contributing leaves with 2 marked: 2 < 3 and
    // not 0, so mixed.
    if (marked >= contributed) return kMarkOn;
    return marked == 0 ? kMarkOff : kMarkMixed;
}

}  // namespace

int displayedMark(const PlistValue& node) { return derivedMark(node, key::kMark, true); }

int displayedScheduleMark(const PlistValue& node) { return derivedMark(node, key::kMarkScheduleItem, false); }

void setMarkDown(PlistValue& node, const char* markKey, std::int64_t value) {
    // Any non-zero value is stored as 1, e.g. 5 becomes 1.
    const std::int64_t mark = value != 0 ? 1 : 0;
    setMark(node, markKey, mark);
    // Reaches only two levels below the node; anything deeper keeps its marks.
    if (PlistArray* children = engine::itemChildren(node)) {
        for (PlistValue& child : *children) {
            setMark(child, markKey, mark);
            if (PlistArray* grandchildren = engine::itemChildren(child))
                for (PlistValue& grandchild : *grandchildren) setMark(grandchild, markKey, mark);
        }
    }
}

SelectionTotals reflectMarks(PlistArray& tree) {
    for (PlistValue& root : tree) {
        const PlistValue* count = root.find(key::kCount);
        // Only a count that is present and 0 unmarks the whole subtree; this test has to come
        // before the missing-count test.
        if (count && count->toInt() == 0) {
            setMarkDown(root, key::kMark, 0);
            continue;
        }
        // A root with no count, or with no children array, keeps its marks untouched.
        if (!count) continue;
        PlistArray* children = engine::itemChildren(root);
        if (!children) continue;
        if (children->empty()) {
            setMark(root, key::kMark, 0);
            continue;
        }
        std::uint64_t rootLeaves = 0;
        // A marked leaf that found something counts; one that found nothing
        // is unmarked.
        auto visit = [](PlistValue& leaf) {
            // Only a mark of exactly 1 with a non-zero count counts; a leaf that found something
            // but is unmarked keeps its 0.
            if (markOf(leaf, key::kMark) == 1 && countOf(leaf) != 0) return true;
            if (countOf(leaf) == 0) setMark(leaf, key::kMark, 0);
            return false;
        };
        for (PlistValue& child : *children) {
            if (PlistArray* grandchildren = engine::itemChildren(child)) {
                std::uint64_t childLeaves = 0;
                for (PlistValue& grandchild : *grandchildren)
                    if (visit(grandchild)) ++childLeaves;
                rootLeaves += childLeaves;
                // A child is marked exactly when one of its grandchildren counted, so an empty
                // grandchildren array unmarks it.
                setMark(child, key::kMark, childLeaves != 0 ? 1 : 0);
            } else if (visit(child)) {
                ++rootLeaves;
            }
        }
        setMark(root, key::kMark, rootLeaves != 0 ? 1 : 0);
    }
    // The totals are taken after the marks are rewritten, so they see the new marks.
    return selectionTotals(tree);
}

SelectionTotals selectionTotals(const PlistArray& tree) {
    SelectionTotals totals;
    for (const PlistValue& root : tree) {
        const PlistValue* count = root.find(key::kCount);
        // Roots without a count, or with a count of 0, add nothing, whatever their marks.
        if (!count || count->toInt() == 0) continue;
        const PlistArray* children = engine::itemChildren(root);
        if (!children) {
            if (markOf(root, key::kMark) == 1) {
                totals.total += countOf(root);
                // junk is taken only from a childless, marked root with the junk files
                // description; that count is also in total, so issues() leaves it out.
                if (engine::itemDescription(root) == std::string(engine::rootname::kJunkFiles))
                    totals.junk = countOf(root);
            }
            continue;
        }
        const auto add = [&totals](const PlistValue& leaf) {
            if (markOf(leaf, key::kMark) == 1) totals.total += countOf(leaf);
        };
        // E.g. a marked child counting 5, an unmarked child counting 3 and a child with two marked
        // grandchildren counting 1 each give a total of 7.
        for (const PlistValue& child : *children) {
            if (const PlistArray* grandchildren = engine::itemChildren(child)) {
                for (const PlistValue& grandchild : *grandchildren) add(grandchild);
            } else {
                add(child);
            }
        }
    }
    return totals;
}

std::uint64_t itemsSelectedForCleaning(const PlistArray& tree) {
    std::uint64_t selected = 0;
    for (const PlistValue& root : tree) {
        const PlistValue* mark = root.find(key::kMark);
        const PlistValue* count = root.find(key::kCount);
        // Only the root's own stored mark and count are read; any non-zero values count.
        if (mark && mark->toInt() != 0 && count && count->toInt() != 0) ++selected;
    }
    return selected;
}

const PlistValue* nodeAtPath(const PlistArray& tree, const int* path, int depth) {
    // Only one to three levels can be addressed, and path must hold at least depth indexes.
    if (depth < 1 || depth > 3) return nullptr;
    const PlistArray* level = &tree;
    const PlistValue* node = nullptr;
    for (int i = 0; i < depth; ++i) {
        // A negative or too large index, or a further level under a node without a children array,
        // gives nullptr. E.g. path {2, 0} with depth 2 reaches child 0 of root 2.
        if (!level || path[i] < 0 || std::size_t(path[i]) >= level->size()) return nullptr;
        node = &(*level)[std::size_t(path[i])];
        level = engine::itemChildren(*node);
    }
    return node;
}

PlistValue* nodeAtPath(PlistArray& tree, const int* path, int depth) {
    // Reuses the const walk; the pointer it returns points into the non-const tree passed in.
    return const_cast<PlistValue*>(nodeAtPath(static_cast<const PlistArray&>(tree), path, depth));
}

}  // namespace ostrelle::issuemarks
