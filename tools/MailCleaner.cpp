// The mail attachments panel: the search thread and the panel's actions.
#include "MailCleaner.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>

#include "Clock.h"
#include "DeletionFrontDoor.h"
#include "ListColumns.h"
#include "SizeText.h"
#include "TableCellViews.h"

namespace ostrelle {

namespace {

Qt::CheckState mailToQt(CheckState state) {
    return state == CheckState::On ? Qt::Checked : state == CheckState::Mixed ? Qt::PartiallyChecked : Qt::Unchecked;
}

CheckState mailFromQt(Qt::CheckState state) {
    return state == Qt::Checked ? CheckState::On : state == Qt::PartiallyChecked ? CheckState::Mixed : CheckState::Off;
}

}  // namespace

MailCleaner::MailCleaner() = default;

MailCleaner::~MailCleaner() { shutDown(); }

void MailCleaner::shutDown() {
    workers_.tearDown();
    context_ = {};
    connected_ = false;
}

bool MailCleaner::searching() const { return workers_.running(); }

void MailCleaner::connect(MailCleanerContext context) {
    if (connected_) return;
    connected_ = true;
    context_ = std::move(context);
    const MailCleanerContext& c = context_;
    kindsModel_ = new MailKindsModel(
        mail_, [this](int row, CheckState produced) { checkButton(row, produced); }, c.tableView);
    itemsModel_ = new MailItemsModel(
        mail_, [this](int row, bool checked) { checkButtonItems(row, checked); }, c.tableViewItems);
    for (auto [table, model] :
         {std::pair<QTableView*, QAbstractItemModel*>{c.tableView, kindsModel_}, {c.tableViewItems, itemsModel_}}) {
        if (!table) {
            modelsWithoutTable_.emplace_back(model);
            continue;
        }
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->setDefaultSectionSize(35);
        table->verticalHeader()->hide();
        fitListColumns(table, 12);
    }
    if (c.tableView) c.tableView->setItemDelegateForColumn(0, new controls::CustomTableCellView(c.tableView));
    if (c.tableViewItems)
        c.tableViewItems->setItemDelegateForColumn(
            0, new controls::CustomButtonsCellView(
                   {QStringLiteral("Show"), QStringLiteral("Open")},
                   [this](const QModelIndex& index, int button) { itemsRowButtonClicked(index.row(), button); },
                   c.tableViewItems));
    if (c.tableView)
        QObject::connect(c.tableView->selectionModel(), &QItemSelectionModel::selectionChanged,
                         [this] { kindsSelectionChanged(); });
    if (c.typeSelectAllButton) {
        c.typeSelectAllButton->setTristate(true);
        QObject::connect(c.typeSelectAllButton, &QAbstractButton::clicked, [this] { commonButtonMailClicked(100); });
    }
    if (c.itemsSelectAllButton) {
        c.itemsSelectAllButton->setTristate(true);
        QObject::connect(c.itemsSelectAllButton, &QAbstractButton::clicked, [this] { commonButtonMailClicked(200); });
    }
    if (c.typePopup)
        QObject::connect(c.typePopup, &QComboBox::activated, [this](int index) { commonButtonMailClicked(101 + index); });
    if (c.itemPopup)
        QObject::connect(c.itemPopup, &QComboBox::activated, [this](int index) { commonButtonMailClicked(201 + index); });
    if (c.cleanMailButton) {
        c.cleanMailButton->setEnabled(false);
        QObject::connect(c.cleanMailButton, &QAbstractButton::clicked,
                         [this, b = c.cleanMailButton] { cleanSelectedMail(b); });
    }
    if (c.emailBackButton)
        QObject::connect(c.emailBackButton, &QAbstractButton::clicked,
                         [this, b = c.emailBackButton] { backFromMail(b); });
}

void MailCleaner::setAnimating(bool on) {
    if (!context_.emailProgress) return;
    // A busy bar while it animates; an empty one otherwise.
    context_.emailProgress->setRange(0, on ? 0 : 1);
    context_.emailProgress->setValue(0);
}

void MailCleaner::mailClicked() {
    if (!connected_) return;
    if (!searchStarted_) {
        searchStarted_ = true;
        setAnimating(true);
        if (context_.progressText) {
            context_.progressText->setText(QStringLiteral("Scanning Mail, please wait..."));
            context_.progressText->repaint();
        }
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

void MailCleaner::reLoadMain() {
    if (kindsModel_) kindsModel_->reload();
}

void MailCleaner::reloadSubList() {
    if (itemsModel_) itemsModel_->reload();
}

// The boxes, the Clean button and the status text from the model.
void MailCleaner::showState() {
    const MailCleanerContext& c = context_;
    if (c.typeSelectAllButton) c.typeSelectAllButton->setCheckState(mailToQt(mail_.typeSelectAll()));
    if (c.itemsSelectAllButton) c.itemsSelectAllButton->setCheckState(mailToQt(mail_.itemsSelectAll()));
    if (c.cleanMailButton) c.cleanMailButton->setEnabled(mail_.cleanEnabled());
    if (c.itemPopup) c.itemPopup->setCurrentIndex(mail_.itemPopupIndex());
    if (c.progressText) c.progressText->setText(QString::fromStdString(mail_.statusText()));
    if (itemsModel_) itemsModel_->marksChanged();
}

void MailCleaner::reselectKind(std::optional<std::size_t> row) {
    if (!context_.tableView) return;
    reselecting_ = true;
    if (row && *row < mail_.tableContents().size())
        context_.tableView->selectRow(int(*row));
    else
        context_.tableView->clearSelection();
    reselecting_ = false;
}

void MailCleaner::kindsSelectionChanged() {
    if (reselecting_ || !context_.tableView) return;
    const QModelIndexList rows = context_.tableView->selectionModel()->selectedRows();
    const std::optional<std::size_t> row =
        rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(std::size_t(rows.front().row()));
    const bool showsOther = row && row != mail_.selectedKindRow();
    mail_.selectKindRow(row);
    if (showsOther || row) reloadSubList();
    showState();
}

void MailCleaner::checkButton(int row, CheckState produced) {
    if (row < 0) return;
    reselectKind(std::size_t(row));
    mail_.checkButton(std::size_t(row), produced);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    reloadSubList();
    showState();
}

void MailCleaner::checkButtonItems(int row, bool checked) {
    if (row < 0) return;
    if (context_.tableViewItems) context_.tableViewItems->selectRow(row);
    mail_.checkButtonItems(std::size_t(row), checked);
    reLoadMain();
    reselectKind(mail_.selectedKindRow());
    showState();
}

void MailCleaner::commonButtonMailClicked(int tag) {
    if (!mail_.loaded()) return;
    const MailCleanerContext& c = context_;
    switch (tag) {
        case 100:
            mail_.kindsHeaderClicked(c.typeSelectAllButton ? mailFromQt(c.typeSelectAllButton->checkState())
                                                           : CheckState::On);
            reLoadMain();
            reselectKind(mail_.selectedKindRow());
            reloadSubList();
            break;
        case 200:
            mail_.itemsHeaderClicked(c.itemsSelectAllButton ? mailFromQt(c.itemsSelectAllButton->checkState())
                                                            : CheckState::On);
            reloadSubList();
            reLoadMain();
            reselectKind(mail_.selectedKindRow());
            break;
        case 101:
        case 102:
        case 103:
            mail_.order(MailOrder(tag));
            reLoadMain();
            reselectKind(mail_.selectedKindRow());
            return;
        case 201:
        case 202:
        case 203:
            mail_.order(MailOrder(tag));
            reloadSubList();
            return;
        default:
            return;
    }
    showState();
}

// The reveal (tag 300, button 0) and open (tag 301, button 1) buttons of an
// items row.
void MailCleaner::itemsRowButtonClicked(int row, int button) {
    const auto& items = mail_.tableContentsItems();
    if (row < 0 || std::size_t(row) >= items.size()) return;
    if (context_.tableViewItems) context_.tableViewItems->selectRow(row);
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
    if (context_.quickLook) context_.quickLook(path);
}

void MailCleaner::cleanSelectedMail(QObject*) {
    if (!mail_.loaded()) return;
    if (context_.progressText) {
        context_.progressText->setText(QStringLiteral("Cleaning, please wait..."));
        context_.progressText->repaint();
    }
    setAnimating(true);
    // A clean left aborted elsewhere must not stop this one.
    engine::DeletionFrontDoor* deletion = context_.deletion;
    if (deletion) deletion->resume();
    // Why the deletions left a path: the reason they gave for it, or their
    // last reason since the path was handed over.
    std::uint64_t mark = 0;
    mail_.cleanSelectedMail(
        [deletion, &mark](const std::vector<std::string>& paths) {
            if (!deletion) return;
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

void MailCleaner::backFromMail(QObject*) {
    if (connected_) emit toolsPageAsked();
}

}  // namespace ostrelle
