#pragma once
// The three-image OK button of the result dialogs (normal, hover, pressed),
// with its title drawn in white bold 20-point type. It hovers whenever the
// pointer is on it; the hand cursor shows only while nothing covers it.
#include <QPixmap>

#include "HoverTrackingButton.h"

namespace controls {

class HoverButtonResultOK : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit HoverButtonResultOK(QWidget* parent = nullptr);

    // Not owned; no redraw.
    void setImageNormalImageHoverImagePressed(const QPixmap* normal, const QPixmap* hover, const QPixmap* pressed);

    // True while the mouse button is held on it.
    bool mouseDown() const { return mouseDown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QPixmap* imageNormal_ = nullptr;
    const QPixmap* imageHover_ = nullptr;
    const QPixmap* imagePressed_ = nullptr;
    bool mouseDown_ = false;
};

}  // namespace controls
