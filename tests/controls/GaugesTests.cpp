#include <gtest/gtest.h>

#include <QImage>

#include "ControlsTestSupport.h"
#include "ViewCircleSliced.h"
#include "ViewImageViewRiskMeter.h"

using controls::ViewCircleSliced;
using controlstest::colorNear;

namespace {

const QColor kGreen = QColor::fromRgbF(0.1804f, 0.549f, 0.1608f);
const QColor kBlue = QColor::fromRgbF(0.149f, 0.4863f, 0.7333f);

// Samples of a 120-point gauge: radius 50 around (60, 60); screen y grows down.
struct Sample {
    const char* where;
    QPoint at;
};
const Sample kUpperRight{"upper right", {85, 35}};
const Sample kUpperLeft{"upper left", {35, 35}};
const Sample kLowerLeft{"lower left", {35, 85}};
const Sample kLowerRight{"lower right", {85, 85}};

}  // namespace

TEST(Gauges, PieWedgeGrowsCounterClockwiseFromThreeOClock) {
    struct Case {
        double fraction;
        bool upperRight, upperLeft, lowerLeft, lowerRight;  // blue there
    } cases[] = {
        {0.0, false, false, false, false},
        {0.25, true, false, false, false},
        {0.5, true, true, false, false},
        {0.75, true, true, true, false},
        {1.0, true, true, true, true},
    };
    ViewCircleSliced gauge;
    gauge.resize(120, 120);
    EXPECT_EQ(gauge.fraction(), 0.0);
    for (const Case& c : cases) {
        gauge.setFraction(c.fraction);
        const QImage image = controlstest::renderOn(gauge);
        const std::pair<Sample, bool> expected[] = {
            {kUpperRight, c.upperRight}, {kUpperLeft, c.upperLeft}, {kLowerLeft, c.lowerLeft}, {kLowerRight, c.lowerRight}};
        for (const auto& [sample, blue] : expected)
            EXPECT_TRUE(colorNear(image.pixelColor(sample.at), blue ? kBlue : kGreen))
                << c.fraction << " " << sample.where;
        // Outside the inset disc the background shows.
        EXPECT_TRUE(colorNear(image.pixelColor(5, 5), Qt::white));
        EXPECT_TRUE(colorNear(image.pixelColor(60, 5), Qt::white));
        EXPECT_TRUE(colorNear(image.pixelColor(63, 14), c.fraction >= 0.25 ? kBlue : kGreen));
    }
}

TEST(Gauges, AWiderGaugeHasACircularWedgeOverAnEllipticalDisc) {
    ViewCircleSliced gauge;
    gauge.resize(220, 120);  // inset 200 x 100: disc radius 100 across, wedge radius 100
    gauge.setFraction(0.5);
    const QImage image = controlstest::renderOn(gauge);
    EXPECT_TRUE(colorNear(image.pixelColor(110, 15), kBlue));   // disc top, inside the wedge
    EXPECT_TRUE(colorNear(image.pixelColor(110, 100), kGreen));  // lower half stays green
    EXPECT_TRUE(colorNear(image.pixelColor(110, 5), kBlue));    // the wedge reaches past the disc
    const QPointF p = ViewCircleSliced::getPointOnEllipseForCenter(10, 20, 5, 3, 0);
    EXPECT_EQ(p, QPointF(15, 20));
}

TEST(Gauges, RiskMeterCaptionsSitAtFixedPlaces) {
    controls::ViewImageViewRiskMeter meter;
    meter.resize(600, 120);
    QImage image = controlstest::renderOn(meter, Qt::black);
    // White caption text only in the caption bands, measured from the bottom.
    const auto whiteIn = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y).lightness() > 200) return true;
        return false;
    };
    EXPECT_TRUE(whiteIn(QRect(225, 120 - 80, 128, 18)));  // "RISK METER" around 71 from the bottom
    EXPECT_TRUE(whiteIn(QRect(30, 120 - 52, 170, 26)));   // "LOW" around 39
    EXPECT_TRUE(whiteIn(QRect(378, 120 - 52, 170, 26)));  // "HIGH"
    EXPECT_FALSE(whiteIn(QRect(0, 0, 600, 30)));
}
