// The scan result tree and its verbs (ResultTree.h). Main thread only.
#include "ResultTree.h"

#include <utility>

#include "RunValues.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = engine::scanitem;
using drivers::nodeNumber;

namespace {

// Writes only when the node is a dictionary; on any other node the value is dropped without a
// signal or error.
void setValue(PlistValue& node, const char* name, PlistValue value) {
    if (PlistDict* dict = node.dict()) (*dict)[name] = std::move(value);
}

// The first figure goes under the count key and the second under the size key.
void setFigures(PlistValue& node, const engine::CountResult& figures) {
    setValue(node, key::kCount, PlistValue(figures.first));
    setValue(node, key::kSizeNum, PlistValue(figures.second));
}

// Adds to what the node already holds. For example, a node at count 3 and size 100 that gains {2,
// 50} ends at 5 and 150.
void addFigures(PlistValue& node, const engine::CountResult& figures) {
    setFigures(node, {nodeNumber(node, key::kCount) + figures.first, nodeNumber(node, key::kSizeNum) + figures.second});
}

}  // namespace

const PlistValue* ResultTree::node(const Path& path) const {
    // The depth of the walk is the number of indexes in the path, so a path of one index reaches a
    // root.
    return issuemarks::nodeAtPath(nodes_, path.data(), int(path.size()));
}

PlistValue* ResultTree::rootAt(int row) {
    // A negative row or one past the last root gives nullptr, and every verb that takes a row
    // turns that into `false` without emitting.
    return row >= 0 && std::size_t(row) < nodes_.size() ? &nodes_[std::size_t(row)] : nullptr;
}

// Walks from the root to the child to the grandchild. `*parent` is written only when the leaf is
// found, so on nullptr the caller's pointer keeps its old value.
PlistValue* ResultTree::leafAt(int row, std::size_t child, std::size_t leaf, PlistValue** parent) {
    PlistValue* root = rootAt(row);
    PlistArray* children = root ? engine::itemChildren(*root) : nullptr;
    if (!children || child >= children->size()) return nullptr;
    PlistArray* leaves = engine::itemChildren((*children)[child]);
    if (!leaves || leaf >= leaves->size()) return nullptr;
    *parent = &(*children)[child];
    return &(*leaves)[leaf];
}

// ---- a scan

void ResultTree::clear() {
    nodes_.clear();
    emit changed(Change::Emptied, -1);
}

void ResultTree::refill(PlistArray roots) {
    // The whole array is replaced, so no mark or flag of the previous scan survives.
    nodes_ = std::move(roots);
    emit changed(Change::Refilled, -1);
}

bool ResultTree::setScanFigures(int row, engine::CountResult found, bool cutShort) {
    PlistValue* root = rootAt(row);
    if (!root) return false;
    setFigures(*root, found);
    // A scan only ever sets the cut-short flag here; clearing it is left to setCleanFigures.
    if (cutShort) setValue(*root, key::kCountCutShort, PlistValue(true));
    emit changed(Change::ScanFigures, row);
    return true;
}

bool ResultTree::addLeafScanFigures(int row, std::size_t child, std::size_t leaf, engine::CountResult found,
                                    const std::string& notRead) {
    PlistValue* parent = nullptr;
    PlistValue* node = leafAt(row, child, leaf, &parent);
    if (!node) return false;
    setFigures(*node, found);
    drivers::setNotRead(*node, notRead);
    // The leaf's figures are added to its child and root rather than set, so the parents build up
    // the sum of their leaves one call at a time.
    addFigures(*parent, found);
    // Indexing directly is in range because leafAt has already checked the row.
    addFigures(nodes_[std::size_t(row)], found);
    emit changed(Change::ScanFigures, row);
    return true;
}

bool ResultTree::setScanCutShort(int row) {
    PlistValue* root = rootAt(row);
    if (!root) return false;
    setValue(*root, key::kCountCutShort, PlistValue(true));
    emit changed(Change::ScanFigures, row);
    return true;
}

bool ResultTree::setScanDone(int row) {
    PlistValue* root = rootAt(row);
    if (!root) return false;
    setValue(*root, key::kScanDone, PlistValue(true));
    emit changed(Change::ScanFigures, row);
    return true;
}

std::vector<int> ResultTree::flagUncountedCutShort() {
    std::vector<int> rows;
    // Stops at whichever is smaller, the fixed category count or the roots present, so extra roots
    // are never flagged.
    for (int row = 0; row < drivers::kCategoryRowCount && row < int(nodes_.size()); ++row) {
        PlistValue& root = nodes_[std::size_t(row)];
        const PlistValue* done = root.find(key::kScanDone);
        if (done && done->toBool()) continue;
        setValue(root, key::kCountCutShort, PlistValue(true));
        rows.push_back(row);
    }
    // Emits even when no root was flagged.
    emit changed(Change::ScanFigures, -1);
    return rows;
}

// ---- a clean

bool ResultTree::setCleanFigures(int row, engine::CountResult left, std::optional<bool> cutShort) {
    PlistValue* root = rootAt(row);
    if (!root) return false;
    // There are three cases. With no value the flag is left alone, with true it is set, and with
    // false the key is removed.
    if (cutShort && *cutShort)
        setValue(*root, key::kCountCutShort, PlistValue(true));
    else if (cutShort)
        if (PlistDict* dict = root->dict()) dict->erase(key::kCountCutShort);
    setFigures(*root, left);
    emit changed(Change::CleanFigures, row);
    return true;
}

bool ResultTree::setLeafCleanFigures(int row, std::size_t child, std::size_t leaf, engine::CountResult left,
                                     const std::string& notRead) {
    PlistValue* parent = nullptr;
    PlistValue* node = leafAt(row, child, leaf, &parent);
    if (!node) return false;
    // The parents' counts lose what the leaf had and gain what it keeps.
    const std::uint64_t had = nodeNumber(*node, key::kCount);
    const auto adjust = [&](PlistValue& item) {
        const std::uint64_t sum = nodeNumber(item, key::kCount);
        // Clamped at zero when a parent holds less than the leaf had. For example, a root at 10
        // with a leaf that had 4 and keeps 1 becomes 6 + 1 = 7. Only counts move here; sizes in
        // the parents stay as they were.
        const std::uint64_t others = sum > had ? sum - had : 0;
        setValue(item, key::kCount, PlistValue(others + left.first));
    };
    adjust(nodes_[std::size_t(row)]);
    adjust(*parent);
    setFigures(*node, left);
    drivers::setNotRead(*node, notRead);
    emit changed(Change::CleanFigures, row);
    return true;
}

bool ResultTree::setCleanDone(int row) {
    PlistValue* root = rootAt(row);
    if (!root) return false;
    setValue(*root, key::kCleanDone, PlistValue(true));
    emit changed(Change::CleanFigures, row);
    return true;
}

// ---- the marks

bool ResultTree::mark(const Path& path, int value) {
    PlistValue* node = issuemarks::nodeAtPath(nodes_, path.data(), int(path.size()));
    if (!node) return false;
    // The value is pushed down from the node. The marks of the whole tree are then brought back in
    // line with the counts, so ancestors may change too.
    issuemarks::setMarkDown(*node, key::kMark, value);
    issuemarks::reflectMarks(nodes_);
    emit changed(Change::Marks, path.front());
    return true;
}

issuemarks::SelectionTotals ResultTree::reflectMarks() {
    // Returns the totals computed while the marks were reflected.
    const issuemarks::SelectionTotals totals = issuemarks::reflectMarks(nodes_);
    emit changed(Change::Marks, -1);
    return totals;
}

}  // namespace ostrelle
