#pragma once
// Pellowin's own drawing: the home page with its eight lines of text, the
// results page's blue background, the two home-page tiles, and the three
// cells of the groups outline (name or path, size, file icon).
// Main thread only.
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

#include "ButtonHoverComplex.h"

namespace pellowin {

// Page blue: (0.1176, 0.451, 0.6471).
QColor pageBlue();

// The home page: page blue, a white panel, and the title and tile texts.
class ViewBackground : public QWidget {
    Q_OBJECT
public:
    explicit ViewBackground(QWidget* parent = nullptr);
    bool isOpaque() const { return true; }
    // The eight texts and the boxes they are drawn in, in the view's own
    // (top-down) coordinates, for a view of this height.
    struct HomeLine {
        QString text;
        QFont font;
        QRectF box;
    };
    static std::vector<HomeLine> homeLines(int viewHeight);
    static constexpr int kTextBoxLeft = 90;
    static constexpr int kTextBoxWidth = 400;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The results page: page blue.
class ViewBackgroundTree : public QWidget {
    Q_OBJECT
public:
    explicit ViewBackgroundTree(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A home-page tile: its fill, a 110-point picture centred, the title in white
// at the top left. Hover, pressed and disabled look alike.
class ButtonHoverComplex : public toolkit::ButtonHoverComplex {
    Q_OBJECT
public:
    using toolkit::ButtonHoverComplex::ButtonHoverComplex;
    // Wide enough for the title on one line beside its 10-point margins.
    static int widthForTitle(const QString& title, int atLeast);

protected:
    void drawButton(QPainter& painter, const QRectF& dirty) override;
};

// "name  (N found)" in bold with the count part gray for a group row; the
// member's path, middle-truncated, red once the file is gone (looked up by
// the file's own bytes, so a name the text cannot hold is not taken for gone).
class OutlineViewDescriptionCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The size text, right-aligned 10 points short of the edge, bold for a group.
class TextCellNumber : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A 16-point icon of the file, of its type when it is gone, or a generic one.
class OutlineViewDisclosureCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // `nativePath`: the file's path as the file system names it.
    static QIcon iconForPath(const QByteArray& nativePath);
};

}  // namespace pellowin
