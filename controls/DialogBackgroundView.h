#pragma once
// Base of the in-window dialogs' background views: a view that paints its own
// design over its whole bounds (whatever part needs repainting) and may take
// the keyboard focus. The dialogs' texts, images and buttons are ordinary
// child widgets.
#include <QColor>
#include <QWidget>

class QPainter;

namespace controls {

class DialogBackgroundView : public QWidget {
    Q_OBJECT
public:
    bool acceptsFirstResponder() const { return true; }

protected:
    explicit DialogBackgroundView(QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    // Paints the whole design; `painter` is clipped to nothing smaller than
    // the bounds.
    virtual void drawDesign(QPainter& painter) = 0;

    // A frame `width` points wide lying wholly inside the bounds.
    void strokeFrame(QPainter& painter, qreal width, const QColor& color) const;
    // Rounds the view's corners and clips its children to them.
    void roundCorners(qreal radius);
};

}  // namespace controls
