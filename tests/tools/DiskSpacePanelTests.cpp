/*
 * Checks the disk space tools. DiskSpacePanel shows the figures of the mounted volumes and handles
 * the volume selector and its dialogs. DiskUsageBrowser scans a folder in the background into a
 * tree shown largest first. The row cell draws a size band and a badge. DiskSpaceView and
 * DiskUsageView only show the state they are given and report each click as a signal. Volumes come
 * from mount lists written into the test's system root, with statvfs replaced where exact numbers
 * are needed. Scans run in the background, so tests pump events until scanRunning turns false,
 * with the clock's time scale set to 0.001.
 */
#include <gtest/gtest.h>

#include <QColumnView>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <map>

#include "BrowserViewCell.h"
#include "ButtonSettingsSaved.h"
#include "ButtonStartupIssues.h"
#include "Child.h"
#include "Clock.h"
#include "DiskSpaceRig.h"
#include "DiskUsageModel.h"
#include "DiskUsageTexts.h"
#include "HoverButtonSettingsApply.h"
#include "ProgressIndicator.h"
#include "SizeText.h"
#include "ToolsTestSupport.h"
#include "ViewCircleSliced.h"
#include "ViewCleanResult.h"
#include "ViewSettingsSaved.h"
#include "VolumeSpace.h"
#include "WarningFigures.h"

using namespace ostrelle;
namespace fs = std::filesystem;

namespace {

// Writes a file of exactly size bytes, so scanned totals can be worked out by hand.
void writeBytes(const fs::path& path, std::size_t size) { testenv::writeFile(path, std::string(size, 'x')); }

// Writes two mounts, the start-up volume first. The symlink makes /Volumes/Macintosh HD lead back
// to the system root.
void startupAndBackup() {
    toolstest::writeMounts({{"/", "/dev/disk1s1"}, {"/Volumes/Backup", "/dev/disk2s1"}});
    fs::create_directory_symlink("/", platform::systemPath("/Volumes/Macintosh HD"));
}

// Returns the display texts of the first column under parent, in the model's row order.
std::vector<std::string> rowNames(const DiskUsageModel& model, const QModelIndex& parent = {}) {
    std::vector<std::string> out;
    for (int row = 0; row < model.rowCount(parent); ++row)
        out.push_back(model.index(row, 0, parent).data().toString().toStdString());
    return out;
}

// The dialog's own widgets, by name.
template <typename T>
T* widget(const DiskUsageView& view, const char* name) {
    // Looks the widget up by object name in the view's dialog.
    return testenv::child<T>(view.dialog(), name);
}
QLabel* progressText(const DiskUsageView& view) { return widget<QLabel>(view, "textFieldProgressDiskUsage"); }
QLabel* header(const DiskUsageView& view) { return widget<QLabel>(view, "textFieldDiskUsageSelectedVolumeHeader"); }
controls::HoverButtonSettingsApply* scanButton(const DiskUsageView& view) {
    return widget<controls::HoverButtonSettingsApply>(view, "buttonDiskUsageScan");
}
controls::HoverButtonSettingsApply* locateButton(const DiskUsageView& view) {
    return widget<controls::HoverButtonSettingsApply>(view, "buttonDiskUsageOpenFolder");
}
QPushButton* closeButton(const DiskUsageView& view) { return widget<QPushButton>(view, "buttonDUClose"); }

// A browser on its own on "Macintosh HD" with its dialog, shown by parenting
// it to a window, what it asks to reveal heard by a spy.
struct BrowserHarness {
    QWidget window;
    toolstest::WindowOverlayDialogs dialogs{window};
    // A single volume at the root, so the header for any folder names that volume.
    VolumeList volumes{Volume{{"/", std::nullopt, "Macintosh HD", std::nullopt}}};
    DiskUsageBrowser browser;
    DiskUsageView view;
    // Records each revealAsked emission with its path.
    QSignalSpy revealed{&browser, &DiskUsageBrowser::revealAsked};
    BrowserHarness() {
        platform::Clock::setTimeScale(0.001);
        window.resize(1012, 521);
        DiskUsageScanOptions options;
        options.threads = 2;
        browser.setUp(&volumes, options);
        toolstest::connectDiskUsage(browser, view, dialogs);
    }
    // Takes off any dialogs still shown; the destructor's body runs before the members, window and
    // view among them, are destroyed.
    ~BrowserHarness() { dialogs.takeAllOff(); }
    void open(const fs::path& path) { browser.open(path.string()); }
    bool waitForScan() {
        // Gives up at the limit of 20 passed to pumpUntil and then answers false.
        return testenv::pumpUntil([this] { return !browser.scanRunning(); }, 20.0);
    }
};

// Makes thirty folders, d0 to d29, of twenty files each, f0 to f19. File fb in folder da holds a +
// b bytes. That is 600 files, with d29 the largest folder at 29 × 20 + 190 = 770 bytes and d0 the
// smallest at 190.
fs::path makeWideTree() {
    const fs::path top = testenv::scratch() / "wide";
    for (int a = 0; a < 30; ++a)
        for (int b = 0; b < 20; ++b) {
            std::string folder("d"), file("f");
            folder += std::to_string(a);
            file += std::to_string(b);
            writeBytes(top / folder / file, std::size_t(a + b));
        }
    return top;
}

}  // namespace

// Before driveUtil runs, the figures are empty. After it, the start-up volume comes first in
// arrayVolumes and sets the figures, sets the status text with one signal, and writes its whole
// percent into the drive warning.
TEST(DiskSpacePanel, FiguresOfTheStartupVolumeAndOfAnyVolume) {
    startupAndBackup();
    toolstest::Harness h;
    h.tools->populateWarnings();
    DiskSpacePanel& panel = *h.tools->spacePanel();
    // figuresChanged carries each new DiskSpaceFigures, and statusTextChanged carries each new
    // status text.
    QSignalSpy told(&panel, &DiskSpacePanel::figuresChanged), status(&panel, &DiskSpacePanel::statusTextChanged);
    EXPECT_EQ(panel.figures().usedPercent, "");

    h.tools->driveUtil();
    ASSERT_EQ(h.tools->arrayVolumes.size(), 2u);
    const Volume& startup = h.tools->arrayVolumes.front();
    EXPECT_EQ(startup.name(), "Macintosh HD");
    const std::uint64_t percent = usedPercent(startup.usedBytes, startup.totalBytes);
    EXPECT_EQ(panel.figures().usedPercent, QString("%1%").arg(percent));
    EXPECT_EQ(panel.statusText(), QString("%1%").arg(percent));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), QString("%1%").arg(percent));
    EXPECT_EQ(panel.figures().usedSpace.toStdString(),
              "Used Space: " + engine::getFormattedStringForSize(startup.usedBytes));
    EXPECT_EQ(h.tools->arrayWarnings[kWarningDriveUtilization].sizeNum, std::int64_t(percent));

    // The selector's volume: all texts but the status.
    panel.setFigures(1000, 250, false);
    // 250 used of 1000 gives 25% used and 75% free, shown as 0.25 KB and 0.75 KB at 1000 bytes to
    // the KB. The false leaves the status text and its signal alone, as the count of 1 shows.
    const DiskSpaceFigures shown = told.last().at(0).value<DiskSpaceFigures>();
    EXPECT_EQ(shown.usedPercent, "25%");
    EXPECT_EQ(shown.freePercent, "75%");
    EXPECT_EQ(shown.usedSpace, "Used Space: 0.25 KB");
    EXPECT_EQ(shown.freeSpace, "Free Space: 0.75 KB");
    EXPECT_EQ(panel.statusText(), QString("%1%").arg(percent));
    EXPECT_EQ(status.count(), 1);
    EXPECT_DOUBLE_EQ(shown.usedFraction, 0.25);
    // Unreadable figures read 0%.
    panel.setFigures(0, 0, false);
    // A total of zero reads 0%, with no division.
    EXPECT_EQ(panel.figures().usedPercent, "0%");

    // A volume chosen in the selector: the panel tells which.
    QSignalSpy chosen(&panel, &DiskSpacePanel::volumeChosen), closed(&panel, &DiskSpacePanel::closed);
    // Index 1 is the second of the two mounts.
    panel.popupButtonSpaceVolumesSelectorClicked(1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<Volume>().name(), "Backup");

    // Closing writes the start-up volume's figures and selects the drive row.
    h.tools->arrayWarnings[kWarningDriveUtilization].sizeNum = 99;
    // sizeNum was set to 99 just above, so its value after closing shows that closing rewrites it
    // from the start-up volume.
    h.tools->showSystemSpace();
    EXPECT_TRUE(panel.isShown(DiskSpaceDialog::Panel));
    panel.buttonSystemSpaceCloseClicked();
    EXPECT_FALSE(panel.isShown(DiskSpaceDialog::Panel));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).value<Volume>().name(), "Macintosh HD");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(h.tools->arrayWarnings[kWarningDriveUtilization].sizeNum, std::int64_t(percent));
    // Row 1 of the warnings table is the drive row.
    EXPECT_EQ(h.warningsTable->currentIndex().row(), 1);
}

TEST(DiskSpacePanel, FreeSpaceIsWhatAUserCanWriteAsDfShowsIt) {
    startupAndBackup();
    // A 270 GB ext4 volume that keeps 168 GB back for root: df shows 17.58 GB
    // used and 85.16 GB available. The backup volume cannot be asked.
    const fs::path startupPoint = platform::machinePath("/");
    // These values make df's numbers. Used is (f_blocks − f_bfree) × 4096 = 4,292,291 × 4096 ≈
    // 17.58 GB, and free is f_bavail × 4096 = 20,792,006 × 4096 ≈ 85.16 GB. The total is used plus
    // free, about 102.75 GB, not f_blocks × 4096 ≈ 270.55 GB, so used is 17.58 / 102.75 ≈ 17.1%,
    // shown as 17%.
    platform::setStatvfsForTesting([&](const fs::path& path, struct statvfs* figures) {
        // Any other path fails, so the backup volume is left with zero total and zero used bytes.
        if (path != startupPoint) return -1;
        *figures = {};
        figures->f_bsize = figures->f_frsize = 4096;
        figures->f_blocks = 66053021;
        figures->f_bfree = 61760730;
        figures->f_bavail = 20792006;
        return 0;
    });
    toolstest::Harness h;
    h.tools->populateWarnings();
    h.tools->driveUtil();
    // Cleared once driveUtil has read the figures, so later statvfs calls are not affected.
    platform::setStatvfsForTesting({});
    DiskSpacePanel& panel = *h.tools->spacePanel();
    ASSERT_EQ(h.tools->arrayVolumes.size(), 2u);
    EXPECT_EQ(panel.figures().usedSpace, "Used Space: 17.58 GB");
    EXPECT_EQ(panel.figures().freeSpace, "Free Space: 85.16 GB");
    EXPECT_EQ(panel.figures().usedPercent, "17%");
    EXPECT_EQ(panel.figures().freePercent, "83%");
    const Volume& startup = h.tools->arrayVolumes.front();
    EXPECT_EQ(startup.totalBytes - startup.usedBytes, 20792006ull * 4096);
    const Volume& backup = h.tools->arrayVolumes.back();
    EXPECT_EQ(backup.totalBytes, 0u);
    EXPECT_EQ(backup.usedBytes, 0u);
}

TEST(DiskSpacePanel, ManageAsksOnTheStartupVolumeOpensOthersAndNoticesGoneOnes) {
    platform::Clock::setTimeScale(0.001);
    startupAndBackup();
    // One file on Backup for its scan to find, and one in the home folder.
    writeBytes(platform::systemPath("/Volumes/Backup/photo"), 1234);
    writeBytes(platform::systemPath("/Users/user/notes"), 55);
    toolstest::Harness h;
    DiskSpacePanel& panel = *h.tools->spacePanel();
    toolstest::DiskSpaceRig rig(panel, h.dialogs);
    h.tools->driveUtil();
    DiskUsageBrowser& browser = panel.diskUsage();
    const auto button = [&](QWidget* dialog, const char* name) { return testenv::child<QPushButton>(dialog, name); };
    QPushButton* manage = button(rig.panelView(), "buttonSystemSpace");
    h.tools->showSystemSpace();

    // The start-up volume: home folder or whole drive?
    manage->click();
    // On the start-up volume, Manage asks first: the prompt is shown and the browser is not yet.
    ASSERT_TRUE(h.isShown(rig.promptView()));
    EXPECT_FALSE(browser.isShown());
    button(rig.promptView(), "buttonPromptForHomeFolderOpenWholeDrive")->click();
    EXPECT_FALSE(h.isShown(rig.promptView()));
    EXPECT_TRUE(browser.isShown());
    EXPECT_TRUE(h.isShown(rig.usage.dialog()));
    // Both the usage dialog and the panel stay shown.
    EXPECT_TRUE(h.isShown(rig.panelView()));
    // Whole drive scans from the system root.
    EXPECT_EQ(browser.pathToDiskUsageHomeFolder, platform::systemRoot().string());
    ASSERT_TRUE(testenv::pumpUntil([&] { return !browser.scanRunning(); }, 20.0));
    // The whole drive leaves the other volumes out.
    std::vector<std::string> expected;
    // The expected rows are every entry at the root except Volumes. Both sides are sorted, since
    // the browser orders rows by size.
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::systemRoot()))
        if (entry.path().filename() != "Volumes") expected.push_back(entry.path().filename().string());
    std::vector<std::string> shown = rowNames(*browser.model());
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
    closeButton(rig.usage)->click();
    EXPECT_FALSE(browser.isShown());
    EXPECT_FALSE(h.isShown(rig.usage.dialog()));
    // Closing releases the tree.
    EXPECT_EQ(browser.ndirRoot(), nullptr);

    manage->click();
    button(rig.promptView(), "buttonPromptForHomeFolderOpen")->click();
    // Home folder scans from the home directory.
    EXPECT_EQ(fs::path(browser.pathToDiskUsageHomeFolder), platform::homeDirectory());
    ASSERT_TRUE(testenv::pumpUntil([&] { return !browser.scanRunning(); }, 20.0));
    closeButton(rig.usage)->click();

    // Another volume, chosen in the selector, opens at once.
    QComboBox* selector = testenv::child<QComboBox>(rig.panelView(), "popupButtonSpaceVolumesSelector");
    ASSERT_EQ(selector->count(), 2);
    selector->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted here to reach the
    // panel as a user's choice would.
    emit selector->activated(1);
    manage->click();
    // A volume other than the start-up one opens without the prompt.
    EXPECT_FALSE(h.isShown(rig.promptView()));
    ASSERT_TRUE(browser.isShown());
    EXPECT_EQ(browser.pathToDiskUsageHomeFolder, platform::systemPath("/Volumes/Backup").string());
    ASSERT_TRUE(testenv::pumpUntil([&] { return !browser.scanRunning(); }, 20.0));
    EXPECT_EQ(rowNames(*browser.model()), std::vector<std::string>{"photo"});
    // One file of 1234 bytes reads 1.23 KB, and the volume's root is not counted as a folder.
    EXPECT_EQ(progressText(rig.usage)->text(), "Total Size Found: 1.23 KB, Total 1 Files In 0 Folders");
    closeButton(rig.usage)->click();

    // A volume gone since the list was made.
    fs::remove_all(platform::systemPath("/Volumes/Backup"));
    // The list still holds Backup, but its path is gone, so Manage shows the notice instead of the
    // browser.
    manage->click();
    EXPECT_FALSE(browser.isShown());
    ASSERT_TRUE(h.isShown(rig.noticeView()));
    button(rig.noticeView(), "buttonSpaceVolumeNotAvailableOK")->click();
    EXPECT_FALSE(h.isShown(rig.noticeView()));
}

TEST(DiskUsageBrowser, ScanShowsTheTreeLargestFirstAndLocatesTheSelection) {
    const fs::path top = testenv::scratch() / "Folder";
    writeBytes(top / "small", 10);
    writeBytes(top / "big" / "inner", 5000);
    writeBytes(top / "middle", 300);
    BrowserHarness b;
    DiskUsageBrowser& browser = b.browser;
    // Nothing is selected before a scan, so Locate is disabled.
    EXPECT_TRUE(locateButton(b.view)->disabled());
    // open starts the scan at once, so Abort, the waiting text and the busy bar are checked before
    // it ends.
    b.open(top);
    EXPECT_EQ(scanButton(b.view)->title(), "Abort");
    EXPECT_EQ(progressText(b.view)->text(), "Scanning, Please Wait...");
    EXPECT_FALSE(widget<controls::ProgressIndicator>(b.view, "progressIndicatorDiskUsage")->isHidden());
    // However deep TMPDIR puts the folder: a header too long for its label is
    // shortened in the middle, the whole text its tip, the folder's name kept.
    const QLabel* header = ::header(b.view);
    // When the header is shortened, the tooltip holds the whole text; otherwise the label's text
    // is the whole.
    const QString whole = header->toolTip().isEmpty() ? header->text() : header->toolTip();
    EXPECT_EQ(whole.toStdString(), diskUsageHeaderText(top.string(), "Macintosh HD"));
    EXPECT_TRUE(header->text().endsWith(QStringLiteral(":Folder"))) << header->text().toStdString();
    ASSERT_TRUE(b.waitForScan());
    EXPECT_EQ(scanButton(b.view)->title(), "Scan");
    EXPECT_TRUE(widget<controls::ProgressIndicator>(b.view, "progressIndicatorDiskUsage")->isHidden());
    EXPECT_FALSE(browser.abortDiskUsageScan);
    // 10 + 5000 + 300 = 5310 bytes reads 5.31 KB. big is the one folder, and inner is one of the
    // three files.
    EXPECT_EQ(progressText(b.view)->text(), "Total Size Found: 5.31 KB, Total 3 Files In 1 Folders");
    // Largest first: big at 5000 bytes, then middle at 300, then small at 10.
    EXPECT_EQ(rowNames(*browser.model()), (std::vector<std::string>{"big", "middle", "small"}));

    // Choosing a row enables Locate In Finder, which reveals that entry.
    widget<QColumnView>(b.view, "browser")->setCurrentIndex(browser.model()->index(1, 0));
    EXPECT_FALSE(locateButton(b.view)->disabled());
    locateButton(b.view)->click();
    ASSERT_EQ(b.revealed.count(), 1);
    EXPECT_EQ(b.revealed.at(0).at(0).value<fs::path>(), top / "middle");
    // An entry gone meanwhile is not revealed.
    fs::remove(top / "middle");
    // A path that is gone is not revealed, so the count stays at one.
    locateButton(b.view)->click();
    EXPECT_EQ(b.revealed.count(), 1);

    // A missing folder: an empty browser and nothing found.
    b.open(testenv::scratch() / "gone");
    // A missing folder still ends as a finished scan, with no rows and zero totals.
    ASSERT_TRUE(b.waitForScan());
    EXPECT_EQ(browser.model()->rowCount(), 0);
    EXPECT_EQ(progressText(b.view)->text(), "Total Size Found: 0.00 KB, Total 0 Files In 0 Folders");
    EXPECT_TRUE(locateButton(b.view)->disabled());
}

TEST(DiskUsageBrowser, AbortRescanAndCloseWhileScanning) {
    const fs::path top = makeWideTree();
    BrowserHarness b;
    DiskUsageBrowser& browser = b.browser;
    b.open(top);
    const std::shared_ptr<DiskUsageTree> first = browser.ndirRoot();
    scanButton(b.view)->click();
    // The scan may already have ended before the click, so either the abort flag is set or no scan
    // runs.
    EXPECT_TRUE(browser.abortDiskUsageScan || !browser.scanRunning());
    ASSERT_TRUE(b.waitForScan());
    // The flag is cleared when the aborted scan ends, and the totals shown are those of the tree
    // kept as first.
    EXPECT_FALSE(browser.abortDiskUsageScan);
    EXPECT_EQ(progressText(b.view)->text().toStdString(),
              diskUsageTotalsText(first->root()->fileSize(), first->totalFiles(), first->totalFolders()));

    // Scan again: a new tree from the start, the old one let go by the views.
    scanButton(b.view)->click();
    // Scanning again makes a new tree rather than reusing the old one.
    EXPECT_NE(browser.ndirRoot(), first);
    ASSERT_TRUE(b.waitForScan());
    // All 600 files are counted, and d29, at 770 bytes, comes first as the largest folder.
    EXPECT_EQ(browser.ndirRoot()->totalFiles(), 600u);
    EXPECT_EQ(browser.model()->rowCount(), 30);
    EXPECT_EQ(browser.model()->index(0, 0).data().toString(), "d29");

    // Closing during a scan waits for the scan to stop.
    browser.startScan();
    ASSERT_TRUE(browser.scanRunning());
    closeButton(b.view)->click();
    // Close only asks the scan to abort; the browser and its dialog stay until the scan has
    // stopped.
    EXPECT_TRUE(browser.isShown());
    EXPECT_TRUE(b.dialogs.isShown(b.view.dialog()));
    EXPECT_TRUE(browser.abortDiskUsageScan);
    ASSERT_TRUE(testenv::pumpUntil([&] { return !browser.isShown(); }, 20.0));
    EXPECT_FALSE(b.dialogs.isShown(b.view.dialog()));
    EXPECT_FALSE(browser.scanRunning());
    // Once hidden, the browser has let go of its tree.
    EXPECT_EQ(browser.ndirRoot(), nullptr);
}

TEST(DiskUsageBrowser, RowsShowTheBandUnlessSelected) {
    // The root holds a folder of 0 bytes and a file of 2,000,000 bytes, committed in one listing
    // through a fresh arena.
    auto tree = std::make_shared<DiskUsageTree>("/nowhere");
    DiskUsageTree::Arena& arena = tree->newArena();
    tree->commitListing(tree->root(), {{"folder", NDir::Folder, 0}, {"file", NDir::File, 2'000'000}}, arena);
    DiskUsageModel model;
    model.setTree(tree);
    // No badge lookup is given.
    BrowserViewCell cell(nullptr);
    // Paints one row into a white image 300 pixels wide and one row tall. When selected, the row
    // gets State_Selected with blue as the highlight.
    const auto render = [&](int row, bool selected) {
        QImage image(300, BrowserViewCell::kRowHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette.setColor(QPalette::Highlight, Qt::blue);
        if (selected) option.state |= QStyle::State_Selected;
        cell.paint(&painter, option, model.index(row, 0));
        painter.end();
        return image;
    };
    // Rows are 30 pixels tall.
    EXPECT_EQ(cell.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height(), 30);
    // 2 MB: yellow at 0.4 over white, fading out toward the right edge.
    const QImage yellow = render(0, false);
    // Yellow has no blue, so at 0.4 over white the blue is 1 − 0.4 = 0.6 while the red stays at 1.
    const QColor left = yellow.pixelColor(1, 1);
    EXPECT_NEAR(left.redF(), 1.0, 0.02);
    EXPECT_NEAR(left.blueF(), 0.6, 0.03);
    // At x = 299 the band has faded nearly to white, while x = 209 still has the full colour of x
    // = 1.
    EXPECT_GT(yellow.pixelColor(299, 1).blueF(), 0.95);
    EXPECT_EQ(yellow.pixelColor(209, 1), left);
    // A folder not listed yet takes the band of its size so far (green).
    const QColor green = render(1, false).pixelColor(1, 1);
    // A red below 0.8 sets this row apart from the yellow band of row 0, whose red is near 1.
    EXPECT_LT(green.redF(), 0.8);
    // Selected: the highlight, no band.
    EXPECT_EQ(render(0, true).pixelColor(299, 1), QColor(Qt::blue));
}

// The badge on the icon is the size class's picture for a listed entry and
// the grey one for a folder not listed yet, whatever its size so far.
TEST(DiskUsageBrowser, RowsBadgeTheIconBySizeClassAndGreyUntilListed) {
    // The folder and the large file are the same size, so their different badges show that the
    // grey badge depends on the folder not being listed.
    auto tree = std::make_shared<DiskUsageTree>("/nowhere");
    DiskUsageTree::Arena& arena = tree->newArena();
    tree->commitListing(tree->root(),
                        {{"folder", NDir::Folder, 20'000'000'000}, {"large", NDir::File, 20'000'000'000},
                         {"small", NDir::File, 2'000'000}},
                        arena);
    DiskUsageModel model;
    model.setTree(tree);
    // Plain 14×14 squares under the names the cell asks for, so the colour at one pixel tells
    // which picture was drawn.
    const std::map<std::string, QColor> colours = {{"green.png", Qt::green}, {"yellow.png", Qt::yellow},
                                                   {"amber.png", Qt::darkYellow}, {"red.png", Qt::red},
                                                   {"grey.png", Qt::gray}};
    std::map<std::string, QPixmap> badges;
    for (const auto& [name, colour] : colours) {
        badges[name] = QPixmap(14, 14);
        badges[name].fill(colour);
    }
    // A name not in the map gives nullptr.
    BrowserViewCell cell([&](const std::string& name) -> const QPixmap* {
        const auto found = badges.find(name);
        return found == badges.end() ? nullptr : &found->second;
    });
    // The icon is drawn at (5, 3) and the badge at (10, 0) on it.
    const auto badgeColour = [&](int row) {
        QImage image(300, BrowserViewCell::kRowHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        cell.paint(&painter, option, model.index(row, 0));
        painter.end();
        // The badge's top-left is at (5 + 10, 3 + 0) = (15, 3), so (21, 9) lies 6 pixels into the
        // 14-pixel square on both axes.
        return image.pixelColor(21, 9);
    };
    struct Case {
        const char* name;
        QColor badge;
    } cases[] = {{"folder", Qt::gray}, {"large", Qt::red}, {"small", Qt::yellow}};
    for (const Case& c : cases) {
        // Finds each entry's row by name, since rows are ordered by size.
        int row = 0;
        while (row < model.rowCount() && model.index(row, 0).data().toString() != c.name) ++row;
        ASSERT_LT(row, model.rowCount()) << c.name;
        EXPECT_EQ(badgeColour(row).name().toStdString(), c.badge.name().toStdString()) << c.name;
    }
}

TEST(DiskUsageBrowser, ADeepFolderIsShortenedInTheMiddleOfItsPathAndTheWholeIsTheTip) {
    BrowserHarness h;
    // Four long folder names make the header too long for its label, whatever TMPDIR adds.
    const fs::path deep = testenv::scratch() / "a-rather-long-folder-name-one" / "a-rather-long-folder-name-two" /
                          "a-rather-long-folder-name-three" / "the-last-folder";
    fs::create_directories(deep);
    h.open(deep);
    ASSERT_TRUE(h.waitForScan());
    const QLabel* header = ::header(h.view);
    const QString text = header->text();
    // The shortened header fits the width of the label's contents.
    EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(text), header->contentsRect().width());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Disk Space Analyzer - "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("the-last-folder"))) << text.toStdString();
    // U+2026 is the ellipsis that marks the cut.
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    // The tooltip joins the path with colons and keeps every folder.
    EXPECT_TRUE(header->toolTip().endsWith(QStringLiteral(":a-rather-long-folder-name-three:the-last-folder")));
}

// The panel's dialogs show what they are told and tell each click, the
// volume chosen in the selector by its place in the list.
TEST(DiskSpaceView, ShowsFiguresAndVolumesAndTellsEachAsk) {
    DiskSpaceView view;
    QWidget* panel = view.dialog(DiskSpaceDialog::Panel);
    const auto label = [&](const char* name) { return testenv::child<QLabel>(panel, name)->text(); };
    // The figures given are used percent, free percent, used text, free text and used fraction.
    view.showFigures({"25%", "75%", "Used Space: 0.25 KB", "Free Space: 0.75 KB", 0.25});
    EXPECT_EQ(label("textFieldUsedSpacePercent"), "25%");
    EXPECT_EQ(label("textFieldFreeSpacePercent"), "75%");
    EXPECT_EQ(label("textFieldUsedSpace"), "Used Space: 0.25 KB");
    EXPECT_EQ(label("textFieldFreeSpace"), "Free Space: 0.75 KB");
    // The slice view shows the figures' used fraction.
    EXPECT_DOUBLE_EQ(testenv::child<controls::ViewCircleSliced>(panel, "viewCSSystemSpace")->fraction(), 0.25);

    // The selector: 40 points wider than the widest title, where it was; a
    // selection past the list changes nothing; no width keeps the width.
    QComboBox* selector = testenv::child<QComboBox>(panel, "popupButtonSpaceVolumesSelector");
    // The selector's position as made, where listVolumes keeps it.
    EXPECT_EQ(selector->pos(), QPoint(24, 50));
    view.listVolumes({"Macintosh HD", "Backup", "Photos"}, 100);
    EXPECT_EQ(selector->count(), 3);
    // The widest title's width of 100, plus 40, gives 140.
    EXPECT_EQ(selector->width(), 140);
    EXPECT_EQ(selector->currentIndex(), 0);
    view.selectVolume(2);
    // Index 3 is past the three titles, so the third title stays selected.
    view.selectVolume(3);
    EXPECT_EQ(selector->currentText(), "Photos");
    // An empty list with width 0 keeps the width of 140 and selects nothing.
    view.listVolumes({}, 0);
    EXPECT_EQ(selector->width(), 140);
    EXPECT_EQ(selector->currentIndex(), -1);

    view.listVolumes({"Macintosh HD", "Backup"}, 100);
    QSignalSpy activated(&view, &DiskSpaceView::volumeActivated);
    // The down arrow on the closed combo box moves to item 1 and activates it, and the view passes
    // that index on.
    QTest::keyClick(selector, Qt::Key_Down);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1);

    struct Case {
        DiskSpaceDialog dialog;
        const char* button;
        void (DiskSpaceView::*told)();
    };
    // Both notice buttons report the same dismissal.
    for (const Case& c : {Case{DiskSpaceDialog::Panel, "buttonSystemSpace", &DiskSpaceView::manageClicked},
                          Case{DiskSpaceDialog::Panel, "buttonSystemSpaceClose", &DiskSpaceView::closeClicked},
                          Case{DiskSpaceDialog::Prompt, "buttonPromptForHomeFolderOpen",
                               &DiskSpaceView::homeFolderClicked},
                          Case{DiskSpaceDialog::Prompt, "buttonPromptForHomeFolderOpenWholeDrive",
                               &DiskSpaceView::wholeDriveClicked},
                          Case{DiskSpaceDialog::Notice, "buttonSpaceVolumeNotAvailableOK",
                               &DiskSpaceView::noticeDismissed},
                          Case{DiskSpaceDialog::Notice, "buttonSpaceVolumeNotAvailableClose",
                               &DiskSpaceView::noticeDismissed}}) {
        // A new spy for each button, so each count holds only that button's click.
        QSignalSpy told(&view, c.told);
        testenv::child<QPushButton>(view.dialog(c.dialog), c.button)->click();
        EXPECT_EQ(told.count(), 1) << c.button;
    }
}

// The panel keeps the selection the selector shows: the first of a new list,
// none of an empty one, never one past the list, and the user's choice.
TEST(DiskSpacePanel, TheSelectionFollowsTheListAndTheUsersChoice) {
    // Backup has 400 used of 1000; the start-up volume keeps its default figures.
    VolumeList volumes(2);
    volumes[0].record.volumeName = "Macintosh HD";
    volumes[1].record.volumeName = "Backup";
    volumes[1].totalBytes = 1000;
    volumes[1].usedBytes = 400;
    DiskSpacePanel panel;
    panel.setUp(&volumes, {});
    QSignalSpy selected(&panel, &DiskSpacePanel::volumeSelected), chosen(&panel, &DiskSpacePanel::volumeChosen);
    // With no list yet, nothing is selected.
    EXPECT_EQ(panel.selectedIndex(), -1);
    panel.listVolumes({"Macintosh HD", "Backup"});
    EXPECT_EQ(panel.selectedIndex(), 0);
    // Index 2 is past the two titles, so it is ignored and volumeSelected is not emitted.
    panel.selectVolume(2);
    EXPECT_EQ(panel.selectedIndex(), 0);
    EXPECT_EQ(selected.count(), 0);
    panel.selectVolume(1);
    EXPECT_EQ(panel.selectedIndex(), 1);
    // Index 5 is past the list, so no volume is chosen.
    panel.popupButtonSpaceVolumesSelectorClicked(5);
    EXPECT_EQ(chosen.count(), 0);
    panel.popupButtonSpaceVolumesSelectorClicked(0);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(panel.selectedIndex(), 0);
    panel.popupButtonSpaceVolumesSelectorClicked(1);
    // Choosing Backup shows its 400 of 1000 as 40%, while the status text stays empty.
    EXPECT_EQ(panel.figures().usedPercent, "40%");
    EXPECT_EQ(panel.statusText(), "");
    panel.listVolumes({});
    // An empty list clears the selection to −1.
    EXPECT_EQ(panel.selectedIndex(), -1);
}

// The dialog shows the browser's state: Abort and the turning busy bar, the
// status text after it, while a scan runs; Scan, no bar and the text where
// the bar was once it has ended; Locate In Finder as told. Each click is told.
TEST(DiskUsageView, ShowsTheScanStateAndTellsEachClick) {
    DiskUsageView view;
    auto* bar = widget<controls::ProgressIndicator>(view, "progressIndicatorDiskUsage");
    QLabel* status = progressText(view);
    // The status text is made at x = 150.
    EXPECT_EQ(status->x(), 150);
    // Before any scan the text stays where it was made.
    DiskUsageBrowserState state;
    view.showState(state);
    EXPECT_EQ(status->x(), 150);
    EXPECT_EQ(scanButton(view)->title(), "Scan");
    state.scanning = true;
    state.progressText = QStringLiteral("Scanning, Please Wait...");
    state.header = QStringLiteral("Disk Space Analyzer - Backup");
    view.showState(state);
    EXPECT_EQ(scanButton(view)->title(), "Abort");
    EXPECT_FALSE(bar->isHidden());
    // While a scan runs, the text sits 11 pixels right of the bar's right edge.
    EXPECT_EQ(status->x(), bar->geometry().right() + 11);
    EXPECT_EQ(status->text(), state.progressText);
    EXPECT_EQ(header(view)->text(), state.header);
    // locateEnabled starts false, so Locate stays disabled.
    EXPECT_TRUE(locateButton(view)->disabled());
    state.scanning = false;
    state.locateEnabled = true;
    view.showState(state);
    EXPECT_EQ(scanButton(view)->title(), "Scan");
    EXPECT_TRUE(bar->isHidden());
    // Once the scan ends, the text moves left to where the bar starts.
    EXPECT_EQ(status->x(), bar->x());
    EXPECT_FALSE(locateButton(view)->disabled());

    // Each button's click is reported once, through its own signal.
    QSignalSpy scan(&view, &DiskUsageView::scanClicked), locate(&view, &DiskUsageView::locateClicked),
        close(&view, &DiskUsageView::closeClicked);
    scanButton(view)->click();
    locateButton(view)->click();
    closeButton(view)->click();
    EXPECT_EQ(scan.count(), 1);
    EXPECT_EQ(locate.count(), 1);
    EXPECT_EQ(close.count(), 1);
}
