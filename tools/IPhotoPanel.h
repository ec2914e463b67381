#pragma once
// The iPhoto cleaner's panel: the library choice (found in the Pictures
// folder or picked), the scan and the clean on their own threads, the result
// box, the detailed results (select all, sort, the outline of categories and
// photo boxes), the selection summary and the Clean button, and Start Over.
//
// The controller owns one IPhotoPanel and connects it to the window once.
// Everything here runs on the main thread; the scan and the clean run on
// worker threads of this object's own that work on a tree no view shows and
// hand it back, with their end, to the main thread.
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "IPhotoJob.h"
#include "IPhotoOutlineView.h"
#include "IPhotoResultsModel.h"
#include "NewDir.h"
#include "ToolWorkers.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace controls {
class ViewTableTopBarWide;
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

// What the panel needs of the controller and its window.
struct IPhotoPanelContext {
    IPhotoPanelControls controls;
    // Parent of the alerts and the library chooser.
    QWidget* window = nullptr;
    // Selects a page of the tools tab view by identifier.
    std::function<void(const std::string&)> selectTab;
    // The main window's totals text and the rest of its shared result line.
    std::function<void(const std::string&)> updateTextFieldResult;
    std::function<void()> clearResultBulb;
    // The entry button's second caption line; nothing removes it.
    std::function<void(const std::optional<std::string>&)> setSubTitle;
    std::function<void()> abortAllOtherScansAndCleans;
    // Asked from the worker threads.
    std::function<bool()> allScansAndCleansAborted;
    std::function<void()> beginProgressWindow;
    std::function<void()> endProgressWindow;
    std::function<void()> bringMainWindowToFront;
    std::function<void(const platform::PlistDict&)> updateProgress;
    // Retitles the progress sheet's Abort button and gives it this action.
    std::function<void(const QString& title, std::function<void()> action)> setAbortButton;
    // Asks the deletion front door to stop (true) or to go on (false), with the clean's own.
    std::function<void(bool)> stopDeletions;
    // A control image by file name, or null.
    std::function<const QPixmap*(const std::string&)> image;
};

class IPhotoPanel {
public:
    // The tab identifiers the panel asks selectTab for: the library page and
    // the detailed results.
    static constexpr const char* kLibraryTab = "7";
    static constexpr const char* kResultsTab = "8";

    IPhotoPanel();
    ~IPhotoPanel();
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
    std::atomic<bool>& abortIPhotoScan();
    std::atomic<bool>& abortIPhotoClean();
    // A scan or clean thread has not ended yet.
    bool threadsRunning() const;
    std::string libraryLocation() const;
    std::string libraryName() const;

private:
    struct Shared;
    void startScan();
    void scanEnded(IPhotoJobEnd end);
    void cleanEnded(IPhotoJobEnd end);
    void showLibrary(const std::filesystem::path& library);
    void showNoLibrary(const char* message);
    IPhotoJobServices workerServices() const;

    bool connected_ = false;
    IPhotoPanelContext context_;
    IPhotoRoots roots_;
    std::unique_ptr<IPhotoResultsModel> model_;
    std::shared_ptr<Shared> shared_;
    ToolWorkers workers_;
};

}  // namespace ostrelle
