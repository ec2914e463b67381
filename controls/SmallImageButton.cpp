/*
 * Paints a close-box button as its base look plus one of two borrowed pixmaps, the hover one while
 * hovering() is true. The default constructor delegates to the protected one with gated hover in
 * the key window; SmallImageButtonLevel2 passes plain hover in the active application. The pixmaps
 * are not owned, so they must outlive the button.
 */
#include "SmallImageButton.h"

#include <QPainter>

namespace controls {

SmallImageButton::SmallImageButton(QWidget* parent)
    : SmallImageButton(HoverRule::Gated, TrackingActivity::KeyWindow, parent) {}

SmallImageButton::SmallImageButton(HoverRule hover, TrackingActivity activity, QWidget* parent)
    : HoverTrackingButton(hover, CursorRule::Standard, activity, parent) {
    setHighlightsNothing(true);
    // The small image is a dialog's close box.
    ViewTransparent::setClosesItsDialog(this);
}

void SmallImageButton::setImageNormalHover(const QPixmap* normal, const QPixmap* hover) {
    imageNormal_ = normal;
    imageHover_ = hover;
    update();
}

void SmallImageButton::paintEvent(QPaintEvent*) {
    drawBase();
    const QPixmap* image = hovering() ? imageHover_ : imageNormal_;
    // A null pointer or an empty pixmap leaves only the base drawing; otherwise the whole image is
    // stretched over the button's rect, smoothed when scaled.
    if (image && !image->isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(rect()), *image, QRectF(image->rect()));
    }
    // The painter lives only inside the block, so it has ended before finishDraw() runs.
    finishDraw();
}

SmallImageButtonLevel2::SmallImageButtonLevel2(QWidget* parent)
    : SmallImageButton(HoverRule::Plain, TrackingActivity::ActiveApp, parent) {}

}  // namespace controls
