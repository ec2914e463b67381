#pragma once
// The item delegates that draw the rows of the extension lists and of the
// scan-result and auto-maintenance outlines. Each reads its row's object value
// from the model under kCellObjectValueRole at every paint (a QVariant holding
// the struct named below; anything else is shown through its text as the
// description), draws the row's selection background the way the view's style
// does, then draws the whole interior itself.
//
// All texts: bold system font of 12 points, grey 0.5 blended 60 % toward
// black (white 0.2). Icon cells truncate in the middle of the text; the number
// cell truncates at the tail and aligns right.
//
// Icon cells, in the row's own coordinates (r = cell rect inset 2 points left
// and right, midY its middle): icon at x0 = round(r.x + m), centred on midY;
// text at round(x0 + iconWidth + g), centred on midY, up to r's right edge
// (at most r.w - iconWidth - g wide).
//   TableViewListCell     m 0,  g 5,  icon S = 32 (representation's own size)
//   outline cells, roots  m 5,  g 5,  icon 16 x 16
//   outline cells, leaves m 10, g 10, icon 16 x 16
#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "FixedSizeIcon.h"

namespace controls {

inline constexpr int kCellObjectValueRole = Qt::UserRole + 100;

// TableViewListCell's object value: an item's description dictionary.
struct ListCellItem {
    QString description;          // "Description"
    std::optional<QString> path;  // "Path"
    QIcon icon;                   // "Icon" (null when absent)
    // The path's file as the file system names it, where its bytes may not
    // survive a QString (a name that is no UTF-8): what is looked for on the
    // disk in place of `path` when not empty.
    QByteArray nativePath;
};

// The outline cells' object value: a scan-result node.
struct OutlineCellItem {
    QString description;                // "Description Dictionary" -> "Description"
    QIcon descriptionIcon;              // "Description Dictionary" -> "Icon"
    std::optional<QString> path;        // "Description Dictionary" -> "Path"
    QIcon icon;                         // the node's own "Icon"
    bool isRootItem = false;            // the node carries "Is Root Item"
    std::optional<long long> count;     // "Count" (OutlineViewListCell only)
    // The node was never counted (its category was skipped): no count is
    // shown, since a 0 there would read as "nothing found".
    bool skipped = false;
    // Why a store of the node could not be read ("permission denied"), or
    // empty: its count is then only what could be read.
    QString notRead;
    // A store below the node could not be read.
    bool partlyUnread = false;
    // A stop cut the node's count short after it had counted something: the
    // count is part of what is there.
    bool partlyCounted = false;
};

// One coloured stretch of a cell's text.
struct CellTextRun {
    QString text;
    QColor color;
};

// What an icon cell draws for one row: the icon and where it goes, the text
// rectangle, and the full text as coloured runs (truncation to the width is
// done when drawing).
struct CellLayout {
    SizedIcon icon;
    QRectF iconRect;
    QRectF textRect;
    QList<CellTextRun> runs;
    QString text() const;
};

// Dark grey of the cell texts, and the count colours of the outline cell.
QColor cellTextColor();
QColor cellCountZeroColor();     // device RGB (0.1804, 0.549, 0.1608)
QColor cellCountNonZeroColor();  // device RGB (0.7216, 0.0157, 0.0157)
QColor cellCountSkippedColor();  // device RGB (1.0, 0.4706, 0.0706)
QFont cellFont();

// The desktop's icon for a file (also for a missing one); a seam for tests.
// nullptr restores the default provider.
void setWorkspaceIconProvider(std::function<QIcon(const QString& path)> provider);
QIcon workspaceIconForFile(const QString& path);
// The same for a file named by its bytes: a name that is no text (no QString
// names it) gets the icon of what it is, a folder's or, by the type its name
// ends in, a file's.
QIcon workspaceIconForFile(const QByteArray& nativePath);

// Draws the icon of `layout` (when there is one), then its runs in one line,
// truncated in the middle to the text rectangle's width.
void drawCellLayout(QPainter& painter, const CellLayout& layout);

// Icon, name and path cell of the extension lists: the description, red when
// the item has a path and nothing exists there; the workspace icon of the
// path (of its bytes when the item has them), or else "Icon".
class TableViewListCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSide = 32;
    using QStyledItemDelegate::QStyledItemDelegate;

    static CellLayout layoutFor(const QRectF& cellRect, const ListCellItem& item);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Size cell of the extension lists: the object value's text (a list gives its
// first element), right-aligned in x = r.x, width r.w - 10, ending 12 points
// short of the cell's right edge.
class TextCellNumber : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString textFor(const QVariant& objectValue);
    static QRectF textRectFor(const QRectF& cellRect);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "Issue" cell of the scan-result outline: "<Description>: <Count>"; when the
// row is selected all white; otherwise the description and the colon dark
// grey and the rest (from the blank after the colon) green for a count of 0
// (or none), red for any other count; a node never counted reads "Skipped"
// in orange; a node a store of which could not be read adds "Could not be
// read: <why>" after its count, in orange, and a node with a store below it
// not read adds "Not All Read"; either takes the place of a count of 0, which
// would read as nothing found. A count a stop cut short is orange and adds
// "Partly Counted", in orange.
class OutlineViewListCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSide = 16;
    using QStyledItemDelegate::QStyledItemDelegate;

    static CellLayout layoutFor(const QRectF& cellRect, const OutlineCellItem& item, bool highlighted);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "AutoM What To Clean" cell of the auto-maintenance outline: the description
// alone, white when selected, dark grey otherwise.
class OutlineViewAutoMCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSide = 16;
    using QStyledItemDelegate::QStyledItemDelegate;

    static CellLayout layoutFor(const QRectF& cellRect, const OutlineCellItem& item, bool highlighted);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace controls

Q_DECLARE_METATYPE(controls::ListCellItem)
Q_DECLARE_METATYPE(controls::OutlineCellItem)
