#pragma once
// The on/off switch of auto maintenance, drawn from an "on" and an "off"
// image. buttonState 1 is on, any other value off; drawing keeps the button's
// own state() (1 on, 0 off) in step with it, and the settings read that one
// when settings are applied. The hover flag does not change the look.
#include <QPixmap>

#include "HoverTrackingButton.h"

namespace controls {

class ButtonAutoMSwitch : public HoverTrackingButton {
    Q_OBJECT
public:
    static constexpr QSize kImageSize{32, 11};

    explicit ButtonAutoMSwitch(QWidget* parent = nullptr);

    // Not owned. Redraws.
    void setImageONOFF(const QPixmap* on, const QPixmap* off);

    int buttonState() const { return buttonState_; }
    // Stores the state and redraws.
    void setButtonState(int state);

    // The platform button's own on/off state (set by the drawing).
    int state() const { return state_; }
    void setState(int state) { state_ = state; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap* imageON_ = nullptr;
    const QPixmap* imageOFF_ = nullptr;
    int buttonState_ = 0;
    int state_ = 0;
};

}  // namespace controls
