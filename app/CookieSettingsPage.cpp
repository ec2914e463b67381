/*
 * Builds the cookie page of the settings window: a row of browser tabs above a tab view. The view
 * holds a page for when no browser is installed and one page per browser, each with a delete table
 * and a keep table, a search field over each, two send buttons between them and a refresh button.
 * Each table's model fetches the lists through a source function on every query, so it shows zero
 * rows while none exist, and reload() makes the view ask again. The constructor fills one
 * BrowserControls per browser, indexed by the browser's value, and copies its widgets into named
 * per-browser members; the accessors pick a widget by browser and table.
 */
#include "CookieSettingsPage.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace ostrelle {

using browsers::CookieBrowser;
using browsers::CookieTable;

namespace {

// A plain black triangle pointing right or left, as the send buttons show.
QIcon triangleIcon(Qt::ArrowType direction) {
    // The pixmap is 12 by 12 and transparent, so only the triangle shows. The two polygons mirror
    // each other about x = 6: a right point at x 2 becomes 10, and x 11 becomes 1.
    QPixmap image(12, 12);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QPolygonF right{QPointF(2, 1), QPointF(11, 6), QPointF(2, 11)};
    const QPolygonF left{QPointF(10, 1), QPointF(1, 6), QPointF(10, 11)};
    painter.drawPolygon(direction == Qt::RightArrow ? right : left);
    // The painter is ended before the pixmap is copied into the icon.
    painter.end();
    return QIcon(image);
}

// Tab titles in browser order, looked up through index() by the browser's value.
constexpr const char* kBrowserNames[4] = {"Safari", "Firefox", "Google Chrome", "Opera"};

// Casts the browser's value directly to an index into the four-entry tables, so that value must be
// below 4.
std::size_t index(CookieBrowser browser) { return static_cast<std::size_t>(browser); }

// A single-column table with whole-row selection that allows several rows at once, to match the
// row sets the send actions take. It has no headers, grid or editing, and its only column
// stretches to the view's width.
QTableView* makeTable(CookieListModel* model, QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    return table;
}

QLineEdit* makeSearchField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("Search"));
    field->setClearButtonEnabled(true);
    return field;
}

}  // namespace

// ---- CookieListModel

CookieListModel::CookieListModel(CookieListsSource lists, CookieBrowser browser, CookieTable table, QObject* parent)
    : QAbstractTableModel(parent), lists_(std::move(lists)), browser_(browser), table_(table) {}

// Only the root has rows. A missing source or missing lists gives 0, so a table is empty before
// the lists exist. The count is narrowed to int.
int CookieListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const browsers::CookieLists* lists = lists_ ? lists_() : nullptr;
    return lists ? static_cast<int>(lists->numberOfRows(browser_, table_)) : 0;
}

// One column at the root and none under any item, so the table stays flat.
int CookieListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant CookieListModel::data(const QModelIndex& index, int role) const {
    // Only display text for column 0 is given; any other query gets an invalid QVariant.
    if (!index.isValid() || index.column() != 0 || role != Qt::DisplayRole) return {};
    const browsers::CookieLists* lists = lists_ ? lists_() : nullptr;
    if (!lists) return {};
    return QString::fromStdString(lists->objectValue(browser_, table_, index.row()));
}

// An empty reset: this model holds no rows of its own. The reset makes views call rowCount and
// data again, and fires modelReset, which the send buttons follow.
void CookieListModel::reload() {
    beginResetModel();
    endResetModel();
}

// ---- CookieSettingsPage

const char* CookieSettingsPage::itemIdentifier(CookieBrowser browser) {
    // In browser order, matching kBrowserNames and the controls' indices.
    static constexpr const char* kItems[4] = {kItemSafari, kItemFirefox, kItemChrome, kItemOpera};
    return kItems[index(browser)];
}

CookieSettingsPage::CookieSettingsPage(CookieListsSource lists, QWidget* parent)
    : QWidget(parent), lists_(std::move(lists)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // One ButtonSettingsTop per browser, stored in that browser's BrowserControls before its page
    // is built.
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(1);
    for (CookieBrowser browser : CookieSettingsPage::kBrowsers) {
        auto* tab = new controls::ButtonSettingsTop(this);
        tab->setTitle(QString::fromLatin1(kBrowserNames[index(browser)]));
        tab->setMinimumHeight(26);
        tabRow->addWidget(tab);
        browsers_[index(browser)].tab = tab;
    }
    layout->addLayout(tabRow);

    tabViewCookies = new PageTabView(this);
    auto* none = new QLabel(QStringLiteral("No supported browser is installed."));
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    // The page for when no browser is installed is added first, then one page per browser under
    // its itemIdentifier.
    tabViewCookies->addPage(kItemNoBrowser, none);
    for (CookieBrowser browser : CookieSettingsPage::kBrowsers)
        tabViewCookies->addPage(itemIdentifier(browser), makeBrowserPage(browser, browsers_[index(browser)]));
    layout->addWidget(tabViewCookies, 1);

    // Copies one browser's controls into the named members through references, so the four calls
    // below differ only in browser and member names.
    const auto name = [this](CookieBrowser browser, controls::ButtonSettingsTop*& tab, QTableView*& del,
                             QTableView*& keep, QLineEdit*& searchDel, QLineEdit*& searchKeep,
                             QPushButton*& delToKeep, QPushButton*& keepToDel, QPushButton*& refresh) {
        const BrowserControls& c = browsers_[index(browser)];
        tab = c.tab;
        del = c.tableToDelete;
        keep = c.tableToKeep;
        searchDel = c.searchToDelete;
        searchKeep = c.searchToKeep;
        delToKeep = c.sendDelToKeep;
        keepToDel = c.sendKeepToDel;
        refresh = c.refresh;
    };
    name(CookieBrowser::Safari, buttonCookiesSettingsTabSafari, tableViewSafariCookiesToDelete,
         tableViewSafariCookiesToKeep, searchFieldSafariCookiesToDelete, searchFieldSafariCookiesToKeep,
         buttonSafariSendCookieDelToKeep, buttonSafariSendCookieKeepToDel, buttonSafariRefreshCookies);
    name(CookieBrowser::Firefox, buttonCookiesSettingsTabFirefox, tableViewFirefoxCookiesToDelete,
         tableViewFirefoxCookiesToKeep, searchFieldFirefoxCookiesToDelete, searchFieldFirefoxCookiesToKeep,
         buttonFirefoxSendCookieDelToKeep, buttonFirefoxSendCookieKeepToDel, buttonFirefoxRefreshCookies);
    name(CookieBrowser::Chrome, buttonCookiesSettingsTabChrome, tableViewChromeCookiesToDelete,
         tableViewChromeCookiesToKeep, searchFieldChromeCookiesToDelete, searchFieldChromeCookiesToKeep,
         buttonChromeSendCookieDelToKeep, buttonChromeSendCookieKeepToDel, buttonChromeRefreshCookies);
    name(CookieBrowser::Opera, buttonCookiesSettingsTabOpera, tableViewOperaCookiesToDelete,
         tableViewOperaCookiesToKeep, searchFieldOperaCookiesToDelete, searchFieldOperaCookiesToKeep,
         buttonOperaSendCookieDelToKeep, buttonOperaSendCookieKeepToDel, buttonOperaRefreshCookies);
}

CookieSettingsPage::~CookieSettingsPage() = default;

QWidget* CookieSettingsPage::makeBrowserPage(CookieBrowser browser, BrowserControls& made) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    // The models are children of the browser page, so they are deleted with it; each holds its own
    // copy of the lists source.
    made.modelToDelete = new CookieListModel(lists_, browser, CookieTable::ToDelete, page);
    made.modelToKeep = new CookieListModel(lists_, browser, CookieTable::ToKeep, page);
    made.tableToDelete = makeTable(made.modelToDelete, page);
    made.tableToKeep = makeTable(made.modelToKeep, page);
    made.searchToDelete = makeSearchField(page);
    made.searchToKeep = makeSearchField(page);

    // Nothing is selected yet, so there is nothing to send.
    made.sendDelToKeep = new QPushButton(page);
    made.sendDelToKeep->setIcon(triangleIcon(Qt::RightArrow));
    made.sendDelToKeep->setToolTip(QStringLiteral("Keep the cookies of the selected sites"));
    made.sendDelToKeep->setEnabled(false);
    made.sendKeepToDel = new QPushButton(page);
    made.sendKeepToDel->setIcon(triangleIcon(Qt::LeftArrow));
    made.sendKeepToDel->setToolTip(QStringLiteral("Delete the cookies of the selected sites"));
    made.sendKeepToDel->setEnabled(false);
    made.refresh = new QPushButton(QStringLiteral("Refresh"), page);

    // Column 0 holds the delete side, column 2 the keep side and column 1 the send buttons between
    // the tables. The rows are label, search, table and refresh.
    grid->addWidget(new QLabel(QStringLiteral("Cookies to delete"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Cookies to keep"), page), 0, 2);
    grid->addWidget(made.searchToDelete, 1, 0);
    grid->addWidget(made.searchToKeep, 1, 2);
    grid->addWidget(made.tableToDelete, 2, 0);
    grid->addWidget(made.tableToKeep, 2, 2);
    auto* sendColumn = new QVBoxLayout;
    // Stretches above and below centre the two send buttons vertically beside the tables.
    sendColumn->addStretch(1);
    sendColumn->addWidget(made.sendDelToKeep);
    sendColumn->addWidget(made.sendKeepToDel);
    sendColumn->addStretch(1);
    grid->addLayout(sendColumn, 2, 1);
    grid->addWidget(made.refresh, 3, 0, Qt::AlignLeft);
    // The two table columns share any extra width equally, and the table row takes any extra
    // height.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

// Indexed by the browser's value, like every per-browser table here.
const CookieSettingsPage::BrowserControls& CookieSettingsPage::browserControls(CookieBrowser browser) const {
    return browsers_[index(browser)];
}

QTableView* CookieSettingsPage::table(CookieBrowser browser, CookieTable table) const {
    const BrowserControls& c = browserControls(browser);
    return table == CookieTable::ToDelete ? c.tableToDelete : c.tableToKeep;
}

CookieListModel* CookieSettingsPage::model(CookieBrowser browser, CookieTable table) const {
    const BrowserControls& c = browserControls(browser);
    return table == CookieTable::ToDelete ? c.modelToDelete : c.modelToKeep;
}

QLineEdit* CookieSettingsPage::searchField(CookieBrowser browser, CookieTable table) const {
    const BrowserControls& c = browserControls(browser);
    return table == CookieTable::ToDelete ? c.searchToDelete : c.searchToKeep;
}

// `from` names the table the button sends out of: ToDelete gives the delete-to-keep button, and
// ToKeep gives the keep-to-delete button.
QPushButton* CookieSettingsPage::sendButton(CookieBrowser browser, CookieTable from) const {
    const BrowserControls& c = browserControls(browser);
    return from == CookieTable::ToDelete ? c.sendDelToKeep : c.sendKeepToDel;
}

}  // namespace ostrelle
