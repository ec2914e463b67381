// The System Scan page's result screens and its main buttons: the status word
// colours, the texts after a scan and after a clean, the button states each
// screen leaves, and the clean entry that refuses to start with nothing
// selected.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"
#include "AppDelegate.h"
#include "ButtonSettingsSaved.h"
#include "Clock.h"
#include "Child.h"
#include "Drawing.h"
#include "HoverButton.h"
#include "ListCells.h"
#include "MainWindow.h"
#include "PathLine.h"
#include "BrowserLeaves.h"
#include "Results.h"
#include "pages/ScanResultPage.h"
#include "pages/SystemScanPage.h"
#include "ScanTree.h"
#include "SmallImageButton.h"
#include "SizeText.h"
#include "LabelText.h"
#include "TestEnvironment.h"
#include "UnderlineButton.h"
#include "ViewSettingsSaved.h"
#include "ViewTopBar.h"
#include "ViewTransparent.h"
#include "Workspace.h"
#include "FakeFigures.h"
#include "RunProbe.h"
#include "TreeProbe.h"

namespace {

namespace fs = std::filesystem;
using ostrelle::AppDelegate;
using ostrelle::MainWindow;
using ostrelle::Results;
using platform::PlistValue;
namespace key = engine::scanitem;

using testenv::TextRun;
using testenv::runsOf;
QRgb device(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)).rgb(); }
const QRgb kRed = device(0.7216, 0.0157, 0.0157);
const QRgb kGreen = device(0.1804, 0.549, 0.1608);
const QRgb kBlue = device(0.149, 0.4863, 0.7333);
const QRgb kOrange = device(1.0, 0.4706, 0.0706);

class ResultScreensTest : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        controller = std::make_unique<AppDelegate>(AppDelegate::Start::Plain, testenv::scratch() / "Fixture.app");
        controller->awakeFromNib();
        engine::populateArrayScanResults(ostrelle::TreeProbe::nodes(controller->scanPart().tree()), browsers::browserLeafShapes(),
                                         controller->presets().dictAutoM,
                                         controller->presets().dictAutoMTemp, [](const PlistValue&) {});
    }
    void TearDown() override {
        controller.reset();
    }

    MainWindow& w() { return *controller->window(); }
    PlistValue& root(int index) { return ostrelle::TreeProbe::nodes(controller->scanPart().tree())[std::size_t(index)]; }
    void setRoot(int index, std::uint64_t count, int mark) {
        (*root(index).dict())[key::kCount] = PlistValue(count);
        (*root(index).dict())[key::kMark] = PlistValue(mark);
    }
    bool nothingSelectedShown() {
        return qobject_cast<controls::ViewTransparent*>(
                   w().dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean)->parentWidget()) !=
               nullptr;
    }
    // The page after a scan that found `issues`, with the result list shown.
    void showResultsOf(std::uint64_t issues) {
        controller->results().setUIElementsAfterScanning({.issues = issues});
        controller->results().showResultTab();
    }

    std::unique_ptr<AppDelegate> controller;
};

// ---- status rows

TEST_F(ResultScreensTest, StatusWordsTakeTheColourTheirWordSelects) {
    struct Case {
        const char* word;
        QRgb color;
    };
    const Case cases[] = {
        {"To Be Scanned", kBlue}, {"Scanning", kBlue},          {"To Be Cleaned", kBlue},
        {"Cleaning", kBlue},      {"Skipped", kOrange},         {"0", kGreen},
        {"Cleaned", kGreen},      {"No Errors/Issues", kGreen}, {"12 (4.00 KB)", kRed},
        {"cleaned", kRed},        {"skipped", kRed},            {"", kRed},
        // What a category a stop cut short did clean.
        {"215 Cleaned", kOrange}, {"Not Cleaned", kRed},
    };
    using Setter = void (Results::*)(const QString&);
    const std::pair<Setter, QLabel*> rows[] = {
        {&Results::setTextFieldJunkFiles, testenv::child<QLabel>(w(), "textFieldCountJunkFiles")},
        {&Results::setTextFieldInternetIssues, testenv::child<QLabel>(w(), "textFieldCountInternetIssues")},
        {&Results::setTextFieldTrashFiles, testenv::child<QLabel>(w(), "textFieldCountTrashFiles")},
        {&Results::setTextFieldAppJunk1, testenv::child<QLabel>(w(), "textFieldAppJunk")},
        {&Results::setTextFieldBinaryCutter1, testenv::child<QLabel>(w(), "textFieldBinaryCutter")},
    };
    for (const auto& [setter, field] : rows)
        for (const Case& c : cases) {
            (controller->results().*setter)(QString::fromUtf8(c.word));
            EXPECT_EQ(field->text(), QString::fromUtf8(c.word));
            EXPECT_EQ(field->palette().color(QPalette::WindowText).rgb(), c.color) << c.word;
            EXPECT_EQ(field->font(), controls::systemFont(13, true));
        }
}

TEST_F(ResultScreensTest, ScanningAndCleaningResetTheRowsAndTheCounter) {
    controller->results().setUIELementsForScanning();
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::ScanResult);
    EXPECT_EQ(w().homeScreens().shownScreen(), ostrelle::HomeScreen::Result);
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 2);
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 2);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErorrsFoundOrFixedTitle")->text(), QStringLiteral("Errors/Issues Found"));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErrorCount")->text(), QStringLiteral("0"));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErrorCount")->palette().color(QPalette::WindowText).rgb(), kRed);
    for (QLabel* row : {testenv::child<QLabel>(w(), "textFieldCountJunkFiles"), testenv::child<QLabel>(w(), "textFieldCountInternetIssues"),
                        testenv::child<QLabel>(w(), "textFieldCountTrashFiles"), testenv::child<QLabel>(w(), "textFieldAppJunk"), testenv::child<QLabel>(w(), "textFieldBinaryCutter")})
        EXPECT_EQ(row->text(), QStringLiteral("To Be Scanned"));

    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->setAfterScanning(true, controller->scanPart().issuesFound());
    controller->results().setUIELementsForCleaning();
    EXPECT_FALSE(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->afterScanning());
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 3);
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 3);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErorrsFoundOrFixedTitle")->text(), QStringLiteral("Errors/Issues Fixed"));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErrorCount")->palette().color(QPalette::WindowText).rgb(), device(0.0941, 0.5294, 0.0235));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldBinaryCutter")->text(), QStringLiteral("To Be Cleaned"));
}

// ---- after a scan

// A category whose count a stop cut short (the scan skipped while it counted
// the Trash, or the clean's count after its removal) shows what the count
// reached with the mark of every row a stop cut short: orange, with the info
// picture; a whole count stays red with its cancel picture. The same on the
// scan's page and on the clean's.
// The built product's window over a tree with every category, as a scan
// fills it in.
class CutShortCounts : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        controller.awakeFromNib();
        engine::populateArrayScanResults(tree, browsers::browserLeafShapes(), controller.presets().dictAutoM,
                                         controller.presets().dictAutoMTemp, [](const PlistValue&) {});
        ASSERT_FALSE(info.isNull());
    }

    AppDelegate controller{AppDelegate::Start::Plain, testenv::productBundle()};
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(controller.scanPart().tree());
    MainWindow& w = *controller.window();
    Results& results = controller.results();
    const QPixmap& info = controller.bundleImage("info.png");
};

TEST_F(CutShortCounts, ReadOrangeWithTheInfoPictureAfterTheScanAndTheClean) {
    const QPixmap& cancel = controller.bundleImage("cancel.png");
    const auto row = [&](const char* text, const char* image) {
        return std::make_pair(testenv::child<QLabel>(w, text), testenv::child<QLabel>(w, image));
    };
    const auto junk = row("textFieldCountJunkFiles", "imageViewJunkFiles");
    const auto trash = row("textFieldCountTrashFiles", "imageViewTrashFiles");
    const auto expectRow = [&](const std::pair<QLabel*, QLabel*>& r, const char* text, QRgb colour,
                               const QPixmap& image) {
        EXPECT_EQ(r.first->text(), text);
        EXPECT_EQ(r.first->palette().color(QPalette::WindowText).rgb(), colour) << text;
        EXPECT_EQ(r.second->pixmap().cacheKey(), image.cacheKey()) << text;
    };
    const auto setRoot = [&](int index, std::uint64_t count, bool cutShort) {
        (*tree[std::size_t(index)].dict())[key::kCount] = PlistValue(count);
        if (cutShort)
            (*tree[std::size_t(index)].dict())[key::kCountCutShort] = PlistValue(true);
        else
            tree[std::size_t(index)].dict()->erase(key::kCountCutShort);
    };

    // The scan skipped while it counted the Trash.
    results.setUIELementsForScanning();
    setRoot(engine::kJunkFilesRoot, 7, false);
    setRoot(engine::kTrashFilesRoot, 2420, true);
    results.showRow(engine::kJunkFilesRoot, "cancel.png", QStringLiteral("7"));
    results.showRow(engine::kTrashFilesRoot, "cancel.png", QStringLiteral("2420"));
    results.showScanEnd({.stopped = true, .issues = 2427});
    expectRow(junk, "7", kRed, cancel);
    expectRow(trash, "2420", kOrange, info);

    // The clean's count after the Trash's removal cut short.
    results.setUIELementsForCleaning();
    setRoot(engine::kTrashFilesRoot, 1200, true);
    results.showRow(engine::kJunkFilesRoot, "cancel.png", QStringLiteral("7"));
    results.showRow(engine::kTrashFilesRoot, "cancel.png", QStringLiteral("1200"));
    results.setUIElementsAfterCleaning(testenv::FakeCleanFigures({.fixed = 1220, .left = 1207, .stopAsked = true}));
    expectRow(junk, "7", kRed, cancel);
    expectRow(trash, "1200", kOrange, info);

    // The scan skipped part-way through Internet Issues, after it had found
    // something there; the Trash never begun.
    const auto internet = row("textFieldCountInternetIssues", "imageViewInternetIssues");
    results.setUIELementsForScanning();
    setRoot(engine::kInternetIssuesRoot, 3, true);
    setRoot(engine::kTrashFilesRoot, 0, true);
    results.showRow(engine::kJunkFilesRoot, "cancel.png", QStringLiteral("7"));
    results.showRow(engine::kInternetIssuesRoot, "cancel.png", QStringLiteral("3"));
    results.showRow(engine::kTrashFilesRoot, "info.png", QStringLiteral("Skipped"));
    results.showScanEnd({.stopped = true, .issues = 10});
    expectRow(junk, "7", kRed, cancel);
    expectRow(internet, "3", kOrange, info);
    expectRow(trash, "Skipped", kOrange, info);
}

// A category a stop let the scan (or the clean's count after its removal)
// count in part is marked the same way wherever it shows: its row on the
// scan page orange with the info picture, its row in the result list an
// orange count "Partly Counted", the side bar's line and the page's prose
// "Partly Counted: Trash Files"; a category counted not at all reads "Not
// Scanned" apart from it, and a whole count none of these.
TEST_F(CutShortCounts, AreMarkedPartlyCountedOnThePageInTheListAndInTheSideBar) {
    const auto setRoot = [&](int index, std::uint64_t count, bool cutShort) {
        PlistValue& root = tree[std::size_t(index)];
        (*root.dict())[key::kCount] = PlistValue(count);
        (*root.dict())[key::kMark] = PlistValue(count != 0 ? 1 : 0);
        (*root.dict())[key::kScanDone] = PlistValue(!cutShort);
        if (cutShort)
            (*root.dict())[key::kCountCutShort] = PlistValue(true);
        else
            root.dict()->erase(key::kCountCutShort);
    };
    const auto listRow = [&](int index) {
        QTreeWidget* outline = testenv::child<QTreeWidget>(w, "outlineViewIssuesDetails");
        const auto cell = outline->topLevelItem(index)->data(0, controls::kCellObjectValueRole)
                              .value<controls::OutlineCellItem>();
        return controls::OutlineViewListCell::layoutFor(QRectF(0, 0, 600, 20), cell, false);
    };
    const QRgb orange = controls::cellCountSkippedColor().rgb();
    struct Moment {
        const char* name;
        std::function<void()> show;
    };
    const Moment moments[] = {
        {"after a scan skipped in the Trash",
         [&] {
             results.setUIELementsForScanning();
             results.showRow(engine::kJunkFilesRoot, "cancel.png", QStringLiteral("7"));
             results.showRow(engine::kTrashFilesRoot, "cancel.png", QStringLiteral("2420"));
             results.showScanEnd({.stopped = true, .issues = 2427});
         }},
        {"after a clean whose count of the Trash was cut short",
         [&] {
             results.setUIELementsForCleaning();
             results.showRow(engine::kJunkFilesRoot, "cancel.png", QStringLiteral("7"));
             results.showRow(engine::kTrashFilesRoot, "cancel.png", QStringLiteral("2420"));
             results.setUIElementsAfterCleaning(testenv::FakeCleanFigures({.fixed = 10, .left = 2427, .stopAsked = true}));
             testenv::pumpUntil([] { return false; }, 0.05);
         }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        setRoot(engine::kJunkFilesRoot, 7, false);
        setRoot(engine::kInternetIssuesRoot, 0, false);
        setRoot(engine::kTrashFilesRoot, 2420, true);
        setRoot(engine::kApplicationJunkRoot, 0, true);
        setRoot(engine::kBinaryCutterRoot, 0, true);
        moment.show();

        // The scan page's row.
        QLabel* trashRow = testenv::child<QLabel>(w, "textFieldCountTrashFiles");
        EXPECT_EQ(trashRow->text(), QStringLiteral("2420"));
        EXPECT_EQ(trashRow->palette().color(QPalette::WindowText).rgb(), kOrange);
        EXPECT_EQ(testenv::child<QLabel>(w, "imageViewTrashFiles")->pixmap().cacheKey(), info.cacheKey());
        // The result list: the count orange and marked, a whole one not.
        const controls::CellLayout trash = listRow(engine::kTrashFilesRoot);
        EXPECT_EQ(trash.text(), QStringLiteral("Trash Files: 2420  Partly Counted"));
        ASSERT_GE(trash.runs.size(), 2);
        for (qsizetype n = 1; n < trash.runs.size(); ++n) EXPECT_EQ(trash.runs[n].color.rgb(), orange) << n;
        EXPECT_EQ(listRow(engine::kJunkFilesRoot).text(), QStringLiteral("Junk Files: 7"));
        EXPECT_EQ(listRow(engine::kApplicationJunkRoot).text(), QStringLiteral("Application Junk: Skipped"));
        // The side bar, under its counts.
        EXPECT_EQ(testenv::child<QLabel>(w, "textNotReadScan")->text(),
                  QStringLiteral("Partly Counted: Trash Files, Not Scanned: Application Junk and Binary Cutter"));
        // The page's prose, in the orange of the row.
        const char* prose = std::string(moment.name).starts_with("after a scan") ? "textFieldScanResultATF"
                                                                                 : "textFieldScanResult";
        const std::vector<TextRun> runs = runsOf(testenv::child<QLabel>(w, prose));
        const auto partly = std::find_if(runs.begin(), runs.end(), [](const TextRun& run) {
            return run.text.trimmed() == QStringLiteral("Partly Counted: Trash Files.");
        });
        ASSERT_NE(partly, runs.end()) << testenv::plainText(testenv::child<QLabel>(w, prose)).toStdString();
        EXPECT_EQ(partly->color.rgb(), kOrange);
        EXPECT_FALSE(testenv::plainText(testenv::child<QLabel>(w, prose)).contains(QStringLiteral("Not Scanned: Trash")));
    }
}

// The result's lines keep off the warning triangle whatever the count: no
// pixel of the summary or the count line lies where the triangle is, and
// each line has the height its wrapped text needs.
TEST_F(ResultScreensTest, TheScanResultLinesKeepOffTheTriangleForAnyCount) {
    w().window()->show();
    QLabel* icon = testenv::child<QLabel>(w(), "imageViewScanResultIcon");
    for (const std::uint64_t issues : {7ull, 420ull, 12'838ull, 99'999ull, 1'234'567ull}) {
        SCOPED_TRACE(issues);
        controller->results().setUIElementsAfterScanning({.issues = issues});
        QCoreApplication::processEvents();
        ASSERT_TRUE(icon->isVisible());
        for (const char* name : {"textFieldScanResult", "textFieldScanResultATF"}) {
            QLabel* line = testenv::child<QLabel>(w(), name);
            SCOPED_TRACE(name);
            QImage alone(line->size(), QImage::Format_ARGB32);
            alone.fill(Qt::transparent);
            line->render(&alone, QPoint(), QRegion(), QWidget::RenderFlags());
            const QPoint at = icon->mapTo(icon->window(), QPoint()) - line->mapTo(line->window(), QPoint());
            const QRect triangle = QRect(at, icon->size()) & alone.rect();
            int over = 0;
            for (int y = triangle.top(); y <= triangle.bottom(); ++y)
                for (int x = triangle.left(); x <= triangle.right(); ++x) over += qAlpha(alone.pixel(x, y)) > 0;
            EXPECT_EQ(over, 0) << "pixels of the text over the triangle";
            EXPECT_LE(line->heightForWidth(line->width()), line->height());
        }
    }
}

// With the longest notes a scan's end can add (two categories not read, one
// counted in part) after the largest count, the summary and the count line
// both lie whole inside the result area, above the main button: smaller
// where they must be, in their own size where they fit.
TEST_F(ResultScreensTest, TheScanResultLinesFitTheAreaWithTheLongestNotes) {
    w().window()->show();
    QLabel* summary = testenv::child<QLabel>(w(), "textFieldScanResult");
    QLabel* countLine = testenv::child<QLabel>(w(), "textFieldScanResultATF");
    const auto fitsWhole = [&] {
        for (QLabel* line : {summary, countLine}) {
            SCOPED_TRACE(line->objectName().toStdString());
            EXPECT_LE(line->heightForWidth(line->width()), line->height());
            EXPECT_LE(line->geometry().bottom(), line->parentWidget()->height() - 1);
        }
    };
    controller->results().setUIElementsAfterScanning({.issues = 7});
    QCoreApplication::processEvents();
    fitsWhole();
    const QFont own = summary->font();

    setRoot(engine::kJunkFilesRoot, 99'999, 1);
    (*root(engine::kJunkFilesRoot).dict())[key::kNotRead] = PlistValue("locked");
    (*root(engine::kInternetIssuesRoot).dict())[key::kNotRead] = PlistValue("locked");
    setRoot(engine::kTrashFilesRoot, 12'345, 1);
    (*root(engine::kTrashFilesRoot).dict())[key::kCountCutShort] = PlistValue(true);
    controller->results().setUIElementsAfterScanning({.stopped = true, .issues = 999'999});
    QCoreApplication::processEvents();
    EXPECT_EQ(testenv::plainText(countLine),
              "999999 Errors/Issues Found. Not All Read: Junk Files and Internet Issues. Partly Counted: Trash Files.");
    fitsWhole();

    // Back to a short one: the lines take their own size again.
    for (int row : {engine::kJunkFilesRoot, engine::kInternetIssuesRoot, engine::kTrashFilesRoot}) {
        root(row).dict()->erase(key::kNotRead);
        root(row).dict()->erase(key::kCountCutShort);
    }
    controller->results().setUIElementsAfterScanning({.issues = 7});
    EXPECT_EQ(summary->font(), own);
    fitsWhole();
}

// The scan's own flags are its to clear (ScanPartTest); the page only shows.
TEST_F(ResultScreensTest, AfterAScanTheSummaryAndSideBarSplitIssuesFromJunk) {
    setRoot(engine::kJunkFilesRoot, 3, 1);
    controller->results().setUIElementsAfterScanning({.issues = 7});

    EXPECT_EQ(controller->usageReport().scanStatus(), "1");
    EXPECT_TRUE(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->afterScanning());
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 6);
    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->grab();
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->title(), QStringLiteral("Continue"));
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 0);
    EXPECT_EQ(w().systemScanPage().shownResultArea(), ostrelle::ResultArea::Result);
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldScanResultHeader")->text(), QStringLiteral("Scanning Completed"));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldErrorCount")->text(), QStringLiteral("7"));

    const std::vector<TextRun> summary = runsOf(testenv::child<QLabel>(w(), "textFieldScanResult"));
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0].text, QStringLiteral("7 Errors/Issues "));
    EXPECT_EQ(summary[0].color.rgb(), kRed);
    EXPECT_EQ(summary[1].text, QStringLiteral("have been found, Click \"Continue\" to start fixing."));
    EXPECT_EQ(summary[1].color.rgb(), kBlue);
    const std::vector<TextRun> shortText = runsOf(testenv::child<QLabel>(w(), "textFieldScanResultATF"));
    ASSERT_EQ(shortText.size(), 1u);
    EXPECT_EQ(shortText[0].text, QStringLiteral("7 Errors/Issues Found."));

    const QRgb number = QColor::fromRgbF(197 / 255.0f, 56 / 255.0f, 41 / 255.0f).rgb();
    const std::vector<TextRun> issues = runsOf(testenv::child<QLabel>(w(), "textErrorScan"));
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].text + issues[1].text, QStringLiteral("4 New Issues Found &"));
    EXPECT_EQ(issues[0].color.rgb(), number);
    const std::vector<TextRun> junk = runsOf(testenv::child<QLabel>(w(), "textJunkScan"));
    ASSERT_EQ(junk.size(), 2u);
    EXPECT_EQ(junk[0].text + junk[1].text, QStringLiteral("3 Junk Files to Clean"));
    EXPECT_EQ(junk[0].color.rgb(), number);
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w(), "buttonSystemScan")->attributedTitle().text,
              QStringLiteral("                 Scan Complete"));
    EXPECT_EQ(controller->usageReport().checkLoadingCalls(), 0);
    if (controller->tagStore()) {
        EXPECT_TRUE(controller->tagStore()->GetValueForTag("lastScanDate").has_value());
    }
}

TEST_F(ResultScreensTest, AnAbortedScanChecksTheReport) {
    controller->scanPart().stop();
    controller->results().setUIElementsAfterScanning({.stopped = true, .issues = 2});
    EXPECT_EQ(controller->usageReport().scanStatus(), "0");
    EXPECT_GE(controller->usageReport().checkLoadingCalls(), 1);
    // The scan takes back its stop itself (ScanPartTest).
    ostrelle::RunProbe::setStopAsked(controller->scanPart(), false);

    // Nothing found: the System Scan page and its texts as they were, the
    // buttons out of their scanning states (idle main button, "Scan Again").
    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->setButtonState(2);
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->setButtonState(2);
    controller->results().setUIElementsAfterScanningNothingFound({});
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 6);
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 0);
    EXPECT_TRUE(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->afterScanning());
    // No bare "0 %" in the ring once the run is over; the next scan shows
    // its progress again.
    EXPECT_TRUE(testenv::child<QLabel>(w(), "textScanProcess")->isHidden());
    EXPECT_TRUE(testenv::child<QLabel>(w(), "textPercentages")->isHidden());
    controller->results().setUIELementsForScanning();
    EXPECT_FALSE(testenv::child<QLabel>(w(), "textScanProcess")->isHidden());
    EXPECT_FALSE(testenv::child<QLabel>(w(), "textPercentages")->isHidden());
}

// ---- after a clean

TEST_F(ResultScreensTest, AfterACleanTheHeaderAndSummaryFollowWhatIsLeft) {
    struct Case {
        std::uint64_t remaining, fixed;
        bool aborted;
        const char* header;
        std::vector<std::pair<const char*, QRgb>> summary;
    };
    const char* congratulations = "Congratulations! Errors have been fixed now.";
    // Whatever was fixed, issues left are never told as all fixed.
    const Case cases[] = {
        {3, 2, true, "Cleaning Interrupted", {{"It is recommended to Repair", kBlue}, {" 3 Errors/Issues.", kRed}}},
        {3, 2, false, "Cleaning Completed", {{"It is recommended to Repair", kBlue}, {" 3 Errors/Issues.", kRed}}},
        {5, 0, true, "Cleaning Interrupted", {{"It is recommended to Repair", kBlue}, {" 5 Errors/Issues.", kRed}}},
        {5, 0, false, "Cleaning Completed",
         {{"It is recommended to Repair", kBlue}, {" 5 Errors/Issues.", kRed}}},
        {0, 4, true, "Cleaning Completed", {{congratulations, kGreen}}},
    };
    for (const Case& c : cases) {
        // What a clean that fixed, removed and left so much reads.
        const testenv::FakeCleanFigures clean({.fixed = c.fixed, .bytes = 123456789, .left = c.remaining,
                                              .stopAsked = c.aborted});
        testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->show();
        controller->results().setUIElementsAfterCleaning(clean);

        EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldScanResultHeader")->text(), QString::fromUtf8(c.header)) << c.remaining;
        const std::vector<TextRun> summary = runsOf(testenv::child<QLabel>(w(), "textFieldScanResult"));
        ASSERT_EQ(summary.size(), c.summary.size()) << c.remaining;
        for (std::size_t i = 0; i < summary.size(); ++i) {
            EXPECT_EQ(summary[i].text, QString::fromUtf8(c.summary[i].first));
            EXPECT_EQ(summary[i].color.rgb(), c.summary[i].second);
        }
        EXPECT_EQ(testenv::child<controls::ViewTopBar>(w(), "topBarScanResult")->fillColor().rgb(), c.remaining ? device(0.0118, 0.3725, 0.5608) : kGreen);
        EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 6);
        EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 0);
        EXPECT_TRUE(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->isHidden());
        EXPECT_FALSE(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->isEnabled());
        EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::SystemScan);
        EXPECT_EQ(w().homeScreens().shownScreen(), ostrelle::HomeScreen::Ring);
    }

    // Each value as wide as its text plus 5, its label 5 points on.
    const QString size = QString::fromStdString(engine::getFormattedStringForSize(123456789));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldActivatedCleanedSizeFixed")->text(), size);
    for (const auto& [value, follow] :
         {std::pair{testenv::child<QLabel>(w(), "textFieldActivatedCleanedSizeFixed"), testenv::child<QLabel>(w(), "textFieldActivatedCleanedSizeFixedFollowField")},
          std::pair{testenv::child<QLabel>(w(), "textFieldActivatedCleanedErrorsFixed"), testenv::child<QLabel>(w(), "textFieldActivatedCleanedErrorsFixedFollowField")}}) {
        EXPECT_EQ(value->width(), int(std::lround(controls::textWidth(value->text(), value->font()) + 5)));
        EXPECT_EQ(follow->x(), value->x() + value->width() + 5);
    }
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldActivatedCleanedErrorsFixed")->text(), QStringLiteral("4"));
    EXPECT_EQ(testenv::child<QLabel>(w(), "textFieldActivatedCleanedErrorsFixed")->font(), controls::systemFont(28));
}

TEST_F(ResultScreensTest, AfterACleanTheWidestFiguresFitWithTheirLabels) {
    // Sizes of every width up to the widest a size can read ("1023.99 GB"),
    // counts up to five digits.
    const std::uint64_t gib = 1ull << 30;
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {9'500'000, 7}, {825'340, 382}, {845'150'000, 4'096}, {1023 * gib + 1000 * (gib / 1024), 99'999},
        {999'990'000'000, 12'345}};
    for (const auto& [bytes, fixed] : cases) {
        const testenv::FakeCleanFigures clean({.fixed = fixed, .bytes = bytes, .left = 3});
        ostrelle::RunProbe::setUnderWay(controller->cleanPart(), true);
        controller->results().setUIElementsAfterCleaning(clean);
        const QWidget* area = testenv::child<QWidget>(w(), "tabScanAndResult");
        for (const auto& [value, follow] :
             {std::pair{testenv::child<QLabel>(w(), "textFieldActivatedCleanedSizeFixed"), testenv::child<QLabel>(w(), "textFieldActivatedCleanedSizeFixedFollowField")},
              std::pair{testenv::child<QLabel>(w(), "textFieldActivatedCleanedErrorsFixed"), testenv::child<QLabel>(w(), "textFieldActivatedCleanedErrorsFixedFollowField")}}) {
            SCOPED_TRACE(value->text().toStdString());
            EXPECT_GE(value->width(), controls::textWidth(value->text(), value->font()));
            EXPECT_GE(follow->width(), controls::textWidth(follow->text(), follow->font()));
            // The label ends inside the result area, which clips what it holds.
            EXPECT_LE(follow->x() + follow->width(), area->width());
            EXPECT_GE(value->font().pixelSize(), controls::systemFont(14).pixelSize());
        }
    }
}

TEST_F(ResultScreensTest, AfterAScanTheSummaryOfAFiveDigitCountFitsAboveTheCountLine) {
    for (const std::uint64_t count : {7ull, 836ull, 99'999ull}) {
        controller->results().setUIElementsAfterScanning({.issues = count});
        QLabel* summary = testenv::child<QLabel>(w(), "textFieldScanResult");
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(summary->font());
        doc.setHtml(summary->text());
        doc.setTextWidth(summary->width());
        EXPECT_LE(doc.size().height(), summary->height()) << count;
        EXPECT_GE(testenv::child<QLabel>(w(), "textFieldScanResultATF")->y(), summary->y() + summary->height()) << count;
    }
}

TEST_F(ResultScreensTest, TheResultBoxTopIsNotCrossedByADarkBar) {
    // After a scan and after a clean the box's top rows lie on the page's
    // white: no dark strip runs across them.
    const auto darkPixelsInTopRows = [this] {
        const QImage window = w().grab().toImage();
        const QRect box(w().systemScanPage().resultAreaIn(&w()));
        int dark = 0;
        for (int y = box.top(); y < box.top() + 8; ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (qGray(window.pixel(x, y)) < 64) ++dark;
        return dark;
    };
    setRoot(engine::kJunkFilesRoot, 3, 1);
    controller->results().setUIElementsAfterScanning({.issues = 7});
    EXPECT_EQ(w().systemScanPage().shownResultArea(), ostrelle::ResultArea::Result);
    EXPECT_EQ(darkPixelsInTopRows(), 0);
    controller->results().setUIElementsAfterCleaning(testenv::FakeCleanFigures({.fixed = 7, .left = 0}));
    EXPECT_EQ(darkPixelsInTopRows(), 0);
}

TEST_F(ResultScreensTest, AfterACleanTheMarksAreReflectedOnALaterTurnOfTheLoop) {
    setRoot(engine::kTrashFilesRoot, 6, 1);
    setRoot(engine::kJunkFilesRoot, 2, 1);
    controller->results().setUIElementsAfterCleaning();
    QCoreApplication::processEvents();
    QTextDocument doc;
    doc.setHtml(testenv::child<QLabel>(w(), "textTotalIssues")->text());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("6 Issues Selected to Repair"));
    doc.setHtml(testenv::child<QLabel>(w(), "textTotalJunk")->text());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("2 Junk Files Selected to Clean"));
}

TEST_F(ResultScreensTest, TheInitialisingOverlayComesAndGoesWithTheDialogCount) {
    const int before = controller->popups().overlayCounter()->viewsOverlaidCount();
    controller->results().showCleanInitializingAnimation();
    auto* overlay = qobject_cast<controls::ViewTransparent*>(testenv::child<controls::ViewBorderedInitializingAnim>(w(), "viewInitAnimBordered")->parentWidget());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1012, 521));
    EXPECT_EQ(controller->popups().overlayCounter()->viewsOverlaidCount(), before + 1);
    controller->results().showCleanInitializingAnimation();
    EXPECT_EQ(controller->popups().overlayCounter()->viewsOverlaidCount(), before + 1) << "shown once";
    controller->results().stopCleanInitializingAnimation();
    EXPECT_EQ(testenv::child<controls::ViewBorderedInitializingAnim>(w(), "viewInitAnimBordered")->parentWidget(), &w());
    EXPECT_TRUE(testenv::child<controls::ViewBorderedInitializingAnim>(w(), "viewInitAnimBordered")->isHidden());
    EXPECT_EQ(controller->popups().overlayCounter()->viewsOverlaidCount(), before);
}

// ---- main button and clean entry

TEST_F(ResultScreensTest, FixErrorsWithNothingSelectedShowsTheDialogAndStartsNoClean) {
    setRoot(engine::kTrashFilesRoot, 3, 0);  // issues, not selected
    setRoot(engine::kJunkFilesRoot, 0, 1);   // selected, no issues
    showResultsOf(3);
    ASSERT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 1);
    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->grab();
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->title(), QStringLiteral("Fix Errors"));

    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->click();
    EXPECT_TRUE(nothingSelectedShown());
    EXPECT_TRUE(controller->cleanPart().requests().empty());
    // Either button closes it and leaves everything as it was.
    testenv::child<controls::ButtonSettingsSaved>(
        w().dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
        "buttonNothingSelectedForCleanOK")
        ->click();
    EXPECT_FALSE(nothingSelectedShown());
    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->click();
    ASSERT_TRUE(nothingSelectedShown());
    testenv::child<controls::SmallImageButtonLevel2>(
        w().dialogViews().view(ostrelle::OverlayDialogViews::NothingSelectedForClean),
        "buttonNothingSelectedForCleanClose")
        ->click();
    EXPECT_FALSE(nothingSelectedShown());
    EXPECT_TRUE(controller->cleanPart().requests().empty());
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 1);
    EXPECT_EQ(w().homeScreens().shownScreen(), ostrelle::HomeScreen::Outline);

    // Selected with issues: the clean starts from the main button.
    setRoot(engine::kTrashFilesRoot, 3, 1);
    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->click();
    EXPECT_FALSE(nothingSelectedShown());
    ASSERT_EQ(controller->cleanPart().requests().size(), 1u);
    EXPECT_EQ(controller->cleanPart().requests().front(), testenv::child<controls::HoverButton>(w(), "buttonHoverMain"));
}

TEST_F(ResultScreensTest, MainButtonActsByItsState) {
    // Idle after a scan that found five files in the Trash: the result list,
    // "Fix Errors" and "Cancel". No browser runs in the fixture's process
    // table, and the scan's program time passes fast.
    fs::create_directories(testenv::scratch() / "proc");
    platform::Workspace::setProcRoot(testenv::scratch() / "proc");
    platform::Clock::setTimeScale(2e-3);
    for (const char* name : {"a", "b", "c", "d", "e"}) testenv::writeFile(testenv::home() / ".Trash" / name, name);
    controller->scanPart().scan(controller.get());
    ASSERT_TRUE(testenv::pumpUntil([&] { return !controller->runWorker().running(); }));
    platform::Workspace::setProcRoot("/proc");
    ASSERT_EQ(controller->scanPart().issuesFound(), 5u);
    setRoot(engine::kTrashFilesRoot, 5, 1);
    controller->results().setUIElementsAfterScanning({.issues = 5});
    testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->click();
    EXPECT_EQ(w().homeScreens().shownScreen(), ostrelle::HomeScreen::Outline);
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::CleanResult);
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 1);
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 1);
    EXPECT_EQ(controller->usageReport().clickedContinue(), "1");
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w(), "buttonSystemScan")->attributedTitle().text,
              QStringLiteral("                 Scan Results"));
    EXPECT_EQ(testenv::child<QTreeWidget>(w(), "outlineViewIssuesDetails")->topLevelItemCount(), 5) << "the outline was reloaded";

    // While a scan or a clean runs the button does nothing.
    for (int running : {2, 3}) {
        testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->setButtonState(running);
        w().homeScreens().showScreen(ostrelle::HomeScreen::Result);
        testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->click();
        EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), running);
        EXPECT_EQ(w().homeScreens().shownScreen(), ostrelle::HomeScreen::Result);
        EXPECT_FALSE(nothingSelectedShown());
        EXPECT_TRUE(controller->cleanPart().requests().empty());
    }
}

TEST_F(ResultScreensTest, CompanionButtonCancelsSkipsOrIsIgnored) {
    showResultsOf(4);
    // "Cancel" on the result list: back to the scan-complete page.
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->click();
    EXPECT_EQ(w().homeScreens().shownScreen(), ostrelle::HomeScreen::Ring);
    EXPECT_EQ(w().pageTabView()->selectedIdentifier(), ostrelle::Page::ScanResult);
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 6);
    EXPECT_EQ(testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->buttonState(), 0);
    EXPECT_EQ(testenv::child<ostrelle::TitledButton>(w(), "buttonSystemScan")->attributedTitle().text,
              QStringLiteral("                 Scan Complete"));

    // "Skip" while scanning and "Cancel" while cleaning ask first.
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->setButtonState(2);
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->click();
    EXPECT_NE(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)->parentWidget(), nullptr);
    controller->popups().removeSkipPromptForScan();
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->setButtonState(3);
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->click();
    EXPECT_NE(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForClean)->parentWidget(), nullptr);
    controller->popups().removeSkipPromptForClean();

    // While a scan stop is pending, a control with tag 10 is ignored.
    controller->scanPart().stop();
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->setTag(10);
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->setButtonState(2);
    testenv::child<controls::UnderlineButton>(w(), "buttonUnderlineMain")->click();
    EXPECT_EQ(w().dialogViews().view(ostrelle::OverlayDialogViews::SkipPromptForScan)->parentWidget(), nullptr);
}

TEST_F(ResultScreensTest, DoScanningDuringAScanDoesNothing) {
    ostrelle::RunProbe::setUnderWay(controller->scanPart(), true);
    controller->results().mainButton().doScanning();
    EXPECT_EQ(controller->usageReport().checkLoadingCalls() + controller->usageReport().loadWebViewCalls(), 0)
        << "no usage report";
    EXPECT_EQ(testenv::child<controls::HoverButton>(w(), "buttonHoverMain")->buttonState(), 0);
}

// The results outline shows its whole frame at every scale: drawn at the
// scale into an image, the outermost device pixels of each side hold the
// frame's colour, not the list's white or what lies behind.
TEST(ResultsOutline, KeepsItsFrameAtAnyScale) {
    for (const qreal scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        ostrelle::ScanResultPage page;
        page.resize(812, 460);
        page.show();
        QCoreApplication::processEvents();
        QTreeWidget* outline = page.issueOutline();
        const QSize size = outline->size() * scale;
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 254));
        image.setDevicePixelRatio(scale);
        outline->render(&image);
        // A side is drawn when, along its middle half, one of the device
        // pixels it covers is the frame's grey or darker.
        const auto framed = [&](bool vertical, int at) {
            const int from = (vertical ? size.height() : size.width()) / 4;
            for (int band = 0; band < int(std::ceil(scale)); ++band) {
                const int line = at < 0 ? (vertical ? size.width() : size.height()) - 1 - band : band;
                int grey = 0;
                for (int i = from; i < from * 3; ++i) {
                    const QColor c = image.pixelColor(vertical ? line : i, vertical ? i : line);
                    if (c.red() == c.blue() && c.red() <= ostrelle::ScanResultPage::kOutlineFrame.red() + 8) ++grey;
                }
                if (grey >= from * 2 - 2) return true;
            }
            return false;
        };
        EXPECT_TRUE(framed(true, 0)) << "left";
        EXPECT_TRUE(framed(true, -1)) << "right";
        EXPECT_TRUE(framed(false, 0)) << "top";
        EXPECT_TRUE(framed(false, -1)) << "bottom";
    }
}

// What a clean left in four categories, with long reasons: at each scale
// the note keeps to its own area beside the scale, above and clear of the
// cleaned figures (none of its red reaches them), every line of it can be
// scrolled into sight, and its link opens the list of each entry with why.
TEST(CleanResultNote, KeepsClearOfTheFiguresAtAnyScaleAndOpensEachEntry) {
    const QString longWhy = QStringLiteral(
        "its removal failed (Read-only file system) and the helper tool did not remove it");
    QList<ostrelle::LeftInPlace> left;
    for (const char* category : {"Junk Files", "Internet Issues", "Trash Files", "Application Junk"}) {
        ostrelle::LeftInPlace part{QString::fromUtf8(category), {longWhy, QStringLiteral("Permission denied")}, {}};
        for (int n = 0; n < 3; ++n)
            part.entries.append({QStringLiteral("/home/user/Library/Caches/%1/entry %2").arg(category).arg(n),
                                 n ? longWhy : QStringLiteral("Permission denied")});
        left.append(part);
    }
    const QColor noteRed = QColor::fromRgbF(0.7216f, 0.0157f, 0.0157f);
    for (const qreal scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        ostrelle::SystemScanPage page;
        page.resize(812, 451);
        QPixmap riskScale(578, 100);
        riskScale.fill(Qt::white);
        page.setRiskScale(riskScale);
        page.showResultArea(ostrelle::ResultArea::Result);
        page.setLeftInPlace(left);
        page.layOutCleanResult();
        page.showCleanedFigures(QStringLiteral("8.35 MB"), QStringLiteral("12345"));
        page.show();
        QCoreApplication::processEvents();

        auto* note = testenv::child<QScrollArea>(page, "scrollLeftInPlace");
        const QWidget* area = testenv::child<QWidget>(page, "tabScanAndResult");
        const auto inArea = [&](const QWidget* widget) {
            return QRect(widget->mapTo(area, QPoint(0, 0)), widget->size());
        };
        ASSERT_TRUE(note->isVisible());
        const QRect noteRect = inArea(note);
        EXPECT_TRUE(QRect(QPoint(0, 0), area->size()).contains(noteRect)) << "the note leaves the result area";
        EXPECT_FALSE(noteRect.intersects(inArea(testenv::child<QWidget>(page, "imageViewRiskMeter"))));
        QLabel* link = testenv::child<QLabel>(page, "linkLeftInPlaceEntries");
        ASSERT_TRUE(link->isVisible());
        const QRect linkRect = inArea(link);
        EXPECT_TRUE(QRect(QPoint(0, 0), area->size()).contains(linkRect));
        EXPECT_FALSE(linkRect.intersects(noteRect));
        std::vector<QRect> figures;
        for (const char* name : {"textFieldActivatedCleanedSizeFixed", "textFieldActivatedCleanedSizeFixedFollowField",
                                 "textFieldActivatedCleanedErrorsFixed",
                                 "textFieldActivatedCleanedErrorsFixedFollowField"}) {
            const QLabel* figure = testenv::child<QLabel>(page, name);
            ASSERT_TRUE(figure->isVisible()) << name;
            figures.push_back(inArea(figure));
            EXPECT_FALSE(noteRect.intersects(figures.back())) << name;
            EXPECT_FALSE(linkRect.intersects(figures.back())) << name;
        }

        // Drawn at the scale: the note's red is there, and none of it where
        // the figures are.
        QImage image(area->size() * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        const_cast<QWidget*>(area)->render(&image);
        const auto reds = [&](const QRect& logical) {
            const QRect device(QPoint(int(logical.x() * scale), int(logical.y() * scale)), logical.size() * scale);
            int count = 0;
            for (int y = device.top(); y <= device.bottom(); ++y)
                for (int x = device.left(); x <= device.right(); ++x)
                    if (image.rect().contains(x, y)) {
                        const QColor c = image.pixelColor(x, y);
                        if (c.red() > 150 && c.green() < 90 && c.blue() < 90 && std::abs(c.red() - noteRed.red()) < 60)
                            ++count;
                    }
            return count;
        };
        EXPECT_GT(reds(noteRect), 20) << "the note is not drawn";
        for (const QRect& figure : figures) EXPECT_EQ(reds(figure), 0);

        // Its every line: the text has all the height it needs, and what the
        // area cannot hold is scrolled to, down to its last line.
        const QLabel* text = testenv::child<QLabel>(page, "textFieldLeftInPlace");
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        QScrollBar* bar = note->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << "four categories fit no note this small unscrolled";
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        const QRect textInView(text->mapTo(note->viewport(), QPoint(0, 0)), text->size());
        EXPECT_LE(textInView.bottom(), note->viewport()->rect().bottom()) << "the last line cannot be scrolled to";

        // The link opens the list in a window of its own, over the page's:
        // each category with each entry and why; Close puts it away.
        emit link->linkActivated(QStringLiteral("entries"));
        EXPECT_TRUE(page.leftInPlaceListShown());
        QWidget* listWindow = testenv::child<QWidget>(page, "leftInPlaceList");
        EXPECT_TRUE(listWindow->isWindow());
        EXPECT_TRUE(area->isVisible()) << "the result it stands for stays in sight";
        auto* list = testenv::child<QTreeWidget>(page, "outlineLeftInPlace");
        ASSERT_EQ(list->topLevelItemCount(), 4);
        for (int c = 0; c < 4; ++c) {
            const QTreeWidgetItem* head = list->topLevelItem(c);
            EXPECT_EQ(head->text(0), left[c].category + QStringLiteral(" (3)"));
            ASSERT_EQ(head->childCount(), 3);
            for (int e = 0; e < 3; ++e) {
                EXPECT_EQ(head->child(e)->text(0), left[c].entries[e].first);
                EXPECT_EQ(head->child(e)->text(1), left[c].entries[e].second);
            }
        }
        testenv::child<QAbstractButton>(page, "buttonLeftInPlaceListClose")->click();
        EXPECT_FALSE(page.leftInPlaceListShown());
        EXPECT_FALSE(listWindow->isVisible());
        EXPECT_TRUE(area->isVisible());
    }
}

// The end page after a skipped scan, at its widest: the longest summary (a
// stop's count at the widest figure, every category not scanned) is whole
// between the header and the scale, and a reason holding a long path and a
// long name wraps inside the note, never past its right edge.
TEST(CleanResultNote, TheLongestSummaryAndReasonAreNeverCut) {
    const QString summary = QStringLiteral(
        "It is recommended to Repair 18446744073709551615 Errors/Issues. Not Scanned: Junk Files, Internet Issues, "
        "Trash Files, Application Junk and Binary Cutter.");
    const QString path = QStringLiteral(
        "/home/user/Dossiers_partag\u00e9s_de_l\u2019\u00e9quipe_\u00c6r\u00f8/Dossiers_partag\u00e9s_de_l"
        "\u2019\u00e9quipe_\u00c6r\u00f8/Library");
    const QString why = QStringLiteral("~/Library is not the folder the scan looked at: ") + path +
                        QStringLiteral(" holds ") + QString(90, QLatin1Char('n')) + QStringLiteral(".cache");
    ostrelle::SystemScanPage page;
    page.resize(812, 451);
    QPixmap riskScale(578, 100);
    riskScale.fill(Qt::white);
    page.setRiskScale(riskScale);
    page.showResultArea(ostrelle::ResultArea::Result);
    page.setResultSummary({{summary, QColor(Qt::red)}}, controls::systemFont(16, true), Qt::AlignHCenter);
    page.setLeftInPlace({ostrelle::LeftInPlace{QStringLiteral("Junk Files"), {why}, {}}});
    page.layOutCleanResult();
    page.showCleanedFigures(QStringLiteral("1023.99 GB"), QStringLiteral("18446744073709551615"));
    page.show();
    QCoreApplication::processEvents();

    const QLabel* line = testenv::child<QLabel>(page, "textFieldScanResult");
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the summary's last line is cut";
    EXPECT_LT(line->geometry().bottom(), testenv::child<QWidget>(page, "imageViewRiskMeter")->geometry().top());
    EXPECT_LT(testenv::child<QLabel>(page, "textFieldScanResultHeader")->geometry().bottom(),
              line->geometry().top());

    const auto* note = testenv::child<QScrollArea>(page, "scrollLeftInPlace");
    const QLabel* text = testenv::child<QLabel>(page, "textFieldLeftInPlace");
    EXPECT_LE(text->width(), note->viewport()->width()) << "the note runs past its area";
    const QRect wrapped = text->fontMetrics().boundingRect(QRect(0, 0, text->width(), 100000), Qt::TextWordWrap,
                                                             text->text());
    EXPECT_LE(wrapped.width(), text->width()) << "a line of the note is wider than the note";
    EXPECT_EQ(page.leftInPlaceNote(), QStringLiteral("Left in place:\nJunk Files: ") + why)
        << "the note as told keeps its text";
}

// The list of each entry left opens in a window tall enough for a heading,
// a dozen entries and the line of those not listed, each whole in sight; the
// user may make it larger or smaller, and the list fills it at every size.
TEST(CleanResultNote, TheListOpensTallEnoughForADozenEntriesAndResizes) {
    ostrelle::LeftInPlace trash{QStringLiteral("Trash Files"), {QStringLiteral("permission denied")}, {}};
    for (int n = 0; n < 20; ++n)
        trash.entries.append({QStringLiteral("/home/user/.Trash/item %1").arg(n), QStringLiteral("permission denied")});
    trash.count = 600;
    trash.more = 580;
    ostrelle::SystemScanPage page;
    page.resize(812, 451);
    page.setLeftInPlace({trash});
    page.show();
    page.showLeftInPlaceList(true);
    QCoreApplication::processEvents();

    QWidget* window = testenv::child<QWidget>(page, "leftInPlaceList");
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    auto* list = testenv::child<QTreeWidget>(page, "outlineLeftInPlace");
    const QTreeWidgetItem* heading = list->topLevelItem(0);
    ASSERT_EQ(heading->childCount(), 21);
    const QRect inSight = list->viewport()->rect();
    for (int n = 0; n < ostrelle::LeftInPlaceList::kEntriesShownAtOpening; ++n)
        EXPECT_TRUE(inSight.contains(list->visualItemRect(heading->child(n)))) << "entry " << n << " out of sight";
    EXPECT_GE(ostrelle::LeftInPlaceList::kEntriesShownAtOpening, 12);

    // Resizable both ways, and the list follows.
    EXPECT_LT(window->minimumHeight(), window->height());
    EXPECT_GT(window->maximumHeight(), window->height());
    EXPECT_GT(window->maximumWidth(), window->width());
    for (const QSize size : {QSize(900, 700), window->minimumSize()}) {
        window->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(list->geometry().bottom(), window->height() - 1) << size.height();
        EXPECT_EQ(list->width(), window->width()) << size.width();
        EXPECT_LE(testenv::child<QWidget>(page, "buttonLeftInPlaceListClose")->geometry().right(), window->width());
    }
}

// The path line under the main button: a path too long for it loses whole
// pieces from its middle to an ellipsis, keeps its start and its file name,
// and never shows a name cut short unless that name alone is too long.
TEST(PathLine, LongPathsLoseWholePiecesToAnEllipsis) {
    const QString ellipsis = QStringLiteral("\u2026");
    const QFontMetricsF metrics(controls::systemFont(13));
    const QString path = QStringLiteral("/home/user/Library/Caches/Google/Chrome/Default/Session Storage/000003.log");
    const qreal whole = metrics.horizontalAdvance(path);
    for (const qreal width : {whole + 1, whole * 0.8, whole * 0.5, whole * 0.3}) {
        SCOPED_TRACE(width);
        const QString shown = ostrelle::elidedPathLine(path, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
        if (width > whole) {
            EXPECT_EQ(shown, path);
            continue;
        }
        ASSERT_EQ(shown.count(ellipsis), 1) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/000003.log"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/"))) << shown.toStdString();
        // What stands either side of the ellipsis is the path's own start and
        // end, cut only at a separator.
        const QString head = shown.section(ellipsis, 0, 0), tail = shown.section(ellipsis, 1);
        EXPECT_TRUE(path.startsWith(head) && (head.isEmpty() || head.endsWith('/') || head.endsWith(' ')))
            << shown.toStdString();
        const QChar before = path.at(path.size() - tail.size() - 1);
        EXPECT_TRUE(path.endsWith(tail) && (before == '/' || before == ' ')) << shown.toStdString();
    }
    // One name longer than the line: cut at its end, with the ellipsis.
    const QString name = QStringLiteral("a-very-long-file-name-without-any-separator-in-it.log");
    const qreal narrow = metrics.horizontalAdvance(name) / 2;
    const QString shown = ostrelle::elidedPathLine(name, metrics, narrow);
    EXPECT_TRUE(shown.endsWith(ellipsis));
    EXPECT_LE(metrics.horizontalAdvance(shown), narrow);

    // The label keeps the whole path and asks for no more room than it draws.
    ostrelle::PathLine line;
    line.setFont(controls::systemFont(13));
    line.setGeometry(0, 0, int(whole / 2), 16);
    line.setText(path);
    EXPECT_EQ(line.text(), path);
    EXPECT_NE(line.shownText(), path);
    EXPECT_LE(line.sizeHint().width(), line.width() + 1);
}

// The line lays each text out once and draws that layout: the pixels are
// those a painter's own one-line drawText gives for the same shown text.
TEST(PathLine, DrawsEachTextAsAPaintersOneLineTextWould) {
    const QString texts[] = {
        QStringLiteral("d12/f345.log"),
        QStringLiteral("/home/user/Library/Caches/Google/Chrome/Default/Session Storage/000003.log"),
        QStringLiteral("a name\nwith a line break\rand\ta tab"),
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd/\u05e7\u05d5\u05d1\u05e5.txt"),
        QStringLiteral("a-very-long-file-name-without-any-separator-in-it-at-all-none.log"),
        QString(),
    };
    const struct {
        Qt::LayoutDirection direction;
        Qt::Alignment align;
    } lines[] = {{Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter},
                 {Qt::LeftToRight, Qt::AlignRight | Qt::AlignBottom},
                 {Qt::RightToLeft, Qt::AlignLeft | Qt::AlignVCenter},
                 {Qt::RightToLeft, Qt::AlignRight | Qt::AlignBottom}};
    for (const auto& [direction, align] : lines) {
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString() + (direction == Qt::RightToLeft ? " (right to left)" : ""));
            ostrelle::PathLine line;
            line.setLayoutDirection(direction);
            line.setFont(controls::systemFont(13));
            line.setGeometry(0, 0, 240, 16);
            line.setAlignment(align);
            line.setText(text);
            QImage drawn(line.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            line.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
            QImage painted(line.size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            {
                // Set up as a widget's own painter is.
                QPainter painter(&painted);
                painter.setLayoutDirection(line.layoutDirection());
                painter.setFont(line.font());
                painter.setPen(line.palette().color(line.foregroundRole()));
                painter.drawText(line.contentsRect(), int(align | Qt::TextSingleLine), line.shownText());
            }
            EXPECT_TRUE(drawn == painted);
            QImage blank(drawn.size(), drawn.format());
            blank.fill(Qt::transparent);
            EXPECT_EQ(drawn == blank, text.isEmpty()) << "a text is drawn";
        }
    }
}

TEST_F(ResultScreensTest, HelpersGiveDatesAndVersion) {
    EXPECT_EQ(ostrelle::Results::daysBetweenDate(std::nullopt, QDateTime::currentDateTime()), 1000);
    const QDateTime today(QDate(2026, 3, 10), QTime(0, 1));
    EXPECT_EQ(ostrelle::Results::daysBetweenDate(today, today), 0);
    EXPECT_EQ(ostrelle::Results::daysBetweenDate(QDateTime(QDate(2026, 3, 9), QTime(23, 59)), today), 1);
    EXPECT_EQ(ostrelle::Results::daysBetweenDate(today, QDateTime(QDate(2026, 3, 7), QTime(12, 0))), -3);

    EXPECT_FALSE(controller->results().appVersion().has_value());
    testenv::writeFile(testenv::scratch() / "Fixture.app" / "Contents" / "Info.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>x</string></dict></plist>\n");
    EXPECT_FALSE(controller->results().appVersion().has_value());
    testenv::writeFile(testenv::scratch() / "Fixture.app" / "Contents" / "Info.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleShortVersionString</key><string>2.4.1</string></dict></plist>\n");
    EXPECT_EQ(controller->results().appVersion(), "2.4.1");
    // "dd/MM/yyyy H:mm": the hour without a leading zero.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d{1,2}:\\d\\d$"))
                    .match(controller->results().curentDate())
                    .hasMatch())
        << controller->results().curentDate().toStdString();
}

}  // namespace
