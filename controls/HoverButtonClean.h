#pragma once
// A three-image button (normal, hover, disabled) with the drawn caption
// "Clean". Entering it makes the hover image the button's own image; leaving
// it puts the normal image back only when asked to. No hand cursor.
#include <QPixmap>

#include "HoverTrackingButton.h"

namespace controls {

class HoverButtonClean : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit HoverButtonClean(QWidget* parent = nullptr);

    // Not owned; clears the hover flag; no redraw.
    void setImageNormalHoverDisabled(const QPixmap* normal, const QPixmap* hover, const QPixmap* disabled);
    void setResetImageWhenNotHovering(bool reset) { resetImageWhenNotHovering_ = reset; }
    bool resetImageWhenNotHovering() const { return resetImageWhenNotHovering_; }
    // The same as a pointer exit.
    void resetButton() { mouseExited(); }

    int buttonID() const { return buttonID_; }
    void setButtonID(int id) { buttonID_ = id; }

    void mouseEntered() override;
    void mouseExited() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int buttonID_ = 0;
    const QPixmap* normalImage_ = nullptr;
    const QPixmap* hoverImage_ = nullptr;
    const QPixmap* disabledImage_ = nullptr;
    bool resetImageWhenNotHovering_ = false;
};

}  // namespace controls
