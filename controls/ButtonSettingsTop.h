#pragma once
// A tab of the settings view or of the cookie page: blue when clicked
// (selected), dark slate when not, grey when disabled, with a centred caption
// (13 points; 11 points for the browser names). The controller keeps one tab
// of a group clicked. Hand cursor over the whole tab while nothing covers it
// (the disabled flag is not looked at); a disabled tab takes no clicks.
#include "HoverTrackingButton.h"

namespace controls {

class ButtonSettingsTop : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ButtonSettingsTop(QWidget* parent = nullptr);

    // Keeps a copy of the caption; no redraw.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }

    // Stores the selected flag and redraws.
    void setClicked(bool clicked);
    bool clicked() const { return clicked_; }

    // Disables the control when true, keeps the flag, redraws.
    void setDisabled(bool disabled);
    bool disabled() const { return disabled_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    bool clicked_ = false;
    bool disabled_ = false;
};

}  // namespace controls
