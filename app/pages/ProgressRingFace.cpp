// The percentage ring's face (ProgressRingFace.h). Main thread only.
#include "ProgressRingFace.h"

#include <QLabel>
#include <QString>

#include "JESCircularProgressView.h"

namespace ostrelle {

namespace {

// The text beside the number: the percent sign kept clear of its digits.
QString percentSignFor(int value) {
    if (value >= 100) return QStringLiteral("    %");
    if (value >= 10) return QStringLiteral("  %");
    return QStringLiteral("%");
}

}  // namespace

int ProgressRingFace::value() const { return number_->text().toInt(); }

void ProgressRingFace::show(int value) {
    number_->setText(QString::asprintf("%i", value));
    ring_->setProgress(double(float(value) / 100.0f), true);
    percentSign_->setText(percentSignFor(value));
}

void ProgressRingFace::clear() {
    number_->setText(QStringLiteral("0"));
    percentSign_->setText(percentSignFor(0));
    // The ring empties with the number: winding it down would leave an arc
    // beside "0 %" for as long as it turns.
    ring_->setProgress(0.0, false);
}

}  // namespace ostrelle
