// The scan result tree: roots, browser nodes by installed bundle, leaves and
// default marks, and the "Items to clean" list kept in step with the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BrowserLeaves.h"
#include "ScanTree.h"
#include "TestEnvironment.h"

namespace {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = engine::scanitem;

// Makes a bundle count as installed by creating `<name>.app/Contents` under the test root's
// Applications folder. The name must match the bundle's name exactly; the lookup test below shows
// that a shortened name is ignored.
void installBrowser(const std::string& applicationName) {
    std::filesystem::create_directories(testenv::root() / "Applications" / (applicationName + ".app") / "Contents");
}

// Builds the tree with no preset. Installed bundles are looked up while it runs, so
// `installBrowser` has to be called before it for a browser node to appear.
PlistArray buildTree() {
    PlistArray tree;
    engine::appendScanRoots(tree, browsers::browserLeafShapes());
    return tree;
}

std::string description(const PlistValue& node) { return engine::itemDescription(node).value_or("<none>"); }

// When the node has no children array, this records a failure and returns a shared empty array so
// the caller can keep looping. The static keeps that reference valid after return.
const PlistArray& children(const PlistValue& node) {
    const PlistArray* list = engine::itemChildren(node);
    EXPECT_NE(list, nullptr) << description(node);
    static const PlistArray kEmpty;
    return list ? *list : kEmpty;
}

// Turns one level into its descriptions, so both the order and the contents can be checked in one
// comparison.
std::vector<std::string> names(const PlistArray& nodes) {
    std::vector<std::string> out;
    for (const PlistValue& node : nodes) out.push_back(description(node));
    return out;
}

// The mark is read without a null check, so every leaf must carry a `kMark` entry.
std::vector<std::pair<std::string, int>> leavesWithMarks(const PlistValue& browserNode) {
    std::vector<std::pair<std::string, int>> out;
    for (const PlistValue& leaf : children(browserNode))
        out.emplace_back(description(leaf), int(leaf.find(key::kMark)->toInt()));
    return out;
}

// Returns null when the node holds no choice at all. This lets the tests tell "no choice" apart
// from a choice of 0.
const PlistValue* schedule(const PlistValue& node) { return node.find(key::kMarkScheduleItem); }

// If the entry is missing or not an array, this records a failure and hands back one static array
// shared by every call. Writes made through it would then carry over into later tests.
PlistArray& itemsToClean(PlistDict& preset) {
    PlistArray* items = preset[engine::kItemsToClean].array();
    EXPECT_NE(items, nullptr);
    static PlistArray empty;
    return items ? *items : empty;
}

// A miss records a failure naming the last path element. It then returns a shared static value, so
// the caller's assignment goes somewhere harmless.
PlistValue& at(PlistArray& items, const std::vector<std::string>& path) {
    PlistValue* node = engine::findItemByDescriptionPath(items, path);
    EXPECT_NE(node, nullptr) << path.back();
    static PlistValue none;
    return node ? *node : none;
}

// Each pair is a leaf description and its default `kMark`, in the order the tree lists the leaves.
// This list has four leaves.
const std::vector<std::pair<std::string, int>> kSafariLeaves = {
    {"Internet History", 0}, {"Internet Cache", 1}, {"Cookies", 0}, {"Download History", 1}};
// Nine leaves, with the same first four as the shortest list.
const std::vector<std::pair<std::string, int>> kFirefoxLeaves = {
    {"Internet History", 0},       {"Internet Cache", 1},  {"Cookies", 0},
    {"Download History", 1},       {"Saved Form Information", 1}, {"Saved Passwords", 0},
    {"Sessions", 0},               {"Site Preferences", 0}, {"Application Cache", 1}};
// Eleven leaves. Unlike the other lists, this one has no download history.
const std::vector<std::pair<std::string, int>> kChromeLeaves = {
    {"Internet History", 0}, {"Internet Cache", 1},       {"Cookies", 0},      {"Current Session", 0},
    {"Current Tabs", 1},     {"Saved Form Information", 1}, {"Saved Passwords", 0}, {"Last Session", 0},
    {"Last Tabs", 1},        {"Site Icons", 1},           {"Top Sites", 1}};
// Ten leaves, ending with three that appear in no other list.
const std::vector<std::pair<std::string, int>> kOperaLeaves = {
    {"Internet History", 0},       {"Internet Cache", 1},  {"Cookies", 0},
    {"Download History", 1},       {"Saved Form Information", 1}, {"Saved Passwords", 0},
    {"Sessions", 0},               {"Application Cache", 1}, {"Stash", 1}, {"Thumbnails", 1}};

// ---------------------------------------------------------------- build

TEST(ScanTreeBuild, NoBrowserGivesFiveRootsInOrderWithAnEmptyInternetIssues) {
    // No bundle is installed here, so the tree holds only the fixed roots.
    const PlistArray tree = buildTree();
    ASSERT_EQ(names(tree), (std::vector<std::string>{"Junk Files", "Internet Issues", "Trash Files",
                                                     "Application Junk", "Binary Cutter"}));
    // Indexed like the roots. The fourth root's icon name differs from its description.
    const char* icons[] = {"Junk Files.png", "Internet Issues.png", "Trash Files.png", "Recent Applications.png",
                           "Binary Cutter 16.png"};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const PlistValue& root = tree[i];
        SCOPED_TRACE(description(root));
        EXPECT_EQ(root.find(key::kMark)->toInt(), 1);
        // The type is asserted first, so the flag must be stored as a boolean, not merely read as
        // true.
        ASSERT_TRUE(root.find(key::kIsRootItem)->isBool());
        EXPECT_TRUE(root.find(key::kIsRootItem)->toBool());
        EXPECT_EQ(root.find(key::kSizeString)->toString(), "0.00 KB");
        EXPECT_EQ(root.find(key::kSizeNum)->toInt(), 0);
        EXPECT_EQ(root.find(key::kCount)->toInt(), 0);
        EXPECT_EQ(root.find(key::kDescriptionDictionary)->find(key::kIcon)->toString(), icons[i]);
        // Roots carry no path; only browser nodes get one.
        EXPECT_FALSE(root.find(key::kDescriptionDictionary)->contains(key::kPath));
        // A fresh tree has no scan or clean state, and no schedule choice on any root. Choices
        // live only in the items-to-clean copy.
        EXPECT_FALSE(root.contains(key::kScanDone));
        EXPECT_FALSE(root.contains(key::kCleanDone));
        EXPECT_FALSE(root.contains(key::kMarkScheduleItem));
        // Only the Internet Issues root has a children array, and it has one even when no browser
        // is installed.
        EXPECT_EQ(root.contains(key::kChildrenArray), i == engine::kInternetIssuesRoot);
    }
    EXPECT_TRUE(children(tree[engine::kInternetIssuesRoot]).empty());
}

TEST(ScanTreeBuild, RootTextsAreExact) {
    const PlistArray tree = buildTree();
    // Index 0 is Junk Files, per the order checked in the first test.
    const std::string junk = tree[0].find(key::kInfoDescription)->toString();
    // Two blanks after the first sentence and a typographic apostrophe.
    EXPECT_NE(junk.find("shutting down.  All such"), std::string::npos);
    EXPECT_NE(junk.find("after that it\u2019s no longer needed."), std::string::npos);
    // `rfind` with position 0 can only match at the start, so this checks that the text begins
    // with the given words.
    EXPECT_EQ(junk.rfind("Junk files are the temporary files", 0), 0u);
    EXPECT_EQ(tree[2].find(key::kInfoDescription)->toString(),
              "Trash is a folder that stores all the previously deleted files and folders on your Mac machine. "
              "Regularly emptying the Trash folder simply frees up more space on the hard drive and increases "
              "system performance. Ostrelle helps in clearing all the files present in your Trash bin, which in "
              "turn increases the Mac speed.");
    // Only the first 40 characters are pinned for this root.
    EXPECT_EQ(tree[4].find(key::kInfoDescription)->toString().substr(0, 40),
              "Binary cutters are unwanted program file");
}

TEST(ScanTreeBuild, OnlyChromeInstalledGivesOneNodeWithItsElevenLeaves) {
    installBrowser("Google Chrome");
    const PlistArray tree = buildTree();
    // A browser adds a child node, never another root.
    ASSERT_EQ(tree.size(), 5u);
    const PlistArray& browsers = children(tree[1]);
    ASSERT_EQ(browsers.size(), 1u);
    const PlistValue& chrome = browsers[0];
    EXPECT_EQ(description(chrome), "Google Chrome Issues");
    EXPECT_EQ(chrome.find(key::kMark)->toInt(), 1);
    ASSERT_TRUE(chrome.find(key::kIsRootItem)->isBool());
    // A browser node is not a root, but it still stores the flag, as an explicit boolean false.
    EXPECT_FALSE(chrome.find(key::kIsRootItem)->toBool());
    // The stored path is the system-style absolute one, even though the bundle was created under
    // the test root.
    EXPECT_EQ(chrome.find(key::kDescriptionDictionary)->find(key::kPath)->toString(),
              "/Applications/Google Chrome.app");
    // Browser nodes have a path but no icon; roots are the other way round.
    EXPECT_FALSE(chrome.find(key::kDescriptionDictionary)->contains(key::kIcon));
    EXPECT_EQ(chrome.find(key::kInfoDescription)->toString(),
              "Collection of junk data that gets accumulated while using Google Chrome browser.");
    // Checks the leaves and their default marks in order against the shared expected list.
    EXPECT_EQ(leavesWithMarks(chrome), kChromeLeaves);

    for (const PlistValue& leaf : children(chrome)) {
        SCOPED_TRACE(description(leaf));
        EXPECT_FALSE(leaf.contains(key::kIsRootItem));
        EXPECT_FALSE(leaf.contains(key::kChildrenArray));
        EXPECT_EQ(leaf.find(key::kDescriptionDictionary)->dict()->size(), 1u);  // "Description" only
        EXPECT_EQ(leaf.find(key::kSizeString)->toString(), "0.00 KB");
        EXPECT_EQ(leaf.find(key::kCount)->toInt(), 0);
    }
}

TEST(ScanTreeBuild, EveryInstalledBrowserInFixedOrderWithItsLeavesAndTexts) {
    // Made in another order than the nodes' order.
    for (const char* app : {"Opera", "Firefox", "Safari", "Google Chrome"}) installBrowser(app);
    const PlistArray tree = buildTree();
    const PlistArray& browsers = children(tree[1]);
    // The nodes follow a fixed order, not the order in which the bundles were created.
    ASSERT_EQ(names(browsers), (std::vector<std::string>{"Safari Issues", "Firefox Issues", "Google Chrome Issues",
                                                         "Opera Issues"}));
    EXPECT_EQ(leavesWithMarks(browsers[0]), kSafariLeaves);
    EXPECT_EQ(leavesWithMarks(browsers[1]), kFirefoxLeaves);
    EXPECT_EQ(leavesWithMarks(browsers[2]), kChromeLeaves);
    EXPECT_EQ(leavesWithMarks(browsers[3]), kOperaLeaves);

    // `info(b, l)` is the text of leaf `l` under browser node `b`. For example, `info(3, 8)` is
    // the ninth leaf of the fourth node, "Stash" in its leaf list.
    auto info = [&](std::size_t browser, std::size_t leaf) {
        return children(browsers[browser])[leaf].find(key::kInfoDescription)->toString();
    };
    EXPECT_EQ(info(0, 0),
              "Contains information on the list of websites visited using Safari, also includes the date & time of visit.");
    EXPECT_EQ(info(1, 2),
              "Cookies are small text files stored by the website server containing information about the "
              "user\u2019s visit to that website.");
    EXPECT_EQ(info(3, 6),
              "Sessions contains all the information that persists throughout the user's interaction with the web site.");
    EXPECT_EQ(info(3, 3),
              "Contains list of details of all the recently downloaded files on Opera like name, size, date etc.");
    EXPECT_EQ(info(2, 6),
              "List of entries that contains all the passwords used for logging into an account through Google "
              "Chrome browser.");
    EXPECT_EQ(info(1, 8), "Contains information about the web based applications for later use.");
    EXPECT_EQ(info(3, 8), "Local storage of webpages for viewing offline.");
}

TEST(ScanTreeBuild, OnlyTheBundleUnderTheSystemRootCounts) {
    installBrowser("Safari");
    installBrowser("Opera");
    // Not where the test looks: the user's own Applications folder, and a name
    // that is not exactly the bundle's.
    std::filesystem::create_directories(testenv::home() / "Applications" / "Firefox.app");
    std::filesystem::create_directories(testenv::root() / "Applications" / "Chrome.app");
    const PlistArray tree = buildTree();
    // Neither decoy folder adds a node; only the two exact bundles under the root do.
    EXPECT_EQ(names(children(tree[1])), (std::vector<std::string>{"Safari Issues", "Opera Issues"}));
}

// ---------------------------------------------------------------- items to clean

struct Preset {
    // `live` is the preset the build updates and hands to the write callback. `snapshot` receives
    // a second copy of the items list.
    PlistDict live{{"presetName", PlistValue("Auto Maintenance")}};
    PlistDict snapshot{{"presetName", PlistValue("Auto Maintenance")}};
    // Records each preset passed to the write callback, one entry per write.
    std::vector<PlistValue> flushed;

    // Runs the full population with this preset. The callback stores each written preset in
    // `flushed`.
    PlistArray build() {
        PlistArray tree;
        engine::populateArrayScanResults(tree, browsers::browserLeafShapes(), live, snapshot,
                                         [this](const PlistValue& preset) { flushed.push_back(preset); });
        return tree;
    }
};

TEST(ItemsToClean, FirstRunReflectsEveryMarkAndWritesThePreset) {
    installBrowser("Safari");
    Preset preset;
    const PlistArray tree = preset.build();

    // One build writes the preset exactly once.
    ASSERT_EQ(preset.flushed.size(), 1u);
    // What was written equals `live` after the build, so the write carries the new items list.
    EXPECT_EQ(preset.flushed[0], PlistValue(preset.live));
    // Keys the build does not manage are left as they were.
    EXPECT_EQ(preset.live.at("presetName").toString(), "Auto Maintenance");

    PlistArray& items = itemsToClean(preset.live);
    ASSERT_EQ(items.size(), 5u);
    // On a first run every root gets choice 1.
    for (const PlistValue& root : items) {
        ASSERT_NE(schedule(root), nullptr) << description(root);
        EXPECT_EQ(schedule(root)->toInt(), 1);
    }
    // The only browser node under Internet Issues.
    const PlistValue& safari = children(items[1])[0];
    ASSERT_NE(schedule(safari), nullptr);
    EXPECT_EQ(schedule(safari)->toInt(), 1);
    std::vector<std::pair<std::string, int>> choices;
    // On a first run the leaf choices copy the default marks, so the mark list doubles as the
    // expected choices.
    for (const PlistValue& leaf : children(safari)) choices.emplace_back(description(leaf), int(schedule(leaf)->toInt()));
    EXPECT_EQ(choices, kSafariLeaves);

    // The live list and the snapshot are equal and independent; the tree has no choices.
    EXPECT_EQ(preset.live.at(engine::kItemsToClean), preset.snapshot.at(engine::kItemsToClean));
    // Changing one root's choice in `live` makes the two lists differ, which shows they share no
    // data.
    at(items, {"Junk Files"}).dict()->at(key::kMarkScheduleItem) = PlistValue(0);
    EXPECT_NE(preset.live.at(engine::kItemsToClean), preset.snapshot.at(engine::kItemsToClean));
    // The scan tree itself never receives choices.
    EXPECT_FALSE(tree[0].contains(key::kMarkScheduleItem));
    // The copies keep the icons by name.
    EXPECT_EQ(items[3].find(key::kDescriptionDictionary)->find(key::kIcon)->toString(), "Recent Applications.png");
}

TEST(ItemsToClean, StoredChoicesAreKeptNewLeavesGetOneAndGoneBrowsersDisappear) {
    installBrowser("Safari");
    installBrowser("Opera");
    Preset preset;
    preset.build();
    {
        PlistArray& stored = itemsToClean(preset.live);
        at(stored, {"Internet Issues", "Safari Issues", "Internet Cache"}).dict()->at(key::kMarkScheduleItem) =
            PlistValue(0);
        at(stored, {"Internet Issues", "Safari Issues", "Cookies"}).dict()->erase(key::kMarkScheduleItem);
        at(stored, {"Trash Files"}).dict()->at(key::kMarkScheduleItem) = PlistValue(0);
    }
    // Firefox arrives, Opera goes.
    installBrowser("Firefox");
    std::filesystem::remove_all(testenv::root() / "Applications" / "Opera.app");
    // With the snapshot's list removed, the rebuild has to refill it; the equality check further
    // down proves it did.
    preset.snapshot.erase(engine::kItemsToClean);

    const PlistArray tree = preset.build();
    // The second build wrote the preset a second time.
    ASSERT_EQ(preset.flushed.size(), 2u);
    PlistArray& items = itemsToClean(preset.live);
    // The removed browser's node is dropped, and the new one follows the one still installed.
    EXPECT_EQ(names(children(items[1])), (std::vector<std::string>{"Safari Issues", "Firefox Issues"}));

    auto choice = [&](const std::vector<std::string>& path) {
        const PlistValue* value = schedule(at(items, path));
        return value ? int(value->toInt()) : -99;  // -99: no choice on this node
    };
    // Roots keep their stored choices: 1 for Junk Files and the stored 0 for Trash Files.
    EXPECT_EQ(choice({"Junk Files"}), 1);
    EXPECT_EQ(choice({"Trash Files"}), 0);
    // When a stored list exists, Internet Issues and the browser nodes get no choice. On a first
    // run they got 1.
    EXPECT_EQ(choice({"Internet Issues"}), -99);
    EXPECT_EQ(choice({"Internet Issues", "Safari Issues"}), -99);
    EXPECT_EQ(choice({"Internet Issues", "Firefox Issues"}), -99);
    EXPECT_EQ(choice({"Internet Issues", "Safari Issues", "Internet History"}), 0);  // stored from its mark
    // The stored 0 survives the rebuild.
    EXPECT_EQ(choice({"Internet Issues", "Safari Issues", "Internet Cache"}), 0);
    EXPECT_EQ(choice({"Internet Issues", "Safari Issues", "Cookies"}), 1);  // stored without a choice
    EXPECT_EQ(choice({"Internet Issues", "Safari Issues", "Download History"}), 1);
    // Every new leaf is selected, whatever its default mark.
    for (const PlistValue& leaf : children(children(items[1])[1])) {
        ASSERT_NE(schedule(leaf), nullptr) << description(leaf);
        EXPECT_EQ(schedule(leaf)->toInt(), 1) << description(leaf);
    }
    // The marks stay the tree's defaults.
    EXPECT_EQ(at(items, {"Internet Issues", "Firefox Issues", "Cookies"}).find(key::kMark)->toInt(), 0);
    // The refilled snapshot matches the live list again.
    EXPECT_EQ(preset.live.at(engine::kItemsToClean), preset.snapshot.at(engine::kItemsToClean));
    // Choices still never reach the tree.
    EXPECT_EQ(engine::findItemByDescriptionPath(tree, {"Internet Issues", "Safari Issues", "Cookies"})
                  ->contains(key::kMarkScheduleItem),
              false);
}

TEST(ItemsToClean, StoredListWithNoBrowserSetsNoChoiceOnInternetIssues) {
    Preset preset;
    // An empty stored list still counts as stored, so this takes the stored-list path rather than
    // the first-run path.
    preset.live[engine::kItemsToClean] = PlistValue(PlistArray{});
    preset.build();
    PlistArray& items = itemsToClean(preset.live);
    ASSERT_EQ(items.size(), 5u);
    // With no browser installed, Internet Issues stays without a choice and without children.
    EXPECT_FALSE(items[1].contains(key::kMarkScheduleItem));
    EXPECT_TRUE(children(items[1]).empty());
    for (std::size_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(schedule(items[i])->toInt(), 1);  // unknown leaves: 1
}

// ---------------------------------------------------------------- lookup

TEST(ItemsLookup, FollowsDescriptionPathsToLeavesOnly) {
    installBrowser("Safari");
    PlistArray items;
    // The copy starts with no choices, so `insert` below adds new entries rather than overwriting.
    engine::copyItemsArray(buildTree(), items);
    at(items, {"Internet Issues", "Safari Issues", "Cookies"}).dict()->insert({key::kMarkScheduleItem, PlistValue(0)});
    at(items, {"Trash Files"}).dict()->insert({key::kMarkScheduleItem, PlistValue(0)});

    // `-1` means the path does not end on a leaf of the list. Otherwise the result is the stored
    // choice, or 1 when the leaf has none.
    const struct {
        std::vector<std::string> path;
        int expected;
    } cases[] = {
        {{"Internet Issues"}, -1},  // has children
        {{"Internet Issues", "Safari Issues"}, -1},
        {{"Junk Files", "x"}, -1},  // no children to descend into
        {{"Internet Issues", "Safari Issues", "Cookies"}, 0},
        {{"Internet Issues", "Safari Issues", "Internet Cache"}, 1},  // no stored choice
        {{"Trash Files"}, 0},
        {{"Junk Files"}, 1},
        {{}, -1},
        {{"Internet Issues", "Safari Issues", "Cookies", "x"}, -1},
        {{"Nothing"}, -1},
        {{"Internet Issues", "Opera Issues", "Cookies"}, -1},
        {{"Safari Issues"}, -1},  // each level matched by its own name
        {{"Internet Issues", "Cookies"}, -1},
        {{"junk files"}, -1},  // exact comparison
    };
    // The joined path, for example `/Internet Issues/Cookies`, names the failing case. An empty
    // path gives an empty label.
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& name : c.path) joined += "/" + name;
        EXPECT_EQ(engine::itemsHierarchyPresentInArrayOfItemsToClean(items, c.path), c.expected) << joined;
    }
    // An empty list finds nothing.
    EXPECT_EQ(engine::itemsHierarchyPresentInArrayOfItemsToClean(PlistArray{}, {"Junk Files"}), -1);
}

// ---------------------------------------------------------------- copy and reflect

TEST(ItemsCopy, CopyIsIndependentAndLeavesTheSourceWhole) {
    installBrowser("Firefox");
    const PlistArray tree = buildTree();
    // Kept as a separate value so the test can prove the copy never writes into its source.
    PlistArray source = tree;
    // The pre-filled entry shows that the copy appends rather than replaces.
    PlistArray copy{PlistValue("already there")};
    engine::copyItemsArray(source, copy);

    ASSERT_EQ(copy.size(), 6u);  // appended
    // Everything after the first entry equals the tree.
    EXPECT_EQ(PlistArray(copy.begin() + 1, copy.end()), tree);
    EXPECT_EQ(source, tree);
    // One deep leaf and one root's description dictionary are changed in the copy. The source
    // stays equal, so both levels were copied deeply.
    at(copy, {"Internet Issues", "Firefox Issues", "Cookies"}).dict()->at(key::kMark) = PlistValue(1);
    copy[1].find(key::kDescriptionDictionary)->dict()->at(key::kIcon) = PlistValue("other.png");
    EXPECT_EQ(source, tree);
    EXPECT_EQ(source[0].find(key::kDescriptionDictionary)->find(key::kIcon)->toString(), "Junk Files.png");
}

TEST(ItemsCopy, DeeperNodesAreCopiedWholeAndOddChildrenComeOutEmpty) {
    // Builds a four-level chain under the first entry, plus a sibling whose children entry is a
    // string.
    PlistDict deepest{{key::kDescriptionDictionary, PlistValue(PlistDict{{key::kDescription, PlistValue("d")}})}};
    PlistDict third{{key::kDescriptionDictionary, PlistValue(PlistDict{{key::kDescription, PlistValue("c")}})},
                    {key::kChildrenArray, PlistValue(PlistArray{PlistValue(deepest)})}};
    PlistDict second{{key::kChildrenArray, PlistValue(PlistArray{PlistValue(third)})}};
    PlistDict odd{{key::kChildrenArray, PlistValue("not an array")}, {key::kMark, PlistValue(1)}};
    const PlistArray source{PlistValue(PlistDict{{key::kChildrenArray, PlistValue(PlistArray{PlistValue(second)})}}),
                            PlistValue(odd)};
    PlistArray copy;
    engine::copyItemsArray(source, copy);
    ASSERT_EQ(copy.size(), 2u);
    // Nodes below the second level come through unchanged.
    EXPECT_EQ(copy[0], source[0]);
    // A children entry that is not an array becomes an empty array, while the node's other keys
    // are kept.
    EXPECT_EQ(copy[1].find(key::kChildrenArray)->array()->size(), 0u);
    EXPECT_EQ(copy[1].find(key::kMark)->toInt(), 1);
}

TEST(ItemsReflect, MarksBecomeChoicesByPositionOnEveryLevel) {
    installBrowser("Opera");
    PlistArray tree = buildTree();
    // Marks are changed before copying, so the choices must come from these new values.
    at(tree, {"Binary Cutter"}).dict()->at(key::kMark) = PlistValue(0);
    at(tree, {"Internet Issues", "Opera Issues", "Stash"}).dict()->at(key::kMark) = PlistValue(0);
    PlistArray copy;
    engine::copyItemsArray(tree, copy);
    // Each node in the copy gets a choice equal to the mark of the node at the same position in
    // the tree.
    engine::reflectMarkItemOfArray(tree, copy);
    EXPECT_EQ(schedule(at(copy, {"Binary Cutter"}))->toInt(), 0);
    // Both come from the mark 1 that non-leaf nodes carry.
    EXPECT_EQ(schedule(at(copy, {"Internet Issues"}))->toInt(), 1);
    EXPECT_EQ(schedule(at(copy, {"Internet Issues", "Opera Issues"}))->toInt(), 1);
    EXPECT_EQ(schedule(at(copy, {"Internet Issues", "Opera Issues", "Stash"}))->toInt(), 0);
    // This leaf's default mark is 0, so its choice is 0.
    EXPECT_EQ(schedule(at(copy, {"Internet Issues", "Opera Issues", "Cookies"}))->toInt(), 0);

    // A shorter destination takes what fits.
    PlistArray two(copy.begin(), copy.begin() + 2);
    // Choices are erased first, so the check below shows that reflect wrote the value again.
    for (PlistValue& node : two) node.dict()->erase(key::kMarkScheduleItem);
    // The destination has only the first two roots, and they still receive their choices.
    engine::reflectMarkItemOfArray(tree, two);
    EXPECT_EQ(schedule(two[1])->toInt(), 1);
}

}  // namespace
