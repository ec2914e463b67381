/*
 * Paints each row of the iPhoto results outline. It asks the look for its results model and the
 * node behind the index, then draws either a category row or a grid row of photo boxes. Every
 * frame comes from the iphotogrid layout in row-local coordinates and is moved to the row's
 * top-left. Images and the hover state come from the look. paint saves and restores the painter
 * around each row, so the pens, fonts and fills the helpers set never reach the next row. A grid
 * row draws only the lines that meet the part of the row inside the viewport.
 */
#include "IPhotoResultsDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>

#include "Drawing.h"
#include "IPhotoOutlineLook.h"
#include "SizeText.h"

namespace ostrelle {

using iphotogrid::GridHit;

namespace {

// Equal red, green and blue at one level in 0..1 give a neutral grey: 0.25 is the dark strip
// colour and 0.2 the category text colour.
QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

// Starts from the application font so the family follows the platform, then forces the point size
// and bold.
QFont boldFont(int points) {
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

// A one-pixel line across the whole row, y pixels below its top; y is row-relative, so
// row.height() - 1 is the bottom pixel row.
void line(QPainter* painter, const QRect& row, int y, const QColor& colour) {
    painter->fillRect(QRect(row.left(), row.top() + y, row.width(), 1), colour);
}

QString sizeOf(std::uint64_t bytes) { return QString::fromStdString(engine::getFormattedStringForSize(bytes)); }

// An empty pixmap draws nothing, so a missing image leaves its frame blank. Otherwise the image is
// scaled to fit, keeping its aspect, and centred: a 32x16 image in a 20x20 frame becomes 20x10,
// centred vertically.
void drawPixmap(QPainter* painter, const QRect& frame, const QPixmap& image) {
    if (image.isNull()) return;
    const QSize size = image.size().scaled(frame.size(), Qt::KeepAspectRatio);
    painter->drawPixmap(QRect(frame.center() - QPoint(size.width() / 2, size.height() / 2), size), image);
}

}  // namespace

// The view is the Qt parent, so the delegate is deleted with it; look_ is only referenced and must
// outlive the delegate.
IPhotoResultsDelegate::IPhotoResultsDelegate(const IPhotoOutlineLook& look, QAbstractItemView* view)
    : QStyledItemDelegate(view), look_(look), view_(view) {}

// Selected count, then total: 3 of 5 items ticked gives "3 / 5".
QString IPhotoResultsDelegate::itemsText(const NewDir& category) {
    return QStringLiteral("%1 / %2").arg(category.itemsSelected).arg(category.items);
}

// Both figures go through the engine's size formatter, selected first, then total.
QString IPhotoResultsDelegate::sizeText(const NewDir& category) {
    return QStringLiteral("%1 / %2").arg(sizeOf(category.sizeSelected), sizeOf(category.size));
}

// The width is always the option's full width, so a row spans the view. The height is whatever the
// model gives for SizeHintRole, which is what sets a grid row's height.
QSize IPhotoResultsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize hint = index.data(Qt::SizeHintRole).toSize();
    return QSize(option.rect.width(), hint.height());
}

void IPhotoResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // With no results model, or an index with no node, nothing is painted and the row stays blank.
    const NewDir* item = look_.resultsModel() ? look_.resultsModel()->node(index) : nullptr;
    if (!item) return;
    painter->save();
    // Only a grid gets the visible part of its row, in the same viewport coordinates as
    // option.rect, so it can skip lines that are off screen; a category row is drawn whole.
    if (IPhotoResultsModel::isGrid(item)) {
        const QRect visible = option.rect.intersected(view_->viewport()->rect());
        paintGrid(painter, option.rect, visible, *item);
    } else {
        paintCategory(painter, option.rect, *item);
    }
    painter->restore();
}

void IPhotoResultsDelegate::paintCategory(QPainter* painter, const QRect& row, const NewDir& category) const {
    // A white line at the top and a grey line over a white one at the bottom separate categories.
    line(painter, row, 0, Qt::white);
    line(painter, row, row.height() - 2, controls::grayColor());
    line(painter, row, row.height() - 1, Qt::white);

    QStyleOptionButton box;
    box.rect = iphotogrid::kCategoryCheckBox.translated(row.topLeft());
    box.state = QStyle::State_Enabled;
    // Tri-state: selected 1 draws ticked, 0 blank, any other value partly ticked.
    box.state |= category.selected == 1 ? QStyle::State_On
                 : category.selected == 0 ? QStyle::State_Off
                                          : QStyle::State_NoChange;
    view_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, view_);

    const QFont font = boldFont(12);
    painter->setFont(font);
    painter->setPen(grey(0.2));
    // The text frames are one bold line plus 3 pixels tall and are laid out against the current
    // row width, so the name, items and size columns follow resizing.
    const int height = QFontMetrics(font).height() + 3;
    const int width = row.width();
    painter->drawText(iphotogrid::categoryNameFrame(width, height).translated(row.topLeft()),
                      Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(category.name));
    painter->drawText(iphotogrid::categoryItemsFrame(width, height).translated(row.topLeft()),
                      Qt::AlignRight | Qt::AlignVCenter, itemsText(category));
    painter->drawText(iphotogrid::categorySizeFrame(width, height).translated(row.topLeft()),
                      Qt::AlignRight | Qt::AlignVCenter, sizeText(category));
}

void IPhotoResultsDelegate::paintGrid(QPainter* painter, const QRect& row, const QRect& visible,
                                      const NewDir& grid) const {
    const NewDir* category = grid.parent;
    // Only the grid whose parent is marked as the last category root draws the grey and white
    // closing lines at its bottom.
    if (category && category->isLastCategoryRoot) {
        line(painter, row, row.height() - 2, controls::grayColor());
        line(painter, row, row.height() - 1, Qt::white);
    }
    // A grid that is not revealed draws nothing beyond those lines.
    if (!look_.isGridRevealed(&grid)) return;
    const auto& hover = look_.hover();
    // linesBetween turns the visible span, taken relative to the row top, into a range of lines.
    // Two boxes per line make the box indexes run from first*2 to last*2, capped at the photo
    // count. Example: first 3, last 5, 9 photos draws boxes 6, 7 and 8.
    const auto [first, last] =
        iphotogrid::linesBetween(visible.top() - row.top(), visible.bottom() - row.top(), grid.children.size());
    for (std::size_t i = first * 2; i < last * 2 && i < grid.children.size(); ++i) {
        int hoverArea = 0;
        // Hover area 1 means the pointer is on this box's service copy; any other hit on this box
        // gives 2. Other boxes get 0.
        if (hover.grid == &grid && hover.hit.index == i)
            hoverArea = hover.hit.kind == GridHit::Kind::ServiceCopy ? 1 : 2;
        paintBox(painter, iphotogrid::boxFrame(i).translated(row.topLeft()), *grid.children[i], hoverArea);
    }
    // The collapse buttons are drawn on every paint, whatever part of the row is visible.
    for (const QRect& button : iphotogrid::collapseButtonFrames(grid.children.size()))
        drawPixmap(painter, button.translated(row.topLeft()), look_.images().arrowUp);
}

void IPhotoResultsDelegate::paintBox(QPainter* painter, const QRect& box, const NewDir& photo, int hoverArea) const {
    using namespace iphotogrid;
    const IPhotoBoxImages& images = look_.images();
    const QColor background = view_->palette().color(QPalette::Base);
    // The box is filled with the base colour and framed with a 2-pixel pen halfway between that
    // colour and grey, inset by 1 so the pen stays inside the box.
    painter->fillRect(box, background);
    painter->setPen(QPen(controls::blended(background, 0.5, controls::grayColor()), 2));
    painter->drawRect(box.adjusted(1, 1, -1, -1));

    const QPoint origin = box.topLeft();
    painter->drawImage(kServiceCopyImage.translated(origin), photo.imageOriginal);
    painter->drawImage(kCopyToKeepImage.translated(origin), photo.imageImage);

    const QFont font = boldFont(11);
    painter->setFont(font);
    // Only selected == 1 counts as marked: the left strip turns dark red and shows the tick
    // instead of the blank box.
    const bool marked = photo.selected == 1;
    // Strip under the hidden original: the mark, "Remove" and the size freed.
    const QRect left = kLeftStrip.translated(origin);
    painter->fillRect(left, marked ? QColor::fromRgbF(0.75f, 0, 0) : grey(0.25));
    drawPixmap(painter, kStripCheckImage.translated(left.topLeft()), marked ? images.checkBoxTick : images.checkBoxBlank);
    painter->setPen(Qt::white);
    const QString remove = QStringLiteral("Remove");
    // The label frame is sized from the measured width of "Remove" in the 11-point bold font.
    painter->drawText(stripRemoveLabelFrame(QFontMetrics(font).horizontalAdvance(remove)).translated(left.topLeft()),
                      Qt::AlignLeft | Qt::AlignVCenter, remove);
    painter->drawText(kStripSizeLabel.translated(left.topLeft()), Qt::AlignRight | Qt::AlignVCenter, sizeOf(photo.size));
    // Strip under the copy to keep: the edits' icons and its size.
    const QRect right = kRightStrip.translated(origin);
    painter->fillRect(right, grey(0.25));
    // The edit icons follow the name of the photo's parent, or an empty name when it has none.
    // Icon kinds outside the four known ones draw nothing.
    const std::vector<EditIcon> icons = editIcons(photo.parent ? photo.parent->name : std::string());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QPixmap* icon = icons[i] == EditIcon::Rotated    ? &images.photoRotated
                              : icons[i] == EditIcon::Cropped  ? &images.photoCropped
                              : icons[i] == EditIcon::Enhanced ? &images.photoEnhanced
                              : icons[i] == EditIcon::RedEye   ? &images.photoRedEye
                                                               : nullptr;
        if (icon) drawPixmap(painter, stripIconFrame(i).translated(right.topLeft()), *icon);
    }
    painter->drawText(kStripSizeLabel.translated(right.topLeft()), Qt::AlignRight | Qt::AlignVCenter,
                      sizeOf(photo.sizeOriginal));

    // Without hover only the strips show. With hover both image captions appear, and over the
    // service copy the trash overlay shows moving out when marked and moving in when not.
    if (hoverArea == 0) return;
    for (const auto& [frame, text] : {std::pair{kHiddenServiceCopyLabel, QStringLiteral("Hidden Service Copy")},
                                      std::pair{kCopyToKeepLabel, QStringLiteral("Copy To Keep")}}) {
        painter->fillRect(frame.translated(origin), grey(0.25));
        painter->drawText(frame.translated(origin), Qt::AlignCenter, text);
    }
    // Over the hidden original: what a click would do.
    if (hoverArea == 1)
        drawPixmap(painter, kOverlay.translated(origin), marked ? images.trashMoveOut : images.trashMoveIn);
}

}  // namespace ostrelle
