#pragma once
// Ostrelle's controller: the one AppDelegate of the process, reached through
// `appController`. It brings the application up in one of three launch modes
// (started by the scheduler agent, started as a login item, started by the
// user), sets up the main window once, keeps the presets, the tag store and
// the erase pattern buffers, and starts the other programs of the bundle.
//
// Everything here runs on the main thread unless a thread is named.
#include <QColor>
#include <QFont>
#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "Authentication.h"
#include "Clock.h"
#include "ErasePatterns.h"
#include "FileDeletion.h"
#include "HelperToolClient.h"
#include "NotificationCenter.h"
#include "Presets.h"
#include "Schedule.h"
#include "SystemToolsServices.h"
#include "TitledButton.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTableWidget;

namespace controls {
class JESCircularProgressView;
class ViewTransparent;
}  // namespace controls

namespace ostrelle {

class AppDelegate;
class MainWindow;
class SplashWindow;
struct MoviePlayer;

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

// The scheduler agent's bundle identifier and bundle name.
inline constexpr const char* kSchedulerBundleIdentifier = "com.ZelvaneSoftware.Calvesk";
inline constexpr const char* kSchedulerBundleName = "Calvesk.app";
// Set to "1" in the environment of a start made by the login item.
inline constexpr const char* kLaunchedAsLoginItemVariable = "OSTRELLE_LAUNCHED_AS_LOGIN_ITEM";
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

class AppDelegate : public platform::ApplicationDelegate, public SystemToolsServices {
public:
    // init: the first controller of the process builds the shared state and
    // becomes `appController`; one made while another lives stays inert.
    AppDelegate();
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
    // Shows the splash window in the normal launch.
    void takeActionOnLaunchedAsLoginItem();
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
    // Force-quits the first running scheduler agent, if one runs.
    void terminateScheduler();

    // ---- operations of the wider program that start-up calls
    // The scan driver; for now the request is recorded and a pending login
    // scan is called off.
    void scan(const void* sender);
    std::vector<const void*> scanRequests;

    void buttonSystemScanClicked(QObject* sender);
    void changeUI();
    AttributedString setAttributes(const QColor& color, const QString& text, double fontSize);
    QPixmap userImage() const;
    void bringMainWindowToFront();
    void setScheduleCleanRunning(bool running);
    // The main window's close button: closing the idle window quits.
    bool windowShouldClose();
    void matrixFileDeletionOptionsClicked();
    void singleClickAction(QObject* sender);
    void browserCellSelected(QObject* sender);
    void updateSolution();
    void hwAndSWInfoThread();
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

    // ---- plain stored properties (the window owns the objects)
    MainWindow* window() const { return window_.get(); }
    SplashWindow* windowSplashScreen() const { return windowSplashScreen_.get(); }
    controls::JESCircularProgressView* circularIndicator1() const;
    QLabel* progressTextParth() const;
    QTableWidget* _tableView() const { return tableView_; }
    void set_tableView(QTableWidget* table) { tableView_ = table; }
    QTableWidget* _tableViewItems() const { return tableViewItems_; }
    void set_tableViewItems(QTableWidget* table) { tableViewItems_ = table; }
    QComboBox* itemPopup() const { return itemPopup_; }
    void setItemPopup(QComboBox* popup) { itemPopup_ = popup; }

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
    std::unique_ptr<platform::Timer> scanTimerAtLogin;
    std::unique_ptr<Schedule> schedule;
    double autoUpdateScanTimeInterval = 18000.0;
    std::unique_ptr<platform::Authentication> tagStore;
    Presets presets;
    LaunchMode launchMode = LaunchMode::None;

    // Usage report state.
    bool alreadyLoaded = false;
    bool alwaysLoad = false;
    std::string clickedcontinue = "0";
    std::string clickedfix = "0";

    // Delegates of the tools' lists.
    std::unique_ptr<OutlineViewIPhotoDelegate> outlineViewIPhotoDelegate;
    std::unique_ptr<TableViewWarningsDelegate> tableViewWarningsDelegate;
    std::unique_ptr<TableViewStartupIssuesDelegate> tableViewStartupIssuesDelegate;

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

protected:
    std::filesystem::path imagesFolder() const override;

private:
    void setUpMainWindow();
    void applyFileDeletionOption();
    void syncLoginItemSetting();

    std::once_flag deletionOnce_;
    std::unique_ptr<engine::HelperToolClient> helperToolClient_;
    std::unique_ptr<engine::FileDeleter> fileDeleter_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SplashWindow> windowSplashScreen_;
    std::unique_ptr<controls::ViewTransparent> viewTransparentDummy_;
    QTableWidget* tableView_ = nullptr;
    QTableWidget* tableViewItems_ = nullptr;
    QComboBox* itemPopup_ = nullptr;
    std::filesystem::path mainBundlePath_;
    std::vector<platform::NotificationCenter::Token> observations_;
    // Work queued for later turns of the main loop or done on other threads
    // checks this first: the controller may be gone by then (tests make
    // several in one process).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ostrelle
