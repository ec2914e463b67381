// The four settings presets: their files, the repair of stored files, the
// unsaved-change comparison, and what happens to files that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <map>
#include <optional>

#include "Clock.h"
#include "KeyedArchive.h"
#include "Paths.h"
#include "Presets.h"
#include "ScheduledItems.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace ostrelle;
using platform::PlistArray;
using platform::PlistDate;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// A fixed "now" with a fraction of a second, so that truncation shows.
const std::time_t kNowSeconds = 1800000000;
// Gives the tests a "now" that is not a whole second: kNowSeconds plus 400 ms. Tests pass it to
// Clock::setFakeNow, so any default date that keeps the fraction, or rounds it up, fails to match
// expectedDefaultDate.
platform::SystemTime fakeNow() {
    return std::chrono::system_clock::from_time_t(kNowSeconds) + std::chrono::milliseconds(400);
}
// The schedule date a fresh or repaired preset must get under fakeNow: now minus 90 s, held to the
// whole second. For example, kNowSeconds + 0.4 s - 90 s loses its 0.4 s and becomes kNowSeconds -
// 90.
PlistDate expectedDefaultDate() {
    return PlistDate::fromSystemTime(std::chrono::system_clock::from_time_t(kNowSeconds - 90));
}
// A fixed whole-second date, far from the fake now. Stored presets carry it, so a kept date can be
// told from one freshly filled in by the loader.
PlistDate storedDate() { return PlistDate::fromSystemTime(std::chrono::system_clock::from_time_t(1700000000)); }

// The schedule dictionary a fresh preset holds: type 1, on-idle index 3, all seven weekdays on,
// and the date. The date is passed in because it depends on the clock at load time.
PlistDict freshSchedule(PlistDate date) {
    return {{"Schedule Type", 1},     {"Index of on-idle days popup", 3}, {"Sunday", true},
            {"Monday", true},         {"Tuesday", true},                  {"Wednesday", true},
            {"Thursday", true},       {"Friday", true},                   {"Saturday", true},
            {"Date", date}};
}

// The fresh presets as a first start must write them, spelled out here rather
// than taken from the code under test.
PlistDict freshGeneral() {
    // General preset with index 0. Its File Deletion Option of -1 and its two sleep keys appear
    // here, but the repair of a bare stored file does not add them back.
    return {{"presetIndex", 0},
            {"presetName", "General"},
            {"File Deletion Option", -1},
            {"Prevent Normal Sleep", 0},
            {"Prevent Forced Sleep", 0},
            {"Prompt For Enabling System UI Elements", true},
            {"Minimize On Login", false},
            {"Automatically Check For Updates", true},
            {"Run On Login", true}};
}
// Auto Maintenance preset with index -1. It has no "Items to clean": that key only arrives with
// the tree merge, so a fresh preset cannot match on this part.
PlistDict freshAutoM(PlistDate date) {
    return {{"presetIndex", -1},
            {"presetName", "Auto Maintenance"},
            {"enableSchedule", true},
            {"Schedule Dictionary", freshSchedule(date)}};
}
// Notification preset with index -2 and all three flags off. A stored file with only index and
// name comes back with all three on, so fresh and repaired defaults differ here.
PlistDict freshNotification() {
    return {{"presetIndex", -2},
            {"presetName", "Notification"},
            {"Scan done and app minimized", false},
            {"AutoM started and done", false},
            {"Enable auto scan and done", false}};
}
// Cookies preset with index -3, eight empty lists and auto quit on. Repair fills a missing or
// wrong-typed list with an empty array and a missing auto quit with true.
PlistDict freshCookies() {
    return {{"presetIndex", -3},
            {"presetName", "Cookies"},
            {"Array Safari Cookies Disallowed", PlistArray{}},
            {"Array Safari Cookies Allowed", PlistArray{}},
            {"Array Firefox Cookies Disallowed", PlistArray{}},
            {"Array Firefox Cookies Allowed", PlistArray{}},
            {"Array Chrome Cookies Disallowed", PlistArray{}},
            {"Array Chrome Cookies Allowed", PlistArray{}},
            {"Array Opera Cookies Disallowed", PlistArray{}},
            {"Array Opera Cookies Allowed", PlistArray{}},
            {"Auto Quit Browsers", true}};
}

// Builds one item-tree node with Mark 1 and a description holding the name. The schedule mark and
// the children list are added only when given. So nullopt for scheduled makes a leaf without the
// key, and an empty array makes a node that has children but none in it.
PlistValue node(const std::string& name, std::optional<int> scheduled, std::optional<PlistArray> children = {}) {
    PlistDict n{{"Mark", 1}, {"Description Dictionary", PlistDict{{"Description", name}}}};
    if (scheduled) n["Mark Schedule Item"] = *scheduled;
    if (children) n["Children Array"] = *children;
    return n;
}

// A small "Items to clean": two leaf roots, a root with two browsers, and a
// root whose children list is empty (no browser installed).
PlistArray sampleItems() {
    // Index map used by leafAt and the lookup cases. Root 0 is a leaf marked 1 and root 2 a leaf
    // marked 0. Root 1 has child 0 with leaves marked 0, 1 and unmarked, and child 1 with one leaf
    // marked 0. Root 3 has an empty children list.
    return {node("Junk Files", 1),
            node("Internet Issues", 1,
                 PlistArray{node("Safari Issues", 1,
                                 PlistArray{node("Internet History", 0), node("Cookies", 1), node("Download History", {})}),
                            node("Opera Issues", 1, PlistArray{node("Stash", 0)})}),
            node("Trash Files", 0), node("Application Junk", 1, PlistArray{})};
}

// Walks root, child, leaf by index through "Children Array". No lookup is checked: callers must
// pass indexes the tree has. autoM must already hold "Items to clean", since operator[] would
// otherwise insert an empty value and array() would give nothing.
PlistDict& leafAt(PlistDict& autoM, std::size_t root, std::size_t child, std::size_t leaf) {
    PlistValue& r = (*autoM["Items to clean"].array())[root];
    PlistValue& c = (*r.find("Children Array")->array())[child];
    return *(*c.find("Children Array")->array())[leaf].dict();
}

// Returns the schedule dictionary for in-place edits. It assumes the key exists and holds a
// dictionary, as every preset built by freshAutoM does.
PlistDict& schedule(PlistDict& autoM) { return *autoM["Schedule Dictionary"].dict(); }

// Reads a preset back through the keyed unarchiver. A read that fails, or does not give a
// dictionary, is reported with the error message. It then returns an empty dictionary, so the
// caller's comparison fails instead of crashing.
PlistDict readPreset(const std::string& name) {
    platform::PlistError error;
    std::optional<PlistValue> value = platform::unarchiveFromFile(Presets::presetFile(name), &error);
    EXPECT_TRUE(value && value->isDict()) << name << ": " << error.message;
    return value && value->dict() ? *value->dict() : PlistDict{};
}

// Creates the folder first, since archiveToFile is only asked to write the file. The ASSERT ends
// only this helper, not the calling test.
void storePreset(const std::string& name, const PlistDict& dict) {
    fs::create_directories(Presets::presetsFolder());
    ASSERT_TRUE(platform::archiveToFile(dict, Presets::presetFile(name)));
}

// Runs all four loaders in a fixed order. Tests that check other presets are untouched rely on
// each loader handling only its own file.
void loadAll(Presets& p) {
    p.loadCookies();
    p.loadGeneralPrefs();
    p.loadAutoMPrefs();
    p.loadNotificationPrefs();
}

// Collects set-aside copies by prefix: rfind at position 0 matches only names that begin with
// "<name>.plist.unreadable-". The error code makes a missing folder yield an empty list. Sorting
// puts the bare stamp before its "-2" sibling.
std::vector<fs::path> asideFiles(const std::string& name) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Presets::presetsFolder(), ec))
        if (entry.path().filename().string().rfind(name + ".plist.unreadable-", 0) == 0) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Formats a time as local "YYYYMMDD-HHMMSS", the suffix the loader gives set-aside files. tzset
// makes localtime_r use the current zone. Seconds only, so fakeNow's 400 ms drop out.
std::string localStamp(platform::SystemTime t) {
    std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    tzset();
    localtime_r(&s, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

}  // namespace

// Checks the first start: folder, four files, their format, and live and snapshot dictionaries. It
// also checks that only the Auto Maintenance part is left unmatched.
TEST(PresetFiles, FirstStartWritesTheFourFreshPresets) {
    const fs::path folder = platform::applicationSupportDirectory() / "Zelvane Software" / "Ostrelle";
    ASSERT_EQ(Presets::presetsFolder(), folder);
    // The test needs the preset folder absent at start; otherwise it would be reading stored
    // files, not a first start.
    ASSERT_FALSE(fs::exists(folder));
    // The lower bound is floored because the stored date is truncated: floor(start - 90 s) can
    // never exceed the truncated date. The upper bound needs no floor, since truncation only
    // lowers the value.
    const auto before = std::chrono::floor<std::chrono::seconds>(platform::Clock::now() - std::chrono::seconds(90));

    Presets p;
    loadAll(p);

    const auto after = platform::Clock::now() - std::chrono::seconds(90);
    ASSERT_TRUE(fs::is_directory(folder));

    // The schedule date is "now - 90 s" held to the whole second.
    const PlistValue* date = p.dictAutoM[kScheduleDictionary].find(kScheduleDate);
    ASSERT_TRUE(date && date->date());
    const double seconds = date->date()->secondsSinceReferenceDate;
    // A whole-second date equals its own floor. The 90 s offset alone would leave a fraction from
    // the live clock.
    EXPECT_EQ(seconds, std::floor(seconds));
    EXPECT_GE(date->date()->toSystemTime(), before);
    EXPECT_LE(date->date()->toSystemTime(), after);

    // The Auto Maintenance expectation uses the date just read, so the bounds above are its only
    // check and the dictionary compares exactly.
    const std::vector<std::pair<std::string, PlistDict>> expected = {{"General", freshGeneral()},
                                                                     {"Auto Maintenance", freshAutoM(*date->date())},
                                                                     {"Notification", freshNotification()},
                                                                     {"Cookies", freshCookies()}};
    // Each preset's live dictionary and its Temp snapshot. After a load both must equal the file,
    // so nothing counts as unsaved.
    const std::vector<std::pair<PlistDict*, PlistDict*>> liveAndSnapshot = {{&p.dictGeneral, &p.dictGeneralTemp},
                                                                           {&p.dictAutoM, &p.dictAutoMTemp},
                                                                           {&p.dictNotification, &p.dictNotificationTemp},
                                                                           {&p.dictCookies, &p.dictCookiesTemp}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, dict] = expected[i];
        SCOPED_TRACE(name);
        const fs::path file = folder / (name + ".plist");
        ASSERT_TRUE(fs::is_regular_file(file));
        // A binary plist in the keyed archiver's layout, as the scheduler agent reads it.
        EXPECT_EQ(testenv::readFile(file).substr(0, 8), "bplist00");
        std::optional<PlistValue> raw = platform::plistFromFile(file);
        ASSERT_TRUE(raw && raw->find("$archiver"));
        EXPECT_EQ(raw->find("$archiver")->toString(), "NSKeyedArchiver");

        EXPECT_EQ(readPreset(name), dict);
        EXPECT_EQ(*liveAndSnapshot[i].first, dict);
        EXPECT_EQ(*liveAndSnapshot[i].second, dict);
    }
    // Each matcher compares live against snapshot, so right after a first start these three must
    // agree.
    EXPECT_TRUE(p.matchedGeneralPrefs());
    EXPECT_TRUE(p.matchedNotificationPrefs());
    EXPECT_TRUE(p.matchedCookiesPrefs());
    // No "Items to clean" before the first tree merge, so the schedule part
    // cannot match yet.
    EXPECT_FALSE(p.dictAutoM.count(kItemsToClean));
    // Missing "Items to clean" on both sides still counts as unmatched. matchedPrefs combines all
    // four parts, so it is false too.
    EXPECT_FALSE(p.matchedAutoMPrefs());
    EXPECT_FALSE(p.matchedPrefs());
}

// A settings write killed midway leaves its temporary file in the preset's
// writing folder: the next start removes it, and leaves a look-alike that is
// a link alone, as it leaves the user's own files beside the preset whatever
// their names.
TEST(PresetFiles, WhatAKilledWriteLeftGoesAtTheNextStart) {
    // Each preset has a hidden "<name>.plist.writing" folder for its temporary files. Only regular
    // files there are leftovers.
    const fs::path folder = Presets::presetsFolder();
    // A leftover with content and, on the next line, an empty one; both must go.
    testenv::writeFile(folder / ".General.plist.writing" / ".General.plist.Ab12Cd", "half a write");
    testenv::writeFile(folder / ".Cookies.plist.writing" / ".Cookies.plist.Xy34Zw", "");
    const fs::path victim = testenv::scratch() / "victim";
    testenv::writeFile(victim, "another file");
    // A link in the writing folder with the leftover's name pattern, pointing outside the preset
    // folder. Neither the link nor its target may be removed or changed.
    fs::create_symlink(victim, folder / ".General.plist.writing" / ".General.plist.Lk56Mn");
    // Files in the preset folder itself that look like temporary names are the user's, and stay.
    testenv::writeFile(folder / ".General.plist.Qr78St", "the user's own");
    testenv::writeFile(folder / ".Cookies.plist.Uv90Wx", "");

    Presets p;
    loadAll(p);
    EXPECT_FALSE(fs::exists(folder / ".General.plist.writing" / ".General.plist.Ab12Cd"));
    // Once its only leftover is gone the whole Cookies writing folder goes. General's stays, since
    // the link still lies in it.
    EXPECT_FALSE(fs::exists(folder / ".Cookies.plist.writing"));
    EXPECT_TRUE(fs::is_symlink(folder / ".General.plist.writing" / ".General.plist.Lk56Mn"));
    EXPECT_EQ(testenv::readFile(victim), "another file");
    EXPECT_EQ(testenv::readFile(folder / ".General.plist.Qr78St"), "the user's own");
    EXPECT_TRUE(fs::exists(folder / ".Cookies.plist.Uv90Wx"));
    // Cleaning up does not stop the normal first-start write of the preset.
    EXPECT_TRUE(fs::is_regular_file(folder / "General.plist"));
}

TEST(PresetFiles, StoredPresetsGetTheirMissingKeys) {
    // Set before any load, so every filled-in date becomes expectedDefaultDate.
    platform::Clock::setFakeNow(fakeNow());

    PlistDict general = freshGeneral();
    // Non-default values, so a repair that rewrote the whole preset would show.
    general["Minimize On Login"] = true;
    general["File Deletion Option"] = 4;
    PlistDict generalNoRun = general;
    generalNoRun.erase("Run On Login");
    PlistDict generalNoDeletion = general;
    // A stored General without File Deletion Option is not given one; the next test shows this
    // keeps Apply enabled.
    generalNoDeletion.erase("File Deletion Option");
    // Filling a bare General adds exactly four keys: the deletion option and the sleep keys stay
    // absent.
    PlistDict generalBare = {{"presetIndex", 0}, {"presetName", "General"}};
    PlistDict generalBareFilled = {{"presetIndex", 0},
                                   {"presetName", "General"},
                                   {"Prompt For Enabling System UI Elements", true},
                                   {"Run On Login", true},
                                   {"Minimize On Login", false},
                                   {"Automatically Check For Updates", true}};

    PlistDict notificationBare = {{"presetIndex", -2}, {"presetName", "Notification"}};
    PlistDict notificationAllOn = notificationBare;
    for (const char* key : {"Scan done and app minimized", "AutoM started and done", "Enable auto scan and done"})
        notificationAllOn[key] = true;
    PlistDict notificationMixed = freshNotification();
    notificationMixed["AutoM started and done"] = true;

    // Stored with its own date and non-default values, all of which the repair must keep.
    PlistDict autoM = freshAutoM(storedDate());
    autoM["enableSchedule"] = false;
    schedule(autoM)["Monday"] = false;
    schedule(autoM)["Schedule Type"] = 0;
    // Only Tuesday is missing; it is filled with true, which here matches autoM since only Monday
    // was turned off.
    PlistDict autoMNoTuesday = autoM;
    schedule(autoMNoTuesday).erase("Tuesday");
    PlistDict autoMNoDate = autoM;
    schedule(autoMNoDate).erase("Date");
    // A missing date is filled with now minus 90 s, the same as in a fresh preset.
    PlistDict autoMNoDateFilled = autoM;
    schedule(autoMNoDateFilled)["Date"] = expectedDefaultDate();
    PlistDict autoMBare = {{"presetIndex", -1}, {"presetName", "Auto Maintenance"}};
    // A schedule dictionary of the wrong type is replaced whole by the fresh schedule. The
    // preset's other keys, such as enableSchedule false, are kept.
    PlistDict autoMScheduleNotDict = autoM;
    autoMScheduleNotDict["Schedule Dictionary"] = "garbage";
    PlistDict autoMScheduleReplaced = autoM;
    autoMScheduleReplaced["Schedule Dictionary"] = freshSchedule(expectedDefaultDate());

    PlistDict cookies = freshCookies();
    cookies["Array Chrome Cookies Allowed"] = PlistArray{"a.example.org"};
    cookies["Auto Quit Browsers"] = false;
    // Three faults at once: auto quit missing (filled with true), a keep list missing and a delete
    // list of the wrong type (both become empty arrays). The Chrome keep list with its one host
    // stays.
    PlistDict cookiesLacking = cookies;
    cookiesLacking.erase("Auto Quit Browsers");
    cookiesLacking.erase("Array Safari Cookies Allowed");
    cookiesLacking["Array Opera Cookies Disallowed"] = "not a list";
    PlistDict cookiesRepaired = cookies;
    cookiesRepaired["Auto Quit Browsers"] = true;

    struct Case {
        const char* what;
        std::string preset;
        PlistDict stored;
        PlistDict expected;
    };
    const std::vector<Case> cases = {
        {"General complete", "General", general, general},
        {"General without Run On Login", "General", generalNoRun, general},
        {"General without File Deletion Option stays without it", "General", generalNoDeletion, generalNoDeletion},
        {"General with only index and name", "General", generalBare, generalBareFilled},
        {"Notification with only index and name comes back all on", "Notification", notificationBare,
         notificationAllOn},
        {"Notification complete", "Notification", notificationMixed, notificationMixed},
        {"Auto Maintenance complete", "Auto Maintenance", autoM, autoM},
        {"Schedule lacking only Tuesday", "Auto Maintenance", autoMNoTuesday, autoM},
        {"Schedule lacking its date", "Auto Maintenance", autoMNoDate, autoMNoDateFilled},
        {"Auto Maintenance with only index and name", "Auto Maintenance", autoMBare,
         freshAutoM(expectedDefaultDate())},
        {"Schedule Dictionary of the wrong type", "Auto Maintenance", autoMScheduleNotDict, autoMScheduleReplaced},
        {"Cookies complete", "Cookies", cookies, cookies},
        {"Cookies lacking Auto Quit Browsers and lists", "Cookies", cookiesLacking, cookiesRepaired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storePreset(c.preset, c.stored);
        // Bytes before loading, to show a file needing no repair is not rewritten.
        const std::string storedBytes = testenv::readFile(Presets::presetFile(c.preset));

        Presets p;
        loadAll(p);
        // Picks the live and snapshot dictionaries for the preset this case stored.
        const PlistDict& live = c.preset == "General"        ? p.dictGeneral
                                : c.preset == "Notification" ? p.dictNotification
                                : c.preset == "Cookies"      ? p.dictCookies
                                                             : p.dictAutoM;
        const PlistDict& snapshot = c.preset == "General"        ? p.dictGeneralTemp
                                    : c.preset == "Notification" ? p.dictNotificationTemp
                                    : c.preset == "Cookies"      ? p.dictCookiesTemp
                                                                 : p.dictAutoMTemp;
        EXPECT_EQ(live, c.expected);
        EXPECT_EQ(snapshot, c.expected);
        EXPECT_EQ(readPreset(c.preset), c.expected);
        // Only where nothing needed filling must the file be byte for byte as stored. A repaired
        // file is rewritten and is checked through readPreset instead.
        if (c.stored == c.expected) {
            EXPECT_EQ(testenv::readFile(Presets::presetFile(c.preset)), storedBytes);
        }
        // A readable file with missing keys is repaired in place, never set aside.
        EXPECT_TRUE(asideFiles(c.preset).empty());
    }
}

TEST(PresetFiles, MissingDeletionOptionKeepsApplyEnabled) {
    PlistDict stored = freshGeneral();
    stored.erase("File Deletion Option");
    storePreset("General", stored);
    Presets p;
    p.loadGeneralPrefs();
    // With the key missing from both sides the preset still counts as changed: a key absent from
    // either dictionary is a difference.
    EXPECT_FALSE(p.matchedGeneralPrefs());
    // Setting the key in memory alone does not help: the snapshot lacks it too.
    p.dictGeneral[kFileDeletionOption] = -1;
    // Matching needs the key in the snapshot too, which only a flush and reload would give.
    EXPECT_FALSE(p.matchedGeneralPrefs());
}

TEST(PresetFiles, ItemImagesAreDroppedOnLoadButNotFromTheFile) {
    // Arbitrary bytes for an image; the loader must drop them wherever "Icon" appears.
    const PlistValue icon = platform::PlistData{0x89, 'P', 'N', 'G'};
    PlistArray items = sampleItems();
    // The image goes under "Icon" in a node's description dictionary, next to "Description".
    auto addIcon = [&](PlistValue& n) { (*n.find("Description Dictionary")->dict())["Icon"] = icon; };
    for (PlistValue& root : items) {
        addIcon(root);
        // Icons go on roots, on their children and on the children's leaves. Every child also gets
        // a "Path", so loading must remove only images.
        if (PlistValue* children = root.find("Children Array"))
            for (PlistValue& child : *children->array()) {
                addIcon(child);
                (*child.find("Description Dictionary")->dict())["Path"] = "/Applications/Safari.app";
                if (PlistValue* leaves = child.find("Children Array"))
                    for (PlistValue& leaf : *leaves->array()) addIcon(leaf);
            }
    }
    PlistDict stored = freshAutoM(storedDate());
    stored["Items to clean"] = items;
    storePreset("Auto Maintenance", stored);
    const std::string storedBytes = testenv::readFile(Presets::presetFile("Auto Maintenance"));

    Presets p;
    p.loadAutoMPrefs();

    // The expectation is built by the library's own removeIconsFromItems on a copy; it returns
    // true when it took something out.
    PlistArray withoutIcons = items;
    EXPECT_TRUE(removeIconsFromItems(withoutIcons));
    EXPECT_EQ(p.dictAutoM["Items to clean"], PlistValue(withoutIcons));
    // The snapshot is made after the icons are dropped, so the images never show as an unsaved
    // change.
    EXPECT_EQ(p.dictAutoMTemp, p.dictAutoM);
    // The browser node keeps its path; only images go.
    const PlistValue& safari = (*(*p.dictAutoM["Items to clean"].array())[1].find("Children Array")->array())[0];
    EXPECT_EQ(safari.find("Description Dictionary")->find("Path")->toString(), "/Applications/Safari.app");
    EXPECT_FALSE(safari.find("Description Dictionary")->contains("Icon"));
    // The file still holds the images: they are dropped in memory only, without a rewrite.
    EXPECT_EQ(testenv::readFile(Presets::presetFile("Auto Maintenance")), storedBytes);
}

TEST(ScheduledItems, LookupFollowsNamesToALeaf) {
    const PlistArray items = sampleItems();
    struct Case {
        std::vector<std::string> names;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {{"Junk Files"}, 1},
        {{"Trash Files"}, 0},
        {{"Internet Issues"}, -1},                                 // has children: not a leaf
        {{"Junk Files", "x"}, -1},                                 // no children to descend into
        {{"Internet Issues", "Safari Issues", "Cookies"}, 1},
        {{"Internet Issues", "Safari Issues", "Internet History"}, 0},
        {{"Internet Issues", "Safari Issues", "Download History"}, 1},  // leaf without the key
        {{"Internet Issues", "Safari Issues"}, -1},
        {{"Internet Issues", "Firefox Issues", "Cookies"}, -1},
        {{"Internet Issues", "Opera Issues", "Cookies"}, -1},
        {{"Internet Issues", "Safari Issues", "cookies"}, -1},      // names compare exactly
        {{"Application Junk"}, -1},                                // empty children still means not a leaf
        {{}, -1},
        {{"Internet Issues", "Safari Issues", "Cookies", "More"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        // The lookup follows names down "Children Array" and returns the final leaf's schedule
        // mark. Any path that is empty, runs past a leaf, or ends on a node with a children list,
        // even an empty one, gives -1. A leaf without the key counts as 1.
        EXPECT_EQ(itemsHierarchyPresentInArrayOfItemsToClean(items, c.names), c.expected);
    }
    // An empty tree gives -1 for any name.
    EXPECT_EQ(itemsHierarchyPresentInArrayOfItemsToClean({}, {"Junk Files"}), -1);
}

class PresetComparison : public testing::Test {
protected:
    void SetUp() override {
        // Fixes the clock before loading, so the schedule date equals expectedDefaultDate and the
        // date cases can shift it by known amounts.
        platform::Clock::setFakeNow(fakeNow());
        loadAll(p);
        // As the tree merge leaves it: every leaf carries its scheduled choice.
        PlistArray items = sampleItems();
        // Wrapped in a dictionary only so leafAt can reach into the tree.
        PlistDict withItems{{kItemsToClean, items}};
        // Gives the one unmarked leaf a mark of 1, so every leaf carries its choice on both sides.
        leafAt(withItems, 1, 0, 2)[scanitem::kMarkScheduleItem] = 1;
        p.dictAutoM[kItemsToClean] = withItems[kItemsToClean];
        p.dictAutoMTemp[kItemsToClean] = withItems[kItemsToClean];
        // A non-empty keep list on both sides, so the grow and reorder cases have something to
        // differ from.
        p.dictCookies[kArraySafariCookiesAllowed] = PlistArray{"a.example.org"};
        p.dictCookiesTemp[kArraySafariCookiesAllowed] = PlistArray{"a.example.org"};
    }
    Presets p;
};

TEST_F(PresetComparison, ComparesExactlyTheSettingsKeys) {
    using Member = bool (Presets::*)() const;
    const double second = 1.0;
    // Applies a change to live and snapshot alike. Cases use it to put both sides on the same
    // schedule type, so only the key under test differs.
    auto both = [](Presets& q, const std::function<void(PlistDict&)>& change) {
        change(q.dictAutoM);
        change(q.dictAutoMTemp);
    };
    struct Case {
        const char* what;
        std::function<void(Presets&)> change;
        bool matched;
        Member member;
    };
    // Each case names the matcher for the part it changes and also checks matchedPrefs, which must
    // follow it. Note that items empty or missing on either side, like dates or keep lists missing
    // from one side, never match.
    const std::vector<Case> cases = {
        {"nothing changed", [](Presets&) {}, true, &Presets::matchedPrefs},
        // General
        {"Run On Login", [](Presets& q) { q.dictGeneral[kRunOnLogin] = false; }, false, &Presets::matchedGeneralPrefs},
        {"Minimize On Login", [](Presets& q) { q.dictGeneral[kMinimizeOnLogin] = true; }, false,
         &Presets::matchedGeneralPrefs},
        {"Automatically Check For Updates", [](Presets& q) { q.dictGeneral[kAutomaticallyCheckForUpdates] = false; },
         false, &Presets::matchedGeneralPrefs},
        {"File Deletion Option", [](Presets& q) { q.dictGeneral[kFileDeletionOption] = 2; }, false,
         &Presets::matchedGeneralPrefs},
        {"Run On Login missing from the snapshot", [](Presets& q) { q.dictGeneralTemp.erase(kRunOnLogin); }, false,
         &Presets::matchedGeneralPrefs},
        {"a boolean stored as the number 1", [](Presets& q) { q.dictGeneral[kRunOnLogin] = 1; }, true,
         &Presets::matchedGeneralPrefs},
        {"UI elements prompt is not compared",
         [](Presets& q) { q.dictGeneral[kPromptForEnablingSystemUIElements] = false; }, true, &Presets::matchedPrefs},
        {"sleep keys are not compared",
         [](Presets& q) {
             // The sleep keys may differ or be missing: they are outside the compared set.
             q.dictGeneral[kPreventNormalSleep] = 1;
             q.dictGeneral.erase(kPreventForcedSleep);
         },
         true, &Presets::matchedPrefs},
        {"presetName and presetIndex are not compared",
         [](Presets& q) {
             // Name and index are not compared, though the loader checks the name.
             q.dictGeneral[kPresetName] = "Other";
             q.dictNotification[kPresetIndex] = 7;
         },
         true, &Presets::matchedPrefs},
        // Auto Maintenance: schedule
        {"enableSchedule", [](Presets& q) { q.dictAutoM[kEnableSchedule] = false; }, false,
         &Presets::matchedAutoMPrefs},
        {"Schedule Type", [](Presets& q) { schedule(q.dictAutoM)[kScheduleType] = 0; }, false,
         &Presets::matchedAutoMPrefs},
        {"Schedule Dictionary missing", [](Presets& q) { q.dictAutoM.erase(kScheduleDictionary); }, false,
         &Presets::matchedAutoMPrefs},
        {"a weekday with type 1", [](Presets& q) { schedule(q.dictAutoM)[kSaturday] = false; }, false,
         &Presets::matchedAutoMPrefs},
        {"a weekday with type 0",
         [&](Presets& q) {
             // Type 0 on both sides first: weekdays are compared only for type 1, so Saturday off
             // still matches.
             both(q, [](PlistDict& d) { schedule(d)[kScheduleType] = 0; });
             schedule(q.dictAutoM)[kSaturday] = false;
         },
         true, &Presets::matchedAutoMPrefs},
        {"dates one second apart with type 1",
         [&](Presets& q) {
             // For type 1 the date is compared: one whole second later differs.
             schedule(q.dictAutoM)[kScheduleDate] = PlistDate{expectedDefaultDate().secondsSinceReferenceDate + second};
         },
         false, &Presets::matchedAutoMPrefs},
        {"dates one second apart with type 0",
         [&](Presets& q) {
             // For type 0 the date is not compared, so the same shift matches.
             both(q, [](PlistDict& d) { schedule(d)[kScheduleType] = 0; });
             schedule(q.dictAutoM)[kScheduleDate] = PlistDate{expectedDefaultDate().secondsSinceReferenceDate + second};
         },
         true, &Presets::matchedAutoMPrefs},
        {"dates within the same second",
         [](Presets& q) {
             // The default date is a whole second, so 0.75 s more stays in that second and
             // matches. Dates compare by the second the fraction is dropped from, not rounded to
             // the nearest.
             schedule(q.dictAutoM)[kScheduleDate] = PlistDate{expectedDefaultDate().secondsSinceReferenceDate + 0.75};
         },
         true, &Presets::matchedAutoMPrefs},
        {"a date missing from the snapshot", [](Presets& q) { schedule(q.dictAutoMTemp).erase(kScheduleDate); },
         false, &Presets::matchedAutoMPrefs},
        {"on-idle days with type 1", [](Presets& q) { schedule(q.dictAutoM)[kIndexOfOnIdleDaysPopup] = 0; }, true,
         &Presets::matchedAutoMPrefs},
        {"on-idle days with type 0",
         [&](Presets& q) {
             // The on-idle days index counts only for type 0; for type 1 the same change matched.
             both(q, [](PlistDict& d) { schedule(d)[kScheduleType] = 0; });
             schedule(q.dictAutoM)[kIndexOfOnIdleDaysPopup] = 0;
         },
         false, &Presets::matchedAutoMPrefs},
        {"another type compares nothing further",
         [&](Presets& q) {
             // With type 2 on both sides none of the schedule's other keys is compared, not even a
             // missing date.
             both(q, [](PlistDict& d) { schedule(d)[kScheduleType] = 2; });
             schedule(q.dictAutoM)[kIndexOfOnIdleDaysPopup] = 0;
             schedule(q.dictAutoM)[kMonday] = false;
             schedule(q.dictAutoM).erase(kScheduleDate);
         },
         true, &Presets::matchedAutoMPrefs},
        // Auto Maintenance: items to clean
        {"a leaf unchecked", [](Presets& q) { leafAt(q.dictAutoM, 1, 0, 1)[scanitem::kMarkScheduleItem] = 0; }, false,
         &Presets::matchedAutoMPrefs},
        {"a leaf unchecked and checked again",
         [](Presets& q) {
             // Unchecked and checked again matches: leaves are compared by their value, not by
             // whether they were touched.
             leafAt(q.dictAutoM, 1, 0, 1)[scanitem::kMarkScheduleItem] = 0;
             leafAt(q.dictAutoM, 1, 0, 1)[scanitem::kMarkScheduleItem] = 1;
         },
         true, &Presets::matchedAutoMPrefs},
        {"a leaf root unchecked",
         [](Presets& q) { (*(*q.dictAutoM[kItemsToClean].array())[0].dict())[scanitem::kMarkScheduleItem] = 0; },
         false, &Presets::matchedAutoMPrefs},
        {"a leaf of the second browser checked",
         [](Presets& q) { leafAt(q.dictAutoM, 1, 1, 0)[scanitem::kMarkScheduleItem] = 1; }, false,
         &Presets::matchedAutoMPrefs},
        {"the manual mark is not compared", [](Presets& q) { leafAt(q.dictAutoM, 1, 0, 0)[scanitem::kMark] = 0; },
         true, &Presets::matchedAutoMPrefs},
        {"a leaf the snapshot does not know",
         [](Presets& q) {
             (*leafAt(q.dictAutoM, 1, 0, 0)[scanitem::kDescriptionDictionary].dict())[scanitem::kDescription] =
                 "Renamed";
         },
         false, &Presets::matchedAutoMPrefs},
        {"items missing from the snapshot", [](Presets& q) { q.dictAutoMTemp.erase(kItemsToClean); }, false,
         &Presets::matchedAutoMPrefs},
        {"items empty on both sides", [&](Presets& q) { both(q, [](PlistDict& d) { d[kItemsToClean] = PlistArray{}; }); },
         false, &Presets::matchedAutoMPrefs},
        {"items of different lengths",
         [](Presets& q) { q.dictAutoM[kItemsToClean].array()->push_back(node("Binary Cutter", 1)); }, false,
         &Presets::matchedAutoMPrefs},
        // Notification
        {"Scan done and app minimized", [](Presets& q) { q.dictNotification[kScanDoneAndAppMinimized] = true; },
         false, &Presets::matchedNotificationPrefs},
        {"AutoM started and done", [](Presets& q) { q.dictNotification[kAutoMStartedAndDone] = true; }, false,
         &Presets::matchedNotificationPrefs},
        {"Enable auto scan and done", [](Presets& q) { q.dictNotification.erase(kEnableAutoScanAndDone); }, false,
         &Presets::matchedNotificationPrefs},
        // Cookies
        {"Auto Quit Browsers", [](Presets& q) { q.dictCookies[kAutoQuitBrowsers] = false; }, false,
         &Presets::matchedCookiesPrefs},
        {"a delete list is not compared",
         [](Presets& q) {
             // Delete lists are not compared, whatever is in them or missing.
             q.dictCookies[kArraySafariCookiesDisallowed] = PlistArray{"b.example.org"};
             q.dictCookies.erase(kArrayOperaCookiesDisallowed);
         },
         true, &Presets::matchedPrefs},
        {"a keep list grows",
         [](Presets& q) { q.dictCookies[kArrayChromeCookiesAllowed] = PlistArray{"b.example.org"}; }, false,
         &Presets::matchedCookiesPrefs},
        {"a keep list reordered",
         [](Presets& q) {
             // Keep lists compare in order: the same hosts reordered count as changed.
             q.dictCookies[kArraySafariCookiesAllowed] = PlistArray{"b.example.org", "a.example.org"};
             q.dictCookiesTemp[kArraySafariCookiesAllowed] = PlistArray{"a.example.org", "b.example.org"};
         },
         false, &Presets::matchedCookiesPrefs},
        {"a keep list missing from the live dictionary",
         [](Presets& q) { q.dictCookies.erase(kArrayOperaCookiesAllowed); }, false, &Presets::matchedCookiesPrefs},
    };
    // Every case starts from this copy, so one case's change cannot leak into the next.
    const Presets original = p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p = original;
        c.change(p);
        EXPECT_EQ((p.*c.member)(), c.matched);
        EXPECT_EQ(p.matchedPrefs(), c.matched);
    }
}

TEST(PresetFiles, UnreadableFilesAreKeptAsideAndRecreated) {
    platform::Clock::setFakeNow(fakeNow());
    // Readable and well formed, but named for another preset: in General's file it counts as
    // unreadable.
    PlistDict foreign = freshCookies();  // a readable preset, but not this one
    PlistDict nameless = freshGeneral();
    nameless.erase("presetName");
    PlistDict numberName = freshGeneral();
    numberName["presetName"] = 0;
    // A valid archive to cut in half, so the truncation is of a real file.
    const std::string validArchive = platform::archiveToBytes(freshGeneral());

    struct Case {
        const char* what;
        std::string bytes;  // empty with `directory`: a folder in the file's place
        bool directory = false;
    };
    const std::vector<Case> cases = {
        {"garbage", "this is not a property list\n"},
        {"an empty file", ""},
        {"a truncated archive", validArchive.substr(0, validArchive.size() / 2)},
        {"a plain XML plist, not an archive",
         platform::plistToBytes(PlistValue(freshGeneral()), platform::PlistFormat::Xml)},
        {"a plain binary plist, not an archive",
         platform::plistToBytes(PlistValue(freshGeneral()), platform::PlistFormat::Binary)},
        {"an archive of an array", platform::archiveToBytes(PlistArray{"General"})},
        {"an archive of a string", platform::archiveToBytes(PlistValue("General"))},
        {"a dictionary without presetName", platform::archiveToBytes(nameless)},
        {"a presetName that is no string", platform::archiveToBytes(numberName)},
        {"another preset's dictionary", platform::archiveToBytes(foreign)},
        {"a folder in the file's place", "", true},
    };

    // The other presets hold the user's own values and must come through untouched.
    PlistDict notification = freshNotification();
    notification["AutoM started and done"] = true;
    PlistDict cookies = freshCookies();
    cookies["Array Firefox Cookies Allowed"] = PlistArray{"keep.example.org"};
    PlistDict autoM = freshAutoM(storedDate());
    autoM["enableSchedule"] = false;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Each case starts from an empty folder; the error code ignores a folder already absent.
        fs::remove_all(Presets::presetsFolder(), ec);
        // The other three presets are stored with user values, to show one bad file makes no other
        // loader reset its preset.
        storePreset("Notification", notification);
        storePreset("Cookies", cookies);
        storePreset("Auto Maintenance", autoM);
        std::map<std::string, std::string> before;
        for (const char* name : {"Notification", "Cookies", "Auto Maintenance"})
            before[name] = testenv::readFile(Presets::presetFile(name));
        const fs::path file = Presets::presetFile("General");
        // A folder with content stands where the file should be; it must be moved aside whole,
        // with its content.
        if (c.directory)
            testenv::writeFile(file / "inside.txt", "kept");
        else
            testenv::writeFile(file, c.bytes);

        Presets p;
        // The loader writes its complaint to stderr; capturing it lets the test check the
        // complaint names the file.
        testing::internal::CaptureStderr();
        loadAll(p);
        const std::string log = testing::internal::GetCapturedStderr();

        // The bad file is replaced by the fresh preset, in memory and on disk.
        EXPECT_EQ(p.dictGeneral, freshGeneral());
        EXPECT_EQ(p.dictGeneralTemp, freshGeneral());
        EXPECT_EQ(readPreset("General"), freshGeneral());
        const std::vector<fs::path> aside = asideFiles("General");
        // Exactly one copy kept aside per bad file, named with the local time of the fake clock.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].filename().string(), "General.plist.unreadable-" + localStamp(fakeNow()));
        if (c.directory)
            EXPECT_EQ(testenv::readFile(aside[0] / "inside.txt"), "kept");
        else
            EXPECT_EQ(testenv::readFile(aside[0]), c.bytes);
        EXPECT_NE(log.find("General.plist"), std::string::npos) << log;

        // Byte-level check that the other files were neither rewritten nor moved.
        for (const auto& [name, bytes] : before) EXPECT_EQ(testenv::readFile(Presets::presetFile(name)), bytes) << name;
        EXPECT_EQ(p.dictNotification, notification);
        EXPECT_EQ(p.dictCookies, cookies);
        EXPECT_EQ(p.dictAutoM, autoM);
    }
}

TEST(PresetFiles, EveryLoaderRecoversAndNeverOverwritesAKeptFile) {
    platform::Clock::setFakeNow(fakeNow());
    // The date is the filled-in one, since the fake clock is set before loading.
    const std::vector<std::pair<std::string, PlistDict>> presets = {{"General", freshGeneral()},
                                                                    {"Auto Maintenance", freshAutoM(expectedDefaultDate())},
                                                                    {"Notification", freshNotification()},
                                                                    {"Cookies", freshCookies()}};
    // Twice within the same second: the second bad file gets its own name.
    for (const char* garbage : {"first garbage", "second garbage"}) {
        // All four files hold garbage in each round, and both rounds fall within the same fake
        // second.
        for (const auto& [name, dict] : presets) testenv::writeFile(Presets::presetFile(name), garbage);
        Presets p;
        testing::internal::CaptureStderr();
        loadAll(p);
        // The complaint is discarded; the test before this one checks its content.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.dictGeneral, freshGeneral());
        EXPECT_EQ(p.dictAutoM, freshAutoM(expectedDefaultDate()));
        EXPECT_EQ(p.dictNotification, freshNotification());
        EXPECT_EQ(p.dictCookies, freshCookies());
    }
    for (const auto& [name, dict] : presets) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readPreset(name), dict);
        const std::vector<fs::path> aside = asideFiles(name);
        // The second round's stamp matches the first's, so it gets "-2" rather than overwriting
        // the copy already kept.
        ASSERT_EQ(aside.size(), 2u);
        const std::string stem = name + ".plist.unreadable-" + localStamp(fakeNow());
        EXPECT_EQ(aside[0].filename().string(), stem);
        EXPECT_EQ(aside[1].filename().string(), stem + "-2");
        // Each kept copy holds its own round's bytes: nothing was overwritten.
        EXPECT_EQ(testenv::readFile(aside[0]), "first garbage");
        EXPECT_EQ(testenv::readFile(aside[1]), "second garbage");
    }
}

TEST(PresetFiles, AFolderThatCannotBeMadeLeavesFreshValuesInMemory) {
    // ~/Library is a plain file, so no folder below it can exist.
    testenv::writeFile(platform::userLibraryDirectory(), "not a folder");
    platform::Clock::setFakeNow(fakeNow());
    Presets p;
    testing::internal::CaptureStderr();
    loadAll(p);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.dictGeneral, freshGeneral());
    EXPECT_EQ(p.dictAutoM, freshAutoM(expectedDefaultDate()));
    EXPECT_EQ(p.dictNotification, freshNotification());
    EXPECT_EQ(p.dictCookies, freshCookies());
    // Live and snapshot are both the fresh values, so nothing counts as unsaved even though
    // nothing was written.
    EXPECT_TRUE(p.matchedGeneralPrefs());
    // The loaders do not remove or replace the file blocking the folder.
    EXPECT_TRUE(fs::is_regular_file(platform::userLibraryDirectory()));
}

TEST(PresetFiles, FlushWritesByPresetNameAndOnlyInsideTheFolder) {
    Presets p;
    loadAll(p);
    // A new value and an extra nested key: the flush writes the whole dictionary, not just the
    // known keys.
    p.dictGeneral[kFileDeletionOption] = 7;
    p.dictGeneral["Extra"] = PlistArray{PlistDict{{"k", 1}}};
    // The file is chosen from the dictionary's presetName, here "General".
    p.flushPresetData(p.dictGeneral);
    EXPECT_EQ(readPreset("General"), p.dictGeneral);

    Presets reloaded;
    // A new Presets reading the file back gets the same dictionary, so the extra key survives the
    // loader's repair.
    reloaded.loadGeneralPrefs();
    EXPECT_EQ(reloaded.dictGeneral, p.dictGeneral);

    testing::internal::CaptureStderr();
    // Names that would leave the folder or make a subfolder, "..", and the empty name: each is
    // refused, with a complaint on stderr.
    for (const char* name : {"../Escaped", "a/b", "..", ""})
        p.flushPresetData(PlistDict{{"presetName", name}, {"presetIndex", 9}});
    // A dictionary with no presetName is refused too.
    p.flushPresetData(PlistDict{{"presetIndex", 9}});
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(Presets::presetsFolder().parent_path() / "Escaped.plist"));
    EXPECT_FALSE(fs::exists(Presets::presetsFolder() / "a"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Presets::presetsFolder())) ++files;
    // Still the four preset files and nothing else: the refused flushes left no file, folder or
    // writing leftover.
    EXPECT_EQ(files, 4u);
}

namespace {

// lstat reads a link's own inode, not its target's, and 0 stands for a missing file. A new inode
// shows the file was replaced.
ino_t inodeOf(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// Start-up flushes presets that have not changed (the cookie preset once per
// browser): a file that already holds the preset byte for byte is left as it
// is, anything else is replaced.
TEST(PresetFiles, FlushRewritesOnlyWhatTheFileDoesNotHold) {
    struct Case {
        const char* name;
        std::function<void(Presets&, const fs::path&)> before;
        bool rewritten;
    };
    const Case cases[] = {
        {"unchanged", [](Presets&, const fs::path&) {}, false},
        {"changed in memory", [](Presets& p, const fs::path&) { p.dictGeneral[kFileDeletionOption] = 5; }, true},
        {"same size, other bytes on disk",
         [](Presets&, const fs::path& file) {
             // Flips the lowest bit of the last byte: same size, other content, so the flush must
             // compare bytes and not sizes.
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(-1, std::ios::end);
             const char last = char(f.get());
             f.seekp(-1, std::ios::end);
             f.put(char(last ^ 0x01));
         },
         true},
        {"a link in its place",
         [](Presets&, const fs::path& file) {
             // The copy goes outside the preset folder and a link takes the file's place. The
             // flush must put a regular file there instead of writing through the link.
             const fs::path target = file.parent_path().parent_path() / "General-copy.plist";
             fs::copy_file(file, target, fs::copy_options::overwrite_existing);
             fs::remove(file);
             fs::create_symlink(target, file);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Presets p;
        loadAll(p);
        const fs::path file = Presets::presetsFolder() / "General.plist";
        // A first flush puts the exact preset bytes on disk, so "unchanged" truly holds what
        // memory does.
        p.flushPresetData(p.dictGeneral);
        c.before(p, file);
        // Taken after the change, so a rewrite shows as a new inode.
        const ino_t before = inodeOf(file);
        p.flushPresetData(p.dictGeneral);
        EXPECT_EQ(inodeOf(file) != before, c.rewritten);
        // symlink_status does not follow links, so this proves the link was replaced by a regular
        // file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(readPreset("General"), p.dictGeneral);
    }
}
