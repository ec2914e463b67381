#pragma once
// Ostrelle's controller: the one AppDelegate of the process, reached through
// `appController`. It brings the application up in one of three launch modes
// (started by the scheduler agent, started as a login item, started by the
// user), sets up the main window once, keeps the presets, the tag store and
// the erase pattern buffers, and starts the other programs of the bundle.
//
// Everything here runs on the main thread unless a thread is named.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "Authentication.h"
#include "BrowserCleanerSet.h"
#include "Automation.h"
#include "BrowserLeaves.h"
#include "Clean.h"
#include "CategoryAnimations.h"
#include "Clock.h"
#include "CookieSettings.h"
#include "Deletion.h"
#include "LoginItemSetting.h"
#include "Navigation.h"
#include "NotificationCenter.h"
#include "Presets.h"
#include "ProgressDisplay.h"
#include "QuitBrowsersAlert.h"
#include "QuitFlow.h"
#include "Reopen.h"
#include "Results.h"
#include "SQLite.h"
#include "ChromeCleaner.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "Popups.h"
#include "SingleInstance.h"
#include "SafariCleaner.h"
#include "RunWorker.h"
#include "Scan.h"
#include "ScanItem.h"
#include "Schedule.h"
#include "VideoPlayback.h"
#include "SystemToolsServices.h"
#include "TitledButton.h"
#include "UpdateCheck.h"
#include "UsageReport.h"
#include "WebLinks.h"

class QAbstractButton;
class QComboBox;
class QPointF;
class QSizeF;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTableView;
class QTableWidget;

namespace controls {
class ButtonSettingsTop;
class HoverTrackingButton;
class JESCircularProgressView;
class ViewTransparent;
}  // namespace controls

namespace ostrelle {

class AppDelegate;
class MainWindow;
class SplashWindow;

// The one controller, set by its construction (and cleared when it goes).
extern AppDelegate* appController;
// The helper-tool version this build expects: "HTVersion" of the main bundle's
// Info.plist, read at start-up; nothing when the key is absent. "1.0" before.
extern std::optional<std::string> helperToolCurrentVersionString;

// The scheduler agent's bundle identifier and bundle name.
inline constexpr const char* kSchedulerBundleIdentifier = "com.ZelvaneSoftware.Calvesk";
inline constexpr const char* kSchedulerBundleName = "Calvesk.app";
// The alert shown when no file manager could be asked to show a file.
inline constexpr const char* kNoFileManagerTitle = "No file manager could be opened.";
// Set to "1" in the environment of a start made by the login item.
inline constexpr const char* kLaunchedAsLoginItemVariable = kLoginItemMarkVariable;
// Tags of the tag store read or written here.
inline constexpr const char* kTagFromScheduler = "FromQVScheduller";
inline constexpr const char* kTagDetailSent = "DetailSent";
// The notification that carries progress texts under "status".
inline constexpr const char* kProgressNotification = "notif";
inline constexpr const char* kProgressStatusKey = "status";
// Posted by the system when its clock is set.
inline constexpr const char* kSystemClockDidChangeNotification = "NSSystemClockDidChangeNotification";

// The items of the erase method pop-up; an item's index is its method number.
inline constexpr const char* kFileDeletionMethodTitles[9] = {
    "Fast Zero Write (Wipes data with 0's(Zero))",
    "Random Write (Wipes data with random characters)",
    "DOD 5220.22.M (US Dept. of Defense Standard)",
    "N.A.V.S.O.- RLL (US Navy Standard)",
    "N.A.T.O. (North Atlantic Treaty Organization Standard)",
    "V.S.I.T.R. (German Standard)",
    "DOD 5200.28.M (US Dept. of Defense Standard)",
    "Peter Guttman Method",
    "Peter Guttman + (DoD 5220.22-M)",
};
// The items of the auto-maintenance "after some days" pop-up.
inline constexpr const char* kOnIdleDaysTitles[4] = {"1 day", "3 days", "7 days", "15 days"};

// Gives a button an attributed title: the custom buttons draw it themselves,
// plain buttons take text, colour and font.
void setAttributedTitle(QAbstractButton* button, const AttributedString& title);

// The launch mode chosen at start-up.
enum class LaunchMode { None, Scheduled, LoginItem, Normal };

class AppDelegate : public platform::ApplicationDelegate,
                    public SystemToolsServices,
                    public browsers::BrowserCleaners {
public:
    // How the controller comes up. A program start (SplashFirst) puts the
    // splash on screen before the windows are built when the launch is one
    // that shows it (not a login-item or scheduled start), so the user sees
    // the program at once; controllers made otherwise show it in
    // takeActionOnLaunchedAsLoginItem only.
    enum class Start { Plain, SplashFirst };
    // init: the first controller of the process builds the shared state and
    // becomes `appController`; one made while another lives stays inert.
    explicit AppDelegate(Start start = Start::Plain);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- launch sequence
    void awakeFromNib() override;
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    // Closing the main window is decided by windowShouldClose; the last window
    // going away never quits by itself (the splash closes before the main
    // window shows).
    bool applicationShouldTerminateAfterLastWindowClosed() override { return false; }

    // The open-application event: whether the start was made by the login
    // item (marked in the environment, which is then cleared so that programs
    // started from here do not inherit it). Queues takeActionOnLaunchedAsLoginItem.
    void handleOpenApplicationEvent();
    // Shows the splash window in the normal launch; finishLaunchSetUp follows
    // once it has painted. The other launches finish the set-up here, ahead
    // of the scheduled scan queued after this step.
    void takeActionOnLaunchedAsLoginItem();
    // The set-up that only pages shown later need (the settings page, the
    // computer picture of the system page), left out of awakeFromNib so that
    // the splash paints sooner. Runs once; before the main window shows.
    void finishLaunchSetUp();
    // The delayed scan of the login-item launch (the 240-second timer).
    void scanAtLogin();
    // The normal launch after the splash, on a thread of its own: waits 5
    // seconds, closes the splash, waits until it is gone, then shows the main
    // window and scans. It reaches `controller` only in work it hands to the
    // main thread, and only while the controller lives (`alive`).
    static void closeSplashScreenAndShowMainWindowThread(AppDelegate* controller, std::weak_ptr<bool> alive,
                                                         std::shared_ptr<const std::atomic<bool>> splashVisible);
    // Shows the "status" text of a "notif" notification, posted on any
    // thread, as the progress text: set on the main queue while the
    // controller (`alive`) lives.
    static void queueProgressText(AppDelegate* controller, std::weak_ptr<bool> alive,
                                  const platform::Notification& note);

    // Starts a bundle of the main bundle's Contents/MacOS folder ("Calvesk.app").
    // Names with "/" or ".." are refused; a missing or broken bundle is not
    // started and nothing is reported. Any thread may call it. `environment`
    // ("NAME=value" entries) is added to the program's.
    void LaunchApp(const std::string& name, const std::vector<std::string>& environment = {});
    // What LaunchApp starts a bundle with; tests put a recorder here so that
    // quitting starts no real agent.
    std::function<void(const std::filesystem::path& bundle)> launchApplication;
    // Asks the file manager to show the folder that holds `path`; tells the
    // user with an alert when none could be asked.
    void revealInFileManager(const std::filesystem::path& path);
    // Force-quits every running scheduler agent that serves this home (our
    // user's, with our HOME).
    void terminateScheduler();

private:
    // ---- the scan and the clean (Scan, Clean; AppDelegate.cpp fills their
    // needs). Made before the figures below, which refer into them.
    // Deletion comes first: the clean takes its stop flag, and it outlives both
    // runs. Its needs read `presets` only when asked, never while being made.
    Deletion::Needs deletionNeeds();
    Deletion deletion_{deletionNeeds()};
    Run::Needs runNeeds();
    Scan::Needs scanNeeds();
    Clean::Needs cleanNeeds();
    // Who hears of the scan's and the clean's ends, connected once the
    // window and the results part exist.
    void connectRuns();
    // A scheduled scan's end: the window, or the corner popup that tells it.
    void showScheduledScanEnd(std::uint64_t issues);
    std::shared_ptr<RunWorker> runWorker_ = std::make_shared<RunWorker>();
    BrowserCleanerSet cleaners_{[this](browsers::CookieBrowser browser) { return cleanerServices(browser); }};
    Scan scan_{runNeeds(), scanNeeds()};
    Clean clean_{runNeeds(), cleanNeeds()};
    std::unique_ptr<QuitBrowsersAlert> selfDismissAlert_;

public:
    Scan& scanPart() { return scan_; }
    Clean& cleanPart() { return clean_; }
    RunWorker& runWorker() { return *runWorker_; }
    // Whether the worker of the scan and the clean runs, for whoever looks on a timer.
    std::shared_ptr<const std::atomic<bool>> workerRunningFlag() const {
        return std::shared_ptr<const std::atomic<bool>>(runWorker_, &runWorker_->runningFlag());
    }

    // ---- operations of the wider program that start-up calls
    // The scan; every scan it starts is recorded, the latest kRequestsKept
    // only, so a long session does not grow it.
    void scan(const void* sender) { scan_.scan(sender); }
    std::vector<const void*>& scanRequests = scan_.requests();
    static constexpr std::size_t kRequestsKept = Scan::kRequestsKept;

    QPixmap userImage() const;
    void bringMainWindowToFront();
    void setScheduleCleanRunning(bool running);
    // The schedule starts no run until it is given a schedule again.
    void stopSchedule();
    // ---- quit, window close and reopen (QuitFlow, Reopen), usage report (UsageReport)
    // The main window's close button. Once a quit is decided the window may
    // close; otherwise the close is the quit decision (terminateApp).
    bool windowShouldClose() { return quitFlow().windowShouldClose(); }
    // The quit decision of the platform's Quit (Ctrl+Q), of the window's
    // close button and of the popups: while a scan or a clean runs it pauses
    // the work and asks whether to skip it and exit; otherwise it quits.
    void terminateApp(QObject*) { quitFlow().terminateApp(); }
    // Asks a running scan and a running clean to stop; does not wait.
    void abortAllOtherScansAndCleans() { quitFlow().abortAllOtherScansAndCleans(); }
    // Whether nothing is left to wait for before the process may end.
    bool allScansAndCleansAborted() const { return !quitFlow_ || quitFlow_->allScansAndCleansAborted(); }
    // A second start of the program while this one runs: shows the main
    // window (and starts a login start's pending scan). Answers false: the
    // framework does nothing of its own.
    bool applicationShouldHandleReopen(bool visible) { return reopen().applicationShouldHandleReopen(visible); }
    // The claim on the one running instance, handed over by main: a second
    // start's reopen request comes to applicationShouldHandleReopen.
    void setSingleInstance(std::unique_ptr<platform::SingleInstance> instance) {
        reopen().setSingleInstance(std::move(instance));
    }
    void loadWebView() { usageReport.loadWebView(); }
    void checkLoading() { usageReport.checkLoading(); }
    void checkfileOnSerwer() { usageReport.checkfileOnSerwer(); }
    std::string CLID() const { return usageReport.CLID(); }
    QuitFlow& quitFlow();
    // Ends the application through the framework (applicationWillTerminate
    // then runs).
    void terminateApp() { platform::terminateApplication(); }
    void matrixFileDeletionOptionsClicked();
    void browserCellSelected(QObject* sender);
    void updateSolution();
    // The computer's description from the system profiler (worker thread);
    // the profiler is the bundle's own unless a test names another.
    void hwAndSWInfoThread();
    std::filesystem::path systemProfilerPath;
    std::filesystem::path profilerProgram() const;
    // The thread's work, given what it needs up front.
    static void showSystemInformation(MainWindow* window, std::weak_ptr<bool> alive,
                                      const std::filesystem::path& profiler);
    void initializeMovAnimations() { categoryAnimations_->initializeMovAnimations(); }
    void autoUpdateScan();
    void updateCleanupThread();
    void loadURLsDat();
    void dateChangeDetected();
    void setDatePickerForSchedule();
    void refreshSafariCookiesList(QObject* sender);
    void refreshFirefoxCookiesList(QObject* sender);
    void refreshChromeCookiesList(QObject* sender);
    void refreshOperaCookiesList(QObject* sender);
    void enableOrDisableLoginItem();
    // Whether the login items hold an entry that starts `path`.
    bool loginItemExistsWithLoginItemReference(const std::filesystem::path& path);
    // Brings the main window forward (shown again when it was hidden).
    void showQuandrel(QObject*) { reopen().showQuandrel(); }
    // The main action button's click.
    void buttonHoverMainClicked(QObject* sender);

    // ---- page navigation (Navigation, made on first use)
    class Navigation& navigation();
    // The side-bar actions. While a scan or a clean runs, System Scan does
    // nothing and the other three show the process-running dialog instead.
    void buttonSystemScanClicked(QObject* sender) { navigation().buttonSystemScanClicked(sender); }
    void buttonFastStartupClicked(QObject* sender) { navigation().buttonFastStartupClicked(sender); }
    void buttonToolsClicked(QObject* sender) { navigation().buttonToolsClicked(sender); }
    void buttonMainSettingsClicked(QObject* sender) { navigation().buttonMainSettingsClicked(sender); }
    // Draws the button of the selected side-bar page as not selected.
    void changeUI() { navigation().changeUI(); }
    // Text in that colour and the system font of that size; the style is kept
    // in topBarTextAttributes.
    AttributedString setAttributes(const QColor& color, const QString& text, double fontSize) {
        return navigation().setAttributes(color, text, fontSize);
    }
    // The settings page (with its General tab).
    void buttonSettingsClicked(QObject* sender) { navigation().buttonSettingsClicked(sender); }
    // The settings page's own part (SettingsWindow), made at window set-up.
    class SettingsWindow& settingsWindow();
    void showSettingsView() { navigation().showSettingsView(); }
    void removeSettingsView() { navigation().removeSettingsView(); }
    // A click in a list: one outside every row deselects all rows.
    void singleClickAction(QObject* sender) { navigation().singleClickAction(sender); }

    // The scan percentage display: moves the number, the percent sign and the
    // ring up to `fraction` (1.0 is 100 per cent) one point at a time, 0.3 s
    // a point (0.1 s when the target is above 90, no pause once a scan stop was
    // asked for). It never counts down; 0 resets it, and after 100 a new run
    // counts from 0. Returns at once: the points follow on a timer while the
    // main loop goes on. `done` runs on the main thread when the display has
    // reached the target and its last pause is over (at once when there is
    // nothing to do); a caller on a worker thread waits for it.
    void setProgressAnimated(double fraction, std::function<void()> done = {}) {
        progressDisplay_->setProgressAnimated(fraction, std::move(done));
    }
    bool isProgressClimbing() const { return progressDisplay_->isProgressClimbing(); }
    // The pause between two points of the climb under way (program seconds).
    double progressStepPause() const { return progressDisplay_->progressStepPause(); }
    // The display's own part (ProgressDisplay), made with the window.
    ProgressDisplay& progressDisplay() { return *progressDisplay_; }

    // ---- popups: the progress sheet and alerts, the in-window dialogs and the
    // corner popups (Popups, made on first use)
    class Popups& popups();
    // The hidden overlay made at window set-up; it counts the dialogs shown.
    controls::ViewTransparent* viewTransparentDummy() const { return popups_ ? popups_->overlayCounter() : nullptr; }
    void beginProgressWindow() { popups().beginProgressWindow(); }
    void updateProgress(const platform::PlistDict& progress) { popups().updateProgress(progress); }
    void endProgressWindow() { popups().endProgressWindow(); }
    int showAlertPanelInMainThreadWithData(const platform::PlistDict& data) {
        return popups().showAlertPanelInMainThreadWithData(data);
    }
    void showSelectDayPrompt() { popups().showSelectDayPrompt(); }
    void removeSelectDayPrompt() { popups().removeSelectDayPrompt(); }
    void buttonOKOrCloseSelectDayPromptClicked(QObject* sender) {
        popups().buttonOKOrCloseSelectDayPromptClicked(sender);
    }
    void showSkipPromptForScan(QObject* sender) { popups().showSkipPromptForScan(sender); }
    void removeSkipPromptForScan() { popups().removeSkipPromptForScan(); }
    void buttonSkipPromptForScanCloseClicked(QObject* sender) { popups().buttonSkipPromptForScanCloseClicked(sender); }
    void buttonSkipPromptForScanNoClicked(QObject* sender) { popups().buttonSkipPromptForScanNoClicked(sender); }
    void buttonSkipPromptForScanYesClicked(QObject* sender) { popups().buttonSkipPromptForScanYesClicked(sender); }
    void showSkipPromptForClean() { popups().showSkipPromptForClean(); }
    void removeSkipPromptForClean() { popups().removeSkipPromptForClean(); }
    void buttonSkipPromptForCleanCloseClicked(QObject* sender) {
        popups().buttonSkipPromptForCleanCloseClicked(sender);
    }
    void buttonSkipPromptForCleanNoClicked(QObject* sender) { popups().buttonSkipPromptForCleanNoClicked(sender); }
    void buttonSkipPromptForCleanYesClicked(QObject* sender) { popups().buttonSkipPromptForCleanYesClicked(sender); }
    void showViewActivatedCleaned() { popups().showViewActivatedCleaned(); }
    void removeViewActivatedCleaned() { popups().removeViewActivatedCleaned(); }
    void buttonActivatedCleanedCloseClicked(QObject* sender) { popups().buttonActivatedCleanedCloseClicked(sender); }
    void buttonActivatedCleanedOKClicked(QObject* sender) { popups().buttonActivatedCleanedOKClicked(sender); }
    void showProcessRunningDialog() { popups().showProcessRunningDialog(); }
    void removeProcessRunningDialog() { popups().removeProcessRunningDialog(); }
    void buttonOKOrCloseProcessRunningDialogClicked(QObject* sender) {
        popups().buttonOKOrCloseProcessRunningDialogClicked(sender);
    }
    void showViewNothingSelectedForClean() { popups().showViewNothingSelectedForClean(); }
    void removeViewNothingSelectedForClean() { popups().removeViewNothingSelectedForClean(); }
    void buttonNothingSelectedForCleanCloseClicked(QObject* sender) {
        popups().buttonNothingSelectedForCleanCloseClicked(sender);
    }
    void buttonNothingSelectedForCleanOKClicked(QObject* sender) {
        popups().buttonNothingSelectedForCleanOKClicked(sender);
    }
    void showPopupScan(std::uint64_t issueCount) { popups().showPopupScan(issueCount); }
    void showBramwickPopUp() { popups().showBramwickPopUp(); }
    void setIssueOnPopUp(const QString& count) { popups().setIssueOnPopUp(count); }
    void popUpReviewClicked(QObject* sender) { popups().popUpReviewClicked(sender); }
    void buttonDontShowCheckClicked(QObject* sender) { popups().buttonDontShowCheckClicked(sender); }
    void closeAllPopups() { popups().closeAllPopups(); }
    void showPopupAutoMStarted() { popups().showPopupAutoMStarted(); }
    void showPopupAutoMCompleted(QObject* sender) { popups().showPopupAutoMCompleted(sender); }
    void showPopupAutoScanStarted(QObject* sender) { popups().showPopupAutoScanStarted(sender); }
    void buttonPopupCloseAutoMStartedClicked(QObject* sender) { popups().buttonPopupCloseAutoMStartedClicked(sender); }
    void buttonPopupCloseAutoMCompletedClicked(QObject* sender) {
        popups().buttonPopupCloseAutoMCompletedClicked(sender);
    }
    void buttonPopupCloseAutoScanStartedClicked(QObject* sender) {
        popups().buttonPopupCloseAutoScanStartedClicked(sender);
    }
    void buttonPopupCloseScanClicked(QObject* sender) { popups().buttonPopupCloseScanClicked(sender); }
    void checkBoxPopupAutoMStartedClicked(QObject* sender) { popups().checkBoxPopupAutoMStartedClicked(sender); }
    void checkBoxPopupAutoMcompletedClicked(QObject* sender) { popups().checkBoxPopupAutoMcompletedClicked(sender); }
    void checkBoxPopupAutoScanStartedClicked(QObject* sender) { popups().checkBoxPopupAutoScanStartedClicked(sender); }
    void checkBoxPopupScanClicked(QObject* sender) { popups().checkBoxPopupScanClicked(sender); }
    void buttonPopupAutoScanStartedFixNowClicked(QObject* sender) {
        popups().buttonPopupAutoScanStartedFixNowClicked(sender);
    }
    void buttonPopupScanFixNowClicked(QObject* sender) { popups().buttonPopupScanFixNowClicked(sender); }
    static QPointF cornerPopupOrigin(const QSizeF& screen, const QSizeF& popup) {
        return Popups::cornerPopupOrigin(screen, popup);
    }

    // ---- plain stored properties (the window owns the objects)
    MainWindow* window() const { return window_.get(); }
    SplashWindow* windowSplashScreen() const { return windowSplashScreen_.get(); }
    // The mail attachments panel's items order.
    QComboBox* itemPopup() const;

    // The bundle the program runs from; tests point it at a fixture bundle.
    void setMainBundlePath(std::filesystem::path path) { mainBundlePath_ = std::move(path); }
    // An image of the bundle's resources by name (a null image when missing).
    const QPixmap& bundleImage(const std::string& name) const;

    // ---- state
    // True once the first awakeFromNib has run.
    bool awake = false;
    // Whether this controller is the process's one (made while no other lived).
    bool isAppController() const { return appController == this; }
    // The scan result tree.
    platform::PlistArray arrayScanResults;
    std::atomic<bool> launchedAsLoginItem{false};
    // The running scan was started by the schedule or by the scheduler agent.
    std::atomic<bool>& scheduledScanAndCleanRunning = scan_.scheduledRun();
    // A scan or a clean is under way.
    std::atomic<bool>& scanRunning = scan_.running();
    std::atomic<bool>& cleanRunning = clean_.running();
    // A stop of the running scan was asked for (the skip prompt's Yes).
    std::atomic<bool>& abortScan = scan_.stopAsked();
    // Issues found by the last scan (the issues left once a clean ends).
    std::atomic<std::uint64_t>& errorCount = scan_.issuesFound();
    std::unique_ptr<platform::Timer> scanTimerAtLogin;
    std::unique_ptr<Schedule> schedule;
    double autoUpdateScanTimeInterval = 18000.0;

    // ---- update check (UpdateFlow), usage report, web links
    // "URLs.dat" as read from the bundle (`dictURLs`), shared with the checks.
    std::shared_ptr<UpdateAddresses> dictURLs = std::make_shared<UpdateAddresses>();
    class UpdateFlow& updateFlow();
    // The menu's update item.
    void update(QObject* sender);
    void checkForUpdate();
    // Web links, help and about panel (WebLinks).
    WebLinks& webLinks();
    void currentDefaultBrowser() { webLinks().currentDefaultBrowser(); }
    void openURLS(const std::string& address) { webLinks().openURLS(address); }
    void buttonSiteLinkClicked(QObject*) { webLinks().buttonSiteLinkClicked(); }
    void support(QObject*) { webLinks().support(); }
    void displayHelp(QObject*) { webLinks().displayHelp(); }
    void buttonHelpClicked(QWidget* sender);
    void displayAboutPanel(QObject*) { webLinks().displayAboutPanel(); }
    void buttonAboutPanelCloseClicked(QObject*) { webLinks().buttonAboutPanelCloseClicked(); }
    void buttonAboutPanelOKClicked(QObject*) { webLinks().buttonAboutPanelOKClicked(); }
    void buttonGooglePlusClicked(QObject*) { webLinks().buttonGooglePlusClicked(); }
    void buttonTwitterClicked(QObject*) { webLinks().buttonTwitterClicked(); }
    void buttonFacebookClicked(QObject*) { webLinks().buttonFacebookClicked(); }
    void descriptionButtonClicked(QObject* sender);
    // The category descriptions' page (unless a scan or a clean runs).
    void showDescriptions() { webLinks().showDescriptions(); }
    static constexpr Page kDescriptionsPage = WebLinks::kDescriptionsPage;
    std::unique_ptr<platform::Authentication> tagStore;
    Presets presets;
    LaunchMode launchMode = LaunchMode::None;

    // The usage report's part, made with the controller, and its state under
    // the names the rest of the controller (and its tests) use.
    UsageReport usageReport{usageReportNeeds()};
    std::string& usageReportSite = usageReport.site;
    bool& alreadyLoaded = usageReport.alreadyLoaded;
    bool& alwaysLoad = usageReport.alwaysLoad;
    std::string& clickedcontinue = usageReport.clickedcontinue;
    std::string& clickedfix = usageReport.clickedfix;

    // Delegates of the tools' lists (the warnings and startup items ones are
    // the system tools').

    // ---- deletion, secure erasure and the privileged helper tool (the Deletion part)
    // The front door of every cleaner: plain removal or secure erasure by the
    // "File Deletion Option" setting, the helper tool for what the user may not
    // remove; returns when no helper operation is left running. Worker threads.
    void deleteFiles(const std::vector<std::string>& paths) { deletion_.deleteFiles(paths); }
    void simpleDeleteFiles(const std::vector<std::string>& paths) { deletion_.simpleDeleteFiles(paths); }
    void eraseFiles(const std::vector<std::string>& paths) { deletion_.eraseFiles(paths); }
    void fillFilePath(const std::string& path, std::uint64_t size) { deletion_.fillFilePath(path, size); }
    const std::uint8_t* fillBuffer(const std::uint8_t* buffer, std::uint32_t size, int method, int numPass) const {
        return deletion_.fillBuffer(buffer, size, method, numPass);
    }
    bool isDeletablePath(const std::string& path) { return deletion_.isDeletablePath(path); }
    bool isWriteDeletablePath(const std::string& path) { return deletion_.isWriteDeletablePath(path); }
    void deleteViaHelperTool(const std::string& path) { deletion_.deleteViaHelperTool(path); }
    void freeRAMViaHelperTool() { deletion_.freeRAMViaHelperTool(); }
    // "File Deletion Option" of the live General preset, read on the main thread.
    int fileDeletionOption() { return deletion_.fileDeletionOption(); }
    engine::HelperToolClient& helperToolClient() { return deletion_.helperToolClient(); }
    engine::FileDeleter& fileDeleter() { return deletion_.fileDeleter(); }

public:
    // The part's own flags and erase pattern buffers (made once, at window
    // set-up or at the first deletion), under the names the program uses.
    // Set by the clean's cancel; every deletion routine stops at its next item.
    std::atomic<bool>& abortCleaning = deletion_.abortCleaning();
    // True while a helper-tool operation runs (set on sending, cleared by its reply).
    const std::atomic<bool>& helperOpsRunning = deletion_.helperOpsRunning();
    const std::unique_ptr<engine::PatternBuffers>& patternBuffers = deletion_.patternBuffers();

    // Text styles of the side bar, result screens and panels.
    TextAttributes topBarTextAttributes;
    TextAttributes ta16, taRed, taGreen, taBlue, taOrange;

    // The status-bar item (none where the desktop has no tray) and its menu.
    std::unique_ptr<QSystemTrayIcon> sbItem;

    bool terminatingApp = false;

    // ---- issue outline, result screens, main button
    // The results part (Results, IssueOutline, MainButton) shows
    // arrayScanResults and owns what the System Scan page shows of a scan and
    // a clean; these forward to it. The outline's "Mark" column is the
    // tri-state display of the marks below each node.
    Results& results() { return *results_; }
    void reloadIssueOutlineRows() { results_->outline().reloadRows(); }
    void setIssueOutlineMark(const std::vector<int>& path, int value) { results_->outline().setMark(path, value); }
    void outlineViewSelectionDidChange() { results_->outline().selectionDidChange(); }
    void reflectMarkStatusInOutlineViewIssueDetails() { results_->outline().reflectMarks(); }
    void doScanning(QObject*) { results_->mainButton().doScanning(); }
    void doCleaning(QObject*) { results_->mainButton().doCleaning(); }
    std::uint64_t itemsSelectedForCleaning() const { return results_->mainButton().itemsSelectedForCleaning(); }
    void showResultTab(QObject*) { results_->showResultTab(); }
    QString curentDate() const { return results_->curentDate(); }
    // The clean; every request is recorded.
    void clean(const void* sender) { clean_.clean(sender); }
    std::vector<const void*>& cleanRequests = clean_.requests();
    void setTextFieldJunkFiles(const QString& text) { results_->setTextFieldJunkFiles(text); }
    void setTextFieldInternetIssues(const QString& text) { results_->setTextFieldInternetIssues(text); }
    void setTextFieldTrashFiles(const QString& text) { results_->setTextFieldTrashFiles(text); }
    void setTextFieldAppJunk1(const QString& text) { results_->setTextFieldAppJunk1(text); }
    void setTextFieldBinaryCutter1(const QString& text) { results_->setTextFieldBinaryCutter1(text); }
    void setUIELementsForScanning() { results_->setUIELementsForScanning(); }
    void setUIElementsAfterScanning() { results_->setUIElementsAfterScanning(); }
    void setUIElementsAfterScanningNothingFound() { results_->setUIElementsAfterScanningNothingFound(); }
    void setUIELementsForCleaning() { results_->setUIELementsForCleaning(); }
    void setUIElementsAfterCleaning() { results_->setUIElementsAfterCleaning(); }
    void showCleanInitializingAnimation() { results_->showCleanInitializingAnimation(); }
    void stopCleanInitializingAnimation() { results_->stopCleanInitializingAnimation(); }
    void setSideBarCounts(std::uint64_t issuesLeft) { results_->setSideBarCounts(issuesLeft); }
    void showCleanStep(int root) { results_->showCleanStep(root); }
    std::optional<std::string> appVersion() const { return results_->appVersion(); }
    static std::int64_t daysBetweenDate(const std::optional<QDateTime>& from, const QDateTime& to) {
        return Results::daysBetweenDate(from, to);
    }
    void setUpIssueOutlineAndResultScreens() { results_->setUpIssueOutlineAndResultScreens(); }
    void setUpResultScreensAndMainButtons() { results_->setUpResultScreensAndMainButtons(); }
    // "1" after a completed scan, "0" after an aborted one (the usage report's).
    std::string scanstatus;
    // Issues and bytes the last clean removed, and issues it left.
    std::atomic<std::uint64_t>& errorCountFixed = clean_.fixedCount();
    std::atomic<std::uint64_t>& sizeCountFixed = clean_.fixedSize();
    std::atomic<std::uint64_t>& errorsRemaining = clean_.remaining();

    // ---- scan driver, category animations
    // The scan (Scan). scan(sender) prepares the run on the main thread and
    // starts scanThread on the worker; a sender equal to `schedule` makes it a
    // scheduled scan. While a scan or a clean runs it does nothing. Every scan
    // it starts calls off the login item's pending scan.
    void scanThread() { scan_.run(); }
    // Bytes found:
    std::atomic<std::uint64_t>& sizeCount = scan_.sizeFound();
    // While set, the scan thread waits at its pause points (a quit prompt is up).
    std::atomic<bool>& scanPaused = scan_.paused();
    // "Internet Issues" is left out of the running scan or clean.
    std::atomic<bool>& skipInternetIssues = scan_.skipInternetIssuesFlag();
    // A clean follows the scan.
    std::atomic<bool>& optimizeAsWell = scan_.optimizeAsWell();
    // How long the last scan lasted, in program seconds.
    std::atomic<double>& scanduration = scan_.duration();
    // The worker of the scan and the clean is between its start and its last step.
    bool isScanThreadRunning() const { return runWorker_->running(); }
    // Exactly one instance of the application runs.
    static bool checkForRunning(const std::string& bundleIdentifier);
    // checkForRunning for Safari, Google Chrome or Firefox (Opera is not asked).
    static bool scanBrowserRunning();
    // The main window's issue summary.
    void setUIMainWindow(std::uint64_t issueCount);
    void reloadOutlineViewIssueDetails() { reloadIssueOutlineRows(); }
    void setAbortScan(bool value) { abortScan = value; }
    void setOptimizeAsWell(bool value) { optimizeAsWell = value; }
    // The Optimize action: a scan followed by a clean, unless one runs.
    void optimize(QObject* sender);

    // Counts for the scan thread (on that thread). The "Internet Issues" step
    // finds a browser leaf's count method in the browsers' leaf table.
    // Quits the browser of a node ("Safari Issues", ...); others are ignored.
    static void quitBrowserOfNode(const std::string& browserNode) { Scan::quitBrowserOfNode(browserNode); }
    engine::CountResult countSystemDetailsToClear(const platform::PlistValue& root) {
        return scan_.countSystemDetailsToClear(root);
    }
    engine::CountResult countSafariHistory() { return safariCleaner().countSafariHistory(); }
    engine::CountResult countSafariCaches() { return safariCleaner().countSafariCaches(); }
    engine::CountResult countSafariCookies() { return safariCleaner().countSafariCookies(); }
    engine::CountResult countSafariDownloadsHistory() { return safariCleaner().countSafariDownloadsHistory(); }
    // Not counted yet: each answers (0, 0).
    engine::CountResult countFirefoxInternetHistory() { return firefoxCleaner().countFirefoxInternetHistory(); }
    engine::CountResult countFirefoxInternetCaches() { return firefoxCleaner().countFirefoxInternetCaches(); }
    engine::CountResult countFirefoxCookies() { return firefoxCleaner().countFirefoxCookies(); }
    engine::CountResult countFirefoxDownloadHistory() { return firefoxCleaner().countFirefoxDownloadHistory(); }
    engine::CountResult countFirefoxFormHistory() { return firefoxCleaner().countFirefoxFormHistory(); }
    engine::CountResult countFirefoxSignOns() { return firefoxCleaner().countFirefoxSignOns(); }
    engine::CountResult countFirefoxSessions() { return firefoxCleaner().countFirefoxSessions(); }
    engine::CountResult countFirefoxSitePrefs() { return firefoxCleaner().countFirefoxSitePrefs(); }
    engine::CountResult countFirefoxAppCaches() { return firefoxCleaner().countFirefoxAppCaches(); }
    engine::CountResult countChromeHistory() { return chromeCleaner().countChromeHistory(); }
    engine::CountResult countChromeCaches() { return chromeCleaner().countChromeCaches(); }
    engine::CountResult countChromeCookies() { return chromeCleaner().countChromeCookies(); }
    engine::CountResult countChromeSavedFormInformation() { return chromeCleaner().countChromeSavedFormInformation(); }
    engine::CountResult countChromeSavedPasswords() { return chromeCleaner().countChromeSavedPasswords(); }
    engine::CountResult countChromeCurrentSession() { return chromeCleaner().countChromeCurrentSession(); }
    engine::CountResult countChromeCurrentTabs() { return chromeCleaner().countChromeCurrentTabs(); }
    engine::CountResult countChromeLastSession() { return chromeCleaner().countChromeLastSession(); }
    engine::CountResult countChromeLastTabs() { return chromeCleaner().countChromeLastTabs(); }
    engine::CountResult countChromeSiteIcons() { return chromeCleaner().countChromeSiteIcons(); }
    engine::CountResult countChromeTopSites() { return chromeCleaner().countChromeTopSites(); }
    engine::CountResult countOperaInternetHistory() { return operaCleaner().countOperaInternetHistory(); }
    engine::CountResult countOperaInternetCaches() { return operaCleaner().countOperaInternetCaches(); }
    engine::CountResult countOperaCookies() { return operaCleaner().countOperaCookies(); }
    engine::CountResult countOperaDownloadHistory() { return operaCleaner().countOperaDownloadHistory(); }
    engine::CountResult countOperaFormHistory() { return operaCleaner().countOperaFormHistory(); }
    engine::CountResult countOperaSignOns() { return operaCleaner().countOperaSignOns(); }
    engine::CountResult countOperaSessions() { return operaCleaner().countOperaSessions(); }
    engine::CountResult countOperaAppCaches() { return operaCleaner().countOperaAppCaches(); }
    engine::CountResult countOperaStash() { return operaCleaner().countOperaStash(); }
    engine::CountResult countOperaThumbs() { return operaCleaner().countOperaThumbs(); }
    engine::CountResult scanRecents() { return scan_.scanRecents(); }
    engine::CountResult scanBinary() { return scan_.scanBinary(); }
    // The application's one SQLite wrapper, shared by the browser cleaners.
    browsers::SQLite& defaultSQLite = cleaners_.sqlite();
    // The browsers' cleaners of the scan and the clean (made on first use);
    // Safari's shows the paths it counts and keeps the cookies of its keep list.
    browsers::SafariCleaner& safariCleaner() override { return cleaners_.safariCleaner(); }
    browsers::FirefoxCleaner& firefoxCleaner() override { return cleaners_.firefoxCleaner(); }
    browsers::ChromeCleaner& chromeCleaner() override { return cleaners_.chromeCleaner(); }
    browsers::OperaCleaner& operaCleaner() override { return cleaners_.operaCleaner(); }
    // What a browser cleaner asks of the controller: deletion, the scan page's
    // path field, and the browser's cookie keep list and list refresh (both
    // served on the main thread, the worker waiting).
    browsers::CleanerServices cleanerServices(browsers::CookieBrowser browser);
    // The auto-quit alert (made on first use, main thread): Go Ahead quits the
    // four browsers, Cancel sets skipInternetIssues.
    QuitBrowsersAlert& selfDismissAlert();

    // Category animations and videos: their own part (CategoryAnimations),
    // made with the window; main thread.
    // A category start shows the icon's frames six a second and moves the
    // scan percentage display to the category's mark; `reached` runs on the
    // main thread once the display is there (a scan thread waits for it).
    using AnimatedCategory = CategoryAnimations::Category;
    CategoryAnimations& categoryAnimations() { return *categoryAnimations_; }
    void startAnimatingJunkFilesIcon(std::function<void()> reached = {}) {
        categoryAnimations_->startAnimating(AnimatedCategory::JunkFiles, std::move(reached));
    }
    void startAnimatingInternetIssuesIcon(std::function<void()> reached = {}) {
        categoryAnimations_->startAnimating(AnimatedCategory::InternetIssues, std::move(reached));
    }
    void startAnimatingTrashFilesIcon(std::function<void()> reached = {}) {
        categoryAnimations_->startAnimating(AnimatedCategory::TrashFiles, std::move(reached));
    }
    void startAnimatingAppJunkIcon(std::function<void()> reached = {}) {
        categoryAnimations_->startAnimating(AnimatedCategory::AppJunk, std::move(reached));
    }
    void startAnimatingBinaryIcon(std::function<void()> reached = {}) {
        categoryAnimations_->startAnimating(AnimatedCategory::BinaryCutter, std::move(reached));
    }
    void startAnimatingInitAnim() { categoryAnimations_->startAnimatingInitAnim(); }
    // Each stop leaves its view empty, except the binary cutter's, which keeps
    // its last frame and moves the display to 100 per cent (`reached` as above).
    void stopAnimatingJunkFilesIcon() { categoryAnimations_->stopAnimating(AnimatedCategory::JunkFiles); }
    void stopAnimatingInternetIssuesIcon() { categoryAnimations_->stopAnimating(AnimatedCategory::InternetIssues); }
    void stopAnimatingTrashFilesIcon() { categoryAnimations_->stopAnimating(AnimatedCategory::TrashFiles); }
    void stopAnimatingAppJunkIcon() { categoryAnimations_->stopAnimating(AnimatedCategory::AppJunk); }
    void stopAnimatingBinaryCutter(std::function<void()> reached = {}) {
        categoryAnimations_->stopAnimatingBinaryCutter(std::move(reached));
    }
    // Stops the category icon's frames, leaving the image it shows.
    void stopAnimatingIconFrames() { categoryAnimations_->stopAnimatingIconFrames(); }
    void stopAnimatingInitAnim() { categoryAnimations_->stopAnimatingInitAnim(); }
    // The ticks: the next frame into the view.
    void updateImageJunkFiles() { categoryAnimations_->updateImage(AnimatedCategory::JunkFiles); }
    void updateImageInitAnim() { categoryAnimations_->updateImageInitAnim(); }
    // The frames of "animation.tiff" and "please wait.tiff" (read on first use).
    const std::vector<QPixmap>& imageAnimation() { return categoryAnimations_->imageAnimation(); }
    const std::vector<QPixmap>& imageInitAnim() { return categoryAnimations_->imageInitAnim(); }
    // The scan and clean videos: set up once by initializeMovAnimations; the
    // host view shows the layer of the video last played or resumed.
    void setUpPlaybackOfAssetScan(const std::filesystem::path& asset) {
        categoryAnimations_->setUpPlaybackOfAssetScan(asset);
    }
    void setUpPlaybackOfAssetClean(const std::filesystem::path& asset) {
        categoryAnimations_->setUpPlaybackOfAssetClean(asset);
    }
    void playScanVideo() { categoryAnimations_->playScanVideo(); }
    void playCleanVideo() { categoryAnimations_->playCleanVideo(); }
    void pauseScanVideo() { categoryAnimations_->pauseScanVideo(); }
    void pauseCleanVideo() { categoryAnimations_->pauseCleanVideo(); }
    void resumeScanVideo() { categoryAnimations_->resumeScanVideo(); }
    void resumeCleanVideo() { categoryAnimations_->resumeCleanVideo(); }
    // The end of an item: back to its start (so both videos loop).
    void playerItemDidReachEnd(VideoPlayback& player) { categoryAnimations_->playerItemDidReachEnd(player); }
    // The controller is going: closes the auto-quit alert, stops a running
    // scan or clean and waits for its end.
    void endScanThreadForTeardown();

    // ---- automation (Automation)
    // For scripted whole-program runs only: when OSTRELLE_AUTOMATION_REPORT
    // names a file at start-up, the start-up scan is followed by a clean with
    // the marks as they stand, then by a second scan, and the program quits;
    // the result tree after each run is appended to that file.
    static std::filesystem::path automationReportFromEnvironment() { return Automation::reportFromEnvironment(); }
    // Main thread: called after every scan and clean run has ended.
    void automationRunEnded(bool wasClean) { automation.runEnded(wasClean); }
    Automation automation{automationNeeds()};

    // ---- clean driver, internet issues clean
    // The clean (Clean). clean(sender) records the request, prepares the run on
    // the main thread and starts cleanThread on the worker, which cleans the
    // marked categories in tree order, moves the scan's counts of what it
    // cleaned into errorCountFixed and sizeCountFixed, and ends with the clean
    // result screen. A clean asked for while one runs changes nothing; one
    // asked for while the scan's run ends starts after it. Teardown stops and
    // waits for the clean as for a scan.
    void cleanThread() { clean_.run(); }
    // A clean progress request: "DESCRIPTION" (the status text; empty keeps
    // the text shown) and "floatValue" (the target percentage as decimal text).
    static platform::PlistDict cleanProgressRequest(const std::string& text, int percent) {
        return Clean::progressRequest(text, percent);
    }
    // Main thread: shows the text and climbs the clean progress value to the
    // target one percent per 0.1 s (from 0 when the target is below it).
    void updateProgressOfClean(const platform::PlistDict& request) { clean_.updateProgress(request); }
    // The clean's progress value, 0 to 100.
    std::atomic<int>& cleanProgressValue = clean_.progressValue();
    // The progress requests handled, in order (text, target), the latest
    // kRequestsKept only; main thread.
    std::vector<std::pair<std::string, int>>& cleanProgressRequests = clean_.progressRequests();
    // While set, the clean thread waits at its pause points (the quit flow).
    std::atomic<bool>& cleanPaused = clean_.paused();
    // The browser delete methods, on the clean thread.
    void deleteSafariHistory() { safariCleaner().deleteSafariHistory(); }
    void deleteSafariCaches() { safariCleaner().deleteSafariCaches(); }
    void deleteSafariCookies() { safariCleaner().deleteSafariCookies(); }
    void deleteSafariDownloadHistory() { safariCleaner().deleteSafariDownloadHistory(); }
    void deleteFirefoxInternetHistory() { firefoxCleaner().deleteFirefoxInternetHistory(); }
    void deleteFirefoxInternetCaches() { firefoxCleaner().deleteFirefoxInternetCaches(); }
    void deleteFirefoxCookies() { firefoxCleaner().deleteFirefoxCookies(); }
    void deleteFirefoxDownloadHistory() { firefoxCleaner().deleteFirefoxDownloadHistory(); }
    void deleteFirefoxFormHistory() { firefoxCleaner().deleteFirefoxFormHistory(); }
    void deleteFirefoxSignons() { firefoxCleaner().deleteFirefoxSignons(); }
    void deleteFirefoxSessions() { firefoxCleaner().deleteFirefoxSessions(); }
    void deleteFirefoxSitePrefs() { firefoxCleaner().deleteFirefoxSitePrefs(); }
    void deleteFirefoxAppCaches() { firefoxCleaner().deleteFirefoxAppCaches(); }
    void deleteChromeHistory() { chromeCleaner().deleteChromeHistory(); }
    void deleteChromeCaches() { chromeCleaner().deleteChromeCaches(); }
    void deleteChromeCookies() { chromeCleaner().deleteChromeCookies(); }
    void deleteChromeCurrentSession() { chromeCleaner().deleteChromeCurrentSession(); }
    void deleteChromeCurrentTabs() { chromeCleaner().deleteChromeCurrentTabs(); }
    void deleteChromeSavedFormInformation() { chromeCleaner().deleteChromeSavedFormInformation(); }
    void deleteChromeSavedPasswords() { chromeCleaner().deleteChromeSavedPasswords(); }
    void deleteChromeLastSession() { chromeCleaner().deleteChromeLastSession(); }
    void deleteChromeLastTabs() { chromeCleaner().deleteChromeLastTabs(); }
    void deleteChromeSiteIcons() { chromeCleaner().deleteChromeSiteIcons(); }
    void deleteChromeTopSites() { chromeCleaner().deleteChromeTopSites(); }
    void deleteOperaInternetHistory() { operaCleaner().deleteOperaInternetHistory(); }
    void deleteOperaInternetCaches() { operaCleaner().deleteOperaInternetCaches(); }
    void deleteOperaCookies() { operaCleaner().deleteOperaCookies(); }
    void deleteOperaDownloadHistory() { operaCleaner().deleteOperaDownloadHistory(); }
    void deleteOperaFormHistory() { operaCleaner().deleteOperaFormHistory(); }
    void deleteOperaSignons() { operaCleaner().deleteOperaSignons(); }
    void deleteOperaSessions() { operaCleaner().deleteOperaSessions(); }
    void deleteOperaAppCaches() { operaCleaner().deleteOperaAppCaches(); }
    void deleteOperaStash() { operaCleaner().deleteOperaStash(); }
    void deleteOperaThumbs() { operaCleaner().deleteOperaThumbs(); }
    // "Junk Files" and "Trash Files": their folders' entries go.
    void deleteSystemData(const platform::PlistValue& root) { clean_.deleteSystemData(root); }

    // ---- cookie keep and delete lists, cookie page of the settings window (the CookieSettings part)
private:
    using Browser = browsers::CookieBrowser;
    using Table = browsers::CookieTable;
    CookieSettings::Needs cookieSettingsNeeds();
    // Declared after `presets` and `defaultSQLite`, which its lists refer to,
    // so it goes first.
    CookieSettings cookieSettings_{cookieSettingsNeeds()};

public:
    // The four browsers' keep and delete lists over the live "Cookies" preset,
    // made where that preset is first loaded (awakeFromNib); until then the
    // forwarders below answer false and the refreshes do nothing.
    const std::unique_ptr<browsers::CookieLists>& cookieLists = cookieSettings_.lists();
    bool safariAllowedListContains(const std::string& d) const {
        return cookieSettings_.allowedListContains(Browser::Safari, d);
    }
    bool firefoxAllowedListContains(const std::string& d) const {
        return cookieSettings_.allowedListContains(Browser::Firefox, d);
    }
    bool chromeAllowedListContains(const std::string& d) const {
        return cookieSettings_.allowedListContains(Browser::Chrome, d);
    }
    bool operaAllowedListContains(const std::string& d) const {
        return cookieSettings_.allowedListContains(Browser::Opera, d);
    }
    bool safariDisAllowedListContains(const std::string& d) const {
        return cookieSettings_.disAllowedListContains(Browser::Safari, d);
    }
    bool firefoxDisAllowedListContains(const std::string& d) const {
        return cookieSettings_.disAllowedListContains(Browser::Firefox, d);
    }
    bool chromeDisAllowedListContains(const std::string& d) const {
        return cookieSettings_.disAllowedListContains(Browser::Chrome, d);
    }
    bool operaDisAllowedListContains(const std::string& d) const {
        return cookieSettings_.disAllowedListContains(Browser::Opera, d);
    }
    // The page, made on first use with its controls wired to the actions
    // below. Main thread only.
    CookieSettingsPage* cookieSettingsPage() { return cookieSettings_.page(); }
    // A browser tab (the sender): a disabled or missing tab does nothing;
    // otherwise its browser's item shows and the tab alone is clicked.
    void buttonCookiesSettingsTabSafariClicked(QObject* tab) { cookieSettings_.tabClicked(Browser::Safari, tab); }
    void buttonCookiesSettingsTabFirefoxClicked(QObject* tab) { cookieSettings_.tabClicked(Browser::Firefox, tab); }
    void buttonCookiesSettingsTabChromeClicked(QObject* tab) { cookieSettings_.tabClicked(Browser::Chrome, tab); }
    void buttonCookiesSettingsTabOperaClicked(QObject* tab) { cookieSettings_.tabClicked(Browser::Opera, tab); }
    // Marks `tab` clicked and the page's other browser tabs not.
    void setCookiesSettingsTopButtonClicked(controls::ButtonSettingsTop* tab) {
        cookieSettings_.setTopButtonClicked(tab);
    }

protected:
    std::filesystem::path imagesFolder() const override;

private:
    void setUpMainWindow();
    // Gives the side bar, the dialogs, the progress sheet and the popups their
    // images and actions (window set-up).
    void setUpPagesAndDialogs() {
        navigation().connectWindow();
        popups().connectWindow();
    }
    void markSideBarPage(int page) { navigation().markSideBarPage(page); }
    // The dialog pattern: a new overlay over the window carrying `view`, the
    // overlay handed to the dialog's buttons; and its undoing.
    void showOverlayDialog(QWidget* view, std::initializer_list<controls::HoverTrackingButton*> buttons) {
        popups().showOverlayDialog(view, buttons);
    }
    void showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons) {
        popups().showOverlayDialog(view, buttons);
    }
    // Hands the system tools the window's tables and dialogs (window set-up).
    void connectSystemTools();
    void connectIPhotoPanel();
    // Makes the web links' part and wires the help button, menu and social buttons.
    void connectWebLinks() { webLinks().connectToWindow(); }
    // Lays out the Tools page and gives its buttons their tools.
    void connectToolsPanel();
    void removeOverlayDialog(QWidget* view) { popups().removeOverlayDialog(view); }
    void toggleNotificationSetting(QObject* popupCheckBox, const char* key, QAbstractButton* settingsCheckBox) {
        popups().toggleNotificationSetting(popupCheckBox, key, settingsCheckBox);
    }
    void applyFileDeletionOption();
    void syncLoginItemSetting();
    // After login items were removed on a system tools page: when Ostrelle's
    // own item went with them, "Run On Login" is off and stored so, so the
    // next start does not put the item back.
    void loginItemsRemoved();
    // The two marks of a start that shows no splash, read without taking them:
    // the login item's in the environment, the scheduler agent's in the tag store.
    static bool loginItemMarkSet();
    static bool schedulerTagSet(const platform::Authentication& store);
    // Whether this launch shows the splash, read as the launch steps read it.
    static bool launchShowsSplash();
    // Centres the splash on the screen and shows it.
    void presentSplash();
    // Runs the loop until the splash has painted and one more turn has passed,
    // so the window system has the picture; bounded for a splash never exposed.
    void waitForSplashPaint();

    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SplashWindow> windowSplashScreen_;
    // The parts made on first use (quit, reopen, web links, settings page)
    // and the Needs of those made with the controller.
    Reopen& reopen();
    UsageReport::Needs usageReportNeeds();
    Automation::Needs automationNeeds();
    std::unique_ptr<QuitFlow> quitFlow_;
    std::unique_ptr<Reopen> reopen_;
    std::unique_ptr<UpdateFlow> updateFlow_;
    std::unique_ptr<WebLinks> webLinks_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    bool launchSetUpFinished_ = false;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<Popups> popups_;
    // The scan percentage display and the category animations and videos
    // (made with the window, gone before it).
    void makeDisplayParts();
    std::unique_ptr<ProgressDisplay> progressDisplay_;
    std::unique_ptr<CategoryAnimations> categoryAnimations_;
    // The results part, made with the window.
    void makeResults();
    std::unique_ptr<Results> results_;
    std::filesystem::path mainBundlePath_;
    std::vector<platform::NotificationCenter::Token> observations_;
    // Work queued for later turns of the main loop or done on other threads
    // checks this first: the controller may be gone by then (tests make
    // several in one process).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
