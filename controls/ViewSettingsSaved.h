#pragma once
// Background of the small notices and prompts: white, a 1-point steel-blue frame,
// a light-blue title strip along the top and a very light grey button strip
// along the bottom.
#include "DialogBackgroundView.h"

namespace controls {

class ViewSettingsSaved : public DialogBackgroundView {
    Q_OBJECT
public:
    explicit ViewSettingsSaved(QWidget* parent = nullptr);

protected:
    void drawDesign(QPainter& painter) override;
};

}  // namespace controls
