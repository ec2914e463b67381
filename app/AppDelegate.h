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
#include "BrowserLeaves.h"
#include "Clock.h"
#include "CookieLists.h"
#include "ErasePatterns.h"
#include "FileDeletion.h"
#include "HelperToolClient.h"
#include "LoginItemSetting.h"
#include "NotificationCenter.h"
#include "Presets.h"
#include "pages/Page.h"
#include "QuitBrowsersAlert.h"
#include "SQLite.h"
#include "ChromeCleaner.h"
#include "FirefoxCleaner.h"
#include "OperaCleaner.h"
#include "SingleInstance.h"
#include "SafariCleaner.h"
#include "ScanItem.h"
#include "Schedule.h"
#include "VideoPlayback.h"
#include "SystemToolsServices.h"
#include "TitledButton.h"
#include "UpdateCheck.h"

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
class MoviePlayer;

// The one controller, set by its construction (and cleared when it goes).
extern AppDelegate* appController;
// The helper-tool version this build expects: "HTVersion" of the main bundle's
// Info.plist, read at start-up; nothing when the key is absent. "1.0" before.
extern std::optional<std::string> helperToolCurrentVersionString;
// The side-bar page drawn as selected: -1 none, 0 System Scan, 1 Fast
// Startups, 2 Tools, 3 Settings.
extern std::int16_t prevSelected;
// The hidden overlay made at window set-up; it counts the dialogs shown.
extern controls::ViewTransparent* viewTransparentDummy;
// A stop of the running scan was asked for (the skip prompt's Yes); read by
// the scan and by the percentage display, which then climbs without pauses.
extern std::atomic<bool> abortScan;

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

// The alert dictionary of showAlertPanelInMainThreadWithData: strings; a
// missing button key means no such button (the default button is "OK" then).
inline constexpr const char* kAlertTitle = "title";
inline constexpr const char* kAlertBody = "body";
inline constexpr const char* kAlertDefaultButton = "defaultButton";
inline constexpr const char* kAlertAlternateButton = "alternateButton";
inline constexpr const char* kAlertOtherButton = "otherButton";
// Its answers, by the role of the button chosen.
inline constexpr int kAlertDefaultReturn = 1;
inline constexpr int kAlertAlternateReturn = 0;
inline constexpr int kAlertOtherReturn = -1;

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
    // Shows the "status" text of a "notif" notification as the progress text.
    void updateProgressText(const platform::Notification& note);
    // The same for a note posted on any thread: the text is set on the main
    // queue while the controller (`alive`) lives.
    static void queueProgressText(AppDelegate* controller, std::weak_ptr<bool> alive,
                                  const platform::Notification& note);

    // Starts a bundle of the main bundle's Contents/MacOS folder ("Calvesk.app").
    // Names with "/" or ".." are refused; a missing or broken bundle is not
    // started and nothing is reported. Any thread may call it.
    void LaunchApp(const std::string& name);
    // What LaunchApp starts a bundle with; tests put a recorder here so that
    // quitting starts no real agent.
    std::function<void(const std::filesystem::path& bundle)> launchApplication;
    // Asks the file manager to show the folder that holds `path`; tells the
    // user with an alert when none could be asked.
    void revealInFileManager(const std::filesystem::path& path);
    // Force-quits every running scheduler agent that serves this home (our
    // user's, with our HOME).
    void terminateScheduler();

    // ---- operations of the wider program that start-up calls
    // The scan driver (ScanDriver.cpp); every scan it starts is recorded,
    // the latest kRequestsKept only, so a long session does not grow it.
    void scan(const void* sender);
    std::vector<const void*> scanRequests;
    static constexpr std::size_t kRequestsKept = 64;

    QPixmap userImage() const;
    void bringMainWindowToFront();
    void setScheduleCleanRunning(bool running);
    // The schedule starts no run until it is given a schedule again.
    void stopSchedule();
    // ---- quit, window close and reopen (QuitAndReopen.cpp, QuitFlow)
    // The main window's close button. Once a quit is decided the window may
    // close; otherwise the close is the quit decision (terminateApp).
    bool windowShouldClose();
    // The quit decision of the platform's Quit (Ctrl+Q), of the window's
    // close button and of the popups: while a scan or a clean runs it pauses
    // the work and asks whether to skip it and exit; otherwise it quits.
    void terminateApp(QObject* sender);
    // Asks a running scan and a running clean to stop; does not wait.
    void abortAllOtherScansAndCleans();
    // Whether nothing is left to wait for before the process may end.
    bool allScansAndCleansAborted() const;
    // A second start of the program while this one runs: shows the main
    // window (and starts a login start's pending scan). Answers false: the
    // framework does nothing of its own.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // The claim on the one running instance, handed over by main: a second
    // start's reopen request comes to applicationShouldHandleReopen.
    void setSingleInstance(std::unique_ptr<platform::SingleInstance> instance);
    // The usage report (UsageReport.cpp): builds and sends it unless it was
    // sent in this installation.
    void loadWebView();
    // Sends it at once when the flag file asks, else queues it while unsent.
    void checkLoading();
    // Reads the update server's flag file (off the main thread); sets alwaysLoad.
    void checkfileOnSerwer();
    // The click id of the download that installed the application.
    std::string CLID() const;
    // The maker's site the report goes to.
    std::string usageReportSite;
    class QuitFlow& quitFlow();
    // Ends the application through the framework (applicationWillTerminate
    // then runs).
    void terminateApp();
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
    void initializeMovAnimations();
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
    void showQuandrel(QObject* sender);
    // The main action button's click.
    void buttonHoverMainClicked(QObject* sender);

    // ---- page navigation (Pages.cpp)
    // The side-bar actions. While a scan or a clean runs, System Scan does
    // nothing and the other three show the process-running dialog instead.
    void buttonSystemScanClicked(QObject* sender);
    void buttonFastStartupClicked(QObject* sender);
    void buttonToolsClicked(QObject* sender);
    void buttonMainSettingsClicked(QObject* sender);
    // Draws the button of the page in prevSelected as not selected.
    void changeUI();
    // Text in that colour and the system font of that size; the style is kept
    // in topBarTextAttributes.
    AttributedString setAttributes(const QColor& color, const QString& text, double fontSize);
    // The settings page (with its General tab).
    void buttonSettingsClicked(QObject* sender);
    // The settings page's own part (SettingsWindow), made at window set-up.
    class SettingsWindow& settingsWindow();
    void showSettingsView();
    void removeSettingsView();
    // A click in a list: one outside every row deselects all rows.
    void singleClickAction(QObject* sender);

    // The scan percentage display: moves the number, the percent sign and the
    // ring up to `fraction` (1.0 is 100 per cent) one point at a time, 0.3 s
    // a point (0.1 s when the target is above 90, no pause once a scan stop was
    // asked for). It never counts down; 0 resets it, and after 100 a new run
    // counts from 0. Returns at once: the points follow on a timer while the
    // main loop goes on. `done` runs on the main thread when the display has
    // reached the target and its last pause is over (at once when there is
    // nothing to do); a caller on a worker thread waits for it.
    void setProgressAnimated(double fraction, std::function<void()> done = {});
    bool isProgressClimbing() const;
    // The pause between two points of the climb under way (program seconds).
    double progressStepPause() const;

    // The progress sheet (ProgressSheet.cpp): shown by the system tools'
    // long operations, driven by a progress dictionary (keys in ProgressSheet.h).
    void beginProgressWindow();
    void updateProgress(const platform::PlistDict& progress);
    void endProgressWindow();
    // A modal alert from an alert dictionary; answers kAlertDefaultReturn,
    // kAlertAlternateReturn or kAlertOtherReturn.
    int showAlertPanelInMainThreadWithData(const platform::PlistDict& data);

    // ---- in-window dialogs (OverlayDialogs.cpp). Each shows its view on a
    // fresh overlay over the window; showing one already shown does nothing,
    // removing one not shown does nothing.
    void showSelectDayPrompt();
    void removeSelectDayPrompt();
    void buttonOKOrCloseSelectDayPromptClicked(QObject* sender);
    // Shows nothing when a scan stop is pending and the sender has tag 10.
    void showSkipPromptForScan(QObject* sender);
    void removeSkipPromptForScan();
    void buttonSkipPromptForScanCloseClicked(QObject* sender);
    void buttonSkipPromptForScanNoClicked(QObject* sender);
    void buttonSkipPromptForScanYesClicked(QObject* sender);
    void showSkipPromptForClean();
    void removeSkipPromptForClean();
    void buttonSkipPromptForCleanCloseClicked(QObject* sender);
    void buttonSkipPromptForCleanNoClicked(QObject* sender);
    void buttonSkipPromptForCleanYesClicked(QObject* sender);
    // The clean summary is never shown: the result screen tells the same.
    void showViewActivatedCleaned();
    void removeViewActivatedCleaned();
    void buttonActivatedCleanedCloseClicked(QObject* sender);
    void buttonActivatedCleanedOKClicked(QObject* sender);
    void showProcessRunningDialog();
    void removeProcessRunningDialog();
    void buttonOKOrCloseProcessRunningDialogClicked(QObject* sender);
    void showViewNothingSelectedForClean();
    void removeViewNothingSelectedForClean();
    void buttonNothingSelectedForCleanCloseClicked(QObject* sender);
    void buttonNothingSelectedForCleanOKClicked(QObject* sender);

    // ---- corner popups (CornerPopups.cpp)
    // The scan-done popup with the plain sentence (the count is set before).
    void showPopupScan(std::uint64_t issueCount);
    void showBramwickPopUp();
    // The count line of the scan-done popup.
    void setIssueOnPopUp(const QString& count);
    void popUpReviewClicked(QObject* sender);
    // Tag 3 on: auto maintenance off; tag 4: the scan-done popup goes.
    void buttonDontShowCheckClicked(QObject* sender);
    void closeAllPopups();
    void showPopupAutoMStarted();
    void showPopupAutoMCompleted(QObject* sender);
    void showPopupAutoScanStarted(QObject* sender);
    void buttonPopupCloseAutoMStartedClicked(QObject* sender);
    void buttonPopupCloseAutoMCompletedClicked(QObject* sender);
    void buttonPopupCloseAutoScanStartedClicked(QObject* sender);
    void buttonPopupCloseScanClicked(QObject* sender);
    // Don't-show-again boxes: each toggles its notification setting.
    void checkBoxPopupAutoMStartedClicked(QObject* sender);
    void checkBoxPopupAutoMcompletedClicked(QObject* sender);
    void checkBoxPopupAutoScanStartedClicked(QObject* sender);
    void checkBoxPopupScanClicked(QObject* sender);
    void buttonPopupAutoScanStartedFixNowClicked(QObject* sender);
    void buttonPopupScanFixNowClicked(QObject* sender);
    // Where a corner popup of size `popup` goes on a screen of size `screen`:
    // its origin measured from the screen's bottom left.
    static QPointF cornerPopupOrigin(const QSizeF& screen, const QSizeF& popup);

    // ---- plain stored properties (the window owns the objects)
    MainWindow* window() const { return window_.get(); }
    SplashWindow* windowSplashScreen() const { return windowSplashScreen_.get(); }
    controls::JESCircularProgressView* circularIndicator1() const;
    QLabel* progressTextParth() const;
    // The mail attachments panel's kinds and items tables and items order.
    QTableView* _tableView() const;
    QTableView* _tableViewItems() const;
    QComboBox* itemPopup() const;

    // The bundle the program runs from; tests point it at a fixture bundle.
    const std::filesystem::path& mainBundlePath() const { return mainBundlePath_; }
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
    std::atomic<bool> scheduledScanAndCleanRunning{false};
    // A scan or a clean is under way (set and cleared by their threads).
    std::atomic<bool> scanRunning{false};
    std::atomic<bool> cleanRunning{false};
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
    // Web links, help and about panel (WebLinksWiring.cpp, WebLinks).
    class WebLinks& webLinks();
    void currentDefaultBrowser();
    void openURLS(const std::string& address);
    void buttonSiteLinkClicked(QObject* sender);
    void support(QObject* sender);
    void displayHelp(QObject* sender);
    void buttonHelpClicked(QWidget* sender);
    void displayAboutPanel(QObject* sender);
    void buttonAboutPanelCloseClicked(QObject* sender);
    void buttonAboutPanelOKClicked(QObject* sender);
    void buttonGooglePlusClicked(QObject* sender);
    void buttonTwitterClicked(QObject* sender);
    void buttonFacebookClicked(QObject* sender);
    void descriptionButtonClicked(QObject* sender);
    // The category descriptions' page (unless a scan or a clean runs).
    void showDescriptions();
    static constexpr Page kDescriptionsPage = Page::Descriptions;
    std::unique_ptr<platform::Authentication> tagStore;
    Presets presets;
    LaunchMode launchMode = LaunchMode::None;

    // Usage report state.
    bool alreadyLoaded = false;
    bool alwaysLoad = false;
    std::string clickedcontinue = "0";
    std::string clickedfix = "0";

    // Delegates of the tools' lists (the warnings and startup items ones are
    // the system tools').

    // The scan and clean videos.
    std::unique_ptr<MoviePlayer> avPlayerScan, avPlayerClean;

    // The six erase pattern buffers, filled once at window set-up.
    std::unique_ptr<engine::PatternBuffers> patternBuffers;

    // ---- deletion, secure erasure and the privileged helper tool
    // Set by the clean's cancel; every deletion routine stops at its next item.
    std::atomic<bool> abortCleaning{false};
    // True while a helper-tool operation runs (set on sending, cleared by its reply).
    std::atomic<bool> helperOpsRunning{false};
    // The front door of every cleaner: plain removal or secure erasure by the
    // "File Deletion Option" setting, the helper tool for what the user may not
    // remove; returns when no helper operation is left running. Worker threads.
    void deleteFiles(const std::vector<std::string>& paths);
    void simpleDeleteFiles(const std::vector<std::string>& paths);
    void eraseFiles(const std::vector<std::string>& paths);
    void fillFilePath(const std::string& path, std::uint64_t size);
    const std::uint8_t* fillBuffer(const std::uint8_t* buffer, std::uint32_t size, int method, int numPass) const;
    bool isDeletablePath(const std::string& path);
    bool isWriteDeletablePath(const std::string& path);
    void deleteViaHelperTool(const std::string& path);
    void freeRAMViaHelperTool();
    // "File Deletion Option" of the live General preset, read on the main thread.
    int fileDeletionOption();
    engine::HelperToolClient& helperToolClient();
    engine::FileDeleter& fileDeleter();

    // Text styles of the side bar, result screens and panels.
    TextAttributes topBarTextAttributes;
    TextAttributes ta16, taRed, taGreen, taBlue, taOrange;

    // The status-bar item (none where the desktop has no tray) and its menu.
    std::unique_ptr<QSystemTrayIcon> sbItem;

    bool terminatingApp = false;

    // ---- issue outline, result screens, main button
    // The issue outline (IssueOutline.cpp) shows arrayScanResults; its "Mark"
    // column is the tri-state display of the marks below each node.
    // Rebuilds the outline's rows from the tree, keeping rows that still exist.
    void reloadIssueOutlineRows();
    // The mark column's new value for the node at `path` (root, child,
    // grandchild indexes): stores it on the node and everything below, then
    // reflects the marks and reloads the outline.
    void setIssueOutlineMark(const std::vector<int>& path, int value);
    // The help text of the selected node, or the general text.
    void outlineViewSelectionDidChange();
    // Makes the stored marks follow the counts and writes the two totals.
    void reflectMarkStatusInOutlineViewIssueDetails();
    // Main button and clean entry (MainButton.cpp).
    void buttonUnderlineMainClicked(QObject* sender);
    void doScanning(QObject* sender);
    void doCleaning(QObject* sender);
    std::uint64_t itemsSelectedForCleaning() const;
    void showResultTab(QObject* sender);
    QString curentDate() const;
    void deleteAppJunk(QObject* sender);
    // The clean driver; for now the request is recorded.
    void clean(const void* sender);
    std::vector<const void*> cleanRequests;
    // Result screens (ResultScreens.cpp).
    void setTextFieldJunkFiles(const QString& text);
    void setTextFieldInternetIssues(const QString& text);
    void setTextFieldPCHistory(const QString& text);
    void setTextFieldTrashFiles(const QString& text);
    void setTextFieldAppJunk1(const QString& text);
    void setTextFieldBinaryCutter1(const QString& text);
    void setUIELementsForScanning();
    void setUIElementsAfterScanning();
    void setUIElementsAfterScanningNothingFound();
    void setUIELementsForCleaning();
    void setUIElementsAfterCleaning();
    void showCleanInitializingAnimation();
    void stopCleanInitializingAnimation();
    // The side bar's two count lines under System Scan: of `issuesLeft`, the
    // junk files are those the result tree still counts in "Junk Files".
    void setSideBarCounts(std::uint64_t issuesLeft);
    // The clean box's title: the category the clean is on.
    void showCleanStep(int root);
    // The main button's state; the box under it names the button as it now
    // reads.
    void setMainButtonState(int state);
    // The main button's title in its present state (as the button draws it).
    QString mainButtonTitle() const;
    // The box's advice for what it tells and the button's state.
    QString mainBoxAdvice() const;
    // The box after a scan stopped before it found anything: no figure.
    void showMainBoxScanSkipped();
    // "CFBundleShortVersionString" of the main bundle, if any.
    std::optional<std::string> appVersion() const;
    // Whole calendar days from the start of `from`'s day to the start of
    // `to`'s day in local time; 1000 when `from` is missing.
    static std::int64_t daysBetweenDate(const std::optional<QDateTime>& from, const QDateTime& to);
    // Gives the outline, the result screens and the main buttons their
    // looks and actions (window set-up).
    void setUpIssueOutlineAndResultScreens();
    void setUpResultScreensAndMainButtons();
    // "1" after a completed scan, "0" after an aborted one.
    std::string scanstatus;
    std::atomic<bool> autoScanRunning{false};
    // Issues and bytes the last clean removed, and issues it left.
    std::atomic<std::uint64_t> errorCountFixed{0}, sizeCountFixed{0}, errorsRemaining{0};
    // The usage report's "checkLoading" and "loadWebView" calls, in order.
    std::vector<std::string> pendingServiceCalls;
    // True while the outline's rows are being written from the tree (their
    // check boxes changing then is no user's choice).
    bool syncingIssueOutline = false;

    // ---- scan driver, category animations
    // The scan (ScanDriver.cpp). scan(sender) prepares the run on the main
    // thread and detaches scanThread; a sender equal to `schedule` makes it a
    // scheduled scan. While a scan or a clean runs it does nothing. Every scan
    // it starts calls off the login item's pending scan.
    void scanThread();
    // Issues found are controls::errorCount; bytes found:
    std::atomic<std::uint64_t> sizeCount{0};
    // While set, the scan thread waits at its pause points (a quit prompt is up).
    std::atomic<bool> scanPaused{false};
    // "Internet Issues" is left out of the running scan or clean.
    std::atomic<bool> skipInternetIssues{false};
    // A clean follows the scan.
    std::atomic<bool> optimizeAsWell{false};
    // How long the last scan lasted, in program seconds.
    std::atomic<double> scanduration{0.0};
    // The scan thread is between its start and its last step (any thread).
    bool isScanThreadRunning() const;
    // Exactly one instance of the application runs.
    static bool checkForRunning(const std::string& bundleIdentifier);
    // checkForRunning for Safari, Google Chrome or Firefox (Opera is not asked).
    static bool scanBrowserRunning();
    // The main window's issue summary.
    void setUIMainWindow(std::uint64_t issueCount);
    void reloadOutlineViewIssueDetails();
    void setAbortScan(bool value);
    void setScanRunning(bool value);
    void setOptimizeAsWell(bool value);
    // The Optimize action: a scan followed by a clean, unless one runs.
    void optimize(QObject* sender);

    // Counts for the scan thread (on that thread). The "Internet Issues" step
    // finds a browser leaf's count method in the browsers' leaf table.
    // Quits the browser of a node ("Safari Issues", ...); others are ignored.
    static void quitBrowserOfNode(const std::string& browserNode);
    engine::CountResult countSystemDetailsToClear(const platform::PlistValue& root);
    engine::CountResult countSafariHistory();
    engine::CountResult countSafariCaches();
    engine::CountResult countSafariCookies();
    engine::CountResult countSafariDownloadsHistory();
    // Not counted yet: each answers (0, 0).
    engine::CountResult countFirefoxInternetHistory();
    engine::CountResult countFirefoxInternetCaches();
    engine::CountResult countFirefoxCookies();
    engine::CountResult countFirefoxDownloadHistory();
    engine::CountResult countFirefoxFormHistory();
    engine::CountResult countFirefoxSignOns();
    engine::CountResult countFirefoxSessions();
    engine::CountResult countFirefoxSitePrefs();
    engine::CountResult countFirefoxAppCaches();
    engine::CountResult countChromeHistory();
    engine::CountResult countChromeCaches();
    engine::CountResult countChromeCookies();
    engine::CountResult countChromeSavedFormInformation();
    engine::CountResult countChromeSavedPasswords();
    engine::CountResult countChromeCurrentSession();
    engine::CountResult countChromeCurrentTabs();
    engine::CountResult countChromeLastSession();
    engine::CountResult countChromeLastTabs();
    engine::CountResult countChromeSiteIcons();
    engine::CountResult countChromeTopSites();
    engine::CountResult countOperaInternetHistory();
    engine::CountResult countOperaInternetCaches();
    engine::CountResult countOperaCookies();
    engine::CountResult countOperaDownloadHistory();
    engine::CountResult countOperaFormHistory();
    engine::CountResult countOperaSignOns();
    engine::CountResult countOperaSessions();
    engine::CountResult countOperaAppCaches();
    engine::CountResult countOperaStash();
    engine::CountResult countOperaThumbs();
    engine::CountResult scanRecents();
    engine::CountResult scanBinary();
    // The application's one SQLite wrapper, shared by the browser cleaners.
    browsers::SQLite defaultSQLite;
    // The Safari cleaner of the scan and the clean (made on first use): it
    // shows the paths it counts and keeps the cookies of the Safari keep list.
    browsers::SafariCleaner& safariCleaner() override;
    // The other browsers' cleaners, made the same way on first use.
    browsers::FirefoxCleaner& firefoxCleaner() override;
    browsers::ChromeCleaner& chromeCleaner() override;
    browsers::OperaCleaner& operaCleaner() override;
    // What a browser cleaner asks of the controller: deletion, the scan page's
    // path field, and the browser's cookie keep list and list refresh (both
    // served on the main thread, the worker waiting).
    browsers::CleanerServices cleanerServices(browsers::CookieBrowser browser);
    // The auto-quit alert (made on first use, main thread): Go Ahead quits the
    // four browsers, Cancel sets skipInternetIssues.
    QuitBrowsersAlert& selfDismissAlert();

    // Category animations and videos (CategoryAnimations.cpp), main thread.
    // A category start shows the icon's frames six a second and moves the
    // scan percentage display to the category's mark; `reached` runs on the
    // main thread once the display is there (a scan thread waits for it).
    void startAnimatingJunkFilesIcon(std::function<void()> reached = {});
    void startAnimatingInternetIssuesIcon(std::function<void()> reached = {});
    void startAnimatingTrashFilesIcon(std::function<void()> reached = {});
    void startAnimatingAppJunkIcon(std::function<void()> reached = {});
    void startAnimatingBinaryIcon(std::function<void()> reached = {});
    void startAnimatingInitAnim();
    // Each stop leaves its view empty, except the binary cutter's, which keeps
    // its last frame and moves the display to 100 per cent (`reached` as above).
    void stopAnimatingJunkFilesIcon();
    void stopAnimatingInternetIssuesIcon();
    void stopAnimatingTrashFilesIcon();
    void stopAnimatingAppJunkIcon();
    void stopAnimatingBinaryCutter(std::function<void()> reached = {});
    // Stops the category icon's frames, leaving the image it shows.
    void stopAnimatingIconFrames();
    void stopAnimatingInitAnim();
    // The ticks: the next frame into the view.
    void updateImageJunkFiles();
    void updateImageInternetIssues();
    void updateImageTrashFiles();
    void updateImageAppJunk();
    void updateImageBinary();
    void updateImageInitAnim();
    // The index of the next frame, shared by all the animations; at most one
    // animation runs, on animTimer.
    std::int32_t currentFrame = 0;
    std::unique_ptr<platform::Timer> animTimer;
    // The frames of "animation.tiff" and "please wait.tiff" (read on first use).
    const std::vector<QPixmap>& imageAnimation();
    const std::vector<QPixmap>& imageInitAnim();
    // The scan and clean videos: set up once by initializeMovAnimations; the
    // host view shows the layer of the video last played or resumed.
    VideoPlayback videoScan, videoClean;
    void setUpPlaybackOfAssetScan(const std::filesystem::path& asset);
    void setUpPlaybackOfAssetClean(const std::filesystem::path& asset);
    void playScanVideo();
    void playCleanVideo();
    void pauseScanVideo();
    void pauseCleanVideo();
    void resumeScanVideo();
    void resumeCleanVideo();
    // The end of an item: back to its start (so both videos loop).
    void playerItemDidReachEnd(VideoPlayback& player);
    // What the scan driver and the animations keep for themselves (made on
    // first use, on the main thread).
    struct ScanDriverState;
    ScanDriverState& scanDriverState();
    // The controller is going: stops a running scan thread and waits for it,
    // serving the main-thread work it asks for meanwhile.
    void endScanThreadForTeardown();
    std::shared_ptr<ScanDriverState> scanDriverState_;

    // ---- automation (Automation.cpp)
    // For scripted whole-program runs only: when OSTRELLE_AUTOMATION_REPORT
    // names a file at start-up, the start-up scan is followed by a clean with
    // the marks as they stand, then by a second scan, and the program quits;
    // the result tree after each run is appended to that file.
    static std::filesystem::path automationReportFromEnvironment();
    // Main thread: called after every scan and clean run has ended.
    void automationRunEnded(bool wasClean);
    std::filesystem::path automationReport;
    int automationRunsSeen = 0;

    // ---- clean driver, internet issues clean
    // The clean (CleanDriver.cpp). clean(sender) records the request, prepares
    // the run on the main thread and detaches cleanThread, which cleans the
    // marked categories in tree order, moves the scan's counts of what it
    // cleaned into errorCountFixed and sizeCountFixed, and ends with the clean
    // result screen. A clean asked for while one runs changes nothing; one
    // asked for while the scan thread finishes its last steps starts after it.
    // The clean thread is counted as the driver's worker (isScanThreadRunning),
    // so teardown stops and waits for it as for a scan.
    void cleanThread();
    // A clean progress request: "DESCRIPTION" (the status text; empty keeps
    // the text shown) and "floatValue" (the target percentage as decimal text).
    static platform::PlistDict cleanProgressRequest(const std::string& text, int percent);
    // Main thread: shows the text and climbs the clean progress value to the
    // target one percent per 0.1 s (from 0 when the target is below it).
    void updateProgressOfClean(const platform::PlistDict& request);
    // The clean's progress value, 0 to 100.
    std::atomic<int> cleanProgressValue{0};
    // The progress requests handled, in order (text, target), the latest
    // kRequestsKept only; main thread.
    std::vector<std::pair<std::string, int>> cleanProgressRequests;
    // While set, the clean thread waits at its pause points (the quit flow).
    std::atomic<bool> cleanPaused{false};
    // The browser delete methods, on the clean thread.
    void deleteSafariHistory();
    void deleteSafariCaches();
    void deleteSafariCookies();
    void deleteSafariDownloadHistory();
    void deleteFirefoxInternetHistory();
    void deleteFirefoxInternetCaches();
    void deleteFirefoxCookies();
    void deleteFirefoxDownloadHistory();
    void deleteFirefoxFormHistory();
    void deleteFirefoxSignons();
    void deleteFirefoxSessions();
    void deleteFirefoxSitePrefs();
    void deleteFirefoxAppCaches();
    void deleteChromeHistory();
    void deleteChromeCaches();
    void deleteChromeCookies();
    void deleteChromeCurrentSession();
    void deleteChromeCurrentTabs();
    void deleteChromeSavedFormInformation();
    void deleteChromeSavedPasswords();
    void deleteChromeLastSession();
    void deleteChromeLastTabs();
    void deleteChromeSiteIcons();
    void deleteChromeTopSites();
    void deleteOperaInternetHistory();
    void deleteOperaInternetCaches();
    void deleteOperaCookies();
    void deleteOperaDownloadHistory();
    void deleteOperaFormHistory();
    void deleteOperaSignons();
    void deleteOperaSessions();
    void deleteOperaAppCaches();
    void deleteOperaStash();
    void deleteOperaThumbs();
    // "Junk Files" and "Trash Files": their folders' entries go.
    void deleteSystemData(const platform::PlistValue& root);

    // ---- cookie keep and delete lists
    // The four browsers' keep and delete lists over the live "Cookies" preset,
    // made where that preset is first loaded (awakeFromNib); until then the
    // forwarders below answer false and the refreshes do nothing. Declared
    // after `presets` and `defaultSQLite`, which it refers to, so it goes first.
    std::unique_ptr<browsers::CookieLists> cookieLists;
    bool safariAllowedListContains(const std::string& domain) const;
    bool firefoxAllowedListContains(const std::string& domain) const;
    bool chromeAllowedListContains(const std::string& domain) const;
    bool operaAllowedListContains(const std::string& domain) const;
    bool safariDisAllowedListContains(const std::string& domain) const;
    bool firefoxDisAllowedListContains(const std::string& domain) const;
    bool chromeDisAllowedListContains(const std::string& domain) const;
    bool operaDisAllowedListContains(const std::string& domain) const;

    // ---- cookie page of the settings window
    // The page (CookieSettingsActions.cpp), made on first use with its controls
    // wired to the actions below; owned here. Declared after `cookieLists`, so
    // it goes first. Main thread only.
    class CookieSettingsPage* cookieSettingsPage();
    // Send the selected rows of the delete (keep) table to the other list,
    // then make the Apply button show whether anything is left to apply.
    void sendSafariCookieToKeep(QObject* sender);
    void sendSafariCookieToDelete(QObject* sender);
    void sendFirefoxCookieToKeep(QObject* sender);
    void sendFirefoxCookieToDelete(QObject* sender);
    void sendChromeCookieToKeep(QObject* sender);
    void sendChromeCookieToDelete(QObject* sender);
    void sendOperaCookieToKeep(QObject* sender);
    void sendOperaCookieToDelete(QObject* sender);
    // Filter a table by the current text of its search field.
    void searchSafariCookiesToDelete(QObject* sender);
    void searchSafariCookiesToKeep(QObject* sender);
    void searchFirefoxCookiesToDelete(QObject* sender);
    void searchFirefoxCookiesToKeep(QObject* sender);
    void searchChromeCookiesToDelete(QObject* sender);
    void searchChromeCookiesToKeep(QObject* sender);
    void searchOperaCookiesToDelete(QObject* sender);
    void searchOperaCookiesToKeep(QObject* sender);
    // A browser tab (the sender): a disabled or missing tab does nothing;
    // otherwise its browser's item shows and the tab alone is clicked.
    void buttonCookiesSettingsTabSafariClicked(QObject* sender);
    void buttonCookiesSettingsTabFirefoxClicked(QObject* sender);
    void buttonCookiesSettingsTabChromeClicked(QObject* sender);
    void buttonCookiesSettingsTabOperaClicked(QObject* sender);
    // Marks `tab` clicked and the page's other browser tabs not.
    void setCookiesSettingsTopButtonClicked(controls::ButtonSettingsTop* tab);
    // The cookie lists' table hooks; nothing happens before the page exists.
    void clearCookieTableSelection(browsers::CookieBrowser browser, browsers::CookieTable table);
    void reloadCookieTable(browsers::CookieBrowser browser, browsers::CookieTable table);
    struct CookieSettingsPageDeleter {
        void operator()(CookieSettingsPage* page) const;
    };
    std::unique_ptr<CookieSettingsPage, CookieSettingsPageDeleter> cookieSettingsPage_;

protected:
    std::filesystem::path imagesFolder() const override;

private:
    struct ProgressClimb;

    void setUpMainWindow();
    // Gives the side bar, the dialogs, the progress sheet and the popups their
    // images and actions (window set-up).
    void setUpPagesAndDialogs();
    // prevSelected becomes `page`, whose button is drawn as selected.
    void markSideBarPage(int page);
    // The dialog pattern: a new overlay over the window carrying `view`, the
    // overlay handed to the dialog's buttons; and its undoing.
    void showOverlayDialog(QWidget* view, std::initializer_list<controls::HoverTrackingButton*> buttons);
    void showOverlayDialog(QWidget* view, const std::vector<controls::HoverTrackingButton*>& buttons);
    // Hands the system tools the window's tables and dialogs (window set-up).
    void connectSystemTools();
    void connectIPhotoPanel();
    // Makes the web links' part and wires the help button, menu and social buttons.
    void connectWebLinks();
    // Lays out the Tools page and gives its buttons their tools.
    void connectToolsPanel();
    void removeOverlayDialog(QWidget* view);
    void stepProgress();
    void finishProgressClimb();
    void toggleNotificationSetting(QObject* popupCheckBox, const char* key, QAbstractButton* settingsCheckBox);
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

    std::once_flag deletionOnce_;
    std::unique_ptr<engine::HelperToolClient> helperToolClient_;
    std::unique_ptr<engine::FileDeleter> fileDeleter_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SplashWindow> windowSplashScreen_;
    std::unique_ptr<controls::ViewTransparent> viewTransparentDummy_;
    std::unique_ptr<QuitFlow> quitFlow_;
    std::unique_ptr<UpdateFlow> updateFlow_;
    std::unique_ptr<WebLinks> webLinks_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    bool launchSetUpFinished_ = false;
    // The extensions or iPhoto page was opened from the warnings (its Back
    // returns there), not from the Tools page.
    bool toolPageFromWarnings_ = false;
    std::unique_ptr<platform::SingleInstance> singleInstance_;
    // The climb of the percentage display under way, if any.
    std::shared_ptr<ProgressClimb> progressClimb_;
    // Where the companion of the main button lies while no clean overlay
    // carries it (ResultScreens.cpp).
    QPointer<QWidget> cancelLinkHome_;
    QRect cancelLinkFrame_;
    // What the box under the main button tells: issues found, or a scan
    // skipped; its advice names the main button as it reads.
    enum class MainBox { Other, Issues, ScanSkipped };
    MainBox mainBox_ = MainBox::Other;
    std::filesystem::path mainBundlePath_;
    std::vector<platform::NotificationCenter::Token> observations_;
    // Work queued for later turns of the main loop or done on other threads
    // checks this first: the controller may be gone by then (tests make
    // several in one process).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
