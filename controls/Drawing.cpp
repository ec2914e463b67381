/*
 * Implements the shared drawing helpers: fonts sized as pixels, per-channel colour blends, a frame
 * filled by the even-odd rule, and caption drawing, where drawCaption takes the vertically centred
 * line from centredCaptionRect and passes it to drawTextLine to elide and paint.
 */
#include "Drawing.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace controls {

QFont systemFont(qreal points, bool bold) {
    QFont font = QApplication::font();
    // Points become a pixel size rounded to the nearest whole number and never below 1: 12.5 gives
    // 13, 0.2 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setBold(bold);
    return font;
}

QColor grayColor() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f); }

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QColor blended(const QColor& from, qreal fraction, const QColor& other) {
    // Each channel is mixed linearly; blending black toward white by 0.25 gives 0.75 × 0 + 0.25 ×
    // 1 = 0.25 in red, green and blue.
    auto mix = [fraction](float a, float b) { return static_cast<float>((1.0 - fraction) * a + fraction * b); };
    return QColor::fromRgbF(mix(from.redF(), other.redF()), mix(from.greenF(), other.greenF()),
                            mix(from.blueF(), other.blueF()), mix(from.alphaF(), other.alphaF()));
}

qreal roundPoint(qreal value) { return std::round(value); }

qreal lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

qreal textWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

void fillFrame(QPainter& painter, const QRectF& bounds, qreal width, const QColor& color) {
    // Filled rather than stroked, so the corners are covered whole.
    QPainterPath frame;
    // With the even-odd rule the inner rectangle stays unfilled, so only the band between the two
    // rectangles is painted.
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(bounds);
    frame.addRect(bounds.adjusted(width, width, -width, -width));
    painter.fillPath(frame, color);
}

QRectF centredCaptionRect(const QRectF& inner, const QFont& font) {
    const qreal h = lineHeight(font);
    return QRectF(inner.x(), roundPoint(inner.y() + inner.height() / 2 - h / 2), inner.width(), h);
}

void drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const CaptionStyle& style) {
    if (text.isEmpty() || rect.width() <= 0) return;
    QFont font = style.font;
    font.setUnderline(style.underline);
    const QFontMetricsF metrics(font);
    // Text wider than the rect is cut at its end with an ellipsis, so the line never runs past the
    // rect's width.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(style.color);
    // AlignTop puts the line's top at the rect's top, which centredCaptionRect has already
    // centred; only the horizontal alignment comes from the style.
    painter.drawText(rect, static_cast<int>(style.horizontal | Qt::AlignTop | Qt::TextSingleLine), shown);
    painter.restore();
}

void drawCaption(QPainter& painter, const QRectF& inner, const QString& text, const CaptionStyle& style) {
    drawTextLine(painter, centredCaptionRect(inner, style.font), text, style);
}

QRectF qtFrameFromCocoa(const QRectF& frame, qreal parentHeight) {
    // The y axis is flipped: a frame at y 10, height 20, in a parent 100 high lands at 100 − 10 −
    // 20 = 70.
    return QRectF(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

QRect qtFrameFromCocoa(const QRect& frame, int parentHeight) {
    return QRect(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

}  // namespace controls
