// The buttons whose look is text: the underlined state button, the specs and
// site links, the description and menu buttons, and the settings tabs.
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ButtonSettingsTop.h"
#include "ButtonSiteLink.h"
#include "DescriptionButton.h"
#include "MenuButton.h"
#include "UnderlineButton.h"
#include "UnderlineButtonSpecs.h"

namespace controls {

namespace {

// The shared caption grey of the menu button and of a disabled settings tab.
QColor lightCaptionGrey() { return blended(Qt::white, 0.25, grayColor()); }

// A strip `textWidth` + 5 points wide at the left or right edge of `bounds`.
QRect cursorStrip(const QRect& bounds, qreal measuredWidth, bool atRight) {
    // The measured width is rounded up before 5 is added. Example: a caption 37.2 wide gives w =
    // 43, so at the right edge of a 120-wide button the strip spans x 77 to 120.
    const int w = static_cast<int>(std::ceil(measuredWidth)) + 5;
    return atRight ? QRect(bounds.width() - w, bounds.y(), w, bounds.height()) : QRect(0, bounds.y(), w, bounds.height());
}

// A function-local static holds one address shared by every ButtonSiteLink. A button already
// initialised keeps its drawn caption after setSiteAddress() until its initializeButton() runs
// again.
QString& siteAddressCell() {
    static QString address = QStringLiteral("www.zelvanesoftware.com");
    return address;
}

}  // namespace

// ---- UnderlineButton

UnderlineButton::UnderlineButton(QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    setHighlightsNothing(true);
    // A new button is in state 0 and reads as such before anyone sets it.
    setAttributedTitle(captionForState(0), captionStyle());
}

// States 0 and 4, and states 1 and 3, share captions. Any other state yields an empty string,
// which setButtonState() takes as "keep the current caption".
QString UnderlineButton::captionForState(int state) {
    switch (state) {
    case 0:
    case 4:
        return QStringLiteral("Scan Again");
    case 1:
    case 3:
        return QStringLiteral("Cancel");
    case 2:
        return QStringLiteral("Skip");
    default:
        return {};
    }
}

CaptionStyle UnderlineButton::captionStyle() {
    return CaptionStyle{systemFont(11), blended(grayColor(), 0.5, Qt::black), Qt::AlignRight, true};
}

// The state is stored even when it has no caption. The old caption then stays on screen while
// handCursorArea() covers the whole button. resetCursorRects() runs last so the cursor area
// follows the new state.
void UnderlineButton::setButtonState(int state) {
    buttonState_ = state;
    const QString caption = captionForState(state);
    if (!caption.isEmpty()) setAttributedTitle(caption, captionStyle());
    resetCursorRects();
}

// Empty while something covers the button, so no hand cursor shows then. The caption is measured
// with underline on, the way the style draws it.
QRect UnderlineButton::handCursorArea() const {
    if (!nothingCovers()) return {};
    const QString caption = captionForState(buttonState_);
    if (caption.isEmpty()) return rect();
    QFont font = captionStyle().font;
    font.setUnderline(true);
    return cursorStrip(rect(), textWidth(caption, font), true);
}

// ---- UnderlineButtonSpecs

UnderlineButtonSpecs::UnderlineButtonSpecs(const QString& title, QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    // The title is set as plain text first because awakeFromNib() restyles whatever text() holds.
    setText(title);
    awakeFromNib();
}

// Can run again after the text changes to restyle it: bold 11 points, right-aligned, not
// underlined.
void UnderlineButtonSpecs::awakeFromNib() {
    setHighlightsNothing(true);
    setAttributedTitle(text(), CaptionStyle{systemFont(11, true), QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f),
                                            Qt::AlignRight, false});
}

// ---- ButtonSiteLink

ButtonSiteLink::ButtonSiteLink(QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    setHighlightsNothing(true);
}

QString ButtonSiteLink::siteAddress() { return siteAddressCell(); }
void ButtonSiteLink::setSiteAddress(const QString& address) { siteAddressCell() = address; }

// Nothing shows until this is called, because the constructor sets no caption. It reads the shared
// address at call time, then refreshes the cursor rects to fit the new text width.
void ButtonSiteLink::initializeButton() {
    setAttributedTitle(siteAddress(),
                       CaptionStyle{systemFont(11), QColor::fromRgbF(0.3137f, 0.5804f, 0.7216f), Qt::AlignLeft, true});
    resetCursorRects();
}

QRect ButtonSiteLink::handCursorArea() const {
    if (!nothingCovers()) return {};
    // Covers the address where it is drawn: from the left edge, as wide as
    // the drawn text plus 5 points.
    QFont font = attributedTitleStyle().font;
    font.setUnderline(true);
    // With no attributed title the strip is only 5 points wide.
    return cursorStrip(rect(), hasAttributedTitle() ? textWidth(attributedTitle(), font) : 0, false);
}

// ---- DescriptionButton

DescriptionButton::DescriptionButton(QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::None, TrackingActivity::KeyWindow, parent) {}

// Tags 1 to 9 have captions, and their leading spaces shift the text right inside the left-aligned
// caption. Any other tag gives an empty caption, so only the backdrop shows.
QString DescriptionButton::captionForTag(int tag) {
    switch (tag) {
    case 1: return QStringLiteral("     Junk File");
    case 2: return QStringLiteral("     Internet Issues");
    case 3: return QStringLiteral("     Recents");
    case 4: return QStringLiteral("     Trash Files");
    case 5: return QStringLiteral("     App Junk");
    case 6: return QStringLiteral("     Binary Cutter");
    case 7: return QStringLiteral("     Extensions");
    case 8: return QStringLiteral("     iPhoto Junk");
    case 9: return QStringLiteral("         Back");
    default: return {};
    }
}

void DescriptionButton::paintEvent(QPaintEvent*) {
    // The tag decides the caption at every draw, whatever setTitle() gave.
    title_ = captionForTag(tag());
    // Tag 9 draws a larger, 16-point white caption; every other tag draws 12-point black, all
    // bold.
    const bool back = tag() == 9;
    QPainter painter(this);
    // The chosen or not-chosen backdrop, centred under the caption.
    if (const QPixmap* backdrop = image(); backdrop && !backdrop->isNull())
        painter.drawPixmap(QRectF(rect()).center() - QRectF(backdrop->rect()).center(), *backdrop);
    drawCaption(painter, QRectF(rect()).adjusted(2, 2, -2, -2), title_,
                CaptionStyle{systemFont(back ? 16 : 12, true), back ? QColor(Qt::white) : QColor(Qt::black),
                             Qt::AlignLeft, false});
}

// ---- MenuButton

MenuButton::MenuButton(QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::None, TrackingActivity::KeyWindow, parent) {}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // One fixed fill over the whole button on every paint, with no base drawing and no pressed or
    // hover look.
    painter.fillRect(rect(), QColor::fromRgbF(0.3422222222222222f, 0.6274509803921569f, 0.9490196078431372f));
    // An empty title leaves just the fill.
    if (!title_.isEmpty())
        drawCaption(painter, QRectF(rect()).adjusted(2, 2, -2, -2), title_,
                    CaptionStyle{systemFont(16), lightCaptionGrey(), Qt::AlignLeft, false});
}

// ---- ButtonSettingsTop

ButtonSettingsTop::ButtonSettingsTop(QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    setHighlightsNothing(true);
    // The base must not draw the title, because paintEvent() draws its own centred caption over
    // the fill.
    setBaseDrawsTitle(false);
}

// Only the look changes: clicked picks the highlight fill.
void ButtonSettingsTop::setClicked(bool clicked) {
    clicked_ = clicked;
    update();
}

// Blocks input through setEnabled() and keeps its own flag, which paintEvent() reads to pick the
// grey fill and caption.
void ButtonSettingsTop::setDisabled(bool disabled) {
    setEnabled(!disabled);
    disabled_ = disabled;
    update();
}

void ButtonSettingsTop::paintEvent(QPaintEvent*) {
    drawBase();
    QPainter painter(this);
    QColor fill;
    // Disabled wins over clicked: a tab that is both draws grey.
    if (disabled_)
        fill = grayColor();
    else if (clicked_)
        fill = QColor::fromRgbF(0.0863f, 0.5922f, 0.8745f);
    else
        fill = QColor::fromRgbF(0.11764705882352941f, 0.17254901960784313f, 0.24705882352941178f);
    painter.fillRect(rect(), fill);
    if (!title_.isEmpty()) {
        // Exact, case-sensitive matches on these four names get an 11-point caption instead of 13.
        const bool browser = title_ == QLatin1String("Safari") || title_ == QLatin1String("Firefox") ||
                             title_ == QLatin1String("Google Chrome") || title_ == QLatin1String("Opera");
        drawCaption(painter, QRectF(rect()).adjusted(2, 2, -2, -2), title_,
                    CaptionStyle{systemFont(browser ? 11 : 13), disabled_ ? lightCaptionGrey() : QColor(Qt::white),
                                 Qt::AlignHCenter, false});
    }
    // Ended explicitly so that no painter of this method is still active when finishDraw() runs.
    painter.end();
    finishDraw();
}

// Pressing does not change the look; both ends of the press redraw.
void ButtonSettingsTop::mousePressEvent(QMouseEvent* event) {
    update();
    HoverTrackingButton::mousePressEvent(event);
}

void ButtonSettingsTop::mouseReleaseEvent(QMouseEvent* event) {
    HoverTrackingButton::mouseReleaseEvent(event);
    update();
}

}  // namespace controls
