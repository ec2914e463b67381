#include "ListCells.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

#include "Drawing.h"
#include "ElidedPath.h"

namespace controls {

namespace {

std::function<QIcon(const QString&)>& iconProvider() {
    static std::function<QIcon(const QString&)> provider;
    return provider;
}

// Icon at (x0, centred on midY) and the text after it, both in the row's own
// coordinates (y grows downward).
CellLayout iconCellLayout(const QRectF& cellRect, const SizedIcon& icon, qreal margin, qreal gap) {
    const QRectF r = cellRect.adjusted(2, 0, -2, 0);
    const qreal midY = r.y() + r.height() / 2;
    const qreal x0 = roundPoint(r.x() + margin);
    const QSizeF iconSize = icon.isNull() ? QSizeF(0, 0) : icon.size;
    const qreal t = lineHeight(cellFont());

    CellLayout layout;
    layout.icon = icon;
    if (!icon.isNull()) {
        layout.iconRect = QRectF(x0, roundPoint(midY - iconSize.height() / 2), iconSize.width(), iconSize.height());
    }
    // The width r.w - w - g does not count the margin, so the text would run
    // m points past the inset edge; it stops at that edge instead, which keeps
    // a middle-truncated text's end (the count) in sight.
    const qreal textX = roundPoint(x0 + iconSize.width() + gap);
    const qreal textWidth = std::min(r.width() - iconSize.width() - gap, r.right() - textX);
    layout.textRect = QRectF(textX, roundPoint(midY - t / 2), std::max<qreal>(0, textWidth), t);
    return layout;
}

// The outline cells' icon: the description's, else the node's own, else the
// workspace icon of the description's path.
SizedIcon outlineIcon(const OutlineCellItem& item) {
    QIcon source = item.descriptionIcon;
    if (source.isNull()) source = item.icon;
    if (source.isNull() && item.path) source = workspaceIconForFile(*item.path);
    return iconAtFixedSize(source, OutlineViewListCell::kIconSide, FoundRepresentation::SquareSize);
}

qreal outlineSpacing(const OutlineCellItem& item) { return item.isRootItem ? 5 : 10; }

// The row's object value; anything but a T gives a T with only the value's
// text (or the row's display text) as its description.
template <typename T>
T objectValue(const QModelIndex& index) {
    const QVariant value = index.data(kCellObjectValueRole);
    if (value.metaType() == QMetaType::fromType<T>()) return value.value<T>();
    T item;
    item.description = value.isValid() ? value.toString() : index.data(Qt::DisplayRole).toString();
    return item;
}

// The row's background and selection, as the view's style draws them, the
// selection over the whole cell (the cell draws no text of the style's own
// for it to hug).
void drawRowBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    QStyleOptionViewItem background(option);
    background.showDecorationSelected = true;
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
}

// As QFileInfo::exists answers, by the path's own bytes.
bool existsOnDisk(const QByteArray& nativePath) {
    struct stat st {};
    return ::stat(nativePath.constData(), &st) == 0;
}

bool isHighlighted(const QStyleOptionViewItem& option) { return option.state.testFlag(QStyle::State_Selected); }

}  // namespace

QString CellLayout::text() const {
    QString all;
    for (const CellTextRun& run : runs) all += run.text;
    return all;
}

QColor cellTextColor() { return blended(grayColor(), 0.6, Qt::black); }
QColor cellCountZeroColor() { return QColor::fromRgbF(0.1804f, 0.549f, 0.1608f, 1.0f); }
QColor cellCountNonZeroColor() { return QColor::fromRgbF(0.7216f, 0.0157f, 0.0157f, 1.0f); }
QColor cellCountSkippedColor() { return QColor::fromRgbF(1.0f, 0.4706f, 0.0706f, 1.0f); }
QFont cellFont() { return systemFont(12, true); }

void setWorkspaceIconProvider(std::function<QIcon(const QString& path)> provider) {
    iconProvider() = std::move(provider);
}

QIcon workspaceIconForFile(const QString& path) {
    if (const auto& provider = iconProvider()) return provider(path);
    static QFileIconProvider desktop;
    return desktop.icon(QFileInfo(path));
}

QIcon workspaceIconForFile(const QByteArray& nativePath) {
    const QString path = QFile::decodeName(nativePath);
    if (QFile::encodeName(path) == nativePath) return workspaceIconForFile(path);
    static QFileIconProvider desktop;
    struct stat st {};
    if (::lstat(nativePath.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return desktop.icon(QFileIconProvider::Folder);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isDefault()) {
        const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (!icon.isNull()) return icon;
    }
    return desktop.icon(QFileIconProvider::File);
}

void drawCellLayout(QPainter& painter, const CellLayout& layout) {
    layout.icon.draw(painter, layout.iconRect);

    const QString full = layout.text();
    if (full.isEmpty() || layout.textRect.width() <= 0) return;
    QList<QColor> colors;
    for (const CellTextRun& run : layout.runs)
        for (qsizetype i = 0; i < run.text.size(); ++i) colors.append(run.color);

    const QFont font = cellFont();
    const QString shown = elidedPath(full, QFontMetricsF(font), layout.textRect.width());
    // Each shown character keeps the colour it had in the full text; the
    // ellipsis takes the colour of the first character it stands for.
    QList<QColor> shownColors;
    const qsizetype ellipsis = shown == full ? -1 : shown.indexOf(QChar(0x2026));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (ellipsis < 0 || i <= ellipsis) {
            shownColors.append(colors.value(i, cellTextColor()));
        } else {
            const qsizetype fromEnd = shown.size() - i;
            shownColors.append(colors.value(full.size() - fromEnd, cellTextColor()));
        }
    }
    QList<QTextLayout::FormatRange> formats;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!formats.isEmpty() && formats.last().format.foreground().color() == shownColors[i]) {
            ++formats.last().length;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(i);
        range.length = 1;
        range.format.setForeground(shownColors[i]);
        formats.append(range);
    }

    QTextLayout text(shown, font);
    text.setFormats(formats);
    text.beginLayout();
    QTextLine line = text.createLine();
    line.setLineWidth(layout.textRect.width() + textWidth(shown, font));
    text.endLayout();
    painter.save();
    painter.setClipRect(layout.textRect, Qt::IntersectClip);
    text.draw(&painter, layout.textRect.topLeft());
    painter.restore();
}

// ---- TableViewListCell

CellLayout TableViewListCell::layoutFor(const QRectF& cellRect, const ListCellItem& item) {
    const QIcon source = !item.path               ? item.icon
                         : item.nativePath.isEmpty() ? workspaceIconForFile(*item.path)
                                                     : workspaceIconForFile(item.nativePath);
    CellLayout layout =
        iconCellLayout(cellRect, iconAtFixedSize(source, kIconSide, FoundRepresentation::KeepRepresentationSize), 0, 5);
    // An item whose file has gone since the scan keeps its row, in red.
    const bool gone = item.path && (item.nativePath.isEmpty() ? !QFileInfo::exists(*item.path)
                                                              : !existsOnDisk(item.nativePath));
    layout.runs = {{item.description, gone ? QColor(Qt::red) : cellTextColor()}};
    return layout;
}

void TableViewListCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    drawRowBackground(painter, option);
    const ListCellItem item = objectValue<ListCellItem>(index);
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    drawCellLayout(*painter, layoutFor(QRectF(option.rect), item));
    painter->restore();
}

// ---- TextCellNumber

QString TextCellNumber::textFor(const QVariant& objectValue) {
    if (objectValue.metaType() == QMetaType::fromType<QStringList>()) return objectValue.toStringList().value(0);
    if (objectValue.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = objectValue.toList();
        return list.isEmpty() ? QString() : list.first().toString();
    }
    return objectValue.toString();
}

QRectF TextCellNumber::textRectFor(const QRectF& cellRect) {
    const QRectF r = cellRect.adjusted(2, 0, -2, 0);
    const qreal t = lineHeight(cellFont());
    return QRectF(r.x(), r.y() + r.height() / 2 - t / 2, r.width() - 10, t);
}

void TextCellNumber::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    drawRowBackground(painter, option);
    QVariant value = index.data(kCellObjectValueRole);
    if (!value.isValid()) value = index.data(Qt::DisplayRole);
    CaptionStyle style;
    style.font = cellFont();
    style.color = cellTextColor();
    style.horizontal = Qt::AlignRight;
    painter->save();
    drawTextLine(*painter, textRectFor(QRectF(option.rect)), textFor(value), style);
    painter->restore();
}

namespace {

// The outline cells differ only in their layout: row background, then the
// laid-out icon and text clipped to the cell.
void paintOutlineCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                      CellLayout (*layoutFor)(const QRectF&, const OutlineCellItem&, bool)) {
    drawRowBackground(painter, option);
    const OutlineCellItem item = objectValue<OutlineCellItem>(index);
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    drawCellLayout(*painter, layoutFor(QRectF(option.rect), item, isHighlighted(option)));
    painter->restore();
}

}  // namespace

// ---- OutlineViewListCell

CellLayout OutlineViewListCell::layoutFor(const QRectF& cellRect, const OutlineCellItem& item, bool highlighted) {
    const qreal spacing = outlineSpacing(item);
    CellLayout layout = iconCellLayout(cellRect, outlineIcon(item), spacing, spacing);
    // A missing count reads as 0, as a message to nothing answers 0.
    QString count = item.skipped ? QStringLiteral("Skipped")
                    : item.count ? QString::number(*item.count)
                                 : QStringLiteral("(null)");
    QString notRead = !item.notRead.isEmpty() ? QStringLiteral("Could not be read: ") + item.notRead
                      : item.partlyUnread     ? QStringLiteral("Not All Read")
                                              : QString();
    const bool zero = !item.count || *item.count == 0;
    // Nothing counted where a store could not be read is no all-clear: the
    // note stands in the count's place.
    const bool noteForCount = !notRead.isEmpty() && zero && !item.skipped;
    if (noteForCount) {
        count = notRead;
        notRead.clear();
    } else if (!notRead.isEmpty()) {
        notRead.prepend(QStringLiteral("  "));
    }
    const bool partly = item.partlyCounted && !zero && !item.skipped;
    if (partly) notRead += QStringLiteral("  Partly Counted");
    if (highlighted) {
        layout.runs = {{item.description + QStringLiteral(": ") + count + notRead, Qt::white}};
    } else {
        const QColor countColor = item.skipped || noteForCount || partly ? cellCountSkippedColor()
                                  : zero                                  ? cellCountZeroColor()
                                                                          : cellCountNonZeroColor();
        layout.runs = {{item.description + QStringLiteral(":"), cellTextColor()},
                       {QStringLiteral(" ") + count, countColor}};
        if (!notRead.isEmpty()) layout.runs.push_back({notRead, cellCountSkippedColor()});
    }
    return layout;
}

void OutlineViewListCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    paintOutlineCell(painter, option, index, &layoutFor);
}

// ---- OutlineViewAutoMCell

CellLayout OutlineViewAutoMCell::layoutFor(const QRectF& cellRect, const OutlineCellItem& item, bool highlighted) {
    const qreal spacing = outlineSpacing(item);
    CellLayout layout = iconCellLayout(cellRect, outlineIcon(item), spacing, spacing);
    layout.runs = {{item.description, highlighted ? QColor(Qt::white) : cellTextColor()}};
    return layout;
}

void OutlineViewAutoMCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    paintOutlineCell(painter, option, index, &layoutFor);
}

}  // namespace controls
