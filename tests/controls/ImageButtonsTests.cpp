/*
 * Checks the image-based buttons against solid-colour images, so the colour of one sampled pixel
 * tells which image was drawn. The fixture keeps an overlay named dummy for the main window;
 * showDialog builds a second ViewTransparent that counts as a dialog over it, and removeDialog
 * posts its removal before freeing it. The tests cover which buttons hover or show the hand cursor
 * while a dialog is up, press tracking around clicked, state switching, image swaps and the Fix
 * Now title style.
 */
#include <QApplication>
#include <QMouseEvent>
#include <memory>

#include "ButtonAutoMSwitch.h"
#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"
#include "ButtonWarnings.h"
#include "ControlsTestSupport.h"
#include "HoverButtonClean.h"
#include "HoverButtonResultOK.h"
#include "SmallImageButton.h"

using namespace controls;
using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::solidPixmap;

namespace {

// Normal red, hover green, pressed blue: all are far apart, and each has lightness about 120,
// below the white-caption threshold of 200 used later.
const QColor kNormal(200, 40, 40);
const QColor kHover(40, 200, 40);
const QColor kPressed(40, 40, 200);

// A main window's hidden overlay and, optionally, a dialog shown over it.
class ImageButtons : public ::testing::Test {
protected:
    // dummy exists for every test, so any dialog made by showDialog is counted as covering it.
    void SetUp() override { dummy = std::make_unique<ViewTransparent>(QRect(0, 0, 1012, 521)); }
    void showDialog() { dialog = std::make_unique<ViewTransparent>(QRect(0, 0, 1012, 521)); }
    // The removal is posted before the dialog is freed, so buttons can drop the covered state.
    void removeDialog() {
        dialog->postRemovedNotification();
        dialog.reset();
    }
    QPixmap normal = solidPixmap(kNormal, 36);
    QPixmap hover = solidPixmap(kHover, 36);
    QPixmap pressed = solidPixmap(kPressed, 36);
    std::unique_ptr<ViewTransparent> dummy;
    std::unique_ptr<ViewTransparent> dialog;
};

// SmallImageButton ignores entries while a dialog is up; SmallImageButtonLevel2 still hovers.
// Neither gives the hand cursor then.
TEST_F(ImageButtons, CloseButtonsHoverByTheirRule) {
    SmallImageButton gated;
    SmallImageButtonLevel2 plain;
    // The cast gives the braced list one element type.
    for (SmallImageButton* b : {&gated, static_cast<SmallImageButton*>(&plain)}) {
        b->resize(18, 18);
        b->setImageNormalHover(&normal, &hover);
        b->setViewTransparent(dummy.get());
    }
    EXPECT_TRUE(colorNear(renderOn(gated).pixelColor(9, 9), kNormal));

    gated.mouseEntered();
    EXPECT_TRUE(colorNear(renderOn(gated).pixelColor(9, 9), kHover));
    gated.mouseExited();

    // A dialog opens over them: the gated one ignores entries, the plain one
    // still hovers; neither shows the hand cursor.
    showDialog();
    gated.mouseEntered();
    plain.mouseEntered();
    EXPECT_FALSE(gated.hovering());
    EXPECT_TRUE(plain.hovering());
    EXPECT_TRUE(colorNear(renderOn(gated).pixelColor(9, 9), kNormal));
    EXPECT_TRUE(colorNear(renderOn(plain).pixelColor(9, 9), kHover));
    EXPECT_TRUE(gated.handCursorRect().isEmpty());
    EXPECT_TRUE(plain.handCursorRect().isEmpty());

    // Taken down: the hand cursor is back at the next draw.
    removeDialog();
    renderOn(gated);
    EXPECT_EQ(gated.handCursorRect(), gated.rect());
}

// With no normal image, nothing is drawn at the centre and the cyan background shows.
TEST_F(ImageButtons, MissingImageDrawsNothingInItsPlace) {
    SmallImageButton button;
    button.resize(18, 18);
    button.setImageNormalHover(nullptr, &hover);
    EXPECT_TRUE(colorNear(renderOn(button, Qt::cyan).pixelColor(9, 9), Qt::cyan));
}

TEST_F(ImageButtons, ResultOKShowsPressedImageUntilTheActionHasGoneOut) {
    HoverButtonResultOK ok;
    ok.resize(120, 40);
    ok.setImageNormalImageHoverImagePressed(&normal, &hover, &pressed);
    ok.setText("OK");
    ok.setViewTransparent(dummy.get());
    ok.mouseEntered();
    EXPECT_TRUE(colorNear(renderOn(ok).pixelColor(2, 2), kHover));

    QColor seenAtClick;
    // The slot renders during the click, recording what is on screen when the action goes out.
    QObject::connect(&ok, &QPushButton::clicked, [&] { seenAtClick = renderOn(ok).pixelColor(2, 2); });
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, ok.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&ok, &press);
    EXPECT_TRUE(ok.mouseDown());
    EXPECT_TRUE(colorNear(renderOn(ok).pixelColor(2, 2), kPressed));
    QMouseEvent release(QEvent::MouseButtonRelease, at, ok.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&ok, &release);
    EXPECT_TRUE(colorNear(seenAtClick, kPressed)) << "the action goes out before the pressed image gives way";
    EXPECT_FALSE(ok.mouseDown());
    EXPECT_TRUE(colorNear(renderOn(ok).pixelColor(2, 2), kHover));

    // The caption is drawn in white over the image, shifted right.
    const QImage image = renderOn(ok);
    // Only caption pixels can pass lightness 200, since every image colour has lightness about
    // 120.
    int white = 0;
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 40; ++y) white += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 10);
}

// setImageONOFF takes the hover pixmap as ON. Button state 1 shows ON with base state 1; states 0,
// 2 and -1 all show OFF with base state 0.
TEST_F(ImageButtons, AutoMaintenanceSwitchKeepsTheBaseStateInStep) {
    ButtonAutoMSwitch sw;
    sw.resize(32, 11);
    sw.setImageONOFF(&hover, &normal);
    struct Case {
        int buttonState;
        QColor image;
        int baseState;
    } cases[] = {{1, kHover, 1}, {0, kNormal, 0}, {2, kNormal, 0}, {-1, kNormal, 0}};
    for (const Case& c : cases) {
        sw.setButtonState(c.buttonState);
        EXPECT_EQ(sw.buttonState(), c.buttonState);
        EXPECT_TRUE(colorNear(renderOn(sw).pixelColor(16, 5), c.image)) << "state " << c.buttonState;
        EXPECT_EQ(sw.state(), c.baseState) << "state " << c.buttonState;
    }
    // Hovering sets the flag but leaves the OFF image in place.
    sw.mouseEntered();
    EXPECT_TRUE(sw.hovering());
    EXPECT_TRUE(colorNear(renderOn(sw).pixelColor(16, 5), kNormal)) << "hover does not change the look";
}

// Entering swaps the current image to hover. Leaving keeps it unless resetting is turned on;
// resetButton then clears hover and restores the normal image.
TEST_F(ImageButtons, CleanButtonSwapsItsOwnImageOnHover) {
    HoverButtonClean clean;
    clean.resize(120, 32);
    clean.setImageNormalHoverDisabled(&normal, &hover, nullptr);
    clean.mouseEntered();
    EXPECT_TRUE(clean.hovering());
    EXPECT_EQ(clean.image(), &hover);
    clean.mouseExited();
    EXPECT_EQ(clean.image(), &hover) << "kept unless asked to reset";
    clean.setResetImageWhenNotHovering(true);
    clean.mouseEntered();
    clean.resetButton();
    EXPECT_FALSE(clean.hovering());
    EXPECT_EQ(clean.image(), &normal);
    EXPECT_TRUE(colorNear(renderOn(clean).pixelColor(2, 28), kNormal));

    // With no disabled image, the corner comes out near the cyan background, within a tolerance of
    // 40, and no hand is given.
    clean.setEnabled(false);  // no disabled image: only the base look and "Clean"
    EXPECT_TRUE(colorNear(renderOn(clean, Qt::cyan).pixelColor(2, 28), Qt::cyan, 40));
    EXPECT_TRUE(clean.handCursorRect().isEmpty());
}

// These popup buttons have no overlay set, yet both give the hand cursor over their whole rect
// while a dialog is up.
TEST_F(ImageButtons, PopupButtonsShowTheHandWhateverCoversTheMainWindow) {
    ButtonPopupClose close;
    ButtonPopupFixNow fixNow;
    close.resize(20, 20);
    fixNow.resize(80, 20);
    showDialog();
    renderOn(close);
    renderOn(fixNow);
    EXPECT_EQ(close.handCursorRect(), close.rect());
    EXPECT_EQ(fixNow.handCursorRect(), fixNow.rect());
    removeDialog();
}

// initialize() after setText sets the title style: exactly "Fix Now" gets white, underlined bold
// text, while "Fix now" gets dark grey (64, 64, 64).
TEST_F(ImageButtons, FixNowTitleIsWhiteOnlyForFixNow) {
    ButtonPopupFixNow button;
    button.setText("Fix Now");
    button.initialize();
    EXPECT_EQ(button.attributedTitle(), "Fix Now");
    EXPECT_EQ(button.attributedTitleStyle().color, QColor(Qt::white));
    EXPECT_TRUE(button.attributedTitleStyle().underline);
    EXPECT_TRUE(button.attributedTitleStyle().font.bold());

    button.setText("Fix now");
    button.initialize();
    EXPECT_TRUE(colorNear(button.attributedTitleStyle().color, QColor(64, 64, 64), 1));
}

// The rows follow the overlay rule: no hand without an overlay, the hand over the whole rect with
// a pointing-hand cursor once set, and neither while a dialog is up.
TEST_F(ImageButtons, WarningsRowButtonFollowsTheStandardCursorRule) {
    ButtonWarnings row;
    row.resize(200, 20);
    renderOn(row);
    EXPECT_TRUE(row.handCursorRect().isEmpty()) << "no overlay: no hand";
    row.setViewTransparent(dummy.get());
    renderOn(row);
    EXPECT_EQ(row.handCursorRect(), row.rect());
    EXPECT_EQ(row.cursor().shape(), Qt::PointingHandCursor);
    showDialog();
    renderOn(row);
    EXPECT_TRUE(row.handCursorRect().isEmpty());
    EXPECT_NE(row.cursor().shape(), Qt::PointingHandCursor);
    removeDialog();
}

}  // namespace
