// The cookie-settings part alone, over presets and a database wrapper of the
// test's own: no lists before the "Cookies" preset is loaded, and the page's
// send buttons moving a domain to the keep list and back, both lists and the
// Apply button following.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

#include <string>
#include <vector>

#include "CookieSettings.h"
#include "CookieSettingsPage.h"
#include "HoverButtonSettingsApply.h"
#include "Presets.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "SQLite.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

namespace {

using browsers::CookieBrowser;
using browsers::CookieTable;
using Strings = std::vector<std::string>;

// Adds the row to whatever is already selected (Select, not ClearAndSelect), taking the whole row.
void selectRow(QTableView* table, int row) {
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The lists are not made in SetUp, so a test can first see the part without them; each test's
// Chrome store holds the three hosts written below.
class CookieSettingsPart : public testing::Test {
protected:
    void SetUp() override {
        testenv::writeChromeCookies({"zeta.io", "alpha.org", "beta.net"});
        presets.loadGeneralPrefs();
        presets.loadAutoMPrefs();
        presets.loadNotificationPrefs();
        // This loads the "Cookies" preset that makeLists later builds its lists over.
        presets.loadCookies();
        // Settings as saved: the scheduled items exist once a scan tree was
        // merged, and nothing differs from the snapshots.
        platform::PlistDict description{{engine::scanitem::kDescription, "Junk Files"}};
        platform::PlistDict junk{{engine::scanitem::kDescriptionDictionary, description},
                                 {engine::scanitem::kMarkScheduleItem, 1}};
        presets.dictAutoM[engine::kItemsToClean] = platform::PlistArray{junk};
        presets.dictAutoMTemp = presets.dictAutoM;
    }

    // Reads Chrome's whole list, never a filtered one; it dereferences lists(), so it is used only
    // after makeLists.
    Strings list(CookieTable table) const { return part.lists()->masterList(CookieBrowser::Chrome, table); }

    ostrelle::Presets presets;
    browsers::SQLite sqlite;
    // Declared after presets and sqlite, so both exist before the part that points at them is
    // built.
    ostrelle::CookieSettings part{{&presets, &sqlite}};
};

TEST_F(CookieSettingsPart, NoListsBeforeTheyAreMade) {
    EXPECT_EQ(part.lists(), nullptr);
    EXPECT_FALSE(part.allowedListContains(CookieBrowser::Chrome, "alpha.org"));
    EXPECT_FALSE(part.disAllowedListContains(CookieBrowser::Chrome, "alpha.org"));
    // Before makeLists a refresh finds no lists to fill and must not make them.
    part.refresh(CookieBrowser::Chrome);
    part.reloadTable(CookieBrowser::Chrome, CookieTable::ToDelete);  // no page yet: nothing to do
    EXPECT_EQ(part.lists(), nullptr);

    part.makeLists();
    ASSERT_NE(part.lists(), nullptr);
    // The delete list comes from the Chrome store written in SetUp.
    EXPECT_TRUE(part.disAllowedListContains(CookieBrowser::Chrome, "alpha.org"));
    EXPECT_FALSE(part.allowedListContains(CookieBrowser::Chrome, "alpha.org"));
}

TEST_F(CookieSettingsPart, MovingARowToKeepAndBackUpdatesBothListsAndApply) {
    part.makeLists();
    ostrelle::CookieSettingsPage* page = part.page();
    ASSERT_EQ(part.page(), page) << "made once";
    controls::HoverButtonSettingsApply apply;
    apply.setDisabled(true);
    page->setApplyButton(&apply);
    ASSERT_TRUE(presets.matchedPrefs());
    // Stored as zeta.io, alpha.org, beta.net, the list comes out sorted.
    ASSERT_EQ(list(CookieTable::ToDelete), (Strings{"alpha.org", "beta.net", "zeta.io"}));

    QTableView* del = page->table(CookieBrowser::Chrome, CookieTable::ToDelete);
    QTableView* keep = page->table(CookieBrowser::Chrome, CookieTable::ToKeep);
    // With no filter, row 1 of the sorted table is "beta.net".
    selectRow(del, 1);
    page->sendButton(CookieBrowser::Chrome, CookieTable::ToDelete)->click();
    EXPECT_EQ(list(CookieTable::ToKeep), Strings{"beta.net"});
    EXPECT_EQ(list(CookieTable::ToDelete), (Strings{"alpha.org", "zeta.io"}));
    EXPECT_TRUE(part.allowedListContains(CookieBrowser::Chrome, "beta.net"));
    EXPECT_EQ(keep->model()->rowCount(), 1);
    // The keep list now differs from the saved preset, so Apply is enabled.
    EXPECT_FALSE(apply.disabled()) << "a changed keep list is something to apply";

    // The keep table holds one row, so row 0 is "beta.net".
    selectRow(keep, 0);
    page->sendButton(CookieBrowser::Chrome, CookieTable::ToKeep)->click();
    EXPECT_EQ(list(CookieTable::ToKeep), Strings{});
    // "beta.net" goes back into its sorted place between the other two.
    EXPECT_EQ(list(CookieTable::ToDelete), (Strings{"alpha.org", "beta.net", "zeta.io"}));
    EXPECT_EQ(del->model()->rowCount(), 3);
    // Moving the domain back makes the keep list match the saved preset, so Apply turns off.
    EXPECT_TRUE(apply.disabled()) << "the keep list is as saved again";
}

}  // namespace
