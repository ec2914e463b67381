/*
 * Fits the three columns of a special cleaner's table. Column 0 stretches over whatever width is
 * left; columns 1 and 2 are fixed. The size column is wide enough for "888.88 MB" in the wider of
 * the table and cell fonts, plus sizeMargin. The mark column is at least 36 pixels. Neither fixed
 * column is ever narrower than its header title. With the widths fitted, the horizontal scroll bar
 * is turned off.
 */
#include "ListColumns.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include "ListCells.h"

namespace ostrelle {

void fitListColumns(QTableView* table, int sizeMargin) {
    QHeaderView* header = table->horizontalHeader();
    // A header section shows its title between the style's margins.
    const auto titleWidth = [&](int section) {
        // Without a model the title is empty, so only the 12-pixel margin counts.
        const QString title = table->model() ? table->model()->headerData(section, Qt::Horizontal).toString() : QString();
        return QFontMetrics(header->font()).horizontalAdvance(title) + 12;
    };
    const QString widest = QStringLiteral("888.88 MB");
    const int sizeText = std::max(QFontMetrics(table->font()).horizontalAdvance(widest),
                                  QFontMetrics(controls::cellFont()).horizontalAdvance(widest));
    // Column 0 takes the stretch; if the last section also stretched, the mark column would grow
    // past its fixed width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(1, std::max(titleWidth(1), sizeText + sizeMargin));
    header->resizeSection(2, std::max(titleWidth(2), 36));
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

}  // namespace ostrelle
