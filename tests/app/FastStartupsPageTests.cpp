// The fast startups page alone: its startup items dialog and the result of a
// removal show what the system tools tell, and the dialog tells its clicks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "Child.h"
#include "Drawing.h"
#include "FakeWindowDialogs.h"
#include "HoverButtonResultOK.h"
#include "SmallImageButton.h"
#include "TestEnvironment.h"
#include "TitledButton.h"
#include "pages/PageTabView.h"
#include "pages/ToolPages.h"

namespace {

using namespace ostrelle;

// Holds one fast startups page in its own tab view, with fake window dialogs that record what the
// page shows.
struct StartupsPage {
    MainPageTabView tabs;
    FastStartupsPage* page = new FastStartupsPage(tabs);
    testenv::FakeWindowDialogs dialogs;
    // The dialog is the startup table's parent widget, because that is the widget the page hands
    // to the dialogs to show.
    QWidget* dialog = page->startupItemsTable()->parentWidget();
    QWidget* result = page->startupResultView();

    // setUp hands the page the fake dialogs, so isShown can read from dialogs.shown what the page
    // put up.
    StartupsPage() { page->setUp(&dialogs, {}); }
    bool isShown(const QWidget* view) const {
        return std::find(dialogs.shown.begin(), dialogs.shown.end(), view) != dialogs.shown.end();
    }
    // Looks the label up by object name among the result view's children.
    QLabel* resultField(const char* name) const { return result->findChild<QLabel*>(QString::fromUtf8(name)); }
};

TEST(FastStartupsPage, TheStartupItemsDialogShowsAsToldAndTellsItsClicks) {
    StartupsPage p;
    auto* remove = testenv::child<TitledButton>(*p.dialog, "buttonRemoveStartup");
    auto* close = testenv::child<controls::SmallImageButton>(*p.dialog, "buttonStartupIssuesClose");
    QSignalSpy removeClicked(p.page, &FastStartupsPage::removeStartupClicked);
    QSignalSpy closeClicked(p.page, &FastStartupsPage::startupItemsCloseClicked);
    // Shut until an item is ticked.
    EXPECT_FALSE(remove->isEnabled());
    // After this the dialog is listed in dialogs.shown.
    p.page->showStartupItems();
    EXPECT_TRUE(p.isShown(p.dialog));
    p.page->setRemoveStartupEnabled(true);
    remove->click();
    EXPECT_EQ(removeClicked.count(), 1);
    p.page->setRemoveStartupEnabled(false);
    EXPECT_FALSE(remove->isEnabled());
    close->click();
    EXPECT_EQ(closeClicked.count(), 1);
    // Removing the items takes the dialog off again.
    p.page->removeStartupItems();
    EXPECT_FALSE(p.isShown(p.dialog));
}

// The number is centred with its words on the static line; the details show
// only when there are any; OK takes the result off.
TEST(FastStartupsPage, TheResultLaysOutWhatItIsToldAndGoesOnOK) {
    StartupsPage p;
    struct Case {
        const char* title;
        const char* number;
        const char* trailing;
        const char* details;
    } cases[] = {
        {"Startup Items Removed", "0", "Programs Removed from Startup.", ""},
        {"Extensions Removed", "14", "Items Removed.", "Internet Plugins: 2, Widgets: 1, Login Items: 1"},
        {"Startup Items Removed", "2", "Programs Removed from Startup.", ""},
    };
    // One page gets all three results in turn, with details empty, then set, then empty, so the
    // details label must hide again after it has been shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        p.page->showStartupResult(c.title, c.number, c.trailing, c.details);
        ASSERT_TRUE(p.isShown(p.result));
        QLabel* line = p.resultField("textFieldCleanedStartupIssuesEnhancedStaticField");
        QLabel* number = p.resultField("textFieldCleanedStartupIssues");
        QLabel* words = p.resultField("textFieldCleanedStartupIssuesTrailingField");
        QLabel* details = p.resultField("textFieldCleanedStartupIssuesDetails");
        EXPECT_EQ(line->text(), c.title);
        EXPECT_EQ(number->text(), c.number);
        EXPECT_EQ(words->text(), c.trailing);
        // Details are hidden exactly when their text is empty.
        EXPECT_EQ(details->isHidden(), std::string(c.details).empty());
        EXPECT_EQ(details->text(), c.details);
        // The words are measured at 16 pt and the number at 28 pt, the same fonts the page lays
        // them out with.
        const qreal wT = controls::textWidth(c.trailing, controls::systemFont(16));
        const qreal wN = controls::textWidth(c.number, controls::systemFont(28));
        const QRect n = number->geometry(), l = line->geometry();
        // The block of number, 15 px and words is centred on the static line: with wN = 30 and wT
        // = 200, its middle is n.left() + 122.5, which must lie within 1.5 px of the line's
        // centre.
        EXPECT_NEAR(n.left() + (15 + wN + wT) / 2, l.left() + l.width() / 2.0, 1.5);
        // The words start 10 px after the number's measured width.
        EXPECT_NEAR(words->geometry().left(), n.left() + wN + 10, 1.5);
        // OK takes the result off, so the next case starts with it hidden.
        p.result->findChild<controls::HoverButtonResultOK*>()->click();
        EXPECT_FALSE(p.isShown(p.result));
    }
}

}  // namespace
