#pragma once
// The cookie keep and delete lists of the four browsers and the cookie page of
// the settings window that shows them. The part owns the lists (made once the
// "Cookies" preset is loaded; until then every question answers false and the
// refreshes do nothing) and the page (made on first use, its controls wired
// here): the page's send buttons, search fields, refresh buttons and browser
// tabs hand the user's choices to the lists.
//
// Main thread only (a clean's questions are asked there, the clean waiting).
#include <memory>
#include <string>

#include "CookieListQuestions.h"
#include "CookieLists.h"

class QObject;

namespace controls {
class ButtonSettingsTop;
}

namespace ostrelle {

class CookieSettingsPage;
class Presets;

class CookieSettings {
public:
    struct Needs {
        // The live presets: the "Cookies" preset the lists stand on and write
        // to, and whether anything is left to apply. Must outlive the part.
        Presets* presets = nullptr;
        // The browsers' shared database wrapper the refreshes read through.
        // Must outlive the part.
        browsers::SQLite* sqlite = nullptr;
    };

    explicit CookieSettings(Needs needs);
    ~CookieSettings();
    CookieSettings(const CookieSettings&) = delete;
    CookieSettings& operator=(const CookieSettings&) = delete;

    // Makes the lists over the loaded "Cookies" preset, shows them and fills
    // every delete list from the browser's cookies as they are now.
    void makeLists();
    const std::unique_ptr<browsers::CookieLists>& lists() const { return lists_; }

    bool allowedListContains(browsers::CookieBrowser browser, const std::string& domain) const {
        return lists_ && lists_->allowedListContains(browser, domain);
    }
    bool disAllowedListContains(browsers::CookieBrowser browser, const std::string& domain) const {
        return lists_ && lists_->disAllowedListContains(browser, domain);
    }
    void refresh(browsers::CookieBrowser browser) {
        if (lists_) lists_->refreshCookiesList(browser);
    }

    // The page, made on first use with its controls wired to the actions below.
    CookieSettingsPage* page();
    // Sends the selected rows of one table to the other list, then makes the
    // Apply button show whether anything is left to apply.
    void sendSelection(browsers::CookieBrowser browser, browsers::CookieTable from);
    // Filters a table by the current text of its search field.
    void search(browsers::CookieBrowser browser, browsers::CookieTable table);
    // A browser's tab: a disabled tab does nothing; otherwise its browser's
    // item shows and the tab alone is clicked.
    void tabClicked(browsers::CookieBrowser browser);
    // The "Cookies" preset read again from its file, and the lists with it
    // (nothing more before the lists exist).
    void reloadLists();
    // A table's search emptied: the table lists every cookie again.
    void clearSearch(browsers::CookieBrowser browser, browsers::CookieTable table);
    // Marks `tab` clicked and the page's other browser tabs not.
    void setTopButtonClicked(controls::ButtonSettingsTop* tab);
    // The lists' table hooks; nothing happens before the page exists.
    void clearTableSelection(browsers::CookieBrowser browser, browsers::CookieTable table);
    void reloadTable(browsers::CookieBrowser browser, browsers::CookieTable table);

private:
    Needs needs_;
    std::unique_ptr<browsers::CookieLists> lists_;
    // Its tables read the lists above, so it is declared after them and goes first.
    std::unique_ptr<CookieSettingsPage> page_;
};

// The browsers' cleaners' questions for the lists, answered by `settings`
// (asked only once it is made, and while it lives).
CookieListQuestions cookieListQuestions(CookieSettings& settings);

}  // namespace ostrelle
