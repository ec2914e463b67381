// Ostrelle's side-bar pages after the main road: Fast Startups with the
// startup items, the Tools page with each in-window tool and special
// cleaner, and the settings page with every tab and its dialogs.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>

#include "ButtonAutoMSwitch.h"
#include "ButtonSettingsSaved.h"
#include "ButtonSettingsTop.h"
#include "CookieSettingsPage.h"
#include "DiskSpaceView.h"
#include "DiskUsageBrowser.h"
#include "DiskUsageView.h"
#include "HoverButtonResultOK.h"
#include "HoverButtonSettingsApply.h"
#include "IPhotoOutlineView.h"
#include "IPhotoPanel.h"
#include "OstrelleStage.h"
#include "ProgressSheet.h"
#include "SettingsWindow.h"
#include "SmallImageButton.h"
#include "TableViewWarningsDelegate.h"
#include "ToolButton.h"
#include "ViewCleanResult.h"
#include "ViewResult.h"
#include "ButtonStartupIssues.h"
#include "ViewStartupIssues.h"
#include "ViewSystemMemory.h"
#include "ViewSettingsSaved.h"

#include <filesystem>

namespace gallery {

namespace {

using ostrelle::ToolsPanel;
using Dialogs = ostrelle::OverlayDialogViews;

ostrelle::SystemTools& tools(OstrelleStage& s) { return s.app().systemTools(); }

// The startup items dialog: the list of startup items lies on it, shown or not.
QWidget* startupItemsDialog(OstrelleStage& s) { return s.w().fastStartupsPage().startupItemsTable()->parentWidget(); }

bool warningsIdle(OstrelleStage& s) { return !tools(s).scanForWarningsRunning() && !tools(s).threadsRunning(); }

// A button of the Tools page, pressed with that page showing.
void openTool(OstrelleStage& s, int tag) {
    control<ostrelle::TitledButton>(s.w(), "buttonTool")->click();
    control<controls::ToolButton>(s.w().toolsPage(), QStringLiteral("toolButton%1").arg(tag).toUtf8().constData())
        ->click();
}

Windows fastStartups(OstrelleStage& s) {
    s.launch();
    s.app().selfDismissAlert().closeSelfDismissWindow();
    control<ostrelle::TitledButton>(s.w(), "buttonStartup")->click();
    return s.when([&] { return warningsIdle(s) && s.w().pageTabView()->selectedIdentifier() == ostrelle::Page::FastStartups; });
}

// The warnings row's own button opens the startup items.
Windows startupItems(OstrelleStage& s) {
    ostrelle::TableViewWarningsDelegate* rows = s.w().fastStartupsPage().warningsRows();
    for (QAbstractButton* button : s.w().fastStartupsPage().warningsTable()->findChildren<QAbstractButton*>()) {
        if (rows->rowForView(button) != int(ostrelle::kWarningStartupIssues)) continue;
        button->click();
        return s.when([&] { return shown(startupItemsDialog(s)); }, 2.0);
    }
    return {};
}

// Every login item marked and removed: the result dialog.
Windows startupItemsRemoved(OstrelleStage& s) {
    if (!shown(startupItemsDialog(s)) || tools(s).arrayStartupIssues.empty()) return {};
    for (ostrelle::StartupItem& item : tools(s).arrayStartupIssues) item.mark = 1;
    tools(s).reloadTableViewStartupIssues();
    tools(s).enableOrDisableButtonStartupIssues();
    control<ostrelle::TitledButton>(startupItemsDialog(s), "buttonRemoveStartup")->click();
    return s.when([&] { return shown(s.w().fastStartupsPage().startupResultView()) && warningsIdle(s); });
}

Windows toolsPage(OstrelleStage& s) {
    if (shown(s.w().fastStartupsPage().startupResultView())) s.w().fastStartupsPage().dismissStartupResult();
    if (shown(startupItemsDialog(s))) tools(s).buttonStartupIssuesCloseClicked();
    control<ostrelle::TitledButton>(s.w(), "buttonTool")->click();
    return s.when(
        [&] { return s.w().pageTabView()->selectedIdentifier() == ostrelle::Page::Tools && !s.app().toolsPanel().refreshRunning(); });
}

Windows memory(OstrelleStage& s) {
    openTool(s, ToolsPanel::kMemory);
    return s.when([&] { return shown(s.app().memoryPanel().panelView()); }, 2.0);
}

// Freeing memory needs the privileged helper tool, which the walk never
// installs: the result dialog is shown with an amount of its own.
Windows memoryReleased(OstrelleStage& s) {
    ostrelle::SystemMemoryPanel& panel = s.app().memoryPanel();
    panel.showReleasedAmount(QStringLiteral("1.24 GB"));
    tools(s).showSystemMemoryCleanedDialog();
    return s.when([&] { return shown(panel.resultView()); }, 2.0);
}

QWidget* spaceDialog(OstrelleStage& s, ostrelle::DiskSpaceDialog which) {
    return s.app().diskSpaceView().dialog(which);
}

QPushButton* homeFolderButton(OstrelleStage& s) {
    return control<QPushButton>(spaceDialog(s, ostrelle::DiskSpaceDialog::Prompt), "buttonPromptForHomeFolderOpen");
}

Windows diskSpace(OstrelleStage& s) {
    tools(s).buttonResultOKSystemMemoryClicked();
    tools(s).removeSystemMemory();
    openTool(s, ToolsPanel::kDiskSpace);
    return s.when([&] { return shown(spaceDialog(s, ostrelle::DiskSpaceDialog::Panel)); }, 2.0);
}

Windows diskUsagePrompt(OstrelleStage& s) {
    control<QPushButton>(spaceDialog(s, ostrelle::DiskSpaceDialog::Panel), "buttonSystemSpace")->click();  // "Manage"
    return s.when([&] { return shown(spaceDialog(s, ostrelle::DiskSpaceDialog::Prompt)); }, 2.0);
}

// The home folder's scan pictured as soon as it has begun, before its end
// comes back to the main loop.
Windows diskUsageScanning(OstrelleStage& s) {
    homeFolderButton(s)->click();
    ostrelle::DiskUsageBrowser& browser = tools(s).spacePanel()->diskUsage();
    if (!browser.isShown() || !browser.scanRunning()) return {};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return s.window();
}

Windows diskUsage(OstrelleStage& s) {
    ostrelle::DiskUsageBrowser& browser = tools(s).spacePanel()->diskUsage();
    if (!browser.isShown()) homeFolderButton(s)->click();
    return s.when([&] { return browser.isShown() && !browser.scanRunning() && browser.ndirRoot(); }, 60.0);
}

Windows volumeGone(OstrelleStage& s) {
    ostrelle::DiskSpacePanel& panel = *tools(s).spacePanel();
    panel.diskUsage().buttonDUCloseClicked();
    panel.removeSystemSpace();
    panel.showSpaceVolumeNoLongerAvailableDialog();
    return s.when([&] { return shown(spaceDialog(s, ostrelle::DiskSpaceDialog::Notice)); }, 2.0);
}

// The extensions scan runs under the progress sheet; it is pictured at once,
// before the scan's end takes the sheet down.
Windows extensionsScanning(OstrelleStage& s) {
    tools(s).spacePanel()->removeSpaceVolumeNoLongerAvailableDialog();
    openTool(s, ToolsPanel::kExtensions);
    if (!s.w().progressSheetViews().isVisible()) return {};
    return {s.w().window(), &s.w().progressSheetViews()};
}

Windows extensions(OstrelleStage& s) {
    return s.when([&] { return !s.app().extensionsManager().running() && !s.w().progressSheetViews().isVisible(); });
}

// A kind chosen: its add-ons fill the lower list.
Windows extensionsKind(OstrelleStage& s) {
    QTableView* kinds = control<QTableView>(s.w().extensionsPage(), "tableViewExtMainList");
    if (!kinds->model() || kinds->model()->rowCount() == 0) return {};
    kinds->selectRow(0);
    return s.when([] { return true; });
}

// Every add-on of every kind marked and cleaned; the lists come back from the
// scan that ends the clean. Login items among them bring the startup items'
// result dialog over the page.
Windows extensionsCleaned(OstrelleStage& s) {
    QCheckBox* all = control<QCheckBox>(s.w().extensionsPage(), "buttonCheckBoxExtMainList");
    if (all->checkState() != Qt::Checked) all->click();
    if (!control<ostrelle::TitledButton>(s.w().extensionsPage(), "buttonEraseExt")->isEnabled()) return {};
    control<ostrelle::TitledButton>(s.w().extensionsPage(), "buttonEraseExt")->click();
    return s.when([&] { return !s.app().extensionsManager().running() && !s.w().progressSheetViews().isVisible(); });
}

Windows iPhoto(OstrelleStage& s) {
    // The result dialog of the extensions clean is answered first, by its OK.
    if (QWidget* result = s.w().fastStartupsPage().startupResultView(); shown(result)) {
        auto* ok = result->findChild<controls::HoverButtonResultOK*>();
        if (!ok) return {};
        ok->click();
        if (shown(result)) return {};
    }
    openTool(s, ToolsPanel::kIPhoto);
    return s.when([&] {
        return s.w().pageTabView()->selectedIdentifier() == ostrelle::Page::IPhotoLibrary &&
               !s.app().iPhotoPanel().threadsRunning() && !s.w().progressSheetViews().isVisible();
    });
}

Windows iPhotoResults(OstrelleStage& s) {
    if (!control<ostrelle::TitledButton>(s.w().iPhotoLibraryPage(), "buttonDetailedResults")->isEnabled()) return {};
    control<ostrelle::TitledButton>(s.w().iPhotoLibraryPage(), "buttonDetailedResults")->click();
    return s.when([&] { return s.w().pageTabView()->selectedIdentifier() == ostrelle::Page::IPhotoResults; }, 2.0);
}

ostrelle::IPhotoPanel& photos(OstrelleStage& s) { return s.app().iPhotoPanel(); }

// The first category opened: its photos show as a grid of boxes once the
// opening has settled.
Windows iPhotoGrid(OstrelleStage& s) {
    ostrelle::IPhotoRoots& roots = photos(s).arrayIPhotoMainList();
    if (roots.empty() || !roots.front()->nodeChild) return {};
    const ostrelle::NewDir* category = roots.front().get();
    ostrelle::IPhotoOutlineView* outline =
        control<ostrelle::IPhotoOutlineView>(s.w().iPhotoResultsPage(), "outlineViewIPhoto");
    outline->expand(photos(s).model().indexOfCategory(category));
    return s.when([&] { return outline->isGridRevealed(category->nodeChild.get()); });
}

// Every photo marked and cleaned: the result box of the clean.
Windows iPhotoCleaned(OstrelleStage& s) {
    QCheckBox* all = control<QCheckBox>(s.w().iPhotoResultsPage(), "buttonCheckBoxIPhotoMainList");
    if (all->checkState() != Qt::Checked) all->click();
    if (!control<ostrelle::TitledButton>(s.w().iPhotoResultsPage(), "buttonErase")->isEnabled()) return {};
    control<ostrelle::TitledButton>(s.w().iPhotoResultsPage(), "buttonErase")->click();
    return s.when([&] { return !photos(s).threadsRunning() && !s.w().progressSheetViews().isVisible(); });
}

// The chosen library gone before a scan: the panel says it is not found. The
// library stays moved aside; no later page needs it.
Windows iPhotoLibraryNotFound(OstrelleStage& s) {
    if (s.w().pageTabView()->selectedIdentifier() != ostrelle::Page::IPhotoLibrary)
        control<ostrelle::TitledButton>(s.w().iPhotoResultsPage(), "buttonStartOverIPhoto")->click();
    const std::filesystem::path library = photos(s).libraryLocation() + photos(s).libraryName();
    std::error_code ec;
    std::filesystem::rename(library, library.string() + " (moved)", ec);
    if (ec) return {};
    photos(s).buttonScanLibraryClicked();
    return s.when(
        [&] {
            return control<QLabel>(s.w().iPhotoLibraryPage(), "textFieldSelectedLibraryName")
                ->text()
                .contains("not found");
        },
        2.0);
}

Windows mail(OstrelleStage& s) {
    openTool(s, ToolsPanel::kMail);
    return s.when(
        [&] { return s.w().pageTabView()->selectedIdentifier() == ostrelle::Page::Mail && !s.app().mailCleaner().searching(); });
}

// Every attachment ticked and cleaned: the lists after the clean.
Windows mailCleaned(OstrelleStage& s) {
    QCheckBox* all = control<QCheckBox>(s.w().mailPage(), "typeSelectAllButton");
    if (all->checkState() != Qt::Checked) all->click();
    if (!control<ostrelle::TitledButton>(s.w().mailPage(), "cleanMailButton")->isEnabled()) return {};
    control<ostrelle::TitledButton>(s.w().mailPage(), "cleanMailButton")->click();
    return s.when([&] { return !s.app().mailCleaner().cleaning(); });
}

ostrelle::SettingsWindow& settings(OstrelleStage& s) { return s.app().settingsWindow(); }
// A control of the Settings page, and the settings-saved dialog with its status and OK.
template <typename T = QAbstractButton>
T* setting(OstrelleStage& s, const char* name) { return control<T>(settings(s).page(), name); }
QWidget* savedDialog(OstrelleStage& s) { return settings(s).savedDialog(); }
bool savedSays(OstrelleStage& s, const char* status) {
    return shown(savedDialog(s)) && control<QLabel>(savedDialog(s), "textSettingStatus")->text() == status;
}

Windows settingsTab(OstrelleStage& s, const char* tab) {
    if (!shown(&settings(s).page())) control<ostrelle::TitledButton>(s.w(), "buttonSetting")->click();
    setting(s, tab)->click();
    return s.when([&] { return shown(&settings(s).page()); }, 2.0);
}

Windows cookiesOf(OstrelleStage& s, controls::ButtonSettingsTop* ostrelle::CookieSettingsPage::*tab) {
    ostrelle::CookieSettingsPage* page = s.app().cookieSettings().page();
    QAbstractButton* button = page->*tab;
    if (!button->isEnabled()) return {};
    button->click();
    return s.when([] { return true; });
}

// A weekly schedule without a day cannot be applied: the prompt asks for one.
Windows selectDay(OstrelleStage& s) {
    setting(s, "buttonSettingsTabAutoM")->click();
    if (setting<controls::ButtonAutoMSwitch>(s, "buttonAutoMSwitch")->buttonState() != 1)
        setting(s, "buttonAutoMSwitch")->click();
    setting(s, "matrixAutoMOnSchedule")->click();
    for (const char* day : {"checkBoxSun", "checkBoxMon", "checkBoxTue", "checkBoxWed", "checkBoxThu", "checkBoxFri",
                            "checkBoxSat"})
        if (setting(s, day)->isChecked()) setting(s, day)->click();
    setting(s, "buttonSettingsApply")->click();
    return s.when([&] { return shown(s.w().dialogViews().view(Dialogs::SelectDayPrompt)); }, 2.0);
}

Windows discarded(OstrelleStage& s) {
    if (shown(s.w().dialogViews().view(Dialogs::SelectDayPrompt)))
        control<controls::ButtonSettingsSaved>(s.w().dialogViews().view(Dialogs::SelectDayPrompt),
                                               "buttonOKSelectDayPrompt")
            ->click();
    setting(s, "buttonSettingsCancel")->click();
    return s.when([&] { return shown(savedDialog(s)); }, 2.0);
}

// A changed setting applied: the dialog says it was saved.
Windows saved(OstrelleStage& s) {
    if (shown(savedDialog(s))) control<QAbstractButton>(savedDialog(s), "buttonOKSettingsSaved")->click();
    if (!shown(&settings(s).page())) control<ostrelle::TitledButton>(s.w(), "buttonSetting")->click();
    setting(s, "buttonSettingsTabNotification")->click();
    setting(s, "checkBoxNoteScanDoneAndMinimized")->click();
    if (!setting(s, "buttonSettingsApply")->isEnabled()) return {};
    setting(s, "buttonSettingsApply")->click();
    return s.when([&] { return savedSays(s, ostrelle::kSettingsSaved); }, 2.0);
}

}  // namespace

std::vector<Page> ostrelleToolPages() {
    using ostrelle::CookieSettingsPage;
    std::vector<Page> pages = {
        pageOf<OstrelleStage>("fast-startups", fastStartups),
        pageOf<OstrelleStage>("startup-items", startupItems),
        pageOf<OstrelleStage>("startup-items-removed", startupItemsRemoved),
        pageOf<OstrelleStage>("tools", toolsPage),
        pageOf<OstrelleStage>("memory", memory),
        pageOf<OstrelleStage>("memory-released", memoryReleased),
        pageOf<OstrelleStage>("disk-space", diskSpace),
        pageOf<OstrelleStage>("disk-usage-prompt", diskUsagePrompt),
        pageOf<OstrelleStage>("disk-usage-scanning", diskUsageScanning),
        pageOf<OstrelleStage>("disk-usage", diskUsage),
        pageOf<OstrelleStage>("disk-space-volume-gone", volumeGone),
        pageOf<OstrelleStage>("extensions-scanning", extensionsScanning),
        pageOf<OstrelleStage>("extensions", extensions),
        pageOf<OstrelleStage>("extensions-kind", extensionsKind),
        pageOf<OstrelleStage>("extensions-cleaned", extensionsCleaned),
        pageOf<OstrelleStage>("iphoto", iPhoto),
        pageOf<OstrelleStage>("iphoto-results", iPhotoResults),
        pageOf<OstrelleStage>("iphoto-grid", iPhotoGrid),
        pageOf<OstrelleStage>("iphoto-cleaned", iPhotoCleaned),
        pageOf<OstrelleStage>("iphoto-library-not-found", iPhotoLibraryNotFound),
        pageOf<OstrelleStage>("mail", mail),
        pageOf<OstrelleStage>("mail-cleaned", mailCleaned),
    };
    // The settings tabs; the cookies tab opens on the first browser (Safari).
    const std::pair<const char*, const char*> tabs[] = {
        {"settings-general", "buttonSettingsTabGeneral"},
        {"settings-schedule", "buttonSettingsTabAutoM"},
        {"settings-notification", "buttonSettingsTabNotification"},
        {"settings-cookies", "buttonSettingsTabCookies"},
    };
    for (const auto& [name, tab] : tabs)
        pages.push_back(pageOf<OstrelleStage>(name, [tab](OstrelleStage& s) { return settingsTab(s, tab); }));
    const std::pair<const char*, controls::ButtonSettingsTop* CookieSettingsPage::*> browsers[] = {
        {"settings-cookies-firefox", &CookieSettingsPage::buttonCookiesSettingsTabFirefox},
        {"settings-cookies-chrome", &CookieSettingsPage::buttonCookiesSettingsTabChrome},
        {"settings-cookies-opera", &CookieSettingsPage::buttonCookiesSettingsTabOpera},
    };
    for (const auto& [name, tab] : browsers)
        pages.push_back(pageOf<OstrelleStage>(name, [tab](OstrelleStage& s) { return cookiesOf(s, tab); }));
    pages.push_back(pageOf<OstrelleStage>("settings-select-day", selectDay));
    pages.push_back(pageOf<OstrelleStage>("settings-discarded", discarded));
    pages.push_back(pageOf<OstrelleStage>("settings-saved", saved));
    return pages;
}

}  // namespace gallery
