#pragma once
// The action buttons of the startup items, system memory and disk space
// panels: flat blue with the plain text() as a white 13-point caption, the
// 3-point hover frame, and a grey disabled look. Hover is gated on the
// overlay; the hand cursor shows while it is enabled and nothing covers it.
#include "HoverTrackingButton.h"

namespace controls {

class ButtonStartupIssues : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ButtonStartupIssues(QWidget* parent = nullptr);

    void setDisabled(bool disabled);
    bool disabled() const { return disabled_; }

protected:
    QRect handCursorArea() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool disabled_ = false;
};

}  // namespace controls
