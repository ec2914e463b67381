/*
 * Parses the label's text as HTML in a throwaway QTextDocument and walks each block's fragments in
 * order, merging neighbours of one colour. plainText joins those runs with nothing between blocks,
 * so two paragraphs read as one string.
 */
#include "LabelText.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>

namespace testenv {

std::vector<TextRun> runsOf(const QLabel* label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    std::vector<TextRun> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment with no brush gets an invalid QColor, so all uncoloured text compares
            // equal and merges into one run.
            const QColor color = fragment.charFormat().foreground().style() == Qt::NoBrush
                                     ? QColor()
                                     : fragment.charFormat().foreground().color();
            if (!runs.empty() && runs.back().color == color)
                runs.back().text += fragment.text();
            else
                runs.push_back({fragment.text(), color});
        }
    return runs;
}

QString plainText(const QLabel* label) {
    QString text;
    for (const TextRun& run : runsOf(label)) text += run.text;
    return text;
}

}  // namespace testenv
