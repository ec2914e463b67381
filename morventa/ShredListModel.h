#pragma once
// The shred list as a table model: one row per entry, the columns "Mark",
// "Description", "Size", "Delete Option" and "Action". The cells of the
// Description and Size columns are drawn by the kit's list delegates from
// kCellObjectValueRole; the two check columns use the check-state role.
// A file entry has no "Delete Option" check box. The model does not own the
// list; the controller changes the list and calls reload() or rowsChanged().
// Main thread only.
#include <QAbstractTableModel>
#include <functional>

#include "ShredList.h"

namespace morventa {

class ShredListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MarkColumn = 0, DescriptionColumn, SizeColumn, DeleteOptionColumn, ActionColumn, ColumnCount };
    static QString identifier(int column);

    explicit ShredListModel(ShredList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The list changed as a whole (adds, removals, sorting, a clean).
    void reload();
    // Sizes or marks of existing rows changed.
    void rowsChanged();

    // Called after a click changed a row's mark or its "Delete Option".
    void setMarkChanged(std::function<void()> fn) { markChanged_ = std::move(fn); }
    void setDeleteOptionChanged(std::function<void()> fn) { deleteOptionChanged_ = std::move(fn); }

private:
    ShredList& list_;
    std::function<void()> markChanged_;
    std::function<void()> deleteOptionChanged_;
};

}  // namespace morventa
