// The long work: size scan, clean, Trash shredding and the Trash's removal,
// each on one detached thread (the home page's list action sizes on the main
// thread). Workers read the list and change controls only through calls
// performed on the main thread; every pause goes through the scaled clock.
#include <algorithm>

#include <sys/stat.h>

#include "Alerts.h"
#include "Clock.h"
#include "MorventaAppDelegate.h"
#include "ShredListModel.h"
#include "ShredPresets.h"
#include "SizeScan.h"
#include "SizeText.h"
#include "Threads.h"
#include "TrashShredder.h"

namespace morventa {

using controls::ProgressUpdate;

namespace {

// Builds an update that carries only a status text; every other field keeps its ProgressUpdate
// default.
ProgressUpdate status(const std::string& text) {
    ProgressUpdate u;
    u.status = text;
    return u;
}

// Puts the bar into its indeterminate, animating state with "Preparing...". beginProgressWindow
// applies it on the main thread, and each worker body sends it again once its opening pause is
// over.
ProgressUpdate preparing() {
    ProgressUpdate u;
    u.show = true;
    u.determinate = false;
    u.stopAnimation = false;
    u.status = "Preparing...";
    return u;
}

// Switches the bar to a determinate 0..100 range at 0. The closing sequences send it right after
// stopAnimation, so the following value of kBarMax fills the bar.
ProgressUpdate determinate0to100() {
    ProgressUpdate u;
    u.determinate = true;
    u.minValue = 0;
    u.maxValue = 100;
    u.doubleValue = 0;
    return u;
}

// Builds an update that carries only the request to stop the indeterminate animation.
ProgressUpdate stopAnimation() {
    ProgressUpdate u;
    u.stopAnimation = true;
    return u;
}

// Builds an update that sets the bar's value and the status text together.
ProgressUpdate valueWithStatus(double value, const std::string& text) {
    ProgressUpdate u;
    u.doubleValue = value;
    u.status = text;
    return u;
}

// Builds an update that hides the indicator. The aborted paths extend it with stopAnimation and an
// "Aborted..." status.
ProgressUpdate hide() {
    ProgressUpdate u;
    u.show = false;
    return u;
}

// The sheet shows this long (program seconds) before its work begins.
constexpr double kSheetFirstPause = 1.0;

// The bar's current maximum (100 on this path).
constexpr double kBarMax = 100;

// The result's list of what was left scrolls past this height.
constexpr int kNotesMaxHeight = 220;

}  // namespace

// ---- threads and the sheet

void AppDelegate::onMain(std::function<void()> fn) { workers_.onMain(fn); }

// Unlike onMain, this does not wait for the main thread. The closing flag resets use it, so the
// worker can end while the reset is still queued.
void AppDelegate::onMainNoWait(std::function<void()> fn) { workers_.post(std::move(fn)); }

// workersActive_ is raised on the calling thread before the thread starts and lowered only after
// the body returns. A count above zero therefore covers the opening pause as well.
void AppDelegate::startWorker(void (AppDelegate::*body)()) {
    ++workersActive_;
    workers_.start([this, body] {
        // The sheet's first second, the main loop free meanwhile.
        workers_.sleepFor(kSheetFirstPause);
        (this->*body)();
        --workersActive_;
    });
}

// Worker side: each sheet change runs on the main thread and is waited for, so the updates are
// applied in the order they were sent.
void AppDelegate::progress(const ProgressUpdate& update) {
    onMain([this, update] { updateProgress(update); });
}

void AppDelegate::updateProgress(const ProgressUpdate& update) {
    ui_->progressIndicator->apply(update, *ui_->textFieldProgress);
}

// Main thread only. Sets the abort title and the preparing state, then places the sheet centred
// across the main window's top edge. For example, with the main window at x=100 and width 800 and
// a sheet 400 wide, the sheet lands at x=100+(800-400)/2=300.
void AppDelegate::beginProgressWindow(const QString& abortTitle) {
    ui_->buttonAbort->setText(abortTitle);
    updateProgress(preparing());
    QWidget* sheet = ui_->windowProgress;
    const QRect main = window()->geometry();
    sheet->move(main.x() + (main.width() - sheet->width()) / 2, main.y());
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void AppDelegate::endProgressWindow() { ui_->windowProgress->hide(); }

// One abort button serves three runs. The abortTarget_ value set by the running one decides which
// handler gets Press::Abort. With None, the press does nothing.
void AppDelegate::abortButtonClicked() {
    switch (abortTarget_) {
    case AbortTarget::Scan: buttonFoldersScanClicked(Press::Abort); break;
    case AbortTarget::Clean: buttonFoldersCleanClicked(Press::Abort); break;
    case AbortTarget::Trash: buttonTrashCleanClicked(Press::Abort); break;
    case AbortTarget::None: break;
    }
}

// ---- size scan

void AppDelegate::buttonFoldersScanClicked(Press press) {
    // An abort press only raises the flag. The worker sees it at its next check and closes the
    // sheet itself.
    if (press == Press::Abort) {
        abortShredderScan_ = true;
        return;
    }
    disableUIElementsForShredderScan();
    beginProgressWindow(QStringLiteral("Abort Scan"));
    bringMainWindowToFront();
    abortTarget_ = AbortTarget::Scan;
    // The flags are reset before startWorker, so an abort left over from an earlier run cannot
    // stop this one at once.
    abortShredderScan_ = false;
    shredderScanRunning_ = true;
    startWorker(&AppDelegate::scanShredder);
}

// Runs the scan on the calling thread, without beginProgressWindow or startWorker. The list page
// and its back button are shown first.
void AppDelegate::eraseFileOrFolder() {
    enableBackButtons();
    selectTabViewButtonID(QStringLiteral("2"));
    selectTabViewBackButtonsID(QStringLiteral("Back Button Tree Page"));
    abortShredderScan_ = false;
    shredderScanRunning_ = true;
    scanShredder();
}

// The sheet closes and the table reloads, waited for, before the flags are cleared. The clearing
// is posted without waiting.
void AppDelegate::closeAbortedScan() {
    onMain([this] {
        endProgressWindow();
        enableUIElementsAfterShredderScan();
        model_->reload();
    });
    onMainNoWait([this] {
        abortShredderScan_ = false;
        shredderScanRunning_ = false;
    });
}

// Acts only on the scan's own flag. When only abortShredderClean_ stopped the measuring, it
// returns without touching the sheet, and scanShredder returns too.
void AppDelegate::preProcessAbortShredderScan() {
    if (!abortShredderScan_.load()) return;
    progress(stopAnimation());
    progress(determinate0to100());
    // The bar is filled with "Done..." and then reset to 0 with a blank status, which leaves it
    // ready for the next run.
    progress(valueWithStatus(kBarMax, "Done..."));
    progress(valueWithStatus(0, " "));
    closeAbortedScan();
}

// Reached from the scan's worker, from eraseFileOrFolder and from cleanShredder after shredding.
// Because of the last caller, the clean's abort flag also stops it.
void AppDelegate::scanShredder() {
    onMain([this] { selectTabViewID(QStringLiteral("2")); });
    progress(preparing());
    // An abort before anything was measured hides the sheet's bar with "Aborted...". Only a scan
    // abort closes the sheet here; a clean abort just returns.
    if (abortShredderScan_.load() || abortShredderClean_.load()) {
        if (abortShredderScan_.load()) {
            ProgressUpdate aborted = hide();
            aborted.stopAnimation = true;
            aborted.status = "Aborted...";
            progress(aborted);
            ProgressUpdate reset = determinate0to100();
            progress(reset);
            progress(status(" "));
            closeAbortedScan();
        }
        return;
    }
    progress(status("Scanning Folders/Files..."));
    workers_.sleepFor(0.5);

    std::uint64_t totalBytes = 0;
    std::uint64_t totalItems = 0;
    // Each pass reads one entry on the main thread, where the list is changed. The loop ends once
    // i reaches the size read at that moment, so entries added or removed meanwhile are taken into
    // account.
    for (size_t i = 0;; ++i) {
        std::string path;
        bool past = false;
        onMain([&] {
            past = i >= list_.size();
            if (!past) path = list_.entries()[i].path;
        });
        if (past) break;
        if (abortShredderScan_.load() || abortShredderClean_.load()) {
            preProcessAbortShredderScan();
            return;
        }
        // measurePath takes both abort flags. An empty answer is handled the same way as an abort.
        const auto measure = measurePath(path, abortShredderScan_, abortShredderClean_);
        if (!measure) {
            preProcessAbortShredderScan();
            return;
        }
        onMain([&] {
            // The list page is locked meanwhile, so the row is still this entry.
            if (i < list_.size() && list_.entries()[i].path == path) {
                list_.entries()[i].size = measure->bytes;
                list_.entries()[i].sizeFormattedString = engine::getFormattedStringForSize(measure->bytes);
            }
        });
        totalBytes += measure->bytes;
        totalItems += measure->items;
    }
    onMainNoWait([this] { flushShredder(); });

    progress(stopAnimation());
    progress(determinate0to100());
    progress(valueWithStatus(kBarMax, "Done..."));
    progress(valueWithStatus(0, " "));
    progress(hide());
    onMain([this] {
        endProgressWindow();
        enableUIElementsAfterShredderScan();
        model_->reload();
    });
    onMainNoWait([this] {
        abortShredderScan_ = false;
        shredderScanRunning_ = false;
    });
    // The result text is built on the worker from the sums. Clearing changesMade_ afterwards stops
    // a later Clean from warning about unscanned changes.
    const std::string result = resultText(totalBytes, totalItems);
    onMain([this, result] { ui_->textFieldResult->setText(QString::fromStdString(result)); });
    onMain([this] { changesMade_ = false; });
    onMain([this] { reflectMarkStatusInFolders(); });
}

// ---- clean

void AppDelegate::buttonFoldersCleanClicked(Press press) {
    // An abort raises the clean flag, which shredEntries and the worker bodies poll, and
    // abortCleaning_ as well.
    if (press == Press::Abort) {
        abortShredderClean_ = true;
        abortCleaning_ = true;
        return;
    }
    platform::AlertSpec ask;
    ask.title = "Alert!";
    ask.informativeText = "Do you really want to erase selected items?";
    ask.buttons = {"Yes", "No"};
    // Any answer other than the first button ("Yes") cancels without changing anything.
    if (platform::Alerts::runModal(ask, window()) != platform::AlertFirstButtonReturn) return;
    if (changesMade_) {
        platform::AlertSpec changes;
        changes.title = "Changes Made";
        changes.informativeText = "Changes have been made which were not scanned. Click \"Scan\" to reflect those "
                                  "changes, or click \"Clean\" to clean directly";
        changes.buttons = {"Clean", "Scan"};
        // With unscanned changes, the second button ("Scan") starts a size scan instead of the
        // clean. "Clean" clears the flag and carries on.
        if (platform::Alerts::runModal(changes, window()) != platform::AlertFirstButtonReturn) {
            buttonFoldersScanClicked();
            return;
        }
        changesMade_ = false;
    }
    disableUIElementsForShredderClean();
    startClean(AbortTarget::Clean, &AppDelegate::cleanShredder);
}

// The clean's counterpart of closeAbortedScan: the sheet and table are handled first and waited
// for, then the three clean flags are reset without waiting.
void AppDelegate::closeAbortedClean() {
    onMain([this] {
        endProgressWindow();
        enableUIElementsAfterShredderClean();
        reloadShredderTableView();
    });
    onMainNoWait([this] {
        abortShredderClean_ = false;
        abortCleaning_ = false;
        shredderCleanRunning_ = false;
    });
    onMain([this] { abortCleaning_ = false; });
}

// Shared by the list clean, the Trash erase and the Trash removal. The flags are reset before the
// worker starts so that a stale abort cannot end the new run.
void AppDelegate::startClean(AbortTarget target, void (AppDelegate::*body)()) {
    beginProgressWindow(QStringLiteral("Abort Clean"));
    bringMainWindowToFront();
    abortTarget_ = target;
    abortShredderClean_ = false;
    shredderCleanRunning_ = true;
    abortCleaning_ = false;
    startWorker(body);
}

// Checks the clean flag once, after startWorker's pause. A true answer means the sheet has already
// been closed and the body must return.
bool AppDelegate::abortedAtStart() {
    progress(preparing());
    if (!abortShredderClean_.load()) return false;
    ProgressUpdate aborted = hide();
    aborted.stopAnimation = true;
    aborted.status = "Aborted...";
    progress(aborted);
    progress(determinate0to100());
    progress(status(" "));
    closeAbortedClean();
    return true;
}

// Closes the sheet, then shows the result page marked as aborted, with whatever the engine had
// gathered up to that point.
void AppDelegate::preProcessAbortShredderClean() {
    progress(stopAnimation());
    ProgressUpdate aborted = determinate0to100();
    aborted.status = "Aborted...";
    progress(aborted);
    progress(status(" "));
    closeAbortedClean();
    postShredResult(true);
}

void AppDelegate::postShredResult(bool aborted) {
    // takeOutcome runs on the worker and leaves the engine with an empty outcome, so the next run
    // starts without the old notes.
    onMain([this, aborted, outcome = engine_->takeOutcome()] { showShredResult(outcome, aborted); });
}

void AppDelegate::showShredResult(const ShredOutcome& outcome, bool aborted) {
    MorventaWindow& w = *ui_;
    // Said in the mode the items were handled in, not the one set now.
    w.textFieldShredResultTitle->setText(QString::fromStdString(outcome.titleText(aborted)));
    w.textFieldShredResult->setText(QString::fromStdString(outcome.summaryText(aborted)));
    QStringList lines;
    for (const std::string& line : outcome.noteLines()) lines << QString::fromStdString(line);
    w.shredNotes->setStringList(lines);
    w.listViewShredNotes->setVisible(!lines.isEmpty());
    // As tall as its lines, up to a height past which it scrolls.
    if (!lines.isEmpty()) {
        QListView* notes = w.listViewShredNotes;
        // Capped at 10 rows. For example, with rows 25 high and 12 lines: 25*10=250, plus a frame
        // of 2*1+4 gives 256, so min(220, 256) limits the list to 220 and it scrolls.
        const int rowsHeight = notes->sizeHintForRow(0) * static_cast<int>(std::min<qsizetype>(lines.size(), 10));
        notes->setMaximumHeight(std::min(kNotesMaxHeight, rowsHeight + 2 * notes->frameWidth() + 4));
    }
    selectTabViewButtonID(QStringLiteral("Result"));
    disableBackButtonsForHomePage();
    selectTabViewID(QStringLiteral("Result"));
}

void AppDelegate::cleanShredder() {
    if (abortedAtStart()) return;
    progress(status("Shredding Folders/Files..."));
    workers_.sleepFor(0.5);

    // The engine works on a copy taken on the main thread. Each marked entry is removed from the
    // live list by path through the callback, and shredEntries calls it before deleting that
    // entry's files.
    std::vector<ShredEntry> copy;
    onMain([&] { copy = list_.entries(); });
    const bool finished = engine_->shredEntries(copy, abortShredderClean_, [this](const ShredEntry& e) {
        onMain([this, path = e.path] {
            list_.removeEntryWithPath(path);
            model_->reload();
        });
    });
    // finished is false when the abort was seen between entries. The flag is checked again here
    // for an abort raised during the last entry.
    if (!finished || abortShredderClean_.load()) {
        preProcessAbortShredderClean();
        return;
    }
    progress(stopAnimation());
    progress(determinate0to100());
    progress(status("Shredding Folders/Files..."));
    // Re-measures the entries still listed under the same sheet. scanShredder runs its own closing
    // steps, and the clean's closing follows after it.
    scanShredder();
    progress(valueWithStatus(kBarMax, "Done..."));
    progress(valueWithStatus(0, " "));
    progress(hide());
    onMain([this] {
        endProgressWindow();
        enableUIElementsAfterShredderClean();
        reloadShredderTableView();
    });
    onMainNoWait([this] {
        abortShredderClean_ = false;
        abortCleaning_ = false;
        shredderCleanRunning_ = false;
    });
    postShredResult(false);
}

// ---- Trash

void AppDelegate::buttonTrashCleanClicked(Press press) {
    if (press == Press::Abort) {
        abortShredderClean_ = true;
        abortCleaning_ = true;
        return;
    }
    // The page the erase shows, whole, before the sheet goes over it.
    showListPageForTrash();
    startClean(AbortTarget::Trash, &AppDelegate::cleanTrash);
}

void AppDelegate::showListPageForTrash() {
    showListPage();
    MorventaWindow& w = *ui_;
    w.viewTTBWFolders->setTitle(QStringLiteral("Folders/Files to delete"));
    // No scan has filled the result text yet. The list is measured here on the main thread with
    // flags that are never raised, so this measuring cannot be stopped.
    if (w.textFieldResult->text().trimmed().isEmpty()) {
        // No scan has measured the list since the start: measured now, as
        // opening the list does, so the page tells what it holds.
        const std::atomic<bool> never{false};
        std::uint64_t bytes = 0, items = 0;
        for (ShredEntry& entry : list_.entries()) {
            const auto measure = measurePath(entry.path, never, never);
            if (!measure) continue;
            entry.size = measure->bytes;
            entry.sizeFormattedString = engine::getFormattedStringForSize(measure->bytes);
            bytes += measure->bytes;
            items += measure->items;
        }
        model_->reload();
        w.textFieldResult->setText(QString::fromStdString(resultText(bytes, items)));
    }
    // What the erasure is about to erase takes the list's place under the
    // sheet: the Trash's items, measured as the list's are.
    const std::atomic<bool> never{false};
    std::uint64_t bytes = 0, items = 0;
    // The Trash rows are rebuilt from scratch on every call.
    trashShown_.removeAll();
    for (const std::string& path : listTrash().items) {
        ShredEntry entry;
        entry.path = path;
        struct stat st {};
        // lstat is used, so a link to a folder counts as not being a folder.
        entry.isFolder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // An item that cannot be measured is still listed, keeping its default size, and adds
        // nothing to the totals.
        if (const auto measure = measurePath(path, never, never)) {
            entry.size = measure->bytes;
            bytes += measure->bytes;
            items += measure->items;
        }
        entry.sizeFormattedString = engine::getFormattedStringForSize(entry.size);
        trashShown_.entries().push_back(std::move(entry));
    }
    trashModel_->reload();
    // The list's totals are saved only the first time. A second Trash page keeps the text from the
    // first, which endTrashPage restores.
    if (!listTotals_) listTotals_ = w.textFieldResult->text();
    w.textFieldResult->setText(QString::fromStdString(resultText(bytes, items)));
    w.tableViewFolders->hide();
    w.tableViewTrash->show();
    disableUIElementsForShredderClean();
}

// Does nothing unless showListPageForTrash saved the totals. Otherwise it restores the list table
// and its text and empties the Trash rows.
void AppDelegate::endTrashPage() {
    if (!listTotals_) return;
    MorventaWindow& w = *ui_;
    w.tableViewTrash->hide();
    w.tableViewFolders->show();
    w.textFieldResult->setText(*listTotals_);
    listTotals_.reset();
    trashShown_.removeAll();
    trashModel_->reload();
}

// The Trash is listed again on the worker, not taken from the rows shown. A problem reaching it
// and each item on another mount are noted before the deletion.
void AppDelegate::cleanTrash() {
    if (abortedAtStart()) return;
    progress(status("Deleting Trash..."));
    workers_.sleepFor(0.5);
    const TrashListing trash = listTrash();
    if (!trash.problem.empty()) engine_->note(trash.folder.string(), trash.problem);
    for (const std::string& mounted : trash.otherMounts) engine_->note(mounted, kLeftOnOtherMount);
    // deleteFiles returns at once if abortCleaning_ is already set. Otherwise it overwrites or
    // merely removes the items according to the deletion option. With TrashItems, a folder counts
    // by what it holds, and the folder itself is counted apart.
    engine_->deleteFiles(trash.items, CountAs::TrashItems);
    if (abortShredderClean_.load()) {
        preProcessAbortShredderClean();
        return;
    }
    progress(stopAnimation());
    progress(determinate0to100());
    progress(status("Shredding Folders/Files..."));
    progress(valueWithStatus(kBarMax, "Done..."));
    progress(valueWithStatus(0, " "));
    progress(hide());
    onMain([this] {
        endProgressWindow();
        enableUIElementsAfterShredderClean();
        reloadShredderTableView();
    });
    onMainNoWait([this] {
        abortShredderClean_ = false;
        abortCleaning_ = false;
        shredderCleanRunning_ = false;
    });
    postShredResult(false);
}

void AppDelegate::deleteTrash() {
    platform::AlertSpec ask;
    ask.title = "Alert!";
    ask.informativeText = "Do you really want to erase Trash?";
    ask.buttons = {"Yes", "No"};
    // Declining returns to the tab "1".
    if (platform::Alerts::runModal(ask, window()) != platform::AlertFirstButtonReturn) {
        selectTabViewID(QStringLiteral("1"));
        return;
    }
    // Removed on a worker under the sheet, as the erasure is: the window
    // answers meanwhile, and the sheet's abort stops the removal, inside a
    // folder too. The page shown stays.
    disableUIElementsForShredderClean();
    startClean(AbortTarget::Trash, &AppDelegate::removeTrash);
}

void AppDelegate::removeTrash() {
    if (abortedAtStart()) return;
    progress(status("Deleting Trash..."));
    // This removal never overwrites, whatever the setting: it is named a
    // deletion, and counted as the Trash's erasure counts.
    const TrashListing trash = listTrash();
    // Discards whatever earlier calls left in the outcome, so the result covers this removal only.
    engine_->takeOutcome();
    if (!trash.problem.empty()) engine_->note(trash.folder.string(), trash.problem);
    for (const std::string& mounted : trash.otherMounts) engine_->note(mounted, kLeftOnOtherMount);
    // removeFiles always removes without overwriting, whatever the deletion option says.
    engine_->removeFiles(trash.items, CountAs::TrashItems);
    if (abortShredderClean_.load()) {
        preProcessAbortShredderClean();
        return;
    }
    progress(stopAnimation());
    progress(determinate0to100());
    progress(valueWithStatus(kBarMax, "Done..."));
    progress(valueWithStatus(0, " "));
    progress(hide());
    ShredOutcome outcome = engine_->takeOutcome();
    // With plainDeletion set, titleText calls the run a deletion rather than a shred.
    outcome.plainDeletion = true;
    onMain([this, outcome = std::move(outcome)] {
        endProgressWindow();
        enableUIElementsAfterShredderClean();
        // Whatever is left in the Trash, or a Trash that could not be
        // reached, is named on the result page.
        if (!outcome.notes.empty()) showShredResult(outcome, false);
    });
    onMainNoWait([this] {
        abortShredderClean_ = false;
        abortCleaning_ = false;
        shredderCleanRunning_ = false;
    });
}

}  // namespace morventa
