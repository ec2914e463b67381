/*
 * Paints the sub-list header bar as a flat fill, then an optional icon and a one-line title placed
 * by layout(). layout() works out both rectangles from the bottom-left corner and turns them into
 * top-left frames with qtFrameFromCocoa against the bar's height. paintEvent calls it again on
 * every paint, so a resize or a new value needs no stored geometry.
 */
#include "ViewSubListHeader.h"

#include <QPainter>

#include "Drawing.h"
#include "FixedSizeIcon.h"

namespace controls {

namespace {

// The title is drawn 16-point bold and left-aligned, in grey blended 60 % toward black.
CaptionStyle titleStyle() {
    CaptionStyle style;
    style.font = systemFont(16, true);
    style.color = blended(grayColor(), 0.6, Qt::black);
    style.horizontal = Qt::AlignLeft;
    return style;
}

}  // namespace

QColor ViewSubListHeader::defaultFillColor() { return blended(grayColor(), 0.65, Qt::white); }

ViewSubListHeader::ViewSubListHeader(QWidget* parent) : QWidget(parent), fillColor_(defaultFillColor()) {}

ViewSubListHeader::Layout ViewSubListHeader::layout() const {
    // Worked out from the bottom-left corner, then turned into Qt's frame.
    const qreal boundsHeight = height();
    // Both sides are inset 10 points. For a 300 x 40 bar, r is (10, 0, 280, 40) and midY is 20.
    const QRectF r = QRectF(0, 0, width(), boundsHeight).adjusted(10, 0, -10, 0);
    const qreal midY = r.y() + r.height() / 2;

    Layout layout;
    QSizeF iconSize(0, 0);
    if (!image_.isNull()) {
        // The icon's size comes from the chosen representation. Without an image iconSize stays 0
        // x 0, so the title starts at r.x() + 10, which is 20.
        const SizedIcon icon = iconAtFixedSize(image_, kIconSide, FoundRepresentation::KeepRepresentationSize);
        iconSize = icon.size;
        layout.iconRect = qtFrameFromCocoa(
            QRectF(roundPoint(r.x()), roundPoint(midY - iconSize.height() / 2), iconSize.width(), iconSize.height()),
            boundsHeight);
    }
    // Only a null title is skipped; an empty non-null one still gets a rectangle.
    if (!title_.isNull()) {
        const qreal t = lineHeight(titleStyle().font);
        // With a 32-point icon on a 300-wide bar, the title starts at 10 + 32 + 10 = 52 and is 280
        // - 32 - 10 = 238 wide. It is one line of the title font high, centred on midY.
        layout.titleRect = qtFrameFromCocoa(QRectF(roundPoint(roundPoint(r.x()) + iconSize.width() + 10),
                                                   roundPoint(midY - t / 2), r.width() - iconSize.width() - 10, t),
                                            boundsHeight);
    }
    return layout;
}

void ViewSubListHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The layout depends on the whole bounds, so the whole bar is repainted
    // whatever part was asked for.
    painter.fillRect(rect(), fillColor_);
    const Layout where = layout();
    if (!image_.isNull()) {
        // The icon is fetched with the same arguments as in layout(), so its drawn size matches
        // iconRect.
        iconAtFixedSize(image_, kIconSide, FoundRepresentation::KeepRepresentationSize).draw(painter, where.iconRect);
    }
    if (!title_.isNull()) drawTextLine(painter, where.titleRect, title_, titleStyle());
}

}  // namespace controls
