// The iPhoto cleaner's two pages alone: they show what the cleaner tells and
// tell what the user clicks, ticks and chooses; the cleaner gives the
// results page its model.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>

#include <filesystem>
#include <memory>

#include "Child.h"
#include "IPhotoOutlineView.h"
#include "IPhotoPanel.h"
#include "IPhotoResultsModel.h"
#include "TestEnvironment.h"
#include "TitledButton.h"
#include "ViewTableTopBar.h"
#include "pages/PageTabView.h"
#include "pages/ToolPages.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrelle;

// Puts both iPhoto pages in one tab view that is shown, so their widgets have a real size and
// position.
struct Pages {
    MainPageTabView tabs;
    IPhotoLibraryPage* library = new IPhotoLibraryPage(tabs);
    IPhotoResultsPage* results = new IPhotoResultsPage(tabs);

    // The events are processed after show so the layout is done before any test reads geometry or
    // sends mouse events.
    Pages() {
        tabs.resize(812, 440);
        tabs.show();
        QCoreApplication::processEvents();
    }
    template <typename T>
    T* onLibrary(const char* name) const {
        return testenv::child<T>(*library, name);
    }
    template <typename T>
    T* onResults(const char* name) const {
        return testenv::child<T>(*results, name);
    }
};

TEST(IPhotoPages, LibraryPageShowsWhatTheCleanerTells) {
    Pages p;
    // The folder is made under the test home so the shown state's icon path points at a folder
    // that exists.
    const fs::path folder = testenv::home() / "Pictures" / "iPhoto Library";
    fs::create_directories(folder);
    auto* box = p.onLibrary<QWidget>("boxDetailedResults");
    auto* icon = p.onLibrary<QLabel>("imageViewSelectedLibraryIcon");

    IPhotoLibraryState shown;
    shown.iconLibrary = QString::fromStdString(folder.string());
    shown.name = QStringLiteral("iPhoto Library");
    shown.location = QString::fromStdString(folder.parent_path().string() + "/");
    shown.scanEnabled = true;
    shown.resultBoxShown = true;
    shown.statusShort = QStringLiteral("Scan Complete");
    shown.resultShort = QStringLiteral("3 photos");
    shown.detailedResultsEnabled = true;
    // None has no icon library; its iconLibrary stays empty.
    IPhotoLibraryState none;
    none.name = QStringLiteral("! Default Library not found.");
    none.location = QStringLiteral("Please click the \"Change Library\" button");
    none.scanEnabled = false;
    none.resultBoxShown = false;
    none.detailedResultsEnabled = false;
    // Going back to shown after none checks that showState sets every field again each time, not
    // only the first time.
    for (const IPhotoLibraryState& state : {shown, none, shown}) {
        SCOPED_TRACE(state.name.toStdString());
        p.library->showState(state);
        EXPECT_EQ(p.onLibrary<QLabel>("textFieldSelectedLibraryName")->text(), state.name);
        EXPECT_EQ(p.onLibrary<QLabel>("textFieldSelectedLibraryLocation")->text(), state.location);
        EXPECT_EQ(p.onLibrary<TitledButton>("buttonScanLibrary")->isEnabled(), state.scanEnabled);
        EXPECT_EQ(!box->isHidden(), state.resultBoxShown);
        EXPECT_EQ(p.onLibrary<QLabel>("textFieldScanStatusShort")->text(), state.statusShort);
        EXPECT_EQ(p.onLibrary<QLabel>("textFieldScanResultShort")->text(), state.resultShort);
        EXPECT_EQ(p.onLibrary<TitledButton>("buttonDetailedResults")->isEnabled(), state.detailedResultsEnabled);
        // Only the empty icon path is checked: it must leave no pixmap.
        if (state.iconLibrary.isEmpty()) {
            EXPECT_TRUE(icon->pixmap().isNull());
        }
    }
    // showResult sets its own field, apart from showState.
    p.library->showResult(QStringLiteral("Found 3 photos"));
    EXPECT_EQ(p.onLibrary<QLabel>("textFieldResult")->text(), "Found 3 photos");
}

// Each button tells its ask once, and only while it is open.
TEST(IPhotoPages, LibraryPageButtonsTellTheAsks) {
    Pages p;
    QSignalSpy scan(p.library, &IPhotoLibraryPage::scanClicked), change(p.library, &IPhotoLibraryPage::changeLibraryClicked),
        detailed(p.library, &IPhotoLibraryPage::detailedResultsClicked), back(p.library, &IPhotoLibraryPage::backClicked);
    // A fresh page has all four buttons open, so each click counts once.
    p.onLibrary<TitledButton>("buttonScanLibrary")->click();
    p.onLibrary<TitledButton>("buttonChangeLibrary")->click();
    p.onLibrary<TitledButton>("buttonDetailedResults")->click();
    p.onLibrary<TitledButton>("backIPhoto")->click();
    EXPECT_EQ(scan.count(), 1);
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(detailed.count(), 1);
    EXPECT_EQ(back.count(), 1);

    // Only the two flags matter here; clicks on the shut buttons must not add to their counts.
    IPhotoLibraryState shut;
    shut.scanEnabled = false;
    shut.detailedResultsEnabled = false;
    p.library->showState(shut);
    p.onLibrary<TitledButton>("buttonScanLibrary")->click();
    p.onLibrary<TitledButton>("buttonDetailedResults")->click();
    EXPECT_EQ(scan.count(), 1);
    EXPECT_EQ(detailed.count(), 1);
}

TEST(IPhotoPages, ResultsPageShowsTheStateAndTellsTheAsks) {
    Pages p;
    auto* all = p.onResults<QCheckBox>("buttonCheckBoxIPhotoMainList");
    auto* clean = p.onResults<TitledButton>("buttonErase");
    EXPECT_EQ(p.onResults<controls::ViewTableTopBarWide>("viewTTBWIPhoto")->title(), "iPhoto Scan Detailed Results");

    // What the box shows, and what a click on it tells: it moves on as a
    // three-state box does.
    struct Case {
        CheckState shown;
        Qt::CheckState box;
        CheckState told;
    };
    // Each row follows the cycle of a Qt three-state box: Unchecked to PartiallyChecked,
    // PartiallyChecked to Checked, Checked to Unchecked.
    const Case cases[] = {{CheckState::Off, Qt::Unchecked, CheckState::Mixed},
                          {CheckState::Mixed, Qt::PartiallyChecked, CheckState::On},
                          {CheckState::On, Qt::Checked, CheckState::Off}};
    QSignalSpy selectAll(p.results, &IPhotoResultsPage::selectAllClicked);
    for (const Case& c : cases) {
        IPhotoResultsState state;
        state.selectAll = c.shown;
        // Clean is open in every case except Off.
        state.cleanEnabled = c.shown != CheckState::Off;
        state.selectedText = QStringLiteral("Selected: %1 items").arg(int(c.shown));
        p.results->showState(state);
        EXPECT_EQ(all->checkState(), c.box);
        EXPECT_EQ(clean->isEnabled(), state.cleanEnabled);
        EXPECT_EQ(p.onResults<QLabel>("textFieldIPhotoDataSelected")->text(), state.selectedText);
        // takeLast takes the signal out of the spy, so each case reads only its own click.
        all->click();
        ASSERT_FALSE(selectAll.isEmpty());
        EXPECT_EQ(selectAll.takeLast().at(0).value<CheckState>(), c.told);
    }

    QSignalSpy sort(p.results, &IPhotoResultsPage::sortChosen), cleans(p.results, &IPhotoResultsPage::cleanClicked),
        startOver(p.results, &IPhotoResultsPage::startOverClicked), marks(p.results, &IPhotoResultsPage::markClicked);
    // Emitting activated stands for the user choosing entry 2, without a mouse.
    emit p.onResults<QComboBox>("popUpButtonIPhotoMainList")->activated(2);
    ASSERT_EQ(sort.count(), 1);
    EXPECT_EQ(sort.at(0).at(0).toInt(), 2);
    clean->click();
    p.onResults<TitledButton>("buttonStartOverIPhoto")->click();
    EXPECT_EQ(cleans.count(), 1);
    EXPECT_EQ(startOver.count(), 1);
    // A default state with Clean shut; the click that follows must not add to cleans.
    IPhotoResultsState shut;
    shut.cleanEnabled = false;
    p.results->showState(shut);
    clean->click();
    EXPECT_EQ(cleans.count(), 1);

    // A category's box and a photo's mark are told with their node.
    NewDir category, photo;
    auto* outline = p.onResults<IPhotoOutlineView>("outlineViewIPhoto");
    emit outline->categoryCheckBoxClicked(&category);
    emit outline->photoMarkFlipped(&photo);
    ASSERT_EQ(marks.count(), 2);
    EXPECT_EQ(marks.at(0).at(0).value<NewDir*>(), &category);
    EXPECT_EQ(marks.at(1).at(0).value<NewDir*>(), &photo);
}

// The outline shows the cleaner's model; a model that goes before the page
// leaves the outline with none, and the page still draws and takes clicks.
TEST(IPhotoPages, ResultsOutlineOutlivesItsModel) {
    Pages p;
    auto* outline = p.onResults<IPhotoOutlineView>("outlineViewIPhoto");
    IPhotoRoots roots;
    // The model sits in a unique_ptr so the test can delete it while the page lives on.
    auto model = std::make_unique<IPhotoResultsModel>();
    // roots is declared before the model, so it outlives the model's use of it.
    model->setArray(&roots);
    p.results->setModel(model.get(), {});
    EXPECT_EQ(outline->resultsModel(), model.get());
    EXPECT_EQ(outline->model(), model.get());

    // Deleting the model must clear the outline's results model without a call to the page.
    model.reset();
    EXPECT_EQ(outline->resultsModel(), nullptr);
    // grab paints the page once with no model behind the outline.
    p.results->grab();
    // A press and then a move at (30, 10) in viewport coordinates; the global position is mapped
    // from the same point.
    const QPoint at(30, 10);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove}) {
        QMouseEvent event(type, at, outline->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(outline->viewport(), &event);
    }
    // With no model there is nothing to hover, so the hover grid stays null.
    EXPECT_EQ(outline->hover().grid, nullptr);
}

}  // namespace
