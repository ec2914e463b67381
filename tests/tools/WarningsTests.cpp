/*
 * Tests the warnings table of the system tools. warningTitle must give the right text and
 * threshold colours, usedPercent must round down, and every row's cell must have one icon and one
 * button. A row click has to select the row and open its tool, and refreshes must fill
 * arrayWarnings from the fixture memory, mount and autostart files. By these tests the rows are
 * startup issues 0, drive 1, memory 2, extensions 3 and iPhoto 4. Most tests call populateWarnings
 * and then reloadTableViewWarnings before reaching a row's cell through indexWidget. Refreshes go
 * through scanForWarnings while the test pumps the main loop; scanForWarningsThread is also called
 * directly on the main thread.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>

#include "ButtonWarnings.h"
#include "ToolsTestSupport.h"
#include "WarningFigures.h"

using namespace ostrelle;
using toolstest::Harness;

// Each pair sits on either side of a threshold: blue up to 8 startup issues and orange from 9, and
// the same at 60/61% for the drive and 75/76% for memory. The extensions and iPhoto rows get no
// colour at 0.
TEST(Warnings, FiguresTurnOrangePastTheirThresholds) {
    struct Case {
        const char* name;
        std::int64_t figure;
        const char* text;
        std::optional<QColor> colour;
    } cases[] = {
        {"Startup Issues", 8, "Startup Issues:  8", warningBlue()},
        {"Startup Issues", 9, "Startup Issues:  9", warningOrange()},
        {"Drive Utilization", 60, "Drive Utilization:  60%", warningBlue()},
        {"Drive Utilization", 61, "Drive Utilization:  61%", warningOrange()},
        {"System Memory", 75, "System Memory:  75%", warningBlue()},
        {"System Memory", 76, "System Memory:  76%", warningOrange()},
        {"Extension Manager", 0, "Extension Manager:  0", std::nullopt},
        {"iPhoto", 0, "iPhoto:  0", std::nullopt},
    };
    for (const Case& c : cases) {
        WarningEntry entry;
        entry.description = c.name;
        entry.sizeNum = c.figure;
        const WarningTitle title = warningTitle(entry);
        EXPECT_EQ(title.text, c.text);
        // figureStart ends the title just after the colon. For "Startup Issues:" that is 15
        // characters, and the two spaces and the figure follow.
        EXPECT_EQ(title.text.left(title.figureStart), QString(c.name) + ":");
        EXPECT_EQ(title.figureColor, c.colour) << c.name << " " << c.figure;
    }
    // The two colours are held to exact RGB fractions, so a change to either shows up here.
    EXPECT_EQ(warningBlue(), QColor::fromRgbF(0.149f, 0.4863f, 0.7333f));
    EXPECT_EQ(warningOrange(), QColor::fromRgbF(1.0f, 0.4706f, 0.0706f));
}

TEST(Warnings, PercentagesTruncateAndZeroTotalsGiveZero) {
    // 609 of 1000 is 60.9% and gives 60. 3 GiB of 8 GiB is 37.5% and gives 37. A zero total gives
    // 0 rather than dividing by zero.
    EXPECT_EQ(usedPercent(609, 1000), 60u);
    EXPECT_EQ(usedPercent(3ull << 30, 8ull << 30), 37u);
    EXPECT_EQ(usedPercent(5, 0), 0u);
    EXPECT_EQ(usedPercent(1000, 1000), 100u);
}

TEST(Warnings, EveryShowingOfARowHasOneIconAndOneButton) {
    Harness h;
    h.tools->populateWarnings();
    h.tools->arrayWarnings[0].sizeNum = 9;
    // A second reload must reuse the cells without adding a second icon or button to any of them.
    for (int pass = 0; pass < 2; ++pass) h.tools->reloadTableViewWarnings();
    ASSERT_EQ(h.tools->warningsModel()->rowCount(), 5);
    EXPECT_EQ(h.warningsTable->verticalHeader()->defaultSectionSize(), 33);
    for (int row = 0; row < 5; ++row) {
        QWidget* cell = h.warningsTable->indexWidget(h.tools->warningsModel()->index(row, 0));
        ASSERT_NE(cell, nullptr) << row;
        // The cell the table holds must be the very widget the row builder reports for that row.
        EXPECT_EQ(cell, h.warningsRows.cellView(row));
        EXPECT_EQ(cell->findChildren<QLabel*>().size(), 1u) << row;
        const auto buttons = cell->findChildren<controls::ButtonWarnings*>();
        ASSERT_EQ(buttons.size(), 1u) << row;
        // Row 0 was set to 9 before the reloads, so its button must read "Startup Issues:  9".
        EXPECT_EQ(buttons[0]->text(), warningTitle(h.tools->arrayWarnings[size_t(row)]).text);
    }
}

TEST(Warnings, ARowClickSelectsItsRowThenOpensItsTool) {
    Harness h;
    h.tools->populateWarnings();
    h.tools->reloadTableViewWarnings();
    const auto buttonOf = [&](int row) {
        return h.warningsTable->indexWidget(h.tools->warningsModel()->index(row, 0))
            ->findChild<controls::ButtonWarnings*>();
    };
    buttonOf(0)->click();
    // The Harness wires warningsRowSelectionAsked to selectRow, so the row is selected before its
    // tool opens the startup items dialog.
    EXPECT_EQ(h.warningsTable->currentIndex().row(), 0);
    EXPECT_TRUE(h.isShown(h.startupDialog));
    EXPECT_FALSE(h.removeButton->isEnabled());

    // While a scan or clean runs the row tells so instead.
    h.otherRuns.running = true;
    buttonOf(2)->click();
    EXPECT_EQ(h.warningsTable->currentIndex().row(), 2);
    EXPECT_EQ(h.dialogs.processRunningShown, 1);

    // A click on the row beside its title acts the same.
    h.window.show();
    QCoreApplication::processEvents();
    QWidget* cell = h.warningsTable->indexWidget(h.tools->warningsModel()->index(1, 0));
    const QPoint beside(cell->width() - 10, cell->height() / 2);
    ASSERT_FALSE(buttonOf(1)->geometry().contains(beside));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(beside), QPointF(cell->mapToGlobal(beside)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // Press and release are sent straight to the cell. This selects row 1 and shows the
        // process-running dialog a second time, because the other run is still under way.
        QCoreApplication::sendEvent(cell, &event);
    }
    EXPECT_EQ(h.warningsTable->currentIndex().row(), 1);
    EXPECT_EQ(h.dialogs.processRunningShown, 2);
}

TEST(Warnings, TheExtensionsAndPhotoRowsAskForTheirToolsOnlyWhileNoRunIsUnderWayAndTheToolsAreUp) {
    Harness h;
    h.tools->populateWarnings();
    h.tools->reloadTableViewWarnings();
    const auto click = [&](int row) {
        h.warningsTable->indexWidget(h.tools->warningsModel()->index(row, 0))
            ->findChild<controls::ButtonWarnings*>()
            ->click();
    };
    QSignalSpy extensions(h.tools.get(), &SystemTools::extensionsManagerAsked);
    QSignalSpy photos(h.tools.get(), &SystemTools::iPhotoCleanerAsked);
    // Each row emits only its own signal, once per click.
    click(3);
    EXPECT_EQ(extensions.count(), 1);
    EXPECT_EQ(photos.count(), 0);
    click(4);
    EXPECT_EQ(extensions.count(), 1);
    EXPECT_EQ(photos.count(), 1);

    // While a scan or clean runs the row tells so and asks for nothing.
    h.otherRuns.running = true;
    click(3);
    click(4);
    // Both clicks show the process-running dialog and emit no signal.
    EXPECT_EQ(h.dialogs.processRunningShown, 2);
    EXPECT_EQ(extensions.count(), 1);
    EXPECT_EQ(photos.count(), 1);

    // Once shut down the tools tell the program nothing more.
    h.otherRuns.running = false;
    h.tools->shutDown();
    click(3);
    click(4);
    // After shutDown, the signals stay at one each with no run under way.
    EXPECT_EQ(extensions.count(), 1);
    EXPECT_EQ(photos.count(), 1);
}

TEST(Warnings, ARefreshFillsTheFiguresFromTheSystem) {
    toolstest::writeMeminfo(12000000, 4000000);
    toolstest::writeMounts({{"/", "/dev/sda1"}});
    // Nine programs with nine autostart entries give the startup row its 9, just past the orange
    // threshold.
    for (int i = 0; i < 9; ++i) {
        const auto program = toolstest::makeProgram(testenv::scratch() / "bin" / ("p" + std::to_string(i)));
        toolstest::writeLoginItem("item" + std::to_string(i) + ".desktop", "Item " + std::to_string(i), program);
    }
    // A login item whose program was deleted is neither listed nor counted.
    toolstest::writeLoginItem("gone.desktop", "Gone", testenv::scratch() / "bin" / "deleted");

    Harness h;
    ASSERT_TRUE(h.refresh());
    // A refresh starting on an empty list fills it first.
    ASSERT_EQ(h.tools->arrayWarnings.size(), 5u);
    const WarningEntry& startup = h.tools->arrayWarnings[0];
    EXPECT_EQ(startup.sizeNum, 9);
    EXPECT_EQ(h.tools->arrayStartupIssues.size(), 9u);
    const WarningEntry& memory = h.tools->arrayWarnings[2];
    ASSERT_TRUE(memory.memoryUsed);
    EXPECT_EQ(memory.sizeNum, std::int64_t(usedPercent(*memory.memoryUsed, *memory.count)));
    // The total is 12,000,000 KiB and 4,000,000 are available, which is 66.67% used, cut down to
    // 66.
    EXPECT_EQ(memory.sizeNum, 66);  // 8,000,000 of 12,000,000 KiB
    const WarningEntry& drive = h.tools->arrayWarnings[1];
    ASSERT_EQ(h.tools->arrayVolumes.size(), 1u);
    // With a single mount, the drive row's total and used figures are that volume's bytes.
    EXPECT_EQ(drive.count, h.tools->arrayVolumes[0].totalBytes);
    EXPECT_EQ(drive.memoryUsed, h.tools->arrayVolumes[0].usedBytes);
    EXPECT_EQ(h.tools->arrayWarnings[3].sizeNum, 0);
    EXPECT_EQ(h.tools->arrayWarnings[4].sizeNum, 0);
    // The memory panel took the same figures.
    EXPECT_EQ(h.memoryStatus, "66%");
    EXPECT_EQ(h.memoryChild<QLabel>("textFieldUsedMemoryPercent")->text(), "66%");
}

TEST(Warnings, RefreshesAskedForTogetherRunOneAfterTheOther) {
    toolstest::writeMeminfo(3000, 1000);
    Harness h;
    h.tools->populateWarnings();
    // Four refreshes are asked for at once. The memory table is rewritten after they are queued,
    // and the last refresh to finish must read it: 3000 of 3000 KiB used gives 100.
    for (int i = 0; i < 4; ++i) h.tools->scanForWarnings();
    EXPECT_TRUE(h.tools->scanForWarningsRunning());
    // The flag stays up until the last refresh asked for has its figures.
    toolstest::writeMeminfo(3000, 0);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->scanForWarningsRunning(); }));
    EXPECT_EQ(h.tools->arrayWarnings[2].sizeNum, 100);
    // The wait for the worker threads to end lets the next call run on the main thread with none
    // under way.
    ASSERT_TRUE(testenv::pumpUntil([&] { return !h.tools->threadsRunning(); }));
    // The page's own refresh on the main thread runs at once when none is under way.
    toolstest::writeMeminfo(3000, 3000);
    // 3000 KiB available of 3000 means nothing is in use, so the figure is 0. It is set on return,
    // and the running flag is left down.
    h.tools->scanForWarningsThread();
    EXPECT_EQ(h.tools->arrayWarnings[2].sizeNum, 0);
    EXPECT_FALSE(h.tools->scanForWarningsRunning());
}

TEST(Warnings, TheDriveAndMemoryRowsOpenTheirPanelsWithTheFiguresOfThatMoment) {
    toolstest::writeMeminfo(3000, 1000);
    toolstest::writeMounts({{"/", "/dev/sda1"}});
    Harness h;
    ASSERT_TRUE(h.refresh());
    const auto buttonOf = [&](int row) {
        return h.warningsTable->indexWidget(h.tools->warningsModel()->index(row, 0))
            ->findChild<controls::ButtonWarnings*>();
    };
    // Memory freed since the refresh: the panel shows what is in use now.
    toolstest::writeMeminfo(3000, 2700);
    buttonOf(2)->click();
    EXPECT_TRUE(h.isShown(h.memory.panelView()));
    EXPECT_EQ(h.memoryChild<QLabel>("textFieldUsedMemoryPercent")->text(), "10%");
    EXPECT_EQ(h.tools->arrayWarnings[2].sizeNum, 10);
    h.tools->buttonSystemMemoryCloseClicked();
    EXPECT_FALSE(h.isShown(h.memory.panelView()));

    // The drive row opens the disk space panel on the start-up volume.
    DiskSpacePanel& space = *h.tools->spacePanel();
    // The used figure is cleared so the check below proves that the click refilled it from the
    // volume.
    h.tools->arrayWarnings[1].memoryUsed = 0;
    buttonOf(1)->click();
    EXPECT_TRUE(space.isShown(DiskSpaceDialog::Panel));
    ASSERT_EQ(h.tools->arrayVolumes.size(), 1u);
    const Volume& volume = h.tools->arrayVolumes[0];
    // The disk space panel shows usedPercent of the start-up volume, formatted with a percent
    // sign.
    EXPECT_EQ(space.figures().usedPercent,
              QStringLiteral("%1%").arg(usedPercent(volume.usedBytes, volume.totalBytes)));
    EXPECT_EQ(h.tools->arrayWarnings[1].memoryUsed, volume.usedBytes);
}
