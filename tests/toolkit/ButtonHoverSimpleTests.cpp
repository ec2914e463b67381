/*
 * Renders a 60 x 40 ButtonHoverSimple over magenta and reads its centre pixel, with four solid
 * 20-point pixmaps as its normal, hover, disabled and on-click images. The tests show that only
 * the normal image is drawn whatever enter, press, release and leave events arrive, that a click
 * is sent only for a release inside, that a disabled button dims only once asked to, and that
 * resetButton puts the normal image back only when that is enabled and the button is enabled.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include "../controls/ControlsTestSupport.h"
#include "ButtonHoverSimple.h"

using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::solidPixmap;

namespace {

class ButtonHoverSimpleTest : public testing::Test {
protected:
    void SetUp() override { button.resize(60, 40); }
    QColor centre() { return renderOn(button, Qt::magenta).pixelColor(30, 20); }
    // The release reports no button held; the global point is mapped from the widget point.
    void mouse(QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), button.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }

    toolkit::ButtonHoverSimple button;
    QPixmap normal = solidPixmap(Qt::red, 20);
    QPixmap hover = solidPixmap(Qt::green, 20);
    QPixmap disabled = solidPixmap(Qt::blue, 20);
    QPixmap onClick = solidPixmap(Qt::yellow, 20);
};

TEST_F(ButtonHoverSimpleTest, ShowsTheNormalImageWhateverThePointerDoes) {
    EXPECT_EQ(button.buttonID(), 0);
    button.setImageNormal(&normal, &hover, &disabled, &onClick);
    EXPECT_TRUE(colorNear(centre(), Qt::red));
    QEnterEvent enter(QPointF(30, 20), QPointF(30, 20), QPointF(30, 20));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(colorNear(centre(), Qt::red));
    mouse(QEvent::MouseButtonPress, {30, 20});
    EXPECT_TRUE(colorNear(centre(), Qt::red));
    mouse(QEvent::MouseButtonRelease, {30, 20});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_TRUE(colorNear(centre(), Qt::red));
    // Drawn at its own size, centred.
    EXPECT_TRUE(colorNear(renderOn(button, Qt::magenta).pixelColor(5, 5), Qt::magenta));
}

TEST_F(ButtonHoverSimpleTest, ClickSendsTheActionOnlyWhenReleasedInside) {
    button.setImageNormal(&normal, nullptr, nullptr, nullptr);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    mouse(QEvent::MouseButtonPress, {30, 20});
    mouse(QEvent::MouseButtonRelease, {30, 20});
    EXPECT_EQ(clicks, 1);
    mouse(QEvent::MouseButtonPress, {30, 20});
    mouse(QEvent::MouseButtonRelease, {200, 200});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonHoverSimpleTest, DisabledButtonDimsOnlyWhenAsked) {
    button.setImageNormal(&normal, &hover, &disabled, &onClick);
    button.setEnabled(false);
    // Without setImageDimsWhenDisabled the disabled button still shows the plain red image.
    EXPECT_TRUE(colorNear(centre(), Qt::red));
    button.setImageDimsWhenDisabled(true);
    const QColor dimmed = centre();
    EXPECT_FALSE(colorNear(dimmed, Qt::red));
    EXPECT_FALSE(colorNear(dimmed, Qt::magenta));
    // The dimmed red is neither red nor the background, and keeps no green.
    EXPECT_EQ(dimmed.green(), 0);
    button.setEnabled(true);
    EXPECT_TRUE(colorNear(centre(), Qt::red));
}

TEST_F(ButtonHoverSimpleTest, ImagesGivenOrNot) {
    const QPixmap fromSetUp = solidPixmap(Qt::cyan, 20);
    button.setImage(&fromSetUp);
    EXPECT_TRUE(colorNear(centre(), Qt::cyan));
    // A null normal image clears the current image, so nothing is drawn even though a hover image
    // is given.
    button.setImageNormal(nullptr, &hover, nullptr, nullptr);
    EXPECT_EQ(button.image(), nullptr);
    EXPECT_TRUE(colorNear(centre(), Qt::magenta));
}

TEST_F(ButtonHoverSimpleTest, ResetPutsTheNormalImageBackOnlyWhenEnabledAndAsked) {
    const QPixmap other = solidPixmap(Qt::cyan, 20);
    button.setImageNormal(&normal, &hover, &disabled, &onClick);
    button.setImage(&other);
    // With the flag off, resetButton leaves the image that setImage put in place.
    button.resetButton();  // the flag is off at creation
    EXPECT_EQ(button.image(), &other);
    button.setResetImageWhenNotHovering(true);
    button.setEnabled(false);
    button.resetButton();
    EXPECT_EQ(button.image(), &other);
    button.setEnabled(true);
    button.resetButton();
    EXPECT_EQ(button.image(), &normal);
}

}  // namespace
