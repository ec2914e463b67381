// The extensions page alone: it shows what the extensions manager tells and
// tells what the user clicks, ticks and chooses; the manager gives it its lists.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTableView>

#include "Child.h"
#include "ExtensionsManager.h"
#include "TestEnvironment.h"
#include "TitledButton.h"
#include "ViewSubListHeader.h"
#include "pages/PageTabView.h"
#include "pages/ToolPages.h"

namespace {

using namespace ostrelle;

// The page over a manager's lists holding two kinds.
struct ExtPage {
    // Members are built in the order they are declared, so tabs exists before the page is made
    // with it, and every child lookup below runs once the page exists.
    MainPageTabView tabs;
    ExtensionsPage* page = new ExtensionsPage(tabs);
    ExtensionsManager manager;
    // Each lookup runs once, when the fixture is built, so these pointers stay the same for the
    // whole test; the strings are the page's object names.
    QTableView* kinds = testenv::child<QTableView>(*page, "tableViewExtMainList");
    QTableView* addOns = testenv::child<QTableView>(*page, "tableViewExtSubList");
    QCheckBox* mainBox = testenv::child<QCheckBox>(*page, "buttonCheckBoxExtMainList");
    QCheckBox* subBox = testenv::child<QCheckBox>(*page, "buttonCheckBoxExtSubList");
    QComboBox* mainPopUp = testenv::child<QComboBox>(*page, "popUpButtonExtMainList");
    QComboBox* subPopUp = testenv::child<QComboBox>(*page, "popUpButtonExtSubList");
    controls::ViewSubListHeader* header = testenv::child<controls::ViewSubListHeader>(*page, "viewExtSubListHeader");
    TitledButton* clean = testenv::child<TitledButton>(*page, "buttonEraseExt");

    // The page gets the manager's models before the lists are filled and reloaded, so the reload
    // reaches the very models the views hold.
    ExtPage() {
        page->setModels(manager.mainModel(), manager.subModel());
        ExtListItem a, b;
        a.description = "Widgets";
        b.description = "Login Items";
        // Two kinds give the main list rows 0 and 1, so selecting row 1 later picks a row that
        // exists.
        manager.lists().setKinds({a, b});
        manager.reloadExtTableViews();
    }
};

TEST(ExtensionsPage, ShowsWhatTheManagerTells) {
    ExtPage p;
    // Compared by pointer: the views must hold the manager's own models.
    EXPECT_EQ(p.kinds->model(), p.manager.mainModel());
    EXPECT_EQ(p.addOns->model(), p.manager.subModel());

    // CheckState::Mixed must show as Qt::PartiallyChecked and CheckState::On as Qt::Checked.
    p.page->showBoxes(CheckState::Mixed, CheckState::On);
    EXPECT_EQ(p.mainBox->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(p.subBox->checkState(), Qt::Checked);
    p.page->setCleanEnabled(true);
    EXPECT_TRUE(p.clean->isEnabled());

    // Shut lists shut Clean too; opening them leaves Clean as it is.
    p.page->setListsEnabled(false);
    // Every control of both lists is checked, and Clean with them; the object name is streamed so
    // that a failure names the widget.
    for (QWidget* w : std::initializer_list<QWidget*>{p.kinds, p.addOns, p.mainBox, p.subBox, p.mainPopUp,
                                                      p.subPopUp, p.clean})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    p.page->setListsEnabled(true);
    EXPECT_TRUE(p.kinds->isEnabled());
    EXPECT_TRUE(p.subPopUp->isEnabled());
    EXPECT_FALSE(p.clean->isEnabled());

    // showSubSort(2) picks the third entry of the add-on sort popup.
    p.page->showKind(QStringLiteral("Widgets"), QIcon());
    p.page->showSubSort(2);
    EXPECT_EQ(p.header->title(), "Widgets");
    EXPECT_EQ(p.subPopUp->currentIndex(), 2);
    // clearKind resets the whole add-on side: the header title is emptied, the box is unchecked
    // and shut, and the sort goes back to index 0 and is shut.
    p.page->clearKind();
    EXPECT_TRUE(p.header->title().isEmpty());
    EXPECT_EQ(p.subBox->checkState(), Qt::Unchecked);
    EXPECT_FALSE(p.subBox->isEnabled());
    EXPECT_EQ(p.subPopUp->currentIndex(), 0);
    EXPECT_FALSE(p.subPopUp->isEnabled());
    // Showing a kind after a clear opens the add-on box and sort popup again.
    p.page->showKind(QStringLiteral("Login Items"), QIcon());
    EXPECT_TRUE(p.subBox->isEnabled());
    EXPECT_TRUE(p.subPopUp->isEnabled());

    // A row the manager asks for is shown selected and told back; -1 clears it.
    QSignalSpy rows(p.page, &ExtensionsPage::mainRowSelected);
    // Row 1 is "Login Items", the second kind set in the fixture.
    p.page->selectMainRow(1);
    EXPECT_EQ(p.kinds->selectionModel()->selectedRows().size(), 1);
    p.page->selectMainRow(-1);
    EXPECT_TRUE(p.kinds->selectionModel()->selectedRows().isEmpty());
    // Both calls emit, -1 included, so the spy holds two signals: first 1, then -1.
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 1);
    EXPECT_EQ(rows.at(1).at(0).toInt(), -1);
}

TEST(ExtensionsPage, ControlsTellWhatTheUserAsks) {
    ExtPage p;
    QSignalSpy mainBox(p.page, &ExtensionsPage::mainSelectAllClicked),
        subBox(p.page, &ExtensionsPage::subSelectAllClicked), mainSort(p.page, &ExtensionsPage::mainSortChosen),
        subSort(p.page, &ExtensionsPage::subSortChosen), rows(p.page, &ExtensionsPage::mainRowSelected),
        clean(p.page, &ExtensionsPage::cleanClicked);

    // The add-on list's controls wait for a kind.
    p.page->showKind(QStringLiteral("Widgets"), QIcon());
    p.mainBox->setCheckState(Qt::PartiallyChecked);
    p.mainBox->click();  // mixed -> on
    p.subBox->setCheckState(Qt::Checked);
    p.subBox->click();  // on -> off
    ASSERT_EQ(mainBox.count(), 1);
    EXPECT_EQ(mainBox.at(0).at(0).value<CheckState>(), CheckState::On);
    ASSERT_EQ(subBox.count(), 1);
    EXPECT_EQ(subBox.at(0).at(0).value<CheckState>(), CheckState::Off);

    p.mainPopUp->activated(1);
    p.subPopUp->activated(2);
    ASSERT_EQ(mainSort.count(), 1);
    EXPECT_EQ(mainSort.at(0).at(0).toInt(), 1);
    ASSERT_EQ(subSort.count(), 1);
    EXPECT_EQ(subSort.at(0).at(0).toInt(), 2);

    p.kinds->selectRow(0);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 0);

    // Clean tells its click only while it may be clicked.
    p.page->setCleanEnabled(false);
    p.clean->click();
    EXPECT_EQ(clean.count(), 0);
    p.page->setCleanEnabled(true);
    p.clean->click();
    EXPECT_EQ(clean.count(), 1);
}

}  // namespace
