/*
 * Draws the result dialogs' OK button. A press raises a flag that picks the pressed image, and
 * hovering picks the hover image. The title is drawn here rather than by the base, and then the
 * cursor rule is evaluated again.
 */
#include "HoverButtonResultOK.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls {

HoverButtonResultOK::HoverButtonResultOK(QWidget* parent)
    : HoverTrackingButton(HoverRule::Plain, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    // Otherwise the base look would draw text() as well, under the white caption painted here.
    setBaseDrawsTitle(false);
}

void HoverButtonResultOK::setImageNormalImageHoverImagePressed(const QPixmap* normal, const QPixmap* hover,
                                                               const QPixmap* pressed) {
    imageNormal_ = normal;
    imageHover_ = hover;
    imagePressed_ = pressed;
}

void HoverButtonResultOK::paintEvent(QPaintEvent*) {
    drawBase();
    QPainter painter(this);
    // Pressed outranks hover, so holding the button down while over it shows the pressed image.
    const QPixmap* image = mouseDown_ ? imagePressed_ : hovering() ? imageHover_ : imageNormal_;
    if (image && !image->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(rect()), *image, QRectF(image->rect()));
    }
    if (!text().isEmpty()) {
        // Shifted 10 points right, to clear the image's tick on the left.
        const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2).translated(10, 0);
        drawCaption(painter, inner, text(), CaptionStyle{systemFont(20, true), Qt::white, Qt::AlignHCenter, false});
    }
    painter.end();
    finishDraw();
}

void HoverButtonResultOK::mousePressEvent(QMouseEvent* event) {
    // The flag is set before the base handler runs, so the redraw and anything reacting to the
    // press already see mouseDown() true.
    mouseDown_ = true;
    update();
    HoverTrackingButton::mousePressEvent(event);
}

void HoverButtonResultOK::mouseReleaseEvent(QMouseEvent* event) {
    // The action goes out before the pressed image gives way.
    HoverTrackingButton::mouseReleaseEvent(event);
    mouseDown_ = false;
    update();
}

}  // namespace controls
