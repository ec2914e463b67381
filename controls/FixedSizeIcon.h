#pragma once
// An icon at a fixed size S for rows and headers. An image may hold several
// representations (pixmaps); a representation's width in points is its pixel
// width divided by its device pixel ratio. The rule: gather, in order, the
// representations exactly S points wide; when there is one, take the one with
// the most pixel rows (the first on a tie); otherwise take the image scaled to
// S x S. With a representation found, the drawn size is either that
// representation's own size (KeepRepresentationSize) or S x S (SquareSize).
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace controls {

struct SizedIcon {
    QPixmap pixmap;  // the chosen representation, or the scaled image
    QSizeF size;     // the size it is drawn at, in points; (0, 0) when null
    bool isNull() const { return pixmap.isNull(); }
    // Draws the pixmap into `rect` (normally the rect of `size`), source-over.
    void draw(QPainter& painter, const QRectF& rect) const;
};

enum class FoundRepresentation { KeepRepresentationSize, SquareSize };

SizedIcon iconAtFixedSize(const QList<QPixmap>& representations, int side, FoundRepresentation found);
// A QIcon's representations are its pixmaps at each of its available sizes
// (ratio 1); an icon without listed sizes (a theme icon) is only scaled.
SizedIcon iconAtFixedSize(const QIcon& icon, int side, FoundRepresentation found);

}  // namespace controls
