/*
 * Checks the caption buttons' faces, hover frames, disabled look and hand-cursor area by rendering
 * each button and sampling pixels. The fixture builds a fresh 1012x521 ViewTransparent overlay for
 * each test. Buttons handed that overlay with setViewTransparent can show a hover frame and a
 * hand. A second ViewTransparent built later counts as a dialog above the button, and
 * HoverButtonSettingsApply then ignores mouse entry. Each such extra overlay gets
 * postRemovedNotification before it goes out of scope. handCursorRect is read after a render in
 * most checks.
 */
#include <memory>

#include "ButtonSettingsSaved.h"
#include "ButtonStartupIssues.h"
#include "ControlsTestSupport.h"
#include "HoverButtonSettingsApply.h"

using namespace controls;
using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::rgbF;

namespace {

// kTurquoise is the filled face of the settings button. kHoverFrame is the hover frame shared by
// both hovering kinds. kGrey is the disabled fill, and kStartupBlue is the startup button at rest.
const QColor kTurquoise = rgbF(0.34901960784313724, 0.7607843137254902, 0.8470588235294118);
const QColor kHoverFrame = rgbF(0.2314, 0.7412, 0.9333);
const QColor kGrey(128, 128, 128);
const QColor kStartupBlue = rgbF(0.0627, 0.5373, 0.8353);

class CaptionButtons : public ::testing::Test {
protected:
    // A new overlay per test keeps one test's hover gating from seeing another test's overlays.
    void SetUp() override { overlay = std::make_unique<ViewTransparent>(QRect(0, 0, 1012, 521)); }
    std::unique_ptr<ViewTransparent> overlay;
};

// Only the exact captions "Apply", "OK" and "Cancel" stay unfilled. A trailing blank, any other
// word or an empty title gets the turquoise fill. The tolerance of 60 only asks an unfilled corner
// to stay near the backdrop.
TEST_F(CaptionButtons, SettingsApplyFillsAllButThePlainCaptions) {
    struct Case {
        const char* title;
        bool filled;
    } cases[] = {{"Apply", false}, {"OK", false}, {"Cancel", false}, {"OK ", true}, {"Cancel ", true},
                 {"Yes", true},    {"", true}};
    for (const Case& c : cases) {
        HoverButtonSettingsApply button;
        button.resize(120, 30);
        button.setTitle(QString::fromUtf8(c.title));
        EXPECT_EQ(button.title(), QString::fromUtf8(c.title)) << "blanks are kept";
        const QColor corner = renderOn(button, Qt::magenta).pixelColor(1, 1);
        EXPECT_TRUE(colorNear(corner, c.filled ? kTurquoise : QColor(Qt::magenta), c.filled ? 3 : 60))
            << "'" << c.title << "'";
    }
}

TEST_F(CaptionButtons, SettingsApplyHoverFrameIsGatedOnTheOverlay) {
    HoverButtonSettingsApply button;
    button.resize(120, 30);
    button.setTitle("Yes");
    button.setViewTransparent(overlay.get());
    button.mouseEntered();
    ASSERT_TRUE(button.hovering());
    QImage image = renderOn(button);
    EXPECT_TRUE(colorNear(image.pixelColor(1, 15), kHoverFrame)) << "3-point frame just inside the edge";
    // Pixel 4 lies past the three frame pixels 1 to 3, so it shows the face.
    EXPECT_TRUE(colorNear(image.pixelColor(4, 15), kTurquoise)) << "and no wider";
    EXPECT_EQ(button.handCursorRect(), button.rect());

    button.mouseExited();
    // A second dialog above this button's own: entry is ignored, no hand.
    ViewTransparent above(QRect(0, 0, 1012, 521));
    button.mouseEntered();
    EXPECT_FALSE(button.hovering());
    image = renderOn(button);
    EXPECT_TRUE(colorNear(image.pixelColor(1, 15), kTurquoise));
    EXPECT_TRUE(button.handCursorRect().isEmpty());
    above.postRemovedNotification();
}

TEST_F(CaptionButtons, SettingsApplyDisabledLook) {
    HoverButtonSettingsApply button;
    button.resize(120, 30);
    button.setTitle("Yes");
    button.setViewTransparent(overlay.get());
    button.mouseEntered();
    button.setDisabled(true);
    EXPECT_TRUE(button.disabled());
    EXPECT_FALSE(button.isEnabled()) << "a disabled button takes no clicks";
    const QImage image = renderOn(button);
    EXPECT_TRUE(colorNear(image.pixelColor(1, 15), kGrey)) << "grey fill and no frame even while hovered";
    EXPECT_TRUE(button.handCursorRect().isEmpty());
    // The caption is light grey (0.875), never white.
    int light = 0, white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const QColor p = image.pixelColor(x, y);
            light += colorNear(p, QColor(223, 223, 223), 2) ? 1 : 0;
            white += p == QColor(Qt::white) ? 1 : 0;
        }
    EXPECT_GT(light, 5);
    EXPECT_EQ(white, 0);

    button.setDisabled(false);
    EXPECT_TRUE(button.isEnabled());
    // The hand rect is read after a render, which restores it to the full rect once the button is
    // enabled again.
    renderOn(button);
    EXPECT_EQ(button.handCursorRect(), button.rect());
}

// The settings page's OK, Cancel and Apply show the plain button's own face:
// unlike the window under it, readable, and an enabled button unlike a
// disabled one.
TEST_F(CaptionButtons, SettingsPlainCaptionsHaveAReadableFace) {
    const QColor window(240, 248, 255);
    QColor faces[2];
    for (const char* title : {"OK", "Cancel", "Apply"}) {
        for (bool disabled : {false, true}) {
            HoverButtonSettingsApply button;
            button.resize(90, 30);
            button.setTitle(QString::fromUtf8(title));
            button.setDisabled(disabled);
            const QImage image = renderOn(button, window);
            const QColor face = image.pixelColor(6, 15);
            // The array is indexed by disabled. After the loop, faces[0] holds the enabled face of
            // "Apply", the last title.
            faces[disabled] = face;
            EXPECT_GT(controlstest::contrastRatio(face, window), 1.5) << title << (disabled ? " disabled" : "");
            // The strongest contrast in the caption area against the face must reach 4.5, so that
            // some caption pixels stand out.
            EXPECT_GE(controlstest::strongestContrast(image, QRect(10, 5, 70, 20), face), 4.5)
                << title << (disabled ? " disabled" : "") << ": caption readable on its face";
        }
        // A distance of 40 keeps the enabled and disabled faces clearly apart.
        EXPECT_FALSE(colorNear(faces[0], faces[1], 40)) << title << ": enabled unlike disabled";
    }
    EXPECT_TRUE(colorNear(faces[0], HoverButtonSettingsApply::plainFaceColor()));
}

// The caption is the stored title, drawn once: the plain text() under it
// would show as a second, offset caption.
TEST_F(CaptionButtons, SettingsApplyDrawsItsCaptionOnce) {
    for (const char* title : {"Apply", "Yes"}) {
        HoverButtonSettingsApply titled, both;
        for (HoverButtonSettingsApply* button : {&titled, &both}) {
            button->resize(90, 30);
            button->setTitle(QString::fromUtf8(title));
        }
        // Only `both` also gets the plain text, so identical images show that text() is never
        // drawn.
        both.setText(QString::fromUtf8(title));
        EXPECT_EQ(renderOn(titled), renderOn(both)) << title;
    }
}

TEST_F(CaptionButtons, SettingsApplyTitleIsNotThePlainText) {
    HoverButtonSettingsApply button;
    button.setText("base");
    button.setTitle("Scan");
    // A second setTitle replaces the first, and neither one touches text().
    button.setTitle("Abort");
    EXPECT_EQ(button.title(), "Abort");
    EXPECT_EQ(button.text(), "base");
}

TEST_F(CaptionButtons, SettingsSavedBoxChangesOnHover) {
    ButtonSettingsSaved button;
    button.resize(100, 40);
    button.setViewTransparent(overlay.get());
    QImage image = renderOn(button);
    // Border (0.2078, 0.5961, 0.9882); box grey 0.875 at the top edge fading
    // to half toward the white beneath at the bottom.
    EXPECT_TRUE(colorNear(image.pixelColor(0, 20), rgbF(0.2078, 0.5961, 0.9882)));
    EXPECT_TRUE(colorNear(image.pixelColor(50, 1), QColor(223, 223, 223), 4));
    // At the bottom edge the red channel must be more than 8 above the top edge's red, which bears
    // out the fade toward white.
    EXPECT_GT(image.pixelColor(50, 38).red(), image.pixelColor(50, 1).red() + 8) << "lighter toward the bottom";

    // This button hovers without checking for an overlay, so the hover colours appear at once.
    button.mouseEntered();  // plain hover: no gate
    image = renderOn(button);
    EXPECT_TRUE(colorNear(image.pixelColor(0, 20), rgbF(0.4941, 0.7059, 0.9176)));
    EXPECT_TRUE(colorNear(image.pixelColor(50, 1), rgbF(0.8667, 0.9294, 0.9882), 4));

    ViewTransparent above(QRect(0, 0, 1012, 521));
    button.mouseExited();
    // Entry after `above` exists still hovers, unlike the settings button.
    button.mouseEntered();
    EXPECT_TRUE(button.hovering()) << "this one hovers whatever covers it";
    above.postRemovedNotification();
}

TEST_F(CaptionButtons, StartupIssuesButton) {
    ButtonStartupIssues button;
    button.resize(120, 30);
    button.setText("Optimize");
    button.setViewTransparent(overlay.get());
    EXPECT_TRUE(colorNear(renderOn(button).pixelColor(1, 15), kStartupBlue));
    button.mouseEntered();
    EXPECT_TRUE(colorNear(renderOn(button).pixelColor(1, 15), kHoverFrame));
    EXPECT_EQ(button.handCursorRect(), button.rect());

    button.setDisabled(true);
    EXPECT_FALSE(button.isEnabled());
    // Disabling greys the face and empties the hand rect even while hovered.
    EXPECT_TRUE(colorNear(renderOn(button).pixelColor(1, 15), kGrey));
    EXPECT_TRUE(button.handCursorRect().isEmpty());
    button.setDisabled(false);
    renderOn(button);
    EXPECT_EQ(button.handCursorRect(), button.rect());

    // Without an overlay: no hover frame and no hand.
    ButtonStartupIssues loose;
    loose.resize(120, 30);
    // No overlay was set, so entry neither hovers nor gives a hand.
    loose.mouseEntered();
    EXPECT_FALSE(loose.hovering());
    renderOn(loose);
    EXPECT_TRUE(loose.handCursorRect().isEmpty());
}

}  // namespace
