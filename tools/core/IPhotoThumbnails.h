#pragma once
// The thumbnails of the iPhoto results: a photo drawn whole into a fixed
// 180 x 160 box, filling it and cut off evenly; and a photo turned by a
// multiple of 90 degrees. Plain images only: safe on the scan thread.
#include <QImage>
#include <QRectF>
#include <QSize>

#include <filesystem>

namespace ostrelle {

inline constexpr int kIPhotoThumbnailWidth = 180;
inline constexpr int kIPhotoThumbnailHeight = 160;

// Where a source of `size` is drawn in the thumbnail box.
QRectF iPhotoThumbnailTarget(QSize size);
// The source drawn into a new 180 x 160 image; a null source gives a
// transparent thumbnail.
QImage makeIPhotoThumbnail(const QImage& source);
// Reads the file and makes its thumbnail, first turned by `turnDegrees`
// when that is not 0; the full-size image is gone when this returns.
QImage iPhotoThumbnailOfFile(const std::filesystem::path& file, float turnDegrees = 0);
// The image turned counter-clockwise by `degrees` (taken modulo 360) into a
// new image; any angle that is not a non-zero multiple of 90 gives the same
// image back.
QImage imageRotated(const QImage& image, float degrees);

}  // namespace ostrelle
