/*
 * A large clickable button whose title, subtitle and face follow an integer state set from
 * outside. States 0, 1 and 6 show a coloured image face and react to hover; 2 and 3 show a grey
 * face with a waiting caption. paintEvent draws with drawBase first and finishDraw last,
 * optionally clipped to rounded corners. The face images are held as pointers that the caller
 * provides.
 */
#include "HoverButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace controls {

HoverButton::HoverButton(QWidget* parent)
    : HoverTrackingButton(HoverRule::Gated, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {}

void HoverButton::setButtonState(int state) {
    buttonState_ = state;
    // Only the state is stored here; the caption for it is chosen in paintEvent.
    update();
}

void HoverButton::setAfterScanning(bool afterScanning, std::uint64_t issuesFound) {
    afterScanning_ = afterScanning;
    // The flag and the count are stored and a repaint is asked for; state 6 consults
    // continuesAfterScan() when drawing.
    issuesFound_ = issuesFound;
    update();
}

void HoverButton::setImageGreenOrangeBlue(const QPixmap* green, const QPixmap* orange, const QPixmap* blue) {
    // The pointers are stored, not the pixmaps, and no repaint is asked for. The caller keeps them
    // alive while the button can paint.
    imageGreen_ = green;
    imageOrange_ = orange;
    imageBlue_ = blue;
}

void HoverButton::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

bool HoverButton::stateHovers() const { return buttonState_ == 0 || buttonState_ == 1 || buttonState_ == 6; }

QRect HoverButton::handCursorArea() const {
    // The rect is empty outside states 0, 1 and 6, or whenever nothingCovers() is false.
    return stateHovers() && nothingCovers() ? rect() : QRect();
}

void HoverButton::paintEvent(QPaintEvent*) {
    drawBase();

    const QPixmap* image = nullptr;
    bool greyFace = false;
    bool afterScanContinue = false;
    switch (buttonState_) {
    // title_ and subTitle_ are set while painting, so a state outside these cases shows the
    // caption of the last state painted.
    case 0:
        title_ = QStringLiteral("Continue");
        subTitle_ = QStringLiteral("Click Here");
        image = imageGreen_;
        break;
    case 1:
        title_ = QStringLiteral("Fix Errors");
        subTitle_ = QStringLiteral("Click Here");
        image = imageOrange_;
        break;
    case 2:
        title_ = QStringLiteral("We Are Scanning");
        subTitle_ = QStringLiteral("Please Wait...");
        greyFace = true;
        break;
    case 3:
        title_ = QStringLiteral("We Are Fixing");
        subTitle_ = QStringLiteral("Please Wait...");
        greyFace = true;
        break;
    case 6:
        // State 6 shows "Continue" with the green image, or "Run Optimizer" with the blue one.
        afterScanContinue = continuesAfterScan();
        title_ = afterScanContinue ? QStringLiteral("Continue") : QStringLiteral("Run Optimizer");
        subTitle_ = QStringLiteral("Click Here");
        image = afterScanContinue ? imageGreen_ : imageBlue_;
        break;
    default:
        // Any other state keeps the last caption and has no face.
        break;
    }
    // A null image is treated as none: no face, and the text takes the full width.
    if (image && image->isNull()) image = nullptr;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Smoothing is off while the face's corner is stretched and back on for the image itself.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The clip makes the face and the hover frame follow the rounded corners.
    if (cornerRadius_ > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        painter.setClipPath(rounded);
    }

    const QRectF bounds(rect());
    if (image) {
        // The face is the colour of the image's top-left corner: the first
        // point of the image at its 80-point size, stretched over the button.
        const QRectF corner(0, 0, image->width() / kImageSide, image->height() / kImageSide);
        painter.drawPixmap(bounds, *image, corner);
    } else if (greyFace) {
        painter.fillRect(bounds, blended(grayColor(), 0.5, Qt::white));
    }

    if (hovering() && stateHovers()) {
        // The outer 4 points darkened: a 4-point line on the bounds inset by 2.
        fillFrame(painter, bounds, 4, QColor::fromCmykF(0.0f, 0.0f, 0.0f, 0.8f, 0.4f));
    }

    const QRectF r = bounds.adjusted(5, 5, -5, -5);
    // The title is 24 points only in state 6 with an image, and 28 otherwise; the subtitle is 16.
    CaptionStyle titleStyle{systemFont(image && buttonState_ == 6 ? 24 : 28), Qt::white, Qt::AlignHCenter, false};
    CaptionStyle subStyle{systemFont(16), Qt::white, Qt::AlignHCenter, false};
    const qreal th = lineHeight(titleStyle.font);
    const qreal sh = lineHeight(subStyle.font);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (image) {
        const qreal iw = kImageSide, ih = kImageSide;
        // The image sits against the right edge of r, centred vertically, and the text gets the
        // width to its left.
        const QRectF imageRect(roundPoint(r.x() + r.width() - iw), roundPoint(r.y() + r.height() / 2 - ih / 2), iw, ih);
        painter.drawPixmap(imageRect, *image, QRectF(image->rect()));
        // The title ends 5 points below the middle and the subtitle follows it. With r.y() 5,
        // height 70 and th 30, ty is 5 + 35 - 30 + 5 = 15 and the subtitle starts at 45.
        const qreal ty = roundPoint(r.y() + r.height() / 2 - th + 5);
        drawTextLine(painter, QRectF(r.x(), ty, r.width() - iw, th), title_, titleStyle);
        drawTextLine(painter, QRectF(r.x(), roundPoint(ty + th), r.width() - iw, sh), subTitle_, subStyle);
    } else {
        const qreal ty = roundPoint(r.y() + r.height() / 2 - th + 5);
        drawTextLine(painter, QRectF(r.x(), ty, r.width(), th), title_, titleStyle);
        drawTextLine(painter, QRectF(r.x(), ty + th, r.width(), sh), subTitle_, subStyle);
    }
    painter.end();
    // The painter is ended first, so it is finished before finishDraw runs.
    finishDraw();
}

void HoverButton::mousePressEvent(QMouseEvent* event) {
    // The pressed look is asked for before the base handles the press.
    mouseDown_ = true;
    update();
    HoverTrackingButton::mousePressEvent(event);
}

void HoverButton::mouseReleaseEvent(QMouseEvent* event) {
    // The action goes out first (on a release inside), then the press ends.
    HoverTrackingButton::mouseReleaseEvent(event);
    // Handlers of the action run while mouseDown_ is still true.
    mouseDown_ = false;
    update();
}

}  // namespace controls

