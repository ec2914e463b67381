// The cookie page driven through the real controller: its tables show the
// controller's cookie lists, the search fields filter them, the send buttons
// move the selected domains and keep the Apply button honest, the browser
// tabs switch the page, and refreshes reach the tables.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>


#include <filesystem>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "ButtonSettingsTop.h"
#include "CookieLists.h"
#include "CookieSettingsPage.h"
#include "HoverButtonSettingsApply.h"
#include "PlistValue.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using browsers::CookieBrowser;
using browsers::CookieTable;
using ostrelle::CookieSettingsPage;
using Strings = std::vector<std::string>;

using testenv::chromeCookies;
using testenv::writeChromeCookies;

// What a table shows: as many rows as the view was told of (a table that
// missed a reload keeps its old count), each read through the view's model.
Strings rowsOf(const QTableView* table) {
    Strings out;
    for (int row = 0; row < table->verticalHeader()->count(); ++row)
        out.push_back(table->model()->index(row, 0).data().toString().toStdString());
    return out;
}

void selectRows(QTableView* table, const std::vector<int>& rows) {
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

const Strings kHosts = {"zeta.io", ".Mail.EXAMPLE.com", "alpha.org", "shop.example.net", "examplary.dev",
                        "beta.Example.org"};
const Strings kSorted = {"alpha.org", "beta.Example.org", "examplary.dev", "Mail.EXAMPLE.com", "shop.example.net",
                         "zeta.io"};

class CookiePage : public testing::Test {
protected:
    void SetUp() override {
        writeChromeCookies(kHosts);
        controller.awakeFromNib();
        page = controller.cookieSettings().page();
        ASSERT_NE(page, nullptr);
        apply.setDisabled(true);
        page->setApplyButton(&apply);
    }

    ostrelle::AppDelegate controller;
    controls::HoverButtonSettingsApply apply;
    CookieSettingsPage* page = nullptr;
};

TEST_F(CookiePage, TypingInASearchFieldFiltersItsTableInOrderRegardlessOfCase) {
    QTableView* table = page->tableViewChromeCookiesToDelete;
    QLineEdit* field = page->searchFieldChromeCookiesToDelete;
    EXPECT_EQ(rowsOf(table), kSorted);
    EXPECT_EQ(page->tableViewChromeCookiesToDelete, page->table(CookieBrowser::Chrome, CookieTable::ToDelete));

    struct Case {
        const char* text;
        Strings rows;
    };
    const Case cases[] = {
        {"EXAMPLE", {"beta.Example.org", "Mail.EXAMPLE.com", "shop.example.net"}},
        {"exam", {"beta.Example.org", "examplary.dev", "Mail.EXAMPLE.com", "shop.example.net"}},
        {".ORG", {"alpha.org", "beta.Example.org"}},
        {"nowhere", {}},
        {"", kSorted},
    };
    for (const Case& c : cases) {
        field->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(rowsOf(table), c.rows) << '"' << c.text << '"';
        EXPECT_EQ(controller.cookieSettings().lists()->searchText(CookieBrowser::Chrome, CookieTable::ToDelete), c.text);
    }
    // The delete list itself is never narrowed by a filter, and each table
    // has its own field.
    field->setText(QStringLiteral("zeta"));
    EXPECT_EQ(controller.cookieSettings().lists()->masterList(CookieBrowser::Chrome, CookieTable::ToDelete), kSorted);
    EXPECT_EQ(controller.cookieSettings().lists()->searchText(CookieBrowser::Chrome, CookieTable::ToKeep), "");
    EXPECT_EQ(rowsOf(page->tableViewFirefoxCookiesToDelete), Strings{});
}

TEST_F(CookiePage, SendingTheSelectionMovesItUnderBothFiltersAndTracksTheApplyButton) {
    QTableView* del = page->tableViewChromeCookiesToDelete;
    QTableView* keep = page->tableViewChromeCookiesToKeep;
    QPushButton* toKeep = page->buttonChromeSendCookieDelToKeep;
    QPushButton* toDelete = page->buttonChromeSendCookieKeepToDel;
    page->searchFieldChromeCookiesToDelete->setText(QStringLiteral("example"));
    page->searchFieldChromeCookiesToKeep->setText(QStringLiteral(".org"));
    ASSERT_EQ(rowsOf(del), (Strings{"beta.Example.org", "Mail.EXAMPLE.com", "shop.example.net"}));
    // Settings as saved: the scheduled items exist once a scan tree was
    // merged, and nothing differs from the snapshots.
    platform::PlistDict description{{engine::scanitem::kDescription, "Junk Files"}};
    platform::PlistDict junk{{engine::scanitem::kDescriptionDictionary, description},
                             {engine::scanitem::kMarkScheduleItem, 1}};
    controller.presets().dictAutoM[engine::kItemsToClean] = platform::PlistArray{junk};
    controller.presets().dictAutoMTemp = controller.presets().dictAutoM;
    ASSERT_TRUE(controller.presets().matchedPrefs());

    // Rows of the filtered table, not of the whole list, are what moves.
    selectRows(del, {0, 2});
    ASSERT_TRUE(toKeep->isEnabled());
    toKeep->click();

    EXPECT_EQ(rowsOf(del), Strings{"Mail.EXAMPLE.com"});
    EXPECT_EQ(rowsOf(keep), Strings{"beta.Example.org"}) << "the keep table keeps its own filter";
    EXPECT_EQ(controller.cookieSettings().lists()->masterList(CookieBrowser::Chrome, CookieTable::ToKeep),
              (Strings{"beta.Example.org", "shop.example.net"}));
    EXPECT_EQ(controller.cookieSettings().lists()->masterList(CookieBrowser::Chrome, CookieTable::ToDelete),
              (Strings{"alpha.org", "examplary.dev", "Mail.EXAMPLE.com", "zeta.io"}));
    EXPECT_FALSE(toKeep->isEnabled());
    EXPECT_FALSE(del->selectionModel()->hasSelection());
    EXPECT_FALSE(apply.disabled()) << "a changed keep list is something to apply";
    EXPECT_TRUE(apply.isEnabled());

    // Back again: the keep list is as saved, so Apply has nothing to do.
    page->searchFieldChromeCookiesToKeep->clear();
    ASSERT_EQ(rowsOf(keep), (Strings{"beta.Example.org", "shop.example.net"}));
    selectRows(keep, {0, 1});
    ASSERT_TRUE(toDelete->isEnabled());
    toDelete->click();
    EXPECT_EQ(rowsOf(keep), Strings{});
    EXPECT_EQ(rowsOf(del), (Strings{"beta.Example.org", "Mail.EXAMPLE.com", "shop.example.net"}));
    EXPECT_FALSE(toDelete->isEnabled());
    EXPECT_TRUE(apply.disabled());

    // Without an Apply button (or once it is gone) a send still works.
    page->setApplyButton(nullptr);
    selectRows(del, {1});
    toKeep->click();
    EXPECT_TRUE(controller.cookieSettings().allowedListContains(CookieBrowser::Chrome, "Mail.EXAMPLE.com"));
}

TEST_F(CookiePage, ASendButtonIsEnabledExactlyWhileItsTableHasASelectedRow) {
    controller.cookieSettings().lists()->sendCookieToKeep(CookieBrowser::Chrome, {0, 5});  // alpha.org, zeta.io
    struct Case {
        CookieTable from;
        QLineEdit* field;
    };
    const Case cases[] = {{CookieTable::ToDelete, page->searchFieldChromeCookiesToDelete},
                          {CookieTable::ToKeep, page->searchFieldChromeCookiesToKeep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from == CookieTable::ToDelete ? "delete table" : "keep table");
        QTableView* table = page->table(CookieBrowser::Chrome, c.from);
        QPushButton* button = page->sendButton(CookieBrowser::Chrome, c.from);
        QPushButton* other = page->sendButton(CookieBrowser::Chrome,
                                              c.from == CookieTable::ToDelete ? CookieTable::ToKeep
                                                                              : CookieTable::ToDelete);
        ASSERT_FALSE(rowsOf(table).empty());
        EXPECT_FALSE(button->isEnabled()) << "nothing selected yet";

        selectRows(table, {0});
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(other->isEnabled()) << "the other table has no selection";
        table->clearSelection();
        EXPECT_FALSE(button->isEnabled());

        // A filter reloads the table, which drops the selection quietly.
        selectRows(table, {0});
        ASSERT_TRUE(button->isEnabled());
        c.field->setText(QStringLiteral("a"));
        EXPECT_FALSE(table->selectionModel()->hasSelection());
        EXPECT_FALSE(button->isEnabled());
        c.field->clear();
    }
}

TEST_F(CookiePage, ABrowserTabShowsItsItemAndIsTheOnlyClickedTabUnlessDisabled) {
        struct Case {
        controls::ButtonSettingsTop* tab;
        CookieBrowser browser;
        const char* item;
    };
    const Case cases[] = {
        {page->buttonCookiesSettingsTabSafari, CookieBrowser::Safari, "2"},
        {page->buttonCookiesSettingsTabFirefox, CookieBrowser::Firefox, "3"},
        {page->buttonCookiesSettingsTabChrome, CookieBrowser::Chrome, "4"},
        {page->buttonCookiesSettingsTabOpera, CookieBrowser::Opera, "5"},
    };
    const char* captions[] = {"Safari", "Firefox", "Google Chrome", "Opera"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cases[i].tab->title().toStdString(), captions[i]);
    ASSERT_EQ(page->tabViewCookies->selectedIdentifier(), "1");
    ASSERT_NE(page->tabViewCookies->page("1"), nullptr);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string before = page->tabViewCookies->selectedIdentifier();
        c.tab->setDisabled(true);
        controller.cookieSettings().tabClicked(c.browser);
        EXPECT_EQ(page->tabViewCookies->selectedIdentifier(), before);
        EXPECT_FALSE(c.tab->clicked());

        c.tab->setDisabled(false);
        c.tab->click();  // the real wiring
        EXPECT_EQ(page->tabViewCookies->selectedIdentifier(), c.item);
        for (const Case& each : cases) EXPECT_EQ(each.tab->clicked(), each.tab == c.tab) << each.item;
    }
}

TEST_F(CookiePage, RefreshesReachTheTable) {
    QTableView* table = page->tableViewChromeCookiesToDelete;
    page->searchFieldChromeCookiesToDelete->setText(QStringLiteral("org"));
    selectRows(table, {0});

    // The clean took the store's cookies; a new one came meanwhile.
    writeChromeCookies({"after.clean.org", "other.net"});
    controller.cookieSettings().refresh(CookieBrowser::Chrome);
    EXPECT_EQ(rowsOf(table), Strings{"after.clean.org"}) << "refiltered with the field's text";
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    EXPECT_FALSE(page->buttonChromeSendCookieDelToKeep->isEnabled());

    writeChromeCookies({"next.org", "after.clean.org"});
    page->buttonChromeRefreshCookies->click();
    EXPECT_EQ(rowsOf(table), (Strings{"after.clean.org", "next.org"}));

    // A store gone leaves the table as it was, but no stale selection.
    selectRows(table, {1});
    fs::remove(chromeCookies());
    page->buttonChromeRefreshCookies->click();
    EXPECT_EQ(rowsOf(table), (Strings{"after.clean.org", "next.org"}));
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    EXPECT_FALSE(page->buttonChromeSendCookieDelToKeep->isEnabled());
}

// A page made before the lists exist shows nothing and fills in with the
// start-up refreshes (the fixture above makes its page after start-up, when
// the table hooks have run with no page).
TEST(CookiePageBeforeStartUp, APageMadeFirstFillsInAtStartUp) {
    writeChromeCookies({"b.org", "a.org"});
    ostrelle::AppDelegate controller;
    CookieSettingsPage* page = controller.cookieSettings().page();
    EXPECT_EQ(rowsOf(page->tableViewChromeCookiesToDelete), Strings{});
    page->buttonChromeRefreshCookies->click();  // no lists yet: harmless
    controller.awakeFromNib();
    EXPECT_EQ(controller.cookieSettings().page(), page) << "made once";
    EXPECT_EQ(rowsOf(page->tableViewChromeCookiesToDelete), (Strings{"a.org", "b.org"}));
}

}  // namespace
