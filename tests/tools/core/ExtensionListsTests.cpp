// The extension lists: marks and header boxes, the sort cycles, the clean's
// choices per kind, and the edit of Safari's extension list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "ErasePatterns.h"
#include "ExtensionLists.h"
#include "FakeDeletionFrontDoor.h"
#include "FileDeletion.h"
#include "Paths.h"
#include "PlistValue.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

ExtListItem entry(const std::string& name, std::uint64_t size, int place) {
    ExtListItem e;
    e.description = name;
    e.sizeNum = size;
    e.valueForDefaultSort = place;
    e.path = "/x/" + name;
    return e;
}

ExtListItem kindOf(const std::string& name, int place, std::vector<ExtListItem> addOns) {
    ExtListItem k = entry(name, 0, place);
    k.subList = std::move(addOns);
    for (const ExtListItem& a : k.subList) k.sizeNum += a.sizeNum;
    return k;
}

std::vector<std::string> extensionNames(const ExtList& list) {
    std::vector<std::string> out;
    for (const ExtListItem& e : list) out.push_back(e.description);
    return out;
}

ExtList sample() {
    return {kindOf("Widgets", 1, {entry("b", 10, 1), entry("C", 30, 2), entry("a", 20, 3)}),
            kindOf("Dictionaries", 2, {entry("d", 5, 1)}), kindOf("Login Items", 3, {})};
}

// The marks flow upward: an add-on's mark sets its kind's mark, and the kinds' marks decide the
// main box and whether Clean is enabled.
TEST(ExtensionMarks, RowAndHeaderBoxesFollowTheMarks) {
    ExtensionLists lists;
    lists.setKinds(sample());
    // Nothing is marked yet, so the main box starts Off and Clean is disabled.
    EXPECT_EQ(lists.mainBox(), CheckState::Off);
    EXPECT_FALSE(lists.cleanEnabled());

    // One of three add-ons: sub box mixed, kind marked, main box mixed, Clean on.
    lists.selectKind(0);
    // setAddOnMark indexes into the selected kind's add-ons, here Widgets in default order b, C,
    // a, so 1 is "C".
    lists.setAddOnMark(1, true);
    EXPECT_EQ(lists.subBox(), CheckState::Mixed);
    // One marked add-on is enough to mark its kind.
    EXPECT_EQ(lists.kinds()[0].mark, 1);
    EXPECT_EQ(lists.mainBox(), CheckState::Mixed);
    EXPECT_TRUE(lists.cleanEnabled());
    lists.setAddOnMark(0, true);
    lists.setAddOnMark(2, true);
    // All three add-ons marked turns the sub box fully On.
    EXPECT_EQ(lists.subBox(), CheckState::On);
    lists.setAddOnMark(0, false);
    lists.setAddOnMark(1, false);
    lists.setAddOnMark(2, false);
    EXPECT_EQ(lists.subBox(), CheckState::Off);
    // Clearing the last marked add-on clears the kind's mark as well.
    EXPECT_EQ(lists.kinds()[0].mark, 0);
    EXPECT_FALSE(lists.cleanEnabled());

    // A kind's box marks it and all its add-ons; again clears them.
    lists.setKindMark(1, true);
    // Marking a kind marks each of its add-ons too.
    EXPECT_EQ(lists.kinds()[1].subList[0].mark, 1);
    // One of the three kinds is marked, so the main box is Mixed.
    EXPECT_EQ(lists.mainBox(), CheckState::Mixed);
    lists.setKindMark(1, false);
    EXPECT_EQ(lists.kinds()[1].subList[0].mark, 0);

    // An empty kind marked while selected falls back to unmarked at once.
    lists.selectKind(2);
    // Login Items has no add-ons, and it is the shown kind, so the mark does not stick.
    lists.setKindMark(2, true);
    EXPECT_EQ(lists.kinds()[2].mark, 0);
    lists.selectKind(std::nullopt);
    // With no kind selected, the same call keeps the mark, so the fallback holds only while the
    // empty kind is shown.
    lists.setKindMark(2, true);
    EXPECT_EQ(lists.kinds()[2].mark, 1);
}

TEST(ExtensionMarks, HeaderBoxClicks) {
    ExtensionLists lists;
    lists.setKinds(sample());
    // With no kind selected the sub box marks nothing.
    lists.subCheckBoxClicked(CheckState::On);
    // With no selection, the click changes no kind's mark.
    for (const ExtListItem& k : lists.kinds()) EXPECT_EQ(k.mark, 0);
    EXPECT_FALSE(lists.cleanEnabled());

    // Off or mixed marks everything, on clears everything.
    for (CheckState before : {CheckState::Off, CheckState::Mixed}) {
        // Each pass starts from a cleared list so the previous pass's marks cannot hide the
        // result.
        lists.markAllExtMainList(false);
        // The argument is the state the box takes after a click from `before`. From Off and from
        // Mixed alike, every kind is marked, including the empty Login Items.
        lists.mainCheckBoxClicked(nextCheckState(before));
        for (const ExtListItem& k : lists.kinds()) {
            EXPECT_EQ(k.mark, 1);
            for (const ExtListItem& a : k.subList) EXPECT_EQ(a.mark, 1);
        }
        EXPECT_EQ(lists.mainBox(), CheckState::On);
        EXPECT_TRUE(lists.cleanEnabled());
    }
    // A click from On clears every kind.
    lists.mainCheckBoxClicked(nextCheckState(CheckState::On));
    for (const ExtListItem& k : lists.kinds()) EXPECT_EQ(k.mark, 0);
    EXPECT_FALSE(lists.cleanEnabled());

    // The sub box of a selected kind.
    lists.selectKind(0);
    // A Mixed state counts as a marking click and marks the whole selected kind.
    lists.subCheckBoxClicked(CheckState::Mixed);
    EXPECT_EQ(lists.kinds()[0].mark, 1);
    for (const ExtListItem& a : lists.kinds()[0].subList) EXPECT_EQ(a.mark, 1);
    // Only Widgets is marked, so the main box is Mixed.
    EXPECT_EQ(lists.mainBox(), CheckState::Mixed);
    lists.subCheckBoxClicked(CheckState::Off);
    EXPECT_EQ(lists.kinds()[0].mark, 0);
    // Clearing the only marked kind brings the main box back to Off.
    EXPECT_EQ(lists.mainBox(), CheckState::Off);
}

// Sorts toggle direction per choice and keep the selected kind. Each kind remembers its last sort,
// and a main-list sort drops the selection.
TEST(ExtensionSorts, CyclesAndDefaultOrderKeepTheSelection) {
    ExtensionLists lists;
    lists.setKinds(sample());
    lists.selectKind(0);
    // Reads the shown add-ons afresh each time, because sorting reorders them in place.
    auto sub = [&] { return extensionNames(*lists.subList()); };
    struct Step {
        ExtSortChoice choice;
        bool sorted;
        std::vector<std::string> order;
        const char* direction;
    };
    // Sizes are b 10, C 30, a 20. A first Size click sorts descending (C, a, b), and repeat clicks
    // toggle the direction. Name starts ascending and places C after b, so its comparison is not
    // plain byte order. The first Default click restores places 1, 2, 3 (b, C, a) and returns
    // true. The second returns false because the order is already default. The direction read from
    // the first row stays at the last Name sort's "Sorted Descending".
    const Step steps[] = {
        {ExtSortChoice::Size, true, {"C", "a", "b"}, "Sorted Descending"},
        {ExtSortChoice::Size, true, {"b", "a", "C"}, "Sorted Ascending"},
        {ExtSortChoice::Size, true, {"C", "a", "b"}, "Sorted Descending"},
        {ExtSortChoice::Name, true, {"a", "b", "C"}, "Sorted Ascending"},
        {ExtSortChoice::Name, true, {"C", "b", "a"}, "Sorted Descending"},
        {ExtSortChoice::Default, true, {"b", "C", "a"}, "Sorted Descending"},
        {ExtSortChoice::Default, false, {"b", "C", "a"}, "Sorted Descending"},
    };
    int n = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(lists.sortSubList(step.choice), step.sorted) << n;
        EXPECT_EQ(sub(), step.order) << n;
        EXPECT_EQ(lists.subList()->front().sortedInDirection, std::optional<std::string>(step.direction)) << n;
        // The selection survives every sub-list sort.
        EXPECT_EQ(lists.selectedKind(), std::optional<std::size_t>(0)) << n;
        ++n;
    }
    // The kind remembers its sort: selecting it again names the pop-up entry.
    lists.sortSubList(ExtSortChoice::Name);
    lists.selectKind(1);
    // Reselecting a sorted kind returns its remembered pop-up entry, 1 after a Name sort. A
    // never-sorted kind returns nullopt.
    EXPECT_EQ(lists.selectKind(0), std::optional<int>(1));
    EXPECT_EQ(lists.selectKind(2), std::nullopt);

    // Sorting the main list drops its selection and so the shown add-ons;
    // a second default choice keeps the selection.
    lists.selectKind(1);
    // The main list is still in default order, so Default reports no change and keeps the
    // selection.
    EXPECT_FALSE(lists.sortMainList(ExtSortChoice::Default));
    EXPECT_EQ(lists.selectedKind(), std::optional<std::size_t>(1));
    // Kind sizes are Widgets 60 (10+30+20), Dictionaries 5 and Login Items 0. Descending Size
    // therefore leaves the order as it was, yet the sort still reports true and drops the
    // selection.
    EXPECT_TRUE(lists.sortMainList(ExtSortChoice::Size));
    EXPECT_EQ(extensionNames(lists.kinds()), (std::vector<std::string>{"Widgets", "Dictionaries", "Login Items"}));
    EXPECT_EQ(lists.selectedKind(), std::nullopt);
    // With no selection there is no shown sub list, and its controls are disabled.
    EXPECT_EQ(lists.subList(), nullptr);
    EXPECT_FALSE(lists.subControlsEnabled());
    EXPECT_TRUE(lists.sortMainList(ExtSortChoice::Name));
    EXPECT_EQ(extensionNames(lists.kinds()), (std::vector<std::string>{"Dictionaries", "Login Items", "Widgets"}));
    EXPECT_TRUE(lists.sortMainList(ExtSortChoice::Default));
    EXPECT_EQ(extensionNames(lists.kinds()), (std::vector<std::string>{"Widgets", "Dictionaries", "Login Items"}));
    // Without a selected kind the sub pop-up does nothing.
    EXPECT_FALSE(lists.sortSubList(ExtSortChoice::Size));
}

// Records paths sent for deletion through the fake front door. It also records paths given to the
// second service, which returns 1 per call.
class ExtensionClean : public ::testing::Test {
protected:
    testenv::FakeDeletionFrontDoor deletion;
    std::vector<std::string> deleted;
    std::vector<std::string> disabled;
    void SetUp() override {
        // remove is set in SetUp, while services holds a pointer to the deletion member, so both
        // live as long as the fixture.
        deletion.remove = [this](const std::vector<std::string>& p) { deleted.insert(deleted.end(), p.begin(), p.end()); };
    }
    ExtCleanServices services{&deletion, [this](const std::string& p) {
                                  disabled.push_back(p);
                                  return 1;
                              }};
};

TEST_F(ExtensionClean, EachKindTakesItsWay) {
    // Login Items add-ons take different routes. Startup and launch-agent paths are deleted. Paths
    // with hasTargetFileDeleteOption go to the disable service. The lookalike folder shares the
    // StartupItems prefix but is not treated as a startup item.
    const std::string startup = platform::systemPath("/Library/StartupItems/Daemon").string();
    const std::string agents = (platform::launchAgentsDirectory() / "org.x.plist").string();
    const std::string lookalike = platform::systemPath("/Library/StartupItemsOld/Daemon").string();
    fs::create_directories(platform::systemPath("/Library/StartupItems"));
    fs::create_directories(platform::systemPath("/Library/StartupItemsOld"));
    fs::create_directories(platform::launchAgentsDirectory());
    ExtListItem login = kindOf("Login Items", 1, {entry("a", 0, 1), entry("b", 0, 2), entry("c", 0, 3), entry("d", 0, 4),
                                                   entry("e", 0, 5)});
    login.subList[0].path = startup;
    login.subList[1].path = agents;
    login.subList[2].path = "/Applications/Foo.app";
    login.subList[2].hasTargetFileDeleteOption = true;
    login.subList[3].path = lookalike;  // no session item: nothing
    login.subList[4].path = lookalike;
    login.subList[4].hasTargetFileDeleteOption = true;
    ExtListItem widgets = kindOf("Widgets", 2, {entry("w1", 1, 1), entry("w2", 1, 2)});
    ExtListItem emptyMarked = kindOf("Dictionaries", 3, {});
    ExtListItem unmarked = kindOf("Spotlight Plugins", 4, {entry("s", 1, 1)});
    ExtList kinds{login, widgets, emptyMarked, unmarked};
    // All five login add-ons and their kind are marked.
    for (ExtListItem& a : kinds[0].subList) a.mark = 1;
    kinds[0].mark = 1;
    // Only w2 is marked in Widgets, so "/x/w2" is the only widget path deleted.
    kinds[1].mark = 1;
    kinds[1].subList[1].mark = 1;
    // A marked kind with no add-ons yields nothing to remove.
    kinds[2].mark = 1;
    kinds[3].subList[0].mark = 1;  // its kind is not marked
    std::atomic<bool> abort{false};
    EXPECT_TRUE(anyLoginItemMarked(kinds));
    int removed = -1;
    // The stale entry must be replaced, not kept, because only two entries are expected
    // afterwards.
    std::vector<ExtRemoved> byKind{{"stale", 9}};
    EXPECT_TRUE(cleanExtensionList(kinds, abort, services, &removed, &byKind));
    // Deleted paths follow kind order, then add-on order. The lookalike without the option (d) is
    // neither deleted nor disabled.
    EXPECT_EQ(deleted, (std::vector<std::string>{startup, agents, "/x/w2"}));
    EXPECT_EQ(disabled, (std::vector<std::string>{"/Applications/Foo.app", lookalike}));
    // Two startup files no longer there and two session items removed.
    EXPECT_EQ(removed, 4);
    // Every kind that lost something is told, not the login items alone.
    ASSERT_EQ(byKind.size(), 2u);
    EXPECT_EQ(byKind[0].kind, "Login Items");
    EXPECT_EQ(byKind[0].count, 4);
    EXPECT_EQ(byKind[1].kind, "Widgets");
    EXPECT_EQ(byKind[1].count, 1);
    // Entries are joined as "kind: count" separated by ", ".
    EXPECT_EQ(describeRemovals(byKind), "Login Items: 4, Widgets: 1");

    deleted.clear();
    // With the abort flag already set, the clean returns false before deleting anything.
    abort = true;
    EXPECT_FALSE(cleanExtensionList(kinds, abort, services));
    EXPECT_TRUE(deleted.empty());
}

// Runs the real FileDeleter behind the front door and checks that a symlinked add-on is removed as
// a link.
TEST_F(ExtensionClean, AnAddOnThatIsALinkGoesAsALinkAndItsTargetStays) {
    const fs::path widgets = testenv::scratch() / "Widgets";
    const fs::path target = testenv::scratch() / "Elsewhere" / "Real.wdgt";
    testenv::writeFile(target / "Info.plist", "keep me");
    fs::create_directories(widgets);
    std::atomic<bool> abortCleaning{false}, helperOps{false};
    const engine::PatternBuffers buffers;
    // The deleter's option callback returns each of these values in turn, and the target must
    // survive both.
    for (int option : {-1, 0}) {
        SCOPED_TRACE(option);
        // The link is recreated on each pass because the previous pass removed it.
        fs::create_symlink(target, widgets / "Linked.wdgt");
        engine::FileDeleter deleter(abortCleaning, helperOps, [option] { return option; },
                                    [](const std::string&) {}, buffers);
        ExtList kinds{kindOf("Widgets", 1, {entry("Linked", 0, 1)})};
        kinds[0].mark = 1;
        kinds[0].subList[0].mark = 1;
        kinds[0].subList[0].path = (widgets / "Linked.wdgt").string();
        std::atomic<bool> abort{false};
        testenv::FakeDeletionFrontDoor door;
        // Forwards the clean's deletions to the real deleter, so files are actually removed.
        door.remove = [&](const std::vector<std::string>& p) { deleter.deleteFiles(p); };
        ExtCleanServices real{&door, [](const std::string&) { return 0; }};
        EXPECT_TRUE(cleanExtensionList(kinds, abort, real));
        // symlink_status inspects the link itself; plain exists would follow it to the
        // still-present target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(widgets / "Linked.wdgt")));
        // The target's contents are untouched.
        EXPECT_EQ(testenv::readFile(target / "Info.plist"), "keep me");
    }
}

TEST(SafariExtensionList, RemovesTheEntryAndKeepsTheFileMode) {
    const fs::path folder = testenv::scratch() / "Safari" / "Extensions";
    const fs::path list = folder / "Extensions.plist";
    platform::PlistArray installed{platform::PlistDict{{"Archive File Name", "Other.safariextz"}},
                                   platform::PlistDict{{"Archive File Name", "Foo.safariextz"}, {"Enabled", true}}};
    platform::PlistDict root{{"Installed Extensions", installed}, {"Version", 1}};
    fs::create_directories(folder);
    ASSERT_TRUE(platform::plistToFile(root, list, platform::PlistFormat::Binary));
    // A non-default mode is set so that keeping it after the rewrite is observable.
    ASSERT_EQ(::chmod(list.c_str(), 0640), 0);

    // The list lives beside the given extension path, and a name absent from it yields false.
    EXPECT_FALSE(removeSafariExtensionFromPListAtPath(folder / "Missing.safariextz"));
    EXPECT_TRUE(removeSafariExtensionFromPListAtPath(folder / "Foo.safariextz"));
    const std::optional<platform::PlistValue> after = platform::plistFromFile(list);
    ASSERT_TRUE(after);
    // Only Foo's entry is removed; the other entry and the "Version" key stay.
    const platform::PlistArray& left = *after->find("Installed Extensions")->array();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].find("Archive File Name")->toString(), "Other.safariextz");
    EXPECT_EQ(after->find("Version")->toInt(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    // Masking with 07777 compares the permission bits, including the special bits, and ignores the
    // file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Without a list nothing is written.
    EXPECT_FALSE(removeSafariExtensionFromPListAtPath(testenv::scratch() / "none" / "Foo.safariextz"));
    // A missing list yields false, and its folder is not created.
    EXPECT_FALSE(fs::exists(testenv::scratch() / "none"));
}

}  // namespace
