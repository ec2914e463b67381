#pragma once
// What the window audit judges from the picture of a window: text another
// widget paints over, a list line cut by a scroll bar or lying under another
// widget, text drawn over another widget's picture, text too
// faint against what lies behind it, a button
// with nothing to see, and a panel or dialog that does not sit over the
// middle of the window it belongs to.
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

namespace audit {

// `image` is `window` as grabbed, in the window's own coordinates.
void checkCovered(QWidget* window, const QImage& image, std::vector<std::string>& problems);
void checkReadable(QWidget* window, const QImage& image, std::vector<std::string>& problems);
// A list's lines cut by its own edge or a scroll bar, or lying under a
// widget painted after them.
void checkLinesCovered(QWidget* window, std::vector<std::string>& problems);
// Text drawn over the picture another widget painted before it.
void checkOverPictures(QWidget* window, std::vector<std::string>& problems);
// `parent` is the window a page shows first; `window` is that window or one
// the page shows over it.
void checkCentred(QWidget* parent, QWidget* window, std::vector<std::string>& problems);

// Drops from `problems` the faults known on `page` that are being mended
// elsewhere.
void dropKnownFaults(const std::string& page, std::vector<std::string>& problems);

std::string describe(const QWidget* w);

}  // namespace audit
