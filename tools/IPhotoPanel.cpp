/*
 * Runs the iPhoto library page: it finds the default library or lets the user pick one, scans it
 * on a worker thread, and cleans the marked photos on another, keeping the result tree in roots_,
 * which the model reads through a pointer. A scan or clean starts only when the library folder
 * exists and iPhoto is not running. Other runs are stopped first, and the progress sheet's Abort
 * button re-enters the same method with fromAbort set, which only raises an atomic flag. Workers
 * reach the main thread through WorkerServices and workers_.onMain, and hand their IPhotoJobEnd to
 * scanEnded or cleanEnded, which update the controls and emit the panel's signals. Marks arrive
 * from the outline view's signals, and after each one the header box and clean button are
 * recomputed.
 */
#include "IPhotoPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

#include "Alerts.h"
#include "DeletionFrontDoor.h"
#include "IPhotoClean.h"
#include "IPhotoScan.h"
#include "Images.h"
#include "Paths.h"
#include "SQLite.h"
#include "SizeText.h"
#include "ViewTableTopBar.h"
#include "WindowDialogs.h"
#include "Workspace.h"

namespace ostrelle {

namespace fs = std::filesystem;
using platform::PlistValue;

namespace {

// Shown in the location field whenever no library is selected.
constexpr const char* kHint =
    "Please click the \"Change Library\" button to browse and select the iPhoto Library you want to scan.";
// These words are stored in each root's contents and read back by the sort pop-up to choose the
// next direction.
constexpr const char* kDefaultSort = "Default Sort";
constexpr const char* kSortByName = "Sort by Name";
constexpr const char* kSortBySize = "Sort by Size";
constexpr const char* kAscending = "Sorted Ascending";
constexpr const char* kDescending = "Sorted Descending";

QString q(const std::string& text) { return QString::fromStdString(text); }

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool iPhotoRuns() { return !platform::Workspace::runningApplications(kIPhotoBundleIdentifier).empty(); }

// The library's icon at 128 points.
QPixmap libraryIcon(const fs::path& library) {
    // A null icon gives an empty pixmap, which clears the image view.
    const QIcon icon = QFileIconProvider().icon(QFileInfo(q(library.string())));
    return icon.isNull() ? QPixmap() : icon.pixmap(128, 128);
}

// The cast through unsigned char keeps bytes above 127 valid for tolower; for example, "Events"
// becomes "events" for the name sort.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// The flags are atomic because the main thread sets them while a worker reads them; workers get a
// raw pointer to this object.
struct IPhotoPanel::Shared {
    std::atomic<bool> abortScan{false};
    std::atomic<bool> abortClean{false};
    // The iPhoto threads' own wrapper: one of them runs at a time.
    browsers::SQLite database;
};

// The workers' calls, each done on the main thread while the worker waits.
// The workers are joined before the panel goes, so they may refer to it.
class IPhotoPanel::WorkerServices final : public IPhotoJobServices {
public:
    explicit WorkerServices(const IPhotoPanel& panel) : panel_(panel) {}

    // onMain waits, so the reference to message stays valid while the dialog reads it.
    void updateProgress(const platform::PlistDict& message) const override {
        panel_.workers_.onMain([&] {
            if (panel_.context_.dialogs) panel_.context_.dialogs->updateProgress(message);
        });
    }
    // Given up (the panel goes), every other scan counts as stopped.
    bool allScansAndCleansAborted() const override {
        // Starts true so that the answer stays true when onMain does not run.
        bool answer = true;
        panel_.workers_.onMain([&] {
            if (panel_.context_.otherRuns) answer = panel_.context_.otherRuns->allScansAndCleansAborted();
        });
        return answer;
    }

private:
    const IPhotoPanel& panel_;
};

// The model and services are built before the body runs, and WorkerServices keeps a reference to
// this panel.
IPhotoPanel::IPhotoPanel()
    : model_(std::make_unique<IPhotoResultsModel>()), shared_(std::make_shared<Shared>()),
      workerServices_(std::make_unique<WorkerServices>(*this)) {
    // The model reads roots_ in place, so any change to the tree needs a model reload or refresh.
    model_->setArray(&roots_);
}

IPhotoPanel::~IPhotoPanel() { shutDown(); }

void IPhotoPanel::stopScan() { shared_->abortScan = true; }

// Stopping the deletion front door as well lets a removal in progress end; resume is called before
// the next clean and after one ends.
void IPhotoPanel::stopClean() {
    shared_->abortClean = true;
    if (context_.deletion) context_.deletion->stop();
}

bool IPhotoPanel::scanStopAsked() const { return shared_->abortScan.load(); }
bool IPhotoPanel::cleanStopAsked() const { return shared_->abortClean.load(); }
bool IPhotoPanel::threadsRunning() const { return workers_.running(); }

// Both flags are raised before tearDown so a running job sees the stop at its next check before it
// is joined. After this, context_ is empty and every control pointer reads null.
void IPhotoPanel::shutDown() {
    shared_->abortScan = true;
    shared_->abortClean = true;
    workers_.tearDown();
    if (context_.controls.outlineViewIPhoto) context_.controls.outlineViewIPhoto->setModel(nullptr);
    context_ = {};
    connected_ = false;
}

void IPhotoPanel::connect(IPhotoPanelContext context) {
    // A second connect is ignored until shutDown clears connected_.
    if (connected_) return;
    connected_ = true;
    context_ = std::move(context);
    IPhotoPanelControls& c = context_.controls;
    // Without a folder every image is null, and the delegate leaves null images out.
    const auto image = [this](const char* name) {
        return context_.imagesFolder.empty() ? QPixmap() : platform::imageNamedIn(context_.imagesFolder, name);
    };
    if (c.outlineViewIPhoto) {
        c.outlineViewIPhoto->setResultsModel(model_.get());
        // The order follows IPhotoBoxImages' fields, from checkBoxBlank to arrowUp.
        c.outlineViewIPhoto->setImages({image("checkbox-blank.png"), image("checkbox-tick.png"),
                                        image("photo-rotated.png"), image("photo-cropped.png"),
                                        image("photo-enhanced.png"), image("photo-red-eye.png"),
                                        image("trash-move-in.png"), image("trash-move-out.png"), image("arrow-up.png")});
        // Both signals go to one handler, which tells a category from a photo by nodeChild. Using
        // the view as context ties the connections to its life.
        QObject::connect(c.outlineViewIPhoto, &IPhotoOutlineView::categoryCheckBoxClicked, c.outlineViewIPhoto,
                         [this](NewDir* category) { checkBoxIPhotoClicked(category); });
        QObject::connect(c.outlineViewIPhoto, &IPhotoOutlineView::photoMarkFlipped, c.outlineViewIPhoto,
                         [this](NewDir* photo) { checkBoxIPhotoClicked(photo); });
    }
    // Null buttons are skipped, so a page without some control still connects.
    const auto wire = [](QAbstractButton* button, std::function<void()> action) {
        if (button) QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    };
    wire(c.buttonScanLibrary, [this] { buttonScanLibraryClicked(); });
    wire(c.buttonChangeLibrary, [this] { buttonChangeLibraryClicked(); });
    wire(c.buttonDetailedResults, [this] { buttonDetailedResultsClicked(); });
    wire(c.buttonStartOver, [this] { buttonStartOverClicked(); });
    if (c.viewTTBWIPhoto) c.viewTTBWIPhoto->setTitle(QStringLiteral("iPhoto Scan Detailed Results"));
    if (c.textFieldIPhotoDataSelected) c.textFieldIPhotoDataSelected->clear();
}

// The location ends with "/" (see showLibrary), so location plus name is the library's full path,
// e.g. ".../Pictures/" + "iPhoto Library".
std::string IPhotoPanel::libraryLocation() const {
    const QLabel* label = context_.controls.textFieldSelectedLibraryLocation;
    return label ? label->text().toStdString() : std::string();
}

std::string IPhotoPanel::libraryName() const {
    const QLabel* label = context_.controls.textFieldSelectedLibraryName;
    return label ? label->text().toStdString() : std::string();
}

// ---- opening, choosing and scanning

void IPhotoPanel::buttonMainIPhotoClicked() {
    // Opening clears the old results, shows the default library, points the erase button at clean
    // and then starts a scan at once.
    clearIPhotoScanResults();
    detectDefaultIPhotoLibrary();
    IPhotoPanelControls& c = context_.controls;
    if (c.boxDetailedResults) c.boxDetailedResults->hide();
    emit tabSelected(kLibraryTab);
    if (c.viewTTBWIPhoto) c.viewTTBWIPhoto->setTitle(QStringLiteral("iPhoto Scan Detailed Results"));
    if (c.buttonErase) {
        // Drops every slot on the erase button's clicks so that a click runs only this page's
        // clean.
        QObject::disconnect(c.buttonErase, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(c.buttonErase, &QAbstractButton::clicked, c.buttonErase,
                         [this] { buttonCleanLibraryClicked(); });
        // The button stays off until marks exist; enableOrDisableIPhotoCleanButton turns it back
        // on.
        c.buttonErase->setEnabled(false);
    }
    emit resultCleared();
    // When no default library was found, the scan's folder check shows the not-found message and
    // returns.
    buttonScanLibraryClicked();
}

void IPhotoPanel::showLibrary(const fs::path& library) {
    IPhotoPanelControls& c = context_.controls;
    if (c.imageViewSelectedLibraryIcon) c.imageViewSelectedLibraryIcon->setPixmap(libraryIcon(library));
    if (c.textFieldSelectedLibraryName) c.textFieldSelectedLibraryName->setText(q(library.filename().string()));
    if (c.textFieldSelectedLibraryLocation)
        c.textFieldSelectedLibraryLocation->setText(q(library.parent_path().string() + "/"));
    if (c.buttonScanLibrary) c.buttonScanLibrary->setEnabled(true);
}

void IPhotoPanel::showNoLibrary(const char* message) {
    IPhotoPanelControls& c = context_.controls;
    if (c.imageViewSelectedLibraryIcon) c.imageViewSelectedLibraryIcon->clear();
    if (c.textFieldSelectedLibraryName) c.textFieldSelectedLibraryName->setText(QString::fromUtf8(message));
    // The hint goes to the location field and scanning is disabled until a library is chosen.
    if (c.textFieldSelectedLibraryLocation) c.textFieldSelectedLibraryLocation->setText(QString::fromUtf8(kHint));
    if (c.buttonScanLibrary) c.buttonScanLibrary->setEnabled(false);
}

void IPhotoPanel::detectDefaultIPhotoLibrary() {
    const fs::path pictures = platform::homeDirectory() / "Pictures";
    const fs::path a = pictures / "iPhoto Library";
    const fs::path b = pictures / "iPhoto Library.photolibrary";
    // Shows a when it exists in any form (symlink_status also counts a dangling link), else b;
    // with only "iPhoto Library.photolibrary" present, b is shown.
    if (isFolder(pictures) && (isFolder(a) || isFolder(b))) {
        std::error_code ec;
        showLibrary(fs::exists(fs::symlink_status(a, ec)) ? a : b);
    } else {
        showNoLibrary("! Default Library not found.");
    }
    IPhotoPanelControls& c = context_.controls;
    if (c.buttonDetailedResults) c.buttonDetailedResults->setEnabled(false);
    if (c.textFieldScanStatusShort) c.textFieldScanStatusShort->clear();
    if (c.textFieldScanResultShort) c.textFieldScanResultShort->clear();
}

void IPhotoPanel::buttonChangeLibraryClicked() {
    clearIPhotoScanResults();
    platform::OpenPanelSpec panel;
    panel.title = "Locate iPhoto Library to scan";
    panel.prompt = "Open";
    panel.chooseFiles = false;
    panel.chooseDirectories = true;
    panel.allowsMultipleSelection = false;
    panel.directory = platform::homeDirectory() / "Pictures";
    // The callback runs when the sheet closes. A cancel leaves the shown library as it was and
    // still scans it.
    platform::Alerts::beginOpenPanelSheet(panel, context_.window, [this](std::vector<fs::path> chosen) {
        if (!chosen.empty()) {
            showLibrary(chosen.front().lexically_normal());
            IPhotoPanelControls& c = context_.controls;
            if (c.buttonDetailedResults) c.buttonDetailedResults->setEnabled(false);
            if (c.textFieldScanStatusShort) c.textFieldScanStatusShort->clear();
            if (c.textFieldScanResultShort) c.textFieldScanResultShort->clear();
            if (c.boxDetailedResults) c.boxDetailedResults->hide();
        }
        buttonScanLibraryClicked();
    });
}

// The Abort path only raises the flag; the scan thread ends itself and scanEnded runs as usual.
void IPhotoPanel::buttonScanLibraryClicked(bool fromAbort) {
    if (fromAbort) {
        stopScan();
        return;
    }
    clearIPhotoScanResults();
    IPhotoPanelControls& c = context_.controls;
    if (!isFolder(libraryLocation() + libraryName())) {
        showNoLibrary("! Library not found. It may have been moved or renamed.");
        if (c.buttonDetailedResults) c.buttonDetailedResults->setEnabled(false);
        if (c.textFieldScanStatusShort) c.textFieldScanStatusShort->clear();
        if (c.textFieldScanResultShort) c.textFieldScanResultShort->clear();
        return;
    }
    if (iPhotoRuns()) {
        platform::Alerts::runModal({"! iPhoto is running",
                                    "Please \"Quit\" iPhoto in order to scan the selected iPhoto Library. It is highly "
                                    "recommended that iPhoto is not running while scanning and cleaning and in-between.",
                                    {"OK"}},
                                   context_.window);
        return;
    }
    // Other tools' scans and cleans are stopped before this one starts.
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        context_.dialogs->bringMainWindowToFront();
        // The sheet's Abort button comes back here with fromAbort set.
        context_.dialogs->setAbortAction(QStringLiteral("Abort"), [this] { buttonScanLibraryClicked(true); });
    }
    // Clears a stop left from an earlier run so the new scan does not end at once.
    shared_->abortScan = false;
    startScan();
}

void IPhotoPanel::startScan() {
    const IPhotoLibrary library{libraryLocation(), libraryName()};
    // The library is copied so the thread never reads the labels. Raw pointers stay valid because
    // the destructor's shutDown joins the workers first.
    workers_.start([this, shared = shared_.get(), library, services = workerServices_.get()] {
        IPhotoJobEnd end =
            scanIPhotoLibrary(library, shared->database, shared->abortScan, shared->abortClean, *services);
        // onMain waits, so moving the local end on the main thread is safe.
        workers_.onMain([&] { scanEnded(std::move(end)); });
    });
}

void IPhotoPanel::scanEnded(IPhotoJobEnd end) {
    IPhotoPanelControls& c = context_.controls;
    if (end.kind == IPhotoJobEnd::Kind::Finished) {
        // Only a finished scan brings a tree; otherwise roots_ stays as clearIPhotoScanResults
        // left it, empty.
        roots_ = std::move(end.roots);
        // Each category's default place, and the last one's closing lines.
        for (std::size_t p = 0; p < roots_.size(); ++p) {
            roots_[p]->contents[kSortedByItem] = kDefaultSort;
            // 1-based original place, used by Default Sort to restore the order: three categories
            // get 1, 2, 3, and only the third is marked last.
            roots_[p]->contents[kValueForDefaultSort] = static_cast<std::int64_t>(p + 1);
            roots_[p]->isLastCategoryRoot = p + 1 == roots_.size();
        }
    }
    if (context_.dialogs) context_.dialogs->endProgressWindow();
    if (c.boxDetailedResults) c.boxDetailedResults->show();
    model_->reload();
    shared_->abortScan = false;
    // Counts are recomputed before the header, clean button and selected text read them.
    updateMarkStatusAllIPhoto();
    if (end.totalsText) emit resultTextChanged(*end.totalsText);
    updateResultsBox(end.shortText, end.longText, end.enableDetailedResults);
    if (end.subtitleChanges) emit subtitleChanged(end.subtitle);
}

// ---- cleaning

void IPhotoPanel::setZeroOutlineViewIPhoto(bool zero) { model_->setZeroOutlineViewIPhoto(zero); }

// As with scanning, the Abort path only stops; cleanEnded still runs when the thread ends.
void IPhotoPanel::buttonCleanLibraryClicked(bool fromAbort) {
    if (fromAbort) {
        stopClean();
        return;
    }
    if (!isFolder(libraryLocation() + libraryName())) {
        platform::Alerts::runModal({"! Cannot Proceed",
                                    "! Library not found. It may have been moved or renamed. Please click the \"Start "
                                    "Over\" button to again browse and select the iPhoto Library you want to scan.",
                                    {"OK"}},
                                   context_.window);
        return;
    }
    if (iPhotoRuns()) {
        platform::Alerts::runModal(
            {"! iPhoto is running",
             "Please \"Quit\" iPhoto in order to scan the selected iPhoto Library. It is highly recommended that iPhoto "
             "is not running while scanning and cleaning and in-between. If iPhoto was opened after the current scan, "
             "it is highly recommended to start over again",
             {"OK"}},
            context_.window);
        return;
    }
    // Set before the tree leaves roots_ and cleared in cleanEnded once it is back.
    setZeroOutlineViewIPhoto(true);
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        context_.dialogs->bringMainWindowToFront();
        context_.dialogs->setAbortAction(QStringLiteral("Abort Clean"), [this] { buttonCleanLibraryClicked(true); });
    }
    shared_->abortClean = false;
    // Undoes a stop that stopClean may have left on the deletion front door.
    if (context_.deletion) context_.deletion->resume();

    // The tree goes to the clean thread and comes back with its end.
    auto roots = std::make_shared<IPhotoRoots>(std::move(roots_));
    roots_.clear();
    const IPhotoLibrary library{libraryLocation(), libraryName()};
    workers_.start([this, shared = shared_.get(), library, services = workerServices_.get(), roots] {
        IPhotoJobEnd end =
            cleanIPhotoLibrary(library, std::move(*roots), shared->database, shared->abortClean, *services);
        workers_.onMain([&] { cleanEnded(std::move(end)); });
    });
}

void IPhotoPanel::cleanEnded(IPhotoJobEnd end) {
    IPhotoPanelControls& c = context_.controls;
    // The tree is taken back whatever the end kind.
    roots_ = std::move(end.roots);
    if (context_.dialogs) context_.dialogs->endProgressWindow();
    // A clean aborted before it started leaves the results box texts as they were.
    if (end.kind != IPhotoJobEnd::Kind::AbortedBeforeStart)
        updateResultsBox(end.shortText, end.longText, end.enableDetailedResults);
    if (end.backToLibraryPage) changeTabViewTab(kLibraryTab);
    if (c.boxDetailedResults) c.boxDetailedResults->show();
    // Taken off again only now that roots_ holds the tree.
    setZeroOutlineViewIPhoto(false);
    updateMarkStatusAllIPhoto();
    model_->reload();
    shared_->abortClean = false;
    // Leaves the front door running for the next clean even when this one was stopped.
    if (context_.deletion) context_.deletion->resume();
    if (end.totalsText) emit resultTextChanged(*end.totalsText);
    if (end.subtitleChanges) emit subtitleChanged(end.subtitle);
}

// ---- results and marks

void IPhotoPanel::updateResultsBox(const std::optional<std::string>& shortText,
                                   const std::optional<std::string>& longText,
                                   std::optional<bool> enableDetailedResults) {
    IPhotoPanelControls& c = context_.controls;
    // An absent text clears its field, while the detailed results button is changed only when a
    // value is given.
    if (c.textFieldScanStatusShort) c.textFieldScanStatusShort->setText(q(shortText.value_or("")));
    if (c.textFieldScanResultShort) c.textFieldScanResultShort->setText(q(longText.value_or("")));
    if (enableDetailedResults && c.buttonDetailedResults) c.buttonDetailedResults->setEnabled(*enableDetailedResults);
}

void IPhotoPanel::clearIPhotoScanResults() {
    roots_.clear();
    model_->reload();
    updateMarkStatusAllIPhoto();
}

void IPhotoPanel::updateMarkStatusAllIPhoto() {
    // Per-node counts are refreshed first, since the header state and the totals below read them.
    ostrelle::updateMarkStatusAllIPhoto(roots_);
    if (QCheckBox* header = context_.controls.buttonCheckBoxIPhotoMainList) {
        const int state = reflectMarkStatusInIPhotoMainList(roots_);
        // 1 means all marked, 0 none, and any other value shows the mixed state.
        header->setCheckState(state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
    }
    if (context_.controls.outlineViewIPhoto) context_.controls.outlineViewIPhoto->viewport()->update();
    enableOrDisableIPhotoCleanButton();
}

void IPhotoPanel::enableOrDisableIPhotoCleanButton() {
    IPhotoPanelControls& c = context_.controls;
    const Qt::CheckState header =
        c.buttonCheckBoxIPhotoMainList ? c.buttonCheckBoxIPhotoMainList->checkState() : Qt::Unchecked;
    // Clean is enabled whenever the header is on or mixed.
    if (c.buttonErase) c.buttonErase->setEnabled(header != Qt::Unchecked);
    // Item and byte counts summed over all categories.
    std::uint64_t items = 0, bytes = 0;
    for (const auto& root : roots_) {
        items += root->itemsSelected;
        bytes += root->sizeSelected;
    }
    if (c.textFieldIPhotoDataSelected)
        c.textFieldIPhotoDataSelected->setText(q(iPhotoFormat(
            items < 2 ? "Selected: %@ item, %@" : "Selected: %@ items, %@",
            {std::to_string(items), engine::getFormattedStringForSize(bytes)})));
}

void IPhotoPanel::checkBoxIPhotoClicked(NewDir* node) {
    if (!node) return;
    // Categories have a grid child while photos do not; only the affected category row is
    // refreshed.
    if (node->nodeChild) {
        // A click on a category's box turns an off or mixed category on and
        // an on category off.
        ostrelle::markAllIPhoto(node->selected != 1, *node);
    } else {
        iPhotoPhotoMarkChanged(*node);
    }
    model_->refreshCategory(node->nodeChild ? node : node->parent);
    if (QCheckBox* header = context_.controls.buttonCheckBoxIPhotoMainList) {
        const int state = reflectMarkStatusInIPhotoMainList(roots_);
        header->setCheckState(state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
    }
    if (context_.controls.outlineViewIPhoto) context_.controls.outlineViewIPhoto->viewport()->update();
    enableOrDisableIPhotoCleanButton();
}

// Leaves the header box and clean button to the caller.
void IPhotoPanel::markAllIPhoto(bool mark) {
    for (auto& root : roots_) {
        ostrelle::markAllIPhoto(mark, *root);
        model_->refreshCategory(root.get());
    }
}

void IPhotoPanel::iPhotoMainListCheckBoxButtonClicked() {
    QCheckBox* header = context_.controls.buttonCheckBoxIPhotoMainList;
    if (!header) return;
    // The box has moved on before this runs; mixed goes on to on.
    if (header->checkState() == Qt::PartiallyChecked) header->setCheckState(Qt::Checked);
    // Marks everything when the header now shows on, and clears every mark otherwise.
    markAllIPhoto(header->checkState() == Qt::Checked);
    updateMarkStatusAllIPhoto();
}

void IPhotoPanel::iPhotoMainListPopUpButtonClicked() {
    QComboBox* popUp = context_.controls.popUpButtonIPhotoMainList;
    // Sort state is read from the first root because setAll keeps every root the same.
    if (roots_.empty() || !popUp) return;
    const auto key = [](const NewDir& root, const char* name) {
        auto it = root.contents.find(name);
        return it != root.contents.end() ? it->second.toString() : std::string();
    };
    const std::string current = key(*roots_.front(), kSortedByItem);
    const std::string direction = key(*roots_.front(), kSortedInDirection);
    const auto setAll = [&](const char* name, const std::string& value) {
        for (auto& root : roots_) root->contents[name] = value;
    };
    switch (popUp->currentIndex()) {
    case 0:
        // Already in default order, so nothing moves.
        if (current == kDefaultSort) return;
        std::stable_sort(roots_.begin(), roots_.end(), [](const auto& a, const auto& b) {
            const auto number = [](const NewDir& r) {
                auto it = r.contents.find(kValueForDefaultSort);
                // A root without a default place counts as 0 and sorts first.
                return it != r.contents.end() ? it->second.toInt() : 0;
            };
            return number(*a) < number(*b);
        });
        setAll(kSortedByItem, kDefaultSort);
        break;
    case 1: {
        // The name sort goes ascending unless the roots are already name-ascending. From default,
        // the first pick is ascending, the second descending and the third ascending again.
        const bool ascending = current != kSortByName || direction == kDescending;
        std::stable_sort(roots_.begin(), roots_.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? lowered(a->name) < lowered(b->name) : lowered(b->name) < lowered(a->name);
        });
        setAll(kSortedByItem, kSortByName);
        setAll(kSortedInDirection, ascending ? kAscending : kDescending);
        break;
    }
    case 2: {
        // The size sort goes descending first and ascending only when the roots are already
        // size-descending, so repeated picks alternate.
        const bool ascending = current == kSortBySize && direction == kDescending;
        std::stable_sort(roots_.begin(), roots_.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a->size < b->size : b->size < a->size;
        });
        setAll(kSortedByItem, kSortBySize);
        setAll(kSortedInDirection, ascending ? kAscending : kDescending);
        break;
    }
    default:
        return;
    }
    // The order changed, so only the new last root keeps the closing lines.
    for (std::size_t p = 0; p < roots_.size(); ++p) roots_[p]->isLastCategoryRoot = p + 1 == roots_.size();
    model_->reload();
}

// Shows the results tab.
void IPhotoPanel::buttonDetailedResultsClicked() { changeTabViewTab(kResultsTab); }

// Clears every control and the results, then looks for the default library again, which re-enables
// scanning if it is found.
void IPhotoPanel::buttonStartOverClicked() {
    changeTabViewTab(kLibraryTab);
    IPhotoPanelControls& c = context_.controls;
    if (c.boxDetailedResults) c.boxDetailedResults->hide();
    if (c.imageViewSelectedLibraryIcon) c.imageViewSelectedLibraryIcon->clear();
    if (c.textFieldSelectedLibraryName) c.textFieldSelectedLibraryName->clear();
    if (c.textFieldSelectedLibraryLocation) c.textFieldSelectedLibraryLocation->clear();
    if (c.buttonScanLibrary) c.buttonScanLibrary->setEnabled(false);
    if (c.buttonDetailedResults) c.buttonDetailedResults->setEnabled(false);
    if (c.textFieldScanStatusShort) c.textFieldScanStatusShort->clear();
    if (c.textFieldScanResultShort) c.textFieldScanResultShort->clear();
    clearIPhotoScanResults();
    detectDefaultIPhotoLibrary();
}

void IPhotoPanel::changeTabViewTab(const std::string& identifier) {
    // Going back to the library tab resets the totals text to zero items and zero bytes.
    if (identifier == kLibraryTab) emit resultTextChanged(iPhotoTotalsText(0, 0));
    emit tabSelected(identifier);
}

}  // namespace ostrelle
