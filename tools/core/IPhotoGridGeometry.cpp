/*
 * Computes where everything in the iPhoto results outline sits and maps a point back to what it
 * falls on. Boxes run two per line, 222 points apart below a 30-point top, with a collapse button
 * in each gap between lines. Category-row texts are centred in the 40-point row. hitTest and
 * linesBetween reuse the same frame functions as drawing, so painting and clicking always agree on
 * the numbers.
 */
#include "IPhotoGridGeometry.h"

#include <algorithm>
#include <cmath>

namespace ostrelle::iphotogrid {

namespace {

constexpr int kTop = 30;
constexpr int kLeft = 25;
constexpr int kColumnStep = 403;
constexpr int kInset = 2;  // the row's texts keep 2 points from either side

// Rounds up: 5 photos need 3 lines, 4 need 2, 0 need none.
std::size_t lineCount(std::size_t photos) { return (photos + 1) / 2; }

int middleTop(int textHeight) {
    // Centres the text in the row, e.g. a 17-point text gives 20 - 8.5 = 11.5, rounded to 12.
    return static_cast<int>(std::lround(kCategoryRowHeight / 2.0 - textHeight / 2.0));
}

}  // namespace

// 5 photos give 3 * 222 + 30 = 696 points; no photos leave just the 30-point top.
int gridRowHeight(std::size_t photos) { return static_cast<int>(lineCount(photos)) * kLineHeight + kTop; }

QRect boxFrame(std::size_t index) {
    return QRect(static_cast<int>(index % 2) * kColumnStep + kLeft, static_cast<int>(index / 2) * kLineHeight + kTop,
                 kBoxWidth, kBoxHeight);
}

std::vector<QRect> collapseButtonFrames(std::size_t photos) {
    std::vector<QRect> frames;
    // Button k sits at y k*222+4, in the gap just above line k's boxes, which start at k*222+30.
    // There is one button for each line after the first: 5 photos give k = 1 and 2, and 2 photos
    // give none.
    for (std::size_t k = 1; photos > 2 * k; ++k) frames.emplace_back(438, static_cast<int>(k) * kLineHeight + 4, 20, 20);
    return frames;
}

QRect categoryNameFrame(int width, int textHeight) {
    // The name starts 28 points in (16 for the box, then 2 and 10).
    return QRect(kCategoryCheckBox.width() + kInset + 10, middleTop(textHeight), width - 2 * kInset - 305, textHeight);
}
QRect categoryItemsFrame(int width, int textHeight) {
    // For a row 800 wide, the items text spans x 378 to 568 and the size text spans x 578 to 768.
    return QRect(width - kInset - 420, middleTop(textHeight), 190, textHeight);
}
QRect categorySizeFrame(int width, int textHeight) {
    return QRect(width - kInset - 220, middleTop(textHeight), 190, textHeight);
}

QRect stripRemoveLabelFrame(int textWidth) {
    QRect frame = kStripRemoveLabel;
    // The frame is never narrower than 50 points, and 2 more than the text's width otherwise.
    frame.setWidth(std::max(frame.width(), textWidth + 2));
    return frame;
}

// Slots are 21 points apart, so slot 2 starts at x 47.
QRect stripIconFrame(std::size_t slot) { return QRect(5 + 21 * static_cast<int>(slot), 2, 16, 16); }

std::vector<EditIcon> editIcons(const std::string& categoryName) {
    std::vector<EditIcon> icons;
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::size_t start = 0;
    // Using <= gives an empty name one None slot, and gives a trailing comma a None slot too. The
    // ", " separator leaves a leading space on each part, which the ends-with tests ignore:
    // "Cropped, Enhanced" gives Cropped, then Enhanced.
    while (start <= categoryName.size()) {
        std::size_t end = categoryName.find(',', start);
        if (end == std::string::npos) end = categoryName.size();
        const std::string part = categoryName.substr(start, end - start);
        if (endsWith(part, "Rotated")) icons.push_back(EditIcon::Rotated);
        else if (endsWith(part, "Cropped")) icons.push_back(EditIcon::Cropped);
        else if (endsWith(part, "Enhanced")) icons.push_back(EditIcon::Enhanced);
        else if (endsWith(part, "Fixed Red Eye")) icons.push_back(EditIcon::RedEye);
        else icons.push_back(EditIcon::None);
        start = end + 1;
    }
    return icons;
}

GridHit hitTest(QPoint point, std::size_t photos) {
    const std::vector<QRect> buttons = collapseButtonFrames(photos);
    // Collapse buttons lie in the gaps between boxes. A hit on one returns its line (k + 1), not
    // its place in the vector.
    for (std::size_t k = 0; k < buttons.size(); ++k)
        if (buttons[k].contains(point)) return {GridHit::Kind::Collapse, k + 1};
    // Points above the first line hit nothing, which also keeps the division below non-negative.
    if (point.y() < kTop) return {};
    const std::size_t line = static_cast<std::size_t>((point.y() - kTop) / kLineHeight);
    for (std::size_t column = 0; column < 2; ++column) {
        const std::size_t index = line * 2 + column;
        // On an odd count the last line holds only its left box.
        if (index >= photos) break;
        const QRect box = boxFrame(index);
        if (!box.contains(point)) continue;
        const QPoint local = point - box.topLeft();
        // Coordinates are made local to the box so the fixed areas apply. Margins and the 6-point
        // gap between the two areas hit nothing.
        if (kServiceCopyArea.contains(local)) return {GridHit::Kind::ServiceCopy, index};
        if (kCopyToKeepArea.contains(local)) return {GridHit::Kind::CopyToKeep, index};
        return {};
    }
    return {};
}

std::pair<std::size_t, std::size_t> linesBetween(int top, int bottom, std::size_t photos) {
    const std::size_t lines = lineCount(photos);
    const int from = std::max(0, (top - kTop) / kLineHeight);
    // The +1 makes the end exclusive while still covering a partly shown line. With top 0, bottom
    // 300 and 5 photos: from = 0, to = 270/222 + 1 = 2, giving lines [0, 2). Both ends are clamped
    // to the line count.
    const int to = std::max(0, (bottom - kTop) / kLineHeight + 1);
    return {std::min<std::size_t>(lines, static_cast<std::size_t>(from)),
            std::min<std::size_t>(lines, static_cast<std::size_t>(to))};
}

}  // namespace ostrelle::iphotogrid
