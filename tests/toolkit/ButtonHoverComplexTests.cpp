/*
 * Renders a ButtonHoverComplex over magenta and reads single pixels to check each look: plain,
 * hovered, pressed and disabled faces and borders, title ink, a centred small image, and, in the
 * larger image form, a 64-point picture, a hover border and a pressed corner. Expected colours are
 * built with the same opacity blend the button should use, so each expectation is a worked mix of
 * two colours. Hover is driven by calling mouseEntered or mouseExited directly, while presses and
 * releases go through QApplication::sendEvent so the QPushButton click handling runs.
 */
#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <functional>

#include "../controls/ControlsTestSupport.h"
#include "ButtonHoverComplex.h"

using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::solidPixmap;

namespace {

const QColor kFace(200, 40, 40);

// `over` laid on `under` with the given opacity.
QColor over(const QColor& top, qreal alpha, const QColor& under) {
    // Each channel is alpha times the top plus the rest of the bottom, rounded; towardBlack(kFace,
    // 0.25) gives (150, 30, 30).
    auto mix = [alpha](int a, int b) { return int(std::lround(alpha * a + (1 - alpha) * b)); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

QColor towardBlack(const QColor& c, qreal f) { return over(Qt::black, f, c); }

const QColor kDarkGrey(51, 51, 51);  // 80 % black

// A 200 x 40 button with a red fill; rows 1 and 3 are where the tests sample the border and the
// face.
class ButtonHoverComplexTest : public testing::Test {
protected:
    void SetUp() override {
        button.resize(200, 40);
        button.setFillColor(kFace);
    }
    // Magenta marks any pixel the button leaves unpainted.
    QImage render() { return renderOn(button, Qt::magenta); }
    // A release reports no button held, as after a real release; the global point is mapped from
    // the widget point.
    void mouse(QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), button.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
    // Whether any pixel of the middle band matches.
    bool bandHas(const QImage& image, const std::function<bool(QColor)>& test) {
        for (int y = 8; y < 32; ++y)
            for (int x = 10; x < 190; ++x)
                if (test(image.pixelColor(x, y))) return true;
        return false;
    }

    toolkit::ButtonHoverComplex button;
};

TEST_F(ButtonHoverComplexTest, FourLooks) {
    EXPECT_FALSE(button.hovering());
    EXPECT_FALSE(button.mouseDown());
    EXPECT_EQ(button.buttonID(), 0);
    QImage image = render();
    EXPECT_TRUE(colorNear(image.pixelColor(100, 3), kFace));
    // At rest the border ring, seen at the corner and on row 1, is white.
    EXPECT_TRUE(colorNear(image.pixelColor(0, 0), Qt::white));
    EXPECT_TRUE(colorNear(image.pixelColor(100, 1), Qt::white));

    button.mouseEntered();
    image = render();
    const QColor hoverFace = towardBlack(kFace, 0.25);
    EXPECT_TRUE(colorNear(image.pixelColor(100, 3), hoverFace));
    EXPECT_TRUE(colorNear(image.pixelColor(100, 1), over(kDarkGrey, 0.4, hoverFace)));

    mouse(QEvent::MouseButtonPress, {100, 20});
    EXPECT_TRUE(button.mouseDown());
    image = render();
    const QColor pressedFace = towardBlack(kFace, 0.5);
    EXPECT_TRUE(colorNear(image.pixelColor(100, 3), pressedFace));
    // Pressed, the face is (100, 20, 20), and the border is black at 40 % over it: (60, 12, 12).
    EXPECT_TRUE(colorNear(image.pixelColor(100, 1), over(Qt::black, 0.4, pressedFace)));
    mouse(QEvent::MouseButtonRelease, {100, 20});
    EXPECT_FALSE(button.mouseDown());

    button.setEnabled(false);
    // Disabled, the face is the same grey with the same border whether hovered or not, so the
    // hover look does not apply.
    for (bool hovering : {false, true}) {
        hovering ? button.mouseEntered() : button.mouseExited();
        image = render();
        const QColor grey(128, 128, 128);
        EXPECT_TRUE(colorNear(image.pixelColor(100, 3), grey));
        EXPECT_TRUE(colorNear(image.pixelColor(100, 1), over(kDarkGrey, 0.4, grey)));
    }
}

TEST_F(ButtonHoverComplexTest, PressReleasedOutsideSendsNothingAndTheLookReturns) {
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    mouse(QEvent::MouseButtonPress, {100, 20});
    EXPECT_TRUE(button.mouseDown());
    // The release lands far outside the 200 x 40 bounds: the press is dropped, no click is sent,
    // and the face returns to plain.
    mouse(QEvent::MouseButtonRelease, {500, 500});
    EXPECT_FALSE(button.mouseDown());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(colorNear(render().pixelColor(100, 3), kFace));
    mouse(QEvent::MouseButtonPress, {100, 20});
    mouse(QEvent::MouseButtonRelease, {100, 20});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonHoverComplexTest, ResetAndImagesDropTheHoverLook) {
    const QPixmap small = solidPixmap(Qt::green, 9);
    button.mouseEntered();
    // resetButton, setSmallImage and setImageNormal each clear the hover state that mouseEntered
    // set.
    button.resetButton();
    EXPECT_FALSE(button.hovering());
    button.mouseEntered();
    button.setSmallImage(&small);
    EXPECT_FALSE(button.hovering());
    button.mouseEntered();
    button.setImageNormal(nullptr, nullptr);
    EXPECT_FALSE(button.hovering());
}

TEST_F(ButtonHoverComplexTest, TitleIsBlackOnAWhiteFaceAndWhiteOnAnyOther) {
    button.setTitle("Proceed");
    auto whiteInk = [](QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
    auto darkInk = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    QImage image = render();
    // On the red face the title is drawn in light ink with no dark pixels.
    EXPECT_TRUE(bandHas(image, whiteInk));
    EXPECT_FALSE(bandHas(image, darkInk));

    button.setFillColor(Qt::white);
    image = render();
    EXPECT_TRUE(bandHas(image, darkInk));

    // White that is not fully opaque counts as any other colour.
    button.setFillColor(QColor::fromRgbF(1, 1, 1, 0.9f));
    // Drawn over black so a translucent face cannot look dark from the magenta showing through; no
    // dark ink means the 0.9-alpha white is treated as any other colour.
    image = renderOn(button, Qt::black);
    EXPECT_FALSE(bandHas(image, darkInk));
}

TEST_F(ButtonHoverComplexTest, SmallImageSitsInTheMiddle) {
    const QPixmap small = solidPixmap(Qt::green, 9);
    button.setSmallImage(&small);
    const QImage image = render();
    // A 9 x 9 image centred in 200 x 40 spans about columns 96 to 104, so column 110 is face.
    EXPECT_TRUE(colorNear(image.pixelColor(100, 20), Qt::green));
    EXPECT_TRUE(colorNear(image.pixelColor(110, 20), kFace));
    // A larger picture is drawn at 9 x 9.
    const QPixmap large = solidPixmap(Qt::green, 40);
    button.setSmallImage(&large);
    EXPECT_TRUE(colorNear(render().pixelColor(100, 20), Qt::green));
    EXPECT_TRUE(colorNear(render().pixelColor(110, 20), kFace));
}

// The image form is checked on a 400 x 100 button.
class ImageFormTest : public ButtonHoverComplexTest {
protected:
    void SetUp() override {
        button.resize(400, 100);
        button.setFillColor(kFace);
    }
};

TEST_F(ImageFormTest, PictureIsDrawnAtSixtyFourPoints) {
    const QPixmap large = solidPixmap(Qt::blue, 128);
    button.setImageNormal(&large, nullptr);
    QImage image = render();
    // C is the button inset by 10; the picture starts 50 into it, centred.
    EXPECT_TRUE(colorNear(image.pixelColor(60, 18), Qt::blue));
    EXPECT_TRUE(colorNear(image.pixelColor(123, 81), Qt::blue));
    EXPECT_TRUE(colorNear(image.pixelColor(125, 50), kFace));
    EXPECT_TRUE(colorNear(image.pixelColor(60, 16), kFace));

    QImage exact(64, 40, QImage::Format_ARGB32);
    exact.fill(Qt::blue);
    const QPixmap ownSize = QPixmap::fromImage(exact);
    button.setImageNormal(&ownSize, nullptr);
    image = render();
    // A 64 x 40 picture keeps its height, centred at (100 - 40) / 2 = 30, so row 27 is still face.
    EXPECT_TRUE(colorNear(image.pixelColor(60, 30), Qt::blue));
    EXPECT_TRUE(colorNear(image.pixelColor(60, 27), kFace));
}

TEST_F(ImageFormTest, PressedCornerShowsTriangleAndArrow) {
    const QPixmap picture = solidPixmap(Qt::blue, 64);
    const QPixmap arrow = solidPixmap(Qt::green, 48);
    button.setImageNormal(&picture, nullptr);
    mouse(QEvent::MouseButtonPress, {200, 50});
    QImage image = render();
    // Pressed marks use black at 40 % over the face: (120, 24, 24).
    const QColor dark = over(Qt::black, 0.4, kFace);
    EXPECT_TRUE(colorNear(image.pixelColor(380, 18), dark));   // triangle
    EXPECT_TRUE(colorNear(image.pixelColor(350, 40), kFace));  // below its diagonal
    EXPECT_TRUE(colorNear(image.pixelColor(200, 3), dark));    // 6-point border
    EXPECT_TRUE(colorNear(image.pixelColor(200, 7), kFace));
    mouse(QEvent::MouseButtonRelease, {200, 50});

    button.setImageNormal(&picture, &arrow);
    mouse(QEvent::MouseButtonPress, {200, 50});
    image = render();
    // With an arrow given, it is drawn over the triangle in the top-right corner.
    EXPECT_TRUE(colorNear(image.pixelColor(380, 18), Qt::green));
    EXPECT_TRUE(colorNear(image.pixelColor(371, 7), Qt::green));
    mouse(QEvent::MouseButtonRelease, {200, 50});
    // Not pressed: no corner marks.
    EXPECT_TRUE(colorNear(render().pixelColor(380, 18), kFace));
}

TEST_F(ImageFormTest, HoverDrawsALightBorderOnly) {
    const QPixmap picture = solidPixmap(Qt::blue, 64);
    button.setImageNormal(&picture, nullptr);
    button.mouseEntered();
    const QImage image = render();
    // Hover in this form only lightens the border, white at 25 % over the face, and leaves the
    // inside at row 8 unchanged.
    EXPECT_TRUE(colorNear(image.pixelColor(200, 3), over(Qt::white, 0.25, kFace)));
    EXPECT_TRUE(colorNear(image.pixelColor(200, 8), kFace));
}

}  // namespace
