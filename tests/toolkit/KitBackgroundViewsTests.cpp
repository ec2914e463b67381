/*
 * Renders the kit's background views over magenta and checks which pixels each fills and whether
 * it sets WA_OpaquePaintEvent. ViewBackground and ViewBottomTextView paint a fixed-size rectangle
 * anchored at the lower-left corner and clipped to a smaller view; ViewBackgroundWhite fills its
 * whole view at any size, and its settings-tab flag changes nothing drawn. ViewTopBar paints its
 * colour, nothing when that colour is invalid, and only inside the region asked for;
 * ProgressBarOpaque reports itself opaque.
 */
#include "../controls/ControlsTestSupport.h"
#include "KitBackgroundViews.h"

using controlstest::colorNear;
using controlstest::renderOn;

namespace {

const QColor kBlue(30, 115, 165);
const QColor kBarBlue(3, 95, 143);
// Built from floats, so its channels come out near 217 each.
const QColor kFooterGrey = QColor::fromRgbF(0.85f, 0.85f, 0.85f);

TEST(KitBackgroundViews, FixedRectanglesSitAtTheLowerLeftCorner) {
    struct Case {
        const char* name;
        std::unique_ptr<QWidget> view;
        QSize fill;
        QColor color;
        bool opaque;
    };
    Case cases[] = {
        {"ViewBackground", std::make_unique<toolkit::ViewBackground>(), {1012, 462}, kBlue, true},
        {"ViewBottomTextView", std::make_unique<toolkit::ViewBottomTextView>(), {892, 30}, kFooterGrey, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than its rectangle: the rest stays unpainted.
        const QSize big = c.fill + QSize(40, 20);
        c.view->resize(big);
        QImage image = renderOn(*c.view, Qt::magenta);
        const int bottom = big.height() - 1;
        // For ViewBackground in 1052 x 482 the top is 482 - 462 = 20: (0, 481) and (1011, 20) are
        // filled, while (1012, 481) and (0, 19) stay magenta.
        const int top = big.height() - c.fill.height();
        EXPECT_TRUE(colorNear(image.pixelColor(0, bottom), c.color));
        EXPECT_TRUE(colorNear(image.pixelColor(c.fill.width() - 1, top), c.color));
        EXPECT_TRUE(colorNear(image.pixelColor(c.fill.width(), bottom), Qt::magenta));
        EXPECT_TRUE(colorNear(image.pixelColor(0, top - 1), Qt::magenta));
        // Smaller: the fill is clipped at the bounds.
        c.view->resize(50, 20);
        image = renderOn(*c.view, Qt::magenta);
        EXPECT_TRUE(colorNear(image.pixelColor(0, 0), c.color));
        EXPECT_TRUE(colorNear(image.pixelColor(49, 19), c.color));
        // Only ViewBackground marks itself opaque; the footer's partial fill leaves the attribute
        // off.
        EXPECT_EQ(c.view->testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
    }
}

// The white panel fills all of itself, whatever its size: an opaque view that
// left a part unpainted would show the previous page's leftovers there.
TEST(KitBackgroundViews, WhitePanelFillsItsWholeView) {
    // Two page-sized views and one far smaller than any page.
    const QSize sizes[] = {{892, 382}, {1012, 520}, {50, 20}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        toolkit::ViewBackgroundWhite view;
        view.resize(size);
        const QImage image = renderOn(view, Qt::magenta);
        for (const QPoint& p : {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                                QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, size.height() / 2)})
            EXPECT_TRUE(colorNear(image.pixelColor(p), Qt::white)) << p.x() << "," << p.y();
        EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    }
}

TEST(KitBackgroundViews, SettingsTabFlagChangesNothingDrawn) {
    toolkit::ViewBackgroundWhite view;
    EXPECT_FALSE(view.isSettingsTab());
    view.resize(900, 400);
    const QImage before = renderOn(view, Qt::magenta);
    view.setIsSettingsTab(true);
    EXPECT_TRUE(view.isSettingsTab());
    // QImage equality compares every pixel, so any change the flag made to the drawing would show.
    EXPECT_EQ(renderOn(view, Qt::magenta), before);
}

TEST(KitBackgroundViews, TopBarPaintsItsColourOrNothing) {
    toolkit::ViewTopBar bar;
    bar.resize(120, 30);
    EXPECT_TRUE(colorNear(renderOn(bar, Qt::magenta).pixelColor(60, 15), kBarBlue));
    EXPECT_TRUE(colorNear(renderOn(bar, Qt::magenta).pixelColor(119, 29), kBarBlue));
    // An invalid colour is kept as set, and the bar then paints nothing.
    bar.setFillColor(QColor());
    EXPECT_FALSE(bar.fillColor().isValid());
    EXPECT_TRUE(colorNear(renderOn(bar, Qt::magenta).pixelColor(60, 15), Qt::magenta));
    bar.setFillColor(Qt::red);
    EXPECT_TRUE(colorNear(renderOn(bar, Qt::magenta).pixelColor(60, 15), Qt::red));
    EXPECT_FALSE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(KitBackgroundViews, TopBarFillsOnlyTheAreaAskedFor) {
    toolkit::ViewTopBar bar;
    bar.resize(120, 30);
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    // Rendering only the left 40 columns leaves column 80 magenta, so the bar fills just the
    // region it is given.
    bar.render(&image, QPoint(), QRegion(0, 0, 40, 30));
    EXPECT_TRUE(colorNear(image.pixelColor(20, 15), kBarBlue));
    EXPECT_TRUE(colorNear(image.pixelColor(80, 15), Qt::magenta));
}

TEST(KitBackgroundViews, ProgressBarOpaqueIsAPlainOpaqueBar) {
    toolkit::ProgressBarOpaque bar;
    EXPECT_TRUE(bar.isOpaque());
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
    // The range and value behave as on an ordinary progress bar.
    bar.setRange(0, 10);
    bar.setValue(5);
    EXPECT_EQ(bar.value(), 5);
}

}  // namespace
