/*
 * Checks the circular progress ring in a 200-point frame: the geometry it derives, where its
 * stroke is painted for a given progress, how progress is clamped, how animated changes pick their
 * duration and run on the program clock, and when a change asks for a repaint. Rendered images are
 * read back along the ring's circle through onCircle, so each check names an angle and a radius
 * rather than a pixel. The fixture resets the shared geometry around every test, because the first
 * ring built fixes the centre and radius for all later rings.
 */
#include "JESCircularProgressView.h"

#include <QCoreApplication>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

#include "BezierPathQuartzUtilities.h"
#include "Clock.h"
#include "ControlsTestSupport.h"

using controls::JESCircularProgressView;
using controlstest::colorNear;

namespace {

const QColor kTint(107, 185, 69);

class ProgressRing : public ::testing::Test {
protected:
    // Reset on both sides of each test, because the first ring built fixes the geometry every
    // later ring reports.
    void SetUp() override { JESCircularProgressView::resetSharedGeometry(); }
    void TearDown() override { JESCircularProgressView::resetSharedGeometry(); }

    // Set up as the main window does.
    static void configure(JESCircularProgressView& ring) {
        ring.setAnimationDuration(0.5);
        ring.setOuterLineWidth(1.0);
        ring.setProgressLineWidth(8.7);
        ring.setTintColor(kTint);
    }
    // The pixel on the ring's circle `clockwise` degrees from the top.
    static QColor onCircle(const QImage& image, double clockwise, double radius = 95) {
        // Clockwise-from-top becomes a standard angle: 0 degrees gives a = 90, so the point is
        // (100, 5) at radius 95, and 90 degrees gives (195, 100). The sine is subtracted because
        // image rows grow downwards, and the centre (100, 100) assumes the 200-point ring.
        const double a = (90.0 - clockwise) * std::numbers::pi / 180.0;
        return image.pixelColor(static_cast<int>(std::lround(100 + radius * std::cos(a))),
                                static_cast<int>(std::lround(100 - radius * std::sin(a))));
    }
};

TEST_F(ProgressRing, GeometryOfATwoHundredPointRing) {
    JESCircularProgressView ring(QRect(0, 0, 200, 200));
    // A 200-point square gets a 5-point inset, so the radius is 95 about (100, 100); the defaults
    // are a 4-point stroke, a 1-point outline, a 0.25-second animation and zero progress.
    EXPECT_EQ(ring.progressLineInset(), QRectF(5, 5, 190, 190));
    EXPECT_EQ(ring.center(), QPointF(100, 100));
    EXPECT_EQ(ring.radius(), 95.0);
    EXPECT_EQ(ring.progressLineWidth(), 4.0);
    EXPECT_EQ(ring.outerLineWidth(), 1.0);
    EXPECT_EQ(ring.animationDuration(), 0.25);
    EXPECT_EQ(ring.progress(), 0.0);

    // A later, thicker stroke stays centred on the same arc: 90.65 to 99.35.
    configure(ring);
    ring.setProgress(0.25);
    const QImage image = controlstest::renderOn(ring, Qt::white);
    // At 45 degrees, radii 92 and 98 lie inside the 8.7-point band and 88.5 and 101.5 lie outside
    // it.
    EXPECT_TRUE(colorNear(onCircle(image, 45, 92), kTint));
    EXPECT_TRUE(colorNear(onCircle(image, 45, 98), kTint));
    EXPECT_TRUE(colorNear(onCircle(image, 45, 88.5), Qt::white));
    EXPECT_TRUE(colorNear(onCircle(image, 45, 101.5), Qt::white));
}

TEST_F(ProgressRing, StrokeGrowsClockwiseFromTheTop) {
    JESCircularProgressView ring(QRect(0, 0, 200, 200));
    configure(ring);
    struct Case {
        double progress;
        double litUpTo;  // degrees clockwise from the top that must be lit
        double darkFrom;  // and from where on nothing is lit
    } cases[] = {{0.25, 80, 100}, {0.5, 170, 190}, {0.75, 260, 280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "progress " << c.progress);
        ring.setProgress(c.progress);
        EXPECT_EQ(ring.strokeEnd(), c.progress);
        const QImage image = controlstest::renderOn(ring, Qt::white);
        // Samples run every 15 degrees from 5, so the top, where the stroke starts, is never
        // sampled.
        for (double deg = 5; deg <= c.litUpTo; deg += 15) EXPECT_TRUE(colorNear(onCircle(image, deg), kTint)) << deg;
        for (double deg = c.darkFrom; deg <= 350; deg += 15) EXPECT_TRUE(colorNear(onCircle(image, deg), Qt::white)) << deg;
    }
}

TEST_F(ProgressRing, ProgressIsClampedAndTheFullRingClosesItsGap) {
    JESCircularProgressView ring(QRect(0, 0, 200, 200));
    configure(ring);
    // The gap lies 0 to 4.7 degrees left of the top; the chord crosses it
    // only when the whole length, chord included, is stroked.
    const double inGap = -2.36;
    // At 0.98 the last 7.2 degrees before the top are unstroked, so the sample in the gap stays
    // white; 1.7 clamps to 1.0 and the full stroke covers it.
    ring.setProgress(0.98);
    EXPECT_TRUE(colorNear(onCircle(controlstest::renderOn(ring), inGap, 94.9), Qt::white));
    ring.setProgress(1.7);
    EXPECT_EQ(ring.progress(), 1.0);
    EXPECT_TRUE(colorNear(onCircle(controlstest::renderOn(ring), inGap, 94.9), kTint));

    // A negative value clamps to 0, which must leave the whole image white; the scan takes every
    // third pixel, and ASSERT stops at the first mismatch instead of reporting thousands.
    ring.setProgress(-0.5);
    EXPECT_EQ(ring.progress(), 0.0);
    const QImage image = controlstest::renderOn(ring, Qt::white);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 200; x += 3) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(ProgressRing, AnimatedChangesTakeTheLargerOfChangeAndDuration) {
    JESCircularProgressView ring(QRect(0, 0, 200, 200));
    ring.setAnimationDuration(0.25);
    // Going from 0 to 1.0 is a change of 1.0, larger than the 0.25-second setting, so the sweep
    // lasts 1.0 second.
    ring.setProgress(1.0, true);
    EXPECT_DOUBLE_EQ(ring.lastAnimationDuration(), 1.0);
    EXPECT_TRUE(ring.isAnimating());
    EXPECT_LT(ring.strokeEnd(), 0.5) << "the stroke starts where it was";

    ring.setAnimationDuration(0.5);
    // A plain set first moves the stroke to 0.40, so the animated change is only 0.01 and the
    // 0.5-second setting wins.
    ring.setProgress(0.40);
    ring.setProgress(0.41, true);
    EXPECT_DOUBLE_EQ(ring.lastAnimationDuration(), 0.5);
    EXPECT_EQ(ring.progress(), 0.41);

    // Not animated: the stroke jumps and any running animation stops.
    ring.setProgress(0.7);
    EXPECT_FALSE(ring.isAnimating());
    EXPECT_EQ(ring.strokeEnd(), 0.7);
}

TEST_F(ProgressRing, AnimationRunsInProgramTime) {
    // The scale shrinks program time into Qt time: the 1.0-second sweep from 0 to 1.0 becomes a 10
    // ms QVariantAnimation, which the test finds among the ring's children.
    platform::Clock::setTimeScale(0.01);  // a one-second sweep takes 10 ms
    JESCircularProgressView ring(QRect(0, 0, 200, 200));
    ring.setProgress(1.0, true);
    const auto* animation = ring.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 10) << "the sweep's milliseconds of Qt time";
    // Held until it ends, however slowly this machine runs it.
    while (ring.isAnimating()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(ring.strokeEnd(), 1.0);
}

TEST_F(ProgressRing, GeometryIsSharedByEveryRing) {
    JESCircularProgressView first(QRect(0, 0, 200, 200));
    JESCircularProgressView second(QRect(0, 0, 100, 100));
    EXPECT_EQ(second.center(), QPointF(100, 100));
    EXPECT_EQ(second.radius(), 95.0);
    EXPECT_EQ(second.progressLineInset(), QRectF(5, 5, 190, 190));
}

TEST_F(ProgressRing, TooSmallARingDrawsNothing) {
    JESCircularProgressView ring(QRect(0, 0, 10, 10));
    // A 10-point frame leaves an empty inset and a zero radius, so even a 3-point stroke at half
    // progress must leave every pixel white.
    EXPECT_TRUE(ring.progressLineInset().isEmpty());
    EXPECT_EQ(ring.radius(), 0.0);
    ring.setProgressLineWidth(3);
    ring.setProgress(0.5);
    const QImage image = controlstest::renderOn(ring, Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white));
}

TEST_F(ProgressRing, OuterAndInnerCirclesStayEmptyUntilAsked) {
    JESCircularProgressView ring(QRect(0, 0, 200, 200));
    // Only the progress path exists at first; drawOuterCircle builds the outer one.
    EXPECT_TRUE(ring.outerPath().isEmpty());
    EXPECT_TRUE(ring.innerPath().isEmpty());
    EXPECT_FALSE(ring.progressPath().isEmpty());
    ring.drawOuterCircle();
    // Radius 95 + 4 around (100, 100): its rightmost point is at x 199.
    EXPECT_NEAR(ring.outerPath().boundingRect().right(), 199, 0.5);
}

// A value the stroke already shows, at once or animated, asks for no paint;
// a new one does.
TEST_F(ProgressRing, OnlyAChangedValueIsPaintedAgain) {
    // Each case expects the stroke to reach its value within the two event passes below, even when
    // animated, which the tiny time scale allows.
    platform::Clock::setTimeScale(1e-3);
    JESCircularProgressView ring(QRect(0, 0, 200, 200));
    ring.show();
    ring.setProgress(0.4);
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    ring.installEventFilter(&counter);
    const struct {
        double value;
        bool animated;
        bool painted;
    } cases[] = {{0.4, false, false}, {0.4, true, false}, {0.5, true, true}, {0.5, false, false}, {0.0, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        counter.paints = 0;
        ring.setProgress(c.value, c.animated);
        // Two passes give an update requested by setProgress or by the animation time to arrive as
        // a paint event.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.paints > 0, c.painted);
        EXPECT_EQ(ring.strokeEnd(), c.value);
    }
}

TEST(QuartzPath, ClosesOpenPathsOnce) {
    // An empty path yields no value; a moveTo with two lineTo calls has three elements, and
    // closing adds a fourth back at (0, 0).
    EXPECT_FALSE(controls::quartzPath(QPainterPath()).has_value());

    QPainterPath open;
    open.moveTo(0, 0);
    open.lineTo(10, 0);
    open.lineTo(10, 10);
    const auto closed = controls::quartzPath(open);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->elementCount(), 4);
    EXPECT_EQ(QPointF(closed->elementAt(3)), QPointF(0, 0));

    const auto again = controls::quartzPath(*closed);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->elementCount(), 4) << "an already closed path gets no second close";
}

}  // namespace
