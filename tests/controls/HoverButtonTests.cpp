/*
 * Exercises HoverButton, whose state number chooses its title, subtitle and face colour, the face
 * being read from the top-left corner of the state images. The fixture gives the button three
 * corner pixmaps and an overlay named dummy; a further ViewTransparent built while dummy exists
 * counts as a dialog over it (viewsOverlaidCount becomes 1). While such a dialog is up, entering
 * does not set hover and no hand cursor is given. Each test that builds one calls
 * postRemovedNotification before it goes out of scope.
 */
#include "HoverButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <memory>

#include "ControlsTestSupport.h"

using controls::HoverButton;
using controls::ViewTransparent;
using controlstest::colorNear;

namespace {

// Corner colours of the three state images: green for state 0, orange for state 1, blue for the
// optimizer case of state 6.
const QColor kHoverGreen(30, 160, 60);
const QColor kOrange(240, 140, 20);
const QColor kHoverBlue(30, 90, 200);
// The rest of each state image differs from its corner, so the face colour
// can only come from the corner.
const QColor kImageBody(250, 250, 0);

// Button sized 320 x 100 with a 4-point hover border, which the pixel helpers below sample.
class MainButton : public ::testing::Test {
protected:
    // The images and the overlay are set before any test draws, since the face colour and the
    // cursor rule both depend on them.
    void SetUp() override {
        dummy = std::make_unique<ViewTransparent>(QRect(0, 0, 1012, 521));
        button.resize(320, 100);
        button.setImageGreenOrangeBlue(&green, &orange, &blue);
        button.setViewTransparent(dummy.get());
    }
    // Magenta shows wherever the button draws nothing.
    QImage draw() { return controlstest::renderOn(button, Qt::magenta); }
    // Just inside the 4-point border, left of the caption and image.
    QColor borderPixel(const QImage& image) { return image.pixelColor(1, 50); }
    // Column 8 lies past the 4-point border, on the face.
    QColor facePixel(const QImage& image) { return image.pixelColor(8, 50); }

    // The pixmaps are passed to the button by address, so they are fixture members that outlive
    // every draw.
    QPixmap green = controlstest::cornerPixmap(kHoverGreen, kImageBody);
    QPixmap orange = controlstest::cornerPixmap(kOrange, kImageBody);
    QPixmap blue = controlstest::cornerPixmap(kHoverBlue, kImageBody);
    std::unique_ptr<ViewTransparent> dummy;
    HoverButton button;
};

TEST_F(MainButton, FacesAndCaptionsFollowTheState) {
    struct Case {
        int state;
        std::uint64_t errors;
        bool afterScanning;
        const char* title;
        const char* subTitle;
        QColor face;
    };
    // Grey 0.5 is 127.5; halfway to 255 gives (127.5 + 255) / 2, about 191.
    const QColor lightGrey(191, 191, 191);  // grey 0.5 blended half toward white
    // State 6 reads the after-scanning flag and the error count: after a scan with 3 errors it
    // offers Continue in green; with none, or when not after a scan, it offers Run Optimizer in
    // blue.
    const Case cases[] = {
        {0, 0, false, "Continue", "Click Here", kHoverGreen},
        {1, 0, false, "Fix Errors", "Click Here", kOrange},
        {2, 0, false, "We Are Scanning", "Please Wait...", lightGrey},
        {3, 0, false, "We Are Fixing", "Please Wait...", lightGrey},
        {6, 3, true, "Continue", "Click Here", kHoverGreen},
        {6, 0, true, "Run Optimizer", "Click Here", kHoverBlue},
        {6, 3, false, "Run Optimizer", "Click Here", kHoverBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", errors " << c.errors);
        button.setAfterScanning(c.afterScanning, c.errors);
        button.setButtonState(c.state);
        EXPECT_EQ(button.buttonState(), c.state);
        const QImage image = draw();
        EXPECT_EQ(button.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(button.subTitle(), QString::fromUtf8(c.subTitle));
        EXPECT_TRUE(colorNear(facePixel(image), c.face, 4));
        // (319, 0) is the top-right corner, so the face must fill the border area too when not
        // hovering.
        EXPECT_TRUE(colorNear(image.pixelColor(319, 0), c.face, 4)) << "the face covers the whole button";
    }
}

// State 4 has no caption or face of its own: the title stays at state 1's "Fix Errors", and
// magenta shows through where the face would be.
TEST_F(MainButton, StartsInStateZeroAndKeepsCaptionForUnknownStates) {
    HoverButton fresh;
    EXPECT_EQ(fresh.buttonState(), 0);
    button.setButtonState(1);
    draw();
    button.setButtonState(4);
    const QImage image = draw();
    EXPECT_EQ(button.title(), "Fix Errors");
    EXPECT_TRUE(colorNear(facePixel(image), Qt::magenta, 4)) << "no face in a state without one";
}

TEST_F(MainButton, StateImageSitsAtTheRightEnd) {
    const QImage image = draw();
    // Image rectangle: x = 320 - 5 - 80 = 235, y = 50 - 40 = 10, 80 x 80.
    EXPECT_TRUE(colorNear(image.pixelColor(275, 50), kImageBody, 4));
    // The corner block is side / 8 = 10 pixels, spanning x 235 to 244 and y 10 to 19.
    EXPECT_TRUE(colorNear(image.pixelColor(236, 11), kHoverGreen, 4)) << "the image's own corner";
    EXPECT_TRUE(colorNear(image.pixelColor(230, 50), kHoverGreen, 4)) << "left of the image is face";
}

// While hovering, the border pixel must be at least 30 greener-darker than the face, while the
// face at column 8 is unchanged.
TEST_F(MainButton, HoverBorderOnlyWhileNothingCoversIt) {
    button.mouseEntered();
    ASSERT_TRUE(button.hovering());
    QImage image = draw();
    const QColor dark = borderPixel(image);
    EXPECT_LT(dark.green(), kHoverGreen.green() - 30) << "a dark translucent border";
    EXPECT_TRUE(colorNear(facePixel(image), kHoverGreen, 4)) << "the border is 4 points wide";

    button.mouseExited();
    EXPECT_FALSE(button.hovering());
    EXPECT_TRUE(colorNear(borderPixel(draw()), kHoverGreen, 4));

    // A dialog is shown: entering does not set the flag.
    ViewTransparent dialog(QRect(0, 0, 1012, 521));
    // Constructing the dialog is enough to register it over dummy.
    ASSERT_EQ(dummy->viewsOverlaidCount(), 1);
    button.mouseEntered();
    EXPECT_FALSE(button.hovering());
    draw();
    EXPECT_TRUE(button.handCursorRect().isEmpty());
    dialog.postRemovedNotification();
}

// Leaving clears hover even while a dialog covers the button, so no stuck hover remains after the
// dialog goes.
TEST_F(MainButton, ExitClearsHoverEvenWhileCovered) {
    button.mouseEntered();
    ViewTransparent dialog(QRect(0, 0, 1012, 521));
    button.mouseExited();
    EXPECT_FALSE(button.hovering());
    dialog.postRemovedNotification();
}

// A button with no overlay never hovers and shows no hand. An overlay freed after being set reads
// back as nullptr and behaves the same.
TEST_F(MainButton, NoOverlayMeansNoHoverAndNoHandCursor) {
    HoverButton loose;
    loose.resize(320, 100);
    loose.mouseEntered();
    EXPECT_FALSE(loose.hovering());
    controlstest::renderOn(loose);
    EXPECT_TRUE(loose.handCursorRect().isEmpty());

    // A freed overlay reads as none.
    auto overlay = std::make_unique<ViewTransparent>(QRect(0, 0, 10, 10));
    loose.setViewTransparent(overlay.get());
    overlay.reset();
    EXPECT_EQ(loose.viewTransparent(), nullptr);
    loose.mouseEntered();
    EXPECT_FALSE(loose.hovering());
}

// The hand-cursor rectangle is decided when drawing: the whole button for states 0, 1 and 6, empty
// for the busy states 2 and 3, and empty again once a dialog is up.
TEST_F(MainButton, HandCursorOnlyInClickableStatesAndWhileUncovered) {
    for (int state : {0, 1, 6, 2, 3}) {
        button.setButtonState(state);
        draw();
        const bool clickable = state == 0 || state == 1 || state == 6;
        EXPECT_EQ(button.handCursorRect(), clickable ? button.rect() : QRect()) << "state " << state;
    }
    button.setButtonState(0);
    ViewTransparent dialog(QRect(0, 0, 1012, 521));
    draw();
    EXPECT_TRUE(button.handCursorRect().isEmpty());
    dialog.postRemovedNotification();
}

// In scanning state 2, entering leaves the border the same grey as the face.
TEST_F(MainButton, ScanningStatesShowNoHoverBorder) {
    button.setButtonState(2);
    button.mouseEntered();
    const QImage image = draw();
    EXPECT_TRUE(colorNear(borderPixel(image), QColor(191, 191, 191), 4));
}

// The clicked slot runs while mouseDown() is still true; it only clears after the release has been
// handled.
TEST_F(MainButton, PressIsTrackedUntilTheActionHasGoneOut) {
    bool downWhenClicked = false;
    QObject::connect(&button, &QPushButton::clicked, [&] { downWhenClicked = button.mouseDown(); });
    const QPointF at(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    EXPECT_TRUE(button.mouseDown());
    QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    EXPECT_TRUE(downWhenClicked);
    EXPECT_FALSE(button.mouseDown());
}

}  // namespace
