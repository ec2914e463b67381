/*
 * Draws and sizes the startup items table. setTableView gives the table the model and installs
 * RowViewStartupIssues as its item delegate. It also connects the model's reset to fitColumns and
 * its markChanged to selecting that row, after dropping any earlier connections from the model.
 * The row painter fills each cell white, frames a selected row in light blue across the viewport,
 * then draws the cell with its selection cleared. The location column takes its text from
 * shownLocation, which cuts the path with regard to other rows of the same file name.
 */
#include "TableViewStartupIssuesDelegate.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>

#include "DisplayName.h"
#include "Drawing.h"
#include "ElidedPath.h"
#include "FixedSizeIcon.h"

namespace ostrelle {

namespace {

// The frame line uses this blue at full strength; the fill inside it is this blue blended half
// with white.
QColor selectionBlue() { return QColor::fromRgbF(0.4196f, 0.8196f, 1.0f); }

// Each cell over the row's background: white, or the light-blue selection
// frame around the whole row.
class RowViewStartupIssues : public QStyledItemDelegate {
public:
    RowViewStartupIssues(const TableViewStartupIssuesDelegate* rows, QObject* parent)
        : QStyledItemDelegate(parent), rows_(rows) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        if (option.state & QStyle::State_Selected) {
            const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
            const int rowWidth = view ? view->viewport()->width() : option.rect.width();
            // The frame runs from x 0 across the whole viewport but is clipped to this cell, so
            // each cell paints only its slice of one unbroken row frame; with no view the cell's
            // own width is used.
            const QRectF row(0, option.rect.y(), rowWidth, option.rect.height());
            painter->setClipRect(option.rect);
            painter->fillRect(row.adjusted(1, 1, -1, -1), controls::blended(selectionBlue(), 0.5, Qt::white));
            painter->setPen(QPen(selectionBlue(), 1));
            // The half-point inset puts the 1-point pen inside the row, just outside the fill that
            // was inset by a full point.
            painter->drawRect(row.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter->restore();
        // The selection, focus and background are cleared so the style draws no highlight of its
        // own over the frame: plain black 11-point text, cut in the middle.
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_Selected;
        plain.state &= ~QStyle::State_HasFocus;
        plain.backgroundBrush = Qt::NoBrush;
        plain.palette.setColor(QPalette::Text, Qt::black);
        plain.font = controls::systemFont(11);
        plain.textElideMode = Qt::ElideMiddle;
        if (index.column() == StartupItemsModel::Location) {
            // The file name is what tells items apart: the folders give way.
            initStyleOption(&plain, index);
            const QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
            // The style's own text rectangle, less its text margins, is the room.
            const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, plain.widget) + 1);
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, plain.widget);
            // With the table's delegate, the text is cut against the rows sharing its file name;
            // without it, the cell's own text is cut with no neighbours.
            plain.text = rows_ ? rows_->shownLocation(index.row(), QFontMetrics(plain.font), text.width() - margins)
                               : elidedLocation(plain.text, QFontMetrics(plain.font), text.width() - margins);
            // The text is already cut to fit, so the style must not cut it a second time.
            plain.textElideMode = Qt::ElideNone;
            style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
            // The base paint is skipped because it would run initStyleOption again and put back
            // the full path.
            return;
        }
        QStyledItemDelegate::paint(painter, plain, index);
    }

protected:
    // The item's image fitted to 16 points.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only a non-null QImage in the tick column is refitted; any other decoration keeps what
        // the base class set.
        if (index.column() != StartupItemsModel::RemoveFromStartup) return;
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (decoration.metaType() != QMetaType::fromType<QImage>()) return;
        const QImage image = decoration.value<QImage>();
        if (image.isNull()) return;
        const controls::SizedIcon icon = controls::iconAtFixedSize(QList<QPixmap>{QPixmap::fromImage(image)}, 16,
                                                                   controls::FoundRepresentation::SquareSize);
        // The representation found may not be exactly 16 square, so it is scaled to 16 by 16
        // regardless of its shape.
        const QPixmap pixmap = icon.pixmap.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        option->icon = QIcon(pixmap);
        option->decorationSize = pixmap.deviceIndependentSize().toSize();
    }

private:
    const TableViewStartupIssuesDelegate* rows_;
};

}  // namespace

QString elidedLocation(const QString& path, const QFontMetrics& metrics, int width, const QStringList& neighbours) {
    // A path that fits is shown as it is, with no neighbours compared.
    if (metrics.horizontalAdvance(path) <= width) return path;
    return controls::elidedPath(path, QFontMetricsF(metrics), width, neighbours);
}

TableViewStartupIssuesDelegate::TableViewStartupIssuesDelegate(QObject* parent) : QObject(parent) {}

QString TableViewStartupIssuesDelegate::shownLocation(int row, const QFontMetrics& metrics, int width) const {
    const StartupItemList* items = model_ ? model_->array() : nullptr;
    // An empty string comes back when there is no model or list, or when the row lies outside the
    // list.
    if (!items || row < 0 || row >= int(items->size())) return {};
    const std::filesystem::path own((*items)[size_t(row)].location);
    // Rows of other file names already differ where the name stands.
    QStringList sameName;
    // The list includes this row's own location. For example, two rows ending in A/x.plist and
    // B/x.plist both land in it, so the cut keeps A and B visible.
    for (const StartupItem& item : *items)
        if (std::filesystem::path(item.location).filename() == own.filename())
            sameName << platform::displayNameText(item.location);
    return elidedLocation(platform::displayNameText(own.native()), metrics, width, sameName);
}

void TableViewStartupIssuesDelegate::setModel(StartupItemsModel* model) { model_ = model; }

QTableView* TableViewStartupIssuesDelegate::tableView() const { return tableView_; }

void TableViewStartupIssuesDelegate::setTableView(QTableView* table) {
    // Dropping the old connections first stops a second call from doubling the fitColumns and
    // selectRow handlers.
    if (model_) QObject::disconnect(model_, nullptr, this, nullptr);
    tableView_ = table;
    if (!table) return;
    table->setModel(model_);
    // After the table's own: a reload sizes the columns to what they now
    // show; a tick selects its row.
    if (model_) {
        QObject::connect(model_, &QAbstractItemModel::modelReset, this, &TableViewStartupIssuesDelegate::fitColumns);
        QObject::connect(model_, &StartupItemsModel::markChanged, this, [this](int row) {
            // The table may have been destroyed since; the guarded pointer is then null and
            // nothing is selected.
            if (tableView_) tableView_->selectRow(row);
        });
    }
    // Parented to the table, the painter is destroyed with it.
    table->setItemDelegate(new RowViewStartupIssues(this, table));
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->horizontalHeader()->setStretchLastSection(true);
    // The model may already hold rows; later resets refit through the connection above.
    fitColumns();
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setIconSize(QSize(16, 16));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TableViewStartupIssuesDelegate::fitColumns() {
    if (!tableView_) return;
    // The name and publisher columns as wide as their titles and the texts
    // they show need (the name with its tick and icon), the two together at
    // most two thirds of the table, shared out so that the shorter one keeps
    // its room; the location, a path, takes the rest.
    QHeaderView* header = tableView_->horizontalHeader();
    const QFontMetrics titles(header->font());
    const QFontMetrics cells(tableView_->font());
    // For example, a 600-point table gives 400 for the name and publisher columns together.
    const int both = tableView_->width() * 2 / 3;
    const int nameTitle = titles.horizontalAdvance(QString::fromUtf8(startupkeys::kRemoveFromStartup)) + 24;
    const int publisherTitle = titles.horizontalAdvance(QString::fromUtf8(startupkeys::kPublisher)) + 24;
    int name = 0, publisher = 0;
    if (const StartupItemList* items = model_ ? model_->array() : nullptr)
        for (const StartupItem& item : *items) {
            // 20 + 20 makes room for the tick and the icon before the name, and 12 is padding.
            name = std::max(name, cells.horizontalAdvance(platform::displayNameText(item.name)) + 20 + 20 + 12);
            publisher = std::max(publisher, cells.horizontalAdvance(QString::fromStdString(item.publisher)) + 12);
        }
    // Worked case with both at 400 and half at 200. A name of 150 with a publisher of 300 gives
    // the publisher 250. A name of 300 with a publisher of 300 gives each 200.
    if (name + publisher > both) {
        const int half = both / 2;
        if (name <= half)
            publisher = both - name;
        else if (publisher <= half)
            name = both - publisher;
        else
            name = publisher = half;
    }
    // Neither column is narrower than its title; the last section stretches over whatever width is
    // left.
    header->resizeSection(StartupItemsModel::RemoveFromStartup, std::max(nameTitle, name));
    header->resizeSection(StartupItemsModel::Publisher, std::max(publisherTitle, publisher));
}

}  // namespace ostrelle
