#pragma once
// Background of the about panel: pale grey with a 4-point steel-blue frame.
#include "DialogBackgroundView.h"

namespace controls {

class ViewAboutPanel : public DialogBackgroundView {
    Q_OBJECT
public:
    explicit ViewAboutPanel(QWidget* parent = nullptr);

protected:
    void drawDesign(QPainter& painter) override;
};

}  // namespace controls
