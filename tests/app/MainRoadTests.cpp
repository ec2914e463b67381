// The main road as a user walks it, through the real main window and its
// buttons: a scan, the results, a clean, its cancel, and quitting. Each test
// clicks where the user would click (and checks first that nothing covers
// that place), then looks at what the window shows and at the disk.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColumnView>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Child.h"
#include "AppDelegate.h"
#include "FakeFigures.h"
#include "FocusMark.h"
#include "pages/LinkSwapGuard.h"
#include "Results.h"
#include "Popups.h"
#include "QuitPrompt.h"
#include "RunProbe.h"
#include "pages/QuitPrompts.h"
#include "Alerts.h"
#include "Child.h"
#include "QuitFlow.h"
#include "Application.h"
#include "Clock.h"
#include "HoverButton.h"
#include "ListCells.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Presets.h"
#include "Scan.h"
#include "ScanItem.h"
#include "TestEnvironment.h"
#include "Threads.h"
#include "ButtonSettingsSaved.h"
#include "ButtonStartupIssues.h"
#include "DiskSpacePanel.h"
#include "DiskSpaceView.h"
#include "DiskUsageView.h"
#include "ExtensionsManager.h"
#include "HoverButtonSettingsApply.h"
#include "IPhotoPanel.h"
#include "LabelText.h"
#include "MailCleaner.h"
#include "MailListModels.h"
#include "ProgressSheet.h"
#include "TableCellViews.h"
#include "TitledButton.h"
#include "ToolButton.h"
#include "SmallImageButton.h"
#include "SystemMemoryPanel.h"
#include "ToolsPanel.h"
#include "UnderlineButton.h"
#include "ViewSettingsSaved.h"
#include "ViewSystemMemory.h"
#include "ViewCleanResult.h"
#include "ViewImageViewRiskMeter.h"
#include "ViewTopBar.h"
#include "ViewTransparent.h"

namespace {

using testenv::pumpUntil;

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;

constexpr double kLongWait = 30.0;  // real seconds: a whole run at the test's scale

fs::path logs() { return testenv::home() / "Library" / "Logs"; }
fs::path trash() { return testenv::home() / ".Trash"; }

class MainRoadTest : public testing::Test {
protected:
    void SetUp() override {
        bundle_ = testenv::productBundle();
        if (!fs::exists(bundle_ / "Contents" / "Resources" / "check-mark.png")) GTEST_SKIP() << "product not built";
        // Slow enough that a user's click lands inside a step, fast enough
        // that a whole scan and clean take a second or two.
        platform::Clock::setTimeScale(0.02);
        controller_ = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, bundle_);
        controller_->awakeFromNib();
        window().show();
        window().activateWindow();
        QApplication::setActiveWindow(&window());
    }
    void TearDown() override {
        if (!controller_) return;
        ASSERT_TRUE(pumpUntil([&] { return !controller_->runWorker().running(); }, kLongWait));
        controller_.reset();
    }

    MainWindow& window() { return *controller_->window(); }
    AppDelegate& controller() { return *controller_; }

    // A click where the user would click: the button must be what lies at
    // its centre in the window (no overlay over it).
    void userClick(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        const QPoint centre = button->mapTo(&window(), button->rect().center());
        QWidget* hit = window().childAt(centre);
        ASSERT_TRUE(hit == button || button->isAncestorOf(hit))
            << "covered by " << (hit ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window(), centre));
    }
    void clickMain() { userClick(testenv::child<controls::HoverButton>(window(), "buttonHoverMain")); }
    // The link takes no click for a moment after "Scan Again" took the place
    // of "Skip" (a click meant for Skip): the user's click comes after it.
    void clickLink() {
        ASSERT_TRUE(pumpUntil([&] { return window().homeScreens().linkTakesClicks(); }));
        userClick(testenv::child<controls::UnderlineButton>(window(), "buttonUnderlineMain"));
    }

    // What the main button and its companion read.
    QString mainTitle() {
        testenv::child<controls::HoverButton>(window(), "buttonHoverMain")->grab();
        return testenv::child<controls::HoverButton>(window(), "buttonHoverMain")->title();
    }
    QString linkText() {
        return controls::UnderlineButton::captionForState(testenv::child<controls::UnderlineButton>(window(), "buttonUnderlineMain")->buttonState());
    }

    bool shows(const QLabel* view, const char* image) {
        const QPixmap& expected = controller().bundleImage(image);
        return !expected.isNull() && view->pixmap().cacheKey() == expected.cacheKey();
    }

    struct Row {
        const char* name;
        QLabel* text;
        QLabel* image;
    };
    std::vector<Row> rows() {
        MainWindow& w = window();
        return {{"Junk Files", testenv::child<QLabel>(w, "textFieldCountJunkFiles"), testenv::child<QLabel>(w, "imageViewJunkFiles")},
                {"Internet Issues", testenv::child<QLabel>(w, "textFieldCountInternetIssues"), testenv::child<QLabel>(w, "imageViewInternetIssues")},
                {"Trash Files", testenv::child<QLabel>(w, "textFieldCountTrashFiles"), testenv::child<QLabel>(w, "imageViewTrashFiles")},
                {"Application Junk", testenv::child<QLabel>(w, "textFieldAppJunk"), testenv::child<QLabel>(w, "imageViewAppJunk")},
                {"Binary Cutter", testenv::child<QLabel>(w, "textFieldBinaryCutter"), testenv::child<QLabel>(w, "imageViewBinaryCutter")}};
    }

    bool scanEnded() {
        return pumpUntil([&] { return !controller().runWorker().running() && !controller().scanPart().isRunning(); },
                         kLongWait);
    }
    bool cleanEnded() {
        return pumpUntil([&] { return !controller().runWorker().running() && !controller().cleanPart().isRunning(); },
                         kLongWait);
    }
    bool cleanOverlayShown() {
        return pumpUntil([&] { return testenv::child<controls::ViewBorderedInitializingAnim>(window(), "viewInitAnimBordered")->isVisible(); }, kLongWait);
    }

    // A scan from the main button, to its end.
    void scanFromMainButton() {
        clickMain();
        ASSERT_TRUE(controller().scanPart().isRunning()) << "the main button started no scan";
        ASSERT_TRUE(scanEnded());
    }

    // The user answers the skip prompt shown (for the scan or the clean).
    void answerSkipPromptYes(QAbstractButton* yes) {
        ASSERT_TRUE(pumpUntil([&] { return yes->isVisible(); }));
        userClick(yes);
    }

    fs::path bundle_;
    std::unique_ptr<AppDelegate> controller_;
};

// ---- 1. a scan that finds nothing ends like any other

TEST_F(MainRoadTest, ScanThatFindsNothingLeavesTheButtonsReadyForTheNextRun) {
    // Before the first scan the ring shows no figure; a scan that found
    // nothing leaves none either (no bare "0 %").
    EXPECT_FALSE(testenv::child<QLabel>(window(), "textScanProcess")->isVisible());
    // A plain home: no Library folder, no Trash, no browser.
    scanFromMainButton();
    EXPECT_FALSE(testenv::child<QLabel>(window(), "textScanProcess")->isVisible());
    EXPECT_FALSE(testenv::child<QLabel>(window(), "textPercentages")->isVisible());

    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text->text(), "0");
        EXPECT_TRUE(shows(row.image, "check-mark.png"));
    }
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldErrorCount")->text(), "0");
    EXPECT_EQ(testenv::child<QLabel>(window(), "mainIssuesDetailText")->text(), "Issues Detected: 0");
    EXPECT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    // The buttons left their scanning states.
    EXPECT_EQ(mainTitle(), "Run Optimizer");
    EXPECT_EQ(linkText(), "Scan Again");

    // Both lead on: the link scans again, and so does the main button.
    clickLink();
    EXPECT_TRUE(controller().scanPart().isRunning());
    EXPECT_EQ(mainTitle(), "We Are Scanning");
    // The running scan shows its progress.
    EXPECT_TRUE(testenv::child<QLabel>(window(), "textScanProcess")->isVisible());
    ASSERT_TRUE(scanEnded());
    scanFromMainButton();
    EXPECT_EQ(mainTitle(), "Run Optimizer");
}

TEST_F(MainRoadTest, SkipDuringTheJunkCountEndsTheScanWithEveryCategorySkipped) {
    for (int i = 0; i < 5; ++i) testenv::writeFile(logs() / ("app" + std::to_string(i) + ".log"), "entry");
    testenv::writeFile(trash() / "old.txt", "old");

    clickMain();
    ASSERT_TRUE(pumpUntil([&] { return testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text() == "Scanning"; }));
    EXPECT_EQ(linkText(), "Skip");
    clickLink();
    answerSkipPromptYes(testenv::child<controls::ButtonSettingsSaved>(
        window().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanYes"));
    ASSERT_TRUE(scanEnded());

    // Nothing was counted: no category reads as clean.
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text->text(), "Skipped");
        EXPECT_TRUE(shows(row.image, "info.png"));
    }
    EXPECT_EQ(mainTitle(), "Run Optimizer");
    EXPECT_EQ(linkText(), "Scan Again");
    EXPECT_FALSE(window().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)->isVisible());
    // Nor does the summary claim a healthy Mac.
    EXPECT_FALSE(testenv::child<QLabel>(window(), "mainErrDescText")->text().startsWith("Congratulation"));
    EXPECT_NE(testenv::child<QLabel>(window(), "mainIssuesDetailText")->text(), "Issues Detected: 0");
    // A new scan counts what is there.
    scanFromMainButton();
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "5");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "1");
    EXPECT_TRUE(fs::exists(trash() / "old.txt"));
}

// On a clock so fast that a whole scan is over in a blink, Skip still asks,
// and the scan waits for the answer: Yes ends it with nothing counted after
// the question. The page's count, the side bar's and the box's never tell
// two different figures, at any step of a whole scan or of the skipped one
// after it.
TEST_F(MainRoadTest, SkipAtAFastClockAsksAndSkipsAndTheCountsAgreeAtEveryStep) {
    for (int i = 0; i < 3; ++i) testenv::writeFile(logs() / ("app" + std::to_string(i) + ".log"), "entry");
    testenv::writeFile(trash() / "old.txt", "old");
    platform::Clock::setTimeScale(0.002);
    MainWindow& w = window();
    // The figures shown: the page's count, and the side bar's and the box's
    // where they show one (none: -1).
    const auto leading = [](const QString& text) {
        bool ok = false;
        const long long n = text.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
        return ok ? n : -1;
    };
    std::vector<std::string> disagreements;
    int steps = 0;
    const auto agree = [&](const char* step) {
        ++steps;
        const long long page = leading(testenv::child<QLabel>(w, "textFieldErrorCount")->text());
        const long long issues = leading(testenv::plainText(testenv::child<QLabel>(w, "textErrorScan")));
        const long long junk = leading(testenv::plainText(testenv::child<QLabel>(w, "textJunkScan")));
        const long long side = issues < 0 && junk < 0 ? -1 : std::max(issues, 0LL) + std::max(junk, 0LL);
        const QString box = testenv::child<QLabel>(w, "mainIssuesDetailText")->text();
        const long long boxed = box.startsWith("Issues Detected: ") ? leading(box.mid(17)) : -1;
        if ((side >= 0 && side != page) || (boxed >= 0 && boxed != page))
            disagreements.push_back(std::string(step) + ": page " + std::to_string(page) + ", side bar " +
                                    std::to_string(side) + ", box " + box.toStdString());
    };
    ostrelle::Scan& scan = controller().scanPart();
    QObject::connect(&scan, &ostrelle::Run::begun, &w, [&] { agree("begun"); });
    QObject::connect(&scan, &ostrelle::Run::rowChanged, &w, [&] { agree("a row"); });
    QObject::connect(&scan, &ostrelle::Scan::issuesFoundChanged, &w, [&] { agree("the count"); });
    QObject::connect(&scan, &ostrelle::Run::ended, &w, [&] { agree("the end"); });

    scanFromMainButton();
    EXPECT_EQ(testenv::child<QLabel>(w, "mainIssuesDetailText")->text(), "Issues Detected: 4");
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldErrorCount")->text(), "4");

    // Again, and Skip at once: the worker has not even read the tree yet.
    // No browser is to be quit, so the one hold is the question's.
    controller().presets().dictCookies[ostrelle::kAutoQuitBrowsers] = false;
    QSignalSpy holdBegan(&scan, &ostrelle::Run::holdBegan);
    clickLink();  // "Scan Again"
    ASSERT_TRUE(scan.isRunning());
    EXPECT_EQ(linkText(), "Skip");
    clickLink();
    QWidget* prompt = window().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan);
    ASSERT_TRUE(prompt->isVisible()) << "Skip asked nothing";
    // Held for the answer, however long it takes: a whole scan at this clock
    // would be over long before.
    ASSERT_TRUE(pumpUntil([&] { return holdBegan.size() == 1 || !scan.isRunning(); }, kLongWait));
    EXPECT_TRUE(scan.isRunning()) << "the scan ended under its question";
    EXPECT_TRUE(prompt->isVisible());
    for (const Row& row : rows()) EXPECT_FALSE(row.text->text().front().isDigit()) << row.name << " counted";
    answerSkipPromptYes(testenv::child<controls::ButtonSettingsSaved>(prompt, "buttonSkipPromptForScanYes"));
    ASSERT_TRUE(scanEnded());

    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text->text(), "Skipped");
        EXPECT_TRUE(shows(row.image, "info.png"));
    }
    for (const platform::PlistValue& root : scan.tree().nodes()) {
        const platform::PlistValue* count = root.find(engine::scanitem::kCount);
        EXPECT_TRUE(!count || count->isNull() || count->toInt() == 0) << "counted after Skip";
    }
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldErrorCount")->text(), "0");
    EXPECT_EQ(testenv::child<QLabel>(w, "mainIssuesDetailText")->text(), "Scan Skipped");
    EXPECT_GT(steps, 10);
    EXPECT_TRUE(disagreements.empty()) << disagreements.front();
}

// The box under the main button names it as it reads, whatever the scan
// left; a scan skipped after one that found issues leaves none of that
// scan's figures on the page, and no scan leaves its last path behind.
TEST_F(MainRoadTest, TheBoxNamesTheMainButtonAndASkippedScanLeavesNoEarlierFigure) {
    for (int i = 0; i < 5; ++i) testenv::writeFile(logs() / ("app" + std::to_string(i) + ".log"), "entry");
    testenv::writeFile(trash() / "old.txt", "old");
    MainWindow& w = window();
    const auto advice = [&] { return testenv::child<QLabel>(w, "mainErrDescText")->text(); };
    const auto namesTheButton = [&] { return advice().contains("Click '" + mainTitle() + "'"); };

    // Completed, six issues found.
    scanFromMainButton();
    EXPECT_EQ(testenv::child<QLabel>(w, "mainIssuesDetailText")->text(), "Issues Detected: 6");
    EXPECT_EQ(mainTitle(), "Continue");
    EXPECT_TRUE(namesTheButton()) << advice().toStdString();
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldScanResultHeader")->text(), "Scanning Completed");
    EXPECT_EQ(testenv::child<QLabel>(w, "progressTextParth")->text(), "") << "the path line is cleared when the scan ends";
    // To the results and back: the box follows the button.
    clickMain();
    EXPECT_EQ(mainTitle(), "Fix Errors");
    EXPECT_TRUE(namesTheButton()) << advice().toStdString();
    clickLink();  // "Cancel"
    EXPECT_EQ(mainTitle(), "Continue");
    EXPECT_TRUE(namesTheButton()) << advice().toStdString();

    // Scanned again and skipped before anything was counted.
    clickLink();  // "Scan Again"
    ASSERT_TRUE(controller().scanPart().isRunning());
    EXPECT_FALSE(advice().contains("Click")) << "a running scan's button takes no click";
    ASSERT_TRUE(pumpUntil([&] { return testenv::child<QLabel>(w, "textFieldCountJunkFiles")->text() == "Scanning"; }));
    clickLink();  // "Skip"
    answerSkipPromptYes(testenv::child<controls::ButtonSettingsSaved>(
        w.dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanYes"));
    ASSERT_TRUE(scanEnded());

    for (const Row& row : rows()) EXPECT_EQ(row.text->text(), "Skipped") << row.name;
    EXPECT_EQ(testenv::child<QLabel>(w, "textFieldErrorCount")->text(), "0");
    EXPECT_EQ(testenv::child<QLabel>(w, "mainIssuesDetailText")->text(), "Scan Skipped");
    EXPECT_FALSE(advice().contains("6")) << advice().toStdString();
    EXPECT_FALSE(advice().startsWith("Congratulation"));
    EXPECT_EQ(mainTitle(), "Run Optimizer");
    EXPECT_TRUE(namesTheButton()) << advice().toStdString();
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(w, "textErrorScan")), "") << "no count of the scan before";
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(w, "textJunkScan")), "");
    EXPECT_EQ(testenv::child<QLabel>(w, "progressTextParth")->text(), "");
}

// ---- 2 and 3. the clean shows its progress and can be cancelled

class MainRoadCleanTest : public MainRoadTest {
protected:
    void SetUp() override {
        MainRoadTest::SetUp();
        if (IsSkipped()) return;
        testenv::writeFile(logs() / "a.log", std::string(10, 'a'));
        testenv::writeFile(logs() / "b.log", std::string(20, 'b'));
        testenv::writeFile(logs() / "c.log", std::string(30, 'c'));
        testenv::writeFile(trash() / "x", std::string(100, 'x'));
        testenv::writeFile(trash() / "y", std::string(200, 'y'));
    }

    // Scan, "Continue" to the results, "Fix Errors": the clean starts.
    void scanAndStartTheClean() {
        scanFromMainButton();
        ASSERT_EQ(mainTitle(), "Continue");
        clickMain();
        ASSERT_EQ(window().homeScreens().shownScreen(), ostrelle::HomeScreen::Outline);
        ASSERT_EQ(mainTitle(), "Fix Errors");
        // The clean's pauses give the user (this test) time to reach Cancel.
        platform::Clock::setTimeScale(cleanScale_);
        clickMain();
        ASSERT_TRUE(controller().cleanPart().isRunning());
    }
    double cleanScale_ = 0.02;
};

TEST_F(MainRoadCleanTest, CancelDuringTheCleanAsksAboveTheOverlayAndStopsTheClean) {
    cleanScale_ = 0.05;
    scanAndStartTheClean();
    ASSERT_TRUE(cleanOverlayShown());
    EXPECT_EQ(linkText(), "Cancel");
    // The link is reachable over the dimmed window; its prompt comes above.
    clickLink();
    answerSkipPromptYes(testenv::child<controls::ButtonSettingsSaved>(
        window().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean), "buttonSkipPromptForCleanYes"));
    ASSERT_TRUE(cleanEnded());

    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Interrupted");
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Skipped");
    EXPECT_TRUE(shows(testenv::child<QLabel>(window(), "imageViewTrashFiles"), "info.png"));
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldAppJunk")->text(), "Skipped");
    // The Trash was never touched.
    EXPECT_TRUE(fs::exists(trash() / "x"));
    EXPECT_TRUE(fs::exists(trash() / "y"));
    EXPECT_FALSE(testenv::child<controls::ViewBorderedInitializingAnim>(window(), "viewInitAnimBordered")->isVisible());
    EXPECT_FALSE(window().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean)->isVisible());
    EXPECT_EQ(mainTitle(), "Run Optimizer");
    // Stopped with the Trash left: nothing says the errors have been fixed.
    EXPECT_FALSE(testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")).contains("fixed"))
        << testenv::plainText(testenv::child<QLabel>(window(), "textFieldScanResult")).toStdString();
}

TEST_F(MainRoadCleanTest, CancelAnsweredNoLetsTheCleanRunToItsEnd) {
    cleanScale_ = 0.05;
    scanAndStartTheClean();
    ASSERT_TRUE(cleanOverlayShown());
    clickLink();
    QAbstractButton* no = testenv::child<controls::ButtonSettingsSaved>(
        window().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean), "buttonSkipPromptForCleanNo");
    ASSERT_TRUE(pumpUntil([&] { return no->isVisible(); }));
    userClick(no);
    // The link is back on top, above the clean's overlay.
    ASSERT_TRUE(testenv::child<controls::ViewBorderedInitializingAnim>(window(), "viewInitAnimBordered")->isVisible());
    const QPoint centre = testenv::child<controls::UnderlineButton>(window(), "buttonUnderlineMain")->mapTo(&window(), testenv::child<controls::UnderlineButton>(window(), "buttonUnderlineMain")->rect().center());
    EXPECT_EQ(window().childAt(centre), testenv::child<controls::UnderlineButton>(window(), "buttonUnderlineMain"));
    ASSERT_TRUE(cleanEnded());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Completed");
    EXPECT_TRUE(fs::is_empty(trash()));
    EXPECT_TRUE(fs::is_empty(logs()));
}

TEST_F(MainRoadCleanTest, CleanShowsAnOpaqueBoxWithItsAnimationStatusAndProgress) {
    scanAndStartTheClean();
    ASSERT_TRUE(cleanOverlayShown());
    QWidget* box = testenv::child<controls::ViewBorderedInitializingAnim>(window(), "viewInitAnimBordered");
    // The box covers the area that still holds the scan's result text.
    const QRect resultArea(window().systemScanPage().resultAreaIn(&window()));
    EXPECT_TRUE(box->geometry().contains(resultArea));
    EXPECT_TRUE(box->autoFillBackground());
    EXPECT_EQ(box->palette().color(QPalette::Window).alpha(), 255);

    // Watch what the user sees until the clean ends.
    std::set<QString> statusTexts, junkRow, trashRow, fixedCounts;
    // The bar climbs while the main thread runs its loop inside each
    // progress step: every value it takes is heard as it is set.
    std::set<int> barValues;
    QObject::connect(testenv::child<QProgressBar>(window(), "cleanProgressIndi"), &QProgressBar::valueChanged, [&](int value) {
        if (testenv::child<QProgressBar>(window(), "cleanProgressIndi")->isVisible()) barValues.insert(value);
    });
    bool animationSeen = false;
    const auto seen = [&] {
        if (testenv::child<QLabel>(window(), "textCleanAnim")->isVisible()) statusTexts.insert(testenv::child<QLabel>(window(), "textCleanAnim")->text());
        junkRow.insert(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text());
        trashRow.insert(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text());
        fixedCounts.insert(testenv::child<QLabel>(window(), "textFieldErrorCount")->text());
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->isVisible() && !label->pixmap().isNull()) animationSeen = true;
        return !controller().runWorker().running() && !controller().cleanPart().isRunning();
    };
    ASSERT_TRUE(pumpUntil(seen, kLongWait));

    EXPECT_TRUE(animationSeen) << "the please-wait frames never showed";
    EXPECT_TRUE(statusTexts.count("Cleaning Junk Files"));
    EXPECT_TRUE(statusTexts.count("Cleaning Trash"));
    EXPECT_GT(barValues.size(), 10u);
    EXPECT_TRUE(barValues.count(100));
    EXPECT_TRUE(junkRow.count("Cleaning"));
    EXPECT_TRUE(junkRow.count("Cleaned"));
    EXPECT_TRUE(trashRow.count("Cleaning"));
    EXPECT_TRUE(fixedCounts.count("3"));  // after Junk Files
    EXPECT_TRUE(fixedCounts.count("5"));  // after Trash Files
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldActivatedCleanedErrorsFixed")->text(), "5");
    EXPECT_TRUE(fs::is_empty(trash()));
    EXPECT_TRUE(fs::is_empty(logs()));
}

// ---- 4. no false all-clear

TEST_F(MainRoadTest, TrashOfOneItemCountsItAndIsEmptied) {
    testenv::writeFile(trash() / "only.txt", std::string(42, 'o'));
    testenv::writeFile(trash() / ".DS_Store", std::string(8, 'd'));
    scanFromMainButton();
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "1");
    EXPECT_TRUE(shows(testenv::child<QLabel>(window(), "imageViewTrashFiles"), "cancel.png"));
    EXPECT_EQ(mainTitle(), "Continue");

    clickMain();
    clickMain();  // "Fix Errors"
    ASSERT_TRUE(cleanEnded());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Cleaned");
    EXPECT_TRUE(fs::is_directory(trash()));
    EXPECT_TRUE(fs::is_empty(trash()));
}

// A home reached through a link of the user's own (/home -> /var/home) is the
// home all the same: its Trash is counted and emptied. A Trash that is itself
// a link is left alone, and its row never reads "Cleaned".
fs::path linkedHomeTrash() {
    const fs::path disk = testenv::scratch() / "var" / "home";
    fs::create_directories(disk / "user");
    fs::create_directory_symlink(disk, testenv::scratch() / "linked-home");
    setenv("HOME", (testenv::scratch() / "linked-home" / "user").c_str(), 1);
    return disk / "user" / ".Trash";
}

TEST_F(MainRoadTest, TheTrashOfAHomeBehindALinkIsEmptied) {
    const fs::path realTrash = linkedHomeTrash();
    testenv::writeFile(realTrash / "only.txt", std::string(42, 'o'));
    testenv::writeFile(realTrash / "folder" / "inner.txt", "i");
    scanFromMainButton();
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "3");
    clickMain();
    clickMain();  // "Fix Errors"
    ASSERT_TRUE(cleanEnded());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "Cleaned");
    EXPECT_TRUE(fs::is_empty(realTrash));
}

TEST_F(MainRoadTest, ATrashThatIsALinkIsLeftAloneAndNotPassedOffAsCleaned) {
    const fs::path realTrash = linkedHomeTrash();
    const fs::path outside = testenv::scratch() / "outside";
    testenv::writeFile(outside / "keep", "keep");
    fs::create_directory_symlink(outside, realTrash);
    scanFromMainButton();
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "1");
    clickMain();
    clickMain();  // "Fix Errors"
    ASSERT_TRUE(cleanEnded());
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountTrashFiles")->text(), "1");
    EXPECT_TRUE(shows(testenv::child<QLabel>(window(), "imageViewTrashFiles"), "cancel.png"));
    EXPECT_TRUE(fs::is_symlink(realTrash));
    EXPECT_EQ(testenv::readFile(outside / "keep"), "keep");
}

TEST_F(MainRoadTest, CategoriesAStopLeftUncountedReadSkippedOnThePageAndInTheResults) {
    testenv::writeFile(logs() / "a.log", "a");
    testenv::writeFile(logs() / "b.log", "b");
    testenv::writeFile(trash() / "x", "x");
    // Safari is installed: "Internet Issues" has a browser to count.
    fs::create_directories(platform::systemPath("/Applications/Safari.app"));
    testenv::writeFile(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "Cache.db", "data");

    // The display never reaches Internet Issues' mark: the scan waits there,
    // as for a slow climb, until the skip is answered, and nothing of it is
    // counted however long the click takes to come.
    struct HeldAtInternetIssues final : ostrelle::CategoryMarks {
        ostrelle::CategoryMarks* shown = nullptr;
        void startCategory(int row, std::function<void()> reached) override {
            if (row != engine::kInternetIssuesRoot) shown->startCategory(row, std::move(reached));
        }
        void stopBinaryCutter(std::function<void()> reached) override { shown->stopBinaryCutter(std::move(reached)); }
    } held;
    held.shown = &controller().categoryAnimations();
    controller().scanPart().setCategoryMarks(&held);

    clickMain();
    ASSERT_TRUE(pumpUntil([&] { return testenv::child<QLabel>(window(), "textFieldCountInternetIssues")->text() == "Scanning"; }, kLongWait));
    clickLink();
    answerSkipPromptYes(testenv::child<controls::ButtonSettingsSaved>(
        window().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan), "buttonSkipPromptForScanYes"));
    ASSERT_TRUE(scanEnded());

    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "2");
    for (const Row& row : rows()) {
        if (std::string(row.name) == "Junk Files") continue;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text->text(), "Skipped");
        EXPECT_TRUE(shows(row.image, "info.png"));
    }

    // The results list: the counted category with its count, every other one
    // (and what lies below it) skipped, none a green 0.
    EXPECT_EQ(mainTitle(), "Continue");
    clickMain();
    ASSERT_EQ(window().homeScreens().shownScreen(), ostrelle::HomeScreen::Outline);
    QTreeWidget* outline = testenv::child<QTreeWidget>(window(), "outlineViewIssuesDetails");
    ASSERT_EQ(outline->topLevelItemCount(), 5);
    const auto cellText = [&](QTreeWidgetItem* item) {
        const auto cell = item->data(0, controls::kCellObjectValueRole).value<controls::OutlineCellItem>();
        return controls::OutlineViewListCell::layoutFor(QRectF(0, 0, 600, 20), cell, false).text();
    };
    EXPECT_EQ(cellText(outline->topLevelItem(0)), "Junk Files: 2");
    for (int root = 1; root < 5; ++root) {
        QTreeWidgetItem* item = outline->topLevelItem(root);
        EXPECT_TRUE(cellText(item).endsWith(": Skipped")) << cellText(item).toStdString();
        for (int child = 0; child < item->childCount(); ++child)
            EXPECT_TRUE(cellText(item->child(child)).endsWith(": Skipped")) << cellText(item->child(child)).toStdString();
    }
    ASSERT_GT(outline->topLevelItem(1)->childCount(), 0) << "the Safari node";
    // The Safari data was neither counted nor touched.
    EXPECT_TRUE(fs::exists(testenv::home() / "Library" / "Caches" / "com.apple.Safari" / "Cache.db"));
    // Nothing was deleted by the scan.
    EXPECT_TRUE(fs::exists(trash() / "x"));
}

// ---- 5. no dead end after a clean

TEST_F(MainRoadCleanTest, AfterACleanRunOptimizerScansAndContinueLeadsToTheResultsAndTheClean) {
    scanAndStartTheClean();
    ASSERT_TRUE(cleanEnded());
    EXPECT_TRUE(fs::is_empty(logs()));
    EXPECT_EQ(mainTitle(), "Run Optimizer");

    // New junk turns up; "Run Optimizer" scans.
    testenv::writeFile(logs() / "new.log", "n");
    testenv::writeFile(logs() / "newer.log", "nn");
    scanFromMainButton();
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldCountJunkFiles")->text(), "2");
    EXPECT_EQ(mainTitle(), "Continue");
    EXPECT_EQ(linkText(), "Scan Again");
    EXPECT_TRUE(testenv::child<controls::UnderlineButton>(window(), "buttonUnderlineMain")->isVisible());

    // "Continue" leads to the results, not to yet another scan.
    const std::size_t scans = controller().scanPart().requests().size();
    clickMain();
    EXPECT_EQ(controller().scanPart().requests().size(), scans);
    EXPECT_EQ(window().homeScreens().shownScreen(), ostrelle::HomeScreen::Outline);
    EXPECT_EQ(mainTitle(), "Fix Errors");
    clickMain();
    ASSERT_TRUE(cleanEnded());
    EXPECT_TRUE(fs::is_empty(logs()));
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Completed");
}


// ---- 5a. the risk scale on the clean result

TEST_F(MainRoadCleanTest, AfterACleanTheRiskScaleShowsBesideTheResultInsideThePage) {
    scanAndStartTheClean();
    ASSERT_TRUE(cleanEnded());
    MainWindow& w = window();
    QLabel* scale = testenv::child<controls::ViewImageViewRiskMeter>(w, "imageViewRiskMeter");
    ASSERT_TRUE(scale->isVisible());
    ASSERT_FALSE(scale->pixmap().isNull());
    const auto inWindow = [&](const QWidget* widget) { return QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size()); };
    const QRect frame = inWindow(scale);

    // Inside the page that shows it.
    QWidget* page = w.pageTabView()->currentWidget();
    EXPECT_TRUE(inWindow(page).contains(frame)) << "page " << inWindow(page).x() << "," << inWindow(page).y();
    // No text or picture of the window lies over it or under it.
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label == scale || !label->isVisible()) continue;
        if (label->text().isEmpty() && label->pixmap().isNull()) continue;
        EXPECT_FALSE(inWindow(label).intersects(frame))
            << label->objectName().toStdString() << " \"" << label->text().left(40).toStdString() << "\"";
    }
    // The result beside it: the header and summary above, the cleaned size
    // and count to its right.
    EXPECT_LE(inWindow(testenv::child<QLabel>(w, "textFieldScanResult")).bottom(), frame.top());
    EXPECT_LE(inWindow(testenv::child<QLabel>(w, "textFieldScanResultHeader")).bottom(), frame.top());
    for (QLabel* value : {testenv::child<QLabel>(w, "textFieldActivatedCleanedSizeFixed"), testenv::child<QLabel>(w, "textFieldActivatedCleanedErrorsFixed")}) {
        EXPECT_TRUE(value->isVisible());
        EXPECT_GT(inWindow(value).left(), frame.right());
        EXPECT_GE(inWindow(value).top(), frame.top());
    }
    // Its picture is what the window shows there: the low band's green, left
    // of the "LOW" caption.
    const QImage shot = w.grab().toImage();
    const QColor low = shot.pixelColor(frame.left() + 40, frame.bottom() - 39);
    EXPECT_GT(low.green(), low.red() + 40) << low.name().toStdString();
    EXPECT_GT(low.green(), low.blue() + 40) << low.name().toStdString();

    // The count fixed is shown once: the issue counter under the video
    // gives way with it.
    const QString fixed = testenv::child<QLabel>(w, "textFieldActivatedCleanedErrorsFixed")->text();
    int shownFixed = 0;
    for (QLabel* label : w.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == fixed) ++shownFixed;
    EXPECT_EQ(shownFixed, 1) << fixed.toStdString();
    EXPECT_FALSE(testenv::child<QLabel>(w, "textFieldErrorCount")->isVisible());
    EXPECT_FALSE(testenv::child<QLabel>(w, "textFieldErorrsFoundOrFixedTitle")->isVisible());

    // The next scan gives the middle back to the ring, the computer's panel,
    // the video and the counter.
    clickMain();  // "Run Optimizer"
    EXPECT_FALSE(scale->isVisible());
    EXPECT_TRUE(testenv::child<controls::ViewTopBar>(w, "topBarComputerInfo")->isVisible());
    EXPECT_TRUE(testenv::child<QWidget>(w, "avPlayerView")->isVisible());
    EXPECT_TRUE(testenv::child<QLabel>(w, "textFieldErrorCount")->isVisible());
    EXPECT_TRUE(testenv::child<QLabel>(w, "textScanProcess")->isVisible());
    ASSERT_TRUE(scanEnded());
}

// ---- 5b. what the window says while it cleans

// Every text the user can read in the window: visible labels, and the side
// bar's System Scan title.
std::vector<QString> readableTexts(MainWindow& window) {
    std::vector<QString> texts{
        testenv::child<ostrelle::TitledButton>(window, "buttonSystemScan")->attributedTitle().text};
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) texts.push_back(testenv::plainText(label));
    return texts;
}

TEST_F(MainRoadCleanTest, WhileItCleansTheWindowNamesTheStepAndNeverTheFinishedScan) {
    scanAndStartTheClean();
    std::set<QString> stale, titles;
    const auto lookForStaleTexts = [&] {
        for (const QString& text : readableTexts(window()))
            for (const char* finished : {"Scan Complete", "Scanning Completed", "Continue", "Initializing"})
                if (text.contains(QLatin1String(finished))) stale.insert(text);
    };
    // At once, before the clean box comes.
    lookForStaleTexts();
    // The bar may start again with each step, never within one.
    std::map<QString, int> lastValue;
    std::set<QString> wentBack;
    QObject::connect(testenv::child<QProgressBar>(window(), "cleanProgressIndi"), &QProgressBar::valueChanged, [&](int value) {
        if (!testenv::child<QProgressBar>(window(), "cleanProgressIndi")->isVisible()) return;
        const QString step = testenv::child<QLabel>(window(), "textCleanStep")->text();
        if (lastValue.count(step) && value < lastValue[step]) wentBack.insert(step);
        lastValue[step] = value;
    });
    ASSERT_TRUE(pumpUntil(
        [&] {
            lookForStaleTexts();
            if (testenv::child<QLabel>(window(), "textCleanStep")->isVisible()) titles.insert(testenv::child<QLabel>(window(), "textCleanStep")->text());
            return !controller().runWorker().running() && !controller().cleanPart().isRunning();
        },
        kLongWait));

    EXPECT_EQ(stale, std::set<QString>());
    EXPECT_TRUE(titles.count("Step 1 of 5: Junk Files"));
    EXPECT_TRUE(titles.count("Step 3 of 5: Trash Files"));
    EXPECT_EQ(wentBack, std::set<QString>());
    EXPECT_TRUE(lastValue.count("Step 3 of 5: Trash Files") && lastValue["Step 3 of 5: Trash Files"] == 100);
    EXPECT_EQ(testenv::child<QLabel>(window(), "textFieldScanResultHeader")->text(), "Cleaning Completed");
}

TEST_F(MainRoadCleanTest, SideBarCountsFollowTheClean) {
    scanFromMainButton();
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textErrorScan")), "2 New Issues Found &");
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textJunkScan")), "3 Junk Files to Clean");
    clickMain();
    platform::Clock::setTimeScale(cleanScale_);
    clickMain();  // "Fix Errors"
    ASSERT_TRUE(controller().cleanPart().isRunning());
    // Junk Files is cleaned before the Trash: for a while only the Trash is left.
    std::set<std::pair<QString, QString>> seen;
    ASSERT_TRUE(pumpUntil(
        [&] {
            seen.insert({testenv::plainText(testenv::child<QLabel>(window(), "textErrorScan")),
                         testenv::plainText(testenv::child<QLabel>(window(), "textJunkScan"))});
            return !controller().runWorker().running() && !controller().cleanPart().isRunning();
        },
        kLongWait));
    EXPECT_TRUE(seen.count({"2 New Issues Found &", "0 Junk Files to Clean"}));
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textErrorScan")), "0 New Issues Found &");
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(window(), "textJunkScan")), "0 Junk Files to Clean");
    EXPECT_TRUE(testenv::child<QLabel>(window(), "textJunkScan")->isVisible());
}

// ---- 6. texts fit

// Every label the user can see shows its whole text: wrapped text fits its
// height, unwrapped text its width, and the label lies inside what shows it.
std::vector<std::string> clippedLabels(QWidget& window) {
    std::vector<std::string> clipped;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const QRect inner = label->contentsRect();
        bool fits;
        if (label->wordWrap())
            fits = label->heightForWidth(label->width()) <= label->height();
        else
            fits = label->sizeHint().width() <= label->width() + 1 && label->sizeHint().height() <= inner.height() + 4;
        // The label must also lie inside its parent, unless the parent scrolls it.
        QWidget* parent = label->parentWidget();
        bool scrolled = false;
        for (QWidget* above = parent; above && !scrolled; above = above->parentWidget())
            scrolled = qobject_cast<QScrollArea*>(above) != nullptr;
        if (parent && !scrolled && !parent->rect().contains(label->geometry())) fits = false;
        if (!fits)
            clipped.push_back(label->objectName().toStdString() + " \"" + label->text().left(60).toStdString() +
                              "\"");
    }
    return clipped;
}

TEST_F(MainRoadCleanTest, NoTextOfTheMainWindowIsClipped) {
    EXPECT_EQ(clippedLabels(window()), std::vector<std::string>()) << "before any scan";
    // The other pages of the side bar, and back.
    for (QAbstractButton* page : std::initializer_list<QAbstractButton*>{
             testenv::child<ostrelle::TitledButton>(window(), "buttonStartup"),
             testenv::child<ostrelle::TitledButton>(window(), "buttonTool"),
             testenv::child<ostrelle::TitledButton>(window(), "buttonSetting"),
             testenv::child<ostrelle::TitledButton>(window(), "buttonSystemScan")}) {
        userClick(page);
        EXPECT_EQ(clippedLabels(window()), std::vector<std::string>())
            << "page " << window().pageTabView()->selectedIdentifier();
    }
    scanFromMainButton();
    EXPECT_EQ(clippedLabels(window()), std::vector<std::string>()) << "after the scan";
    clickMain();
    EXPECT_EQ(clippedLabels(window()), std::vector<std::string>()) << "the results";

    // Each category's explanation shows whole when its row is selected.
    QTreeWidget* outline = testenv::child<QTreeWidget>(window(), "outlineViewIssuesDetails");
    QLabel* explanation = testenv::child<QLabel>(window(), "textFieldIssuesDescription");
    for (int root = 0; root < outline->topLevelItemCount(); ++root) {
        outline->setCurrentItem(outline->topLevelItem(root));
        SCOPED_TRACE(explanation->text().left(40).toStdString());
        EXPECT_EQ(clippedLabels(window()), std::vector<std::string>());
        EXPECT_TRUE(explanation->isVisible());
    }
    outline->clearSelection();

    clickMain();  // "Fix Errors"
    ASSERT_TRUE(cleanOverlayShown());
    EXPECT_EQ(clippedLabels(window()), std::vector<std::string>()) << "during the clean";
    ASSERT_TRUE(cleanEnded());
    EXPECT_EQ(clippedLabels(window()), std::vector<std::string>()) << "after the clean";
}


// ---- 6b. the tools: ways back, the file manager, other volumes

class MainRoadToolsTest : public MainRoadTest {
protected:
    void openTool(int tag) {
        userClick(testenv::child<ostrelle::TitledButton>(window(), "buttonTool"));
        ASSERT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);
        userClick(toolButton(tag));
    }
    // A tile's open button on the Tools page.
    QAbstractButton* toolButton(int tag) {
        return testenv::child<QAbstractButton>(window().toolsPage(), QStringLiteral("toolButton%1").arg(tag).toUtf8().constData());
    }
    bool toolIdle() {
        return pumpUntil([&] {
            return !controller().extensionsManager().running() && !controller().iPhotoPanel().threadsRunning() &&
                   !window().progressSheetViews().isVisible();
        });
    }
    // A start-up volume and a second one, as the mount table tells them.
    void mountBackupVolume() {
        testenv::writeFile(platform::systemPath("/proc/self/mountinfo"),
                           "30 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "31 1 8:17 / /Volumes/Backup rw - ext4 /dev/sdb1 rw\n");
        fs::create_directories(platform::systemPath("/Volumes/Backup"));
        fs::create_directory_symlink("/", platform::systemPath("/Volumes/Macintosh HD"));
        testenv::writeFile(platform::systemPath("/Volumes/Backup/photos/one.jpg"), std::string(300, 'p'));
    }
    // The disk-space panel, the Backup volume chosen with the keyboard, and
    // "Manage": the disk-usage browser scans that volume. Its dialog.
    QWidget* manageBackupVolume() {
        mountBackupVolume();
        openTool(ostrelle::ToolsPanel::kDiskSpace);
        QWidget* panel = controller().diskSpaceView().dialog(ostrelle::DiskSpaceDialog::Panel);
        EXPECT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
        auto* selector = testenv::child<QComboBox>(panel, "popupButtonSpaceVolumesSelector");
        EXPECT_EQ(selector->count(), 2);
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_Down);
        EXPECT_EQ(selector->currentText(), "Backup");
        userClick(testenv::child<QPushButton>(panel, "buttonSystemSpace"));
        ostrelle::DiskUsageBrowser& browser = controller().systemTools().spacePanel()->diskUsage();
        QWidget* dialog = controller().diskUsageView().dialog();
        EXPECT_TRUE(pumpUntil([&] { return dialog->isVisible() && !browser.scanRunning(); }));
        return dialog;
    }
    // PATH holds only `tools` (made empty when none is given).
    void onlyTheseDesktopTools(const std::vector<std::string>& tools) {
        const fs::path bin = testenv::scratch() / "bin";
        fs::create_directories(bin);
        for (const std::string& tool : tools) {
            testenv::writeFile(bin / tool, "#!/bin/sh\necho \"$*\" >> \"" + (testenv::scratch() / "asked").string() +
                                               "\"\n");
            fs::permissions(bin / tool, fs::perms::owner_all);
        }
        if (savedPath_.empty()) savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override {
        if (!savedPath_.empty()) setenv("PATH", savedPath_.c_str(), 1);
        MainRoadTest::TearDown();
    }
    std::string savedPath_;
};

TEST_F(MainRoadToolsTest, ToolPagesLeadBackToTheToolsAndTheTopBarOpensTheSettings) {
    // The extensions manager: its Back returns to the Tools page.
    openTool(ostrelle::ToolsPanel::kExtensions);
    ASSERT_TRUE(toolIdle());
    ASSERT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Extensions);
    userClick(testenv::child<ostrelle::TitledButton>(window().extensionsPage(), "backTool"));
    EXPECT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);

    // The iPhoto cleaner's library page has a way back too.
    userClick(toolButton(ostrelle::ToolsPanel::kIPhoto));
    ASSERT_TRUE(toolIdle());
    ASSERT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::IPhotoLibrary);
    userClick(testenv::child<ostrelle::TitledButton>(window().iPhotoLibraryPage(), "backIPhoto"));
    EXPECT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);

    // The Fast Startups hint promises only what its rows do.
    userClick(testenv::child<ostrelle::TitledButton>(window(), "buttonStartup"));
    ASSERT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::FastStartups);
    EXPECT_TRUE(
        testenv::child<QLabel>(window().fastStartupsPage(), "textFieldWarningInfoClickToFixStatic")->isVisible());
    EXPECT_FALSE(testenv::child<QLabel>(window().fastStartupsPage(), "textFieldWarningInfoClickToFixStatic")
                     ->text()
                     .contains("fix", Qt::CaseInsensitive));

    // The top bar's "Settings" shows the settings page, as the side bar's does.
    userClick(testenv::child<ostrelle::TitledButton>(window(), "buttonSettings"));
    EXPECT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
    userClick(testenv::child<ostrelle::TitledButton>(window(), "buttonSystemScan"));
    ASSERT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    userClick(testenv::child<ostrelle::TitledButton>(window(), "buttonSettings"));
    EXPECT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Settings);
}

TEST_F(MainRoadToolsTest, ManageOnAnotherVolumeTitlesTheBrowserWithTheVolumeName) {
    QLabel* header = testenv::child<QLabel>(manageBackupVolume(), "textFieldDiskUsageSelectedVolumeHeader");
    EXPECT_EQ(header->text(), "Disk Space Analyzer - Backup");
    EXPECT_FALSE(header->text().contains(
        QString::fromStdString(testenv::scratch().string())));
}

// The memory panel opens from its tile on the Tools page, the volume selector
// from the disk-space tile; both are on screen in the window a click leads to.
TEST_F(MainRoadToolsTest, MemoryPanelAndVolumeSelectorAreReachedByClicking) {
    mountBackupVolume();
    openTool(ostrelle::ToolsPanel::kMemory);
    QPointer<QWidget> memory = controller().memoryPanel().panelView();
    ASSERT_TRUE(pumpUntil([&] { return memory && memory->isVisible(); }));
    EXPECT_EQ(memory->window(), &window());
    EXPECT_TRUE(memory->findChild<controls::ButtonStartupIssues*>(QStringLiteral("buttonSystemMemory"))->isVisible());
    userClick(memory->findChild<controls::SmallImageButton*>(QStringLiteral("buttonSystemMemoryClose")));
    EXPECT_TRUE(pumpUntil([&] { return !memory || !memory->isVisible(); }));

    openTool(ostrelle::ToolsPanel::kDiskSpace);
    QWidget* panel = controller().diskSpaceView().dialog(ostrelle::DiskSpaceDialog::Panel);
    ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
    auto* selector = testenv::child<QComboBox>(panel, "popupButtonSpaceVolumesSelector");
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(selector->window(), &window());
    EXPECT_EQ(selector->count(), 2);
}

TEST_F(MainRoadToolsTest, LocateInFinderTellsTheUserWhenNoFileManagerCouldBeAsked) {
    QWidget* dialog = manageBackupVolume();
    auto* locate = testenv::child<QPushButton>(dialog, "buttonDiskUsageOpenFolder");
    // The user picks the first row and asks for it in the file manager.
    auto* columns = testenv::child<QColumnView>(dialog, "browser");
    const QModelIndex first = columns->model()->index(0, 0, columns->rootIndex());
    ASSERT_TRUE(first.isValid());
    QAbstractItemView* column = nullptr;
    for (QAbstractItemView* each : columns->findChildren<QAbstractItemView*>())
        if (each->isVisible() && each->rootIndex() == columns->rootIndex()) column = each;
    ASSERT_NE(column, nullptr);
    QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, column->visualRect(first).center());
    ASSERT_TRUE(columns->currentIndex().isValid());
    ASSERT_TRUE(locate->isEnabled());

    // No file manager at all: the user hears of it.
    onlyTheseDesktopTools({});
    platform::AlertResponder::scriptButton(ostrelle::kNoFileManagerTitle, platform::AlertFirstButtonReturn);
    userClick(locate);
    EXPECT_EQ(platform::AlertResponder::shownTitles(), std::vector<std::string>{ostrelle::kNoFileManagerTitle});

    // With one, it is asked for the folder and nothing more is said.
    onlyTheseDesktopTools({"xdg-open"});
    userClick(locate);
    // The shell makes the file before it writes the line: wait for the line.
    ASSERT_TRUE(pumpUntil([&] {
        const std::string asked = testenv::readFile(testenv::scratch() / "asked");
        return !asked.empty() && asked.back() == '\n';
    }));
    EXPECT_EQ(testenv::readFile(testenv::scratch() / "asked"), platform::systemPath("/Volumes/Backup").string() + "\n");
    EXPECT_EQ(platform::AlertResponder::shownTitles().size(), 1u);
}


TEST_F(MainRoadToolsTest, RevealOfAMailAttachmentTellsTheUserWhenNoFileManagerCouldBeAsked) {
    const fs::path downloads =
        platform::userLibraryDirectory() / "Containers/com.apple.mail/Data/Library/Mail Downloads";
    testenv::writeFile(downloads / "invoice.pdf", std::string(1500, 'p'));
    openTool(ostrelle::ToolsPanel::kMail);
    QTableView* items = testenv::child<QTableView>(window().mailPage(), "mailTableViewItems");
    ASSERT_TRUE(pumpUntil([&] { return !controller().mailCleaner().searching() && items->model()->rowCount() == 1; }));
    ASSERT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Mail);

    onlyTheseDesktopTools({});
    platform::AlertResponder::scriptButton(ostrelle::kNoFileManagerTitle, platform::AlertFirstButtonReturn);
    auto* cell = dynamic_cast<controls::CustomButtonsCellView*>(
        items->itemDelegateForColumn(ostrelle::MailItemsModel::MainCell));
    ASSERT_TRUE(cell);
    const QRect reveal =
        cell->buttonRects(items->visualRect(items->model()->index(0, ostrelle::MailItemsModel::MainCell)))[0]
            .toRect();
    ASSERT_TRUE(items->viewport()->rect().contains(reveal.center()));
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, reveal.center());
    EXPECT_EQ(platform::AlertResponder::shownTitles(), std::vector<std::string>{ostrelle::kNoFileManagerTitle});
    EXPECT_TRUE(fs::exists(downloads / "invoice.pdf"));
}

// ---- 7. quitting

// The whole program in this process: started the normal way, it shows its
// window and scans; the platform's Quit key asks whether to skip the scan,
// and "Yes, Skip Scan & Exit" ends it, scan and all.
TEST(MainRoadQuit, CtrlQWhileAScanRunsQuitsTheProgram) {
    const fs::path bundle = testenv::productBundle();
    if (!fs::exists(bundle / "Contents" / "Resources" / "check-mark.png")) GTEST_SKIP() << "product not built";
    platform::Clock::setTimeScale(0.02);
    const fs::path lifecycle = testenv::scratch() / "lifecycle.log";
    setenv("OSTRELLE_LIFECYCLE_LOG", lifecycle.c_str(), 1);
    for (int i = 0; i < 50; ++i) testenv::writeFile(logs() / ("l" + std::to_string(i) + ".log"), "x");

    bool keyPressedDuringScan = false;
    bool quitDecided = false;
    bool forced = false;
    std::function<void()> poll;
    const double started = testenv::realSeconds();
    auto timer = std::make_shared<std::unique_ptr<platform::Timer>>();
    // Looks every few milliseconds of real time; once the window shows and a
    // scan runs, presses Ctrl+Q in it. Forces a quit if the key does nothing.
    platform::AlertResponder::scriptButton(ostrelle::kWindowClosePromptScanRunningTitle,
                                           platform::AlertFirstButtonReturn);
    poll = [&] {
        AppDelegate* app = ostrelle::appController;
        if (app && keyPressedDuringScan && app->quitFlow().terminatingApp) quitDecided = true;
        if (app && app->window()->isVisible() && app->scanPart().isRunning() && !keyPressedDuringScan) {
            QApplication::setActiveWindow(app->window());
            keyPressedDuringScan = true;
            // The program may end before the next look: the decision is also
            // read as the loop is about to end.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&quitDecided] {
                if (AppDelegate* going = ostrelle::appController; going && going->quitFlow().terminatingApp)
                    quitDecided = true;
            });
            QTest::keyClick(app->window(), Qt::Key_Q, Qt::ControlModifier);
            // The scan waits while the prompt is up.
            EXPECT_TRUE(app->scanPart().isPaused());
        } else if (testenv::realSeconds() - started > 90.0 && !forced) {
            forced = true;
            platform::terminateApplication();
        }
    };
    platform::dispatchAsyncMain([&, timer] {
        *timer = std::make_unique<platform::Timer>(0.005 / platform::Clock::timeScale(), true, [&] { poll(); });
        (*timer)->start();
    });
    // What the program starts is recorded, not started.
    std::vector<fs::path> launched;
    platform::runApplication("Ostrelle", [&] {
        auto app = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, bundle);
        app->setLaunchApplication([&launched](const fs::path& started) { launched.push_back(started); });
        return app;
    });
    timer->reset();
    unsetenv("OSTRELLE_LIFECYCLE_LOG");

    EXPECT_TRUE(keyPressedDuringScan);
    EXPECT_TRUE(quitDecided);
    EXPECT_EQ(platform::AlertResponder::shownTitles(),
              std::vector<std::string>{ostrelle::kWindowClosePromptScanRunningTitle});
    EXPECT_FALSE(forced) << "Ctrl+Q did not quit";
    EXPECT_NE(testenv::readFile(lifecycle).find("applicationWillTerminate"), std::string::npos);
    EXPECT_EQ(ostrelle::appController, nullptr);
    // Quitting deleted nothing, and left the scheduler agent to keep the schedule.
    EXPECT_TRUE(fs::exists(logs() / "l0.log"));
    EXPECT_EQ(launched, std::vector<fs::path>{bundle / "Contents" / "MacOS" / "Calvesk.app"});
}

TEST_F(MainRoadTest, ClosingTheIdleWindowDecidesTheQuit) {
    EXPECT_TRUE(window().close());
    EXPECT_TRUE(controller().quitFlow().terminatingApp);
    EXPECT_FALSE(window().isVisible());
}

// ---- 8. the keyboard alone

// The main road by keyboard alone: the main button has the keyboard from the
// start and Tab comes back to it after the side bar, Return and Space press
// the control that has the keyboard, that control wears a mark the eye can
// find while the keyboard leads, and Escape closes a question as its close
// button does. Every key goes where a real key goes: to the control that has
// the keyboard.
class MainRoadKeyboardTest : public MainRoadTest {
protected:
    controls::HoverButton* mainButton() { return testenv::child<controls::HoverButton>(window(), "buttonHoverMain"); }
    QWidget* focused() { return window().focusWidget(); }

    // A key pressed and let go, where the keyboard is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        QTest::keyClick(target, key, modifiers);
    }
    // Tab until the main button has the keyboard again: the controls on the
    // way, or an empty list when it never comes back.
    std::vector<QWidget*> tabRound(int most = 30) {
        std::vector<QWidget*> visited;
        for (int n = 0; n < most; ++n) {
            press(Qt::Key_Tab);
            visited.push_back(focused());
            if (focused() == mainButton()) return visited;
        }
        return {};
    }
    bool runEnded() { return scanEnded() && cleanEnded(); }
};

TEST_F(MainRoadKeyboardTest, TheMainRoadIsWalkedWithTabReturnAndSpace) {
    testenv::writeFile(testenv::home() / "Library" / "Logs" / "a.log", "a");
    testenv::writeFile(testenv::home() / ".Trash" / "x", "x");
    // The main button has the keyboard as the window opens.
    ASSERT_EQ(focused(), mainButton());

    // Tab goes round the page's way, the side bar and the top band, and
    // comes back to the main button.
    const std::vector<QWidget*> round = tabRound();
    ASSERT_FALSE(round.empty()) << "Tab never came back to the main button";
    const auto visits = [&](const char* name) {
        for (QWidget* control : round)
            if (control->objectName() == QLatin1String(name)) return true;
        return false;
    };
    for (const char* name : {"buttonUnderlineMain", "buttonSystemScan", "buttonStartup", "buttonTool", "buttonSetting",
                             "buttonHelp", "buttonSettings"})
        EXPECT_TRUE(visits(name)) << name;
    EXPECT_EQ(round.front()->objectName(), "buttonUnderlineMain") << "the companion comes right after the button";

    // Return scans.
    press(Qt::Key_Return);
    ASSERT_TRUE(controller().scanPart().isRunning()) << "Return pressed nothing";
    ASSERT_TRUE(runEnded());
    mainButton()->grab();
    ASSERT_EQ(mainButton()->title(), "Continue");
    EXPECT_EQ(focused(), mainButton());

    // Space goes on to the results, Enter (the keypad's) fixes them.
    press(Qt::Key_Space);
    ASSERT_EQ(window().homeScreens().shownScreen(), ostrelle::HomeScreen::Outline);
    EXPECT_EQ(focused(), mainButton());
    // The result list is on the way now, right after the companion.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), testenv::child<QTreeWidget>(window(), "outlineViewIssuesDetails"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), mainButton());
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(controller().cleanPart().isRunning()) << "Enter pressed nothing";
    ASSERT_TRUE(runEnded());
    EXPECT_FALSE(fs::exists(testenv::home() / ".Trash" / "x"));
}

// A side-bar page is chosen with the keyboard as with the pointer, and a
// key with Ctrl held is not a press.
TEST_F(MainRoadKeyboardTest, ReturnPressesTheSideBarButtonThatHasTheKeyboard) {
    auto* tools = testenv::child<ostrelle::TitledButton>(window(), "buttonTool");
    tools->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tools, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_NE(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);
    press(Qt::Key_Return);
    EXPECT_EQ(window().pageTabView()->selectedIdentifier(), ostrelle::Page::Tools);
}

// The window as drawn, and the colour at a point of `control`.
QRgb drawnAt(MainWindow& window, QWidget* control, QPoint at) {
    const QImage drawn = window.grab().toImage();
    return drawn.pixel(control->mapTo(&window, at));
}

TEST_F(MainRoadKeyboardTest, TheControlThatHasTheKeyboardWearsAMarkWhileTheKeyboardLeads) {
    controls::HoverButton* button = mainButton();
    const QPoint edge(1, button->height() / 2), inside(2, button->height() / 2);
    const QRgb face = drawnAt(window(), button, edge);
    const QRgb outer = controls::FocusMark::outerColour().rgb(), inner = controls::FocusMark::innerColour().rgb();
    ASSERT_NE(face, outer);
    ASSERT_EQ(focused(), button);
    // Before any key, no mark: the window opens as it always looked.
    EXPECT_EQ(drawnAt(window(), button, edge), face);

    // Round once with Tab: the mark goes with the keyboard, a dark line along
    // the button's edge and a white one inside it, on whatever face.
    ASSERT_FALSE(tabRound().empty());
    EXPECT_EQ(drawnAt(window(), button, edge), outer);
    EXPECT_EQ(drawnAt(window(), button, inside), inner);
    for (const char* name : {"buttonUnderlineMain", "buttonSystemScan"}) {
        SCOPED_TRACE(name);
        press(Qt::Key_Tab);
        auto* control = testenv::child<QWidget>(window(), name);
        ASSERT_EQ(focused(), control);
        EXPECT_EQ(drawnAt(window(), control, QPoint(1, control->height() / 2)), outer);
        EXPECT_EQ(drawnAt(window(), button, edge), face) << "the main button keeps no mark";
    }

    // The pointer takes the lead back: no mark until the next Tab.
    QTest::mousePress(testenv::child<QWidget>(window(), "sideBar"), Qt::LeftButton, {}, QPoint(100, 460));
    QTest::mouseRelease(testenv::child<QWidget>(window(), "sideBar"), Qt::LeftButton, {}, QPoint(100, 460));
    auto* sideButton = testenv::child<QWidget>(window(), "buttonSystemScan");
    EXPECT_NE(drawnAt(window(), sideButton, QPoint(1, sideButton->height() / 2)), outer);
}

// ---- the mark keeps clear of the text it surrounds

// The points at which two pictures of one window differ.
std::vector<QPoint> differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> points;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) points.emplace_back(x, y);
    return points;
}

controls::FocusRing* ringOf(QWidget& window) {
    for (auto* ring : window.findChildren<controls::FocusRing*>(QStringLiteral("focusMark")))
        if (ring->isVisible()) return ring;
    return nullptr;
}

// Where the mark is drawn in `window`: the points that change as it hides.
std::vector<QPoint> markFootprint(QWidget& window, controls::FocusRing& ring) {
    const QImage marked = window.grab().toImage();
    ring.hide();
    const QImage bare = window.grab().toImage();
    ring.show();
    return differences(marked, bare);
}

// Where `control` draws its text in `window` (the mark hidden): the points
// that change as its texts are taken away; none where this test cannot take
// them (the main button draws the captions of its state).
std::optional<std::vector<QPoint>> inkOf(QWidget& window, QWidget* control, controls::FocusRing& ring) {
    std::vector<std::function<void()>> restore;
    const auto takeText = [&](QWidget* widget) {
        if (auto* titled = qobject_cast<ostrelle::TitledButton*>(widget)) {
            if (titled->attributedTitle().text.isEmpty() && titled->text().isEmpty()) return;
            const ostrelle::AttributedString title = titled->attributedTitle();
            const QString text = titled->text();
            titled->setAttributedTitle({});
            restore.push_back([titled, title, text] {
                titled->setAttributedTitle(title);
                if (title.text.isEmpty()) titled->setText(text);
            });
        } else if (auto* custom = qobject_cast<controls::HoverTrackingButton*>(widget);
                   custom && !custom->attributedTitle().isEmpty() && !qobject_cast<controls::HoverButton*>(widget)) {
            const QString title = custom->attributedTitle();
            const controls::CaptionStyle style = custom->attributedTitleStyle();
            custom->setAttributedTitle(QString(), style);
            restore.push_back([custom, title, style] { custom->setAttributedTitle(title, style); });
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            const QString text = label->text();
            label->setText(QString());
            restore.push_back([label, text] { label->setText(text); });
        }
    };
    takeText(control);
    if (qobject_cast<QScrollArea*>(control))
        for (QLabel* line : control->findChildren<QLabel*>()) takeText(line);
    if (restore.empty()) return std::nullopt;
    ring.hide();
    QImage bare = window.grab().toImage();
    for (const auto& put : restore) put();
    const QImage written = window.grab().toImage();
    ring.show();
    return differences(written, bare);
}

// The mark on the control that has the keyboard in `window` lies round the
// text it surrounds: its rectangle holds the text's with room to spare, and
// none of its points lies on the text or right beside it.
void expectMarkClearOfText(QWidget& window) {
    QWidget* control = window.focusWidget();
    ASSERT_NE(control, nullptr);
    SCOPED_TRACE(control->objectName().toStdString());
    controls::FocusRing* ring = ringOf(window);
    ASSERT_NE(ring, nullptr) << "no mark";
    ASSERT_EQ(ring->control(), control);
    testenv::pumpFor(0.01);
    // Geometry: inside the ring's innermost line lies the text, with room.
    const int out = controls::FocusRing::kBandOutside + controls::FocusRing::kHaloWidth;
    const int in = controls::FocusRing::kReachInside;
    const QRect inner = QRect(ring->mapTo(&window, QPoint(0, 0)), ring->size()).adjusted(out + in, out + in, -out - in, -out - in);
    const QRect text = controls::FocusRing::textArea(control);
    if (!text.isEmpty()) {
        EXPECT_TRUE(inner.contains(QRect(control->mapTo(&window, text.topLeft()), text.size())));
    }
    // Pixels: no point of the mark on the text or beside it.
    const std::vector<QPoint> footprint = markFootprint(window, *ring);
    EXPECT_FALSE(footprint.empty()) << "the mark draws nothing";
    const std::optional<std::vector<QPoint>> ink = inkOf(window, control, *ring);
    if (!ink) return;
    EXPECT_FALSE(ink->empty()) << "no text found";
    std::set<std::pair<int, int>> near;
    for (const QPoint& p : *ink)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near.insert({p.x() + dx, p.y() + dy});
    int over = 0;
    for (const QPoint& p : footprint) over += near.count({p.x(), p.y()}) ? 1 : 0;
    EXPECT_EQ(over, 0) << "points of the mark on or beside the text";
}

// A clean that left two entries of the Trash, as its end page shows it.
void showCleanThatLeftEntries(AppDelegate& controller) {
    ostrelle::Results& results = controller.results();
    results.setUIELementsForCleaning();
    results.noteLeftInPlace(engine::kTrashFilesRoot, QStringLiteral("left in place: permission denied"));
    results.noteLeftEntries(engine::kTrashFilesRoot, {{QStringLiteral("/home/user/.Trash/a"), QStringLiteral("permission denied")},
                                                      {QStringLiteral("/home/user/.Trash/b"), QStringLiteral("permission denied")}});
    results.setUIElementsAfterCleaning(testenv::FakeCleanFigures({.fixed = 3, .bytes = 3000, .left = 2}));
}

// Every control Tab reaches wears the mark round its text, never over it:
// after a scan (the link under the main button, its caption at its right
// edge), and after a clean that left entries (the note's lines and the link
// to the list), at the window's scale.
TEST_F(MainRoadKeyboardTest, TheMarkGoesRoundTheTextOfEveryControlTabReaches) {
    testenv::writeFile(logs() / "a.log", "a");
    clickMain();
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(linkText(), "Scan Again");
    mainButton()->setFocus(Qt::OtherFocusReason);
    std::set<std::string> marked;
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n == 0 ? "after the scan" : "after a clean that left entries");
        if (n == 1) showCleanThatLeftEntries(controller());
        const std::vector<QWidget*> round = tabRound();
        ASSERT_FALSE(round.empty());
        for (QWidget* control : round) {
            while (focused() != control) press(Qt::Key_Tab);
            expectMarkClearOfText(window());
            marked.insert(control->objectName().toStdString());
        }
    }
    for (const char* name : {"buttonHoverMain", "buttonUnderlineMain", "scrollLeftInPlace", "linkLeftInPlaceEntries",
                             "buttonSystemScan", "buttonHelp"})
        EXPECT_TRUE(marked.count(name)) << name << " never had the keyboard";
}

// After a clean that left entries, the keyboard reaches the note's lines
// and the link to the list of each entry; Return on the link opens the list
// in its own window, which has the keyboard: Tab reaches its Close, which
// wears the mark, and Escape closes the window from the list or from Close
// (Space on Close closes it as well); the keyboard is back on the link.
TEST_F(MainRoadKeyboardTest, TheNoteOfWhatACleanLeftAndItsListAreWalkedWithTheKeyboard) {
    testenv::writeFile(logs() / "a.log", "a");
    clickMain();
    ASSERT_TRUE(runEnded());
    showCleanThatLeftEntries(controller());
    ostrelle::SystemScanPage& page = window().systemScanPage();
    QWidget* note = testenv::child<QWidget>(window(), "scrollLeftInPlace");
    QWidget* link = testenv::child<QWidget>(window(), "linkLeftInPlaceEntries");
    ASSERT_TRUE(link->isVisible());
    mainButton()->setFocus(Qt::OtherFocusReason);
    const std::vector<QWidget*> round = tabRound();
    ASSERT_FALSE(round.empty());
    const auto at = [&](QWidget* control) { return std::find(round.begin(), round.end(), control) - round.begin(); };
    ASSERT_LT(at(note), std::ptrdiff_t(round.size())) << "Tab never reaches the note";
    ASSERT_LT(at(link), std::ptrdiff_t(round.size())) << "Tab never reaches the link to the list";
    EXPECT_EQ(at(link), at(note) + 1) << "the link comes right after the note";
    EXPECT_EQ(at(note), 0) << "the note comes right after the main button";

    QWidget* list = testenv::child<QWidget>(window(), "leftInPlaceList");
    auto* close = testenv::child<QAbstractButton>(window(), "buttonLeftInPlaceListClose");
    for (const Qt::Key how : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
        SCOPED_TRACE(how);
        while (focused() != link) press(Qt::Key_Tab);
        press(Qt::Key_Return);
        ASSERT_TRUE(page.leftInPlaceListShown()) << "Return on the link opened nothing";
        QApplication::setActiveWindow(list);
        ASSERT_TRUE(list->isAncestorOf(list->focusWidget())) << "the list's window has no keyboard";
        QTest::keyClick(list->focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(list->focusWidget(), close) << "Tab never reaches Close";
        ASSERT_NE(ringOf(*list), nullptr) << "Close wears no mark";
        expectMarkClearOfText(*list);
        if (how == Qt::Key_Return) {
            // Escape from the list itself.
            QTest::keyClick(close, Qt::Key_Tab);
            ASSERT_NE(list->focusWidget(), close);
            QTest::keyClick(list->focusWidget(), Qt::Key_Escape);
        } else {
            QTest::keyClick(close, how);
        }
        EXPECT_FALSE(page.leftInPlaceListShown()) << "the list's window stayed up";
        QApplication::setActiveWindow(&window());
        EXPECT_EQ(focused(), link);
    }
}

struct Question {
    const char* name;
    std::function<void(AppDelegate&)> ask;
    std::function<QWidget*(AppDelegate&)> view;
};

void PrintTo(const Question& q, std::ostream* os) { *os << q.name; }

class EscapeTest : public MainRoadKeyboardTest, public testing::WithParamInterface<Question> {
protected:
    void TearDown() override {
        if (controller_) {
            ostrelle::RunProbe::setUnderWay(controller().scanPart(), false);
            ostrelle::RunProbe::setUnderWay(controller().cleanPart(), false);
        }
        MainRoadKeyboardTest::TearDown();
    }
    static bool shown(QWidget* view) { return view && view->parentWidget() != nullptr && view->isVisible(); }
    bool closed(QWidget* view) {
        return pumpUntil([&] { return !shown(view); }, 5.0);
    }
};

// Escape answers each question as its close button does, from the overlay
// that holds the keyboard as it comes and from any of its buttons after Tab;
// and Return presses the button Tab reached.
TEST_P(EscapeTest, ClosesTheQuestionAsItsCloseButtonDoes) {
    const Question& q = GetParam();
    const int stateBefore = mainButton()->buttonState();
    for (int tabs : {0, 1, 2}) {
        SCOPED_TRACE(tabs);
        q.ask(controller());
        QWidget* view = q.view(controller());
        ASSERT_TRUE(shown(view));
        for (int n = 0; n < tabs; ++n) press(Qt::Key_Tab);
        if (tabs != 0) {
            ASSERT_TRUE(view->isAncestorOf(focused()));
        }
        press(Qt::Key_Escape);
        EXPECT_TRUE(closed(view)) << "Escape left the question up";
        EXPECT_FALSE(controller().scanPart().isStopAsked());
        EXPECT_FALSE(controller().cleanPart().isStopAsked());
        EXPECT_FALSE(controller().scanPart().isPaused()) << "held on after its question went";
        EXPECT_FALSE(controller().cleanPart().isPaused());
        EXPECT_FALSE(controller().quitFlow().terminatingApp);
        EXPECT_EQ(mainButton()->buttonState(), stateBefore);
        EXPECT_EQ(focused(), mainButton()) << "the keyboard comes back to the main button";
    }
    // Return presses what Tab reached: the close box or an answer, and the
    // question is gone.
    q.ask(controller());
    QWidget* view = q.view(controller());
    press(Qt::Key_Tab);
    auto* reached = qobject_cast<QAbstractButton*>(focused());
    ASSERT_NE(reached, nullptr);
    if (!controls::ViewTransparent::closesItsDialog(reached)) {
        // Not the close: Tab on to it, so that Return answers nothing more.
        for (int n = 0; n < 4 && !controls::ViewTransparent::closesItsDialog(reached); ++n) {
            press(Qt::Key_Tab);
            reached = qobject_cast<QAbstractButton*>(focused());
            ASSERT_NE(reached, nullptr);
        }
    }
    press(Qt::Key_Return);
    EXPECT_TRUE(closed(view)) << "Return on " << reached->objectName().toStdString();
    EXPECT_FALSE(controller().scanPart().isStopAsked());
    EXPECT_FALSE(controller().quitFlow().terminatingApp);
}

// A quit while `run` is under way (played: no worker behind it); the alert
// seam leaves its question to the user (the keys here).
void quitWhile(AppDelegate& c, ostrelle::Run& run, const char* title) {
    ostrelle::RunProbe::setUnderWay(run, true);
    platform::AlertResponder::scriptButton(title, platform::AlertFirstButtonReturn + 9);
    c.quitFlow().terminateApp();
}

QWidget* dialogView(AppDelegate& c, ostrelle::OverlayDialogViews::Dialog dialog) {
    return c.window()->dialogViews().view(dialog);
}

const Question kQuestions[] = {
    {"SkipTheScan", [](AppDelegate& c) { c.popups().showSkipPromptForScan(); },
     [](AppDelegate& c) { return dialogView(c, ostrelle::OverlayDialogViews::SkipPromptForScan); }},
    {"SkipTheClean", [](AppDelegate& c) { c.popups().showSkipPromptForClean(); },
     [](AppDelegate& c) { return dialogView(c, ostrelle::OverlayDialogViews::SkipPromptForClean); }},
    {"NothingSelected", [](AppDelegate& c) { c.popups().showViewNothingSelectedForClean(); },
     [](AppDelegate& c) { return dialogView(c, ostrelle::OverlayDialogViews::NothingSelectedForClean); }},
    {"ProcessRunning", [](AppDelegate& c) { c.popups().showProcessRunningDialog(); },
     [](AppDelegate& c) { return dialogView(c, ostrelle::OverlayDialogViews::ProcessRunningDialog); }},
    {"SelectADay", [](AppDelegate& c) { c.popups().showSelectDayPrompt(); },
     [](AppDelegate& c) { return dialogView(c, ostrelle::OverlayDialogViews::SelectDayPrompt); }},
    {"QuitWhileScanning",
     [](AppDelegate& c) { quitWhile(c, c.scanPart(), ostrelle::kWindowClosePromptScanRunningTitle); },
     [](AppDelegate& c) { return c.quitPrompts().view(ostrelle::QuitPrompt::ScanRunning); }},
    {"QuitWhileCleaning",
     [](AppDelegate& c) { quitWhile(c, c.cleanPart(), ostrelle::kWindowClosePromptCleanRunningTitle); },
     [](AppDelegate& c) { return c.quitPrompts().view(ostrelle::QuitPrompt::CleanRunning); }},
};

INSTANTIATE_TEST_SUITE_P(Questions, EscapeTest, testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- 9. "Scan Again" takes no click or key meant for Skip

// As a scan ends, "Scan Again" takes the place of "Skip" under the pointer
// and the keyboard. For its short moment (on the program clock) neither a
// click on it nor a key meant for Skip starts anything: the keyboard leaves
// it for the main button, which holds such keys off for that moment too; and
// a press begun on "Skip" never clicks what replaced it, however late it is
// let go. Other changes of the link take their clicks at once.
TEST(LinkSwap, ScanAgainTakesNoClickOrKeyMeantForSkip) {
    platform::Clock::setFakeNow(platform::Clock::now());
    const double moment = ostrelle::LinkSwapGuard::kSettleSeconds;
    MainWindow w;
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ostrelle::HomeScreens& home = w.homeScreens();
    auto* link = testenv::child<controls::UnderlineButton>(w, "buttonUnderlineMain");
    auto* button = testenv::child<controls::HoverButton>(w, "buttonHoverMain");
    home.setLinkShown(true);
    QSignalSpy linkClicks(&home, &ostrelle::HomeScreens::linkClicked);
    QSignalSpy buttonClicks(&home, &ostrelle::HomeScreens::mainButtonClicked);
    // On the caption, at the link's right end.
    const QPoint onCaption(link->width() - 8, link->height() / 2);

    // Just after the swap, and most of the moment later: nothing.
    home.setLinkState(2);
    link->setFocus(Qt::TabFocusReason);
    home.setLinkState(0);
    EXPECT_EQ(w.focusWidget(), button) << "the keyboard stayed on what replaced Skip";
    for (int n = 0; n < 2; ++n) {
        QTest::mouseClick(link, Qt::LeftButton, {}, onCaption);
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        platform::Clock::advance(moment * 0.45);
    }
    EXPECT_EQ(linkClicks.size(), 0) << "a click meant for Skip started a scan";
    EXPECT_EQ(buttonClicks.size(), 0) << "a key meant for Skip pressed the main button";
    // The moment over, both are the user's again.
    platform::Clock::advance(moment * 0.2);
    QTest::mouseClick(link, Qt::LeftButton, {}, onCaption);
    EXPECT_EQ(linkClicks.size(), 1);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(buttonClicks.size(), 1);

    // A press begun on Skip, let go on what replaced it long after.
    home.setLinkState(2);
    QTest::mousePress(link, Qt::LeftButton, {}, onCaption);
    home.setLinkState(0);
    platform::Clock::advance(10 * moment);
    QTest::mouseRelease(link, Qt::LeftButton, {}, onCaption);
    EXPECT_EQ(linkClicks.size(), 1) << "the release of a press on Skip started a scan";
    QTest::mouseClick(link, Qt::LeftButton, {}, onCaption);
    EXPECT_EQ(linkClicks.size(), 2) << "the next click is the user's";

    // Space held on Skip, let go after the swap: nothing at all.
    home.setLinkState(2);
    link->setFocus(Qt::TabFocusReason);
    QTest::keyPress(link, Qt::Key_Space);
    home.setLinkState(0);
    QTest::keyRelease(w.focusWidget(), Qt::Key_Space);
    platform::Clock::advance(10 * moment);
    EXPECT_EQ(linkClicks.size(), 2);
    EXPECT_EQ(buttonClicks.size(), 1);

    // Other changes: "Cancel" to "Scan Again", "Scan Again" to "Skip", and a
    // swap the link changed again after, each takes its click at once.
    const std::vector<std::vector<int>> changes = {{1, 0}, {0, 2}, {2, 0, 1}};
    for (const std::vector<int>& states : changes) {
        for (int state : states) home.setLinkState(state);
        const qsizetype before = linkClicks.size();
        QTest::mouseClick(link, Qt::LeftButton, {}, onCaption);
        EXPECT_EQ(linkClicks.size(), before + 1) << "to state " << states.back();
    }
    platform::Clock::resetToRealTime();
}

// Escape with no question up changes nothing.
TEST_F(MainRoadKeyboardTest, EscapeWithNoQuestionUpChangesNothing) {
    const int state = mainButton()->buttonState();
    press(Qt::Key_Escape);
    testenv::pumpFor(0.05);
    EXPECT_EQ(mainButton()->buttonState(), state);
    EXPECT_FALSE(controller().scanPart().isRunning());
    EXPECT_EQ(focused(), mainButton());
}

}  // namespace
