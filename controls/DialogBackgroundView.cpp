/*
 * Gives the dialog backgrounds their shared paint path: each paint clips to the bounds and hands
 * the painter to the subclass's drawDesign, with helpers for an inside frame and a rounded mask.
 */
#include "DialogBackgroundView.h"

#include "Drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace controls {

DialogBackgroundView::DialogBackgroundView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

void DialogBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The design depends only on the bounds: repaint it whole.
    painter.setClipRect(rect());
    drawDesign(painter);
}

void DialogBackgroundView::strokeFrame(QPainter& painter, qreal width, const QColor& color) const {
    fillFrame(painter, QRectF(rect()), width, color);
}

void DialogBackgroundView::roundCorners(qreal radius) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The rounded outline is flattened to a polygon of whole-number points, so the mask's curves
    // are stepped.
    const QRegion region(shape.toFillPolygon().toPolygon());
    // Comparing first means repeated calls, such as one from each draw, do not set an identical
    // mask again.
    if (mask() != region) setMask(region);
}

}  // namespace controls
