// The scan and the clean as parts, each built alone with a fake tree and
// recording hooks in place of the controller: what a run posts to the main
// thread, how a stop ends it, and how a clean moves the counts it cleaned into
// the fixed figures.
#include <algorithm>
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BinaryCookies.h"
#include "BrowserCleanerSet.h"
#include "BrowserLeaves.h"
#include "Alerts.h"
#include "Clean.h"
#include "QuitFlow.h"
#include "Clock.h"
#include "CookieSettings.h"
#include "FakeDeletionFrontDoor.h"
#include "Paths.h"
#include "Presets.h"
#include "QuitAlertState.h"
#include "RunWorker.h"
#include "Scan.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "Schedule.h"
#include "TestEnvironment.h"
#include "Threads.h"
#include "TreeProbe.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::Clean;
using ostrelle::Scan;
using platform::PlistValue;
namespace key = engine::scanitem;

std::uint64_t number(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value && !value->isNull() ? std::uint64_t(value->toInt()) : 0;
}

bool flag(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value && value->toBool();
}

fs::path logs() { return testenv::home() / "Library" / "Logs"; }
fs::path trash() { return testenv::home() / ".Trash"; }

// What the hooks saw: the row texts and pictures, the named steps in order,
// and the figures handed to them.
struct Recorder {
    std::map<int, std::pair<std::string, std::string>> rows;  // text, image
    std::vector<std::string> steps;
    std::vector<std::uint64_t> summaries;
    std::vector<std::string> progressTexts;

    void row(int index, const char* image, const QString& text) {
        rows[index].first = text.toStdString();
        if (image) rows[index].second = image;
    }
    bool saw(const std::string& step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }
};

class PartTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        platform::Clock::setTimeScale(2e-3);
    }
    void TearDown() override {
        // A run torn down while its part lives still ends on the main thread.
        ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
        platform::Workspace::setProcRoot("/proc");
    }
    // The cleaners as the program wires them: their keep and delete lists
    // are the cookie settings', which give up as the worker goes.
    ostrelle::BrowserCleanerSet::Needs cleanerNeeds() {
        ostrelle::BrowserCleanerSet::Needs n;
        n.deletion = &cleanerDeletion;
        n.watch = &worker.progress();
        n.cookieLists = ostrelle::cookieListQuestions(cookieSettings);
        n.giveUp = &worker.tearingDown();
        return n;
    }

    // What both runs ask of the program, the same for the scan and the clean.
    ostrelle::Run::Needs runNeeds() {
        ostrelle::Run::Needs n;
        n.worker = &worker;
        n.presets = &presets;
        n.browserRunning = [] { return false; };
        return n;
    }
    // The rows a run shows, as its signals tell them.
    void watch(ostrelle::Run& run) {
        QObject::connect(&run, &ostrelle::Run::rowChanged, [this](int row, const QString& image, const QString& text) {
            seen.row(row, image.isEmpty() ? nullptr : image.toStdString().c_str(), text);
        });
        QObject::connect(&run, &ostrelle::Run::begun, [this] { seen.steps.push_back("begun"); });
        QObject::connect(&run, &ostrelle::Run::everyRowSkipped, [this] { seen.steps.push_back("showEveryRowSkipped"); });
        QObject::connect(&run, &ostrelle::Run::pathChanged,
                         [this](const std::string& text) { seen.progressTexts.push_back(text); });
        QObject::connect(&run, &ostrelle::Run::quitAlertArmed, [this] { seen.steps.push_back("armQuitBrowsersAlert"); });
        QObject::connect(&run, &ostrelle::Run::quitAlertDue, [this] { seen.steps.push_back("showQuitBrowsersAlert"); });
    }
    // What a scheduled run is started by.
    std::unique_ptr<ostrelle::Schedule> schedule = std::make_unique<ostrelle::Schedule>();

    ostrelle::RunWorker worker;
    ostrelle::Presets presets;
    testenv::FakeDeletionFrontDoor cleanerDeletion;
    ostrelle::BrowserCleanerSet cleaners{cleanerNeeds()};
    ostrelle::CookieSettings cookieSettings{{&presets, &cleaners.sqlite()}};
    Recorder seen;
};

// A browser cleaner's path goes to the worker's watch while a run watches,
// and is told by the set otherwise.
TEST_F(PartTest, ABrowserCleanersPathGoesToTheWatchOrIsTold) {
    const fs::path google = platform::applicationSupportDirectory() / "Google";
    fs::create_directories(google);
    QSignalSpy told(&cleaners, &ostrelle::BrowserCleanerSet::pathShown);
    cleaners.chromeCleaner().countChromeCookies();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.front().front().toString().toStdString(), google.string());

    std::vector<std::string> watched;
    worker.progress().begin([&](const std::optional<std::string>& text, std::optional<float>) {
        if (text) watched.push_back(*text);
    });
    cleaners.chromeCleaner().countChromeCookies();
    worker.progress().end();
    EXPECT_EQ(told.size(), 1) << "a watched path is not told";
    EXPECT_EQ(watched, std::vector<std::string>{google.string()});
}

class ScanPartTest : public PartTest {
protected:
    Scan::Needs needs() {
        Scan::Needs n;
        n.cleaners = &cleaners;
        n.schedule = &schedule;
        return n;
    }
};

// The marks a scan waits on, reached at once and recorded.
struct Marks final : ostrelle::CategoryMarks {
    std::vector<int> started;
    int binaryCutterStops = 0;
    void startCategory(int row, std::function<void()> reached) override {
        started.push_back(row);
        reached();
    }
    void stopBinaryCutter(std::function<void()> reached) override {
        ++binaryCutterStops;
        reached();
    }
};

TEST_F(ScanPartTest, ARunPostsItsCountsRowsAndEnding) {
    testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
    testenv::writeFile(logs() / "b.log", std::string(20, 'b'));
    testenv::writeFile(logs() / "c.log", std::string(30, 'c'));
    testenv::writeFile(trash() / "x", std::string(100, 'x'));
    testenv::writeFile(trash() / "y", std::string(200, 'y'));
    Scan scan(runNeeds(), needs());
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
    watch(scan);
    Marks marks;
    scan.setCategoryMarks(&marks);
    scan.cleanAfterwards();
    QSignalSpy ended(&scan, &ostrelle::Run::ended);
    QSignalSpy starting(&scan, &Scan::starting);
    QSignalSpy issueCounts(&scan, &Scan::issuesFoundChanged);
    QSignalSpy counted(&scan, &Scan::categoryCounted);
    QSignalSpy binaryCutterCounted(&scan, &Scan::binaryCutterCounted);
    QSignalSpy holds(&scan, &ostrelle::Run::holdBegan);
    QSignalSpy rings(&scan, &ostrelle::Run::ringChanged);

    scan.scan(this);
    EXPECT_EQ(starting.size(), 1);
    EXPECT_TRUE(worker.running());
    EXPECT_TRUE(scan.isRunning());
    // The main thread is never held up by a second request.
    scan.scan(this);
    EXPECT_EQ(scan.requests(), std::vector<const void*>{this});
    EXPECT_EQ(std::count(seen.steps.begin(), seen.steps.end(), std::string("begun")), 1) << "one run began";
    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));

    EXPECT_EQ(scan.issuesFound(), 5u);
    EXPECT_EQ(scan.sizeFound(), 360u);
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(number(tree[engine::kJunkFilesRoot], key::kCount), 3u);
    EXPECT_EQ(number(tree[engine::kJunkFilesRoot], key::kSizeNum), 60u);
    EXPECT_EQ(number(tree[engine::kTrashFilesRoot], key::kCount), 2u);
    for (const PlistValue& root : tree) EXPECT_TRUE(flag(root, key::kScanDone));
    EXPECT_EQ(seen.rows[engine::kJunkFilesRoot], std::make_pair(std::string("3"), std::string("cancel.png")));
    EXPECT_EQ(seen.rows[engine::kTrashFilesRoot], std::make_pair(std::string("2"), std::string("cancel.png")));
    EXPECT_EQ(seen.rows[engine::kBinaryCutterRoot], std::make_pair(std::string("0"), std::string("check-mark.png")));
    EXPECT_FALSE(seen.progressTexts.empty());
    EXPECT_GT(scan.duration(), 0.0);
    EXPECT_EQ(starting.size(), 1) << "the second request started nothing";
    // The counter climbs with every category that found something.
    ASSERT_EQ(issueCounts.size(), 2);
    EXPECT_EQ(issueCounts.at(0).at(0).value<std::uint64_t>(), 3u);
    EXPECT_EQ(issueCounts.at(1).at(0).value<std::uint64_t>(), 5u);
    // Each category's animation began at its mark and ended with its count;
    // the binary cutter's frames end on their own signal, then its mark.
    EXPECT_EQ(marks.started, (std::vector<int>{0, 1, 2, 3, 4}));
    std::vector<int> countedRows;
    for (const QList<QVariant>& signal : counted) countedRows.push_back(signal.at(0).toInt());
    EXPECT_EQ(countedRows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(binaryCutterCounted.size(), 1);
    EXPECT_EQ(marks.binaryCutterStops, 1);
    EXPECT_EQ(holds.size(), 0) << "a run never paused holds nothing";
    // The count's ring values, each a fraction of the whole.
    ASSERT_FALSE(rings.isEmpty());
    for (const QList<QVariant>& signal : rings) {
        EXPECT_GE(signal.at(0).toDouble(), 0.0);
        EXPECT_LE(signal.at(0).toDouble(), 1.0);
    }

    // The end, once every posted count was in: one outcome, a whole scan
    // whose clean follows; the part's flags are its own again.
    ASSERT_EQ(ended.size(), 1);
    const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.issues, 5u);
    EXPECT_EQ(outcome.bytes, 360u);
    EXPECT_FALSE(outcome.scheduled);
    EXPECT_TRUE(outcome.cleanFollows);
    EXPECT_FALSE(scan.cleansAfterwards()) << "the clean that follows takes it";
    EXPECT_FALSE(scan.isRunning());
}

TEST_F(ScanPartTest, AStopMidRunEndsItStoppedWithTheCountsSoFar) {
    for (int i = 0; i < 60; ++i) testenv::writeFile(logs() / ("f" + std::to_string(100 + i) + ".log"), "1234");
    testenv::writeFile(trash() / "x", "x");
    platform::Clock::setTimeScale(0.05);  // 5 ms per log entry
    Scan scan(runNeeds(), needs());
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
    watch(scan);
    scan.cleanAfterwards();
    QSignalSpy ended(&scan, &ostrelle::Run::ended);

    scan.scan(this);
    ASSERT_TRUE(testenv::pumpUntil([&] {
        return !seen.progressTexts.empty() && seen.progressTexts.back() >= std::string("f105.log");
    }));
    scan.stop();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));

    const std::uint64_t counted = number(tree[engine::kJunkFilesRoot], key::kCount);
    EXPECT_GE(counted, 5u);
    EXPECT_LT(counted, 60u);
    EXPECT_EQ(scan.issuesFound(), counted);
    EXPECT_EQ(seen.rows[engine::kJunkFilesRoot].first, std::to_string(counted));
    for (int row : {engine::kInternetIssuesRoot, engine::kTrashFilesRoot, engine::kApplicationJunkRoot,
                    engine::kBinaryCutterRoot}) {
        EXPECT_EQ(seen.rows[row], std::make_pair(std::string("Skipped"), std::string("info.png"))) << row;
        EXPECT_FALSE(flag(tree[std::size_t(row)], key::kScanDone)) << row;
    }
    EXPECT_EQ(number(tree[engine::kTrashFilesRoot], key::kCount), 0u);
    // A stopped scan ends stopped with what it found, and no clean follows it.
    ASSERT_EQ(ended.size(), 1);
    const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.issues, counted);
    EXPECT_FALSE(outcome.cleanFollows);
}

// The marks of a scan skipped while the display climbs to one category's
// mark: that mark is not reached before the skip is answered (the display
// is still on its way), every other one at once.
struct SkipWhileClimbing final : ostrelle::CategoryMarks {
    int row = 0;
    ostrelle::Run* scan = nullptr;
    // The display reaching the mark after all, once the test lets it.
    std::function<void()> late;
    void startCategory(int started, std::function<void()> reached) override {
        if (started != row) return reached();
        late = std::move(reached);
        scan->stop();  // Skip, answered Yes
    }
    void stopBinaryCutter(std::function<void()> reached) override { reached(); }
};

// Skip answered while the display climbs to a category's mark: the scan ends
// there, without waiting for the climb. That category and every later one
// were never counted and read skipped; what came before keeps its count.
TEST_F(ScanPartTest, ASkipWhileTheDisplayClimbsLeavesThatCategoryAndTheLaterOnesUncounted) {
    testenv::writeFile(logs() / "a.log", "aa");
    testenv::writeFile(logs() / "b.log", "bb");
    testenv::writeFile(trash() / "x", "x");
    // What a whole scan of this home shows on each row, and its issues.
    const std::pair<std::string, std::string> whole[] = {
        {"2", "cancel.png"}, {"0", "check-mark.png"}, {"1", "cancel.png"}, {"0", "check-mark.png"}, {"0", "check-mark.png"}};
    const std::uint64_t issues[] = {2, 0, 1, 0, 0};
    const std::pair<std::string, std::string> skipped{"Skipped", "info.png"};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        seen = Recorder{};
        Scan scan(runNeeds(), needs());
        platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
        watch(scan);
        SkipWhileClimbing marks;
        marks.row = row;
        marks.scan = &scan;
        scan.setCategoryMarks(&marks);
        QSignalSpy ended(&scan, &ostrelle::Run::ended);
        QSignalSpy counted(&scan, &Scan::categoryCounted);
        QSignalSpy binaryCutterCounted(&scan, &Scan::binaryCutterCounted);

        scan.scan(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); })) << "the scan waited for a climb after Skip";
        ASSERT_TRUE(marks.late) << "the category began";
        // The display arrives after the end: nothing is counted then either.
        marks.late();
        testenv::pumpFor(0.01);

        ASSERT_EQ(ended.size(), 1);
        const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
        EXPECT_TRUE(outcome.stopped);
        std::uint64_t before = 0;
        for (int earlier = 0; earlier < row; ++earlier) before += issues[earlier];
        EXPECT_EQ(outcome.issues, before);
        EXPECT_EQ(scan.issuesFound(), before);
        for (int other = 0; other < 5; ++other) {
            SCOPED_TRACE(other);
            const PlistValue& root = tree[std::size_t(other)];
            if (other < row) {
                EXPECT_EQ(seen.rows[other], whole[other]);
                EXPECT_EQ(number(root, key::kCount), issues[other]);
                EXPECT_TRUE(flag(root, key::kScanDone));
            } else {
                EXPECT_EQ(seen.rows[other], skipped);
                EXPECT_EQ(number(root, key::kCount), 0u);
                EXPECT_FALSE(flag(root, key::kScanDone));
            }
        }
        // The skipped category's frames ended with the scan.
        if (row == engine::kBinaryCutterRoot) {
            EXPECT_EQ(binaryCutterCounted.size(), 1);
        } else {
            ASSERT_FALSE(counted.isEmpty());
            EXPECT_EQ(counted.back().at(0).toInt(), row);
        }
    }
}

// A question whether to skip the scan holds it at its next point, also once
// the display has reached a category's mark: nothing more is counted and the
// scan does not end before the answer. No lets it go on to a whole count;
// Yes ends it there, what it held before uncounted.
TEST_F(ScanPartTest, AQuestionToSkipHoldsTheScanUntilItIsAnswered) {
    testenv::writeFile(logs() / "a.log", "aa");
    testenv::writeFile(trash() / "x", "x");
    // Asks as the display reaches Trash Files' mark.
    struct AskAtTrash final : ostrelle::CategoryMarks {
        ostrelle::Run* scan = nullptr;
        void startCategory(int row, std::function<void()> reached) override {
            if (row == engine::kTrashFilesRoot) scan->setAskingToStop(true);
            reached();
        }
        void stopBinaryCutter(std::function<void()> reached) override { reached(); }
    };
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "answered Yes" : "answered No");
        seen = Recorder{};
        Scan scan(runNeeds(), needs());
        platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
        watch(scan);
        AskAtTrash marks;
        marks.scan = &scan;
        scan.setCategoryMarks(&marks);
        QSignalSpy holdBegan(&scan, &ostrelle::Run::holdBegan);
        QSignalSpy ended(&scan, &ostrelle::Run::ended);

        scan.scan(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return holdBegan.size() == 1 || !worker.running(); }));
        ASSERT_TRUE(worker.running()) << "the scan ended under the question";
        EXPECT_EQ(seen.rows[engine::kJunkFilesRoot].first, "1");
        EXPECT_EQ(seen.rows[engine::kTrashFilesRoot].first, "Scanning");
        EXPECT_EQ(number(tree[engine::kTrashFilesRoot], key::kCount), 0u) << "counted under the question";
        testenv::pumpFor(0.05);
        EXPECT_TRUE(worker.running());
        EXPECT_EQ(number(tree[engine::kTrashFilesRoot], key::kCount), 0u) << "counted under the question";

        if (yes) scan.stop();
        scan.setAskingToStop(false);
        ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
        ASSERT_EQ(ended.size(), 1);
        const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
        EXPECT_EQ(outcome.stopped, yes);
        EXPECT_EQ(outcome.issues, yes ? 1u : 2u);
        EXPECT_EQ(number(tree[engine::kTrashFilesRoot], key::kCount), yes ? 0u : 1u);
        for (int row : {engine::kTrashFilesRoot, engine::kApplicationJunkRoot, engine::kBinaryCutterRoot})
            EXPECT_EQ(seen.rows[row].first, yes ? "Skipped" : (row == engine::kTrashFilesRoot ? "1" : "0")) << row;
    }
}

// Skip clicked at a fast clock, in the middle of a folder's count or once
// everything was counted (as the display climbs to its end): the question
// comes and holds the scan where it is, and the scan never ends under it.
// Yes leaves the count it interrupted cut short at what it had reached,
// marked, and the later categories skipped, never the whole count shown; a
// question after the last count waits for its answer, and No then ends the
// scan whole.
TEST_F(ScanPartTest, SkipAtAFastClockNeverCompletesTheCategoryOnDisplay) {
    constexpr int kAskAt = 2;
    for (int n = 0; n < 5; ++n) testenv::writeFile(logs() / ("l" + std::to_string(n) + ".log"), "l");
    for (int n = 0; n < 3; ++n) testenv::writeFile(trash() / ("t" + std::to_string(n)), "t");
    const std::uint64_t whole[] = {5, 0, 3, 0, 0};
    struct Case {
        const char* what;
        int row;  // the category whose count the click comes in; -1: after the last count
        bool yes;
    };
    const Case cases[] = {
        {"in Junk Files' count, Yes", engine::kJunkFilesRoot, true},
        {"in the Trash's count, Yes", engine::kTrashFilesRoot, true},
        {"after the last count, Yes", -1, true},
        {"after the last count, No", -1, false},
    };
    // Asks as the display goes to its end, after the last count.
    struct AskAtTheEnd final : ostrelle::CategoryMarks {
        ostrelle::Run* scan = nullptr;
        bool ask = false;
        void startCategory(int, std::function<void()> reached) override { reached(); }
        void stopBinaryCutter(std::function<void()> reached) override {
            if (ask) scan->setAskingToStop(true);
            reached();
        }
    };
    for (const double clock : {0.3, 0.05}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at clock " + std::to_string(clock));
            platform::Clock::setTimeScale(clock);
            seen = Recorder{};
            Scan* asked = nullptr;
            int countedThere = 0;
            Scan::Needs n = needs();
            n.counted = [&](const std::string& path) {
                if (c.row < 0) return;
                const std::string folder = (c.row == engine::kJunkFilesRoot ? logs() : trash()).string() + "/";
                // The click, handled on the main thread.
                if (path.rfind(folder, 0) == 0 && ++countedThere == kAskAt)
                    platform::performOnMainThread([&] { asked->setAskingToStop(true); }, true);
            };
            Scan scan(runNeeds(), n);
            asked = &scan;
            platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
            watch(scan);
            AskAtTheEnd marks;
            marks.scan = &scan;
            marks.ask = c.row < 0;
            scan.setCategoryMarks(&marks);
            QSignalSpy holdBegan(&scan, &ostrelle::Run::holdBegan);
            QSignalSpy ended(&scan, &ostrelle::Run::ended);

            scan.scan(this);
            if (c.row >= 0) {
                ASSERT_TRUE(testenv::pumpUntil([&] { return holdBegan.size() == 1 || !worker.running(); }));
                ASSERT_TRUE(worker.running()) << "the scan ended under the question";
                EXPECT_EQ(seen.rows[c.row].first, "Scanning") << "the count went on under the question";
                EXPECT_EQ(number(tree[std::size_t(c.row)], key::kCount), 0u) << "the count went on under the question";
            } else {
                // Everything it posted is shown once its thread is done.
                ASSERT_TRUE(testenv::pumpUntil([&] { return worker.threadEnded(); }));
                testenv::pumpFor(0.01);
                EXPECT_TRUE(ended.isEmpty()) << "the scan ended under the question";
                EXPECT_TRUE(scan.isRunning());
            }

            if (c.yes) scan.stop();
            scan.setAskingToStop(false);
            ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
            ASSERT_EQ(ended.size(), 1);
            EXPECT_EQ(ended.front().front().value<ostrelle::RunOutcome>().stopped, c.yes);
            for (int row = 0; row < 5; ++row) {
                SCOPED_TRACE(row);
                const PlistValue& root = tree[std::size_t(row)];
                if (c.row < 0 || row < c.row) {
                    EXPECT_EQ(number(root, key::kCount), whole[row]);
                    EXPECT_FALSE(flag(root, key::kCountCutShort));
                } else if (row == c.row) {
                    EXPECT_EQ(number(root, key::kCount), std::uint64_t(kAskAt));
                    EXPECT_TRUE(flag(root, key::kCountCutShort));
                    EXPECT_EQ(seen.rows[row].first, std::to_string(kAskAt));
                } else {
                    EXPECT_EQ(seen.rows[row].first, "Skipped");
                }
            }
        }
    }
}

// The browser cleaners a scan counts with, telling the test (on the worker
// thread) as the count of Chrome's first leaf begins.
struct AtChromesFirstLeaf final : browsers::BrowserCleaners {
    browsers::BrowserCleaners* cleaners = nullptr;
    std::function<void()> reached;
    browsers::SafariCleaner& safariCleaner() override { return cleaners->safariCleaner(); }
    browsers::FirefoxCleaner& firefoxCleaner() override { return cleaners->firefoxCleaner(); }
    browsers::ChromeCleaner& chromeCleaner() override {
        if (reached) std::exchange(reached, nullptr)();
        return cleaners->chromeCleaner();
    }
    browsers::OperaCleaner& operaCleaner() override { return cleaners->operaCleaner(); }
};

// Skip asked as the scan counts Chrome's first leaf, after Safari's: the
// question holds the scan at Chrome's next leaf, and Yes stops it there. What
// Safari's cache held is in the tree, in the totals and on the row, all
// agreeing, the count marked cut short (the end page shows it so); a stop
// before anything was found leaves the category skipped.
TEST_F(ScanPartTest, AStopPartWayThroughInternetIssuesShowsWhatItFoundAsACountCutShort) {
    testenv::writeFile(logs() / "a.log", "aa");
    testenv::writeFile(trash() / "x", "x");
    fs::create_directories(platform::systemPath("/Applications/Safari.app"));
    fs::create_directories(platform::systemPath("/Applications/Google Chrome.app"));
    const fs::path safariCache = testenv::home() / "Library" / "Caches" / "com.apple.Safari";
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "stopped after Safari's cache was found" : "stopped before anything was found");
        if (found)
            testenv::writeFile(safariCache / "Cache.db", "data");
        else
            fs::remove_all(safariCache);
        seen = Recorder{};
        AtChromesFirstLeaf counting;
        counting.cleaners = &cleaners;
        Scan::Needs n = needs();
        n.cleaners = &counting;
        Scan scan(runNeeds(), n);
        counting.reached = [&scan] { scan.setAskingToStop(true); };
        platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
        watch(scan);
        QSignalSpy holdBegan(&scan, &ostrelle::Run::holdBegan);
        QSignalSpy ended(&scan, &ostrelle::Run::ended);

        scan.scan(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return holdBegan.size() == 1 || !worker.running(); }));
        ASSERT_TRUE(worker.running()) << "the scan ended under the question";
        scan.stop();
        scan.setAskingToStop(false);
        ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));

        ASSERT_EQ(ended.size(), 1);
        const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
        EXPECT_TRUE(outcome.stopped);
        const PlistValue& internet = tree[engine::kInternetIssuesRoot];
        const std::uint64_t counted = number(internet, key::kCount);
        // The root holds what its leaves hold.
        std::uint64_t inLeaves = 0;
        for (const PlistValue& browser : *engine::itemChildren(internet))
            for (const PlistValue& leaf : *engine::itemChildren(browser)) inLeaves += number(leaf, key::kCount);
        EXPECT_EQ(counted, inLeaves);
        const std::uint64_t junk = number(tree[engine::kJunkFilesRoot], key::kCount);
        EXPECT_EQ(junk, 1u);
        EXPECT_EQ(outcome.issues, junk + counted);
        EXPECT_EQ(scan.issuesFound(), junk + counted);
        if (found) {
            EXPECT_GT(counted, 0u);
            EXPECT_EQ(seen.rows[engine::kInternetIssuesRoot],
                      std::make_pair(std::to_string(counted), std::string("cancel.png")));
            EXPECT_TRUE(flag(internet, key::kScanDone));
        } else {
            EXPECT_EQ(counted, 0u);
            EXPECT_EQ(seen.rows[engine::kInternetIssuesRoot], std::make_pair(std::string("Skipped"), std::string("info.png")));
            EXPECT_FALSE(flag(internet, key::kScanDone));
        }
        // Either way the category was not counted whole.
        EXPECT_TRUE(flag(internet, key::kCountCutShort));
        for (int row : {engine::kTrashFilesRoot, engine::kApplicationJunkRoot, engine::kBinaryCutterRoot})
            EXPECT_EQ(seen.rows[row], std::make_pair(std::string("Skipped"), std::string("info.png"))) << row;
    }
}

// A Skip that takes hold in the pause after a category's count (asked there,
// Yes answered while the scan holds) ends the scan, not that count: the
// category reads whole, as a scan run to its end counts it, and is never
// marked cut short (nor "Skipped" where it found nothing); the categories
// before it are whole too and those after it skipped.
TEST_F(ScanPartTest, ASkipInTheClosingPauseLeavesThatCountWhole) {
    for (int n = 0; n < 3; ++n) testenv::writeFile(logs() / ("l" + std::to_string(n) + ".log"), "l");
    for (int n = 0; n < 2; ++n) testenv::writeFile(trash() / ("t" + std::to_string(n)), "t");
    fs::create_directories(platform::systemPath("/Applications/Safari.app"));
    testenv::writeFile(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "Cache.db", "data");
    // The whole figures, from a scan nobody skips.
    std::uint64_t whole[5] = {};
    std::map<int, std::pair<std::string, std::string>> wholeRows;
    {
        Scan scan(runNeeds(), needs());
        watch(scan);
        scan.scan(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
        const platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
        for (int row = 0; row < 5; ++row) whole[row] = number(tree[std::size_t(row)], key::kCount);
        wholeRows = seen.rows;
    }
    ASSERT_GT(whole[engine::kInternetIssuesRoot], 0u);
    ASSERT_EQ(whole[engine::kApplicationJunkRoot], 0u) << "a category that found nothing is part of the table";

    for (const int row : {engine::kJunkFilesRoot, engine::kInternetIssuesRoot, engine::kTrashFilesRoot,
                          engine::kApplicationJunkRoot}) {
        SCOPED_TRACE(row);
        seen = Recorder{};
        Scan* asked = nullptr;
        std::atomic<int> pauses{0};
        Scan::Needs n = needs();
        n.closingPause = [&, row](int closing) {
            ++pauses;
            // The click, handled on the main thread.
            if (closing == row) platform::performOnMainThread([&] { asked->setAskingToStop(true); }, true);
        };
        Scan scan(runNeeds(), n);
        asked = &scan;
        platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
        watch(scan);
        QSignalSpy holdBegan(&scan, &ostrelle::Run::holdBegan);
        QSignalSpy ended(&scan, &ostrelle::Run::ended);

        scan.scan(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return holdBegan.size() == 1 || !worker.running(); }));
        ASSERT_TRUE(worker.running()) << "the scan ended under the question";
        scan.stop();
        scan.setAskingToStop(false);
        ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));

        ASSERT_EQ(ended.size(), 1);
        EXPECT_TRUE(ended.front().front().value<ostrelle::RunOutcome>().stopped);
        EXPECT_EQ(pauses.load(), row + 1) << "a category after the Skip was counted";
        for (int other = 0; other < 5; ++other) {
            SCOPED_TRACE(other);
            const PlistValue& root = tree[std::size_t(other)];
            if (other <= row) {
                EXPECT_EQ(number(root, key::kCount), whole[other]);
                EXPECT_FALSE(flag(root, key::kCountCutShort)) << "a whole count marked cut short";
                EXPECT_TRUE(flag(root, key::kScanDone));
                EXPECT_EQ(seen.rows[other], wholeRows[other]);
            } else {
                EXPECT_EQ(seen.rows[other], std::make_pair(std::string("Skipped"), std::string("info.png")));
            }
        }
    }
}

// A pause holds the run at its next pause point, its video held meanwhile:
// nothing is counted until it is resumed, and the hold ends before the run does.
TEST_F(ScanPartTest, APauseHoldsTheRunAndItsVideoUntilResumed) {
    testenv::writeFile(logs() / "a.log", "aaaa");
    Scan scan(runNeeds(), needs());
    watch(scan);
    QSignalSpy holdBegan(&scan, &ostrelle::Run::holdBegan);
    QSignalSpy holdEnded(&scan, &ostrelle::Run::holdEnded);
    QSignalSpy ended(&scan, &ostrelle::Run::ended);

    scan.scan(this);
    // The worker waits for the main thread before its first pause point.
    scan.pause();
    ASSERT_TRUE(testenv::pumpUntil([&] { return holdBegan.size() == 1; }));
    testenv::pumpFor(0.05);
    EXPECT_TRUE(worker.running());
    EXPECT_EQ(holdEnded.size(), 0);
    EXPECT_EQ(seen.rows.count(engine::kJunkFilesRoot), 0u) << "nothing begins while held";

    scan.resume();
    ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
    EXPECT_EQ(holdBegan.size(), 1);
    EXPECT_EQ(holdEnded.size(), 1);
    EXPECT_EQ(seen.rows[engine::kJunkFilesRoot].first, "1");
}

// One part runs scan after scan, each setting and clearing its own flags and
// ending with its outcome: a scheduled scan stopped at once, then a whole one.
TEST_F(ScanPartTest, TwoScansInARowEachEndWithTheirOwnOutcome) {
    testenv::writeFile(logs() / "a.log", "aaaa");
    testenv::writeFile(trash() / "x", "x");
    Scan scan(runNeeds(), needs());
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
    watch(scan);
    QSignalSpy ended(&scan, &ostrelle::Run::ended);
    // What each start tells, in order: the schedule's run is marked as it is
    // told, and the tree left from before is empty when that is told.
    std::vector<std::string> told;
    bool markedWhenTold = false;
    bool emptyWhenTold = false;
    QObject::connect(&scan, &Scan::accepted, [&] { told.push_back("accepted"); });
    QObject::connect(&scan, &Scan::starting, [&] { told.push_back("starting"); });
    QObject::connect(&scan, &Scan::scheduledRunStarting, [&] {
        told.push_back("scheduled");
        markedWhenTold = scan.isScheduledRun();
    });
    QObject::connect(&scan, &ostrelle::Run::quitAlertArmed, [&] { told.push_back("armed"); });
    QObject::connect(&scan, &ostrelle::Run::begun, [&] { told.push_back("begun"); });
    QObject::connect(&scan.tree(), &ostrelle::ResultTree::changed, [&](ostrelle::ResultTree::Change change) {
        if (change != ostrelle::ResultTree::Change::Emptied) return;
        told.push_back("emptied");
        emptyWhenTold = tree.empty();
    });
    tree.assign(2, PlistValue(platform::PlistDict{}));

    scan.scan(schedule.get());
    EXPECT_EQ(told, (std::vector<std::string>{"accepted", "starting", "scheduled", "armed", "begun", "emptied"}));
    EXPECT_TRUE(markedWhenTold);
    EXPECT_TRUE(emptyWhenTold);
    EXPECT_EQ(tree.size(), 5u) << "filled again at once";
    EXPECT_TRUE(scan.isRunning());
    EXPECT_TRUE(scan.isScheduledRun());
    // The worker waits for the main thread before it counts anything.
    scan.stop();
    EXPECT_TRUE(scan.isStopAsked());
    ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
    auto outcome = ended.back().front().value<ostrelle::RunOutcome>();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.issues, 0u);
    EXPECT_FALSE(scan.isRunning());
    EXPECT_FALSE(scan.isStopAsked()) << "a new scan is not stopped before it starts";
    EXPECT_FALSE(scan.isScheduledRun()) << "a stopped run is no longer the schedule's";
    EXPECT_TRUE(seen.saw("showEveryRowSkipped"));

    seen = Recorder();
    told.clear();
    scan.scan(this);
    EXPECT_EQ(told, (std::vector<std::string>{"accepted", "starting", "armed", "begun", "emptied"}));
    EXPECT_TRUE(scan.isRunning()) << "the part itself let go of the first run";
    EXPECT_FALSE(scan.isScheduledRun());
    ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 2 && !worker.running(); }));
    outcome = ended.back().front().value<ostrelle::RunOutcome>();
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.issues, 2u);
    EXPECT_EQ(scan.issuesFound(), 2u);
    EXPECT_FALSE(scan.isRunning());
    EXPECT_FALSE(seen.saw("showEveryRowSkipped"));
    EXPECT_EQ(scan.requests(), (std::vector<const void*>{schedule.get(), this}));
}

// Teardown while the worker waits for the main thread (its opening read of
// the tree): the wait is given up and the thread joined without a turn of the
// main loop, and the run counted nothing. Its end, still queued, comes with
// the next turn while the part lives, as a stop's would.
TEST_F(ScanPartTest, TeardownGivesUpTheWorkersWaitWithoutTurningTheLoop) {
    testenv::writeFile(logs() / "a.log", "aaaa");
    Scan scan(runNeeds(), needs());
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(scan.tree());
    watch(scan);
    QSignalSpy ended(&scan, &ostrelle::Run::ended);

    scan.scan(this);
    // Served at the loop's next turn, whenever that is.
    bool loopTurned = false;
    platform::dispatchAsyncMain([&] { loopTurned = true; });
    scan.endForTeardown();
    EXPECT_FALSE(loopTurned) << "teardown served no event";
    EXPECT_TRUE(scan.isStopAsked());
    EXPECT_EQ(scan.issuesFound(), 0u);
    for (const PlistValue& root : tree) EXPECT_EQ(number(root, key::kCount), 0u);
    EXPECT_TRUE(ended.isEmpty());

    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
    EXPECT_TRUE(loopTurned);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended.front().front().value<ostrelle::RunOutcome>().stopped);
    EXPECT_EQ(seen.rows[engine::kJunkFilesRoot], std::make_pair(std::string("Skipped"), std::string("info.png")));
    EXPECT_FALSE(scan.isRunning());
}

// The same while the worker waits out the browser-quit alert, which stays up:
// its look at whether the alert is still shown is given up, and the wait ends.
TEST_F(ScanPartTest, TeardownEndsTheWaitForTheBrowserQuitAlert) {
    ostrelle::Run::Needs n = runNeeds();
    presets.dictCookies[ostrelle::kAutoQuitBrowsers] = true;
    n.browserRunning = [] { return true; };
    // An alert that stays up, counting the looks at it.
    struct StaysUp final : ostrelle::QuitAlertState {
        mutable std::atomic<int> looks{0};
        bool isShown() const override {
            ++looks;
            return true;
        }
    } alert;
    std::atomic<int>& looks = alert.looks;
    Scan scan(std::move(n), needs());
    scan.setQuitAlert(&alert);
    watch(scan);
    QSignalSpy holds(&scan, &ostrelle::Run::holdBegan);
    scan.scan(this);
    ASSERT_TRUE(testenv::pumpUntil([&] { return looks.load() >= 2; }));
    EXPECT_TRUE(seen.saw("showQuitBrowsersAlert"));
    EXPECT_EQ(holds.size(), 1) << "the run holds while the alert is up";

    bool loopTurned = false;
    platform::dispatchAsyncMain([&] { loopTurned = true; });
    scan.endForTeardown();
    EXPECT_FALSE(loopTurned) << "teardown served no event";
    const int looked = looks.load();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
    EXPECT_EQ(looks.load(), looked) << "no look given up ran later";
    EXPECT_EQ(scan.issuesFound(), 0u);
}

// The clean's climb held inside each of its steps until released, counting
// the steps begun and the pace each asked for.
struct HeldSteps {
    std::mutex mutex;
    std::condition_variable changed;
    int steps = 0;
    bool released = false;
    std::vector<double> paces;

    std::function<void(double)> pace() {
        return [this](double seconds) {
            std::unique_lock lock(mutex);
            paces.push_back(seconds);
            ++steps;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        };
    }
    int taken() {
        std::lock_guard lock(mutex);
        return steps;
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class CleanPartTest : public PartTest, public ostrelle::ScanFigures {
protected:
    // What the clean reads of the scan.
    bool scanRunning() const override { return scanRuns; }
    bool scanStopAsked() const override { return false; }
    bool scanSkipsInternetIssues() const override { return false; }
    std::uint64_t scanIssuesFound() const override { return issuesFound; }
    bool scanScheduled() const override { return false; }
    double scanDuration() const override { return 0.0; }
    ostrelle::ScanReach scanReach() const override { return {}; }

    // The scan's result tree, as the clean is handed it, and its nodes as
    // the test arranges them.
    ostrelle::ResultTree resultTree;
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(resultTree);

    // One log file of ten bytes, the tree's one Junk Files issue.
    void oneJunkFile() {
        testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
        engine::appendScanRoots(tree, browsers::browserLeafShapes());
        for (PlistValue& root : tree) set(root, 0, 0, 0);
        set(tree[engine::kJunkFilesRoot], 1, 10, 1);
        issuesFound = 1;
    }

    Clean::Needs needs() {
        Clean::Needs n;
        n.tree = &resultTree;
        n.cleaners = &cleaners;
        n.scan = this;
        n.deletion = &deletion;
        return n;
    }
    // The rows and the path, and the result page with what is left.
    void watch(Clean& clean) {
        PartTest::watch(clean);
        QObject::connect(&clean, &Clean::initializing,
                         [this](bool on) { seen.steps.push_back(on ? "showInitializing" : "stopInitializing"); });
        QObject::connect(&clean, &Clean::resultDue, [this](std::uint64_t left) {
            seen.steps.push_back("showCleanedPage");
            seen.summaries.push_back(left);
        });
    }
    static void set(PlistValue& node, std::uint64_t count, std::uint64_t size, int mark) {
        (*node.dict())[key::kCount] = PlistValue(count);
        (*node.dict())[key::kSizeNum] = PlistValue(size);
        (*node.dict())[key::kMark] = PlistValue(mark);
    }

    bool scanRuns = false;
    // Starts stopped, so that a clean's start is seen to let the deletions go on.
    testenv::FakeDeletionFrontDoor deletion{true};
    std::uint64_t issuesFound = 0;
};

TEST_F(CleanPartTest, TheCountsCleanedMoveIntoTheFixedFigures) {
    testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
    testenv::writeFile(logs() / "b.log", std::string(50, 'b'));
    testenv::writeFile(trash() / "x", std::string(100, 'x'));
    engine::appendScanRoots(tree, browsers::browserLeafShapes());
    ASSERT_EQ(tree.size(), 5u);
    for (PlistValue& root : tree) set(root, 0, 0, 0);
    // Junk Files and Trash are marked; Application Junk found 4 but is not.
    set(tree[engine::kJunkFilesRoot], 2, 60, 1);
    set(tree[engine::kTrashFilesRoot], 1, 100, 1);
    set(tree[engine::kApplicationJunkRoot], 4, 40, 0);
    issuesFound = 2 + 1 + 4;
    Clean clean(runNeeds(), needs());
    watch(clean);

    QSignalSpy fixTaken(&clean, &Clean::fixTaken);
    QSignalSpy started(&clean, &Clean::started);
    QSignalSpy ended(&clean, &ostrelle::Run::ended);
    QSignalSpy texts(&clean, &Clean::statusTextChanged);
    QSignalSpy bar(&clean, &Clean::progressValueChanged);
    QSignalSpy fixedCounts(&clean, &Clean::fixedCountChanged);
    clean.clean(this);
    EXPECT_TRUE(clean.isRunning());
    EXPECT_EQ(fixTaken.size(), 1);
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(deletion.stopped) << "the deletions may go on";
    // "Internet Issues" is not marked: the clean leaves it out.
    EXPECT_TRUE(clean.skipsInternetIssues());
    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
    EXPECT_FALSE(clean.isRunning());

    EXPECT_EQ(clean.fixedCount(), 3u);
    EXPECT_EQ(clean.fixedSize(), 160u);
    EXPECT_EQ(clean.remaining(), 4u);
    // What is left is what the scan found less what was cleaned.
    ASSERT_EQ(ended.size(), 1);
    const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
    EXPECT_EQ(outcome.issues, 4u);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(seen.summaries, std::vector<std::uint64_t>{4});
    for (int root : {engine::kJunkFilesRoot, engine::kTrashFilesRoot}) {
        EXPECT_EQ(number(tree[std::size_t(root)], key::kCount), 0u) << root;
        EXPECT_TRUE(flag(tree[std::size_t(root)], key::kCleanDone)) << root;
        EXPECT_EQ(seen.rows[root], std::make_pair(std::string("Cleaned"), std::string("check-mark.png"))) << root;
    }
    EXPECT_EQ(number(tree[engine::kApplicationJunkRoot], key::kCount), 4u);
    EXPECT_EQ(seen.rows[engine::kApplicationJunkRoot].first, "Not Selected");
    EXPECT_TRUE(fs::is_empty(logs()));
    EXPECT_TRUE(fs::is_empty(trash()));
    EXPECT_EQ(clean.progressRequests(), (std::vector<std::pair<std::string, int>>{
                                            {"Preparing for clean...", 1},
                                            {"Cleaning Junk Files", 45},
                                            {"", 100},
                                            {"Cleaning Trash", 70},
                                            {"", 100}}));
    EXPECT_EQ(clean.progressValue(), 100);
    // The clean box: each request's text, the empty text of each category's
    // start, a bar that climbs one step at a time to 100; the counter follows
    // each category that cleaned something.
    std::vector<QString> shownTexts;
    for (const QList<QVariant>& signal : texts) shownTexts.push_back(signal.at(0).toString());
    EXPECT_EQ(shownTexts, (std::vector<QString>{"Preparing for clean...", "", "Cleaning Junk Files", "",
                                                "Cleaning Trash", "", ""}));
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.back().at(0).toInt(), 100);
    std::vector<std::uint64_t> fixed;
    for (const QList<QVariant>& signal : fixedCounts) fixed.push_back(signal.at(0).value<std::uint64_t>());
    EXPECT_EQ(fixed, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(fixTaken.size(), 1);
    EXPECT_TRUE(seen.saw("begun"));
    EXPECT_TRUE(seen.saw("showInitializing"));
    EXPECT_TRUE(seen.saw("stopInitializing"));
    EXPECT_TRUE(seen.saw("showCleanedPage"));
}

// A clean stopped before its first category leaves everything, ends stopped
// and takes its stop back, so the same part cleans whole the next time.
TEST_F(CleanPartTest, AStoppedCleanThenAWholeOneOnTheSamePart) {
    testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
    engine::appendScanRoots(tree, browsers::browserLeafShapes());
    for (PlistValue& root : tree) set(root, 0, 0, 0);
    set(tree[engine::kJunkFilesRoot], 1, 10, 1);
    issuesFound = 1;
    Clean clean(runNeeds(), needs());
    watch(clean);
    QSignalSpy ended(&clean, &ostrelle::Run::ended);

    clean.clean(this);
    // The worker waits for the main thread before it cleans anything.
    clean.stop();
    EXPECT_TRUE(deletion.stopped) << "a stop of the clean stops the deletions too";
    ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
    auto outcome = ended.back().front().value<ostrelle::RunOutcome>();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.issues, 1u);
    EXPECT_TRUE(fs::exists(logs() / "a.log"));
    EXPECT_EQ(seen.rows[engine::kJunkFilesRoot].first, "Skipped");
    EXPECT_FALSE(clean.isRunning());
    EXPECT_FALSE(clean.isStopAsked());
    EXPECT_FALSE(deletion.stopped);

    clean.clean(this);
    ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 2 && !worker.running(); }));
    outcome = ended.back().front().value<ostrelle::RunOutcome>();
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.issues, 0u);
    EXPECT_FALSE(fs::exists(logs() / "a.log"));
    EXPECT_EQ(clean.fixedCount(), 1u);
}

// A climb of the bar asks the main thread for no more than it can show: the
// steps it climbs while the main thread is busy (ten seconds of program time
// here, 100 steps of 0.1 s) are drawn at once when it comes back, as one call
// that shows the bar at the top, not one call per step. The worker's first
// step waits until the main thread is held, so nothing races.
TEST_F(CleanPartTest, StepsClimbedWhileTheMainThreadIsBusyAreShownInOneCall) {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    std::vector<double> paces;
    Clean::Needs n = needs();
    n.pace = [&](double seconds) {
        std::unique_lock lock(mutex);
        paces.push_back(seconds);
        changed.wait(lock, [&] { return held; });
    };
    Clean clean(runNeeds(), std::move(n));
    QSignalSpy texts(&clean, &Clean::statusTextChanged);
    QSignalSpy bar(&clean, &Clean::progressValueChanged);
    std::thread climber([&] { clean.updateProgress(Clean::progressRequest("Step", 100)); });
    // The request's text is shown on the main thread before the climb.
    ASSERT_TRUE(testenv::pumpUntil([&] { return !texts.isEmpty(); }));
    const qsizetype shownBefore = bar.size();
    {
        std::lock_guard lock(mutex);
        held = true;
        changed.notify_all();
    }
    climber.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(paces.size(), 100u);
    EXPECT_EQ(clean.progressValue(), 100);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.back().at(0).toInt(), 100) << "the bar ends at the top";
    EXPECT_LE(bar.size() - shownBefore, 1) << "one call shows the steps climbed while the main thread was held";
}

// The bar's climb is paced on the worker: while one of its steps is under way
// the main loop is free, so a stop asked then (as a quit asks it) is taken at
// once and outside the climb, and the step ends after it. The worker is held
// inside the step, so nothing races.
TEST_F(CleanPartTest, AStopAskedDuringAStepOfTheClimbIsTakenAfterTheStep) {
    oneJunkFile();
    HeldSteps held;
    Clean::Needs n = needs();
    n.pace = held.pace();
    Clean clean(runNeeds(), std::move(n));
    watch(clean);
    QSignalSpy bar(&clean, &Clean::progressValueChanged);
    QSignalSpy ended(&clean, &ostrelle::Run::ended);

    clean.clean(this);
    // The first step: 0 is shown, the worker sleeps before 1.
    ASSERT_TRUE(testenv::pumpUntil([&] { return held.taken() == 1 && bar.size() == 1; }));
    bool taken = false;
    platform::dispatchAsyncMain([&] {
        clean.stop();
        taken = true;
    });
    ASSERT_TRUE(testenv::pumpUntil([&] { return taken; }));
    EXPECT_TRUE(clean.isStopAsked());
    EXPECT_EQ(bar.size(), 1) << "the stop is taken while the step is still under way";
    EXPECT_EQ(clean.progressValue(), 0);
    EXPECT_TRUE(clean.isRunning());
    held.release();
    ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar.at(1).at(0).toInt(), 1) << "the step ends after the stop";
    EXPECT_TRUE(ended.front().front().value<ostrelle::RunOutcome>().stopped);
    EXPECT_TRUE(fs::exists(logs() / "a.log"));
    std::lock_guard lock(held.mutex);
    ASSERT_FALSE(held.paces.empty());
    EXPECT_DOUBLE_EQ(held.paces.front(), 0.1) << "one percent per tenth of a second";
}

// A quit asked while the clean's worker is inside a step of the progress
// climb: the main loop is free, so the prompt comes and its "Yes, Skip Clean
// & Exit" asks the clean to stop at once; but nothing of the quit's end (the
// window's close, the program's end) comes inside the step, and the step is
// not cut short: the quit waits for the worker. Released, the step ends, the
// clean stops, and the quit is taken. The worker is held inside the step, so
// nothing races; the quit's bounded wait is two seconds of program time, here
// on the real clock, which the few polls made while the test looks cannot
// reach (the clean stopped for a quit takes no pauses of its own).
TEST_F(CleanPartTest, AQuitAskedDuringAStepOfTheClimbIsTakenAfterTheStep) {
    platform::Clock::setTimeScale(1.0);
    oneJunkFile();
    HeldSteps held;
    Clean::Needs n = needs();
    n.pace = held.pace();
    Clean clean(runNeeds(), std::move(n));
    watch(clean);
    QSignalSpy bar(&clean, &Clean::progressValueChanged);
    QSignalSpy ended(&clean, &ostrelle::Run::ended);

    // The quit, reading and steering this clean and waiting for its worker.
    auto alive = std::make_shared<bool>(true);
    std::atomic<int> closes{0}, ends{0};
    ostrelle::QuitFlow::Needs q;
    q.clean = &clean;
    q.cleanRun = &clean;
    q.workerRunning = std::shared_ptr<const std::atomic<bool>>(std::shared_ptr<void>(), &worker.runningFlag());
    q.alive = alive;
    q.closeWindow = [&] { ++closes; };
    q.windowShown = [&] { return closes.load() == 0; };
    q.terminate = [&] { ++ends; };
    ostrelle::QuitFlow quit(std::move(q));
    QSignalSpy prompts(&quit, &ostrelle::QuitFlow::promptShown);
    platform::AlertResponder::scriptButton(ostrelle::kWindowClosePromptCleanRunningTitle,
                                           platform::AlertFirstButtonReturn + 9);

    clean.clean(this);
    // The first step: 0 is shown, the worker sleeps before 1.
    ASSERT_TRUE(testenv::pumpUntil([&] { return held.taken() == 1 && bar.size() == 1; }));
    quit.terminateApp();
    EXPECT_TRUE(clean.isPaused());
    ASSERT_EQ(prompts.size(), 1);
    quit.exitClicked(ostrelle::QuitPrompt::CleanRunning);
    EXPECT_TRUE(clean.isStopAsked()) << "the stop is asked at once";
    EXPECT_FALSE(clean.isPaused());
    EXPECT_TRUE(quit.terminatingApp);
    testenv::pumpFor(0.05);
    EXPECT_EQ(closes.load(), 0) << "the window stays while the worker is inside the step";
    EXPECT_EQ(ends.load(), 0);
    EXPECT_EQ(bar.size(), 1) << "the step is not cut short";
    EXPECT_EQ(clean.progressValue(), 0);
    EXPECT_TRUE(worker.running());
    held.release();
    ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && ends.load() == 1; }));
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar.at(1).at(0).toInt(), 1) << "the step ends before the quit goes on";
    EXPECT_TRUE(ended.front().front().value<ostrelle::RunOutcome>().stopped);
    EXPECT_TRUE(fs::exists(logs() / "a.log"));
    EXPECT_EQ(closes.load(), 1);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
}

// A stop at any moment of a category counts as a finished clean does: by
// what left the disk. The stop comes at the category's announcement (the
// worker waits for its text to be shown), or from the category's removal
// itself between two entries or after the last (the deletion front door for
// the folders, the preferences program run after each application's caches
// for Application Junk).
TEST_F(CleanPartTest, AStopAtAnyMomentOfACategoryCountsWhatLeftTheDisk) {
    enum class At { Announcement, Deletion };
    struct Case {
        const char* name;
        int root;
        At at;
        std::size_t removedBeforeStop;
    };
    const fs::path safariCache = testenv::home() / "Library" / "Caches" / "com.apple.Safari";
    const auto appCache = [](int n) {
        return testenv::home() / "Library" / "Caches" / ("com.example.app" + std::to_string(n));
    };
    for (const Case c : {Case{"junk, at its announcement", engine::kJunkFilesRoot, At::Announcement, 0},
                         Case{"junk, after the last entry", engine::kJunkFilesRoot, At::Deletion, 3},
                         Case{"junk, after the first", engine::kJunkFilesRoot, At::Deletion, 1},
                         Case{"junk, before any", engine::kJunkFilesRoot, At::Deletion, 0},
                         Case{"trash, at its announcement", engine::kTrashFilesRoot, At::Announcement, 0},
                         Case{"trash, after the last entry", engine::kTrashFilesRoot, At::Deletion, 3},
                         Case{"trash, after the second", engine::kTrashFilesRoot, At::Deletion, 2},
                         Case{"safari's cache, at its announcement", engine::kInternetIssuesRoot, At::Announcement,
                              0},
                         Case{"safari's cache, after the first entry", engine::kInternetIssuesRoot, At::Deletion, 1},
                         Case{"safari's cache, after the last", engine::kInternetIssuesRoot, At::Deletion, 3},
                         Case{"application junk, at its announcement", engine::kApplicationJunkRoot,
                              At::Announcement, 0},
                         Case{"application junk, after the first application", engine::kApplicationJunkRoot,
                              At::Deletion, 1},
                         Case{"application junk, after the last", engine::kApplicationJunkRoot, At::Deletion, 3}}) {
        SCOPED_TRACE(c.name);
        // Three entries of 10, 20 and 30 bytes: files of the folder (the
        // log folder, the Trash, Safari's caches), or one file in each of
        // three applications' caches.
        std::vector<fs::path> entries;
        for (int n = 1; n <= 3; ++n) {
            if (c.root == engine::kApplicationJunkRoot) {
                const fs::path app = platform::systemPath("/Applications/App" + std::to_string(n) + ".app");
                fs::create_directories(app / "Contents");
                ASSERT_TRUE(platform::plistToFile(
                    PlistValue(platform::PlistDict{
                        {"CFBundleIdentifier", PlistValue("com.example.app" + std::to_string(n))}}),
                    app / "Contents" / "Info.plist", platform::PlistFormat::Xml));
                entries.push_back(appCache(n) / "cached");
            } else {
                const fs::path folder = c.root == engine::kJunkFilesRoot    ? logs()
                                        : c.root == engine::kTrashFilesRoot ? trash()
                                                                            : safariCache;
                entries.push_back(folder / std::string(1, char('a' + n - 1)));
            }
            testenv::writeFile(entries.back(), std::string(std::size_t(10 * n), 'x'));
        }
        if (c.root == engine::kInternetIssuesRoot)
            fs::create_directories(platform::systemPath("/Applications/Safari.app"));
        tree.clear();
        seen = Recorder{};
        engine::appendScanRoots(tree, browsers::browserLeafShapes());
        for (PlistValue& root : tree) set(root, 0, 0, 0);
        // What a scan found: the three entries, with their sizes on disk
        // for the folders.
        const bool folder = c.root == engine::kJunkFilesRoot || c.root == engine::kTrashFilesRoot;
        const std::uint64_t sizeFound = folder ? Clean::recountSystemData(tree[std::size_t(c.root)]).second : 60;
        set(tree[std::size_t(c.root)], 3, sizeFound, 1);
        if (c.root == engine::kInternetIssuesRoot) {
            PlistValue* safari = engine::findItemByDescriptionPath(tree, {"Internet Issues", "Safari Issues"});
            PlistValue* cache =
                engine::findItemByDescriptionPath(tree, {"Internet Issues", "Safari Issues", "Internet Cache"});
            ASSERT_TRUE(safari && cache);
            set(*safari, 3, 60, 1);
            set(*cache, 3, 60, 1);
        }
        issuesFound = 3;

        Clean* running = nullptr;
        // Removes this many of the entries, then stops the clean.
        const auto removeThenStop = [&] {
            for (std::size_t i = 0; i < c.removedBeforeStop && i < entries.size(); ++i) fs::remove_all(entries[i]);
            running->stop();
        };
        Clean::Needs n = needs();
        deletion.remove = [&](const std::vector<std::string>&) { removeThenStop(); };
        cleanerDeletion.remove = deletion.remove;
        n.appJunkHooks = [&] {
            engine::AppJunk::Hooks hooks;
            // After each application's caches: the stop comes once the
            // wanted number of them went.
            hooks.runDefaults = [&](const std::vector<std::string>&) {
                std::size_t gone = 0;
                for (const fs::path& entry : entries) gone += fs::exists(entry) ? 0 : 1;
                if (gone >= c.removedBeforeStop && !running->isStopAsked()) running->stop();
            };
            return hooks;
        };
        Clean clean(runNeeds(), std::move(n));
        running = &clean;
        watch(clean);
        const char* announcement = c.root == engine::kJunkFilesRoot       ? "Cleaning Junk Files"
                                   : c.root == engine::kTrashFilesRoot     ? "Cleaning Trash"
                                   : c.root == engine::kInternetIssuesRoot ? "Repairing Safari Cache"
                                                                           : "Cleaning AppJunk";
        if (c.at == At::Announcement)
            QObject::connect(&clean, &Clean::statusTextChanged, [&](const QString& text) {
                if (text == announcement) clean.stop();
            });
        QSignalSpy ended(&clean, &ostrelle::Run::ended);
        clean.clean(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));

        std::uint64_t stayed = 0;
        for (const fs::path& entry : entries) stayed += fs::exists(entry) ? 1 : 0;
        EXPECT_EQ(stayed, 3 - c.removedBeforeStop) << "the stop ends the removal at its next entry";
        const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
        EXPECT_TRUE(outcome.stopped);
        EXPECT_EQ(clean.fixedCount(), 3 - stayed);
        EXPECT_EQ(outcome.issues, stayed);
        EXPECT_EQ(number(tree[std::size_t(c.root)], key::kCount), stayed);
        if (folder) {
            EXPECT_EQ(clean.fixedSize(), sizeFound - Clean::recountSystemData(tree[std::size_t(c.root)]).second);
        }
        // A stop part-way through "Internet Issues" shows what it cleaned.
        const std::string row = c.at == At::Announcement                 ? "Skipped"
                                : stayed == 0                             ? "Cleaned"
                                : c.root == engine::kInternetIssuesRoot ? std::to_string(3 - stayed) + " Cleaned"
                                                                          : std::to_string(stayed);
        EXPECT_EQ(seen.rows[c.root].first, row);
        fs::remove_all(logs());
        fs::remove_all(safariCache);
        fs::remove_all(trash());
        fs::remove_all(platform::systemPath("/Applications"));
        for (int i = 1; i <= 3; ++i) fs::remove_all(appCache(i));
    }
}

// The clean's count of a category after its removal, held at each entry it
// counts until released, or until teardown has begun (which it then sees);
// with `slowOnceAway`, each entry counted from then on takes that long on the
// faked clock.
struct HeldCount {
    std::mutex mutex;
    std::condition_variable changed;
    int counted = 0;
    bool released = false;
    const std::atomic<bool>* away = nullptr;
    double slowOnceAway = 0;

    std::function<void(const std::string&)> hook() {
        return [this](const std::string&) {
            std::unique_lock lock(mutex);
            ++counted;
            changed.notify_all();
            while (!released && !away->load()) changed.wait_for(lock, std::chrono::milliseconds(1));
            if (away->load() && slowOnceAway > 0) platform::Clock::advance(slowOnceAway);
        };
    }
    int seen() {
        std::lock_guard lock(mutex);
        return counted;
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// The log folder holds four entries and the removal takes the first (and, as
// a stop mid-clean does, stops the clean there, or not). Its count afterwards
// is held at its first entry; a stop asked again (or the first one, asked
// while it counts) then cuts it short at its next entry, and so do a quit's
// "Yes, Skip Clean & Exit" and teardown once the quit's bound has passed (on
// the faked clock: moved on by the test, or by the count slowed past it).
// What it did not reach is not known to be gone: the category keeps what was
// there before the clean, its count reads cut short and nothing of it counts
// as fixed. Teardown comes last: it ends the worker.
TEST_F(CleanPartTest, AStopOrQuitWhileTheCountAfterTheRemovalRunsCutsItShort) {
    enum class Cut { Stop, Quit, Teardown };
    struct Case {
        const char* name;
        Cut cut;
        bool stoppedBefore;  // the removal stopped the clean
    };
    const std::vector<fs::path> entries{logs() / "a", logs() / "b", logs() / "c", logs() / "d"};
    for (const Case c : {Case{"a stop asked again", Cut::Stop, true},
                         Case{"a first stop asked while it counts", Cut::Stop, false},
                         Case{"a quit after a stop", Cut::Quit, true},
                         Case{"a quit while it counts", Cut::Quit, false},
                         Case{"teardown after a stop", Cut::Teardown, true}}) {
        SCOPED_TRACE(c.name);
        for (const fs::path& entry : entries) testenv::writeFile(entry, std::string(10, 'x'));
        tree.clear();
        seen = Recorder{};
        engine::appendScanRoots(tree, browsers::browserLeafShapes());
        for (PlistValue& root : tree) set(root, 0, 0, 0);
        const engine::CountResult found = Clean::recountSystemData(tree[engine::kJunkFilesRoot]);
        ASSERT_EQ(found.first, 4u);
        set(tree[engine::kJunkFilesRoot], found.first, found.second, 1);
        issuesFound = 4;

        platform::Clock::setFakeNow(platform::Clock::now());
        HeldCount held;
        held.away = &worker.tearingDown();
        held.slowOnceAway = ostrelle::Run::kQuitCountBound;
        Clean* running = nullptr;
        deletion.remove = [&](const std::vector<std::string>&) {
            fs::remove(entries.front());
            if (c.stoppedBefore) running->stop();
        };
        Clean::Needs n = needs();
        n.recounted = held.hook();
        Clean clean(runNeeds(), std::move(n));
        running = &clean;
        watch(clean);
        QSignalSpy ended(&clean, &ostrelle::Run::ended);

        auto alive = std::make_shared<bool>(true);
        std::atomic<int> closes{0}, ends{0};
        ostrelle::QuitFlow::Needs q;
        q.clean = &clean;
        q.cleanRun = &clean;
        q.workerRunning = std::shared_ptr<const std::atomic<bool>>(std::shared_ptr<void>(), &worker.runningFlag());
        q.alive = alive;
        q.closeWindow = [&] { ++closes; };
        q.windowShown = [&] { return closes.load() == 0; };
        q.terminate = [&] { ++ends; };
        ostrelle::QuitFlow quit(std::move(q));
        // The prompt is answered here, not by the script.
        if (c.cut == Cut::Quit)
            platform::AlertResponder::scriptButton(ostrelle::kWindowClosePromptCleanRunningTitle,
                                                   platform::AlertFirstButtonReturn + 9);

        clean.clean(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return held.seen() == 1; }));
        EXPECT_EQ(clean.isStopAsked(), c.stoppedBefore);
        switch (c.cut) {
            case Cut::Stop:
                clean.stop();
                break;
            case Cut::Quit:
                quit.terminateApp();
                quit.exitClicked(ostrelle::QuitPrompt::CleanRunning);
                platform::Clock::advance(ostrelle::Run::kQuitCountBound);
                break;
            case Cut::Teardown:
                // Joins the worker's thread without a turn of the main loop:
                // it returns only once the count has ended.
                clean.endForTeardown();
                break;
        }
        held.release();
        if (c.cut == Cut::Teardown) {
            EXPECT_EQ(held.seen(), 1) << "the count ends at its next entry";
            EXPECT_EQ(clean.fixedCount(), 0u);
            EXPECT_EQ(number(tree[engine::kJunkFilesRoot], key::kCount), 4u);
            ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
            EXPECT_EQ(clean.fixedCount(), 0u) << "nothing is fixed that was not measured gone";
            continue;
        }
        ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
        if (c.cut == Cut::Quit) {
            ASSERT_TRUE(testenv::pumpUntil([&] { return ends.load() == 1; }));
        }
        EXPECT_EQ(held.seen(), 1) << "the count ends at its next entry";
        const auto outcome = ended.front().front().value<ostrelle::RunOutcome>();
        EXPECT_TRUE(outcome.stopped);
        const PlistValue& junk = tree[engine::kJunkFilesRoot];
        EXPECT_TRUE(flag(junk, key::kCountCutShort)) << "the count reads cut short";
        EXPECT_EQ(number(junk, key::kCount), 4u) << "what the count did not reach is left";
        EXPECT_EQ(number(junk, key::kSizeNum), found.second);
        EXPECT_EQ(clean.fixedCount(), 0u) << "nothing is fixed that was not measured gone";
        EXPECT_EQ(clean.fixedSize(), 0u);
        EXPECT_EQ(outcome.issues, 4u);
        EXPECT_FALSE(fs::exists(entries.front()));
        fs::remove_all(logs());
    }
}

// A quit while the Trash holds more than the count after the removal can
// reach in its bound (a count made slow here: from the quit on, each entry
// takes 1/64 s on the faked clock), by the quit prompt's Yes or by teardown
// (a signal's quit): the count goes on until Run::kQuitCountBound after the
// quit, ends at its first entry past it, and the worker ends then. The log
// tells what the count reached, each entry it had listed included, as "at
// least N", never more than stayed and never 0; the tree keeps what was
// there before the clean, cut short.
TEST_F(CleanPartTest, AQuitCountsWhatStayedWithinItsBoundAndLogsItAsAtLeast) {
    constexpr double kStep = 1.0 / 64;
    const int stepsInBound = int(std::ceil(ostrelle::Run::kQuitCountBound / kStep));
    for (const bool teardown : {false, true}) {
        SCOPED_TRACE(teardown ? "teardown" : "the quit prompt's Yes");
        fs::remove_all(trash());
        testenv::writeFile(trash() / "a", "a");
        for (int f = 0; f < 5; ++f)
            for (int n = 0; n < 20; ++n)
                testenv::writeFile(trash() / ("d" + std::to_string(f)) / ("f" + std::to_string(10 + n)), "x");
        const std::uint64_t stays = 5 * 21;
        tree.clear();
        engine::appendScanRoots(tree, browsers::browserLeafShapes());
        for (PlistValue& root : tree) set(root, 0, 0, 0);
        set(tree[engine::kTrashFilesRoot], 1 + stays, 1 + stays, 1);
        issuesFound = 1 + stays;
        platform::Clock::setFakeNow(platform::Clock::now());

        // The count holds at its first entry until the quit has been asked
        // (let go, or teardown seen); from then on each entry takes kStep.
        std::mutex mutex;
        std::condition_variable changed;
        bool atFirst = false, letGo = false;
        int sinceQuit = 0;
        const std::atomic<bool>& away = worker.tearingDown();
        Clean::Needs n = needs();
        n.recounted = [&](const std::string&) {
            std::unique_lock lock(mutex);
            if (!atFirst) {
                atFirst = true;
                changed.notify_all();
                while (!letGo && !away.load()) changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            ++sinceQuit;
            platform::Clock::advance(kStep);
        };
        // The removal takes the loose file and stops there.
        deletion.remove = [](const std::vector<std::string>& paths) {
            if (!paths.empty()) fs::remove_all(paths.front());
        };
        Clean clean(runNeeds(), std::move(n));
        watch(clean);
        QSignalSpy ended(&clean, &ostrelle::Run::ended);

        testing::internal::CaptureStderr();
        clean.clean(this);
        // The worker asks the main thread for the tree on its way.
        ASSERT_TRUE(testenv::pumpUntil([&] {
            std::lock_guard lock(mutex);
            return atFirst;
        }));
        const double quitAt = platform::Clock::monotonicSeconds();
        if (teardown) {
            // Joins the worker without a turn of the main loop.
            clean.endForTeardown();
            EXPECT_TRUE(ended.isEmpty());
        } else {
            clean.stopForQuit();
            {
                std::lock_guard lock(mutex);
                letGo = true;
            }
            changed.notify_all();
            ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
        }
        const double spent = platform::Clock::monotonicSeconds() - quitAt;
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(sinceQuit, stepsInBound) << "the count ends at its first entry past its bound";
        EXPECT_LE(spent, ostrelle::Run::kQuitCountBound + kStep) << "the worker ends with the count";
        const auto onDisk = std::uint64_t(
            std::distance(fs::recursive_directory_iterator(trash()), fs::recursive_directory_iterator()));
        ASSERT_EQ(onDisk, stays);
        const std::string said = "Trash Files: at least ";
        const std::size_t at = log.find(said);
        ASSERT_NE(at, std::string::npos) << log;
        const std::uint64_t atLeast = std::stoull(log.substr(at + said.size()));
        EXPECT_GE(atLeast, std::uint64_t(sinceQuit)) << "what it counted is there";
        EXPECT_LE(atLeast, onDisk) << "never more than stayed";
        EXPECT_NE(log.find(" not cleaned (the count was cut short by the quit), left in place: the clean was stopped",
                           at),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Trash Files: 0 not cleaned"), std::string::npos) << log;
        // What the worker still posted ends the run on the main thread.
        ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));
        EXPECT_EQ(clean.fixedCount(), 0u) << "nothing is fixed that was not measured gone";
        if (!teardown) {
            EXPECT_GE(number(tree[engine::kTrashFilesRoot], key::kCount), onDisk);
            EXPECT_TRUE(flag(tree[engine::kTrashFilesRoot], key::kCountCutShort));
        }
    }
}

// The Trash holds four entries (a file, a folder and the two files in it).
// A scan skipped as the Trash's count began counted none of them; one
// skipped part-way (as a tree it leaves) counted one. The clean hands the
// Trash's top-level entries over whole either way: it counts every entry
// that left, its row reads cleaned, and what went beyond the scan's count is
// told apart.
TEST_F(CleanPartTest, ASkippedTrashScanThenACleanCountsEveryEntryThatLeft) {
    // Stops the scan as the Trash's count is about to begin.
    struct StopAtTrash final : ostrelle::CategoryMarks {
        Scan* scan = nullptr;
        void startCategory(int row, std::function<void()> reached) override {
            if (row == engine::kTrashFilesRoot) scan->stop();
            reached();
        }
        void stopBinaryCutter(std::function<void()> reached) override { reached(); }
    };
    for (const bool partWay : {false, true}) {
        SCOPED_TRACE(partWay ? "skipped part-way" : "skipped as the count began");
        testenv::writeFile(trash() / "a", std::string(100, 'a'));
        testenv::writeFile(trash() / "d" / "b", std::string(5000, 'b'));
        testenv::writeFile(trash() / "d" / "c", std::string(9000, 'c'));
        tree.clear();
        seen = Recorder{};
        if (partWay) {
            engine::appendScanRoots(tree, browsers::browserLeafShapes());
            for (PlistValue& root : tree) set(root, 0, 0, 0);
            set(tree[engine::kTrashFilesRoot], 1, 100, 1);
            (*tree[engine::kTrashFilesRoot].dict())[key::kCountCutShort] = PlistValue(true);
            issuesFound = 1;
        } else {
            Scan::Needs scanNeeds;
            scanNeeds.cleaners = &cleaners;
            scanNeeds.schedule = &schedule;
            Scan scan(runNeeds(), scanNeeds);
            StopAtTrash marks;
            marks.scan = &scan;
            scan.setCategoryMarks(&marks);
            scan.scan(this);
            ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
            // The clean below is handed the tree this scan left.
            tree = scan.tree().nodes();
            ASSERT_EQ(tree.size(), 5u);
            EXPECT_EQ(number(tree[engine::kTrashFilesRoot], key::kCount), 0u);
            for (PlistValue& root : tree) (*root.dict())[key::kMark] = PlistValue(0);
            (*tree[engine::kTrashFilesRoot].dict())[key::kMark] = PlistValue(1);
            issuesFound = scan.issuesFound();
            EXPECT_EQ(issuesFound, 0u);
        }
        const engine::CountResult there = Clean::recountSystemData(tree[engine::kTrashFilesRoot]);
        ASSERT_EQ(there.first, 4u);

        Clean clean(runNeeds(), needs());
        watch(clean);
        QSignalSpy ended(&clean, &ostrelle::Run::ended);
        clean.clean(this);
        ASSERT_TRUE(testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); }));

        EXPECT_TRUE(fs::is_empty(trash()));
        EXPECT_EQ(clean.fixedCount(), 4u);
        EXPECT_EQ(clean.fixedSize(), there.second);
        EXPECT_EQ(clean.remaining(), 0u);
        EXPECT_EQ(ended.front().front().value<ostrelle::RunOutcome>().issues, 0u);
        EXPECT_EQ(number(tree[engine::kTrashFilesRoot], key::kCount), 0u);
        EXPECT_EQ(seen.rows[engine::kTrashFilesRoot].first, "Cleaned");
        EXPECT_EQ(clean.cleanFixedBeyondScan(engine::kTrashFilesRoot), partWay ? 3u : 4u);
        EXPECT_EQ(clean.cleanFixedBeyondScan(engine::kJunkFilesRoot), 0u);
    }
}

// What a category's removal left is logged with the number of entries that
// stayed (a folder left whole with all inside it), not with the number of
// paths its removal reported left.
TEST_F(CleanPartTest, TheLogCountsEveryEntryThatStayed) {
    testenv::writeFile(trash() / "x", "x");
    for (int i = 0; i < 5; ++i) testenv::writeFile(trash() / "held" / std::to_string(i), "h");
    engine::appendScanRoots(tree, browsers::browserLeafShapes());
    for (PlistValue& root : tree) set(root, 0, 0, 0);
    set(tree[engine::kTrashFilesRoot], 7, 7, 1);
    issuesFound = 7;
    deletion.remove = [&](const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            if (fs::path(path).filename() == "held")
                deletion.leaveInPlace(path, "permission denied");
            else
                fs::remove_all(path);
        }
    };
    Clean clean(runNeeds(), needs());
    watch(clean);
    QSignalSpy ended(&clean, &ostrelle::Run::ended);
    testing::internal::CaptureStderr();
    clean.clean(this);
    const bool done = testenv::pumpUntil([&] { return ended.size() == 1 && !worker.running(); });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_NE(log.find("Trash Files: 6 not cleaned, left in place: permission denied"), std::string::npos) << log;
    EXPECT_EQ(clean.fixedCount(), 1u);
    EXPECT_EQ(clean.remaining(), 6u);
}

// The clean of Safari's cookies asks the keep list on the main thread; the
// controller goes while that question waits. The question is given up and
// answers "keep": no cookie goes, though both are on the delete list, and the
// thread is joined without a turn of the main loop.
TEST_F(CleanPartTest, TeardownWhileTheKeepListIsAskedKeepsEveryCookie) {
    const fs::path file = browsers::sharedCookieStorageFile();
    fs::create_directories(file.parent_path());
    std::vector<browsers::BinaryCookie> cookies(2);
    cookies[0].domain = "a.example.org";
    cookies[1].domain = ".b.example.org";
    for (browsers::BinaryCookie& cookie : cookies) cookie.name = "n", cookie.path = "/", cookie.value = "v";
    ASSERT_TRUE(browsers::writeBinaryCookiesFile(file, browsers::binaryCookieJarFromCookies(cookies)));
    presets.loadCookies();
    cookieSettings.makeLists();
    ASSERT_TRUE(cookieSettings.disAllowedListContains(browsers::CookieBrowser::Safari, "a.example.org"));
    ASSERT_FALSE(cookieSettings.allowedListContains(browsers::CookieBrowser::Safari, "b.example.org"));

    // Safari is installed; only its cookies are marked.
    fs::create_directories(testenv::root() / "Applications" / "Safari.app");
    engine::appendScanRoots(tree, browsers::browserLeafShapes());
    for (PlistValue& root : tree) set(root, 0, 0, 0);
    PlistValue& internet = tree[engine::kInternetIssuesRoot];
    set(internet, 2, 100, 1);
    bool found = false;
    for (PlistValue& browser : *engine::itemChildren(internet))
        if (engine::itemDescription(browser) == std::string(engine::browsernode::kSafari))
            for (PlistValue& leaf : *engine::itemChildren(browser))
                if (engine::itemDescription(leaf) == std::string(engine::leafname::kCookies)) {
                    set(leaf, 2, 100, 1);
                    found = true;
                }
    ASSERT_TRUE(found);
    issuesFound = 2;

    // The worker reads what files were left just before it cleans a marked
    // leaf: there it waits until the main thread has left its loop for good.
    std::atomic<bool> atTheLeaf{false}, goOn{false};
    Clean::Needs n = needs();
    deletion.leftCount = [&] {
        if (!atTheLeaf.exchange(true))
            while (!goOn.load()) std::this_thread::yield();
        return std::uint64_t(0);
    };
    Clean clean(runNeeds(), std::move(n));
    watch(clean);
    QSignalSpy ended(&clean, &ostrelle::Run::ended);
    clean.clean(this);
    ASSERT_FALSE(clean.skipsInternetIssues());
    ASSERT_TRUE(testenv::pumpUntil([&] { return atTheLeaf.load(); }));
    // From here on the main thread serves nothing: the keep question waits.
    bool loopTurned = false;
    platform::dispatchAsyncMain([&] { loopTurned = true; });
    goOn = true;
    clean.endForTeardown();
    EXPECT_FALSE(loopTurned) << "teardown served no event";
    EXPECT_TRUE(deletion.stopped) << "the teardown stopped the clean and its deletions";

    auto jar = browsers::readBinaryCookiesFile(file);
    ASSERT_TRUE(jar);
    std::vector<std::string> left;
    for (const auto& cookie : jar->allCookies()) left.push_back(cookie.domain);
    EXPECT_EQ(left, (std::vector<std::string>{"a.example.org", ".b.example.org"}));
    EXPECT_EQ(clean.fixedCount(), 0u);

    // The refresh after the clean was given up too: the lists are as they were.
    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
    EXPECT_TRUE(cookieSettings.disAllowedListContains(browsers::CookieBrowser::Safari, "a.example.org"));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended.front().front().value<ostrelle::RunOutcome>().stopped);
}

}  // namespace

// Cleans asked for while the scan runs start nothing; the record of them keeps
// only the latest ones, so a session that runs for weeks does not grow it.
TEST_F(CleanPartTest, RequestsMadeWhileTheScanRunsAreRecordedUpToTheLatestFew) {
    scanRuns = true;
    Clean clean(runNeeds(), needs());
    watch(clean);
    int senders[Clean::kRequestsKept + 6];
    for (const int& sender : senders) clean.clean(&sender);
    EXPECT_FALSE(clean.isRunning());
    ASSERT_EQ(clean.requests().size(), Clean::kRequestsKept);
    EXPECT_EQ(clean.requests().front(), &senders[6]);
    EXPECT_EQ(clean.requests().back(), &senders[Clean::kRequestsKept + 5]);
}

// A clean whose removal is stuck in a system call (a read of a pipe nobody
// writes to, as a file system that does not answer would hold it) when the
// program quits: teardown gives its worker the program's limit, then logs
// what the category under way leaves not known to be cleaned, counted as
// left (the scan's count of it), before the last resort, which here lets the
// thread go. The faked clock passes the limit as teardown waits.
TEST_F(CleanPartTest, ACleanStuckAtTheQuitLogsWhatItLeavesBeforeTheLastResort) {
    platform::Clock::setFakeNow(platform::Clock::now());
    testenv::writeFile(trash() / "a", "a");
    engine::appendScanRoots(tree, browsers::browserLeafShapes());
    for (PlistValue& root : tree) set(root, 0, 0, 0);
    set(tree[engine::kTrashFilesRoot], 7, 700, 1);
    issuesFound = 7;
    int channel[2];
    ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
    std::atomic<bool> stuck{false};
    deletion.remove = [&](const std::vector<std::string>&) {
        stuck = true;
        char byte = 0;
        (void)!::read(channel[0], &byte, 1);
    };
    int lastResorts = 0;
    ostrelle::RunWorker::setStuckThreadLimit(1.0, [&] {
        ++lastResorts;
        EXPECT_EQ(::write(channel[1], "x", 1), 1);
    });
    Clean clean(runNeeds(), needs());
    watch(clean);
    testing::internal::CaptureStderr();
    clean.clean(this);
    ASSERT_TRUE(testenv::pumpUntil([&] { return stuck.load(); }));
    clean.endForTeardown();
    const std::string log = testing::internal::GetCapturedStderr();
    ostrelle::RunWorker::setStuckThreadLimit(0, {});
    ::close(channel[0]);
    ::close(channel[1]);

    EXPECT_EQ(lastResorts, 1);
    const std::size_t limit = log.find("The worker thread did not end within 1 seconds of being stopped");
    const std::size_t told = log.find(
        "Trash Files: 7 not known to be cleaned, counted as left (the program ended while its clean waited on a "
        "file system that does not answer)");
    ASSERT_NE(limit, std::string::npos) << log;
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_LT(limit, told);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !worker.running(); }));
}

// A worker stuck in a system call (here a read of a pipe nobody writes to,
// as an open of a FIFO would be) does not hold teardown, and so the quit,
// past the program's limit: the last resort is taken once. The fake clock
// passes the limit as teardown waits; the last resort of the test lets the
// thread go, so that it can still be joined.
TEST(RunWorkerLimit, AThreadStuckInASystemCallDoesNotHoldTeardownPastTheLimit) {
    platform::Clock::setFakeNow(platform::SystemTime{});
    int channel[2];
    ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
    int lastResorts = 0;
    ostrelle::RunWorker::setStuckThreadLimit(20, [&] {
        ++lastResorts;
        EXPECT_EQ(::write(channel[1], "x", 1), 1);
    });
    {
        ostrelle::RunWorker worker;
        int stops = 0;
        worker.start(
            [&] {
                char byte = 0;
                (void)!::read(channel[0], &byte, 1);
            },
            [&] { ++stops; });
        const double before = platform::Clock::monotonicSeconds();
        worker.tearDown();
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(lastResorts, 1);
        EXPECT_GE(platform::Clock::monotonicSeconds() - before, 20.0);
    }
    ostrelle::RunWorker::setStuckThreadLimit(0, {});
    EXPECT_EQ(lastResorts, 1);
    ::close(channel[0]);
    ::close(channel[1]);
}
