/*
 * Serves the disk-usage tree to Qt views through cached levels: each Level is one folder's
 * children copied under the tree's lock (node, size, scanned flag, whether it has children) plus a
 * node-to-row map. level() builds a folder's Level the first time a view asks about it. Every
 * index carries its NDir pointer, so parent() and rowFor() find a row through the parent's Level.
 * Views see only these copies until refresh() brings every cached Level in line with the tree, and
 * setTree() drops them all inside a model reset.
 */
#include "DiskUsageModel.h"

#include <QString>

#include <algorithm>

#include "DisplayName.h"

namespace ostrelle {

DiskUsageModel::DiskUsageModel(QObject* parent) : QAbstractItemModel(parent) {}

DiskUsageModel::~DiskUsageModel() = default;

// Clearing inside the reset keeps views from using cached rows whose node pointers belong to the
// tree being replaced.
void DiskUsageModel::setTree(std::shared_ptr<DiskUsageTree> tree) {
    beginResetModel();
    levels_.clear();
    tree_ = std::move(tree);
    endResetModel();
}

// Callers must have a tree. The copy is taken under the lock that childrenLocked() requires, and
// hasChildren is read at the same moment, so a folder not listed yet reads as childless.
std::vector<DiskUsageModel::Row> DiskUsageModel::snapshot(const NDir* folder) const {
    std::vector<Row> rows;
    std::lock_guard lock(tree_->mutex());
    const std::vector<NDir*>& children = folder->childrenLocked();
    rows.reserve(children.size());
    for (NDir* child : children)
        rows.push_back({child, child->fileSize(), child->scanned(), !child->childrenLocked().empty()});
    return rows;
}

// Const calls such as index() and rowCount() create levels, which is why levels_ is mutable. The
// returned reference survives later insertions, since unordered_map keeps its elements in place
// when it rehashes.
DiskUsageModel::Level& DiskUsageModel::level(const NDir* folder) const {
    auto found = levels_.find(folder);
    if (found != levels_.end()) return found->second;
    Level& made = levels_[folder];
    made.rows = snapshot(folder);
    for (int i = 0; i < int(made.rows.size()); ++i) made.rowOf[made.rows[size_t(i)].node] = i;
    return made;
}

const NDir* DiskUsageModel::folderOf(const QModelIndex& parent) const {
    if (!tree_) return nullptr;
    if (!parent.isValid()) return tree_->root();
    return static_cast<const NDir*>(parent.internalPointer());
}

QModelIndex DiskUsageModel::indexOf(const NDir* node) const {
    if (!tree_ || !node || node == tree_->root() || !node->parent()) return {};
    const Level& siblings = level(node->parent());
    const auto found = siblings.rowOf.find(node);
    if (found == siblings.rowOf.end()) return {};
    return createIndex(found->second, 0, const_cast<NDir*>(node));
}

const DiskUsageModel::Row* DiskUsageModel::rowFor(const QModelIndex& index) const {
    if (!tree_ || !index.isValid()) return nullptr;
    const NDir* node = static_cast<const NDir*>(index.internalPointer());
    const Level& siblings = level(node->parent());
    if (index.row() < 0 || index.row() >= int(siblings.rows.size())) return nullptr;
    return &siblings.rows[size_t(index.row())];
}

const NDir* DiskUsageModel::node(const QModelIndex& index) const {
    const Row* row = rowFor(index);
    return row ? row->node : nullptr;
}

QModelIndex DiskUsageModel::index(int row, int column, const QModelIndex& parent) const {
    const NDir* folder = folderOf(parent);
    if (!folder || column != 0 || row < 0) return {};
    const Level& rows = level(folder);
    if (row >= int(rows.rows.size())) return {};
    return createIndex(row, 0, rows.rows[size_t(row)].node);
}

QModelIndex DiskUsageModel::parent(const QModelIndex& child) const {
    if (!tree_ || !child.isValid()) return {};
    return indexOf(static_cast<const NDir*>(child.internalPointer())->parent());
}

// A folder below the root reports rows only if its cached row says it has children, which keeps
// rowCount() consistent with hasChildren() until refresh() updates that flag.
int DiskUsageModel::rowCount(const QModelIndex& parent) const {
    const NDir* folder = folderOf(parent);
    if (!folder || parent.column() > 0) return 0;
    if (parent.isValid()) {
        const Row* row = rowFor(parent);
        if (!row || !row->hasChildren) return 0;
    }
    return int(level(folder).rows.size());
}

int DiskUsageModel::columnCount(const QModelIndex&) const { return 1; }

bool DiskUsageModel::hasChildren(const QModelIndex& parent) const {
    if (!tree_) return false;
    if (!parent.isValid()) return !level(tree_->root()).rows.empty();
    const Row* row = rowFor(parent);
    return row && row->hasChildren;
}

QVariant DiskUsageModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowFor(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole: {
            // A carriage return (a folder's custom icon file) reads as a
            // blank; whatever else a name cannot show as it stands is
            // written out, on one line.
            std::string name = row->node->fileName();
            std::replace(name.begin(), name.end(), '\r', ' ');
            return platform::displayNameText(name);
        }
        case SizeRole: return QVariant::fromValue<qulonglong>(row->size);
        case ScannedRole: return row->scanned;
        case FolderRole: return row->node->isFolder();
        case PathRole: return QString::fromStdString(row->node->path());
        default: return {};
    }
}

Qt::ItemFlags DiskUsageModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Keys are copied first because refreshLevel() can add levels through indexOf(), which would
// invalidate an iterator over levels_. Only levels a view has already asked for are refreshed.
void DiskUsageModel::refresh() {
    if (!tree_) return;
    std::vector<const NDir*> folders;
    folders.reserve(levels_.size());
    for (const auto& [folder, rows] : levels_) folders.push_back(folder);
    for (const NDir* folder : folders) refreshLevel(folder);
}

// Works in three steps in the order Qt requires: new nodes are appended inside an insert, a
// changed order replaces the rows inside a layout change, and dataChanged then covers every row.
// Take shown [A, B] against the tree's [B, A, C]: C is inserted as row 2, row 0 then holds A where
// the tree has B, so the layout change installs [B, A, C].
void DiskUsageModel::refreshLevel(const NDir* folder) {
    std::vector<Row> now = snapshot(folder);
    Level& shown = levels_[folder];
    const QModelIndex parent = indexOf(folder);
    // Rows only ever come in: the new ones go to the end first...
    std::vector<Row> added;
    for (const Row& row : now)
        if (!shown.rowOf.count(row.node)) added.push_back(row);
    if (!added.empty()) {
        const int first = int(shown.rows.size());
        beginInsertRows(parent, first, first + int(added.size()) - 1);
        for (const Row& row : added) {
            shown.rowOf[row.node] = int(shown.rows.size());
            shown.rows.push_back(row);
        }
        endInsertRows();
    }
    // ...then every row takes its place in the tree's order.
    bool moved = false;
    // Checking the first now.size() rows is enough: after the insert, the shown rows hold every
    // node of now, and nodes are never removed.
    for (size_t i = 0; i < now.size() && !moved; ++i) moved = shown.rows[i].node != now[i].node;
    if (moved) {
        emit layoutAboutToBeChanged({QPersistentModelIndex(parent)}, QAbstractItemModel::VerticalSortHint);
        shown.rows = std::move(now);
        shown.rowOf.clear();
        for (int i = 0; i < int(shown.rows.size()); ++i) shown.rowOf[shown.rows[size_t(i)].node] = i;
        QModelIndexList from, to;
        // Only persistent indexes of nodes directly in this folder move, each to its node's row in
        // the rebuilt map.
        for (const QModelIndex& old : persistentIndexList()) {
            const NDir* node = static_cast<const NDir*>(old.internalPointer());
            if (node->parent() != folder) continue;
            from.push_back(old);
            to.push_back(createIndex(shown.rowOf[node], old.column(), const_cast<NDir*>(node)));
        }
        changePersistentIndexList(from, to);
        emit layoutChanged({QPersistentModelIndex(parent)}, QAbstractItemModel::VerticalSortHint);
    } else {
        shown.rows = std::move(now);
    }
    if (!shown.rows.empty()) emit dataChanged(index(0, 0, parent), index(int(shown.rows.size()) - 1, 0, parent));
}

}  // namespace ostrelle
