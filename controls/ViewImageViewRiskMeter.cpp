/*
 * Draws the label's picture through QLabel::paintEvent(), then paints four bold, white, centred
 * captions over it at fixed coordinates. Those coordinates are measured from the bottom edge and
 * converted to the widget's top-down ones.
 */
#include "ViewImageViewRiskMeter.h"

#include <QPainter>

#include <cmath>

#include "Drawing.h"

namespace controls {

ViewImageViewRiskMeter::ViewImageViewRiskMeter(QWidget* parent) : QLabel(parent) {}

void ViewImageViewRiskMeter::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    // Places are measured from the bottom edge, as the artwork is laid out.
    const auto draw = [&](const QString& text, const QFont& font, qreal x, qreal centreY, qreal width) {
        const qreal t = lineHeight(font);
        const qreal y = std::round(centreY - t / 2);
        const CaptionStyle style{font, Qt::white, Qt::AlignHCenter, false};
        drawTextLine(painter, QRectF(x, height() - y - t, width, t), text, style);
    };
    draw(QStringLiteral("RISK METER"), systemFont(13, true), 225, 71, 128);
    const QFont big = systemFont(18, true);
    draw(QStringLiteral("LOW"), big, 30, 39, 170);
    draw(QStringLiteral("MODERATE"), big, 206, 39, 170);
    draw(QStringLiteral("HIGH"), big, 378, 39, 170);
}

}  // namespace controls
