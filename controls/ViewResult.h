#pragma once
// Background of the result dialogs: white with a 6-point muted-red frame and a
// red title band directly under the frame's top side.
#include "DialogBackgroundView.h"

namespace controls {

class ViewResult : public DialogBackgroundView {
    Q_OBJECT
public:
    explicit ViewResult(QWidget* parent = nullptr);

protected:
    void drawDesign(QPainter& painter) override;
};

}  // namespace controls
