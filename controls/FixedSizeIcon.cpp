/*
 * Picks the picture an icon shows at a fixed side S. iconAtFixedSize first looks among the pixmaps
 * for those exactly S points wide and keeps the tallest. Only when none matches does it fall back
 * to scaledToSquare, which stretches the pixmap with the most pixels to S x S at a device pixel
 * ratio of 1. The QIcon overload turns the icon into pixmaps at each listed size and then takes
 * the same path. SizedIcon::draw paints the result with the caller's painter state saved and
 * restored around it.
 */
#include "FixedSizeIcon.h"

#include <QPainter>
#include <cmath>

namespace controls {

namespace {

// The width in points is compared with a tolerance because it is a quotient: a 48-pixel pixmap at
// ratio 1.5 is 32 points and matches side 32 despite floating rounding.
bool exactlyWide(const QPixmap& representation, int side) {
    return std::abs(representation.deviceIndependentSize().width() - side) < 1e-6;
}

// The image scaled to side x side, from the representation with the most
// pixels (the sharpest source).
SizedIcon scaledToSquare(const QList<QPixmap>& representations, int side) {
    const QPixmap* source = nullptr;
    for (const QPixmap& representation : representations) {
        if (representation.isNull()) continue;
        const qint64 area = qint64(representation.width()) * representation.height();
        // Strict comparison, so on equal areas the earlier pixmap stays the source.
        if (source == nullptr || area > qint64(source->width()) * source->height()) source = &representation;
    }
    if (source == nullptr) return {};
    // The aspect ratio is ignored, so a 64x32 source comes out side x side, stretched.
    QPixmap scaled = source->size() == QSize(side, side)
                         ? *source
                         : source->scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // At ratio 1 the pixmap's side pixels are side points, matching the size returned with it.
    scaled.setDevicePixelRatio(1.0);
    return {scaled, QSizeF(side, side)};
}

}  // namespace

void SizedIcon::draw(QPainter& painter, const QRectF& rect) const {
    if (isNull() || rect.isEmpty()) return;
    painter.save();
    // Source-over at full opacity, so whatever mode or opacity the caller's painter carried cannot
    // fade or replace the icon; save and restore hand that state back.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

SizedIcon iconAtFixedSize(const QList<QPixmap>& representations, int side, FoundRepresentation found) {
    const QPixmap* chosen = nullptr;
    for (const QPixmap& representation : representations) {
        if (representation.isNull() || !exactlyWide(representation, side)) continue;
        // Strictly more rows: the first one wins a tie.
        if (chosen == nullptr || representation.height() > chosen->height()) chosen = &representation;
    }
    if (chosen != nullptr) {
        // With KeepRepresentationSize, a 64x32-pixel pixmap at ratio 2 is drawn 32x16 points; with
        // SquareSize it is drawn side x side whatever its height.
        const QSizeF size =
            found == FoundRepresentation::KeepRepresentationSize ? chosen->deviceIndependentSize() : QSizeF(side, side);
        return {*chosen, size};
    }
    return scaledToSquare(representations, side);
}

SizedIcon iconAtFixedSize(const QIcon& icon, int side, FoundRepresentation found) {
    if (icon.isNull()) return {};
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) {
        // A theme icon lists no sizes: ask for the square and scale what
        // comes back when it is smaller.
        const QPixmap pixmap = icon.pixmap(QSize(side, side), 1.0);
        // A pixmap already side x side is kept as is; a smaller or larger one is scaled.
        return scaledToSquare({pixmap}, side);
    }
    QList<QPixmap> representations;
    for (const QSize& size : sizes) representations.append(icon.pixmap(size, 1.0));
    return iconAtFixedSize(representations, side, found);
}

}  // namespace controls
