/*
 * Presents the panel's category list as a two-level item model: each root NewDir is a top-level
 * row whose internal pointer is that node, and its single child row is the category's nodeChild,
 * the grid. The index, parent and row-count methods check roots_ and zero_ first, so with no list
 * or with zero on the model is empty. setArray, setZeroOutlineViewIPhoto and reload go through a
 * full model reset, while refreshCategory only signals changed data for one category and its grid.
 */
#include "IPhotoResultsModel.h"

#include <QSize>

#include "IPhotoGridGeometry.h"

namespace ostrelle {

IPhotoResultsModel::IPhotoResultsModel(QObject* parent) : QAbstractItemModel(parent) {}

void IPhotoResultsModel::setArray(IPhotoRoots* roots) {
    beginResetModel();
    roots_ = roots;
    endResetModel();
}

void IPhotoResultsModel::setZeroOutlineViewIPhoto(bool zero) {
    // An unchanged flag returns early, because a reset invalidates every index the view holds.
    if (zero == zero_) return;
    beginResetModel();
    zero_ = zero;
    endResetModel();
}

void IPhotoResultsModel::reload() {
    beginResetModel();
    endResetModel();
}

void IPhotoResultsModel::refreshCategory(const NewDir* root) {
    const QModelIndex category = indexOfCategory(root);
    if (!category.isValid()) return;
    emit dataChanged(category, category);
    const QModelIndex grid = index(0, 0, category);
    if (grid.isValid()) emit dataChanged(grid, grid);
}

NewDir* IPhotoResultsModel::node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<NewDir*>(index.internalPointer()) : nullptr;
}

QModelIndex IPhotoResultsModel::indexOfCategory(const NewDir* root) const {
    if (!roots_ || zero_) return {};
    for (std::size_t i = 0; i < roots_->size(); ++i)
        if ((*roots_)[i].get() == root) return createIndex(static_cast<int>(i), 0, (*roots_)[i].get());
    return {};
}

QModelIndex IPhotoResultsModel::index(int row, int column, const QModelIndex& parent) const {
    if (!roots_ || zero_ || column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (static_cast<std::size_t>(row) >= roots_->size()) return {};
        return createIndex(row, 0, (*roots_)[static_cast<std::size_t>(row)].get());
    }
    NewDir* category = node(parent);
    if (!category || !category->nodeChild || row != 0) return {};
    return createIndex(0, 0, category->nodeChild.get());
}

QModelIndex IPhotoResultsModel::parent(const QModelIndex& child) const {
    NewDir* item = node(child);
    // A category gets an invalid parent, which means the top level; a grid's parent is found again
    // by searching the roots, so it too turns invalid while zero is on.
    if (!isGrid(item)) return {};
    return indexOfCategory(item->parent);
}

int IPhotoResultsModel::rowCount(const QModelIndex& parent) const {
    if (!roots_ || zero_) return 0;
    if (!parent.isValid()) return static_cast<int>(roots_->size());
    if (parent.column() != 0) return 0;
    NewDir* item = node(parent);
    return item && item->nodeChild ? 1 : 0;
}

int IPhotoResultsModel::columnCount(const QModelIndex&) const { return 1; }

QVariant IPhotoResultsModel::data(const QModelIndex& index, int role) const {
    NewDir* item = node(index);
    if (!item) return {};
    const bool grid = isGrid(item);
    if (role == Qt::DisplayRole) return grid ? QVariant() : QVariant(QString::fromStdString(item->name));
    if (role == Qt::SizeHintRole)
        return QSize(0, grid ? iphotogrid::gridRowHeight(item->children.size()) : iphotogrid::kCategoryRowHeight);
    return {};
}

Qt::ItemFlags IPhotoResultsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace ostrelle
