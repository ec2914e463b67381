#pragma once
// Background of the system memory and disk space panels: white with a 1-point
// dark-blue frame.
#include "DialogBackgroundView.h"

namespace controls {

class ViewSystemMemory : public DialogBackgroundView {
    Q_OBJECT
public:
    explicit ViewSystemMemory(QWidget* parent = nullptr);

protected:
    void drawDesign(QPainter& painter) override;
};

}  // namespace controls
