// The shred list: the containment rule and its alert texts, marks, sort
// cycles and renumbering, and the list and settings presets.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileDeletionOption.h"
#include "KeyedArchive.h"
#include "ShredList.h"
#include "ShredPresets.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using morventa::AddOutcome;
using morventa::MarkState;
using morventa::ShredList;

namespace {

// Collects each entry's path in the list's current order, so a test can check the order left by an
// add, a sort or a removal.
std::vector<std::string> paths(const ShredList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.entries()) out.push_back(e.path);
    return out;
}

// Collects each entry's valueForDefaultSort, the number from the order of adding that Default sort
// uses to bring the list back.
std::vector<long long> defaultSortValues(const ShredList& list) {
    std::vector<long long> out;
    for (const auto& e : list.entries()) out.push_back(e.valueForDefaultSort);
    return out;
}

// Containment compares whole path pieces, not text prefixes. "/a/bc" starts with the text "/a/b"
// yet is not inside it. A path equal to the other is not inside it either. By the case given here,
// "/a" does not count as inside "/".
TEST(ShredListRules, ContainmentIsJudgedOnPathPieces) {
    struct Case {
        const char* inner;
        const char* outer;
        bool inside;
    };
    // Each case checks one pair in one direction only. "/a/b" inside "/a/b/c" is false, because
    // the outer path is the deeper one.
    for (const Case& c : {Case{"/a/b/c", "/a/b", true}, Case{"/a/bc", "/a/b", false},
                          Case{"/a/bc/d", "/a/b", false}, Case{"/a/b", "/a/b", false},
                          Case{"/a", "/", false}, Case{"/a/b", "/a/b/c", false}, Case{"/a/b/c/d", "/a", true}})
        EXPECT_EQ(morventa::pathLiesInside(c.inner, c.outer), c.inside) << c.inner << " in " << c.outer;
}

TEST(ShredListRules, AddsRefusalsReplacementsAndTheirAlertTexts) {
    const std::string both =
        "All or some paths were already added to list, and all or some paths already in the list were replaced by "
        "their enclosing folders";
    const std::string refused = "All or some paths were already added to list";
    const std::string replaced = "All or some paths already in the list were replaced by their enclosing folders";
    // Every alert checked below uses this title. Only the message text changes with what the add
    // did.
    EXPECT_EQ(morventa::kInconsistenciesTitle, std::string("Path(s) inconsistencies !"));

    {   // A listed file inside an added folder is replaced by it.
        ShredList list;
        list.addPaths({"/Users/u/Documents/x", "/Users/u/Other"});
        // Adding "/Users/u/Documents" drops the listed "/Users/u/Documents/x" inside it. "Other"
        // stays in place and the folder goes at the end. The order of adding is then renumbered:
        // Other gets 0 and Documents gets 1, so the numbers stay dense after the removal.
        const AddOutcome out = list.addPaths({"/Users/u/Documents"});
        EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/Other", "/Users/u/Documents"}));
        EXPECT_EQ(defaultSortValues(list), (std::vector<long long>{0, 1}));
        EXPECT_EQ(morventa::inconsistenciesMessage(out), replaced);
    }
    {   // Equal or inside a listed folder: refused.
        ShredList list;
        list.addPaths({"/Users/u/Documents"});
        // In one selection, one path lies inside the listed folder and one is equal to it. Both
        // are refused, nothing is added, and only the refusal text is given.
        const AddOutcome out = list.addPaths({"/Users/u/Documents/x", "/Users/u/Documents"});
        EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/Documents"}));
        EXPECT_EQ(out.added, 0u);
        EXPECT_EQ(morventa::inconsistenciesMessage(out), refused);
    }
    {   // Neighbours with a common prefix both stay, no alert.
        ShredList list;
        list.addPaths({"/a/b"});
        const AddOutcome out = list.addPaths({"/a/bc", "/a/bc/d"});
        EXPECT_EQ(paths(list), (std::vector<std::string>{"/a/b", "/a/bc"}));
        // /a/bc/d lies inside the /a/bc just added.
        EXPECT_EQ(morventa::inconsistenciesMessage(out), refused);
        // A fresh list with "/a/bc/d" beside "/a/b" gives no alert. This shows that the refusal
        // above came from the "/a/bc" added in the same selection, not from "/a/b".
        ShredList fresh;
        fresh.addPaths({"/a/b"});
        EXPECT_FALSE(morventa::inconsistenciesMessage(fresh.addPaths({"/a/bc/d"})).has_value());
        EXPECT_EQ(paths(fresh), (std::vector<std::string>{"/a/b", "/a/bc/d"}));
    }
    {   // One selection that both replaces and is refused.
        ShredList list;
        list.addPaths({"/d/x", "/e"});
        // "/d" replaces the listed "/d/x" and is appended after "/e". "/e/f" is refused because it
        // lies inside the listed "/e". The message therefore joins both texts.
        const AddOutcome out = list.addPaths({"/d", "/e/f"});
        EXPECT_EQ(paths(list), (std::vector<std::string>{"/e", "/d"}));
        EXPECT_EQ(morventa::inconsistenciesMessage(out), both);
    }
}

TEST(ShredListRules, NewEntriesCarryTheirStartingValues) {
    const fs::path folder = testenv::scratch() / "folder";
    fs::create_directories(folder);
    const fs::path link = testenv::scratch() / "link";
    // The link points at a real folder. The entry must still not count as a folder, because the
    // link itself is judged and not its target.
    fs::create_directory_symlink(folder, link);
    ShredList list;
    // A path that does not exist is still taken. The list stores paths only, and all three paths
    // are added.
    list.addPaths({folder.string(), link.string(), "/nowhere/file"});
    ASSERT_EQ(list.size(), 3u);
    const auto& e = list.entries();
    EXPECT_TRUE(e[0].isFolder);
    EXPECT_FALSE(e[1].isFolder) << "a link to a folder is no folder";
    EXPECT_FALSE(e[2].isFolder);
    // The third entry added gets 2, its place in the order of adding counted from 0.
    EXPECT_EQ(e[2].valueForDefaultSort, 2);
    EXPECT_TRUE(e[0].isMarked());
    EXPECT_EQ(e[0].deleteOption, 0);
    EXPECT_EQ(e[0].size, 0u);
    // A new entry has size 0, even when it is a folder, and its size is shown formatted as "0.00
    // KB".
    EXPECT_EQ(e[0].sizeFormattedString, "0.00 KB");
    EXPECT_EQ(e[0].sortedByItem, "Default Sort");
}

TEST(ShredListRules, MarksGiveTheSelectAllState) {
    ShredList list;
    // An empty list reads Off, not On, even though no entry is unmarked.
    EXPECT_EQ(list.markState(), MarkState::Off);
    list.addPaths({"/a", "/b", "/c"});
    EXPECT_EQ(list.markState(), MarkState::On);
    // Clearing one entry's mark directly, without going through markAll, is enough for markState
    // to report Mixed.
    list.entries()[2].mark = 0;
    EXPECT_EQ(list.markState(), MarkState::Mixed);
    EXPECT_TRUE(list.anyMarked());
    list.markAll(false);
    EXPECT_EQ(list.markState(), MarkState::Off);
    EXPECT_FALSE(list.anyMarked());
    list.markAll(true);
    EXPECT_EQ(list.markState(), MarkState::On);
}

// Adds the paths one at a time, so each one gets the next number in the order of adding. The size
// is set by hand after each add, so no file needs to exist.
ShredList sized(std::initializer_list<std::pair<const char*, uint64_t>> items) {
    ShredList list;
    for (const auto& [p, size] : items) {
        list.addPaths({p});
        list.entries().back().size = size;
    }
    return list;
}

// Sizes are Beta 10, alpha 30 and gamma 20.
TEST(ShredListSorting, SizeAndNameCycleAndDefaultSortComesBack) {
    using Choice = ShredList::SortChoice;
    ShredList list = sized({{"/Users/u/Beta", 10}, {"/Users/u/alpha", 30}, {"/Users/u/gamma", 20}});
    // Choosing the sort already in force returns false and leaves the order as it is.
    EXPECT_FALSE(list.choose(Choice::Default)) << "default while in force changes nothing";

    // The first Size choice sorts descending (30, 20, 10). The next one sorts ascending, and the
    // one after that descending again. Each entry's sortedInDirection carries the direction.
    EXPECT_TRUE(list.choose(Choice::Size));
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/alpha", "/Users/u/gamma", "/Users/u/Beta"}));
    EXPECT_EQ(*list.entries()[2].sortedInDirection, "Sorted Descending");
    list.choose(Choice::Size);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/Beta", "/Users/u/gamma", "/Users/u/alpha"}));
    EXPECT_EQ(*list.entries()[0].sortedInDirection, "Sorted Ascending");
    list.choose(Choice::Size);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/alpha", "/Users/u/gamma", "/Users/u/Beta"}));

    list.choose(Choice::Name);  // A to Z, letter case ignored
    // Name sorting ignores letter case, so "Beta" comes between "alpha" and "gamma", not before
    // them as plain byte order would put it.
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/alpha", "/Users/u/Beta", "/Users/u/gamma"}));
    EXPECT_EQ(list.entries()[1].sortedByItem, "Sort by Name");
    list.choose(Choice::Name);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/gamma", "/Users/u/Beta", "/Users/u/alpha"}));

    EXPECT_TRUE(list.choose(Choice::Default));
    // Default brings back the order of adding (Beta, alpha, gamma) and resets each entry's sort
    // label.
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/Beta", "/Users/u/alpha", "/Users/u/gamma"}));
    for (const auto& e : list.entries()) EXPECT_EQ(e.sortedByItem, "Default Sort");

    ShredList empty;
    // Sorting an empty list reports no change.
    EXPECT_FALSE(empty.choose(Choice::Size));
}

TEST(ShredListSorting, RemovingKeepsTheOrderAndRenumbersTheOrderOfAdding) {
    // The order of adding gives /a 0, /b 1, /c 2 and /d 3. Sorting by size descending gives /b,
    // /d, /c, /a.
    ShredList list = sized({{"/a", 10}, {"/b", 40}, {"/c", 20}, {"/d", 30}});
    list.choose(ShredList::SortChoice::Size);
    ASSERT_EQ(paths(list), (std::vector<std::string>{"/b", "/d", "/c", "/a"}));
    // The index counts in the current sorted order, so 1 is "/d", not "/b".
    ASSERT_TRUE(list.removeAt(1));  // "/d"
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/b", "/c", "/a"}));
    // After the removal the numbers still cover 0 to n-1. /d held the last one, 3, so the others
    // keep theirs.
    EXPECT_EQ(defaultSortValues(list), (std::vector<long long>{1, 2, 0}));
    // An index past the end removes nothing and returns false.
    EXPECT_FALSE(list.removeAt(7));
    list.choose(ShredList::SortChoice::Default);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/a", "/b", "/c"}));
}

// A damaged option never stops the shredding: it reads as a missing one (the
// first method), through the one reader the main application uses too.
TEST(ShredPresets, GeneralIsMadeFreshAndOptionsOutOfRangeReadAsAMissingOne) {
    // The first load creates the General preset. Its option reads -1, just as a stored -1 does in
    // the cases below.
    const auto general = morventa::loadGeneralPrefs();
    EXPECT_EQ(engine::fileDeletionOptionOf(general), -1);
    const fs::path file = testenv::home() / "Library/Application Support/Zelvane Software/Ostrelle/Morventa/General.plist";
    // The General preset file is looked for under the test's home, where the load has just created
    // it.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(platform::unarchiveFromFile(file)->find("presetName")->toString(), "General");

    struct Case {
        std::optional<int> stored;
        int reads;
    };
    // Stored values from -1 to 8 read back unchanged (-1, 7 and 8 are shown here). A value of 9,
    // -2, 1000, or no value at all, reads 0.
    for (const Case& c : {Case{std::nullopt, 0}, Case{-1, -1}, Case{7, 7}, Case{8, 8}, Case{9, 0}, Case{-2, 0},
                          Case{1000, 0}}) {
        platform::PlistDict d{{"presetName", "General"}};
        if (c.stored) d["File Deletion Option"] = *c.stored;
        // Each case's dictionary is written and then read back through loadGeneralPrefs, the same
        // reader used for the option.
        morventa::flushPresetData(d);
        EXPECT_EQ(engine::fileDeletionOptionOf(morventa::loadGeneralPrefs()), c.reads);
    }
}

TEST(ShredPresets, TheListSurvivesSavingWithMarksOptionsAndOrder) {
    // With nothing saved, the first load gives an empty list. The load also leaves a Morventa
    // preset file whose presetIndex is -4.
    EXPECT_TRUE(morventa::loadShredder().empty());
    const fs::path file = morventa::presetFile("Morventa");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(platform::unarchiveFromFile(file)->find("presetIndex")->toInt(), -4);

    ShredList list = sized({{"/a", 5}, {"/b", 9}});
    list.entries()[0].mark = 0;
    list.entries()[1].deleteOption = 1;
    // After sorting by size descending, /b (size 9) comes first and /a (size 5, unmarked) second.
    list.choose(ShredList::SortChoice::Size);
    morventa::flushPresetData(morventa::shredderPreset(list));
    const ShredList back = morventa::loadShredder();
    ASSERT_EQ(paths(back), (std::vector<std::string>{"/b", "/a"}));
    EXPECT_FALSE(back.entries()[1].isMarked());
    EXPECT_EQ(back.entries()[0].deleteOption, 1);
    EXPECT_EQ(back.entries()[0].size, 9u);
    EXPECT_EQ(back.entries()[0].sortedByItem, "Sort by Size");
    EXPECT_EQ(*back.entries()[0].sortedInDirection, "Sorted Descending");
    // /a was added first, so it keeps 0 after the reload, even though the saved order puts it
    // second.
    EXPECT_EQ(back.entries()[1].valueForDefaultSort, 0);
}

// The list stores paths only, so no file needs to exist under these names.
TEST(ShredPresets, PathsThatAreNoTextSurviveSavingByteForByte) {
    EXPECT_TRUE(morventa::loadShredder().empty());
    std::vector<std::string> wanted{"/Users/u/plain"};
    for (const std::string& name : testenv::oddNames()) wanted.push_back("/Users/u/" + name);
    // These two entries are byte sequences that are not valid UTF-8. The add must still take every
    // path given.
    wanted.push_back("/Users/u/\xc0\xaf overlong");
    wanted.push_back("/Users/u/\xed\xa0\x80 surrogate");
    wanted.push_back("/Users/u/after");
    ShredList list;
    ASSERT_EQ(list.addPaths(wanted).added, wanted.size());
    morventa::flushPresetData(morventa::shredderPreset(list));
    const ShredList back = morventa::loadShredder();
    EXPECT_EQ(paths(back), wanted);

    // Paths that are text keep their stored form; only the others go in as
    // their bytes.
    const auto stored = platform::unarchiveFromFile(morventa::presetFile("Morventa"));
    ASSERT_TRUE(stored);
    const auto* array = stored->find("Array Of Folders")->array();
    ASSERT_TRUE(array);
    ASSERT_EQ(array->size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(i);
        const platform::PlistValue* dd = (*array)[i].find("Description Dictionary");
        ASSERT_TRUE(dd);
        // Only the first path, the last path and any odd name holding a newline are expected as
        // strings. Every other path is expected as a data value holding its bytes.
        const bool text = i == 0 || wanted[i].find('\n') != std::string::npos || i + 1 == wanted.size();
        // Path and Description hold the same form of the same path.
        for (const char* key : {"Path", "Description"}) {
            const platform::PlistValue* v = dd->find(key);
            ASSERT_TRUE(v) << key;
            if (text)
                EXPECT_EQ(*v, platform::PlistValue(wanted[i])) << key;
            else
                EXPECT_EQ(*v, platform::PlistValue(platform::PlistData(wanted[i].begin(), wanted[i].end()))) << key;
        }
    }
}

// One entry the loader cannot read, among good ones, in a file edited by
// hand: the good entries stay, and the unreadable one blocks no later add.
TEST(ShredPresets, AnUnreadableEntryLeavesTheOthers) {
    using platform::PlistArray;
    using platform::PlistDict;
    using platform::PlistValue;
    ShredList good;
    good.addPaths({"/a", "/b", "/c"});
    // The preset saved from /a, /b and /c is the base that every damaged case below is made from.
    const PlistValue preset = morventa::shredderPreset(good);

    // Changes to the middle entry as a value.
    auto entryAs = [&](PlistValue entry) {
        // Replaces the middle entry. The result is passed through archiveToBytes and
        // plistFromBytes, so the case holds the raw archive form that is later written to the
        // file.
        PlistValue p = preset;
        (*p.find("Array Of Folders")->array())[1] = std::move(entry);
        return platform::plistFromBytes(platform::archiveToBytes(p)).value();
    };
    auto pathAs = [&](PlistValue path) {
        // Keeps the middle entry but sets both Path and Description to the given value.
        PlistValue entry = (*preset.find("Array Of Folders")->array())[1];
        *entry.find("Description Dictionary") = PlistDict{{"Path", path}, {"Description", path}};
        return entryAs(entry);
    };
    // Changes to the archive's objects: the reference to the middle entry, or
    // the entry's object itself.
    auto archived = [&](const std::function<void(PlistArray& objects, PlistValue& refs)>& change) {
        // Works on the raw keyed archive instead of the preset. It finds the mutable array holding
        // three references, which is the list of /a, /b and /c, and lets the change rewrite its
        // objects or references.
        PlistValue raw = platform::plistFromBytes(platform::archiveToBytes(preset)).value();
        PlistArray& objects = *raw.find("$objects")->array();
        for (PlistValue& object : objects) {
            const PlistValue* cls = object.find("$class");
            if (!cls || !cls->uidValue()) continue;
            // An object's class is found by following its $class reference into $objects and
            // reading $classname there.
            if (objects[*cls->uidValue()].find("$classname")->toString() != "NSMutableArray") continue;
            PlistValue& refs = *object.find("NS.objects");
            if (refs.array()->size() != 3) continue;
            change(objects, refs);
            return raw;
        }
        ADD_FAILURE() << "no list in the archive";
        return raw;
    };
    // Follows the middle reference's UID to the entry's object in $objects.
    auto middleObject = [](PlistArray& objects, PlistValue& refs) -> PlistValue& {
        return objects[*(*refs.array())[1].uidValue()];
    };

    const struct {
        const char* name;
        PlistValue raw;
    } cases[] = {
        {"not a dictionary", entryAs("/b")},
        {"no description dictionary", entryAs(PlistDict{{"Mark", 1}})},
        {"path a number", pathAs(7)},
        {"path empty", pathAs("")},
        {"path bytes holding a NUL", pathAs(platform::PlistData{'/', 'b', 0, 'x'})},
        {"nil entry", archived([](PlistArray&, PlistValue& refs) { (*refs.array())[1] = PlistValue::makeUid(0); })},
        {"entry out of range",
         archived([](PlistArray&, PlistValue& refs) { (*refs.array())[1] = PlistValue::makeUid(99999); })},
        {"entry no reference", archived([](PlistArray&, PlistValue& refs) { (*refs.array())[1] = "x"; })},
        {"entry of an unknown class", archived([&](PlistArray& objects, PlistValue& refs) {
             // Appends a class description for a class the loader does not read, then points the
             // middle entry at an object of that class.
             objects.push_back(PlistDict{{"$classname", "NSURL"}, {"$classes", PlistArray{"NSURL", "NSObject"}}});
             middleObject(objects, refs) = PlistDict{{"$class", PlistValue::makeUid(objects.size() - 1)}};
         })},
        {"entry's size of an unknown class", archived([&](PlistArray& objects, PlistValue& refs) {
             // Only "Size" is lost: the entry stays, its size reads 0.
             objects.push_back(PlistDict{{"$classname", "NSURL"}, {"$classes", PlistArray{"NSURL", "NSObject"}}});
             // Remembers the appended class so that the Size value can be given it.
             const auto urlClass = PlistValue::makeUid(objects.size() - 1);
             PlistValue& entry = middleObject(objects, refs);
             const PlistArray& keys = *entry.find("NS.keys")->array();
             for (std::size_t k = 0; k < keys.size(); ++k)
                 if (objects[*keys[k].uidValue()] == PlistValue("Size")) {
                     objects.push_back(PlistDict{{"$class", urlClass}});
                     (*entry.find("NS.objects")->array())[k] = PlistValue::makeUid(objects.size() - 1);
                 }
         })},
    };
    // This first load leaves the preset file in place, so each case can then be written over it
    // directly.
    EXPECT_TRUE(morventa::loadShredder().empty());
    const fs::path file = morventa::presetFile("Morventa");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the damaged archive directly as a binary plist, so the loader meets the case
        // exactly as built here.
        ASSERT_TRUE(platform::plistToFile(c.raw, file, platform::PlistFormat::Binary));
        ShredList back = morventa::loadShredder();
        // Only the case that loses the Size value keeps all three entries. Every other case drops
        // /b and keeps /a and /c in their order.
        const bool keepsEntry = std::string(c.name) == "entry's size of an unknown class";
        EXPECT_EQ(paths(back), keepsEntry ? (std::vector<std::string>{"/a", "/b", "/c"})
                                          : (std::vector<std::string>{"/a", "/c"}));
        // A later add still goes through, so the dropped entry leaves no trace that would refuse a
        // new path.
        EXPECT_EQ(back.addPaths({"/d"}).added, 1u);
        // Loading wrote nothing over the file.
        EXPECT_EQ(*platform::plistFromFile(file), c.raw);
    }
}

}  // namespace
