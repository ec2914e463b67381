// Pellowin's outline cells draw their own texts: the item's display text, as
// the view would show it, must never show through underneath.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <memory>

#include "DuplicatesModel.h"
#include "PellowinViews.h"

using pellowin::DuplicatesModel;

namespace {

// One row with the roles the cells read, and the display text or none.
std::unique_ptr<QStandardItemModel> rowModel(bool isGroup, const QString& displayText) {
    // A one-by-one standard model holds the single row, and each role the cells read is set on it
    // by hand.
    auto model = std::make_unique<QStandardItemModel>(1, 1);
    QStandardItem* item = new QStandardItem;
    item->setData(isGroup, DuplicatesModel::IsRootItemRole);
    item->setData(QStringLiteral("/no/such/place/holiday.jpg"), DuplicatesModel::PathRole);
    item->setData(QStringLiteral("holiday.jpg"), DuplicatesModel::DescriptionRole);
    // Only group rows carry a member count.
    if (isGroup) item->setData(3, DuplicatesModel::NumberOfChildrenRole);
    item->setData(QStringLiteral("3.91 KB"), DuplicatesModel::SizeStringRole);
    item->setData(isGroup, DuplicatesModel::BoldRole);
    // A null QString leaves Qt::DisplayRole unset altogether, which gives the picture to compare
    // against.
    if (!displayText.isNull()) item->setData(displayText, Qt::DisplayRole);
    model->setItem(0, 0, item);
    return model;
}

// Paints one cell into a white 400×22 image. The tree view lends its style, palette and font
// through initFrom and option.widget, so both pictures of a case are drawn under the same
// settings.
QImage drawCell(QStyledItemDelegate& cell, bool isGroup, const QString& displayText) {
    const std::unique_ptr<QStandardItemModel> model = rowModel(isGroup, displayText);
    QTreeView view;
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = QRect(0, 0, 400, 22);
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.paint(&painter, option, model->index(0, 0));
    painter.end();
    return image;
}

TEST(PellowinCells, NoCellShowsTheItemsOwnDisplayText) {
    pellowin::OutlineViewDescriptionCell description;
    pellowin::TextCellNumber size;
    pellowin::OutlineViewDisclosureCell icon;
    struct Case {
        const char* name;
        QStyledItemDelegate* cell;
        bool isGroup;
        const char* displayText;
    };
    // The icon cell gets a long run of wide letters as display text, so any trace of that text
    // would change many pixels.
    const Case cases[] = {
        {"group name", &description, true, "holiday.jpg"},
        {"member path", &description, false, "/no/such/place/holiday.jpg"},
        {"group size", &size, true, "3.91 KB"},
        {"member size", &size, false, "3.91 KB"},
        {"icon", &icon, false, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage with = drawCell(*c.cell, c.isGroup, QString::fromUtf8(c.displayText));
        const QImage without = drawCell(*c.cell, c.isGroup, QString());
        // Equal images mean the display text changed no pixel, so the cell draws only from its own
        // roles.
        EXPECT_EQ(with, without);
    }
}

}  // namespace
