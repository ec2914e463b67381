// The mail attachments cleaner: the search thread and what the user asks.
#include "MailCleaner.h"

#include "Clock.h"
#include "DeletionFrontDoor.h"

namespace ostrelle {

// Both models read mail_ and send check-box edits back into checkButton and checkButtonItems. The
// cleaner is their Qt parent, so they are deleted with it.
MailCleaner::MailCleaner()
    : kindsModel_(new MailKindsModel(
          mail_, [this](int row, CheckState produced) { checkButton(row, produced); }, this)),
      itemsModel_(new MailItemsModel(
          mail_, [this](int row, bool checked) { checkButtonItems(row, checked); }, this)) {}

// The worker is torn down here, before the members it uses are destroyed.
MailCleaner::~MailCleaner() { shutDown(); }

// Calls after the first are ignored until shutDown clears connected_.
void MailCleaner::setUp(engine::DeletionFrontDoor* deletion) {
    if (connected_) return;
    connected_ = true;
    deletion_ = deletion;
}

void MailCleaner::shutDown() {
    // The workers are torn down before the flags are cleared. The search's main-thread callback
    // checks connected_, so once shut down a late result is dropped.
    workers_.tearDown();
    deletion_ = nullptr;
    connected_ = false;
}

bool MailCleaner::searching() const { return workers_.running(); }

void MailCleaner::setAnimating(bool on) { emit busyChanged(on); }

void MailCleaner::showProgressText(const QString& text) {
    state_.statusText = text;
    emit progressTextChanged(text);
}

void MailCleaner::mailClicked() {
    if (!connected_) return;
    // Only the first opening starts a search, stamped with the current time; every opening asks
    // for the page.
    if (!searchStarted_) {
        searchStarted_ = true;
        setAnimating(true);
        showProgressText(QStringLiteral("Scanning Mail, please wait..."));
        workers_.start([this] {
            MailSearchResult result = searchMail(platform::Clock::now());
            // The search result is loaded on the main thread, and only while the cleaner is still
            // connected.
            workers_.onMain([&] {
                if (connected_) loaded(std::move(result));
            });
        });
    }
    emit pageAsked();
}

void MailCleaner::loaded(MailSearchResult result) {
    // Order: load the data, reset both lists, stop the animation, then push the state.
    mail_.load(std::move(result));
    reLoadMain();
    reloadSubList();
    setAnimating(false);
    showState();
}

void MailCleaner::reLoadMain() { kindsModel_->reload(); }

void MailCleaner::reloadSubList() { itemsModel_->reload(); }

// The boxes, the Clean button and the status text from the model.
void MailCleaner::showState() {
    state_.typeSelectAll = mail_.typeSelectAll();
    state_.itemsSelectAll = mail_.itemsSelectAll();
    state_.cleanEnabled = mail_.cleanEnabled();
    state_.itemPopupIndex = mail_.itemPopupIndex();
    state_.statusText = QString::fromStdString(mail_.statusText());
    emit stateChanged(state_);
    // Item marks are repainted without a reset, so the items list keeps its selection and scroll.
    itemsModel_->marksChanged();
}

void MailCleaner::reselectKind(std::optional<std::size_t> row) {
    // No row, or a row past the kinds list, asks for no selection with -1.
    emit kindSelectionAsked(row && *row < mail_.tableContents().size() ? int(*row) : -1);
}

void MailCleaner::kindRowSelected(int selected) {
    // A negative row means no selection. The items list is reloaded whenever a kind row is
    // selected and left as it is when the selection is cleared.
    const std::optional<std::size_t> row = selected < 0 ? std::nullopt : std::optional<std::size_t>(selected);
    const bool showsOther = row && row != mail_.selectedKindRow();
    mail_.selectKindRow(row);
    if (showsOther || row) reloadSubList();
    showState();
}

void MailCleaner::checkButton(int row, CheckState produced) {
    if (row < 0) return;
    // The clicked kind is selected first so the items list follows it. The reset in reLoadMain
    // clears the view's selection, so the kind is asked for again afterwards.
    reselectKind(std::size_t(row));
    mail_.checkButton(std::size_t(row), produced);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    reloadSubList();
    showState();
}

void MailCleaner::checkButtonItems(int row, bool checked) {
    if (row < 0) return;
    // The clicked item row is selected before its mark changes. Only the kinds list is reset, so
    // the items selection survives.
    emit itemSelectionAsked(row);
    mail_.checkButtonItems(std::size_t(row), checked);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    showState();
}

void MailCleaner::kindsBoxClicked(CheckState boxState) {
    // Header boxes do nothing until a search result is loaded.
    if (!mail_.loaded()) return;
    mail_.kindsHeaderClicked(boxState);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    reloadSubList();
    showState();
}

void MailCleaner::itemsBoxClicked(CheckState boxState) {
    if (!mail_.loaded()) return;
    mail_.itemsHeaderClicked(boxState);
    reloadSubList();
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    showState();
}

// The kinds orders carry the tags 101-103, the items orders 201-203.
void MailCleaner::kindsOrderChosen(int index) {
    // Index 0..2 becomes tag 101..103 (index 1 gives 102); any other index is ignored.
    if (!mail_.loaded() || index < 0 || index > 2) return;
    mail_.order(MailOrder(101 + index));
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
}

void MailCleaner::itemsOrderChosen(int index) {
    if (!mail_.loaded() || index < 0 || index > 2) return;
    mail_.order(MailOrder(201 + index));
    reloadSubList();
}

void MailCleaner::itemsRowButtonClicked(int row, int button) {
    const auto& items = mail_.tableContentsItems();
    if (row < 0 || std::size_t(row) >= items.size()) return;
    emit itemSelectionAsked(row);
    const std::string path = items[std::size_t(row)]->path;
    // Button 0 reveals the file in the file manager; any other button opens it.
    if (button == 0)
        showInFinder(path);
    else
        quickLook(path);
}

void MailCleaner::showInFinder(const std::string& path) {
    if (connected_) emit revealAsked(path);
}

void MailCleaner::quickLook(const std::string& path) {
    if (connected_) emit openAsked(path);
}

void MailCleaner::cleanSelectedMail() {
    if (!mail_.loaded()) return;
    showProgressText(QStringLiteral("Cleaning, please wait..."));
    setAnimating(true);
    // A clean left aborted elsewhere must not stop this one.
    engine::DeletionFrontDoor* deletion = deletion_;
    if (deletion) deletion->resume();
    // Why the deletions left a path: the reason they gave for it, or their
    // last reason since the path was handed over.
    std::uint64_t mark = 0;
    mail_.cleanSelectedMail(
        [deletion, &mark](const std::vector<std::string>& paths) {
            if (!deletion) return;
            // The mark is taken before the batch is handed over, so leftSince(mark) lists only
            // what was left since then.
            mark = deletion->filesLeftUnerased();
            deletion->deleteFiles(paths);
        },
        [deletion, &mark](const std::string& path) {
            std::string why;
            if (deletion)
                for (const auto& [left, reason] : deletion->leftSince(mark))
                    if (left == path || why.empty()) why = reason;
            return why;
        });
    reLoadMain();
    reloadSubList();
    reselectKind(mail_.selectedKindRow());
    setAnimating(false);
    showState();
}

void MailCleaner::backFromMail() {
    // Only asks for the tools page while connected.
    if (connected_) emit toolsPageAsked();
}

}  // namespace ostrelle
