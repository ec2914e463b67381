// The results part on its own: a bare main window, a small hand-made scan
// result tree and recorded hooks, with no controller around it. Marks set in
// the outline go down the tree and come back as tri-state boxes; the result
// box after a clean tells what is left; the box under the main button names
// the button as it draws itself.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "LabelText.h"
#include "MainWindow.h"
#include "Results.h"
#include "ScanItem.h"
#include "TreeProbe.h"
#include "UnderlineButton.h"

namespace {

using ostrelle::MainWindow;
using ostrelle::Results;
using ostrelle::TextAttributes;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
using testenv::plainText;
namespace key = engine::scanitem;

PlistValue node(const char* name, std::uint64_t count, int mark, PlistArray children = {}, bool root = false) {
    PlistDict d{{key::kDescriptionDictionary, PlistValue(PlistDict{{key::kDescription, PlistValue(name)}})},
                {key::kCount, PlistValue(count)},
                {key::kMark, PlistValue(mark)}};
    if (!children.empty()) d[key::kChildrenArray] = PlistValue(std::move(children));
    if (root) {
        d[key::kIsRootItem] = PlistValue(true);
        d[key::kScanDone] = PlistValue(true);
    }
    return PlistValue(std::move(d));
}

std::int64_t markOf(const PlistValue& n) { return n.find(key::kMark)->toInt(); }

class ResultsPartTest : public testing::Test, public ostrelle::ScanFigures, public ostrelle::CleanFigures {
protected:
    // The figures of the runs, as the test sets them.
    bool scanRunning() const override { return false; }
    bool scanStopAsked() const override { return scanStop; }
    bool scanSkipsInternetIssues() const override { return false; }
    std::uint64_t scanIssuesFound() const override { return issuesFound; }
    bool scanScheduled() const override { return false; }
    double scanDuration() const override { return 0.0; }
    ostrelle::ScanReach scanReach() const override { return {}; }
    bool cleanRunning() const override { return false; }
    bool cleanStopAsked() const override { return cleanStopped; }
    std::uint64_t cleanFixedCount() const override { return fixed; }
    std::uint64_t cleanFixedSize() const override { return 0; }
    std::uint64_t cleanIssuesLeft() const override { return remaining; }

    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        issuesFound = 0;
        // Junk found 3; Safari's history 4 (unmarked), cache 5, cookies
        // nothing; the trash nothing.
        tree = {node(engine::rootname::kJunkFiles, 3, 1, {}, true),
                node(engine::rootname::kInternetIssues, 9, 1,
                     {node(engine::browsernode::kSafari, 9, 1,
                           {node(engine::leafname::kInternetHistory, 4, 0),
                            node(engine::leafname::kInternetCache, 5, 1), node(engine::leafname::kCookies, 0, 1)})},
                     true),
                node(engine::rootname::kTrashFiles, 0, 1, {}, true)};
        const QColor red(184, 4, 4), green(46, 140, 41), blue(38, 124, 187), orange(255, 120, 18);
        big = {std::nullopt, controls::systemFont(16, true), Qt::AlignHCenter};
        taRed = {red, controls::systemFont(13, true), std::nullopt};
        taGreen = {green, controls::systemFont(13, true), std::nullopt};
        taBlue = {blue, controls::systemFont(13, true), std::nullopt};
        taOrange = {orange, controls::systemFont(13, true), std::nullopt};

        window = std::make_unique<MainWindow>();
        Results::Needs n{.window = window.get(), .tree = resultTree, .bundle = {}};
        n.ta16 = &big;
        n.taRed = &taRed;
        n.taGreen = &taGreen;
        n.taBlue = &taBlue;
        n.taOrange = &taOrange;
        // The main button draws its title from the scan's figure.
        n.scan = this;
        n.clean = this;
        results = std::make_unique<Results>(std::move(n));
        // What the part tells the other parts, in the order told.
        Results* r = results.get();
        const auto note = [this](std::string what) { return [this, what] { calls.push_back(what); }; };
        QObject::connect(r, &Results::usageReportDue, note("checkLoading"));
        QObject::connect(r, &Results::scanOutcomeNoted, [this](bool completed) {
            calls.push_back(completed ? "scanstatus 1" : "scanstatus 0");
        });
        QObject::connect(r, &Results::busyChanged, [this](bool busy) { calls.push_back(busy ? "busy" : "not busy"); });
        QObject::connect(r, &Results::runPromptsOutdated, note("prompts outdated"));
        QObject::connect(r, &Results::scanVideoWanted, note("scan video"));
        QObject::connect(r, &Results::cleanVideoWanted, note("clean video"));
        QObject::connect(r, &Results::ringCleared, note("ring cleared"));
        QObject::connect(r, &Results::scanResultShown, note("result shown"));
        QObject::connect(r, &Results::lastScanDated, note("dated"));
        QObject::connect(r, &Results::continueClicked, note("continue"));
        results->setUpIssueOutlineAndResultScreens();
    }
    void TearDown() override {
        results.reset();
        window.reset();
        issuesFound = 0;
    }

    std::uint64_t issuesFound = 0;
    MainWindow& w() { return *window; }
    PlistValue& safari() { return (*engine::itemChildren(tree[1]))[0]; }
    PlistValue& leaf(int index) { return (*engine::itemChildren(safari()))[std::size_t(index)]; }
    QTreeWidgetItem* row(std::initializer_list<int> path) {
        QTreeWidgetItem* item = nullptr;
        for (int index : path)
            item = item ? item->child(index) : testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails")->topLevelItem(index);
        return item;
    }

    ostrelle::ResultTree resultTree;
    PlistArray& tree = ostrelle::TreeProbe::nodes(resultTree);
    TextAttributes big, taRed, taGreen, taBlue, taOrange;
    bool scanStop = false;
    bool cleanStopped = false;
    static void setNotRead(PlistValue& node, const char* why) { (*node.dict())[key::kNotRead] = PlistValue(why); }
    std::uint64_t remaining = 0, fixed = 0;
    std::vector<std::string> calls;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Results> results;
};

TEST_F(ResultsPartTest, MarksGoDownTheTreeAndComeBackAsTriStateBoxes) {
    results->outline().reloadRows();
    ASSERT_EQ(testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails")->topLevelItemCount(), 3);
    // History unmarked, cache marked: the browser and its root are mixed.
    EXPECT_EQ(row({1, 0, 0})->checkState(1), Qt::Unchecked);
    EXPECT_EQ(row({1, 0, 1})->checkState(1), Qt::Checked);
    EXPECT_EQ(row({1, 0})->checkState(1), Qt::PartiallyChecked);
    EXPECT_EQ(row({1})->checkState(1), Qt::PartiallyChecked);
    // What found nothing cannot be ticked.
    EXPECT_FALSE(row({2})->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(row({1, 0, 2})->flags() & Qt::ItemIsUserCheckable);

    // The user ticks the root: every leaf below it that found something is
    // marked, the one that found nothing is not, and every box shows ticked.
    row({1})->setCheckState(1, Qt::Checked);
    EXPECT_EQ(markOf(safari()), 1);
    EXPECT_EQ(markOf(leaf(0)), 1);
    EXPECT_EQ(markOf(leaf(1)), 1);
    EXPECT_EQ(markOf(leaf(2)), 0);
    for (QTreeWidgetItem* item : {row({1}), row({1, 0}), row({1, 0, 0}), row({1, 0, 1})})
        EXPECT_EQ(item->checkState(1), Qt::Checked);
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalIssues")), QStringLiteral("9 Issues Selected to Repair"));
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalJunk")), QStringLiteral("3 Junk Files Selected to Clean"));

    // One leaf unticked: its parents turn mixed and the total drops.
    row({1, 0, 0})->setCheckState(1, Qt::Unchecked);
    EXPECT_EQ(markOf(leaf(0)), 0);
    EXPECT_EQ(row({1, 0})->checkState(1), Qt::PartiallyChecked);
    EXPECT_EQ(row({1})->checkState(1), Qt::PartiallyChecked);
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalIssues")), QStringLiteral("5 Issues Selected to Repair"));

    // The root unticked: nothing below it stays marked.
    row({1})->setCheckState(1, Qt::Unchecked);
    for (const PlistValue* n : {&tree[1], &safari(), &leaf(0), &leaf(1)}) EXPECT_EQ(markOf(*n), 0);
    EXPECT_EQ(row({1, 0, 1})->checkState(1), Qt::Unchecked);
    EXPECT_EQ(results->mainButton().itemsSelectedForCleaning(), 1u) << "the junk root alone";
}

// The outline follows the tree's one signal: a mark set through the tree
// reaches the boxes and both totals, and an emptied tree empties the rows,
// with no reload asked of the outline.
TEST_F(ResultsPartTest, TheOutlineFollowsTheMarksAndTheEmptyingOfTheTree) {
    results->outline().reloadRows();
    QTreeWidget* outline = testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails");
    ASSERT_EQ(outline->topLevelItemCount(), 3);
    ASSERT_EQ(row({1})->checkState(1), Qt::PartiallyChecked);

    ASSERT_TRUE(resultTree.mark({1, 0, 0}, 1));
    EXPECT_EQ(row({1, 0, 0})->checkState(1), Qt::Checked);
    EXPECT_EQ(row({1, 0})->checkState(1), Qt::Checked);
    EXPECT_EQ(row({1})->checkState(1), Qt::Checked);
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalIssues")), QStringLiteral("9 Issues Selected to Repair"));
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalJunk")), QStringLiteral("3 Junk Files Selected to Clean"));

    ASSERT_TRUE(resultTree.mark({0}, 0));
    EXPECT_EQ(row({0})->checkState(1), Qt::Unchecked);
    EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textTotalJunk")), QStringLiteral("0 Junk Files Selected to Clean"));

    resultTree.clear();
    EXPECT_EQ(outline->topLevelItemCount(), 0);
}

// A run's rows reach their own fields, in tree order; a row out of range
// changes nothing, and a stop before the start skips every row.
TEST_F(ResultsPartTest, ARunsRowsReachTheirFields) {
    const QLabel* fields[] = {testenv::child<QLabel>(w(), "textFieldCountJunkFiles"),
                              testenv::child<QLabel>(w(), "textFieldCountInternetIssues"),
                              testenv::child<QLabel>(w(), "textFieldCountTrashFiles"), testenv::child<QLabel>(w(), "textFieldAppJunk"),
                              testenv::child<QLabel>(w(), "textFieldBinaryCutter")};
    results->setUIELementsForScanning();
    for (int row = 0; row < 5; ++row) results->showRow(row, QStringLiteral("cancel.png"), QString::number(row + 10));
    results->showRow(5, {}, QStringLiteral("99"));
    results->showRow(-1, {}, QStringLiteral("99"));
    for (int row = 0; row < 5; ++row) EXPECT_EQ(fields[row]->text(), QString::number(row + 10)) << row;

    testenv::child<QLabel>(w(), "textFieldErrorCount")->setText(QStringLiteral("7"));
    results->showEveryRowSkipped();
    for (const QLabel* field : fields) EXPECT_EQ(field->text(), QStringLiteral("Skipped"));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErrorCount")->text(), QStringLiteral("0"));
}

// What a run tells while it runs reaches its field: a scan's start opens the
// scan page at its ring with System Scan selected and the main button no
// longer after a scan; the issue counter; the clean box's text and bar.
TEST_F(ResultsPartTest, WhatARunTellsWhileItRunsReachesItsFields) {
    w().systemScanPage().showResultArea(ostrelle::ResultArea::Result);
    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->setAfterScanning(true, 3);
    w().sideBar().setSystemScanTitle({QStringLiteral("Scan Complete"), {}});
    issuesFound = 3;
    results->showScanStarting();
    EXPECT_EQ(w().systemScanPage().shownResultArea(), ostrelle::ResultArea::Ring);
    EXPECT_FALSE(w().homeScreens().mainButtonContinuesAfterScan());
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w(), "buttonSystemScan")->attributedTitle().text.trimmed(), QStringLiteral("System Scan"));

    results->showIssueCount(42);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErrorCount")->text(), QStringLiteral("42"));

    results->showCleanText(QStringLiteral("Cleaning Trash"));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textCleanAnim")->text(), QStringLiteral("Cleaning Trash"));
    results->showCleanText(QString());
    EXPECT_TRUE(testenv::child<QLabel>(w(), "textCleanAnim")->text().isEmpty());
    results->showCleanProgress(37);
    EXPECT_EQ(testenv::child<QProgressBar>(w(), "cleanProgressIndi")->value(), 37);
}

// A scan's end as the part shows it, decided by the outcome the scan ended with
// (the scan's stop is still asked for while its end is shown).
TEST_F(ResultsPartTest, AScansEndShowsThePageItsOutcomeCallsFor) {
    struct Case {
        const char* what;
        bool stopped;
        std::uint64_t issues;
        ostrelle::Page page;
        const char* detail;
        const char* status;
    };
    const Case cases[] = {
        {"issues found", false, 3, ostrelle::Page::ScanResult, "Issues Detected: 3", "scanstatus 1"},
        {"nothing found", false, 0, ostrelle::Page::SystemScan, "Issues Detected: 0", nullptr},
        {"stopped with issues", true, 2, ostrelle::Page::ScanResult, "Issues Detected: 2", "scanstatus 0"},
        {"stopped before anything", true, 0, ostrelle::Page::SystemScan, "Scan Skipped", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        issuesFound = c.issues;
        scanStop = c.stopped;
        calls.clear();
        testenv::child<QLabel>(w(), "mainLastScanText")->clear();
        results->setUIELementsForScanning();
        ostrelle::RunOutcome outcome;
        outcome.stopped = c.stopped;
        outcome.issues = c.issues;
        results->showScanEnd(outcome);
        EXPECT_EQ(w().pageTabView()->selectedIdentifier(), c.page);
        EXPECT_EQ(testenv::child<QLabel>(w(), "mainIssuesDetailText")->text(), QString::fromUtf8(c.detail));
        EXPECT_TRUE(testenv::child<QLabel>(w(), "mainLastScanText")->text().startsWith(QStringLiteral("Last Scan: ")));
        EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 6);
        if (c.status) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), c.status), calls.end());
        }
    }
    scanStop = false;
}

// The live figures may have moved on by the time the end is shown (a stop
// asked just after the scan's last step, a stop and a figure already taken
// back): the page follows the outcome, not them.
TEST_F(ResultsPartTest, AScansEndFollowsItsOutcomeNotTheFiguresAsTheyAreNow) {
    struct Case {
        const char* what;
        bool stopped;
        std::uint64_t issues;
        bool liveStop;
        std::uint64_t liveIssues;
        const char* header;
        const char* status;
    };
    const Case cases[] = {
        {"a stop asked once the scan had ended", false, 7, true, 7, "Scanning Completed", "scanstatus 1"},
        {"a stopped scan whose figures were taken back", true, 4, false, 0, "Scanning Interrupted", "scanstatus 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        issuesFound = c.liveIssues;
        scanStop = c.liveStop;
        calls.clear();
        results->setUIELementsForScanning();
        results->showScanEnd({.stopped = c.stopped, .issues = c.issues});
        EXPECT_EQ(w().systemScanPage().resultHeader(), QString::fromUtf8(c.header));
        EXPECT_EQ(w().systemScanPage().counter(), QString::number(c.issues));
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.status), calls.end());
    }
    scanStop = false;
}

TEST_F(ResultsPartTest, AfterACleanTheResultBoxTellsWhatIsLeft) {
    struct Case {
        std::uint64_t remaining, fixed;
        const char* summary;
    };
    for (const Case& c : {Case{4, 5, "It is recommended to Repair 4 Errors/Issues."},
                          Case{0, 9, "Congratulations! Errors have been fixed now."}}) {
        SCOPED_TRACE(c.summary);
        remaining = c.remaining;
        fixed = c.fixed;
        calls.clear();
        results->setUIELementsForCleaning();
        EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 3);
        results->showCleanResult(c.remaining);
        EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textFieldScanResult")), QString::fromUtf8(c.summary));
        EXPECT_EQ(testenv::child<QLabel>(w(), "mainIssuesDetailText")->text(), QStringLiteral("Issues Detected: %1").arg(c.remaining));
        EXPECT_EQ(testenv::child<QFrame>(w(), "mainSomeIssueBox")->isHidden(), c.remaining == 0);
        EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldScanResultHeader")->text(), QStringLiteral("Cleaning Completed"));
        EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldActivatedCleanedErrorsFixed")->text(), QString::number(c.fixed));
        EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 6);
        EXPECT_TRUE(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->isHidden());
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "checkLoading"), 1);
    }
}

// A store not read is never summarised as clean: after a scan and after a
// clean, with issues found or left or none, the header, summary, count line
// and the line under the main button name the categories not read, and
// nothing congratulates or says "no issues" while one is.
TEST_F(ResultsPartTest, ACategoryNotReadIsNeverSummarisedAsClean) {
    struct Case {
        const char* name;
        bool clean;  // after a clean, else after a scan
        std::uint64_t issues;
        bool stopped;
        std::vector<int> notRead;  // roots (0: the root itself; 1: Safari's cache leaf)
        const char* header;        // after a clean only
        const char* summary;       // after a clean only
        const char* countLine;     // after a scan with issues only
        const char* detected;
        const char* advice;        // a part of it
    };
    const char* const locked = "another program keeps it locked";
    const Case cases[] = {
        {"clean, all read, nothing left", true, 0, false, {}, "Cleaning Completed",
         "Congratulations! Errors have been fixed now.", nullptr, "Issues Detected: 0", "has no issues"},
        {"clean, a store not read, nothing else left", true, 0, false, {1}, "Cleaning Incomplete: Not All Read",
         "Internet Issues could not be read in full.", nullptr, "Issues Detected: 0, Not All Read: Internet Issues",
         "Internet Issues could not be read in full (another program keeps it locked), so the state of your Mac is "
         "not known. Click 'Run Optimizer' above to scan it again."},
        {"clean, a store not read, issues left", true, 3, false, {1}, "Cleaning Incomplete: Not All Read",
         "It is recommended to Repair 3 Errors/Issues.", nullptr, "Issues Detected: 3, Not All Read: Internet Issues",
         "unresolved issues, and Internet Issues could not be read in full"},
        {"clean stopped, two categories not read", true, 2, true, {0, 1}, "Cleaning Interrupted: Not All Read",
         "It is recommended to Repair 2 Errors/Issues.", nullptr,
         "Issues Detected: 2, Not All Read: Junk Files and Internet Issues", "Junk Files and Internet Issues"},
        {"scan, all read, nothing found", false, 0, false, {}, nullptr, nullptr, nullptr, "Issues Detected: 0",
         "has no issues"},
        {"scan, a store not read, nothing found", false, 0, false, {1}, nullptr, nullptr, nullptr,
         "Issues Detected: 0, Not All Read: Internet Issues", "the state of your Mac is not known"},
        {"scan, a store not read, issues found", false, 5, false, {1}, nullptr, nullptr,
         "5 Errors/Issues Found. Not All Read: Internet Issues.", "Issues Detected: 5, Not All Read: Internet Issues",
         "unresolved issues, and Internet Issues could not be read in full"},
        {"scan, all read, issues found", false, 5, false, {}, nullptr, nullptr, "5 Errors/Issues Found.",
         "Issues Detected: 5", "unresolved issues."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const int root : c.notRead)
            setNotRead(root == 0 ? tree[0] : leaf(1), locked);
        remaining = c.clean ? c.issues : 0;
        issuesFound = c.clean ? 0 : c.issues;
        fixed = 4;
        cleanStopped = c.stopped;
        if (c.clean) {
            results->setUIELementsForCleaning();
            results->showCleanResult(c.issues);
            EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldScanResultHeader")->text(), QString::fromUtf8(c.header));
            EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textFieldScanResult")), QString::fromUtf8(c.summary));
        } else {
            results->showScanEnd({.issues = c.issues});
            if (c.countLine) {
                EXPECT_EQ(plainText(testenv::child<QLabel>(w(), "textFieldScanResultATF")),
                          QString::fromUtf8(c.countLine));
            }
        }
        EXPECT_EQ(testenv::child<QLabel>(w(), "mainIssuesDetailText")->text(), QString::fromUtf8(c.detected));
        const QString advice = testenv::child<QLabel>(w(), "mainErrDescText")->text();
        EXPECT_TRUE(advice.contains(QString::fromUtf8(c.advice))) << advice.toStdString();
        if (!c.notRead.empty()) {
            EXPECT_FALSE(advice.contains(QStringLiteral("no issues"))) << advice.toStdString();
            // Nothing of the page shows the all-clear's green tick.
            EXPECT_TRUE(testenv::child<QFrame>(w(), "mainSomeIssueBox")->isHidden() == (c.issues == 0));
        }
        TearDown();
    }
    SetUp();
}

// After a clean that left 72 of Safari's cookies and could not read its
// cache: the store's leaves are one line each with their count, the heading
// counts what the row does, and the side bar's counts name the store not
// read.
TEST_F(ResultsPartTest, AStoresRowsLeftAreOneLineWithTheirCount) {
    (*tree[1].dict())[key::kCount] = PlistValue(std::uint64_t(72 + 4));
    (*tree[1].dict())[key::kCleanDone] = PlistValue(true);
    (*leaf(1).dict())[key::kCount] = PlistValue(std::uint64_t(0));
    setNotRead(leaf(1), "another program keeps it locked");
    (*leaf(2).dict())[key::kCount] = PlistValue(std::uint64_t(72));
    (*leaf(2).dict())[key::kMark] = PlistValue(1);
    (*tree[0].dict())[key::kCount] = PlistValue(std::uint64_t(0));
    remaining = 72 + 4;
    results->setUIELementsForCleaning();
    results->noteLeftInPlace(1, "left in place: Permission denied");
    results->noteLeftEntries(1, {{"/home/Library/Safari/Cookies.db", "Permission denied"}}, 72);
    results->showCleanResult(remaining);

    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldScanResultHeader")->text(), "Cleaning Incomplete: Not All Read");
    const QTreeWidget* list = testenv::child<QTreeWidget>(w(), "outlineLeftInPlace");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* issues = list->topLevelItem(0);
    EXPECT_EQ(issues->text(0), "Internet Issues (76)");
    ASSERT_EQ(issues->childCount(), 3);
    EXPECT_EQ(issues->child(0)->text(0), "Safari Issues, Internet History (4)");
    EXPECT_EQ(issues->child(0)->text(1), "Not Selected");
    EXPECT_EQ(issues->child(1)->text(0), "Safari Issues, Internet Cache");
    EXPECT_EQ(issues->child(1)->text(1), "could not be read: another program keeps it locked");
    EXPECT_EQ(issues->child(2)->text(0), "Safari Issues, Cookies (72)");
    EXPECT_EQ(issues->child(2)->text(1), "permission denied") << "one case throughout";
    EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(w(), "textErrorScan")), "76 New Issues Found &");
    EXPECT_EQ(testenv::child<QLabel>(w(), "textNotReadScan")->text(), "Not All Read: Internet Issues");
}

// A store that could not be read is told under "Not read:", never as left
// in place; what a category left stays under "Left in place:", and one that
// did both is named under each, with each reason once.
TEST_F(ResultsPartTest, AStoreNotReadIsHeadedNotReadApartFromWhatWasLeft) {
    const QString locked = QStringLiteral("another program keeps it locked");
    struct Case {
        const char* name;
        bool left;
        const char* note;
    };
    for (const Case c : {Case{"only not read", false, "Not read:\nInternet Issues: another program keeps it locked"},
                         Case{"left and not read", true,
                              "Left in place:\nJunk Files: permission denied\nInternet Issues: permission denied\n"
                              "Not read:\nInternet Issues: another program keeps it locked"}}) {
        SCOPED_TRACE(c.name);
        setNotRead(leaf(1), "another program keeps it locked");
        (*tree[0].dict())[key::kCount] = PlistValue(std::uint64_t(c.left ? 1 : 0));
        (*tree[0].dict())[key::kCleanDone] = PlistValue(true);
        (*tree[1].dict())[key::kCleanDone] = PlistValue(true);
        remaining = c.left ? 1 : 0;
        results->setUIELementsForCleaning();
        results->noteLeftInPlace(1, QStringLiteral("could not be read: ") + locked);
        if (c.left) {
            results->noteLeftInPlace(0, "left in place: Permission denied");
            results->noteLeftInPlace(1, "left in place: Permission denied");
        }
        results->showCleanResult(remaining);
        EXPECT_EQ(w().systemScanPage().leftInPlaceNote().toStdString(), c.note);
        // The list keeps telling each store's reason as it stands.
        const QTreeWidget* list = testenv::child<QTreeWidget>(w(), "outlineLeftInPlace");
        const QTreeWidgetItem* issues = list->topLevelItem(c.left ? 1 : 0);
        ASSERT_NE(issues, nullptr);
        EXPECT_TRUE(issues->text(1).endsWith(QStringLiteral("could not be read: ") + locked))
            << issues->text(1).toStdString();
    }
}

// A store not read after a clean that left nothing: the side bar's counts
// are never bare zeros over it.
TEST_F(ResultsPartTest, TheSideBarNamesAStoreNotReadUnderItsCounts) {
    for (const bool notRead : {false, true}) {
        SCOPED_TRACE(notRead);
        if (notRead) setNotRead(leaf(1), "another program keeps it locked");
        (*tree[0].dict())[key::kCount] = PlistValue(std::uint64_t(0));
        results->setUIELementsForCleaning();
        results->showCleanResult(0);
        EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(w(), "textErrorScan")), "0 New Issues Found &");
        EXPECT_EQ(testenv::plainText(testenv::child<QLabel>(w(), "textJunkScan")), "0 Junk Files to Clean");
        EXPECT_EQ(testenv::child<QLabel>(w(), "textNotReadScan")->text(),
                  notRead ? "Not All Read: Internet Issues" : "");
    }
}

// A reason longer than its column is shown whole, wrapped over more lines,
// never cut with an ellipsis.
TEST_F(ResultsPartTest, ALongReasonIsShownWholeAndWrapped) {
    QString why;
    for (int n = 0; n < 12; ++n) why += QStringLiteral("permission denied on step %1 of the removal; ").arg(n);
    why += QStringLiteral("the helper tool could not be installed");
    (*tree[0].dict())[key::kCount] = PlistValue(std::uint64_t(1));
    (*tree[0].dict())[key::kCleanDone] = PlistValue(true);
    results->setUIELementsForCleaning();
    results->noteLeftInPlace(0, QStringLiteral("left in place: ") + why);
    results->noteLeftEntries(0, {{"/home/Library/Logs/held", why}}, 1);
    remaining = 1;
    results->showCleanResult(1);
    w().systemScanPage().showLeftInPlaceList(true);
    w().show();
    QTreeWidget* list = testenv::child<QTreeWidget>(w(), "outlineLeftInPlace");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTreeWidgetItem* entry = list->topLevelItem(0)->child(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(1), why);
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    EXPECT_TRUE(list->wordWrap());
    // The row is as tall as the wrapped reason needs.
    const QRect cell = list->visualItemRect(entry);
    const int column = list->columnWidth(1);
    const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, column - 8, 100000), Qt::TextWordWrap, why);
    EXPECT_GE(cell.height(), needed.height()) << "column " << column;
}

// The main button asks for a scan, or a clean of what is marked, by the part's
// signals; with nothing marked it shows the prompt instead.
TEST_F(ResultsPartTest, TheMainButtonAsksForTheRunsBySignals) {
    std::vector<const void*> scans, cleans;
    QObject::connect(results.get(), &Results::scanAsked, [&](const void* sender) { scans.push_back(sender); });
    QObject::connect(results.get(), &Results::cleanAsked, [&](const void* sender) { cleans.push_back(sender); });
    const void* mainButton = testenv::child<controls::HoverButton>(w(), "buttonHoverMain");
    results->mainButton().doScanning();
    EXPECT_EQ(scans, std::vector<const void*>{mainButton});

    // Junk Files found something and is marked.
    results->mainButton().doCleaning();
    EXPECT_EQ(cleans, std::vector<const void*>{mainButton});
    for (PlistValue& root : tree) (*root.dict())[key::kMark] = PlistValue(0);
    QSignalSpy nothingSelected(&results->mainButton(), &ostrelle::MainButton::nothingSelectedForClean);
    results->mainButton().doCleaning();
    EXPECT_EQ(cleans.size(), 1u) << "nothing marked: no clean";
    EXPECT_EQ(nothingSelected.count(), 1) << "the prompt is asked for instead";
    EXPECT_EQ(scans.size(), 1u);
}

// One scan and one clean: what the part tells the others comes in the order
// the screen has it, the schedule is held while a run's page shows, and the
// part keeps whichever of the page and the dialogs spoke last.
TEST_F(ResultsPartTest, ARunsPagesTellTheOtherPartsInOrder) {
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> told;
        bool busy;
    };
    const Step steps[] = {
        {"a scan starts", [&] { results->setUIELementsForScanning(); }, {"busy", "scan video"}, true},
        {"it found issues",
         [&] {
             issuesFound = 3;
             ostrelle::RunOutcome outcome;
             outcome.issues = 3;
             results->showScanEnd(outcome);
         },
         {"not busy", "scanstatus 1", "prompts outdated", "ring cleared", "result shown", "dated", "ring cleared"},
         false},
        {"Continue", [&] { results->showResultTab(); }, {"continue"}, false},
        {"a clean starts", [&] { results->setUIELementsForCleaning(); }, {"busy", "clean video"}, true},
        {"a dialog goes", [&] { results->noteDialogsShown(false); }, {"not busy"}, false},
        {"a dialog shows", [&] { results->noteDialogsShown(true); }, {"busy"}, true},
        {"the clean ended",
         [&] { results->showCleanResult(0); },
         {"not busy", "prompts outdated", "ring cleared", "checkLoading"},
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        calls.clear();
        step.act();
        EXPECT_EQ(calls, step.told);
        EXPECT_EQ(results->busy(), step.busy);
    }
}

// At every step the box under the main button names the title the button
// draws, and says nothing to click while the button takes no click.
TEST_F(ResultsPartTest, TheMainButtonsTitleAndTheBoxsAdviceAgree) {
    const QString unresolved = QStringLiteral("Our scan indicated that your Mac has unresolved issues.");
    const QString skipped = QStringLiteral(
        "The scan was skipped before it found anything, so the state of your Mac is not known.");
    const QString toHealth = QStringLiteral("to restore your Mac to full health");
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* title;
        QString said, action;  // no action: nothing to click
    };
    const Step steps[] = {
        {"a scan found issues",
         [&] {
             issuesFound = 7;
             results->mainButton().showIssuesFound(7);
             results->setUIElementsAfterScanning({.issues = 7});
         },
         "Continue", unresolved, toHealth},
        {"the result list", [&] { results->showResultTab(); }, "Fix Errors", unresolved, toHealth},
        {"its Cancel", [&] { testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->click(); }, "Continue", unresolved, toHealth},
        {"a clean runs", [&] { results->setUIELementsForCleaning(); }, "We Are Fixing", unresolved, {}},
        {"the clean ended", [&] { results->setUIElementsAfterCleaning(); }, "Run Optimizer", unresolved, toHealth},
        // The box is empty while a scan runs: nothing of the last run stays.
        {"a scan runs", [&] { results->setUIELementsForScanning(); }, "We Are Scanning", QString(), {}},
        {"the scan was skipped",
         [&] {
             issuesFound = 0;
             scanStop = true;
             results->setUIElementsAfterScanningNothingFound({.stopped = true});
         },
         "Run Optimizer", skipped, QStringLiteral("to scan it again")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->grab();
        EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->title(), QString::fromUtf8(step.title));
        EXPECT_EQ(results->mainButton().title(), testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->title());
        const QString advice = step.action.isEmpty()
                                   ? step.said
                                   : step.said + QStringLiteral(" Click '%1' above %2.").arg(step.title, step.action);
        EXPECT_EQ(results->mainButton().advice(), advice);
        EXPECT_EQ(testenv::child<QLabel>(w(), "mainErrDescText")->text(), advice);
    }
    EXPECT_EQ(testenv::child<QLabel>(w(), "mainIssuesDetailText")->text(), QStringLiteral("Scan Skipped"));
    // The scan takes its stop back itself once its page shows (ScanPartTest).
}

// Whatever the last run left in the box under the main button - issues
// found, an all-clear, a skipped scan, a store not read, what a clean left -
// a new scan starts with the box empty: no line, frame or advice of that
// run, and none of it comes back while the scan runs.
TEST_F(ResultsPartTest, ANewScanStartsWithTheBoxEmpty) {
    struct Case {
        const char* name;
        std::function<void()> lastRun;
    };
    const Case cases[] = {
        {"a scan found issues", [&] { results->showScanEnd({.issues = 7}); }},
        {"a scan found nothing", [&] { results->showScanEnd({.issues = 0}); }},
        {"a scan was skipped", [&] { results->showScanEnd({.stopped = true, .issues = 0}); }},
        {"a store was not read",
         [&] {
             setNotRead(leaf(1), "another program keeps it locked");
             results->showScanEnd({.issues = 5});
         }},
        {"a clean left issues",
         [&] {
             results->setUIELementsForCleaning();
             remaining = 4;
             results->showCleanResult(4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QLabel* line = testenv::child<QLabel>(w(), "mainIssuesDetailText");
        QLabel* advice = testenv::child<QLabel>(w(), "mainErrDescText");
        QFrame* frame = testenv::child<QFrame>(w(), "mainSomeIssueBox");
        c.lastRun();
        ASSERT_FALSE(line->text().isEmpty());
        ASSERT_FALSE(advice->text().isEmpty());
        results->setUIELementsForScanning();
        // The page's states while the scan runs redraw the button, not the box.
        results->mainButton().setState(2);
        results->showIssueCount(2);
        EXPECT_EQ(line->text(), QString());
        EXPECT_TRUE(frame->isHidden());
        EXPECT_EQ(advice->text(), QString());
        TearDown();
    }
    SetUp();
}

}  // namespace
