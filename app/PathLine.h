#pragma once
// The one-line path text under the main button: a scan shows there the file
// or folder it is looking at. A path longer than the line keeps its start and
// its end and loses whole pieces from its middle to an ellipsis ("…"), so no
// folder or file name is shown cut short; only a last piece that alone is
// too long is itself cut, at its end, with the ellipsis. The label keeps the
// whole text (text() answers it); only the drawing is shortened.
// A scan changes the text many times a second: each text is laid out once
// (measured and drawn from the one layout) and kept until it, the width,
// the font or the direction changes.
// Main thread only.
#include <QLabel>
#include <QTextLayout>

#include <memory>

class QFontMetricsF;

namespace ostrelle {

// What a line `width` points wide shows of `text` in `metrics`' font.
QString elidedPathLine(const QString& text, const QFontMetricsF& metrics, qreal width);

class PathLine : public QLabel {
public:
    explicit PathLine(QWidget* parent = nullptr);

    // The text as drawn at the label's present width and font.
    QString shownText() const;
    // Asks for no more room than the shortened text takes.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text as laid out for the line, made when first asked for.
    struct Shown {
        QString text;
        int width = -1;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QString shown;
        std::unique_ptr<QTextLayout> layout;
    };
    const Shown& shown() const;
    mutable Shown shown_;
};

}  // namespace ostrelle
