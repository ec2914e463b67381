// The controller's side of the cookie page: the page is made here, its
// controls are wired to the actions, and the actions hand the user's choices
// to the cookie lists.
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <set>

#include "AppDelegate.h"
#include "CookieSettingsPage.h"

namespace ostrelle {

using browsers::CookieBrowser;
using browsers::CookieTable;

namespace {

// Both tables of a browser, in the order the send-button wiring walks them.
constexpr CookieTable kTables[2] = {CookieTable::ToDelete, CookieTable::ToKeep};

// The actions of one browser, for the wiring.
struct BrowserActions {
    // Member-function pointers to the controller's per-browser actions. Each takes the control
    // that fired; the send and search actions below ignore it, and the tab actions cast it to
    // check the tab.
    void (AppDelegate::*sendToKeep)(QObject*);
    void (AppDelegate::*sendToDelete)(QObject*);
    void (AppDelegate::*searchToDelete)(QObject*);
    void (AppDelegate::*searchToKeep)(QObject*);
    void (AppDelegate::*refresh)(QObject*);
    void (AppDelegate::*tabClicked)(QObject*);
};

// Looked up through browserIndex, so each row must sit at the index its browser's CookieBrowser
// value casts to. The same order is used by the page's tables of names and item identifiers.
constexpr BrowserActions kActions[4] = {
    {&AppDelegate::sendSafariCookieToKeep, &AppDelegate::sendSafariCookieToDelete,
     &AppDelegate::searchSafariCookiesToDelete, &AppDelegate::searchSafariCookiesToKeep,
     &AppDelegate::refreshSafariCookiesList, &AppDelegate::buttonCookiesSettingsTabSafariClicked},
    {&AppDelegate::sendFirefoxCookieToKeep, &AppDelegate::sendFirefoxCookieToDelete,
     &AppDelegate::searchFirefoxCookiesToDelete, &AppDelegate::searchFirefoxCookiesToKeep,
     &AppDelegate::refreshFirefoxCookiesList, &AppDelegate::buttonCookiesSettingsTabFirefoxClicked},
    {&AppDelegate::sendChromeCookieToKeep, &AppDelegate::sendChromeCookieToDelete,
     &AppDelegate::searchChromeCookiesToDelete, &AppDelegate::searchChromeCookiesToKeep,
     &AppDelegate::refreshChromeCookiesList, &AppDelegate::buttonCookiesSettingsTabChromeClicked},
    {&AppDelegate::sendOperaCookieToKeep, &AppDelegate::sendOperaCookieToDelete,
     &AppDelegate::searchOperaCookiesToDelete, &AppDelegate::searchOperaCookiesToKeep,
     &AppDelegate::refreshOperaCookiesList, &AppDelegate::buttonCookiesSettingsTabOperaClicked},
};

// The enum's value is taken directly as an index into the four-entry tables, so each browser's
// value must be below 4.
std::size_t browserIndex(CookieBrowser browser) { return static_cast<std::size_t>(browser); }

// The selected rows as a sorted set with no duplicates; a negative row from an invalid index is
// skipped. With rows 4 and 1 selected, the set is {1, 4}.
std::set<std::size_t> selectedRows(const QTableView* table) {
    std::set<std::size_t> rows;
    for (const QModelIndex& row : table->selectionModel()->selectedRows())
        if (row.row() >= 0) rows.insert(static_cast<std::size_t>(row.row()));
    return rows;
}

// The shared body of the eight send actions. `from` is the table whose selection moves: ToDelete
// sends the rows to the keep list, and ToKeep sends them to the delete list.
void sendSelection(AppDelegate& controller, CookieBrowser browser, CookieTable from) {
    CookieSettingsPage* page = controller.cookieSettingsPage();
    page->sendButton(browser, from)->setEnabled(false);
    QTableView* table = page->table(browser, from);
    // Read before clearSelection below, which would empty the selection.
    const std::set<std::size_t> rows = selectedRows(table);
    table->clearSelection();
    // cookieLists is empty until the lists are made; the selection is cleared either way.
    if (controller.cookieLists) {
        if (from == CookieTable::ToDelete)
            controller.cookieLists->sendCookieToKeep(browser, rows);
        else
            controller.cookieLists->sendCookieToDelete(browser, rows);
    }
    // A keep list back as it was saved leaves nothing to apply.
    if (controls::HoverButtonSettingsApply* apply = page->applyButton()) {
        // matchedPrefs true means the preferences equal the saved ones, so Apply is turned off.
        apply->setDisabled(controller.presets.matchedPrefs());
        apply->update();
    }
}

// The field is read before the lists are checked, so this call also makes the page if it does not
// exist yet.
void search(AppDelegate& controller, CookieBrowser browser, CookieTable table) {
    const std::string text = controller.cookieSettingsPage()->searchField(browser, table)->text().toStdString();
    if (!controller.cookieLists) return;
    if (table == CookieTable::ToDelete)
        controller.cookieLists->searchCookiesToDelete(browser, text);
    else
        controller.cookieLists->searchCookiesToKeep(browser, text);
}

// `sender` must be the tab button itself. Anything else fails the cast, and the click is ignored.
void tabClicked(AppDelegate& controller, CookieBrowser browser, QObject* sender) {
    auto* tab = qobject_cast<controls::ButtonSettingsTop*>(sender);
    if (!tab || tab->disabled() || !tab->isEnabled()) return;
    controller.cookieSettingsPage()->tabViewCookies->selectTabViewItemWithIdentifier(
        CookieSettingsPage::itemIdentifier(browser));
    controller.setCookiesSettingsTopButtonClicked(tab);
}

}  // namespace

// Defined in this file, where CookieSettingsPage is a complete type, as deleting it requires.
void AppDelegate::CookieSettingsPageDeleter::operator()(CookieSettingsPage* page) const { delete page; }

// Made once and kept in cookieSettingsPage_. Every later call returns the same page, and the
// actions below call this rather than reading the member.
CookieSettingsPage* AppDelegate::cookieSettingsPage() {
    if (cookieSettingsPage_) return cookieSettingsPage_.get();
    // The models reach the lists only through this source, read on each query. Before cookieLists
    // is set they show no rows.
    cookieSettingsPage_.reset(
        new CookieSettingsPage([this]() -> const browsers::CookieLists* { return cookieLists.get(); }));
    CookieSettingsPage* page = cookieSettingsPage_.get();

    for (CookieBrowser browser : CookieSettingsPage::kBrowsers) {
        // This browser's actions, chosen by the same index the page uses to store its controls.
        const BrowserActions& actions = kActions[browserIndex(browser)];
        const CookieSettingsPage::BrowserControls& c = page->browserControls(browser);
        // Each lambda passes in the control that fired, so a tab action gets the very tab its cast
        // checks.
        QObject::connect(c.sendDelToKeep, &QPushButton::clicked,
                         [this, actions, button = c.sendDelToKeep] { (this->*actions.sendToKeep)(button); });
        QObject::connect(c.sendKeepToDel, &QPushButton::clicked,
                         [this, actions, button = c.sendKeepToDel] { (this->*actions.sendToDelete)(button); });
        QObject::connect(c.refresh, &QPushButton::clicked,
                         [this, actions, button = c.refresh] { (this->*actions.refresh)(button); });
        QObject::connect(c.tab, &QPushButton::clicked,
                         [this, actions, button = c.tab] { (this->*actions.tabClicked)(button); });
        // A search field sends its action at every change of its text.
        QObject::connect(c.searchToDelete, &QLineEdit::textChanged,
                         [this, actions, field = c.searchToDelete] { (this->*actions.searchToDelete)(field); });
        QObject::connect(c.searchToKeep, &QLineEdit::textChanged,
                         [this, actions, field = c.searchToKeep] { (this->*actions.searchToKeep)(field); });

        // A send button can be pressed exactly while its table has a selected
        // row. A reset of the model drops the selection without a signal, so
        // that is looked at too (after the selection model has handled it).
        for (CookieTable from : kTables) {
            QTableView* table = page->table(browser, from);
            QPushButton* button = page->sendButton(browser, from);
            // Shared by both signals below. It reads the selection model at call time, so it sees
            // the state after a selection change or a reset.
            const auto follow = [table, button] { button->setEnabled(table->selectionModel()->hasSelection()); };
            // With `button` as the context object, the connection ends when the button is
            // destroyed.
            QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, button, follow);
            // modelReset drops the selection without selectionChanged, so the button is updated
            // here as well.
            QObject::connect(page->model(browser, from), &QAbstractItemModel::modelReset, button, follow);
        }
    }
    return page;
}

// Makes the page if needed. Compared by pointer: with a null or unknown `tab`, every tab is
// unclicked.
void AppDelegate::setCookiesSettingsTopButtonClicked(controls::ButtonSettingsTop* tab) {
    CookieSettingsPage* page = cookieSettingsPage();
    for (CookieBrowser browser : CookieSettingsPage::kBrowsers) {
        controls::ButtonSettingsTop* each = page->browserControls(browser).tab;
        each->setClicked(each == tab);
    }
}

// A hook for the lists; with no page yet there is no table to clear, and this does not make one.
void AppDelegate::clearCookieTableSelection(CookieBrowser browser, CookieTable table) {
    if (cookieSettingsPage_) cookieSettingsPage_->table(browser, table)->clearSelection();
}

// The reset makes the table ask the lists again and fires modelReset, which the send button
// follows.
void AppDelegate::reloadCookieTable(CookieBrowser browser, CookieTable table) {
    if (cookieSettingsPage_) cookieSettingsPage_->model(browser, table)->reload();
}

// Named by destination: a ...ToKeep action sends out of the delete table, and a ...ToDelete action
// out of the keep table.
void AppDelegate::sendSafariCookieToKeep(QObject*) { sendSelection(*this, CookieBrowser::Safari, CookieTable::ToDelete); }
void AppDelegate::sendSafariCookieToDelete(QObject*) { sendSelection(*this, CookieBrowser::Safari, CookieTable::ToKeep); }
void AppDelegate::sendFirefoxCookieToKeep(QObject*) { sendSelection(*this, CookieBrowser::Firefox, CookieTable::ToDelete); }
void AppDelegate::sendFirefoxCookieToDelete(QObject*) { sendSelection(*this, CookieBrowser::Firefox, CookieTable::ToKeep); }
void AppDelegate::sendChromeCookieToKeep(QObject*) { sendSelection(*this, CookieBrowser::Chrome, CookieTable::ToDelete); }
void AppDelegate::sendChromeCookieToDelete(QObject*) { sendSelection(*this, CookieBrowser::Chrome, CookieTable::ToKeep); }
void AppDelegate::sendOperaCookieToKeep(QObject*) { sendSelection(*this, CookieBrowser::Opera, CookieTable::ToDelete); }
void AppDelegate::sendOperaCookieToDelete(QObject*) { sendSelection(*this, CookieBrowser::Opera, CookieTable::ToKeep); }

// Each table has its own search: the ToDelete action filters the delete table by its field, and
// the ToKeep action filters the keep table.
void AppDelegate::searchSafariCookiesToDelete(QObject*) { search(*this, CookieBrowser::Safari, CookieTable::ToDelete); }
void AppDelegate::searchSafariCookiesToKeep(QObject*) { search(*this, CookieBrowser::Safari, CookieTable::ToKeep); }
void AppDelegate::searchFirefoxCookiesToDelete(QObject*) { search(*this, CookieBrowser::Firefox, CookieTable::ToDelete); }
void AppDelegate::searchFirefoxCookiesToKeep(QObject*) { search(*this, CookieBrowser::Firefox, CookieTable::ToKeep); }
void AppDelegate::searchChromeCookiesToDelete(QObject*) { search(*this, CookieBrowser::Chrome, CookieTable::ToDelete); }
void AppDelegate::searchChromeCookiesToKeep(QObject*) { search(*this, CookieBrowser::Chrome, CookieTable::ToKeep); }
void AppDelegate::searchOperaCookiesToDelete(QObject*) { search(*this, CookieBrowser::Opera, CookieTable::ToDelete); }
void AppDelegate::searchOperaCookiesToKeep(QObject*) { search(*this, CookieBrowser::Opera, CookieTable::ToKeep); }

// The tab actions forward the sender, which tabClicked casts and checks before switching the page.
void AppDelegate::buttonCookiesSettingsTabSafariClicked(QObject* sender) {
    tabClicked(*this, CookieBrowser::Safari, sender);
}
void AppDelegate::buttonCookiesSettingsTabFirefoxClicked(QObject* sender) {
    tabClicked(*this, CookieBrowser::Firefox, sender);
}
void AppDelegate::buttonCookiesSettingsTabChromeClicked(QObject* sender) {
    tabClicked(*this, CookieBrowser::Chrome, sender);
}
void AppDelegate::buttonCookiesSettingsTabOperaClicked(QObject* sender) {
    tabClicked(*this, CookieBrowser::Opera, sender);
}

}  // namespace ostrelle
