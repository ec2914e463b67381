// The mail tables' cell views: where the image, the name and the two extra
// texts go, and that each is drawn only where the row holds it.
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "TableCellViews.h"

namespace {

using namespace controls;

// Paints row 0, column 0 of the given model through the delegate onto a white image, enabled and
// unselected.
QImage paintCell(const QStyledItemDelegate& delegate, QStandardItemModel& model, QSize size) {
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image;
}

// True if any pixel in the area is not white; the int casts make right and bottom exclusive, and
// pixels outside the image are skipped.
bool inked(const QImage& image, const QRectF& area) {
    for (int y = int(area.top()); y < int(area.bottom()); ++y)
        for (int x = int(area.left()); x < int(area.right()); ++x)
            if (image.valid(x, y) && image.pixelColor(x, y) != QColor(Qt::white)) return true;
    return false;
}

TEST(CustomTableCellView, LaysOutImageNameAndExtraTexts) {
    const QRectF cell(0, 0, 300, 35);
    // With an image: a 32-point icon centred at 17.5 in the 35-point height, the name to its
    // right, the extra text below the name and its count to the right of that, each with half a
    // point of slack.
    const CustomTableCellView::Layout with = CustomTableCellView::layoutFor(cell, true);
    EXPECT_EQ(with.iconRect.size(), QSizeF(32, 32));
    EXPECT_NEAR(with.iconRect.center().y(), 17.5, 0.5);
    EXPECT_GE(with.textRect.left(), with.iconRect.right());
    EXPECT_GE(with.additionalTextRect.top(), with.textRect.bottom() - 0.5);
    EXPECT_GE(with.additionalTextCountRect.left(), with.additionalTextRect.right() - 0.5);
    const CustomTableCellView::Layout without = CustomTableCellView::layoutFor(cell, false);
    EXPECT_TRUE(without.iconRect.isNull());
    // Without an image the name moves left into the icon's room.
    EXPECT_LT(without.textRect.left(), with.textRect.left());

    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Invoice.pdf"), Qt::DisplayRole);
    model.setData(model.index(0, 0), QStringLiteral("Opened 2 days ago"), kAdditionalTextRole);
    CustomTableCellView view;
    QImage image = paintCell(view, model, cell.size().toSize());
    // The row has no decoration yet, so it is checked against the layout without an image; with no
    // count set, the count's rectangle stays blank.
    const CustomTableCellView::Layout drawn = CustomTableCellView::layoutFor(cell, false);
    EXPECT_TRUE(inked(image, drawn.textRect));
    EXPECT_TRUE(inked(image, drawn.additionalTextRect));
    EXPECT_FALSE(inked(image, drawn.additionalTextCountRect));

    QPixmap red(32, 32);
    red.fill(Qt::red);
    model.setData(model.index(0, 0), QIcon(red), Qt::DecorationRole);
    model.setData(model.index(0, 0), QStringLiteral("(3 items)"), kAdditionalTextCountRole);
    image = paintCell(view, model, cell.size().toSize());
    // Once an icon and a count are set, the icon's centre is red and the count is drawn.
    const QPoint middle = with.iconRect.center().toPoint();
    EXPECT_EQ(image.pixelColor(middle), QColor(Qt::red));
    EXPECT_TRUE(inked(image, with.additionalTextCountRect));
}

}  // namespace
