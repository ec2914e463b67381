// Pellowin's window: a scan from the home page, the top box, delete and
// move to the Trash with their confirmation, alerts and result panel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>

#include "Alerts.h"
#include "ButtonHoverSimple.h"
#include "Images.h"
#include "Clock.h"
#include "DisplayName.h"
#include "Paths.h"
#include "PellowinAppDelegate.h"
#include "PellowinViews.h"
#include "QuitKey.h"
#include "SmallestWindow.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using pellowin::AppDelegate;
using platform::AlertResponder;

namespace {

// Counts calls to the terminate service. It lives across tests, so the quit-key test sets it back
// to zero first.
int g_terminations = 0;

toolkit::ShellServices quietServices() {
    toolkit::ShellServices services = toolkit::ShellServices::standard();
    // Puts the bundle under the scratch folder, so the marker file beside it (see
    // MarkerFileBesideTheBundleIsTakenAway) lands there too.
    services.ownBundlePath = [] { return testenv::scratch() / "Ostrelle.app/Contents/MacOS/Pellowin.app"; };
    // Launching another application yields no process id and starts nothing.
    services.launchApplication = [](const fs::path&) { return std::optional<pid_t>(); };
    services.terminate = [] { ++g_terminations; };
    return services;
}

// Each test gets a fresh delegate at a time scale of 0.01, which shrinks the app's timed waits;
// awakeFromNib is called on it before any test step.
struct Frame {
    Frame() {
        platform::Clock::setTimeScale(0.01);
        delegate = std::make_unique<AppDelegate>(quietServices());
        delegate->awakeFromNib();
    }
    void scan(const fs::path& folder) {
        // The folder chooser is answered in advance with its first button and the folder, because
        // clicking the folder tile asks for one.
        AlertResponder::script("Locate Drive/Folder to add", {platform::AlertFirstButtonReturn, {folder}});
        // The count of ended scans is read before the click, so only a scan that ends after it
        // satisfies the wait. pumpUntil fails the assertion if the count never rises within its
        // limit of 20.
        const int ended = delegate->scansEnded();
        delegate->buttonScanFolder()->click();
        ASSERT_TRUE(testenv::pumpUntil([&] { return delegate->scansEnded() > ended; }, 20));
        // A short extra pump lets updates queued at the end of the scan reach the widgets.
        testenv::pumpFor(0.02);
    }
    void waitForRemoval() {
        // removing() turns false once the run is over; the extra pump lets what the end of the run
        // queued reach the widgets.
        ASSERT_TRUE(testenv::pumpUntil([&] { return !delegate->removing(); }, 20));
        testenv::pumpFor(0.02);
    }
    std::unique_ptr<AppDelegate> delegate;
};

// Two groups: three 4,000-byte copies and the collision pair; one unique file.
fs::path makeFrameTree() {
    const fs::path tree = testenv::scratch() / "tree";
    for (const char* name : {"a/one", "b/two", "c/three"}) testenv::writeFile(tree / name, std::string(4000, 'k'));
    const fs::path fixtures = fs::path(OSTRELLE_FIXTURES_DIR) / "md5-collision";
    testenv::writeFile(tree / "d/first.bin", testenv::readFile(fixtures / "first.bin"));
    testenv::writeFile(tree / "d/second.bin", testenv::readFile(fixtures / "second.bin"));
    // The unique file shares its size with nothing, so it joins no group, yet the scan still
    // counts it among its six files.
    testenv::writeFile(tree / "unique", "u");
    return tree;
}

std::string text(QLabel* label) { return label->text().toStdString(); }

}  // namespace

TEST(PellowinFrame, ScanFromTheHomePageListsGroupsAndBackReturnsHome) {
    Frame frame;
    const fs::path tree = makeFrameTree();
    frame.scan(tree);
    AppDelegate& d = *frame.delegate;
    // Two groups: the three 4000-byte copies and the collision pair. The unique file is in
    // neither.
    ASSERT_EQ(d.model().list().size(), 2u);
    EXPECT_EQ(d.model().list().group(0).children.size(), 3u);
    // Page "2" is the results page and "1" the home page, as the Back step below shows.
    EXPECT_EQ(d.tabView()->selectedIdentifier(), "2");
    EXPECT_EQ(d.buttonScan()->text(), "Scan");
    EXPECT_TRUE(d.buttonHomeTreePage()->isEnabled());
    EXPECT_TRUE(d.buttonTopCheckBox()->isEnabled());
    // Nothing is marked right after a scan, so the delete button stays off.
    EXPECT_FALSE(d.buttonClean()->isEnabled());
    // When nothing is marked the status is a single space, not an empty text, as in the None
    // Selected step below.
    EXPECT_EQ(text(d.textFieldMarkStatus()), " ");
    // Six files in four folders: folders are no files.
    EXPECT_NE(text(d.textFieldProgressInfo()).find("in 6 Files"), std::string::npos) << text(d.textFieldProgressInfo());
    // One Home button on each page: the results page's own.
    EXPECT_TRUE(d.buttonHomeMainPage()->isHidden());
    EXPECT_FALSE(d.buttonHomeTreePage()->isHidden());
    // Back returns to the home page, empties the list and brings back the top bar's Home button.
    d.buttonBackTreePageClicked();
    EXPECT_EQ(d.tabView()->selectedIdentifier(), "1");
    EXPECT_FALSE(d.buttonHomeMainPage()->isHidden());
    EXPECT_TRUE(d.model().list().empty());
}

TEST(PellowinFrame, NoDuplicatesEndsWithTheInformationAlert) {
    Frame frame;
    const fs::path tree = testenv::scratch() / "plain";
    testenv::writeFile(tree / "a", "1");
    testenv::writeFile(tree / "b", "2");
    // Scripted before the scan because the alert comes at its end, and exactly one is expected.
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    frame.scan(tree);
    const auto titles = AlertResponder::shownTitles();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Information"), 1);
    // With no groups, the top box and both removal buttons stay off.
    EXPECT_FALSE(frame.delegate->buttonTopCheckBox()->isEnabled());
    EXPECT_FALSE(frame.delegate->buttonClean()->isEnabled());
    EXPECT_FALSE(frame.delegate->buttonMoveToTrash()->isEnabled());
}

TEST(PellowinFrame, TopBoxClicksStepThroughAllDuplicatesAndNone) {
    Frame frame;
    frame.scan(makeFrameTree());
    AppDelegate& d = *frame.delegate;
    QCheckBox* box = d.buttonTopCheckBox();
    struct Step {
        const char* title;
        Qt::CheckState state;
        const char* status;
    };
    // off -> mixed -> on -> off, as the platform's mixed-state button steps.
    const Step steps[] = {
        {"Duplicates Selected", Qt::PartiallyChecked, "Selected: 7.94 KB in 3 Files"},
        {"All Selected", Qt::Checked, "Selected: 11.97 KB in 5 Files"},
        {"None Selected", Qt::Unchecked, " "},
    };
    for (const Step& step : steps) {
        // Each click moves the box one state on, and the status sums the files now marked.
        box->click();
        EXPECT_EQ(box->text().toStdString(), step.title);
        EXPECT_EQ(box->checkState(), step.state);
        EXPECT_EQ(text(d.textFieldMarkStatus()), step.status);
        // Both removal buttons follow whether anything is marked.
        EXPECT_EQ(d.buttonClean()->isEnabled(), step.state != Qt::Unchecked);
        EXPECT_EQ(d.buttonMoveToTrash()->isEnabled(), step.state != Qt::Unchecked);
    }
    // A member's own box: the first member alone is a custom selection.
    const QModelIndex first = d.model().index(0, pellowin::DuplicatesModel::MarkColumn, d.model().index(0, 0));
    // A mark set through the model rather than the view still updates the top box and the status.
    d.model().setData(first, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(box->text().toStdString(), "Custom Selection");
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // One file is one file.
    EXPECT_TRUE(text(d.textFieldMarkStatus()).ends_with(" in 1 File")) << text(d.textFieldMarkStatus());
}

// The collision pair shares a digest but not its bytes: it is never taken
// for two copies, and the result panel counts only what really went.
TEST(PellowinFrame, DeleteDuplicatesSelectedLeavesOneOfEveryGroupAndTheCollisionPair) {
    Frame frame;
    const fs::path tree = makeFrameTree();
    frame.scan(tree);
    AppDelegate& d = *frame.delegate;
    d.buttonTopCheckBox()->click();  // Duplicates Selected

    // Cancel removes nothing and only refreshes the result panel's texts.
    AlertResponder::scriptButton("Confirmation", platform::AlertFirstButtonReturn + 1);
    d.buttonClean()->click();
    EXPECT_TRUE(fs::exists(tree / "b/two"));
    // The count shows the three marked files even though nothing went, and the panel stays hidden.
    EXPECT_EQ(text(d.noOfFileResult()), "No. of Duplicates: 3");
    EXPECT_FALSE(d.resultPanel()->isVisible());

    AlertResponder::scriptButton("Confirmation", platform::AlertFirstButtonReturn);
    d.buttonClean()->click();
    // The removal runs while the event loop is pumped, so the files are checked only after it
    // ends.
    frame.waitForRemoval();
    EXPECT_TRUE(fs::exists(tree / "a/one"));
    EXPECT_FALSE(fs::exists(tree / "b/two"));
    EXPECT_FALSE(fs::exists(tree / "c/three"));
    // second.bin stays although it was marked, because its bytes differ from those of first.bin.
    EXPECT_TRUE(fs::exists(tree / "d/first.bin"));
    EXPECT_TRUE(fs::exists(tree / "d/second.bin"));
    // The pair stays listed; no alert says the list is empty.
    ASSERT_EQ(d.model().list().size(), 1u);
    EXPECT_EQ(d.model().list().group(0).children.size(), 2u);
    EXPECT_TRUE(AlertResponder::shownTitles().empty() || AlertResponder::shownTitles().back() != "Information");
    EXPECT_TRUE(d.resultPanel()->isVisible());
    // After a run the count is of the files that went: three were planned and two went.
    EXPECT_EQ(text(d.noOfFileResult()), "No. of Duplicates: 2");
    // Only b/two and c/three went: 2 × 4000 = 8000 bytes, and 8000 / 1024 = 7.8125, shown as 7.81
    // KB.
    EXPECT_EQ(text(d.sizeResult()), "Space Released: 7.81 KB");
    EXPECT_EQ(text(d.notRemovedResult()), "Not removed: 1 File");
    ASSERT_EQ(d.notRemovedPaths()->stringList().size(), 1);
    // Each line of the list begins with the path that stayed, and its reason follows it.
    EXPECT_TRUE(d.notRemovedPaths()->stringList()[0].startsWith(QString::fromStdString((tree / "d/second.bin").string())));
    // Setting PELLOWIN_RESULT_PNG saves a picture of the panel for a person to look at; the test
    // passes either way.
    if (const char* png = std::getenv("PELLOWIN_RESULT_PNG")) d.resultPanel()->grab().save(png);
    // Once the run is over the button reads Delete Permanently again.
    EXPECT_EQ(d.buttonClean()->text(), "Delete Permanently");
    d.ok();
    EXPECT_FALSE(d.resultPanel()->isVisible());
}

// A folder of a home reached through a link of the user's own (/home ->
// /var/home) loses its duplicates like any other; a folder reached through
// another link keeps them, and the result panel says why.
TEST(PellowinFrame, DuplicatesUnderAHomeBehindALinkAreRemovedAndALinkElsewhereIsNamed) {
    const fs::path disk = testenv::scratch() / "var" / "home";
    fs::create_directories(disk / "user");
    fs::create_directory_symlink(disk, testenv::scratch() / "linked-home");
    const fs::path home = testenv::scratch() / "linked-home" / "user";
    // HOME names the home through the link, while the files lie on its target under var/home.
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"tree/a/one", "tree/b/two"}) testenv::writeFile(home / name, std::string(4000, 'k'));
    const fs::path data = testenv::scratch() / "data";
    for (const char* name : {"t/x", "t/y"}) testenv::writeFile(data / name, std::string(3000, 'z'));
    // elsewhere is a link that is not the home's, leading to a folder that holds the 3000-byte
    // pair.
    fs::create_directory_symlink(data, testenv::scratch() / "elsewhere");

    Frame frame;
    AppDelegate& d = *frame.delegate;
    // Each call makes one scan, picks Duplicates Selected, confirms the delete and waits for the
    // run to end.
    const auto removeDuplicates = [&](const fs::path& folder) {
        frame.scan(folder);
        d.buttonTopCheckBox()->click();  // Duplicates Selected
        AlertResponder::scriptButton("Confirmation", platform::AlertFirstButtonReturn);
        d.buttonClean()->click();
        frame.waitForRemoval();
    };

    // The alert is scripted before the run because the list empties during it.
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);  // no duplicates left
    removeDuplicates(home / "tree");
    EXPECT_TRUE(fs::exists(disk / "user/tree/a/one"));
    EXPECT_FALSE(fs::exists(disk / "user/tree/b/two"));
    EXPECT_EQ(text(d.noOfFileResult()), "No. of Duplicates: 1");
    // When nothing was refused, the not-removed line stays hidden.
    EXPECT_FALSE(d.notRemovedResult()->isVisible());
    d.ok();

    removeDuplicates(testenv::scratch() / "elsewhere" / "t");
    EXPECT_TRUE(fs::exists(data / "t/x"));
    EXPECT_TRUE(fs::exists(data / "t/y"));
    // Nothing went: the one planned copy was refused, so the count is 0 and the list names that
    // copy.
    EXPECT_EQ(text(d.noOfFileResult()), "No. of Duplicates: 0");
    EXPECT_EQ(text(d.notRemovedResult()), "Not removed: 1 File");
    ASSERT_EQ(d.notRemovedPaths()->stringList().size(), 1);
    const QString line = d.notRemovedPaths()->stringList()[0];
    EXPECT_TRUE(line.startsWith(QString::fromStdString((testenv::scratch() / "elsewhere/t/y").string()))) << line.toStdString();
    EXPECT_TRUE(line.contains("a folder on its path is a link")) << line.toStdString();
}

TEST(PellowinFrame, AllSelectedMovedToTrashKeepsTheLastCopies) {
    Frame frame;
    const fs::path tree = makeFrameTree();
    frame.scan(tree);
    AppDelegate& d = *frame.delegate;
    d.buttonTopCheckBox()->click();
    // Two clicks from none lead through Duplicates Selected to All Selected.
    d.buttonTopCheckBox()->click();  // All Selected
    ASSERT_EQ(d.buttonTopCheckBox()->text().toStdString(), "All Selected");
    // The slot is called directly and no confirmation is scripted. At once the button turns into
    // the way to abort, and the delete button goes off.
    d.buttonMoveToTrashClicked();
    EXPECT_EQ(d.buttonMoveToTrash()->text(), "Abort Trashing");
    EXPECT_FALSE(d.buttonClean()->isEnabled());
    frame.waitForRemoval();
    // Every copy was marked, yet the first of each group stays on disk.
    EXPECT_TRUE(fs::exists(tree / "a/one"));
    EXPECT_TRUE(fs::exists(tree / "d/first.bin"));
    const fs::path trash = platform::trashDirectory();
    // Only file names are kept in the Trash, so two and three, which came from different folders,
    // sit side by side.
    EXPECT_TRUE(fs::exists(trash / "two"));
    EXPECT_TRUE(fs::exists(trash / "three"));
    // The collision pair's second file is no copy of the first.
    EXPECT_FALSE(fs::exists(trash / "second.bin"));
    EXPECT_TRUE(fs::exists(tree / "d/second.bin"));
    EXPECT_EQ(d.buttonMoveToTrash()->text(), "Move To Trash");
    // Two files went: two and three.
    EXPECT_EQ(text(d.noOfFileResult()), "No. of Duplicates: 2");
    // The result panel stands over the window it reports on.
    ASSERT_TRUE(d.resultPanel()->isVisible());
    const QPoint off = d.resultPanel()->geometry().center() - d.window()->geometry().center();
    // The panel's centre lies within 4 pixels, measured as a Manhattan distance, of the window's
    // centre.
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
    // The window's mute is the recording one here. Six calls fit an on and an off around each of
    // the three planned items (two, three and second.bin), and the last call lets the sound back
    // on.
    auto& mute = dynamic_cast<pellowin::RecordingVolumeMute&>(d.volumeMute());
    ASSERT_EQ(mute.calls().size(), 6u);
    EXPECT_FALSE(mute.calls().back());
}

TEST(PellowinFrame, ProgressFiguresStaySaneWhateverTheCounts) {
    // With a total of zero the percentage is 0 whatever was done; 50 of 200 is 25, and 300 of 200
    // stops at 100.
    EXPECT_EQ(AppDelegate::percentDone(0, 0).toStdString(), "0");
    EXPECT_EQ(AppDelegate::percentDone(5, 0).toStdString(), "0");
    EXPECT_EQ(AppDelegate::percentDone(50, 200).toStdString(), "25");
    EXPECT_EQ(AppDelegate::percentDone(300, 200).toStdString(), "100");
    // The remaining time never goes below 0, neither when the count done passes the total nor when
    // nothing is done yet. Halfway through after 10, 10 more are left.
    EXPECT_EQ(AppDelegate::remainingSeconds(10, 50, 100), 10);
    EXPECT_EQ(AppDelegate::remainingSeconds(10, 150, 100), 0);
    EXPECT_EQ(AppDelegate::remainingSeconds(10, 0, 100), 0);
}

TEST(PellowinFrame, MarkerFileBesideTheBundleIsTakenAway) {
    Frame frame;
    // The marker sits in the inner bundle's parent folder, which comes from the bundle path that
    // quietServices gives.
    const fs::path marker = frame.delegate->bringFrontFile();
    EXPECT_EQ(marker, testenv::scratch() / "Ostrelle.app/Contents/MacOS/bringFrontFile.dat");
    testenv::writeFile(marker, "");
    // Checking removes the marker, and the window is expected to be visible afterwards.
    frame.delegate->checkBringFrontFile();
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(frame.delegate->window()->isVisible());
}

TEST(PellowinFrame, GroupRowsDrawBoldNamesAndMissingMembersRed) {
    Frame frame;
    const fs::path tree = makeFrameTree();
    frame.scan(tree);
    AppDelegate& d = *frame.delegate;
    // b/two is removed after the scan, so its row is still listed but points at nothing.
    fs::remove(tree / "b/two");
    QTreeView* view = d.outlineView();
    view->expandAll();
    view->resize(972, 300);
    view->show();
    testenv::pumpFor(0.05);
    const QImage image = view->viewport()->grab().toImage();
    // Row 1 of the first group is the removed b/two, and a/one is row 0.
    const QRect member = view->visualRect(d.model().index(1, pellowin::DuplicatesModel::DescriptionColumn,
                                                          d.model().index(0, 0)));
    bool red = false;
    for (int x = member.left(); x < member.right() && !red; ++x)
        for (int y = member.top(); y < member.bottom() && !red; ++y) {
            const QColor c = image.pixelColor(x, y);
            // A strong red has red above 200 and green and blue below 80. One such pixel is
            // enough, and the loops stop at the first.
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(red) << "the gone member's path is not drawn red";
    // Row 0, a/one, still exists, so none of its pixels may be red.
    const QRect present = view->visualRect(d.model().index(0, pellowin::DuplicatesModel::DescriptionColumn,
                                                           d.model().index(0, 0)));
    bool presentRed = false;
    for (int x = present.left(); x < present.right(); ++x)
        for (int y = present.top(); y < present.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            presentRed = presentRed || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
        }
    EXPECT_FALSE(presentRed);
}

// Names that are no text (bytes that are no UTF-8, a line feed) read apart
// and on one line in the groups, are not taken for gone (drawn red), and are
// what the removal takes away, by their real bytes, both ways.
TEST(PellowinFrame, NamesThatAreNotTextReadApartAndAreRemovedByTheirBytes) {
    for (const bool trash : {false, true}) {
        SCOPED_TRACE(trash ? "move to Trash" : "delete");
        Frame frame;
        const fs::path dups = testenv::scratch() / (trash ? "trashed" : "deleted") / "dups";
        testenv::writeFile(dups / "a-kept", std::string(3000, 'q'));
        // Each odd name holds the same 3000 bytes as a-kept, which makes one group of four. A file
        // system that refuses names that are not UTF-8 skips the whole test.
        for (const std::string& name : testenv::oddNames())
            if (!testenv::writeOddFile(dups, name, std::string(3000, 'q')))
                GTEST_SKIP() << "this file system takes only UTF-8 names";
        // The parent folder is scanned, so the whole dups folder lies inside the scan.
        frame.scan(dups.parent_path());
        AppDelegate& d = *frame.delegate;
        ASSERT_EQ(d.model().list().size(), 1u);
        const QModelIndex group = d.model().index(0, 0);
        ASSERT_EQ(d.model().rowCount(group), 4);
        QStringList shown;
        for (int row = 0; row < 4; ++row) {
            const QModelIndex member = d.model().index(row, pellowin::DuplicatesModel::DescriptionColumn, group);
            shown << member.data().toString();
            // The path and the tooltip show the same readable form as the description, not raw
            // bytes.
            EXPECT_EQ(member.data(pellowin::DuplicatesModel::PathRole).toString(), shown.back());
            EXPECT_EQ(member.data(Qt::ToolTipRole).toString(), shown.back());
        }
        const QString folder = QString::fromStdString(dups.string());
        // A line feed shows as backslash-n and each byte that is not UTF-8 as a \x escape, so
        // every name stays on one line and apart from the others.
        EXPECT_EQ(shown.join(" | ").toStdString(),
              QStringList({folder + "/a-kept", folder + "/one\\ntwo", folder + "/\\xFE\\xFF",
                                      folder + "/\\xFF\\xFE"}).join(" | ").toStdString());

        QTreeView* view = d.outlineView();
        view->expandAll();
        view->resize(972, 300);
        view->show();
        testenv::pumpFor(0.05);
        const QImage image = view->viewport()->grab().toImage();
        for (int row = 0; row < 4; ++row) {
            const QRect cell =
                view->visualRect(d.model().index(row, pellowin::DuplicatesModel::DescriptionColumn, group));
            bool red = false;
            for (int x = cell.left(); x < cell.right(); ++x)
                for (int y = cell.top(); y < cell.bottom(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
                }
            EXPECT_FALSE(red) << "row " << row << " is drawn as gone: " << shown[row].toStdString();
            // And each has its file's icon, as the first (a plain name) has.
            const QRect iconCell =
                view->visualRect(d.model().index(row, pellowin::DuplicatesModel::DisclosureColumn, group));
            // The cell's corner pixel is taken as the background. A 16-by-16 square, starting 5
            // pixels in and centred on the row, must differ from it in more than 20 pixels.
            const QRgb background = image.pixel(iconCell.left() + 1, iconCell.top() + 1);
            int drawn = 0;
            for (int x = iconCell.left() + 5; x < iconCell.left() + 21; ++x)
                for (int y = iconCell.center().y() - 8; y < iconCell.center().y() + 8; ++y)
                    drawn += image.pixel(x, y) != background;
            EXPECT_GT(drawn, 20) << "row " << row << " has no icon: " << shown[row].toStdString();
        }

        d.buttonTopCheckBox()->click();  // Duplicates Selected: all but the first
        // The group goes with its copies: the list is empty afterwards.
        AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
        if (trash) {
            d.buttonMoveToTrashClicked();
        } else {
            // Only the delete path asks for a confirmation here.
            AlertResponder::scriptButton("Confirmation", platform::AlertFirstButtonReturn);
            d.buttonClean()->click();
        }
        frame.waitForRemoval();
        EXPECT_TRUE(fs::exists(dups / "a-kept"));
        for (const std::string& name : testenv::oddNames()) {
            // symlink_status checks the name itself without following a link, so a link left under
            // that name would still count as present.
            EXPECT_FALSE(fs::exists(fs::symlink_status(dups / name))) << platform::displayName(name);
            if (trash) {
                EXPECT_TRUE(fs::exists(fs::symlink_status(platform::trashDirectory() / name)))
                    << platform::displayName(name);
            }
        }
        // Three files went: all but a-kept.
        EXPECT_EQ(text(d.noOfFileResult()), "No. of Duplicates: 3");
        if (trash) fs::remove_all(platform::trashDirectory());
    }
}

// Every home line fits its one-line box, each tile's title fits the tile and
// has its picture, and the tiles stay on the white panel clear of the texts.
TEST(PellowinFrame, HomeTextsAndTilesFitTheirPlaces) {
    Frame frame;
    AppDelegate& d = *frame.delegate;
    using pellowin::ViewBackground;
    // homeLines gives each home text with its font and the box laid out for the page's height;
    // eight lines are expected.
    const std::vector<ViewBackground::HomeLine> lines = ViewBackground::homeLines(d.buttonScanDrive()->parentWidget()->height());
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const ViewBackground::HomeLine& line = lines[i];
        SCOPED_TRACE(line.text.toStdString());
        // A width fixed at the box's width, with 1000 of height to spare, gives the height the
        // wrapped text needs.
        const QRectF needed =
            QFontMetricsF(line.font).boundingRect(QRectF(0, 0, line.box.width(), 1000), Qt::TextWordWrap, line.text);
        // Half a point of slack covers rounding.
        EXPECT_LE(needed.height(), line.box.height() + 0.5) << "the line is cut off";
        // A tile's two plain lines overlap by 5 points by design; no more.
        if (i + 1 < lines.size()) {
            // 5.5 is the 5 points of overlap allowed plus the same half point of slack.
            EXPECT_LE(line.box.bottom(), lines[i + 1].box.top() + 5.5) << "runs into the next";
        }
    }
    QFont plain;
    plain.setPointSizeF(13);
    struct Tile {
        const char* name;
        pellowin::ButtonHoverComplex* tile;
    };
    const Tile tiles[] = {{"drive", d.buttonScanDrive()}, {"folder", d.buttonScanFolder()}};
    for (const Tile& t : tiles) {
        SCOPED_TRACE(t.name);
        const QRect at = t.tile->geometry();
        // The title, set in a 13-point plain font, must fit the tile with 20 pixels to spare.
        EXPECT_GE(at.width() - 20, QFontMetricsF(plain).horizontalAdvance(t.tile->title()));
        for (const ViewBackground::HomeLine& line : lines) EXPECT_FALSE(line.box.intersects(at)) << line.text.toStdString();
        // The tile's right edge stays within 60 + 890 = 950.
        EXPECT_LE(at.right(), 60 + 890);
        ASSERT_NE(t.tile->normalImage(), nullptr);
    }
}

// Both Home buttons are the kit's picture buttons with Pellowin's own four
// pictures, never a platform push button: over the top bar nothing but the
// picture is drawn (here, without the bundle's pictures, the bar itself).
TEST(PellowinFrame, HomeAndBackButtonsShowTheirPicturesAndNoButtonFace) {
    Frame frame;
    AppDelegate& d = *frame.delegate;
    const fs::path resources = fs::path(OSTRELLE_FIXTURES_DIR) / "../../resources/Pellowin";
    const struct {
        const char* what;
        toolkit::ButtonHoverSimple* button;
    } buttons[] = {{"top bar", d.buttonHomeMainPage()}, {"results page", d.buttonHomeTreePage()}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.what);
        ASSERT_NE(b.button, nullptr);
        // Addresses are compared, so each button must hold the very image that imageNamed returns.
        EXPECT_EQ(b.button->normalImage(), &platform::imageNamed("Home Normal.png"));
        EXPECT_EQ(b.button->hoverImage(), &platform::imageNamed("Home Hover.png"));
        EXPECT_EQ(b.button->disabledImage(), &platform::imageNamed("Home Normal Disabled.png"));
        EXPECT_EQ(b.button->onClickImage(), &platform::imageNamed("Back Onclick.png"));
        EXPECT_FALSE(b.button->imageDimsWhenDisabled());
        for (const char* image : {"Home Normal.png", "Home Hover.png", "Home Normal Disabled.png", "Back Onclick.png"})
            EXPECT_FALSE(platform::imageNamedIn(resources, image).isNull()) << image;
    }
    // Back on the results page is a picture button too, with one picture.
    ASSERT_NE(d.buttonBackTreePage(), nullptr);
    EXPECT_EQ(d.buttonBackTreePage()->normalImage(), &platform::imageNamed("Back Normal.png"));
    EXPECT_FALSE(platform::imageNamedIn(resources, "Back Normal.png").isNull());
    EXPECT_FALSE(d.buttonBackTreePage()->imageDimsWhenDisabled());
    QWidget* topBar = d.buttonHomeMainPage()->parentWidget();
    ASSERT_NE(topBar, nullptr);
    const QImage bar = topBar->grab().toImage();
    const QRect home = d.buttonHomeMainPage()->geometry();
    const QPixmap* picture = d.buttonHomeMainPage()->normalImage();
    // Without a loaded picture the button must show the bar itself, sampled 20 pixels past its
    // right edge. With a picture, the expected colour is the picture's middle pixel two rows from
    // its top.
    const QRgb expected = picture->isNull() ? bar.pixel(home.right() + 20, home.center().y())
                                            : picture->toImage().pixel(picture->width() / 2, 2);
    // The pixel at the button's centre, two below its top, must be that colour, where a push
    // button's face would differ.
    EXPECT_EQ(bar.pixel(home.center().x(), home.top() + 2), expected);
}

TEST(PellowinFrame, TheQuitKeyClosesTheWindowAndQuits) {
    // Reset first, because the counter is shared by every test in the file.
    g_terminations = 0;
    Frame frame;
    testenv::pressQuitKey(frame.delegate->window());
    // One key press gives exactly one terminate call and hides the window.
    EXPECT_EQ(g_terminations, 1);
    EXPECT_FALSE(frame.delegate->window()->isVisible());
}

// The window keeps one size, its least: at the scale the process draws at
// (run at 1, 1.25 and 1.5), its home page and the page of a scan's groups
// are whole there, judged from the widgets' geometry.
TEST(PellowinSmallest, TheHomeAndResultPagesAreWholeAtItsOneSize) {
    Frame frame;
    QWidget* window = frame.delegate->window();
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a window of one size";
    testenv::showAtSmallest(window);
    SCOPED_TRACE("scale " + std::to_string(testenv::drawingScale()));
    // An empty text from describeFaults means it found nothing to report.
    EXPECT_EQ(testenv::describeFaults(window), "") << "home";
    frame.scan(makeFrameTree());
    // The window is shown again at its one size once the groups page is up.
    testenv::showAtSmallest(window);
    EXPECT_EQ(testenv::describeFaults(window), "") << "groups";
}
