#pragma once
// The flat turquoise button of the settings page, the prompts and the disk
// usage panel, with a 3-point blue frame while hovered and a grey disabled
// look. Captioned exactly "OK", "Cancel" or "Apply" it draws no fill, so the
// plain button's look shows under the caption; the same words with a trailing
// blank ("OK ", "Cancel ") are filled like any other caption.
//
// Hover is gated on the overlay; the hand cursor shows while it is enabled and
// nothing covers it. The look follows disabled() only.
#include "HoverTrackingButton.h"

namespace controls {

class HoverButtonSettingsApply : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit HoverButtonSettingsApply(QWidget* parent = nullptr);

    // Keeps a copy of the caption; the plain text() is untouched and no redraw
    // is asked for: the new caption shows at the next redraw.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }

    // Disables the control (no clicks) when true, keeps the flag, redraws.
    void setDisabled(bool disabled);
    bool disabled() const { return disabled_; }

    // The face of the plain "OK", "Cancel" and "Apply" buttons while enabled.
    static QColor plainFaceColor();

protected:
    QRect handCursorArea() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    bool disabled_ = false;
};

}  // namespace controls
