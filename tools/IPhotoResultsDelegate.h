#pragma once
// Draws the rows of the iPhoto results outline: a category row (check box,
// name, selected and total items and sizes, its lines) and a grid row (the
// photo boxes of the lines in view, the collapse buttons, the closing lines
// of the last category). Only the boxes that meet the visible part of a row
// are drawn, so a category of thousands of photos costs what a screen holds.
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace ostrelle {

class IPhotoOutlineLook;
class NewDir;

class IPhotoResultsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Draws the rows of `view` as `look` has them; both outlive it.
    IPhotoResultsDelegate(const IPhotoOutlineLook& look, QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The category row's two figures ("3 / 5").
    static QString itemsText(const NewDir& category);
    static QString sizeText(const NewDir& category);

private:
    void paintCategory(QPainter* painter, const QRect& row, const NewDir& category) const;
    void paintGrid(QPainter* painter, const QRect& row, const QRect& visible, const NewDir& grid) const;
    void paintBox(QPainter* painter, const QRect& box, const NewDir& photo, int hoverArea) const;

    const IPhotoOutlineLook& look_;
    QAbstractItemView* view_;
};

}  // namespace ostrelle
