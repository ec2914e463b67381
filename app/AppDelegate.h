#pragma once
// Ostrelle's composition root, the one AppDelegate of the process (reached
// through `appController`): it makes the parts and connects them once; at run
// time they speak by signals and by what they were given, not through it. It
// keeps what the framework, the menus, the launch (scheduled, login item or
// user start) and the other programs of the bundle call.
//
// Its constructor is the program's map: what exists, in the order made
// (members first, then makeWindows and makeParts), and who talks to whom (the
// connect functions); its destructor says in which order they go.
//
// Everything here runs on the main thread unless a thread is named.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "Authentication.h"
#include "Automation.h"
#include "BrowserCleanerSet.h"
#include "CategoryAnimations.h"
#include "Clean.h"
#include "CookieSettings.h"
#include "Deletion.h"
#include "ExtensionsManager.h"
#include "IPhotoPanel.h"
#include "LoginItemSetting.h"
#include "MailCleaner.h"
#include "Navigation.h"
#include "NotificationCenter.h"
#include "Popups.h"
#include "Presets.h"
#include "ProgressDisplay.h"
#include "QuitBrowsersAlert.h"
#include "QuitFlow.h"
#include "Reopen.h"
#include "Results.h"
#include "RunWorker.h"
#include "Scan.h"
#include "Schedule.h"
#include "SettingsWindow.h"
#include "SingleInstance.h"
#include "SystemMemoryPanel.h"
#include "SystemTools.h"
#include "TitledButton.h"
#include "ToolsPanel.h"
#include "UpdateCheck.h"
#include "UpdateFlow.h"
#include "UsageReport.h"
#include "WebLinks.h"
#include "pages/WebLinksViews.h"

class QSystemTrayIcon;

namespace ostrelle {

class AboutPanel;
class AppDelegate;
class DescriptionsPage;
class DiskSpaceView;
class DiskUsageView;
class IPhotoPanelView;
class MainWindow;
class QuitPrompts;
class SplashWindow;
class UpdatePrompts;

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

// The launch mode chosen at start-up.
enum class LaunchMode { None, Scheduled, LoginItem, Normal };

// The text styles of the side bar, result screens and panels (filled when
// the window is set up).
struct TextStyles {
    TextAttributes ta16, taRed, taGreen, taBlue, taOrange;
};

class AppDelegate : public platform::ApplicationDelegate {
    // The system tools (warnings, volumes, memory, startup items) with the
    // memory panel that shows their memory figures, the Tools page's panel
    // and the special cleaners: made first, so they go last.
    SystemTools systemTools_;
    SystemMemoryPanel memoryPanel_;
    ToolsPanel toolsPanel_;
    IPhotoPanel iPhotoPanel_;
    ExtensionsManager extensionsManager_;
    MailCleaner mailCleaner_;

public:
    // A program start (SplashFirst) shows the splash before the windows are
    // built when the launch shows one; otherwise takeActionOnLaunchedAsLoginItem does.
    enum class Start { Plain, SplashFirst };
    // init: the first controller of the process builds the shared state and
    // becomes `appController`; one made while another lives stays inert. The
    // bundle is the program's own unless one is named.
    explicit AppDelegate(Start start = Start::Plain, std::filesystem::path bundle = {});
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- the framework's launch sequence
    void awakeFromNib() override;
    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    // The quit flow decides a window close; the splash closes before the window shows.
    bool applicationShouldTerminateAfterLastWindowClosed() override { return false; }
    // The claim on the one running instance, handed over by main: a second
    // start's reopen request comes to the reopen part.
    void setSingleInstance(std::unique_ptr<platform::SingleInstance> instance) {
        reopen_->setSingleInstance(std::move(instance));
    }

    // Starts a bundle of Contents/MacOS ("Calvesk.app"; no "/" or ".."), with
    // `environment` ("NAME=value") added; a broken bundle is not started. Any thread.
    void LaunchApp(const std::string& name, const std::vector<std::string>& environment = {});
    // What LaunchApp starts a bundle with: tests record instead (none: the
    // workspace starts it).
    void setLaunchApplication(std::function<void(const std::filesystem::path& bundle)> launch);
    // An image of the bundle's resources by name (a null image when missing).
    const QPixmap& bundleImage(const std::string& name) const;
    // The profiler of the computer description (the bundle's unless a test names
    // one); the description is read on a thread and shown while `alive` lives.
    const std::filesystem::path& systemProfilerPath() const { return systemProfilerPath_; }
    void setSystemProfilerPath(std::filesystem::path profiler);
    static void showSystemInformation(MainWindow* window, std::weak_ptr<bool> alive,
                                      const std::filesystem::path& profiler);

    // Launch steps, also taken alone by tests: the splash of a normal launch (or
    // the set-up at once), the end of this home's scheduler agents, and whether
    // the two other products are installed.
    void takeActionOnLaunchedAsLoginItem();
    void terminateScheduler();
    void updateSolution();
    // The schedule, made by the launch (or a test's own): from now on it hears
    // when the page is busy, a popup's turning auto maintenance off and the
    // settings' Apply.
    void setSchedule(std::unique_ptr<Schedule> made);

    // ---- the parts, all made by the constructor
    MainWindow* window() const { return window_.get(); }
    SplashWindow* windowSplashScreen() const { return windowSplashScreen_.get(); }
    Scan& scanPart() { return scan_; }
    Clean& cleanPart() { return clean_; }
    RunWorker& runWorker() { return *runWorker_; }
    Results& results() { return *results_; }
    ProgressDisplay& progressDisplay() { return *progressDisplay_; }
    CategoryAnimations& categoryAnimations() { return *categoryAnimations_; }
    Deletion& deletion() { return deletion_; }
    CookieSettings& cookieSettings() { return cookieSettings_; }
    UsageReport& usageReport() { return usageReport_; }
    SystemTools& systemTools() { return systemTools_; }
    SystemMemoryPanel& memoryPanel() { return memoryPanel_; }
    ToolsPanel& toolsPanel() { return toolsPanel_; }
    IPhotoPanel& iPhotoPanel() { return iPhotoPanel_; }
    ExtensionsManager& extensionsManager() { return extensionsManager_; }
    MailCleaner& mailCleaner() { return mailCleaner_; }
    // The disk space panel's dialogs and its browser's.
    DiskSpaceView& diskSpaceView() { return *diskSpaceView_; }
    DiskUsageView& diskUsageView() { return *diskUsageView_; }
    Navigation& navigation() { return *navigation_; }
    Popups& popups() { return *popups_; }
    QuitFlow& quitFlow() { return *quitFlow_; }
    Reopen& reopen() { return *reopen_; }
    UpdateFlow& updateFlow() { return *updateFlow_; }
    WebLinks& webLinks() { return *webLinks_; }
    // The views of the quit flow, the update flow and the web links.
    QuitPrompts& quitPrompts() { return *quitPrompts_; }
    UpdatePrompts& updatePrompts() { return *updatePrompts_; }
    AboutPanel& aboutPanel() { return webLinksViews_->aboutPanel(); }
    DescriptionsPage& descriptionsPage() { return webLinksViews_->descriptionsPage(); }
    SettingsWindow& settingsWindow() { return *settingsWindow_; }
    // The auto-quit alert: Go Ahead quits the browsers, Cancel skips
    // "Internet Issues".
    QuitBrowsersAlert& selfDismissAlert() { return *selfDismissAlert_; }

    // ---- what the launch keeps
    // A start by the login item, until its delayed scan is taken. Tests stand
    // in for one, and for its wait (or call the wait off).
    bool launchedAsLoginItem() const { return launchedAsLoginItem_; }
    void setLaunchedAsLoginItem(bool launched) { launchedAsLoginItem_ = launched; }
    LaunchMode launchMode() const { return launchMode_; }
    // The login start's wait for its scan (none before, and once it is taken).
    platform::Timer* scanTimerAtLogin() const { return scanTimerAtLogin_.get(); }
    void setScanTimerAtLogin(std::unique_ptr<platform::Timer> timer);
    // Made by the launch (setSchedule) and the window's set-up (the tag store).
    Schedule* schedule() const { return schedule_.get(); }
    platform::Authentication* tagStore() const { return tagStore_.get(); }
    Presets& presets() { return presets_; }
    // "URLs.dat" as read from the bundle, shared with the checks.
    UpdateAddresses& dictURLs() { return *dictURLs_; }
    const TextStyles& textStyles() const { return textStyles_; }

private:
    std::function<void(const std::filesystem::path& bundle)> launchApplication_;
    std::filesystem::path systemProfilerPath_;
    std::atomic<bool> launchedAsLoginItem_{false};
    LaunchMode launchMode_ = LaunchMode::None;
    std::unique_ptr<platform::Timer> scanTimerAtLogin_;
    std::unique_ptr<Schedule> schedule_;
    std::unique_ptr<platform::Authentication> tagStore_;
    Presets presets_;
    std::shared_ptr<UpdateAddresses> dictURLs_ = std::make_shared<UpdateAddresses>();
    TextStyles textStyles_;

    // Where the program's images are looked up.
    std::filesystem::path imagesFolder() const;

    // Work queued for later turns of the main loop or done on other threads
    // checks this first: the controller may be gone by then (tests make
    // several in one process).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<RunWorker> runWorker_ = std::make_shared<RunWorker>();
    // Deletion outlives both runs; its needs read the presets only when asked.
    Deletion deletion_{deletionNeeds()};
    BrowserCleanerSet cleaners_{cleanerNeeds()};
    Scan scan_{runNeeds(), scanNeeds()};
    Clean clean_{runNeeds(), cleanNeeds()};
    CookieSettings cookieSettings_{{&presets_, &cleaners_.sqlite()}};
    UsageReport usageReport_{usageReportNeeds()};
    Automation automation_{automationNeeds()};

    // What exists: the windows, then the parts that show in them.
    void makeWindows(Start start);
    void makeParts();
    // What each part is handed.
    Deletion::Needs deletionNeeds();
    BrowserCleanerSet::Needs cleanerNeeds();
    Run::Needs runNeeds();
    Scan::Needs scanNeeds();
    Clean::Needs cleanNeeds();
    UsageReport::Needs usageReportNeeds();
    Automation::Needs automationNeeds();
    Results::Needs resultsNeeds();
    CategoryAnimations::Needs categoryAnimationsNeeds();
    Popups::Needs popupsNeeds();
    QuitFlow::Needs quitFlowNeeds();
    Reopen::Needs reopenNeeds();
    WebLinks::Needs webLinksNeeds();
    WebLinksViews::Needs webLinksViewsNeeds();
    UpdateFlow::Needs updateFlowNeeds();
    SettingsWindow::Needs settingsWindowNeeds();
    // Who talks to whom.
    void connectQuitting();
    void connectRuns();
    void connectDisplayParts();
    void connectLinks();
    void connectUpdates();
    void connectSettings();
    void connectTools();
    void connectSystemTools();
    void connectExtensions();
    void connectIPhoto();
    void connectMail();
    void connectToolsPage();

    // Window set-up (awakeFromNib's steps).
    void openTagStore();
    void showHeadingTitleAndTray();
    void loadSettings();
    void setTextStyles();
    void applyPictures();
    void applyFileDeletionOption();
    void enableOrDisableLoginItem();
    void syncLoginItemSetting();
    void loginItemsRemoved();

    // The launch steps.
    void handleOpenApplicationEvent();
    void finishLaunchSetUp();
    // The login start's scan: when its timer fires (the window comes forward
    // unless the settings keep it minimised) or cut short by a reopen (it
    // comes forward). Its timer goes either way.
    enum class LoginScan { Timed, CutShort };
    void scanAtLogin(LoginScan when);
    // Any scan calls off the login start's delayed one.
    void callOffLoginScan();
    static void closeSplashScreenAndShowMainWindowThread(AppDelegate* controller, std::weak_ptr<bool> alive,
                                                         std::shared_ptr<const std::atomic<bool>> splashVisible);
    void presentSplash();
    void waitForSplashPaint();
    void bringMainWindowToFront();
    void revealInFileManager(const std::filesystem::path& path);
    QPixmap userImage() const;
    std::filesystem::path profilerProgram() const;

    // The windows and the parts that show in them, in the order made
    // (makeWindows, makeParts); the destructor lets them go in its own order.
    std::unique_ptr<SplashWindow> windowSplashScreen_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<QuitBrowsersAlert> selfDismissAlert_;
    std::unique_ptr<Results> results_;
    std::unique_ptr<ProgressDisplay> progressDisplay_;
    std::unique_ptr<CategoryAnimations> categoryAnimations_;
    std::unique_ptr<Popups> popups_;
    std::unique_ptr<QuitFlow> quitFlow_;
    std::unique_ptr<QuitPrompts> quitPrompts_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<Reopen> reopen_;
    std::unique_ptr<WebLinks> webLinks_;
    std::unique_ptr<WebLinksViews> webLinksViews_;
    std::unique_ptr<UpdateFlow> updateFlow_;
    std::unique_ptr<UpdatePrompts> updatePrompts_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<DiskSpaceView> diskSpaceView_;
    std::unique_ptr<DiskUsageView> diskUsageView_;
    std::unique_ptr<IPhotoPanelView> iPhotoView_;
    // The status-bar item (none where the desktop has no tray).
    std::unique_ptr<QSystemTrayIcon> sbItem;
    bool awake_ = false;
    bool launchSetUpFinished_ = false;
    std::filesystem::path mainBundlePath_;
    std::vector<platform::NotificationCenter::Token> observations_;
};

}  // namespace ostrelle
