#pragma once
// Where things are in the iPhoto results outline: the category row, the grid
// row of photo boxes (two per line), the collapse buttons between lines, the
// parts of one photo box, and what a point in a grid row falls on. All in
// points with y growing downwards, relative to the row (or the box).
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <string>
#include <vector>

namespace ostrelle::iphotogrid {

inline constexpr int kCategoryRowHeight = 40;
inline constexpr int kBoxWidth = 378;
inline constexpr int kBoxHeight = 192;
inline constexpr int kLineHeight = 222;

// ceil(n / 2) lines of 222 points below a 30-point top.
int gridRowHeight(std::size_t photos);
// The box of photo i (0-based): two per line.
QRect boxFrame(std::size_t index);
// One button between every two lines of boxes.
std::vector<QRect> collapseButtonFrames(std::size_t photos);

// The category row: its check box and its three texts for a row `width` wide.
inline constexpr QRect kCategoryCheckBox(7, 12, 16, 16);
QRect categoryNameFrame(int width, int textHeight);
QRect categoryItemsFrame(int width, int textHeight);
QRect categorySizeFrame(int width, int textHeight);

// Inside a box.
inline constexpr QRect kServiceCopyArea(6, 6, 180, 180);   // the hidden original and its strip
inline constexpr QRect kCopyToKeepArea(192, 6, 180, 180);  // the edited image and its strip
inline constexpr QRect kServiceCopyImage(6, 6, 180, 160);
inline constexpr QRect kCopyToKeepImage(192, 6, 180, 160);
inline constexpr QRect kOverlay(6, 21, 180, 145);
inline constexpr QRect kHiddenServiceCopyLabel(6, 6, 180, 15);
inline constexpr QRect kCopyToKeepLabel(192, 6, 180, 15);
inline constexpr QRect kLeftStrip(6, 166, 180, 20);
inline constexpr QRect kRightStrip(192, 166, 180, 20);
// Inside a strip.
inline constexpr QRect kStripCheckImage(5, 2, 16, 16);
inline constexpr QRect kStripRemoveLabel(26, 3, 50, 15);
inline constexpr QRect kStripSizeLabel(80, 3, 100, 15);
// The "Remove" label: kStripRemoveLabel, widened when a font needs more room
// for the word than its 50 points.
QRect stripRemoveLabelFrame(int textWidth);
QRect stripIconFrame(std::size_t slot);

// The edit icons of a category, one slot per part of its name: 0 none,
// 1 rotated, 2 cropped, 3 enhanced, 4 red eye.
enum class EditIcon { None, Rotated, Cropped, Enhanced, RedEye };
std::vector<EditIcon> editIcons(const std::string& categoryName);

struct GridHit {
    enum class Kind { Nothing, ServiceCopy, CopyToKeep, Collapse };
    Kind kind = Kind::Nothing;
    // The photo's index for a box, the button's line for a collapse button.
    std::size_t index = 0;
    bool operator==(const GridHit&) const = default;
};
// What a point of a grid row with `photos` boxes falls on.
GridHit hitTest(QPoint point, std::size_t photos);
// The line range [first, last) of boxes that meet the rows [top, bottom).
std::pair<std::size_t, std::size_t> linesBetween(int top, int bottom, std::size_t photos);

}  // namespace ostrelle::iphotogrid
