#pragma once
// Background of the startup items panel: white, corners rounded to 10 points,
// children clipped to the rounded shape.
#include "DialogBackgroundView.h"

namespace controls {

class ViewStartupIssues : public DialogBackgroundView {
    Q_OBJECT
public:
    explicit ViewStartupIssues(QWidget* parent = nullptr);
    static constexpr qreal kCornerRadius = 10;

protected:
    void drawDesign(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace controls
