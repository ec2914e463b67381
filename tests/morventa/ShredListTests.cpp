// The shred list: the containment rule and its alert texts, marks, sort
// cycles and renumbering, and the list and settings presets.
#include <gtest/gtest.h>

#include <filesystem>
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

std::vector<std::string> paths(const ShredList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.entries()) out.push_back(e.path);
    return out;
}

std::vector<long long> defaultSortValues(const ShredList& list) {
    std::vector<long long> out;
    for (const auto& e : list.entries()) out.push_back(e.valueForDefaultSort);
    return out;
}

TEST(ShredListRules, ContainmentIsJudgedOnPathPieces) {
    struct Case {
        const char* inner;
        const char* outer;
        bool inside;
    };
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
    EXPECT_EQ(morventa::kInconsistenciesTitle, std::string("Path(s) inconsistencies !"));

    {   // A listed file inside an added folder is replaced by it.
        ShredList list;
        list.addPaths({"/Users/u/Documents/x", "/Users/u/Other"});
        const AddOutcome out = list.addPaths({"/Users/u/Documents"});
        EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/Other", "/Users/u/Documents"}));
        EXPECT_EQ(defaultSortValues(list), (std::vector<long long>{0, 1}));
        EXPECT_EQ(morventa::inconsistenciesMessage(out), replaced);
    }
    {   // Equal or inside a listed folder: refused.
        ShredList list;
        list.addPaths({"/Users/u/Documents"});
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
        ShredList fresh;
        fresh.addPaths({"/a/b"});
        EXPECT_FALSE(morventa::inconsistenciesMessage(fresh.addPaths({"/a/bc/d"})).has_value());
        EXPECT_EQ(paths(fresh), (std::vector<std::string>{"/a/b", "/a/bc/d"}));
    }
    {   // One selection that both replaces and is refused.
        ShredList list;
        list.addPaths({"/d/x", "/e"});
        const AddOutcome out = list.addPaths({"/d", "/e/f"});
        EXPECT_EQ(paths(list), (std::vector<std::string>{"/e", "/d"}));
        EXPECT_EQ(morventa::inconsistenciesMessage(out), both);
    }
}

TEST(ShredListRules, NewEntriesCarryTheirStartingValues) {
    const fs::path folder = testenv::scratch() / "folder";
    fs::create_directories(folder);
    const fs::path link = testenv::scratch() / "link";
    fs::create_directory_symlink(folder, link);
    ShredList list;
    list.addPaths({folder.string(), link.string(), "/nowhere/file"});
    ASSERT_EQ(list.size(), 3u);
    const auto& e = list.entries();
    EXPECT_TRUE(e[0].isFolder);
    EXPECT_FALSE(e[1].isFolder) << "a link to a folder is no folder";
    EXPECT_FALSE(e[2].isFolder);
    EXPECT_EQ(e[2].valueForDefaultSort, 2);
    EXPECT_TRUE(e[0].isMarked());
    EXPECT_EQ(e[0].deleteOption, 0);
    EXPECT_EQ(e[0].size, 0u);
    EXPECT_EQ(e[0].sizeFormattedString, "0.00 KB");
    EXPECT_EQ(e[0].sortedByItem, "Default Sort");
}

TEST(ShredListRules, MarksGiveTheSelectAllState) {
    ShredList list;
    EXPECT_EQ(list.markState(), MarkState::Off);
    list.addPaths({"/a", "/b", "/c"});
    EXPECT_EQ(list.markState(), MarkState::On);
    list.entries()[2].mark = 0;
    EXPECT_EQ(list.markState(), MarkState::Mixed);
    EXPECT_TRUE(list.anyMarked());
    list.markAll(false);
    EXPECT_EQ(list.markState(), MarkState::Off);
    EXPECT_FALSE(list.anyMarked());
    list.markAll(true);
    EXPECT_EQ(list.markState(), MarkState::On);
}

ShredList sized(std::initializer_list<std::pair<const char*, uint64_t>> items) {
    ShredList list;
    for (const auto& [p, size] : items) {
        list.addPaths({p});
        list.entries().back().size = size;
    }
    return list;
}

TEST(ShredListSorting, SizeAndNameCycleAndDefaultSortComesBack) {
    using Choice = ShredList::SortChoice;
    ShredList list = sized({{"/Users/u/Beta", 10}, {"/Users/u/alpha", 30}, {"/Users/u/gamma", 20}});
    EXPECT_FALSE(list.choose(Choice::Default)) << "default while in force changes nothing";

    EXPECT_TRUE(list.choose(Choice::Size));
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/alpha", "/Users/u/gamma", "/Users/u/Beta"}));
    EXPECT_EQ(*list.entries()[2].sortedInDirection, "Sorted Descending");
    list.choose(Choice::Size);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/Beta", "/Users/u/gamma", "/Users/u/alpha"}));
    EXPECT_EQ(*list.entries()[0].sortedInDirection, "Sorted Ascending");
    list.choose(Choice::Size);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/alpha", "/Users/u/gamma", "/Users/u/Beta"}));

    list.choose(Choice::Name);  // A to Z, letter case ignored
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/alpha", "/Users/u/Beta", "/Users/u/gamma"}));
    EXPECT_EQ(list.entries()[1].sortedByItem, "Sort by Name");
    list.choose(Choice::Name);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/gamma", "/Users/u/Beta", "/Users/u/alpha"}));

    EXPECT_TRUE(list.choose(Choice::Default));
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/u/Beta", "/Users/u/alpha", "/Users/u/gamma"}));
    for (const auto& e : list.entries()) EXPECT_EQ(e.sortedByItem, "Default Sort");

    ShredList empty;
    EXPECT_FALSE(empty.choose(Choice::Size));
}

TEST(ShredListSorting, RemovingKeepsTheOrderAndRenumbersTheOrderOfAdding) {
    ShredList list = sized({{"/a", 10}, {"/b", 40}, {"/c", 20}, {"/d", 30}});
    list.choose(ShredList::SortChoice::Size);
    ASSERT_EQ(paths(list), (std::vector<std::string>{"/b", "/d", "/c", "/a"}));
    ASSERT_TRUE(list.removeAt(1));  // "/d"
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/b", "/c", "/a"}));
    EXPECT_EQ(defaultSortValues(list), (std::vector<long long>{1, 2, 0}));
    EXPECT_FALSE(list.removeAt(7));
    list.choose(ShredList::SortChoice::Default);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/a", "/b", "/c"}));
}

// A damaged option never stops the shredding: it reads as a missing one (the
// first method), through the one reader the main application uses too.
TEST(ShredPresets, GeneralIsMadeFreshAndOptionsOutOfRangeReadAsAMissingOne) {
    const auto general = morventa::loadGeneralPrefs();
    EXPECT_EQ(engine::fileDeletionOptionOf(general), -1);
    const fs::path file = testenv::home() / "Library/Application Support/Zelvane Software/Ostrelle/Morventa/General.plist";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(platform::unarchiveFromFile(file)->find("presetName")->toString(), "General");

    struct Case {
        std::optional<int> stored;
        int reads;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{-1, -1}, Case{7, 7}, Case{8, 8}, Case{9, 0}, Case{-2, 0},
                          Case{1000, 0}}) {
        platform::PlistDict d{{"presetName", "General"}};
        if (c.stored) d["File Deletion Option"] = *c.stored;
        morventa::flushPresetData(d);
        EXPECT_EQ(engine::fileDeletionOptionOf(morventa::loadGeneralPrefs()), c.reads);
    }
}

TEST(ShredPresets, TheListSurvivesSavingWithMarksOptionsAndOrder) {
    EXPECT_TRUE(morventa::loadShredder().empty());
    const fs::path file = morventa::presetFile("Morventa");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(platform::unarchiveFromFile(file)->find("presetIndex")->toInt(), -4);

    ShredList list = sized({{"/a", 5}, {"/b", 9}});
    list.entries()[0].mark = 0;
    list.entries()[1].deleteOption = 1;
    list.choose(ShredList::SortChoice::Size);
    morventa::flushPresetData(morventa::shredderPreset(list));
    const ShredList back = morventa::loadShredder();
    ASSERT_EQ(paths(back), (std::vector<std::string>{"/b", "/a"}));
    EXPECT_FALSE(back.entries()[1].isMarked());
    EXPECT_EQ(back.entries()[0].deleteOption, 1);
    EXPECT_EQ(back.entries()[0].size, 9u);
    EXPECT_EQ(back.entries()[0].sortedByItem, "Sort by Size");
    EXPECT_EQ(*back.entries()[0].sortedInDirection, "Sorted Descending");
    EXPECT_EQ(back.entries()[1].valueForDefaultSort, 0);
}

}  // namespace
