#pragma once
// The circular progress indicator: a fraction from 0 to 1 shown as a stroked
// arc that grows clockwise from the top of a circle, on a transparent
// background. The arc stops 4.712 degrees short of the top and is closed by a
// straight chord across the gap; the stroke's end is a fraction of the whole
// length, chord included, so the full ring (1.0) shows the chord too.
//
// The geometry (inset rectangle, centre, radius) is worked out once, from the
// first ring that asks, and shared by every ring of the process; the arc is
// built once, when the view first has its size, and not rebuilt on resize or
// when line widths change later (a thicker stroke stays on the same arc).
//
// Changes of progress move the stroke's end at once, or animated over the
// larger of the change (in seconds) and animationDuration(), in program time
// (scaled by the platform clock). Main thread only.
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QVariantAnimation;

namespace controls {

class JESCircularProgressView : public QWidget {
    Q_OBJECT
public:
    // Where the arc starts and the gap it leaves (degrees, counter-clockwise
    // from the positive x axis with y growing upward).
    static constexpr double kStartAngle = 90.0;
    static constexpr double kGapDegrees = 4.71238898038469;

    // `frame` in the parent's coordinates; with an empty frame the arc is
    // built at the first draw, with the size the view has then.
    explicit JESCircularProgressView(const QRect& frame = QRect(), QWidget* parent = nullptr);

    void setDefaultValues();

    void setProgress(double value, bool animated);
    void setProgress(double value) { setProgress(value, false); }
    double progress() const { return progress_; }

    void setTintColor(const QColor& color);
    void setProgressLineWidth(double width);
    double progressLineWidth() const { return progressLineWidth_; }
    void setOuterLineWidth(double width) { outerLineWidth_ = width; }
    double outerLineWidth() const { return outerLineWidth_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    double animationDuration() const { return animationDuration_; }

    // Build the progress arc (once), and the outer and inner circles (which
    // nothing in the application draws).
    void drawProgressCircle();
    void drawOuterCircle();
    const QPainterPath& progressPath() const { return progressPath_; }
    const QPainterPath& outerPath() const { return outerPath_; }
    const QPainterPath& innerPath() const { return innerPath_; }

    // Shared geometry, in coordinates with the origin at the bottom left.
    QRectF progressLineInset() const;
    QPointF center() const;
    double radius() const;
    // Forgets the shared geometry (for tests that make rings of other sizes).
    static void resetSharedGeometry();

    // The end of the progress stroke as shown now (moves during an animation).
    double strokeEnd() const { return strokeEnd_; }
    bool isAnimating() const;
    // Length of the last animated change, in seconds before time scaling.
    double lastAnimationDuration() const { return lastAnimationDuration_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void strokeProgress(QPainter& painter) const;

    double progress_ = 0.0;
    double progressLineWidth_ = 4.0;
    double outerLineWidth_ = 1.0;
    double animationDuration_ = 0.25;
    QColor tintColor_;
    QPainterPath progressPath_;
    QPainterPath outerPath_;
    QPainterPath innerPath_;
    bool arcBuilt_ = false;
    // The arc in this view's Qt coordinates, kept to stroke part of it.
    QPointF arcCenter_;
    double arcRadius_ = 0.0;
    double strokeEnd_ = 0.0;
    double lastAnimationDuration_ = 0.0;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace controls
