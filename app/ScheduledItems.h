#pragma once
// The "Items to clean" list of the Auto Maintenance preset: a copy of the scan
// result tree (at most three levels: root, browser node, leaf) whose leaves say
// through "Mark Schedule Item" whether a scheduled run may clean them. The
// node keys and the lookup by names belong to the scan tree in engine/.
#include "PlistValue.h"
#include "ScanItem.h"
#include "ScanTree.h"

namespace ostrelle {

namespace scanitem = engine::scanitem;
using engine::itemDescription;
using engine::itemsHierarchyPresentInArrayOfItemsToClean;

// Removes "Icon" from the "Description Dictionary" of every node on the first
// three levels. Images are no property-list values: a snapshot and a file
// reader never keep them. Returns true when anything was removed.
bool removeIconsFromItems(platform::PlistArray& items);

}  // namespace ostrelle
