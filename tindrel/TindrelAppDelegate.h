#pragma once
// Tindrel's controller: the tool shell with Tindrel's window of three pages
// (volume chooser, erase methods, progress), the completion window, the
// corner pop-up and the remote mode that tags of the tag store drive. It knows
// the main application as com.ZelvaneSoftware.Ostrelle.
//
// Main thread only, apart from the two workers a wipe starts (the phase
// thread, which runs the fill, and the elapsed-time thread). They talk back
// only through queued main-thread calls and are joined before a wipe's end is
// acted on, before the program quits and when the controller goes away.
#include <QColor>
#include <QObject>

#include <atomic>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Authentication.h"
#include "Clock.h"
#include "EraseMethods.h"
#include "FreeSpaceFill.h"
#include "HoverPopUp.h"
#include "ToolShell.h"
#include "VolumeList.h"
#include "VolumeChooserView.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace platform {
class DistributedNotificationCenter;
}

namespace tindrel {

// What the controller asks of the world besides the shell's services.
struct TindrelOptions {
    std::shared_ptr<VolumeSource> volumes;  // null: the system's mount table
    FillIO* io = nullptr;                   // null: the real file calls
    FillGeometry geometry;
    std::string notificationBus;            // empty: the user's session bus
};

class AppDelegate : public toolkit::ToolShell {
public:
    explicit AppDelegate(toolkit::ShellServices services = toolkit::ShellServices::standard(),
                         TindrelOptions options = {});
    ~AppDelegate() override;

    void awakeFromNib() override;
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    bool windowShouldClose() override;

    // Volume chooser.
    void loadVolumes();
    void tableViewSelectionDidChange(int row);
    void setSelectedVolumeDescription();
    std::string nameSelectedVolume() const;
    std::string fileSystemSelectedVolume() const;
    std::string capacityOfDisk() const;
    std::uint64_t freeSpaceOnDisk() const;
    // The mount path of a listed row; nothing for a row that is not listed.
    std::optional<std::filesystem::path> getVolumePathForRow(long row) const;

    // Wipe control.
    void next();
    void back();
    // The nine method buttons, 0 to 8.
    void chooseMethod(int button);
    void redirectToAlog();
    // `fromUser`: the Proceed button (local mode); false for the remote start.
    void proceed(bool fromUser = true);
    // The question the user's Proceed asks, naming the selected volume.
    std::string confirmationMessage() const;
    void cancelWipe();
    void OKBtn();
    void eraseCompletedOK();
    void reloadVolumes();
    void setHideIBObjectsAtLaunch();
    void setIBObjectsBeforeWipe();
    // Starts the wipe's threads on the volume at `path` with the method and
    // passes Proceed took, unless a cancel was taken since the progress page
    // showed.
    void startWipeThreads(const std::filesystem::path& path, int method, int passes);

    // Remote mode and the frame.
    void myCloud();
    void checkForTermination();
    void cancelProcess();
    void popUp(const QColor& color, const std::string& message);
    void goToHome() { home(); }
    void getItNow() { cloudControl(); }

    // State, for the window and for tests.
    bool cloudInitiation() const { return cloudInitiation_; }
    bool cloudTerm() const { return cloudTerm_; }
    const std::string& CDriveName() const { return CDriveName_; }
    bool wipingProcessOn() const { return wipingProcessOn_; }
    bool abortErasing() const { return abortErasing_; }
    bool wipeThreadsRunning() const { return fillThread_.joinable() || elapsedThread_.joinable(); }
    int eraseMethodSelected() const { return eraseMethodSelected_; }
    int numPassSelected() const { return numPassSelected_; }
    const std::vector<MountedVolume>& listedVolumes() const { return volumes_; }
    long selectedTableRow() const { return selectedTableRow_; }
    // How many wipes have ended (done, cancelled or failed) since start.
    int wipesEnded() const { return wipesEnded_; }
    const std::optional<FillOutcome>& lastOutcome() const { return lastOutcome_; }
    platform::Authentication& authentication() { return *authentication_; }
    platform::DistributedNotificationCenter* center() const { return center_.get(); }

    // The volume page's table of names and collection view of volume items.
    VolumeChooserView* volumeChooser() const { return tableview_; }
    QLabel* tfDriveName() const { return tfDriveName_; }
    QLabel* tfFileSystem() const { return tfFileSystem_; }
    QLabel* tfDriveSpace() const { return tfDriveSpace_; }
    QLabel* tfFreeSpace() const { return tfFreeSpace_; }
    QLabel* labelPhase() const { return labelPhase_; }
    QLabel* tfElapsedTime() const { return tfElapsedTime_; }
    QLabel* tfElapsedData() const { return tfElapsedData_; }
    QLabel* tfCleanedSize() const { return tfCleanedSize_; }
    QLabel* tfUnsecuredData() const { return tfUnsecuredData_; }
    QLabel* tfFreespaceData() const { return tfFreespaceData_; }
    QLabel* tfUnwipedNote() const { return tfUnwipedNote_; }
    QLabel* tfCompletedTitle() const { return tfCompletedTitle_; }
    QLabel* tfCompletedErased() const { return tfCompletedErased_; }
    QProgressBar* piDataWipe() const { return piDataWipe_; }
    QRadioButton* methodButton(int button) const { return methodButtons_.at(static_cast<size_t>(button)); }
    QPushButton* buttonNext() const { return buttonNext_; }
    QPushButton* buttonBack() const { return buttonBack_; }
    QPushButton* proceedBtn() const { return buttonProceed_; }
    QPushButton* buttonCancel() const { return buttonCancel_; }
    QPushButton* buttonHome() const { return buttonHome_; }
    // The page's own way out of a completed wipe (beside the completion window's OK).
    QPushButton* buttonCompletedOK() const { return buttonCompletedOK_; }
    QWidget* windowCompleted() const { return windowCompleted_.get(); }
    QWidget* popUpWindow() const { return popUpWindow_.get(); }
    QWidget* popUpCloseControl() const { return popUpClose_; }
    static constexpr int kPopUpCloseSize = 20;
    QLabel* popUpText() const { return popUpText_; }

private:
    // `readRemoteOrder`: at the program's start only.
    void init(bool readRemoteOrder);
    long defaultRow() const;
    void buildWindow();
    void refreshVolumeTable();
    void createBuffersForErasing();
    void startPhaseOne(FillRequest request);
    void setElapsedTime();
    void fillEnded(FillOutcome outcome);
    void finishCancel();
    void completeLocally(const FillOutcome& outcome);
    void completeRemotely(const FillOutcome& outcome);
    void joinWipeThreads();
    void stopWipeThreads();
    void showVolumeGoneAndQuit();
    void setStatus(const char* value);
    void quit();
    void post(std::function<void()> fn);
    bool rowIsListed(long row) const { return row >= 0 && static_cast<size_t>(row) < volumes_.size(); }

    TindrelOptions options_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<platform::Authentication> authentication_;
    std::unique_ptr<engine::PatternBuffers> buffers_;
    std::unique_ptr<platform::DistributedNotificationCenter> center_;
    std::unique_ptr<platform::Timer> tdlTimer_;
    std::unique_ptr<platform::Timer> quitTimer_;
    // The progress page's first second before a wipe's threads start.
    std::unique_ptr<platform::Timer> wipeStartTimer_;
    toolkit::HoverPopUp popUpHover_;

    // Tags read at start.
    bool cloudInitiation_ = false;
    std::string CDriveName_;
    std::optional<std::string> algo_;
    bool cloudTerm_ = false;
    bool quitRequested_ = false;

    std::vector<MountedVolume> volumes_;
    long selectedTableRow_ = 0;
    int eraseMethodSelected_ = 0;
    int numPassSelected_ = 1;

    // The wipe.
    std::atomic<bool> abortErasing_{false};
    std::atomic<bool> terminateThread_{false};
    bool wipingProcessOn_ = false;
    bool cancelPending_ = false;
    std::thread fillThread_;
    std::thread elapsedThread_;
    std::uint64_t wipeFreeSpace_ = 0;
    std::string wipeVolumeName_;
    FillProgress live_;
    int wipesEnded_ = 0;
    std::optional<FillOutcome> lastOutcome_;

    bool awoken_ = false;
    std::unique_ptr<QWidget> mainWindow_;
    std::unique_ptr<QWidget> windowCompleted_;
    std::unique_ptr<QWidget> popUpWindow_;
    QFrame* popUpBox_ = nullptr;
    QLabel* popUpText_ = nullptr;
    QWidget* popUpClose_ = nullptr;
    VolumeChooserView* tableview_ = nullptr;
    QLabel* volLabel_ = nullptr;
    VolumeNameLabel* tfDriveName_ = nullptr;
    QLabel* tfFileSystem_ = nullptr;
    QLabel* tfDriveSpace_ = nullptr;
    QLabel* tfFreeSpace_ = nullptr;
    QLabel* labelPhase_ = nullptr;
    QLabel* tfElapsedTime_ = nullptr;
    QLabel* tfElapsedData_ = nullptr;
    QLabel* tfCleanedSize_ = nullptr;
    QLabel* tfUnwipedNote_ = nullptr;
    QLabel* tfCompletedTitle_ = nullptr;
    QLabel* tfCompletedDrive_ = nullptr;
    QLabel* tfCompletedErased_ = nullptr;
    // Calls `onClose` when the window it watches is closed.
    class CloseWatcher : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;
        std::function<void()> onClose;
    };
    CloseWatcher completedClose_;
    QLabel* tfUnsecuredData_ = nullptr;
    QLabel* tfFreespaceData_ = nullptr;
    QProgressBar* piDataWipe_ = nullptr;
    std::vector<QRadioButton*> methodButtons_;
    QPushButton* buttonNext_ = nullptr;
    QPushButton* buttonBack_ = nullptr;
    QPushButton* buttonProceed_ = nullptr;
    QPushButton* buttonCancel_ = nullptr;
    QPushButton* buttonHome_ = nullptr;
    QPushButton* buttonCompletedOK_ = nullptr;
};

}  // namespace tindrel
