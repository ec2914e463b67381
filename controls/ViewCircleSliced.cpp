/*
 * Draws a pie gauge: a green disc, then a blue wedge whose sweep is the stored fraction of a full
 * turn. setFraction() stores the value and repaints at once. paintEvent() turns the fraction into
 * radians, then into the degrees that QPainterPath::arcTo() takes.
 */
#include "ViewCircleSliced.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace controls {

ViewCircleSliced::ViewCircleSliced(QWidget* parent) : QWidget(parent) {}

void ViewCircleSliced::setFraction(double fraction) {
    fraction_ = fraction;
    // repaint() paints immediately instead of queuing like update(), so every call costs a full
    // draw.
    repaint();
}

QPointF ViewCircleSliced::getPointOnEllipseForCenter(double x, double y, double majorRadius, double minorRadius,
                                                     double angle) {
    return {x + majorRadius * std::cos(angle), y + minorRadius * std::sin(angle)};
}

void ViewCircleSliced::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inset = QRectF(rect()).adjusted(10, 10, -10, -10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.1804f, 0.549f, 0.1608f));
    painter.drawEllipse(inset);
    const double angle = fraction_ * 2 * std::numbers::pi;
    // A zero fraction leaves the plain disc. A negative fraction gives a negative sweep, which
    // arcTo() draws clockwise.
    if (angle == 0) return;
    // Counter-clockwise on screen, as in the upward-growing coordinates the
    // gauge is described in.
    const QPointF centre = inset.center();
    // The radius comes from the inset's width alone, so in a non-square widget the disc is an
    // ellipse while the wedge stays circular.
    const double radius = inset.width() / 2;
    QPainterPath wedge(centre);
    // Example: a fraction of 0.25 gives an angle of π/2, a 90-degree sweep from 3 o'clock up to 12
    // o'clock.
    wedge.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0,
                angle * 180 / std::numbers::pi);
    wedge.closeSubpath();
    painter.setBrush(QColor::fromRgbF(0.149f, 0.4863f, 0.7333f));
    painter.drawPath(wedge);
}

}  // namespace controls
