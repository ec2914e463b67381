/*
 * Swaps the base image to the hover image when the pointer enters, and puts the normal one back on
 * exit only when asked. Each paint stretches the normal, hover or disabled image over the whole
 * face and adds the caption, without evaluating the cursor rule again.
 */
#include "HoverButtonClean.h"

#include <QPainter>

namespace controls {

HoverButtonClean::HoverButtonClean(QWidget* parent)
    : HoverTrackingButton(HoverRule::Plain, CursorRule::None, TrackingActivity::KeyWindow, parent) {}

void HoverButtonClean::setImageNormalHoverDisabled(const QPixmap* normal, const QPixmap* hover,
                                                   const QPixmap* disabled) {
    normalImage_ = normal;
    hoverImage_ = hover;
    disabledImage_ = disabled;
    // Calls the base handler directly, so the override's image reset is skipped; under the Plain
    // rule this only lowers the hover flag.
    HoverTrackingButton::mouseExited();  // clears the flag
}

void HoverButtonClean::mouseEntered() {
    HoverTrackingButton::mouseEntered();
    setImage(hoverImage_);
}

void HoverButtonClean::mouseExited() {
    HoverTrackingButton::mouseExited();
    if (resetImageWhenNotHovering_) setImage(normalImage_);
}

void HoverButtonClean::paintEvent(QPaintEvent*) {
    drawBase();
    QPainter painter(this);
    // A disabled button shows its disabled image whatever the hover flag says.
    const QPixmap* shown = isEnabled() ? (hovering() ? hoverImage_ : normalImage_) : disabledImage_;
    if (shown && !shown->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(rect()), *shown, QRectF(shown->rect()));
    }
    // For a 200-point-wide button the caption box starts at x 75 and is 110 points wide.
    const QRectF textRect(rect().x() + 0.45 * width() - 15, 6, 0.55 * width(), 20);
    drawTextLine(painter, textRect, QStringLiteral("Clean"),
                 CaptionStyle{systemFont(14, true), Qt::black, Qt::AlignLeft, false});
    painter.end();
    // This button registers no cursor of its own.
}

}  // namespace controls
