#pragma once
// The close button of the corner popup windows: its look is the plain
// button's (image from the window's layout); the hand cursor shows always, as
// the popups are windows of their own.
#include "HoverTrackingButton.h"

namespace controls {

class ButtonPopupClose : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ButtonPopupClose(QWidget* parent = nullptr);
};

}  // namespace controls
