/*
 * Draws one stored picture centred in a flat push button, at half opacity while disabled when the
 * owner asks for dimming. setImageNormal keeps four picture references, shows the normal one and
 * repaints at once. setImage replaces only the shown picture and schedules a paint. resetButton
 * brings back the normal picture without any redraw. Pointer entries and exits are swallowed, so
 * the picture never follows hover.
 */
#include "ButtonHoverSimple.h"

#include <QEnterEvent>
#include <QPainter>

namespace toolkit {

namespace {
// How strongly a disabled button's picture is dimmed.
constexpr qreal kDimmedOpacity = 0.5;
}

ButtonHoverSimple::ButtonHoverSimple(QWidget* parent) : QPushButton(parent) { setFlat(true); }

void ButtonHoverSimple::setImageNormal(const QPixmap* normal, const QPixmap* hover, const QPixmap* disabled,
                                       const QPixmap* onClick) {
    normalImage_ = normal;
    hoverImage_ = hover;
    disabledImage_ = disabled;
    onClickImage_ = onClick;
    image_ = normal;
    repaint();
}

void ButtonHoverSimple::setImage(const QPixmap* image) {
    image_ = image;
    update();
}

void ButtonHoverSimple::setImageDimsWhenDisabled(bool dims) {
    imageDimsWhenDisabled_ = dims;
    update();
}

void ButtonHoverSimple::resetButton() {
    if (isEnabled() && resetImageWhenNotHovering_) image_ = normalImage_;
}

void ButtonHoverSimple::paintEvent(QPaintEvent*) {
    // The base button's own painting is never called, so with no picture or an empty one nothing
    // at all shows, not even a title.
    if (!image_ || image_->isNull()) return;
    QPainter painter(this);
    if (!isEnabled() && imageDimsWhenDisabled_) painter.setOpacity(kDimmedOpacity);
    const QSizeF size = image_->deviceIndependentSize();
    // Centred by device-independent size: a 40 x 20 picture in a 100 x 30 button starts at (30,
    // 5), and a high-density picture is placed by its logical size, not its pixel count.
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.drawPixmap(QRectF(origin, size), *image_, QRectF(image_->rect()));
}

void ButtonHoverSimple::enterEvent(QEnterEvent*) {}
void ButtonHoverSimple::leaveEvent(QEvent*) {}

}  // namespace toolkit
