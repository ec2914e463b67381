#pragma once
// The iPhoto cleaner's panel: the library choice (found in the Pictures
// folder or picked), the scan and the clean on their own threads, the result
// box, the detailed results (select all, sort, the outline of categories and
// photo boxes), the selection summary and the Clean button, and Start Over.
//
// The controller owns one IPhotoPanel, hands it its controls and the parts it
// asks, and connects what it tells to the window once. Everything here runs
// on the main thread; the scan and the clean run on worker threads of this
// object's own that work on a tree no view shows and hand it back, with their
// end, to the main thread.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "IPhotoJob.h"
#include "IPhotoOutlineView.h"
#include "IPhotoResultsModel.h"
#include "NewDir.h"
#include "OtherRuns.h"
#include "WorkerThreads.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace controls {
class ViewTableTopBarWide;
class WindowDialogs;
}  // namespace controls

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

struct IPhotoPanelControls {
    // Library page ("7").
    QLabel* imageViewSelectedLibraryIcon = nullptr;
    QLabel* textFieldSelectedLibraryName = nullptr;
    QLabel* textFieldSelectedLibraryLocation = nullptr;
    QAbstractButton* buttonScanLibrary = nullptr;
    QAbstractButton* buttonChangeLibrary = nullptr;
    QWidget* boxDetailedResults = nullptr;
    QLabel* textFieldScanStatusShort = nullptr;
    QLabel* textFieldScanResultShort = nullptr;
    QAbstractButton* buttonDetailedResults = nullptr;
    // Detailed results page ("8").
    controls::ViewTableTopBarWide* viewTTBWIPhoto = nullptr;
    QCheckBox* buttonCheckBoxIPhotoMainList = nullptr;
    QComboBox* popUpButtonIPhotoMainList = nullptr;
    IPhotoOutlineView* outlineViewIPhoto = nullptr;
    QLabel* textFieldIPhotoDataSelected = nullptr;
    QAbstractButton* buttonErase = nullptr;
    QAbstractButton* buttonStartOver = nullptr;
};

// What the panel is given: its controls, the window and the parts it asks
// of before and during a run.
struct IPhotoPanelContext {
    IPhotoPanelControls controls;
    // Parent of the alerts and the library chooser.
    QWidget* window = nullptr;
    // Asked to stop the other scans and cleans before a run; the workers
    // wait, on the main thread, until they have.
    OtherRuns* otherRuns = nullptr;
    // The progress sheet (its messages, its Abort button) and the window.
    controls::WindowDialogs* dialogs = nullptr;
    // Stopped with an aborted clean, resumed as a clean starts and ends.
    engine::DeletionFrontDoor* deletion = nullptr;
    // Where the control images are (none: the marks draw without them).
    std::filesystem::path imagesFolder;
};

class IPhotoPanel : public QObject {
    Q_OBJECT
public:
    // The tab identifiers tabSelected names: the library page and the
    // detailed results.
    static constexpr const char* kLibraryTab = "7";
    static constexpr const char* kResultsTab = "8";

    IPhotoPanel();
    ~IPhotoPanel() override;
    IPhotoPanel(const IPhotoPanel&) = delete;
    IPhotoPanel& operator=(const IPhotoPanel&) = delete;

    void connect(IPhotoPanelContext context);
    bool isConnected() const { return connected_; }
    // Stops the threads at their next step, gives up their waits for the
    // main thread and joins them, with no turn of the main loop.
    void shutDown();

    // ---- actions
    void buttonMainIPhotoClicked();
    void buttonChangeLibraryClicked();
    // fromAbort: the progress sheet's Abort button.
    void buttonScanLibraryClicked(bool fromAbort = false);
    void buttonCleanLibraryClicked(bool fromAbort = false);
    void buttonDetailedResultsClicked();
    void buttonStartOverClicked();
    void iPhotoMainListCheckBoxButtonClicked();
    void iPhotoMainListPopUpButtonClicked();
    void checkBoxIPhotoClicked(NewDir* node);

    // ---- operations
    void clearIPhotoScanResults();
    void detectDefaultIPhotoLibrary();
    void enableOrDisableIPhotoCleanButton();
    void markAllIPhoto(bool mark);
    void changeTabViewTab(const std::string& identifier);
    void updateResultsBox(const std::optional<std::string>& shortText, const std::optional<std::string>& longText,
                          std::optional<bool> enableDetailedResults);
    void updateMarkStatusAllIPhoto();
    void setZeroOutlineViewIPhoto(bool zero);

    // ---- state
    IPhotoRoots& arrayIPhotoMainList() { return roots_; }
    IPhotoResultsModel& model() { return *model_; }
    // The scan or the clean stops at its next step (the clean's deletions
    // with it); asked until that run has ended.
    void stopScan();
    void stopClean();
    bool scanStopAsked() const;
    bool cleanStopAsked() const;
    // A scan or clean thread has not ended yet.
    bool threadsRunning() const;
    std::string libraryLocation() const;
    std::string libraryName() const;

signals:
    // Show this page of the tools (kLibraryTab or kResultsTab).
    void tabSelected(const std::string& identifier);
    // The main window's totals text; cleared when a library is opened.
    void resultTextChanged(const std::string& text);
    void resultCleared();
    // The entry button's second caption line (nothing: none).
    void subtitleChanged(const std::optional<std::string>& subtitle);

private:
    struct Shared;
    class WorkerServices;
    void startScan();
    void scanEnded(IPhotoJobEnd end);
    void cleanEnded(IPhotoJobEnd end);
    void showLibrary(const std::filesystem::path& library);
    void showNoLibrary(const char* message);

    bool connected_ = false;
    IPhotoPanelContext context_;
    IPhotoRoots roots_;
    std::unique_ptr<IPhotoResultsModel> model_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<WorkerServices> workerServices_;
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle
