#include "PathLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "ElidedPath.h"

namespace ostrelle {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

QString elidedPathLine(const QString& text, const QFontMetricsF& metrics, qreal width) {
    const auto fits = [&](const QString& candidate) { return metrics.horizontalAdvance(candidate) <= width; };
    if (fits(text)) return text;
    const QStringList parts = controls::pathPieces(text, u"/ ");
    // Keep the last piece and as many as fit of the first ones; then give the
    // room left to further pieces from the end.
    if (parts.size() >= 2) {
        const QString last = parts.back();
        QString head;
        QString tail = last;
        if (fits(kEllipsis + tail)) {
            qsizetype front = 0, back = parts.size() - 1;
            bool grew = true;
            while (grew && front < back) {
                grew = false;
                if (fits(head + parts[front] + kEllipsis + tail)) {
                    head += parts[front++];
                    grew = true;
                }
                if (front < back - 1 && fits(head + kEllipsis + parts[back - 1] + tail)) {
                    tail.prepend(parts[--back]);
                    grew = true;
                }
            }
            return head + kEllipsis + tail;
        }
    }
    // One piece too long for the line: it is cut at its end.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

PathLine::PathLine(QWidget* parent) : QLabel(parent) {}

namespace {

// `text` laid out on one line as a painter's drawText lays it out (the
// font taken for `device`).
std::unique_ptr<QTextLayout> oneLine(QString text, const QFont& font, QPaintDevice* device,
                                     Qt::LayoutDirection direction) {
    // One line: a line break or a tab in a name shows as a space.
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

}  // namespace

const PathLine::Shown& PathLine::shown() const {
    const QString whole = text();
    const int width = contentsRect().width();
    if (shown_.layout && shown_.width == width && shown_.text == whole && shown_.font == font() &&
        shown_.direction == layoutDirection())
        return shown_;
    shown_.text = whole;
    shown_.width = width;
    shown_.font = font();
    shown_.direction = layoutDirection();
    // The whole text is shaped once; only a text too long for the line is
    // measured again piece by piece.
    QPaintDevice* device = const_cast<PathLine*>(this);
    shown_.layout = oneLine(whole, font(), device, layoutDirection());
    if (shown_.layout->lineAt(0).naturalTextWidth() <= width) {
        shown_.shown = whole;
    } else {
        shown_.shown = elidedPathLine(whole, QFontMetricsF(font(), device), width);
        shown_.layout = oneLine(shown_.shown, font(), device, layoutDirection());
    }
    return shown_;
}

QString PathLine::shownText() const { return shown().shown; }

QSize PathLine::sizeHint() const {
    // The label's own hint less the part of the text that is not drawn.
    const QFontMetricsF metrics(font());
    const QSize whole = QLabel::sizeHint();
    const qreal cut = metrics.horizontalAdvance(text()) - metrics.horizontalAdvance(shownText());
    return {std::max(0, whole.width() - int(std::floor(cut))), whole.height()};
}

QSize PathLine::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void PathLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    // Placed as drawText places one line: its top at whole pixels, centred
    // by its ascent and descent, kept inside the line.
    const QRectF area = contentsRect();
    const QTextLine line = shown().layout->lineAt(0);
    // Left and right as the widget's direction reads them, as drawText takes them.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = 0, y = 0;
    const qreal height = line.ascent() + line.descent();
    if (align & Qt::AlignBottom)
        y = area.height() - height;
    else if (align & Qt::AlignVCenter)
        y = (area.height() - height) / 2;
    if (align & Qt::AlignRight)
        x = area.width() - line.horizontalAdvance();
    else if (align & Qt::AlignHCenter)
        x = (area.width() - line.horizontalAdvance()) / 2;
    painter.setClipRect(area, Qt::IntersectClip);
    line.draw(&painter, QPointF(area.x() + x, area.y() + y));
}

}  // namespace ostrelle
