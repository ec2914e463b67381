#pragma once
// The filled turquoise box, (0, 195, 219)/255, of the corner popup window. The
// window's set-up rounds its corners (12 points); the rounding clips the
// box's children too.
#include <QColor>
#include <QWidget>

namespace controls {

class viewBleed : public QWidget {
    Q_OBJECT
public:
    static QColor boxColor();

    explicit viewBleed(QWidget* parent = nullptr);

    // The colour of the last paint (boxColor() once painted; invalid before).
    QColor fillColor() const { return fillColor_; }

    // Rounds the corners; 0 (the default) keeps them square.
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return cornerRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor fillColor_;
    qreal cornerRadius_ = 0;
};

}  // namespace controls
