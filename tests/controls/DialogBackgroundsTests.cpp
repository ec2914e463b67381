/*
 * Renders each dialog background view onto magenta, so any pixel the view leaves unpainted shows
 * up, and checks sampled pixels against the designs' frames, bands, fills and rounded corners.
 * Each test sizes a view, draws it with its children through renderOn and compares colours with
 * colorNear at its default tolerance of 3.
 */
#include "ControlsTestSupport.h"
#include "ViewAboutPanel.h"
#include "ViewCleanResult.h"
#include "ViewPopup.h"
#include "ViewResult.h"
#include "ViewSettingsSaved.h"
#include "ViewStartupIssues.h"
#include "ViewSystemMemory.h"

using namespace controls;
using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::rgbF;

namespace {

// Frame colour of the settings-saved and about views, and the fill of the popup.
const QColor kSteelBlue = rgbF(0.3137, 0.5804, 0.7216);

// Rows are given as distances from the bottom edge, as the designs are laid
// out; row(y) turns them into image rows.
int row(int fromBottom, int height) { return height - 1 - fromBottom; }

// In a 200-high view, row() maps a distance from the bottom to an image row: row(198, 200) = 1,
// row(174, 200) = 25, row(0, 200) = 199.
TEST(DialogBackgrounds, SettingsSavedDesign) {
    ViewSettingsSaved view;
    view.resize(400, 200);
    const QImage image = renderOn(view, Qt::magenta);
    // Column 0 and row 0 are the frame, and (200, 100) is the white interior.
    EXPECT_TRUE(colorNear(image.pixelColor(0, 100), kSteelBlue)) << "1-point frame";
    EXPECT_TRUE(colorNear(image.pixelColor(200, 0), kSteelBlue));
    EXPECT_TRUE(colorNear(image.pixelColor(200, 100), Qt::white));
    // Light-blue band from y 174 to 199 (from the bottom), x 1 to 399.
    const QColor band = rgbF(0.4118, 0.7569, 0.9541);
    // Row 1 and column 1 are the first pixels inside the 1-point frame, where the band begins.
    EXPECT_TRUE(colorNear(image.pixelColor(1, row(198, 200)), band));
    EXPECT_TRUE(colorNear(image.pixelColor(398, row(174, 200)), band));
    EXPECT_TRUE(colorNear(image.pixelColor(200, row(173, 200)), Qt::white));
    // Column 399 is the right frame column, so the band must not overwrite it.
    EXPECT_TRUE(colorNear(image.pixelColor(399, row(180, 200)), kSteelBlue)) << "the band stops at the frame";
    // Very light grey band from y 1 to 46.
    const QColor grey(223, 223, 223);
    // row(1, 200) = 198, the row just above the bottom frame row 199; row(46, 200) = 153 must
    // already be white.
    EXPECT_TRUE(colorNear(image.pixelColor(1, row(1, 200)), grey));
    EXPECT_TRUE(colorNear(image.pixelColor(200, row(45, 200)), grey));
    EXPECT_TRUE(colorNear(image.pixelColor(200, row(46, 200)), Qt::white));
    EXPECT_TRUE(colorNear(image.pixelColor(200, row(0, 200)), kSteelBlue));
}

TEST(DialogBackgrounds, ResultDesign) {
    ViewResult view;
    view.resize(400, 200);
    const QImage image = renderOn(view, Qt::magenta);
    const QColor red = rgbF(0.7255, 0.3569, 0.3961);
    // Columns 0 to 5 are the 6-point red frame and column 6 is the first white one.
    EXPECT_TRUE(colorNear(image.pixelColor(5, 100), red)) << "6-point frame";
    EXPECT_TRUE(colorNear(image.pixelColor(6, 100), Qt::white));
    // row(194, 200) = 5 and row(174, 200) = 25 bound the red band; row(173, 200) = 26 is white.
    EXPECT_TRUE(colorNear(image.pixelColor(200, row(194, 200)), red)) << "band from y 174 to y 194";
    EXPECT_TRUE(colorNear(image.pixelColor(200, row(174, 200)), red));
    EXPECT_TRUE(colorNear(image.pixelColor(200, row(173, 200)), Qt::white));
}

// Each case gives a frame width, so c.frame - 1 is the last frame column and c.frame the first
// fill column; (119, 79) is the bottom-right frame pixel of a 120 x 80 view.
TEST(DialogBackgrounds, FramedDesigns) {
    struct Case {
        const char* name;
        QWidget* view;
        int frame;
        QColor frameColor;
        QColor fill;
    };
    ViewAboutPanel about;
    ViewPopup popup;
    ViewSystemMemory memory;
    const Case cases[] = {
        {"about", &about, 4, kSteelBlue, QColor(236, 236, 236)},
        {"popup", &popup, 4, Qt::white, kSteelBlue},
        {"memory", &memory, 1, rgbF(0.0118, 0.3725, 0.5608), Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.view->resize(120, 80);
        const QImage image = renderOn(*c.view, Qt::magenta);
        EXPECT_TRUE(colorNear(image.pixelColor(c.frame - 1, 40), c.frameColor));
        EXPECT_TRUE(colorNear(image.pixelColor(119, 79), c.frameColor));
        EXPECT_TRUE(colorNear(image.pixelColor(c.frame, 40), c.fill));
        EXPECT_TRUE(colorNear(image.pixelColor(60, 40), c.fill));
    }
    // Besides its looks, the popup must take the first click and the about panel must accept
    // focus.
    EXPECT_TRUE(popup.acceptsFirstMouse());
    EXPECT_TRUE(about.acceptsFirstResponder());
}

// A blue child placed in the top-left corner must be cut by the view's mask as well: (0, 0) stays
// magenta while (20, 20) shows blue.
TEST(DialogBackgrounds, RoundedDialogsClipTheirCorners) {
    ViewCleanResult clean;
    ViewStartupIssues startup;
    for (QWidget* view : {static_cast<QWidget*>(&clean), static_cast<QWidget*>(&startup)}) {
        view->resize(200, 100);
        // The child is parented to the view, so it is deleted along with the view.
        auto* child = new QWidget(view);  // a subview reaching into the corner
        child->setGeometry(0, 0, 40, 40);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, Qt::blue);
        child->setPalette(palette);
        const QImage image = renderOn(*view, Qt::magenta);
        EXPECT_FALSE(view->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(view->mask().contains(QPoint(100, 50)));
        EXPECT_TRUE(colorNear(image.pixelColor(199, 99), Qt::magenta)) << "corner left unpainted";
        EXPECT_TRUE(colorNear(image.pixelColor(100, 50), Qt::white));
        EXPECT_TRUE(colorNear(image.pixelColor(0, 0), Qt::magenta)) << "the child is clipped too";
        EXPECT_TRUE(colorNear(image.pixelColor(20, 20), Qt::blue));
    }
}

}  // namespace
