#pragma once
// Rendering helpers for the controls' tests: draw a widget (and its children)
// onto a plain background and read back pixels.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace controlstest {

inline QImage renderOn(QWidget& widget, const QColor& background = Qt::white) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QPixmap solidPixmap(const QColor& color, int side = 80) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return QPixmap::fromImage(image);
}

// An image whose top-left corner (the face colour) differs from the rest.
inline QPixmap cornerPixmap(const QColor& corner, const QColor& rest, int side = 80) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(rest);
    for (int y = 0; y < side / 8; ++y)
        for (int x = 0; x < side / 8; ++x) image.setPixelColor(x, y, corner);
    return QPixmap::fromImage(image);
}

inline ::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 3) {
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.red() << ", " << actual.green() << ", "
                                         << actual.blue() << ") is not near (" << expected.red() << ", "
                                         << expected.green() << ", " << expected.blue() << ")";
}

// A colour given with components from 0 to 1.
inline QColor rgbF(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

// The contrast ratio of two colours (1 to 21), from their relative
// luminance in sRGB.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The largest contrast any pixel of `area` has with `face`: the caption's
// contrast when the area holds a caption drawn on that face.
inline double strongestContrast(const QImage& image, const QRect& area, const QColor& face) {
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y)) best = std::max(best, contrastRatio(image.pixelColor(x, y), face));
    return best;
}

}  // namespace controlstest
