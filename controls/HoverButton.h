#pragma once
// The large main action button of the main window: a face in the state's
// colour (taken from the corner of the state's image), a two-line caption, the
// state image at its right end, and a dark translucent border while hovered.
// The engine drives its state; what a click does is decided by the action
// connected to clicked(), which reads buttonState().
//
//   state 0  "Continue" / "Click Here"            green
//   state 1  "Fix Errors" / "Click Here"          orange
//   state 2  "We Are Scanning" / "Please Wait..." flat light grey, no image
//   state 3  "We Are Fixing" / "Please Wait..."   flat light grey, no image
//   state 6  "Continue" (green) after a scan that found issues (as set by
//            setAfterScanning), otherwise "Run Optimizer" (blue); "Click
//            Here"; 24-point title
//
// Hover look and hand cursor only in states 0, 1 and 6, and only while the
// button's overlay counts no dialog (the main button gets the hidden start-up
// overlay).
#include <QPixmap>
#include <cstdint>

#include "HoverTrackingButton.h"

namespace controls {

class HoverButton : public HoverTrackingButton {
    Q_OBJECT
public:
    static constexpr qreal kImageSide = 80;

    explicit HoverButton(QWidget* parent = nullptr);

    int buttonState() const { return buttonState_; }
    // Stores the state and redraws.
    void setButtonState(int state);

    // Whether a scan has ended (until the next scan or a clean starts, or a
    // clean ends), and the issues it found; redraws.
    void setAfterScanning(bool afterScanning, std::uint64_t issuesFound);
    bool afterScanning() const { return afterScanning_; }
    // State 6 reads "Continue": the scan that ended found issues.
    bool continuesAfterScan() const { return afterScanning_ && issuesFound_ != 0; }

    // The three state images (not owned; they must outlive the button's use).
    void setImageGreenOrangeBlue(const QPixmap* green, const QPixmap* orange, const QPixmap* blue);

    // The caption lines as of the last draw.
    QString title() const { return title_; }
    QString subTitle() const { return subTitle_; }

    // True while a press on the button is being tracked.
    bool mouseDown() const { return mouseDown_; }

    // Rounds the button's corners (the main window gives it 40 points).
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return cornerRadius_; }

protected:
    QRect handCursorArea() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool stateHovers() const;

    int buttonState_ = 0;
    bool afterScanning_ = false;
    std::uint64_t issuesFound_ = 0;
    QString title_;
    QString subTitle_;
    const QPixmap* imageGreen_ = nullptr;
    const QPixmap* imageOrange_ = nullptr;
    const QPixmap* imageBlue_ = nullptr;
    bool mouseDown_ = false;
    qreal cornerRadius_ = 0;
};

}  // namespace controls
