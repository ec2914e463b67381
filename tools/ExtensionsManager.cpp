// The extensions manager page: opening, scan and clean threads, and the
// actions of the two lists' controls.
#include "ExtensionsManager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "DeletionFrontDoor.h"
#include "Images.h"
#include "ListCells.h"
#include "ListColumns.h"
#include "OtherRuns.h"
#include "ViewSubListHeader.h"
#include "WindowDialogs.h"

namespace ostrelle {

using platform::PlistDict;

// Abort flags set on the main thread and read by the worker threads; being atomics, both sides
// touch them without a lock.
struct ExtensionsManager::Shared {
    std::atomic<bool> abortExtScan{false};
    std::atomic<bool> abortExtClean{false};
};

namespace {

Qt::CheckState toQt(CheckState state) {
    switch (state) {
        case CheckState::On: return Qt::Checked;
        case CheckState::Mixed: return Qt::PartiallyChecked;
        case CheckState::Off: return Qt::Unchecked;
    }
    // Reached only for a value outside the three enumerators.
    return Qt::Unchecked;
}

CheckState fromQt(Qt::CheckState state) {
    switch (state) {
        case Qt::Checked: return CheckState::On;
        case Qt::PartiallyChecked: return CheckState::Mixed;
        case Qt::Unchecked: return CheckState::Off;
    }
    return CheckState::Off;
}

void setBox(QCheckBox* box, CheckState state) {
    if (box) box->setCheckState(toQt(state));
}

std::optional<std::size_t> selectedRow(QTableView* table) {
    if (!table || !table->selectionModel()) return std::nullopt;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // Single selection is set in connect, so the first selected row is the only one.
    return std::size_t(rows.front().row());
}

ExtSortChoice choiceOf(QComboBox* popUp) {
    const int index = popUp ? popUp->currentIndex() : 0;
    // Index 1 maps to Name and 2 to Size. Index 0, any other index, or a missing pop-up maps to
    // Default.
    return index == 1 ? ExtSortChoice::Name : index == 2 ? ExtSortChoice::Size : ExtSortChoice::Default;
}

}  // namespace

ExtensionsManager::ExtensionsManager() : shared_(std::make_shared<Shared>()) {}

ExtensionsManager::~ExtensionsManager() { shutDown(); }

// Both flags are raised before workers_.tearDown() so that a scan or clean loop checking them can
// return. Deleting the abort receiver keeps later clicks from reaching this object. Clearing
// context_ and connected_ makes onMain callbacks and every handler that tests connected_ do
// nothing from then on.
void ExtensionsManager::shutDown() {
    shared_->abortExtScan = true;
    shared_->abortExtClean = true;
    workers_.tearDown();
    delete abortConnection_.data();
    context_ = {};
    connected_ = false;
}

bool ExtensionsManager::running() const { return workers_.running(); }

// Runs fn through workers_.onMain and reports whether it was called. After shutDown, fn is skipped
// and the result is false.
bool ExtensionsManager::onMain(const std::function<void()>& fn) const {
    bool ran = false;
    workers_.onMain([&] {
        if (!connected_) return;
        fn();
        ran = true;
    });
    return ran;
}

void ExtensionsManager::connect(ExtensionsManagerContext context) {
    // Only the first call takes effect; later calls keep the first context.
    if (connected_) return;
    connected_ = true;
    context_ = std::move(context);
    const ExtensionsManagerContext& c = context_;
    // Copies the folder, so the image lookup does not depend on context_ staying filled.
    const auto image = [folder = c.imagesFolder](const std::string& name) {
        return QIcon(platform::imageNamedIn(folder, name));
    };
    // Each model reads lists_ through a callback at every reload, so it always shows the current
    // lists. A mark toggled in a row is written to lists_, and showControls then redraws the
    // marks, the header boxes and Clean.
    mainModel_ = new ExtListModel(
        [this] { return &lists_.kinds(); },
        [this](int row, bool marked) {
            lists_.setKindMark(std::size_t(row), marked);
            showControls();
        },
        image, c.tableViewExtMainList);
    subModel_ = new ExtListModel(
        [this] { return lists_.subList(); },
        [this](int row, bool marked) {
            lists_.setAddOnMark(std::size_t(row), marked);
            showControls();
        },
        image, c.tableViewExtSubList);
    // A model whose table is null goes into modelsWithoutTable_ instead of onto a table.
    for (auto [table, model] : {std::pair{c.tableViewExtMainList, mainModel_}, {c.tableViewExtSubList, subModel_}}) {
        if (!table) {
            modelsWithoutTable_.emplace_back(model);
            continue;
        }
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setItemDelegateForColumn(ExtListModel::DescriptionColumn, new controls::TableViewListCell(table));
        table->setItemDelegateForColumn(ExtListModel::SizeColumn, new controls::TextCellNumber(table));
        table->verticalHeader()->setDefaultSectionSize(40);
        // The size cell ends its text 12 points short of its right edge.
        fitListColumns(table, 24);
    }
    // The selection model exists only after the loop's setModel, so this connection comes after
    // it.
    if (c.tableViewExtMainList)
        QObject::connect(c.tableViewExtMainList->selectionModel(), &QItemSelectionModel::selectionChanged,
                         [this] { mainSelectionChanged(); });
    if (c.buttonEraseExt) {
        QObject::connect(c.buttonEraseExt, &QAbstractButton::clicked,
                         [this, b = c.buttonEraseExt] { buttonExtCleanClicked(b); });
        // Clean stays disabled until showControls finds something marked.
        c.buttonEraseExt->setEnabled(false);
    }
}

// One abort button is shared by the scan and the clean. Deleting the previous receiver leaves only
// the latest operation's action connected. The new receiver is a child of the button, so it dies
// with the button. The action is called with the button as sender, which is how
// buttonExtScanClicked and buttonExtCleanClicked tell an abort from a start.
void ExtensionsManager::takeAbortButton(const char* title, void (ExtensionsManager::*action)(QObject*)) {
    QAbstractButton* abort = context_.buttonAbort;
    if (!abort) return;
    abort->setText(QString::fromLatin1(title));
    // The button sends one operation's action at a time.
    delete abortConnection_.data();
    auto* receiver = new QObject(abort);
    abortConnection_ = receiver;
    QObject::connect(abort, &QAbstractButton::clicked, receiver, [this, action, abort] { (this->*action)(abort); });
}

// ---- opening and the scan

void ExtensionsManager::buttonMainExtManagerClicked(QObject*) {
    if (!connected_) return;
    emit pageAsked();
    // Opening empties the lists and disables Clean before the scan, so old rows never show under a
    // new scan.
    lists_.setKinds({});
    reloadExtTableViews();
    if (context_.buttonEraseExt) context_.buttonEraseExt->setEnabled(false);
    // A null sender always means start, never abort.
    buttonExtScanClicked(nullptr);
}

void ExtensionsManager::buttonExtScanClicked(QObject* sender) {
    if (!connected_) return;
    if (sender && sender == context_.buttonAbort) {
        shared_->abortExtScan = true;
        return;
    }
    // Other operations are stopped before this one takes the progress sheet and the abort button.
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        // The sheet says what happens at once, not only once the scan thread
        // runs (and also when another operation holds its bar).
        context_.dialogs->updateProgress({{"Progress Status", "Preparing..."}});
        context_.dialogs->bringMainWindowToFront();
    }
    takeAbortButton("Abort", &ExtensionsManager::buttonExtScanClicked);
    // Cleared only after the abort button points at this scan, and before the thread starts.
    shared_->abortExtScan = false;
    workers_.start([this] { scanExtensions(); });
}

void ExtensionsManager::scanExtensions() {
    std::atomic<bool>& abort = shared_->abortExtScan;
    // Sends one progress dictionary to the dialogs on the main thread; it is skipped once
    // disconnected.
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
    // This scan drives the bar only when the bar was idle. When another operation holds it, only
    // status texts are posted.
    onMain([&] { tookBar = context_.dialogs && context_.dialogs->progressBarIdle(); });
    if (tookBar)
        post({{"Hide/Unhide Progress Indicator", 1},
              {"Progress Indicator Type", 0},
              {"Start/Stop Progress Indicator Animation", 0},
              {"Progress Status", "Preparing..."}});

    // Runs on the worker thread and posts each status step as it goes.
    ExtensionScanResult result =
        scanExtensionList(abort, [&](const std::string& status) { post({{"Progress Status", status}}); });
    // The result moves into lists_ on the main thread, so the models only ever read lists_ there.
    onMain([&] {
        lists_.setKinds(std::move(result.kinds));
        reloadExtTableViews();
        // A new list has no kind selected: the add-on header empties.
        mainSelectionChanged();
    });

    // On abort the bar is hidden and reset to determinate 0 to 100, and the status is blanked. The
    // flag is cleared here so the next scan starts unaborted.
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
        abort = false;
    } else if (tookBar) {
        post({{"Start/Stop Progress Indicator Animation", 1}});
        post({{"Progress Indicator Type", 1},
              {"Progress Indicator Min Value", 0},
              {"Progress Indicator Max Value", 100},
              {"Progress Indicator Double Value", 0}});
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
    // Runs after whichever branch was taken, and also when neither ran because another operation
    // held the bar.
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

void ExtensionsManager::setListsEnabled(bool enabled) {
    const ExtensionsManagerContext& c = context_;
    for (QWidget* w : std::initializer_list<QWidget*>{c.buttonCheckBoxExtMainList, c.buttonCheckBoxExtSubList,
                                                      c.popUpButtonExtMainList, c.popUpButtonExtSubList,
                                                      c.tableViewExtMainList, c.tableViewExtSubList})
        if (w) w->setEnabled(enabled);
    // Disabling also turns Clean off; enabling leaves Clean to showControls.
    if (!enabled && c.buttonEraseExt) c.buttonEraseExt->setEnabled(false);
}

void ExtensionsManager::reloadExtTableViews() {
    if (mainModel_) mainModel_->reload();
    if (subModel_) subModel_->reload();
    // Reselects the kind that lists_ holds as selected, so a reload keeps it highlighted.
    if (context_.tableViewExtMainList && lists_.selectedKind())
        context_.tableViewExtMainList->selectRow(int(*lists_.selectedKind()));
}

// Puts the lists' marks, the header boxes and Clean on screen.
void ExtensionsManager::showControls() {
    if (mainModel_) mainModel_->marksChanged();
    if (subModel_) subModel_->marksChanged();
    setBox(context_.buttonCheckBoxExtMainList, lists_.mainBox());
    setBox(context_.buttonCheckBoxExtSubList, lists_.subBox());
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
    if (context_.buttonEraseExt) context_.buttonEraseExt->setEnabled(lists_.cleanEnabled());
}

void ExtensionsManager::mainSelectionChanged() {
    const ExtensionsManagerContext& c = context_;
    const std::optional<std::size_t> row = selectedRow(c.tableViewExtMainList);
    // The selected kind is cleared and the add-on list reloaded first, so that list never shows a
    // kind that has gone. A row at or beyond the end of the kinds counts as no selection.
    lists_.selectKind(std::nullopt);
    if (subModel_) subModel_->reload();
    if (!row || *row >= lists_.kinds().size()) {
        if (c.viewExtSubListHeader) {
            c.viewExtSubListHeader->setTitle(QString());
            c.viewExtSubListHeader->setImage(QIcon());
            c.viewExtSubListHeader->update();
        }
        if (c.buttonCheckBoxExtSubList) {
            c.buttonCheckBoxExtSubList->setCheckState(Qt::Unchecked);
            c.buttonCheckBoxExtSubList->setEnabled(false);
        }
        if (c.popUpButtonExtSubList) {
            c.popUpButtonExtSubList->setCurrentIndex(0);
            c.popUpButtonExtSubList->setEnabled(false);
        }
        return;
    }
    const ExtListItem& kind = lists_.kinds()[*row];
    if (c.viewExtSubListHeader) {
        c.viewExtSubListHeader->setTitle(QString::fromStdString(kind.description));
        QIcon icon;
        if (kind.path)
            icon = controls::workspaceIconForFile(QString::fromStdString(*kind.path));
        else if (!kind.iconName.empty())
            icon = QIcon(platform::imageNamedIn(c.imagesFolder, kind.iconName));
        // When neither a path nor an icon name gives an icon, the header keeps whatever image it
        // had.
        if (!icon.isNull()) c.viewExtSubListHeader->setImage(icon);
        c.viewExtSubListHeader->update();
    }
    if (c.buttonCheckBoxExtSubList) c.buttonCheckBoxExtSubList->setEnabled(true);
    if (c.popUpButtonExtSubList) c.popUpButtonExtSubList->setEnabled(true);
    // selectKind hands back the kind's stored sort choice, and the add-on pop-up is set to match.
    const std::optional<int> sortIndex = lists_.selectKind(row);
    if (sortIndex && c.popUpButtonExtSubList) c.popUpButtonExtSubList->setCurrentIndex(*sortIndex);
    if (subModel_) subModel_->reload();
    showControls();
}

// ---- header boxes and pop-ups

void ExtensionsManager::extMainListCheckBoxButtonClicked(QObject*) {
    QCheckBox* box = context_.buttonCheckBoxExtMainList;
    if (!box) return;
    // The box's state after the click goes to lists_, which applies it to the marks. showControls
    // then sets the box back to whatever lists_ reports, such as Mixed.
    lists_.mainCheckBoxClicked(fromQt(box->checkState()));
    showControls();
}

void ExtensionsManager::extSubListCheckBoxButtonClicked(QObject*) {
    QCheckBox* box = context_.buttonCheckBoxExtSubList;
    if (!box) return;
    lists_.subCheckBoxClicked(fromQt(box->checkState()));
    showControls();
}

void ExtensionsManager::extMainListPopUpButtonClicked(QObject*) {
    // When sorting returns false, nothing is redrawn. Otherwise the selection is cleared, and
    // mainSelectionChanged empties the add-on list and its header.
    if (!lists_.sortMainList(choiceOf(context_.popUpButtonExtMainList))) return;
    if (context_.tableViewExtMainList) context_.tableViewExtMainList->clearSelection();
    reloadExtTableViews();
    mainSelectionChanged();
}

void ExtensionsManager::extSubListPopUpButtonClicked(QObject*) {
    if (!lists_.sortSubList(choiceOf(context_.popUpButtonExtSubList))) return;
    if (subModel_) subModel_->reload();
    if (context_.tableViewExtSubList) context_.tableViewExtSubList->clearSelection();
}

// ---- the clean

void ExtensionsManager::buttonExtCleanClicked(QObject* sender) {
    if (!connected_) return;
    // An abort raises the flag and also stops deletion, which may be busy outside the clean's
    // loop.
    if (sender && sender == context_.buttonAbort) {
        shared_->abortExtClean = true;
        if (context_.deletion) context_.deletion->stop();
        return;
    }
    // A clean is refused while a scan or another clean is still running on the workers.
    if (running()) return;
    if (context_.otherRuns) context_.otherRuns->abortAllOtherScansAndCleans();
    if (context_.dialogs) {
        context_.dialogs->beginProgressWindow();
        context_.dialogs->bringMainWindowToFront();
    }
    takeAbortButton("Abort Clean", &ExtensionsManager::buttonExtCleanClicked);
    shared_->abortExtClean = false;
    // Deletion is resumed because an earlier abort may have stopped it.
    if (context_.deletion) context_.deletion->resume();
    // The lists stay shut until the scan that ends the clean has delivered.
    setListsEnabled(false);
    // The worker cleans its own copy of the kinds, while the lists stay disabled on screen.
    workers_.start([this, kinds = lists_.kinds()]() mutable { cleanExtensions(std::move(kinds)); });
}

void ExtensionsManager::cleanExtensions(ExtList kinds) {
    ExtCleanServices services;
    services.deletion = context_.deletion;
    // Login items are disabled on the main thread. The count is 0 when disconnected or when no
    // callback is set.
    services.disableLoginItem = [this](const std::string& path) {
        int removed = 0;
        onMain([&] {
            if (context_.disableLoginItem) removed = context_.disableLoginItem(path);
        });
        return removed;
    };
    // Taken before the clean, which is given the kinds to work on.
    const bool loginItemsMarked = anyLoginItemMarked(kinds);
    int startupItemsRemoved = 0;
    std::vector<ExtRemoved> removed;
    const bool finished = cleanExtensionList(kinds, shared_->abortExtClean, services, &startupItemsRemoved, &removed);
    // After an abort the sheet is closed at once; the rescan below still runs.
    if (!finished) {
        onMain([this] {
            reloadExtTableViews();
            if (context_.dialogs) context_.dialogs->endProgressWindow();
        });
    }
    // Every clean, finished or not, ends with a rescan on the same worker. That rescan brings back
    // and re-enables the lists.
    scanExtensions();
    onMain([&] {
        reloadExtTableViews();
        if (context_.dialogs) context_.dialogs->endProgressWindow();
        // The removal is reported only when login items were marked or something was removed, with
        // the count of startup items and the removed entries.
        if (loginItemsMarked || !removed.empty()) emit extensionsRemoved(startupItemsRemoved, removed);
    });
}

}  // namespace ostrelle
