// Application junk (caches folders and recent-document lists of the
// applications in /Applications) and the binary cutter (universal executables
// of unsigned applications), over a fixture /Applications and home.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppJunk.h"
#include "Authentication.h"
#include "BundleIdentifier.h"
#include "Clock.h"
#include "FatBinary.h"
#include "FatFixtures.h"
#include "Paths.h"
#include "PlistValue.h"
#include "PrivateMounts.h"
#include "SizeCases.h"
#include "SwappedLibrary.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using engine::AppJunk;
using engine::CountResult;
using platform::PlistArray;
using platform::PlistData;
using platform::PlistDict;
using platform::PlistValue;
using namespace fatfixture;

// Applications are found through platform::systemPath, while caches and preferences sit under
// testenv::home().
fs::path applications() { return platform::systemPath("/Applications"); }
fs::path caches() { return testenv::home() / "Library" / "Caches"; }
fs::path preferences() { return testenv::home() / "Library" / "Preferences"; }

// Uses lstat, so a link gives its own size and not its target's. If the call fails, the
// expectation records the failure and the zeroed stat yields 0.
std::uint64_t lsize(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return static_cast<std::uint64_t>(st.st_size);
}

// An application bundle with an Info.plist (no identifier when empty).
fs::path makeApp(const fs::path& app, const std::string& identifier) {
    // CFBundleName is the bundle's stem, for example "Alpha" for Alpha.app.
    PlistDict info{{"CFBundleName", PlistValue(app.stem().string())}};
    if (!identifier.empty()) info["CFBundleIdentifier"] = PlistValue(identifier);
    fs::create_directories(app / "Contents" / "MacOS");
    // Info.plist is written as XML, while makeList writes recent-document lists in binary form.
    EXPECT_TRUE(platform::plistToFile(PlistValue(info), app / "Contents" / "Info.plist", platform::PlistFormat::Xml));
    return app;
}

// A recent-document list whose controller names `itemsKey`.
void makeList(const fs::path& file, const std::string& controller, const std::string& itemsKey, const PlistArray& items) {
    // Builds RecentDocuments holding Controller and the items under itemsKey. When controller
    // differs from itemsKey, the controller names a key that the dict lacks.
    PlistDict recents{{"Controller", PlistValue(controller)}, {itemsKey, PlistValue(items)}};
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(platform::plistToFile(PlistValue(PlistDict{{"RecentDocuments", PlistValue(recents)}}), file,
                                      platform::PlistFormat::Binary));
}

// Bookmark and Icon are data of the given sizes. ListSizesCountBookmarkIconAndNameInUtf16Units
// shows they are counted by length, together with the name's UTF-16 units.
PlistValue listItem(std::size_t bookmark, std::size_t icon, const std::string& name) {
    return PlistValue(PlistDict{{"Bookmark", PlistValue(PlistData(bookmark, 1))},
                                {"Icon", PlistValue(PlistData(icon, 2))},
                                {"Name", PlistValue(name)}});
}

// Records what the work hands out, with no real pauses.
struct Recorder {
    // AppJunk reads this flag while it works, so setting it from onProgress stops a scan that is
    // already running.
    std::atomic<bool> abortScan{false};
    std::set<std::string> running;
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> progress;
    std::vector<double> pauses;
    std::function<void(const std::string&)> onProgress;

    AppJunk junk() {
        AppJunk::Hooks hooks;
        // An identifier counts as running only when it is in running.
        hooks.isRunning = [this](const std::string& id) { return running.count(id) != 0; };
        // Records the defaults arguments instead of running a program.
        hooks.runDefaults = [this](const std::vector<std::string>& args) { commands.push_back(args); };
        // Called for each entry listed; onProgress lets a test act in the middle of the listing.
        hooks.postProgress = [this](const std::string& path) {
            progress.push_back(path);
            if (onProgress) onProgress(path);
        };
        // Records each requested pause without waiting.
        hooks.sleep = [this](double seconds) { pauses.push_back(seconds); };
        return AppJunk(abortScan, std::move(hooks));
    }
};

// The four defaults commands a clean is expected to run, in order. The first, on id +
// ".LSSharedFileList", is repeated last. For com.example.alpha the third deletes
// NSRecentDocumentsLimit from the com.example.alpha domain itself.
std::vector<std::vector<std::string>> cleanCommands(const std::string& id) {
    const std::string list = id + ".LSSharedFileList";
    return {{"delete", list, "RecentDocuments"},
            {"delete", id + ".SandboxedPersistentURLs.LSSharedFileList", "RecentDocuments"},
            {"delete", id, "NSRecentDocumentsLimit"},
            {"delete", list, "RecentDocuments"}};
}

// ---------------------------------------------------------------- identifiers

TEST(BundleIdentifier, OnlyPlainReverseDnsNamesPass) {
    // A single letter and a trailing dot pass. The rejects include empty names, dot-only names,
    // slashes, a leading dash or dot, doubled dots, whitespace, non-ASCII bytes and underscores.
    for (const char* good : {"com.example.App", "org.x-y.z9", "A", "com.a."})
        EXPECT_TRUE(engine::isPlainBundleIdentifier(good)) << good;
    for (const char* bad : {"", "..", ".", "../../Documents", "-x", ".hidden", "a/b", "a..b", "com.a b", "com.a\nb",
                            "caf\xc3\xa9", "a_b", "/abs"})
        EXPECT_FALSE(engine::isPlainBundleIdentifier(bad)) << bad;
}

// ---------------------------------------------------------------- application junk

class AppJunkRecents : public testing::Test {
protected:
    void SetUp() override {
        // NoId.app has no identifier, Inner.app sits inside the Utilities folder, ReadMe.txt is
        // not a bundle, and Busy is marked running below, so only Alpha's junk is expected to
        // count.
        makeApp(applications() / "Alpha.app", "com.example.alpha");
        makeApp(applications() / "Busy.app", "com.example.busy");
        makeApp(applications() / "NoId.app", "");
        makeApp(applications() / "Utilities" / "Inner.app", "com.example.inner");
        testenv::writeFile(applications() / "ReadMe.txt", "hello");
        // Alpha: 2 files in 1 subfolder, and two lists (the second names a missing key).
        testenv::writeFile(caches() / "com.example.alpha" / "sub" / "a.cache", std::string(1000, 'a'));
        // Alpha's caches hold folder sub and files of 1000 and 300 bytes, so the count has three
        // cache entries.
        testenv::writeFile(caches() / "com.example.alpha" / "sub" / "b.cache", std::string(300, 'b'));
        makeList(preferences() / "com.example.alpha.LSSharedFileList.plist", "CustomListItems", "CustomListItems",
                 {listItem(100, 50, "Report"), listItem(10, 0, "Caf\xc3\xa9 \xf0\x9f\x98\x80")});
        makeList(preferences() / "com.example.alpha.SandboxedPersistentURLs.LSSharedFileList.plist", "Missing",
                 "CustomListItems", {listItem(1, 1, "x")});
        testenv::writeFile(caches() / "com.example.busy" / "big.cache", std::string(5000, 'x'));
        testenv::writeFile(caches() / "com.example.inner" / "inner.cache", "inner");
        rec.running = {"com.example.busy"};
    }
    Recorder rec;
};

TEST_F(AppJunkRecents, ScanCountsCachesAndListsOfNonRunningApplications) {
    AppJunk junk = rec.junk();
    const CountResult result = junk.scanRecents();
    const fs::path alpha = caches() / "com.example.alpha";
    const std::uint64_t cacheBytes = lsize(alpha / "sub") + 1000 + 300;
    // "Café 😀": 4 + 1 + 2 UTF-16 units.
    const std::uint64_t listBytes = (100 + 50 + 6) + (10 + 0 + 7);
    EXPECT_EQ(result, CountResult(3 + 2, cacheBytes + listBytes));
    EXPECT_TRUE(junk.arrayRecents().empty());
    // Every entry of /Applications is shown; folders are not looked into.
    const std::vector<std::string> shown{(applications() / "Alpha.app").string(), (applications() / "Busy.app").string(),
                                         (applications() / "NoId.app").string(), (applications() / "ReadMe.txt").string(),
                                         (applications() / "Utilities").string()};
    // The listing shows /Applications' top-level entries in order, so Utilities/Inner.app is never
    // reached and its cache is not counted.
    EXPECT_EQ(rec.progress, shown);
    // One kEntryPause is taken per listed entry.
    EXPECT_EQ(rec.pauses, std::vector<double>(shown.size(), AppJunk::kEntryPause));
}

TEST_F(AppJunkRecents, CleanRemovesCachesOfNonRunningApplicationsAndRunsTheFourCommands) {
    AppJunk junk = rec.junk();
    junk.cleanRecents();
    EXPECT_FALSE(fs::exists(caches() / "com.example.alpha"));
    // Busy's cache stays because it is running, and Inner's stays because its bundle is never
    // listed.
    EXPECT_TRUE(fs::exists(caches() / "com.example.busy" / "big.cache"));
    EXPECT_TRUE(fs::exists(caches() / "com.example.inner" / "inner.cache"));
    EXPECT_TRUE(fs::is_directory(caches()));
    // Only Alpha gets commands: Busy is running and NoId has no identifier. The progress has ten
    // entries because the clean lists the five entries once to clean and once more to count.
    EXPECT_EQ(rec.commands, cleanCommands("com.example.alpha"));
    // The listing runs twice: once to clean, once more to count.
    EXPECT_EQ(rec.progress.size(), 10u);
}

TEST_F(AppJunkRecents, AbortStopsTheListingAfterTheCurrentApplication) {
    // The abort is raised at the first entry's progress, so only Alpha is listed.
    rec.onProgress = [this](const std::string&) { rec.abortScan = true; };
    AppJunk junk = rec.junk();
    const CountResult result = junk.scanRecents();
    EXPECT_EQ(rec.progress.size(), 1u);
    EXPECT_EQ(result.first, 5u);  // Alpha was listed before the abort
}

// A cache in a folder and a cache that is one file count alike: each file no
// more than it holds on disk (a sparse terabyte holds nothing).
TEST(AppJunk, ACachesFileAndACacheFolderCountWhatTheyHoldOnDisk) {
    makeApp(applications() / "Folder.app", "com.example.folder");
    makeApp(applications() / "Single.app", "com.example.single");
    // Each size case rebuilds the caches, so one case's files do not add to the next. The caches
    // folder of com.example.folder adds nothing itself; its blob adds one entry, and the
    // single-file cache adds one more, each of c.counted bytes.
    for (const testenv::SizeCase& c : testenv::sizeCases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(caches());
        if (!testenv::makeSizeCase(caches() / "com.example.folder" / "blob", c) ||
            !testenv::makeSizeCase(caches() / "com.example.single", c))
            GTEST_SKIP() << "this file system keeps no hole";
        Recorder rec;
        AppJunk junk = rec.junk();
        EXPECT_EQ(junk.scanRecents(), CountResult(1 + 1, 2 * c.counted));
    }
}

TEST(AppJunk, WhatABrowserLeafCountsIsLeftToItAndCountedOnce) {
    // Safari's whole caches folder and Opera's Cache folder are counted and
    // cleaned by their browsers' "Internet Issues" leaves.
    Recorder rec;
    // Safari's whole caches folder is left out of the count. Of Opera's, only the folder named
    // exactly "Cache" is left out, which leaves three entries: Cached Theme Images, its t1, and
    // CacheLike.
    makeApp(applications() / "Safari.app", "com.apple.Safari");
    makeApp(applications() / "Opera.app", "com.operasoftware.Opera");
    const fs::path safari = caches() / "com.apple.Safari", opera = caches() / "com.operasoftware.Opera";
    testenv::writeFile(safari / "Cache.db", std::string(100, 'c'));
    testenv::writeFile(safari / "fsCachedData" / "A1", std::string(10, 'a'));
    testenv::writeFile(opera / "Cache" / "f_000001", std::string(40, 'o'));
    testenv::writeFile(opera / "Cache" / "index", std::string(4, 'i'));
    testenv::writeFile(opera / "Cached Theme Images" / "t1", std::string(7, 't'));
    testenv::writeFile(opera / "CacheLike", std::string(3, 'l'));  // not inside "Cache"
    AppJunk junk = rec.junk();
    EXPECT_EQ(junk.scanRecents(),
              CountResult(3, lsize(opera / "Cached Theme Images") + 7 + 3));

    // The clean leaves the browsers' parts where their leaves were not
    // cleaned, and takes the rest.
    junk.cleanRecents();
    // The parts left to the browsers stay, everything else goes, and a second scan finds nothing.
    EXPECT_TRUE(fs::exists(safari / "fsCachedData" / "A1"));
    EXPECT_TRUE(fs::exists(opera / "Cache" / "index"));
    EXPECT_FALSE(fs::exists(opera / "Cached Theme Images"));
    EXPECT_FALSE(fs::exists(opera / "CacheLike"));
    EXPECT_EQ(junk.scanRecents(), CountResult(0, 0));
    // Once the leaf took its part, the folder goes whole.
    fs::remove_all(opera / "Cache");
    testenv::writeFile(opera / "later", "x");
    junk.cleanRecents();
    EXPECT_FALSE(fs::exists(opera));
}

TEST(AppJunk, CleaningAnApplicationWithoutListsStillRunsAllFourCommands) {
    Recorder rec;
    // With no caches and no lists, the scan finds nothing, yet the clean still runs the full
    // command set.
    makeApp(applications() / "Bare.app", "com.example.bare");
    AppJunk junk = rec.junk();
    EXPECT_EQ(junk.scanRecents(), CountResult(0, 0));
    junk.cleanRecents();
    EXPECT_EQ(rec.commands, cleanCommands("com.example.bare"));
}

TEST(AppJunk, MaliciousIdentifiersTouchNothing) {
    Recorder rec;
    // Each identifier fails isPlainBundleIdentifier, so none of them gives a caches or preferences
    // path.
    const char* identifiers[] = {"..", "../../Documents", "-x", "a/b", "../Caches", "."};
    int n = 0;
    for (const char* id : identifiers) makeApp(applications() / ("Evil" + std::to_string(n++) + ".app"), id);
    testenv::writeFile(testenv::home() / "Documents" / "thesis.txt", "precious");
    testenv::writeFile(testenv::home() / "Library" / "keep.txt", "keep");
    testenv::writeFile(caches() / "a" / "b" / "file", "ab");
    testenv::writeFile(caches() / "other" / "file", "other");
    // This is the name that ".." followed by ".LSSharedFileList.plist" would make; it must survive
    // the clean.
    testenv::writeFile(preferences() / "...LSSharedFileList.plist", "x");

    AppJunk junk = rec.junk();
    EXPECT_EQ(junk.scanRecents(), CountResult(0, 0));
    junk.cleanRecents();
    EXPECT_TRUE(rec.commands.empty());
    EXPECT_EQ(testenv::readFile(testenv::home() / "Documents" / "thesis.txt"), "precious");
    EXPECT_EQ(testenv::readFile(testenv::home() / "Library" / "keep.txt"), "keep");
    EXPECT_EQ(testenv::readFile(caches() / "a" / "b" / "file"), "ab");
    EXPECT_EQ(testenv::readFile(caches() / "other" / "file"), "other");
    EXPECT_TRUE(fs::exists(preferences() / "...LSSharedFileList.plist"));

    // Entries handed in directly are refused the same way.
    AppJunk::RecentsEntry entry;
    // An entry built by hand with a rejected identifier gets a zero count and no commands, just as
    // a listed one does.
    entry.bundleId = "../../Documents";
    entry.path = applications() / "Evil1.app";
    EXPECT_EQ(junk.countAppDetailsToClear(entry), CountResult(0, 0));
    junk.deleteAppData(entry);
    EXPECT_TRUE(rec.commands.empty());
    EXPECT_TRUE(fs::exists(testenv::home() / "Documents" / "thesis.txt"));
}

TEST(AppJunk, ACachesEntryLinkedOutsideTheCachesFolderIsNeitherCountedNorFollowed) {
    Recorder rec;
    makeApp(applications() / "Linked.app", "com.example.linked");
    testenv::writeFile(testenv::home() / "Documents" / "thesis.txt", "precious");
    fs::create_directories(caches());
    // The caches entry is itself a link to Documents. It is neither counted nor followed, but the
    // identifier is plain, so the four commands still run.
    fs::create_directory_symlink(testenv::home() / "Documents", caches() / "com.example.linked");
    AppJunk junk = rec.junk();
    EXPECT_EQ(junk.scanRecents(), CountResult(0, 0));
    junk.cleanRecents();
    EXPECT_EQ(testenv::readFile(testenv::home() / "Documents" / "thesis.txt"), "precious");
    EXPECT_EQ(rec.commands, cleanCommands("com.example.linked"));
}

TEST(AppJunk, RemovalNeverFollowsALinkInsideTheCachesFolder) {
    Recorder rec;
    makeApp(applications() / "Alpha.app", "com.example.alpha");
    testenv::writeFile(testenv::home() / "Documents" / "thesis.txt", "precious");
    testenv::writeFile(caches() / "com.example.alpha" / "data", "junk");
    // A link inside the cache folder is removed as a link. The cache folder goes, and Documents is
    // untouched.
    fs::create_directory_symlink(testenv::home() / "Documents", caches() / "com.example.alpha" / "docs");
    AppJunk junk = rec.junk();
    junk.cleanRecents();
    EXPECT_FALSE(fs::exists(caches() / "com.example.alpha"));
    EXPECT_EQ(testenv::readFile(testenv::home() / "Documents" / "thesis.txt"), "precious");
}

// A folder or a file bound into an application's caches folder from the same
// file system is another mount: the removal neither empties nor removes it,
// what it holds stays byte for byte, and the rest of the caches folder goes.
TEST(AppJunk, RemovalLeavesBindMountsInsideTheCachesFolderAlone) {
    Recorder rec;
    makeApp(applications() / "Alpha.app", "com.example.alpha");
    const fs::path outside = testenv::scratch() / "outside";
    testenv::writeFile(outside / "folder" / "keep", "keep");
    testenv::writeFile(outside / "folder" / "sub" / "keep", "keep too");
    testenv::writeFile(outside / "file", "bound file");
    const fs::path cache = caches() / "com.example.alpha";
    testenv::writeFile(cache / "own", "junk");
    testenv::writeFile(cache / "sub" / "own", "junk");
    fs::create_directories(cache / "sub" / "bound-folder");
    testenv::writeFile(cache / "bound-file", "");
    // The bind mounts live only in a private mount namespace. inPrivateMounts gives nullopt when
    // they cannot be made there, and the test then skips. Each letter is one check, y meaning it
    // held: the outside folder, its subfolder, the outside file, the cache's own files gone, and
    // both mount points kept.
    const std::optional<std::string> held = testenv::inPrivateMounts([&]() -> std::optional<std::string> {
        if (!testenv::bindMount(outside / "folder", cache / "sub" / "bound-folder") ||
            !testenv::bindMount(outside / "file", cache / "bound-file"))
            return std::nullopt;
        AppJunk junk = rec.junk();
        junk.cleanRecents();
        std::string letters;
        letters += testenv::readFile(outside / "folder" / "keep") == "keep" ? 'y' : 'n';
        letters += testenv::readFile(outside / "folder" / "sub" / "keep") == "keep too" ? 'y' : 'n';
        letters += testenv::readFile(outside / "file") == "bound file" ? 'y' : 'n';
        letters += fs::exists(cache / "own") || fs::exists(cache / "sub" / "own") ? 'n' : 'y';
        letters += fs::exists(cache / "sub" / "bound-folder") && fs::exists(cache / "bound-file") ? 'y' : 'n';
        return letters;
    });
    if (!held) GTEST_SKIP() << "no bind mount in a private mount namespace here";
    EXPECT_EQ(*held, "yyyyy") << "outside folder, its subfolder, outside file, own junk gone, mount points kept";
}

// The clean answers what is still there, and tells every path its removal
// left with the reason: a Library moved to another disk and linked from the
// home is cleaned there; one linked back to the home itself is not followed,
// so its cache stays, is named and is counted as left.
TEST(AppJunk, TheCleanAnswersWhatStayedAndNamesWhatItCouldNotRemove) {
    struct Case {
        const char* name;
        const char* target;  // of ~/Library, relative to the scratch folder; "" the home
        std::uint64_t left;
    };
    // In the second case ~/Library links to the home itself. The clean does not follow the link,
    // so all three cache items stay: sub, a.cache and b.cache. They are named in one left-in-place
    // entry.
    const Case cases[] = {
        {"a Library on another disk", "disk/Library", 0},
        {"a Library linked back to the home", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = testenv::scratch() / c.name / "home";
        fs::create_directories(home);
        // An empty target makes the link point back at the home.
        const fs::path target = *c.target ? testenv::scratch() / c.name / c.target : home;
        fs::create_directories(target);
        fs::create_directory_symlink(target, home / "Library");
        // HOME is changed per case, so each case's home and ~/Library are the ones AppJunk
        // resolves.
        setenv("HOME", home.c_str(), 1);
        makeApp(applications() / (std::string(c.name) + ".app"), "com.example.linked");
        const fs::path cache = home / "Library" / "Caches" / "com.example.linked";
        testenv::writeFile(cache / "sub" / "a.cache", std::string(100, 'a'));
        testenv::writeFile(cache / "b.cache", std::string(10, 'b'));

        Recorder rec;
        std::vector<std::pair<std::string, std::string>> left;
        AppJunk::Hooks hooks;
        hooks.sleep = [](double) {};
        hooks.postProgress = [](const std::string&) {};
        hooks.runDefaults = [](const std::vector<std::string>&) {};
        hooks.leftInPlace = [&left](const std::string& path, const std::string& why) { left.emplace_back(path, why); };
        const CountResult scanned = AppJunk(rec.abortScan, hooks).scanRecents();
        EXPECT_EQ(scanned.first, 3u);
        // Both runs use fresh AppJunk objects with hooks that wait, list and run nothing, and the
        // clean is asked for what stayed.
        const CountResult after = AppJunk(rec.abortScan, hooks).cleanRecents();
        EXPECT_EQ(after.first, c.left);
        EXPECT_EQ(fs::exists(cache / "b.cache"), c.left != 0);
        EXPECT_EQ(left.size(), c.left != 0 ? 1u : 0u);
        for (const auto& [path, why] : left) EXPECT_FALSE(why.empty()) << path;
        // Each case makes a new bundle with the same identifier, so the applications are removed
        // between cases.
        fs::remove_all(applications());
    }
}

// The recents lists are rewritten by the bundle's preferences program, a
// process of its own: with ~/Library turned to another Library after this
// program resolved it, the program still rewrites the lists of the Library
// that was counted, never the other one's.
TEST(AppJunk, TheRecentsCleanRewritesTheListsOfTheLibraryItCountedNotWhereTheLinkLeadsNow) {
    // The real defaults program from the product bundle runs here instead of a recording hook.
    const fs::path program = testenv::productBundle() / "Contents" / "MacOS" / "defaults";
    ASSERT_TRUE(fs::exists(program)) << program;
    fs::create_directories(testenv::scratch() / "disk" / "Library");
    fs::create_directories(testenv::scratch() / "other" / "Library");
    // canonical resolves both Libraries, so they can be compared with userLibraryDirectory's
    // answer.
    const fs::path counted = fs::canonical(testenv::scratch() / "disk" / "Library");
    const fs::path other = fs::canonical(testenv::scratch() / "other" / "Library");
    fs::create_directories(testenv::home());
    fs::remove_all(testenv::home() / "Library");
    fs::create_directory_symlink(counted, testenv::home() / "Library");
    makeApp(applications() / "Tool.app", "com.example.tool");
    const fs::path list = fs::path("Preferences") / "com.example.tool.LSSharedFileList.plist";
    // Both Libraries start with identical lists, so any change to the other one shows in its
    // bytes.
    for (const fs::path& library : {counted, other})
        makeList(library / list, "CustomListItems", "CustomListItems", {listItem(10, 5, "Report")});
    ASSERT_EQ(platform::userLibraryDirectory(), counted);
    const std::string untouched = testenv::readFile(other / list);

    // The link is turned to the other Library only after userLibraryDirectory has answered with
    // the counted one.
    fs::remove(testenv::home() / "Library");
    fs::create_directory_symlink(other, testenv::home() / "Library");
    std::atomic<bool> abortScan{false};
    AppJunk::Hooks hooks;
    hooks.defaultsProgram = program;
    hooks.postProgress = [](const std::string&) {};
    hooks.sleep = [](double) {};
    AppJunk(abortScan, std::move(hooks)).cleanRecents();

    const std::optional<PlistValue> cleared = platform::plistFromFile(counted / list);
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->contains("RecentDocuments"));
    EXPECT_EQ(testenv::readFile(other / list), untouched);
    // The other Library's Preferences must still hold its single list and no extra file.
    EXPECT_EQ(std::distance(fs::directory_iterator(other / "Preferences"), fs::directory_iterator()), 1)
        << "a file was written in the Library ~/Library leads to now";
}

// The clean works through the caches, preferences and /Applications it is
// handed held open. ~/Library/Caches renamed away as the first application's
// lists are cleared, and another folder renamed into its place that holds
// caches of the same names: nothing of the other folder is removed, nothing
// more is cleaned, and the count afterwards is of the folder held - what the
// second application's caches kept there.
TEST(AppJunk, TheCleanGoesThroughTheFoldersHeldAndStopsWhereOneIsSwapped) {
    makeApp(applications() / "Alpha.app", "com.example.alpha");
    makeApp(applications() / "Beta.app", "com.example.beta");
    const fs::path other = testenv::home() / "Library" / "OtherCaches";
    const fs::path away = testenv::home() / "Library" / "CachesAway";
    for (const fs::path& top : {caches(), other}) {
        testenv::writeFile(top / "com.example.alpha" / "a.cache", "alpha");
        testenv::writeFile(top / "com.example.beta" / "b.cache", "beta");
    }
    fs::create_directories(preferences());
    // The clean is handed these folders already open; each HeldFolder takes "the clean" as its
    // second argument.
    engine::HeldFolder heldCaches(caches().string(), "the clean"), heldPreferences(preferences().string(), "the clean"),
        heldApplications(applications().string(), "the clean");
    ASSERT_TRUE(heldCaches.valid() && heldPreferences.valid() && heldApplications.valid());
    const auto otherBefore = testenv::folderContents(other);

    Recorder rec;
    std::atomic<bool> abort{false};
    AppJunk::Hooks hooks;
    hooks.sleep = [](double) {};
    hooks.postProgress = [](const std::string&) {};
    hooks.runDefaults = [&](const std::vector<std::string>& args) {
        // On the first command, after Alpha's cache has already been removed, the caches folder is
        // renamed away and the other folder takes its name.
        if (rec.commands.empty()) {
            fs::rename(caches(), away);
            fs::rename(other, caches());
        }
        rec.commands.push_back(args);
    };
    hooks.caches = &heldCaches;
    hooks.preferences = &heldPreferences;
    hooks.applications = &heldApplications;
    AppJunk junk(abort, std::move(hooks));
    const CountResult left = junk.cleanRecents();

    // The other folder's contents are compared before and after, so even one removed file would
    // fail the check.
    EXPECT_EQ(testenv::folderContents(caches()), otherBefore) << "the other folder is untouched";
    EXPECT_FALSE(fs::exists(away / "com.example.alpha")) << "removed before the swap";
    EXPECT_EQ(testenv::readFile(away / "com.example.beta" / "b.cache"), "beta") << "nothing more is cleaned";
    EXPECT_EQ(rec.commands, cleanCommands("com.example.alpha"));
    // Beta's one cache file is counted in the held folder, now at CachesAway. It is named by its
    // path under caches(), as the folder was handed in.
    EXPECT_EQ(left.first, 1u) << "Beta's cache, in the folder held wherever it is now";
    ASSERT_FALSE(junk.recentsLeft().empty());
    EXPECT_EQ(junk.recentsLeft().front().path, (caches() / "com.example.beta" / "b.cache").string());
}

TEST(AppJunk, ListSizesCountBookmarkIconAndNameInUtf16Units) {
    // An empty array counts 0. In the second array, the first item adds 3 + 4 + 2 and the
    // name-only dict adds the emoji's 2 UTF-16 units; the empty dict adds nothing.
    EXPECT_EQ(AppJunk::sizeofCustomListItemsArrayElements({}), 0u);
    const PlistArray items{listItem(3, 4, "ab"), PlistValue(PlistDict{{"Name", PlistValue("\xf0\x9f\x98\x80")}}),
                           PlistValue(PlistDict{})};
    EXPECT_EQ(AppJunk::sizeofCustomListItemsArrayElements(items), 3u + 4 + 2 + 2);
}

// What the clean of an application leaves is named with why, on any file
// system: recent-document lists the preferences program could not rewrite (on
// a volume that refuses chmod it cannot replace a file) carry its own words,
// a list still full after a clear that reported success says so, and the
// caches of an application that started as the clean came to it stay with
// that reason. The clean answers all of it as left.
TEST(AppJunk, EveryEntryTheCleanLeavesIsNamedWithWhy) {
    const fs::path list = preferences() / "com.example.tool.LSSharedFileList.plist";
    const fs::path cache = caches() / "com.example.tool";
    // The bundle's preferences program on a volume that refuses chmod: it
    // cannot set the mode of the copy that would replace a list.
    const fs::path refusing = testenv::scratch() / "defaults";
    // A script that prints two error lines and exits 1. The expected reason holds only the first
    // line, with $2 (the list's domain) filled in; "Defaults have not been changed." does not
    // appear in it.
    testenv::writeFile(refusing,
                       "#!/bin/sh\n"
                       "echo \"Could not write domain $2: cannot set permissions on it \"\\\n"
                       "\"(Function not implemented)\" >&2\n"
                       "echo 'Defaults have not been changed.' >&2\n"
                       "exit 1\n");
    ASSERT_EQ(::chmod(refusing.c_str(), 0755), 0);
    struct Case {
        const char* name;
        bool programRefuses;  // else a hook that clears the lists or does nothing
        bool hookClears;
        bool startsDuringTheClean;
        std::vector<std::pair<std::string, std::string>> left;
        CountResult after;
        // Each entry its count afterwards met: a document of a list by its
        // name there, an item of a caches folder by its path.
        std::vector<AppJunk::EntryFound> found;
    };
    // "Report" and "Letter" are six UTF-16 units each, giving (100 + 50 + 6) + (10 + 0 + 6) = 172.
    const std::uint64_t listBytes = (100 + 50 + 6) + (10 + 0 + 6);
    const std::vector<AppJunk::EntryFound> documents{{list.string(), "Report"}, {list.string(), "Letter"}};
    // In the second case the hook does nothing, so both documents remain after a clean that
    // reported no error. In the third, the hook removes the list, and the cache stays because its
    // application counts as running; that leaves one entry of 10 bytes.
    const Case cases[] = {
        {"a volume that refuses chmod", true, false, false,
         {{list.string(), "the preferences program failed: Could not write domain com.example.tool.LSSharedFileList: "
                          "cannot set permissions on it (Function not implemented)"}},
         {2, listBytes}, documents},
        {"a clear that reports success", false, false, false,
         {{list.string(), "its recent documents were still there after they were cleared"}}, {2, listBytes},
         documents},
        {"an application started as the clean came to it", false, true, true,
         {{cache.string(), "its application was running"}}, {1, 10}, {{(cache / "blob").string(), std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeApp(applications() / "Tool.app", "com.example.tool");
        testenv::writeFile(cache / "blob", std::string(10, 'c'));
        makeList(list, "CustomListItems", "CustomListItems", {listItem(100, 50, "Report"), listItem(10, 0, "Letter")});

        std::vector<std::pair<std::string, std::string>> left;
        std::atomic<bool> abortScan{false};
        int runningAsked = 0;
        AppJunk::Hooks hooks;
        hooks.sleep = [](double) {};
        hooks.postProgress = [](const std::string&) {};
        // The listing asks once; from the clean's own question on it runs.
        hooks.isRunning = [&](const std::string&) { return c.startsDuringTheClean && ++runningAsked > 1; };
        if (c.programRefuses)
            hooks.defaultsProgram = refusing;
        else
            hooks.runDefaults = [&](const std::vector<std::string>& args) {
                // args[1] is the domain. Only the list's own command removes the list file.
                if (c.hookClears && args[1] == "com.example.tool.LSSharedFileList") fs::remove(list);
            };
        hooks.leftInPlace = [&left](const std::string& path, const std::string& why) { left.emplace_back(path, why); };
        AppJunk junk(abortScan, std::move(hooks));
        const CountResult after = junk.cleanRecents();
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(junk.recentsLeft(), c.found);
        // The cache survives only in the case where the application starts during the clean.
        EXPECT_EQ(fs::exists(cache), c.startsDuringTheClean);
        // Every folder is cleared between cases, so each case starts from the same fixture.
        fs::remove_all(applications());
        fs::remove_all(caches());
        fs::remove_all(preferences());
    }
}

// ---------------------------------------------------------------- binary cutter

std::optional<std::string> tag(const char* name) { return platform::Authentication().GetValueForTag(name); }

class BinaryCutter : public testing::Test {
protected:
    void SetUp() override {
        // A fixed zone and a fixed now make the BCDate text and the day counts repeatable.
        platform::Clock::setTimeZone("UTC");
        platform::Clock::setFakeNow(std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours(12));
        const fs::path tool = makeApp(applications() / "Tool.app", "com.example.tool");
        toolBinary = writeFat(tool / "Contents" / "MacOS" / "Tool", {i386(5000), x86_64(7000)});
        // Tool holds two universal files: MacOS/Tool and Resources/helper. Its Kit framework,
        // libx.dylib and script are meant to stay untouched.
        helperBinary = writeFat(tool / "Contents" / "Resources" / "helper", {x86_64(3000), ppc(9000)}, true);
        untouched = makeFat({i386(100), x86_64(200)});
        testenv::writeFile(tool / "Contents" / "Frameworks" / "Kit.framework" / "Kit", untouched.bytes);
        testenv::writeFile(tool / "Contents" / "lib" / "libx.dylib", untouched.bytes);
        testenv::writeFile(tool / "Contents" / "MacOS" / "script", "#!/bin/sh\n");
        // A signed helper inside the unsigned application keeps its signature.
        const fs::path loginItem = tool / "Contents" / "Library" / "LoginItems" / "Signer.app";
        // The signed login item inside Tool keeps its binary uncut.
        fs::create_directories(loginItem / "Contents" / "_CodeSignature");
        testenv::writeFile(loginItem / "Contents" / "MacOS" / "Signer", untouched.bytes);
        // A link to a universal file outside the bundle.
        testenv::writeFile(testenv::scratch() / "outside" / "Fat", untouched.bytes);
        // A link in MacOS to a universal file outside the bundle: the link stays a link, and its
        // target is never cut.
        fs::create_symlink(testenv::scratch() / "outside" / "Fat", tool / "Contents" / "MacOS" / "Linked");

        const fs::path nested = makeApp(applications() / "Suite" / "Nested.app", "com.example.nested");
        nestedBinary = writeFat(nested / "Contents" / "MacOS" / "Nested", {ppc(1000), x86_64(2000), i386(1500)});

        const fs::path signedApp = makeApp(applications() / "Signed.app", "com.example.signed");
        fs::create_directories(signedApp / "Contents" / "_CodeSignature");
        testenv::writeFile(signedApp / "Contents" / "MacOS" / "Signed", untouched.bytes);
        const fs::path signedInFolder = makeApp(applications() / "Suite" / "SignedSuite.app", "com.example.ss");
        fs::create_directories(signedInFolder / "Contents" / "_CodeSignature");
        testenv::writeFile(signedInFolder / "Contents" / "MacOS" / "SignedSuite", untouched.bytes);
        // An unsigned bundle inside a signed one is still a candidate.
        const fs::path unsignedInSigned = makeApp(signedInFolder / "Contents" / "Helpers" / "Inner.app", "com.example.in");
        innerBinary = writeFat(unsignedInSigned / "Contents" / "MacOS" / "Inner", {x86_64(800), i386(900)});

        // Xcode.app and Ostrelle/Own.app hold universal files but are not candidates, and Busy is
        // marked running below.
        testenv::writeFile(makeApp(applications() / "Xcode.app", "com.example.xcode") / "Contents" / "MacOS" / "X",
                           untouched.bytes);
        testenv::writeFile(makeApp(applications() / "Ostrelle" / "Own.app", "com.example.own") / "Contents" / "MacOS" / "O",
                           untouched.bytes);
        testenv::writeFile(makeApp(applications() / "Busy.app", "com.example.busy") / "Contents" / "MacOS" / "B",
                           untouched.bytes);
        testenv::writeFile(makeApp(applications() / "Plain.app", "com.example.plain") / "Contents" / "MacOS" / "P",
                           "no universal binary here");
        testenv::writeFile(makeApp(applications() / "NoId.app", "") / "Contents" / "MacOS" / "N", untouched.bytes);
        rec.running = {"com.example.busy"};
    }
    void TearDown() override {
        // Restores the real clock and zone, so later tests see real time.
        platform::Clock::resetToRealTime();
        platform::Clock::setTimeZone("");
    }

    // The bytes each cut removes are the file size minus the kept slice. In each file the kept
    // slice is the x86_64 one. The count is 3 because it counts applications (Tool, Nested and
    // Inner) rather than their four files.
    std::uint64_t expectedBytes() const {
        return (toolBinary.bytes.size() - 7000) + (helperBinary.bytes.size() - 3000) +
               (nestedBinary.bytes.size() - 2000) + (innerBinary.bytes.size() - 800);
    }
    std::string read(const std::string& relative) const { return testenv::readFile(applications() / relative); }

    Recorder rec;
    Built toolBinary, helperBinary, nestedBinary, innerBinary, untouched;
};

TEST_F(BinaryCutter, CandidatesAreTheUnsignedApplicationsOutsideOurOwnFolder) {
    AppJunk junk = rec.junk();
    junk.populateBinaryCutter();
    std::vector<std::string> descriptions;
    for (const auto& c : junk.arrayBinaryCutter()) descriptions.push_back(c.description);
    // Descriptions are relative to /Applications without ".app". Folders such as Suite are
    // searched here, and a signed bundle's inner application is named through it.
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Busy", "NoId", "Plain", "Suite/Nested",
                                                      "Suite/SignedSuite.app/Contents/Helpers/Inner", "Tool"}));
}

TEST_F(BinaryCutter, FirstScanMeasuresAndStoresThenLaterScansReturnTheStoredTotals) {
    AppJunk first = rec.junk();
    EXPECT_EQ(first.scanBinary(), CountResult(3, expectedBytes()));
    EXPECT_EQ(tag("BinaryCutterCount"), "3");
    EXPECT_EQ(tag("BinaryCutterSize"), std::to_string(expectedBytes()));
    // The first scan measures, so no stored-totals pause is taken.
    EXPECT_EQ(std::count(rec.pauses.begin(), rec.pauses.end(), AppJunk::kStoredTotalsPause), 0);

    // Measuring nothing is not a reason to measure again: the stored totals stand.
    fs::remove_all(applications() / "Tool.app");
    // With Tool removed, the second scan still answers the stored 3 and takes one stored-totals
    // pause.
    AppJunk second = rec.junk();
    EXPECT_EQ(second.scanBinary(), CountResult(3, expectedBytes()));
    EXPECT_EQ(std::count(rec.pauses.begin(), rec.pauses.end(), AppJunk::kStoredTotalsPause), 1);
    // Nothing was cut by the scans.
    EXPECT_EQ(read("Suite/Nested.app/Contents/MacOS/Nested"), nestedBinary.bytes);
}

TEST_F(BinaryCutter, CleanCutsEveryUniversalFileToThisProcessorsSliceAndResetsTheTags) {
    const fs::path toolFile = applications() / "Tool.app" / "Contents" / "MacOS" / "Tool";
    // The cut must keep a file's mode, shown here by setting 0751 before the clean and checking it
    // after.
    ASSERT_EQ(::chmod(toolFile.c_str(), 0751), 0);
    AppJunk junk = rec.junk();
    EXPECT_TRUE(junk.cleanBinaryCutter());
    EXPECT_EQ(read("Tool.app/Contents/MacOS/Tool"), toolBinary.slice(1));
    EXPECT_EQ(fs::status(toolFile).permissions(), static_cast<fs::perms>(0751));
    EXPECT_EQ(read("Tool.app/Contents/Resources/helper"), helperBinary.slice(0));
    EXPECT_EQ(read("Suite/Nested.app/Contents/MacOS/Nested"), nestedBinary.slice(1));
    EXPECT_EQ(read("Suite/SignedSuite.app/Contents/Helpers/Inner.app/Contents/MacOS/Inner"), innerBinary.slice(0));
    for (const char* kept : {"Tool.app/Contents/Frameworks/Kit.framework/Kit", "Tool.app/Contents/lib/libx.dylib",
                             "Signed.app/Contents/MacOS/Signed", "Suite/SignedSuite.app/Contents/MacOS/SignedSuite",
                             "Xcode.app/Contents/MacOS/X", "Ostrelle/Own.app/Contents/MacOS/O", "Busy.app/Contents/MacOS/B",
                             "NoId.app/Contents/MacOS/N", "Tool.app/Contents/Library/LoginItems/Signer.app/Contents/MacOS/Signer"})
        EXPECT_EQ(read(kept), untouched.bytes) << kept;
    EXPECT_EQ(testenv::readFile(testenv::scratch() / "outside" / "Fat"), untouched.bytes);
    EXPECT_TRUE(fs::is_symlink(applications() / "Tool.app" / "Contents" / "MacOS" / "Linked"));
    std::set<std::string> macos;
    for (const auto& e : fs::directory_iterator(applications() / "Tool.app" / "Contents" / "MacOS"))
        macos.insert(e.path().filename().string());
    // The MacOS folder holds only its original three entries, so the cut leaves no extra file
    // behind.
    EXPECT_EQ(macos, (std::set<std::string>{"Linked", "Tool", "script"}));

    // After a clean, the stored totals go to zero and BCDate is the clean's time in the format
    // shown.
    EXPECT_EQ(tag("BinaryCutterCount"), "0");
    EXPECT_EQ(tag("BinaryCutterSize"), "0");
    EXPECT_EQ(tag("BCDate"), "2026-03-10 12:00:00 +0000");
}

TEST_F(BinaryCutter, ForThreeDaysAfterACleanTheScanReportsNothingThenMeasuresAgain) {
    rec.junk().cleanBinaryCutter();
    // Something new to cut arrives right after the clean.
    const Built fresh = writeFat(makeApp(applications() / "Fresh.app", "com.example.fresh") / "Contents" / "MacOS" / "F",
                                 {i386(400), x86_64(600)});
    // Fresh is the only thing left to cut, so its bytes are its size minus the 600-byte kept
    // slice.
    const std::uint64_t freshBytes = fresh.bytes.size() - 600;
    // Late on the day of the clean, then the next two days: nothing, without measuring.
    platform::Clock::setFakeNow(std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours(23));
    // The loop checks 23:00 on the clean's day and on the next two days. Each scan answers
    // nothing, starting with a stored-totals pause and not measuring.
    for (int day = 0; day < 3; ++day) {
        rec.pauses.clear();
        EXPECT_EQ(rec.junk().scanBinary(), CountResult(0, 0)) << day;
        EXPECT_EQ(rec.pauses.front(), AppJunk::kStoredTotalsPause);
        EXPECT_EQ(tag("BinaryCutterCount"), "0");
        platform::Clock::advance(24 * 3600);
    }
    // The third day after the clean (just past midnight) measures.
    platform::Clock::setFakeNow(std::chrono::sys_days{std::chrono::year{2026} / 3 / 13} + std::chrono::minutes(1));
    // Just past midnight on the third calendar day the scan measures again, and finds only Fresh.
    EXPECT_EQ(rec.junk().scanBinary(), CountResult(1, freshBytes));
    EXPECT_EQ(tag("BinaryCutterCount"), "1");
}

TEST_F(BinaryCutter, AStoredCountOfZeroMeansEveryScanMeasures) {
    {
        platform::Authentication tags;
        // The tags object is scoped so that it is done with before the scan reads them.
        tags.SetValueForTag("BinaryCutterCount", "0");
        tags.SetValueForTag("BinaryCutterSize", "0");
    }
    // A stored count of 0 makes the scan measure. It stores the measured 3, so the next scan
    // answers 3 even though /Applications is empty.
    EXPECT_EQ(rec.junk().scanBinary(), CountResult(3, expectedBytes()));
    fs::remove_all(applications());
    fs::create_directories(applications());
    EXPECT_EQ(rec.junk().scanBinary(), CountResult(3, expectedBytes()));  // stored totals now
    // Setting the count back to 0 forces a measurement, and the empty folder gives 0.
    platform::Authentication().SetValueForTag("BinaryCutterCount", "0");
    EXPECT_EQ(rec.junk().scanBinary(), CountResult(0, 0));
    EXPECT_EQ(tag("BinaryCutterCount"), "0");
}

TEST_F(BinaryCutter, AnAbortedMeasurementIsNotStored) {
    rec.onProgress = [this](const std::string& path) {
        // The abort is raised as the listing reaches Plain.app, before the measurement is whole,
        // so no tag is stored.
        if (fs::path(path).filename() == "Plain.app") rec.abortScan = true;
    };
    rec.junk().scanBinary();
    EXPECT_FALSE(tag("BinaryCutterCount"));
    EXPECT_FALSE(tag("BinaryCutterSize"));
    // The next, whole scan measures everything.
    rec.abortScan = false;
    // Clearing the flag and the callback lets the next scan run to the end.
    rec.onProgress = nullptr;
    EXPECT_EQ(rec.junk().scanBinary(), CountResult(3, expectedBytes()));
}

TEST_F(BinaryCutter, ACandidateWhosePathIsGoneIsDroppedAndNotCounted) {
    AppJunk junk = rec.junk();
    junk.populateBinaryCutter();
    // Tool's folder is removed after the candidates were gathered. Its two files' bytes drop out,
    // and the count falls to 2.
    fs::remove_all(applications() / "Tool.app");
    const std::uint64_t withoutTool = expectedBytes() - (toolBinary.bytes.size() - 7000) - (helperBinary.bytes.size() - 3000);
    EXPECT_EQ(junk.scanBinaryCutter(), CountResult(2, withoutTool));
}

TEST_F(BinaryCutter, BadUniversalFilesInsideABundleAreSkippedByScanAndClean) {
    const fs::path macos = applications() / "Plain.app" / "Contents" / "MacOS";
    std::string lying = makeFat({i386(100), x86_64(200)}).bytes;
    // Cutting off 50 bytes makes the last slice run past the end of the file.
    lying.resize(lying.size() - 50);  // the last slice now runs past the end
    testenv::writeFile(macos / "Lying", lying);
    // Main.class is 3000 bytes starting with the given eight header bytes. Neither it nor Lying is
    // counted or changed, and the cut leaves no other file in the folder.
    std::string javaClass("\xca\xfe\xba\xbe\x00\x00\x00\x37", 8);
    javaClass.resize(3000, '\x01');
    testenv::writeFile(macos / "Main.class", javaClass);
    EXPECT_EQ(rec.junk().scanBinary(), CountResult(3, expectedBytes()));
    rec.junk().cleanBinaryCutter();
    EXPECT_EQ(testenv::readFile(macos / "Lying"), lying);
    EXPECT_EQ(testenv::readFile(macos / "Main.class"), javaClass);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(macos)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Lying", "Main.class", "P"}));
}

// A step of the cut that the file system refuses leaves each binary whole:
// the clean measures the candidates again and answers what is still there,
// and names every application still holding something to cut, with why.
// Also a cut that reports success but leaves the binary as it was.
TEST_F(BinaryCutter, WhatTheCutsLeaveIsMeasuredAgainAndNamedWithWhy) {
    const fs::path tool = applications() / "Tool.app";
    const fs::path nested = applications() / "Suite" / "Nested.app";
    const fs::path inner = applications() / "Suite" / "SignedSuite.app" / "Contents" / "Helpers" / "Inner.app";
    const std::uint64_t nestedBytes = nestedBinary.bytes.size() - 2000;
    // Builds a renameat-shaped call that sets errno to the given code and returns -1.
    const auto failing = [](int error) {
        return [error](int, const char*, int, const char*) {
            errno = error;
            return -1;
        };
    };
    const char* noChmodWhy = "its copy could not be given its permissions (function not implemented)";
    struct Case {
        const char* name;
        engine::FatBinary::CutCalls calls;
        std::vector<std::pair<std::string, std::string>> left;
        CountResult after;
    };
    engine::FatBinary::CutCalls nestedNotRenamed;
    // Only the rename onto "Nested" fails, with EACCES, so Nested alone is left and the other two
    // are cut.
    nestedNotRenamed.renameat = [failing](int from, const char* a, int to, const char* b) {
        return std::string(b) == "Nested" ? failing(EACCES)(from, a, to, b) : ::renameat(from, a, to, b);
    };
    engine::FatBinary::CutCalls renameThatDoesNothing;
    // Reports success without renaming, so every binary keeps its slices and every candidate is
    // named.
    renameThatDoesNothing.renameat = [](int, const char*, int, const char*) { return 0; };
    const Case cases[] = {
        {"a volume that refuses chmod",
         noChmod(),
         {{nested.string(), noChmodWhy}, {inner.string(), noChmodWhy}, {tool.string(), noChmodWhy}},
         {3, expectedBytes()}},
        {"one copy that may not be renamed",
         nestedNotRenamed,
         {{nested.string(), "its copy could not take its place (permission denied)"}},
         {1, nestedBytes}},
        {"a rename that reports success and does nothing",
         renameThatDoesNothing,
         {{nested.string(), "it still held its other slices after its cut was done"},
          {inner.string(), "it still held its other slices after its cut was done"},
          {tool.string(), "it still held its other slices after its cut was done"}},
         {3, expectedBytes()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's binaries as they were before each case.
        writeFat(tool / "Contents" / "MacOS" / "Tool", {i386(5000), x86_64(7000)});
        writeFat(tool / "Contents" / "Resources" / "helper", {x86_64(3000), ppc(9000)}, true);
        writeFat(nested / "Contents" / "MacOS" / "Nested", {ppc(1000), x86_64(2000), i386(1500)});
        writeFat(inner / "Contents" / "MacOS" / "Inner", {x86_64(800), i386(900)});
        std::vector<std::pair<std::string, std::string>> left;
        AppJunk::Hooks hooks;
        hooks.isRunning = [this](const std::string& id) { return rec.running.count(id) != 0; };
        hooks.postProgress = [](const std::string&) {};
        hooks.sleep = [](double) {};
        hooks.leftInPlace = [&left](const std::string& path, const std::string& why) { left.emplace_back(path, why); };
        AppJunk junk(rec.abortScan, std::move(hooks));
        // Captures stderr, where each binary that was not cut is logged.
        testing::internal::CaptureStderr();
        {
            // The replacement calls last only for this scope, so the scan below runs with the real
            // ones.
            const RefusedCalls refused(c.calls);
            EXPECT_TRUE(junk.cleanBinaryCutter());
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(junk.binaryCutterLeft(), c.after);
        // What is left is measured again by the next scan, not taken as cut
        // for the days after the clean.
        EXPECT_EQ(platform::Authentication().GetValueForTag(engine::appjunk::kTagBCDate), std::string());
        // BCDate is blank after a clean that left something, so the next scan measures and finds
        // the same amount left.
        EXPECT_EQ(junk.scanBinary(), c.after);
        // What stayed is whole; what was cut holds its one slice.
        const bool nestedLeft = c.after.first != 0;
        EXPECT_EQ(read("Suite/Nested.app/Contents/MacOS/Nested"),
                  nestedLeft ? nestedBinary.bytes : nestedBinary.slice(1));
        // Tool stays whole only when all three applications were left.
        EXPECT_EQ(read("Tool.app/Contents/MacOS/Tool"), c.after.first == 3 ? toolBinary.bytes : toolBinary.slice(1));
        // Each binary left is logged with its own reason.
        for (const auto& [app, why] : c.left) {
            // Each left application has a stderr line naming a file under its Contents/MacOS and
            // its reason.
            const std::string line = "Binary Cutter: " + app + "/Contents/MacOS/";
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
            EXPECT_NE(log.find("was not cut: " + why), std::string::npos) << why << "\n" << log;
        }
    }
}

TEST(AppJunkDays, CalendarDaysInLocalTime) {
    using namespace std::chrono;
    platform::Clock::setTimeZone("UTC");
    const platform::SystemTime noon = sys_days{year{2026} / 3 / 10} + hours(12);
    // With no date the answer is 1000. From 23:59 on the day before until noon is one calendar
    // day, and a later start gives a negative count (-3 here).
    EXPECT_EQ(AppJunk::daysBetweenDate(std::nullopt, noon), 1000);
    EXPECT_EQ(AppJunk::daysBetweenDate(noon, noon), 0);
    EXPECT_EQ(AppJunk::daysBetweenDate(sys_days{year{2026} / 3 / 9} + hours(23) + minutes(59), noon), 1);
    EXPECT_EQ(AppJunk::daysBetweenDate(noon, sys_days{year{2026} / 3 / 7}), -3);
    platform::Clock::setTimeZone("JST-9");
    // 20:00 UTC is already the next day in Tokyo.
    EXPECT_EQ(AppJunk::daysBetweenDate(noon, sys_days{year{2026} / 3 / 10} + hours(20)), 1);
    // The empty zone is set again so that later tests do not inherit JST-9.
    platform::Clock::setTimeZone("");
}

}  // namespace
