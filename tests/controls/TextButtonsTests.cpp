/*
 * Tests for the text buttons and tabs: the caption each state or tag shows, the caption's font and
 * colour, the strip where the hand cursor applies, and where the text lands in a rendered image.
 * Each fixture builds one overlay in SetUp. Buttons attach to it through setViewTransparent before
 * their cursor strip is checked. The underline button's expected strip is derived from the same
 * font metrics the test measures with captionWidth.
 */
#include <QFontMetricsF>
#include <cmath>
#include <memory>

#include "ButtonSettingsTop.h"
#include "ButtonSiteLink.h"
#include "ControlsTestSupport.h"
#include "DescriptionButton.h"
#include "MenuButton.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"

using namespace controls;
using controlstest::colorNear;
using controlstest::renderOn;
using controlstest::rgbF;

namespace {

class TextButtons : public ::testing::Test {
protected:
    void SetUp() override { overlay = std::make_unique<ViewTransparent>(QRect(0, 0, 1012, 521)); }
    std::unique_ptr<ViewTransparent> overlay;
};

// Measures with the style's underline applied and rounds up, so the width is a whole pixel count;
// for example, an advance of 20.3 becomes 21.
int captionWidth(const QString& text, const CaptionStyle& style) {
    QFont font = style.font;
    font.setUnderline(style.underline);
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

TEST_F(TextButtons, UnderlineButtonCaptionFollowsItsState) {
    UnderlineButton button;
    // A new button reads its state's caption before any state is set.
    EXPECT_EQ(button.buttonState(), 0);
    EXPECT_EQ(button.attributedTitle(), QStringLiteral("Scan Again"));
    button.resize(150, 20);
    button.setViewTransparent(overlay.get());
    struct Case {
        int state;
        const char* caption;  // shown after the state is set
        bool hasOwn;
    } cases[] = {{2, "Skip", true},       {3, "Cancel", true}, {0, "Scan Again", true}, {1, "Cancel", true},
                 {4, "Scan Again", true}, {5, "Scan Again", false}, {2, "Skip", true},  {-1, "Skip", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        button.setButtonState(c.state);
        EXPECT_EQ(button.buttonState(), c.state);
        EXPECT_EQ(button.attributedTitle(), QString::fromUtf8(c.caption));
        // The strip hugs the right edge and is 5 pixels wider than the caption; a 21-pixel caption
        // gives QRect(124, 0, 26, 20) on the 150-pixel button.
        const QRect expected = c.hasOwn ? QRect(150 - captionWidth(c.caption, UnderlineButton::captionStyle()) - 5, 0,
                                                captionWidth(c.caption, UnderlineButton::captionStyle()) + 5, 20)
                                        : button.rect();
        EXPECT_EQ(button.handCursorRect(), expected);
    }
    const CaptionStyle style = UnderlineButton::captionStyle();
    EXPECT_TRUE(style.underline);
    EXPECT_EQ(style.horizontal, Qt::AlignRight);
    EXPECT_TRUE(colorNear(style.color, QColor(64, 64, 64), 1));
    EXPECT_EQ(style.font.pixelSize(), 11);

    // A newer overlay covers the fixture's overlay, so the button's strip is expected to be empty
    // while it exists.
    ViewTransparent above(QRect(0, 0, 1012, 521));
    button.setButtonState(2);
    EXPECT_TRUE(button.handCursorRect().isEmpty());
    // Posted before `above` is destroyed, so the overlays that counted it count it down again.
    above.postRemovedNotification();
}

TEST_F(TextButtons, UnderlineButtonDrawsItsCaptionAtTheRight) {
    UnderlineButton button;
    button.resize(150, 20);
    button.setButtonState(0);
    const QImage image = renderOn(button);
    // Counts pixels darker than lightness 160 in columns x0 up to x1, over all 20 rows.
    auto darkIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = x0; x < x1; ++x) n += image.pixelColor(x, y).lightness() < 160 ? 1 : 0;
        return n;
    };
    EXPECT_GT(darkIn(100, 150), 10);
    // Nothing dark in the left third means the caption is right-aligned and does not spill left.
    EXPECT_EQ(darkIn(0, 50), 0);
}

TEST_F(TextButtons, SpecsButtonRestylesItsTitle) {
    UnderlineButtonSpecs specs("Full Specs");
    EXPECT_EQ(specs.attributedTitle(), "Full Specs");
    EXPECT_TRUE(specs.attributedTitleStyle().font.bold());
    EXPECT_FALSE(specs.attributedTitleStyle().underline);
    EXPECT_EQ(specs.attributedTitleStyle().horizontal, Qt::AlignRight);
    EXPECT_TRUE(colorNear(specs.attributedTitleStyle().color, rgbF(0.0118, 0.3725, 0.5608), 1));
    specs.resize(100, 20);
    specs.setViewTransparent(overlay.get());
    renderOn(specs);
    // Unlike the underline button, this subclass's cursor strip covers the whole button.
    EXPECT_EQ(specs.handCursorRect(), specs.rect());
}

TEST_F(TextButtons, SiteLinkCursorCoversTheDrawnAddress) {
    ButtonSiteLink link;
    link.resize(300, 20);
    link.setViewTransparent(overlay.get());
    link.initializeButton();
    EXPECT_EQ(link.attributedTitle(), ButtonSiteLink::siteAddress());
    EXPECT_FALSE(link.attributedTitle().isEmpty());
    EXPECT_EQ(link.attributedTitleStyle().horizontal, Qt::AlignLeft);
    const int w = captionWidth(link.attributedTitle(), link.attributedTitleStyle());
    // Mirrors the underline button: the strip starts at the left edge and is the caption width
    // plus 5.
    EXPECT_EQ(link.handCursorRect(), QRect(0, 0, w + 5, 20));

    // The address is drawn from the left edge, inside the strip.
    const QImage image = renderOn(link);
    int inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            if (image.pixelColor(x, y).lightness() < 220) (x < w + 5 ? inside : outside)++;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(TextButtons, DescriptionButtonCaptionComesFromTheTag) {
    // Captions are padded with leading spaces; tags outside 1 to 9 give an empty caption.
    EXPECT_EQ(DescriptionButton::captionForTag(1), "     Junk File");
    EXPECT_EQ(DescriptionButton::captionForTag(8), "     iPhoto Junk");
    EXPECT_EQ(DescriptionButton::captionForTag(9), "         Back");
    EXPECT_EQ(DescriptionButton::captionForTag(0), "");
    EXPECT_EQ(DescriptionButton::captionForTag(10), "");

    DescriptionButton button;
    button.resize(200, 30);
    // The tag decides the title, so this title is replaced by setTag.
    button.setTitle("ignored");
    button.setTag(9);
    QImage image = renderOn(button, Qt::black);
    EXPECT_EQ(button.title(), "         Back");
    int white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) white += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 10) << "Back is drawn in white";

    button.setTag(10);
    image = renderOn(button, Qt::black);
    EXPECT_EQ(button.title(), "");
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black));
    EXPECT_TRUE(button.handCursorRect().isEmpty());
}

TEST_F(TextButtons, MenuButtonIsABlueBar) {
    MenuButton bar;
    bar.resize(200, 30);
    bar.setTitle("Menu");
    const QImage image = renderOn(bar);
    // The top-right corner pixel shows the bar's fill colour across the full width.
    EXPECT_TRUE(colorNear(image.pixelColor(199, 0), rgbF(0.3422222222222222, 0.6274509803921569, 0.9490196078431372)));
}

TEST_F(TextButtons, SettingsTabsLookByClickedAndDisabled) {
    ButtonSettingsTop tab;
    tab.resize(160, 30);
    tab.setTitle("Google Chrome");
    tab.setViewTransparent(overlay.get());
    EXPECT_FALSE(tab.clicked());
    // Pixel (1, 1) samples the tab's background: dark when not clicked, blue once clicked.
    EXPECT_TRUE(colorNear(renderOn(tab).pixelColor(1, 1), QColor(30, 44, 63)));
    tab.setClicked(true);
    EXPECT_TRUE(tab.clicked());
    EXPECT_TRUE(colorNear(renderOn(tab).pixelColor(1, 1), QColor(22, 151, 223)));
    EXPECT_EQ(tab.handCursorRect(), tab.rect());

    tab.setDisabled(true);
    EXPECT_TRUE(tab.disabled());
    EXPECT_FALSE(tab.isEnabled());
    const QImage image = renderOn(tab);
    EXPECT_TRUE(colorNear(image.pixelColor(1, 1), QColor(128, 128, 128)));
    int white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x) white += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    EXPECT_EQ(white, 0) << "a disabled tab's caption is light grey";
    // The strip stays the full rect while disabled, even though isEnabled is false.
    EXPECT_EQ(tab.handCursorRect(), tab.rect()) << "the cursor rule does not look at the disabled flag";
    tab.setDisabled(false);
    EXPECT_TRUE(tab.isEnabled());
}

}  // namespace
