// The scan and clean drivers reach the application-junk and binary-cutter
// work: a scan counts an application's caches and universal binary into
// their roots, and the clean that follows removes and cuts them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>

#include <cerrno>
#include <any>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Child.h"
#include "../engine/FatFixtures.h"
#include "AppDelegate.h"
#include "Authentication.h"
#include "Clock.h"
#include "FakeProcesses.h"
#include "FatBinary.h"
#include "NotificationCenter.h"
#include "MainWindow.h"
#include "Paths.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "TestEnvironment.h"
#include "Clean.h"
#include "ScanTree.h"
#include "SizeText.h"
#include "Workspace.h"
#include "TreeProbe.h"

namespace {

namespace fs = std::filesystem;
using platform::PlistValue;
namespace key = engine::scanitem;

std::uint64_t number(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value ? std::uint64_t(value->toInt()) : 0;
}

// An application of /Applications named `name`, of the bundle identifier
// `identifier`; with `executable`, a script of that name is its executable,
// which a process of the table's may be running.
fs::path makeApp(const std::string& name, const std::string& identifier, bool executable = false) {
    const fs::path app = platform::systemPath("/Applications/" + name + ".app");
    fs::create_directories(app / "Contents" / "MacOS");
    platform::PlistDict info{{"CFBundleIdentifier", PlistValue(identifier)}};
    if (executable) {
        info["CFBundleExecutable"] = PlistValue(name);
        testenv::writeFile(app / "Contents" / "MacOS" / name, "#!/bin/sh\n");
    }
    EXPECT_TRUE(platform::plistToFile(PlistValue(info), app / "Contents" / "Info.plist", platform::PlistFormat::Xml));
    return app;
}

// The controller's first scan, waited for; false when it did not end.
bool scanWaited(ostrelle::AppDelegate& controller) {
    controller.awakeFromNib();
    controller.setSchedule(std::make_unique<ostrelle::Schedule>());
    controller.scanPart().scan(&controller);
    return testenv::pumpUntil([&] { return !controller.runWorker().running(); }, 60);
}

// A clean of what is marked, from the main button, waited for; false when it
// did not end.
bool cleanWaited(ostrelle::AppDelegate& controller) {
    controller.cleanPart().clean(testenv::child<controls::HoverButton>(controller.window(), "buttonHoverMain"));
    return testenv::pumpUntil(
        [&] { return !controller.runWorker().running() && !controller.cleanPart().isRunning(); }, 60);
}

TEST(AppJunkWiring, ScanCountsAndCleanRemovesAndCuts) {
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    platform::Clock::setTimeScale(2e-3);

    const fs::path app = makeApp("Tool", "com.example.tool");
    const fatfixture::Built fat =
        fatfixture::writeFat(app / "Contents" / "MacOS" / "Tool", {fatfixture::i386(5000), fatfixture::x86_64(7000)});
    const fs::path cache = testenv::home() / "Library" / "Caches" / "com.example.tool";
    testenv::writeFile(cache / "blob", std::string(10, 'c'));

    ostrelle::AppDelegate controller;
    ASSERT_TRUE(scanWaited(controller));

    auto& tree = ostrelle::TreeProbe::nodes(controller.scanPart().tree());
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 1u);
    EXPECT_EQ(number(tree[engine::kApplicationJunkRoot], key::kSizeNum), 10u);
    EXPECT_EQ(number(tree[engine::kBinaryCutterRoot], key::kCount), 1u);
    EXPECT_EQ(number(tree[engine::kBinaryCutterRoot], key::kSizeNum), fat.bytes.size() - 7000);
    EXPECT_EQ(platform::Authentication().GetValueForTag("BinaryCutterCount"), "1");

    for (const int root : {engine::kApplicationJunkRoot, engine::kBinaryCutterRoot})
        (*tree[std::size_t(root)].dict())[key::kMark] = PlistValue(1);
    ASSERT_TRUE(cleanWaited(controller));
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
        makeApp(name, identifier);
        caches.push_back(testenv::home() / "Library" / "Caches" / identifier);
        testenv::writeFile(caches.back() / "blob", std::string(10, 'c'));
    }

    ostrelle::AppDelegate controller;
    ASSERT_TRUE(scanWaited(controller));
    auto& tree = ostrelle::TreeProbe::nodes(controller.scanPart().tree());
    ASSERT_EQ(tree.size(), 5u);
    ASSERT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 3u);

    controller.scanPart().stop();
    (*tree[engine::kApplicationJunkRoot].dict())[key::kMark] = PlistValue(1);
    ASSERT_TRUE(cleanWaited(controller));
    for (const fs::path& cache : caches) EXPECT_FALSE(fs::exists(cache)) << cache;
    platform::Workspace::setProcRoot("/proc");
}

// ~/Library turned to another Library between the scan and the clean: the
// categories that work in the Library clean neither the Library the scan
// looked at nor the other one; what the scan found is counted as left, with
// why.
TEST(AppJunkWiring, ALibraryTurnedElsewhereAfterTheScanIsNotCleaned) {
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    platform::Clock::setTimeScale(2e-3);

    fs::create_directories(testenv::scratch() / "disk" / "Library");
    fs::create_directories(testenv::scratch() / "other" / "Library");
    const fs::path scanned = fs::canonical(testenv::scratch() / "disk" / "Library");
    const fs::path other = fs::canonical(testenv::scratch() / "other" / "Library");
    fs::create_directories(testenv::home());
    fs::remove_all(testenv::home() / "Library");
    fs::create_directory_symlink(scanned, testenv::home() / "Library");
    const fs::path app = makeApp("Tool", "com.example.tool");
    const std::vector<fs::path> entries{fs::path("Caches") / "com.example.tool" / "blob", fs::path("Logs") / "a.log"};
    for (const fs::path& library : {scanned, other})
        for (const fs::path& entry : entries) testenv::writeFile(library / entry, std::string(10, 'c'));

    ostrelle::AppDelegate controller;
    ASSERT_TRUE(scanWaited(controller));
    auto& tree = ostrelle::TreeProbe::nodes(controller.scanPart().tree());
    ASSERT_EQ(tree.size(), 5u);
    ASSERT_EQ(number(tree[engine::kJunkFilesRoot], key::kCount), 1u);
    ASSERT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 1u);
    for (const int root : {engine::kJunkFilesRoot, engine::kApplicationJunkRoot})
        (*tree[std::size_t(root)].dict())[key::kMark] = PlistValue(1);
    (*tree[engine::kInternetIssuesRoot].dict())[key::kMark] = PlistValue(0);

    fs::remove(testenv::home() / "Library");
    fs::create_directory_symlink(other, testenv::home() / "Library");
    std::vector<std::pair<int, std::string>> notes;
    QObject::connect(&controller.cleanPart(), &ostrelle::Clean::leftInPlaceNoted,
                     [&notes](int row, const QString& text) { notes.emplace_back(row, text.toStdString()); });
    ASSERT_TRUE(cleanWaited(controller));

    for (const fs::path& library : {scanned, other})
        for (const fs::path& entry : entries) EXPECT_TRUE(fs::exists(library / entry)) << library / entry;
    EXPECT_EQ(controller.cleanPart().fixedCount(), 0u);
    EXPECT_EQ(number(tree[engine::kJunkFilesRoot], key::kCount), 1u);
    EXPECT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 1u);
    std::vector<int> rows;
    for (const auto& [row, text] : notes) {
        rows.push_back(row);
        EXPECT_NE(text.find("~/Library is not the folder the scan looked at"), std::string::npos) << text;
        EXPECT_NE(text.find(other.string()), std::string::npos) << text;
    }
    EXPECT_EQ(rows, (std::vector<int>{engine::kJunkFilesRoot, engine::kApplicationJunkRoot}));
    platform::Workspace::setProcRoot("/proc");
}

// An application that starts as the clean comes to it keeps its caches: the
// list of each entry left names every file and folder of them with why, as
// Junk Files and Trash Files name theirs, and says "and N more" only past
// the entries it lists, with N true.
TEST(AppJunkWiring, TheEntriesListNamesEachEntryAnApplicationsCachesLeft) {
    struct Case {
        int files;
        int listed;
        const char* more;
    };
    testenv::FakeProcesses processes;
    platform::Clock::setTimeScale(2e-3);
    for (const Case c : {Case{4, 5, nullptr}, Case{520, 500, "and 21 more"}}) {
        SCOPED_TRACE(c.files);
        processes.clear();
        // Alpha, whose caches stay, and Beta after it in /Applications.
        const fs::path alpha = makeApp("Alpha", "com.example.Alpha", true);
        makeApp("Beta", "com.example.Beta", true);
        const fs::path cache = testenv::home() / "Library" / "Caches" / "com.example.Alpha";
        std::set<std::string> expected{(cache / "sub").string()};
        for (int n = 0; n < c.files; ++n) {
            const fs::path file = cache / "sub" / ("f" + std::to_string(1000 + n) + ".cache");
            testenv::writeFile(file, "c");
            expected.insert(file.string());
        }

        ostrelle::AppDelegate controller;
        ASSERT_TRUE(scanWaited(controller));
        auto& tree = ostrelle::TreeProbe::nodes(controller.scanPart().tree());
        ASSERT_EQ(tree.size(), 5u);
        ASSERT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), std::uint64_t(c.files + 1));
        for (int root = 0; root < int(tree.size()); ++root)
            (*tree[std::size_t(root)].dict())[key::kMark] = PlistValue(root == engine::kApplicationJunkRoot ? 1 : 0);

        // Alpha starts once the clean has listed it: its caches are passed by.
        bool started = false;
        const auto token = platform::NotificationCenter::defaultCenter().addObserver(
            engine::appjunk::kProgressNotification, nullptr, [&](const platform::Notification& note) {
                const auto status = note.userInfo.find(engine::appjunk::kProgressStatus);
                if (started || !controller.cleanPart().isRunning() || status == note.userInfo.end()) return;
                if (std::any_cast<std::string>(status->second).ends_with("Beta.app")) {
                    started = true;
                    processes.fakeProcess("4242", "Alpha", alpha / "Contents" / "MacOS" / "Alpha");
                }
            });
        controller.cleanPart().clean(testenv::child<controls::HoverButton>(controller.window(), "buttonHoverMain"));
        const bool ended = testenv::pumpUntil(
            [&] { return !controller.runWorker().running() && !controller.cleanPart().isRunning(); }, 60);
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        ASSERT_TRUE(ended);
        ASSERT_TRUE(started);

        EXPECT_TRUE(fs::exists(cache / "sub" / "f1000.cache"));
        const QString left = QString::number(c.files + 1);
        EXPECT_EQ(testenv::child<QLabel>(controller.window(), "textFieldAppJunk")->text(), left);
        const QTreeWidget* list = testenv::child<QTreeWidget>(controller.window(), "outlineLeftInPlace");
        ASSERT_EQ(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* junk = list->topLevelItem(0);
        EXPECT_EQ(junk->text(0), QStringLiteral("Application Junk (%1)").arg(left));
        ASSERT_EQ(junk->childCount(), c.listed + (c.more ? 1 : 0));
        std::set<std::string> named;
        for (int n = 0; n < c.listed; ++n) {
            named.insert(junk->child(n)->text(0).toStdString());
            EXPECT_EQ(junk->child(n)->text(1), "its application was running") << n;
        }
        EXPECT_EQ(named.size(), std::size_t(c.listed)) << "each entry once";
        for (const std::string& entry : named) EXPECT_TRUE(expected.count(entry)) << entry;
        if (c.more) {
            EXPECT_EQ(junk->child(c.listed)->text(0), c.more);
        }
        fs::remove_all(platform::systemPath("/Applications"));
        fs::remove_all(cache);
    }
}

// An application the scan counted that runs by the time the clean begins is
// left out of the clean's list: its caches stay, and they count as left with
// why, never as fixed; the other application's are cleaned.
TEST(AppJunkWiring, AnApplicationThatRunsByTheCleanIsCountedAsLeftNotFixed) {
    testenv::FakeProcesses processes;
    platform::Clock::setTimeScale(2e-3);
    const fs::path alpha = makeApp("Alpha", "com.example.Alpha", true);
    makeApp("Beta", "com.example.Beta", true);
    for (const auto& [identifier, files] : {std::pair{"com.example.Alpha", 3}, std::pair{"com.example.Beta", 2}})
        for (int n = 0; n < files; ++n)
            testenv::writeFile(testenv::home() / "Library" / "Caches" / identifier / ("f" + std::to_string(n) + ".cache"),
                               "cc");

    ostrelle::AppDelegate controller;
    ASSERT_TRUE(scanWaited(controller));
    auto& tree = ostrelle::TreeProbe::nodes(controller.scanPart().tree());
    ASSERT_EQ(tree.size(), 5u);
    ASSERT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 5u);
    for (int root = 0; root < int(tree.size()); ++root)
        (*tree[std::size_t(root)].dict())[key::kMark] = PlistValue(root == engine::kApplicationJunkRoot ? 1 : 0);

    processes.fakeProcess("4242", "Alpha", alpha / "Contents" / "MacOS" / "Alpha");
    ASSERT_TRUE(cleanWaited(controller));

    EXPECT_TRUE(fs::exists(testenv::home() / "Library" / "Caches" / "com.example.Alpha" / "f0.cache"));
    EXPECT_FALSE(fs::exists(testenv::home() / "Library" / "Caches" / "com.example.Beta"));
    EXPECT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 3u);
    EXPECT_EQ(controller.cleanPart().fixedCount(), 2u);
    EXPECT_EQ(testenv::child<QLabel>(controller.window(), "textFieldAppJunk")->text(), "3");
    const QTreeWidget* list = testenv::child<QTreeWidget>(controller.window(), "outlineLeftInPlace");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* junk = list->topLevelItem(0);
    EXPECT_EQ(junk->text(0), QStringLiteral("Application Junk (3)"));
    ASSERT_EQ(junk->childCount(), 3);
    for (int n = 0; n < junk->childCount(); ++n) EXPECT_EQ(junk->child(n)->text(1), "its application was running") << n;
    fs::remove_all(platform::systemPath("/Applications"));
}

// A home on a volume that refuses a step of the binary cutter's cut (a FUSE
// FAT volume has no chmod; a copy that may not take its binary's name): the
// binary stays whole, and the page says so. Its row keeps the application
// still to cut, the fixed figures hold only what left the disk (here the
// application's caches), the note and the entries name the application with
// why, and the log tells it. The recent-document list the preferences program
// could not rewrite (not in this test's bundle) is named the same way, each
// recent document it still holds by its name.
TEST(AppJunkWiring, WhatTheCleanCouldNotCutOrClearStaysOnThePageWithWhy) {
    struct Case {
        const char* name;
        engine::FatBinary::CutCalls calls;
        const char* why;
    };
    engine::FatBinary::CutCalls noRename;
    noRename.renameat = [](int, const char*, int, const char*) {
        errno = EXDEV;
        return -1;
    };
    const Case cases[] = {
        {"a volume that refuses chmod", fatfixture::noChmod(),
         "its copy could not be given its permissions (function not implemented)"},
        {"a copy that may not be renamed", noRename, "its copy could not take its place (invalid cross-device link)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        platform::Clock::setTimeScale(2e-3);
        platform::Authentication().SetValueForTag("BinaryCutterCount", "0");
        platform::Authentication().SetValueForTag("BCDate", "");

        const fs::path app = makeApp("Tool", "com.example.tool");
        const fs::path binary = app / "Contents" / "MacOS" / "Tool";
        const fatfixture::Built fat = fatfixture::writeFat(binary, {fatfixture::i386(5000), fatfixture::x86_64(7000)});
        const fs::path cache = testenv::home() / "Library" / "Caches" / "com.example.tool";
        testenv::writeFile(cache / "blob", std::string(10, 'c'));
        const fs::path list = testenv::home() / "Library" / "Preferences" / "com.example.tool.LSSharedFileList.plist";
        fs::create_directories(list.parent_path());
        platform::PlistArray items{PlistValue(platform::PlistDict{{"Name", PlistValue("Report")}}),
                                   PlistValue(platform::PlistDict{{"Name", PlistValue("Letter")}})};
        ASSERT_TRUE(platform::plistToFile(
            PlistValue(platform::PlistDict{
                {"RecentDocuments", PlistValue(platform::PlistDict{{"Controller", PlistValue("CustomListItems")},
                                                                   {"CustomListItems", PlistValue(items)}})}}),
            list, platform::PlistFormat::Binary));

        ostrelle::AppDelegate controller;
        ASSERT_TRUE(scanWaited(controller));
        auto& tree = ostrelle::TreeProbe::nodes(controller.scanPart().tree());
        ASSERT_EQ(tree.size(), 5u);
        ASSERT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 1u + 2u);
        ASSERT_EQ(number(tree[engine::kBinaryCutterRoot], key::kCount), 1u);
        for (int root = 0; root < int(tree.size()); ++root)
            (*tree[std::size_t(root)].dict())[key::kMark] =
                PlistValue(root == engine::kApplicationJunkRoot || root == engine::kBinaryCutterRoot ? 1 : 0);

        std::vector<std::pair<int, std::pair<std::string, std::string>>> entries;
        QObject::connect(&controller.cleanPart(), &ostrelle::Clean::leftEntriesNoted,
                         [&entries](int row, const QList<QPair<QString, QString>>& left) {
                             for (const auto& [path, why] : left)
                                 entries.push_back({row, {path.toStdString(), why.toStdString()}});
                         });
        testing::internal::CaptureStderr();
        {
            const fatfixture::RefusedCalls refused(c.calls);
            controller.cleanPart().clean(testenv::child<controls::HoverButton>(controller.window(), "buttonHoverMain"));
            const bool ended = testenv::pumpUntil(
                [&] { return !controller.runWorker().running() && !controller.cleanPart().isRunning(); }, 30);
            EXPECT_TRUE(ended);
        }
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(testenv::readFile(binary), fat.bytes) << "the binary stays whole";
        EXPECT_FALSE(fs::exists(cache));
        const auto label = [&](const char* name) {
            return testenv::child<QLabel>(controller.window(), name)->text().toStdString();
        };
        EXPECT_EQ(label("textFieldBinaryCutter"), "1");
        EXPECT_EQ(label("textFieldAppJunk"), "2");
        EXPECT_EQ(number(tree[engine::kBinaryCutterRoot], key::kCount), 1u);
        EXPECT_EQ(number(tree[engine::kBinaryCutterRoot], key::kSizeNum), fat.bytes.size() - 7000);
        EXPECT_EQ(controller.cleanPart().fixedCount(), 1u);
        EXPECT_EQ(controller.cleanPart().fixedSize(), 10u);
        EXPECT_EQ(label("textFieldActivatedCleanedErrorsFixed"), "1");
        EXPECT_EQ(label("textFieldActivatedCleanedSizeFixed"), engine::getFormattedStringForSize(10));
        const std::string note = label("textFieldLeftInPlace");
        EXPECT_NE(note.find(std::string("Binary Cutter: ") + c.why), std::string::npos) << note;
        EXPECT_NE(note.find("Application Junk: the preferences program could not be run"), std::string::npos) << note;
        // Each recent document the list still holds, by its name there.
        const std::vector<std::pair<int, std::pair<std::string, std::string>>> named{
            {engine::kApplicationJunkRoot,
             {list.string() + ": recent document \u201cReport\u201d", "the preferences program could not be run"}},
            {engine::kApplicationJunkRoot,
             {list.string() + ": recent document \u201cLetter\u201d", "the preferences program could not be run"}},
            {engine::kBinaryCutterRoot, {app.string(), c.why}}};
        EXPECT_EQ(entries, named);
        EXPECT_NE(log.find(std::string("Binary Cutter: 1 not cleaned, left in place: ") + c.why), std::string::npos)
            << log;
        EXPECT_NE(log.find("Binary Cutter: " + binary.string() + " was not cut: " + c.why), std::string::npos) << log;
        EXPECT_NE(log.find("Application Junk: 2 not cleaned, left in place: the preferences program could not be run"),
                  std::string::npos)
            << log;
        platform::Workspace::setProcRoot("/proc");
        fs::remove_all(platform::systemPath("/Applications"));
        fs::remove_all(testenv::home() / "Library" / "Preferences");
    }
}

}  // namespace
