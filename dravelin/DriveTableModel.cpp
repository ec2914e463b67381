/*
 * Two Qt table models for the main window. DriveTableModel shows a DriveList: first its rowCount()
 * drive and volume rows, each found through recordForRow, then one row per left-out disk. While
 * zero_ is set, as it is from construction, it reports no rows, so the view stays empty until
 * setZeroTableViewDrivesList(false). WipeLogModel keeps wipe log entries in arrival order, two
 * columns each. Both models announce every change through reset or insert signals, so views never
 * hold indexes into replaced data.
 */
#include "DriveTableModel.h"

#include "LogicalDriveCell.h"

namespace dravelin {

DriveTableModel::DriveTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset brackets the move so views drop every index into the old list before it is replaced.
void DriveTableModel::setDriveList(DriveList list) {
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

void DriveTableModel::setZeroTableViewDrivesList(bool zero) {
    beginResetModel();
    zero_ = zero;
    endResetModel();
}

RecordPtr DriveTableModel::record(int row) const { return zero_ ? nullptr : list_.recordForRow(row); }

// Left-out disks follow the list's own rows. With 3 list rows and 2 left-out disks, rows 3 and 4
// give leftOut[0] and leftOut[1], and rows 0 to 2 give null.
const LeftOutMedium* DriveTableModel::leftOut(int row) const {
    const int at = row - list_.rowCount();
    if (zero_ || at < 0 || at >= static_cast<int>(list_.leftOut.size())) return nullptr;
    return &list_.leftOut[static_cast<std::size_t>(at)];
}

int DriveTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || zero_) return 0;
    return list_.rowCount() + static_cast<int>(list_.leftOut.size());
}

Qt::ItemFlags DriveTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // A disk that is not offered is shown, never chosen.
    if (leftOut(index.row())) return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index);
}

int DriveTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

// Only display text is served here; the delegate paints the rest of each row from the record
// itself.
QVariant DriveTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    if (const LeftOutMedium* m = leftOut(index.row())) return LogicalDriveCell::titleText(*m);
    const RecordPtr r = record(index.row());
    return r ? QVariant(LogicalDriveCell::titleText(*r)) : QVariant();
}

QVariant DriveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0) return QStringLiteral("Drives");
    return {};
}

WipeLogModel::WipeLogModel(QObject* parent) : QAbstractTableModel(parent) {}

// Signals a single row at the end instead of a reset, so views only add that row.
void WipeLogModel::append(const WipeLogEntry& entry) {
    const int row = static_cast<int>(entries_.size());
    beginInsertRows({}, row, row);
    entries_.push_back(entry);
    endInsertRows();
}

void WipeLogModel::clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
}

int WipeLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int WipeLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

// Column 0 gives the message and, under ErrorImageRole, the name of the mark LogTableViewCell
// draws; column 1 gives only the sector as text.
QVariant WipeLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    const WipeLogEntry& e = entries_[static_cast<size_t>(index.row())];
    if (index.column() == 0) {
        if (role == Qt::DisplayRole) return QString::fromStdString(e.error);
        if (role == ErrorImageRole) return QString::fromStdString(e.errorImage);
    } else if (index.column() == 1 && role == Qt::DisplayRole) {
        return QString::number(e.sector);
    }
    return {};
}

QVariant WipeLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return section == 0 ? QString::fromUtf8(wipelog::kErrorColumn) : QString::fromUtf8(wipelog::kSectorColumn);
}

}  // namespace dravelin
