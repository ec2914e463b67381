#include <gtest/gtest.h>

#include "Clock.h"
#include "Drawing.h"
#include "ToolsTestSupport.h"
#include "WarningFigures.h"

using namespace ostrelle;

TEST(MemoryPanel, TextsAndPercentagesFromTheFigures) {
    toolstest::Harness h;
    SystemMemoryPanel& panel = *h.tools->memoryPanel();
    // Empty until the first figures arrive, also when the row asks for them.
    h.tools->populateWarnings({});
    h.tools->systemMem();
    EXPECT_EQ(panel.textFieldUsedMemoryPercent->text(), "");
    EXPECT_EQ(panel.textFieldUsedMemory->text(), "");

    WarningEntry& memory = h.tools->arrayWarnings[2];
    memory.count = 8ull << 30;
    memory.memoryUsed = 3ull << 30;
    h.tools->systemMem();
    EXPECT_EQ(panel.textFieldUsedMemoryPercent->text(), "37%");
    EXPECT_EQ(panel.textFieldFreeMemoryPercent->text(), "63%");
    EXPECT_EQ(panel.textFieldUsedMemory->text(), "Used Memory: 3.00 GB");
    EXPECT_EQ(panel.textFieldFreeMemory->text(), "Free Memory: 5.00 GB");
    EXPECT_EQ(panel.textSystemMemStatus->text(), "37%");
    EXPECT_DOUBLE_EQ(panel.viewCSSystemMemory->fraction(), 0.37);

    // The result's buttons write the figures again, all but the status text.
    memory.memoryUsed = 4ull << 30;
    h.tools->showSystemMemoryCleanedDialog();
    h.tools->buttonResultOKSystemMemoryClicked(panel.buttonResultOKSystemMemory);
    EXPECT_EQ(panel.textFieldUsedMemoryPercent->text(), "50%");
    EXPECT_EQ(panel.textSystemMemStatus->text(), "37%");
    EXPECT_FALSE(h.isShown(panel.viewResultSystemMemory));
}

TEST(MemoryPanel, ResultLineIsCentredOnTheStaticLine) {
    const QRectF line(40, 80, 586, 26);
    for (qreal numberWidth : {20.0, 140.0}) {
        const ResultLine r = layoutResultLine(line, numberWidth, 120);
        // The pair's width counts 15 points beside the two texts.
        EXPECT_NEAR(r.numberX + (15 + numberWidth + 120) / 2, line.center().x(), 0.01);
        EXPECT_DOUBLE_EQ(r.numberWidth, numberWidth + 5);
        EXPECT_DOUBLE_EQ(r.trailingX, r.numberX + numberWidth + 10);
    }
}

TEST(MemoryPanel, OptimizeFreesThroughTheHelperAndReportsNothingReleased) {
    platform::Clock::setTimeScale(0.001);
    toolstest::writeMeminfo(3000, 1000);
    toolstest::Harness h;
    ASSERT_TRUE(h.refresh());
    SystemMemoryPanel& panel = *h.tools->memoryPanel();
    h.tools->showSystemMemory();
    // The helper is busy for a while; memory in use does not go down.
    h.deletion.helperRunning = true;
    toolstest::writeMeminfo(3000, 500);
    panel.buttonSystemMemory->click();
    EXPECT_TRUE(panel.buttonSystemMemory->disabled());
    EXPECT_EQ(panel.buttonSystemMemory->text(), "Optimizing...");
    // A second click while it runs starts nothing.
    h.tools->buttonSystemMemoryClicked(panel.buttonSystemMemory);
    testenv::pumpFor(0.05);
    EXPECT_FALSE(h.isShown(panel.viewResultSystemMemory));
    h.deletion.helperRunning = false;
    ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
    EXPECT_EQ(h.deletion.freeRAMAsked, 1);
    EXPECT_TRUE(h.isShown(panel.viewResultSystemMemory));
    EXPECT_TRUE(h.isShown(panel.viewSystemMemory));
    EXPECT_EQ(panel.textFieldCleanedSystemMemory->text(), "0.00 KB");
    EXPECT_EQ(panel.textFieldCleanedSystemMemoryTrailingField->text(), "Memory Released.");
    EXPECT_FALSE(panel.buttonSystemMemory->disabled());
    EXPECT_EQ(panel.buttonSystemMemory->text(), "Optimize");
    const qreal wN = controls::textWidth("0.00 KB", controls::systemFont(28));
    EXPECT_NEAR(panel.textFieldCleanedSystemMemory->width(), wN + 5, 1.0);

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
        h.deletion.onFreeRAM = [f] { toolstest::writeMeminfo(3000, f.availableKiB, f.freeKiB); };
        panel.buttonSystemMemory->click();
        ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
        EXPECT_EQ(panel.textFieldCleanedSystemMemory->text(), f.released) << f.what;
    }
    h.deletion.onFreeRAM = nullptr;

    // Closing the panel selects the memory row.
    h.tools->buttonSystemMemoryCloseClicked(panel.buttonSystemMemoryClose);
    EXPECT_FALSE(h.isShown(panel.viewSystemMemory));
    EXPECT_EQ(h.warningsTable->currentIndex().row(), 2);
}
