/*
 * Builds the scan result tree and keeps the Auto Maintenance "Items to clean" list matched to it.
 * appendScanRoots turns the kRoots table into five roots and gives the Internet Issues root one
 * node per browser bundle found on disk, each with its matching leaves. mergeItemsToClean then
 * copies that tree node by node (copyNode) and sets each childless node's "Mark Schedule Item".
 * When a stored list exists, the value is the stored choice found by description path (findIn).
 * Otherwise each node's "Mark" is copied over (reflectLevel). populateArrayScanResults runs the
 * build and then the merge, because the merge reads the finished tree.
 */
#include "ScanTree.h"

#include <sys/stat.h>

#include "Paths.h"

namespace engine {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = scanitem;

// Returns nothing when the description dictionary is missing, or when its "Description" is missing
// or not a string; callers turn that into "" with value_or.
std::optional<std::string> itemDescription(const PlistValue& node) {
    const PlistValue* dictionary = node.find(key::kDescriptionDictionary);
    const PlistValue* name = dictionary ? dictionary->find(key::kDescription) : nullptr;
    if (!name || !name->isString()) return std::nullopt;
    return name->toString();
}

// A "Children Array" whose value is not an array also gives nullptr, so callers treat such a node
// as having no children.
const PlistArray* itemChildren(const PlistValue& node) {
    const PlistValue* children = node.find(key::kChildrenArray);
    return children ? children->array() : nullptr;
}

PlistArray* itemChildren(PlistValue& node) {
    PlistValue* children = node.find(key::kChildrenArray);
    return children ? children->array() : nullptr;
}

// Depth first: the node's own reason wins, then each child in order. An empty "Not Read" string
// counts as no reason, so the search goes on past it to the children.
std::string whyNotRead(const PlistValue& node) {
    if (const PlistValue* why = node.find(key::kNotRead); why && why->isString() && !why->toString().empty())
        return why->toString();
    if (const PlistArray* children = itemChildren(node))
        for (const PlistValue& child : *children)
            if (std::string why = whyNotRead(child); !why.empty()) return why;
    return {};
}

// A root with no "Description" is reported with an empty category name.
std::vector<NotRead> categoriesNotRead(const PlistArray& tree) {
    std::vector<NotRead> out;
    for (const PlistValue& root : tree)
        if (std::string why = whyNotRead(root); !why.empty())
            out.push_back({itemDescription(root).value_or(""), std::move(why)});
    return out;
}

namespace {

// ---------------------------------------------------------------- texts

const char* const kJunkFilesInfo =
    "Junk files are the temporary files created while performing any operation on your Mac computer; "
    "for example opening a document, browsing internet, viewing an image and even shutting down.  All "
    "such temporary files are useful at that point of time and after that it\u2019s no longer needed. "
    "Ostrelle cleans such junk files regularly and frees up memory to boost your Mac speed.";
const char* const kInternetIssuesInfo =
    "Internet Issues are a collection of junk and unnecessary data that gets accumulated with browser "
    "usage and slows down your browsing experience. It is recommended to clean these issues to protect "
    "your online privacy, increase browsing speed and free up memory space. Ostrelle efficiently cleans "
    "up such junk and fixes internet issues, ensuring better performance of your Mac machine.";
const char* const kTrashFilesInfo =
    "Trash is a folder that stores all the previously deleted files and folders on your Mac machine. "
    "Regularly emptying the Trash folder simply frees up more space on the hard drive and increases "
    "system performance. Ostrelle helps in clearing all the files present in your Trash bin, which in "
    "turn increases the Mac speed.";
const char* const kApplicationJunkInfo =
    "App Junk are unwanted files such as cache, user logs, reports, language cutter etc., which are "
    "created by various applications in your Mac machine. These are unnecessary files that take up hard "
    "drive space and slow down your Mac. Ostrelle cleans up app junk files and boosts your Mac "
    "performance.";
const char* const kBinaryCutterInfo =
    "Binary cutters are unwanted program files which allow applications to work on other platforms like "
    "Intel and PowerPC. As Mac systems have only one architecture, you do not need those files that "
    "support other architectures and this is why you can safely remove them without impairing "
    "application performance. Ostrelle scans and clears these binary cutters with ease.";

// One row per category root: its name, the image name stored under "Icon", and its information
// text.
struct RootSpec {
    const char* description;
    const char* icon;
    const char* info;
};

// The row order must match RootIndex, since a root's index in the tree is its category's identity.
const RootSpec kRoots[] = {
    {rootname::kJunkFiles, "Junk Files.png", kJunkFilesInfo},
    {rootname::kInternetIssues, "Internet Issues.png", kInternetIssuesInfo},
    {rootname::kTrashFiles, "Trash Files.png", kTrashFilesInfo},
    {rootname::kApplicationJunk, "Recent Applications.png", kApplicationJunkInfo},
    {rootname::kBinaryCutter, "Binary Cutter 16.png", kBinaryCutterInfo},
};

// ---------------------------------------------------------------- nodes

// The keys every node starts with: selected or not, nothing counted yet.
PlistDict baseNode(int mark, PlistDict descriptionDictionary, const std::string& info) {
    // Every node starts with a zero count and size, and a size text matching what
    // getFormattedStringForSize gives for 0 bytes.
    PlistDict node;
    node[key::kMark] = PlistValue(mark);
    node[key::kSizeString] = PlistValue("0.00 KB");
    node[key::kSizeNum] = PlistValue(std::uint64_t(0));
    node[key::kCount] = PlistValue(std::uint64_t(0));
    node[key::kDescriptionDictionary] = PlistValue(std::move(descriptionDictionary));
    node[key::kInfoDescription] = PlistValue(info);
    return node;
}

// A leaf gets neither "Is Root Item" nor "Children Array". Having no children is what lets the
// schedule lookup treat it as a leaf.
PlistValue makeLeaf(const LeafShape& shape) {
    return PlistValue(baseNode(shape.mark, PlistDict{{key::kDescription, PlistValue(shape.description)}}, shape.info));
}

PlistValue makeBrowserNode(const BrowserNodeInfo& browser, const std::string& bundlePath,
                           const std::vector<LeafShape>& leafShapes) {
    const std::string name = browser.applicationName;
    PlistDict node = baseNode(
        1, PlistDict{{key::kDescription, PlistValue(browser.description)}, {key::kPath, PlistValue(bundlePath)}},
        "Collection of junk data that gets accumulated while using " + name + " browser.");
    node[key::kIsRootItem] = PlistValue(false);
    PlistArray leaves;
    // A leaf is kept only when its browserNode text equals this node's description exactly, and
    // leaves keep the table's order; a leaf naming a browser that has no node is dropped.
    for (const LeafShape& leaf : leafShapes)
        if (std::string(leaf.browserNode) == browser.description) leaves.push_back(makeLeaf(leaf));
    // A browser node always gets a children array, even when it is empty. The merge then walks its
    // zero children instead of giving the node a choice of its own.
    node[key::kChildrenArray] = PlistValue(std::move(leaves));
    return PlistValue(std::move(node));
}

// A root gets children only later, in appendScanRoots, and only for Internet Issues. The other
// four stay childless and are merged as leaves at the root level.
PlistValue makeRoot(const RootSpec& shape) {
    PlistDict node = baseNode(
        1, PlistDict{{key::kDescription, PlistValue(shape.description)}, {key::kIcon, PlistValue(shape.icon)}},
        shape.info);
    node[key::kIsRootItem] = PlistValue(true);
    return PlistValue(std::move(node));
}

// The file manager's existence test: anything at the path, links followed.
bool fileExists(const std::filesystem::path& path) {
    // stat follows links, and any failure, not only a missing file, reads as absent.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// ---------------------------------------------------------------- copy

PlistValue copyNode(const PlistValue& node, int level) {
    const PlistValue* children = node.find(key::kChildrenArray);
    // Levels count from 1 at the roots. A level-3 node, a node without a "Children Array" or a
    // non-dictionary is returned as it stands.
    if (level >= 3 || !children || !node.dict()) return node;  // deeper levels are copied whole
    PlistDict copy = *node.dict();
    // The children are erased and rebuilt so that each child goes through copyNode one level
    // deeper. A non-array "Children Array" comes out as an empty array.
    copy.erase(key::kChildrenArray);
    PlistArray copiedChildren;
    if (const PlistArray* list = children->array()) {
        for (const PlistValue& child : *list) copiedChildren.push_back(copyNode(child, level + 1));
    }
    copy[key::kChildrenArray] = PlistValue(std::move(copiedChildren));
    return PlistValue(std::move(copy));
}

void reflectLevel(const PlistArray& source, PlistArray& destination, int level) {
    // Nodes are paired by position, not by name, and the walk stops at the shorter array. For
    // example, with 5 source roots and 3 destination roots only 3 are touched.
    for (std::size_t i = 0; i < source.size() && i < destination.size(); ++i) {
        const PlistValue& from = source[i];
        PlistValue& to = destination[i];
        if (!to.dict()) continue;
        // A source node without "Mark" leaves the destination's "Mark Schedule Item" as it was.
        if (const PlistValue* mark = from.find(key::kMark)) (*to.dict())[key::kMarkScheduleItem] = *mark;
        // Below level 3 nothing is visited.
        if (level >= 3) continue;
        const PlistArray* fromChildren = itemChildren(from);
        PlistArray* toChildren = itemChildren(to);
        if (fromChildren && toChildren) reflectLevel(*fromChildren, *toChildren, level + 1);
    }
}

void setScheduleChoice(PlistValue& node, const PlistArray& stored, const std::vector<std::string>& path) {
    if (!node.dict()) return;
    std::int32_t choice = itemsHierarchyPresentInArrayOfItemsToClean(stored, path);
    // The stored list gives -1 both for an unknown path and for a path ending at a node with
    // children. Only childless nodes reach here, so -1 means a new leaf. For example, a stored
    // leaf with 0 stays 0, and a newly installed browser's leaves get 1.
    if (choice == -1) choice = 1;  // a leaf the stored list does not know is selected
    (*node.dict())[key::kMarkScheduleItem] = PlistValue(int(choice));
}

template <typename Array, typename Node>
Node* findIn(Array& items, const std::vector<std::string>& names) {
    // The tree has at most three levels, so a longer path cannot match.
    if (names.empty() || names.size() > 3) return nullptr;
    Array* level = &items;
    Node* node = nullptr;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            level = itemChildren(*node);
            if (!level) return nullptr;
        }
        node = nullptr;
        for (Node& candidate : *level) {
            // Sibling names are unique, so the first match is the only one.
            if (itemDescription(candidate) == names[i]) {
                node = &candidate;
                break;
            }
        }
        if (!node) return nullptr;
    }
    return node;
}

}  // namespace

const std::vector<BrowserNodeInfo>& browserNodes() {
    // Built on the first call and kept for the process; this order is the order of the browser
    // nodes.
    static const std::vector<BrowserNodeInfo> nodes = {
        {"Safari", browsernode::kSafari},
        {"Firefox", browsernode::kFirefox},
        {"Google Chrome", browsernode::kChrome},
        {"Opera", browsernode::kOpera},
    };
    return nodes;
}

void appendScanRoots(PlistArray& tree, const std::vector<LeafShape>& leaves) {
    for (const RootSpec& shape : kRoots) {
        PlistValue root = makeRoot(shape);
        if (std::string(shape.description) == rootname::kInternetIssues) {
            PlistArray browsers;
            for (const BrowserNodeInfo& browser : browserNodes()) {
                const std::string bundlePath = "/Applications/" + std::string(browser.applicationName) + ".app";
                // The existence test goes through platform::systemPath, so the bundle is looked
                // for under the system root.
                if (!fileExists(platform::systemPath(bundlePath))) continue;
                browsers.push_back(makeBrowserNode(browser, bundlePath, leaves));
            }
            (*root.dict())[key::kChildrenArray] = PlistValue(std::move(browsers));
        }
        tree.push_back(std::move(root));
    }
}

void copyItemsArray(const PlistArray& source, PlistArray& destination) {
    // Each root starts at level 1, the level copyNode expects for the roots.
    for (const PlistValue& node : source) destination.push_back(copyNode(node, 1));
}

void reflectMarkItemOfArray(const PlistArray& source, PlistArray& destination) {
    reflectLevel(source, destination, 1);
}

const PlistValue* findItemByDescriptionPath(const PlistArray& items, const std::vector<std::string>& names) {
    return findIn<const PlistArray, const PlistValue>(items, names);
}

PlistValue* findItemByDescriptionPath(PlistArray& items, const std::vector<std::string>& names) {
    return findIn<PlistArray, PlistValue>(items, names);
}

std::int32_t itemsHierarchyPresentInArrayOfItemsToClean(const PlistArray& items,
                                                        const std::vector<std::string>& names) {
    const PlistValue* node = findItemByDescriptionPath(items, names);
    if (!node) return -1;
    // A node with a "Children Array" is never answered, even when the array is empty.
    if (node->contains(key::kChildrenArray)) return -1;  // not a leaf
    const PlistValue* choice = node->find(key::kMarkScheduleItem);
    // A leaf with no choice, or a null one, counts as selected (1).
    if (!choice || choice->isNull()) return 1;
    return static_cast<std::int32_t>(choice->toInt());
}

void mergeItemsToClean(const PlistArray& tree, PlistDict& dictAutoM, PlistDict& dictAutoMTemp) {
    auto storedIt = dictAutoM.find(kItemsToClean);
    if (storedIt != dictAutoM.end()) {
        static const PlistArray kNothingStored;
        // A stored value that is not an array is treated as an empty list, so every leaf then gets
        // 1.
        const PlistArray& stored = storedIt->second.array() ? *storedIt->second.array() : kNothingStored;
        PlistArray merged;
        copyItemsArray(tree, merged);
        // Walks up to three levels and sets a choice only on childless nodes. Nodes with children
        // keep whatever the copy carried, which is no "Mark Schedule Item" because the fresh tree
        // has none.
        for (PlistValue& root : merged) {
            const std::string rootName = itemDescription(root).value_or("");
            PlistArray* children = itemChildren(root);
            if (!children) {
                setScheduleChoice(root, stored, {rootName});
                continue;
            }
            for (PlistValue& child : *children) {
                const std::string childName = itemDescription(child).value_or("");
                PlistArray* grandchildren = itemChildren(child);
                if (!grandchildren) {
                    setScheduleChoice(child, stored, {rootName, childName});
                    continue;
                }
                for (PlistValue& grandchild : *grandchildren)
                    setScheduleChoice(grandchild, stored, {rootName, childName, itemDescription(grandchild).value_or("")});
            }
        }
        PlistArray snapshot;
        // The snapshot is copied before `merged` is moved away, so the two presets hold separate
        // trees.
        copyItemsArray(merged, snapshot);
        dictAutoM[kItemsToClean] = PlistValue(std::move(merged));
        dictAutoMTemp[kItemsToClean] = PlistValue(std::move(snapshot));
        return;
    }
    // First run: the scheduled choice starts as the default marks, on every node.
    PlistArray live;
    // Both lists are built straight from the tree. Here every node, roots and browser nodes
    // included, gets "Mark Schedule Item" equal to its "Mark".
    copyItemsArray(tree, live);
    reflectMarkItemOfArray(tree, live);
    PlistArray snapshot;
    copyItemsArray(tree, snapshot);
    reflectMarkItemOfArray(tree, snapshot);
    dictAutoM[kItemsToClean] = PlistValue(std::move(live));
    dictAutoMTemp[kItemsToClean] = PlistValue(std::move(snapshot));
}

void populateArrayScanResults(PlistArray& arrayScanResults, const std::vector<LeafShape>& leaves,
                              PlistDict& dictAutoM, PlistDict& dictAutoMTemp,
                              const std::function<void(const PlistValue&)>& flushPresetData) {
    // The tree must be complete before the merge, because the merge copies it and looks up every
    // leaf's path.
    appendScanRoots(arrayScanResults, leaves);
    mergeItemsToClean(arrayScanResults, dictAutoM, dictAutoMTemp);
    // The callback runs only when one was given; without one the presets change only in memory.
    if (flushPresetData) flushPresetData(PlistValue(dictAutoM));
}

}  // namespace engine
