#pragma once
// Dravelin's controller: the tool shell with Dravelin's window. Three pages:
// the drive list ("1"), the erase-method choice ("3") and the wipe progress
// ("2"). It loads the drive list under a loading sheet, takes the chosen
// drive or volume and method through two confirmations, starts the unmount,
// the wipe thread and the elapsed-time thread, and serves pause, abort, the
// result sheets and the wipe log. It knows the main application as
// com.PradixSoftware.Quandrel. Main thread only; the wipe's threads reach it
// through queued calls guarded by its liveness token.
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DriveDiscovery.h"
#include "ErasePatterns.h"
#include "ForcedUnmount.h"
#include "MediaFinder.h"
#include "RawOverwrite.h"
#include "ToolShell.h"

class QButtonGroup;
class QDialog;
class QLabel;
class QTableView;
class QWidget;

namespace toolkit {
class ButtonHoverComplex;
class ButtonHoverSimple;
class ProgressBarOpaque;
}  // namespace toolkit

namespace platform {
class Timer;
}

namespace dravelin {

class DriveTableModel;
class LogicalDriveCell;
class WipeLogModel;

// What Dravelin asks of the machine; standard() gives the real ones.
struct DravelinServices {
    std::function<DriveList()> discover;
    Unmounter unmounter;
    // The device to overwrite for a recorded name (null name: none was found).
    std::function<std::unique_ptr<WipeDevice>(const DeviceName*)> openDevice;
    // What a wipe of a record must unmount first, or why it cannot be done
    // (null name: none was found). Without one, the record's own volumes are
    // unmounted and nothing is refused.
    std::function<WipePlan(const MediaRecord&, const DeviceName*)> planWipe;

    static DravelinServices standard();
};

struct EraseMethod {
    const char* title;
    int passes;
};
// The nine methods in method order: low rows 0-2, medium 0-2, high 0-2.
const std::array<EraseMethod, 9>& eraseMethods();

class AppDelegate : public toolkit::ToolShell {
public:
    explicit AppDelegate(toolkit::ShellServices services = toolkit::ShellServices::standard(),
                         DravelinServices dravelin = DravelinServices::standard());
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationDidFinishLaunching() override;
    bool windowShouldClose() override;

    // Drive list and loading.
    void buttonReloadDrivesClicked();
    void runSheetForDrivesLoading();
    void setZeroTableViewDrivesList(bool zero);
    void assignDisplayAttribsToCellArrayCells();
    void tableViewSelectionDidChange();

    // Method choice.
    void matrixEraseMethodClicked(int group);
    void selectMethodRow(int group, int row);

    // Navigation and the wipe.
    void buttonNextHomeTabClicked();
    void buttonHomeSettingsTabClicked();
    void buttonNextSettingsTabClicked();
    void confirmEraseYesClicked();
    void confirmErase2YesClicked();
    void buttonCancelClicked();
    void abortConfirmed();
    void buttonPauseClicked();
    void buttonShowLogClicked();
    void buttonHomeProgressTabClicked();
    void completionCleaningUIChanges();
    void pauseCleaningUIChanges();
    void unpauseCleaningUIChanges();
    // Every unmount of the wipe's batch answered; `refusals` says why a volume is still mounted.
    void diskEjected(std::vector<std::string> refusals);

    // State the tests read.
    std::int64_t eraseMethodSelected() const { return eraseMethodSelected_; }
    int numErasePasses() const { return numErasePasses_; }
    const QString& eraseMethodSelectedString() const { return eraseMethodSelectedString_; }
    bool scanRunning() const { return scanRunning_; }
    const WipeFlags* wipeFlags() const { return session_ ? &session_->flags : nullptr; }
    DriveTableModel* driveModel() const { return driveModel_; }
    WipeLogModel* logModel() const { return logModel_; }
    QTableView* tableViewDrives() const { return tableViewDrives_; }
    QTableView* tableViewLog() const { return tableViewLog_; }
    QDialog* windowLoadingDrives() const { return windowLoadingDrives_; }
    QDialog* windowScanRunningPrompt() const { return windowScanRunningPrompt_; }
    toolkit::ButtonHoverComplex* buttonCancel() const { return buttonCancel_; }
    toolkit::ButtonHoverComplex* buttonPause() const { return buttonPause_; }
    toolkit::ButtonHoverComplex* buttonShowLog() const { return buttonShowLog_; }
    toolkit::ButtonHoverSimple* buttonNextHomeTab() const { return buttonNextHomeTab_; }
    toolkit::ButtonHoverSimple* buttonHomeProgressTab() const { return buttonHomeProgressTab_; }
    QLabel* textFieldSelectDriveMsg() const { return textFieldSelectDriveMsg_; }
    QLabel* textFieldPromptMsg() const { return textFieldPromptMsg_; }
    QLabel* textFieldEmptyListMsg() const { return textFieldEmptyListMsg_; }
    // "There is no drive that can be erased." and the disks left out, with why.
    static QString emptyListText(const DriveList& list);
    QLabel* textFieldProgressStatus() const { return textFieldProgressStatus_; }
    QLabel* textFieldDriveToErase() const { return textFieldDriveToErase_; }
    QLabel* textFieldEraseMethod() const { return textFieldEraseMethod_; }
    QLabel* textFieldStartTime() const { return textFieldStartTime_; }
    QLabel* textFieldElapsedTime() const { return textFieldElapsedTime_; }
    QWidget* scrollViewLog() const;
    QButtonGroup* methodGroup(int group) const { return matrices_[static_cast<size_t>(group)]; }
    toolkit::ProgressBarOpaque* progressIndicatorWipe() const { return progressIndicatorWipe_; }

private:
    // One wipe's shared state: the wipe and elapsed-time threads hold it too.
    struct WipeSession {
        WipeFlags flags;
        RecordPtr record;
        std::unique_ptr<WipeDevice> device;

        // From the unmount's thread: the volumes are gone, or why not.
        void unmounted(std::vector<std::string> refusals);
        std::vector<std::string> unmountRefusals() const;

    private:
        mutable std::mutex lock_;
        std::vector<std::string> refusals_;
    };

    QWidget* buildDrivePage();
    QWidget* buildMethodPage();
    QWidget* buildProgressPage();
    void buildSheets();
    void fillCellArray();
    void resetMethodChoice();
    void backToDriveList();
    void showResultSheet(bool aborted, const QString& why);
    // Why an aborted wipe stopped before it wrote, when it is known.
    static QString whyTheWipeStopped(const WipeSession& session);
    // The mounts a wipe unmounts first, as lines for a confirmation.
    static QString volumesToUnmountText(const WipePlan& plan);
    void closeAbortPrompt();
    void showWipeProgress(const WipeProgress& p);
    void showElapsedTime(double seconds);
    static QString progressStatusText(int pass, int passes, int percent, bool aborted);
    void showWhyTheListIsEmpty();
    QString driveDisplayName(const MediaRecord& r) const;
    WipePlan wipePlanFor(const MediaRecord& r) const;
    // The selected row's record, or null.
    RecordPtr selectedRecord() const;
    // Says why `r` cannot be erased when it cannot (true then), so that no
    // confirmation is ever asked for a drive that cannot be wiped.
    bool refuseWhenNotWipeable(const MediaRecord& r);
    bool refuseWhenNotWipeable(const MediaRecord& r, const WipePlan& plan);
    // Runs `fn` on the main thread later, unless this controller is gone.
    void postToMain(std::function<void(AppDelegate&)> fn);

    DravelinServices dravelin_;
    std::shared_ptr<const engine::PatternBuffers> buffers_;
    std::shared_ptr<WipeSession> session_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool awoken_ = false;
    bool scanRunning_ = false;

    std::int64_t eraseMethodSelected_ = 0;
    int numErasePasses_ = 1;
    QString eraseMethodSelectedString_;
    RecordPtr selectedDrvOrVolDict_;
    QString driveName_;
    std::string model_ = "-", serial_ = "-", revision_ = "-";
    int progressPasses_ = 1;  // of the wipe running or last run
    platform::SystemTime wipeStart_{};

    std::unique_ptr<QWidget> mainWindow_;
    DriveTableModel* driveModel_ = nullptr;
    WipeLogModel* logModel_ = nullptr;
    LogicalDriveCell* driveCell_ = nullptr;
    QTableView* tableViewDrives_ = nullptr;
    QTableView* tableViewLog_ = nullptr;
    QPointer<QDialog> windowLoadingDrives_;
    QPointer<QDialog> windowScanRunningPrompt_;
    std::unique_ptr<platform::Timer> promptTimer_;
    std::array<QButtonGroup*, 3> matrices_{};
    toolkit::ButtonHoverSimple* buttonNextHomeTab_ = nullptr;
    toolkit::ButtonHoverSimple* buttonHomeProgressTab_ = nullptr;
    toolkit::ButtonHoverComplex* buttonNextSettingsTab_ = nullptr;
    toolkit::ButtonHoverComplex* buttonCancel_ = nullptr;
    toolkit::ButtonHoverComplex* buttonPause_ = nullptr;
    toolkit::ButtonHoverComplex* buttonShowLog_ = nullptr;
    toolkit::ProgressBarOpaque* progressIndicatorWipe_ = nullptr;
    QLabel* textFieldSelectDriveMsg_ = nullptr;
    QLabel* textFieldPromptMsg_ = nullptr;
    QLabel* textFieldEmptyListMsg_ = nullptr;
    QLabel* textFieldProgressStatus_ = nullptr;
    QLabel* textFieldDriveToErase_ = nullptr;
    QLabel* textFieldEraseMethod_ = nullptr;
    QLabel* textFieldStartTime_ = nullptr;
    QLabel* textFieldElapsedTime_ = nullptr;
    QPixmap imageHome_, imageNext_;
};

}  // namespace dravelin
