/*
 * Paints Pellowin's two page backgrounds, its home-page tiles and the three cells of the groups
 * outline. The home page is laid out from the bottom edge, and homeLines turns those bottom-up
 * positions into the top-down boxes that paintEvent draws. Each outline cell first has the style
 * draw only the row's background and selection, through drawCellBackground, then paints its own
 * text or icon from its index's DuplicatesModel roles. The description and icon cells both ask
 * lstat, through pathExists, whether a member's file is still there, using its native path bytes.
 */
#include "PellowinViews.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPaintEvent>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "DuplicatesModel.h"
#include "ElidedPath.h"
#include "ListCells.h"

namespace pellowin {

QColor pageBlue() { return QColor::fromRgbF(0.1176f, 0.451f, 0.6471f, 1.0f); }

namespace {

// Whether anything is at the path, by its own bytes: a name that is no UTF-8
// does not survive a QString.
bool pathExists(const QByteArray& nativePath) {
    // lstat does not follow a link, so a link whose target is gone still counts as present; an
    // empty path counts as gone.
    struct stat st {};
    return !nativePath.isEmpty() && lstat(nativePath.constData(), &st) == 0;
}

QByteArray nativePathOf(const QModelIndex& index) { return index.data(DuplicatesModel::NativePathRole).toByteArray(); }

QFont systemFont(int points, bool bold = false) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The row's background and selection, and nothing of the item's own text or
// icon: the cells draw those themselves. (QStyledItemDelegate::paint fills
// its option from the model again, text included, so it cannot be used.)
void drawCellBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    QStyleOptionViewItem base(option);
    base.text.clear();
    base.icon = QIcon();
    base.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
}

// The home page's eight lines, top to bottom: title, plain, then a heading
// and two plain lines for each tile.
const char* const kHomeLines[] = {
    "Pellowin",
    "Ultimate cleaner to remove duplicate files from your Mac",
    "Find Duplicate - Drive",
    "Choose to search and remove duplicate files",
    "in selected drive in just one go",
    "Find Duplicate - Folder",
    "Click to search and remove duplicate files",
    "in all the folders provided by you",
};

QFont homeLineFont(size_t line) {
    if (line == 0) return systemFont(30);
    return systemFont(13, line == 2 || line == 5);
}

}  // namespace

// Opaque painting lets Qt skip erasing first, so paintEvent must cover the whole event rectangle,
// which its first fill does.
ViewBackground::ViewBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ViewBackground::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), pageBlue());
    // The panel and the lines are laid out from the bottom, as the page was drawn.
    auto flip = [this](double y, double h) { return height() - y - h; };
    painter.fillRect(QRectF(60, flip(40, 382), 890, 382), Qt::white);

    const std::vector<HomeLine> lines = homeLines(height());
    painter.setPen(Qt::black);
    for (const HomeLine& line : lines) {
        painter.setFont(line.font);
        painter.drawText(line.box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, line.text);
    }
}

std::vector<ViewBackground::HomeLine> ViewBackground::homeLines(int viewHeight) {
    const double h30 = QFontMetricsF(homeLineFont(0)).height(), h13 = QFontMetricsF(homeLineFont(1)).height(),
                 h13b = QFontMetricsF(homeLineFont(2)).height();
    // Lower edges of the eight boxes, measured up from the bottom: the title's sits 100 points
    // below the top, and each next edge drops by that line's font height plus 10, plus 40 before a
    // heading, or minus 5 for a tile's second plain line.
    const double y1 = viewHeight - 100;
    const double y2 = y1 - h13 - 10, y3 = y2 - h13b - 40, y4 = y3 - h13 - 10, y5 = y4 - h13 + 5;
    const double y6 = y5 - h13b - 40, y7 = y6 - h13 - 10, y8 = y7 - h13 + 5;
    // Each box has 5 points of slack, except the fifth and eighth lines, whose boxes are just
    // their font's height.
    const double heights[] = {h30 + 5, h13 + 5, h13b + 5, h13 + 5, h13, h13b + 5, h13 + 5, h13};
    const double ys[] = {y1, y2, y3, y4, y5, y6, y7, y8};
    std::vector<HomeLine> lines;
    for (size_t i = 0; i < std::size(kHomeLines); ++i) {
        HomeLine line{tr(kHomeLines[i]), homeLineFont(i), {}};
        // Boxes are placed by their lower edge (the page is laid out from the
        // bottom). A line that wraps in this font grows its box downwards,
        // into the gap below it, rather than being cut off.
        const double wrapped = QFontMetricsF(line.font)
                                   .boundingRect(QRectF(0, 0, kTextBoxWidth, 1000), Qt::TextWordWrap, line.text)
                                   .height();
        // Only growth counts: a line that wraps to two 16-point lines in a 21-point box gains 11
        // points.
        const double extra = std::max(0.0, std::ceil(wrapped) - heights[i]);
        // The top comes from heights[i] alone, so any extra height extends below the lower edge
        // and the line never moves up.
        const double top = viewHeight - ys[i] - heights[i];
        line.box = QRectF(kTextBoxLeft, top, kTextBoxWidth, heights[i] + extra);
        lines.push_back(line);
    }
    return lines;
}

ViewBackgroundTree::ViewBackgroundTree(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ViewBackgroundTree::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), pageBlue());
}

int ButtonHoverComplex::widthForTitle(const QString& title, int atLeast) {
    // The title's advance, rounded up, plus two 10-point margins and 2 points more: a title 97.3
    // points wide needs 120, and an atLeast of 150 wins.
    const int needed = static_cast<int>(std::ceil(QFontMetricsF(systemFont(13)).horizontalAdvance(title))) + 20 + 2;
    return std::max(atLeast, needed);
}

void ButtonHoverComplex::drawButton(QPainter& painter, const QRectF& dirty) {
    painter.fillRect(dirty, fillColor());
    const QRectF inner = dirty.adjusted(10, 10, -10, -10);
    if (const QPixmap* image = normalImage(); image && !image->isNull()) {
        // Fitted inside 110 by 110 with its aspect kept, then centred on the inset with its corner
        // rounded to whole points.
        const QPixmap scaled = image->scaled(110, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPointF at(qRound(inner.center().x() - scaled.width() / 2.0),
                         qRound(inner.center().y() - scaled.height() / 2.0));
        painter.drawPixmap(at, scaled);
    }
    const QFont font = systemFont(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(font);
    // The title sits 15 points below the inner rectangle's top.
    const QRectF titleRect(inner.left(), inner.top() + 15 - metrics.height(), inner.width(), metrics.height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(title(), Qt::ElideRight, inner.width()));
}

void OutlineViewDescriptionCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QStyleOptionViewItem base(option);
    // Filled from the model, so selection and state reach the background drawing.
    initStyleOption(&base, index);
    drawCellBackground(painter, base);

    const QRectF frame = QRectF(option.rect).adjusted(5, 0, -5, 0);
    const bool isGroup = index.data(DuplicatesModel::IsRootItemRole).toBool();
    const QString path = index.data(DuplicatesModel::PathRole).toString();
    QString text = isGroup ? index.data(DuplicatesModel::DescriptionRole).toString() : path;
    int nameLength = -1;
    if (isGroup) {
        const QVariant count = index.data(DuplicatesModel::NumberOfChildrenRole);
        if (count.isValid()) {
            // Where the name ends, so that the count part can be drawn gray: "photo.jpg" with 3
            // copies gives "photo.jpg  (3 found)" and 9. It stays -1 for members and for groups
            // without a count.
            nameLength = static_cast<int>(text.size());
            text = QStringLiteral("%1  (%2 found)").arg(text).arg(count.toInt());
        }
    }
    const QFont font = systemFont(11, isGroup);
    const QFontMetricsF metrics(font);
    const double indent = isGroup ? 0 : 10;
    const double h = metrics.height();
    // Members are indented 10 points; the box is one line high and centred in the row.
    const QRectF box(frame.left() + indent, qRound(frame.top() + frame.height() / 2 - h / 2), frame.width() - indent, h);
    // A copy keeps what tells it from the other copies of its group.
    QStringList copies;
    // Every row under the same parent, this one included; a group row passes an empty list.
    if (!isGroup)
        for (int row = 0; row < index.model()->rowCount(index.parent()); ++row)
            copies << index.sibling(row, index.column()).data(DuplicatesModel::PathRole).toString();
    const QString shown = controls::elidedPath(text, metrics, box.width(), copies);

    painter->save();
    painter->setFont(font);
    // Only a member whose path lstat cannot find turns red; group rows stay black.
    const QColor ink = (!isGroup && !pathExists(nativePathOf(index))) ? QColor(Qt::red) : QColor(Qt::black);
    // Two colours need the full text; once elided, the name's end no longer lines up, so one pen
    // draws it all.
    if (nameLength >= 0 && shown == text) {
        const QString name = text.left(nameLength), rest = text.mid(nameLength);
        painter->setPen(ink);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, name);
        painter->setPen(Qt::gray);
        painter->drawText(box.adjusted(metrics.horizontalAdvance(name), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          rest);
    } else {
        painter->setPen(ink);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter->restore();
}

void TextCellNumber::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base(option);
    initStyleOption(&base, index);
    drawCellBackground(painter, base);

    const QRectF frame = QRectF(option.rect).adjusted(2, 0, -2, 0);
    // The model supplies the finished size text; nothing is formatted here.
    const QString text = index.data(DuplicatesModel::SizeStringRole).toString();
    const QFont font = systemFont(11, index.data(DuplicatesModel::BoldRole).toBool());
    const QFontMetricsF metrics(font);
    const double h = metrics.height();
    const QRectF box(frame.left(), frame.top() + frame.height() / 2 - h / 2, frame.width() - 10, h);
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, box.width()));
    painter->restore();
}

QIcon OutlineViewDisclosureCell::iconForPath(const QByteArray& nativePath) {
    static QFileIconProvider provider;
    const QString path = QFile::decodeName(nativePath);
    // The file's own icon, by its bytes (a name that is no text has no QString that names it).
    if (pathExists(nativePath)) return controls::workspaceIconForFile(nativePath);
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty()) {
        // A gone file is typed by its extension alone, and its icon is looked up in the icon theme
        // by the type's name, then by its generic name.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (!icon.isNull()) return icon;
    }
    // No suffix, or no theme icon for the type: the provider's generic file icon.
    return provider.icon(QFileIconProvider::File);
}

void OutlineViewDisclosureCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem base(option);
    initStyleOption(&base, index);
    drawCellBackground(painter, base);
    const QRectF frame = QRectF(option.rect).adjusted(5, 0, -5, 0);
    const QPixmap image = iconForPath(nativePathOf(index)).pixmap(16, 16);
    // At the frame's left edge, vertically centred: 8 is half the icon's height.
    painter->drawPixmap(QPointF(qRound(frame.left()), qRound(frame.top() + frame.height() / 2 - 8)), image);
}

}  // namespace pellowin
