// One reading of the result tree (TreeReading.h).
#include "TreeReading.h"

#include <utility>

#include "RunValues.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistValue;
namespace key = engine::scanitem;
using drivers::nodeNumber;

namespace {

bool flagged(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    // An absent or null entry reads as false; otherwise the value's own bool conversion decides.
    return value && !value->isNull() && value->toBool();
}

// A node's own note that it could not be read, when it says why.
std::string ownWhy(const PlistValue& node) {
    const PlistValue* why = node.find(key::kNotRead);
    // A reason that is not a string counts as none.
    return why && why->isString() ? why->toString() : std::string();
}

TreeReading::Store storeOf(const PlistValue& node, const PlistValue& leaf) {
    TreeReading::Store store;
    // Missing descriptions become empty names rather than failing.
    store.node = engine::itemDescription(node).value_or("");
    store.name = engine::itemDescription(leaf).value_or("");
    store.count = nodeNumber(leaf, key::kCount);
    if (const PlistValue* why = leaf.find(key::kNotRead); why && why->isString()) store.notRead = why->toString();
    const PlistValue* mark = leaf.find(key::kMark);
    // Only an explicit mark of 0 counts as left out; a missing or null mark reads as selected.
    store.notSelected = mark && !mark->isNull() && mark->toInt() == 0;
    return store;
}

// Walks the root, then each node, then each leaf below it. A category without nodes takes
// markedCounted from its own mark. One with nodes takes it from any marked leaf whose count is
// non-zero.
TreeReading::Category categoryOf(const PlistValue& root) {
    TreeReading::Category category;
    category.name = engine::itemDescription(root).value_or("");
    category.count = nodeNumber(root, key::kCount);
    category.countCutShort = flagged(root, key::kCountCutShort);
    category.cleanDone = flagged(root, key::kCleanDone);
    // The first reason below the root, in the tree's order: the root's own,
    // then each node's and what lies below it.
    category.notRead = ownWhy(root);
    const PlistArray* nodes = engine::itemChildren(root);
    if (!nodes) {
        // For example, a marked root with count 12 gives true, and a marked root with count 0
        // gives false.
        category.markedCounted = flagged(root, key::kMark) && category.count != 0;
        return category;
    }
    for (const PlistValue& node : *nodes) {
        // Only the first non-empty reason is kept; once one is set, later nodes and leaves cannot
        // replace it.
        if (category.notRead.empty()) category.notRead = ownWhy(node);
        const PlistArray* leaves = engine::itemChildren(node);
        if (!leaves) continue;
        for (const PlistValue& leaf : *leaves) {
            if (category.notRead.empty()) category.notRead = engine::whyNotRead(leaf);
            TreeReading::Store store = storeOf(node, leaf);
            if (flagged(leaf, key::kMark) && store.count != 0) category.markedCounted = true;
            // Leaves that hold nothing and were read are dropped. A set but empty reason still
            // keeps the leaf, since the optional is engaged.
            if (store.notRead || store.count != 0) category.stores.push_back(std::move(store));
        }
    }
    return category;
}

}  // namespace

std::uint64_t TreeReading::Category::storesCount() const {
    std::uint64_t sum = 0;
    for (const Store& store : stores) sum += store.count;
    return sum;
}

std::string TreeReading::Category::storesNotRead() const {
    for (const Store& store : stores)
        if (store.notRead && !store.notRead->empty()) return *store.notRead;
    return {};
}

TreeReading::TreeReading(const PlistArray& tree) {
    categories_.reserve(tree.size());
    for (const PlistValue& root : tree) categories_.push_back(categoryOf(root));
}

const TreeReading::Category& TreeReading::category(int row) const {
    // One shared empty Category is returned for rows out of range, negatives included, so callers
    // always get a reference.
    static const Category none;
    return row >= 0 && std::size_t(row) < categories_.size() ? categories_[std::size_t(row)] : none;
}

std::vector<engine::NotRead> TreeReading::notRead() const {
    std::vector<engine::NotRead> out;
    for (const Category& category : categories_)
        if (!category.notRead.empty()) out.push_back({category.name, category.notRead});
    return out;
}

// Taking a const member predicate lets notCounted and partlyCounted share one loop. For example, a
// cut-short category with count 5 lands only in partlyCounted.
std::vector<std::string> TreeReading::namesWhere(bool (Category::*holds)() const) const {
    std::vector<std::string> names;
    for (const Category& category : categories_)
        if ((category.*holds)()) names.push_back(category.name);
    return names;
}

std::vector<std::string> TreeReading::notScanned() const {
    // Lists every cut-short category, whatever its count: the union of notCounted and
    // partlyCounted.
    std::vector<std::string> names;
    for (const Category& category : categories_)
        if (category.countCutShort) names.push_back(category.name);
    return names;
}

std::vector<std::string> TreeReading::notCounted() const { return namesWhere(&Category::notCounted); }

std::vector<std::string> TreeReading::partlyCounted() const { return namesWhere(&Category::partlyCounted); }

}  // namespace ostrelle
