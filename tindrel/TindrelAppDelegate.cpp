#include "TindrelAppDelegate.h"

#include "KitBackgroundViews.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstring>

#include "Alerts.h"
#include "DistributedNotificationCenter.h"
#include "Log.h"
#include "SizeText.h"
#include "Threads.h"

namespace tindrel {

namespace {

// The interface's texts are looked up with the English text as key; English
// is the only table so far.
QString text(const char* english) { return QString::fromUtf8(english); }
QString text(const std::string& english) { return QString::fromStdString(english); }

std::string sizeText(std::uint64_t bytes) { return engine::getFormattedStringForSize(bytes); }

QLabel* addLabel(QWidget* parent, QLayout* layout, const char* english) {
    auto* label = new QLabel(text(english), parent);
    layout->addWidget(label);
    return label;
}

const char* failureText(FillEnd end) {
    switch (end) {
    case FillEnd::FolderFailed: return "The temporary folder could not be made on the drive";
    case FillEnd::CreateFailed: return "A temporary file could not be made on the drive";
    case FillEnd::WriteFailed: return "Writing to the drive failed";
    case FillEnd::FlushFailed: return "Data could not be flushed to the drive";
    default: return "";
    }
}

}  // namespace

AppDelegate::AppDelegate(toolkit::ShellServices services, TindrelOptions options)
    : toolkit::ToolShell(toolkit::kOstrelleIdentifier, std::move(services)), options_(std::move(options)) {
    if (!options_.volumes) options_.volumes = std::make_shared<MountInfoVolumes>();
    if (!options_.io) options_.io = &PosixFillIO::shared();
    init(true);
}

AppDelegate::~AppDelegate() {
    alive_.reset();
    stopWipeThreads();
}

void AppDelegate::init(bool readRemoteOrder) {
    platform::NSLog("init");
    volumes_.clear();
    abortErasing_ = false;
    wipingProcessOn_ = false;
    numPassSelected_ = 1;
    eraseMethodSelected_ = 0;
    authentication_ = std::make_unique<platform::Authentication>();
    // A remote order is taken only when the program starts; a reload keeps
    // the mode it started in, so an order left in the store never turns the
    // user's session into a remote one.
    // An order is taken once: it is marked taken before it runs, so a Tindrel
    // killed during the fill leaves nothing that the next plain start would
    // carry out by itself (one that cannot be marked is not taken). The rest
    // of the order stays for the remote side; "tdlStatus" reports the end.
    if (readRemoteOrder && authentication_->GetValueForTag("tdlOnline") == std::optional<std::string>("1")) {
        if (authentication_->SetValueForTag("tdlOnline", "0")) {
            cloudInitiation_ = true;
            CDriveName_ = authentication_->GetValueForTag("tdlDrive").value_or("");
            algo_ = authentication_->GetValueForTag("tdlAlgo");
        } else {
            platform::NSLog("The remote order could not be marked as taken; it was not carried out");
        }
    }
    // A wipe killed part-way left its files behind, and with them a full
    // volume: they go before the volumes' free space is read.
    if (readRemoteOrder) {
        std::vector<std::filesystem::path> writable;
        for (const MountedVolume& volume : options_.volumes->mountedVolumes())
            if (!volume.readOnly) writable.push_back(volume.mountPath);
        removeLeftOverFolders(writable);
    }
    loadVolumes();
}

// ---- Window ---------------------------------------------------------------

void AppDelegate::awakeFromNib() {
    if (awoken_) return;
    awoken_ = true;
    cloudTerm_ = false;
    buildWindow();
    refreshVolumeTable();
}

void AppDelegate::buildWindow() {
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->setWindowTitle(QStringLiteral("Tindrel"));
    mainWindow_->resize(800, 520);
    auto* outer = new QVBoxLayout(mainWindow_.get());
    auto* tabs = new toolkit::TabView(mainWindow_.get());
    outer->addWidget(tabs);

    // Page 0: the volume chooser.
    auto* chooser = new QWidget;
    auto* chooserLayout = new QHBoxLayout(chooser);
    tableview_ = new VolumeChooserView(chooser);
    chooserLayout->addWidget(tableview_, 2);
    auto* facts = new QGridLayout;
    const char* factLabels[] = {"Drive Name :", "File System :", "Drive Space :", "Free Space :"};
    // The name, of any length, takes only the room its row and column give it.
    tfDriveName_ = new VolumeNameLabel(chooser);
    tfFileSystem_ = new QLabel(chooser);
    tfDriveSpace_ = new QLabel(chooser);
    tfFreeSpace_ = new QLabel(chooser);
    QLabel* factValues[] = {tfDriveName_, tfFileSystem_, tfDriveSpace_, tfFreeSpace_};
    for (int i = 0; i < 4; ++i) {
        facts->addWidget(new QLabel(text(factLabels[i]), chooser), i, 0);
        facts->addWidget(factValues[i], i, 1);
    }
    // Holds the last listed name for whoever asks; shown among the facts it
    // would read as the Free Space value, so it stays out of sight.
    volLabel_ = new QLabel(chooser);
    volLabel_->hide();
    facts->addWidget(new QLabel(text("Click next to continue"), chooser), 5, 0, 1, 2);
    auto* reload = new QPushButton(text("Reload Drives"), chooser);
    facts->addWidget(reload, 6, 0, 1, 2);
    // The room the titles leave goes to the values, the name's above all:
    // shared with the titles, a long name kept only a third of it.
    facts->setColumnStretch(1, 1);
    chooserLayout->addLayout(facts, 1);
    tabs->addTabViewItem(chooser, QStringLiteral("0"));
    tableview_->setOnRowChosen([this](int row) { tableViewSelectionDidChange(row); });
    QObject::connect(reload, &QPushButton::clicked, [this] { reloadVolumes(); });

    // Page 1: the erase methods.
    auto* methods = new QWidget;
    auto* methodLayout = new QVBoxLayout(methods);
    addLabel(methods, methodLayout, "Select wiping method");
    auto* group = new QButtonGroup(methods);
    const auto& buttons = eraseMethodButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (i == 0) addLabel(methods, methodLayout, "Low");
        if (i == 2) addLabel(methods, methodLayout, "Medium");
        if (i == 4) addLabel(methods, methodLayout, "High");
        if (i == 7) addLabel(methods, methodLayout, "High-Security Algorithm");
        auto* button = new QRadioButton(text(buttons[i].title), methods);
        group->addButton(button, static_cast<int>(i));
        methodLayout->addWidget(button);
        methodButtons_.push_back(button);
        QObject::connect(button, &QRadioButton::clicked, [this, i] { chooseMethod(static_cast<int>(i)); });
    }
    auto* unsecured = new QHBoxLayout;
    unsecured->addWidget(new QLabel(text("Unsecured Data: "), methods));
    tfUnsecuredData_ = new QLabel(methods);
    unsecured->addWidget(tfUnsecuredData_);
    methodLayout->addLayout(unsecured);
    tabs->addTabViewItem(methods, QStringLiteral("1"));

    // Page 2: the progress of a wipe.
    auto* progress = new QWidget;
    auto* progressLayout = new QVBoxLayout(progress);
    addLabel(progress, progressLayout, "Erasing free space data securely");
    labelPhase_ = addLabel(progress, progressLayout, "Phase 1: Analyzing Data..");
    piDataWipe_ = new QProgressBar(progress);
    piDataWipe_->setRange(0, 100);
    progressLayout->addWidget(piDataWipe_);
    auto* figures = new QGridLayout;
    const char* figureLabels[] = {"Elapsed Time:", "Erased Data:", "Free Space:"};
    QLabel** figureValues[] = {&tfElapsedTime_, &tfElapsedData_, &tfFreespaceData_};
    for (int i = 0; i < 3; ++i) {
        figures->addWidget(new QLabel(text(figureLabels[i]), progress), i, 0);
        *figureValues[i] = new QLabel(progress);
        figures->addWidget(*figureValues[i], i, 1);
    }
    progressLayout->addLayout(figures);
    tabs->addTabViewItem(progress, QStringLiteral("2"));
    setTabView(tabs);

    // The bottom row.
    auto* bottom = new QHBoxLayout;
    buttonHome_ = new QPushButton(text("Home"), mainWindow_.get());
    bottom->addWidget(buttonHome_);
    using toolkit::ShellButton;
    bottom->addWidget(shellButtons({ShellButton::Facebook, ShellButton::Twitter, ShellButton::GooglePlus,
                                    ShellButton::Help, ShellButton::Portal},
                                   mainWindow_.get()));
    bottom->addStretch(1);
    buttonBack_ = new QPushButton(text("Back"), mainWindow_.get());
    buttonNext_ = new QPushButton(text("Next"), mainWindow_.get());
    buttonProceed_ = new QPushButton(text("Proceed"), mainWindow_.get());
    buttonCancel_ = new QPushButton(text("Cancel"), mainWindow_.get());
    // The end of a wipe can be left from the page too, whatever became of
    // the completion window.
    buttonCompletedOK_ = new QPushButton(text("OK"), mainWindow_.get());
    for (QPushButton* button : {buttonBack_, buttonNext_, buttonProceed_, buttonCancel_, buttonCompletedOK_})
        bottom->addWidget(button);
    outer->addLayout(bottom);
    QObject::connect(buttonHome_, &QPushButton::clicked, [this] { goToHome(); });
    QObject::connect(buttonBack_, &QPushButton::clicked, [this] { back(); });
    QObject::connect(buttonNext_, &QPushButton::clicked, [this] { next(); });
    QObject::connect(buttonProceed_, &QPushButton::clicked, [this] { proceed(true); });
    QObject::connect(buttonCancel_, &QPushButton::clicked, [this] { cancelWipe(); });
    QObject::connect(buttonCompletedOK_, &QPushButton::clicked, [this] { OKBtn(); });
    setWindow(mainWindow_.get());

    // The completion window: a dialog of the main window, so it stays above it.
    windowCompleted_ = std::make_unique<QWidget>(mainWindow_.get(), Qt::Dialog);
    windowCompleted_->setWindowTitle(QStringLiteral("Tindrel"));
    toolkit::paintWholeWindowWhite(windowCompleted_.get());
    // It says that the wipe finished, on which volume, and what reached the
    // disk; its size follows what it holds, so nothing of it is cut off.
    auto* completedLayout = new QVBoxLayout(windowCompleted_.get());
    completedLayout->setContentsMargins(24, 20, 24, 16);
    completedLayout->setSpacing(10);
    completedLayout->setSizeConstraint(QLayout::SetFixedSize);
    QWidget* completed = windowCompleted_.get();
    tfCompletedTitle_ = addLabel(completed, completedLayout, "Wiping process finished");
    QFont bold = tfCompletedTitle_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    tfCompletedTitle_->setFont(bold);
    auto* completedFacts = new QGridLayout;
    completedFacts->setHorizontalSpacing(12);
    const char* completedLabels[] = {"Drive Name :", "Free Space :", "Erased Data:"};
    QLabel** completedValues[] = {&tfCompletedDrive_, &tfCleanedSize_, &tfCompletedErased_};
    for (int i = 0; i < 3; ++i) {
        completedFacts->addWidget(new QLabel(text(completedLabels[i]), completed), i, 0);
        *completedValues[i] = new QLabel(completed);
        completedFacts->addWidget(*completedValues[i], i, 1);
    }
    completedFacts->setColumnStretch(1, 1);
    completedLayout->addLayout(completedFacts);
    tfUnwipedNote_ = new QLabel(completed);
    tfUnwipedNote_->setWordWrap(true);
    // A wrapped text is given its width, so the window's height is worked out for it.
    tfUnwipedNote_->setFixedWidth(380);
    tfUnwipedNote_->hide();
    completedLayout->addWidget(tfUnwipedNote_);
    auto* ok = new QPushButton(text("OK"), completed);
    ok->setDefault(true);
    completedLayout->addWidget(ok, 0, Qt::AlignRight);
    QObject::connect(ok, &QPushButton::clicked, [this] { OKBtn(); });
    // Closed from its title bar it does what OK does: the way back stays open.
    windowCompleted_->installEventFilter(&completedClose_);
    completedClose_.onClose = [this] {
        std::weak_ptr<int> alive = alive_;
        platform::dispatchAsyncMain([this, alive] {
            if (alive.lock() && wipingProcessOn_ == false && tabView() &&
                tabView()->selectedIdentifier() == QStringLiteral("2"))
                back();
        });
    };
}

bool AppDelegate::CloseWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && onClose) onClose();
    return QObject::eventFilter(watched, event);
}

void AppDelegate::refreshVolumeTable() {
    if (!tableview_) return;
    QStringList names;
    for (const MountedVolume& volume : volumes_) names.append(text(volume.name));
    if (!rowIsListed(selectedTableRow_)) selectedTableRow_ = 0;
    tableview_->setNames(names, static_cast<int>(selectedTableRow_));
    volLabel_->setText(volumes_.empty() ? QString() : text(volumes_.back().name));
    setSelectedVolumeDescription();
}

void AppDelegate::applicationDidFinishLaunching() {
    terminateThread_ = false;
    center_ = std::make_unique<platform::DistributedNotificationCenter>(options_.notificationBus);
    if (!center_->addObserver("cancel wipe", "cancel", [this](const std::string&, const std::string&) { cancelProcess(); }))
        platform::NSLog("The cancel notification cannot be received: no session bus");
    setHideIBObjectsAtLaunch();
    createBuffersForErasing();
    setSelectedVolumeDescription();
    if (quitRequested_) return;
    if (cloudInitiation_) {
        myCloud();
        tdlTimer_ = std::make_unique<platform::Timer>(60, true, [this] { checkForTermination(); });
        tdlTimer_->start();
    } else if (window()) {
        centreWindow();
        window()->show();
    }
}

void AppDelegate::applicationWillTerminate() { stopWipeThreads(); }

bool AppDelegate::windowShouldClose() {
    if (!wipingProcessOn_) return true;
    platform::Alerts::runModal({"Wiping process is On", "Cancel wiping and then quit the application", {"OK"}},
                               window());
    return false;
}

void AppDelegate::createBuffersForErasing() {
    if (!buffers_) buffers_ = std::make_unique<engine::PatternBuffers>();
}

// ---- Volume chooser ---------------------------------------------------------

void AppDelegate::loadVolumes() {
    volumes_.clear();
    for (MountedVolume& volume : options_.volumes->mountedVolumes()) {
        if (cloudInitiation_ && volume.name != CDriveName_) continue;
        volumes_.push_back(std::move(volume));
    }
    selectedTableRow_ = defaultRow();
    if (volumes_.empty() && cloudInitiation_) {
        setStatus("3");
        quit();
    }
}

long AppDelegate::defaultRow() const {
    // The start-up volume is never offered first when there is another.
    for (size_t row = 0; row < volumes_.size(); ++row)
        if (!volumes_[row].startupVolume) return static_cast<long>(row);
    return 0;
}

void AppDelegate::tableViewSelectionDidChange(int row) {
    // An empty selection keeps the volume chosen before.
    if (!rowIsListed(row)) return;
    selectedTableRow_ = row;
    setSelectedVolumeDescription();
}

void AppDelegate::setSelectedVolumeDescription() {
    if (!tfDriveName_) return;
    tfDriveName_->setWholeText(text(nameSelectedVolume()));
    tfFileSystem_->setText(text(fileSystemSelectedVolume()));
    tfDriveSpace_->setText(text(capacityOfDisk()));
    tfFreeSpace_->setText(rowIsListed(selectedTableRow_) ? text(sizeText(freeSpaceOnDisk())) : QString());
}

std::string AppDelegate::nameSelectedVolume() const {
    return rowIsListed(selectedTableRow_) ? volumes_[static_cast<size_t>(selectedTableRow_)].name : std::string();
}

std::string AppDelegate::fileSystemSelectedVolume() const {
    return rowIsListed(selectedTableRow_) ? volumes_[static_cast<size_t>(selectedTableRow_)].fileSystem : std::string();
}

std::string AppDelegate::capacityOfDisk() const {
    return rowIsListed(selectedTableRow_) ? sizeText(volumes_[static_cast<size_t>(selectedTableRow_)].totalBytes)
                                          : std::string();
}

std::uint64_t AppDelegate::freeSpaceOnDisk() const {
    return rowIsListed(selectedTableRow_) ? volumes_[static_cast<size_t>(selectedTableRow_)].freeBytes : 0;
}

std::optional<std::filesystem::path> AppDelegate::getVolumePathForRow(long row) const {
    if (!rowIsListed(row)) return std::nullopt;
    return volumes_[static_cast<size_t>(row)].mountPath;
}

// ---- Wipe control -----------------------------------------------------------

void AppDelegate::setHideIBObjectsAtLaunch() {
    if (buttonBack_) {
        buttonBack_->hide();
        buttonProceed_->hide();
        buttonCancel_->hide();
        buttonCompletedOK_->hide();
        buttonHome_->show();
        buttonNext_->show();
    }
    wipingProcessOn_ = false;
}

void AppDelegate::next() {
    const auto path = getVolumePathForRow(selectedTableRow_);
    if (!path) return;  // nothing listed
    const std::optional<MountedVolume> now = options_.volumes->volumeAt(*path);
    if (!now) {
        showVolumeGoneAndQuit();
        return;
    }
    if (now->readOnly) {
        platform::Alerts::runModal({"Information", "Read only drive, please select other drives", {"Ok"}}, window());
        return;
    }
    chooseMethod(0);
    tfUnsecuredData_->setText(text(sizeText(freeSpaceOnDisk())));
    tfCleanedSize_->setText(text(sizeText(freeSpaceOnDisk())));
    tabView()->selectTabViewItemWithIdentifier(QStringLiteral("1"));
    buttonNext_->hide();
    buttonBack_->show();
    buttonProceed_->show();
}

void AppDelegate::back() {
    if (tabView()) tabView()->selectTabViewItemWithIdentifier(QStringLiteral("0"));
    refreshVolumeTable();
    setHideIBObjectsAtLaunch();
}

void AppDelegate::chooseMethod(int button) {
    const auto& buttons = eraseMethodButtons();
    if (button < 0 || static_cast<size_t>(button) >= buttons.size()) return;
    for (size_t i = 0; i < methodButtons_.size(); ++i) methodButtons_[i]->setChecked(static_cast<int>(i) == button);
    eraseMethodSelected_ = buttons[static_cast<size_t>(button)].method;
    numPassSelected_ = buttons[static_cast<size_t>(button)].passes;
}

void AppDelegate::redirectToAlog() {
    if (const std::optional<int> button = buttonForAlgoTag(algo_)) chooseMethod(*button);
}

void AppDelegate::proceed(bool fromUser) {
    if (wipeThreadsRunning() || wipeStartTimer_) return;
    // The user's own Proceed always asks, in whatever mode the program runs.
    if (fromUser) {
        const int answer = platform::Alerts::runModal({"Alert!!", confirmationMessage(), {"YES", "NO"}}, window());
        if (answer != platform::AlertFirstButtonReturn) {
            buttonProceed_->hide();
            buttonNext_->show();
            tabView()->selectTabViewItemWithIdentifier(QStringLiteral("0"));
            return;
        }
        platform::Alerts::runModal({"Please!! \n Close all the files related to drive , as well as do not add any "
                                    "data to drive during process.",
                                    "",
                                    {}},
                                   window());
        tabView()->selectTabViewItemWithIdentifier(QStringLiteral("2"));
    }
    const auto path = getVolumePathForRow(selectedTableRow_);
    if (!path) {
        showVolumeGoneAndQuit();
        return;
    }
    if (buttonBack_) {
        buttonBack_->hide();
        buttonHome_->hide();
        // Proceed shares the bottom bar with the progress page: a wipe is under way now.
        buttonProceed_->hide();
    }
    setIBObjectsBeforeWipe();
    abortErasing_ = false;
    wipingProcessOn_ = true;
    cancelPending_ = false;
    // The method is taken now; the progress page shows for a second, the
    // main loop free, before the threads start.
    if (cloudInitiation_) redirectToAlog();
    const int method = eraseMethodSelected_, passes = numPassSelected_;
    wipeStartTimer_ = std::make_unique<platform::Timer>(1, false, [this, path = *path, method, passes] {
        // Destroyed later on the main loop, not inside its own callback.
        std::shared_ptr<platform::Timer> fired(wipeStartTimer_.release());
        platform::dispatchAsyncMain([fired] {});
        startWipeThreads(path, method, passes);
    });
    wipeStartTimer_->start();
}

void AppDelegate::startWipeThreads(const std::filesystem::path& path, int method, int passes) {
    // A cancel taken meanwhile has ended the wipe already.
    if (abortErasing_) return;
    terminateThread_ = false;
    createBuffersForErasing();
    live_.reset();
    FillRequest request{path, freeSpaceOnDisk(), method, passes};
    wipeFreeSpace_ = request.freeSpace;
    wipeVolumeName_ = nameSelectedVolume();
    fillThread_ = std::thread([this, request] { startPhaseOne(request); });
    elapsedThread_ = std::thread([this] { setElapsedTime(); });
}

std::string AppDelegate::confirmationMessage() const {
    // The volume is named, so a wipe of another one than meant is seen in time.
    return "Are you sure , you want to erase the free space of selected drive?\n\n" + nameSelectedVolume();
}

void AppDelegate::setIBObjectsBeforeWipe() {
    if (!tfFreespaceData_) return;
    tfFreespaceData_->setText(text(sizeText(freeSpaceOnDisk())));
    buttonCancel_->show();
    tfElapsedData_->setText(QStringLiteral("0.00 KB"));
    tfElapsedTime_->setText(QStringLiteral("00:00:00"));
}

void AppDelegate::post(std::function<void()> fn) {
    std::weak_ptr<int> alive = alive_;
    platform::performOnMainThread(
        [alive, fn = std::move(fn)] {
            if (alive.lock()) fn();
        },
        false);
}

// The phase thread: phase 1 (the folder), the full bar, phase 2 (the files).
// The fill removes its folder before the thread reports its end.
void AppDelegate::startPhaseOne(FillRequest request) {
    platform::NSLogf("terminate thread in phase 1 = %d", terminateThread_ ? 1 : 0);
    // The bar and the erased-data figure follow `live_`, which the fill keeps
    // up to date chunk by chunk; the elapsed-time thread shows it.
    FillEvents events;
    events.live = &live_;
    const std::shared_ptr<VolumeSource> volumes = options_.volumes;
    const std::filesystem::path mountPath = request.mountPath;
    events.volumeStillMounted = [volumes, mountPath] { return volumes->volumeAt(mountPath).has_value(); };

    FillOutcome outcome;
    {
        FreeSpaceFill fill(*buffers_, *options_.io, terminateThread_, options_.geometry);
        post([this] {
            if (!labelPhase_) return;
            labelPhase_->setText(text("Phase 1: Analyzing Data.."));
            piDataWipe_->setRange(0, 0);
        });
        if (fill.createFile(request, events)) {
            post([this] {
                if (!piDataWipe_) return;
                piDataWipe_->setRange(0, 100);
                for (int value = 0; value <= 100; ++value) piDataWipe_->setValue(value);
            });
            platform::Clock::sleepFor(1);
            post([this] {
                if (!piDataWipe_) return;
                piDataWipe_->setValue(0);
                buttonNext_->hide();
                labelPhase_->setText(text("Phase 2: Securely Erasing Data.."));
            });
            outcome = fill.wipeFreeSpace(events);
        } else {
            outcome = fill.outcome();
        }
    }
    abortErasing_ = true;
    post([this, outcome] { fillEnded(outcome); });
}

// The elapsed-time thread: one refresh per tick until the wipe stops, of the
// time and of where the fill stands (the bar and the erased data), so both
// move several times a second however large the file being written is.
void AppDelegate::setElapsedTime() {
    const double start = platform::Clock::monotonicSeconds();
    std::int64_t shown = -1;
    int shownPercent = -1;
    std::uint64_t shownBytes = 0;
    while (!abortErasing_ && !terminateThread_) {
        const auto seconds = static_cast<std::int64_t>(platform::Clock::monotonicSeconds() - start);
        if (seconds != shown) {
            shown = seconds;
            const std::string elapsed = elapsedTimeText(seconds);
            post([this, elapsed] {
                if (tfElapsedTime_ && window() && window()->isVisible()) tfElapsedTime_->setText(text(elapsed));
            });
        }
        const int percent = live_.percent.load();
        const std::uint64_t bytes = live_.bytesErased.load();
        if (percent >= 0 && (percent != shownPercent || bytes != shownBytes)) {
            shownPercent = percent;
            shownBytes = bytes;
            const std::string erased = sizeText(bytes);
            // Skipped once the wipe has ended: its end shows the final figures.
            post([this, percent, erased] {
                if (abortErasing_ || !piDataWipe_) return;
                piDataWipe_->setValue(percent);
                tfElapsedData_->setText(text(erased));
            });
        }
        platform::Clock::sleepFor(0.2);
    }
}

void AppDelegate::joinWipeThreads() {
    if (fillThread_.joinable()) fillThread_.join();
    if (elapsedThread_.joinable()) elapsedThread_.join();
}

void AppDelegate::stopWipeThreads() {
    terminateThread_ = true;
    abortErasing_ = true;
    joinWipeThreads();
}

void AppDelegate::fillEnded(FillOutcome outcome) {
    joinWipeThreads();
    ++wipesEnded_;
    lastOutcome_ = outcome;
    if (cancelPending_ || outcome.end == FillEnd::Cancelled) {
        cancelPending_ = false;
        finishCancel();
        return;
    }
    switch (outcome.end) {
    case FillEnd::Completed:
        if (cloudInitiation_)
            completeRemotely(outcome);
        else
            completeLocally(outcome);
        return;
    case FillEnd::VolumeGone:
        if (cloudInitiation_) {
            setStatus("3");
            quit();
        } else {
            showVolumeGoneAndQuit();
        }
        return;
    default:
        break;
    }
    // A failure is never reported as a finished wipe.
    platform::NSLogf("Free-space fill failed: %s: %s", failureText(outcome.end), std::strerror(outcome.error));
    if (cloudInitiation_) {
        setStatus("3");
        quit();
        return;
    }
    const std::string message = std::string(failureText(outcome.end)) + ": " + std::strerror(outcome.error);
    platform::Alerts::runModal({"Information", message, {"OK"}}, window());
    labelPhase_->setText(text("Phase 1: Analyzing Data.."));
    reloadVolumes();
    back();
}

void AppDelegate::completeLocally(const FillOutcome& outcome) {
    tfCleanedSize_->setText(text(sizeText(wipeFreeSpace_)));
    tfElapsedData_->setText(text(sizeText(outcome.bytesErased)));
    tfCompletedErased_->setText(text(sizeText(outcome.bytesErased)));
    tfCompletedDrive_->setText(text(wipeVolumeName_));
    const std::string note = unwipedSpaceNote(outcome);
    tfUnwipedNote_->setText(text(note));
    tfUnwipedNote_->setVisible(!note.empty());
    piDataWipe_->setValue(100);
    // The progress page says the wipe has ended, and nothing is left to cancel.
    labelPhase_->setText(text("Wiping process finished"));
    buttonCancel_->hide();
    buttonCompletedOK_->show();
    buttonCompletedOK_->setDefault(true);
    wipingProcessOn_ = false;
    // Over the window it belongs to, not wherever the screen puts a new window.
    windowCompleted_->layout()->activate();
    windowCompleted_->adjustSize();
    if (window()) {
        QRect placed(QPoint(), windowCompleted_->size());
        placed.moveCenter(window()->geometry().center());
        windowCompleted_->move(placed.topLeft());
    }
    windowCompleted_->show();
    windowCompleted_->raise();
    windowCompleted_->activateWindow();
    abortErasing_ = true;
}

void AppDelegate::completeRemotely(const FillOutcome& outcome) {
    const std::string note = unwipedSpaceNote(outcome);
    popUp(QColor(Qt::green),
          "Your admin successfuly completed\n Tindrel on:" + CDriveName_ + (note.empty() ? "" : "\n" + note));
    quitTimer_ = std::make_unique<platform::Timer>(7, false, [this] {
        setStatus("2");
        quit();
    });
    quitTimer_->start();
}

void AppDelegate::cancelWipe() {
    terminateThread_ = true;
    abortErasing_ = true;
    // A wipe whose threads have not started yet never starts.
    wipeStartTimer_.reset();
    if (buttonProceed_) {
        buttonProceed_->hide();
        labelPhase_->setText(text("Please wait, finishing current process.."));
        piDataWipe_->setRange(0, 0);
    }
    // A running fill removes its folder itself once its last write is done;
    // its end then finishes the cancel.
    if (fillThread_.joinable()) {
        cancelPending_ = true;
        return;
    }
    if (const auto path = getVolumePathForRow(selectedTableRow_)) FreeSpaceFill::removeHiddenFolder(*path);
    finishCancel();
}

void AppDelegate::finishCancel() {
    if (!cloudInitiation_) {
        if (cloudTerm_) {
            quit();
            return;
        }
        platform::Alerts::runModal({"Information", "Wiping process aborted", {"OK"}}, window());
        std::weak_ptr<int> alive = alive_;
        platform::dispatchAsyncMain([this, alive] {
            if (!alive.lock()) return;
            reloadVolumes();
            back();
        });
        if (labelPhase_) labelPhase_->setText(text("Phase 1: Analyzing Data.."));
        return;
    }
    popUp(QColor::fromRgbF(1.0, 119 / 255.0, 52 / 255.0, 1.0), "Remote Wiping Process has been aborted.");
    setStatus("3");
    if (tabView()) tabView()->selectTabViewItemWithIdentifier(QStringLiteral("0"));
    quitTimer_ = std::make_unique<platform::Timer>(3, false, [this] { quit(); });
    quitTimer_->start();
}

void AppDelegate::OKBtn() {
    std::weak_ptr<int> alive = alive_;
    platform::dispatchAsyncMain([this, alive] {
        if (alive.lock()) back();
    });
    windowCompleted_->close();
}

void AppDelegate::eraseCompletedOK() {
    if (tabView()) tabView()->selectTabViewItemWithIdentifier(QStringLiteral("0"));
    abortErasing_ = true;
    if (buttonCancel_) {
        buttonCancel_->hide();
        piDataWipe_->setRange(0, 0);
        buttonNext_->show();
        buttonProceed_->hide();
    }
    wipingProcessOn_ = false;
}

void AppDelegate::reloadVolumes() {
    if (wipeThreadsRunning()) return;
    init(false);
    refreshVolumeTable();
}

void AppDelegate::showVolumeGoneAndQuit() {
    abortErasing_ = true;
    platform::Alerts::runModal({"Information", "Unknown Error Occured", {"Relaunch the application"}}, window());
    quit();
}

// ---- Remote mode --------------------------------------------------------------

void AppDelegate::myCloud() {
    if (window()) window()->hide();
    proceed(false);
}

void AppDelegate::checkForTermination() {
    if (authentication_->GetValueForTag("TDLCANCEL") == std::optional<std::string>("1")) {
        authentication_->SetValueForTag("TDLCANCEL", "0");
        cancelProcess();
    }
}

void AppDelegate::cancelProcess() {
    cloudTerm_ = true;
    cancelWipe();
}

void AppDelegate::popUp(const QColor& color, const std::string& message) {
    if (authentication_->isLost()) return;
    if (!popUpWindow_) {
        popUpWindow_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        auto* layout = new QVBoxLayout(popUpWindow_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        popUpBox_ = new QFrame(popUpWindow_.get());
        popUpBox_->setAutoFillBackground(true);
        auto* boxLayout = new QHBoxLayout(popUpBox_);
        popUpText_ = new QLabel(popUpBox_);
        popUpText_->setWordWrap(true);
        boxLayout->addWidget(popUpText_, 1);
        // A small round close control in the top right corner, as on other pop-ups.
        auto* close = new QToolButton(popUpBox_);
        close->setText(QStringLiteral("\u00d7"));
        close->setAutoRaise(true);
        close->setFixedSize(kPopUpCloseSize, kPopUpCloseSize);
        close->setToolTip(text("Close"));
        boxLayout->addWidget(close, 0, Qt::AlignTop | Qt::AlignRight);
        popUpClose_ = close;
        layout->addWidget(popUpBox_);
        popUpWindow_->resize(300, 90);
        popUpHover_.setPopUpWindow(popUpWindow_.get());
        popUpHover_.setPopUpBox(popUpBox_);
        QObject::connect(close, &QPushButton::clicked, [this] { popUpHover_.popUpClose(); });
    }
    popUpText_->setText(text(message));
    QPalette palette = popUpBox_->palette();
    palette.setColor(QPalette::Window, color);
    popUpBox_->setPalette(palette);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        const QSize own = popUpWindow_->size();
        popUpWindow_->move(size.width() - own.width(),
                           static_cast<int>(size.height() / 9.0 - own.height() / 9.0));
    }
    popUpHover_.startChecking();
    popUpWindow_->show();
    popUpWindow_->raise();
}

void AppDelegate::setStatus(const char* value) {
    if (!authentication_->SetValueForTag("tdlStatus", value)) platform::NSLog("tdlStatus could not be stored");
    // The order has ended, done or not: the next start is the user's own.
    if (!authentication_->SetValueForTag("tdlOnline", "0")) platform::NSLog("tdlOnline could not be cleared");
}

void AppDelegate::quit() {
    quitRequested_ = true;
    if (tdlTimer_) tdlTimer_->invalidate();
    if (services().terminate) services().terminate();
}

}  // namespace tindrel
