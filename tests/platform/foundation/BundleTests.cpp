/*
 * Checks Bundle against an app folder built in scratch space. It reads Contents/Info.plist for
 * identifiers, versions and the executable, and falls back to the folder's name when the
 * executable key is unusable. A missing or unparsable plist leaves an invalid bundle. Other checks
 * walk up from an executable path to its holding .app, confine resource and nested-program lookups
 * to their folders, and share a single main bundle across threads.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Bundle.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using platform::Bundle;

namespace {

// Wraps key/value pairs in a plist XML dict. The body must already be well-formed dict entries.
std::string infoPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

// Suite.app with a nested Dravelin.app and a few resources, laid out as the
// build installs the product.
class BundleTest : public testing::Test {
protected:
    // The executable is named SuiteMain, not Suite, so a fallback to the bundle name is told apart
    // from reading the key.
    void SetUp() override {
        app = testenv::scratch() / "Suite.app";
        testenv::writeFile(app / "Contents/Info.plist",
                           infoPlist("<key>CFBundleIdentifier</key><string>com.example.suite</string>\n"
                                     "<key>CFBundleShortVersionString</key><string>7.2.1</string>\n"
                                     "<key>CFBundleExecutable</key><string>SuiteMain</string>\n"
                                     "<key>HTVersion</key><integer>42</integer>\n"));
        testenv::writeFile(app / "Contents/MacOS/SuiteMain", "#!/bin/sh\n");
        testenv::writeFile(app / "Contents/Resources/icon.png", "png");
        testenv::writeFile(app / "Contents/Resources/README", "text");
        // The nested app sets only an identifier, so its executable comes from its folder name.
        // The file written next is what NestedPrograms expects there.
        testenv::writeFile(app / "Contents/MacOS/Dravelin.app/Contents/Info.plist",
                           infoPlist("<key>CFBundleIdentifier</key><string>com.example.dravelin</string>\n"));
        testenv::writeFile(app / "Contents/MacOS/Dravelin.app/Contents/MacOS/Dravelin", "");
    }
    fs::path app;
};

}  // namespace

TEST_F(BundleTest, ReadsInfoPlist) {
    Bundle bundle(app);
    ASSERT_TRUE(bundle.isValid());
    EXPECT_EQ(bundle.bundlePath(), app);
    EXPECT_EQ(bundle.contentsPath(), app / "Contents");
    EXPECT_EQ(bundle.resourcesPath(), app / "Contents/Resources");
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.suite");
    EXPECT_EQ(bundle.shortVersion(), "7.2.1");
    EXPECT_EQ(bundle.executablePath(), app / "Contents/MacOS/SuiteMain");
    EXPECT_EQ(bundle.infoDictionary().find("HTVersion")->toInt(), 42);
    // A non-string value answers empty, the same as an absent key.
    EXPECT_EQ(bundle.infoString("HTVersion"), "");  // not a string
    EXPECT_EQ(bundle.infoString("Missing"), "");
}

TEST_F(BundleTest, ExecutableFallsBackToTheBundleName) {
    struct Case {
        const char* body;
    };
    // None of these gives a usable name: absent, empty, a path that climbs out, or a non-string.
    // Each falls back to Contents/MacOS/Suite, and the bundle stays valid.
    const Case cases[] = {
        {""},
        {"<key>CFBundleExecutable</key><string></string>\n"},
        {"<key>CFBundleExecutable</key><string>../../../bin/sh</string>\n"},
        {"<key>CFBundleExecutable</key><integer>3</integer>\n"},
    };
    for (const auto& c : cases) {
        testenv::writeFile(app / "Contents/Info.plist", infoPlist(c.body));
        Bundle bundle(app);
        EXPECT_TRUE(bundle.isValid()) << c.body;
        EXPECT_EQ(bundle.executablePath(), app / "Contents/MacOS/Suite") << c.body;
    }
}

TEST_F(BundleTest, MissingOrBadInfoPlistLeavesAnInvalidBundle) {
    // "missing" and "empty" both hold empty contents. The name alone decides whether the file is
    // written at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing", ""},
        {"empty", ""},
        {"truncated", [] {
             std::string whole = infoPlist("<key>CFBundleIdentifier</key><string>com.example.suite</string>\n");
             // Dropping the last 30 characters cuts through the closing tags, so the document no
             // longer parses.
             return whole.substr(0, whole.size() - 30);
         }()},
        {"garbage", std::string("\x01\x02not a plist at all\xff")},
        {"bplist header only", "bplist00"},
        {"array root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"},
    };
    for (const auto& [name, contents] : cases) {
        fs::remove(app / "Contents/Info.plist");
        if (name != "missing") testenv::writeFile(app / "Contents/Info.plist", contents);
        Bundle bundle(app);
        EXPECT_FALSE(bundle.isValid()) << name;
        // Even when invalid, the bundle keeps a null dictionary and an empty identifier, and still
        // derives its executable path from the folder name.
        EXPECT_TRUE(bundle.infoDictionary().isNull()) << name;
        EXPECT_EQ(bundle.bundleIdentifier(), "") << name;
        EXPECT_EQ(bundle.executablePath(), app / "Contents/MacOS/Suite") << name;
    }
    EXPECT_FALSE(Bundle(testenv::scratch() / "Nowhere.app").isValid());
}

TEST_F(BundleTest, ForExecutableFindsTheHoldingBundle) {
    struct Case {
        fs::path executable;
        std::optional<fs::path> bundle;
    };
    // Traced: "../MacOS" folds back into the same app. The innermost .app wins for the nested
    // executable. A file outside MacOS, the MacOS folder itself (with or without a slash), a
    // parent not ending in .app, and a folder named only ".app" all find nothing.
    const Case cases[] = {
        {app / "Contents/MacOS/SuiteMain", app},
        {app / "Contents/MacOS/Dravelin.app/Contents/MacOS/Dravelin", app / "Contents/MacOS/Dravelin.app"},
        {app / "Contents/MacOS/../MacOS/SuiteMain", app},
        {app / "Contents/Resources/icon.png", std::nullopt},
        {app / "Contents/MacOS", std::nullopt},
        {app / "Contents/MacOS/", std::nullopt},
        {testenv::scratch() / "Suite/Contents/MacOS/SuiteMain", std::nullopt},  // not a .app
        {testenv::scratch() / ".app/Contents/MacOS/x", std::nullopt},
        {"/usr/bin/ls", std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = Bundle::forExecutable(c.executable);
        // ASSERT stops the loop before a missing result would be dereferenced.
        ASSERT_EQ(found.has_value(), c.bundle.has_value()) << c.executable;
        if (found) {
            EXPECT_EQ(found->bundlePath(), *c.bundle) << c.executable;
        }
    }
    EXPECT_EQ(Bundle::forExecutable(app / "Contents/MacOS/SuiteMain")->bundleIdentifier(), "com.example.suite");

    // A relative executable path is taken from the working folder.
    const fs::path cwd = fs::current_path();
    // The working folder is restored straight after the call, before any assertion can leave the
    // test early with it changed.
    fs::current_path(testenv::scratch());
    auto relative = Bundle::forExecutable("Suite.app/Contents/MacOS/SuiteMain");
    fs::current_path(cwd);
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->bundlePath(), app);
    EXPECT_TRUE(relative->isValid());
}

TEST_F(BundleTest, ResourcesOnlyWhenPresentAndInsideResources) {
    Bundle bundle(app);
    // The name and extension are joined with a dot. A name alone may already carry its extension,
    // or have none.
    EXPECT_EQ(bundle.resource("icon", "png"), app / "Contents/Resources/icon.png");
    EXPECT_EQ(bundle.resource("icon.png"), app / "Contents/Resources/icon.png");
    EXPECT_EQ(bundle.resource("README"), app / "Contents/Resources/README");
    EXPECT_EQ(bundle.resource("missing", "png"), std::nullopt);
    EXPECT_EQ(bundle.resource("icon", "jpg"), std::nullopt);
    // Contents/Info.plist exists, but is not a resource.
    for (const auto& [name, ext] : std::vector<std::pair<std::string, std::string>>{
             {"../Info", "plist"}, {"..", ""}, {"../Info.plist", ""}, {"Info", "/../../Info.plist"},
             {"/etc/passwd", ""}, {"", ""}, {"icon", "../png"}}) {
        // Each pair aims at Contents/Info.plist, an absolute path, an empty name or a climbing
        // extension, and every one is refused even where the target exists.
        EXPECT_EQ(bundle.resource(name, ext), std::nullopt) << name << " " << ext;
    }
}

TEST_F(BundleTest, NestedPrograms) {
    Bundle bundle(app);
    // Looks for <name>.app directly under Contents/MacOS.
    auto dravelin = bundle.nestedProgram("Dravelin");
    ASSERT_TRUE(dravelin.has_value());
    EXPECT_EQ(dravelin->bundlePath(), app / "Contents/MacOS/Dravelin.app");
    EXPECT_EQ(dravelin->bundleIdentifier(), "com.example.dravelin");
    EXPECT_EQ(dravelin->executablePath(), app / "Contents/MacOS/Dravelin.app/Contents/MacOS/Dravelin");
    EXPECT_FALSE(bundle.nestedProgram("Morventa").has_value());
    EXPECT_FALSE(bundle.nestedProgram("SuiteMain").has_value());  // a file, not SuiteMain.app
    EXPECT_FALSE(bundle.nestedProgram("").has_value());
    // Names carrying path parts are refused, even the last one, which would resolve to an existing
    // folder.
    EXPECT_FALSE(bundle.nestedProgram("../MacOS/Dravelin").has_value());
    EXPECT_FALSE(bundle.nestedProgram("Dravelin.app/Contents/MacOS/..").has_value());
}

TEST(MainBundle, IsTheTestProgramsFolderAndMadeOnce) {
    // readlink writes no terminator, hence the room left for one and the explicit '\0' below.
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    // Eight threads call mainBundle at once. A single distinct address afterwards means only one
    // instance was made.
    std::vector<const Bundle*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &Bundle::mainBundle(); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<const Bundle*>(seen.begin(), seen.end()).size(), 1u);
    // The test program is not inside a bundle.
    EXPECT_EQ(Bundle::mainBundle().bundlePath(), fs::path(exe).parent_path());
    EXPECT_FALSE(Bundle::mainBundle().isValid());
}
