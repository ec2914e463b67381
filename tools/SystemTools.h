#pragma once
// The system tools of the Fast Startups page: the warnings list and its
// refresh (login items, drive use, memory use), the volume list behind the
// volume selector, the memory panel with its freeing through the helper tool,
// and the startup items dialog that removes marked login items.
//
// The controller owns one SystemTools and connects it to the window once;
// what the tools tell others (a tool asked for from the warnings, a file to
// show, login items removed) goes out as signals. Lists and controls are
// touched on the main thread only; the refresh and the freeing run on worker
// threads of this object's own, which read the system there and hand their
// results to the main thread.
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "DiskSpacePanel.h"
#include "MemoryFigures.h"
#include "OtherRuns.h"
#include "StartupItems.h"
#include "SystemMemoryPanel.h"
#include "TableViewStartupIssuesDelegate.h"
#include "TableViewWarningsDelegate.h"
#include "WorkerThreads.h"
#include "VolumeList.h"
#include "WarningEntry.h"

class QAbstractButton;
class QWidget;

namespace controls {
class ViewTransparent;
class WindowDialogs;
}  // namespace controls

namespace engine {
class DeletionFrontDoor;
}

namespace ostrelle {

// What the system tools are given by the controller and its window.
struct SystemToolsContext {
    QWidget* viewStartupIssues = nullptr;
    QAbstractButton* buttonRemoveStartup = nullptr;
    // The hidden overlay that counts the dialogs shown.
    controls::ViewTransparent* overlayCounter = nullptr;
    // Whether the main scan or clean runs: a warnings row opens no tool meanwhile.
    OtherRuns* otherRuns = nullptr;
    // The window's in-window dialogs.
    controls::WindowDialogs* dialogs = nullptr;
    // Frees memory through the helper tool and tells when it has finished (any thread).
    engine::DeletionFrontDoor* deletion = nullptr;
    // Where the controls' images and the warnings' icons are found.
    std::filesystem::path imagesFolder;
};

class SystemTools : public QObject {
    Q_OBJECT

public:
    SystemTools();
    ~SystemTools() override;
    SystemTools(const SystemTools&) = delete;
    SystemTools& operator=(const SystemTools&) = delete;

    // Wires the tables, dialogs and buttons (window set-up; once).
    void connect(SystemToolsContext context);
    bool isConnected() const { return connected_; }
    // The controller is going: the refresh and freeing threads stop at their
    // next step, their waits for the main thread are given up and they are
    // joined, with no turn of the main loop; afterwards nothing of the
    // controller is called again and no signal goes out.
    void shutDown();

    // ---- warnings
    // Appends the five entries (all figures 0) with their icons from `images`.
    void populateWarnings(const std::filesystem::path& images);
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
    // A warnings row's button: opens the row's tool.
    void tableViewWarningsButtonClicked(QObject* sender);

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
    // Made by connect(); null before.
    DiskSpacePanel* spacePanel() const { return spacePanel_.get(); }

    // ---- memory
    void systemMem();
    void showSystemMemory();
    void removeSystemMemory();
    void buttonSystemMemoryClicked(QObject* sender);
    void buttonSystemMemoryCloseClicked(QObject* sender);
    void showSystemMemoryCleanedDialog();
    void removeSystemMemoryCleanedDialog();
    void buttonResultOKSystemMemoryClicked(QObject* sender);
    // The released amount shown by the last freeing.
    QString lastReleasedText() const;

    // ---- startup items
    void showStartupIssues();
    void removeStartupIssues();
    void arrayStartupIssuesDeselectAll();
    void enableOrDisableButtonStartupIssues();
    bool itemRefShouldBeDeletedWithPath(const std::string& path) const;
    void buttonStartupIssuesClicked(QObject* sender);
    void buttonStartupIssuesCloseClicked(QObject* sender);
    void showStartupIssuesCleanedDialog();
    // Shows the result dialog with `removed` programs taken out of the start
    // at login (also for a removal made elsewhere).
    void showStartupIssuesRemoved(int removed);
    // The result dialog after the extensions' clean: as above when only
    // programs left the start at login, else the number of add-ons removed
    // (`total`, the programs counted in) and what they were (`details`).
    void showExtensionsRemoved(int startupItems, int total, const QString& details);
    QLabel* textFieldCleanedStartupIssuesDetails() const { return startupResultDetails_; }
    void removeStartupIssuesCleanedDialog();
    void buttonResultOKStartupIssuesClicked(QObject* sender);

    // The tables' models; made by the window set-up.
    std::unique_ptr<TableViewWarningsDelegate> tableViewWarningsDelegate;
    std::unique_ptr<TableViewStartupIssuesDelegate> tableViewStartupIssuesDelegate;
    WarningList arrayWarnings;
    StartupItemList arrayStartupIssues;
    VolumeList arrayVolumes;
    // Made by connect(); null before.
    SystemMemoryPanel* memoryPanel() const { return memoryPanel_.get(); }
    controls::ViewResult* viewResultStartupIssues() const { return viewResultStartupIssues_; }
    QLabel* textFieldCleanedStartupIssues() const { return startupResult_.numberField; }
    QLabel* textFieldCleanedStartupIssuesTrailingField() const { return startupResult_.trailingField; }
    QLabel* textFieldCleanedStartupIssuesEnhancedStaticField() const { return startupResult_.staticField; }
    controls::SmallImageButton* buttonStartupIssuesClose() const { return buttonStartupIssuesClose_; }

signals:
    // A warnings row asks for the extensions manager or the iPhoto cleaner.
    void extensionsManagerAsked();
    void iPhotoCleanerAsked();
    // The disk-usage browser's "Locate In Finder": the entry is to be shown
    // in the file manager.
    void revealInFileManagerAsked(const std::filesystem::path& path);
    // Login items were removed from the startup items dialog.
    void loginItemsRemoved();

private:
    struct Shared;
    struct Figures;
    // `before` is the memory as read when the freeing was asked for.
    void freeRAMThread(const platform::RAMInfo& before);
    void writeMemoryEntry(const platform::RAMInfo& ram);
    void applyFigures(Figures figures);
    void writeDriveEntry(const Volume& volume);
    void connectSpacePanel();
    void selectWarningsRow(int row);

    bool connected_ = false;
    SystemToolsContext context_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<SystemMemoryPanel> memoryPanel_;
    std::unique_ptr<DiskSpacePanel> spacePanel_;
    QPointer<controls::ViewResult> viewResultStartupIssues_;
    ResultDialogParts startupResult_;
    // Under the result line: what the extensions' clean removed.
    QLabel* startupResultDetails_ = nullptr;
    controls::SmallImageButton* buttonStartupIssuesClose_ = nullptr;
    platform::WorkerThreads workers_;
};

}  // namespace ostrelle
