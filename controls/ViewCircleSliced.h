#pragma once
// The pie gauge of the memory and disk space panels: a green disc in the
// bounds inset by 10 points, with a blue wedge of radius half the inset width
// growing counter-clockwise from 3 o'clock over `fraction` of the turn.
// Nothing clamps the fraction. Main thread only.
#include <QPointF>
#include <QWidget>

namespace controls {

class ViewCircleSliced : public QWidget {
    Q_OBJECT
public:
    explicit ViewCircleSliced(QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    // Stores the fraction and redraws at once.
    void setFraction(double fraction);
    // (x + major × cos(angle), y + minor × sin(angle)).
    static QPointF getPointOnEllipseForCenter(double x, double y, double majorRadius, double minorRadius,
                                              double angle);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

}  // namespace controls
