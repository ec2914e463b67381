#pragma once
// The system tools of the Fast Startups page: the warnings list and its
// refresh (login items, drive use, memory use), the volume list behind the
// volume selector, the memory figures with their freeing through the helper
// tool, and the startup items that the startup items dialog removes.
//
// No widget: the fast startups page binds its tables to the two models
// here, and it, the memory panel and the disk space view show
// what this tells by signals and hand back what the user asks. What the tools
// tell others (a tool asked for from the warnings, a file to show, login
// items removed) goes out as signals too. Lists are touched on the main
// thread only; the refresh, the freeing and the startup items' removal run on
// worker threads of this object's own, which read and change the system there
// and hand their results to the main thread.
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DiskSpacePanel.h"
#include "ExtensionLists.h"
#include "MemoryFigures.h"
#include "OtherRuns.h"
#include "StartupItems.h"
#include "StartupItemsModel.h"
#include "WorkerThreads.h"
#include "VolumeList.h"
#include "WarningEntry.h"
#include "WarningsModel.h"

namespace controls {
class WindowDialogs;
}  // namespace controls

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

// What the system tools are given when the program sets them up.
struct SystemToolsContext {
    // Whether the main scan or clean runs: a warnings row opens no tool meanwhile.
    OtherRuns* otherRuns = nullptr;
    // The window's in-window dialogs.
    controls::WindowDialogs* dialogs = nullptr;
    // Frees memory through the helper tool and tells when it has finished (any thread).
    engine::DeletionFrontDoor* deletion = nullptr;
    // Takes the marked items out of the login items and answers how many
    // removals were asked for (a worker thread); none: removeMarkedStartupItems.
    std::function<int(const StartupItemList&)> removeStartupItems;
};

class SystemTools : public QObject {
    Q_OBJECT

public:
    SystemTools();
    ~SystemTools() override;
    SystemTools(const SystemTools&) = delete;
    SystemTools& operator=(const SystemTools&) = delete;

    // Ready to work with what `context` gives (window set-up; once).
    void setUp(SystemToolsContext context);
    // The program is going: the refresh and freeing threads stop at their
    // next step, their waits for the main thread are given up and they are
    // joined, with no turn of the main loop; afterwards nothing outside is
    // called again and no signal goes out.
    void shutDown();

    // ---- warnings
    // Appends the five entries (all figures 0), each naming its icon.
    void populateWarnings();
    // The same, unless the list holds them already (a scan's start).
    void populateWarningsOnce();
    // Starts a refresh on its own thread and returns at once. A refresh asked
    // for while one runs starts after it; the running flag clears when the
    // last one asked for has written its figures.
    void scanForWarnings();
    // The refresh itself. On the main thread it runs at once unless a
    // refresh is under way, which then brings the figures up to date instead.
    void scanForWarningsThread();
    bool scanForWarningsRunning() const;
    // A refresh or a freeing thread has not ended yet.
    bool threadsRunning() const;
    void reloadTableViewWarnings();
    void reloadTableViewStartupIssues();
    // The two tables' models, over the warnings and the startup items.
    WarningsModel* warningsModel() const { return warningsModel_; }
    StartupItemsModel* startupItemsModel() const { return startupItemsModel_; }

    // ---- volumes
    // Rebuilds the list and the selector, keeping a remembered selection.
    void getDriveSpace();
    // getDriveSpace with a listing already made (off the main thread).
    void applyVolumeListing(VolumeList listing);
    void selectPopUpButtonSpaceVolumesSelectorItemAtIndex(int index);
    // The volume list again, the start-up volume selected and its figures
    // written into the drive entry.
    void driveUtil();

    // ---- disk space and the disk-usage browser
    void showSystemSpace();
    // Made by setUp(); null before.
    DiskSpacePanel* spacePanel() const { return spacePanel_.get(); }

    // ---- memory
    // Tells the memory figures of the last refresh (none before the first).
    void systemMem();
    // Reads the memory now and asks for the memory panel.
    void showSystemMemory();
    void removeSystemMemory();
    void showSystemMemoryCleanedDialog();
    void removeSystemMemoryCleanedDialog();

    // ---- startup items
    void showStartupIssues();
    void removeStartupIssues();
    void arrayStartupIssuesDeselectAll();
    void enableOrDisableButtonStartupIssues();
    bool itemRefShouldBeDeletedWithPath(const std::string& path) const;
    // Tells the result with `removed` programs taken out of the start at
    // login (also for a removal made elsewhere).
    void showStartupIssuesRemoved(int removed);
    // The result after the extensions' clean: as above when only programs
    // left the start at login, else the number of add-ons removed (`total`,
    // the programs counted in) and what they were (`details`).
    void showExtensionsRemoved(int startupItems, int total, const QString& details);
    // The extensions' clean has ended: programs taken out of the start at
    // login are told as removed login items, then the result is shown for
    // what was removed.
    void extensionsRemoved(int startupItems, const std::vector<ExtRemoved>& removed);

    WarningList arrayWarnings;
    StartupItemList arrayStartupIssues;
    VolumeList arrayVolumes;

public slots:
    // A warnings row clicked: opens the row's tool.
    void tableViewWarningsButtonClicked(int row);
    // The memory panel's Optimize: frees memory through the helper tool,
    // one freeing at a time.
    void buttonSystemMemoryClicked();
    void buttonSystemMemoryCloseClicked();
    // The memory result's OK or close.
    void buttonResultOKSystemMemoryClicked();
    // The startup items dialog's Remove From Startup and close. The removal
    // runs on a worker, one at a time; its result is told once it is done.
    void buttonStartupIssuesClicked();
    void buttonStartupIssuesCloseClicked();

signals:
    // The warnings row to show selected.
    void warningsRowSelectionAsked(int row);

    // The memory in use of `total` bytes, for the memory panel; the used
    // percentage as the Tools page repeats it.
    void memoryFiguresChanged(quint64 used, quint64 total);
    void memoryStatusChanged(const QString& text);
    // What the last freeing released, as its result says it.
    void releasedAmountChanged(const QString& amount);
    void optimizingChanged(bool optimizing);
    void memoryPanelAsked();
    void memoryPanelRemoveAsked();
    void memoryResultAsked();
    void memoryResultRemoveAsked();

    // The startup items dialog shown or taken off, its Remove button's state.
    void startupItemsDialogAsked();
    void startupItemsDialogRemoveAsked();
    void removeStartupEnabledChanged(bool enabled);
    // The result of a removal: its title, the number and the words after it,
    // and under them what was removed (empty: nothing more to say).
    void startupResultAsked(const QString& title, const QString& number, const QString& trailing,
                            const QString& details);


    // A warnings row asks for the extensions manager or the iPhoto cleaner.
    void extensionsManagerAsked();
    void iPhotoCleanerAsked();
    // The disk-usage browser's "Locate In Finder": the entry is to be shown
    // in the file manager.
    void revealInFileManagerAsked(const std::filesystem::path& path);
    // Login items were removed, from the startup items dialog or by the
    // extensions' clean.
    void loginItemsRemoved();

private:
    struct Shared;
    struct Figures;
    // `before` is the memory as read when the freeing was asked for.
    void freeRAMThread(const platform::RAMInfo& before);
    void writeMemoryEntry(const platform::RAMInfo& ram);
    // Tells the memory entry's figures, with the status text or without.
    void tellMemoryFigures(bool withStatus);
    void setOptimizing(bool optimizing);
    void applyFigures(Figures figures);
    void writeDriveEntry(const Volume& volume);
    void connectSpacePanel();
    void selectWarningsRow(int row);

    bool connected_ = false;
    SystemToolsContext context_;
    std::shared_ptr<Shared> shared_;
    WarningsModel* warningsModel_ = nullptr;
    StartupItemsModel* startupItemsModel_ = nullptr;
    bool optimizing_ = false;
    bool removingStartupItems_ = false;
    std::unique_ptr<DiskSpacePanel> spacePanel_;
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle
