#pragma once
// Draws a list's lines of paths (or "path — reason" notes) each on one
// readable line: a line wider than the list is shortened by elidedPath
// rather than widening the list, so no line ever needs a horizontal scroll
// bar; a shortened line's tip is the whole line. A line is told apart from
// the list's other lines that end as it does (the same name and reason), by
// the folders where they part. usePathList() puts it on a list view and
// turns its horizontal scroll bar off.
// Main thread only.
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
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

private:
    // The lines of `index`'s column that end as `line` does, found through
    // an index of the model's lines by their endings, made again after the
    // model changes.
    QStringList linesEndingAs(const QModelIndex& index, const QString& line) const;
    void watch(const QAbstractItemModel* model) const;

    mutable QPointer<const QAbstractItemModel> indexed_;
    mutable QList<QMetaObject::Connection> watching_;
    mutable QHash<QString, QStringList> byEnding_;
    mutable QModelIndex indexedParent_;
    mutable int indexedColumn_ = -1;
    mutable bool stale_ = true;
};

void usePathList(QListView* list);

}  // namespace controls
