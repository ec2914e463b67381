#include "JESCircularProgressView.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "BezierPathQuartzUtilities.h"
#include "Clock.h"

namespace controls {

namespace {

struct SharedGeometry {
    QRectF inset;
    QPointF center;
    double radius = 0.0;
};

SharedGeometry& shared() {
    static SharedGeometry geometry;
    return geometry;
}

constexpr double kSweepDegrees = 360.0 - JESCircularProgressView::kGapDegrees;
// An animation this short ends at its first tick: it shows nothing but its end.
constexpr double kShortestAnimationMs = 5.0;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The point at `degrees` on the circle, in Qt coordinates (y down).
QPointF pointOnCircle(const QPointF& center, double radius, double degrees) {
    return QPointF(center.x() + radius * std::cos(radians(degrees)), center.y() - radius * std::sin(radians(degrees)));
}

// Appends a clockwise arc of `sweep` degrees starting at `start`.
void appendClockwiseArc(QPainterPath& path, const QPointF& center, double radius, double start, double sweep) {
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    if (path.elementCount() == 0)
        path.arcMoveTo(box, start);
    else
        path.lineTo(pointOnCircle(center, radius, start));
    path.arcTo(box, start, -sweep);
}

}  // namespace

JESCircularProgressView::JESCircularProgressView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    if (!frame.isEmpty()) setGeometry(frame);
    setDefaultValues();
}

void JESCircularProgressView::setDefaultValues() {
    progressLineWidth_ = 4.0;
    outerLineWidth_ = 1.0;
    tintColor_ = QColor::fromRgbF(0.139f, 0.449f, 0.867f, 1.0f);
    animationDuration_ = 0.25;
    // Transparent background: only the strokes are painted.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setProgress(0.0);
    if (!geometry().isEmpty() && testAttribute(Qt::WA_Resized)) drawProgressCircle();
}

QRectF JESCircularProgressView::progressLineInset() const {
    SharedGeometry& g = shared();
    if (g.inset.isEmpty()) {
        const double d = std::round(progressLineWidth_ + outerLineWidth_);
        const QRectF inset = QRectF(0, 0, width(), height()).adjusted(d, d, -d, -d);
        if (inset.width() > 0 && inset.height() > 0) {
            // Edges pushed outward to whole points.
            const double left = std::floor(inset.left()), top = std::floor(inset.top());
            g.inset = QRectF(left, top, std::ceil(inset.right()) - left, std::ceil(inset.bottom()) - top);
        } else {
            g.inset = QRectF();
        }
    }
    return g.inset;
}

QPointF JESCircularProgressView::center() const {
    SharedGeometry& g = shared();
    if (g.center.isNull()) {
        const QRectF inset = progressLineInset();
        g.center = QPointF(std::round(inset.center().x()), std::round(inset.center().y()));
    }
    return g.center;
}

double JESCircularProgressView::radius() const {
    SharedGeometry& g = shared();
    if (g.radius == 0.0) {
        const QRectF inset = progressLineInset();
        g.radius = std::min(inset.width(), inset.height()) / 2.0;
    }
    return std::floor(g.radius);
}

void JESCircularProgressView::resetSharedGeometry() { shared() = SharedGeometry{}; }

void JESCircularProgressView::drawProgressCircle() {
    if (arcBuilt_) return;
    arcBuilt_ = true;
    // Geometry has its origin at the bottom left; the arc is kept in Qt's.
    const QPointF c = center();
    arcCenter_ = QPointF(c.x(), height() - c.y());
    arcRadius_ = radius();
    appendClockwiseArc(progressPath_, arcCenter_, arcRadius_, kStartAngle, kSweepDegrees);
    if (auto closed = quartzPath(progressPath_)) progressPath_ = *closed;
}

void JESCircularProgressView::drawOuterCircle() {
    if (!outerPath_.isEmpty()) return;
    const QPointF c = center();
    appendClockwiseArc(outerPath_, QPointF(c.x(), height() - c.y()), radius() + progressLineWidth_, 0.0, kSweepDegrees);
    if (auto closed = quartzPath(outerPath_)) outerPath_ = *closed;
    update();
}

void JESCircularProgressView::setTintColor(const QColor& color) {
    tintColor_ = color;
    update();
}

void JESCircularProgressView::setProgressLineWidth(double width) {
    progressLineWidth_ = width;
    update();
}

bool JESCircularProgressView::isAnimating() const {
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void JESCircularProgressView::setProgress(double value, bool animated) {
    const double old = progress_;
    progress_ = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    // The stroke already shows the value and nothing moves it: nothing to draw.
    if (progress_ == old && strokeEnd_ == progress_ && !isAnimating()) return;
    if (animation_) animation_->stop();
    if (!animated) {
        strokeEnd_ = progress_;
        update();
        return;
    }
    // A whole sweep takes a second; a small step takes animationDuration.
    lastAnimationDuration_ = std::max(std::fabs(progress_ - old), animationDuration_);
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            strokeEnd_ = v.toDouble();
            update();
        });
    }
    const double ms = lastAnimationDuration_ * 1000.0 * platform::Clock::timeScale();
    // On a clock scaled fast a step's animation would end before the screen
    // draws its next frame: the stroke is set at once, without waking the
    // thread for a tick that shows only the end.
    if (ms < kShortestAnimationMs) {
        strokeEnd_ = progress_;
        update();
        return;
    }
    animation_->setStartValue(strokeEnd_);
    animation_->setEndValue(progress_);
    animation_->setDuration(std::max(1, static_cast<int>(std::lround(ms))));
    animation_->start();
}

void JESCircularProgressView::strokeProgress(QPainter& painter) const {
    if (strokeEnd_ <= 0.0 || arcRadius_ <= 0.0) return;
    // Lengths along the closed arc: the arc itself, then the chord back to
    // the top.
    const double arcLength = radians(kSweepDegrees) * arcRadius_;
    const QPointF arcEnd = pointOnCircle(arcCenter_, arcRadius_, kStartAngle - kSweepDegrees);
    const QPointF top = pointOnCircle(arcCenter_, arcRadius_, kStartAngle);
    const double chordLength = std::hypot(top.x() - arcEnd.x(), top.y() - arcEnd.y());
    const double drawn = std::min(strokeEnd_, 1.0) * (arcLength + chordLength);

    QPainterPath part;
    if (strokeEnd_ >= 1.0) {
        part = progressPath_;
    } else if (drawn <= arcLength) {
        appendClockwiseArc(part, arcCenter_, arcRadius_, kStartAngle, kSweepDegrees * drawn / arcLength);
    } else {
        appendClockwiseArc(part, arcCenter_, arcRadius_, kStartAngle, kSweepDegrees);
        const double t = (drawn - arcLength) / chordLength;
        part.lineTo(arcEnd + (top - arcEnd) * t);
    }
    QPen pen(tintColor_);
    pen.setWidthF(progressLineWidth_);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(part);
}

void JESCircularProgressView::paintEvent(QPaintEvent*) {
    if (!arcBuilt_ && width() > 0 && height() > 0) drawProgressCircle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Bottom to top: progress, outer, inner.
    strokeProgress(painter);
    QPen thin(tintColor_);
    thin.setWidthF(outerLineWidth_);
    thin.setCapStyle(Qt::FlatCap);
    painter.setPen(thin);
    painter.setBrush(Qt::NoBrush);
    if (!outerPath_.isEmpty()) painter.drawPath(outerPath_);
    if (!innerPath_.isEmpty()) painter.drawPath(innerPath_);
}

}  // namespace controls
