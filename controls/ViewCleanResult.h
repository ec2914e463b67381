#pragma once
// White dialog background with corners rounded to 10 points; its children are
// clipped to the rounded shape.
#include "DialogBackgroundView.h"

namespace controls {

class ViewCleanResult : public DialogBackgroundView {
    Q_OBJECT
public:
    explicit ViewCleanResult(QWidget* parent = nullptr);
    static constexpr qreal kCornerRadius = 10;

protected:
    void drawDesign(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace controls
