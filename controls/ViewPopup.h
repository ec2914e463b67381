#pragma once
// Steel-blue box with a 4-point white frame; a click on it acts at once even
// when its window is not active.
#include "DialogBackgroundView.h"

namespace controls {

class ViewPopup : public DialogBackgroundView {
    Q_OBJECT
public:
    explicit ViewPopup(QWidget* parent = nullptr);
    bool acceptsFirstMouse() const { return true; }

protected:
    void drawDesign(QPainter& painter) override;
};

}  // namespace controls
