// The drawn caption buttons: a flat fill or a white box with a gradient, an
// optional hover frame, and a caption centred in the button.
#include <QLinearGradient>
#include <QPainter>

#include "ButtonSettingsSaved.h"
#include "ButtonStartupIssues.h"
#include "HoverButtonSettingsApply.h"
#include "Images.h"
#include "ToolButton.h"

namespace controls {

namespace {

QColor disabledCaptionColor() { return blended(Qt::white, 0.25, grayColor()); }

// The 3-point frame just inside the edge of a hovered button.
void strokeHoverFrame(QPainter& painter, const QRectF& bounds) {
    fillFrame(painter, bounds, 3, QColor::fromRgbF(0.2314f, 0.7412f, 0.9333f));
}

bool isPlainCaption(const QString& title) {
    return title == QLatin1String("OK") || title == QLatin1String("Cancel") || title == QLatin1String("Apply");
}

// The plain button's own face under an unfilled caption: a rounded slab in
// the settings panel's border blue, dark grey while disabled, so the white or
// light grey caption stays readable and an enabled Apply is told from a
// disabled one at a glance. It keeps off the outermost point of each corner.
void drawPlainFace(QPainter& painter, const QRectF& bounds, bool disabled) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disabled ? QColor::fromRgbF(0.35f, 0.35f, 0.35f) : HoverButtonSettingsApply::plainFaceColor());
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 5, 5);
    painter.restore();
}

}  // namespace

// ---- HoverButtonSettingsApply

HoverButtonSettingsApply::HoverButtonSettingsApply(QWidget* parent)
    : HoverTrackingButton(HoverRule::Gated, CursorRule::Standard, TrackingActivity::KeyWindow, parent) {
    // The caption drawn is the stored title; the plain text() stays unseen.
    setBaseDrawsTitle(false);
}

QColor HoverButtonSettingsApply::plainFaceColor() { return QColor::fromRgbF(0.0118f, 0.3725f, 0.5608f); }

void HoverButtonSettingsApply::setDisabled(bool disabled) {
    setEnabled(!disabled);
    disabled_ = disabled;
    update();
}

QRect HoverButtonSettingsApply::handCursorArea() const {
    return disabled_ ? QRect() : HoverTrackingButton::handCursorArea();
}

void HoverButtonSettingsApply::paintEvent(QPaintEvent*) {
    drawBase();
    QPainter painter(this);
    const QRectF bounds(rect());
    QColor captionColor = Qt::white;
    if (isPlainCaption(title_)) drawPlainFace(painter, bounds, disabled_);
    if (disabled_) {
        if (!isPlainCaption(title_)) painter.fillRect(bounds, grayColor());
        captionColor = disabledCaptionColor();
    } else {
        if (!isPlainCaption(title_))
            painter.fillRect(bounds, QColor::fromRgbF(0.34901960784313724f, 0.7607843137254902f, 0.8470588235294118f));
        if (hovering()) strokeHoverFrame(painter, bounds);
    }
    if (!title_.isEmpty())
        drawCaption(painter, bounds.adjusted(2, 2, -2, -2), title_,
                    CaptionStyle{systemFont(14), captionColor, Qt::AlignHCenter, false});
    painter.end();
    finishDraw();
}

// ---- ButtonSettingsSaved

ButtonSettingsSaved::ButtonSettingsSaved(QWidget* parent)
    : HoverTrackingButton(HoverRule::Plain, CursorRule::Standard, TrackingActivity::ActiveApp, parent) {}

void ButtonSettingsSaved::paintEvent(QPaintEvent*) {
    drawBase();
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.fillRect(bounds, Qt::white);
    const QColor box = hovering() ? QColor::fromRgbF(0.8667f, 0.9294f, 0.9882f) : blended(grayColor(), 0.75, Qt::white);
    const QColor border =
        hovering() ? QColor::fromRgbF(0.4941f, 0.7059f, 0.9176f) : QColor::fromRgbF(0.2078f, 0.5961f, 0.9882f);

    painter.save();
    painter.setClipRect(bounds);
    // From the box colour at the top edge to half of it at the bottom.
    QColor faded = box;
    faded.setAlphaF(0.5f);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, box);
    gradient.setColorAt(1, faded);
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(bounds, gradient);
    fillFrame(painter, bounds, 1, border);
    painter.restore();

    if (!title_.isEmpty())
        drawCaption(painter, bounds.adjusted(1, 1, -1, -1), title_,
                    CaptionStyle{systemFont(13), Qt::black, Qt::AlignHCenter, false});
    painter.end();
    finishDraw();
}

// ---- ButtonStartupIssues

ButtonStartupIssues::ButtonStartupIssues(QWidget* parent)
    : HoverTrackingButton(HoverRule::Gated, CursorRule::Standard, TrackingActivity::ActiveApp, parent) {
    // The fill covers the plain look; the caption is drawn below.
    setBaseDrawsTitle(false);
}

void ButtonStartupIssues::setDisabled(bool disabled) {
    setEnabled(!disabled);
    disabled_ = disabled;
    update();
}

QRect ButtonStartupIssues::handCursorArea() const {
    return disabled_ ? QRect() : HoverTrackingButton::handCursorArea();
}

void ButtonStartupIssues::paintEvent(QPaintEvent*) {
    drawBase();
    QPainter painter(this);
    const QRectF bounds(rect());
    QColor captionColor = Qt::white;
    if (disabled_) {
        painter.fillRect(bounds, grayColor());
        captionColor = disabledCaptionColor();
    } else {
        painter.fillRect(bounds, QColor::fromRgbF(0.0627f, 0.5373f, 0.8353f));
        if (hovering()) strokeHoverFrame(painter, bounds);
    }
    if (!text().isEmpty())
        drawCaption(painter, bounds.adjusted(2, 2, -2, -2), text(),
                    CaptionStyle{systemFont(13), captionColor, Qt::AlignHCenter, false});
    painter.end();
    finishDraw();
}

// ---- ToolButton

ToolButton::ToolButton(QWidget* parent)
    : HoverTrackingButton(HoverRule::None, CursorRule::None, TrackingActivity::KeyWindow, parent) {}

void ToolButton::paintEvent(QPaintEvent*) {
    drawBase();
    QPainter painter(this);
    const QPixmap& image = platform::imageNamed("fixIssues.png");
    if (!image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(rect()), image, QRectF(image.rect()));
    }
    // Centred 3 points above the middle.
    const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
    drawCaption(painter, inner.translated(0, -3), QStringLiteral("Open"),
                CaptionStyle{systemFont(14, true), Qt::white, Qt::AlignHCenter, false});
    painter.end();
}

}  // namespace controls
