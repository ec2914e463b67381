#include "PathLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ostrelle {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// The text cut into pieces that each end just after a separator (the last
// piece ends with the text): "/a/b c" gives "/", "a/", "b ", "c".
QStringList pieces(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('/') && text[i] != QLatin1Char(' ')) continue;
        out.push_back(text.mid(start, i + 1 - start));
        start = i + 1;
    }
    if (start < text.size()) out.push_back(text.mid(start));
    return out;
}

}  // namespace

QString elidedPathLine(const QString& text, const QFontMetricsF& metrics, qreal width) {
    const auto fits = [&](const QString& candidate) { return metrics.horizontalAdvance(candidate) <= width; };
    if (fits(text)) return text;
    const QStringList parts = pieces(text);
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

QString PathLine::shownText() const {
    return elidedPathLine(text(), QFontMetricsF(font()), contentsRect().width());
}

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
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment() | Qt::TextSingleLine), shownText());
}

}  // namespace ostrelle
