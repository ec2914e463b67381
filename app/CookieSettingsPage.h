#pragma once
// The cookie page of the settings window: a row of four browser tabs over a
// tab view with one page per browser (and one for a machine without any of
// them). Each browser page shows its delete list and its keep list, each
// with a search field above it, the two buttons that move the selected
// domains across, and a refresh button.
//
// The page only builds and places its controls; the CookieSettings part gives
// them their actions. The tables read that part's cookie lists through
// CookieListModel.
//
// Main thread only.
#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "ButtonSettingsTop.h"
#include "CookieLists.h"
#include "HoverButtonSettingsApply.h"
#include "pages/PageTabView.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace ostrelle {

// Where a table finds the cookie lists: nullptr while there are none yet.
using CookieListsSource = std::function<const browsers::CookieLists*()>;

// One shown list of the cookie lists as a single-column table. The lists
// change without telling the model; reload() makes the views ask again.
class CookieListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CookieListModel(CookieListsSource lists, browsers::CookieBrowser browser, browsers::CookieTable table,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Resets the model: every view shows the shown list anew (and loses its
    // selection).
    void reload();

    browsers::CookieBrowser browser() const { return browser_; }
    browsers::CookieTable table() const { return table_; }

private:
    CookieListsSource lists_;
    browsers::CookieBrowser browser_;
    browsers::CookieTable table_;
};

class CookieSettingsPage : public QWidget {
    Q_OBJECT
public:
    // Identifiers of the tab view's items.
    static constexpr const char* kItemNoBrowser = "1";
    static constexpr const char* kItemSafari = "2";
    static constexpr const char* kItemFirefox = "3";
    static constexpr const char* kItemChrome = "4";
    static constexpr const char* kItemOpera = "5";
    // The item of a browser's page.
    static const char* itemIdentifier(browsers::CookieBrowser browser);
    // The four browsers in the order of their tabs.
    static constexpr browsers::CookieBrowser kBrowsers[4] = {
        browsers::CookieBrowser::Safari, browsers::CookieBrowser::Firefox, browsers::CookieBrowser::Chrome,
        browsers::CookieBrowser::Opera};

    explicit CookieSettingsPage(CookieListsSource lists, QWidget* parent = nullptr);
    ~CookieSettingsPage() override;

    // The controls of one browser's page, as the named members below hold them.
    struct BrowserControls {
        controls::ButtonSettingsTop* tab = nullptr;
        QTableView* tableToDelete = nullptr;
        QTableView* tableToKeep = nullptr;
        CookieListModel* modelToDelete = nullptr;
        CookieListModel* modelToKeep = nullptr;
        QLineEdit* searchToDelete = nullptr;
        QLineEdit* searchToKeep = nullptr;
        QPushButton* sendDelToKeep = nullptr;
        QPushButton* sendKeepToDel = nullptr;
        QPushButton* refresh = nullptr;
    };
    const BrowserControls& browserControls(browsers::CookieBrowser browser) const;
    // The table, its model and its search field for one list of a browser.
    QTableView* table(browsers::CookieBrowser browser, browsers::CookieTable table) const;
    CookieListModel* model(browsers::CookieBrowser browser, browsers::CookieTable table) const;
    QLineEdit* searchField(browsers::CookieBrowser browser, browsers::CookieTable table) const;
    // The button that sends the selection of `from` to the other list.
    QPushButton* sendButton(browsers::CookieBrowser browser, browsers::CookieTable from) const;

    // The settings window's Apply button, set by whoever owns it; null: none
    // to update. Held weakly.
    void setApplyButton(controls::HoverButtonSettingsApply* button) { applyButton_ = button; }
    controls::HoverButtonSettingsApply* applyButton() const { return applyButton_.data(); }

    controls::ButtonSettingsTop* buttonCookiesSettingsTabSafari = nullptr;
    controls::ButtonSettingsTop* buttonCookiesSettingsTabFirefox = nullptr;
    controls::ButtonSettingsTop* buttonCookiesSettingsTabChrome = nullptr;
    controls::ButtonSettingsTop* buttonCookiesSettingsTabOpera = nullptr;

    // Items "1" (no browser installed) and "2" to "5" (Safari, Firefox,
    // Chrome, Opera); select them with selectTabViewItemWithIdentifier.
    PageTabView* tabViewCookies = nullptr;

    QTableView* tableViewSafariCookiesToDelete = nullptr;
    QTableView* tableViewSafariCookiesToKeep = nullptr;
    QLineEdit* searchFieldSafariCookiesToDelete = nullptr;
    QLineEdit* searchFieldSafariCookiesToKeep = nullptr;
    QPushButton* buttonSafariSendCookieDelToKeep = nullptr;
    QPushButton* buttonSafariSendCookieKeepToDel = nullptr;
    QPushButton* buttonSafariRefreshCookies = nullptr;

    QTableView* tableViewFirefoxCookiesToDelete = nullptr;
    QTableView* tableViewFirefoxCookiesToKeep = nullptr;
    QLineEdit* searchFieldFirefoxCookiesToDelete = nullptr;
    QLineEdit* searchFieldFirefoxCookiesToKeep = nullptr;
    QPushButton* buttonFirefoxSendCookieDelToKeep = nullptr;
    QPushButton* buttonFirefoxSendCookieKeepToDel = nullptr;
    QPushButton* buttonFirefoxRefreshCookies = nullptr;

    QTableView* tableViewChromeCookiesToDelete = nullptr;
    QTableView* tableViewChromeCookiesToKeep = nullptr;
    QLineEdit* searchFieldChromeCookiesToDelete = nullptr;
    QLineEdit* searchFieldChromeCookiesToKeep = nullptr;
    QPushButton* buttonChromeSendCookieDelToKeep = nullptr;
    QPushButton* buttonChromeSendCookieKeepToDel = nullptr;
    QPushButton* buttonChromeRefreshCookies = nullptr;

    QTableView* tableViewOperaCookiesToDelete = nullptr;
    QTableView* tableViewOperaCookiesToKeep = nullptr;
    QLineEdit* searchFieldOperaCookiesToDelete = nullptr;
    QLineEdit* searchFieldOperaCookiesToKeep = nullptr;
    QPushButton* buttonOperaSendCookieDelToKeep = nullptr;
    QPushButton* buttonOperaSendCookieKeepToDel = nullptr;
    QPushButton* buttonOperaRefreshCookies = nullptr;

private:
    QWidget* makeBrowserPage(browsers::CookieBrowser browser, BrowserControls& made);

    CookieListsSource lists_;
    std::array<BrowserControls, 4> browsers_;
    QPointer<controls::HoverButtonSettingsApply> applyButton_;
};

}  // namespace ostrelle
