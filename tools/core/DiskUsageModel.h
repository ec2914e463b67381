#pragma once
// The disk-usage tree as an item model for the column browser: one column,
// the children of a folder in the tree's order (largest first).
//
// The model shares ownership of the tree it shows, so the node pointers in
// its indexes stay valid; a new tree (or none) resets the views first. While
// a scan fills the tree the rows the views know stay as last brought up to
// date: refresh() (main thread, at most once per tick) inserts the new rows,
// moves the grown ones forward and updates sizes in one batch.
#include <QAbstractItemModel>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DiskUsageTree.h"

namespace ostrelle {

class DiskUsageModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { SizeRole = Qt::UserRole + 1, ScannedRole, FolderRole, PathRole };

    explicit DiskUsageModel(QObject* parent = nullptr);
    ~DiskUsageModel() override;

    void setTree(std::shared_ptr<DiskUsageTree> tree);
    const std::shared_ptr<DiskUsageTree>& tree() const { return tree_; }
    void refresh();
    // The row's node; valid while this model shows its tree.
    const NDir* node(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A folder's rows as the views last saw them.
    struct Row {
        NDir* node = nullptr;
        std::uint64_t size = 0;
        bool scanned = false;
        bool hasChildren = false;
    };
    struct Level {
        std::vector<Row> rows;
        std::unordered_map<const NDir*, int> rowOf;
    };
    const NDir* folderOf(const QModelIndex& parent) const;
    Level& level(const NDir* folder) const;
    std::vector<Row> snapshot(const NDir* folder) const;
    QModelIndex indexOf(const NDir* node) const;
    const Row* rowFor(const QModelIndex& index) const;
    void refreshLevel(const NDir* folder);

    std::shared_ptr<DiskUsageTree> tree_;
    mutable std::unordered_map<const NDir*, Level> levels_;
};

}  // namespace ostrelle
