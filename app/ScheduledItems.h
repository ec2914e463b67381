#pragma once
// The "Items to clean" list of the Auto Maintenance preset: a copy of the scan
// result tree (at most three levels: root, browser node, leaf) whose leaves say
// through "Mark Schedule Item" whether a scheduled run may clean them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlistValue.h"

namespace ostrelle {

// Keys of a scan result node as the preset stores them.
namespace scanitem {
constexpr const char* kMark = "Mark";
constexpr const char* kDescriptionDictionary = "Description Dictionary";
constexpr const char* kDescription = "Description";
constexpr const char* kIcon = "Icon";
constexpr const char* kPath = "Path";
constexpr const char* kChildrenArray = "Children Array";
constexpr const char* kMarkScheduleItem = "Mark Schedule Item";
}  // namespace scanitem

// The node's display name ("Description" of its "Description Dictionary"), which
// is also its identity; nothing when the node has none.
std::optional<std::string> itemDescription(const platform::PlistValue& node);

// Follows one to three names from the roots of `items` down to a leaf and
// answers that leaf's "Mark Schedule Item" (1 when the leaf has none), or -1
// when the names reach no leaf: no names, more than three, a name not found on
// its level, a node without children where the path goes on, or a node with
// children where the path ends.
std::int32_t itemsHierarchyPresentInArrayOfItemsToClean(const platform::PlistArray& items,
                                                        const std::vector<std::string>& names);

// Removes "Icon" from the "Description Dictionary" of every node on the first
// three levels. Images are no property-list values: a snapshot and a file
// reader never keep them. Returns true when anything was removed.
bool removeIconsFromItems(platform::PlistArray& items);

}  // namespace ostrelle
