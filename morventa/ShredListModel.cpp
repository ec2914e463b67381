/*
 * Presents the ShredList it holds by reference as a flat table, one row per entry in the list's
 * current order. Reads go straight to the entries with no copy kept. Check box edits in the mark
 * and delete-option columns write back into the entry and then call the matching change callback.
 * Whoever changes the list itself must call reload after adding, removing or sorting, or
 * rowsChanged after marks change in place, so that views read it again.
 */
#include "ShredListModel.h"

#include <QStringList>

#include "DisplayName.h"
#include "ListCells.h"

namespace morventa {

// Header text for each column; any other number gives an empty string.
QString ShredListModel::identifier(int column) {
    switch (column) {
    case MarkColumn: return QStringLiteral("Mark");
    case DescriptionColumn: return QStringLiteral("Description");
    case SizeColumn: return QStringLiteral("Size");
    case DeleteOptionColumn: return QStringLiteral("Delete Option");
    case ActionColumn: return QStringLiteral("Action");
    default: return {};
    }
}

ShredListModel::ShredListModel(ShredList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

// A flat table: a valid parent has no children, and the count is read live from the list.
int ShredListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(list_.size());
}

int ShredListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ShredListModel::data(const QModelIndex& index, int role) const {
    // Rows past the list's end, which a view can still ask for before it is reset, get an empty
    // value.
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= list_.size()) return {};
    const ShredEntry& e = list_.entries()[size_t(index.row())];
    // Shown so that no two names read alike, each on one line; the entry
    // keeps its real bytes for the shredding and for the look at the disk.
    const QString path = platform::displayNameText(e.path);
    switch (index.column()) {
    case MarkColumn:
        if (role == Qt::CheckStateRole) return e.isMarked() ? Qt::Checked : Qt::Unchecked;
        break;
    case DescriptionColumn:
        // The custom cell role carries the display name, the path as text, an empty third field
        // and the path's raw bytes.
        if (role == controls::kCellObjectValueRole)
            return QVariant::fromValue(controls::ListCellItem{path, QString::fromStdString(e.path), {},
                                                              QByteArray::fromStdString(e.path)});
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return path;
        break;
    case SizeColumn:
        if (role == controls::kCellObjectValueRole)
            return QStringList{QString::fromStdString(e.sizeFormattedString)};
        if (role == Qt::DisplayRole) return QString::fromStdString(e.sizeFormattedString);
        break;
    case DeleteOptionColumn:
        // The delete option exists only for folders; a file's cell answers nothing in every role.
        if (!e.isFolder) break;
        if (role == Qt::CheckStateRole) return e.deleteOption ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole) return QStringLiteral("Delete Folder Contents Only");
        break;
    case ActionColumn:
        if (role == Qt::DisplayRole) return QStringLiteral("Add to Preset");
        break;
    default: break;
    }
    return {};
}

QVariant ShredListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return identifier(section);
    return {};
}

// Only the mark column, and the delete option on folders, are user-checkable; a file's
// delete-option cell is selectable but not enabled.
Qt::ItemFlags ShredListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || size_t(index.row()) >= list_.size()) return Qt::NoItemFlags;
    const ShredEntry& e = list_.entries()[size_t(index.row())];
    switch (index.column()) {
    case MarkColumn: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    case DeleteOptionColumn:
        // Files show no check box at all.
        return e.isFolder ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                          : Qt::ItemIsSelectable;
    default: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
}

// Only check state edits are accepted. A mark of Checked or PartiallyChecked stores 1, while the
// delete option stores 1 only for Checked. Each change is signalled before its callback runs, so
// the callback sees the new value; a file's delete option is refused.
bool ShredListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || size_t(index.row()) >= list_.size()) return false;
    ShredEntry& e = list_.entries()[size_t(index.row())];
    const auto state = Qt::CheckState(value.toInt());
    if (index.column() == MarkColumn) {
        e.mark = state == Qt::Unchecked ? 0 : 1;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        if (markChanged_) markChanged_();
        return true;
    }
    if (index.column() == DeleteOptionColumn && e.isFolder) {
        e.deleteOption = state == Qt::Checked ? 1 : 0;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        if (deleteOptionChanged_) deleteOptionChanged_();
        return true;
    }
    return false;
}

// Nothing needs to happen between begin and end, because the data lives in the list; views re-read
// every row and drop their selection.
void ShredListModel::reload() {
    beginResetModel();
    endResetModel();
}

void ShredListModel::rowsChanged() {
    // An empty list has no cells to cover. Otherwise, with three entries, the range runs from (0,
    // 0) to (2, ColumnCount - 1).
    if (list_.empty()) return;
    emit dataChanged(index(0, 0), index(int(list_.size()) - 1, ColumnCount - 1));
}

}  // namespace morventa
