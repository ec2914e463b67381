/*
 * Item delegates that lay out and paint table cells. The main cell has an optional icon, an elided
 * main line, and a small second line split between an additional text and a count. The push-button
 * cell draws one button. CustomButtonsCellView shares a main cell with two buttons at its right.
 * The static layoutFor() computes every text rect from the cell rect, and paint() draws into those
 * same rects. CustomButtonsCellView narrows the rect it hands to the base paint(), and it
 * recomputes the button rects on each mouse release to report clicks through its callback.
 */
#include "TableCellViews.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "Drawing.h"
#include "ElidedPath.h"
#include "ListCells.h"

namespace controls {

namespace {

// The 10-point application font, used both for the two second-line texts and for measuring that
// line's height and the count's width.
QFont smallFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    return font;
}

// Draws only the style's item panel (selection and hover). Text, icon and check indicator are
// stripped from a copy so the style paints none of them; the delegates draw those themselves.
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

// Insets the cell 4 points on each side and centres a main line plus a small line vertically.
// Example: a cell at x=0, 200 wide, with an icon gives r from 4 to 196, the icon at x=4, and text
// from x=42, 154 wide. The small line is then split into 92.4 for the additional text and 61.6 for
// the count.
CustomTableCellView::Layout CustomTableCellView::layoutFor(const QRectF& cellRect, bool hasIcon) {
    const QRectF r = cellRect.adjusted(4, 0, -4, 0);
    const qreal icon = hasIcon ? kIconSide : 0;
    const qreal midY = r.y() + r.height() / 2;
    Layout layout;
    if (hasIcon) layout.iconRect = QRectF(r.x(), roundPoint(midY - icon / 2), icon, icon);
    const qreal x = r.x() + icon + (hasIcon ? 6 : 0);
    // Clamped at zero, so a cell narrower than the insets and icon gives empty text rects rather
    // than negative widths.
    const qreal width = std::max<qreal>(0, r.right() - x);
    const qreal top = lineHeight(cellFont());
    const qreal bottom = QFontMetricsF(smallFont()).height();
    // The two lines are centred together on the cell's middle, with the small line directly under
    // the main one.
    const qreal y = roundPoint(midY - (top + bottom) / 2);
    layout.textRect = QRectF(x, y, width, top);
    layout.additionalTextRect = QRectF(x, y + top, width * 0.6, bottom);
    layout.additionalTextCountRect = QRectF(x + width * 0.6, y + top, width * 0.4, bottom);
    return layout;
}

CustomTableCellView::Layout CustomTableCellView::layoutFor(const QRectF& cellRect, bool hasIcon,
                                                           const QString& count) {
    Layout layout = layoutFor(cellRect, hasIcon);
    const qreal width = layout.textRect.width();
    // The count gets its measured width rounded up, capped at half the line. An empty count gets
    // no width and no gap, so the additional text takes the whole line.
    const qreal countWidth =
        count.isEmpty() ? 0 : std::min(width / 2, std::ceil(QFontMetricsF(smallFont()).horizontalAdvance(count)));
    const qreal gap = count.isEmpty() ? 0 : 6;
    layout.additionalTextRect.setWidth(std::max<qreal>(0, width - countWidth - gap));
    // The count ends at the main text's right edge, which leaves the 6-point gap between it and
    // the additional text.
    layout.additionalTextCountRect =
        QRectF(layout.textRect.right() - countWidth, layout.additionalTextRect.y(), countWidth,
               layout.additionalTextRect.height());
    return layout;
}

void CustomTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    drawBackground(painter, option, index);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The layout uses the same count string that is drawn below, so the count's rect fits the text
    // painted in it.
    const Layout layout = layoutFor(option.rect, !icon.isNull(), index.data(kAdditionalTextCountRole).toString());
    // restore() undoes the pen and font changes, so the view's painter is unchanged for the next
    // cell.
    painter->save();
    if (!icon.isNull()) icon.paint(painter, layout.iconRect.toRect());
    const bool selected = option.state & QStyle::State_Selected;
    // Selected rows draw every text white over the selection panel.
    painter->setPen(selected ? QColor(Qt::white) : cellTextColor());
    painter->setFont(cellFont());
    const QString text = index.data(Qt::DisplayRole).toString();
    // The main text is shortened with elidedPath to the text rect's width; the two small texts are
    // elided at their right end.
    painter->drawText(layout.textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      elidedPath(text, QFontMetricsF(cellFont()), layout.textRect.width()));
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
    // The height is fixed at 35 whatever the base hint says; the width stays the base hint's.
    size.setHeight(35);
    return size;
}

// Inset 4 points left and right and 6 points top and bottom.
QRectF CustomSecondCell::buttonRect(const QRectF& cellRect) { return cellRect.adjusted(4, 6, -4, -6); }

void CustomSecondCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    drawBackground(painter, option, index);
    drawButton(painter, option, buttonRect(option.rect), index.data(Qt::DisplayRole).toString());
}

// Uses the view's style when the option carries a widget, else the application style. The button
// is always drawn enabled and raised, so it never shows a pressed or hover state.
void CustomSecondCell::drawButton(QPainter* painter, const QStyleOptionViewItem& option, const QRectF& rect,
                                  const QString& title) {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton look;
    look.rect = rect.toRect();
    look.text = title;
    look.fontMetrics = option.fontMetrics;
    look.palette = option.palette;
    look.state = QStyle::State_Enabled | QStyle::State_Raised;
    style->drawControl(QStyle::CE_PushButton, &look, painter, widget);
}

// ---- CustomButtonsCellView

CustomButtonsCellView::CustomButtonsCellView(std::array<QString, 2> titles,
                                             std::function<void(const QModelIndex&, int)> clicked, QObject* parent)
    : CustomTableCellView(parent), titles_(std::move(titles)), clicked_(std::move(clicked)) {}

// Laid out right to left: the second button first, ending 4 points inside the right edge, then the
// first button 4 points to its left. Each is 22 high, vertically centred, and as wide as its title
// in the application font, rounded up, plus 16. Example: titles 40 and 30 wide, with the cell's
// right at 300, put the second button 46 wide at 250 to 296 and the first 56 wide at 190 to 246.
std::array<QRectF, 2> CustomButtonsCellView::buttonRects(const QRectF& cellRect) const {
    const QFontMetricsF metrics(QApplication::font());
    constexpr qreal kPadding = 16, kGap = 4, kHeight = 22;
    const qreal top = roundPoint(cellRect.y() + (cellRect.height() - kHeight) / 2);
    qreal right = cellRect.right() - 4;
    std::array<QRectF, 2> rects;
    for (int i = 1; i >= 0; --i) {
        const qreal width = std::ceil(metrics.horizontalAdvance(titles_[std::size_t(i)])) + kPadding;
        rects[std::size_t(i)] = QRectF(right - width, top, width, kHeight);
        right -= width + kGap;
    }
    return rects;
}

QRectF CustomButtonsCellView::contentRect(const QRectF& cellRect) const {
    QRectF content = cellRect;
    // The content stops 2 points before the first button's left edge.
    content.setRight(buttonRects(cellRect)[0].left() - 2);
    return content;
}

void CustomButtonsCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The background covers the full cell first; the base paint() then draws the panel again over
    // the narrower content rect.
    drawBackground(painter, option, index);
    QStyleOptionViewItem content = option;
    content.rect = contentRect(option.rect).toRect();
    CustomTableCellView::paint(painter, content, index);
    const std::array<QRectF, 2> rects = buttonRects(option.rect);
    // The buttons use the full-cell option, so they land in the same rects that editorEvent()
    // tests.
    for (std::size_t i = 0; i < rects.size(); ++i) CustomSecondCell::drawButton(painter, option, rects[i], titles_[i]);
}

bool CustomButtonsCellView::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    // Only releases are checked. A left-button release inside either button calls the callback, if
    // one is set, with that button's number, and is consumed, so the base delegate never sees it.
    // Every other event goes to the base.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const std::array<QRectF, 2> rects = buttonRects(option.rect);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (mouse->button() == Qt::LeftButton && rects[i].contains(mouse->position())) {
                if (clicked_) clicked_(index, int(i));
                return true;
            }
        }
    }
    return CustomTableCellView::editorEvent(event, model, option, index);
}

}  // namespace controls
