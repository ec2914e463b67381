#pragma once
// The two-image close buttons (normal and hover image) of panels and dialogs.
// SmallImageButton takes its hover image only while nothing covers it and
// only in the active window; SmallImageButtonLevel2 hovers whenever the
// pointer is on it while the application is active (small dialogs and corner
// popups). Both show the hand cursor only while nothing covers them, and
// Escape presses one while its dialog is the topmost (ViewTransparent).
#include <QPixmap>

#include "HoverTrackingButton.h"

namespace controls {

class SmallImageButton : public HoverTrackingButton {
    Q_OBJECT
public:
    static constexpr QSize kImageSize{18, 18};

    explicit SmallImageButton(QWidget* parent = nullptr);

    // Not owned. Redraws.
    void setImageNormalHover(const QPixmap* normal, const QPixmap* hover);

protected:
    SmallImageButton(HoverRule hover, TrackingActivity activity, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap* imageNormal_ = nullptr;
    const QPixmap* imageHover_ = nullptr;
};

class SmallImageButtonLevel2 : public SmallImageButton {
    Q_OBJECT
public:
    explicit SmallImageButtonLevel2(QWidget* parent = nullptr);
};

}  // namespace controls
