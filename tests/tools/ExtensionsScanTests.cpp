// The extensions scan: on-disk sizes, the include tests on Info.plists, the
// names and order of the kinds, and an abort.
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "ExtensionsScan.h"
#include "Paths.h"
#include "SizeText.h"
#include "TestEnvironment.h"
#include "ToolsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

// Wraps the given key entries in a complete XML property-list document with one top-level dict, so
// each test only has to write the entries it cares about.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}
// Builds one string-valued entry; each call adds a key and a string element, so the returned text
// must go inside a dict.
std::string key(const std::string& k, const std::string& v) {
    return "<key>" + k + "</key><string>" + v + "</string>";
}
// Writes the plist where a bundle keeps it, under Contents/Info.plist, and returns the bundle
// folder so it can be passed straight to the include and name functions.
fs::path bundleWith(const fs::path& path, const std::string& body) {
    testenv::writeFile(path / "Contents" / "Info.plist", plist(body));
    return path;
}
// Builds a CFBundleDocumentTypes array with one dict per role; an empty list gives an empty array,
// which the "empty types" case relies on.
std::string roles(const std::vector<std::string>& list) {
    std::string types = "<key>CFBundleDocumentTypes</key><array>";
    for (const std::string& role : list) types += "<dict>" + key("CFBundleTypeRole", role) + "</dict>";
    return types + "</array>";
}
// The content is just filler; only the byte count matters to the block arithmetic below.
void writeScanBytes(const fs::path& path, std::size_t size) { testenv::writeFile(path, std::string(size, 'x')); }

// Takes the fragment size the volume reports, falling back to f_bsize when f_frsize is zero; the
// statvfs call must succeed or the expected sizes below are meaningless.
std::uint64_t blockOf(const fs::path& path) {
    struct statvfs st {};
    EXPECT_EQ(::statvfs(path.c_str(), &st), 0);
    return st.f_frsize ? st.f_frsize : st.f_bsize;
}

// Sizes round up to whole blocks: with b = 4096, a 1-byte file and a 4096-byte file each take
// 4096, and 4097 bytes take 8192.
TEST(ExtensionSizes, FilesAndFoldersCountWholeBlocks) {
    const fs::path folder = testenv::scratch() / "sizes";
    fs::create_directories(folder / "inner");
    const std::uint64_t b = blockOf(testenv::scratch());
    ASSERT_EQ(blockSizeForPath(folder), b);
    writeScanBytes(folder / "one", 1);
    writeScanBytes(folder / "edge", b);
    writeScanBytes(folder / "inner" / "over", b + 1);
    writeScanBytes(folder / "empty", 0);
    EXPECT_EQ(onDiskSizeForPath(folder / "one"), b);
    EXPECT_EQ(onDiskSizeForPath(folder / "edge"), b);
    EXPECT_EQ(onDiskSizeForPath(folder / "inner" / "over"), 2 * b);
    // An empty file holds no blocks, so it adds nothing to the folder total.
    EXPECT_EQ(onDiskSizeForPath(folder / "empty"), 0u);
    // Folders add nothing of their own.
    EXPECT_EQ(onDiskSizeForPath(folder), 4 * b);
    // A path that does not exist yields zero rather than an error.
    EXPECT_EQ(onDiskSizeForPath(folder / "missing"), 0u);
    // A link counts its own size; a dangling one counts nothing.
    fs::create_symlink(folder / "edge", testenv::scratch() / "link");
    EXPECT_EQ(onDiskSizeForPath(testenv::scratch() / "link"), b);
    fs::create_symlink(folder / "gone", testenv::scratch() / "dangling");
    EXPECT_EQ(onDiskSizeForPath(testenv::scratch() / "dangling"), 0u);
    // The size texts of those counts.
    if (b == 4096) {
        // These texts are checked only on 4096-byte volumes: 4096 bytes show as 4.10 KB, and the
        // folder's 16384 bytes as 16.38 KB.
        EXPECT_EQ(engine::getFormattedStringForSize(onDiskSizeForPath(folder / "one")), "4.10 KB");
        EXPECT_EQ(engine::getFormattedStringForSize(onDiskSizeForPath(folder)), "16.38 KB");
    }
    // A path too long for the volume query takes 4,096-byte blocks.
    EXPECT_EQ(blockSizeForPath(fs::path("/" + std::string(600, 'a'))), 4096u);
}

TEST(ExtensionIncludeTests, InfoPlistsDecideAndName) {
    const fs::path d = testenv::scratch() / "plugins";
    // Each case pairs an include test with the name reader of the same kind and runs both on one
    // plist body, since a bundle can be left out yet still have a name.
    struct Case {
        const char* what;
        bool (*test)(const fs::path&);
        std::optional<std::string> (*name)(const fs::path&);
        std::string body;
        bool included;
        std::optional<std::string> shownName;
    };
    const Case cases[] = {
        {"dictionary", dictionaryCanBeIncludedAtPath, dictionaryNameAtPath,
         key("CFBundleName", "Wörter") + key("DCSDictionaryPrimaryLanguage", "de"), true, "Wörter"},
        {"english dictionary", dictionaryCanBeIncludedAtPath, dictionaryNameAtPath,
         key("CFBundleName", "Words") + key("DCSDictionaryPrimaryLanguage", "en_GB"), false, "Words"},
        {"Apple dictionary", dictionaryCanBeIncludedAtPath, dictionaryNameAtPath,
         key("CFBundleName", "Apple") + key("DCSDictionaryPrimaryLanguage", "fr"), false, "Apple"},
        {"dictionary without language", dictionaryCanBeIncludedAtPath, dictionaryNameAtPath,
         key("CFBundleName", "X"), false, "X"},
        {"plug-in", internetPluginCanBeIncludedAtPath, internetPluginNameAtPath,
         key("WebPluginName", "Flashy") + key("CFBundleIdentifier", "org.flashy"), true, "Flashy"},
        {"plug-in without identifier", internetPluginCanBeIncludedAtPath, internetPluginNameAtPath,
         key("WebPluginName", "Bare"), true, "Bare"},
        {"Java plug-in", internetPluginCanBeIncludedAtPath, internetPluginNameAtPath,
         key("WebPluginName", "Java Applet"), false, "Java Applet"},
        {"system plug-in", internetPluginCanBeIncludedAtPath, internetPluginNameAtPath,
         key("WebPluginName", "QuickTime") + key("CFBundleIdentifier", "com.apple.qt"), false, "QuickTime"},
        {"plug-in without name", internetPluginCanBeIncludedAtPath, internetPluginNameAtPath,
         key("CFBundleIdentifier", "org.x"), false, std::nullopt},
        {"generator", quickLookPluginCanBeIncludedAtPath, quickLookPluginNameAtPath,
         key("CFBundleName", "Gen") + roles({"Viewer", "QLGenerator"}), true, "Gen"},
        {"no generator", quickLookPluginCanBeIncludedAtPath, quickLookPluginNameAtPath,
         key("CFBundleName", "Gen") + roles({"MDImporter"}), false, "Gen"},
        {"empty types", quickLookPluginCanBeIncludedAtPath, quickLookPluginNameAtPath,
         key("CFBundleName", "Gen") + roles({}), false, "Gen"},
        {"importer", spotlightPluginCanBeIncludedAtPath, spotlightPluginNameAtPath,
         key("CFBundleName", "Imp") + roles({"MDImporter"}), true, "Imp"},
        {"no importer", spotlightPluginCanBeIncludedAtPath, spotlightPluginNameAtPath,
         key("CFBundleName", "Imp") + roles({"QLGenerator"}), false, "Imp"},
    };
    // The counter gives every case its own bundle folder (0, 1, 2, ...), so no case's Info.plist
    // overwrites another's.
    int n = 0;
    for (const Case& c : cases) {
        // Excluded cases still expect a name: the en_GB dictionary is named "Words", and only the
        // plug-in with no WebPluginName gives no name.
        const fs::path path = bundleWith(d / std::to_string(n++), c.body);
        EXPECT_EQ(c.test(path), c.included) << c.what;
        EXPECT_EQ(c.name(path), c.shownName) << c.what;
    }
    // Without an Info.plist nothing is included or named.
    fs::create_directories(d / "bare");
    // An empty folder with no Contents/Info.plist is neither included nor named.
    EXPECT_FALSE(internetPluginCanBeIncludedAtPath(d / "bare"));
    EXPECT_EQ(quickLookPluginNameAtPath(d / "bare"), std::nullopt);
    // A plug-in reached through a link (relative or absolute) is judged by
    // what the link names.
    const fs::path real = bundleWith(d / "real.plugin", key("WebPluginName", "Linked"));
    // The relative target resolves against the link's own folder, so both links reach the same
    // real.plugin.
    fs::create_symlink("real.plugin", d / "relative.plugin");
    fs::create_symlink(real, d / "absolute.plugin");
    for (const char* link : {"relative.plugin", "absolute.plugin"}) {
        EXPECT_TRUE(internetPluginCanBeIncludedAtPath(d / link)) << link;
        EXPECT_EQ(internetPluginNameAtPath(d / link), "Linked") << link;
    }
}

// Shares the user Library path and a mapper for system paths into the test environment, plus
// helpers that read each item's description.
class ExtensionScanTest : public ::testing::Test {
protected:
    fs::path library = platform::userLibraryDirectory();
    static fs::path sys(const std::string& p) { return platform::systemPath(p); }
    static std::vector<std::string> names(const ExtList& list) {
        std::vector<std::string> out;
        for (const ExtListItem& e : list) out.push_back(e.description);
        return out;
    }
    // Returns nullptr when no kind has that description; the tests below look up only kinds they
    // expect to be listed.
    const ExtListItem* kind(const ExtList& list, const std::string& name) {
        for (const ExtListItem& e : list)
            if (e.description == name) return &e;
        return nullptr;
    }
};

// The three applications are created first, because the Contacts, Dictionaries and Safari kinds
// are scanned only when their application is present.
TEST_F(ExtensionScanTest, KindsNamesAndOrder) {
    for (const char* app : {"Contacts", "Dictionary", "Safari"})
        fs::create_directories(sys(std::string("/Applications/") + app + ".app"));
    testenv::writeFile(library / "Address Book Plug-Ins" / "Sync.bundle", "x");
    // The .DS_Store beside Sync.bundle must not appear among the Contacts plug-ins.
    testenv::writeFile(library / "Address Book Plug-Ins" / ".DS_Store", "x");
    bundleWith(sys("/Library/Dictionaries/Worter.dictionary"),
               key("CFBundleName", "Wörterbuch") + key("DCSDictionaryPrimaryLanguage", "de"));
    // With primary language "en" this dictionary is left out, so only the German one is listed.
    bundleWith(sys("/Library/Dictionaries/Oxford.dictionary"),
               key("CFBundleName", "Oxford") + key("DCSDictionaryPrimaryLanguage", "en"));
    bundleWith(library / "Internet Plug-Ins" / "b.plugin", key("WebPluginName", "User Plugin"));
    bundleWith(sys("/Library/Internet Plug-Ins/a.plugin"), key("WebPluginName", "System Plugin"));
    bundleWith(sys("/Library/QuickLook/Q.qlgenerator"), key("CFBundleName", "Q Gen") + roles({"QLGenerator"}));
    testenv::writeFile(library / "Safari" / "Extensions" / "Foo.safariextz", "x");
    // Only the .safariextz file is listed, and it is shown without its extension as "Foo"; the
    // .zip beside it is not.
    testenv::writeFile(library / "Safari" / "Extensions" / "Foo.zip", "x");
    testenv::writeFile(library / "Widgets" / "Clock.wdgt" / "Info.plist", "x");
    // A startup item is listed as "Daemon Startup Item" and offers no target-file delete option.
    testenv::writeFile(sys("/Library/StartupItems/Daemon/Daemon"), "x");
    // The login item's program lies inside Notes.app, and the listed path is the .app bundle, not
    // the executable.
    const fs::path program = toolstest::makeProgram(testenv::scratch() / "Apps" / "Notes.app" / "Contents" / "MacOS" / "Notes");
    toolstest::writeLoginItem("notes.desktop", "Notes", program);

    std::vector<std::string> statuses;
    std::atomic<bool> abort{false};
    const ExtensionScanResult result =
        scanExtensionList(abort, [&](const std::string& status) { statuses.push_back(status); });
    ASSERT_FALSE(result.aborted);
    EXPECT_EQ(names(result.kinds),
              (std::vector<std::string>{"Contacts Plugins", "Dictionaries", "Internet Plugins", "Quick Look Plugins",
                                        "Safari Extensions", "Widgets", "Login Items"}));
    // Spotlight is announced although no Spotlight kind is listed, because no Spotlight folder
    // exists; the status reads "QuickLook" while the kind is named "Quick Look Plugins".
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "Scanning Contacts Plugins...", "Scanning Dictionaries...", "Scanning Internet Plugins...",
                            "Scanning QuickLook Plugins...", "Scanning Spotlight Plugins...",
                            "Scanning Safari Extensions...", "Scanning Widgets...", "Scanning Login Items..."}));
    // The default sort values follow listed order from 1, so the seven kinds hold 1 to 7.
    for (std::size_t i = 0; i < result.kinds.size(); ++i)
        EXPECT_EQ(result.kinds[i].valueForDefaultSort, int(i) + 1);

    EXPECT_EQ(names(kind(result.kinds, "Contacts Plugins")->subList), std::vector<std::string>{"Sync.bundle"});
    EXPECT_EQ(kind(result.kinds, "Contacts Plugins")->path, sys("/Applications/Contacts.app").string());
    EXPECT_EQ(names(kind(result.kinds, "Dictionaries")->subList), std::vector<std::string>{"Wörterbuch"});
    const ExtListItem* internet = kind(result.kinds, "Internet Plugins");
    // User plug-ins come before system ones, and the second item's sort value is 2.
    EXPECT_EQ(names(internet->subList), (std::vector<std::string>{"User Plugin", "System Plugin"}));
    EXPECT_EQ(internet->subList[1].valueForDefaultSort, 2);
    // A kind's size is the sum of its items' sizes, and its size text is formatted from that sum.
    EXPECT_EQ(internet->sizeNum, internet->subList[0].sizeNum + internet->subList[1].sizeNum);
    EXPECT_EQ(internet->sizeString, engine::getFormattedStringForSize(internet->sizeNum));
    EXPECT_EQ(internet->iconName, "Internet Plugins.png");
    EXPECT_EQ(names(kind(result.kinds, "Quick Look Plugins")->subList), std::vector<std::string>{"Q Gen"});
    EXPECT_EQ(names(kind(result.kinds, "Safari Extensions")->subList), std::vector<std::string>{"Foo"});
    EXPECT_EQ(names(kind(result.kinds, "Widgets")->subList), std::vector<std::string>{"Clock"});
    const ExtListItem* login = kind(result.kinds, "Login Items");
    ASSERT_EQ(login->subList.size(), 2u);
    EXPECT_EQ(login->subList[0].description, "Daemon Startup Item");
    EXPECT_FALSE(login->subList[0].hasTargetFileDeleteOption);
    EXPECT_EQ(login->subList[1].description, "Notes");
    EXPECT_EQ(login->subList[1].path, (testenv::scratch() / "Apps" / "Notes.app").string());
    EXPECT_TRUE(login->subList[1].hasTargetFileDeleteOption);
    // The login item counts no size even though its bundle exists.
    EXPECT_EQ(login->subList[1].sizeNum, 0u);
}

// Without the three applications their folders are skipped, so the existing Sync.bundle and
// Foo.safariextz list no kind.
TEST_F(ExtensionScanTest, MissingApplicationsAndEmptyFolders) {
    // No Contacts, Dictionary or Safari: those kinds are neither listed nor announced.
    testenv::writeFile(library / "Address Book Plug-Ins" / "Sync.bundle", "x");
    testenv::writeFile(library / "Safari" / "Extensions" / "Foo.safariextz", "x");
    // A folder with only a ".DS_Store" lists no kind; one whose entries all fail still lists it.
    testenv::writeFile(library / "Widgets" / ".DS_Store", "x");
    // This importer has no MDImporter role, so it fails the include test; the Spotlight kind is
    // still listed, with an empty item list.
    bundleWith(sys("/Library/Spotlight/Old.mdimporter"), key("CFBundleName", "Old"));
    std::vector<std::string> statuses;
    std::atomic<bool> abort{false};
    const ExtensionScanResult result = scanExtensionList(abort, [&](const std::string& s) { statuses.push_back(s); });
    EXPECT_EQ(names(result.kinds), (std::vector<std::string>{"Spotlight Plugins", "Login Items"}));
    EXPECT_TRUE(result.kinds[0].subList.empty());
    // An empty kind shows a size of 0.00 KB, and Login Items shows the same here.
    EXPECT_EQ(result.kinds[0].sizeString, "0.00 KB");
    EXPECT_EQ(result.kinds[1].sizeString, "0.00 KB");
    // Sort values count only listed kinds, so Login Items gets 2 here, not its place among all
    // scanned kinds.
    EXPECT_EQ(result.kinds[1].valueForDefaultSort, 2);
    // Contacts and Dictionaries are not announced, so the first status is for Internet plug-ins.
    EXPECT_EQ(statuses.front(), "Scanning Internet Plugins...");
}

TEST_F(ExtensionScanTest, AbortKeepsTheKindsFinishedBefore) {
    bundleWith(sys("/Library/QuickLook/Q.qlgenerator"), key("CFBundleName", "Q") + roles({"QLGenerator"}));
    bundleWith(sys("/Library/Spotlight/S.mdimporter"), key("CFBundleName", "S") + roles({"MDImporter"}));
    std::atomic<bool> abort{false};
    // The callback raises the abort flag when Spotlight is announced, so the scan stops before
    // listing Spotlight, keeps the Quick Look kind it already finished, and reports aborted.
    const ExtensionScanResult result = scanExtensionList(abort, [&](const std::string& status) {
        if (status == "Scanning Spotlight Plugins...") abort = true;
    });
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(names(result.kinds), std::vector<std::string>{"Quick Look Plugins"});
    std::atomic<bool> early{true};
    // With the flag set before the scan starts, no kind is listed, and an empty callback is
    // accepted.
    EXPECT_TRUE(scanExtensionList(early, {}).kinds.empty());
}

}  // namespace
