/*
 * Pure helpers for the warnings rows and result dialogs: the used percentage, a row title with its
 * figure's position and colour, and the positions of a result line's number and trailing text.
 */
#include "WarningFigures.h"

namespace ostrelle {

// Integer division truncates: 3 used of 7 gives 42.
std::uint64_t usedPercent(std::uint64_t used, std::uint64_t total) { return total == 0 ? 0 : used * 100 / total; }

QColor warningBlue() { return QColor::fromRgbF(0.149f, 0.4863f, 0.7333f); }
QColor warningOrange() { return QColor::fromRgbF(1.0f, 0.4706f, 0.0706f); }
QColor warningTitleGrey() { return QColor::fromRgbF(0.25f, 0.25f, 0.25f); }

WarningTitle warningTitle(const WarningEntry& entry) {
    const std::string& name = entry.description;
    QString unit;
    std::optional<std::int64_t> threshold;
    // Only three warnings have thresholds; any other name gets no figure colour.
    if (name == kWarningDescriptions[kWarningStartupIssues]) {
        threshold = 8;
    } else if (name == kWarningDescriptions[kWarningDriveUtilization]) {
        unit = QStringLiteral("%");
        threshold = 60;
    } else if (name == kWarningDescriptions[kWarningSystemMemory]) {
        unit = QStringLiteral("%");
        threshold = 75;
    }
    WarningTitle title;
    title.text = QStringLiteral("%1:  %2%3").arg(QString::fromStdString(name)).arg(entry.sizeNum).arg(unit);
    // The index just past the first colon: in "System Memory:  80%" the colon is at 13, so the
    // figure part starts at 14.
    title.figureStart = title.text.indexOf(QLatin1Char(':')) + 1;
    // Strictly greater: a drive at 60 stays blue, and one at 61 turns orange.
    if (threshold) title.figureColor = entry.sizeNum > *threshold ? warningOrange() : warningBlue();
    return title;
}

ResultLine layoutResultLine(const QRectF& staticFrame, qreal numberWidth, qreal trailingWidth) {
    // The pair, with a gap of 15 between them, is centred on the frame. For x 0, width 200, number
    // 40 and trailing 60, x0 is 42.5 and the trailing text starts at 92.5.
    const float lineWidth = float(15 + numberWidth + trailingWidth);
    const float x0 = float(staticFrame.x() + staticFrame.width() * 0.5 - lineWidth * 0.5);
    return {x0, numberWidth + 5, x0 + numberWidth + 10, trailingWidth + 5};
}

}  // namespace ostrelle
