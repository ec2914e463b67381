#pragma once
// Small drawing helpers shared by the custom controls: fonts in points (one
// point is one logical pixel, as on the Mac), the named greys and blends the
// controls use, captions laid out by the controls' common centring rule, and
// the conversion of frames given with the origin at the bottom left.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace controls {

// The system font at `points` (logical pixels), bold when asked.
QFont systemFont(qreal points, bool bold = false);

// Cocoa's named colours and blends: `grayColor` is a grey of 0.5; a blend by
// fraction f moves each component (and alpha) that far toward `other`.
QColor grayColor();
QColor blended(const QColor& from, qreal fraction, const QColor& other);

// Sets the colour a label (or any widget) draws its text in.
void setTextColor(QWidget* widget, const QColor& color);

// Rounds to the nearest whole number, halves away from zero.
qreal roundPoint(qreal value);

struct CaptionStyle {
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment horizontal = Qt::AlignHCenter;
    bool underline = false;
};

// Height of one line of text in `font`.
qreal lineHeight(const QFont& font);
// Width of `text` in `font` (no truncation; leading and trailing blanks count).
qreal textWidth(const QString& text, const QFont& font);

// A frame `width` points wide lying wholly inside `bounds` (the stroke of the
// bounds inset by half the width, with square corners).
void fillFrame(QPainter& painter, const QRectF& bounds, qreal width, const QColor& color);

// The rectangle a caption takes in `inner`: the same x and width, the measured
// line height, vertically centred and rounded to whole points.
QRectF centredCaptionRect(const QRectF& inner, const QFont& font);

// Draws `text` on one line inside `rect` (top of the line at rect's top),
// aligned as the style says and truncated at its tail when too wide. Blanks
// are part of the text and are kept.
void drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const CaptionStyle& style);

// A caption centred vertically in `inner` (see centredCaptionRect).
void drawCaption(QPainter& painter, const QRectF& inner, const QString& text, const CaptionStyle& style);

// A frame given with the origin at the bottom left of a parent `parentHeight`
// high, as a Qt rectangle (origin at the top left).
QRectF qtFrameFromCocoa(const QRectF& frame, qreal parentHeight);
QRect qtFrameFromCocoa(const QRect& frame, int parentHeight);

}  // namespace controls
