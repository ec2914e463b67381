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
    return elidedPath(item.text, QFontMetricsF(item.font), room.width() - margins);
}

void PathListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text = shownText(option, index);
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
    if (event->type() != QEvent::ToolTip || !index.isValid() || !index.data(Qt::ToolTipRole).isNull())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString whole = index.data(Qt::DisplayRole).toString();
    if (shownText(option, index) == whole) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), whole, view);
    return true;
}

void usePathList(QListView* list) {
    list->setItemDelegate(new PathListDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideNone);
}

}  // namespace controls
