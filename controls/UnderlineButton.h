#pragma once
// The underlined text button beside the main action button. Its caption
// follows its state: 0 and 4 "Scan Again", 1 and 3 "Cancel", 2 "Skip"
// (right-aligned, 11-point, dark grey 0.25, underlined); any other state
// keeps the caption it had. While nothing covers it, the hand cursor shows
// over the caption's width plus 5 points at the right edge (over the whole
// button for a state without a caption). No hover look.
#include "HoverTrackingButton.h"

namespace controls {

class UnderlineButton : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit UnderlineButton(QWidget* parent = nullptr);

    int buttonState() const { return buttonState_; }
    // Stores the state, sets the caption for it and refreshes the cursor area.
    void setButtonState(int state);

    // The caption of a state, or an empty string for a state without one.
    static QString captionForState(int state);
    static CaptionStyle captionStyle();

protected:
    QRect handCursorArea() const override;

private:
    int buttonState_ = 0;
};

}  // namespace controls
