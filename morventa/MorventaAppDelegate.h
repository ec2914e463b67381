#pragma once
// Morventa's controller: the tool shell with the shredder's window, its three
// pages (home "1", shred list "2", "Settings"), the progress sheet, the shred
// list and the "General" settings. The work itself (list rules, sizes,
// overwriting, the Trash) lives in the widget-free classes of shred/; this
// class wires it to the controls and runs the long work on one detached
// thread at a time, which reaches the controls only through the main thread.
// It knows the main application as com.PradixSoftware.Quandrel.
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ErasePatterns.h"
#include "MorventaWindow.h"
#include "PlistValue.h"
#include "ProgressIndicator.h"
#include "ShredEngine.h"
#include "ShredList.h"
#include "ToolShell.h"
#include "WorkerThreads.h"

class QEvent;

namespace platform {
class Timer;
}

namespace morventa {

class ShredListModel;

// The erase methods as the settings page lists them; the index is the method.
extern const char* const kEraseMethodTitles[9];

// Wide enough for the delete option's check box and caption on one line.
int deleteOptionColumnWidth(const QWidget* table);

// The page buttons' images, from Morventa's own resources.
inline constexpr const char* kHomeImage = "Home Normal.png";
inline constexpr const char* kBackImage = "Back Normal.png";
// The home page's tile pictures.
inline constexpr const char* kEraseFilesImage = "Erase Files.png";
inline constexpr const char* kEraseTrashImage = "Erase Trash.png";
inline constexpr const char* kRemoveTrashImage = "Remove Trash.png";

class AppDelegate : public toolkit::ToolShell {
public:
    explicit AppDelegate(toolkit::ShellServices services = toolkit::ShellServices::standard());
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationDidFinishLaunching() override;

    MorventaWindow& ui() { return *ui_; }
    ShredList& list() { return list_; }
    ShredListModel& model() { return *model_; }
    const platform::PlistDict& dictGeneral() const { return dictGeneral_; }
    int fileDeletionOption() const { return deletionOption_.load(); }
    const QString& currentTabID() const { return currentTabID_; }
    const QString& lastTabID() const { return lastTabID_; }
    bool changesMade() const { return changesMade_; }
    bool shredderScanRunning() const { return shredderScanRunning_.load(); }
    bool shredderCleanRunning() const { return shredderCleanRunning_.load(); }
    // Worker threads still inside their bodies.
    int workersActive() const { return workersActive_.load(); }

    // The line under each home tile: what it does with the deletion option
    // `option` (-1 plain deletion, 0 to 8 an erase method).
    enum class HomeAction { EraseFiles, EraseTrash, RemoveTrash };
    static QString homeLine(HomeAction action, int option);

    // Settings.
    void loadGeneralPrefs();
    void matrixFileDeletionOptionsClicked();
    void popUpButtonFileDeletionMethodClicked();

    // Navigation.
    void buttonSettingsClicked();
    void buttonHomeSettingsPageClicked();
    void goToHome();
    void buttonBackSettingsPageClicked();
    void buttonBackTreePageClicked();
    void enableBackButtons();
    void disableBackButtonsForHomePage();
    void selectTabViewButtonID(const QString& identifier);
    void selectTabViewBackButtonsID(const QString& identifier);
    // The list page whole: its bar and back button, then the page itself.
    // Nothing changes when it is already shown.
    void showListPage();
    // The list page as the Trash's erasure leaves it under its sheet: what
    // is erased (the Trash's items, their size and count) in the shred
    // list's place, and nothing on it to press. The list's own totals are
    // measured now when no scan has given them yet, for when it is back.
    void showListPageForTrash();
    // The Trash's items shown under the sheet (empty when none are).
    const ShredList& trashShown() const { return trashShown_; }
    void bringMainWindowToFront();

    // The shred list.
    void loadShredder();
    void buttonAddToFoldersClicked();
    void buttonAddEmbeddedToFoldersClicked();
    void buttonRemoveFromFoldersClicked();
    void buttonShredderRemoveAllClicked();
    void foldersCheckBoxButtonClicked();
    void markAllFolders(bool mark);
    void reflectMarkStatusInFolders();
    void enableOrDisableFoldersScanAndCleanButton();
    void enableOrDisableButtonFoldersRemoveFolder();
    void disableUIElementsForShredderScan();
    void enableUIElementsAfterShredderScan();
    void buttonMainShredderClicked();
    void foldersPopUpButtonClicked();
    void tableViewSelectionDidChange();
    void flushShredder();

    // Size scan, clean and Trash: Start begins the work, Abort (the sheet's
    // abort button while the work runs) asks it to stop.
    enum class Press { Start, Abort };
    void buttonFoldersScanClicked(Press press = Press::Start);
    void eraseFileOrFolder();
    void scanShredder();
    void buttonFoldersCleanClicked(Press press = Press::Start);
    void cleanShredder();
    void buttonTrashCleanClicked(Press press = Press::Start);
    void cleanTrash();
    // "Remove Trash Items": asks, then removes the Trash's items plainly on
    // a worker (removeTrash) under the progress sheet.
    void deleteTrash();
    void removeTrash();
    // Shows the sheet already titled and saying what it prepares, then
    // pauses a second before the work starts.
    void beginProgressWindow(const QString& abortTitle);
    void endProgressWindow();
    void updateProgress(const controls::ProgressUpdate& update);
    void disableUIElementsForShredderClean();
    void enableUIElementsAfterShredderClean();
    void reloadShredderTableView();
    // The result page of a shred that ended (or was aborted after it began).
    void showShredResult(const ShredOutcome& outcome, bool aborted);

    // The engine, so tests can watch its writes.
    ShredEngine& shredEngine() { return *engine_; }

private:
    enum class AbortTarget { None, Scan, Clean, Trash };
    void abortButtonClicked();
    void wireControls();
    void reflectDeletionOption();
    void reflectHomeLines();
    void setDeletionOption(int option);
    void writeGeneral();
    void addFromPanel(bool packages);
    void addChosenPaths(const std::vector<std::string>& paths, bool localised);
    void showAlertLater(const std::string& title, const std::string& message);
    void refreshLater();
    void later(double seconds, std::function<void()> fn);
    // Runs `body` on a worker of its own, once the sheet has shown for its
    // first second (paced on the worker, which teardown cuts short).
    void startWorker(void (AppDelegate::*body)());
    // Sheet updates from a worker: performed on the main thread, waiting.
    void progress(const controls::ProgressUpdate& update);
    // Workers: `fn` on the main thread, waiting for it; once teardown has
    // begun it never runs and the worker goes on at once (its abort flags
    // are set by then).
    void onMain(std::function<void()> fn);
    // Workers: `fn` queued for the main thread; dropped once teardown began.
    void onMainNoWait(std::function<void()> fn);
    void closeAbortedScan();
    void closeAbortedClean();
    // A clean under the sheet, its Abort aimed at `target`: `body` runs on
    // the worker with the flags of a new run.
    void startClean(AbortTarget target, void (AppDelegate::*body)());
    // A clean's first step on its worker: shows the sheet preparing; an abort
    // asked before it began closes the sheet instead, and true is answered.
    bool abortedAtStart();
    void preProcessAbortShredderScan();
    void preProcessAbortShredderClean();
    // From the worker: the engine's outcome onto the result page.
    void postShredResult(bool aborted);
    // The shred list and its totals back in the Trash's place, once the
    // Trash's erasure is over; nothing when they never left.
    void endTrashPage();

    // A click below the rows clears the list's selection.
    class ClickOutsideRows : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    bool awoken_ = false;
    ClickOutsideRows clickOutside_;
    // The window goes before the model it shows, the model before the list.
    ShredList list_;
    std::unique_ptr<ShredListModel> model_;
    // What the Trash's erasure shows in the list's place, and the list's
    // totals meanwhile.
    ShredList trashShown_;
    std::unique_ptr<ShredListModel> trashModel_;
    std::optional<QString> listTotals_;
    std::unique_ptr<MorventaWindow> ui_;
    platform::PlistDict dictGeneral_;
    std::atomic<int> deletionOption_{-1};
    engine::PatternBuffers buffers_;
    std::unique_ptr<ShredEngine> engine_;

    QString currentTabID_ = QStringLiteral("1");
    QString lastTabID_;
    bool changesMade_ = false;
    std::atomic<bool> abortShredderScan_{false};
    std::atomic<bool> shredderScanRunning_{false};
    std::atomic<bool> abortShredderClean_{false};
    std::atomic<bool> shredderCleanRunning_{false};
    std::atomic<bool> abortCleaning_{false};
    std::atomic<int> workersActive_{0};
    AbortTarget abortTarget_ = AbortTarget::None;
    std::vector<std::unique_ptr<platform::Timer>> timers_;
    // The shred workers: teardown gives up their waits for the main thread
    // and joins them.
    platform::WorkerThreads workers_;
};

}  // namespace morventa
