// The list page's actions: adding under the containment rule, removing,
// marks, button states, sorting and the refresh that ends in a size scan.
// Main thread only.
#include <QMouseEvent>
#include <QTableView>

#include "Alerts.h"
#include "MorventaAppDelegate.h"
#include "ShredListModel.h"
#include "ShredPresets.h"

namespace morventa {

namespace {
// The result text shown whenever removals leave the list empty, so the page reads zero rather than
// a stale total.
const char* const kEmptyResult = "Total Size To Clean: 0.00 KB\nTotal Items To Clean: 0 items";
}  // namespace

// Clears the table's selection when a press lands below or beside the rows; the watched object is
// expected to be a table's viewport, whose coordinates are what indexAt takes. Returning false
// lets the press still reach the view as usual.
bool AppDelegate::ClickOutsideRows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* viewport = qobject_cast<QWidget*>(watched);
        auto* table = viewport ? qobject_cast<QTableView*>(viewport->parentWidget()) : nullptr;
        auto* press = static_cast<QMouseEvent*>(event);
        if (table && !table->indexAt(press->position().toPoint()).isValid()) table->clearSelection();
    }
    return false;
}

// Replaces the whole in-memory list with the stored one; the model reads list_ directly, so views
// need a reload after this.
void AppDelegate::loadShredder() { list_ = morventa::loadShredder(); }

// Persists the current list; called after every add and removal so the stored copy follows the
// table.
void AppDelegate::flushShredder() { flushPresetData(shredderPreset(list_)); }

// Remove All is switched off while the panel is open; the panel's callback sets it again from
// whether the list is empty.
void AppDelegate::buttonAddToFoldersClicked() {
    ui_->buttonShredderRemoveAll->setEnabled(false);
    addFromPanel(false);
}

void AppDelegate::buttonAddEmbeddedToFoldersClicked() {
    ui_->buttonShredderRemoveAll->setEnabled(true);
    addFromPanel(true);
}

// Folders of every kind can be browsed here, so both add actions show the
// same panel; they differ in what follows a Cancel.
void AppDelegate::addFromPanel(bool packages) {
    platform::OpenPanelSpec panel;
    panel.title = "Locate Folders/Files to add";
    panel.prompt = "Add Items";
    panel.chooseFiles = true;
    panel.chooseDirectories = true;
    panel.allowsMultipleSelection = true;
    // An empty selection is treated as Cancel.
    platform::Alerts::beginOpenPanelSheet(panel, window(), [this, packages](std::vector<std::filesystem::path> chosen) {
        const bool ok = !chosen.empty();
        if (ok) {
            std::vector<std::string> paths;
            for (const auto& p : chosen) paths.push_back(p.string());
            addChosenPaths(paths, !packages);
        }
        // A refresh, which ends in a size scan, follows any successful add, but after a Cancel
        // only the embedded action refreshes.
        if (ok || packages) refreshLater();
        ui_->buttonShredderRemoveAll->setEnabled(!list_.empty());
    });
}

// changesMade_ is raised only when at least one path was really added, so adding duplicates alone
// does not count as a change. The check box and sort menu are enabled here because a refresh of an
// empty list disables them.
void AppDelegate::addChosenPaths(const std::vector<std::string>& paths, bool) {
    const AddOutcome outcome = list_.addPaths(paths);
    if (outcome.added > 0) changesMade_ = true;
    model_->reload();
    ui_->buttonCheckBoxFolders->setEnabled(true);
    ui_->popUpButtonFolders->setEnabled(true);
    flushShredder();
    reflectMarkStatusInFolders();
    if (auto message = inconsistenciesMessage(outcome)) showAlertLater(kInconsistenciesTitle, *message);
}

// Title and message are captured by value because the alert runs after the 1.5 delay given to
// later, when the caller's strings may be gone.
void AppDelegate::showAlertLater(const std::string& title, const std::string& message) {
    later(1.5, [this, title, message] {
        platform::AlertSpec alert;
        alert.title = title;
        alert.informativeText = message;
        alert.buttons = {"OK"};
        platform::Alerts::runModal(alert, window());
    });
}

// Runs the full page refresh after a 0.5 delay: the list page is reset and a size scan starts.
void AppDelegate::refreshLater() {
    later(0.5, [this] { buttonMainShredderClicked(); });
}

// Only the first of the selected rows is removed. When entries remain the list counts as changed;
// when none remain the totals are set to zero instead.
void AppDelegate::buttonRemoveFromFoldersClicked() {
    const QModelIndexList rows = ui_->tableViewFolders->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    list_.removeAt(size_t(rows.front().row()));
    model_->reload();
    ui_->tableViewFolders->clearSelection();
    if (list_.empty()) {
        ui_->textFieldResult->setText(QString::fromUtf8(kEmptyResult));
        ui_->imageViewBulbResult->clear();
    } else {
        changesMade_ = true;
    }
    reflectMarkStatusInFolders();
    flushShredder();
    ui_->buttonShredderRemoveAll->setEnabled(!list_.empty());
}

// The reset empties the table, so the selection goes with it and needs no separate clearing here.
void AppDelegate::buttonShredderRemoveAllClicked() {
    list_.removeAll();
    model_->reload();
    ui_->textFieldResult->setText(QString::fromUtf8(kEmptyResult));
    ui_->imageViewBulbResult->clear();
    reflectMarkStatusInFolders();
    flushShredder();
    ui_->buttonShredderRemoveAll->setEnabled(false);
}

void AppDelegate::foldersCheckBoxButtonClicked() {
    QCheckBox* box = ui_->buttonCheckBoxFolders;
    // A click on a mixed box moves it on to the next state; treat the box as
    // on or off only.
    if (box->checkState() == Qt::PartiallyChecked) box->setCheckState(Qt::Checked);
    // After the mixed state is folded into Checked, a click on a mixed box marks every entry.
    markAllFolders(box->checkState() == Qt::Checked);
    enableOrDisableFoldersScanAndCleanButton();
}

// dataChanged over every cell, rather than a reset, keeps the table's selection and scroll
// position.
void AppDelegate::markAllFolders(bool mark) {
    list_.markAll(mark);
    model_->rowsChanged();
}

// Sets the tri-state box from the list's marks, for example some but not all marked gives
// PartiallyChecked, then updates Erase to match.
void AppDelegate::reflectMarkStatusInFolders() {
    ui_->buttonShredderRemoveAll->setEnabled(!list_.empty());
    switch (list_.markState()) {
    case MarkState::On: ui_->buttonCheckBoxFolders->setCheckState(Qt::Checked); break;
    case MarkState::Mixed: ui_->buttonCheckBoxFolders->setCheckState(Qt::PartiallyChecked); break;
    case MarkState::Off: ui_->buttonCheckBoxFolders->setCheckState(Qt::Unchecked); break;
    }
    enableOrDisableFoldersScanAndCleanButton();
}

// Erase needs at least one marked entry; with none marked it stays disabled.
void AppDelegate::enableOrDisableFoldersScanAndCleanButton() { ui_->buttonErase->setEnabled(list_.anyMarked()); }

void AppDelegate::enableOrDisableButtonFoldersRemoveFolder() {
    ui_->buttonRemoveFromFolders->setEnabled(ui_->tableViewFolders->selectionModel()->hasSelection());
}

// A selection can turn Remove All on but never turns it off.
void AppDelegate::tableViewSelectionDidChange() {
    const bool selected = ui_->tableViewFolders->selectionModel()->hasSelection();
    ui_->buttonRemoveFromFolders->setEnabled(selected);
    if (selected) ui_->buttonShredderRemoveAll->setEnabled(true);
}

// These eight controls are the ones the scan and clean disable, so the list cannot change while a
// scan or shred is running.
void AppDelegate::disableUIElementsForShredderScan() {
    MorventaWindow& w = *ui_;
    for (QWidget* x : std::initializer_list<QWidget*>{w.buttonCheckBoxFolders, w.popUpButtonFolders,
                                                       w.tableViewFolders, w.buttonErase, w.buttonAddToFolders,
                                                       w.buttonAddEmbeddedToFolders, w.buttonRemoveFromFolders,
                                                       w.buttonShredderRemoveAll})
        x->setEnabled(false);
}

// Erase and Remove are set from the current marks and selection rather than plainly enabled, so
// the page returns to a consistent state after a scan.
void AppDelegate::enableUIElementsAfterShredderScan() {
    MorventaWindow& w = *ui_;
    w.buttonCheckBoxFolders->setEnabled(true);
    w.popUpButtonFolders->setEnabled(true);
    w.tableViewFolders->setEnabled(true);
    enableOrDisableFoldersScanAndCleanButton();
    w.buttonAddToFolders->setEnabled(true);
    w.buttonAddEmbeddedToFolders->setEnabled(true);
    enableOrDisableButtonFoldersRemoveFolder();
    w.buttonShredderRemoveAll->setEnabled(!list_.empty());
    bringMainWindowToFront();
}

void AppDelegate::disableUIElementsForShredderClean() { disableUIElementsForShredderScan(); }

// The Trash page is closed before the list controls are re-enabled.
void AppDelegate::enableUIElementsAfterShredderClean() {
    endTrashPage();
    enableUIElementsAfterShredderScan();
}

void AppDelegate::reloadShredderTableView() { model_->reload(); }

// Refresh of the list page: Erase stays off and the result text is blanked until the scan started
// at the end reports, and changesMade_ is cleared, so a later add or removal marks the list as
// changed again.
void AppDelegate::buttonMainShredderClicked() {
    MorventaWindow& w = *ui_;
    if (list_.empty()) {
        w.buttonCheckBoxFolders->setEnabled(false);
        w.popUpButtonFolders->setEnabled(false);
    }
    w.buttonShredderRemoveAll->setEnabled(!list_.empty());
    w.viewTTBWFolders->setTitle(QStringLiteral("Folders/Files to delete"));
    model_->reload();
    w.buttonErase->setEnabled(false);
    w.textFieldResult->setText(QStringLiteral(" "));
    w.imageViewBulbResult->clear();
    changesMade_ = false;
    buttonFoldersScanClicked();
}

// Menu entries 0 to 2 map onto SortChoice; any other index, such as -1 with no current item, is
// ignored. When choose reports no change nothing is redrawn; otherwise rows move, so the selection
// is cleared.
void AppDelegate::foldersPopUpButtonClicked() {
    const int index = ui_->popUpButtonFolders->currentIndex();
    if (index < 0 || index > 2) return;
    if (!list_.choose(ShredList::SortChoice(index))) return;
    model_->reload();
    ui_->tableViewFolders->clearSelection();
}

}  // namespace morventa
