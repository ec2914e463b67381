// The scripted whole-program runs, on the part alone: scan, clean, scan and
// quit, each run's tree written to the report once the run's work is over.
#include <gtest/gtest.h>

#include "Automation.h"
#include "RunWorker.h"
#include "ScanItem.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::Automation;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = engine::scanitem;

PlistValue node(const char* description, int mark, int count, std::int64_t bytes, PlistArray children = {}) {
    PlistDict d{{key::kDescriptionDictionary, PlistDict{{key::kDescription, description}}},
                {key::kMark, mark},
                {key::kCount, count},
                {key::kSizeNum, bytes}};
    if (!children.empty()) d[key::kChildrenArray] = std::move(children);
    return d;
}

TEST(Automation, ScanCleanScanThenQuitEachReportedOnceItsWorkIsOver) {
    PlistArray tree{node("Internet Issues", 1, 3, 300, {node("Safari Issues", 1, 3, 300, {node("Cookies", 0, 3, 300)})}),
                    node("Trash Files", 0, 0, 0)};
    // A worker played by the test: under way from start() to finish().
    ostrelle::RunWorker worker;
    std::vector<std::string> calls;
    Automation::Needs needs;
    needs.scanResults = &tree;
    needs.worker = &worker;
    needs.terminate = [&] { calls.push_back("terminate"); };
    Automation automation(needs);
    // Each run is asked for in the automation's name.
    QObject::connect(&automation, &Automation::cleanAsked, [&](const void* sender) {
        calls.push_back(sender == &automation ? "clean" : "clean from elsewhere");
    });
    QObject::connect(&automation, &Automation::scanAsked, [&](const void* sender) {
        calls.push_back(sender == &automation ? "scan" : "scan from elsewhere");
    });
    const fs::path report = testenv::scratch() / "report.txt";

    // Without a report file nothing happens.
    automation.runEnded(false);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(fs::exists(report));

    automation.setReport(report);
    // The run's thread has not finished: the report waits for it.
    worker.start([] {});
    automation.runEnded(false);
    testenv::pumpFor(0.05);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(fs::exists(report));
    worker.finish();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"clean"});
    const std::string scanLines =
        "Internet Issues\t1\t3\t300\n"
        "Internet Issues/Safari Issues\t1\t3\t300\n"
        "Internet Issues/Safari Issues/Cookies\t0\t3\t300\n"
        "Trash Files\t0\t0\t0\n";
    const auto run = [](const std::string& name, const std::string& lines) {
        std::string out;
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\n', at) + 1;
            out += name + "\t" + lines.substr(at, end - at);
            at = end;
        }
        return out + "end " + name + "\n";
    };
    EXPECT_EQ(testenv::readFile(report), run("scan", scanLines));

    tree[0].dict()->at(key::kCount) = 0;
    automation.runEnded(true);
    automation.runEnded(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"clean", "scan", "terminate"}));
    const std::string afterClean =
        "Internet Issues\t1\t0\t300\n"
        "Internet Issues/Safari Issues\t1\t3\t300\n"
        "Internet Issues/Safari Issues/Cookies\t0\t3\t300\n"
        "Trash Files\t0\t0\t0\n";
    EXPECT_EQ(testenv::readFile(report),
              run("scan", scanLines) + run("clean", afterClean) + run("scan", afterClean) + "done\n");

    // Once done, later runs are not reported.
    automation.runEnded(false);
    EXPECT_EQ(calls.size(), 3u);
}

// A store not read is named with why under its node, and the page's texts
// follow the tree, each on one line.
TEST(Automation, ReportsStoresNotReadAndThePagesTexts) {
    PlistArray tree{node("Internet Issues", 1, 0, 0, {node("Firefox Issues", 1, 0, 0, {node("History", 0, 0, 0)})})};
    (*(*engine::itemChildren((*engine::itemChildren(tree[0]))[0]))[0].dict())[key::kNotRead] =
        PlistValue("another program keeps it locked");
    Automation::Needs needs;
    needs.scanResults = &tree;
    needs.terminate = [] {};
    needs.pageTexts = [] {
        return std::vector<std::pair<std::string, std::string>>{
            {"Internet Issues", "Not All Read"}, {"left in place", "Left in place:\nInternet Issues: why"}};
    };
    Automation automation(needs);
    const fs::path report = testenv::scratch() / "report.txt";
    automation.setReport(report);
    automation.runEnded(false);
    EXPECT_EQ(testenv::readFile(report),
              "scan\tInternet Issues\t1\t0\t0\n"
              "scan\tInternet Issues/Firefox Issues\t1\t0\t0\n"
              "scan\tInternet Issues/Firefox Issues/History\t0\t0\t0\n"
              "scan:not read\tInternet Issues/Firefox Issues/History\tanother program keeps it locked\n"
              "scan:page\tInternet Issues\tNot All Read\n"
              "scan:page\tleft in place\tLeft in place: | Internet Issues: why\n"
              "end scan\n");
}

}  // namespace
