/*
 * Holds two table models over MailAttachments: the kinds list and the items of the selected kind.
 * Each has three columns: the main cell, the size and the mark. They read the data through a const
 * reference and never change it. A mark edit in setData becomes a callback into the cleaner, which
 * changes the data and then resets the models or asks for marksChanged. makeMailModels builds both
 * with the cleaner as their parent and connects its reload signals to them. The items model caches
 * picture icons per path until its next reset.
 */
#include "MailListModels.h"

#include <QPixmap>

#include "DisplayName.h"
#include "ListCells.h"
#include "MailCleaner.h"
#include "SizeText.h"
#include "TableCellViews.h"

namespace ostrelle {

namespace {

QString sizeText(std::uint64_t bytes) { return QString::fromStdString(engine::getFormattedStringForSize(bytes)); }

// The icon the platform shows for this file.
QIcon fileIcon(const std::string& path) { return controls::workspaceIconForFile(QString::fromStdString(path)); }

// The column titles of both lists: what the row shows, its size, its mark.
QVariant columnTitle(const QString& main, int section, Qt::Orientation orientation, int role) {
    // Only horizontal display titles exist; vertical headers and sections past 2 give nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0: return main;
        case 1: return QStringLiteral("Size");
        case 2: return QStringLiteral("Mark");
        default: return {};
    }
}

}  // namespace

MailModels makeMailModels(MailCleaner& cleaner) {
    MailModels models;
    // The lambdas hold the cleaner by reference, and the models are its children, so they never
    // outlive it.
    models.kinds = new MailKindsModel(
        cleaner.model(), [&cleaner](int row, CheckState produced) { cleaner.checkButton(row, produced); }, &cleaner);
    models.items = new MailItemsModel(
        cleaner.model(), [&cleaner](int row, bool checked) { cleaner.checkButtonItems(row, checked); }, &cleaner);
    QObject::connect(&cleaner, &MailCleaner::kindsReloaded, models.kinds, &MailKindsModel::reload);
    QObject::connect(&cleaner, &MailCleaner::itemsReloaded, models.items, &MailItemsModel::reload);
    QObject::connect(&cleaner, &MailCleaner::itemMarksChanged, models.items, &MailItemsModel::marksChanged);
    return models;
}

// ---- kinds

MailKindsModel::MailKindsModel(const MailAttachments& mail, std::function<void(int, CheckState)> checkButton,
                               QObject* parent)
    : QAbstractTableModel(parent), mail_(mail), checkButton_(std::move(checkButton)) {}

int MailKindsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent gives 0 rows, which keeps the model a flat table.
    return parent.isValid() ? 0 : int(mail_.tableContents().size());
}

int MailKindsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant MailKindsModel::data(const QModelIndex& index, int role) const {
    const MailKind* kind = mail_.kindAt(std::size_t(index.row()));
    // kindAt is checked first, so a row past the end returns nothing before tableContents is read
    // at the same row.
    if (!kind || index.row() < 0) return {};
    const QString name = QString::fromStdString(mail_.tableContents()[std::size_t(index.row())]);
    switch (index.column()) {
        case MainCell:
            if (role == Qt::DisplayRole) return name;
            // The decoration is the first item's file icon; an empty kind has none.
            if (role == Qt::DecorationRole && !kind->items.empty()) return fileIcon(kind->items.front()->path);
            if (role == controls::kAdditionalTextRole) return sizeText(kind->size);
            if (role == controls::kAdditionalTextCountRole)
                return QStringLiteral("(%1 items)").arg(qulonglong(kind->items.size()));
            break;
        case SizeCell:
            if (role == Qt::DisplayRole) return sizeText(kind->size);
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case ButtonCell:
            // kYes shows ticked, kMix partly ticked, any other value blank.
            if (role == Qt::CheckStateRole) {
                if (kind->check == mailmarks::kYes) return Qt::Checked;
                if (kind->check == mailmarks::kMix) return Qt::PartiallyChecked;
                return Qt::Unchecked;
            }
            break;
        default:
            break;
    }
    return {};
}

QVariant MailKindsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return columnTitle(QStringLiteral("Kind"), section, orientation, role);
}

bool MailKindsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (index.column() != ButtonCell || role != Qt::CheckStateRole || !mail_.kindAt(std::size_t(index.row())))
        return false;
    const auto state = Qt::CheckState(value.toInt());
    // Qt's check state is mapped onto the cleaner's tri-state, and the cleaner decides what the
    // new mark is.
    const CheckState produced = state == Qt::Checked            ? CheckState::On
                                : state == Qt::PartiallyChecked ? CheckState::Mixed
                                                                : CheckState::Off;
    if (checkButton_) checkButton_(index.row(), produced);
    // No dataChanged is emitted here; the view updates when the cleaner resets or repaints the
    // marks.
    return true;
}

Qt::ItemFlags MailKindsModel::flags(const QModelIndex& index) const {
    if (!mail_.kindAt(std::size_t(index.row()))) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the mark column is checkable, and rows with no kind get no flags at all.
    if (index.column() == ButtonCell) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void MailKindsModel::reload() {
    // The reset has nothing between begin and end because the data lives in MailAttachments; it
    // only makes the views ask again.
    beginResetModel();
    endResetModel();
}

// ---- items

MailItemsModel::MailItemsModel(const MailAttachments& mail, std::function<void(int, bool)> checkButtonItems,
                               QObject* parent)
    : QAbstractTableModel(parent), mail_(mail), checkButtonItems_(std::move(checkButtonItems)) {}

int MailItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mail_.tableContentsItems().size());
}

int MailItemsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QIcon MailItemsModel::iconForPath(const std::string& path) const {
    const std::optional<std::size_t> row = mail_.selectedKindRow();
    // Pictures are tried only when the selected kind shows pictures. Each path is loaded once and
    // cached even when loading fails; a null icon then falls back to the file icon.
    if (row && *row < mail_.tableContents().size() && kindShowsPictures(mail_.tableContents()[*row])) {
        const QString key = QString::fromStdString(path);
        auto found = pictures_.find(key);
        if (found == pictures_.end()) found = pictures_.insert(key, QIcon(QPixmap(key)));
        if (!found->isNull()) return *found;
    }
    return fileIcon(path);
}

QVariant MailItemsModel::data(const QModelIndex& index, int role) const {
    const auto& items = mail_.tableContentsItems();
    if (index.row() < 0 || std::size_t(index.row()) >= items.size()) return {};
    const MailItem& item = *items[std::size_t(index.row())];
    switch (index.column()) {
        case MainCell:
            if (role == Qt::DisplayRole) return platform::displayNameText(item.name);
            if (role == Qt::DecorationRole) return iconForPath(item.path);
            if (role == controls::kAdditionalTextRole) return QString::fromStdString(item.modification);
            break;
        case SizeCell:
            if (role == Qt::DisplayRole) return sizeText(item.size);
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case ButtonCell:
            // An item's mark has two states, so it never shows partly ticked.
            if (role == Qt::CheckStateRole) return item.check ? Qt::Checked : Qt::Unchecked;
            break;
        default:
            break;
    }
    return {};
}

QVariant MailItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return columnTitle(QStringLiteral("Attachment"), section, orientation, role);
}

bool MailItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (index.column() != ButtonCell || role != Qt::CheckStateRole || index.row() < 0 ||
        std::size_t(index.row()) >= mail_.tableContentsItems().size())
        return false;
    // Any value other than Checked counts as unticking.
    if (checkButtonItems_) checkButtonItems_(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags MailItemsModel::flags(const QModelIndex& index) const {
    if (index.row() < 0 || std::size_t(index.row()) >= mail_.tableContentsItems().size()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ButtonCell) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void MailItemsModel::reload() {
    beginResetModel();
    // The picture cache is cleared inside the reset, so the next items list loads its pictures
    // afresh.
    pictures_.clear();
    endResetModel();
}

void MailItemsModel::marksChanged() {
    const int rows = rowCount();
    // One dataChanged over every cell repaints the marks without a reset; an empty list emits
    // nothing.
    if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

}  // namespace ostrelle
