/*
 * Paints each row of the disk-usage browser from the model's path, size and scanned roles. The
 * row's size class chooses both the background band's colour and the badge drawn onto the file's
 * icon. Badges come from the image lookup given to the constructor. Rows that have not been
 * scanned get the Unlisted badge and "Not Scanned" in place of a size.
 */
#include "BrowserViewCell.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DiskUsageModel.h"
#include "DiskUsageTexts.h"
#include "Drawing.h"
#include "SizeText.h"

namespace ostrelle {

namespace {

QPixmap iconForFile(const QString& path) {
    // One icon provider is created on first use and shared by every later call.
    static QFileIconProvider provider;
    const QIcon icon = provider.icon(QFileInfo(path));
    // The 32-point picture when the icon has one, drawn at 24 x 24.
    const QPixmap pixmap = icon.availableSizes().contains(QSize(32, 32)) ? icon.pixmap(32, 32) : icon.pixmap(24, 24);
    if (pixmap.isNull()) {
        // An icon without a picture still yields a transparent 24 × 24 pixmap, so a badge can be
        // painted onto it and the row keeps its layout.
        QPixmap none(24, 24);
        none.fill(Qt::transparent);
        return none;
    }
    return pixmap.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

BrowserViewCell::BrowserViewCell(std::function<const QPixmap*(const std::string&)> image, QObject* parent)
    : QStyledItemDelegate(parent), image_(std::move(image)) {}

QColor BrowserViewCell::bgColorAccordingToSize(std::uint64_t size) {
    struct Cmyk {
        double c, m, y, k;
    };
    Cmyk parts{};
    switch (diskUsageSizeClass(size)) {
        // Components above one are clamped to full strength. Green gives cyan 0.7 and yellow 1;
        // the default, for any other class, gives magenta 1 and yellow 1.
        case DiskUsageSizeClass::Green: parts = {0.7, 0, 80.0, 0}; break;
        case DiskUsageSizeClass::Yellow: parts = {0, 0, 80.0, 0}; break;
        case DiskUsageSizeClass::Amber: parts = {0, 0.5, 80.0, 0}; break;
        default: parts = {0, 2.0, 100.0, 0}; break;
    }
    const auto full = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromCmykF(full(parts.c), full(parts.m), full(parts.y), full(parts.k), 0.4f);
}

const QPixmap* BrowserViewCell::imageAccordingToSize(std::uint64_t size) const {
    return image_ ? image_(diskUsageBadgeImage(diskUsageSizeClass(size))) : nullptr;
}

QSize BrowserViewCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The width stays the base delegate's; every row is kRowHeight (30) tall.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

void BrowserViewCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRectF frame(option.rect);
    const QRectF inner = frame.adjusted(5, 0, -5, 0);
    const bool highlighted = option.state & QStyle::State_Selected;
    const std::uint64_t size = index.data(DiskUsageModel::SizeRole).toULongLong();
    const bool scanned = index.data(DiskUsageModel::ScannedRole).toBool();

    painter->save();
    if (highlighted) {
        painter->fillRect(frame, option.palette.brush(QPalette::Highlight));
    } else {
        const QColor band = bgColorAccordingToSize(size);
        // Example: a row 300 wide gets a solid band 210 wide and a 90-wide tail. In the tail, the
        // gradient runs from the band colour down to alpha 0.01 at the right edge.
        const qreal a = controls::roundPoint(frame.width() * 0.7);
        const qreal b = controls::roundPoint(frame.width() * 0.3);
        painter->fillRect(QRectF(frame.x(), frame.y(), a, frame.height()), band);
        QLinearGradient fade(QPointF(frame.x() + a, 0), QPointF(frame.x() + frame.width(), 0));
        QColor faded = band;
        faded.setAlphaF(0.01f);
        fade.setColorAt(0, band);
        fade.setColorAt(1, faded);
        const QRectF tail(frame.x() + a, frame.y(), b, frame.height());
        // The clip keeps the gradient fill inside the tail and is turned off before the icon and
        // texts are drawn.
        painter->setClipRect(tail);
        painter->fillRect(tail, fade);
        painter->setClipping(false);
    }

    QPixmap icon = iconForFile(index.data(DiskUsageModel::PathRole).toString());
    const QPixmap* badge = scanned ? imageAccordingToSize(size)
                                   : (image_ ? image_(diskUsageBadgeImage(DiskUsageSizeClass::Unlisted)) : nullptr);
    if (badge) {
        QPainter onIcon(&icon);
        // The badge is drawn into the row's copy of the icon, 10 points from its left edge.
        onIcon.drawPixmap(QPointF(10, 0), *badge);
    }

    controls::CaptionStyle nameStyle{controls::systemFont(11), highlighted ? Qt::white : Qt::black, Qt::AlignLeft};
    controls::CaptionStyle sizeStyle{controls::systemFont(9), highlighted ? Qt::white : Qt::black, Qt::AlignLeft};
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString sizeText = scanned ? QString::fromStdString(engine::getFormattedStringForSize(size))
                                     : QStringLiteral("Not Scanned");
    // With a row 30 high, the middle is 15 down. The 24-point icon spans from 3 to 27, and the
    // name sits just above the middle line, the size just below it. Texts start 29 points in: the
    // icon's 24 plus a 5-point gap.
    const qreal middle = inner.y() + inner.height() / 2;
    const qreal h1 = controls::lineHeight(nameStyle.font);
    const qreal h2 = controls::lineHeight(sizeStyle.font);
    painter->drawPixmap(QRectF(inner.x(), middle - 12, 24, 24), icon, QRectF(icon.rect()));
    controls::drawTextLine(*painter, QRectF(inner.x() + 29, middle - h1, inner.width() - 29, h1), name, nameStyle);
    controls::drawTextLine(*painter, QRectF(inner.x() + 29, middle, inner.width() - 29, h2), sizeText, sizeStyle);
    painter->restore();
}

}  // namespace ostrelle
