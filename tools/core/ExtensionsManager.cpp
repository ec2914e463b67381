// The extensions manager: opening, scan and clean threads, and what the
// two lists' controls ask.
#include "ExtensionsManager.h"

#include <QPointer>

#include "DeletionFrontDoor.h"
#include "OtherRuns.h"
#include "WindowDialogs.h"

namespace ostrelle {

using platform::PlistDict;

// The flags are atomics because the main thread sets them while the scan or clean thread reads
// them.
struct ExtensionsManager::Shared {
    std::atomic<bool> abortExtScan{false};
    std::atomic<bool> abortExtClean{false};
};

namespace {

ExtSortChoice choiceOf(int index) {
    // Any other index, including -1, maps to Default.
    return index == 1 ? ExtSortChoice::Name : index == 2 ? ExtSortChoice::Size : ExtSortChoice::Default;
}

}  // namespace

ExtensionsManager::ExtensionsManager() : shared_(std::make_shared<Shared>()) {
    mainModel_ = new ExtListModel(
        [this] { return &lists_.kinds(); },
        [this](int row, bool marked) {
            // setData emits nothing, so showControls does both the table redraw (through
            // marksChanged) and the update of the boxes and Clean.
            lists_.setKindMark(std::size_t(row), marked);
            showControls();
        },
        this);
    subModel_ = new ExtListModel(
        [this] { return lists_.subList(); },
        [this](int row, bool marked) {
            lists_.setAddOnMark(std::size_t(row), marked);
            showControls();
        },
        this);
}

ExtensionsManager::~ExtensionsManager() { shutDown(); }

void ExtensionsManager::shutDown() {
    // Both flags are raised before the workers are torn down, so a running scan or clean meets the
    // abort at its next check.
    shared_->abortExtScan = true;
    shared_->abortExtClean = true;
    workers_.tearDown();
    context_ = {};
    // With connected_ false, onMain skips every callback queued from then on.
    connected_ = false;
}

bool ExtensionsManager::running() const { return workers_.running(); }

bool ExtensionsManager::onMain(const std::function<void()>& fn) const {
    bool ran = false;
    workers_.onMain([&] {
        // fn runs only while connected; the answer says whether it ran.
        if (!connected_) return;
        fn();
        ran = true;
    });
    return ran;
}

void ExtensionsManager::setUp(ExtensionsManagerContext context) {
    // A second setUp is ignored until shutDown clears connected_.
    if (connected_) return;
    connected_ = true;
    context_ = std::move(context);
    emit cleanEnabledChanged(false);
}

// Each operation takes the sheet's Abort for itself.
void ExtensionsManager::abortScan() {
    if (!connected_) return;
    // This only raises the flag; the scan thread reads it.
    shared_->abortExtScan = true;
}

void ExtensionsManager::abortClean() {
    if (!connected_) return;
    shared_->abortExtClean = true;
    // Besides the flag, which the clean reads only between kinds, the deletion front door is told
    // to stop.
    if (context_.deletion) context_.deletion->stop();
}

// ---- opening and the scan

void ExtensionsManager::buttonMainExtManagerClicked() {
    if (!connected_) return;
    emit pageAsked();
    // The old results are cleared first so they are not shown during the new scan.
    lists_.setKinds({});
    reloadExtTableViews();
    emit cleanEnabledChanged(false);
    buttonExtScanClicked();
}

void ExtensionsManager::buttonExtScanClicked() {
    if (!connected_) return;
    // Any other scan or clean is aborted before this one takes the progress sheet.
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        // The sheet says what happens at once, not only once the scan thread
        // runs (and also when another operation holds its bar).
        context_.dialogs->updateProgress({{"Progress Status", "Preparing..."}});
        context_.dialogs->bringMainWindowToFront();
        // The QPointer turns the abort action into a no-op once the manager is gone.
        context_.dialogs->setAbortAction(QStringLiteral("Abort"), [self = QPointer(this)] {
            if (self) self->abortScan();
        });
    }
    // Reset before the thread starts; a true left over from an earlier abort would stop the new
    // scan at once.
    shared_->abortExtScan = false;
    workers_.start([this] { scanExtensions(); });
}

void ExtensionsManager::scanExtensions() {
    std::atomic<bool>& abort = shared_->abortExtScan;
    auto post = [this](PlistDict progress) {
        onMain([&] {
            if (context_.dialogs) context_.dialogs->updateProgress(progress);
        });
    };
    // The tables see the emptied list before anything is gathered.
    onMain([this] {
        if (lists_.kinds().empty()) return;
        lists_.setKinds({});
        reloadExtTableViews();
    });
    bool tookBar = false;
    // tookBar is true only when the bar was idle. Otherwise another operation holds it, and this
    // scan sends only status text.
    onMain([&] { tookBar = context_.dialogs && context_.dialogs->progressBarIdle(); });
    if (tookBar)
        post({{"Hide/Unhide Progress Indicator", 1},
              {"Progress Indicator Type", 0},
              {"Start/Stop Progress Indicator Animation", 0},
              {"Progress Status", "Preparing..."}});

    ExtensionScanResult result =
        scanExtensionList(abort, [&](const std::string& status) { post({{"Progress Status", status}}); });
    onMain([&] {
        // The result is installed whether or not the scan was aborted.
        lists_.setKinds(std::move(result.kinds));
        reloadExtTableViews();
        // A new list has no kind selected: the add-on header empties.
        mainSelectionChanged();
    });

    if (result.aborted) {
        post({{"Hide/Unhide Progress Indicator", 0},
              {"Start/Stop Progress Indicator Animation", 1},
              {"Progress Status", "Aborted..."}});
        post({{"Progress Indicator Type", 1},
              {"Progress Indicator Double Value", 0},
              {"Progress Indicator Min Value", 0},
              {"Progress Indicator Max Value", 100}});
        post({{"Progress Status", " "}});
        onMain([this] {
            if (context_.dialogs) context_.dialogs->endProgressWindow();
            enableUIElementsAfterExtScan();
            reloadExtTableViews();
        });
        // Cleared here because scanExtensions is also entered from the clean, which does not reset
        // this flag.
        abort = false;
    } else if (tookBar) {
        post({{"Start/Stop Progress Indicator Animation", 1}});
        post({{"Progress Indicator Type", 1},
              {"Progress Indicator Min Value", 0},
              {"Progress Indicator Max Value", 100},
              {"Progress Indicator Double Value", 0}});
        // The bar jumps to 100 with "Done..." and then back to 0 before it is hidden.
        post({{"Progress Indicator Double Value", 100}, {"Progress Status", "Done..."}});
        post({{"Progress Indicator Double Value", 0}, {"Progress Status", " "}});
        post({{"Hide/Unhide Progress Indicator", 0}});
        onMain([this] {
            if (context_.dialogs) context_.dialogs->endProgressWindow();
            enableUIElementsAfterExtScan();
            reloadExtTableViews();
            reflectMarkStatusInExtMainList();
        });
    }
    // This runs on every path, including when another operation held the bar and neither branch
    // above ran.
    onMain([this] {
        reloadExtTableViews();
        // The lists come back when the scan has delivered them, also when
        // another operation held the bar.
        enableUIElementsAfterExtScan();
        if (context_.dialogs) context_.dialogs->endProgressWindow();
    });
}

void ExtensionsManager::enableUIElementsAfterExtScan() {
    setListsEnabled(true);
    showControls();
    if (context_.dialogs) context_.dialogs->bringMainWindowToFront();
}

void ExtensionsManager::setListsEnabled(bool enabled) { emit listsEnabledChanged(enabled); }

void ExtensionsManager::reloadExtTableViews() {
    if (mainModel_) {
        mainModel_->reload();
        // A list whose model is reset shows no row selected, and says nothing.
        mainRow_ = -1;
    }
    if (subModel_) subModel_->reload();
    if (lists_.selectedKind()) emit mainRowSelectionAsked(int(*lists_.selectedKind()));
}

// Puts the lists' marks, the header boxes and Clean on screen.
void ExtensionsManager::showControls() {
    // Both tables redraw their marks, since one click can change marks in either list.
    if (mainModel_) mainModel_->marksChanged();
    if (subModel_) subModel_->marksChanged();
    emit boxesChanged(lists_.mainBox(), lists_.subBox());
    enableOrDisableExtScanAndCleanButton();
}

void ExtensionsManager::reflectMarkStatusInExtMainList() {
    lists_.reflectMarkStatusInExtMainList();
    showControls();
}

void ExtensionsManager::reflectMarkStatusInExtSubList() {
    lists_.reflectMarkStatusInExtSubList();
    showControls();
}

void ExtensionsManager::enableOrDisableExtScanAndCleanButton() {
    emit cleanEnabledChanged(lists_.cleanEnabled());
}

void ExtensionsManager::mainRowSelected(int row) {
    mainRow_ = row;
    mainSelectionChanged();
}

void ExtensionsManager::mainSelectionChanged() {
    // A negative mainRow_ means no row.
    const std::optional<std::size_t> row = mainRow_ >= 0 ? std::optional(std::size_t(mainRow_)) : std::nullopt;
    // The selection is dropped and the add-on table emptied first, so the table never shows the
    // add-ons of a stale index.
    lists_.selectKind(std::nullopt);
    if (subModel_) subModel_->reload();
    if (!row || *row >= lists_.kinds().size()) {
        emit kindCleared();
        return;
    }
    const ExtListItem& kind = lists_.kinds()[*row];
    emit kindShown(QString::fromStdString(kind.description),
                   kind.path ? QString::fromStdString(*kind.path) : QString(),
                   kind.path ? QString() : QString::fromStdString(kind.iconName));
    const std::optional<int> sortIndex = lists_.selectKind(row);
    // A sort index comes back only when the kind has add-ons.
    if (sortIndex) emit subSortShown(*sortIndex);
    if (subModel_) subModel_->reload();
    showControls();
}

// ---- header boxes and pop-ups

void ExtensionsManager::extMainListCheckBoxButtonClicked(CheckState boxState) {
    lists_.mainCheckBoxClicked(boxState);
    showControls();
}

void ExtensionsManager::extSubListCheckBoxButtonClicked(CheckState boxState) {
    lists_.subCheckBoxClicked(boxState);
    showControls();
}

void ExtensionsManager::extMainListPopUpButtonClicked(int index) {
    // Nothing was sorted (an empty list or a repeated Default choice), so the selection is left
    // alone.
    if (!lists_.sortMainList(choiceOf(index))) return;
    emit mainRowSelectionAsked(-1);
    reloadExtTableViews();
    // With mainRow_ reset to -1 by the reload, this emits kindCleared.
    mainSelectionChanged();
}

void ExtensionsManager::extSubListPopUpButtonClicked(int index) {
    if (!lists_.sortSubList(choiceOf(index))) return;
    if (subModel_) subModel_->reload();
    emit subSelectionClearAsked();
}

// ---- the clean

void ExtensionsManager::buttonExtCleanClicked() {
    if (!connected_) return;
    // No second clean starts while a worker is running.
    if (running()) return;
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        context_.dialogs->bringMainWindowToFront();
        context_.dialogs->setAbortAction(QStringLiteral("Abort Clean"), [self = QPointer(this)] {
            if (self) self->abortClean();
        });
    }
    shared_->abortExtClean = false;
    // The deletion front door is resumed, since abortClean stops it.
    if (context_.deletion) context_.deletion->resume();
    // The lists stay shut until the scan that ends the clean has delivered.
    setListsEnabled(false);
    // The kinds are copied into the thread, so the clean works on a snapshot and main-thread edits
    // to lists_ do not touch it.
    workers_.start([this, kinds = lists_.kinds()]() mutable { cleanExtensions(std::move(kinds)); });
}

void ExtensionsManager::cleanExtensions(ExtList kinds) {
    ExtCleanServices services;
    services.deletion = context_.deletion;
    // Each call goes over to the main thread; it gives 0 when disconnected or when no callback is
    // set.
    services.disableLoginItem = [this](const std::string& path) {
        int removed = 0;
        onMain([&] {
            if (context_.disableLoginItem) removed = context_.disableLoginItem(path);
        });
        return removed;
    };
    // Taken from the snapshot before the clean runs.
    const bool loginItemsMarked = anyLoginItemMarked(kinds);
    int startupItemsRemoved = 0;
    std::vector<ExtRemoved> removed;
    const bool finished = cleanExtensionList(kinds, shared_->abortExtClean, services, &startupItemsRemoved, &removed);
    if (!finished) {
        // On an abort the sheet is ended here; the rescan below still runs and shows what remains.
        onMain([this] {
            reloadExtTableViews();
            if (context_.dialogs) context_.dialogs->endProgressWindow();
        });
    }
    // A rescan always follows on this thread, aborted or not, and abortExtScan is not reset before
    // it.
    scanExtensions();
    onMain([&] {
        reloadExtTableViews();
        if (context_.dialogs) context_.dialogs->endProgressWindow();
        // The report is sent whenever a login item was marked, even if nothing was removed.
        if (loginItemsMarked || !removed.empty()) emit extensionsRemoved(startupItemsRemoved, removed);
    });
}

}  // namespace ostrelle
