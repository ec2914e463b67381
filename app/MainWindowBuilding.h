#pragma once
// Small makers shared by the files that build the main window's views.
// Internal to MainWindow*.cpp.
#include <QLabel>
#include <QRect>
#include <QString>

namespace ostrelle::windowbuilding {

// A label at `frame` in `parent`, with its text and alignment.
inline QLabel* makeText(QWidget* parent, const QRect& frame, const QString& text = {},
                        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(frame);
    label->setAlignment(alignment);
    return label;
}

// An empty label, filled in later.
inline QLabel* makeLabel(QWidget* parent, const QRect& frame,
                         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    return makeText(parent, frame, QString(), alignment);
}

}  // namespace ostrelle::windowbuilding
