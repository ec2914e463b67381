#pragma once
// Labels whose text is drawn in several colours: the result screens' summary
// texts and the outline's totals. The label holds the runs as rich text, so
// its plain text is exactly the concatenated runs.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace ostrelle {

struct ColouredRun {
    QString text;
    std::optional<QColor> color;  // none: the label's own colour
};

inline QString colouredRunsHtml(const QList<ColouredRun>& runs) {
    QString html;
    for (const ColouredRun& run : runs) {
        const QString escaped = run.text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&#32;"));
        if (run.color)
            html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(run.color->name(QColor::HexRgb), escaped);
        else
            html += escaped;
    }
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(html);
}

inline void setColouredText(QLabel* label, const QList<ColouredRun>& runs, std::optional<QFont> font = std::nullopt,
                            std::optional<Qt::Alignment> alignment = std::nullopt) {
    if (!label) return;
    if (font) label->setFont(*font);
    if (alignment) label->setAlignment(*alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::RichText);
    label->setText(colouredRunsHtml(runs));
}

// `text` with the first occurrence of `number` in `color`, the rest in the
// label's own colour.
inline QList<ColouredRun> numberHighlighted(const QString& text, const QString& number, const QColor& color) {
    const qsizetype at = text.indexOf(number);
    if (at < 0) return {{text, std::nullopt}};
    QList<ColouredRun> runs;
    if (at > 0) runs.push_back({text.left(at), std::nullopt});
    runs.push_back({number, color});
    if (at + number.size() < text.size()) runs.push_back({text.mid(at + number.size()), std::nullopt});
    return runs;
}

// A centred count line of the side bar or the issue outline: `format` with
// its "%1" replaced by `count`, the number in the count red.
inline void setCountLine(QLabel* label, const QString& format, std::uint64_t count) {
    static const QColor kCountRed = QColor::fromRgbF(197 / 255.0f, 56 / 255.0f, 41 / 255.0f);
    const QString number = QString::number(qulonglong(count));
    setColouredText(label, numberHighlighted(format.arg(number), number, kCountRed), std::nullopt, Qt::AlignHCenter);
}

}  // namespace ostrelle
