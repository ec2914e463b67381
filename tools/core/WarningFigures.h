#pragma once
// The figures and texts of the warnings rows and of the tools' result lines.
// No state: safe on any thread.
#include <QColor>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

#include "WarningEntry.h"

namespace ostrelle {

// used × 100 / total, truncating; 0 for a total of 0.
std::uint64_t usedPercent(std::uint64_t used, std::uint64_t total);

// The colours of a row's figure.
QColor warningBlue();    // below the threshold
QColor warningOrange();  // past it
// The grey of the rest of the title: black blended a quarter toward white.
QColor warningTitleGrey();

struct WarningTitle {
    QString text;                       // "<name>:  <figure><unit>"
    qsizetype figureStart = 0;          // first character after the colon
    std::optional<QColor> figureColor;  // none: the whole title is grey
};
WarningTitle warningTitle(const WarningEntry& entry);

// A result dialog's line: a number (28-point type) and a fixed text (16-point
// type) centred together on the dialog's static line.
struct ResultLine {
    qreal numberX = 0, numberWidth = 0;
    qreal trailingX = 0, trailingWidth = 0;
};
// `numberWidth` and `trailingWidth` are the measured text widths.
ResultLine layoutResultLine(const QRectF& staticFrame, qreal numberWidth, qreal trailingWidth);

}  // namespace ostrelle
