/*
 * Shows a WarningList that it does not own as a one-column model. setArray and reloadData reset
 * the model so views rebuild their rows after the list or its contents change.
 */
#include "WarningsModel.h"

#include "WarningFigures.h"

namespace ostrelle {

WarningsModel::WarningsModel(QObject* parent) : QAbstractTableModel(parent) {}

void WarningsModel::setArray(WarningList* array) {
    beginResetModel();
    array_ = array;
    endResetModel();
}

const WarningEntry* WarningsModel::entry(int row) const {
    // A missing list or an out-of-range row yields null, so stale indexes produce empty data.
    if (!array_ || row < 0 || row >= int(array_->size())) return nullptr;
    return &(*array_)[size_t(row)];
}

void WarningsModel::reloadData() {
    beginResetModel();
    endResetModel();
}

int WarningsModel::rowCount(const QModelIndex& parent) const {
    // Only top-level rows exist; with no list there are none.
    return parent.isValid() || !array_ ? 0 : int(array_->size());
}

int WarningsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant WarningsModel::data(const QModelIndex& index, int role) const {
    const WarningEntry* shown = entry(index.row());
    if (!shown) return {};
    // The cell shows its own controls; the text serves lookups and tests.
    if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return warningTitle(*shown).text;
    return {};
}

}  // namespace ostrelle
