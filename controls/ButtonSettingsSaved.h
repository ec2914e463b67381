#pragma once
// The buttons of the small notices and yes/no prompts: a white box with a
// soft vertical gradient and a one-point border, pale blue with a lighter
// border while hovered, and a black 13-point caption. It hovers whenever the
// pointer is on it; the hand cursor shows while nothing covers it.
#include "HoverTrackingButton.h"

namespace controls {

class ButtonSettingsSaved : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ButtonSettingsSaved(QWidget* parent = nullptr);

    // Keeps a copy of the caption; no redraw.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

}  // namespace controls
