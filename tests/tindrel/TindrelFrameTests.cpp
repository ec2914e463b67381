// Tindrel's window in local mode: the volume chooser, the method page, a wipe
// from Proceed to the completion window, cancel, failures, a vanished volume,
// closing and quitting during a wipe.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QTableView>
#include <QTest>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "Alerts.h"
#include "Clock.h"
#include "SizeText.h"
#include "QuitKey.h"
#include "TindrelTestSupport.h"

namespace fs = std::filesystem;
using platform::AlertResponder;
using tindrel::AppDelegate;
using namespace tindreltest;

namespace {

constexpr std::uint64_t kFrameFileSize = 3 * 32768 + 8192;
const char* kPleaseTitle =
    "Please!! \n Close all the files related to drive , as well as do not add any data to drive during process.";

struct Frame {
    Frame() {
        platform::Clock::setTimeScale(0.001);
        volumes->add("Data", 2 * kFrameFileSize + 100);
        volumes->add("Backup", 5 * kFrameFileSize);
        volumes->add("Locked", kFrameFileSize, /*readOnly*/ true);
    }
    void launch() {
        tindrel::TindrelOptions options;
        options.volumes = volumes;
        options.io = &io;
        options.geometry = {kFrameFileSize, 32768};
        options.notificationBus = noBus();
        delegate = std::make_unique<AppDelegate>(quietServices(&terminations), options);
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
    }
    void select(int row) { delegate->volumeChooser()->setCurrentRow(row); }
    void startWipe() {
        AlertResponder::scriptButton("Alert!!", platform::AlertFirstButtonReturn);
        AlertResponder::scriptButton(kPleaseTitle, platform::AlertFirstButtonReturn);
        delegate->next();
        delegate->proceed(true);
    }
    bool waitForEnd(int ends = 1) {
        const bool ended = testenv::pumpUntil([&] { return delegate->wipesEnded() >= ends; }, 30);
        testenv::pumpFor(0.02);
        return ended;
    }
    std::string page() const { return delegate->tabView()->selectedIdentifier().toStdString(); }
    fs::path folder(const char* volume = "Data") const {
        return testenv::scratch() / "Volumes" / volume / ".$$XE8AQU";
    }

    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    GateIO io;
    int terminations = 0;
    std::unique_ptr<AppDelegate> delegate;
};

std::string text(QLabel* label) { return label->text().toStdString(); }

}  // namespace

TEST(TindrelFrame, ChooserListsVolumesAndShowsTheFactsOfTheSelectedRow) {
    Frame f;
    f.launch();
    AppDelegate& d = *f.delegate;
    EXPECT_FALSE(d.cloudInitiation());
    EXPECT_TRUE(d.window()->isVisible());
    ASSERT_EQ(d.volumeChooser()->count(), 3);
    EXPECT_EQ(d.volumeChooser()->itemText(1).toStdString(), "Backup");
    EXPECT_EQ(text(d.tfDriveName()), "Data");
    EXPECT_EQ(text(d.tfFileSystem()), "ext4");
    EXPECT_EQ(text(d.tfFreeSpace()), engine::getFormattedStringForSize(2 * kFrameFileSize + 100));
    f.select(1);
    EXPECT_EQ(d.selectedTableRow(), 1);
    EXPECT_EQ(text(d.tfDriveName()), "Backup");
    EXPECT_EQ(text(d.tfDriveSpace()), engine::getFormattedStringForSize(50 * kFrameFileSize + 1));
    // An empty selection keeps the volume chosen before; rows out of range are never used.
    d.tableViewSelectionDidChange(-1);
    d.tableViewSelectionDidChange(3);
    EXPECT_EQ(d.selectedTableRow(), 1);
    EXPECT_FALSE(d.getVolumePathForRow(3).has_value());
    EXPECT_FALSE(d.getVolumePathForRow(-1).has_value());
    EXPECT_EQ(f.page(), "0");
}

void clickItem(QAbstractItemView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The chooser shows the list twice, as a table of names and as volume items,
// over one selection: a click in either chooses the volume and marks it in both.
TEST(TindrelFrame, TableAndVolumeItemsShareOneListAndOneSelection) {
    Frame f;
    f.launch();
    AppDelegate& d = *f.delegate;
    QTableView* table = d.volumeChooser()->tableView();
    QListView* items = d.volumeChooser()->collectionView();
    ASSERT_TRUE(table->isVisibleTo(d.window()));
    ASSERT_TRUE(items->isVisibleTo(d.window()));
    EXPECT_EQ(items->viewMode(), QListView::IconMode);
    EXPECT_EQ(items->model(), table->model());
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), "Drives");
    EXPECT_EQ(items->selectionModel()->selectedRows().front().row(), 0);

    clickItem(items, 2);
    EXPECT_EQ(d.selectedTableRow(), 2);
    EXPECT_EQ(text(d.tfDriveName()), "Locked");
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 2);
    clickItem(table, 1);
    EXPECT_EQ(d.selectedTableRow(), 1);
    EXPECT_EQ(items->selectionModel()->selectedRows().front().row(), 1);

    // A click beside the items keeps the earlier choice marked.
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->viewport()->rect().bottomRight() - QPoint(4, 4));
    EXPECT_EQ(d.selectedTableRow(), 1);
    ASSERT_EQ(items->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(items->selectionModel()->selectedRows().front().row(), 1);
}

// Every listed volume can be chosen from the volume items, also past the hundredth.
TEST(TindrelFrame, EveryListedVolumeItemCanBeChosen) {
    Frame f;
    for (int i = 0; i < 120; ++i) f.volumes->add("Extra " + std::to_string(i), kFrameFileSize);
    f.launch();
    AppDelegate& d = *f.delegate;
    ASSERT_EQ(d.volumeChooser()->count(), 123);
    for (const int row : {100, 101, 122}) {
        clickItem(d.volumeChooser()->collectionView(), row);
        EXPECT_EQ(d.selectedTableRow(), row);
        EXPECT_EQ(text(d.tfDriveName()), "Extra " + std::to_string(row - 3));
    }
}

TEST(TindrelFrame, NextRefusesAReadOnlyVolumeAndDoesNothingWithoutVolumes) {
    Frame f;
    f.launch();
    f.select(2);
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    f.delegate->next();
    EXPECT_EQ(AlertResponder::shownTitles(), std::vector<std::string>{"Information"});
    EXPECT_EQ(f.page(), "0");
    EXPECT_FALSE(f.delegate->buttonNext()->isHidden());

    Frame empty;
    empty.volumes->unmountAll();
    empty.launch();
    empty.delegate->next();
    EXPECT_EQ(empty.page(), "0");
    EXPECT_FALSE(empty.delegate->wipeThreadsRunning());
}

TEST(TindrelFrame, MethodChoiceFromTheWindowStartsOverAtEveryVisit) {
    Frame f;
    f.launch();
    AppDelegate& d = *f.delegate;
    d.next();
    EXPECT_EQ(f.page(), "1");
    EXPECT_TRUE(d.buttonNext()->isHidden());
    EXPECT_FALSE(d.proceedBtn()->isHidden());
    EXPECT_EQ(text(d.tfUnsecuredData()), engine::getFormattedStringForSize(2 * kFrameFileSize + 100));
    const struct {
        int button, method, passes;
    } clicks[] = {{7, 7, 35}, {3, 3, 1}, {6, 6, 7}, {8, 8, 38}, {2, 2, 3}, {4, 4, 7}, {5, 5, 7}, {1, 1, 1}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.button);
        d.methodButton(c.button)->click();
        EXPECT_EQ(d.eraseMethodSelected(), c.method);
        EXPECT_EQ(d.numPassSelected(), c.passes);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(d.methodButton(i)->isChecked(), i == c.button);
    }
    // No such button: the choice stays.
    d.chooseMethod(9);
    d.chooseMethod(-1);
    EXPECT_EQ(d.eraseMethodSelected(), 1);
    d.methodButton(7)->click();
    d.back();
    EXPECT_EQ(f.page(), "0");
    d.next();
    EXPECT_EQ(d.eraseMethodSelected(), 0);
    EXPECT_EQ(d.numPassSelected(), 1);
    EXPECT_TRUE(d.methodButton(0)->isChecked());
}

// Each volume item holds its whole name, whatever the first item's name
// (sizes taken from a first item "/" cut "mnt-wipe" to "m...").
TEST(TindrelFrame, VolumeItemsShowEveryNameWhole) {
    Frame f;
    f.volumes->unmountAll();
    f.volumes->addStartup("/", 5 * kFrameFileSize);
    f.volumes->add("mnt-wipe", kFrameFileSize);
    f.volumes->add("Family Photos Backup 2024", kFrameFileSize);
    f.launch();
    QListView* items = f.delegate->volumeChooser()->collectionView();
    testenv::pumpFor(0.05);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = items->model()->index(row, 0);
        const QString name = index.data().toString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_GE(items->visualRect(index).width(), items->fontMetrics().horizontalAdvance(name) + 6);
    }
}

// A volume name of any length leaves the volume items their room: the view
// is as wide with a 60-character name as with short ones, each item stays
// within the widest an item may be, and the name among the facts keeps to
// its column, wrapped over the room under it, with the whole name as its tip.
TEST(TindrelFrame, AVeryLongVolumeNameKeepsTheItemsTheirRoom) {
    const std::string longName = "Quarterly Reports and Presentations Archive Volume 2024 (Q4)";
    ASSERT_EQ(longName.size(), 60u);
    int shortWidth = 0;
    for (const std::string& name : {std::string("Data"), longName}) {
        SCOPED_TRACE(name);
        Frame f;
        f.volumes->unmountAll();
        f.volumes->add(name, 5 * kFrameFileSize);
        f.volumes->add("Backup", 5 * kFrameFileSize);
        f.launch();
        AppDelegate& d = *f.delegate;
        d.window()->show();
        testenv::pumpFor(0.02);
        QListView* items = d.volumeChooser()->collectionView();
        if (name == "Data") shortWidth = items->width();
        EXPECT_GE(items->width(), shortWidth - 1);
        for (int row = 0; row < 2; ++row)
            EXPECT_LE(items->visualRect(items->model()->index(row, 0)).width(),
                      tindrel::VolumeChooserView::kItemMostWidth);
        QLabel* shown = d.tfDriveName();
        for (const QString& line : shown->text().split(QLatin1Char('\n')))
            EXPECT_LE(shown->fontMetrics().horizontalAdvance(line), shown->contentsRect().width());
        if (name == longName) {
            // Whole, over the lines its room holds.
            EXPECT_GT(shown->text().count(QLatin1Char('\n')), 0);
            EXPECT_EQ(shown->text().split(QLatin1Char('\n')).join(QLatin1Char(' ')).toStdString(), name);
            EXPECT_EQ(shown->toolTip().toStdString(), name);
            // As much as the facts' column holds: the label reaches the
            // column's right edge (where Reload Drives ends), and the name
            // is cut only where that width ends.
            QPushButton* reload = nullptr;
            for (QPushButton* button : d.window()->findChildren<QPushButton*>())
                if (button->text() == "Reload Drives") reload = button;
            ASSERT_NE(reload, nullptr);
            // The titles' column is as wide as its widest title, no wider.
            int titles = 0;
            for (const char* title : {"Drive Name :", "File System :", "Drive Space :", "Free Space :"})
                titles = std::max(titles, shown->fontMetrics().horizontalAdvance(QString::fromUtf8(title)));
            const QRect column = reload->geometry();
            EXPECT_GE(shown->geometry().right(), column.right() - 1);
            EXPECT_GE(shown->width(), column.width() - titles - 20);
        } else {
            EXPECT_EQ(text(shown), name);
        }
    }
}

// The name among the facts uses the room under it: a 65-character name
// shows whole when its lines fit there, else in as many lines as fit, the
// last ending in an ellipsis; never one shortened line over empty room.
TEST(TindrelFrame, TheDriveNameUsesTheRoomUnderIt) {
    const QString name = QStringLiteral("Quarterly Reports and Presentations Archive Volume 2024 (Q4) Copy");
    ASSERT_EQ(name.size(), 65);
    Frame f;
    f.volumes->unmountAll();
    f.volumes->add(name.toStdString(), 5 * kFrameFileSize);
    f.volumes->add("Backup", 5 * kFrameFileSize);
    f.launch();
    AppDelegate& d = *f.delegate;
    d.window()->show();
    testenv::pumpFor(0.02);
    QLabel* shown = d.tfDriveName();
    const QStringList lines = shown->text().split(QLatin1Char('\n'));
    const QFontMetricsF metrics(shown->font());
    EXPECT_GT(lines.size(), 1) << shown->text().toStdString();
    EXPECT_LE(lines.size() * metrics.lineSpacing(), shown->contentsRect().height() + 1);
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), shown->contentsRect().width());
    EXPECT_EQ(shown->toolTip(), name);

    // The same name in a room of two lines, and of one: as much as fits,
    // its end an ellipsis, every line there is room for used.
    const QFont font = shown->font();
    const int width = shown->contentsRect().width();
    for (const int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        const QStringList fitted = tindrel::VolumeNameLabel::fitLines(
            name, font, QSize(width, int(rows * metrics.lineSpacing()) + 2));
        ASSERT_EQ(fitted.size(), rows);
        EXPECT_TRUE(fitted.back().endsWith(QChar(0x2026))) << fitted.back().toStdString();
        EXPECT_TRUE(name.startsWith(fitted.front().chopped(rows == 1 ? 1 : 0)));
        for (const QString& line : fitted) EXPECT_LE(metrics.horizontalAdvance(line), width);
        EXPECT_GT(metrics.horizontalAdvance(fitted.back()), width - metrics.horizontalAdvance(QStringLiteral("MMM")));
    }
}

TEST(TindrelFrame, ProceedWipesTheFreeSpaceAndShowsTheCompletionWindow) {
    Frame f;
    f.launch();
    AppDelegate& d = *f.delegate;
    f.startWipe();
    d.methodButton(2)->click();  // the choice is taken when Proceed starts the wipe
    EXPECT_EQ(f.page(), "2");
    EXPECT_TRUE(d.wipingProcessOn());
    EXPECT_TRUE(d.buttonHome()->isHidden());
    EXPECT_FALSE(d.buttonCancel()->isHidden());
    EXPECT_TRUE(d.proceedBtn()->isHidden()) << "Proceed offered while the wipe runs";
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_TRUE(d.lastOutcome().has_value());
    EXPECT_EQ(d.lastOutcome()->end, tindrel::FillEnd::Completed);
    EXPECT_EQ(d.lastOutcome()->filesWritten, 3u);
    EXPECT_EQ(f.io.writes, 3 * 4);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder())));
    EXPECT_TRUE(d.windowCompleted()->isVisible());
    EXPECT_EQ(text(d.tfCleanedSize()), engine::getFormattedStringForSize(2 * kFrameFileSize + 100));
    EXPECT_EQ(d.piDataWipe()->value(), 100);
    // What was really erased: three whole files.
    EXPECT_EQ(text(d.tfElapsedData()), engine::getFormattedStringForSize(3 * kFrameFileSize));
    EXPECT_TRUE(d.tfUnwipedNote()->isHidden());
    // Over the main window, not in a corner of the screen.
    const QPoint offset = d.windowCompleted()->geometry().center() - d.window()->geometry().center();
    EXPECT_LE(offset.manhattanLength(), 8) << offset.x() << "," << offset.y();
    EXPECT_FALSE(d.wipeThreadsRunning());
    // OK returns to the chooser in its start state.
    d.OKBtn();
    testenv::pumpFor(0.02);
    EXPECT_FALSE(d.windowCompleted()->isVisible());
    EXPECT_EQ(f.page(), "0");
    EXPECT_FALSE(d.wipingProcessOn());
    EXPECT_FALSE(d.buttonNext()->isHidden());
    EXPECT_EQ(f.terminations, 0);
}

// The bar and the erased-data figure move while a file is written, not only
// when it ends: with a write held in the middle of the first file, they show
// the two chunks already written. The end then says the wipe finished, on
// which volume and what was erased, nothing is left to cancel, and the
// completion window holds all it shows.
TEST(TindrelFrame, ProgressMovesWithinAFileAndTheEndSaysTheWipeFinished) {
    Frame f;
    f.io.blockAt = 3;  // the third chunk of the first of three files
    f.launch();
    AppDelegate& d = *f.delegate;
    f.startWipe();
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.io.blocked.load(); }, 20));
    const std::string twoChunks = engine::getFormattedStringForSize(2 * 32768);
    // Two of the file's 106,496 bytes, in the first of three files: 20%.
    EXPECT_TRUE(testenv::pumpUntil(
        [&] { return d.piDataWipe()->value() == 20 && text(d.tfElapsedData()) == twoChunks; }, 20))
        << d.piDataWipe()->value() << " " << text(d.tfElapsedData());
    EXPECT_TRUE(text(d.labelPhase()).rfind("Phase 2", 0) == 0) << text(d.labelPhase());
    EXPECT_FALSE(d.buttonCancel()->isHidden());
    f.io.released = true;
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_EQ(d.lastOutcome()->end, tindrel::FillEnd::Completed);

    EXPECT_EQ(text(d.labelPhase()), "Wiping process finished");
    EXPECT_TRUE(d.buttonCancel()->isHidden()) << "Cancel offered after the wipe ended";
    EXPECT_EQ(d.piDataWipe()->value(), 100);
    QWidget* done = d.windowCompleted();
    ASSERT_TRUE(done->isVisible());
    EXPECT_EQ(text(d.tfCompletedTitle()), "Wiping process finished");
    EXPECT_EQ(text(d.tfCompletedErased()), engine::getFormattedStringForSize(3 * kFrameFileSize));
    testenv::pumpFor(0.05);
    for (QWidget* child : done->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(done)) continue;
        const QRect inWindow(child->mapTo(done, QPoint(0, 0)), child->size());
        EXPECT_TRUE(done->rect().contains(inWindow))
            << child->metaObject()->className() << " cut at " << inWindow.bottom() << " of " << done->height();
        EXPECT_GE(child->height(), child->minimumSizeHint().height()) << child->metaObject()->className();
    }
    // The window may close now; closing the completion window leads back as OK does.
    EXPECT_TRUE(d.windowShouldClose());
    done->close();
    EXPECT_TRUE(testenv::pumpUntil([&] { return f.page() == "0"; }, 5));
    EXPECT_FALSE(d.buttonNext()->isHidden());
}

// The completion window belongs to the main window (a dialog of it, kept
// above it), and the main window keeps its own way out of the finished wipe
// whatever became of that window: hidden behind, minimised or never seen.
TEST(TindrelFrame, TheCompletionWindowStaysAboveItsWindowAndThePageKeepsAWayOut) {
    Frame f;
    f.launch();
    AppDelegate& d = *f.delegate;
    EXPECT_TRUE(d.buttonCompletedOK()->isHidden()) << "nothing to finish yet";
    f.startWipe();
    EXPECT_TRUE(d.buttonCompletedOK()->isHidden());
    ASSERT_TRUE(f.waitForEnd());
    QWidget* done = d.windowCompleted();
    ASSERT_TRUE(done->isVisible());
    EXPECT_EQ(done->parentWidget(), d.window());
    EXPECT_EQ(done->windowType(), Qt::Dialog);

    // The completion window out of sight: the page itself leads on.
    done->hide();
    QPushButton* ok = d.buttonCompletedOK();
    EXPECT_TRUE(ok->isVisibleTo(d.window()));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(ok->text(), "OK");
    ok->click();
    EXPECT_TRUE(testenv::pumpUntil([&] { return f.page() == "0"; }, 5));
    EXPECT_FALSE(d.buttonNext()->isHidden());
    EXPECT_FALSE(d.buttonHome()->isHidden());
    EXPECT_TRUE(ok->isHidden());
    EXPECT_FALSE(done->isVisible());
    EXPECT_EQ(f.terminations, 0);
}

// A fill killed part-way leaves its folder of files, and with it a full
// volume. The next start removes such a folder of ours on every volume,
// without following a link out of it, and leaves alone what is not ours: a
// file by that name, and a folder a running fill holds.
TEST(TindrelFrame, AStartRemovesTheFolderAKilledFillLeftOnEveryVolume) {
    Frame f;
    const fs::path outside = testenv::scratch() / "outside";
    testenv::writeFile(outside / "keep", "precious");
    testenv::writeFile(f.folder("Data") / ".temp0", std::string(70000, 'x'));
    testenv::writeFile(f.folder("Data") / ".temp1", std::string(100, 'x'));
    fs::create_directory_symlink(outside, f.folder("Data") / "link");
    testenv::writeFile(f.folder("Backup"), "a file of the user");
    testing::internal::CaptureStderr();
    f.launch();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder("Data"))));
    EXPECT_EQ(testenv::readFile(outside / "keep"), "precious");
    EXPECT_EQ(testenv::readFile(f.folder("Backup")), "a file of the user");
    EXPECT_NE(log.find("Removed the folder of fill files " + f.folder("Data").string()), std::string::npos) << log;
    EXPECT_EQ(log.find(f.folder("Backup").string()), std::string::npos) << log;
    f.delegate.reset();

    // A folder a fill holds now (another start of the program) stays.
    testenv::writeFile(f.folder("Data") / ".temp0", "being written");
    const int held = open(f.folder("Data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    f.launch();
    EXPECT_EQ(testenv::readFile(f.folder("Data") / ".temp0"), "being written");
    // Nor does a fill take it over.
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    f.startWipe();
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->lastOutcome()->end, tindrel::FillEnd::FolderFailed);
    EXPECT_EQ(testenv::readFile(f.folder("Data") / ".temp0"), "being written");
    close(held);
}

TEST(TindrelFrame, NoAtTheConfirmationStartsNothing) {
    Frame f;
    f.launch();
    AlertResponder::scriptButton("Alert!!", platform::AlertFirstButtonReturn + 1);
    f.delegate->next();
    f.delegate->proceed(true);
    EXPECT_EQ(f.page(), "0");
    EXPECT_FALSE(f.delegate->wipeThreadsRunning());
    EXPECT_TRUE(f.delegate->proceedBtn()->isHidden());
    EXPECT_FALSE(f.delegate->buttonNext()->isHidden());
}

// The wipe's threads start once the progress page has shown for a second,
// the main loop free meanwhile; a cancel taken in that second ends the wipe
// before anything is written. The loop does not turn between Proceed and the
// cancel, so the start cannot come first.
TEST(TindrelFrame, ACancelInTheProgressPagesFirstSecondStartsNoWipe) {
    Frame f;
    f.launch();
    AppDelegate& d = *f.delegate;
    f.startWipe();
    EXPECT_EQ(f.page(), "2");
    EXPECT_TRUE(d.wipingProcessOn());
    EXPECT_FALSE(d.wipeThreadsRunning()) << "the threads start after the page's first second";
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    d.cancelWipe();
    ASSERT_TRUE(testenv::pumpUntil([&] { return !d.wipingProcessOn(); }, 20));
    testenv::pumpFor(0.05);
    EXPECT_FALSE(d.wipeThreadsRunning());
    EXPECT_EQ(f.io.writes, 0);
    EXPECT_EQ(d.wipesEnded(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder())));
    EXPECT_EQ(AlertResponder::shownTitles().back(), "Information");
}

TEST(TindrelFrame, CancelRemovesTheFolderOnlyAfterTheFillStopped) {
    Frame f;
    f.io.blockAt = 2;
    f.launch();
    AppDelegate& d = *f.delegate;
    f.startWipe();
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.io.blocked.load(); }, 20));
    // Closing the window is refused while the wipe runs.
    AlertResponder::scriptButton("Wiping process is On", platform::AlertFirstButtonReturn);
    EXPECT_FALSE(d.windowShouldClose());
    d.cancelWipe();
    EXPECT_EQ(text(d.labelPhase()), "Please wait, finishing current process..");
    EXPECT_TRUE(d.proceedBtn()->isHidden());
    testenv::pumpFor(0.05);
    EXPECT_TRUE(fs::is_directory(f.folder()));  // the fill still holds it
    EXPECT_EQ(d.wipesEnded(), 0);
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    f.io.released = true;
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(d.lastOutcome()->end, tindrel::FillEnd::Cancelled);
    EXPECT_EQ(f.io.writes, 2);  // nothing written after the cancel was seen
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder())));
    const auto titles = AlertResponder::shownTitles();
    EXPECT_EQ(titles.back(), "Information");
    EXPECT_EQ(f.page(), "0");
    EXPECT_FALSE(d.wipingProcessOn());
    EXPECT_FALSE(d.windowCompleted()->isVisible());
    EXPECT_EQ(text(d.labelPhase()), "Phase 1: Analyzing Data..");
    EXPECT_EQ(f.terminations, 0);
}

TEST(TindrelFrame, AFailingWriteIsShownAsAnErrorNotAsACompletedWipe) {
    Frame f;
    f.io.failFrom = 3;
    f.launch();
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    f.startWipe();
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->lastOutcome()->end, tindrel::FillEnd::WriteFailed);
    EXPECT_EQ(AlertResponder::shownTitles().back(), "Information");
    EXPECT_FALSE(f.delegate->windowCompleted()->isVisible());
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder())));
    EXPECT_EQ(f.page(), "0");
    EXPECT_EQ(f.terminations, 0);
}

TEST(TindrelFrame, AVanishedVolumeEndsWithTheAlertAndQuitsWithoutLeavingTheFolder) {
    Frame f;
    f.io.blockAt = 5;  // in the second file
    f.launch();
    f.startWipe();
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.io.blocked.load(); }, 20));
    f.volumes->unmountAll();
    AlertResponder::scriptButton("Information", platform::AlertFirstButtonReturn);
    f.io.released = true;
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->lastOutcome()->end, tindrel::FillEnd::VolumeGone);
    EXPECT_EQ(f.terminations, 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder())));
}

TEST(TindrelFrame, QuittingDuringAWipeStopsTheFillAndRemovesTheFolder) {
    Frame f;
    f.io.blockAt = 3;
    f.launch();
    f.io.releaseWhen = [&] { return f.delegate->abortErasing(); };
    f.startWipe();
    ASSERT_TRUE(testenv::pumpUntil([&] { return f.io.blocked.load(); }, 20));
    // The Quit key asks as the window's close does, and the wipe goes on.
    AlertResponder::scriptButton("Wiping process is On", platform::AlertFirstButtonReturn);
    testenv::pressQuitKey(f.delegate->window());
    EXPECT_EQ(AlertResponder::shownTitles().back(), "Wiping process is On");
    EXPECT_EQ(f.terminations, 0);
    EXPECT_TRUE(f.delegate->wipeThreadsRunning());
    f.delegate->applicationWillTerminate();
    EXPECT_FALSE(f.delegate->wipeThreadsRunning());
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder())));
    f.delegate.reset();
    testenv::pumpFor(0.02);  // the fill's queued end finds no controller
}

// Ctrl+Q closes the window: an idle tool quits (during a wipe, above, the
// close's alert keeps it running).
TEST(TindrelFrame, TheQuitKeyQuitsAnIdleTool) {
    Frame f;
    f.launch();
    testenv::pressQuitKey(f.delegate->window());
    EXPECT_EQ(f.terminations, 1);
}

TEST(TindrelFrame, AnOutsideCancelWithoutAWipeRemovesALeftFolderAndQuits) {
    Frame f;
    testenv::writeFile(f.folder() / ".temp0", "left over");
    f.launch();
    f.delegate->cancelProcess();
    EXPECT_TRUE(f.delegate->cloudTerm());
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder())));
    EXPECT_EQ(f.terminations, 1);
    EXPECT_TRUE(AlertResponder::shownTitles().empty());
}

TEST(TindrelFrame, ReloadListsTheVolumesAnew) {
    Frame f;
    f.launch();
    f.volumes->add("Stick", kFrameFileSize);
    f.delegate->reloadVolumes();
    ASSERT_EQ(f.delegate->volumeChooser()->count(), 4);
    EXPECT_EQ(f.delegate->volumeChooser()->itemText(3).toStdString(), "Stick");
    EXPECT_EQ(f.delegate->numPassSelected(), 1);
}

TEST(TindrelFrame, ACompletionThatCouldNotDiscardTheFreeBlocksSaysHowMuchWasLeft) {
    Frame f;
    f.io.trimErrno = EPERM;
    f.io.keptBack = 2'000'000;
    f.launch();
    f.startWipe();
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.delegate->lastOutcome()->end, tindrel::FillEnd::Completed);
    EXPECT_TRUE(f.delegate->windowCompleted()->isVisible());
    EXPECT_FALSE(f.delegate->tfUnwipedNote()->isHidden());
    EXPECT_EQ(text(f.delegate->tfUnwipedNote()),
              "At least 2.00 MB of free space that the file system keeps back could not be wiped: discarding free "
              "blocks needs administrator rights.");
    if (const char* out = std::getenv("TINDREL_COMPLETION_PNG")) {
        testenv::pumpFor(0.2);  // laid out and painted before the picture
        f.delegate->windowCompleted()->grab().save(QString::fromUtf8(out));
    }
}

TEST(TindrelFrame, TheStartUpVolumeIsNeverPreselectedAndTheConfirmationNamesTheVolume) {
    Frame f;
    f.volumes->unmountAll();
    f.volumes->addStartup("/", 5 * kFrameFileSize);
    f.volumes->add("Data", 2 * kFrameFileSize);
    f.launch();
    EXPECT_EQ(f.delegate->selectedTableRow(), 1);
    EXPECT_EQ(f.delegate->volumeChooser()->currentRow(), 1);
    EXPECT_EQ(text(f.delegate->tfDriveName()), "Data");
    EXPECT_EQ(f.delegate->confirmationMessage(),
              "Are you sure , you want to erase the free space of selected drive?\n\nData");
    // After a reload too.
    f.delegate->reloadVolumes();
    EXPECT_EQ(f.delegate->selectedTableRow(), 1);

    // Only the start-up volume: it is the one there is.
    Frame alone;
    alone.volumes->unmountAll();
    alone.volumes->addStartup("/", 5 * kFrameFileSize);
    alone.launch();
    EXPECT_EQ(alone.delegate->selectedTableRow(), 0);
}

// Nothing but the facts under the volume list, and the pop-up's close
// control a small corner button beside its text, not a bar across it.
TEST(TindrelFrame, ChooserShowsOnlyTheFactsAndThePopUpClosesFromItsCorner) {
    Frame f;
    f.launch();
    AppDelegate& d = *f.delegate;
    d.window()->show();
    testenv::pumpFor(0.02);
    ASSERT_GT(d.volumeChooser()->count(), 1);
    const QString last = d.volumeChooser()->itemText(d.volumeChooser()->count() - 1);
    for (QLabel* label : d.window()->findChildren<QLabel*>())
        if (label->isVisible() && label != d.tfDriveName()) {
            EXPECT_NE(label->text(), last) << "the last volume's name stands alone";
        }
    d.popUp(Qt::green, "Remote Wiping Process has been completed.");
    QWidget* close = d.popUpCloseControl();
    ASSERT_NE(close, nullptr);
    EXPECT_LE(close->width(), AppDelegate::kPopUpCloseSize);
    EXPECT_LE(close->height(), AppDelegate::kPopUpCloseSize);
    const QRect closeAt(close->mapTo(d.popUpWindow(), QPoint()), close->size());
    EXPECT_GT(closeAt.left(), d.popUpWindow()->width() / 2) << "the close control is not at the right";
    static_cast<QAbstractButton*>(close)->click();
    EXPECT_FALSE(d.popUpWindow()->isVisible());
}

