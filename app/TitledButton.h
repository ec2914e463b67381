#pragma once
// Text styles and the plain titled button of the main window: a flat face (an
// image stretched over the button, or a fill colour) with a title drawn in
// its own colour, font and alignment, the way the side bar and the large page
// buttons show theirs.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QString>

#include <optional>

#include "FocusMark.h"

namespace ostrelle {

// A text style: colour (none: the control's own), font, and alignment (none:
// the control's own).
struct TextAttributes {
    std::optional<QColor> foreground;
    QFont font;
    std::optional<Qt::Alignment> alignment;
};

// Text drawn in one style.
struct AttributedString {
    QString text;
    TextAttributes attributes;
};

// A side-bar or button title: the text in that colour, in the system font of
// that size, with the control's own alignment.
AttributedString titleInStyle(const QColor& color, const QString& text, double fontSize);

class TitledButton : public QPushButton, public controls::FocusTextArea {
    Q_OBJECT
public:
    explicit TitledButton(QWidget* parent = nullptr);

    // Stretched over the whole face; a null image shows the fill colour.
    void setBackgroundImage(const QPixmap& image);
    const QPixmap& backgroundImage() const { return background_; }
    void setFillColor(const QColor& color);
    QColor fillColor() const { return fill_; }

    // The title drawn; text() holds the same text.
    void setAttributedTitle(const AttributedString& title);
    const AttributedString& attributedTitle() const { return title_; }

    // Where a title without an alignment of its own goes (centred by default).
    void setTitleAlignment(Qt::Alignment alignment) { alignment_ = alignment; update(); }

    // Where the title lies, as drawn (none without one).
    QRect focusTextArea() const override;

    // Whether a press darkens the face.
    void setHighlightsWhenPressed(bool on) { highlights_ = on; }
    bool highlightsWhenPressed() const { return highlights_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return and Enter press it, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where the title is drawn, and how.
    QRect titleFrame() const;
    int titleFlags() const;

    QPixmap background_;
    QColor fill_ = QColor(38, 124, 187);
    AttributedString title_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    bool highlights_ = true;
};

// Gives a button an attributed title: the custom buttons draw it themselves,
// plain buttons take text, colour and font.
void setAttributedTitle(QAbstractButton* button, const AttributedString& title);

}  // namespace ostrelle
