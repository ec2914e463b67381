/*
 * Painted backgrounds for the interface: flat fills in fixed colours, a heading whose colour
 * follows a shared callback, a top bar and a box that repaint in one fixed colour, and panels with
 * white fills, a frame and a top band. Every colour is built opaque from RGB fractions by
 * deviceRgb. Views with rounded corners get a widget mask, which is reapplied on resize because it
 * is built from the current rect.
 */
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <utility>

#include "Drawing.h"
#include "ViewBackground.h"
#include "ViewBordered.h"
#include "ViewTopBar.h"
#include "viewBleed.h"

namespace controls {

namespace {

QColor deviceRgb(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}

const QColor kScanningBlue = deviceRgb(0.06666666666666667, 0.3215686274509804, 0.4980392156862745);

std::function<bool()>& pageChosenQuery() {
    // A function-local static, so the single query shared by every Heading exists from its first
    // use, whatever the order of static initialisation.
    static std::function<bool()> query;
    return query;
}

// Rounds a view's corners; the mask clips its children as a rounded layer
// would.
void roundWidgetCorners(QWidget& widget, qreal radius) {
    // A zero or negative radius drops any mask, which leaves the corners square.
    if (radius <= 0) {
        if (!widget.mask().isEmpty()) widget.clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget.rect()), radius, radius);
    // The rounded path is flattened to a polygon region, and the mask is set only when it differs
    // from the current one, so repeated calls do not reset it.
    const QRegion region(shape.toFillPolygon().toPolygon());
    if (widget.mask() != region) widget.setMask(region);
}

}  // namespace

// ---- flat fills

FlatFillView::FlatFillView(QWidget* parent, bool opaque) : QWidget(parent) {
    // Views passed true tell Qt that their paint covers every pixel, so the area behind them is
    // not drawn first.
    if (opaque) setAttribute(Qt::WA_OpaquePaintEvent);
}

void FlatFillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
}

ViewBackground::ViewBackground(QWidget* parent) : FlatFillView(parent, true) {}
QColor ViewBackground::fillColor() const {
    return deviceRgb(0.11764705882352941, 0.17254901960784313, 0.24705882352941178);
}

ViewBackgroundGray::ViewBackgroundGray(QWidget* parent) : FlatFillView(parent, true) {}
QColor ViewBackgroundGray::fillColor() const { return blended(grayColor(), 0.75, Qt::white); }

ViewBackgroundGrayDark::ViewBackgroundGrayDark(QWidget* parent) : FlatFillView(parent, true) {}
QColor ViewBackgroundGrayDark::fillColor() const {
    return deviceRgb(0.027450980392156862, 0.6901960784313725, 0.7725490196078432);
}

ViewBackgroundWhite::ViewBackgroundWhite(QWidget* parent) : FlatFillView(parent, true) {}
QColor ViewBackgroundWhite::fillColor() const { return Qt::white; }

ScanningTopView::ScanningTopView(QWidget* parent) : FlatFillView(parent, false) {}
QColor ScanningTopView::fillColor() const { return kScanningBlue; }

Heading::Heading(QWidget* parent) : FlatFillView(parent, false) {}
QColor Heading::fillColor() const {
    const auto& query = pageChosenQuery();
    // The query is asked at each paint: with none set, or one answering false, the heading keeps
    // the scanning colour, and a change in its answer shows only at the next repaint.
    if (query && query()) return deviceRgb(0.996078431372549, 0.9215686274509803, 0.5764705882352941);
    return kScanningBlue;
}
void Heading::setPageChosenQuery(std::function<bool()> query) { pageChosenQuery() = std::move(query); }

// ---- ViewTopBar

QColor ViewTopBar::barColor() {
    return deviceRgb(0.16470588235294117, 0.16470588235294117, 0.16470588235294117);
}

ViewTopBar::ViewTopBar(QWidget* parent) : QWidget(parent) {}

void ViewTopBar::setFillColor(const QColor& color) {
    fillColor_ = color;
    update();
}

void ViewTopBar::paintEvent(QPaintEvent*) {
    // The bar keeps one look: the fixed grey replaces whatever was set.
    fillColor_ = barColor();
    QPainter painter(this);
    painter.fillRect(rect(), fillColor_);
}

// ---- viewBleed

QColor viewBleed::boxColor() { return deviceRgb(0.0, 0.7647058823529411, 0.8588235294117647); }

viewBleed::viewBleed(QWidget* parent) : QWidget(parent) {}

void viewBleed::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    // The mask is set at once here and again on every resize, because it is built from the current
    // size.
    roundWidgetCorners(*this, cornerRadius_);
    update();
}

void viewBleed::resizeEvent(QResizeEvent*) { roundWidgetCorners(*this, cornerRadius_); }

void viewBleed::paintEvent(QPaintEvent*) {
    // As in ViewTopBar, the fixed box colour overwrites fillColor_ on every paint.
    fillColor_ = boxColor();
    QPainter painter(this);
    painter.fillRect(rect(), fillColor_);
}

// ---- bordered panels

QColor ViewBordered::panelColor() { return deviceRgb(0.9333333333333333, 0.9921568627450981, 1.0); }

ViewBordered::ViewBordered(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::ClickFocus); }

void ViewBordered::paintEvent(QPaintEvent*) {
    // Only the pale fill: the border colour and width are kept for the owner
    // but no border is drawn.
    QPainter painter(this);
    painter.fillRect(rect(), panelColor());
}

ViewBorderedInitializingAnim::ViewBorderedInitializingAnim(QWidget* parent) : QWidget(parent) {}

// The mask follows each resize using the fixed kCornerRadius.
void ViewBorderedInitializingAnim::resizeEvent(QResizeEvent*) { roundWidgetCorners(*this, kCornerRadius); }

void ViewBorderedInitializingAnim::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

QColor ViewBorderedCookiesTab::frameColor() { return deviceRgb(0.0863, 0.5922, 0.8745); }

ViewBorderedCookiesTab::ViewBorderedCookiesTab(QWidget* parent) : QWidget(parent) {}

void ViewBorderedCookiesTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.fillRect(bounds, Qt::white);
    // The frame is drawn one unit wide over the white fill, and the band after it is drawn on top
    // of the frame's top edge, 4 units high.
    fillFrame(painter, bounds, 1.0, frameColor());
    // The band along the top edge (the top in Qt's downward coordinates).
    painter.fillRect(QRectF(0, 0, bounds.width(), 4), frameColor());
}

}  // namespace controls
