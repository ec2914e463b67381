/*
 * Draws the auto-maintenance switch by scaling one of two unowned pixmaps over the whole button,
 * chosen by the stored button state; each paint also copies that choice into state().
 */
#include "ButtonAutoMSwitch.h"

#include <QPainter>

namespace controls {

ButtonAutoMSwitch::ButtonAutoMSwitch(QWidget* parent)
    : HoverTrackingButton(HoverRule::Plain, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    setHighlightsNothing(true);
}

void ButtonAutoMSwitch::setImageONOFF(const QPixmap* on, const QPixmap* off) {
    imageON_ = on;
    imageOFF_ = off;
    update();
}

void ButtonAutoMSwitch::setButtonState(int state) {
    buttonState_ = state;
    update();
}

void ButtonAutoMSwitch::paintEvent(QPaintEvent*) {
    drawBase();
    // Only 1 counts as on: a button state of 2 or -1 paints the off image and sets state() to 0.
    const bool on = buttonState_ == 1;
    state_ = on ? 1 : 0;
    const QPixmap* image = on ? imageON_ : imageOFF_;
    // A missing or null image leaves just the base look, and finishDraw still runs.
    if (image && !image->isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(rect()), *image, QRectF(image->rect()));
    }
    finishDraw();
}

}  // namespace controls
