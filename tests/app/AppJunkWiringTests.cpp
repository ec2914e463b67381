// The scan and clean drivers reach the application-junk and binary-cutter
// work: a scan counts an application's caches and universal binary into
// their roots, and the clean that follows removes and cuts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Child.h"
#include "../engine/FatFixtures.h"
#include "AppDelegate.h"
#include "Authentication.h"
#include "Clock.h"
#include "FatBinary.h"
#include "MainWindow.h"
#include "Paths.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "TestEnvironment.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using platform::PlistValue;
namespace key = engine::scanitem;

std::uint64_t number(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value ? std::uint64_t(value->toInt()) : 0;
}

TEST(AppJunkWiring, ScanCountsAndCleanRemovesAndCuts) {
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    platform::Clock::setTimeScale(2e-3);

    const fs::path app = platform::systemPath("/Applications/Tool.app");
    fs::create_directories(app / "Contents");
    ASSERT_TRUE(platform::plistToFile(PlistValue(platform::PlistDict{{"CFBundleIdentifier", PlistValue("com.example.tool")}}),
                                      app / "Contents" / "Info.plist", platform::PlistFormat::Xml));
    const fatfixture::Built fat =
        fatfixture::writeFat(app / "Contents" / "MacOS" / "Tool", {fatfixture::i386(5000), fatfixture::x86_64(7000)});
    const fs::path cache = testenv::home() / "Library" / "Caches" / "com.example.tool";
    testenv::writeFile(cache / "blob", std::string(10, 'c'));

    ostrelle::AppDelegate controller;
    controller.awakeFromNib();
    controller.schedule = std::make_unique<ostrelle::Schedule>();
    controller.scanPart().scan(&controller);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !controller.runWorker().running(); }, 30));

    auto& tree = controller.arrayScanResults;
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 1u);
    EXPECT_EQ(number(tree[engine::kApplicationJunkRoot], key::kSizeNum), 10u);
    EXPECT_EQ(number(tree[engine::kBinaryCutterRoot], key::kCount), 1u);
    EXPECT_EQ(number(tree[engine::kBinaryCutterRoot], key::kSizeNum), fat.bytes.size() - 7000);
    EXPECT_EQ(platform::Authentication().GetValueForTag("BinaryCutterCount"), "1");

    for (const int root : {engine::kApplicationJunkRoot, engine::kBinaryCutterRoot})
        (*tree[std::size_t(root)].dict())[key::kMark] = PlistValue(1);
    controller.cleanPart().clean(testenv::child<controls::HoverButton>(controller.window(), "buttonHoverMain"));
    ASSERT_TRUE(testenv::pumpUntil(
        [&] { return !controller.runWorker().running() && !controller.cleanPart().isRunning(); }, 30));
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(testenv::readFile(app / "Contents" / "MacOS" / "Tool"), fat.slice(1));
    EXPECT_EQ(platform::Authentication().GetValueForTag("BinaryCutterCount"), "0");
    EXPECT_TRUE(platform::Authentication().GetValueForTag("BCDate").has_value());
    platform::Workspace::setProcRoot("/proc");
}

// The clean's application-junk step stops on the clean's Stop only: a scan
// the user stopped leaves its own flag set, and the clean of what it found
// still removes every application's caches.
TEST(AppJunkWiring, AStoppedScansFlagDoesNotCutTheCleanShort) {
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    platform::Clock::setTimeScale(2e-3);

    std::vector<fs::path> caches;
    for (const std::string name : {"Alpha", "Beta", "Gamma"}) {
        const std::string identifier = "com.example." + name;
        const fs::path app = platform::systemPath("/Applications/" + name + ".app");
        fs::create_directories(app / "Contents");
        ASSERT_TRUE(platform::plistToFile(
            PlistValue(platform::PlistDict{{"CFBundleIdentifier", PlistValue(identifier)}}),
            app / "Contents" / "Info.plist", platform::PlistFormat::Xml));
        caches.push_back(testenv::home() / "Library" / "Caches" / identifier);
        testenv::writeFile(caches.back() / "blob", std::string(10, 'c'));
    }

    ostrelle::AppDelegate controller;
    controller.awakeFromNib();
    controller.schedule = std::make_unique<ostrelle::Schedule>();
    controller.scanPart().scan(&controller);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !controller.runWorker().running(); }, 30));
    auto& tree = controller.arrayScanResults;
    ASSERT_EQ(tree.size(), 5u);
    ASSERT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 3u);

    controller.scanPart().stop();
    (*tree[engine::kApplicationJunkRoot].dict())[key::kMark] = PlistValue(1);
    controller.cleanPart().clean(testenv::child<controls::HoverButton>(controller.window(), "buttonHoverMain"));
    ASSERT_TRUE(testenv::pumpUntil(
        [&] { return !controller.runWorker().running() && !controller.cleanPart().isRunning(); }, 30));
    for (const fs::path& cache : caches) EXPECT_FALSE(fs::exists(cache)) << cache;
    platform::Workspace::setProcRoot("/proc");
}

}  // namespace
