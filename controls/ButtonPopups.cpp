/*
 * Sets up the corner popups' close and Fix Now buttons with redraw-only hover and the cursor rule
 * Always, and gives Fix Now its restyled title.
 */
#include "ButtonPopupClose.h"
#include "ButtonPopupFixNow.h"

namespace controls {

ButtonPopupClose::ButtonPopupClose(QWidget* parent)
    : HoverTrackingButton(HoverRule::RedrawOnly, CursorRule::Always, TrackingActivity::ActiveApp, parent) {
    setHighlightsNothing(true);
}

ButtonPopupFixNow::ButtonPopupFixNow(QWidget* parent)
    : HoverTrackingButton(HoverRule::RedrawOnly, CursorRule::Always, TrackingActivity::ActiveApp, parent) {
    setHighlightsNothing(true);
}

void ButtonPopupFixNow::initialize() {
    const QString title = text();
    // Only the exact title "Fix Now" is white; any other text, an empty one included, gets black
    // moved a quarter of the way toward white, a grey of 0.25.
    const QColor color =
        title == QLatin1String("Fix Now") ? QColor(Qt::white) : blended(Qt::black, 0.25, Qt::white);
    setAttributedTitle(title, CaptionStyle{systemFont(12, true), color, Qt::AlignLeft, true});
}

}  // namespace controls
