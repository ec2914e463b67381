/*
 * Keeps a pixmap and a corner radius, repainting on each change, and paints the pixmap scaled to
 * the whole widget through a rounded clip.
 */
#include "RoundedImageView.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrelle {

void RoundedImageView::setImage(const QPixmap& image) {
    image_ = image;
    update();
}

void RoundedImageView::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

void RoundedImageView::paintEvent(QPaintEvent*) {
    // QLabel's own painting never runs, so with no image the widget stays blank.
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
    painter.drawPixmap(rect(), image_);
}

}  // namespace ostrelle
