#pragma once
// Reading what a rich-text label shows: its text as runs of one colour.
#include <QColor>
#include <QString>

#include <vector>

class QLabel;

namespace testenv {

struct TextRun {
    QString text;
    QColor color;  // invalid: the label's own colour
};

// The label's text as coloured runs (adjacent fragments of one colour merged).
std::vector<TextRun> runsOf(const QLabel* label);
// The label's text without its markup.
QString plainText(const QLabel* label);

}  // namespace testenv
