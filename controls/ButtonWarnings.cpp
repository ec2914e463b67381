/*
 * Builds the warnings-table text button with no hover rule, the standard cursor rule and no
 * highlight.
 */
#include "ButtonWarnings.h"

namespace controls {

ButtonWarnings::ButtonWarnings(QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    setHighlightsNothing(true);
}

}  // namespace controls
