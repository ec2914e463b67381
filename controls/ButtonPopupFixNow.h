#pragma once
// The "Fix Now" button of the corner popup windows: its title restyled by
// initialize() as underlined bold 12-point text, white for "Fix Now" and a
// dark grey (0.25) for any other title. Hand cursor always.
#include "HoverTrackingButton.h"

namespace controls {

class ButtonPopupFixNow : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ButtonPopupFixNow(QWidget* parent = nullptr);

    // Restyles the current text(); sent once, right after the title is given.
    void initialize();
};

}  // namespace controls
