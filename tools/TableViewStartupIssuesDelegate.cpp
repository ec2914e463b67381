#include "TableViewStartupIssuesDelegate.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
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

QColor selectionBlue() { return QColor::fromRgbF(0.4196f, 0.8196f, 1.0f); }

// Each cell over the row's background: white, or the light-blue selection
// frame around the whole row.
class RowViewStartupIssues : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        if (option.state & QStyle::State_Selected) {
            const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
            const int rowWidth = view ? view->viewport()->width() : option.rect.width();
            const QRectF row(0, option.rect.y(), rowWidth, option.rect.height());
            painter->setClipRect(option.rect);
            painter->fillRect(row.adjusted(1, 1, -1, -1), controls::blended(selectionBlue(), 0.5, Qt::white));
            painter->setPen(QPen(selectionBlue(), 1));
            painter->drawRect(row.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter->restore();
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_Selected;
        plain.state &= ~QStyle::State_HasFocus;
        plain.backgroundBrush = Qt::NoBrush;
        plain.palette.setColor(QPalette::Text, Qt::black);
        plain.font = controls::systemFont(11);
        plain.textElideMode = Qt::ElideMiddle;
        if (index.column() == TableViewStartupIssuesDelegate::Location) {
            // The file name is what tells items apart: the folders give way.
            initStyleOption(&plain, index);
            const QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
            // The style's own text rectangle, less its text margins, is the room.
            const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, plain.widget) + 1);
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, plain.widget);
            const auto* model = qobject_cast<const TableViewStartupIssuesDelegate*>(index.model());
            plain.text = model ? model->shownLocation(index.row(), QFontMetrics(plain.font), text.width() - margins)
                               : elidedLocation(plain.text, QFontMetrics(plain.font), text.width() - margins);
            plain.textElideMode = Qt::ElideNone;
            style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
            return;
        }
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

}  // namespace

QString elidedLocation(const QString& path, const QFontMetrics& metrics, int width, const QStringList& neighbours) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    return controls::elidedPath(path, QFontMetricsF(metrics), width, neighbours);
}

QString TableViewStartupIssuesDelegate::shownLocation(int row, const QFontMetrics& metrics, int width) const {
    if (!array_ || row < 0 || row >= int(array_->size())) return {};
    const std::filesystem::path own((*array_)[size_t(row)].location);
    // Rows of other file names already differ where the name stands.
    QStringList sameName;
    for (const StartupItem& item : *array_)
        if (std::filesystem::path(item.location).filename() == own.filename())
            sameName << platform::displayNameText(item.location);
    return elidedLocation(platform::displayNameText(own.native()), metrics, width, sameName);
}

TableViewStartupIssuesDelegate::TableViewStartupIssuesDelegate(QObject* parent) : QAbstractTableModel(parent) {}

QTableView* TableViewStartupIssuesDelegate::tableView() const { return tableView_; }

void TableViewStartupIssuesDelegate::setTableView(QTableView* table) {
    tableView_ = table;
    if (!table) return;
    table->setModel(this);
    table->setItemDelegate(new RowViewStartupIssues(table));
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->horizontalHeader()->setStretchLastSection(true);
    fitColumns();
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setIconSize(QSize(16, 16));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TableViewStartupIssuesDelegate::setArray(StartupItemList* array) {
    beginResetModel();
    array_ = array;
    endResetModel();
}

void TableViewStartupIssuesDelegate::reloadData() {
    beginResetModel();
    endResetModel();
    fitColumns();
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
    const int both = tableView_->width() * 2 / 3;
    const int nameTitle = titles.horizontalAdvance(QString::fromUtf8(startupkeys::kRemoveFromStartup)) + 24;
    const int publisherTitle = titles.horizontalAdvance(QString::fromUtf8(startupkeys::kPublisher)) + 24;
    int name = 0, publisher = 0;
    if (array_)
        for (const StartupItem& item : *array_) {
            name = std::max(name, cells.horizontalAdvance(platform::displayNameText(item.name)) + 20 + 20 + 12);
            publisher = std::max(publisher, cells.horizontalAdvance(QString::fromStdString(item.publisher)) + 12);
        }
    if (name + publisher > both) {
        const int half = both / 2;
        if (name <= half)
            publisher = both - name;
        else if (publisher <= half)
            name = both - publisher;
        else
            name = publisher = half;
    }
    header->resizeSection(RemoveFromStartup, std::max(nameTitle, name));
    header->resizeSection(Publisher, std::max(publisherTitle, publisher));
}

int TableViewStartupIssuesDelegate::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !array_ ? 0 : int(array_->size());
}

int TableViewStartupIssuesDelegate::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TableViewStartupIssuesDelegate::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* titles[3] = {startupkeys::kRemoveFromStartup, startupkeys::kPublisher, startupkeys::kLocation};
    return section >= 0 && section < 3 ? QString::fromUtf8(titles[section]) : QVariant();
}

QVariant TableViewStartupIssuesDelegate::data(const QModelIndex& index, int role) const {
    if (!array_ || index.row() < 0 || index.row() >= int(array_->size())) return {};
    const StartupItem& item = (*array_)[size_t(index.row())];
    switch (index.column()) {
    case RemoveFromStartup:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return platform::displayNameText(item.name);
        if (role == Qt::CheckStateRole) return item.mark != 0 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DecorationRole && !item.icon.isNull()) {
            const controls::SizedIcon icon = controls::iconAtFixedSize(
                QList<QPixmap>{QPixmap::fromImage(item.icon)}, 16, controls::FoundRepresentation::SquareSize);
            return icon.pixmap.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        break;
    case Publisher:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(item.publisher);
        break;
    case Location:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return platform::displayNameText(item.location);
        break;
    default:
        break;
    }
    return {};
}

Qt::ItemFlags TableViewStartupIssuesDelegate::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == RemoveFromStartup) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TableViewStartupIssuesDelegate::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != RemoveFromStartup) return false;
    if (!array_ || index.row() < 0 || index.row() >= int(array_->size())) return false;
    tableViewStartupIssuesCheckBoxClicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void TableViewStartupIssuesDelegate::tableViewStartupIssuesCheckBoxClicked(int row, bool on) {
    if (!array_ || row < 0 || row >= int(array_->size())) return;
    (*array_)[size_t(row)].mark = on ? 1 : 0;
    const QModelIndex cell = index(row, RemoveFromStartup);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    if (tableView_) tableView_->selectRow(row);
    emit markChanged(row);
}

}  // namespace ostrelle
