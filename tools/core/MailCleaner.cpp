// The mail attachments cleaner: the search's and the clean's threads and what
// the user asks.
#include "MailCleaner.h"

#include "Clock.h"
#include "DeletionFrontDoor.h"

namespace ostrelle {

MailCleaner::MailCleaner() = default;

MailCleaner::~MailCleaner() { shutDown(); }

void MailCleaner::setUp(engine::DeletionFrontDoor* deletion) {
    if (connected_) return;
    connected_ = true;
    deletion_ = deletion;
}

void MailCleaner::shutDown() {
    abortClean_ = true;
    // A removal under way stops at its next item rather than holding the join.
    if (cleaning_ && deletion_) deletion_->stop();
    workers_.tearDown();
    cleaning_ = false;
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
    if (!searchStarted_) {
        searchStarted_ = true;
        setAnimating(true);
        showProgressText(QStringLiteral("Scanning Mail, please wait..."));
        workers_.start([this] {
            MailSearchResult result = searchMail(platform::Clock::now());
            workers_.onMain([&] {
                if (connected_) loaded(std::move(result));
            });
        });
    }
    emit pageAsked();
}

void MailCleaner::loaded(MailSearchResult result) {
    mail_.load(std::move(result));
    reLoadMain();
    reloadSubList();
    setAnimating(false);
    showState();
}

void MailCleaner::reLoadMain() { emit kindsReloaded(); }

void MailCleaner::reloadSubList() { emit itemsReloaded(); }

// The boxes, the Clean button and the status text from the model. While a
// clean runs, Clean stays off and the status line keeps its progress text.
void MailCleaner::showState() {
    state_.typeSelectAll = mail_.typeSelectAll();
    state_.itemsSelectAll = mail_.itemsSelectAll();
    state_.cleanEnabled = !cleaning_ && mail_.cleanEnabled();
    state_.itemPopupIndex = mail_.itemPopupIndex();
    if (!cleaning_) state_.statusText = QString::fromStdString(mail_.statusText());
    emit stateChanged(state_);
    emit itemMarksChanged();
}

void MailCleaner::reselectKind(std::optional<std::size_t> row) {
    emit kindSelectionAsked(row && *row < mail_.tableContents().size() ? int(*row) : -1);
}

void MailCleaner::kindRowSelected(int selected) {
    const std::optional<std::size_t> row = selected < 0 ? std::nullopt : std::optional<std::size_t>(selected);
    const bool showsOther = row && row != mail_.selectedKindRow();
    mail_.selectKindRow(row);
    if (showsOther || row) reloadSubList();
    showState();
}

void MailCleaner::checkButton(int row, CheckState produced) {
    if (row < 0) return;
    if (cleaning_) {
        showState();
        return;
    }
    reselectKind(std::size_t(row));
    mail_.checkButton(std::size_t(row), produced);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    reloadSubList();
    showState();
}

void MailCleaner::checkButtonItems(int row, bool checked) {
    if (row < 0) return;
    if (cleaning_) {
        showState();
        return;
    }
    emit itemSelectionAsked(row);
    mail_.checkButtonItems(std::size_t(row), checked);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    showState();
}

void MailCleaner::kindsBoxClicked(CheckState boxState) {
    if (!mail_.loaded()) return;
    if (cleaning_) {
        showState();
        return;
    }
    mail_.kindsHeaderClicked(boxState);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    reloadSubList();
    showState();
}

void MailCleaner::itemsBoxClicked(CheckState boxState) {
    if (!mail_.loaded()) return;
    if (cleaning_) {
        showState();
        return;
    }
    mail_.itemsHeaderClicked(boxState);
    reloadSubList();
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    showState();
}

// The kinds orders carry the tags 101-103, the items orders 201-203.
void MailCleaner::kindsOrderChosen(int index) {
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
    if (!mail_.loaded() || cleaning_ || workers_.stopping()) return;
    cleaning_ = true;
    abortClean_ = false;
    showProgressText(QStringLiteral("Cleaning, please wait..."));
    setAnimating(true);
    showState();
    // A clean left aborted elsewhere must not stop this one.
    engine::DeletionFrontDoor* deletion = deletion_;
    if (deletion) deletion->resume();
    // The worker holds the files and the front door (which outlives this
    // object, whose going joins the worker); the outcome comes back as a
    // value, dropped once this object has begun to go.
    workers_.start([this, deletion, paths = mail_.cleanPaths()] {
        // Why the deletions left a path: the reason they gave for it, or
        // their last reason since the path was handed over.
        std::uint64_t mark = 0;
        MailCleanOutcome outcome = removeMailFiles(
            paths,
            [deletion, &mark](const std::vector<std::string>& one) {
                if (!deletion) return;
                mark = deletion->filesLeftUnerased();
                deletion->deleteFiles(one);
            },
            [deletion, &mark](const std::string& path) {
                std::string why;
                if (deletion)
                    for (const auto& [left, reason] : deletion->leftSince(mark))
                        if (left == path || why.empty()) why = reason;
                return why;
            },
            &abortClean_);
        workers_.post([this, outcome = std::move(outcome)] { cleaned(outcome); });
    });
}

void MailCleaner::cleaned(const MailCleanOutcome& outcome) {
    cleaning_ = false;
    mail_.cleaned(outcome);
    reLoadMain();
    reloadSubList();
    reselectKind(mail_.selectedKindRow());
    setAnimating(false);
    showState();
}

void MailCleaner::backFromMail() {
    if (connected_) emit toolsPageAsked();
}

}  // namespace ostrelle
