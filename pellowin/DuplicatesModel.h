#pragma once
// The groups outline as an item model: one top-level row per group, one child
// row per member, columns "Disclosure", "Description", "Size" and "Mark". The
// rows are drawn by delegates, so a list of any length costs no widget per
// row. Names and paths are shown as platform::displayName writes them (a name
// that is no UTF-8, or holds a line break, reads apart and on one line); the
// file's own bytes are kept apart for what looks at the disk. Main thread only.
#include <QAbstractItemModel>
#include <vector>

#include "DuplicateList.h"

namespace pellowin {

class DuplicatesModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    // Height of every row, group or member.
    static constexpr int kRowHeight = 22;
    enum Column { DisclosureColumn = 0, DescriptionColumn, SizeColumn, MarkColumn, ColumnCount };
    enum Role {
        IsRootItemRole = Qt::UserRole + 1,  // bool: a group row
        PathRole,                           // QString: the file path as shown (a group's: its second member's)
        DescriptionRole,                    // QString: a group's first file name as shown
        NumberOfChildrenRole,               // int: a group's member count
        SizeStringRole,                     // QString
        SizeRole,                           // qulonglong
        BoldRole,                           // bool: the size cell in bold
        NativePathRole,                     // QByteArray: PathRole's file as the file system names it
    };

    explicit DuplicatesModel(QObject* parent = nullptr);

    DuplicateList& list() { return list_; }
    const DuplicateList& list() const { return list_; }

    // Adds what the scan found, then keeps the groups largest first.
    void addFound(const std::vector<DuplicateFound>& found, bool duplicatesSelected);
    void clear();
    // While set the outline shows no rows at all (the list is being pruned).
    void setZeroOutlineView(bool zero);
    bool zeroOutlineView() const { return zeroOutlineView_; }
    // The marks changed outside the model (top box): every box is redrawn.
    void marksReset();
    // The list changed wholesale (pruning).
    void reload();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "name  (3 found)", as the group row and its tool tip show it.
    static QString groupTitle(const DuplicateGroup& group);

signals:
    // A check box of the outline was clicked and the marks changed.
    void marksChanged();

private:
    const DuplicateGroup* groupOf(const QModelIndex& index) const;
    void sortKeepingIndexes();

    DuplicateList list_;
    bool zeroOutlineView_ = false;
};

}  // namespace pellowin
