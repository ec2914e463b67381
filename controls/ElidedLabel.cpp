/*
 * Shows a text shortened by elidedPath to fit the label's width, working it out again on each new
 * text and each resize, and puts the full text in a tooltip only when it was shortened.
 */
#include "ElidedLabel.h"

#include <QFontMetricsF>

#include "ElidedPath.h"

namespace controls {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The ignored horizontal policy lets a layout make the label narrower than its text, which is
    // what leaves eliding anything to do.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void ElidedLabel::setWholeText(const QString& text) {
    whole_ = text;
    fit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::fit() {
    // Until a layout has given it its room, the label shows the whole text.
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = testAttribute(Qt::WA_Resized) && room > 0
                              ? elidedPath(whole_, QFontMetricsF(font(), this), room)
                              : whole_;
    setText(shown);
    // The tooltip is cleared whenever the whole text fits, so it only ever repeats text that is
    // hidden.
    setToolTip(shown == whole_ ? QString() : whole_);
}

}  // namespace controls
