// Morventa's window dragged in as far as it goes, at the scale the process
// draws at (run at 1, 1.25 and 1.5): every page whole, judged from the
// widgets' geometry; the "Not deleted" list tells long folders apart.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Alerts.h"
#include "Clock.h"
#include "MorventaAppDelegate.h"
#include "PathListDelegate.h"
#include "ShredEngine.h"
#include "ShredPresets.h"
#include "SmallestWindow.h"
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using morventa::AppDelegate;

namespace {

toolkit::ShellServices shellForSmallest() {
    toolkit::ShellServices s;
    s.ownBundlePath = [] { return fs::path("/Applications/Ostrelle.app/Contents/MacOS/Morventa.app"); };
    s.launchApplication = [](const fs::path&) -> std::optional<pid_t> { return std::nullopt; };
    s.runningApplications = [](const std::string&) { return std::vector<platform::RunningApplication>{}; };
    s.activate = [](const platform::RunningApplication&) { return true; };
    s.openURL = [](const std::string&) { return true; };
    s.openMakerPage = [](int) {};
    s.terminate = [] {};
    return s;
}

struct MorventaSmallest : testing::Test {
    std::unique_ptr<AppDelegate> app;

    void SetUp() override { platform::Clock::setTimeScale(0.001); }
    void TearDown() override { app.reset(); }
    void start() {
        app = std::make_unique<AppDelegate>(shellForSmallest());
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
    }
    morventa::MorventaWindow& w() { return app->ui(); }
    bool idle() {
        return app->workersActive() == 0 && !app->shredderScanRunning() && !app->shredderCleanRunning() &&
               !w().windowProgress->isVisible();
    }
    // The page shown now, at the least size the window allows.
    void expectWholeAtSmallest() {
        const QSize size = testenv::showAtSmallest(app->window());
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at scale " +
                     std::to_string(testenv::drawingScale()));
        EXPECT_EQ(testenv::describeFaults(app->window()), "");
    }
};

// A 255-byte folder name that differs from its sibling's only at its end.
std::string longFolder(int number) {
    std::string stem = "Scanned letters from the insurance company";
    while (stem.size() < 251) stem += " about the claim";
    stem.resize(251);
    return stem + " (" + std::to_string(number) + ")";
}

// The home page, in every deletion mode and with every method, whose names
// its tile lines give: the tiles keep their titles whole (on two lines at
// most) above their pictures, and each line stands whole under its tile.
TEST_F(MorventaSmallest, TheHomePageIsWholeForEveryMethod) {
    for (int option = -1; option < 9; ++option) {
        SCOPED_TRACE(option);
        morventa::flushPresetData({{"presetName", "General"}, {"File Deletion Option", option}});
        start();
        ASSERT_EQ(app->tabView()->selectedIdentifier(), "1");
        expectWholeAtSmallest();
        const struct {
            morventa::HomeTile* tile;
            QLabel* line;
        } columns[] = {{w().eraseFile, w().eraseFileLine},
                       {w().eraseTrash, w().eraseTrashLine},
                       {w().deleteTrashButton, w().deleteTrashLine}};
        for (const auto& c : columns) {
            SCOPED_TRACE(c.tile->title().toStdString());
            const QRectF inner = QRectF(c.tile->rect()).adjusted(10, 10, -10, -10);
            const QStringList lines = c.tile->titleLines(inner.width());
            EXPECT_LE(lines.size(), 2);
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.tile->title()) << "the title is cut";
            for (const QString& line : lines)
                EXPECT_LE(QFontMetricsF(c.tile->titleFont()).horizontalAdvance(line), inner.width());
            const QRectF title = c.tile->titleRect(), picture = c.tile->pictureRect();
            EXPECT_GE(picture.top(), title.bottom()) << "the title runs over the picture";
            EXPECT_GE(picture.width(), morventa::HomeTile::kLeastPicture);
            EXPECT_TRUE(inner.contains(picture));
            EXPECT_GT(c.line->mapTo(app->window(), QPoint(0, 0)).y(),
                      c.tile->mapTo(app->window(), QPoint(0, c.tile->height() - 1)).y());
        }
        app.reset();
    }
}

// The settings page and the list page, filled: every column of the list in
// sight beside a description of some width, the sort pop-up on its bar.
TEST_F(MorventaSmallest, TheSettingsAndTheListAreWhole) {
    const fs::path dir = testenv::scratch() / "files";
    std::vector<fs::path> chosen{dir / "Old tax return.pdf", dir / "Passwords.txt"};
    for (int number : {1, 2}) chosen.push_back(dir / longFolder(number));
    for (const fs::path& path : chosen)
        testenv::writeFile(path.has_extension() ? path : path / "Locked.jpg", std::string(4000, 'x'));
    start();
    w().buttonSettings->click();
    ASSERT_EQ(app->tabView()->selectedIdentifier(), "Settings");
    expectWholeAtSmallest();

    w().buttonBackSettingsPage->click();
    w().eraseFile->click();
    platform::AlertResponder::script("Locate Folders/Files to add", {platform::AlertFirstButtonReturn, chosen});
    w().buttonAddToFolders->click();
    ASSERT_TRUE(testenv::pumpUntil([&] { return w().textFieldResult->text().startsWith("Total Size"); }, 20));
    ASSERT_TRUE(testenv::pumpUntil([&] { return idle() && app->list().entries().size() == chosen.size(); }, 20));
    expectWholeAtSmallest();
    QTableView* table = w().tableViewFolders;
    EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width()) << "a column leaves the table's sight";
    EXPECT_GE(table->columnWidth(morventa::ShredListModel::DescriptionColumn), 200);
    EXPECT_TRUE(w().viewTTBWFolders->rect().contains(w().popUpButtonFolders->geometry()));
}

// The result of a removal that left a file of the same name in each of two
// folders whose 255-byte names differ only at their end: the page is whole,
// and the two lines of "Not deleted" read apart, each with its folder's end,
// the file's name and the reason whole.
TEST_F(MorventaSmallest, TheResultTellsLongFoldersApart) {
    start();
    const std::string reason = "left in place: operation not permitted";
    morventa::ShredOutcome outcome;
    outcome.plainDeletion = true;
    outcome.itemsRemoved = 3;
    const fs::path trash = testenv::home() / ".Trash";
    for (int number : {1, 2}) outcome.notes.push_back({(trash / longFolder(number) / "Locked.jpg").string(), reason});
    app->showShredResult(outcome, false);
    ASSERT_EQ(app->tabView()->selectedIdentifier(), "Result");
    expectWholeAtSmallest();

    QListView* notes = w().listViewShredNotes;
    auto* delegate = dynamic_cast<controls::PathListDelegate*>(notes->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStringList shown;
    for (int row = 0; row < notes->model()->rowCount(); ++row) {
        const QModelIndex index = notes->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(notes->viewport());
        option.rect = notes->visualRect(index);
        option.widget = notes;
        ASSERT_TRUE(notes->viewport()->rect().contains(option.rect)) << row;
        shown << delegate->shownText(option, index);
        SCOPED_TRACE(shown.back().toStdString());
        EXPECT_TRUE(shown.back().endsWith(" (" + QString::number(row + 1) + ")/Locked.jpg \u2014 " +
                                          QString::fromStdString(reason)));
        EXPECT_LE(QFontMetricsF(notes->font()).horizontalAdvance(shown.back()), option.rect.width());
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NE(shown[0], shown[1]);
}

}  // namespace
