#pragma once
// Draws a list's lines of paths (or "path — reason" notes) each on one
// readable line: a line wider than the list is shortened by elidedPath
// rather than widening the list, so no line ever needs a horizontal scroll
// bar; a shortened line's tip is the whole line. usePathList() puts it on a
// list view and turns its horizontal scroll bar off.
// Main thread only.
#include <QStyledItemDelegate>

class QListView;

namespace controls {

class PathListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The line as drawn in `option`'s room.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

void usePathList(QListView* list);

}  // namespace controls
