/*
 * Shows an extension list it does not own as a three-column Qt table. Each call fetches the
 * current list through the list callback, so the rows are whatever the owner holds at that moment.
 * A check-box click is handed to the mark callback instead of being stored here. Because nothing
 * is cached, the owner must call reload when the rows are replaced and marksChanged when only
 * marks change, so attached views query again.
 */
#include "ExtListModel.h"

#include <QStringList>

#include "DisplayName.h"

namespace ostrelle {

ExtListModel::ExtListModel(std::function<const ExtList*()> list, std::function<void(int, bool)> setMark,
                           QObject* parent)
    : QAbstractTableModel(parent), list_(std::move(list)), setMark_(std::move(setMark)) {}

// The bounds are checked against the list fetched now. A negative or too-large row, a missing
// callback or a null list all give nullptr, which data, setData and flags read as "no item".
const ExtListItem* ExtListModel::itemAt(int row) const {
    const ExtList* list = list_ ? list_() : nullptr;
    if (!list || row < 0 || std::size_t(row) >= list->size()) return nullptr;
    return &(*list)[std::size_t(row)];
}

int ExtListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows.
    if (parent.isValid()) return 0;
    const ExtList* list = list_ ? list_() : nullptr;
    return list ? int(list->size()) : 0;
}

int ExtListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ExtListModel::data(const QModelIndex& index, int role) const {
    const ExtListItem* item = itemAt(index.row());
    if (!item) return {};
    switch (index.column()) {
        case DescriptionColumn:
            if (role == Qt::DisplayRole) return platform::displayNameText(item->description);
            if (role == PathRole && item->path) return QString::fromStdString(*item->path);
            if (role == NativePathRole && item->path) return QByteArray::fromStdString(*item->path);
            if (role == IconNameRole) return QString::fromStdString(item->iconName);
            break;
        case SizeColumn:
            if (role == Qt::DisplayRole) return QString::fromStdString(item->sizeString);
            break;
        case MarkColumn:
            if (role == Qt::CheckStateRole) return item->mark ? Qt::Checked : Qt::Unchecked;
            break;
        default:
            break;
    }
    return {};
}

bool ExtListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the Mark column's check state is editable; every other edit is refused with false.
    if (index.column() != MarkColumn || role != Qt::CheckStateRole || !itemAt(index.row())) return false;
    // A mixed value counts as marked; the stored mark is always 1 or 0.
    if (setMark_) setMark_(index.row(), value.toInt() != Qt::Unchecked);
    // No dataChanged is emitted here; the redraw depends on the owner calling marksChanged from
    // its callback.
    return true;
}

Qt::ItemFlags ExtListModel::flags(const QModelIndex& index) const {
    if (!itemAt(index.row())) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == MarkColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ExtListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[] = {"Description", "Size", "Mark"};
    // Sections outside 0..2 give an empty variant.
    return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}

void ExtListModel::reload() {
    // An empty reset is enough because the data is read live through the callback; the views drop
    // their selection and query everything again.
    beginResetModel();
    endResetModel();
}

void ExtListModel::marksChanged() {
    const int rows = rowCount();
    // Covers every cell from (0,0) to (last row, column 2); an empty list emits nothing, since row
    // -1 would give invalid indexes.
    if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

}  // namespace ostrelle
