// The controller's side of the settings page: the page is made at window
// set-up with what it needs of the program.
#include "AppDelegate.h"
#include "CookieSettingsPage.h"
#include "MainWindow.h"
#include "SettingsWindow.h"

namespace ostrelle {

// Builds the settings part on the first call and keeps it, so later calls return the same object.
// Each service is a lambda that captures only this, so it reads the delegate's state when it is
// called, not when the part is built.
SettingsWindow& AppDelegate::settingsWindow() {
    if (settingsWindow_) return *settingsWindow_;
    SettingsWindow::Services s;
    s.window = window_.get();
    s.presets = &presets;
    s.cookiePage = cookieSettingsPage();
    // The work counts as running while either the scan or the clean atomic flag is set.
    s.workRunning = [this] { return scanRunning.load() || cleanRunning.load(); };
    s.showProcessRunningDialog = [this] { showProcessRunningDialog(); };
    s.showSelectDayPrompt = [this] { showSelectDayPrompt(); };
    s.showOverlayDialog = [this](QWidget* view, std::vector<controls::HoverTrackingButton*> buttons) {
        showOverlayDialog(view, buttons);
    };
    s.removeOverlayDialog = [this](QWidget* view) { removeOverlayDialog(view); };
    s.showSettingsView = [this] { showSettingsView(); };
    s.enableOrDisableLoginItem = [this] { enableOrDisableLoginItem(); };
    // While there is no schedule object, the applied dictionary is dropped.
    s.updateSchedule = [this](const platform::PlistDict& dict) {
        if (schedule) schedule->updateWithDict(dict);
    };
    s.stopSchedule = [this] { stopSchedule(); };
    // The Cookies preset is read again before the lists are told, so the lists show the fresh
    // data.
    s.reloadCookies = [this] {
        presets.loadCookies();
        if (cookieLists) cookieLists->listsReloaded();
    };
    // Clearing a search means filtering by the empty text. ToDelete chooses the to-delete table,
    // and any other table chooses the to-keep one.
    s.searchCookies = [this](browsers::CookieBrowser browser, browsers::CookieTable table) {
        if (!cookieLists) return;
        if (table == browsers::CookieTable::ToDelete)
            cookieLists->searchCookiesToDelete(browser, "");
        else
            cookieLists->searchCookiesToKeep(browser, "");
    };
    s.setCookiesSettingsTopButtonClicked = [this](controls::ButtonSettingsTop* tab) {
        setCookiesSettingsTopButtonClicked(tab);
    };
    s.flushPresetData = [this](const platform::PlistValue& preset) { presets.flushPresetData(preset); };
    s.image = [this](const char* name) -> const QPixmap& { return bundleImage(name); };
    settingsWindow_ = std::make_unique<SettingsWindow>(std::move(s));
    return *settingsWindow_;
}

}  // namespace ostrelle
