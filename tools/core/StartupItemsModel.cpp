/*
 * Presents a StartupItemList it does not own as a flat three-column table. setArray and reloadData
 * reset the model so views reread every row. User ticks come in through setData and go out as
 * dataChanged and markChanged.
 */
#include "StartupItemsModel.h"

#include "DisplayName.h"

namespace ostrelle {

StartupItemsModel::StartupItemsModel(QObject* parent) : QAbstractTableModel(parent) {}

void StartupItemsModel::setArray(StartupItemList* array) {
    // The list is only pointed at, so it must outlive the model or be replaced before it goes.
    beginResetModel();
    array_ = array;
    endResetModel();
}

void StartupItemsModel::reloadData() {
    // An empty reset: views reread every row after the list was changed in place.
    beginResetModel();
    endResetModel();
}

int StartupItemsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a child index, which this flat table never has.
    return parent.isValid() || !array_ ? 0 : int(array_->size());
}

int StartupItemsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant StartupItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* titles[3] = {startupkeys::kRemoveFromStartup, startupkeys::kPublisher, startupkeys::kLocation};
    return section >= 0 && section < 3 ? QString::fromUtf8(titles[section]) : QVariant();
}

QVariant StartupItemsModel::data(const QModelIndex& index, int role) const {
    // A row out of range, or no list at all, gives an empty value.
    if (!array_ || index.row() < 0 || index.row() >= int(array_->size())) return {};
    const StartupItem& item = (*array_)[size_t(index.row())];
    switch (index.column()) {
    case RemoveFromStartup:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return platform::displayNameText(item.name);
        if (role == Qt::CheckStateRole) return item.mark != 0 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DecorationRole && !item.icon.isNull()) return item.icon;
        break;
    case Publisher:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(item.publisher);
        break;
    case Location:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return platform::displayNameText(item.location);
        break;
    default:
        break;
    }
    return {};
}

Qt::ItemFlags StartupItemsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the name column carries a tick.
    if (index.column() == RemoveFromStartup) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool StartupItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != RemoveFromStartup) return false;
    if (!array_ || index.row() < 0 || index.row() >= int(array_->size())) return false;
    // Any value other than Qt::Checked, PartiallyChecked included, clears the mark.
    tableViewStartupIssuesCheckBoxClicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void StartupItemsModel::tableViewStartupIssuesCheckBoxClicked(int row, bool on) {
    if (!array_ || row < 0 || row >= int(array_->size())) return;
    (*array_)[size_t(row)].mark = on ? 1 : 0;
    // Only the tick cell is reported changed, with just the check-state role, so the view repaints
    // that cell alone; markChanged then lets listeners recount the marks.
    const QModelIndex cell = index(row, RemoveFromStartup);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    emit markChanged(row);
}

}  // namespace ostrelle
