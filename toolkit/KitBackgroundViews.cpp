/*
 * Paints the tool windows' fixed backgrounds, each view writing one colour with the Source
 * composition mode, so the colour replaces pixels rather than blending with them. ViewBackground
 * and ViewBottomTextView fill a fixed-size rectangle anchored at the bottom-left. ViewTopBar fills
 * only the area Qt asks to redraw, with its stored colour. The white panel fills its whole
 * rectangle.
 */
#include "KitBackgroundViews.h"

#include <QPalette>

#include <QPaintEvent>
#include <QPainter>

#include "Drawing.h"

namespace toolkit {

void paintWholeWindowWhite(QWidget* window) {
    if (!window) return;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    // Without auto fill the palette's Window colour would never be painted behind the children.
    window->setAutoFillBackground(true);
}

namespace {

QColor deviceRgb(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}

// A rectangle anchored at the view's lower-left corner, as the windows'
// descriptions place it (their views are not flipped).
void fillFromLowerLeft(QWidget& view, const QSize& size, const QColor& color) {
    QPainter painter(&view);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // With a view 500 pixels tall and a rectangle 462 high, the fill spans rows 38 to 499, so its
    // bottom meets the view's bottom. A shorter view gives a negative top, which is clipped.
    painter.fillRect(QRect(0, view.height() - size.height(), size.width(), size.height()), color);
}

}  // namespace

// The opaque-paint flag stops Qt from erasing first, so pixels outside the rectangle keep whatever
// was there before.
ViewBackground::ViewBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

QColor ViewBackground::fillColor() { return deviceRgb(0.1176, 0.451, 0.6471); }

void ViewBackground::paintEvent(QPaintEvent*) { fillFromLowerLeft(*this, kFillSize, fillColor()); }

ViewTopBar::ViewTopBar(QWidget* parent) : QWidget(parent), fillColor_(creationColor()) {}

QColor ViewTopBar::creationColor() { return deviceRgb(0.0118, 0.3725, 0.5608); }

void ViewTopBar::setFillColor(const QColor& color) {
    fillColor_ = color;
    repaint();
}

void ViewTopBar::paintEvent(QPaintEvent* event) {
    // An invalid colour leaves the bar unpainted.
    if (!fillColor_.isValid()) return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), fillColor_);
}

ViewBackgroundWhite::ViewBackgroundWhite(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewBackgroundWhite::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::white);
}

ViewBottomTextView::ViewBottomTextView(QWidget* parent) : QWidget(parent) {}

// Recomputed on every paint from the drawing helper's blend of its grey with white.
QColor ViewBottomTextView::fillColor() { return controls::blended(controls::grayColor(), 0.7, Qt::white); }

void ViewBottomTextView::paintEvent(QPaintEvent*) { fillFromLowerLeft(*this, kFillSize, fillColor()); }

ProgressBarOpaque::ProgressBarOpaque(QWidget* parent) : QProgressBar(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

}  // namespace toolkit
