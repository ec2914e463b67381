// Page navigation: the side-bar buttons choose the page and mark their button;
// the scan percentage display climbs on a timer without holding up the main
// loop; the progress sheet follows its dictionary; list clicks outside the
// rows deselect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"
#include "Alerts.h"
#include "AppDelegate.h"
#include "ButtonSettingsSaved.h"
#include "Child.h"
#include "Clock.h"
#include "ExtensionsManager.h"
#include "JESCircularProgressView.h"
#include "MainWindow.h"
#include "ProgressSheet.h"
#include "SystemTools.h"
#include "TableViewWarningsDelegate.h"
#include "TestEnvironment.h"
#include "ToolsPanel.h"
#include "ViewBackground.h"
#include "ViewSettingsSaved.h"
#include "ViewTransparent.h"
#include "Workspace.h"
#include "RunProbe.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;
using ostrelle::TitledButton;
using platform::PlistDict;
using platform::PlistValue;

// Serves events until `done` holds or `ms` milliseconds have passed.
bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    // Checks the predicate before each batch, so a predicate already true returns at once without
    // serving events. Each processEvents call serves pending events for at most 5 ms, so timers
    // such as the display's climb only fire inside this loop, and the elapsed check runs between
    // batches.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Reads only the top-left pixel, which is enough because every fixture image is one flat colour. A
// null pixmap gives an invalid QColor, which matches no fixture colour, so a button without an
// image fails the comparison.
QColor colorOf(const QPixmap& image) { return image.isNull() ? QColor() : image.toImage().pixelColor(0, 0); }

// Each side-bar image of the fixture bundle is filled with its own colour.
QColor sideBarColor(int page, bool selected) { return QColor(40 * page + 20, selected ? 200 : 50, 90); }

// Each test gets a fresh AppDelegate built over a scratch bundle whose eight side-bar images carry
// colours from sideBarColor, so a button's background image shows which page and state it was
// loaded for.
class PagesTest : public testing::Test {
protected:
    // The workspace's process root points at a scratch directory until TearDown puts back /proc.
    void SetUp() override {
        fs::create_directories(testenv::scratch() / "proc");
        platform::Workspace::setProcRoot(testenv::scratch() / "proc");
        // Keeps the application running when the window closes or is destroyed between tests.
        QGuiApplication::setQuitOnLastWindowClosed(false);

        const fs::path resources = testenv::scratch() / "Fixture.app" / "Contents" / "Resources";
        fs::create_directories(resources);
        // The stems follow the page indices 0 to 3 used by sideBarButton and sideBarColor; "
        // 1.png" is the unselected image and " 2.png" the selected one, so page 2 selected is
        // "Tools 2.png" filled with (100, 200, 90).
        const char* stems[] = {"System Scan", "Fast Startup", "Tools", "Settings"};
        for (int page = 0; page < 4; ++page)
            for (bool selected : {false, true}) {
                QImage image(4, 4, QImage::Format_RGB32);
                image.fill(sideBarColor(page, selected));
                const fs::path file = resources / (std::string(stems[page]) + (selected ? " 2.png" : " 1.png"));
                ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
            }
        // The delegate is built against the fixture bundle and woken before any test touches its
        // window.
        controller = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, testenv::scratch() / "Fixture.app");
        controller->awakeFromNib();
        controller->setSchedule(std::make_unique<ostrelle::Schedule>());
    }
    // The controller goes first, while the process root still points at the scratch directory, and
    // /proc is restored after.
    void TearDown() override {
        controller.reset();
        platform::Workspace::setProcRoot("/proc");
    }

    MainWindow& w() { return *controller->window(); }
    // Looks each button up by object name on every call; page must lie in 0 to 3, in the same
    // order as the stems in SetUp.
    TitledButton* sideBarButton(int page) {
        TitledButton* buttons[] = {
            testenv::child<TitledButton>(w(), "buttonSystemScan"), testenv::child<TitledButton>(w(), "buttonStartup"),
            testenv::child<TitledButton>(w(), "buttonTool"), testenv::child<TitledButton>(w(), "buttonSetting")};
        return buttons[page];
    }
    // Tests expect 0 when no dialog is up and 1 when exactly one overlay is shown.
    int dialogsShown() const { return controller->popups().overlayCounter()->viewsOverlaidCount(); }

    std::unique_ptr<AppDelegate> controller;
};

// ---- side bar

TEST_F(PagesTest, SideBarButtonsSelectTheirPageAndMarkOnlyTheirButton) {
    // Pairs a side-bar index with the page the tab view must show after that button is clicked.
    struct Step {
        int page;
        ostrelle::Page identifier;
    };
    // From start-up (nothing marked) through every page and back.
    using ostrelle::Page;
    // The run comes back to System Scan after Settings and then jumps to Tools, so a button marked
    // earlier has to lose its selected image and colour again.
    const Step steps[] = {{0, Page::SystemScan}, {1, Page::FastStartups}, {2, Page::Tools},
                          {3, Page::Settings},   {0, Page::SystemScan},   {2, Page::Tools}};
    const char* titles[] = {"                 System Scan", "                 Fast Startups", "                 Tools",
                            "                 Settings"};
    // Selected titles are drawn in this dark blue; the others stay white.
    const QColor darkBlue = QColor::fromRgbF(17 / 255.0f, 82 / 255.0f, 126 / 255.0f);
    // A selected page of -1 means no side-bar button has been clicked since start-up.
    ASSERT_EQ(controller->navigation().selectedPage(), -1);
    for (const Step& step : steps) {
        SCOPED_TRACE(ostrelle::nameOf(step.identifier));
        sideBarButton(step.page)->click();
        EXPECT_EQ(controller->navigation().selectedPage(), step.page);
        EXPECT_EQ(w().pageTabView()->selectedIdentifier(), step.identifier);
        // After each click every button is checked, so exactly one carries the selected image and
        // dark title while the titles' text, padding included, never changes.
        for (int page = 0; page < 4; ++page) {
            const TitledButton* button = sideBarButton(page);
            const bool selected = page == step.page;
            EXPECT_EQ(button->attributedTitle().text, titles[page]);
            EXPECT_EQ(button->text(), titles[page]);
            // Before its first click a button still has the set-up look.
            EXPECT_EQ(colorOf(button->backgroundImage()), sideBarColor(page, selected)) << page;
            ASSERT_TRUE(button->attributedTitle().attributes.foreground.has_value());
            EXPECT_EQ(*button->attributedTitle().attributes.foreground, selected ? darkBlue : QColor(Qt::white))
                << page;
            // Every title keeps a 14-pixel font, and no button highlights itself while pressed.
            EXPECT_EQ(button->attributedTitle().attributes.font.pixelSize(), 14);
            EXPECT_FALSE(button->highlightsWhenPressed());
        }
    }
    // No scan or clean is under way, so no click may raise a dialog.
    EXPECT_EQ(dialogsShown(), 0);
}

TEST_F(PagesTest, HeadingBandTurnsPaleYellowOnceAPageIsChosen) {
    // The heading band runs along the foot of the window's top band.
    const auto headingPixel = [this] {
        // The heading's point (400, 2) is mapped into window coordinates so it can be read from a
        // grab of the whole window.
        return w().grab().toImage().pixelColor(
            testenv::child<controls::Heading>(w(), "heading")->mapTo(&w(), QPoint(400, 2)));
    };
    // A point of the top band outside the heading, which must stay dark blue whatever page is
    // chosen.
    const auto bandPixel = [this] { return w().grab().toImage().pixelColor(600, 4); };
    const QColor darkBlue(17, 82, 127);
    const QColor paleYellow(254, 235, 147);
    ASSERT_EQ(controller->navigation().selectedPage(), -1);
    EXPECT_EQ(headingPixel(), darkBlue);
    EXPECT_EQ(bandPixel(), darkBlue);
    // A second click on another page leaves the heading pale yellow rather than returning it to
    // dark blue.
    sideBarButton(1)->click();
    EXPECT_EQ(headingPixel(), paleYellow);
    EXPECT_EQ(bandPixel(), darkBlue);
    sideBarButton(0)->click();
    EXPECT_EQ(headingPixel(), paleYellow);
}

// The first click moves from no page to System Scan.
TEST_F(PagesTest, SystemScanActsOnlyWhenAnotherPageIsMarked) {
    testenv::child<TitledButton>(w(), "buttonSystemScan")->click();
    ASSERT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    // The results page shows under the System Scan button; a second click
    // leaves it there.
    w().pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::ScanResult);
    // With the results page shown, a click on System Scan changes neither the tab nor the marked
    // button index 0.
    testenv::child<TitledButton>(w(), "buttonSystemScan")->click();
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::ScanResult);
    EXPECT_EQ(controller->navigation().selectedPage(), 0);
}

// Starts from Fast Startups (index 1), then runs once with only a scan under way and once with
// only a clean.
TEST_F(PagesTest, WhileAScanOrCleanRunsPagesGiveWayToTheProcessRunningDialog) {
    testenv::child<TitledButton>(w(), "buttonStartup")->click();
    for (bool scan : {true, false}) {
        SCOPED_TRACE(scan ? "scan" : "clean");
        // Sets the two parts' running flags directly; each pass flips both flags, so exactly one
        // part counts as running.
        ostrelle::RunProbe::setUnderWay(controller->scanPart(), scan);
        ostrelle::RunProbe::setUnderWay(controller->cleanPart(), !scan);

        testenv::child<TitledButton>(w(), "buttonSystemScan")->click();
        EXPECT_EQ(dialogsShown(), 0) << "System Scan does nothing at all";
        EXPECT_EQ(controller->navigation().selectedPage(), 1);

        // Covers both pages not yet shown and the page already marked; each click keeps the dialog
        // count at 1, the tab on Fast Startups and the Startup button in its selected image.
        for (TitledButton* button :
             {testenv::child<TitledButton>(w(), "buttonTool"), testenv::child<TitledButton>(w(), "buttonSetting"),
              testenv::child<TitledButton>(w(), "buttonStartup")}) {
            button->click();
            // The one dialog, however often it is asked for.
            EXPECT_EQ(dialogsShown(), 1);
            EXPECT_TRUE(w().dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)->isVisibleTo(&w()));
            EXPECT_EQ(controller->navigation().selectedPage(), 1);
            EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::FastStartups);
            EXPECT_EQ(colorOf(testenv::child<TitledButton>(w(), "buttonStartup")->backgroundImage()),
                      sideBarColor(1, true));
        }
        // Pressing OK must bring the count back to 0 and detach the dialog view, so the next pass
        // can raise it again.
        testenv::child<controls::ButtonSettingsSaved>(
            w().dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog), "buttonOKProcessRunningDialog")
            ->click();
        EXPECT_EQ(dialogsShown(), 0);
        EXPECT_EQ(w().dialogViews().view(ostrelle::OverlayDialogViews::ProcessRunningDialog)->parentWidget(), nullptr);
    }
}

// The window is shown so the scroll area lays out; a 1200-pixel-high content gives its vertical
// bar a range.
TEST_F(PagesTest, ToolsScrollsItsPageToTheTop) {
    w().show();
    w().pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::Tools);
    w().toolsPage().widget()->resize(792, 1200);
    // Lets the scroll area take the new content size before the bar's maximum is read.
    QCoreApplication::processEvents();
    QScrollBar* bar = w().toolsPage().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The page is left scrolled to the bottom and another tab selected, so the Tools click has to
    // bring it back to 0.
    bar->setValue(bar->maximum());
    w().pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::SystemScan);
    testenv::child<TitledButton>(w(), "buttonTool")->click();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);
}

// The extensions and iPhoto pages go back to where they were opened from.
TEST_F(PagesTest, ToolPagesGoBackToThePageTheyWereOpenedFrom) {
    // Each case names the tool, the row of its warning on Fast Startups, its tag on the Tools
    // page, and how to find its back button.
    struct Case {
        const char* tool;
        int warningRow;
        int toolsTag;
        TitledButton* (*back)(MainWindow&);
    } cases[] = {{"extensions", 3, ostrelle::ToolsPanel::kExtensions,
                  [](MainWindow& w) { return testenv::child<ostrelle::TitledButton>(w.extensionsPage(), "backTool"); }},
                 {"iPhoto", 4, ostrelle::ToolsPanel::kIPhoto, [](MainWindow& w) {
                      return testenv::child<ostrelle::TitledButton>(w.iPhotoLibraryPage(), "backIPhoto");
                  }}};
    // Clicks here start background work, so each step waits until the extensions manager and the
    // warnings scan are both idle before checking the tab.
    const auto settle = [this] {
        ASSERT_TRUE(testenv::pumpUntil([this] {
            return !controller->extensionsManager().running() && !controller->systemTools().scanForWarningsRunning();
        }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // From the warnings ("Fast Startups"): a click on the tool's row.
        testenv::child<TitledButton>(w(), "buttonStartup")->click();
        settle();
        // Runs the warnings scan so the warnings list has rows; the case's row must then exist and
        // hold a push button.
        controller->systemTools().scanForWarningsThread();
        QWidget* row = w().fastStartupsPage().warningsRows()->cellView(c.warningRow);
        ASSERT_TRUE(row);
        auto* rowButton = row->findChild<QPushButton*>();
        ASSERT_NE(rowButton, nullptr);
        rowButton->click();
        settle();
        // Only checks that the tab left Fast Startups; which tool page opened is not checked.
        EXPECT_NE(w().pageTabView()->selectedIdentifier(), ostrelle::Page::FastStartups);
        c.back(w())->click();
        settle();
        EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::FastStartups);

        // From the Tools page.
        testenv::child<TitledButton>(w(), "buttonTool")->click();
        // Opens the tool by its tag, as the Tools page's open action does, after the Tools button
        // has selected that page.
        controller->toolsPanel().ButtonToolOpenClicked(c.toolsTag);
        settle();
        EXPECT_NE(w().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);
        c.back(w())->click();
        settle();
        EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);
    }
    // Waits for the tools panel's refresh to end, so none is running when TearDown destroys the
    // controller.
    ASSERT_TRUE(testenv::pumpUntil([this] { return !controller->toolsPanel().refreshRunning(); }));
}

// ---- scan percentage display

struct ClimbCase {
    // Text put into the percentage label before the call, so the climb starts from what is shown.
    const char* name;
    const char* shownBefore;
    // Target passed to setProgressAnimated; values above 1 and below 0 are included.
    double fraction;
    const char* firstShown;  // right after the call
    const char* shownAfter;
    // Expected text of the percent-sign label; its leading spaces grow with the number's digits.
    const char* percentSign;  // after; nullptr: as it was
};

// Makes gtest name a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const ClimbCase& c, std::ostream* os) { *os << c.name; }

// Reuses the PagesTest fixture, so each case runs against a freshly built controller.
class ProgressClimbTest : public PagesTest, public testing::WithParamInterface<ClimbCase> {};

TEST_P(ProgressClimbTest, ClimbsToTheTruncatedTarget) {
    const ClimbCase& c = GetParam();
    // Steps of 30 ms or 10 ms here: slow enough for each tick of the display
    // to show one point, so a sampler on every turn of the loop sees each.
    platform::Clock::setTimeScale(0.1);
    // The percent-sign label is seeded with "unchanged" so the test can tell whether the call
    // wrote to it.
    testenv::child<QLabel>(w(), "textScanProcess")->setText(QString::fromUtf8(c.shownBefore));
    testenv::child<QLabel>(w(), "textPercentages")->setText(QStringLiteral("unchanged"));
    bool done = false;
    controller->progressDisplay().setProgressAnimated(c.fraction, [&] { done = true; });
    // The first point is shown before the call returns, before any event is served.
    EXPECT_EQ(testenv::child<QLabel>(w(), "textScanProcess")->text(), c.firstShown);
    std::vector<int> shown{testenv::child<QLabel>(w(), "textScanProcess")->text().toInt()};
    // Samples the label while waitUntil serves events and records each value that differs from the
    // last one seen.
    platform::Timer sampler(0.0, true, [&] {
        const int value = testenv::child<QLabel>(w(), "textScanProcess")->text().toInt();
        if (value != shown.back()) shown.push_back(value);
    });
    sampler.start();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    sampler.invalidate();
    // One point at a time from the first point shown to the target, never
    // a jump and never back.
    std::vector<int> expected;
    // Builds the inclusive run from firstShown to shownAfter, for example 96, 97, 98, 99 for the
    // 0.999 case, or just 30 when nothing moves.
    for (int v = std::stoi(c.firstShown); v <= std::stoi(c.shownAfter); ++v) expected.push_back(v);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(controller->progressDisplay().isProgressClimbing());
    EXPECT_EQ(testenv::child<QLabel>(w(), "textScanProcess")->text(), c.shownAfter);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textPercentages")->text(), c.percentSign ? c.percentSign : "unchanged");
    // The ring follows the number it climbed to.
    if (c.percentSign) {
        // For example, a climb ending at "15" leaves the ring at 0.15.
        EXPECT_NEAR(testenv::child<controls::JESCircularProgressView>(w(), "circularIndicator1")->progress(), testenv::child<QLabel>(w(), "textScanProcess")->text().toInt() / 100.0, 1e-6);
    }
}

// Targets are truncated: 0.999 gives 99, 0.29 * 100 is 28.999999999999996 in double and gives 28,
// and 1.5 stops at 100. Starting from "100", the climb restarts at "0", while a lower or equal
// target leaves both labels as they were.
const ClimbCase kClimbCases[] = {
    {"AfterAFullRunCountsFromZero", "100", 0.15, "0", "15", "  %"},
    {"NeverCountsDown", "30", 0.1, "30", "30", nullptr},
    {"SameValueDoesNothing", "30", 0.30, "30", "30", nullptr},
    {"StopsAtOneHundred", "0", 1.5, "1", "100", "    %"},
    {"TruncatesJustBelowOneHundred", "95", 0.999, "96", "99", "  %"},
    {"TruncatesInDoublePrecision", "20", 0.29, "21", "28", "  %"},
    {"OneDigit", "5", 0.09, "6", "9", "%"},
    {"TwoDigits", "8", 0.10, "9", "10", "  %"},
    {"NegativeDoesNothing", "12", -0.5, "12", "12", nullptr},
};

// Uses each case's name as the generated test's name.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressClimbTest, testing::ValuesIn(kClimbCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At a 0.01 time scale the climb to 50 is still running when the zero call comes.
TEST_F(PagesTest, ZeroResetsTheDisplayAndEndsAClimb) {
    platform::Clock::setTimeScale(0.01);
    int doneCount = 0;
    controller->progressDisplay().setProgressAnimated(0.5, [&] { ++doneCount; });
    ASSERT_TRUE(controller->progressDisplay().isProgressClimbing());
    // The zero call lets go of both the first caller's and its own callback before it returns, so
    // the count is 2.
    controller->progressDisplay().setProgressAnimated(0.0, [&] { ++doneCount; });
    EXPECT_EQ(doneCount, 2) << "the climb's caller is let go too";
    EXPECT_FALSE(controller->progressDisplay().isProgressClimbing());
    EXPECT_EQ(testenv::child<QLabel>(w(), "textScanProcess")->text(), "0");
    // A single digit takes the percent sign with no padding.
    EXPECT_EQ(testenv::child<QLabel>(w(), "textPercentages")->text(), "%");
    EXPECT_EQ(testenv::child<controls::JESCircularProgressView>(w(), "circularIndicator1")->progress(), 0.0);
    // No arc is left beside the "0": the ring is empty at once.
    EXPECT_EQ(testenv::child<controls::JESCircularProgressView>(w(), "circularIndicator1")->strokeEnd(), 0.0);
    EXPECT_FALSE(testenv::child<controls::JESCircularProgressView>(w(), "circularIndicator1")->isAnimating());
}

// At a 1e-4 time scale each climb here ends within waitUntil's limit.
TEST_F(PagesTest, PausePerPointFollowsTheTargetAndAStopRequest) {
    platform::Clock::setTimeScale(1e-4);
    struct Case {
        double fraction;
        bool stopAsked;
        double pause;
    };
    // The pauses are float constants widened to double, and EXPECT_EQ compares them exactly: 0.3 s
    // for a target of 0.90, 0.1 s for 0.91, and none once a stop is asked.
    const Case cases[] = {{0.90, false, double(0.3f)}, {0.91, false, double(0.1f)}, {0.5, true, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        // Resets the display to 0 and ends any climb from the previous case before the next one
        // starts.
        controller->progressDisplay().setProgressAnimated(0.0);
        ostrelle::RunProbe::setStopAsked(controller->scanPart(), c.stopAsked);
        bool done = false;
        controller->progressDisplay().setProgressAnimated(c.fraction, [&] { done = true; });
        EXPECT_EQ(controller->progressDisplay().progressStepPause(), c.pause);
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
}

TEST_F(PagesTest, ClimbTakesItsPausesInProgramTime) {
    // 6 points of 0.3 s each: 1.8 s of program time, 180 ms here.
    platform::Clock::setTimeScale(0.1);
    bool done = false;
    controller->progressDisplay().setProgressAnimated(0.06, [&] { done = true; });
    // 0.3 s of program time at a scale of 0.1 is 30 ms of real time per point; it reads 0 once the
    // climb has ended.
    EXPECT_EQ(controller->progressDisplay().progressStepRealMs(), 30);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(controller->progressDisplay().progressStepRealMs(), 0);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textScanProcess")->text(), "6");
}

// At a 0.01 time scale the ten points take long enough for a zero-delay timer to be served in
// between.
TEST_F(PagesTest, MainLoopServesEventsWhileTheDisplayClimbs) {
    platform::Clock::setTimeScale(0.01);
    std::vector<std::string> order;
    controller->progressDisplay().setProgressAnimated(0.10, [&] { order.push_back("climb done"); });
    // The call returned at once, with the first point shown.
    EXPECT_TRUE(controller->progressDisplay().isProgressClimbing());
    EXPECT_EQ(testenv::child<QLabel>(w(), "textScanProcess")->text(), "1");
    QString shownWhenServed;
    // Started after the climb has begun, this single-shot timer still fires before the climb's
    // callback, so the call blocked nothing.
    platform::Timer zero(0.0, false, [&] {
        order.push_back("zero timer");
        shownWhenServed = testenv::child<QLabel>(w(), "textScanProcess")->text();
    });
    zero.start();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"zero timer", "climb done"}));
    // The label still showed less than the target 10 when the timer ran.
    EXPECT_LT(shownWhenServed.toInt(), 10);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textScanProcess")->text(), "10");
}

// The first call climbs to 20; the second call's target of 5 lies on that path, and the third
// call's 0.03 comes with no callback.
TEST_F(PagesTest, LaterCallsJoinTheClimbAndEachIsLetGoAtItsOwnPoint) {
    platform::Clock::setTimeScale(1e-3);
    QString shownAtFirst, shownAtSecond;
    controller->progressDisplay().setProgressAnimated(0.20, [&] { shownAtFirst = testenv::child<QLabel>(w(), "textScanProcess")->text(); });
    controller->progressDisplay().setProgressAnimated(0.05, [&] { shownAtSecond = testenv::child<QLabel>(w(), "textScanProcess")->text(); });
    controller->progressDisplay().setProgressAnimated(0.03, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !shownAtFirst.isEmpty(); }));
    // The second caller was let go when 5 was shown, not at the end of the climb.
    EXPECT_EQ(shownAtSecond, "5");
    EXPECT_EQ(shownAtFirst, "20");
    // The later, lower targets did not pull the climb's end below 20.
    EXPECT_EQ(testenv::child<QLabel>(w(), "textScanProcess")->text(), "20");
}

// Destroying the controller mid-climb must call the pending callback during reset, before the next
// line runs.
TEST_F(PagesTest, AGoingControllerLetsItsWaitersGo) {
    platform::Clock::setTimeScale(0.01);
    bool done = false;
    controller->progressDisplay().setProgressAnimated(0.5, [&] { done = true; });
    controller.reset();
    EXPECT_TRUE(done);
    // Events posted while the controller was torn down are served here, inside the test.
    QCoreApplication::processEvents();
}

// ---- progress sheet

TEST_F(PagesTest, ProgressSheetFollowsTheDictionaryKeys) {
    // The bar and status label are looked up once and used by reference through the whole test.
    ostrelle::ProgressIndicator& bar =
        *testenv::child<ostrelle::ProgressIndicator>(w().progressSheetViews(), "progressIndicator");
    QLabel& status = *testenv::child<QLabel>(w().progressSheetViews(), "textFieldProgress");
    // The sheet opens as a window of its own.
    controller->popups().beginProgressWindow();
    EXPECT_TRUE(w().progressSheetViews().isVisible());
    EXPECT_TRUE(w().progressSheetViews().isWindow());

    // The tools' start: shown, busy bar, animating, "Preparing...".
    PlistDict progress = {{ostrelle::kProgressHideUnhide, 1},
                          {ostrelle::kProgressIndicatorType, 0},
                          {ostrelle::kProgressStartStopAnimation, 0},
                          {ostrelle::kProgressStatus, "Preparing..."}};
    // Both are hidden first, so only the show key in the dictionary can make them visible again.
    testenv::child<ostrelle::ProgressIndicator>(w().progressSheetViews(), "progressIndicator")->hide();
    testenv::child<QLabel>(w().progressSheetViews(), "textFieldProgress")->hide();
    controller->popups().updateProgress(progress);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_FALSE(status.isHidden());
    EXPECT_TRUE(bar.isIndeterminate());
    EXPECT_TRUE(bar.isAnimating());
    EXPECT_EQ(status.text(), "Preparing...");

    // A determinate bar: fractions are cut off.
    controller->popups().updateProgress({{ostrelle::kProgressIndicatorType, 1},
                                {ostrelle::kProgressMinValue, 0},
                                {ostrelle::kProgressMaxValue, 200.9},
                                {ostrelle::kProgressDoubleValue, 42.7}});
    // Range 0 to 200.9 becomes 0 to 200 and 42.7 becomes 42; the widget's integer value scales 42
    // of 200 onto its own maximum.
    EXPECT_FALSE(bar.isIndeterminate());
    EXPECT_EQ(bar.maxValue(), 200.0);
    EXPECT_EQ(bar.doubleValue(), 42.0);
    EXPECT_EQ(bar.value(), bar.maximum() * 42 / 200);

    // Only what is given changes.
    controller->popups().updateProgress({{ostrelle::kProgressStatus, "Scanning extensions"}});
    // An empty dictionary changes nothing: the status text and value set before stay.
    controller->popups().updateProgress({});
    EXPECT_EQ(status.text(), "Scanning extensions");
    EXPECT_EQ(bar.doubleValue(), 42.0);
    EXPECT_FALSE(bar.isIndeterminate());
    EXPECT_TRUE(bar.isAnimating());

    // The increment comes before a new range, and a value given with it wins.
    controller->popups().updateProgress({{ostrelle::kProgressIncrement, 8.9}});
    EXPECT_EQ(bar.doubleValue(), 50.0);
    // The increment brings the bar to 55, then the value 7 given in the same dictionary replaces
    // it.
    controller->popups().updateProgress({{ostrelle::kProgressIncrement, 5}, {ostrelle::kProgressDoubleValue, 7}});
    EXPECT_EQ(bar.doubleValue(), 7.0);

    // Switches hold 1 or 0; anything else is ignored.
    controller->popups().updateProgress({{ostrelle::kProgressHideUnhide, 2},
                                {ostrelle::kProgressIndicatorType, -1},
                                {ostrelle::kProgressStartStopAnimation, 5}});
    EXPECT_FALSE(bar.isHidden());
    EXPECT_FALSE(bar.isIndeterminate());
    EXPECT_TRUE(bar.isAnimating());

    // The tools' abort.
    controller->popups().updateProgress({{ostrelle::kProgressHideUnhide, 0},
                                {ostrelle::kProgressStartStopAnimation, 1},
                                {ostrelle::kProgressStatus, "Aborted..."}});
    EXPECT_TRUE(bar.isHidden());
    EXPECT_TRUE(status.isHidden());
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(status.text(), "Aborted...");
    // Closing the sheet hides its window.
    controller->popups().endProgressWindow();
    EXPECT_FALSE(w().progressSheetViews().isVisible());
}

// The cases show the answers 1 for the default role, 0 for alternate and -1 for other.
TEST_F(PagesTest, AlertPanelAnswersByTheRoleOfTheButtonChosen) {
    struct Case {
        PlistDict data;
        int button;  // place of the button chosen
        int answer;
    };
    // In the third case, with no defaultButton given, the button in place 2 still answers as the
    // other button.
    const Case cases[] = {
        {{{"title", "Quit?"}, {"body", "b"}, {"defaultButton", "Yes"}, {"alternateButton", "No"}}, 1, 0},
        {{{"title", "Quit?"}, {"defaultButton", "Yes"}, {"otherButton", "Later"}}, 1, -1},
        {{{"title", "Quit?"}, {"alternateButton", "No"}, {"otherButton", "Later"}}, 2, -1},
        {{{"title", "Quit?"}}, 0, 1},
    };
    for (const Case& c : cases) {
        // The scripted responder answers the panel titled "Quit?" as if the button at place
        // c.button had been pressed.
        platform::AlertResponder::scriptButton("Quit?", platform::AlertFirstButtonReturn + c.button);
        EXPECT_EQ(controller->popups().showAlertPanelInMainThreadWithData(c.data), c.answer);
    }
}

// ---- list clicks

TEST_F(PagesTest, AClickBelowTheRowsDeselectsAndAClickOnARowKeepsTheSelection) {
    // Two kinds, "a" and "b", are loaded so the list has exactly two rows.
    QTableView& list = *testenv::child<QTableView>(w().extensionsPage(), "tableViewExtMainList");
    ostrelle::ExtListItem a, b;
    a.description = "a";
    b.description = "b";
    controller->extensionsManager().lists().setKinds({a, b});
    controller->extensionsManager().reloadExtTableViews();
    // The window is shown so the rows get real visual rectangles in the viewport.
    w().show();
    // Only a release is sent, straight to the viewport, so the list's release handling alone
    // decides the selection.
    auto release = [&](const QPoint& at) {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    };
    const QRect second = list.visualRect(list.model()->index(1, 0));
    list.selectRow(1);
    // A release on the selected row keeps the one selected row.
    release(second.center());
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
    // There must be at least 20 pixels of empty viewport below the last row for the second release
    // to land outside every row.
    ASSERT_LT(second.bottom() + 20, list.viewport()->height());
    // A release 20 pixels below the last row clears the whole selection.
    release(QPoint(10, second.bottom() + 20));
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
}

}  // namespace
