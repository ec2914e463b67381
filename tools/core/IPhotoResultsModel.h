#pragma once
// The iPhoto results as an item model for the outline: the categories at the
// top level, each with one child, its grid of photo boxes. Photos are not
// items; the delegate draws them inside their grid's row. While "zero" is on
// (a clean is changing the tree) the model has no rows at all. Main thread.
#include <QAbstractItemModel>

#include "NewDir.h"

namespace ostrelle {

class IPhotoResultsModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit IPhotoResultsModel(QObject* parent = nullptr);

    // The category list (not owned); the model is reset.
    void setArray(IPhotoRoots* roots);
    IPhotoRoots* array() const { return roots_; }
    void setZeroOutlineViewIPhoto(bool zero);
    // After the tree or its order changed.
    void reload();
    // One category's row and its grid's row changed (marks, texts).
    void refreshCategory(const NewDir* root);

    NewDir* node(const QModelIndex& index) const;
    static bool isGrid(const NewDir* node) { return node && !node->nodeChild && node->parent && node->parent->nodeChild.get() == node; }
    QModelIndex indexOfCategory(const NewDir* root) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    IPhotoRoots* roots_ = nullptr;
    bool zero_ = false;
};

}  // namespace ostrelle
