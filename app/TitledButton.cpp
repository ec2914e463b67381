/*
 * Paints a flat push button by hand. The paint event lays down the face: a stretched image if one
 * is set, otherwise a rounded fill when its colour has any alpha. It darkens the face while the
 * button is pressed, then draws a one-line elided title. An attributed title, when it has text,
 * takes the place of text() and font(). titleFrame and titleFlags serve both painting and
 * focusTextArea, so the focus mark matches the drawn text. The free setAttributedTitle sends a
 * title to this class, to hover-tracking buttons, or to plain buttons through text, font and
 * palette.
 */
#include "TitledButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "Drawing.h"
#include "HoverTrackingButton.h"

namespace ostrelle {

AttributedString titleInStyle(const QColor& color, const QString& text, double fontSize) {
    // The alignment is left empty, so the button's own alignment applies.
    return {text, {color, controls::systemFont(fontSize), std::nullopt}};
}

TitledButton::TitledButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

void TitledButton::setBackgroundImage(const QPixmap& image) {
    background_ = image;
    update();
}

void TitledButton::setFillColor(const QColor& color) {
    fill_ = color;
    update();
}

void TitledButton::setAttributedTitle(const AttributedString& title) {
    title_ = title;
    setText(title.text);
    update();
}

void TitledButton::keyPressEvent(QKeyEvent* event) {
    if (!controls::clickOnReturn(*this, event)) QPushButton::keyPressEvent(event);
}

void TitledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving half a pixel in on each side keeps the antialiased rounded edge inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!background_.isNull()) {
        painter.drawPixmap(rect(), background_);
    } else if (fill_.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(face, 4, 4);
        // A disabled button shows its fill 30% lighter.
        painter.fillPath(path, isEnabled() ? fill_ : fill_.lighter(130));
    }
    // The press shade covers the whole rect, square corners included, over either an image or a
    // fill.
    if (highlights_ && isDown()) painter.fillRect(rect(), QColor(0, 0, 0, 50));

    // An attributed title with empty text falls back to text() and the widget font, so a plain
    // setText still draws.
    const QString label = title_.text.isEmpty() ? text() : title_.text;
    if (label.isEmpty()) return;
    painter.setFont(title_.text.isEmpty() ? font() : title_.attributes.font);
    QColor color = title_.attributes.foreground.value_or(palette().color(QPalette::ButtonText));
    // A disabled title keeps its hue at half its alpha; for example, 1.0 becomes 0.5.
    if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.5);
    painter.setPen(color);
    // The title is elided to the frame's width, which is 8 px narrower than the button (4 px each
    // side).
    const QString shown = painter.fontMetrics().elidedText(label, Qt::ElideRight, titleFrame().width());
    painter.drawText(titleFrame(), titleFlags(), shown);
}

QRect TitledButton::titleFrame() const { return rect().adjusted(4, 0, -4, 0); }

int TitledButton::titleFlags() const {
    // A title's own alignment wins over alignment_, and vertical centring is always added.
    return int(title_.attributes.alignment.value_or(alignment_) | Qt::AlignVCenter) | Qt::TextSingleLine;
}

QRect TitledButton::focusTextArea() const {
    const QString label = title_.text.isEmpty() ? text() : title_.text;
    // The rect is empty when there is no label, matching paintEvent's early return.
    if (label.isEmpty()) return {};
    const QFontMetrics metrics(title_.text.isEmpty() ? font() : title_.attributes.font);
    const QString shown = metrics.elidedText(label, Qt::ElideRight, titleFrame().width());
    return metrics.boundingRect(titleFrame(), titleFlags(), shown);
}

void setAttributedTitle(QAbstractButton* button, const AttributedString& title) {
    if (!button) return;
    // qobject_cast gives null for other classes, so each branch is tried in turn.
    if (auto* titled = qobject_cast<TitledButton*>(button)) {
        titled->setAttributedTitle(title);
    } else if (auto* custom = qobject_cast<controls::HoverTrackingButton*>(button)) {
        controls::CaptionStyle style;
        style.font = title.attributes.font;
        if (title.attributes.foreground) style.color = *title.attributes.foreground;
        if (title.attributes.alignment) style.horizontal = *title.attributes.alignment;
        custom->setAttributedTitle(title.text, style);
    } else {
        // Plain buttons lose the alignment, and their palette changes only when a colour is given.
        button->setText(title.text);
        button->setFont(title.attributes.font);
        if (title.attributes.foreground) {
            QPalette pal = button->palette();
            pal.setColor(QPalette::ButtonText, *title.attributes.foreground);
            button->setPalette(pal);
        }
    }
}

}  // namespace ostrelle
