// The system scan over a fixture home: what it counts, where each count goes
// (leaf, browser node, root, totals), the rows it leaves, how it ends in each
// launch mode, and its stop, pause and one-at-a-time rules.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QCheckBox>
#include <QLabel>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>

#include "Child.h"
#include "AppDelegate.h"
#include "Authentication.h"
#include "BrowserLeaves.h"
#include "Child.h"
#include "Clock.h"
#include "HoverButton.h"
#include "MainWindow.h"
#include "Paths.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "TestEnvironment.h"
#include "UnderlineButton.h"
#include "WindowPopup.h"
#include "Workspace.h"

namespace {

using testenv::pumpFor;
using testenv::pumpUntil;

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;
using platform::PlistValue;
namespace key = engine::scanitem;



std::uint64_t lstatSize(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::uint64_t scanNumber(const PlistValue& node, const char* name) {
    const PlistValue* value = node.find(name);
    return value ? std::uint64_t(value->toInt()) : 0;
}

bool scanDone(const PlistValue& node) {
    const PlistValue* value = node.find(key::kScanDone);
    return value && value->toBool();
}

class ScanDriverTest : public testing::Test {
protected:
    void SetUp() override {
        // "Auto Quit Browsers" is on by default: no scan here ever looks at,
        // let alone quits, a real browser.
        std::filesystem::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // A full scan is about 33 s of program time: here a few tens of ms.
        platform::Clock::setTimeScale(2e-3);
        controller_.awakeFromNib();
        controller_.setSchedule(std::make_unique<ostrelle::Schedule>());
    }
    void TearDown() override {
        // Nothing of a scan outlives its test.
        ASSERT_TRUE(pumpUntil([&] { return !controller_.runWorker().running(); }));
        platform::Workspace::setProcRoot("/proc");
    }

    bool scanEnded() { return pumpUntil([&] { return !controller_.runWorker().running(); }); }

    static fs::path logs() { return testenv::home() / "Library" / "Logs"; }
    static fs::path trash() { return testenv::home() / ".Trash"; }

    MainWindow& window() { return *controller_.window(); }
    AppDelegate controller_;
};

TEST_F(ScanDriverTest, CountsTheFixtureHomeIntoEveryLevelAndTheTotals) {
    // Logs: three files and a folder of two (six entries); Trash: three files;
    // Safari installed with a cache of two files.
    testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
    testenv::writeFile(logs() / "b.log", std::string(20, 'b'));
    testenv::writeFile(logs() / "c.log", std::string(30, 'c'));
    testenv::writeFile(logs() / "sub" / "d.log", std::string(40, 'd'));
    testenv::writeFile(logs() / "sub" / "e.log", std::string(50, 'e'));
    testenv::writeFile(trash() / "x", std::string(100, 'x'));
    testenv::writeFile(trash() / "y", std::string(200, 'y'));
    testenv::writeFile(trash() / "z", std::string(300, 'z'));
    fs::create_directories(platform::systemPath("/Applications/Safari.app"));
    testenv::writeFile(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "Cache.db", std::string(64, 'q'));
    testenv::writeFile(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "fsCached", std::string(36, 'q'));
    const std::uint64_t junkBytes = 150 + lstatSize(logs() / "sub");
    window().show();

    controller_.scanPart().scan(&controller_);
    EXPECT_TRUE(controller_.scanPart().isRunning());
    ASSERT_TRUE(scanEnded());

    const auto& tree = controller_.scanPart().tree().nodes();
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(scanNumber(tree[0], key::kCount), 6u);
    EXPECT_EQ(scanNumber(tree[0], key::kSizeNum), junkBytes);
    EXPECT_EQ(scanNumber(tree[2], key::kCount), 3u);
    EXPECT_EQ(scanNumber(tree[2], key::kSizeNum), 600u);
    for (const PlistValue& root : tree) EXPECT_TRUE(scanDone(root));

    // The one browser leaf that found something: leaf, node and root agree.
    const PlistValue* safari = engine::findItemByDescriptionPath(tree, {"Internet Issues", "Safari Issues"});
    const PlistValue* cache =
        engine::findItemByDescriptionPath(tree, {"Internet Issues", "Safari Issues", "Internet Cache"});
    ASSERT_TRUE(safari && cache);
    const std::uint64_t cacheCount = scanNumber(*cache, key::kCount);
    const std::uint64_t cacheBytes = scanNumber(*cache, key::kSizeNum);
    EXPECT_GT(cacheCount, 0u);
    EXPECT_GE(cacheBytes, 100u);
    EXPECT_EQ(scanNumber(*safari, key::kCount), cacheCount);
    EXPECT_EQ(scanNumber(*safari, key::kSizeNum), cacheBytes);
    EXPECT_EQ(scanNumber(tree[1], key::kCount), cacheCount);
    EXPECT_EQ(scanNumber(tree[1], key::kSizeNum), cacheBytes);

    EXPECT_EQ(controller_.scanPart().issuesFound(), 6 + 3 + cacheCount);
    EXPECT_EQ(controller_.scanPart().sizeFound(), junkBytes + 600 + cacheBytes);

    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "6");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text(), QString::number(cacheCount));
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "3");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldAppJunk")->text(), "0");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldBinaryCutter")->text(), "0");
    // The display went through every mark to 100 and was then reset.
    EXPECT_EQ(testenv::child<QLabel>(window(), "textScanProcess")->text(), "0");

    EXPECT_FALSE(controller_.scanPart().isRunning());
    EXPECT_TRUE(platform::Authentication().GetValueForTag("lastScanDate").has_value());
    EXPECT_GT(controller_.scanPart().duration(), 0.0);
    EXPECT_TRUE(testenv::child<QLabel>(window(), "mainLastScanText")->text().startsWith("Last Scan: "));
    EXPECT_GT(testenv::child<QLabel>(window(), "mainLastScanText")->text().size(), QString("Last Scan: ").size());
    // The window was up: no corner popup.
    EXPECT_FALSE(window().cornerPopups().isVisible());
}

TEST_F(ScanDriverTest, NothingToCountShowsCheckMarksAndZeroes) {
    window().show();
    controller_.scanPart().scan(&controller_);
    ASSERT_TRUE(scanEnded());
    EXPECT_EQ(controller_.scanPart().issuesFound(), 0u);
    EXPECT_EQ(controller_.scanPart().sizeFound(), 0u);
    for (QLabel* row : {testenv::child<QLabel>(window(), "textFieldCountJunkFiles"), testenv::child<QLabel>(window(), "textFieldCountInternetIssues"),
                        testenv::child<QLabel>(window(), "textFieldCountTrashFiles"), testenv::child<QLabel>(window(), "textFieldAppJunk"), testenv::child<QLabel>(window(), "textFieldBinaryCutter")})
        EXPECT_EQ(row->text(), "0");
    EXPECT_TRUE(platform::Authentication().GetValueForTag("lastScanDate").has_value());
    ASSERT_TRUE(pumpUntil([&] { return !testenv::child<QLabel>(window(), "mainIssuesDetailText")->text().isEmpty(); }));
    EXPECT_EQ(testenv::child<QLabel>(window(), "mainIssuesDetailText")->text(), "Issues Detected: 0");
    EXPECT_TRUE(testenv::child<QFrame>(window(), "mainSomeIssueBox")->isHidden());
}

TEST_F(ScanDriverTest, MainWindowSummaryFollowsTheIssueCount) {
    controller_.results().mainButton().showIssuesFound(12345678901ull);
    EXPECT_EQ(testenv::child<QLabel>(window(), "mainIssuesDetailText")->text(), "Issues Detected: 12345678901");
    EXPECT_EQ(testenv::child<QLabel>(window(), "mainIssuesDetailText")->palette().color(QPalette::WindowText), QColor(173, 35, 30));
    EXPECT_FALSE(testenv::child<QFrame>(window(), "mainSomeIssueBox")->isHidden());
    EXPECT_TRUE(testenv::child<QLabel>(window(), "mainErrDescText")->text().startsWith("Our scan indicated"));
    controller_.results().mainButton().showIssuesFound(0);
    EXPECT_EQ(testenv::child<QLabel>(window(), "mainIssuesDetailText")->palette().color(QPalette::WindowText), QColor(88, 170, 56));
    EXPECT_TRUE(testenv::child<QFrame>(window(), "mainSomeIssueBox")->isHidden());
    EXPECT_TRUE(testenv::child<QLabel>(window(), "mainErrDescText")->text().startsWith("Congratulation!"));
}

TEST_F(ScanDriverTest, OtherProductsShowWhetherTheyAreInstalled) {
    // Before any scan: no empty issue frame, the link reads its caption, and
    // each product row says which product it offers.
    EXPECT_TRUE(testenv::child<QFrame>(window(), "mainSomeIssueBox")->isHidden());
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(window(), "buttonUnderlineMain")->attributedTitle(), QStringLiteral("Scan Again"));
    EXPECT_EQ(testenv::child<QLabel>(window(), "solution1Name")->text(), "Wendrift");
    EXPECT_EQ(testenv::child<QLabel>(window(), "solution2Name")->text(), "Kellabor");
    fs::create_directories(platform::systemPath("/Applications/Kellabor/Kellabor.app"));
    controller_.updateSolution();
    EXPECT_EQ(testenv::child<QLabel>(window(), "solution1Text")->text(), "Not Present");
    EXPECT_EQ(testenv::child<QLabel>(window(), "solution2Text")->text(), "Present");
    fs::create_directories(platform::systemPath("/Applications/Wendrift.app"));
    controller_.updateSolution();
    EXPECT_EQ(testenv::child<QLabel>(window(), "solution1Text")->text(), "Present");
}

struct EndingCase {
    const char* name;
    bool scheduled;
    bool windowVisible;
    const char* after4Days;  // tag value, or none
    bool popupShown;
    const char* popupLabel;
    bool windowShownAfter;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class ScanEndingTest : public ScanDriverTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(ScanEndingTest, ChoosesTheEndingByLaunchMode) {
    const EndingCase& c = GetParam();
    testenv::writeFile(logs() / "one.log", "x");  // one issue to report
    if (c.after4Days) platform::Authentication().SetValueForTag("after4Days", c.after4Days);
    if (c.windowVisible) window().show();
    testenv::child<QCheckBox>(window(), "bramwickCheckButton")->setCheckable(true);
    testenv::child<QCheckBox>(window(), "bramwickCheckButton")->setChecked(true);

    controller_.scanPart().scan(c.scheduled ? static_cast<const void*>(controller_.schedule()) : &controller_);
    EXPECT_EQ(controller_.scanPart().isScheduledRun(), c.scheduled);
    ASSERT_TRUE(scanEnded());

    EXPECT_EQ(window().cornerPopups().isVisible(), c.popupShown) << c.name;
    if (c.popupShown) {
        EXPECT_EQ(testenv::child<QLabel>(window(), "bramwickLabel")->text(), c.popupLabel);
        EXPECT_EQ(testenv::child<QLabel>(window(), "textIssuestotal")->text(), "1");
    }
    if (c.scheduled) {
        // The schedule's run stays marked until the next scan or clean.
        EXPECT_TRUE(controller_.scanPart().isScheduledRun());
        if (c.popupShown) {
            EXPECT_FALSE(testenv::child<QCheckBox>(window(), "bramwickCheckButton")->isChecked());
        }
    }
    EXPECT_EQ(window().isVisible(), c.windowShownAfter) << c.name;
    // A scheduled scan never starts a clean, nor does a plain one.
    EXPECT_TRUE(controller_.cleanPart().requests().empty());
}

const EndingCase kEndings[] = {
    {"NormalWindowHidden", false, false, nullptr, true, "Ostrelle conducted a scan and", false},
    {"NormalWindowVisible", false, true, nullptr, false, "", true},
    {"ScheduledFirstDays", true, false, "NO", true, "Ostrelle conducted a scheduled scan and", false},
    {"ScheduledAfterFourDays", true, false, "YES", false, "", true},
};

INSTANTIATE_TEST_SUITE_P(Modes, ScanEndingTest, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanDriverTest, OptimizeStartsACleanAfterACompletedScan) {
    testenv::writeFile(logs() / "one.log", "x");
    window().show();
    controller_.scanPart().scan(nullptr);
    ASSERT_EQ(controller_.scanPart().requests().size(), 1u);
    // A clean follows a scan that ends with issues while the flag is set.
    controller_.scanPart().cleanAfterwards();
    ASSERT_TRUE(scanEnded());
    ASSERT_TRUE(pumpUntil([&] { return !controller_.cleanPart().requests().empty(); }));
}

// The counts of a watched run keep only the latest path and ring value; what
// the screen shows once a count has returned is its last entry, whether or
// not the watch's timer has fired meanwhile, and the figures are the engine's.
TEST_F(ScanDriverTest, WatchedCountsEndShowingTheirLastEntry) {
    testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
    testenv::writeFile(logs() / "sub" / "z.log", std::string(20, 'z'));
    testenv::writeFile(trash() / "x", std::string(5, 'x'));
    testenv::writeFile(trash() / "y", std::string(7, 'y'));
    platform::PlistArray tree;
    engine::appendScanRoots(tree, browsers::browserLeafShapes());
    // Here no timer can fire: everything below runs without the event loop.
    controller_.scanPart().watchProgress(true);

    const engine::CountResult junk = controller_.scanPart().countSystemDetailsToClear(tree[engine::kJunkFilesRoot]);
    EXPECT_EQ(junk, engine::CountResult(3, 30 + lstatSize(logs() / "sub")));
    EXPECT_EQ(testenv::child<QLabel>(window(), "progressTextParth")->text(), "sub/z.log");

    const engine::CountResult trashed = controller_.scanPart().countSystemDetailsToClear(tree[engine::kTrashFilesRoot]);
    EXPECT_EQ(trashed, engine::CountResult(2, 12));
    EXPECT_EQ(testenv::child<QLabel>(window(), "progressTextParth")->text(), "y");
    controller_.scanPart().watchProgress(false);

    // Unwatched, the updates go through the main queue as they come.
    testenv::writeFile(logs() / "zz.log", "z");
    controller_.scanPart().countSystemDetailsToClear(tree[engine::kJunkFilesRoot]);
    ASSERT_TRUE(pumpUntil([&] { return testenv::child<QLabel>(window(), "progressTextParth")->text() == "zz.log"; }));
}

TEST_F(ScanDriverTest, AbortKeepsThePartialJunkCountAndSkipsTheLaterRows) {
    for (int i = 0; i < 60; ++i) testenv::writeFile(logs() / ("f" + std::to_string(100 + i) + ".log"), "1234");
    testenv::writeFile(trash() / "x", "x");
    testenv::writeFile(trash() / "y", "y");
    platform::Clock::setTimeScale(0.05);  // 5 ms per log entry

    controller_.scanPart().scan(&controller_);
    // Stop once a few log entries have been counted.
    ASSERT_TRUE(pumpUntil([&] {
        const QString shown = testenv::child<QLabel>(window(), "progressTextParth")->text();
        return shown.startsWith("f1") && shown >= QStringLiteral("f105.log");
    }));
    controller_.scanPart().stop();
    ASSERT_TRUE(scanEnded());

    const std::uint64_t counted = scanNumber(controller_.scanPart().tree().nodes()[0], key::kCount);
    EXPECT_GE(counted, 5u);
    EXPECT_LT(counted, 60u);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), QString::number(counted));
    EXPECT_EQ(controller_.scanPart().issuesFound(), counted);
    for (QLabel* row : {testenv::child<QLabel>(window(), "textFieldCountInternetIssues"), testenv::child<QLabel>(window(), "textFieldCountTrashFiles"),
                        testenv::child<QLabel>(window(), "textFieldAppJunk"), testenv::child<QLabel>(window(), "textFieldBinaryCutter")})
        EXPECT_EQ(row->text(), "Skipped");
    EXPECT_EQ(scanNumber(controller_.scanPart().tree().nodes()[2], key::kCount), 0u);
    // A stopped scan reports nothing in a corner, even with the window hidden.
    EXPECT_FALSE(window().cornerPopups().isVisible());
    EXPECT_FALSE(controller_.scanPart().isStopAsked());
    EXPECT_FALSE(controller_.scanPart().isRunning());
}

TEST_F(ScanDriverTest, PauseHoldsTheThreadUntilReleased) {
    testenv::writeFile(logs() / "one.log", "x");
    window().show();
    controller_.scanPart().scan(&controller_);
    // The thread has not reached its first pause point yet: it needs the
    // main thread first.
    controller_.scanPart().pause();
    // The thread shows it has reached the pause point by pausing the video,
    // which sets where the pause left it (never negative); then it stays
    // there, for longer than a whole scan at this scale.
    controller_.categoryAnimations().videoScan().pauseTime = -1;
    ASSERT_TRUE(pumpUntil([&] { return controller_.categoryAnimations().videoScan().pauseTime >= 0; }));
    pumpFor(0.15);
    EXPECT_TRUE(controller_.runWorker().running());
    EXPECT_TRUE(controller_.scanPart().isRunning());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "To Be Scanned");
    EXPECT_FALSE(controller_.categoryAnimations().videoScan().isPlaying());

    controller_.scanPart().resume();
    ASSERT_TRUE(scanEnded());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "1");
    // The pause ended by resuming the scan video.
    EXPECT_TRUE(controller_.categoryAnimations().videoScan().isPlaying());
}

TEST_F(ScanDriverTest, BrowserLeavesWaitAtThePausePointAndAStopThereSkipsTheRest) {
    testenv::writeFile(logs() / "one.log", "x");
    fs::create_directories(platform::systemPath("/Applications/Safari.app"));
    testenv::writeFile(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "Cache.db", "data");
    window().show();
    controller_.scanPart().scan(&controller_);
    // The display climbs to its mark before the first leaf: pause then.
    ASSERT_TRUE(pumpUntil([&] { return testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text() == "Scanning"; }));
    controller_.scanPart().pause();
    controller_.categoryAnimations().videoScan().pauseTime = -1;
    ASSERT_TRUE(pumpUntil([&] { return controller_.categoryAnimations().videoScan().pauseTime >= 0; }));
    pumpFor(0.15);
    const PlistValue* cache = engine::findItemByDescriptionPath(
        controller_.scanPart().tree().nodes(), {"Internet Issues", "Safari Issues", "Internet Cache"});
    ASSERT_TRUE(cache);
    EXPECT_EQ(scanNumber(*cache, key::kCount), 0u);
    EXPECT_TRUE(controller_.runWorker().running());

    controller_.scanPart().stop();
    controller_.scanPart().resume();
    ASSERT_TRUE(scanEnded());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "1");
    EXPECT_TRUE(scanDone(controller_.scanPart().tree().nodes()[0]));
    EXPECT_FALSE(scanDone(controller_.scanPart().tree().nodes()[1]));
    for (QLabel* row : {testenv::child<QLabel>(window(), "textFieldCountInternetIssues"), testenv::child<QLabel>(window(), "textFieldCountTrashFiles"),
                        testenv::child<QLabel>(window(), "textFieldAppJunk"), testenv::child<QLabel>(window(), "textFieldBinaryCutter")})
        EXPECT_EQ(row->text(), "Skipped");
    EXPECT_EQ(controller_.scanPart().issuesFound(), 1u);
}

TEST_F(ScanDriverTest, ScanWhileAScanOrACleanRunsDoesNothing) {
    window().show();
    controller_.scanPart().scan(&controller_);
    controller_.scanPart().scan(&controller_);
    controller_.scanPart().scan(controller_.schedule());
    EXPECT_EQ(controller_.scanPart().requests().size(), 1u);
    EXPECT_FALSE(controller_.scanPart().isScheduledRun());
    ASSERT_TRUE(scanEnded());

    // A clean under way holds the worker the two runs share: no scan starts.
    QSignalSpy scanBegun(&controller_.scanPart(), &ostrelle::Run::begun);
    controller_.cleanPart().clean(&controller_);
    ASSERT_TRUE(controller_.cleanPart().isRunning());
    controller_.scanPart().scan(&controller_);
    EXPECT_EQ(controller_.scanPart().requests().size(), 1u);
    EXPECT_FALSE(controller_.scanPart().isRunning());
    EXPECT_EQ(scanBegun.size(), 0);
    ASSERT_TRUE(scanEnded());
    controller_.scanPart().scan(&controller_);
    EXPECT_EQ(controller_.scanPart().requests().size(), 2u);
    ASSERT_TRUE(scanEnded());
}

TEST_F(ScanDriverTest, AutoQuitWithNoBrowserRunningShowsNoAlertButWaits) {
    // On the fake clock, which only the scan's own waits move: the program
    // time a whole scan takes, without the check and with it.
    platform::Clock::advance(0);
    window().show();
    std::vector<double> took;
    for (const bool autoQuit : {false, true}) {
        controller_.presets().dictCookies[ostrelle::kAutoQuitBrowsers] = autoQuit;
        const double start = platform::Clock::monotonicSeconds();
        controller_.scanPart().scan(&controller_);
        ASSERT_TRUE(scanEnded());
        took.push_back(platform::Clock::monotonicSeconds() - start);
    }
    EXPECT_FALSE(controller_.selfDismissAlert().isShown());
    // The scan video was paused around the wait and resumed after it.
    EXPECT_TRUE(controller_.categoryAnimations().videoScan().isPlaying());
    // One second more than a scan without the check.
    EXPECT_NEAR(took[1] - took[0], 1.0, 1e-6) << took[0] << " " << took[1];
}

TEST_F(ScanDriverTest, SkippedInternetIssuesLeavesTheBrowsersOut) {
    fs::create_directories(platform::systemPath("/Applications/Safari.app"));
    testenv::writeFile(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "Cache.db", "data");
    window().show();
    controller_.scanPart().scan(&controller_);
    controller_.selfDismissAlert().buttonCancelScanOrCleanSelfDismissDialogClicked();
    ASSERT_TRUE(scanEnded());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text(), "Skipped");
    EXPECT_EQ(controller_.scanPart().issuesFound(), 0u);
    EXPECT_FALSE(scanDone(controller_.scanPart().tree().nodes()[1]));
    EXPECT_TRUE(scanDone(controller_.scanPart().tree().nodes()[2]));
}

TEST(ScanDriverTeardown, ControllerGoingMidScanStopsTheThreadFirst) {
    platform::Clock::setTimeScale(2e-3);
    std::filesystem::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    testenv::writeFile(testenv::home() / "Library" / "Logs" / "one.log", "x");
    {
        AppDelegate controller;
        controller.awakeFromNib();
        controller.scanPart().scan(&controller);
        controller.scanPart().pause();
        pumpFor(0.02);
        ASSERT_TRUE(controller.runWorker().running());
    }
    platform::Workspace::setProcRoot("/proc");
}

}  // namespace
