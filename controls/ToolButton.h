#pragma once
// An image ("fixIssues.png" of the application's resources) with the caption
// "Open". It does not follow the mouse and has no cursor of its own.
#include "HoverTrackingButton.h"

namespace controls {

class ToolButton : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ToolButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace controls
