#pragma once
// The table model behind one of the extension lists (the kinds, or the
// add-ons of the selected kind). Columns: "Description" (the name as its
// text; its path, its path's bytes and a kind's picture name under their
// own roles), "Size" (the size as text) and "Mark" (a check box). No row is
// edited as text; a click on a check box hands the new mark to the owner.
// Main thread only.
#include <QAbstractTableModel>

#include <functional>

#include "ExtensionsScan.h"

namespace ostrelle {

class ExtListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DescriptionColumn = 0, SizeColumn = 1, MarkColumn = 2 };
    // The description's: the item's path (none without one), the path as
    // the file system names it, and a kind's picture by name (empty: none).
    enum Role { PathRole = Qt::UserRole + 1, NativePathRole, IconNameRole };

    // `list` answers the list shown now (nullptr: no rows); `setMark` takes a
    // check-box click (row, marked).
    ExtListModel(std::function<const ExtList*()> list, std::function<void(int row, bool marked)> setMark,
                 QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list was replaced (new rows) or its marks changed (same rows).
    void reload();
    void marksChanged();

private:
    const ExtListItem* itemAt(int row) const;

    std::function<const ExtList*()> list_;
    std::function<void(int, bool)> setMark_;
};

}  // namespace ostrelle
