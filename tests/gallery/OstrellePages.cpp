// Ostrelle's main road: splash, home, a scan with its prompts, the results,
// a clean with its prompts, the end, the scan-done popup of a scan with the
// window hidden, and the dialogs around them.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Alerts.h"
#include "ButtonSettingsSaved.h"
#include "DescriptionButton.h"
#include "FakeFigures.h"
#include "HoverButton.h"
#include "OstrelleStage.h"
#include "QuitBrowsersAlert.h"
#include "QuitFlow.h"
#include "ScanItem.h"
#include "ScanTree.h"
#include "SettingsWindow.h"
#include "UnderlineButton.h"
#include "UpdateFlow.h"
#include "ViewSettingsSaved.h"
#include "WebLinks.h"
#include "WindowPopup.h"
#include "pages/AboutPanel.h"
#include "pages/DescriptionsPage.h"
#include "pages/QuitPrompts.h"
#include "pages/UpdatePrompts.h"
#include "TreeProbe.h"

namespace gallery {

namespace {

using ostrelle::MainWindow;
using Dialogs = ostrelle::OverlayDialogViews;

Windows home(OstrelleStage& s) {
    s.launch();
    return s.window();
}

Windows scanning(OstrelleStage& s) {
    s.launch();
    MainWindow& w = s.w();
    control<controls::HoverButton>(w, "buttonHoverMain")->click();
    // Junk Files counted, the next category under way.
    return s.when([&] { return w.systemScanPage().rowStatus(engine::kInternetIssuesRoot) == "Scanning"; });
}

// Another page asked for while the scan runs.
Windows processRunning(OstrelleStage& s) {
    MainWindow& w = s.w();
    if (!s.app().scanPart().isRunning()) return {};
    control<ostrelle::TitledButton>(w, "buttonSetting")->click();
    return s.when([&] { return shown(w.dialogViews().view(Dialogs::ProcessRunningDialog)); }, 2.0);
}

// The main button's companion link ("Skip" during a scan, "Cancel" during a
// clean) asks whether to stop the run under way.
Windows skipPrompt(OstrelleStage& s, const ostrelle::Run& run, QWidget* prompt) {
    if (!run.isRunning()) return {};
    control<controls::UnderlineButton>(s.w(), "buttonUnderlineMain")->click();
    return s.when([&] { return shown(prompt); }, 2.0);
}

// The prompt answered No: the run goes on to its end, and the percentage
// display winds back after it.
Windows runEnded(OstrelleStage& s, QWidget* prompt, QAbstractButton* no) {
    if (shown(prompt)) no->click();
    if (!s.workEnded()) return {};
    pumpUntil([&] { return !s.app().progressDisplay().isProgressClimbing(); });
    return s.window();
}

// Closing the window while a run is under way pauses it and asks whether to
// skip it and exit. Nobody answers in the picture: the next page says No.
Windows quitPrompt(OstrelleStage& s, const ostrelle::Run& run, const char* title, QWidget* prompt) {
    MainWindow& w = s.w();
    if (shown(w.dialogViews().view(Dialogs::ProcessRunningDialog)))
        control<controls::ButtonSettingsSaved>(w.dialogViews().view(Dialogs::ProcessRunningDialog),
                                               "buttonOKProcessRunningDialog")
            ->click();
    if (!run.isRunning()) return {};
    // A code that presses neither button.
    platform::AlertResponder::scriptButton(title, platform::AlertFirstButtonReturn + 2);
    s.app().quitFlow().terminateApp();
    return s.when([&] { return shown(prompt); }, 2.0);
}

Windows scanQuitPrompt(OstrelleStage& s) {
    return quitPrompt(s, s.app().scanPart(), ostrelle::kWindowClosePromptScanRunningTitle,
                      s.app().quitPrompts().view(ostrelle::QuitPrompt::ScanRunning));
}

Windows cleanQuitPrompt(OstrelleStage& s) {
    return quitPrompt(s, s.app().cleanPart(), ostrelle::kWindowClosePromptCleanRunningTitle,
                      s.app().quitPrompts().view(ostrelle::QuitPrompt::CleanRunning));
}

// "No" on a quit prompt still up: the run goes on.
void answerQuitPromptNo(OstrelleStage& s) {
    ostrelle::QuitFlow& quit = s.app().quitFlow();
    ostrelle::QuitPrompts& prompts = s.app().quitPrompts();
    if (prompts.isShown(ostrelle::QuitPrompt::ScanRunning)) quit.buttonWindowCloseNoScanRunningClicked();
    if (prompts.isShown(ostrelle::QuitPrompt::CleanRunning)) quit.buttonWindowCloseNoCleanRunningClicked();
}

Windows scanSkipPrompt(OstrelleStage& s) {
    MainWindow& w = s.w();
    if (shown(w.dialogViews().view(Dialogs::ProcessRunningDialog)))
        control<controls::ButtonSettingsSaved>(w.dialogViews().view(Dialogs::ProcessRunningDialog),
                                               "buttonOKProcessRunningDialog")
            ->click();
    answerQuitPromptNo(s);
    return skipPrompt(s, s.app().scanPart(), w.dialogViews().view(Dialogs::SkipPromptForScan));
}

Windows scanDone(OstrelleStage& s) {
    return runEnded(s, s.w().dialogViews().view(Dialogs::SkipPromptForScan),
                    control<controls::ButtonSettingsSaved>(s.w().dialogViews().view(Dialogs::SkipPromptForScan),
                                                           "buttonSkipPromptForScanNo"));
}

Windows results(OstrelleStage& s) {
    MainWindow& w = s.w();
    control<controls::HoverButton>(w, "buttonHoverMain")->click();  // "Continue"
    return s.when([&] { return w.homeScreens().shownScreen() == ostrelle::HomeScreen::Outline; }, 2.0);
}

// The results with every category open and a browser's leaf selected, whose
// explanation shows beside the list.
Windows resultsDetails(OstrelleStage& s) {
    QTreeWidget* outline = control<QTreeWidget>(s.w(), "outlineViewIssuesDetails");
    if (outline->topLevelItemCount() < 2) return {};
    outline->expandAll();
    QTreeWidgetItem* category = outline->topLevelItem(1);
    outline->setCurrentItem(category->childCount() ? category->child(0) : category);
    return s.when([] { return true; });
}

// The dialog a Fix with nothing marked brings; shown by the controller's own
// call, so the marks of the scan stay for the clean that follows.
Windows nothingSelected(OstrelleStage& s) {
    MainWindow& w = s.w();
    control<QTreeWidget>(w, "outlineViewIssuesDetails")->setCurrentItem(nullptr);
    control<QTreeWidget>(w, "outlineViewIssuesDetails")->collapseAll();
    s.app().popups().showViewNothingSelectedForClean();
    return s.when([&] { return shown(w.dialogViews().view(Dialogs::NothingSelectedForClean)); }, 2.0);
}

Windows cleaning(OstrelleStage& s) {
    MainWindow& w = s.w();
    if (shown(w.dialogViews().view(Dialogs::NothingSelectedForClean)))
        control<controls::ButtonSettingsSaved>(w.dialogViews().view(Dialogs::NothingSelectedForClean),
                                               "buttonNothingSelectedForCleanOK")
            ->click();
    control<controls::HoverButton>(w, "buttonHoverMain")->click();  // "Fix Errors"
    return s.when([&] {
        return shown(control<controls::ViewBorderedInitializingAnim>(w, "viewInitAnimBordered")) &&
               control<QProgressBar>(w, "cleanProgressIndi")->value() >= 15;
    });
}

Windows cleanSkipPrompt(OstrelleStage& s) {
    answerQuitPromptNo(s);
    return skipPrompt(s, s.app().cleanPart(), s.w().dialogViews().view(Dialogs::SkipPromptForClean));
}

Windows done(OstrelleStage& s) {
    return runEnded(s, s.w().dialogViews().view(Dialogs::SkipPromptForClean),
                    control<controls::ButtonSettingsSaved>(s.w().dialogViews().view(Dialogs::SkipPromptForClean),
                                                           "buttonSkipPromptForCleanNo"));
}

// A scan that ends while the main window is hidden reports in the corner.
Windows scanDonePopup(OstrelleStage& s) {
    MainWindow& w = s.w();
    w.hide();
    s.app().scanPart().scan(nullptr);
    const bool popped = s.workEnded() && pumpUntil([&] { return w.cornerPopups().isVisible(); });
    if (!popped) {
        w.show();
        return {};
    }
    return {&w.cornerPopups()};
}

Windows descriptions(OstrelleStage& s) {
    MainWindow& w = s.w();
    w.cornerPopups().hide();
    w.show();
    s.app().webLinks().showDescriptions();
    return s.when([&] { return w.pageTabView()->selectedIdentifier() == ostrelle::Page::Descriptions; },
                2.0);
}

// A category chosen: its heading and explanation below the buttons.
Windows descriptionChosen(OstrelleStage& s) {
    auto* second = control<controls::DescriptionButton>(s.app().descriptionsPage(), "descriptionButton2");
    if (!second) return {};
    second->click();
    return s.when([] { return true; });
}

Windows about(OstrelleStage& s) {
    s.app().webLinks().displayAboutPanel();
    return s.when([&] { return shown(s.app().aboutPanel().view()); }, 2.0);
}

// The update prompts are pictured without a check behind them: their texts
// stay as the window set-up left them.
Windows updatePrompt(OstrelleStage& s) {
    s.app().webLinks().buttonAboutPanelOKClicked();
    s.app().updateFlow().showViewUpdatePrompt();
    return s.when([&] { return shown(s.app().updatePrompts().view(ostrelle::UpdatePrompt::Update)); }, 2.0);
}

Windows noUpdatePrompt(OstrelleStage& s) {
    ostrelle::UpdateFlow& flow = s.app().updateFlow();
    flow.removeViewUpdatePrompt();
    flow.showViewNoUpdatePrompt();
    return s.when([&] { return shown(s.app().updatePrompts().view(ostrelle::UpdatePrompt::NoUpdate)); }, 2.0);
}

// The auto-quit alert as a sheet on the main window, counting down; nobody
// presses its buttons.
Windows quitBrowsersAlert(OstrelleStage& s) {
    s.app().updateFlow().removeViewNoUpdatePrompt();
    ostrelle::QuitBrowsersAlert& alert = s.app().selfDismissAlert();
    platform::AlertResponder::scriptButton(ostrelle::kQuitAlertSheetTitle, ostrelle::kQuitAlertNoPress);
    alert.setTimeToDismiss(ostrelle::kQuitAlertSeconds);
    alert.showSelfDismissWindow();
    if (!pumpUntil([&] { return alert.isShown(); })) return {};
    return {s.w().window(), alert.windowSelfDismissForCancellingScanOrClean()};
}

// The result pages with the widest figures they can show: counts of five
// digits and the widest size ("1023.99 GB"), which no sample home reaches.
// Staged on the controller's own result screens, back on the System Scan
// page once the settings' last dialog is closed.
Windows scanDoneWidest(OstrelleStage& s) {
    ostrelle::SettingsWindow& settings = s.app().settingsWindow();
    if (shown(settings.savedDialog())) control<QAbstractButton>(settings.savedDialog(), "buttonOKSettingsSaved")->click();
    if (!s.workEnded()) return {};
    ostrelle::AppDelegate& app = s.app();
    app.navigation().buttonSystemScanClicked();
    s.w().pageTabView()->selectTabViewItemWithIdentifier(ostrelle::Page::SystemScan);
    // The rows total the count shown.
    const int found[] = {52'000, 21'999, 12'000, 9'000, 5'000};
    for (int row = 0; row < 5; ++row) app.results().showRow(row, "cancel.png", QString::number(found[row]));
    app.results().setUIElementsAfterScanning({.issues = 99'999});
    app.results().mainButton().showIssuesFound(99'999);
    return s.when([] { return true; });
}

// A clean stopped part-way: what it fixed and what is left, all at their
// widest, with what three categories left in place and why.
Windows doneWidest(OstrelleStage& s) {
    ostrelle::AppDelegate& app = s.app();
    // The rows tell the same: what is left in three categories totals the
    // count left, the other two were cleaned.
    const QString left[] = {QStringLiteral("40000"), QStringLiteral("30000"), QStringLiteral("18888"),
                            QStringLiteral("Cleaned"), QStringLiteral("Cleaned")};
    for (int row = 0; row < 5; ++row)
        app.results().showRow(row, row < 3 ? "cancel.png" : "check-mark.png", left[row]);
    app.results().noteLeftInPlace(engine::kJunkFilesRoot,
                                  "left in place: its removal failed (permission denied) and the helper tool did not "
                                  "remove it");
    app.results().noteLeftInPlace(engine::kInternetIssuesRoot, "left in place: permission denied");
    app.results().noteLeftInPlace(engine::kTrashFilesRoot,
                                  "left in place: the Trash is a symbolic link or no folder; it was left alone");
    const testenv::FakeCleanFigures stopped({
        .fixed = 11'111, .bytes = 1'023'990'000'000ull, .left = 88'888, .stopAsked = true});
    app.results().setUIElementsAfterCleaning(stopped);
    app.results().mainButton().showIssuesFound(88'888);
    return s.when([] { return true; });
}

// A clean that left entries in four categories, each for long reasons: the
// note beside the scale keeps to its area, scrolled, clear of the figures.
Windows doneFourLeft(OstrelleStage& s) {
    ostrelle::AppDelegate& app = s.app();
    app.results().setUIELementsForCleaning();
    const QString left[] = {QStringLiteral("12"), QStringLiteral("505"), QStringLiteral("3"), QStringLiteral("7"),
                            QStringLiteral("Cleaned")};
    for (int row = 0; row < 5; ++row) app.results().showRow(row, row < 4 ? "cancel.png" : "check-mark.png", left[row]);
    const char* const why[] = {
        "left in place: its removal failed (Read-only file system) and the helper tool did not remove it",
        "left in place: permission denied; the folder is on another file system",
        "left in place: the Trash is a symbolic link or no folder; it was left alone",
        "left in place: Device or resource busy"};
    const char* const where[] = {"Library/Caches/com.quillmark.Tidechart/Locked/one.cache",
                                 "Library/Caches/Firefox/Profiles/k3x9q2zd.default/Cache/0/00/00000000",
                                 ".Trash/report.pdf", "Library/Preferences/com.paintbox.LSSharedFileList.plist"};
    // The walk's HOME is the sample's.
    const std::filesystem::path home = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (int row = 0; row < 4; ++row) {
        app.results().noteLeftInPlace(row, QString::fromUtf8(why[row]));
        QList<QPair<QString, QString>> entries;
        for (int n = 0; n < 3; ++n)
            entries.append({QString::fromStdString((home / where[row]).string()) +
                                 (n ? QStringLiteral(".%1").arg(n) : QString()),
                             QString::fromUtf8(why[row]).mid(15)});
        app.results().noteLeftEntries(row, entries);
    }
    app.results().setUIElementsAfterCleaning(testenv::FakeCleanFigures({.fixed = 1'234, .bytes = 8'350'000, .left = 527}));
    app.results().mainButton().showIssuesFound(527);
    return s.when([] { return true; });
}

// The page with the list of each entry left over it, in its own window.
Windows withLeftList(OstrelleStage& s) {
    s.w().systemScanPage().showLeftInPlaceList(true);
    Windows shown = s.when([&] { return s.w().systemScanPage().leftInPlaceListShown(); }, 2.0);
    if (QWidget* list = s.w().findChild<QWidget*>(QStringLiteral("leftInPlaceList")); list && !shown.empty())
        shown.push_back(list);
    return shown;
}

// The list of each entry left, opened from that note.
Windows doneLeftList(OstrelleStage& s) { return withLeftList(s); }

// A clean that left 303 entries deep in one log folder, for a reason longer
// than its column, 72 of Firefox's cookies, and 620 entries of an
// application's caches with two documents of its recent-document list: the
// list names each entry (the first 500 of a category, then how many more), a
// store's rows as one line with their count, every reason whole.
Windows doneLeftDeep(OstrelleStage& s) {
    ostrelle::AppDelegate& app = s.app();
    app.results().setUIELementsForCleaning();
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(app.scanPart().tree());
    const QString why = QStringLiteral(
        "its removal failed (permission denied) and the helper tool did not remove it: the helper tool could not "
        "be installed, as the administrator's password was not given");
    const std::filesystem::path home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::filesystem::path held = home / "Library/Logs/com.quillmark.Tidechart/Diagnostics";
    QList<QPair<QString, QString>> entries{{QString::fromStdString(held.string()), why}};
    for (int n = 0; n < 302; ++n)
        entries.append({QString::fromStdString((held / ("report-" + std::to_string(1000 + n) + ".log")).string()), why});
    (*tree[0].dict())[engine::scanitem::kCount] = platform::PlistValue(std::uint64_t(303));
    (*tree[0].dict())[engine::scanitem::kCleanDone] = platform::PlistValue(true);
    app.results().noteLeftInPlace(engine::kJunkFilesRoot, QStringLiteral("left in place: ") + why);
    app.results().noteLeftEntries(engine::kJunkFilesRoot, entries, 303);
    std::uint64_t internet = 0;
    if (platform::PlistArray* browsers = engine::itemChildren(tree[1]))
        for (platform::PlistValue& browser : *browsers)
            if (platform::PlistArray* leaves = engine::itemChildren(browser))
                for (platform::PlistValue& leaf : *leaves) {
                    const bool cookies = engine::itemDescription(browser) == engine::browsernode::kFirefox &&
                                         engine::itemDescription(leaf) == engine::leafname::kCookies;
                    (*leaf.dict())[engine::scanitem::kCount] = platform::PlistValue(std::uint64_t(cookies ? 72 : 0));
                    if (cookies) (*leaf.dict())[engine::scanitem::kMark] = platform::PlistValue(1);
                    internet += cookies ? 72 : 0;
                }
    (*tree[1].dict())[engine::scanitem::kCount] = platform::PlistValue(internet);
    (*tree[1].dict())[engine::scanitem::kCleanDone] = platform::PlistValue(true);
    app.results().noteLeftInPlace(engine::kInternetIssuesRoot,
                                  "left in place: another program was writing to the database; its rows were left");
    for (int row = 2; row < 5; ++row) (*tree[std::size_t(row)].dict())[engine::scanitem::kCount] = platform::PlistValue(std::uint64_t(0));
    // The application's caches and list, as the clean lists them: the
    // first 500 of the 622 entries.
    const QString running = QStringLiteral("its application was running");
    const std::filesystem::path caches = home / "Library/Caches/com.quillmark.Paintbox";
    QList<QPair<QString, QString>> junk;
    for (int n = 0; n < 498; ++n)
        junk.append({QString::fromStdString((caches / "Tiles" / ("tile-" + std::to_string(1000 + n) + ".raw")).string()),
                     running});
    const QString list = QString::fromStdString((home / "Library/Preferences/com.quillmark.Paintbox.LSSharedFileList.plist").string());
    const QString refused = QStringLiteral("the preferences program failed: Could not write domain "
                                           "com.quillmark.Paintbox.LSSharedFileList");
    junk.append({list + QStringLiteral(": recent document \u201cHarbour map.pbx\u201d"), refused});
    junk.append({list + QStringLiteral(": recent document \u201cQuay Street lamp.pbx\u201d"), refused});
    (*tree[3].dict())[engine::scanitem::kCount] = platform::PlistValue(std::uint64_t(622));
    (*tree[3].dict())[engine::scanitem::kCleanDone] = platform::PlistValue(true);
    app.results().noteLeftInPlace(engine::kApplicationJunkRoot, QStringLiteral("left in place: ") + running);
    app.results().noteLeftInPlace(engine::kApplicationJunkRoot, QStringLiteral("left in place: ") + refused);
    app.results().noteLeftEntries(engine::kApplicationJunkRoot, junk, 622);
    const QString left[] = {QStringLiteral("303"), QString::number(qulonglong(internet)), QStringLiteral("Cleaned"),
                            QStringLiteral("622"), QStringLiteral("Cleaned")};
    for (int row = 0; row < 5; ++row)
        app.results().showRow(row, row < 2 || row == 3 ? "cancel.png" : "check-mark.png", left[row]);
    app.results().setUIElementsAfterCleaning(
        testenv::FakeCleanFigures({.fixed = 1'234, .bytes = 8'350'000, .left = 303 + internet + 622}));
    app.results().mainButton().showIssuesFound(303 + internet + 622);
    return withLeftList(s);
}

// A clean that left nothing it could read, with Firefox's history locked by
// another program: the category, the summary and the box say not all read.
Windows doneNotRead(OstrelleStage& s) {
    ostrelle::AppDelegate& app = s.app();
    app.results().setUIELementsForCleaning();
    const char* const why = "another program keeps it locked";
    if (platform::PlistValue* history = engine::findItemByDescriptionPath(
            ostrelle::TreeProbe::nodes(app.scanPart().tree()), {engine::rootname::kInternetIssues, engine::browsernode::kFirefox,
                                   engine::leafname::kInternetHistory}))
        (*history->dict())[engine::scanitem::kNotRead] = platform::PlistValue(why);
    for (int row = 0; row < 5; ++row)
        app.results().showRow(row, row == 1 ? "info.png" : "check-mark.png",
                              row == 1 ? QStringLiteral("Not All Read") : QStringLiteral("Cleaned"));
    app.results().noteLeftInPlace(engine::kInternetIssuesRoot, QStringLiteral("could not be read: %1").arg(why));
    app.results().setUIElementsAfterCleaning(testenv::FakeCleanFigures({.fixed = 356, .bytes = 8'350'000, .left = 0}));
    app.results().mainButton().showIssuesFound(0);
    return s.when([] { return true; });
}

// A scan skipped (Skip, then Yes) while it counted a Trash of 20,000 more
// entries: the Trash keeps what the count reached, the two categories after
// it were never counted.
Windows skippedScan(OstrelleStage& s) {
    ostrelle::AppDelegate& app = s.app();
    if (!s.workEnded()) return {};
    const std::filesystem::path home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::filesystem::path many = home / ".Trash" / "Many";
    std::filesystem::create_directories(many);
    for (int n = 0; n < 20000; ++n) std::ofstream(many / ("item-" + std::to_string(10000 + n))) << "t";
    MainWindow& w = s.w();
    app.scanPart().scan(&app);
    // Some way into the Trash.
    if (!pumpUntil([&] { return w.systemScanPage().rowStatus(engine::kTrashFilesRoot) == "Scanning"; }, 60.0))
        return {};
    pumpUntil([] { return false; }, 1.0);
    // The skip prompt's Yes.
    app.scanPart().stop();
    if (!s.workEnded()) return {};
    return s.window();
}

// Its results: the Trash's count cut short.
Windows skippedResults(OstrelleStage& s) {
    MainWindow& w = s.w();
    control<controls::HoverButton>(w, "buttonHoverMain")->click();  // "Continue"
    return s.when([&] { return w.homeScreens().shownScreen() == ostrelle::HomeScreen::Outline; }, 2.0);
}

// The clean of what that scan found: the end page after a skipped scan.
Windows skippedDone(OstrelleStage& s) {
    MainWindow& w = s.w();
    control<controls::HoverButton>(w, "buttonHoverMain")->click();  // "Fix Errors"
    if (!pumpUntil([&] { return s.app().cleanPart().isRunning(); }, 5.0) || !s.workEnded()) return {};
    pumpUntil([&] { return !s.app().progressDisplay().isProgressClimbing(); });
    return s.window();
}

// The same end at its widest: the largest figures, a stop, the longest
// summary (fixed beyond the scan's counts of two categories, one counted in
// part, two never counted) and a reason longer than the note is wide.
Windows skippedDoneWidest(OstrelleStage& s) {
    ostrelle::AppDelegate& app = s.app();
    app.results().setUIELementsForCleaning();
    platform::PlistArray& tree = ostrelle::TreeProbe::nodes(app.scanPart().tree());
    const QString left[] = {QStringLiteral("40000"), QStringLiteral("48888"), QStringLiteral("12345"),
                            QStringLiteral("Not Scanned"), QStringLiteral("Not Scanned")};
    for (int row = 0; row < 5; ++row) {
        app.results().showRow(row, row < 3 ? "cancel.png" : "info.png", left[row]);
        if (row >= 2) (*tree[std::size_t(row)].dict())[engine::scanitem::kCountCutShort] = platform::PlistValue(true);
    }
    (*tree[engine::kTrashFilesRoot].dict())[engine::scanitem::kCount] = platform::PlistValue(12345);
    app.results().noteLeftInPlace(
        engine::kJunkFilesRoot,
        "left in place: its removal failed (permission denied) and the helper tool did not remove it: the helper "
        "tool could not be installed, as the administrator's password was not given");
    // A reason naming a path of the sample's home, 150 characters deep.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    app.results().noteLeftInPlace(engine::kJunkFilesRoot,
                                  QString::fromStdString("left in place: ~/Library is not the folder the scan looked "
                                                         "at: " + home + "/Library"));
    app.results().noteLeftInPlace(engine::kInternetIssuesRoot,
                                  "left in place: another program was writing to the database; its rows were left");
    const testenv::FakeCleanFigures stopped({.fixed = 11'111,
                                             .bytes = 1'023'990'000'000ull,
                                             .left = 88'888,
                                             .stopAsked = true,
                                             .beyondScan = {5'000, 0, 6'000, 0, 0}});
    app.results().setUIElementsAfterCleaning(stopped);
    app.results().mainButton().showIssuesFound(88'888);
    return s.when([] { return true; });
}

// Tab in `window` until the control named `name` has the keyboard (each key
// goes where a user's goes): whether it came to have it.
bool tabTo(QWidget& window, const char* name) {
    QWidget* target = control<QWidget>(window, name);
    // The keys go to the window the user works in.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    for (int n = 0; n < 40 && window.focusWidget(); ++n) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(window.focusWidget(), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(window.focusWidget(), &up);
        if (window.focusWidget() == target) break;
    }
    return pumpUntil([&] { return target && window.focusWidget() == target; }, 2.0);
}

// The keyboard leads: Tab round the page's way, the side bar and the top
// band, back to the main button, which wears the focus mark.
Windows keyboardFocus(OstrelleStage& s) {
    s.launch();
    const bool reached = tabTo(s.w(), "buttonHoverMain");
    return s.when([reached] { return reached; }, 2.0);
}

// The mark on the link under the main button after a scan: round its
// caption.
Windows keyboardFocusLink(OstrelleStage& s) {
    s.launch();
    s.app().results().setUIELementsForScanning();
    s.app().results().setUIElementsAfterScanning({.issues = 12});
    const bool reached = tabTo(s.w(), "buttonUnderlineMain");
    return s.when([reached] { return reached; }, 2.0);
}

// After a clean that left entries (done-four-left): the mark on the note's
// lines, then on the link to the list, each clear of the text.
Windows doneFocusNote(OstrelleStage& s) {
    s.w().systemScanPage().showLeftInPlaceList(false);
    const bool reached = tabTo(s.w(), "scrollLeftInPlace");
    return s.when([reached] { return reached; }, 2.0);
}
Windows doneFocusLink(OstrelleStage& s) {
    const bool reached = tabTo(s.w(), "linkLeftInPlaceEntries");
    return s.when([reached] { return reached; }, 2.0);
}

// The list of each entry left, opened by the keyboard; Tab goes on to its
// Close, which wears the mark.
Windows doneLeftListFocusClose(OstrelleStage& s) {
    Windows shown = withLeftList(s);
    QWidget* list = s.w().findChild<QWidget*>(QStringLiteral("leftInPlaceList"));
    if (!list || !tabTo(*list, "buttonLeftInPlaceListClose")) return {};
    return shown;
}

}  // namespace

std::vector<Page> ostrelleRoadPages() {
    return {
        pageOf<OstrelleStage>("splash",
                     [](OstrelleStage& s) -> Windows {
                         s.app().takeActionOnLaunchedAsLoginItem();
                         ostrelle::SplashWindow* splash = s.app().windowSplashScreen();
                         if (!pumpUntil([&] { return splash->isShown(); })) return {};
                         return {splash};
                     }),
        pageOf<OstrelleStage>("home", home),
        pageOf<OstrelleStage>("scanning", scanning),
        pageOf<OstrelleStage>("process-running", processRunning),
        pageOf<OstrelleStage>("scan-quit-prompt", scanQuitPrompt),
        pageOf<OstrelleStage>("scan-skip-prompt", scanSkipPrompt),
        pageOf<OstrelleStage>("scan-done", scanDone),
        pageOf<OstrelleStage>("results", results),
        pageOf<OstrelleStage>("results-details", resultsDetails),
        pageOf<OstrelleStage>("nothing-selected", nothingSelected),
        pageOf<OstrelleStage>("cleaning", cleaning),
        pageOf<OstrelleStage>("clean-quit-prompt", cleanQuitPrompt),
        pageOf<OstrelleStage>("clean-skip-prompt", cleanSkipPrompt),
        pageOf<OstrelleStage>("done", done),
        pageOf<OstrelleStage>("scan-done-popup", scanDonePopup),
        pageOf<OstrelleStage>("descriptions", descriptions),
        pageOf<OstrelleStage>("descriptions-chosen", descriptionChosen),
        pageOf<OstrelleStage>("about", about),
        pageOf<OstrelleStage>("update-prompt", updatePrompt),
        pageOf<OstrelleStage>("no-update-prompt", noUpdatePrompt),
        pageOf<OstrelleStage>("quit-browsers-alert", quitBrowsersAlert),
    };
}

std::vector<Page> ostrellePages() {
    std::vector<Page> all = ostrelleRoadPages();
    for (Page& page : ostrelleToolPages()) all.push_back(std::move(page));
    // Staged last, so that their figures show on no other page.
    all.push_back(pageOf<OstrelleStage>("scan-done-widest", scanDoneWidest));
    all.push_back(pageOf<OstrelleStage>("done-widest", doneWidest));
    all.push_back(pageOf<OstrelleStage>("done-four-left", doneFourLeft));
    all.push_back(pageOf<OstrelleStage>("done-left-list", doneLeftList));
    all.push_back(pageOf<OstrelleStage>("done-left-list-focus-close", doneLeftListFocusClose));
    all.push_back(pageOf<OstrelleStage>("done-four-left-focus-note", doneFocusNote));
    all.push_back(pageOf<OstrelleStage>("done-four-left-focus-link", doneFocusLink));
    all.push_back(pageOf<OstrelleStage>("done-left-deep", doneLeftDeep));
    all.push_back(pageOf<OstrelleStage>("done-not-read", doneNotRead));
    all.push_back(pageOf<OstrelleStage>("scan-skipped", skippedScan));
    all.push_back(pageOf<OstrelleStage>("results-skipped", skippedResults));
    all.push_back(pageOf<OstrelleStage>("done-skipped", skippedDone));
    all.push_back(pageOf<OstrelleStage>("done-skipped-widest", skippedDoneWidest));
    all.push_back(pageOf<OstrelleStage>("keyboard-focus", keyboardFocus));
    all.push_back(pageOf<OstrelleStage>("keyboard-focus-link", keyboardFocusLink));
    return all;
}

}  // namespace gallery
