/*
 * Makes the 180 x 160 thumbnails. iPhotoThumbnailTarget scales a source to cover the box and
 * centres it. makeIPhotoThumbnail paints the source into a new transparent image at that
 * rectangle. iPhotoThumbnailOfFile reads a file, turns it with imageRotated when asked, and hands
 * the result to makeIPhotoThumbnail. A file that fails to read gives a null image, which passes
 * through the turn unchanged and ends as a fully transparent thumbnail.
 */
#include "IPhotoThumbnails.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ostrelle {

QRectF iPhotoThumbnailTarget(QSize size) {
    const float w = static_cast<float>(size.width()), h = static_cast<float>(size.height());
    if (w <= 0 || h <= 0) return {};
    // The larger of the two scales makes the source cover the whole box, so one side spills over
    // and is cut evenly. For a 360 x 160 source, sx is 0.5, sy is 1 and s is 1, so x = (180 - 360)
    // / 2 = -90.
    const float sx = float(kIPhotoThumbnailWidth) / w, sy = float(kIPhotoThumbnailHeight) / h;
    const float s = std::max(sx, sy);
    float x = 0, y = 0;
    if (sy > sx) x = (float(kIPhotoThumbnailWidth) - w * s) / 2;
    else if (sx > sy) y = (float(kIPhotoThumbnailHeight) - h * s) / 2;
    return QRectF(x, y, w * s, h * s);
}

QImage makeIPhotoThumbnail(const QImage& source) {
    QImage thumbnail(kIPhotoThumbnailWidth, kIPhotoThumbnailHeight, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    if (source.isNull()) return thumbnail;
    QPainter painter(&thumbnail);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(iPhotoThumbnailTarget(source.size()), source);
    return thumbnail;
}

QImage iPhotoThumbnailOfFile(const std::filesystem::path& file, float turnDegrees) {
    QImage source;
    {
        QImageReader reader(QString::fromStdString(file.string()));
        // Sizes are checked against the image really there before anything is reserved.
        reader.setAllocationLimit(256);
        source = reader.read();
    }
    if (turnDegrees != 0) source = imageRotated(source, turnDegrees);
    return makeIPhotoThumbnail(source);
}

QImage imageRotated(const QImage& image, float degrees) {
    // fmod keeps the sign, so 450 becomes 90 and -270 stays -270; both are matched below.
    const float a = std::fmod(degrees, 360.0f);
    if (a == 0 || image.isNull()) return image;
    const int w = image.width(), h = image.height();
    QSize turned;
    if (a == 90 || a == -90 || a == 270 || a == -270) turned = QSize(h, w);
    else if (a == 180 || a == -180) turned = QSize(w, h);
    else return image;
    QImage out(turned, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.translate(turned.width() / 2.0, turned.height() / 2.0);
    // Counter-clockwise on screen; the painter's y axis points down.
    painter.rotate(-a);
    painter.drawImage(QPointF(-w / 2.0, -h / 2.0), image);
    return out;
}

}  // namespace ostrelle
