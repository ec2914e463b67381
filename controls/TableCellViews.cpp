#include "TableCellViews.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QStyle>

#include "Drawing.h"
#include "ListCells.h"

namespace controls {

namespace {

QFont smallFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    return font;
}

void drawBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) {
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
}

}  // namespace

CustomTableCellView::Layout CustomTableCellView::layoutFor(const QRectF& cellRect, bool hasIcon) {
    const QRectF r = cellRect.adjusted(4, 0, -4, 0);
    const qreal icon = hasIcon ? kIconSide : 0;
    const qreal midY = r.y() + r.height() / 2;
    Layout layout;
    if (hasIcon) layout.iconRect = QRectF(r.x(), roundPoint(midY - icon / 2), icon, icon);
    const qreal x = r.x() + icon + (hasIcon ? 6 : 0);
    const qreal width = std::max<qreal>(0, r.right() - x);
    const qreal top = lineHeight(cellFont());
    const qreal bottom = QFontMetricsF(smallFont()).height();
    const qreal y = roundPoint(midY - (top + bottom) / 2);
    layout.textRect = QRectF(x, y, width, top);
    layout.additionalTextRect = QRectF(x, y + top, width * 0.6, bottom);
    layout.additionalTextCountRect = QRectF(x + width * 0.6, y + top, width * 0.4, bottom);
    return layout;
}

void CustomTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    drawBackground(painter, option, index);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const Layout layout = layoutFor(option.rect, !icon.isNull());
    painter->save();
    if (!icon.isNull()) icon.paint(painter, layout.iconRect.toRect());
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(selected ? QColor(Qt::white) : cellTextColor());
    painter->setFont(cellFont());
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(layout.textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(cellFont()).elidedText(text, Qt::ElideMiddle, layout.textRect.width()));
    painter->setFont(smallFont());
    painter->setPen(selected ? QColor(Qt::white) : QColor(Qt::darkGray));
    const QFontMetricsF small(smallFont());
    painter->drawText(layout.additionalTextRect, Qt::AlignLeft | Qt::AlignVCenter,
                      small.elidedText(index.data(kAdditionalTextRole).toString(), Qt::ElideRight,
                                       layout.additionalTextRect.width()));
    painter->drawText(layout.additionalTextCountRect, Qt::AlignRight | Qt::AlignVCenter,
                      small.elidedText(index.data(kAdditionalTextCountRole).toString(), Qt::ElideRight,
                                       layout.additionalTextCountRect.width()));
    painter->restore();
}

QSize CustomTableCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(35);
    return size;
}

QRectF CustomSecondCell::buttonRect(const QRectF& cellRect) { return cellRect.adjusted(4, 6, -4, -6); }

void CustomSecondCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    drawBackground(painter, option, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton look;
    look.rect = buttonRect(option.rect).toRect();
    look.text = index.data(Qt::DisplayRole).toString();
    look.state = QStyle::State_Enabled | QStyle::State_Raised;
    style->drawControl(QStyle::CE_PushButton, &look, painter, widget);
}

}  // namespace controls
