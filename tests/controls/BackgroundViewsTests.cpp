/*
 * Checks how the background views paint by resizing each one, rendering it with renderOn and
 * sampling chosen pixels with colorNear against an expected colour. Most renders sit over a
 * magenta backdrop, so any pixel a view leaves unpainted shows up as magenta. The tests cover flat
 * fills and the opaque-paint attribute, the top bar's fixed grey, a heading whose colour follows a
 * static query, a bordered view that draws no border, the cookies tab frame, and rounded boxes
 * that clip their children. The only state shared between tests is Heading's static query, which
 * the heading test clears before and after use.
 */
#include <memory>

#include "ControlsTestSupport.h"
#include "ViewBackground.h"
#include "ViewBordered.h"
#include "ViewTopBar.h"
#include "viewBleed.h"

using namespace controls;
using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::rgbF;

namespace {

// The grey ViewTopBar paints. It is checked both in the rendered pixels and in fillColor after a
// paint.
const QColor kTopBarGrey(42, 42, 42);

// Only the four full-rect backgrounds are expected to set WA_OpaquePaintEvent. The bordered, bleed
// and scanning views must leave it unset.
TEST(BackgroundViews, FlatFillsAndOpacity) {
    struct Case {
        const char* name;
        std::unique_ptr<QWidget> view;
        QColor color;
        bool opaque;
    };
    Case cases[] = {
        {"ViewBackground", std::make_unique<ViewBackground>(), QColor(30, 44, 63), true},
        {"ViewBackgroundGray", std::make_unique<ViewBackgroundGray>(), rgbF(0.875, 0.875, 0.875), true},
        {"ViewBackgroundGrayDark", std::make_unique<ViewBackgroundGrayDark>(), QColor(7, 176, 197), true},
        {"ViewBackgroundWhite", std::make_unique<ViewBackgroundWhite>(), Qt::white, true},
        {"ScanningTopView", std::make_unique<ScanningTopView>(), QColor(17, 82, 127), false},
        {"ViewBordered", std::make_unique<ViewBordered>(), QColor(238, 253, 255), false},
        {"viewBleed", std::make_unique<viewBleed>(), QColor(0, 195, 219), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.view->resize(60, 30);
        const QImage image = renderOn(*c.view, Qt::magenta);
        // These are the top-left, centre and bottom-right pixels of the 60x30 view, so a fill that
        // stopped short of an edge would show magenta.
        for (QPoint p : {QPoint(0, 0), QPoint(30, 15), QPoint(59, 29)})
            EXPECT_TRUE(colorNear(image.pixelColor(p), c.color)) << p.x() << "," << p.y();
        EXPECT_EQ(c.view->testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
    }
}

TEST(BackgroundViews, TopBarPaintsItsGreyWhateverColourIsSet) {
    ViewTopBar bar;
    bar.resize(100, 30);
    bar.setFillColor(Qt::blue);
    EXPECT_EQ(bar.fillColor(), QColor(Qt::blue)) << "the colour set is kept until the next paint";
    const QImage image = renderOn(bar, Qt::magenta);
    EXPECT_TRUE(colorNear(image.pixelColor(50, 15), kTopBarGrey));
    EXPECT_TRUE(colorNear(image.pixelColor(0, 29), kTopBarGrey));
    EXPECT_TRUE(colorNear(bar.fillColor(), kTopBarGrey)) << "the paint replaces the colour set";
    EXPECT_FALSE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(BackgroundViews, HeadingTurnsYellowOnceAPageIsChosen) {
    Heading heading;
    heading.resize(40, 20);
    // Cleared first, so that a query left set elsewhere cannot make the first render read as
    // chosen.
    Heading::setPageChosenQuery(nullptr);
    EXPECT_TRUE(colorNear(renderOn(heading).pixelColor(20, 10), QColor(17, 82, 127))) << "no query: nothing chosen";
    bool chosen = false;
    Heading::setPageChosenQuery([&chosen] { return chosen; });
    EXPECT_TRUE(colorNear(renderOn(heading).pixelColor(20, 10), QColor(17, 82, 127)));
    chosen = true;
    EXPECT_TRUE(colorNear(renderOn(heading).pixelColor(20, 10), QColor(254, 235, 147)));
    // The query captures the local `chosen` by reference. Leaving it installed would leave later
    // renders calling into a dead frame.
    Heading::setPageChosenQuery(nullptr);
}

TEST(BackgroundViews, BorderedViewKeepsItsBorderButDrawsNone) {
    ViewBordered view;
    view.resize(80, 40);
    view.setBorderColor(rgbF(0.0118, 0.3725, 0.5608));
    view.setBorderWidth(4.0f);
    EXPECT_TRUE(colorNear(view.borderColor(), rgbF(0.0118, 0.3725, 0.5608)));
    EXPECT_FLOAT_EQ(view.borderWidth(), 4.0f);
    // Taking first responder goes together with click-only focus.
    EXPECT_TRUE(view.acceptsFirstResponder());
    EXPECT_EQ(view.focusPolicy(), Qt::ClickFocus);
    const QImage image = renderOn(view, Qt::magenta);
    const QColor panel(238, 253, 255);
    // The edge looks like the inside: no border at any width.
    for (QPoint p : {QPoint(0, 20), QPoint(2, 20), QPoint(79, 20), QPoint(40, 0), QPoint(40, 39), QPoint(40, 20)})
        EXPECT_TRUE(colorNear(image.pixelColor(p), panel)) << p.x() << "," << p.y();
}

TEST(BackgroundViews, CookiesTabFrameAndBand) {
    ViewBorderedCookiesTab view;
    view.resize(100, 50);
    const QImage image = renderOn(view, Qt::magenta);
    const QColor blue = ViewBorderedCookiesTab::frameColor();
    // A tolerance of 1 lets the frame colour come from a float conversion.
    EXPECT_TRUE(colorNear(blue, QColor(22, 151, 223), 1));
    // 1-point frame on the outermost pixels.
    EXPECT_TRUE(colorNear(image.pixelColor(0, 25), blue));
    EXPECT_TRUE(colorNear(image.pixelColor(99, 25), blue));
    EXPECT_TRUE(colorNear(image.pixelColor(50, 49), blue));
    // Pixel (1,25) and pixel (50,48) sit one pixel inside the frame and must be white, so the
    // frame is exactly one pixel wide.
    EXPECT_TRUE(colorNear(image.pixelColor(1, 25), Qt::white));
    EXPECT_TRUE(colorNear(image.pixelColor(50, 48), Qt::white));
    // Band: y 46 to 50 from the bottom is the top four rows.
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(colorNear(image.pixelColor(50, y), blue)) << y;
    // Row 4 is white, so the blue band ends after rows 0 to 3.
    EXPECT_TRUE(colorNear(image.pixelColor(50, 4), Qt::white));
}

TEST(BackgroundViews, RoundedBoxesClipTheirCorners) {
    ViewBorderedInitializingAnim anim;
    anim.resize(100, 60);
    viewBleed bleed;
    bleed.resize(100, 60);
    // viewBleed starts with no radius, so its corner pixel is its fill until the radius is set to
    // 12.
    EXPECT_EQ(bleed.cornerRadius(), 0);
    EXPECT_TRUE(colorNear(renderOn(bleed, Qt::magenta).pixelColor(0, 0), QColor(0, 195, 219))) << "square by default";
    bleed.setCornerRadius(12);

    struct Case {
        const char* name;
        QWidget* view;
        QColor fill;
    } cases[] = {{"initialising box", &anim, Qt::white}, {"popup box", &bleed, QColor(0, 195, 219)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A child reaching into the corner is clipped with the box.
        QWidget child(c.view);
        child.setGeometry(0, 0, 100, 60);
        child.setAutoFillBackground(true);
        QPalette palette = child.palette();
        palette.setColor(QPalette::Window, Qt::black);
        child.setPalette(palette);
        // The child starts hidden, so the first render shows the box's own fill and curve. Showing
        // it later tests the clipping.
        child.hide();
        QImage image = renderOn(*c.view, Qt::magenta);
        EXPECT_TRUE(colorNear(image.pixelColor(50, 30), c.fill));
        EXPECT_TRUE(colorNear(image.pixelColor(10, 1), c.fill)) << "the top edge beyond the curve";
        // Each outer corner and (1,1) fall outside the curve and stay the backdrop's magenta.
        for (QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 59), QPoint(99, 59), QPoint(1, 1)})
            EXPECT_TRUE(colorNear(image.pixelColor(corner), Qt::magenta)) << corner.x() << "," << corner.y();
        child.show();
        image = renderOn(*c.view, Qt::magenta);
        // The shown child covers the centre with black, yet (0,0) stays magenta because the child
        // is clipped with the box.
        EXPECT_TRUE(colorNear(image.pixelColor(50, 30), Qt::black));
        EXPECT_TRUE(colorNear(image.pixelColor(0, 0), Qt::magenta));
    }
    // Setting a radius and rendering leave the bleed's fill colour unchanged.
    EXPECT_TRUE(colorNear(bleed.fillColor(), QColor(0, 195, 219)));
}

}  // namespace
