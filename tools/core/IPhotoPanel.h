#pragma once
// The iPhoto cleaner: the library choice (found in the Pictures folder or
// picked), the scan and the clean on their own threads, the result box, the
// detailed results (select all, sort, the marks of categories and photos),
// the selection summary and the Clean button's state, and Start Over.
//
// No widget: the library and results pages show what this tells by its
// signals and hand back what the user asks. Everything here runs on the main
// thread; the scan and the clean run on worker threads of this object's own
// that work on a tree no view shows and hand it back, with their end, to the
// main thread.
#include <QObject>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExtensionLists.h"
#include "IPhotoJob.h"
#include "IPhotoPrompts.h"
#include "IPhotoResultsModel.h"
#include "NewDir.h"
#include "OtherRuns.h"
#include "WorkerThreads.h"

namespace controls {
class WindowDialogs;
}  // namespace controls

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

// What the library page shows: the chosen library (its icon, name and
// place, or why there is none), Scan, and the result box with its two
// lines and its Detailed Results button.
struct IPhotoLibraryState {
    // The library whose icon shows; empty: no icon.
    QString iconLibrary;
    QString name;
    QString location;
    bool scanEnabled = true;
    bool resultBoxShown = true;
    QString statusShort;
    QString resultShort;
    bool detailedResultsEnabled = true;
};

// What the results page shows besides the list: the select-all box, Clean
// and the selection line.
struct IPhotoResultsState {
    CheckState selectAll = CheckState::Off;
    bool cleanEnabled = true;
    QString selectedText;
};

// The parts the panel asks of before and during a run.
struct IPhotoPanelContext {
    // Asked to stop the other scans and cleans before a run; the workers
    // wait, on the main thread, until they have.
    OtherRuns* otherRuns = nullptr;
    // The progress sheet (its messages, its Abort button) and the window.
    controls::WindowDialogs* dialogs = nullptr;
    // Stopped with an aborted clean, resumed as a clean starts and ends.
    engine::DeletionFrontDoor* deletion = nullptr;
    // The alerts and the library chooser, over the window.
    IPhotoPrompts* prompts = nullptr;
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

    // Ready to open, with these services; once.
    void setUp(IPhotoPanelContext context);
    // Stops the threads at their next step, gives up their waits for the
    // main thread and joins them, with no turn of the main loop.
    void shutDown();

    // Marks or unmarks every photo; the marks' summary follows with
    // updateMarkStatusAllIPhoto.
    void markAllIPhoto(bool mark);
    void updateMarkStatusAllIPhoto();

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

public slots:
    // The user's asks, as the pages tell them.
    void buttonMainIPhotoClicked();
    void buttonChangeLibraryClicked();
    void buttonScanLibraryClicked();
    void buttonCleanLibraryClicked();
    void buttonDetailedResultsClicked();
    void buttonStartOverClicked();
    // The select-all box clicked, with the state the click left on it.
    void iPhotoMainListCheckBoxButtonClicked(ostrelle::CheckState boxState);
    // Entries 0 (default), 1 (by name), 2 (by size) of the sort pop-up.
    void iPhotoMainListPopUpButtonClicked(int index);
    // A category's box (the root) or a photo's mark (the photo) clicked.
    void checkBoxIPhotoClicked(ostrelle::NewDir* node);

signals:
    // Show this page of the tools (kLibraryTab or kResultsTab).
    void tabSelected(const std::string& identifier);
    // The main window's totals text; cleared when a library is opened.
    void resultTextChanged(const std::string& text);
    void resultCleared();
    // The entry button's second caption line (nothing: none).
    void subtitleChanged(const std::optional<std::string>& subtitle);
    void libraryStateChanged(const ostrelle::IPhotoLibraryState& state);
    void resultsStateChanged(const ostrelle::IPhotoResultsState& state);

private:
    struct Shared;
    class WorkerServices;
    void clearIPhotoScanResults();
    void detectDefaultIPhotoLibrary();
    void changeTabViewTab(const std::string& identifier);
    void startScan();
    void scanEnded(IPhotoJobEnd end);
    void cleanEnded(IPhotoJobEnd end);
    void showLibrary(const std::filesystem::path& library);
    void showNoLibrary(const char* message);
    // The result box's lines emptied and Detailed Results shut.
    void clearResultBox();
    void updateResultsBox(const std::optional<std::string>& shortText, const std::optional<std::string>& longText,
                          std::optional<bool> enableDetailedResults);
    void enableOrDisableIPhotoCleanButton();
    void reflectMarks();
    void showLibraryState();
    void alert(const std::string& title, const std::string& informativeText) const;

    bool connected_ = false;
    IPhotoPanelContext context_;
    IPhotoLibraryState library_;
    IPhotoResultsState results_;
    IPhotoRoots roots_;
    std::unique_ptr<IPhotoResultsModel> model_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<WorkerServices> workerServices_;
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle

Q_DECLARE_METATYPE(ostrelle::IPhotoLibraryState)
Q_DECLARE_METATYPE(ostrelle::IPhotoResultsState)
