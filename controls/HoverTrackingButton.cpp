/*
 * Gives the custom buttons their shared behaviour. Qt's enter and leave events feed mouseEntered()
 * and mouseExited(), which change the hover flag by the button's HoverRule. Showing, moving or
 * resizing the button works the flag out again from where the pointer is. Each draw ends in
 * resetCursorRects(), which narrows the virtual handCursorArea() to the bounds and sets or clears
 * the hand cursor. Pointer moves refresh the cursor only when that area covers part of the button.
 */
#include "HoverTrackingButton.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace controls {

HoverTrackingButton::HoverTrackingButton(HoverRule hover, CursorRule cursor, TrackingActivity activity,
                                         QWidget* parent)
    : QPushButton(parent), hoverRule_(hover), cursorRule_(cursor), activity_(activity) {
    // Flat gives the borderless base look the subclasses paint over.
    setFlat(true);
}

bool HoverTrackingButton::nothingCovers() const {
    // With no overlay, never set or already freed, this is false: a Gated button then never
    // hovers, and a Standard one shows no hand.
    return viewTransparent_ && viewTransparent_->viewsOverlaidCount() == 0;
}

void HoverTrackingButton::setHovering(bool on) {
    hovering_ = on;
    update();
}

void HoverTrackingButton::mouseEntered() {
    switch (hoverRule_) {
    case HoverRule::None:
        break;
    case HoverRule::Plain:
        setHovering(true);
        break;
    case HoverRule::Gated:
        // Entering while covered leaves the flag as it was; exiting below clears it whether
        // covered or not.
        if (nothingCovers()) setHovering(true);
        break;
    case HoverRule::RedrawOnly:
        update();
        break;
    }
}

void HoverTrackingButton::mouseExited() {
    switch (hoverRule_) {
    case HoverRule::None:
        break;
    case HoverRule::Plain:
    case HoverRule::Gated:
        setHovering(false);
        break;
    case HoverRule::RedrawOnly:
        update();
        break;
    }
}

void HoverTrackingButton::updateTrackingAreas() {
    // A hidden button has no pointer position worth tracking, so its flag is left alone.
    if (!isVisible()) return;
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        mouseEntered();
    else
        mouseExited();
}

QRect HoverTrackingButton::handCursorArea() const {
    switch (cursorRule_) {
    case CursorRule::None:
        return {};
    case CursorRule::Standard:
        return nothingCovers() ? rect() : QRect();
    case CursorRule::Always:
        return rect();
    }
    return {};
}

void HoverTrackingButton::resetCursorRects() {
    // Clamps whatever a subclass returns to the button's bounds.
    handCursorRect_ = handCursorArea().intersected(rect());
    // Only an area covering part of the button needs move events to switch the cursor inside it,
    // so mouse tracking is turned on then and never turned off here.
    const bool partial = !handCursorRect_.isEmpty() && handCursorRect_ != rect();
    if (partial && !hasMouseTracking()) setMouseTracking(true);
    if (partial)
        applyCursorAt(mapFromGlobal(QCursor::pos()));
    else
        applyCursorAt(handCursorRect_.isEmpty() ? QPoint(-1, -1) : rect().topLeft());
}

void HoverTrackingButton::applyCursorAt(const QPoint& position) {
    const bool hand = handCursorRect_.contains(position);
    // WA_SetCursor tells whether the widget has its own cursor, so the hand is not set again and
    // an inherited cursor is not unset.
    const bool hasHand = testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::PointingHandCursor;
    if (hand && !hasHand)
        setCursor(Qt::PointingHandCursor);
    else if (!hand && testAttribute(Qt::WA_SetCursor))
        unsetCursor();
}

void HoverTrackingButton::setImage(const QPixmap* image) {
    image_ = image;
    update();
}

void HoverTrackingButton::setAttributedTitle(const QString& title, const CaptionStyle& style) {
    hasAttributedTitle_ = true;
    attributedTitle_ = title;
    attributedStyle_ = style;
    update();
}

QRect HoverTrackingButton::focusTextArea() const {
    if (!hasAttributedTitle_ || attributedTitle_.isEmpty()) return {};
    QFont font = attributedStyle_.font;
    font.setUnderline(attributedStyle_.underline);
    const QRectF line = centredCaptionRect(QRectF(rect()), font);
    // The text is clamped to the line's width. For example, on a line from x 0 that is 200 wide,
    // an 80-wide centred title starts at 60.
    const qreal width = std::min(textWidth(attributedTitle_, font), line.width());
    qreal left = line.x();
    if (attributedStyle_.horizontal & Qt::AlignRight)
        left = line.right() - width;
    else if (attributedStyle_.horizontal & Qt::AlignHCenter)
        left = line.center().x() - width / 2;
    return QRectF(left, line.y(), width, line.height()).toAlignedRect();
}

void HoverTrackingButton::drawBase() {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Clearing these states keeps the style from drawing the pressed or checked look.
    if (highlightsNothing_) option.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    // The image and a styled title are drawn below, not by the style.
    option.icon = QIcon();
    // The text is cleared when a styled title replaces it or a subclass draws it itself, so it is
    // not drawn twice.
    if (hasAttributedTitle_ || !baseDrawsTitle_) option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (image_ && !image_->isNull()) {
        // The device-independent size keeps a high-density pixmap at its logical size.
        QRectF target(QPointF(0, 0), image_->deviceIndependentSize());
        target.moveCenter(QRectF(rect()).center());
        painter.drawPixmap(target, *image_, QRectF(image_->rect()));
    }
    if (hasAttributedTitle_) drawCaption(painter, QRectF(rect()), attributedTitle_, attributedStyle_);
}

void HoverTrackingButton::paintEvent(QPaintEvent*) {
    drawBase();
    finishDraw();
}

bool clickOnReturn(QPushButton& button, QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Default and auto-default buttons leave Return to Qt's own handling, and a disabled button is
    // never clicked.
    if (button.autoDefault() || button.isDefault() || !button.isEnabled()) return false;
    event->accept();
    button.click();
    return true;
}

void HoverTrackingButton::keyPressEvent(QKeyEvent* event) {
    if (!clickOnReturn(*this, event)) QPushButton::keyPressEvent(event);
}

void HoverTrackingButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    // Entries count only while the chosen window or the application is active; the cursor rule
    // below is evaluated either way.
    const bool active = activity_ == TrackingActivity::KeyWindow
                            ? isActiveWindow()
                            : QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (active) mouseEntered();
    resetCursorRects();
}

void HoverTrackingButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    // Exits always count, so a hover set earlier is cleared even when inactive.
    mouseExited();
}

void HoverTrackingButton::mouseMoveEvent(QMouseEvent* event) {
    // A full or empty area was already applied at entry, so only a partial one needs each move.
    if (!handCursorRect_.isEmpty() && handCursorRect_ != rect()) applyCursorAt(event->position().toPoint());
    QPushButton::mouseMoveEvent(event);
}

void HoverTrackingButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    updateTrackingAreas();
}

void HoverTrackingButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    updateTrackingAreas();
}

void HoverTrackingButton::moveEvent(QMoveEvent* event) {
    QPushButton::moveEvent(event);
    updateTrackingAreas();
}

}  // namespace controls
