/*
 * Drives the system tools page: the warnings table, the startup items dialog, the disk space panel
 * and the memory panel. A warnings refresh reads startup items, volumes and RAM figures on a
 * worker thread and applies them on the main thread. Refreshes run one at a time under
 * refreshMutex, and the requested and finished counts decide when running goes false. Memory
 * freeing and startup item removal also run on workers and hand their results back to the main
 * thread, which alone writes the arrays the models show. shutDown stops the disk scan, joins the
 * workers and disconnects all signals.
 */
#include "SystemTools.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Clock.h"
#include "DeletionFrontDoor.h"
#include "MemoryFigures.h"
#include "SizeText.h"
#include "Threads.h"
#include "WarningFigures.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// Our own artwork for each warning, by the warning's position.
constexpr const char* kWarningIcons[5] = {"Warning Startup.png", "Warning Drive.png", "Warning Memory.png",
                                          "Warning Extensions.png", "Warning Photos.png"};
// Title and text of the result dialog after startup items are removed.
constexpr const char* kStartupItemsRemoved = "Startup Items Removed";
constexpr const char* kProgramsRemoved = "Programs Removed from Startup.";
// How often the waiting threads look at the flags they wait on.
constexpr double kPollSeconds = 0.5;

}  // namespace

// What the threads share with the object.
struct SystemTools::Shared {
    // Held for a whole worker refresh, so refreshes run one after another and the main-thread
    // refresh can tell when one is under way.
    std::mutex refreshMutex;
    // Read by the memory-freeing worker while it waits for a refresh to end.
    std::atomic<bool> running{false};
    // Refreshes asked for and refreshes that wrote their figures (main thread).
    int requested = 0;
    // Two refreshes asked for make requested 2. The first to end makes finished 1 and running
    // stays true; the second makes it 2 and running goes false.
    int finished = 0;
};

// What a refresh reads of the system, off the main thread.
struct SystemTools::Figures {
    StartupItemList startupItems;
    VolumeList volumes;
    platform::RAMInfo ram;
};

// Each model points at this object's own array, so the arrays must stay in place for as long as
// the models live. A tick in the startup table updates the Remove button.
SystemTools::SystemTools() : shared_(std::make_shared<Shared>()) {
    warningsModel_ = new WarningsModel(this);
    warningsModel_->setArray(&arrayWarnings);
    startupItemsModel_ = new StartupItemsModel(this);
    startupItemsModel_->setArray(&arrayStartupIssues);
    QObject::connect(startupItemsModel_, &StartupItemsModel::markChanged, this,
                     &SystemTools::enableOrDisableButtonStartupIssues);
}

SystemTools::~SystemTools() {
    shutDown();
}

void SystemTools::shutDown() {
    // The disk usage scan is told to stop first, so the join below does not wait for it to finish.
    if (spacePanel_) spacePanel_->diskUsage().abortDiskUsageScan = true;
    workers_.tearDown();
    context_ = {};
    connected_ = false;
    // Every connection from this object is cut, so no signal reaches the page after shutDown.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

bool SystemTools::scanForWarningsRunning() const { return shared_->running; }

bool SystemTools::threadsRunning() const { return workers_.running(); }

void SystemTools::setUp(SystemToolsContext context) {
    // A second setUp without shutDown in between is ignored.
    if (connected_) return;
    connected_ = true;
    context_ = std::move(context);
    // The panel is made with the window, once the application is up.
    if (!spacePanel_) {
        // The panel is kept across shutDown, so a later setUp reuses it without connecting its
        // signals again.
        spacePanel_ = std::make_unique<DiskSpacePanel>();
        // The panel writes the drive warning from the volume it shows, and
        // its browser's entries are shown in the file manager by others.
        QObject::connect(spacePanel_.get(), &DiskSpacePanel::volumeChosen, this,
                         [this](const Volume& volume) { writeDriveEntry(volume); });
        QObject::connect(spacePanel_.get(), &DiskSpacePanel::closed, this, [this] {
            reloadTableViewWarnings();
            selectWarningsRow(int(kWarningDriveUtilization));
        });
        QObject::connect(&spacePanel_->diskUsage(), &DiskUsageBrowser::revealAsked, this,
                         &SystemTools::revealInFileManagerAsked);
    }
    connectSpacePanel();
}

// ---- warnings

void SystemTools::populateWarnings() {
    // Entries follow the order of kWarningDescriptions, which the icon names and the kWarning
    // indexes share.
    for (size_t i = 0; i < std::size(kWarningDescriptions); ++i) {
        WarningEntry entry;
        entry.description = kWarningDescriptions[i];
        entry.iconName = kWarningIcons[i];
        // Only the drive and memory entries get a count, set to 0 until a refresh writes real
        // figures.
        if (i == kWarningDriveUtilization || i == kWarningSystemMemory) entry.count = 0;
        arrayWarnings.push_back(std::move(entry));
    }
}

void SystemTools::populateWarningsOnce() {
    if (arrayWarnings.empty()) populateWarnings();
}

void SystemTools::reloadTableViewWarnings() { warningsModel_->reloadData(); }

void SystemTools::reloadTableViewStartupIssues() { startupItemsModel_->reloadData(); }

void SystemTools::scanForWarnings() {
    if (workers_.stopping()) return;
    Shared* shared = shared_.get();
    // running and requested change on the main thread before the worker starts, so a waiter sees
    // the refresh at once.
    shared->running = true;
    shared->requested++;
    workers_.start([this, shared] {
        // One refresh at a time: this one starts when the one before is done.
        std::lock_guard lock(shared->refreshMutex);
        const auto onMain = [this](const std::function<void()>& fn) { workers_.onMain(fn); };
        onMain([this] {
            // The dialog shows no startup items while they are gathered again.
            arrayStartupIssues.clear();
            reloadTableViewStartupIssues();
        });
        if (workers_.stopping()) return;
        Figures figures{gatherStartupItems(), listVolumesForSelector(), platform::getRAMInfo()};
        // A copy of the volumes, because figures is moved into applyFigures before the listing is
        // used again below.
        VolumeList again = figures.volumes;
        // figures and again are captured by reference, so they must outlive these onMain calls.
        onMain([this, &figures] { applyFigures(std::move(figures)); });
        onMain([this, shared] {
            // Only the last refresh asked for may say the figures are current.
            if (++shared->finished == shared->requested) shared->running = false;
        });
        onMain([this, &again] {
            applyVolumeListing(std::move(again));
            // After applyFigures kept the remembered volume, the first volume is selected here and
            // written into the drive entry.
            selectPopUpButtonSpaceVolumesSelectorItemAtIndex(0);
            if (!arrayVolumes.empty()) writeDriveEntry(arrayVolumes.front());
            systemMem();
        });
    });
}

void SystemTools::scanForWarningsThread() {
    // Does nothing when called off the main thread.
    if (!platform::isMainThread()) return;
    std::unique_lock lock(shared_->refreshMutex, std::try_to_lock);
    // A refresh under way brings the figures up to date itself.
    if (!lock.owns_lock()) return;
    arrayStartupIssues.clear();
    reloadTableViewStartupIssues();
    applyFigures({gatherStartupItems(), listVolumesForSelector(), platform::getRAMInfo()});
    // running goes false only when no worker refresh is still owed, since a pending one will bring
    // newer figures.
    if (shared_->finished == shared_->requested) shared_->running = false;
    driveUtil();
    systemMem();
}

void SystemTools::applyFigures(Figures figures) {
    // Makes sure the warnings exist, so the index writes below stay in range.
    if (arrayWarnings.empty()) populateWarnings();
    arrayStartupIssues = std::move(figures.startupItems);
    arrayWarnings[kWarningStartupIssues].sizeNum = std::int64_t(arrayStartupIssues.size());
    reloadTableViewStartupIssues();
    applyVolumeListing(std::move(figures.volumes));
    // Without a panel, the first volume feeds the drive entry.
    const int selected = spacePanel_ ? spacePanel_->selectedIndex() : 0;
    if (selected >= 0 && selected < int(arrayVolumes.size())) writeDriveEntry(arrayVolumes[size_t(selected)]);
    writeMemoryEntry(figures.ram);
    reloadTableViewWarnings();
}

void SystemTools::writeDriveEntry(const Volume& volume) {
    if (arrayWarnings.size() <= kWarningDriveUtilization) return;
    WarningEntry& drive = arrayWarnings[kWarningDriveUtilization];
    drive.count = volume.totalBytes;
    drive.memoryUsed = volume.usedBytes;
    drive.sizeNum = std::int64_t(usedPercent(volume.usedBytes, volume.totalBytes));
}

void SystemTools::selectWarningsRow(int row) { emit warningsRowSelectionAsked(row); }

void SystemTools::tableViewWarningsButtonClicked(int row) {
    if (row < 0 || row >= int(arrayWarnings.size())) return;
    // While a main scan or clean runs, no tool opens and the user is told why.
    if (context_.otherRuns && context_.otherRuns->scanOrCleanRunning()) {
        if (context_.dialogs) context_.dialogs->showProcessRunningDialog();
        return;
    }
    const std::string& name = arrayWarnings[size_t(row)].description;
    // The row is matched by its description, not by its index; the last two are matched by their
    // position in kWarningDescriptions.
    if (name == kWarningDescriptions[kWarningStartupIssues]) {
        // The dialog always opens with no item ticked and the Remove button off.
        arrayStartupIssuesDeselectAll();
        enableOrDisableButtonStartupIssues();
        reloadTableViewStartupIssues();
        showStartupIssues();
    } else if (name == kWarningDescriptions[kWarningDriveUtilization]) {
        showSystemSpace();
    } else if (name == kWarningDescriptions[kWarningSystemMemory]) {
        showSystemMemory();
    } else if (name == kWarningDescriptions[3]) {
        emit extensionsManagerAsked();
    } else if (name == kWarningDescriptions[4]) {
        emit iPhotoCleanerAsked();
    }
}

// ---- volumes

void SystemTools::getDriveSpace() { applyVolumeListing(listVolumesForSelector()); }

void SystemTools::applyVolumeListing(VolumeList listing) {
    std::optional<std::string> remembered;
    const int selected = spacePanel_ ? spacePanel_->selectedIndex() : -1;
    // Index 0 is not remembered, so a listing with the first volume selected is passed no
    // remembered name.
    if (selected > 0 && size_t(selected) < arrayVolumes.size()) remembered = arrayVolumes[size_t(selected)].name();
    QStringList titles;
    for (const Volume& volume : listing) titles.push_back(QString::fromStdString(volume.name()));
    const int chosen = chosenVolumeIndex(listing, remembered);
    arrayVolumes = std::move(listing);
    // arrayVolumes is updated even without a panel; only the pop-up needs one.
    if (!spacePanel_) return;
    spacePanel_->listVolumes(titles);
    selectPopUpButtonSpaceVolumesSelectorItemAtIndex(chosen);
}

void SystemTools::selectPopUpButtonSpaceVolumesSelectorItemAtIndex(int index) {
    if (spacePanel_) spacePanel_->selectVolume(index);
}

void SystemTools::driveUtil() {
    getDriveSpace();
    // Whatever was selected, the first volume is shown and its figures are written.
    selectPopUpButtonSpaceVolumesSelectorItemAtIndex(0);
    if (arrayVolumes.empty()) return;
    writeDriveEntry(arrayVolumes.front());
    if (spacePanel_) spacePanel_->setFigures(arrayVolumes.front().totalBytes, arrayVolumes.front().usedBytes, true);
}

// ---- disk space

void SystemTools::connectSpacePanel() { spacePanel_->setUp(&arrayVolumes, {}); }

void SystemTools::showSystemSpace() {
    // The figures of this moment, not of the last refresh.
    driveUtil();
    if (spacePanel_) spacePanel_->showSystemSpace();
}

// ---- memory

void SystemTools::systemMem() { tellMemoryFigures(true); }

void SystemTools::tellMemoryFigures(bool withStatus) {
    // No figures before the first refresh: the panel keeps its empty texts.
    if (arrayWarnings.size() <= kWarningSystemMemory || !arrayWarnings[kWarningSystemMemory].memoryUsed) return;
    const WarningEntry& memory = arrayWarnings[kWarningSystemMemory];
    const std::uint64_t used = *memory.memoryUsed, total = memory.count.value_or(0);
    emit memoryFiguresChanged(used, total);
    // The status is the used share as a percentage of the total.
    if (withStatus) emit memoryStatusChanged(QStringLiteral("%1%").arg(usedPercent(used, total)));
}

void SystemTools::writeMemoryEntry(const platform::RAMInfo& ram) {
    if (arrayWarnings.size() <= kWarningSystemMemory) return;
    WarningEntry& memory = arrayWarnings[kWarningSystemMemory];
    memory.count = ram.totalBytes;
    memory.memoryUsed = ram.usedBytes;
    memory.sizeNum = std::int64_t(usedPercent(ram.usedBytes, ram.totalBytes));
}

void SystemTools::showSystemMemory() {
    if (!context_.dialogs) return;
    // The figures of this moment, not of the last refresh.
    writeMemoryEntry(platform::getRAMInfo());
    systemMem();
    emit memoryPanelAsked();
}

void SystemTools::removeSystemMemory() { emit memoryPanelRemoveAsked(); }

void SystemTools::setOptimizing(bool optimizing) {
    optimizing_ = optimizing;
    emit optimizingChanged(optimizing);
}

void SystemTools::buttonSystemMemoryClicked() {
    // One freeing at a time: the button stays disabled while it runs.
    if (!connected_ || optimizing_) return;
    setOptimizing(true);
    // The RAM figures before freeing are read on the main thread as the worker starts.
    workers_.start([this, before = platform::getRAMInfo()] { freeRAMThread(before); });
}

void SystemTools::freeRAMThread(const platform::RAMInfo& before) {
    engine::DeletionFrontDoor* const deletion = context_.deletion;
    // Polls every kPollSeconds until busy answers false or the workers are stopping.
    const auto waitWhile = [&](const std::function<bool()>& busy) {
        while (busy() && !workers_.stopping()) workers_.sleepFor(kPollSeconds);
    };
    // Without a deletion front door nothing is freed, and the wait below ends at once.
    if (deletion) deletion->freeRAMViaHelperTool();
    waitWhile([&] { return deletion && deletion->helperOpsRunning(); });
    // The system settles before it is measured again.
    workers_.sleepFor(5.0);
    const std::uint64_t released = platform::releasedBytes(before, platform::getRAMInfo());
    // A refresh is asked for on the main thread and waited for, so the warnings show the new
    // memory figures before the result.
    workers_.onMain([this] { scanForWarnings(); });
    waitWhile([&] { return shared_->running.load(); });
    workers_.onMain([this, released] {
        emit releasedAmountChanged(QString::fromStdString(engine::getFormattedString1024ForSize(released)));
    });
    // The result dialog is posted, not waited for; optimizing ends last, which enables the button
    // again.
    workers_.post([this] { showSystemMemoryCleanedDialog(); });
    workers_.onMain([this] { setOptimizing(false); });
}

void SystemTools::buttonSystemMemoryCloseClicked() {
    removeSystemMemory();
    reloadTableViewWarnings();
    // A model reset clears the view's selection, so the memory row is selected again.
    selectWarningsRow(int(kWarningSystemMemory));
}

void SystemTools::showSystemMemoryCleanedDialog() {
    if (context_.dialogs) emit memoryResultAsked();
}

void SystemTools::removeSystemMemoryCleanedDialog() { emit memoryResultRemoveAsked(); }

void SystemTools::buttonResultOKSystemMemoryClicked() {
    // The figures again, all but the Tools page's status.
    tellMemoryFigures(false);
    removeSystemMemoryCleanedDialog();
}

// ---- startup items

void SystemTools::showStartupIssues() {
    if (context_.dialogs) emit startupItemsDialogAsked();
}

void SystemTools::removeStartupIssues() { emit startupItemsDialogRemoveAsked(); }

void SystemTools::arrayStartupIssuesDeselectAll() {
    for (StartupItem& item : arrayStartupIssues) item.mark = 0;
}

void SystemTools::enableOrDisableButtonStartupIssues() {
    emit removeStartupEnabledChanged(anyStartupItemMarked(arrayStartupIssues));
}

bool SystemTools::itemRefShouldBeDeletedWithPath(const std::string& path) const {
    // Qualified, so the free function is called rather than this member.
    return ostrelle::itemRefShouldBeDeletedWithPath(arrayStartupIssues, path);
}

void SystemTools::buttonStartupIssuesClicked() {
    // Off the main thread, as the tools' other work: the window answers
    // meanwhile, and the button stays off until the next ticks.
    if (removingStartupItems_ || workers_.stopping()) return;
    removingStartupItems_ = true;
    emit removeStartupEnabledChanged(false);
    // A remover given in the context takes the place of removeMarkedStartupItems.
    std::function<int(const StartupItemList&)> remove = context_.removeStartupItems;
    if (!remove) remove = removeMarkedStartupItems;
    // The worker gets its own copy of the list, so ticks made meanwhile on the main thread do not
    // reach it.
    workers_.start([this, items = arrayStartupIssues, remove = std::move(remove)] {
        const int removed = remove(items);
        workers_.post([this, removed] {
            // Back on the main thread: the flag clears, the warnings are refreshed and the count
            // is shown.
            removingStartupItems_ = false;
            scanForWarnings();
            emit loginItemsRemoved();
            showStartupIssuesRemoved(removed);
        });
    });
}

void SystemTools::showStartupIssuesRemoved(int removed) {
    if (!connected_) return;
    emit startupResultAsked(QString::fromUtf8(kStartupItemsRemoved), QString::number(removed),
                            QString::fromUtf8(kProgramsRemoved), QString());
}

void SystemTools::extensionsRemoved(int startupItems, const std::vector<ExtRemoved>& removed) {
    if (startupItems > 0) emit loginItemsRemoved();
    int total = 0;
    for (const ExtRemoved& each : removed) total += each.count;
    showExtensionsRemoved(startupItems, total, QString::fromStdString(describeRemovals(removed)));
}

void SystemTools::showExtensionsRemoved(int startupItems, int total, const QString& details) {
    if (!connected_) return;
    // If startup items were all that was removed (2 of 2), the startup result is shown. With 5
    // removed in total, 2 of them startup items, the extensions result shows 5 with the details.
    if (total <= startupItems) {
        showStartupIssuesRemoved(startupItems);
        return;
    }
    emit startupResultAsked(QStringLiteral("Extensions Removed"), QString::number(total),
                            QStringLiteral("Items Removed."), details);
}

void SystemTools::buttonStartupIssuesCloseClicked() {
    removeStartupIssues();
    reloadTableViewWarnings();
    // The startup row is selected again after the reset drops the selection.
    selectWarningsRow(int(kWarningStartupIssues));
}

}  // namespace ostrelle
