/*
 * Strips the Icon entry from the description dictionary of every node on the first three levels of
 * a scan-item list, walking roots, their children and grandchildren, and reports whether anything
 * was removed.
 */
#include "ScheduledItems.h"

namespace ostrelle {

using platform::PlistArray;
using platform::PlistValue;

namespace {

bool removeIcon(PlistValue& node) {
    PlistValue* description = node.find(scanitem::kDescriptionDictionary);
    // A node with no description, or one that is not a dictionary, counts as nothing removed.
    if (!description || !description->dict()) return false;
    return description->dict()->erase(scanitem::kIcon) > 0;
}

PlistArray* childrenOf(PlistValue& node) {
    PlistValue* children = node.find(scanitem::kChildrenArray);
    return children ? children->array() : nullptr;
}

}  // namespace

bool removeIconsFromItems(PlistArray& items) {
    bool removed = false;
    for (PlistValue& root : items) {
        // The |= keeps the result true once any node has lost an icon, while every node is still
        // visited.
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
