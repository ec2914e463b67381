// Morventa's window driven as the user would: settings, pages, adding through
// the scripted open panel, the size scan, erasing and the Trash.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Alerts.h"
#include "AttributeKeeping.h"
#include "Clock.h"
#include "EraseWriter.h"
#include "ExtendedAttributes.h"
#include "FileDeletion.h"
#include "Images.h"
#include "KeyedArchive.h"
#include "ListCells.h"
#include "MorventaAppDelegate.h"
#include "QuitKey.h"
#include "ShredListModel.h"
#include "ShredPresets.h"
#include "SizeText.h"
#include "TestEnvironment.h"
#include "Threads.h"
#include "SizeScan.h"
#include "TrashShredder.h"

namespace fs = std::filesystem;
using morventa::AppDelegate;
using platform::AlertResponder;

namespace {

int g_terminations = 0;

toolkit::ShellServices quietServices() {
    toolkit::ShellServices s;
    s.ownBundlePath = [] { return fs::path("/Applications/Ostrelle.app/Contents/MacOS/Morventa.app"); };
    s.launchApplication = [](const fs::path&) -> std::optional<pid_t> { return std::nullopt; };
    s.runningApplications = [](const std::string&) { return std::vector<platform::RunningApplication>{}; };
    s.activate = [](const platform::RunningApplication&) { return true; };
    s.openURL = [](const std::string&) { return true; };
    s.openMakerPage = [](int) {};
    s.terminate = [] { ++g_terminations; };
    return s;
}

struct Controller : testing::Test {
    // Whatever the test's own folder and user: the shred is told of no
    // journal and lists every attribute, so its result says what it did.
    struct PlainFileSystem : engine::PosixEraseWriter {
        engine::AttributeKeeping attributeKeeping(int) override { return {}; }
        bool listsTrustedAttributes() override { return true; }
    } plainFileSystem;
    std::unique_ptr<AppDelegate> app;
    fs::path dir = testenv::scratch() / "files";

    void SetUp() override {
        platform::Clock::setTimeScale(0.001);
        fs::create_directories(dir);
    }
    void TearDown() override { app.reset(); }
    void start() {
        app = std::make_unique<AppDelegate>(quietServices());
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
        app->shredEngine().setWriter(&plainFileSystem);
    }
    morventa::MorventaWindow& w() { return app->ui(); }
    bool idle() {
        return app->workersActive() == 0 && !app->shredderScanRunning() && !app->shredderCleanRunning() &&
               !w().windowProgress->isVisible();
    }
    void addThroughPanel(const std::vector<fs::path>& paths) {
        AlertResponder::script("Locate Folders/Files to add", {platform::AlertFirstButtonReturn, paths});
        w().buttonAddToFolders->click();
        // The refresh follows half a second later and ends in a size scan.
        ASSERT_TRUE(testenv::pumpUntil([&] { return w().textFieldResult->text().startsWith("Total Size"); }, 20));
        ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    }
    QString result() { return w().textFieldResult->text(); }
};

TEST_F(Controller, FirstStartWritesPlainDeletionAndTheSettingsFollowTheClicks) {
    start();
    EXPECT_EQ(app->fileDeletionOption(), -1);
    EXPECT_TRUE(fs::exists(morventa::presetFile("General")));
    EXPECT_TRUE(fs::exists(morventa::presetFile("Morventa")));
    EXPECT_TRUE(w().normalDeletionRow->isChecked());
    EXPECT_FALSE(w().popUpButtonFileDeletionMethod->isEnabled());
    ASSERT_EQ(w().popUpButtonFileDeletionMethod->count(), 9);
    EXPECT_EQ(w().popUpButtonFileDeletionMethod->itemText(7), "35 Passes (PG)");

    // Secure with NATO, then normal and secure again: back at the first method.
    w().secureDeletionRow->click();
    EXPECT_EQ(app->fileDeletionOption(), 0);
    w().popUpButtonFileDeletionMethod->setCurrentIndex(4);
    app->popUpButtonFileDeletionMethodClicked();
    EXPECT_EQ(app->fileDeletionOption(), 4);
    w().normalDeletionRow->click();
    EXPECT_EQ(app->fileDeletionOption(), -1);
    w().secureDeletionRow->click();
    EXPECT_EQ(app->fileDeletionOption(), 0);
    EXPECT_EQ(w().popUpButtonFileDeletionMethod->currentText(), "1 Pass (Zeros)");
    EXPECT_EQ(engine::fileDeletionOptionOf(*morventa::loadPreset("General")), 0);
}

// An option out of range is damage, not a choice of plain deletion: it reads
// as a missing one, so shredding goes on with the first method.
TEST_F(Controller, StoredOptionsAreReflectedAndOutOfRangeOnesReadAsAMissingOne) {
    struct Case {
        std::optional<int> stored;
        bool secure;
        int index;
    };
    for (const Case& c : {Case{7, true, 7}, Case{std::nullopt, true, 0}, Case{-1, false, 0}, Case{42, true, 0},
                          Case{-5, true, 0}}) {
        platform::PlistDict d{{"presetName", "General"}};
        if (c.stored) d["File Deletion Option"] = *c.stored;
        morventa::flushPresetData(d);
        start();
        EXPECT_EQ(w().secureDeletionRow->isChecked(), c.secure);
        EXPECT_EQ(w().popUpButtonFileDeletionMethod->isEnabled(), c.secure);
        if (c.secure) {
            EXPECT_EQ(w().popUpButtonFileDeletionMethod->currentIndex(), c.index);
        }
        EXPECT_EQ(app->fileDeletionOption(), c.secure ? c.index : -1);
        app.reset();
    }
}

// A worker still running as the controller goes is joined: its waits for the
// main thread are given up, and the main loop does not turn meanwhile (no
// click or quit is handled inside the teardown). The loop is not pumped
// after the scan starts, so the worker can only end by being given up.
TEST_F(Controller, GoingJoinsARunningWorkerWithoutTurningTheLoop) {
    start();
    testenv::writeFile(dir / "a", "a");
    app->buttonFoldersScanClicked();
    ASSERT_EQ(app->workersActive(), 1);
    bool turned = false;
    platform::dispatchAsyncMain([&turned] { turned = true; });
    app.reset();
    EXPECT_FALSE(turned) << "the teardown turned the main loop";
    QCoreApplication::processEvents();
    EXPECT_TRUE(turned);
}

TEST_F(Controller, PagesKeepOneStepOfHistory) {
    start();
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "1");
    EXPECT_TRUE(w().tabViewBackButtons->isHidden());
    w().buttonSettings->click();
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "Settings");
    EXPECT_EQ(w().tabViewBackButtons->selectedIdentifier(), "Back Button Settings Page");
    w().buttonBackSettingsPage->click();
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "1");
    EXPECT_TRUE(w().tabViewBackButtons->isHidden());

    app->eraseFileOrFolder();  // the list page, sized on the main thread
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "2");
    EXPECT_EQ(w().tabViewButton->selectedIdentifier(), "2");
    EXPECT_EQ(result(), "Total Size To Clean: 0.00 KB\nTotal Items To Clean: 0 items");
    w().buttonSettings->click();
    w().buttonBackSettingsPage->click();
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "2");
    EXPECT_EQ(w().tabViewBackButtons->selectedIdentifier(), "Back Button Tree Page");
    // The list page's Back goes to Settings: the history holds one step.
    w().buttonBackTreePage->click();
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "Settings");
}

TEST_F(Controller, AddingSizesTheListAndReportsInconsistencies) {
    testenv::writeFile(dir / "one.bin", std::string(1500, 'x'));
    testenv::writeFile(dir / "folder" / "inner", std::string(10, 'x'));
    start();
    addThroughPanel({dir / "one.bin"});
    EXPECT_EQ(result(), "Total Size To Clean: 1.50 KB\nTotal Items To Clean: 1 items");
    EXPECT_EQ(app->list().entries()[0].size, 1500u);
    EXPECT_FALSE(app->changesMade());
    EXPECT_TRUE(w().buttonErase->isEnabled());

    AlertResponder::script("Path(s) inconsistencies !", {});
    addThroughPanel({dir / "folder" / "inner", dir / "one.bin"});
    EXPECT_TRUE(testenv::pumpUntil([] {
        const auto shown = AlertResponder::shownTitles();
        return std::find(shown.begin(), shown.end(), "Path(s) inconsistencies !") != shown.end();
    }));
    ASSERT_EQ(app->list().size(), 2u);

    // The list file holds what was added, marks as they were written.
    const auto stored = morventa::loadShredder();
    EXPECT_EQ(stored.size(), 2u);

    // Two of three marked: the box is mixed and Erase stays on; the box marks all.
    testenv::writeFile(dir / "three", "3");
    addThroughPanel({dir / "three"});
    auto& m = app->model();
    m.setData(m.index(0, morventa::ShredListModel::MarkColumn), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(w().buttonCheckBoxFolders->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(w().buttonErase->isEnabled());
    w().buttonCheckBoxFolders->click();
    EXPECT_EQ(app->list().markState(), morventa::MarkState::On);
    w().buttonCheckBoxFolders->click();
    EXPECT_FALSE(w().buttonErase->isEnabled());
}

TEST_F(Controller, DeleteOptionIsWrittenAtOnceMarksWaitAndTheSortPopUpOrdersTheTable) {
    testenv::writeFile(dir / "small", std::string(10, 's'));
    testenv::writeFile(dir / "big" / "inner", std::string(5000, 'b'));
    start();
    addThroughPanel({dir / "small", dir / "big"});
    auto& m = app->model();
    using Model = morventa::ShredListModel;
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_FALSE(m.flags(m.index(0, Model::DeleteOptionColumn)) & Qt::ItemIsUserCheckable) << "a file has no box";
    EXPECT_FALSE(m.data(m.index(0, Model::DeleteOptionColumn), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(m.flags(m.index(1, Model::DeleteOptionColumn)) & Qt::ItemIsUserCheckable);

    m.setData(m.index(0, Model::MarkColumn), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(morventa::loadShredder().entries()[0].isMarked()) << "a mark alone is not written";
    m.setData(m.index(1, Model::DeleteOptionColumn), Qt::Checked, Qt::CheckStateRole);
    const auto stored = morventa::loadShredder();
    EXPECT_EQ(stored.entries()[1].deleteOption, 1);
    EXPECT_FALSE(stored.entries()[0].isMarked()) << "the next write carries the mark";

    w().popUpButtonFolders->setCurrentIndex(1);  // "Sort by Size": largest first
    app->foldersPopUpButtonClicked();
    EXPECT_EQ(m.data(m.index(0, Model::DescriptionColumn), Qt::DisplayRole).toString(),
              QString::fromStdString((dir / "big").string()));
    app->foldersPopUpButtonClicked();
    EXPECT_EQ(m.data(m.index(0, Model::DescriptionColumn), Qt::DisplayRole).toString(),
              QString::fromStdString((dir / "small").string()));
}

TEST_F(Controller, ErasingRemovesMarkedItemsKeepsLinkTargetsAndRescans) {
    const std::string secret(40000, 's');
    const fs::path outside = testenv::scratch() / "outside.txt";
    testenv::writeFile(outside, secret);
    testenv::writeFile(dir / "folder" / "a", std::string(33000, 'a'));
    fs::create_symlink(outside, dir / "folder" / "link");
    fs::create_symlink(outside, dir / "listed-link");
    testenv::writeFile(dir / "kept", "kept");
    start();
    w().secureDeletionRow->click();
    addThroughPanel({dir / "folder", dir / "listed-link", dir / "kept"});
    ASSERT_EQ(app->list().size(), 3u);
    auto& m = app->model();
    m.setData(m.index(2, morventa::ShredListModel::MarkColumn), Qt::Unchecked, Qt::CheckStateRole);

    // "No" changes nothing.
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn + 1);
    w().buttonErase->click();
    EXPECT_TRUE(fs::exists(dir / "folder"));

    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    w().buttonErase->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 30));
    EXPECT_FALSE(fs::exists(dir / "folder"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "listed-link")));
    EXPECT_EQ(testenv::readFile(outside), secret);
    EXPECT_EQ(testenv::readFile(dir / "kept"), "kept");
    ASSERT_EQ(app->list().size(), 1u);
    EXPECT_EQ(result(), "Total Size To Clean: 0.00 KB\nTotal Items To Clean: 1 items");
    EXPECT_EQ(morventa::loadShredder().size(), 1u);
}

// A shred ends on its result: what was erased, what was left or only removed
// and why, and the way back to the home page.
TEST_F(Controller, AShredEndsOnItsResultWithWhatWasLeftAndTheWayHome) {
    const fs::path other = testenv::scratch() / "other-name";
    testenv::writeFile(other, std::string(5000, 'o'));
    fs::create_hard_link(other, dir / "linked");
    testenv::writeFile(dir / "plain", std::string(5000, 'p'));
    start();
    w().secureDeletionRow->click();
    addThroughPanel({dir / "linked", dir / "plain"});
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    w().buttonErase->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle() && app->tabView()->selectedIdentifier() == "Result"; }, 30));

    EXPECT_FALSE(fs::exists(dir / "linked"));
    EXPECT_FALSE(fs::exists(dir / "plain"));
    EXPECT_EQ(testenv::readFile(other), std::string(5000, 'o'));
    EXPECT_EQ(w().textFieldShredResultTitle->text(), "Shred Finished");
    EXPECT_EQ(w().textFieldShredResult->text().toStdString(),
              "Overwritten and removed: 1 file. Items removed: 2. Not erased as asked (1):");
    const QStringList notes = w().shredNotes->stringList();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith(QString::fromStdString((dir / "linked").string())));
    EXPECT_TRUE(notes[0].contains("other hard links")) << notes[0].toStdString();
    EXPECT_TRUE(w().buttonShredResultHome->isVisible());
    if (const char* png = std::getenv("MORVENTA_RESULT_PNG")) w().window->grab().save(png);

    w().buttonShredResultHome->click();
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "1");
    EXPECT_EQ(app->ui().tabViewButton->selectedIdentifier(), "1");
}

// Names that are no text (bytes that are no UTF-8, a line feed) read apart
// and on one line in the list and in what the shred left, with the reason
// kept, are not drawn as gone, and are shredded by their real bytes.
TEST_F(Controller, NamesThatAreNotTextReadApartAndAreShreddedByTheirBytes) {
    // Plain deletion with a remover that refuses one (the "Not deleted"
    // list), then secure erasure of all three.
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "plain");
        std::vector<fs::path> paths;
        for (const std::string& name : testenv::oddNames()) {
            if (!testenv::writeOddFile(dir, name, std::string(5000, 'n')))
                GTEST_SKIP() << "this file system takes only UTF-8 names";
            paths.push_back(dir / name);
        }
        const fs::path refused = paths[1];
        start();
        if (secure) w().secureDeletionRow->click();
        addThroughPanel(paths);
        ASSERT_EQ(app->list().size(), 3u);
        auto& m = app->model();
        const QString folder = QString::fromStdString(dir.string());
        QStringList shown;
        for (int row = 0; row < 3; ++row) {
            const QModelIndex cell = m.index(row, morventa::ShredListModel::DescriptionColumn);
            shown << cell.data().toString();
            EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), shown.back());
            const auto item = cell.data(controls::kCellObjectValueRole).value<controls::ListCellItem>();
            EXPECT_EQ(item.description, shown.back());
            const controls::CellLayout layout = controls::TableViewListCell::layoutFor(QRectF(0, 0, 600, 40), item);
            ASSERT_FALSE(layout.runs.isEmpty());
            EXPECT_NE(layout.runs.front().color, QColor(Qt::red)) << "drawn as gone: " << shown.back().toStdString();
        }
        // Drawn, each row has its file's icon and its text where the others'
        // starts: the start of every row (the icon, then the folder the three
        // share) looks as that of the name that is text.
        w().window->show();
        testenv::pumpFor(0.05);
        QTableView* table = w().tableViewFolders;
        table->clearSelection();
        const QImage image = table->viewport()->grab().toImage();
        auto startOf = [&](int row) {
            const QRect cell = table->visualRect(m.index(row, morventa::ShredListModel::DescriptionColumn));
            const QRgb background = image.pixel(cell.left() + 1, cell.top() + 1);
            QImage ink(100, cell.height(), QImage::Format_RGB32);
            for (int x = 0; x < ink.width(); ++x)
                for (int y = 0; y < ink.height(); ++y)
                    ink.setPixel(x, y, image.pixel(cell.left() + x, cell.top() + y) != background ? 0xff000000u
                                                                                                : 0xffffffffu);
            return ink;
        };
        const int textRow = int(shown.indexOf(folder + "/one\\ntwo"));
        ASSERT_GE(textRow, 0);
        const QImage expected = startOf(textRow);
        int iconInk = 0;
        for (int x = 2; x < 2 + controls::TableViewListCell::kIconSide; ++x)
            for (int y = 0; y < expected.height(); ++y) iconInk += expected.pixel(x, y) == 0xff000000u;
        EXPECT_GT(iconInk, 20) << "no icon drawn for the name that is text";
        for (int row = 0; row < 3; ++row)
            EXPECT_TRUE(startOf(row) == expected) << "row " << row << ": " << shown[row].toStdString();

        shown.sort();
        EXPECT_EQ(shown.join(" | ").toStdString(),
                  QStringList({folder + "/\\xFE\\xFF", folder + "/\\xFF\\xFE", folder + "/one\\ntwo"})
                      .join(" | ")
                      .toStdString());

        app->shredEngine().setRemover([&](const std::string& path) {
            if (path == refused.native()) return EPERM;
            return engine::removeItemNoFollow(path);
        });
        AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
        w().buttonErase->click();
        ASSERT_TRUE(
            testenv::pumpUntil([&] { return idle() && app->tabView()->selectedIdentifier() == "Result"; }, 30));
        EXPECT_FALSE(fs::exists(fs::symlink_status(paths[0])));
        EXPECT_FALSE(fs::exists(fs::symlink_status(paths[2])));
        const QStringList notes = w().shredNotes->stringList();
        if (secure) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(refused)));
            EXPECT_TRUE(notes.isEmpty()) << notes.join(" | ").toStdString();
            continue;
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(refused)));
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes[0].startsWith(folder + "/\\xFE\\xFF \u2014 ")) << notes[0].toStdString();
        EXPECT_FALSE(notes[0].contains('\n')) << notes[0].toStdString();
        EXPECT_TRUE(notes[0].endsWith(": operation not permitted")) << "in lower case, as every reason is: "
                                                                       << notes[0].toStdString();
        app.reset();
        fs::remove_all(dir);
    }
}

// An extended attribute the shred could not erase reaches the result page:
// the file is shredded all the same, but the page names it with the reason
// instead of saying that nothing was left behind. (The writer refuses the
// attribute's overwrite as a file system may.)
TEST_F(Controller, AnAttributeTheShredCouldNotEraseIsNamedOnTheResultPage) {
    class RefusingNote : public engine::EraseWriter {
    public:
        ssize_t write(int fd, const uint8_t* data, size_t length, off_t offset) override {
            return engine::PosixEraseWriter::shared().write(fd, data, length, offset);
        }
        int flush(int fd) override { return engine::PosixEraseWriter::shared().flush(fd); }
        int setAttribute(int fd, const char* name, const uint8_t* value, size_t size) override {
            if (std::string(name) != "user.note") return EraseWriter::setAttribute(fd, name, value, size);
            errno = EPERM;
            return -1;
        }
        // Whatever the test's own folder and user: no journal, every attribute listed.
        engine::AttributeKeeping attributeKeeping(int) override { return {}; }
        bool listsTrustedAttributes() override { return true; }
    } writer;
    testenv::writeFile(dir / "noted", std::string(5000, 'n'));
    testenv::writeFile(dir / "erased", std::string(5000, 'e'));
    if (const auto cannot = testenv::setAttribute(dir / "noted", "user.note", "the note")) GTEST_SKIP() << *cannot;
    ASSERT_EQ(testenv::setAttribute(dir / "erased", "user.other", "another note"), std::nullopt);
    start();
    app->shredEngine().setWriter(&writer);
    w().secureDeletionRow->click();
    addThroughPanel({dir / "noted", dir / "erased"});
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    w().buttonErase->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle() && app->tabView()->selectedIdentifier() == "Result"; }, 30));

    EXPECT_FALSE(fs::exists(dir / "noted"));
    EXPECT_FALSE(fs::exists(dir / "erased"));
    EXPECT_EQ(w().textFieldShredResult->text().toStdString(),
              "Overwritten and removed: 1 file. Items removed: 2. Not erased as asked (1):");
    const QStringList notes = w().shredNotes->stringList();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].toStdString(),
              (dir / "noted").string() +
                  " \u2014 removed, but not all erased: its extended attribute \u201cuser.note\u201d could not be "
                  "overwritten (operation not permitted), and what the attribute held may still be read from the disk");
    EXPECT_TRUE(w().listViewShredNotes->isVisible());
    app->shredEngine().setWriter(nullptr);
}

// The result says what was done in the mode used: a plain deletion is never
// called a shred nor said to leave nothing behind, since the data stays on
// the disk. Its count agrees with the list's, which counts a listed folder by
// what it holds.
TEST_F(Controller, TheResultSaysWhatTheModeUsedDidAndCountsAsTheListDoes) {
    struct Case {
        const char* what;
        bool secure;
        bool contentsOnly;
        const char* title;
        const char* summary;
    };
    const std::string plainTail =
        " What they held can still be read from the disk until other data is written over it; \"Secure File "
        "Deletion (Slower)\" in Settings overwrites items before deleting them.";
    const Case cases[] = {
        {"plain", false, false, "Deletion Finished", "Deleted, not overwritten: 5 items, and the listed folder itself."},
        {"plain, contents only", false, true, "Deletion Finished", "Deleted, not overwritten: 5 items."},
        {"secure", true, false, "Shred Finished",
         "Overwritten and removed: 4 files. Items removed: 5, and the listed folder itself. Nothing was left "
         "behind."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / "folder";
        for (const char* name : {"a", "b", "c", "sub/d"}) testenv::writeFile(folder / name, std::string(3000, 'm'));
        start();
        if (c.secure) w().secureDeletionRow->click();
        addThroughPanel({folder});
        EXPECT_TRUE(result().endsWith("Total Items To Clean: 5 items")) << result().toStdString();
        if (c.contentsOnly) {
            auto& m = app->model();
            m.setData(m.index(0, morventa::ShredListModel::DeleteOptionColumn), Qt::Checked, Qt::CheckStateRole);
        }
        // The home page says beforehand what the chosen mode will do.
        EXPECT_EQ(w().eraseFileLine->text().contains("not overwritten"), !c.secure);
        AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
        w().buttonErase->click();
        ASSERT_TRUE(testenv::pumpUntil([&] { return idle() && app->tabView()->selectedIdentifier() == "Result"; }, 30));
        EXPECT_EQ(fs::exists(folder), c.contentsOnly);
        if (c.contentsOnly) {
            EXPECT_TRUE(fs::is_empty(folder));
        }
        EXPECT_EQ(w().textFieldShredResultTitle->text().toStdString(), c.title);
        const std::string expected = c.summary + (c.secure ? std::string() : plainTail);
        EXPECT_EQ(w().textFieldShredResult->text().toStdString(), expected);
        EXPECT_TRUE(w().shredNotes->stringList().isEmpty());
        app.reset();
        fs::remove_all(folder);
    }
}

TEST_F(Controller, TheQuitKeyClosesTheWindowAndQuits) {
    g_terminations = 0;
    start();
    testenv::pressQuitKey(app->window());
    EXPECT_EQ(g_terminations, 1);
    EXPECT_FALSE(app->window()->isVisible());
}

TEST_F(Controller, ChangesNotScannedAskFirstAndScanInsteadOfErasing) {
    testenv::writeFile(dir / "a", "a");
    testenv::writeFile(dir / "b", "b");
    start();
    addThroughPanel({dir / "a", dir / "b"});
    w().tableViewFolders->selectRow(0);
    EXPECT_TRUE(w().buttonRemoveFromFolders->isEnabled());
    w().buttonRemoveFromFolders->click();
    EXPECT_TRUE(app->changesMade());
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    AlertResponder::scriptButton("Changes Made", platform::AlertFirstButtonReturn + 1);
    w().buttonErase->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_FALSE(app->changesMade());
    EXPECT_TRUE(fs::exists(dir / "b"));

    w().buttonShredderRemoveAll->click();
    EXPECT_TRUE(app->list().empty());
    EXPECT_EQ(result(), "Total Size To Clean: 0.00 KB\nTotal Items To Clean: 0 items");
    EXPECT_TRUE(morventa::loadShredder().empty());
}

TEST_F(Controller, TheTrashIsShreddedOrRemovedOnlyWhenConfirmed) {
    const fs::path trash = testenv::home() / ".Trash";
    const fs::path outside = testenv::scratch() / "outside";
    testenv::writeFile(outside / "keep", "keep");
    testenv::writeFile(trash / "a", std::string(100, 'a'));
    testenv::writeFile(trash / ".DS_Store", "d");
    fs::create_directory_symlink(outside, trash / "link");
    start();

    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn + 1);
    w().buttonSettings->click();
    app->deleteTrash();
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "1");
    EXPECT_EQ(morventa::trashItems().size(), 3u);

    w().secureDeletionRow->click();
    w().eraseTrash->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_TRUE(fs::is_empty(trash));
    EXPECT_EQ(testenv::readFile(outside / "keep"), "keep");
    EXPECT_EQ(w().textFieldProgress->text(), " ");

    testenv::writeFile(trash / "b", "b");
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    app->deleteTrash();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_TRUE(fs::is_empty(trash));
}

// "Remove Trash Items" removes on a worker under the progress sheet, as the
// erasure does: while the removal of its first item is held, the window
// answers (what is posted to it is served, the sheet and its abort button
// are up), and the abort ends the removal before the next item. What it did
// not reach stays, and the result says the deletion was aborted.
TEST_F(Controller, RemovingTheTrashLeavesTheWindowAnsweringAndItsAbortEndsIt) {
    const fs::path trash = testenv::home() / ".Trash";
    for (const char* name : {"a", "b", "c"}) testenv::writeFile(trash / name, name);
    start();
    w().buttonSettings->click();
    std::atomic<bool> reached{false}, onMainThread{false};
    std::promise<void> letGo;
    const std::shared_future<void> released = letGo.get_future().share();
    app->shredEngine().setRemover([&](const std::string& path) {
        if (fs::path(path).filename() == "a") {
            onMainThread = platform::isMainThread();
            reached = true;
            // Held until the test lets it go (the main thread would never turn again).
            if (!onMainThread) released.wait();
        }
        return engine::removeItemNoFollow(path);
    });
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    w().deleteTrashButton->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return reached.load(); }, 20));
    ASSERT_FALSE(onMainThread) << "the removal runs off the main thread";

    bool served = false;
    platform::dispatchAsyncMain([&served] { served = true; });
    EXPECT_TRUE(testenv::pumpUntil([&] { return served; }));
    EXPECT_TRUE(w().windowProgress->isVisible());
    EXPECT_EQ(w().buttonAbort->text(), "Abort Clean");
    EXPECT_TRUE(app->shredderCleanRunning());
    w().buttonAbort->click();
    letGo.set_value();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle() && app->tabView()->selectedIdentifier() == "Result"; }, 20));

    EXPECT_FALSE(fs::exists(trash / "a")) << "the item in hand went";
    EXPECT_EQ(testenv::readFile(trash / "b"), "b");
    EXPECT_EQ(testenv::readFile(trash / "c"), "c");
    EXPECT_EQ(w().textFieldShredResultTitle->text(), "Deletion Aborted");
    EXPECT_TRUE(w().textFieldShredResult->text().startsWith("Deleted, not overwritten: 1 item"))
        << w().textFieldShredResult->text().toStdString();
    // Every item that stayed is listed, with why.
    EXPECT_TRUE(w().textFieldShredResult->text().endsWith("Not deleted (2):"))
        << w().textFieldShredResult->text().toStdString();
    const QString why = QString::fromUtf8(" \u2014 ") + morventa::kNotReachedWhenStopped;
    EXPECT_EQ(w().shredNotes->stringList(), QStringList({QString::fromStdString((trash / "b").string()) + why,
                                                         QString::fromStdString((trash / "c").string()) + why}));
}

// Calls `shown` each time the watched widget is shown.
struct ShowWatch : QObject {
    std::function<void()> shown;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && shown) shown();
        return QObject::eventFilter(watched, event);
    }
};

// The Trash's erasure shows its page whole before the progress sheet goes
// over it (the list page, its bar and its back button), and nothing of that
// page changes while the sheet is up.
TEST_F(Controller, TheTrashErasureSwitchesThePageOnceBeforeItsSheet) {
    testenv::writeFile(testenv::home() / ".Trash" / "a", std::string(100, 'a'));
    start();
    w().buttonSettings->click();
    w().secureDeletionRow->click();
    w().buttonHomeSettingsPage->click();
    ASSERT_EQ(app->tabView()->selectedIdentifier(), "1");

    std::vector<std::string> seen;
    const auto page = [&] {
        return (app->tabView()->selectedIdentifier() + " | " + w().tabViewButton->selectedIdentifier() + " | " +
                (w().tabViewBackButtons->isVisible() ? w().tabViewBackButtons->selectedIdentifier() : "no back"))
            .toStdString();
    };
    ShowWatch watch;
    watch.shown = [&] { seen.push_back("sheet over " + page()); };
    w().windowProgress->installEventFilter(&watch);
    for (toolkit::TabView* view : {app->tabView(), w().tabViewButton, w().tabViewBackButtons})
        QObject::connect(view, &QStackedWidget::currentChanged, &watch, [&] {
            if (w().windowProgress->isVisible()) seen.push_back("under the sheet " + page());
        });

    w().eraseTrash->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_TRUE(fs::is_empty(testenv::home() / ".Trash"));
    EXPECT_EQ(seen, std::vector<std::string>{"sheet over 2 | 2 | Back Button Tree Page"});
    w().windowProgress->removeEventFilter(&watch);
}

// Under the Trash's sheet the list page is whole even on a fresh start with a
// list kept from before (never scanned since): its title and the totals of
// what is erased show and nothing on it can be pressed; the list is measured
// meanwhile, and when the sheet goes the list's buttons are back.
TEST_F(Controller, UnderTheTrashSheetTheListPageIsWholeAndLocked) {
    testenv::writeFile(dir / "kept.txt", std::string(5000, 'k'));
    morventa::ShredList kept;
    kept.addPaths({(dir / "kept.txt").string()});
    morventa::flushPresetData(morventa::shredderPreset(kept));
    testenv::writeFile(testenv::home() / ".Trash" / "a", std::string(100, 'a'));
    const std::atomic<bool> never{false};
    const auto trashItem = morventa::measurePath((testenv::home() / ".Trash" / "a").string(), never, never);
    ASSERT_TRUE(trashItem);
    start();
    ASSERT_EQ(app->list().size(), 1u);

    std::string underSheet;
    ShowWatch watch;
    watch.shown = [&] {
        const auto on = [](QWidget* x) { return x->isEnabled() ? "enabled" : "disabled"; };
        underSheet = w().viewTTBWFolders->title().toStdString() + " | " +
                     w().textFieldResult->text().section(QLatin1Char('\n'), 0, 0).toStdString() + " | Erase " +
                     on(w().buttonErase) + " | Remove All " + on(w().buttonShredderRemoveAll) + " | Add " +
                     on(w().buttonAddToFolders);
    };
    w().windowProgress->installEventFilter(&watch);
    w().eraseTrash->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    w().windowProgress->removeEventFilter(&watch);
    EXPECT_EQ(underSheet, "Folders/Files to delete | Total Size To Clean: " +
                              engine::getFormattedStringForSize(trashItem->bytes) +
                              " | Erase disabled | Remove All disabled | Add disabled");
    EXPECT_GT(app->list().entries()[0].size, 0u);
    EXPECT_TRUE(w().buttonErase->isEnabled());
    EXPECT_TRUE(w().buttonShredderRemoveAll->isEnabled());
    EXPECT_TRUE(w().buttonAddToFolders->isEnabled());
}

// The Trash's erasure shows what it erases under its sheet, whatever the
// shred list holds (here nothing, measured by an earlier scan: "0 items"):
// the Trash's items in the list's place and their totals. When it is over
// the list and its own totals are back.
TEST_F(Controller, UnderTheTrashSheetThePageShowsTheTrashsItems) {
    const fs::path trash = testenv::home() / ".Trash";
    testenv::writeFile(trash / "Bank letter.pdf", std::string(6000, 'b'));
    testenv::writeFile(trash / "Old drafts" / "Chapter 1.txt", std::string(900, 'd'));
    start();
    ASSERT_TRUE(app->list().entries().empty());
    w().textFieldResult->setText(QString::fromStdString(morventa::resultText(0, 0)));
    const QString listTotals = w().textFieldResult->text();
    const std::atomic<bool> never{false};
    std::uint64_t bytes = 0, items = 0;
    for (const char* name : {"Bank letter.pdf", "Old drafts"}) {
        const auto measure = morventa::measurePath((trash / name).string(), never, never);
        ASSERT_TRUE(measure);
        bytes += measure->bytes;
        items += measure->items;
    }
    ASSERT_GE(items, 2u);

    std::string underSheet;
    ShowWatch watch;
    watch.shown = [&] {
        std::string rows;
        QAbstractItemModel* shown = w().tableViewTrash->model();
        for (int row = 0; shown && row < shown->rowCount(); ++row)
            rows += fs::path(app->trashShown().entries()[std::size_t(row)].path).filename().string() + ";";
        underSheet = std::string(w().tableViewTrash->isVisible() ? "Trash shown" : "Trash hidden") + " | " +
                     (w().tableViewFolders->isVisible() ? "list shown" : "list hidden") + " | " + rows + " | " +
                     w().textFieldResult->text().toStdString();
    };
    w().windowProgress->installEventFilter(&watch);
    w().eraseTrash->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    w().windowProgress->removeEventFilter(&watch);
    EXPECT_EQ(underSheet, "Trash shown | list hidden | Bank letter.pdf;Old drafts; | " +
                              morventa::resultText(bytes, items));
    EXPECT_TRUE(fs::is_empty(trash));

    app->showListPage();
    EXPECT_TRUE(w().tableViewFolders->isVisible());
    EXPECT_FALSE(w().tableViewTrash->isVisible());
    EXPECT_EQ(w().textFieldResult->text(), listTotals);
    EXPECT_TRUE(app->trashShown().entries().empty());
}

// An item the deleter refuses (a locked file, a folder holding one) stays in
// the Trash; both ways of emptying it end on the result page naming each
// item left, the file inside a folder rather than the folder, and log it.
// The Trash's items are counted as the list's are: a folder by what it held.
TEST_F(Controller, TrashItemsTheDeleterRefusesAreNamedOnTheResultPage) {
    const fs::path trash = testenv::home() / ".Trash";
    const std::string locked = (trash / "folder" / "locked").string();
    const std::string stuck = (trash / "stuck").string();
    struct Case {
        const char* what;
        bool removeItems;  // "Remove Trash Items", else "Erase Trash Files" in plain mode
    };
    for (const Case& c : {Case{"Remove Trash Items", true}, Case{"Erase Trash Files", false}}) {
        SCOPED_TRACE(c.what);
        testenv::writeFile(trash / "a", "a");
        testenv::writeFile(trash / "folder" / "free", "free");
        testenv::writeFile(trash / "folder" / "locked", "locked");
        testenv::writeFile(trash / "stuck", "stuck");
        start();
        // Refuses the locked file and the stuck item, as an immutable file is refused.
        app->shredEngine().setRemover([&](const std::string& path) {
            if (path == stuck) return EPERM;
            if (path == (trash / "folder").string()) {
                fs::remove(trash / "folder" / "free");
                return EPERM;
            }
            return engine::removeItemNoFollow(path);
        });
        testing::internal::CaptureStderr();
        if (c.removeItems) {
            AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
            w().deleteTrashButton->click();
        } else {
            w().eraseTrash->click();
        }
        ASSERT_TRUE(testenv::pumpUntil([&] { return idle() && app->tabView()->selectedIdentifier() == "Result"; }, 20));
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(fs::exists(trash / "a"));
        EXPECT_FALSE(fs::exists(trash / "folder" / "free"));
        EXPECT_TRUE(fs::exists(locked));
        EXPECT_TRUE(fs::exists(stuck));
        EXPECT_EQ(w().textFieldShredResultTitle->text(), "Deletion Finished");
        EXPECT_TRUE(w().textFieldShredResult->text().startsWith("Deleted, not overwritten: 2 items. "))
            << w().textFieldShredResult->text().toStdString();
        EXPECT_TRUE(w().textFieldShredResult->text().endsWith(" Not deleted (2):"))
            << w().textFieldShredResult->text().toStdString();
        const QStringList notes = w().shredNotes->stringList();
        ASSERT_EQ(notes.size(), 2);
        EXPECT_EQ(notes[0].toStdString(), locked + " \u2014 left in place: " + "operation not permitted");
        EXPECT_EQ(notes[1].toStdString(), stuck + " \u2014 left in place: " + "operation not permitted");
        EXPECT_TRUE(w().listViewShredNotes->isVisible());
        EXPECT_NE(log.find(locked), std::string::npos) << log;
        EXPECT_NE(log.find(stuck), std::string::npos) << log;
        app.reset();
        fs::remove_all(trash);
    }

    // Nothing left: the Trash's folder is said apart from what it held.
    testenv::writeFile(trash / "a", "a");
    testenv::writeFile(trash / "folder" / "b", "b");
    testenv::writeFile(trash / "folder" / "sub" / "c", "c");
    start();
    w().eraseTrash->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle() && app->tabView()->selectedIdentifier() == "Result"; }, 20));
    EXPECT_TRUE(w().textFieldShredResult->text().startsWith(
        "Deleted, not overwritten: 4 items, and the folder in the Trash itself. "))
        << w().textFieldShredResult->text().toStdString();
    EXPECT_TRUE(w().shredNotes->stringList().isEmpty());
}

// A home folder whose path goes through a link of the user's own (/home ->
// /var/home, a home on a linked disk) is the home all the same: both ways of
// emptying the Trash reach it. A Trash that still cannot be reached is said
// so on the result page, never passed off as a clean finish.
TEST_F(Controller, TheTrashOfAHomeBehindALinkIsEmptiedAndAnUnreachableOneIsReported) {
    const fs::path disk = testenv::scratch() / "var" / "home";
    const fs::path realHome = disk / "user";
    fs::create_directories(realHome);
    fs::create_directory_symlink(disk, testenv::scratch() / "linked-home");
    setenv("HOME", (testenv::scratch() / "linked-home" / "user").c_str(), 1);
    const fs::path trash = realHome / ".Trash";
    testenv::writeFile(trash / "a", std::string(100, 'a'));
    testenv::writeFile(trash / "folder" / "b", "b");
    start();
    const auto notes = [&] { return w().shredNotes->stringList(); };

    w().secureDeletionRow->click();
    w().eraseTrash->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_TRUE(fs::is_empty(trash));
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "Result");
    EXPECT_EQ(w().textFieldShredResult->text().toStdString(),
              "Overwritten and removed: 2 files. Items removed: 2, and the folder in the Trash itself. Nothing was "
              "left behind.");

    testenv::writeFile(trash / "c", "c");
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    w().buttonSettings->click();
    app->deleteTrash();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_TRUE(fs::is_empty(trash));
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "Settings");  // nothing to report

    // The Trash itself a link: what it points at stays, and both ways say so.
    const fs::path outside = testenv::scratch() / "outside";
    testenv::writeFile(outside / "keep", "keep");
    fs::remove_all(trash);
    fs::create_directory_symlink(outside, trash);
    w().eraseTrash->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "Result");
    EXPECT_EQ(w().textFieldShredResult->text().toStdString(),
              "Overwritten and removed: 0 files. Items removed: 0. Not erased as asked (1):");
    ASSERT_EQ(notes().size(), 1);
    EXPECT_TRUE(notes()[0].startsWith(QString::fromStdString(trash.string()))) << notes()[0].toStdString();
    EXPECT_TRUE(notes()[0].contains("symbolic link")) << notes()[0].toStdString();

    w().buttonSettings->click();
    AlertResponder::scriptButton("Alert!", platform::AlertFirstButtonReturn);
    app->deleteTrash();
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle(); }, 20));
    EXPECT_EQ(app->tabView()->selectedIdentifier(), "Result");
    // The plain removal never overwrites, even with secure deletion chosen.
    EXPECT_EQ(w().textFieldShredResultTitle->text(), "Deletion Finished");
    ASSERT_EQ(notes().size(), 1);
    EXPECT_TRUE(notes()[0].contains("symbolic link")) << notes()[0].toStdString();
    EXPECT_EQ(testenv::readFile(outside / "keep"), "keep");
}

}  // namespace

namespace {

// Page buttons that draw only an image get one from Morventa's resources.
TEST_F(Controller, PageButtonsSheetAndSettingsBarAreDrawnWhole) {
    start();
    const fs::path resources = fs::path(OSTRELLE_FIXTURES_DIR) / "../../resources/Morventa";
    struct ImageCase {
        const char* what;
        toolkit::ButtonHoverSimple* button;
        const char* image;
    };
    const ImageCase images[] = {
        {"Home", w().buttonHomeSettingsPage, morventa::kHomeImage},
        {"Back from the list", w().buttonBackTreePage, morventa::kBackImage},
        {"Back from the settings", w().buttonBackSettingsPage, morventa::kBackImage},
    };
    for (const ImageCase& c : images) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.button->normalImage(), &platform::imageNamed(c.image));
        EXPECT_FALSE(platform::imageNamedIn(resources, c.image).isNull());
    }

    // The delete option's caption and box on one line.
    const QString caption = QStringLiteral("Delete Folder Contents Only");
    EXPECT_GE(w().tableViewFolders->columnWidth(morventa::ShredListModel::DeleteOptionColumn),
              w().tableViewFolders->fontMetrics().horizontalAdvance(caption) + 16);
    EXPECT_FALSE(w().tableViewFolders->wordWrap());

    // The sheet says what it does and how to stop it from the moment it shows.
    app->beginProgressWindow(QStringLiteral("Abort Scan"));
    EXPECT_EQ(w().buttonAbort->text(), "Abort Scan");
    EXPECT_EQ(w().textFieldProgress->text(), "Preparing...");
    app->endProgressWindow();

    // The settings page's bar is as white as the page.
    w().buttonSettings->click();
    QWidget* bar = w().tabViewButton->currentWidget();
    bar->resize(w().tabViewButton->size());
    const QImage image = bar->grab().toImage();
    for (const QPoint& p : {QPoint(1, 1), QPoint(image.width() - 2, image.height() - 2)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
}

}  // namespace

namespace {

// Each home tile's line sits under its tile, whole, for every deletion mode
// and method name, whether the program starts in that mode or it is chosen
// in Settings while the home page is out of sight.
TEST_F(Controller, EachTilesLineFitsUnderItsTileForEveryMethod) {
    auto checkHome = [&](const char* how) {
        SCOPED_TRACE(how);
        testenv::pumpFor(0.05);
        ASSERT_EQ(app->tabView()->selectedIdentifier(), "1");
        const struct {
            morventa::HomeTile* tile;
            QLabel* line;
        } columns[] = {{w().eraseFile, w().eraseFileLine},
                       {w().eraseTrash, w().eraseTrashLine},
                       {w().deleteTrashButton, w().deleteTrashLine}};
        QWidget* panel = w().eraseFileLine->parentWidget();
        for (const auto& c : columns) {
            SCOPED_TRACE(c.line->text().toStdString());
            const QRect tile(c.tile->mapTo(panel, QPoint(0, 0)), c.tile->size());
            const QRect line(c.line->mapTo(panel, QPoint(0, 0)), c.line->size());
            EXPECT_GT(line.top(), tile.bottom()) << "the line is drawn over its tile";
            EXPECT_GE(line.height(), c.line->heightForWidth(c.line->width())) << "the line is cut";
            EXPECT_TRUE(panel->rect().contains(line)) << "the line runs out of its panel";
        }
    };
    for (int option = -1; option < 9; ++option) {
        SCOPED_TRACE(option);
        morventa::flushPresetData({{"presetName", "General"}, {"File Deletion Option", option}});
        start();
        checkHome("started so");
        app.reset();
    }
    start();
    for (int option = 0; option < 9; ++option) {
        SCOPED_TRACE(option);
        w().buttonSettings->click();
        w().secureDeletionRow->click();
        w().popUpButtonFileDeletionMethod->setCurrentIndex(option);
        app->popUpButtonFileDeletionMethodClicked();
        w().buttonHomeSettingsPage->click();
        checkHome("chosen in Settings");
    }
}

}  // namespace
