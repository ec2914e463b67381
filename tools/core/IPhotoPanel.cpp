/*
 * Runs the iPhoto panel on the main thread: choosing a library, starting a scan or clean, and
 * keeping the library page, results list, marks and sort in step. Scans and cleans run through
 * workers_, with the abort flags and the database wrapper in Shared. Their IPhotoJobEnd comes back
 * through workers_.onMain to scanEnded or cleanEnded, which take back the tree and refresh the
 * state. Views learn the state only from emitted signals carrying library_ and results_. setUp
 * supplies the context each collaborator call checks for, and shutDown stops and joins the workers
 * before dropping it.
 */
#include "IPhotoPanel.h"

#include <algorithm>

#include "DeletionFrontDoor.h"
#include "IPhotoClean.h"
#include "IPhotoScan.h"
#include "Paths.h"
#include "SQLite.h"
#include "SizeText.h"
#include "WindowDialogs.h"
#include "Workspace.h"

namespace ostrelle {

namespace fs = std::filesystem;
using platform::PlistValue;

namespace {

constexpr const char* kHint =
    "Please click the \"Change Library\" button to browse and select the iPhoto Library you want to scan.";
constexpr const char* kDefaultSort = "Default Sort";
constexpr const char* kSortByName = "Sort by Name";
constexpr const char* kSortBySize = "Sort by Size";
constexpr const char* kAscending = "Sorted Ascending";
constexpr const char* kDescending = "Sorted Descending";

QString q(const std::string& text) { return QString::fromStdString(text); }

bool isFolder(const fs::path& path) {
    std::error_code ec;
    // Passing an error_code makes a missing or unreadable path read as not a folder instead of
    // throwing.
    return fs::is_directory(path, ec);
}

bool iPhotoRuns() { return !platform::Workspace::runningApplications(kIPhotoBundleIdentifier).empty(); }

CheckState checkState(int reflected) {
    // 1 is on, 0 is off, and any other value is mixed.
    return reflected == 1 ? CheckState::On : reflected == 0 ? CheckState::Off : CheckState::Mixed;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Workers capture the raw pointer from shared_; shutDown joins them before the panel and its
// Shared go away.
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

    void updateProgress(const platform::PlistDict& message) const override {
        // onMain waits until the main thread has run this, so capturing message by reference is
        // valid.
        panel_.workers_.onMain([&] {
            if (panel_.context_.dialogs) panel_.context_.dialogs->updateProgress(message);
        });
    }
    // Given up (the panel goes), every other scan counts as stopped.
    bool allScansAndCleansAborted() const override {
        // Without an otherRuns collaborator the answer stays true.
        bool answer = true;
        panel_.workers_.onMain([&] {
            if (panel_.context_.otherRuns) answer = panel_.context_.otherRuns->allScansAndCleansAborted();
        });
        return answer;
    }

private:
    const IPhotoPanel& panel_;
};

IPhotoPanel::IPhotoPanel()
    : model_(std::make_unique<IPhotoResultsModel>()), shared_(std::make_shared<Shared>()),
      workerServices_(std::make_unique<WorkerServices>(*this)) {
    // The model reads roots_ through this pointer, so roots_ is only ever reassigned or cleared,
    // never replaced as an object.
    model_->setArray(&roots_);
    // A library locked by another program is waited for only while the scan
    // or clean reading it goes on (the panel's going stops both).
    shared_->database.setStopped(
        [shared = shared_.get()] { return shared->abortScan.load() || shared->abortClean.load(); });
}

// Joining the workers here, before members are destroyed, keeps the worker's references to the
// panel valid.
IPhotoPanel::~IPhotoPanel() { shutDown(); }

void IPhotoPanel::stopScan() { shared_->abortScan = true; }

void IPhotoPanel::stopClean() {
    shared_->abortClean = true;
    // Also stops the deletion front door so a deletion in progress ends too.
    if (context_.deletion) context_.deletion->stop();
}

bool IPhotoPanel::scanStopAsked() const { return shared_->abortScan.load(); }
bool IPhotoPanel::cleanStopAsked() const { return shared_->abortClean.load(); }
bool IPhotoPanel::threadsRunning() const { return workers_.running(); }

void IPhotoPanel::shutDown() {
    // Both flags are set before tearDown so a running job sees the abort and returns. Afterwards
    // the context is dropped and connected_ reset, so a later setUp is accepted.
    shared_->abortScan = true;
    shared_->abortClean = true;
    workers_.tearDown();
    context_ = {};
    connected_ = false;
}

void IPhotoPanel::setUp(IPhotoPanelContext context) {
    // A second setUp without a shutDown is ignored and keeps the first context.
    if (connected_) return;
    connected_ = true;
    context_ = std::move(context);
}

std::string IPhotoPanel::libraryLocation() const { return library_.location.toStdString(); }

std::string IPhotoPanel::libraryName() const { return library_.name.toStdString(); }

void IPhotoPanel::alert(const std::string& title, const std::string& informativeText) const {
    if (context_.prompts) context_.prompts->showAlert(title, informativeText);
}

void IPhotoPanel::showLibraryState() { emit libraryStateChanged(library_); }

// ---- opening, choosing and scanning

void IPhotoPanel::buttonMainIPhotoClicked() {
    // Results are cleared and the default library detected before the scan, which then starts at
    // once.
    clearIPhotoScanResults();
    detectDefaultIPhotoLibrary();
    library_.resultBoxShown = false;
    showLibraryState();
    emit tabSelected(kLibraryTab);
    results_.cleanEnabled = false;
    emit resultsStateChanged(results_);
    emit resultCleared();
    buttonScanLibraryClicked();
}

void IPhotoPanel::showLibrary(const fs::path& library) {
    library_.iconLibrary = q(library.string());
    library_.name = q(library.filename().string());
    library_.location = q(library.parent_path().string() + "/");
    library_.scanEnabled = true;
}

void IPhotoPanel::showNoLibrary(const char* message) {
    library_.iconLibrary.clear();
    library_.name = QString::fromUtf8(message);
    library_.location = QString::fromUtf8(kHint);
    library_.scanEnabled = false;
}

void IPhotoPanel::clearResultBox() {
    library_.detailedResultsEnabled = false;
    library_.statusShort.clear();
    library_.resultShort.clear();
}

void IPhotoPanel::detectDefaultIPhotoLibrary() {
    const fs::path pictures = platform::homeDirectory() / "Pictures";
    const fs::path a = pictures / "iPhoto Library";
    const fs::path b = pictures / "iPhoto Library.photolibrary";
    if (isFolder(pictures) && (isFolder(a) || isFolder(b))) {
        std::error_code ec;
        // The "iPhoto Library" name is preferred whenever an entry by that name exists; otherwise
        // the ".photolibrary" one is used.
        showLibrary(fs::exists(fs::symlink_status(a, ec)) ? a : b);
    } else {
        showNoLibrary("! Default Library not found.");
    }
    clearResultBox();
    showLibraryState();
}

void IPhotoPanel::buttonChangeLibraryClicked() {
    clearIPhotoScanResults();
    const IPhotoLibraryChooser chooser{"Locate iPhoto Library to scan", "Open",
                                       platform::homeDirectory() / "Pictures"};
    auto done = [this](std::vector<fs::path> chosen) {
        // A cancelled chooser leaves the library shown as it was but still rescans it.
        if (!chosen.empty()) {
            showLibrary(chosen.front().lexically_normal());
            clearResultBox();
            library_.resultBoxShown = false;
            showLibraryState();
        }
        buttonScanLibraryClicked();
    };
    if (context_.prompts) context_.prompts->chooseLibrary(chooser, std::move(done));
}

void IPhotoPanel::buttonScanLibraryClicked() {
    clearIPhotoScanResults();
    // The location text ends in "/", so joining it to the name gives the folder path.
    if (!isFolder(libraryLocation() + libraryName())) {
        showNoLibrary("! Library not found. It may have been moved or renamed.");
        clearResultBox();
        showLibraryState();
        return;
    }
    if (iPhotoRuns()) {
        alert("! iPhoto is running",
              "Please \"Quit\" iPhoto in order to scan the selected iPhoto Library. It is highly "
              "recommended that iPhoto is not running while scanning and cleaning and in-between.");
        return;
    }
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        context_.dialogs->bringMainWindowToFront();
        context_.dialogs->setAbortAction(QStringLiteral("Abort"), [this] { stopScan(); });
    }
    // The flag is reset just before starting; left set from an earlier abort, it would end the new
    // scan at once.
    shared_->abortScan = false;
    startScan();
}

void IPhotoPanel::startScan() {
    const IPhotoLibrary library{libraryLocation(), libraryName()};
    // The worker gets its own copy of the library paths, so it never reads library_, which the
    // main thread changes.
    workers_.start([this, shared = shared_.get(), library, services = workerServices_.get()] {
        IPhotoJobEnd end =
            scanIPhotoLibrary(library, shared->database, shared->abortScan, shared->abortClean, *services);
        // onMain waits, so end, captured by reference, lives until scanEnded has moved it.
        workers_.onMain([&] { scanEnded(std::move(end)); });
    });
}

void IPhotoPanel::scanEnded(IPhotoJobEnd end) {
    // Only a Finished scan replaces roots_. Otherwise the list stays as clearIPhotoScanResults
    // left it, empty.
    if (end.kind == IPhotoJobEnd::Kind::Finished) {
        roots_ = std::move(end.roots);
        // Each category's default place, and the last one's closing lines.
        for (std::size_t p = 0; p < roots_.size(); ++p) {
            roots_[p]->contents[kSortedByItem] = kDefaultSort;
            // The 1-based numbers keep the scan order, so "Default Sort" can restore it after
            // other sorts.
            roots_[p]->contents[kValueForDefaultSort] = static_cast<std::int64_t>(p + 1);
            roots_[p]->isLastCategoryRoot = p + 1 == roots_.size();
        }
    }
    if (context_.dialogs) context_.dialogs->endProgressWindow();
    library_.resultBoxShown = true;
    showLibraryState();
    model_->reload();
    shared_->abortScan = false;
    updateMarkStatusAllIPhoto();
    if (end.totalsText) emit resultTextChanged(*end.totalsText);
    updateResultsBox(end.shortText, end.longText, end.enableDetailedResults);
    if (end.subtitleChanges) emit subtitleChanged(end.subtitle);
}

// ---- cleaning

void IPhotoPanel::buttonCleanLibraryClicked() {
    if (!isFolder(libraryLocation() + libraryName())) {
        alert("! Cannot Proceed",
              "! Library not found. It may have been moved or renamed. Please click the \"Start "
              "Over\" button to again browse and select the iPhoto Library you want to scan.");
        return;
    }
    if (iPhotoRuns()) {
        alert("! iPhoto is running",
              "Please \"Quit\" iPhoto in order to scan the selected iPhoto Library. It is highly recommended that "
              "iPhoto is not running while scanning and cleaning and in-between. If iPhoto was opened after the "
              "current scan, it is highly recommended to start over again");
        return;
    }
    // Set before the tree leaves roots_, and cleared in cleanEnded once it is back, so the outline
    // does not show the tree while the clean thread holds it.
    model_->setZeroOutlineViewIPhoto(true);
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        context_.dialogs->bringMainWindowToFront();
        context_.dialogs->setAbortAction(QStringLiteral("Abort Clean"), [this] { stopClean(); });
    }
    shared_->abortClean = false;
    // Resumes the deletion front door so a stop from an earlier stopClean does not hold this
    // clean.
    if (context_.deletion) context_.deletion->resume();

    // The tree goes to the clean thread and comes back with its end.
    auto roots = std::make_shared<IPhotoRoots>(std::move(roots_));
    // Clearing after the move leaves roots_ surely empty rather than in a moved-from state.
    roots_.clear();
    const IPhotoLibrary library{libraryLocation(), libraryName()};
    workers_.start([this, shared = shared_.get(), library, services = workerServices_.get(), roots] {
        IPhotoJobEnd end =
            cleanIPhotoLibrary(library, std::move(*roots), shared->database, shared->abortClean, *services);
        workers_.onMain([&] { cleanEnded(std::move(end)); });
    });
}

void IPhotoPanel::cleanEnded(IPhotoJobEnd end) {
    // The tree comes back in every case, including a clean aborted before start.
    roots_ = std::move(end.roots);
    if (context_.dialogs) context_.dialogs->endProgressWindow();
    // A clean aborted before start leaves the result box as it was.
    if (end.kind != IPhotoJobEnd::Kind::AbortedBeforeStart)
        updateResultsBox(end.shortText, end.longText, end.enableDetailedResults);
    if (end.backToLibraryPage) changeTabViewTab(kLibraryTab);
    library_.resultBoxShown = true;
    showLibraryState();
    model_->setZeroOutlineViewIPhoto(false);
    updateMarkStatusAllIPhoto();
    model_->reload();
    // The flag and the deletion front door are reset so the next clean is not stopped by this
    // one's abort.
    shared_->abortClean = false;
    if (context_.deletion) context_.deletion->resume();
    if (end.totalsText) emit resultTextChanged(*end.totalsText);
    if (end.subtitleChanges) emit subtitleChanged(end.subtitle);
}

// ---- results and marks

void IPhotoPanel::updateResultsBox(const std::optional<std::string>& shortText,
                                   const std::optional<std::string>& longText,
                                   std::optional<bool> enableDetailedResults) {
    // A missing text empties its box, while a missing enableDetailedResults leaves the button as
    // it was.
    library_.statusShort = q(shortText.value_or(""));
    library_.resultShort = q(longText.value_or(""));
    if (enableDetailedResults) library_.detailedResultsEnabled = *enableDetailedResults;
    showLibraryState();
}

void IPhotoPanel::clearIPhotoScanResults() {
    roots_.clear();
    model_->reload();
    updateMarkStatusAllIPhoto();
}

void IPhotoPanel::updateMarkStatusAllIPhoto() {
    ostrelle::updateMarkStatusAllIPhoto(roots_);
    reflectMarks();
}

// The select-all box follows the marks; Clean and the selection line follow it.
void IPhotoPanel::reflectMarks() {
    results_.selectAll = checkState(reflectMarkStatusInIPhotoMainList(roots_));
    enableOrDisableIPhotoCleanButton();
}

void IPhotoPanel::enableOrDisableIPhotoCleanButton() {
    // Clean is enabled for a mixed selection as well as a full one.
    results_.cleanEnabled = results_.selectAll != CheckState::Off;
    std::uint64_t items = 0, bytes = 0;
    for (const auto& root : roots_) {
        items += root->itemsSelected;
        bytes += root->sizeSelected;
    }
    // 0 and 1 both use the singular: "Selected: 0 item, …".
    results_.selectedText = q(iPhotoFormat(items < 2 ? "Selected: %@ item, %@" : "Selected: %@ items, %@",
                                           {std::to_string(items), engine::getFormattedStringForSize(bytes)}));
    emit resultsStateChanged(results_);
}

void IPhotoPanel::checkBoxIPhotoClicked(NewDir* node) {
    if (!node) return;
    // A node with children is a category; one without is a photo.
    if (node->nodeChild) {
        // A click on a category's box turns an off or mixed category on and
        // an on category off.
        ostrelle::markAllIPhoto(node->selected != 1, *node);
    } else {
        iPhotoPhotoMarkChanged(*node);
    }
    // After a photo click its parent category is refreshed, because the category's mark and totals
    // follow its photos.
    model_->refreshCategory(node->nodeChild ? node : node->parent);
    reflectMarks();
}

void IPhotoPanel::markAllIPhoto(bool mark) {
    for (auto& root : roots_) {
        ostrelle::markAllIPhoto(mark, *root);
        model_->refreshCategory(root.get());
    }
}

void IPhotoPanel::iPhotoMainListCheckBoxButtonClicked(CheckState boxState) {
    // The box has moved on before this runs; mixed goes on to on.
    markAllIPhoto(boxState != CheckState::Off);
    updateMarkStatusAllIPhoto();
}

void IPhotoPanel::iPhotoMainListPopUpButtonClicked(int index) {
    if (roots_.empty()) return;
    const auto key = [](const NewDir& root, const char* name) {
        auto it = root.contents.find(name);
        return it != root.contents.end() ? it->second.toString() : std::string();
    };
    // The current sort is read from the first root; setAll keeps every root carrying the same
    // keys.
    const std::string current = key(*roots_.front(), kSortedByItem);
    const std::string direction = key(*roots_.front(), kSortedInDirection);
    const auto setAll = [&](const char* name, const std::string& value) {
        for (auto& root : roots_) root->contents[name] = value;
    };
    switch (index) {
    case 0:
        // If the list is already in the default order, nothing is sorted or reloaded.
        if (current == kDefaultSort) return;
        std::stable_sort(roots_.begin(), roots_.end(), [](const auto& a, const auto& b) {
            const auto number = [](const NewDir& r) {
                auto it = r.contents.find(kValueForDefaultSort);
                // A root without a number sorts as 0, ahead of the numbered ones.
                return it != r.contents.end() ? it->second.toInt() : 0;
            };
            return number(*a) < number(*b);
        });
        setAll(kSortedByItem, kDefaultSort);
        break;
    case 1: {
        // The first name sort, or one after descending, is ascending; a repeat click after
        // ascending is descending.
        const bool ascending = current != kSortByName || direction == kDescending;
        std::stable_sort(roots_.begin(), roots_.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? lowered(a->name) < lowered(b->name) : lowered(b->name) < lowered(a->name);
        });
        setAll(kSortedByItem, kSortByName);
        setAll(kSortedInDirection, ascending ? kAscending : kDescending);
        break;
    }
    case 2: {
        // The size sort starts descending (largest first) and flips to ascending only when
        // repeated after descending.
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
    // The last-category flag is recomputed because the order changed.
    for (std::size_t p = 0; p < roots_.size(); ++p) roots_[p]->isLastCategoryRoot = p + 1 == roots_.size();
    model_->reload();
}

void IPhotoPanel::buttonDetailedResultsClicked() { changeTabViewTab(kResultsTab); }

void IPhotoPanel::buttonStartOverClicked() {
    changeTabViewTab(kLibraryTab);
    library_.resultBoxShown = false;
    library_.iconLibrary.clear();
    library_.name.clear();
    library_.location.clear();
    library_.scanEnabled = false;
    clearResultBox();
    showLibraryState();
    // The scan results are cleared before detecting, so the default library detected afterwards
    // fills the emptied fields.
    clearIPhotoScanResults();
    detectDefaultIPhotoLibrary();
}

void IPhotoPanel::changeTabViewTab(const std::string& identifier) {
    // Going back to the library tab resets the main window's totals to zero size and zero items.
    if (identifier == kLibraryTab) emit resultTextChanged(iPhotoTotalsText(0, 0));
    emit tabSelected(identifier);
}

}  // namespace ostrelle
