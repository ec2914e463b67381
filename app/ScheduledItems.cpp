#include "ScheduledItems.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistValue;

std::optional<std::string> itemDescription(const PlistValue& node) {
    const PlistValue* description = node.find(scanitem::kDescriptionDictionary);
    const PlistValue* name = description ? description->find(scanitem::kDescription) : nullptr;
    if (!name || !name->isString()) return std::nullopt;
    return name->toString();
}

namespace {

const PlistValue* findByDescription(const PlistArray& nodes, const std::string& name) {
    for (const PlistValue& node : nodes) {
        // Sibling names are unique, so the first match is the only one.
        if (itemDescription(node) == name) return &node;
    }
    return nullptr;
}

bool removeIcon(PlistValue& node) {
    PlistValue* description = node.find(scanitem::kDescriptionDictionary);
    if (!description || !description->dict()) return false;
    return description->dict()->erase(scanitem::kIcon) > 0;
}

PlistArray* childrenOf(PlistValue& node) {
    PlistValue* children = node.find(scanitem::kChildrenArray);
    return children ? children->array() : nullptr;
}

}  // namespace

std::int32_t itemsHierarchyPresentInArrayOfItemsToClean(const PlistArray& items,
                                                        const std::vector<std::string>& names) {
    if (names.empty() || items.empty() || names.size() > 3) return -1;
    const PlistArray* level = &items;
    const PlistValue* node = nullptr;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            const PlistValue* children = node->find(scanitem::kChildrenArray);
            if (!children || !children->array()) return -1;
            level = children->array();
        }
        node = findByDescription(*level, names[i]);
        if (!node) return -1;
    }
    if (node->contains(scanitem::kChildrenArray)) return -1;  // not a leaf
    const PlistValue* mark = node->find(scanitem::kMarkScheduleItem);
    if (!mark || mark->isNull()) return 1;
    return static_cast<std::int32_t>(mark->toInt());
}

bool removeIconsFromItems(PlistArray& items) {
    bool removed = false;
    for (PlistValue& root : items) {
        removed |= removeIcon(root);
        PlistArray* children = childrenOf(root);
        if (!children) continue;
        for (PlistValue& child : *children) {
            removed |= removeIcon(child);
            PlistArray* grandchildren = childrenOf(child);
            if (!grandchildren) continue;
            for (PlistValue& grandchild : *grandchildren) removed |= removeIcon(grandchild);
        }
    }
    return removed;
}

}  // namespace ostrelle
