/*
 * Paints a flat push button in one of two forms. The plain form has a centred caption and an
 * optional 9-point icon. The image form, used whenever a normal image is set, has a 64-point
 * picture and a large caption, and when pressed it adds a dark corner triangle with an arrow.
 * Hover and press are tracked in hovering_ and mouseDown_; enter, leave and mouse events set them,
 * and show and resize re-check them against the cursor. Every state change repaints at once.
 * Images are stored as pointers, not copies, so each pixmap must stay alive while it is set.
 */
#include "ButtonHoverComplex.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>

#include "Drawing.h"

namespace toolkit {

namespace {

using controls::fillFrame;

// Borders are given in generic CMYK with an alpha.
QColor cmyk(qreal c, qreal m, qreal y, qreal k, qreal alpha) {
    return QColor::fromCmykF(static_cast<float>(c), static_cast<float>(m), static_cast<float>(y),
                             static_cast<float>(k), static_cast<float>(alpha));
}

bool isOpaqueWhite(const QColor& color) {
    // The comparison is exact: only a fully opaque pure white fill switches the caption to the
    // smaller black text.
    return color.isValid() && color.redF() == 1 && color.greenF() == 1 && color.blueF() == 1 && color.alphaF() == 1;
}

// A picture of exactly `side` points wide as it is, any other scaled to
// side x side.
QPixmap pictureOfSide(const QPixmap& image, int side) {
    // The logical width is compared, so a high-density pixmap of the right logical size is kept
    // unscaled.
    if (qRound(image.deviceIndependentSize().width()) == side) return image;
    return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A border `width` wide stroked on `r` inset by `inset`: it covers the band
// from (inset - width/2) to (inset + width/2) inside r.
void border(QPainter& painter, const QRectF& r, qreal inset, qreal width, const QColor& color) {
    // This converts the stroke's centre inset to its outer edge. Inset 1 with width 2 gives outer
    // 0, a band from the edge to 2 inside. Inset 3 with width 6 also starts at the edge and
    // reaches 6 inside.
    const qreal outer = inset - width / 2;
    fillFrame(painter, r.adjusted(outer, outer, -outer, -outer), width, color);
}

}  // namespace

ButtonHoverComplex::ButtonHoverComplex(QWidget* parent) : QPushButton(parent) { setFlat(true); }

void ButtonHoverComplex::setFillColor(const QColor& color) {
    fillColor_ = color;
    repaint();
}

void ButtonHoverComplex::setImageNormal(const QPixmap* normal, const QPixmap* arrow) {
    // Setting new images clears hover until the next enter event or tracking update sets it again.
    hovering_ = false;
    normalImage_ = normal;
    arrowImage_ = arrow;
    repaint();
}

void ButtonHoverComplex::setSmallImage(const QPixmap* small) {
    hovering_ = false;
    smallImage_ = small;
    repaint();
}

void ButtonHoverComplex::resetButton() {
    hovering_ = false;
    repaint();
}

void ButtonHoverComplex::mouseEntered() {
    hovering_ = true;
    repaint();
}

void ButtonHoverComplex::mouseExited() {
    hovering_ = false;
    repaint();
}

void ButtonHoverComplex::updateTrackingAreas() {
    if (!isVisible()) return;
    // Hover is taken from the real cursor position, because a button shown or resized under a
    // still cursor gets no enter or leave event.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        mouseEntered();
    else
        mouseExited();
}

void ButtonHoverComplex::enterEvent(QEnterEvent*) { mouseEntered(); }
void ButtonHoverComplex::leaveEvent(QEvent*) { mouseExited(); }

void ButtonHoverComplex::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    updateTrackingAreas();
}

void ButtonHoverComplex::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    updateTrackingAreas();
}

void ButtonHoverComplex::mousePressEvent(QMouseEvent* event) {
    mouseDown_ = true;
    repaint();
    QPushButton::mousePressEvent(event);
}

void ButtonHoverComplex::mouseReleaseEvent(QMouseEvent* event) {
    // The click's action may take the button down with it.
    QPointer<ButtonHoverComplex> self(this);
    QPushButton::mouseReleaseEvent(event);
    if (!self) return;
    // mouseDown_ is cleared only after the base class has handled the release, so the pressed look
    // lasts until then.
    mouseDown_ = false;
    repaint();
}

void ButtonHoverComplex::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawButton(painter, QRectF(event->rect()));
}

void ButtonHoverComplex::drawButton(QPainter& painter, const QRectF& r) {
    if (fillColor_.isValid()) painter.fillRect(r, fillColor_);
    drawStateLook(painter, r);
    if (normalImage_)
        drawImageContent(painter, r);
    else
        drawPlainContent(painter, r);
}

void ButtonHoverComplex::drawStateLook(QPainter& painter, const QRectF& r) {
    const bool imageForm = normalImage_ != nullptr;
    // The disabled state overrides hover and press: a gray fill and a translucent dark border, and
    // nothing else.
    if (!isEnabled()) {
        painter.fillRect(r, controls::grayColor());
        border(painter, r, 1, 2, cmyk(0, 0, 0, 0.8, 0.4));
        return;
    }
    // The white resting border is drawn whenever the cursor is not hovering. A press without hover
    // still gets the pressed look below.
    if (!hovering_) border(painter, r, 1, 2, Qt::white);
    if (hovering_ && !mouseDown_) {
        if (!imageForm) {
            painter.fillRect(r, controls::blended(fillColor_, 0.25, Qt::black));
            border(painter, r, 1, 2, cmyk(0, 0, 0, 0.8, 0.4));
        } else {
            // The image form keeps its fill and adds a 6-wide translucent white band at the edge.
            border(painter, r, 3, 6, cmyk(0, 0, 0, 0, 0.25));
        }
    } else if (mouseDown_) {
        const QColor dark = cmyk(0, 0, 0, 1, 0.4);
        if (!imageForm) {
            painter.fillRect(r, controls::blended(fillColor_, 0.5, Qt::black));
            border(painter, r, 1, 2, dark);
        } else {
            border(painter, r, 3, 6, dark);
            // The corner marks sit at the top right (the button draws with
            // its origin at the top).
            const QPolygonF triangle{QPointF(r.right() - 56, r.top() + 6), QPointF(r.right() - 6, r.top() + 6),
                                     QPointF(r.right() - 6, r.top() + 56)};
            // The pen and brush are saved and restored so that later drawing uses the painter's
            // earlier state.
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark);
            painter.drawPolygon(triangle);
            painter.restore();
            // The arrow sits in a 24x24 square at the triangle's top right corner, 6 in from both
            // edges.
            if (arrowImage_ && !arrowImage_->isNull())
                painter.drawPixmap(QRectF(r.right() - 30, r.top() + 6, 24, 24), *arrowImage_,
                                   QRectF(arrowImage_->rect()));
        }
    }
}

void ButtonHoverComplex::drawPlainContent(QPainter& painter, const QRectF& c) {
    qreal imageWidth = 0;
    if (smallImage_ && !smallImage_->isNull()) {
        // The small icon is forced to 9x9 and centred in the whole rect; the caption is then moved
        // to the right of it.
        const QPixmap picture = pictureOfSide(*smallImage_, 9);
        const QSizeF size = picture.deviceIndependentSize();
        imageWidth = size.width();
        const QPointF at(controls::roundPoint(c.x() + (c.width() - size.width()) / 2),
                         controls::roundPoint(c.y() + c.height() / 2 - size.height() / 2));
        painter.drawPixmap(QRectF(at, size), picture, QRectF(picture.rect()));
    }
    if (title_.isEmpty()) return;
    controls::CaptionStyle style;
    // An opaque white fill gets 13-point black text; any other fill gets 15-point white text.
    const bool white = isOpaqueWhite(fillColor_);
    style.font = controls::systemFont(white ? 13 : 15);
    style.color = white ? QColor(Qt::black) : QColor(Qt::white);
    style.horizontal = Qt::AlignHCenter;
    const qreal textHeight = controls::lineHeight(style.font);
    QRectF rect(c.x(), c.y() + c.height() / 2 - textHeight / 2, c.width(), textHeight);
    // The caption's left edge moves by the icon's width plus 5 on each side: 19 for a 9-wide icon.
    if (smallImage_ && !smallImage_->isNull()) rect.adjust(5 + imageWidth + 5, 0, 0, 0);
    controls::drawTextLine(painter, rect, title_, style);
}

void ButtonHoverComplex::drawImageContent(QPainter& painter, const QRectF& r) {
    // The content box is 10 inside the button on every side, and the picture starts 50 further in.
    const QRectF c = r.adjusted(10, 10, -10, -10);
    const QPixmap picture = pictureOfSide(*normalImage_, 64);
    const QSizeF size = picture.deviceIndependentSize();
    controls::CaptionStyle style;
    style.font = controls::systemFont(56);
    style.color = Qt::white;
    style.horizontal = Qt::AlignHCenter;
    const qreal textHeight = controls::lineHeight(style.font);
    const qreal x0 = controls::roundPoint(c.x() + 50);
    const qreal y0 = controls::roundPoint(c.y() + c.height() / 2 - size.height() / 2);
    if (!picture.isNull()) painter.drawPixmap(QRectF(QPointF(x0, y0), size), picture, QRectF(picture.rect()));
    if (title_.isEmpty()) return;
    // With a content box at x 10 and width 300, x0 is 60. With a 64-wide picture, the caption
    // starts at 174 and is 300 - 60 + 20 - 64 - 100 = 96 wide.
    const QRectF rect(x0 + size.width() + 50, c.y() + c.height() / 2 - textHeight / 2,
                      c.width() - x0 + 20 - size.width() - 100, textHeight);
    controls::drawTextLine(painter, rect, title_, style);
}

}  // namespace toolkit
