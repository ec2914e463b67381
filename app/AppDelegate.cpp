#include "AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QUrl>

#include <any>
#include <cstdlib>
#include <initializer_list>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Alerts.h"
#include "ApplicationEntry.h"
#include "Bundle.h"
#include "ButtonSiteLink.h"
#include "CookieSettingsPage.h"
#include "DiskSpacePanel.h"
#include "DiskSpaceView.h"
#include "DiskUsageView.h"
#include "Drawing.h"
#include "Images.h"
#include "LoginItems.h"
#include "MainWindow.h"
#include "Paths.h"
#include "RunningBrowsers.h"
#include "StartupItems.h"
#include "SystemInformation.h"
#include "Threads.h"
#include "UpdateServer.h"
#include "ViewBackground.h"
#include "ViewTransparent.h"
#include "Workspace.h"
#include "pages/IPhotoPanelView.h"
#include "pages/MailPageWiring.h"
#include "pages/QuitPrompts.h"
#include "pages/UpdatePrompts.h"

namespace fs = std::filesystem;

namespace ostrelle {

AppDelegate* appController = nullptr;
std::optional<std::string> helperToolCurrentVersionString = std::string("1.0");

using platform::PlistDict;
using platform::PlistValue;

namespace {

// The short name of the user the program runs as.
std::string userName() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return entry->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

// A QColor from the 0..1 components the artwork is specified in.
QColor rgbF(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Whether this start was made by the login item.
bool loginItemMarkSet() {
    const char* mark = std::getenv(kLaunchedAsLoginItemVariable);
    return mark && std::string(mark) == "1";
}

// Whether the scheduler agent started this run for a scheduled scan.
bool schedulerTagSet(const platform::Authentication& store) {
    return store.GetValueForTag(kTagFromScheduler) == "YES";
}

// Whether this start shows the splash: a user's start does.
bool launchShowsSplash() {
    return !loginItemMarkSet() && !schedulerTagSet(platform::Authentication());
}

// A progress text posted from any thread: the handler only reads the note and
// queues the text; the window is reached on the main thread alone.
void queueProgressText(AppDelegate* controller, std::weak_ptr<bool> alive,
                       const platform::Notification& note) {
    auto it = note.userInfo.find(kProgressStatusKey);
    if (it == note.userInfo.end()) return;
    QString text;
    if (const auto* s = std::any_cast<std::string>(&it->second))
        text = QString::fromStdString(*s);
    else if (const auto* q = std::any_cast<QString>(&it->second))
        text = *q;
    else if (const auto* c = std::any_cast<const char*>(&it->second))
        text = QString::fromUtf8(*c);
    else
        return;
    platform::dispatchAsyncMain([controller, alive = std::move(alive), text] {
        if (!alive.expired()) controller->window()->homeScreens().setProgressText(text);
    });
}

}  // namespace

// ---- what exists, and who talks to whom

AppDelegate::AppDelegate(Start start, fs::path bundle) {
    platform::noteLifecycleStep("init");
    awake_ = false;
    mainBundlePath_ = bundle.empty() ? platform::Bundle::mainBundle().bundlePath() : std::move(bundle);
    usageReport_.setSite(platform::kMakerSite);
    usageReport_.setVersion(platform::Bundle(mainBundlePath_).shortVersion());

    // The tools (their cores and the memory panel), the presets, the runs,
    // deletion, the browser cleaners, the cookie lists, the usage report and
    // automation are members, made before this body in that order. Then the
    // windows and the parts that show in them, in the order made.
    makeWindows(start);
    makeParts();

    // Who hears whom. Quitting first: a run's end reaches the quit flow
    // before the page and the popups hear it.
    connectQuitting();
    connectRuns();
    connectDisplayParts();
    connectLinks();
    connectUpdates();
    connectSettings();
    connectTools();

    // Only the first controller of the process builds the shared state; one
    // made by a later nib while it lives stays apart.
    if (appController) return;
    dictURLs_->loadFromBundle(mainBundlePath_);
    appController = this;
    // Threads need no warming up: the runtime is threaded from the start.
    std::weak_ptr<bool> alive = alive_;
    observations_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kSystemClockDidChangeNotification, nullptr, [this, alive](const platform::Notification&) {
            platform::performOnMainThread(
                [this, alive] {
                    if (!alive.expired()) updateFlow_->dateChangeDetected();
                },
                false);
        }));
}

AppDelegate::~AppDelegate() {
    // No reopen request is served from here on.
    reopen_.reset();
    // A running scan or clean stops first and its thread is joined; its waits
    // for the main thread are given up, so no loop turns here. What it still
    // posted is dropped with the parts.
    if (selfDismissAlert_) selfDismissAlert_->closeSelfDismissWindow();
    scan_.endForTeardown();
    // Then the system tools' threads, the same way, while the window and
    // flags they use live. A tool's deletion reads the option as a run does:
    // given up above, so it ends rather than waiting for this thread.
    systemTools_.shutDown();
    toolsPanel_.shutDown();
    iPhotoPanel_.shutDown();
    extensionsManager_.shutDown();
    mailCleaner_.shutDown();
    alive_.reset();
    // A climb of the percentage display lets its waiters go before the window
    // does; the animations' timer and the videos go with it.
    progressDisplay_.reset();
    categoryAnimations_.reset();
    for (auto token : observations_) platform::NotificationCenter::defaultCenter().removeObserver(token);
    scanTimerAtLogin_.reset();
    // The tray item refers to the window's menu: it goes first.
    sbItem.reset();
    if (appController == this) {
        appController = nullptr;
        controls::ViewTransparent::setOverlayCountObserver({});
    }
    popups_.reset();
    navigation_.reset();
    quitFlow_.reset();
    updateFlow_.reset();
    webLinks_.reset();
    quitPrompts_.reset();
    updatePrompts_.reset();
    webLinksViews_.reset();
    settingsWindow_.reset();
    windowSplashScreen_.reset();
    window_.reset();
    // The results after the window they showed in; the tools' views after
    // it too, as it may hold one of their dialogs; then the alert.
    results_.reset();
    iPhotoView_.reset();
    diskUsageView_.reset();
    diskSpaceView_.reset();
    selfDismissAlert_.reset();
    // The members go last: automation, the usage report, the cookie lists,
    // the runs, the browser cleaners, deletion, the presets, the tag store
    // and the schedule, and last of all the tools.
}

// The splash and the main window. A program start shows the splash while the
// main window is still to be built.
void AppDelegate::makeWindows(Start start) {
    windowSplashScreen_ = std::make_unique<SplashWindow>(bundleImage("App icon.png"));
    if (start == Start::SplashFirst && !appController && launchShowsSplash()) {
        presentSplash();
        waitForSplashPaint();
    }
    window_ = std::make_unique<MainWindow>();
    // The Settings page's fixed choices, given before its part follows it:
    // the erase methods, the auto maintenance's "after some days" and the
    // schedule's first time.
    SettingsPage& settings = window_->settingsPage();
    QStringList methods;
    for (const char* title : kFileDeletionMethodTitles) methods << QString::fromUtf8(title);
    settings.setDeletionMethods(methods);
    QStringList days;
    for (const char* title : kOnIdleDaysTitles) days << QString::fromUtf8(title);
    settings.setOnIdleChoices(days);
    // 09:30:00 on 1 January 2013, local time.
    settings.setScheduleTime(QDateTime(QDate(2013, 1, 1), QTime(9, 30, 0)));
}

// Every part that shows in the windows, in the order made; each is handed
// what it needs and connected afterwards.
void AppDelegate::makeParts() {
    MainWindow& w = *window_;
    // The auto-quit alert either run waits out: Go Ahead quits the browsers,
    // Cancel skips "Internet Issues".
    selfDismissAlert_ = std::make_unique<QuitBrowsersAlert>(&w);
    // What the System Scan page shows of the runs: the rows, counts and
    // screens, the percentage ring, the categories' animations and videos.
    results_ = std::make_unique<Results>(resultsNeeds());
    progressDisplay_ = std::make_unique<ProgressDisplay>(ProgressDisplay::Needs{&w.systemScanPage().progressRing(), &scan_});
    categoryAnimations_ = std::make_unique<CategoryAnimations>(categoryAnimationsNeeds());
    // The in-window dialogs and the corner popups, with the overlay counter:
    // it exists before any dialog, so it counts them all.
    popups_ = std::make_unique<Popups>(popupsNeeds());
    popups_->makeOverlayCounter();
    // Quitting and its prompts, which lie on the popups' overlays.
    quitFlow_ = std::make_unique<QuitFlow>(quitFlowNeeds());
    quitPrompts_ = std::make_unique<QuitPrompts>();
    quitPrompts_->setDialogs(popups_.get());
    // The side bar's pages; the window brought back by a reopen.
    navigation_ = std::make_unique<Navigation>(Navigation::Needs{&w, mainBundlePath_, quitFlow_.get()});
    reopen_ = std::make_unique<Reopen>(reopenNeeds());
    // The maker's pages, the help and the about panel (whose link names the
    // maker's site); the update check and its prompts, on the popups' overlays.
    controls::ButtonSiteLink::setSiteAddress(QUrl(QString::fromUtf8(platform::kMakerSite)).host());
    webLinks_ = std::make_unique<WebLinks>(webLinksNeeds());
    webLinksViews_ = std::make_unique<WebLinksViews>(webLinksViewsNeeds());
    updateFlow_ = std::make_unique<UpdateFlow>(updateFlowNeeds());
    updatePrompts_ = std::make_unique<UpdatePrompts>(&bundleImage("Close Button Normal.png"),
                                                     &bundleImage("Close Button Onclick.png"));
    updatePrompts_->setDialogs(popups_.get());
    // The Settings page's part (it sets the page up after the first paint).
    settingsWindow_ = std::make_unique<SettingsWindow>(settingsWindowNeeds());
    // The tools' views the window does not hold: the disk space panel's
    // dialogs and its browser's, and the iPhoto cleaner's pages with its
    // alerts over the window.
    diskSpaceView_ = std::make_unique<DiskSpaceView>();
    diskUsageView_ = std::make_unique<DiskUsageView>();
    iPhotoView_ = std::make_unique<IPhotoPanelView>(IPhotoPanelView::Pages{
        &w.iPhotoLibraryPage(), &w.iPhotoResultsPage(), &w.toolsPage(), &w, imagesFolder()});
}

// ---- the parts' needs, answered by the other parts

Deletion::Needs AppDelegate::deletionNeeds() {
    Deletion::Needs needs;
    needs.liveDeletionOption = [this] { return fileDeletionOptionOf(presets_.dictGeneral); };
    needs.giveUp = &runWorker_->tearingDown();
    needs.helperToolVersion = [] { return helperToolCurrentVersionString.value_or(""); };
    return needs;
}

BrowserCleanerSet::Needs AppDelegate::cleanerNeeds() {
    BrowserCleanerSet::Needs n;
    n.deletion = &deletion_;
    n.watch = &runWorker_->progress();
    // The lists live in the cookie settings, on the main thread.
    n.cookieLists = cookieListQuestions(cookieSettings_);
    n.giveUp = &runWorker_->tearingDown();
    // A store locked elsewhere is waited for only while the run reading it
    // goes on (a scan stopped earlier does not cut a clean's waits short).
    n.runStopping = [this] {
        return (scan_.isRunning() && scan_.isStopAsked()) || (clean_.isRunning() && clean_.isStopAsked());
    };
    return n;
}

Run::Needs AppDelegate::runNeeds() {
    Run::Needs n;
    n.worker = runWorker_.get();
    n.presets = &presets_;
    n.browserRunning = [] { return browsers::RunningBrowsers::scanBrowserRunning(); };
    return n;
}

Scan::Needs AppDelegate::scanNeeds() {
    Scan::Needs n;
    n.cleaners = &cleaners_;
    n.presets = &presets_;
    n.schedule = &schedule_;
    return n;
}

Clean::Needs AppDelegate::cleanNeeds() {
    Clean::Needs n;
    n.tree = &scan_.tree();
    n.cleaners = &cleaners_;
    n.scan = &scan_;
    n.deletion = &deletion_;
    return n;
}

UsageReport::Needs AppDelegate::usageReportNeeds() {
    UsageReport::Needs s;
    s.addresses = dictURLs_;
    s.scan = &scan_;
    return s;
}

Automation::Needs AppDelegate::automationNeeds() {
    Automation::Needs s;
    s.scanResults = &scan_.tree().nodes();
    s.worker = runWorker_.get();
    s.scan = &scan_;
    s.clean = &clean_;
    s.terminate = [] { platform::terminateApplication(); };
    s.pageTexts = [this] {
        std::vector<std::pair<std::string, std::string>> texts;
        if (window_)
            for (const auto& [name, shown] : window_->systemScanPage().shownTexts())
                texts.emplace_back(name.toStdString(), shown.toStdString());
        return texts;
    };
    return s;
}

Results::Needs AppDelegate::resultsNeeds() {
    Results::Needs n{.window = window_.get(), .tree = scan_.tree(), .bundle = mainBundlePath_};
    n.ta16 = &textStyles_.ta16;
    n.taRed = &textStyles_.taRed;
    n.taGreen = &textStyles_.taGreen;
    n.taBlue = &textStyles_.taBlue;
    n.taOrange = &textStyles_.taOrange;
    n.scan = &scan_;
    n.clean = &clean_;
    return n;
}

CategoryAnimations::Needs AppDelegate::categoryAnimationsNeeds() {
    MainWindow& w = *window_;
    CategoryAnimations::Needs needs;
    needs.icons = w.systemScanPage().rowIcons();
    needs.initAnimHost = w.homeScreens().cleanBox();
    needs.videoHost = w.systemScanPage().videoHost();
    needs.imagesFolder = imagesFolder();
    needs.display = progressDisplay_.get();
    return needs;
}

Popups::Needs AppDelegate::popupsNeeds() {
    Popups::Needs n;
    n.window = window_.get();
    n.presets = &presets_;
    n.bundle = mainBundlePath_;
    n.scanFigures = &scan_;
    n.scan = &scan_;
    n.clean = &clean_;
    n.tagStore = &tagStore_;
    n.tree = &scan_.tree().nodes();
    return n;
}

QuitFlow::Needs AppDelegate::quitFlowNeeds() {
    QuitFlow::Needs s;
    s.scan = &scan_;
    s.clean = &clean_;
    s.scanRun = &scan_;
    s.cleanRun = &clean_;
    s.workerRunning = std::shared_ptr<const std::atomic<bool>>(runWorker_, &runWorker_->runningFlag());
    // Called on the main thread while the controller lives.
    s.closeWindow = [this] { window_->close(); };
    s.windowShown = [this] { return window_->isVisible(); };
    s.terminate = [] { platform::terminateApplication(); };
    s.alive = alive_;
    return s;
}

Reopen::Needs AppDelegate::reopenNeeds() {
    Reopen::Needs s;
    s.window = window_.get();
    s.presets = &presets_;
    s.takeLoginStartMark = [this] { return launchedAsLoginItem_.exchange(false); };
    return s;
}

WebLinks::Needs AppDelegate::webLinksNeeds() {
    WebLinks::Needs s;
    s.addresses = dictURLs_;
    s.version = results_->appVersion().value_or("");
    s.helpPage = mainBundlePath_ / "Contents" / "Resources" / "HTML" / "index.html";
    s.makerHomePage = std::string(platform::kMakerSite) + "/";
    s.scan = &scan_;
    s.clean = &clean_;
    return s;
}

WebLinksViews::Needs AppDelegate::webLinksViewsNeeds() {
    WebLinksViews::Needs views;
    views.dialogs = popups_.get();
    views.pages = window_->pageTabView();
    views.sideBar = &window_->sideBar();
    views.closeNormal = &bundleImage("Close Button Normal.png");
    views.closePressed = &bundleImage("Close Button Onclick.png");
    views.descriptionNotChosen = &bundleImage("Buttons Image1.png");
    views.descriptionChosen = &bundleImage("Buttons Image2.png");
    return views;
}

UpdateFlow::Needs AppDelegate::updateFlowNeeds() {
    UpdateFlow::Needs s;
    s.scan = &scan_;
    s.clean = &clean_;
    s.dialogs = popups_.get();
    s.deletion = &deletion_.newLane();
    s.terminate = [] { platform::terminateApplication(); };
    s.addresses = dictURLs_;
    s.bundlePath = mainBundlePath_;
    s.helperToolVersion = [] { return helperToolCurrentVersionString; };
    return s;
}

SettingsWindow::Needs AppDelegate::settingsWindowNeeds() {
    SettingsWindow::Needs s;
    s.window = window_.get();
    s.presets = &presets_;
    s.cookies = &cookieSettings_;
    s.scan = &scan_;
    s.clean = &clean_;
    s.imagesFolder = imagesFolder();
    return s;
}

// ---- who talks to whom

// The window's close and the menu's Quit ask the quit flow; the flow's
// prompts show what it asks; a prompt never goes on asking about a run that
// has ended.
void AppDelegate::connectQuitting() {
    QuitFlow* quitting = quitFlow_.get();
    window_->shouldClose = [quitting] { return quitting->windowShouldClose(); };
    QObject::connect(window_->quitAction, &QAction::triggered, quitting, [quitting] { quitting->terminateApp(); });
    connectView(*quitting, *quitPrompts_);
    QObject::connect(&scan_, &Run::ended, quitting,
                     [quitting](const RunOutcome& outcome) { quitting->scanEnded(outcome.cleanFollows); });
    QObject::connect(&clean_, &Run::ended, quitting, &QuitFlow::cleanEnded);
}

void AppDelegate::connectRuns() {
    // The rows and the path of either run are the results part's to show,
    // its ring value the percentage display's.
    connectView(cleaners_, window_->homeScreens());
    for (Run* run : {static_cast<Run*>(&scan_), static_cast<Run*>(&clean_)}) {
        QObject::connect(run, &Run::rowChanged, results_.get(), &Results::showRow);
        QObject::connect(run, &Run::everyRowSkipped, results_.get(), &Results::showEveryRowSkipped);
        QObject::connect(run, &Run::pathChanged, results_.get(), &Results::showProgressPath);
        QObject::connect(run, &Run::ringChanged, progressDisplay_.get(), &ProgressDisplay::showRing);
    }

    // Who holds a run's video, ends a category's frames and gives the marks
    // the scan waits on.
    scan_.setCategoryMarks(categoryAnimations_.get());
    CategoryAnimations* animations = categoryAnimations_.get();
    QObject::connect(&scan_, &Run::holdBegan, animations, &CategoryAnimations::pauseScanVideo);
    QObject::connect(&scan_, &Run::holdEnded, animations, &CategoryAnimations::resumeScanVideo);
    QObject::connect(&clean_, &Run::holdBegan, animations, &CategoryAnimations::pauseCleanVideo);
    QObject::connect(&clean_, &Run::holdEnded, animations, &CategoryAnimations::resumeCleanVideo);
    QObject::connect(&scan_, &Scan::categoryCounted, animations, &CategoryAnimations::stopCategory);
    QObject::connect(&scan_, &Scan::binaryCutterCounted, animations, &CategoryAnimations::stopAnimatingIconFrames);

    // The browser-quit alert either run waits out. Go Ahead quits the
    // browsers with the alert still up and brings the window forward around
    // its close; Cancel leaves "Internet Issues" out of the run under way,
    // and so out of a clean of this scan's results.
    QuitBrowsersAlert* alert = selfDismissAlert_.get();
    for (Run* run : {static_cast<Run*>(&scan_), static_cast<Run*>(&clean_)}) {
        run->setQuitAlert(alert);
        QObject::connect(run, &Run::quitAlertArmed, alert, &QuitBrowsersAlert::arm);
        QObject::connect(run, &Run::quitAlertDue, alert, &QuitBrowsersAlert::showSelfDismissWindow);
    }
    QObject::connect(alert, &QuitBrowsersAlert::goAheadChosen, alert, [this, alert] {
        browsers::RunningBrowsers::quitAll();
        bringMainWindowToFront();
        alert->closeSelfDismissWindow();
        bringMainWindowToFront();
    });
    QObject::connect(alert, &QuitBrowsersAlert::cancelChosen, &scan_, &Run::skipInternetIssues);
    QObject::connect(alert, &QuitBrowsersAlert::cancelChosen, &clean_, &Run::skipInternetIssues);

    // The main button's scan and clean.
    QObject::connect(results_.get(), &Results::scanAsked, &scan_, &Scan::scan);
    QObject::connect(results_.get(), &Results::cleanAsked, &clean_, &Clean::clean);

    // The login item's delayed scan is called off by any scan.
    QObject::connect(&scan_, &Scan::accepted, &scan_, [this] { callOffLoginScan(); });

    // The page of a running scan or clean, and what each shows while it runs.
    QObject::connect(&scan_, &Scan::starting, results_.get(), &Results::showScanStarting);
    QObject::connect(&scan_, &Scan::starting, &systemTools_, &SystemTools::populateWarningsOnce);
    // The schedule's run opens its page; the corner popups close when the
    // settings say so and the window shows.
    QObject::connect(&scan_, &Scan::scheduledRunStarting, navigation_.get(), &Navigation::buttonSystemScanClicked);
    QObject::connect(&scan_, &Scan::scheduledRunStarting, popups_.get(), &Popups::closePopupsForScheduledRun);
    QObject::connect(&scan_, &Run::begun, results_.get(), &Results::setUIELementsForScanning);
    QObject::connect(&scan_, &Scan::issuesFoundChanged, results_.get(), &Results::showIssueCount);
    QObject::connect(&clean_, &Clean::fixTaken, &usageReport_, &UsageReport::noteFixTaken);
    QObject::connect(&clean_, &Clean::statusTextChanged, results_.get(), &Results::showCleanText);
    QObject::connect(&clean_, &Clean::progressValueChanged, results_.get(), &Results::showCleanProgress);
    QObject::connect(&clean_, &Clean::fixedCountChanged, results_.get(), &Results::showIssueCount);
    QObject::connect(&clean_, &Run::begun, results_.get(), &Results::setUIELementsForCleaning);
    QObject::connect(&clean_, &Clean::initializing, results_.get(), &Results::showCleanInitializing);
    // The clean's panel comes up under a quit prompt already shown, never over it.
    QObject::connect(&clean_, &Clean::initializing, quitFlow_.get(), &QuitFlow::cleanInitializing);
    QObject::connect(&clean_, &Clean::stepChanged, results_.get(), &Results::showCleanStep);
    QObject::connect(&clean_, &Clean::issuesLeftChanged, results_.get(), &Results::setSideBarCounts);
    QObject::connect(&clean_, &Clean::leftInPlaceNoted, results_.get(), &Results::noteLeftInPlace);
    QObject::connect(&clean_, &Clean::leftEntriesNoted, results_.get(), &Results::noteLeftEntries);

    // A scan's end, in this order: the corner popup of a whole scan behind a
    // hidden window; the page; the schedule's own ending; the clean that
    // follows, under way at once (it begins on a later turn); then, on a
    // later turn, automation.
    QObject::connect(&scan_, &Run::ended, popups_.get(), &Popups::showScanEnd);
    QObject::connect(&scan_, &Run::ended, results_.get(), &Results::showScanEnd);
    QObject::connect(&scan_, &Run::ended, popups_.get(), &Popups::showScheduledScanEnd);
    QObject::connect(&scan_, &Run::ended, &clean_, &Clean::cleanAfterScan);
    QObject::connect(&scan_, &Run::ended, &automation_, &Automation::scanEnded, Qt::QueuedConnection);
    QObject::connect(&automation_, &Automation::cleanAsked, &clean_, &Clean::clean);
    QObject::connect(&automation_, &Automation::scanAsked, &scan_, &Scan::scan);

    // A clean ends the schedule's run when it starts, and leaves the issues
    // the scan's figure then counts.
    QObject::connect(&clean_, &Clean::started, &scan_, &Scan::endScheduledRun);
    QObject::connect(&clean_, &Clean::resultDue, results_.get(), &Results::showCleanResult);
    QObject::connect(&clean_, &Run::ended, &scan_, &Scan::cleaned);
    QObject::connect(&clean_, &Run::ended, &automation_, &Automation::cleanEnded, Qt::QueuedConnection);
}

// Who hears what the results part, the main button, the popups, the side
// bar's pages, the reopen part and the usage report tell.
void AppDelegate::connectDisplayParts() {
    Results* shown = results_.get();
    MainButton* button = &shown->mainButton();
    Popups* dialogs = popups_.get();
    Reopen* front = reopen_.get();
    Navigation* pages = navigation_.get();
    QuitFlow* quitting = quitFlow_.get();
    CategoryAnimations* animations = categoryAnimations_.get();
    UsageReport* report = &usageReport_;

    // The schedule waits while the page shows a run or a dialog is up: the
    // results part keeps which of the two spoke last.
    QObject::connect(dialogs, &Popups::dialogsShownChanged, shown, &Results::noteDialogsShown);

    // The page's prompts, videos, waiting frames and ring.
    QObject::connect(shown, &Results::runPromptsOutdated, dialogs, &Popups::removeRunPrompts);
    QObject::connect(button, &MainButton::skipScanAsked, dialogs, [dialogs] { dialogs->showSkipPromptForScan(); });
    QObject::connect(button, &MainButton::skipCleanAsked, dialogs, &Popups::showSkipPromptForClean);
    QObject::connect(button, &MainButton::nothingSelectedForClean, dialogs, &Popups::showViewNothingSelectedForClean);
    QObject::connect(shown, &Results::scanVideoWanted, animations, &CategoryAnimations::playScanVideo);
    QObject::connect(shown, &Results::cleanVideoWanted, animations, &CategoryAnimations::playCleanVideo);
    QObject::connect(shown, &Results::cleanPreparingShown, animations, &CategoryAnimations::startAnimatingInitAnim);
    QObject::connect(shown, &Results::cleanPreparingHidden, animations, &CategoryAnimations::stopAnimatingInitAnim);
    QObject::connect(shown, &Results::ringCleared, progressDisplay_.get(), &ProgressDisplay::clearRing);
    QObject::connect(shown, &Results::scanResultShown, front, &Reopen::showAfterLoginScan);

    // The usage report hears how the scan went and what the user went on to.
    QObject::connect(shown, &Results::scanOutcomeNoted, report, &UsageReport::noteScanOutcome);
    QObject::connect(shown, &Results::usageReportDue, report, &UsageReport::checkLoading);
    QObject::connect(shown, &Results::continueClicked, report, &UsageReport::noteContinueClicked);
    QObject::connect(button, &MainButton::scanStartedByButton, report, &UsageReport::checkLoadingUnlessSent);

    // Where the corner popups lead, and the login start's cut-short wait.
    QObject::connect(dialogs, &Popups::systemScanPageAsked, pages, &Navigation::buttonSystemScanClicked);
    // The side bar's pages: the dialog shown while a run goes on, the warnings
    // and the tools' texts brought up to date, the settings switch.
    QObject::connect(pages, &Navigation::processRunningDialogAsked, dialogs, &Popups::showProcessRunningDialog);
    QObject::connect(pages, &Navigation::warningsScanAsked, &systemTools_, &SystemTools::scanForWarnings);
    QObject::connect(pages, &Navigation::warningsScanThreadAsked, &systemTools_, &SystemTools::scanForWarningsThread);
    QObject::connect(pages, &Navigation::toolUsedTimesAsked, &toolsPanel_, &ToolsPanel::refreshToolUsedTimes);
    QObject::connect(pages, &Navigation::settingsAsked, settingsWindow_.get(), &SettingsWindow::buttonSettingsClicked);
    QObject::connect(dialogs, &Popups::mainWindowAsked, front, &Reopen::showQuandrel);
    QObject::connect(dialogs, &Popups::mainButtonPressAsked, button, &MainButton::hoverClicked);
    // A quit that holds a scan cancels the browser-quit countdown and sends
    // the usage report first.
    QObject::connect(quitting, &QuitFlow::browserQuitCountdownCancelAsked, selfDismissAlert_.get(),
                     &QuitBrowsersAlert::cancelIfShown);
    QObject::connect(quitting, &QuitFlow::exitingDuringScan, report, &UsageReport::loadWebViewUnlessSent);
    QObject::connect(front, &Reopen::loginScanDue, front, [this] { scanAtLogin(LoginScan::CutShort); });

    // A click on a row of the issue list.
    ScanResultPage& resultPage = window_->scanResultPage();
    QObject::connect(&resultPage, &ScanResultPage::rowClicked, pages,
                     [pages, outline = resultPage.issueOutline()] { pages->singleClickAction(outline); });
}

// The web links' views, and what the links ask of the other parts.
void AppDelegate::connectLinks() {
    WebLinks* links = webLinks_.get();
    connectView(*links, *webLinksViews_);
    QObject::connect(links, &WebLinks::processRunningDialogAsked, popups_.get(), &Popups::showProcessRunningDialog);
    QObject::connect(links, &WebLinks::mainWindowAsked, reopen_.get(), &Reopen::showQuandrel);
    QObject::connect(links, &WebLinks::scanDonePopUpAsked, popups_.get(), &Popups::showBramwickPopUp);
    QObject::connect(links, &WebLinks::updateCheckAsked, updateFlow_.get(), &UpdateFlow::update);
}

// The update check's prompts, and what the check asks of the other parts.
void AppDelegate::connectUpdates() {
    UpdateFlow* updates = updateFlow_.get();
    connectView(*updates, *updatePrompts_);
    QObject::connect(updates, &UpdateFlow::processRunningDialogAsked, popups_.get(), &Popups::showProcessRunningDialog);
    QObject::connect(updates, &UpdateFlow::mainWindowAsked, reopen_.get(), &Reopen::showQuandrel);
}

// What the Settings page's part asks: its dialogs and the process-running
// one, its page shown and left, the login item, and the cookie lists.
void AppDelegate::connectSettings() {
    SettingsWindow* settings = settingsWindow_.get();
    Popups* dialogs = popups_.get();
    QObject::connect(settings, &SettingsWindow::dialogShown, dialogs,
                     [dialogs](QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons) {
                         dialogs->showOverlayDialog(view, buttons);
                     });
    QObject::connect(settings, &SettingsWindow::dialogRemoved, dialogs,
                     [dialogs](QWidget* view) { dialogs->removeOverlayDialog(view); });
    QObject::connect(settings, &SettingsWindow::processRunningDialogAsked, dialogs, &Popups::showProcessRunningDialog);
    QObject::connect(settings, &SettingsWindow::selectDayPromptAsked, dialogs, &Popups::showSelectDayPrompt);
    QObject::connect(settings, &SettingsWindow::pageAsked, navigation_.get(), &Navigation::showSettingsView);
    QObject::connect(settings, &SettingsWindow::leaveAsked, navigation_.get(), &Navigation::leaveSettingsView);
    QObject::connect(settings, &SettingsWindow::loginItemApplied, settings, [this] { enableOrDisableLoginItem(); });
    CookieSettings* cookies = &cookieSettings_;
    QObject::connect(settings, &SettingsWindow::cookiesReloadAsked, settings, [cookies] { cookies->reloadLists(); });
    QObject::connect(settings, &SettingsWindow::cookieSearchCleared, settings,
                     [cookies](browsers::CookieBrowser browser, browsers::CookieTable table) {
                         cookies->clearSearch(browser, table);
                     });
    QObject::connect(settings, &SettingsWindow::cookieTabChosen, settings,
                     [cookies](controls::ButtonSettingsTop* tab) { cookies->setTopButtonClicked(tab); });
}

// The schedule, made by the launch (or a test's own), waits while the page
// shows a run or a dialog is up (the results part keeps which of the two
// spoke last), stops when a popup's box turns auto maintenance off, and
// follows the settings' Apply.
void AppDelegate::setSchedule(std::unique_ptr<Schedule> made) {
    schedule_ = std::move(made);
    Schedule* s = schedule_.get();
    if (!s) return;
    QObject::connect(results_.get(), &Results::busyChanged, s, &Schedule::setCleanRunning);
    QObject::connect(popups_.get(), &Popups::scheduleTurnedOff, s, [s] { s->setAbortSchedule(true); });
    SettingsWindow* settings = settingsWindow_.get();
    QObject::connect(settings, &SettingsWindow::scheduleApplied, s, &Schedule::updateWithDict);
    QObject::connect(settings, &SettingsWindow::scheduleStopped, s, [s] { s->setAbortSchedule(true); });
}

// The tools: each core wired to its views and handed its needs, and what it
// asks of the other parts.
void AppDelegate::connectTools() {
    connectSystemTools();
    connectExtensions();
    connectIPhoto();
    connectMail();
    connectToolsPage();
}

// The system tools' warnings, startup items and memory, and the disk space
// panel with its browser, which come with the system tools' set-up.
void AppDelegate::connectSystemTools() {
    SystemTools& systemTools = systemTools_;
    FastStartupsPage& startups = window_->fastStartupsPage();
    connectView(systemTools, startups);
    startups.setUp(popups_.get(), imagesFolder());
    startups.setOverlayCounter(popups_->overlayCounter());
    memoryPanel_.setUp(popups_.get(), imagesFolder());
    connectView(systemTools, memoryPanel_);
    // A tool page opened from the warnings goes back to them.
    QObject::connect(&systemTools, &SystemTools::iPhotoCleanerAsked, &systemTools, [this] {
        navigation_->setToolPageFromWarnings(true);
        iPhotoPanel_.buttonMainIPhotoClicked();
    });
    QObject::connect(&systemTools, &SystemTools::extensionsManagerAsked, &systemTools, [this] {
        navigation_->setToolPageFromWarnings(true);
        extensionsManager_.buttonMainExtManagerClicked();
    });
    // The file manager opens the folder that holds the entry.
    QObject::connect(&systemTools, &SystemTools::revealInFileManagerAsked, &systemTools,
                     [this](const fs::path& path) { revealInFileManager(path); });
    QObject::connect(&systemTools, &SystemTools::loginItemsRemoved, &systemTools, [this] { loginItemsRemoved(); });
    SystemToolsContext toolsContext;
    toolsContext.otherRuns = quitFlow_.get();
    toolsContext.dialogs = popups_.get();
    toolsContext.deletion = &deletion_;
    systemTools.setUp(std::move(toolsContext));

    if (DiskSpacePanel* panel = systemTools.spacePanel()) {
        diskSpaceView_->setUp(popups_.get(), imagesFolder());
        diskUsageView_->setUp(popups_.get(), imagesFolder());
        connectView(*panel, *diskSpaceView_);
        connectView(panel->diskUsage(), *diskUsageView_);
        connectView(*panel, window_->toolsPage());
    }
}

// The extensions manager and its page.
void AppDelegate::connectExtensions() {
    ExtensionsManager& extensions = extensionsManager_;
    connectView(extensions, window_->extensionsPage(), imagesFolder());
    QObject::connect(&extensions, &ExtensionsManager::pageAsked, &extensions,
                     [this] { window_->pageTabView()->selectTabViewItemWithIdentifier(Page::Extensions); });
    QObject::connect(&extensions, &ExtensionsManager::extensionsRemoved, &systemTools_, &SystemTools::extensionsRemoved);
    ExtensionsManagerContext needs;
    needs.dialogs = popups_.get();
    needs.deletion = &deletion_.newLane();
    needs.otherRuns = quitFlow_.get();
    // What the list showed is removed as the list found it.
    needs.disableLoginItem = [](const std::string& path) { return removeLoginItemsOfPath(path); };
    extensions.setUp(std::move(needs));
}

// The iPhoto cleaner and its pages; its alerts and library chooser show over
// the main window.
void AppDelegate::connectIPhoto() {
    IPhotoPanel* photos = &iPhotoPanel_;
    connectView(*photos, *iPhotoView_);
    // The panel names its two pages as the tools' own tab identifiers do.
    QObject::connect(photos, &IPhotoPanel::tabSelected, navigation_.get(), &Navigation::showIPhotoTab);
    IPhotoPanelContext context;
    context.otherRuns = quitFlow_.get();
    context.dialogs = popups_.get();
    context.deletion = &deletion_.newLane();
    context.prompts = iPhotoView_.get();
    photos->setUp(std::move(context));
}

// The mail attachments cleaner and its page.
void AppDelegate::connectMail() {
    MailCleaner& mail = mailCleaner_;
    connectView(mail, window_->mailPage());
    QObject::connect(&mail, &MailCleaner::pageAsked, &mail,
                     [this] { window_->pageTabView()->selectTabViewItemWithIdentifier(Page::Mail); });
    QObject::connect(&mail, &MailCleaner::toolsPageAsked, navigation_.get(), &Navigation::buttonToolsClicked);
    // The file manager opens the file's folder.
    QObject::connect(&mail, &MailCleaner::revealAsked, &mail, [this](const std::string& path) { revealInFileManager(path); });
    // Each tool that deletes has a stop of its own, apart from the clean's.
    mail.setUp(&deletion_.newLane());
}

// The Tools page's tiles, and the tools and programs they open.
void AppDelegate::connectToolsPage() {
    ToolsPanel* panel = &toolsPanel_;
    ToolsPage* page = &window_->toolsPage();
    connectView(*panel, *page);
    connectView(systemTools_, *page);
    QObject::connect(panel, &ToolsPanel::systemMemoryAsked, &systemTools_, &SystemTools::showSystemMemory);
    QObject::connect(panel, &ToolsPanel::systemSpaceAsked, &systemTools_, &SystemTools::showSystemSpace);
    connectView(*panel, window_->extensionsPage());
    // A tool page opened from here goes back here.
    QObject::connect(panel, &ToolsPanel::extensionsManagerAsked, navigation_.get(), &Navigation::toolOpenedFromToolsPage);
    QObject::connect(panel, &ToolsPanel::extensionsManagerAsked, &extensionsManager_,
                     &ExtensionsManager::buttonMainExtManagerClicked);
    QObject::connect(panel, &ToolsPanel::iPhotoCleanerAsked, navigation_.get(), &Navigation::toolOpenedFromToolsPage);
    QObject::connect(panel, &ToolsPanel::iPhotoCleanerAsked, &iPhotoPanel_, &IPhotoPanel::buttonMainIPhotoClicked);
    QObject::connect(panel, &ToolsPanel::mailAttachmentsAsked, &mailCleaner_, &MailCleaner::mailClicked);
    QObject::connect(panel, &ToolsPanel::launchAsked, panel,
                     [this](const std::string& name, const std::vector<std::string>& environment) {
                         LaunchApp(name, environment);
                     });
}

// ---- window set-up: the settings loaded, the window dressed

void AppDelegate::awakeFromNib() {
    if (awake_) return;
    awake_ = true;
    openTagStore();
    // The tools' lists start empty.
    extensionsManager_.lists().kinds().clear();
    showHeadingTitleAndTray();
    loadSettings();
    controls::ViewTransparent::setOverlayCountObserver([](bool anyShown) {
        if (appController) appController->popups().noteOverlayCount(anyShown);
    });
    setTextStyles();
    applyPictures();
    categoryAnimations_->setUpPlayers();
    // Erase patterns, made once for the whole run.
    deletion_.makePatternBuffers();
    // The parts take their part of the window.
    navigation_->connectWindow();
    popups_->connectWindow();
    results_->setUpIssueOutlineAndResultScreens();
}

// The tag store keeps the last scan's date and that the usage report went.
void AppDelegate::openTagStore() {
    tagStore_ = std::make_unique<platform::Authentication>();
    usageReport_.startOver(tagStore_->GetValueForTag(kTagDetailSent) == "YES");
    platform::Authentication* tags = tagStore_.get();
    QObject::connect(results_.get(), &Results::lastScanDated, results_.get(),
                     [tags](const std::string& date) { tags->SetValueForTag("lastScanDate", date); });
    QObject::connect(&usageReport_, &UsageReport::sent, &usageReport_,
                     [tags] { tags->SetValueForTag(kTagDetailSent, "YES"); });
}

void AppDelegate::showHeadingTitleAndTray() {
    MainWindow& w = *window_;
    // The heading asks while this controller lives; its window goes with it.
    controls::Heading::setPageChosenQuery([this, alive = std::weak_ptr<bool>(alive_)] {
        return !alive.expired() && navigation_->selectedPage() != Navigation::kNoPage;
    });
    w.sideBar().refreshHeading();
    w.setWindowTitle(QStringLiteral("Ostrelle"));
    dictURLs_->loadFromBundle(mainBundlePath_);

    // Status-bar item, where the desktop has a tray.
    const QPixmap& statusIcon = bundleImage("App icon.png");
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        sbItem = std::make_unique<QSystemTrayIcon>(QIcon(statusIcon));
        sbItem->setContextMenu(new QMenu(&w));
        sbItem->show();
    }
}

// Settings: cookie lists, presets, login item, the deletion option.
void AppDelegate::loadSettings() {
    presets_.loadCookies();
    cookieSettings_.makeLists();
    presets_.loadGeneralPrefs();
    presets_.loadAutoMPrefs();
    presets_.loadNotificationPrefs();
    enableOrDisableLoginItem();
    syncLoginItemSetting();
    applyFileDeletionOption();
}

void AppDelegate::setTextStyles() {
    textStyles_.ta16 = {std::nullopt, controls::systemFont(16, true), Qt::AlignHCenter};
    textStyles_.taRed = {rgbF(0.7216, 0.0157, 0.0157), controls::systemFont(13, true), std::nullopt};
    textStyles_.taGreen = {rgbF(0.1804, 0.549, 0.1608), controls::systemFont(13, true), std::nullopt};
    textStyles_.taBlue = {rgbF(0.149, 0.4863, 0.7333), controls::systemFont(13, true), std::nullopt};
    textStyles_.taOrange = {rgbF(1.0, 0.4706, 0.0706), controls::systemFont(13, true), std::nullopt};
}

// The main button's pictures, the corner popups' and the side bar's.
void AppDelegate::applyPictures() {
    MainWindow& w = *window_;
    w.homeScreens().setMainButtonImages(&bundleImage("One Click Green.png"), &bundleImage("One Click Orange.png"),
                                        &bundleImage("One Click Blue.png"));
    w.homeScreens().setOverlayCounter(popups_->overlayCounter());
    const auto image = [this](const std::string& name) -> const QPixmap& { return bundleImage(name); };
    w.cornerPopups().applyLook(image);
    w.sideBar().applyLook(image);
}

void AppDelegate::applyFileDeletionOption() {
    // Read as deletion reads it: a missing or unreadable option is 0.
    window_->settingsPage().showFileDeletionOption(fileDeletionOptionOf(presets_.dictGeneral));
}

void AppDelegate::enableOrDisableLoginItem() {
    if (presetFlag(presets_.dictGeneral, kRunOnLogin))
        LoginItems::enableLoginItem(mainBundlePath_);
    else
        LoginItems::disableLoginItem(mainBundlePath_);
}

void AppDelegate::syncLoginItemSetting() {
    // Live preset and snapshot get the same values, so this is no unsaved change.
    const bool exists = LoginItems::loginItemExists(mainBundlePath_);
    presets_.dictGeneral[kRunOnLogin] = exists;
    presets_.dictGeneralTemp[kRunOnLogin] = exists;
    if (!exists) {
        presets_.dictGeneral[kMinimizeOnLogin] = false;
        presets_.dictGeneralTemp[kMinimizeOnLogin] = false;
    }
}

void AppDelegate::loginItemsRemoved() {
    if (LoginItems::loginItemExists(mainBundlePath_)) return;
    syncLoginItemSetting();
    // The snapshot is the stored preset: written with the setting off, it
    // keeps the user's unapplied changes out of the file.
    presets_.flushPresetData(presets_.dictGeneralTemp);
}

// ---- launch

void AppDelegate::applicationWillFinishLaunching() {
    MainWindow& w = *window_;
    w.sideBar().showUser(userImage(), QString::fromStdString(userName()));

    const platform::Bundle bundle(mainBundlePath_);
    const PlistValue* version = bundle.infoDictionary().find("HTVersion");
    if (version && version->isString())
        helperToolCurrentVersionString = version->toString();
    else
        helperToolCurrentVersionString.reset();

    // The open-application event comes now, before launching finishes.
    handleOpenApplicationEvent();
}

void AppDelegate::handleOpenApplicationEvent() {
    launchedAsLoginItem_ = loginItemMarkSet();
    // Programs started from here (the scheduler agent at quit) are no
    // login-item starts.
    ::unsetenv(kLaunchedAsLoginItemVariable);
    std::weak_ptr<bool> alive = alive_;
    platform::dispatchAsyncMain([this, alive] {
        if (!alive.expired()) takeActionOnLaunchedAsLoginItem();
    });
}

void AppDelegate::takeActionOnLaunchedAsLoginItem() {
    SplashWindow& splash = *windowSplashScreen_;
    if (launchedAsLoginItem_ || scan_.isScheduledRun()) {
        // A splash put up at the program's start on a reading that changed
        // since (the scheduler agent's tag set in between) goes again.
        if (splash.isVisible()) splash.hide();
        finishLaunchSetUp();
        return;
    }
    // On a later turn of the loop than the paint, so the splash is on screen
    // while the rest is set up.
    std::weak_ptr<bool> alive = alive_;
    auto finishLater = [this, alive] {
        platform::dispatchAsyncMain([this, alive] {
            if (!alive.expired()) finishLaunchSetUp();
        });
    };
    if (splash.isVisible() && splash.hasPainted()) {
        finishLater();  // on screen since the program's start
        return;
    }
    QObject::connect(&splash, &SplashWindow::painted, &splash, finishLater, Qt::SingleShotConnection);
    if (!splash.isVisible()) presentSplash();
}

void AppDelegate::finishLaunchSetUp() {
    if (launchSetUpFinished_) return;
    launchSetUpFinished_ = true;
    // The desktop's computer picture, else the style's: the theme lookup
    // asks every image plugin, which costs more than the rest of the page.
    QPixmap computer = QIcon::fromTheme(QStringLiteral("computer")).pixmap(64, 64);
    if (computer.isNull()) computer = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64);
    if (!computer.isNull()) window_->systemScanPage().showComputerIcon(computer);
    settingsWindow_->setUp();
}

void AppDelegate::presentSplash() {
    SplashWindow& splash = *windowSplashScreen_;
    splash.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    splash.setWindowOpacity(1.0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = splash.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        splash.move(frame.topLeft());
    }
    splash.show();
    splash.raise();
    splash.activateWindow();
}

void AppDelegate::waitForSplashPaint() {
    SplashWindow& splash = *windowSplashScreen_;
    QEventLoop loop;
    const QMetaObject::Connection painted =
        QObject::connect(&splash, &SplashWindow::painted, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // A window system that never exposes the splash does not hold the start
    // up for more than two seconds, on a fast clock as on the real one.
    platform::Timer bound(2.0, false, [&loop] { loop.quit(); });
    bound.keepScreenRate();
    bound.start();
    if (!splash.hasPainted()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(painted);
}

void AppDelegate::applicationDidFinishLaunching() {
    std::weak_ptr<bool> alive = alive_;
    automation_.setReport(Automation::reportFromEnvironment());
    updateSolution();
    platform::detachThread([w = window_.get(), alive = std::weak_ptr<bool>(alive_), profiler = profilerProgram()] {
        showSystemInformation(w, alive, profiler);
    });
    navigation_->buttonSystemScanClicked();

    categoryAnimations_->initializeMovAnimations();
    setSchedule(std::make_unique<Schedule>());
    // The scheduled scan is asked for on a later turn of the main loop.
    QObject::connect(schedule_.get(), &Schedule::scanDue, &scan_, &Scan::scan, Qt::QueuedConnection);

    // Launch mode: the scheduler agent's mark wins over a login-item start.
    if (tagStore_ && schedulerTagSet(*tagStore_)) {
        launchMode_ = LaunchMode::Scheduled;
        scan_.markScheduledLaunch();
        tagStore_->SetValueForTag(kTagFromScheduler, "NO");
        // After the remaining start-up steps, as a scheduled scan.
        platform::dispatchAsyncMain([this, alive] {
            if (!alive.expired()) scan_.scan(schedule_.get());
        });
    } else if (launchedAsLoginItem_) {
        launchMode_ = LaunchMode::LoginItem;
        scanTimerAtLogin_ = std::make_unique<platform::Timer>(240.0, false, [this] { scanAtLogin(LoginScan::Timed); });
        scanTimerAtLogin_->start();
    } else {
        launchMode_ = LaunchMode::Normal;
        std::shared_ptr<const std::atomic<bool>> splashVisible = windowSplashScreen_->visibility();
        platform::detachThread([this, alive, splashVisible] {
            closeSplashScreenAndShowMainWindowThread(this, alive, splashVisible);
        });
    }

    updateFlow_->autoUpdateScanTimeInterval = 18000.0;
    if (presetFlag(presets_.dictGeneral, kAutomaticallyCheckForUpdates)) updateFlow_->autoUpdateScan();

    if (presetFlag(presets_.dictAutoM, kEnableSchedule)) {
        const PlistValue* scheduleDict = nullptr;
        if (auto it = presets_.dictAutoM.find(kScheduleDictionary); it != presets_.dictAutoM.end())
            scheduleDict = &it->second;
        schedule_->updateWithDict(scheduleDict && scheduleDict->isDict() ? *scheduleDict->dict() : PlistDict());
    } else {
        schedule_->setAbortSchedule(true);
    }

    updateFlow_->updateCleanupThread();
    observations_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kProgressNotification, nullptr,
        // Posted from any thread: the handler only reads the note and queues
        // the text; the controller is reached on the main thread alone.
        [this, alive](const platform::Notification& note) { queueProgressText(this, alive, note); }));
    terminateScheduler();
}

void AppDelegate::closeSplashScreenAndShowMainWindowThread(AppDelegate* controller, std::weak_ptr<bool> alive,
                                                           std::shared_ptr<const std::atomic<bool>> splashVisible) {
    platform::Clock::sleepFor(5.0);
    platform::performOnMainThread(
        [controller, alive] {
            if (alive.expired()) return;
            // A splash that never painted has not finished the set-up yet.
            controller->finishLaunchSetUp();
            SplashWindow* splash = controller->windowSplashScreen();
            splash->hide();
            splash->close();
        },
        false);
    while (splashVisible->load()) {
        if (alive.expired()) return;
        platform::Clock::sleepFor(0.25);
    }
    platform::performOnMainThread(
        [controller, alive] {
            if (alive.expired()) return;
            MainWindow* window = controller->window();
            window->show();
            window->raise();
            window->activateWindow();
            controller->bringMainWindowToFront();
            controller->scanPart().scan(controller);
        },
        false);
}

void AppDelegate::scanAtLogin(LoginScan when) {
    if (when == LoginScan::CutShort || !presetFlag(presets_.dictGeneral, kMinimizeOnLogin)) bringMainWindowToFront();
    scan_.scan(this);
    // Called from the timer itself: dropping it here is allowed.
    callOffLoginScan();
    scanTimerAtLogin_.reset();
}

void AppDelegate::setScanTimerAtLogin(std::unique_ptr<platform::Timer> timer) { scanTimerAtLogin_ = std::move(timer); }

void AppDelegate::callOffLoginScan() {
    if (scanTimerAtLogin_) scanTimerAtLogin_->invalidate();
}

// The scheduler agent keeps the schedule while the application is gone. It
// is a program of its own: the lifecycle log this process was given stays
// this process's. It is handed the Library this run resolved, so that it
// writes its launch-agent file there, wherever ~/Library leads by now.
void AppDelegate::applicationWillTerminate() {
    ::unsetenv("OSTRELLE_LIFECYCLE_LOG");
    LaunchApp(kSchedulerBundleName, {platform::handedLibraryEnvironment()});
}

// ---- operations of the wider program

fs::path AppDelegate::imagesFolder() const { return mainBundlePath_ / "Contents" / "Resources"; }

const QPixmap& AppDelegate::bundleImage(const std::string& name) const {
    return platform::imageNamedIn(imagesFolder(), name);
}

void AppDelegate::setLaunchApplication(std::function<void(const fs::path& bundle)> launch) {
    launchApplication_ = std::move(launch);
}

void AppDelegate::setSystemProfilerPath(fs::path profiler) { systemProfilerPath_ = std::move(profiler); }

void AppDelegate::LaunchApp(const std::string& name, const std::vector<std::string>& environment) {
    // Only a bundle right inside Contents/MacOS.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return;
    const fs::path bundle = mainBundlePath_ / "Contents" / "MacOS" / name;
    if (launchApplication_)
        launchApplication_(bundle);
    else
        platform::Workspace::launchApplication(bundle, environment);
}

void AppDelegate::revealInFileManager(const fs::path& path) {
    const fs::path folder = path.parent_path();
    if (platform::Workspace::openFile(folder)) return;
    platform::AlertSpec alert;
    alert.title = kNoFileManagerTitle;
    alert.informativeText = "Ostrelle could not ask a file manager to show \"" + path.filename().string() +
                            "\". It lies in " + folder.string() + ".";
    alert.buttons = {"OK"};
    platform::Alerts::runModal(alert, window_.get());
}

void AppDelegate::terminateScheduler() {
    // Every agent that serves this home, and none of another home's.
    for (const platform::RunningApplication& agent :
         platform::Workspace::runningApplicationsOfThisHome(kSchedulerBundleIdentifier))
        platform::Workspace::forceTerminate(agent);
}

QPixmap AppDelegate::userImage() const {
    // The desktop keeps a user's picture as ~/.face or in the accounts service.
    const std::string user = userName();
    std::vector<fs::path> candidates = {platform::homeDirectory() / ".face"};
    if (!user.empty() && user.find('/') == std::string::npos && user != "." && user != "..")
        candidates.push_back(platform::systemPath("/var/lib/AccountsService/icons/" + user));
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        QPixmap picture(QString::fromStdString(candidate.string()));
        if (!picture.isNull()) return picture;
    }
    return bundleImage("user.png");
}

void AppDelegate::bringMainWindowToFront() { popups_->bringMainWindowToFront(); }

fs::path AppDelegate::profilerProgram() const {
    return systemProfilerPath_.empty() ? SystemProfiler::programInBundle(mainBundlePath_) : systemProfilerPath_;
}

void AppDelegate::showSystemInformation(MainWindow* w, std::weak_ptr<bool> alive, const fs::path& program) {
    const SystemProfiler profiler(program);
    const std::optional<std::string> hardware = profiler.informationHW();
    const std::optional<std::string> software = profiler.informationSW();
    const SystemInformationTexts t =
        systemInformationTexts(hardware, software, [&profiler] { return profiler.totalDiskSpace(); });
    // The window is reached only on the main thread, and only while the
    // controller (`alive`) lives.
    platform::performOnMainThread(
        [alive, w, t] {
            if (alive.expired()) return;
            const auto text = [](const std::string& value) { return QString::fromStdString(value); };
            w->systemScanPage().showComputer({text(t.computerName), text(t.computerModel), text(t.cpuType),
                                              text(t.cpuCores), text(t.ramSize), text(t.osVersion)});
        },
        false);
}

void AppDelegate::updateSolution() {
    MainWindow& w = *window_;
    const auto installed = [](std::initializer_list<const char*> bundles) {
        for (const char* bundle : bundles) {
            std::error_code ec;
            if (std::filesystem::exists(platform::systemPath(bundle), ec)) return true;
        }
        return false;
    };
    const auto show = [this, &w](int which, bool present) {
        toolsPanel_.setOtherApplicationPresent(which, present);
        w.systemScanPage().showSolution(
            which, present ? QStringLiteral("Present") : QStringLiteral("Not Present"),
            present ? navigation_->setAttributes(Qt::white, QStringLiteral("          Open"), 14)
                    : navigation_->setAttributes(Qt::white, QStringLiteral("    Download Now"), 12));
    };
    // Data recovery, then video repair.
    show(0, installed({"/Applications/Wendrift/Wendrift.app", "/Applications/Wendrift.app"}));
    show(1, installed({"/Applications/Kellabor.app", "/Applications/Kellabor/Kellabor.app"}));
    usageReport_.checkfileOnSerwer();
}

}  // namespace ostrelle
