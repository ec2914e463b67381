#pragma once
// A blue bar with a left-aligned 16-point caption in light grey (0.875).
// No cursor.
#include "HoverTrackingButton.h"

namespace controls {

class MenuButton : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget* parent = nullptr);

    // Keeps a copy; no redraw.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

}  // namespace controls
