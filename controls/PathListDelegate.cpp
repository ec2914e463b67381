/*
 * Draws each line of a list of paths shortened to the width the view's style gives its text, and
 * shows the whole line as a tip when the drawn line differs from it. shownText works out that
 * width and passes elidedPath the lines of the same column that share the line's ending (by
 * pathEnding), so the shortening can keep the folders that tell them apart. linesEndingAs keeps
 * those lines in a hash keyed by ending and rebuilds it only when stale_ is set. watch ties stale_
 * to the model's change signals, so a reset, row insert, remove or move, data change or layout
 * change forces a rebuild at the next paint.
 */
#include "PathListDelegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QToolTip>

#include "ElidedPath.h"

namespace controls {

QString PathListDelegate::shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    // The style's own text rectangle, less its text margins, is the room.
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1);
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    return elidedPath(item.text, QFontMetricsF(item.font), room.width() - margins, linesEndingAs(index, item.text));
}

void PathListDelegate::watch(const QAbstractItemModel* model) const {
    // The previous model's connections go first, or its signals would keep marking the index of a
    // model no longer shown as stale.
    for (const QMetaObject::Connection& c : watching_) QObject::disconnect(c);
    watching_.clear();
    indexed_ = model;
    stale_ = true;
    if (!model) return;
    auto* self = const_cast<PathListDelegate*>(this);
    // The delegate is the context object of each connection, so Qt drops them when the delegate is
    // destroyed.
    const auto markStale = [self] { self->stale_ = true; };
    watching_ << connect(model, &QAbstractItemModel::modelReset, self, markStale)
              << connect(model, &QAbstractItemModel::rowsInserted, self, markStale)
              << connect(model, &QAbstractItemModel::rowsRemoved, self, markStale)
              << connect(model, &QAbstractItemModel::rowsMoved, self, markStale)
              << connect(model, &QAbstractItemModel::dataChanged, self, markStale)
              << connect(model, &QAbstractItemModel::layoutChanged, self, markStale);
}

QStringList PathListDelegate::linesEndingAs(const QModelIndex& index, const QString& line) const {
    const QAbstractItemModel* model = index.model();
    if (!model) return {};
    // indexed_ is a QPointer, so a destroyed model reads as null, and the next live model is
    // watched afresh.
    if (model != indexed_) watch(model);
    // The whole column is read again, one display text per row, whenever the model changed or the
    // index lies under another parent or in another column; paints of rows in one column reuse the
    // hash.
    if (stale_ || index.parent() != indexedParent_ || index.column() != indexedColumn_) {
        byEnding_.clear();
        indexedParent_ = index.parent();
        indexedColumn_ = index.column();
        for (int row = 0, rows = model->rowCount(indexedParent_); row < rows; ++row) {
            const QString other = model->index(row, indexedColumn_, indexedParent_).data(Qt::DisplayRole).toString();
            byEnding_[pathEnding(other)].append(other);
        }
        stale_ = false;
    }
    // An ending not in the hash gives an empty list.
    return byEnding_.value(pathEnding(line));
}

void PathListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text = shownText(option, index);
    // The text is already shortened, so the style must not cut it again at its own elide mode.
    item.textElideMode = Qt::ElideNone;
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
}

QSize PathListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only the height: a list of lines makes each as wide as the list.
    return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
}

bool PathListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    // A tip the model supplies itself, or any other help event, is left to the base delegate.
    if (event->type() != QEvent::ToolTip || !index.isValid() || !index.data(Qt::ToolTipRole).isNull())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString whole = index.data(Qt::DisplayRole).toString();
    // A line drawn whole needs no tip; the event still counts as handled, and any tip already
    // shown is hidden.
    if (shownText(option, index) == whole) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), whole, view);
    return true;
}

void usePathList(QListView* list) {
    // The list is the delegate's parent, so the delegate is deleted with it.
    list->setItemDelegate(new PathListDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideNone);
}

}  // namespace controls
