#include "PellowinViews.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPaintEvent>
#include <sys/stat.h>

#include "DuplicatesModel.h"

namespace pellowin {

QColor pageBlue() { return QColor::fromRgbF(0.1176f, 0.451f, 0.6471f, 1.0f); }

namespace {

bool pathExists(const QString& path) {
    struct stat st {};
    return lstat(path.toLocal8Bit().constData(), &st) == 0;
}

QFont systemFont(int points, bool bold = false) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

ViewBackground::ViewBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ViewBackground::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), pageBlue());
    // The panel and the lines are laid out from the bottom, as the page was drawn.
    auto flip = [this](double y, double h) { return height() - y - h; };
    painter.fillRect(QRectF(60, flip(40, 382), 890, 382), Qt::white);

    const QFont title = systemFont(30), heading = systemFont(13, true), plain = systemFont(13);
    const double h30 = QFontMetricsF(title).height(), h13 = QFontMetricsF(plain).height(),
                 h13b = QFontMetricsF(heading).height();
    struct Line {
        const char* text;
        const QFont* font;
        double y;
        double h;
    };
    const double y1 = height() - 100;
    const double y2 = y1 - h13 - 10, y3 = y2 - h13b - 40, y4 = y3 - h13 - 10, y5 = y4 - h13 + 5;
    const double y6 = y5 - h13b - 40, y7 = y6 - h13 - 10, y8 = y7 - h13 + 5;
    const Line lines[] = {
        {"Pellowin", &title, y1, h30 + 5},
        {"Ultimate cleaner to remove duplicate files from your Mac", &plain, y2, h13 + 5},
        {"Find Duplicate - Drive", &heading, y3, h13b + 5},
        {"Choose to search and remove duplicate files", &plain, y4, h13 + 5},
        {"in selected drive in just one go", &plain, y5, h13},
        {"Find Duplicate - Folder", &heading, y6, h13b + 5},
        {"Click to search and remove duplicate files", &plain, y7, h13 + 5},
        {"in all the folders provided by you", &plain, y8, h13},
    };
    painter.setPen(Qt::black);
    for (const Line& line : lines) {
        painter.setFont(*line.font);
        painter.drawText(QRectF(90, flip(line.y, line.h), 400, line.h), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         tr(line.text));
    }
}

ViewBackgroundTree::ViewBackgroundTree(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void ViewBackgroundTree::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), pageBlue());
}

void ButtonHoverComplex::drawButton(QPainter& painter, const QRectF& dirty) {
    painter.fillRect(dirty, fillColor());
    const QRectF inner = dirty.adjusted(10, 10, -10, -10);
    if (const QPixmap* image = normalImage(); image && !image->isNull()) {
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
    initStyleOption(&base, index);
    base.text.clear();
    QStyledItemDelegate::paint(painter, base, index);  // selection background only

    const QRectF frame = QRectF(option.rect).adjusted(5, 0, -5, 0);
    const bool isGroup = index.data(DuplicatesModel::IsRootItemRole).toBool();
    const QString path = index.data(DuplicatesModel::PathRole).toString();
    QString text = isGroup ? index.data(DuplicatesModel::DescriptionRole).toString() : path;
    int nameLength = -1;
    if (isGroup) {
        const QVariant count = index.data(DuplicatesModel::NumberOfChildrenRole);
        if (count.isValid()) {
            nameLength = static_cast<int>(text.size());
            text = QStringLiteral("%1  (%2 found)").arg(text).arg(count.toInt());
        }
    }
    const QFont font = systemFont(11, isGroup);
    const QFontMetricsF metrics(font);
    const double indent = isGroup ? 0 : 10;
    const double h = metrics.height();
    const QRectF box(frame.left() + indent, qRound(frame.top() + frame.height() / 2 - h / 2), frame.width() - indent, h);
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, box.width());

    painter->save();
    painter->setFont(font);
    const QColor ink = (!isGroup && !pathExists(path)) ? QColor(Qt::red) : QColor(Qt::black);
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
    base.text.clear();
    QStyledItemDelegate::paint(painter, base, index);

    const QRectF frame = QRectF(option.rect).adjusted(2, 0, -2, 0);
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

QIcon OutlineViewDisclosureCell::iconForPath(const QString& path) {
    static QFileIconProvider provider;
    if (pathExists(path)) return provider.icon(QFileInfo(path));
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (!icon.isNull()) return icon;
    }
    return provider.icon(QFileIconProvider::File);
}

void OutlineViewDisclosureCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem base(option);
    initStyleOption(&base, index);
    base.text.clear();
    base.icon = QIcon();
    QStyledItemDelegate::paint(painter, base, index);
    const QRectF frame = QRectF(option.rect).adjusted(5, 0, -5, 0);
    const QPixmap image = iconForPath(index.data(DuplicatesModel::PathRole).toString()).pixmap(16, 16);
    painter->drawPixmap(QPointF(qRound(frame.left()), qRound(frame.top() + frame.height() / 2 - 8)), image);
}

}  // namespace pellowin
