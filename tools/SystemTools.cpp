/*
 * Runs the system tools' warnings table. A refresh on a worker thread gathers the startup items,
 * volumes and RAM figures and hands them to the main thread, which stores them in
 * arrayStartupIssues, arrayVolumes and arrayWarnings and reloads the tables. A warning row's
 * button opens the startup items dialog, the disk space panel or the memory panel, or emits a
 * signal for the extensions and photos tools. The memory panel's Optimize starts a worker that has
 * the deletion helper free RAM, waits, runs a refresh and shows the released amount. Removing the
 * marked startup items shows their count in a second result dialog. shutDown stops the workers and
 * drops every connection this object sends.
 */
#include "SystemTools.h"

#include <QAbstractButton>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Clock.h"
#include "DeletionFrontDoor.h"
#include "Drawing.h"
#include "Images.h"
#include "MemoryFigures.h"
#include "SizeText.h"
#include "Threads.h"
#include "ToolImages.h"
#include "WarningFigures.h"
#include "WindowDialogs.h"

namespace ostrelle {

namespace {

// Our own artwork for each warning, by the warning's position.
constexpr const char* kWarningIcons[5] = {"Warning Startup.png", "Warning Drive.png", "Warning Memory.png",
                                          "Warning Extensions.png", "Warning Photos.png"};
// The startup result view uses the same frame as the memory panel.
constexpr QRect kResultFrame(173, 94, 666, 332);
constexpr const char* kStartupItemsRemoved = "Startup Items Removed";
constexpr const char* kProgramsRemoved = "Programs Removed from Startup.";
constexpr int kToolsWindowHeight = 521;
// How often the waiting threads look at the flags they wait on.
constexpr double kPollSeconds = 0.5;

}  // namespace

// What the threads share with the object.
struct SystemTools::Shared {
    // Each refresh worker holds this lock for its whole run. scanForWarningsThread only tries to
    // take it.
    std::mutex refreshMutex;
    // Set when a refresh is asked for, and cleared once the last asked-for refresh has written its
    // figures. The freeing thread polls it.
    std::atomic<bool> running{false};
    // Refreshes asked for and refreshes that wrote their figures (main thread).
    int requested = 0;
    // With two refreshes asked for, requested is 2. The first to finish makes finished 1 and
    // running stays true; the second makes it 2 and clears running.
    int finished = 0;
};

// What a refresh reads of the system, off the main thread.
struct SystemTools::Figures {
    StartupItemList startupItems;
    VolumeList volumes;
    platform::RAMInfo ram;
};

SystemTools::SystemTools() : shared_(std::make_shared<Shared>()) {}

SystemTools::~SystemTools() {
    // The startup result view has no parent, so it is deleted here, after the workers are torn
    // down.
    shutDown();
    delete viewResultStartupIssues_.data();
}

void SystemTools::shutDown() {
    // The disk usage scan's abort flag is set before the workers are torn down.
    if (spacePanel_) spacePanel_->diskUsage().abortDiskUsageScan = true;
    workers_.tearDown();
    // Clearing context_ and connected_ lets a later connect run again. Panels already made are
    // kept, because connect builds them only while memoryPanel_ is null.
    context_ = {};
    connected_ = false;
    // Drops every connection whose sender is this object, including the panel and dialog signals
    // it emits.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

bool SystemTools::scanForWarningsRunning() const { return shared_->running; }

bool SystemTools::threadsRunning() const { return workers_.running(); }

void SystemTools::connect(SystemToolsContext context) {
    // A second connect without a shutDown in between is ignored.
    if (connected_) return;
    connected_ = true;
    context_ = std::move(context);
    // The panels are made with the window, once the application is up.
    if (!memoryPanel_) {
        memoryPanel_ = std::make_unique<SystemMemoryPanel>();
        viewResultStartupIssues_ = new controls::ViewResult;
        viewResultStartupIssues_->setGeometry(controls::qtFrameFromCocoa(kResultFrame, kToolsWindowHeight));
        startupResult_ = buildResultDialog(viewResultStartupIssues_, QString::fromUtf8(kStartupItemsRemoved),
                                           QString::fromUtf8(kProgramsRemoved));
        // The details label spans the static line's width and sits below the number line, at y
        // 174.
        const QRect line = startupResult_.staticField->geometry();
        startupResultDetails_ = new QLabel(viewResultStartupIssues_);
        startupResultDetails_->setGeometry(line.x(), 174, line.width(), 40);
        startupResultDetails_->setFont(controls::systemFont(13));
        startupResultDetails_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        startupResultDetails_->setWordWrap(true);
        // Hidden until showExtensionsRemoved has details to show.
        startupResultDetails_->hide();
        spacePanel_ = std::make_unique<DiskSpacePanel>();
        // The panel writes the drive warning from the volume it shows, and
        // its browser's entries are shown in the file manager by others.
        QObject::connect(spacePanel_.get(), &DiskSpacePanel::volumeChosen, this,
                         [this](const Volume& volume) { writeDriveEntry(volume); });
        // Closing the disk space panel reloads the table and reselects the drive row.
        QObject::connect(spacePanel_.get(), &DiskSpacePanel::closed, this, [this] {
            reloadTableViewWarnings();
            selectWarningsRow(int(kWarningDriveUtilization));
        });
        QObject::connect(&spacePanel_->diskUsage(), &DiskUsageBrowser::revealAsked, this,
                         &SystemTools::revealInFileManagerAsked);
    }
    // Each connect hands the space panel a pointer to arrayVolumes.
    connectSpacePanel();
    const auto image = [this](const char* name) { return toolImage(context_.imagesFolder, name); };
    const auto closeImages = [&](controls::SmallImageButton* button) {
        button->setImageNormalHover(image("close-dialog-normal.png"), image("close-dialog-hover.png"));
    };
    const auto okImages = [&](controls::HoverButtonResultOK* button) {
        button->setImageNormalImageHoverImagePressed(image("Result OK normal.png"), image("Result OK hover.png"),
                                                     image("Result OK selected.png"));
    };

    // The delegates may be unset; their actions are wired only when present.
    if (tableViewWarningsDelegate) {
        tableViewWarningsDelegate->setViewTransparent(context_.overlayCounter);
        tableViewWarningsDelegate->setButtonAction([this](QObject* sender) { tableViewWarningsButtonClicked(sender); });
    }
    if (tableViewStartupIssuesDelegate)
        tableViewStartupIssuesDelegate->setCheckBoxAction([this](int) { enableOrDisableButtonStartupIssues(); });

    // Memory panel and its result.
    SystemMemoryPanel& panel = *memoryPanel_;
    closeImages(panel.buttonSystemMemoryClose);
    closeImages(panel.buttonResultCloseSystemMemory);
    okImages(panel.buttonResultOKSystemMemory);
    // Each connection uses the button as its context, so it ends when the button is destroyed.
    QObject::connect(panel.buttonSystemMemory, &QPushButton::clicked, panel.buttonSystemMemory,
                     [this] { buttonSystemMemoryClicked(memoryPanel_->buttonSystemMemory); });
    QObject::connect(panel.buttonSystemMemoryClose, &QPushButton::clicked, panel.buttonSystemMemoryClose,
                     [this] { buttonSystemMemoryCloseClicked(memoryPanel_->buttonSystemMemoryClose); });
    // OK and close of the memory result both go to the same handler.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(panel.buttonResultOKSystemMemory),
                                    static_cast<QAbstractButton*>(panel.buttonResultCloseSystemMemory)})
        QObject::connect(button, &QPushButton::clicked, button, [this, button] { buttonResultOKSystemMemoryClicked(button); });

    // Startup items dialog and its result.
    if (context_.viewStartupIssues) {
        // The close button is placed in the startup view's top right corner, 10 px in from the
        // edges.
        buttonStartupIssuesClose_ = new controls::SmallImageButton(context_.viewStartupIssues);
        const QSize size = controls::SmallImageButton::kImageSize;
        buttonStartupIssuesClose_->setGeometry(context_.viewStartupIssues->width() - size.width() - 10, 10,
                                               size.width(), size.height());
        closeImages(buttonStartupIssuesClose_);
        QObject::connect(buttonStartupIssuesClose_, &QPushButton::clicked, buttonStartupIssuesClose_,
                         [this] { buttonStartupIssuesCloseClicked(buttonStartupIssuesClose_); });
    }
    if (context_.buttonRemoveStartup) {
        QAbstractButton* remove = context_.buttonRemoveStartup;
        QObject::connect(remove, &QAbstractButton::clicked, remove, [this, remove] { buttonStartupIssuesClicked(remove); });
        // Remove starts disabled; a check box click enables it once an item is marked.
        remove->setEnabled(false);
    }
    closeImages(startupResult_.close);
    okImages(startupResult_.ok);
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(startupResult_.ok), static_cast<QAbstractButton*>(startupResult_.close)})
        QObject::connect(button, &QPushButton::clicked, button, [this, button] { buttonResultOKStartupIssuesClicked(button); });
}

// ---- warnings

void SystemTools::populateWarnings(const std::filesystem::path& images) {
    // kWarningIcons is read with the same index, so there must be no more descriptions than its
    // five names.
    for (size_t i = 0; i < std::size(kWarningDescriptions); ++i) {
        WarningEntry entry;
        entry.description = kWarningDescriptions[i];
        entry.icon = platform::imageNamedIn(images, kWarningIcons[i]);
        // The drive and memory entries start with a count of 0; the other entries keep the default
        // count.
        if (i == kWarningDriveUtilization || i == kWarningSystemMemory) entry.count = 0;
        arrayWarnings.push_back(std::move(entry));
    }
}

void SystemTools::reloadTableViewWarnings() {
    if (tableViewWarningsDelegate) tableViewWarningsDelegate->reloadData();
}

void SystemTools::reloadTableViewStartupIssues() {
    if (tableViewStartupIssuesDelegate) tableViewStartupIssuesDelegate->reloadData();
}

void SystemTools::scanForWarnings() {
    // Once the workers are stopping, no new refresh is started.
    if (workers_.stopping()) return;
    Shared* shared = shared_.get();
    // running and requested change on the main thread before the worker starts, so anyone polling
    // running sees the refresh as pending at once.
    shared->running = true;
    shared->requested++;
    workers_.start([this, shared] {
        // One refresh at a time: this one starts when the one before is done.
        std::lock_guard lock(shared->refreshMutex);
        const auto onMain = [this](const std::function<void()>& fn) { workers_.onMain(fn); };
        // The startup list is emptied on the main thread before the slow gathering, so the table
        // shows no stale items meanwhile.
        onMain([this] {
            arrayStartupIssues.clear();
            reloadTableViewStartupIssues();
        });
        // Stopping is checked again after the list is cleared and before the system is read.
        if (workers_.stopping()) return;
        Figures figures{gatherStartupItems(), listVolumesForSelector(), platform::getRAMInfo()};
        // The volumes are copied because figures is moved into applyFigures; the copy feeds the
        // selector afterwards.
        VolumeList again = figures.volumes;
        onMain([this, &figures] { applyFigures(std::move(figures)); });
        onMain([this, shared] {
            // Only the last refresh asked for may say the figures are current.
            if (++shared->finished == shared->requested) shared->running = false;
        });
        // After the figures are applied, the selector goes back to the first volume, and the drive
        // entry is rewritten from that first volume. This overrides the selected volume that
        // applyFigures wrote.
        onMain([this, &again] {
            applyVolumeListing(std::move(again));
            selectPopUpButtonSpaceVolumesSelectorItemAtIndex(0);
            if (!arrayVolumes.empty()) writeDriveEntry(arrayVolumes.front());
            systemMem();
        });
    });
}

void SystemTools::scanForWarningsThread() {
    // Off the main thread, the call returns without doing anything.
    if (!platform::isMainThread()) return;
    // try_to_lock keeps the main thread from blocking behind a worker's refresh.
    std::unique_lock lock(shared_->refreshMutex, std::try_to_lock);
    // A refresh under way brings the figures up to date itself.
    if (!lock.owns_lock()) return;
    arrayStartupIssues.clear();
    reloadTableViewStartupIssues();
    // The figures are gathered right here on the main thread, not on a worker.
    applyFigures({gatherStartupItems(), listVolumesForSelector(), platform::getRAMInfo()});
    // running is cleared only if no asked-for refresh is still outstanding. This path does not
    // count as a request.
    if (shared_->finished == shared_->requested) shared_->running = false;
    driveUtil();
    systemMem();
}

void SystemTools::applyFigures(Figures figures) {
    // The warning entries are built on the first figures to arrive.
    if (arrayWarnings.empty()) populateWarnings(context_.imagesFolder);
    arrayStartupIssues = std::move(figures.startupItems);
    // The startup row's number is the count of gathered startup items.
    arrayWarnings[kWarningStartupIssues].sizeNum = std::int64_t(arrayStartupIssues.size());
    reloadTableViewStartupIssues();
    applyVolumeListing(std::move(figures.volumes));
    // Without a space panel, the first volume is used.
    const int selected = spacePanel_ ? spacePanel_->selectedIndex() : 0;
    // A selection out of range, such as -1 or past the end of the list, leaves the drive entry
    // unchanged.
    if (selected >= 0 && selected < int(arrayVolumes.size())) writeDriveEntry(arrayVolumes[size_t(selected)]);
    writeMemoryEntry(figures.ram);
    reloadTableViewWarnings();
}

void SystemTools::writeDriveEntry(const Volume& volume) {
    // Before the entries exist, nothing is written.
    if (arrayWarnings.size() <= kWarningDriveUtilization) return;
    WarningEntry& drive = arrayWarnings[kWarningDriveUtilization];
    drive.count = volume.totalBytes;
    drive.memoryUsed = volume.usedBytes;
    // count holds the total, memoryUsed the used bytes, and sizeNum the percentage from
    // usedPercent.
    drive.sizeNum = std::int64_t(usedPercent(volume.usedBytes, volume.totalBytes));
}

void SystemTools::selectWarningsRow(int row) {
    if (tableViewWarningsDelegate && tableViewWarningsDelegate->tableView())
        tableViewWarningsDelegate->tableView()->selectRow(row);
}

void SystemTools::tableViewWarningsButtonClicked(QObject* sender) {
    if (!tableViewWarningsDelegate) return;
    // A negative row means the sender is not one of the rows' buttons.
    const int row = tableViewWarningsDelegate->rowForView(sender);
    if (row < 0) return;
    // While another scan or clean runs, the process-running dialog is shown instead of any tool.
    if (context_.otherRuns && context_.otherRuns->scanOrCleanRunning()) {
        if (context_.dialogs) context_.dialogs->showProcessRunningDialog();
        return;
    }
    // The action is chosen by comparing the row's description, so a row whose text matches none of
    // the five does nothing.
    const std::string& name = arrayWarnings[size_t(row)].description;
    if (name == kWarningDescriptions[kWarningStartupIssues]) {
        // Marks are cleared and Remove is disabled first, so the dialog opens with nothing
        // checked.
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
    // Only a selection past the first item is remembered by name. Index 0, -1 and out-of-range
    // indexes leave remembered empty.
    if (selected > 0 && size_t(selected) < arrayVolumes.size()) remembered = arrayVolumes[size_t(selected)].name();
    int widest = 0;
    QStringList titles;
    for (const Volume& volume : listing) {
        const QString title = QString::fromStdString(volume.name());
        titles.push_back(title);
        // The widest title, measured in the 13-point system font, sets the selector's width.
        widest = std::max(widest, int(controls::textWidth(title, controls::systemFont(13))));
    }
    // The choice is computed before arrayVolumes is replaced, while listing still holds the new
    // volumes.
    const int chosen = chosenVolumeIndex(listing, remembered);
    arrayVolumes = std::move(listing);
    // arrayVolumes is updated even when there is no space panel to show it.
    if (!spacePanel_) return;
    spacePanel_->listVolumes(titles, widest);
    selectPopUpButtonSpaceVolumesSelectorItemAtIndex(chosen);
}

void SystemTools::selectPopUpButtonSpaceVolumesSelectorItemAtIndex(int index) {
    if (spacePanel_) spacePanel_->selectVolume(index);
}

void SystemTools::driveUtil() {
    // A fresh listing is read, then the first volume is always selected and written, whatever was
    // chosen before.
    getDriveSpace();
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

void SystemTools::systemMem() {
    // No figures before the first refresh: the panel keeps its empty texts.
    if (arrayWarnings.size() <= kWarningSystemMemory || !arrayWarnings[kWarningSystemMemory].memoryUsed) return;
    // count holds the total and memoryUsed the used bytes, as writeMemoryEntry stores them.
    const WarningEntry& memory = arrayWarnings[kWarningSystemMemory];
    if (memoryPanel_) memoryPanel_->setFigures(*memory.memoryUsed, memory.count.value_or(0), true);
}

void SystemTools::writeMemoryEntry(const platform::RAMInfo& ram) {
    if (arrayWarnings.size() <= kWarningSystemMemory) return;
    WarningEntry& memory = arrayWarnings[kWarningSystemMemory];
    // Same layout as the drive entry: total in count, used in memoryUsed, percentage in sizeNum.
    memory.count = ram.totalBytes;
    memory.memoryUsed = ram.usedBytes;
    memory.sizeNum = std::int64_t(usedPercent(ram.usedBytes, ram.totalBytes));
}

void SystemTools::showSystemMemory() {
    if (!context_.dialogs || !memoryPanel_) return;
    // The figures of this moment, not of the last refresh.
    writeMemoryEntry(platform::getRAMInfo());
    systemMem();
    // The overlay tracks Optimize and close for hover.
    context_.dialogs->showOverlayDialog(memoryPanel_->viewSystemMemory,
                                        {memoryPanel_->buttonSystemMemory, memoryPanel_->buttonSystemMemoryClose});
}

void SystemTools::removeSystemMemory() {
    if (context_.dialogs && memoryPanel_) context_.dialogs->removeOverlayDialog(memoryPanel_->viewSystemMemory);
}

void SystemTools::buttonSystemMemoryClicked(QObject*) {
    // One freeing at a time: the button stays disabled while it runs.
    if (!memoryPanel_ || memoryPanel_->buttonSystemMemory->disabled()) return;
    memoryPanel_->setOptimizing(true);
    // RAM is measured before the worker starts, and the worker gets that reading by value.
    workers_.start([this, before = platform::getRAMInfo()] { freeRAMThread(before); });
}

void SystemTools::freeRAMThread(const platform::RAMInfo& before) {
    // With no deletion object, no freeing is asked for and the first wait returns at once.
    engine::DeletionFrontDoor* const deletion = context_.deletion;
    // Polls every half second until busy turns false or the workers are stopping.
    const auto waitWhile = [&](const std::function<bool()>& busy) {
        while (busy() && !workers_.stopping()) workers_.sleepFor(kPollSeconds);
    };
    if (deletion) deletion->freeRAMViaHelperTool();
    waitWhile([&] { return deletion && deletion->helperOpsRunning(); });
    // The system settles before it is measured again.
    workers_.sleepFor(5.0);
    // The released amount compares the reading taken before the click with one taken after the
    // pause.
    const std::uint64_t released = platform::releasedBytes(before, platform::getRAMInfo());
    // A refresh is asked for on the main thread, and this thread then waits for running to clear,
    // so the table holds fresh figures before the result is shown.
    workers_.onMain([this] { scanForWarnings(); });
    waitWhile([&] { return shared_->running.load(); });
    workers_.onMain([this, released] {
        memoryPanel_->setReleasedAmount(QString::fromStdString(engine::getFormattedString1024ForSize(released)));
    });
    // The result dialog follows the released amount's text, and Optimize is re-enabled last.
    workers_.post([this] { showSystemMemoryCleanedDialog(); });
    workers_.onMain([this] { memoryPanel_->setOptimizing(false); });
}

QString SystemTools::lastReleasedText() const {
    // Returns an empty string before connect has built the panel.
    return memoryPanel_ ? memoryPanel_->textFieldCleanedSystemMemory->text() : QString();
}

void SystemTools::buttonSystemMemoryCloseClicked(QObject*) {
    // Closing the memory panel reloads the table and reselects the memory row.
    removeSystemMemory();
    reloadTableViewWarnings();
    selectWarningsRow(int(kWarningSystemMemory));
}

void SystemTools::showSystemMemoryCleanedDialog() {
    if (!context_.dialogs || !memoryPanel_) return;
    context_.dialogs->showOverlayDialog(
        memoryPanel_->viewResultSystemMemory,
        {memoryPanel_->buttonResultOKSystemMemory, memoryPanel_->buttonResultCloseSystemMemory});
}

void SystemTools::removeSystemMemoryCleanedDialog() {
    if (context_.dialogs && memoryPanel_) context_.dialogs->removeOverlayDialog(memoryPanel_->viewResultSystemMemory);
}

void SystemTools::buttonResultOKSystemMemoryClicked(QObject*) {
    if (!memoryPanel_) return;
    // The panel is refilled from the stored memory entry, when there is one, before the result is
    // removed.
    if (arrayWarnings.size() > kWarningSystemMemory && arrayWarnings[kWarningSystemMemory].memoryUsed) {
        const WarningEntry& memory = arrayWarnings[kWarningSystemMemory];
        memoryPanel_->setFigures(*memory.memoryUsed, memory.count.value_or(0), false);
    }
    removeSystemMemoryCleanedDialog();
}

// ---- startup items

void SystemTools::showStartupIssues() {
    if (!context_.viewStartupIssues || !context_.dialogs) return;
    // Any earlier showing of the startup view is removed first.
    removeStartupIssues();
    // The frame is 567 by 390 at (222, 66), measured from the window's bottom left.
    context_.viewStartupIssues->setGeometry(controls::qtFrameFromCocoa(QRect(222, 66, 567, 390), kToolsWindowHeight));
    std::vector<controls::HoverTrackingButton*> buttons;
    // The close button is tracked only if connect made it.
    if (buttonStartupIssuesClose_) buttons.push_back(buttonStartupIssuesClose_);
    context_.dialogs->showOverlayDialog(context_.viewStartupIssues, buttons);
}

void SystemTools::removeStartupIssues() {
    if (context_.viewStartupIssues && context_.dialogs) context_.dialogs->removeOverlayDialog(context_.viewStartupIssues);
}

void SystemTools::arrayStartupIssuesDeselectAll() {
    // A mark of 0 is unmarked.
    for (StartupItem& item : arrayStartupIssues) item.mark = 0;
}

void SystemTools::enableOrDisableButtonStartupIssues() {
    // Remove is enabled exactly when anyStartupItemMarked finds a marked item.
    if (context_.buttonRemoveStartup) context_.buttonRemoveStartup->setEnabled(anyStartupItemMarked(arrayStartupIssues));
}

bool SystemTools::itemRefShouldBeDeletedWithPath(const std::string& path) const {
    return ostrelle::itemRefShouldBeDeletedWithPath(arrayStartupIssues, path);
}

void SystemTools::buttonStartupIssuesClicked(QObject*) {
    // The marked items are removed, and their count is kept for the result.
    const int removed = removeMarkedStartupItems(arrayStartupIssues);
    if (context_.buttonRemoveStartup) context_.buttonRemoveStartup->setEnabled(false);
    // A new refresh rebuilds the startup list after the removal.
    scanForWarnings();
    emit loginItemsRemoved();
    showStartupIssuesRemoved(removed);
}

void SystemTools::showStartupIssuesRemoved(int removed) {
    // Nothing is shown before connect has built the result dialog.
    if (!startupResult_.numberField) return;
    // Both texts are reset, since showExtensionsRemoved may have replaced them.
    startupResult_.staticField->setText(QString::fromUtf8(kStartupItemsRemoved));
    startupResult_.trailingField->setText(QString::fromUtf8(kProgramsRemoved));
    startupResultDetails_->clear();
    startupResultDetails_->hide();
    layoutResultDialog(startupResult_, QString::number(removed));
    showStartupIssuesCleanedDialog();
}

void SystemTools::showExtensionsRemoved(int startupItems, int total, const QString& details) {
    if (!startupResult_.numberField) return;
    // With startupItems 3 and total 3, the plain startup result shows 3. With total 5, "Extensions
    // Removed" shows 5 and the details.
    if (total <= startupItems) {
        showStartupIssuesRemoved(startupItems);
        return;
    }
    startupResult_.staticField->setText(QStringLiteral("Extensions Removed"));
    startupResult_.trailingField->setText(QStringLiteral("Items Removed."));
    startupResultDetails_->setText(details);
    startupResultDetails_->show();
    layoutResultDialog(startupResult_, QString::number(total));
    showStartupIssuesCleanedDialog();
}

void SystemTools::buttonStartupIssuesCloseClicked(QObject*) {
    removeStartupIssues();
    reloadTableViewWarnings();
    selectWarningsRow(int(kWarningStartupIssues));
}

void SystemTools::showStartupIssuesCleanedDialog() {
    if (!context_.dialogs || !viewResultStartupIssues_) return;
    // OK and close are the tracked buttons.
    context_.dialogs->showOverlayDialog(viewResultStartupIssues_, {startupResult_.ok, startupResult_.close});
}

void SystemTools::removeStartupIssuesCleanedDialog() {
    if (context_.dialogs && viewResultStartupIssues_) context_.dialogs->removeOverlayDialog(viewResultStartupIssues_);
}

// OK and close both only remove the result.
void SystemTools::buttonResultOKStartupIssuesClicked(QObject*) { removeStartupIssuesCleanedDialog(); }

}  // namespace ostrelle
