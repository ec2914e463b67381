/*
 * Owns the cookie keep and delete lists and the settings page that shows them, and routes the
 * page's controls to the lists. makeLists builds the lists over the presets' cookie data and gives
 * them three hooks back into this object: save a preset, clear a table's selection and reset a
 * table's model. The two table hooks do nothing until page() has made the page. page() builds the
 * page on first use and wires each browser's buttons, search fields and tab to the actions here.
 * Each action that needs the page calls page() itself, so it also works before the page was ever
 * shown.
 */
#include "CookieSettings.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <set>

#include "CookieSettingsPage.h"
#include "Presets.h"

namespace ostrelle {

using browsers::CookieBrowser;
using browsers::CookieTable;

namespace {

// Both tables of a browser, in the order the send-button wiring walks them.
constexpr CookieTable kTables[2] = {CookieTable::ToDelete, CookieTable::ToKeep};

// The selected rows as a sorted set with no duplicates; a negative row from an invalid index is
// skipped. With rows 4 and 1 selected, the set is {1, 4}.
std::set<std::size_t> selectedRows(const QTableView* table) {
    std::set<std::size_t> rows;
    for (const QModelIndex& row : table->selectionModel()->selectedRows())
        if (row.row() >= 0) rows.insert(static_cast<std::size_t>(row.row()));
    return rows;
}

}  // namespace

CookieSettings::CookieSettings(Needs needs) : needs_(needs) {}

CookieSettings::~CookieSettings() = default;

// The lambdas hold a raw pointer to `settings`, so they must not be called after it is destroyed.
// Before makeLists they answer false and do nothing, because the members they call check the lists
// first.
CookieListQuestions cookieListQuestions(CookieSettings& settings) {
    CookieSettings* lists = &settings;
    return {[lists](CookieBrowser browser, const std::string& domain) {
                return lists->allowedListContains(browser, domain);
            },
            [lists](CookieBrowser browser) { lists->refresh(browser); }};
}

void CookieSettings::makeLists() {
    browsers::CookieLists::Needs services;
    // The hooks capture `this`; the lists they are given are owned by this object, so they go with
    // it.
    services.flushPresetData = [this](const platform::PlistValue& preset) { needs_.presets->flushPresetData(preset); };
    services.clearSelection = [this](CookieBrowser browser, CookieTable table) { clearTableSelection(browser, table); };
    services.reloadTable = [this](CookieBrowser browser, CookieTable table) { reloadTable(browser, table); };
    // The page's models fetch the lists through lists_.get() on each read, so they follow whatever
    // lists this line installs.
    lists_ = std::make_unique<browsers::CookieLists>(needs_.presets->dictCookies, *needs_.sqlite, std::move(services));
    lists_->listsReloaded();
    // Once the lists know the loaded preset, each browser's delete list is filled from its current
    // cookies.
    for (CookieBrowser browser : CookieSettingsPage::kBrowsers) refresh(browser);
}

CookieSettingsPage* CookieSettings::page() {
    if (page_) return page_.get();
    // The models hold this source rather than the lists. A page made before makeLists shows empty
    // tables until the lists exist and the models are reloaded.
    page_ = std::make_unique<CookieSettingsPage>([this]() -> const browsers::CookieLists* { return lists_.get(); });
    CookieSettingsPage* page = page_.get();

    for (CookieBrowser browser : CookieSettingsPage::kBrowsers) {
        const CookieSettingsPage::BrowserControls& c = page->browserControls(browser);
        // The lambdas capture `this`; the page and its widgets are owned here, so the connections
        // go with them.
        QObject::connect(c.sendDelToKeep, &QPushButton::clicked,
                         [this, browser] { sendSelection(browser, CookieTable::ToDelete); });
        QObject::connect(c.sendKeepToDel, &QPushButton::clicked,
                         [this, browser] { sendSelection(browser, CookieTable::ToKeep); });
        QObject::connect(c.refresh, &QPushButton::clicked, [this, browser] { refresh(browser); });
        QObject::connect(c.tab, &QPushButton::clicked, [this, browser] { tabClicked(browser); });
        // A search field sends its action at every change of its text.
        QObject::connect(c.searchToDelete, &QLineEdit::textChanged,
                         [this, browser] { search(browser, CookieTable::ToDelete); });
        QObject::connect(c.searchToKeep, &QLineEdit::textChanged,
                         [this, browser] { search(browser, CookieTable::ToKeep); });

        // A send button can be pressed exactly while its table has a selected
        // row. A reset of the model drops the selection without a signal, so
        // that is looked at too (after the selection model has handled it).
        for (CookieTable from : kTables) {
            QTableView* table = page->table(browser, from);
            QPushButton* button = page->sendButton(browser, from);
            // Connected with `button` as the context object, so the connection ends when the
            // button is destroyed.
            const auto follow = [table, button] { button->setEnabled(table->selectionModel()->hasSelection()); };
            QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, button, follow);
            QObject::connect(page->model(browser, from), &QAbstractItemModel::modelReset, button, follow);
        }
    }
    return page;
}

void CookieSettings::sendSelection(CookieBrowser browser, CookieTable from) {
    CookieSettingsPage* shown = page();
    shown->sendButton(browser, from)->setEnabled(false);
    QTableView* table = shown->table(browser, from);
    const std::set<std::size_t> rows = selectedRows(table);
    table->clearSelection();
    // Without lists the selection is still cleared, but no row moves.
    if (lists_) {
        if (from == CookieTable::ToDelete)
            lists_->sendCookieToKeep(browser, rows);
        else
            lists_->sendCookieToDelete(browser, rows);
    }
    // A keep list back as it was saved leaves nothing to apply.
    if (controls::HoverButtonSettingsApply* apply = shown->applyButton()) {
        // matchedPrefs true means the preferences equal the saved ones, so Apply is turned off.
        apply->setDisabled(needs_.presets->matchedPrefs());
        apply->update();
    }
}

void CookieSettings::search(CookieBrowser browser, CookieTable table) {
    const std::string text = page()->searchField(browser, table)->text().toStdString();
    if (!lists_) return;
    if (table == CookieTable::ToDelete)
        lists_->searchCookiesToDelete(browser, text);
    else
        lists_->searchCookiesToKeep(browser, text);
}

void CookieSettings::tabClicked(CookieBrowser browser) {
    controls::ButtonSettingsTop* tab = page()->browserControls(browser).tab;
    // Either the button's own disabled flag or Qt's enabled state stops the click.
    if (!tab || tab->disabled() || !tab->isEnabled()) return;
    page()->tabViewCookies->selectTabViewItemWithIdentifier(CookieSettingsPage::itemIdentifier(browser));
    setTopButtonClicked(tab);
}

void CookieSettings::reloadLists() {
    // The preset is read again before the lists are told, so listsReloaded sees the new data.
    needs_.presets->loadCookies();
    if (lists_) lists_->listsReloaded();
}

void CookieSettings::clearSearch(CookieBrowser browser, CookieTable table) {
    // An empty search lists every cookie again. The field's text is left as it is.
    if (!lists_) return;
    if (table == CookieTable::ToDelete)
        lists_->searchCookiesToDelete(browser, "");
    else
        lists_->searchCookiesToKeep(browser, "");
}

void CookieSettings::setTopButtonClicked(controls::ButtonSettingsTop* tab) {
    CookieSettingsPage* shown = page();
    for (CookieBrowser browser : CookieSettingsPage::kBrowsers) {
        controls::ButtonSettingsTop* each = shown->browserControls(browser).tab;
        // Compared by pointer: with a null or unknown `tab`, every tab is unclicked.
        each->setClicked(each == tab);
    }
}

void CookieSettings::clearTableSelection(CookieBrowser browser, CookieTable table) {
    // Called through the lists' hooks; with no page there is no table to touch.
    if (page_) page_->table(browser, table)->clearSelection();
}

void CookieSettings::reloadTable(CookieBrowser browser, CookieTable table) {
    // The reset makes the table ask the lists again and fires modelReset, which the send button
    // follows.
    if (page_) page_->model(browser, table)->reload();
}

}  // namespace ostrelle
