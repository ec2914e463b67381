#pragma once
// The scan result tree: five category roots in a fixed order, one node per
// installed browser under "Internet Issues", and under each browser node the
// leaves it is given (the browsers' leaf table) with their default marks. The
// same builder keeps the "Items to clean" list of the Auto Maintenance preset -
// a copy of the tree whose nodes carry the user's choice for scheduled
// cleaning ("Mark Schedule Item") - in step with the browsers installed now.
//
// Images are not property-list values, so a root's "Icon" holds the name of
// its application image ("Junk Files.png", ...); the windows load it by name.
//
// Everything here runs on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlistValue.h"
#include "ScanItem.h"

namespace engine {

// The Auto Maintenance preset key that holds the scheduled-cleaning copy.
constexpr const char* kItemsToClean = "Items to clean";

// A browser that may get a node: its application name (the bundle is
// "/Applications/<name>.app" under the system root) and its node's name.
struct BrowserNodeInfo {
    const char* applicationName;
    const char* description;
};
// Safari, Firefox, Google Chrome, Opera: the order of the nodes.
const std::vector<BrowserNodeInfo>& browserNodes();

// A leaf of a browser node as the tree holds it: the node it sits under
// ("Safari Issues", ...), its name, its default mark and its information text.
// The browsers' leaf table, beside the cleaners, is the one list of them.
struct LeafShape {
    const char* browserNode;
    const char* description;
    int mark;
    std::string info;
};

// Appends the five roots, with a node for every browser whose bundle exists
// now, to `tree`; each browser node gets the leaves of `leaves` that name it,
// in their order. Only the file system decides which browser nodes exist.
void appendScanRoots(platform::PlistArray& tree, const std::vector<LeafShape>& leaves);

// Builds the roots into `arrayScanResults` (callers pass it empty) with the
// browser leaves of `leaves`, then rewrites "Items to clean" of both the live
// Auto Maintenance preset and its snapshot from the new tree
// (mergeItemsToClean) and hands the live preset to `flushPresetData` to be
// written.
void populateArrayScanResults(platform::PlistArray& arrayScanResults, const std::vector<LeafShape>& leaves,
                              platform::PlistDict& dictAutoM, platform::PlistDict& dictAutoMTemp,
                              const std::function<void(const platform::PlistValue&)>& flushPresetData);

// Rewrites "Items to clean" of `dictAutoM` and `dictAutoMTemp` (independent
// copies) from `tree`. With a stored list, every leaf takes the stored choice
// of the leaf at the same description path, and a leaf the stored list does
// not know gets 1; roots and browser nodes with children get no choice on
// this path. Without a stored list (first run) every node's choice is its
// "Mark".
void mergeItemsToClean(const platform::PlistArray& tree, platform::PlistDict& dictAutoM,
                       platform::PlistDict& dictAutoMTemp);

// Appends an independent copy of every node of `source` to `destination`.
// The first two levels are rebuilt node by node (a "Children Array" that is
// not an array comes out empty); deeper nodes are copied whole.
void copyItemsArray(const platform::PlistArray& source, platform::PlistArray& destination);

// Walks both arrays in parallel by index over up to three levels: wherever
// the source node has a "Mark", the destination node at the same position
// gets "Mark Schedule Item" equal to it (parents included).
void reflectMarkItemOfArray(const platform::PlistArray& source, platform::PlistArray& destination);

// The node that one to three names reach from the roots of `items`, each
// level matched by its own name against "Description"; nullptr when a name is
// not found, a node on the way has no children, or the path is empty or
// longer than three names.
const platform::PlistValue* findItemByDescriptionPath(const platform::PlistArray& items,
                                                      const std::vector<std::string>& names);
platform::PlistValue* findItemByDescriptionPath(platform::PlistArray& items, const std::vector<std::string>& names);

// The stored "Mark Schedule Item" of the leaf the names reach (1 when the
// leaf has none), or -1 when they reach no leaf (also for a node that has
// children).
std::int32_t itemsHierarchyPresentInArrayOfItemsToClean(const platform::PlistArray& items,
                                                        const std::vector<std::string>& names);

}  // namespace engine
