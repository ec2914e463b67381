/*
 * Tests for the memory panel, run through the tools harness. Widgets are looked up by object name,
 * then fed either from the harness's warning figures or from a written meminfo. The tests check
 * the percent labels, the gauge, the status text and the centred result line. Optimize runs on the
 * tools' threads through the harness's deletion helper, so each test pumps events until
 * threadsRunning() is false before it reads the result.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "ButtonStartupIssues.h"
#include "HoverButtonResultOK.h"
#include "Clock.h"
#include "Drawing.h"
#include "SmallImageButton.h"
#include "ToolsTestSupport.h"
#include "ViewCircleSliced.h"
#include "WarningFigures.h"

using namespace ostrelle;

namespace {

// The memory panel's widgets, found by name.
struct MemoryWidgets {
    // Each child is looked up once, so the harness must already have built the memory panel before
    // this is constructed.
    explicit MemoryWidgets(const toolstest::Harness& h)
        : usedPercent(h.memoryChild<QLabel>("textFieldUsedMemoryPercent")),
          freePercent(h.memoryChild<QLabel>("textFieldFreeMemoryPercent")),
          used(h.memoryChild<QLabel>("textFieldUsedMemory")),
          free(h.memoryChild<QLabel>("textFieldFreeMemory")),
          gauge(h.memoryChild<controls::ViewCircleSliced>("viewCSSystemMemory")),
          optimize(h.memoryChild<controls::ButtonStartupIssues>("buttonSystemMemory")),
          close(h.memoryChild<controls::SmallImageButton>("buttonSystemMemoryClose")),
          released(h.memoryChild<QLabel>("textFieldCleanedSystemMemory")),
          releasedWords(h.memoryChild<QLabel>("textFieldCleanedSystemMemoryTrailingField")),
          panel(h.memory.panelView()),
          result(h.memory.resultView()) {}
    QLabel* usedPercent;
    QLabel* freePercent;
    QLabel* used;
    QLabel* free;
    controls::ViewCircleSliced* gauge;
    controls::ButtonStartupIssues* optimize;
    controls::SmallImageButton* close;
    QLabel* released;
    QLabel* releasedWords;
    QWidget* panel;
    QWidget* result;
};

}  // namespace

TEST(MemoryPanel, TextsAndPercentagesFromTheFigures) {
    toolstest::Harness h;
    const MemoryWidgets panel(h);
    // Empty until the first figures arrive, also when the row asks for them.
    h.tools->populateWarnings();
    h.tools->systemMem();
    EXPECT_EQ(panel.usedPercent->text(), "");
    EXPECT_EQ(panel.used->text(), "");
    EXPECT_EQ(h.memoryStatus, "");

    // Row 2 of arrayWarnings holds the memory figures: count is total bytes and memoryUsed is used
    // bytes. With 3 GiB of 8 GiB used (37.5%), the expected "37%" and gauge 0.37 show the percent
    // is cut down, not rounded; free is the remaining 63%.
    WarningEntry& memory = h.tools->arrayWarnings[2];
    memory.count = 8ull << 30;
    memory.memoryUsed = 3ull << 30;
    h.tools->systemMem();
    EXPECT_EQ(panel.usedPercent->text(), "37%");
    EXPECT_EQ(panel.freePercent->text(), "63%");
    EXPECT_EQ(panel.used->text(), "Used Memory: 3.00 GB");
    EXPECT_EQ(panel.free->text(), "Free Memory: 5.00 GB");
    EXPECT_EQ(h.memoryStatus, "37%");
    EXPECT_DOUBLE_EQ(panel.gauge->fraction(), 0.37);

    // The result's buttons write the figures again, all but the status text.
    memory.memoryUsed = 4ull << 30;
    // After memoryUsed is raised to 4 GiB, the OK click rewrites the labels as 50%, but
    // memoryStatus keeps its earlier "37%".
    h.tools->showSystemMemoryCleanedDialog();
    ASSERT_TRUE(h.isShown(panel.result));
    panel.result->findChild<controls::HoverButtonResultOK*>()->click();
    EXPECT_EQ(panel.usedPercent->text(), "50%");
    EXPECT_EQ(h.memoryStatus, "37%");
    EXPECT_FALSE(h.isShown(panel.result));
}

TEST(MemoryPanel, ResultLineIsCentredOnTheStaticLine) {
    const QRectF line(40, 80, 586, 26);
    // Both a narrow and a wide number must centre the same way. For width 20 the pair is 15+20+120
    // = 155 wide; the line's centre is 40+293 = 333, so numberX is about 255.5.
    for (qreal numberWidth : {20.0, 140.0}) {
        const ResultLine r = layoutResultLine(line, numberWidth, 120);
        // The pair's width counts 15 points beside the two texts.
        EXPECT_NEAR(r.numberX + (15 + numberWidth + 120) / 2, line.center().x(), 0.01);
        // The number's label is 5 wider than its text, and the trailing text starts 10 past the
        // number's own width.
        EXPECT_DOUBLE_EQ(r.numberWidth, numberWidth + 5);
        EXPECT_DOUBLE_EQ(r.trailingX, r.numberX + numberWidth + 10);
    }
}

TEST(MemoryPanel, OptimizeFreesThroughTheHelperAndReportsNothingReleased) {
    platform::Clock::setTimeScale(0.001);
    toolstest::writeMeminfo(3000, 1000);
    toolstest::Harness h;
    ASSERT_TRUE(h.refresh());
    const MemoryWidgets panel(h);
    h.tools->showSystemMemory();
    // The helper is busy for a while; memory in use does not go down.
    h.deletion.helperRunning = true;
    // Available memory drops from 1000 to 500 KiB, so more is in use after the run; the released
    // figure is expected to read 0.00 KB, not a negative amount.
    toolstest::writeMeminfo(3000, 500);
    panel.optimize->click();
    EXPECT_TRUE(panel.optimize->disabled());
    EXPECT_EQ(panel.optimize->text(), "Optimizing...");
    // A second click while it runs starts nothing.
    h.tools->buttonSystemMemoryClicked();
    testenv::pumpFor(0.05);
    EXPECT_FALSE(h.isShown(panel.result));
    h.deletion.helperRunning = false;
    // The run can only finish once helperRunning is cleared. The freeRAMAsked count of 1 then
    // shows the second click started nothing.
    ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
    EXPECT_EQ(h.deletion.freeRAMAsked, 1);
    EXPECT_TRUE(h.isShown(panel.result));
    EXPECT_TRUE(h.isShown(panel.panel));
    EXPECT_EQ(panel.released->text(), "0.00 KB");
    EXPECT_EQ(panel.releasedWords->text(), "Memory Released.");
    EXPECT_FALSE(panel.optimize->disabled());
    EXPECT_EQ(panel.optimize->text(), "Optimize");
    const qreal wN = controls::textWidth("0.00 KB", controls::systemFont(28));
    // The released label is the text's width in the 28-point font plus 5, the same widening
    // layoutResultLine applies.
    EXPECT_NEAR(panel.released->width(), wN + 5, 1.0);

    // Freed memory is reported in 1024-based units: what the freeing made
    // available, or (dropped caches, which count as available all along)
    // what it made free.
    struct Freeing {
        const char* what;
        std::uint64_t availableKiB, freeKiB;
        const char* released;
    } freeings[] = {
        {"memory given back to programs", 1500, 750, "1000.00 KB"},
        {"caches dropped", 500, 1250, "1000.00 KB"},
    };
    for (const Freeing& f : freeings) {
        h.tools->removeSystemMemoryCleanedDialog();
        toolstest::writeMeminfo(3000, 500, 250);
        // The fake freeing rewrites meminfo mid-run. Case one: available goes 500→1500 KiB. Case
        // two: available stays 500, but free goes 250→1250 KiB. Both give 1000 KiB, shown as
        // "1000.00 KB".
        h.deletion.onFreeRAM = [f] { toolstest::writeMeminfo(3000, f.availableKiB, f.freeKiB); };
        panel.optimize->click();
        ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
        EXPECT_EQ(panel.released->text(), f.released) << f.what;
    }
    // Cleared so later clicks no longer rewrite meminfo.
    h.deletion.onFreeRAM = nullptr;

    // Closing the panel selects the memory row.
    panel.close->click();
    EXPECT_FALSE(h.isShown(panel.panel));
    // Row 2 is the same memory row as in arrayWarnings.
    EXPECT_EQ(h.warningsTable->currentIndex().row(), 2);
}
