/*
 * Binds a table to the warnings model and, on each model reset, gives every row a fresh cell
 * widget holding a 16-pixel icon and a title button whose figure is drawn in its own colour. The
 * cells are kept by row in cells_, so cellView and rowForView can map between rows and widgets. A
 * click on the title button or anywhere on the row goes through tableViewWarningsButtonClicked,
 * which selects the row and emits rowClicked. setModel must come before setTableView, because only
 * setTableView hands the model to the table and hooks buildRows to its reset.
 */
#include "TableViewWarningsDelegate.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cmath>

#include "ButtonWarnings.h"
#include "Drawing.h"
#include "FixedSizeIcon.h"
#include "Images.h"
#include "WarningFigures.h"

namespace ostrelle {

namespace {

// Used twice by the row painter: at full strength for the selection frame's pen, and blended half
// with white for the frame's fill.
QColor warningsSelectionBlue() { return QColor::fromRgbF(0.4196f, 0.8196f, 1.0f); }

// The row button: its title in the row's grey with the figure coloured.
class WarningTitleButton : public controls::ButtonWarnings {
public:
    // The title is kept whole so that paintEvent can split it at figureStart each time it draws.
    WarningTitleButton(const WarningTitle& title, QWidget* parent) : controls::ButtonWarnings(parent), title_(title) {
        setText(title.text);
        setFlat(true);
    }
    const WarningTitle& title() const { return title_; }

protected:
    // Draws head and figure as two runs on one line, with the figure starting at the head's
    // measured width. The line is centred vertically, so with a height of 20 and a line height of
    // 16, y is 2. A title with no figureColor is drawn all in grey.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont font = controls::systemFont(13, true);
        painter.setFont(font);
        const QString head = title_.text.left(title_.figureStart);
        const QString figure = title_.text.mid(title_.figureStart);
        const qreal y = (height() - controls::lineHeight(font)) / 2;
        const qreal headWidth = controls::textWidth(head, font);
        controls::drawTextLine(painter, QRectF(0, y, width(), controls::lineHeight(font)), head,
                               {font, warningTitleGrey(), Qt::AlignLeft, false});
        controls::drawTextLine(painter, QRectF(headWidth, y, width() - headWidth, controls::lineHeight(font)), figure,
                               {font, title_.figureColor.value_or(warningTitleGrey()), Qt::AlignLeft, false});
        finishDraw();
    }

private:
    WarningTitle title_;
};

// The row's background: white, or when selected a light-blue frame over the
// top of the row with the rest of the row left white.
class RowViewWarnings : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With kRowHeight 33, the selected frame covers the top 22 pixels. The bottom 11 stay white
    // and so separate one row from the next.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QRectF r = option.rect;
        // save and restore keep this item's pen and brush from reaching the next item painted.
        painter->save();
        painter->fillRect(r, Qt::white);
        if (option.state & QStyle::State_Selected) {
            const QRectF box(r.x(), r.y(), r.width(), r.height() - 11);
            // The fill is inset by one pixel and the pen is drawn on half-pixel edges, so the
            // 1-pixel frame lands on the box's outline without covering the fill.
            painter->fillRect(box.adjusted(1, 1, -1, -1), controls::blended(warningsSelectionBlue(), 0.5, Qt::white));
            painter->setPen(QPen(warningsSelectionBlue(), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter->restore();
    }
};

}  // namespace

TableViewWarningsDelegate::TableViewWarningsDelegate(QObject* parent) : QObject(parent) {}

void TableViewWarningsDelegate::setModel(WarningsModel* model) { model_ = model; }

QTableView* TableViewWarningsDelegate::tableView() const { return tableView_; }

void TableViewWarningsDelegate::setTableView(QTableView* table) {
    // Every connection from the model to this object is dropped before the table changes, so
    // repeated calls never connect buildRows twice. A null table leaves rows unbuilt on reset.
    if (model_) QObject::disconnect(model_, nullptr, this, nullptr);
    tableView_ = table;
    if (!table) return;
    table->setModel(model_);
    // After the table's own reset, which lets go of the rows' cells.
    if (model_) QObject::connect(model_, &QAbstractItemModel::modelReset, this, &TableViewWarningsDelegate::buildRows);
    // The row painter is parented to the table, so it goes with the table.
    table->setItemDelegate(new RowViewWarnings(table));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed 33-pixel rows match the cell widgets' height and the selection box's geometry.
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    // The whole row acts as its title does, not the title's text alone.
    QObject::connect(table, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Forwards only rows that have an entry and whose cell was built with a title button, so
        // rows that are empty or not yet built ignore clicks.
        if (!model_ || !model_->entry(index.row())) return;
        const QWidget* cell = cellView(index.row());
        if (cell && cell->findChild<WarningTitleButton*>()) tableViewWarningsButtonClicked(index.row());
    });
}

void TableViewWarningsDelegate::buildRows() {
    // model_ is checked on each pass, so a model that has gone ends the loop.
    for (int row = 0; model_ && row < model_->rowCount(); ++row) buildRow(row);
}

void TableViewWarningsDelegate::buildRow(int row) {
    const WarningEntry* entry = model_ ? model_->entry(row) : nullptr;
    if (!tableView_ || !entry) return;
    // A fresh cell each time: a row shown again has one icon and one button.
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("Cell View"));
    cell->resize(332, kRowHeight);
    auto* icon = new QLabel(cell);
    icon->setObjectName(QStringLiteral("icon"));
    const QPixmap& image = platform::imageNamedIn(imagesFolder_, entry->iconName);
    const controls::SizedIcon sized =
        controls::iconAtFixedSize(QList<QPixmap>{image}, 16, controls::FoundRepresentation::SquareSize);
    // When no image is found, the label is left empty. Otherwise the chosen representation is
    // scaled to exactly 16 by 16.
    if (!sized.isNull()) icon->setPixmap(sized.pixmap.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Frames are given in the coordinates that qtFrameFromCocoa maps into a cell 33 pixels high.
    icon->setGeometry(controls::qtFrameFromCocoa(QRect(4, 14, 16, 16), kRowHeight));
    const WarningTitle title = warningTitle(*entry);
    auto* button = new WarningTitleButton(title, cell);
    // Measured with the font paintEvent uses, plus 5 pixels of slack and rounded up. A text 101.2
    // wide gives 107.
    const int width = int(std::ceil(controls::textWidth(title.text, controls::systemFont(13, true)) + 5));
    button->setGeometry(controls::qtFrameFromCocoa(QRect(25, 12, width, 20), kRowHeight));
    button->setViewTransparent(overlay_);
    // row is captured by value at build time; each reset builds the buttons again, so the captured
    // row stays current.
    QObject::connect(button, &QPushButton::clicked, this, [this, row] { tableViewWarningsButtonClicked(row); });
    // Grows the list to fit; any rows skipped over stay null.
    if (cells_.size() <= size_t(row)) cells_.resize(size_t(row) + 1);
    cells_[size_t(row)] = cell;
    tableView_->setIndexWidget(model_->index(row, 0), cell);
}

QWidget* TableViewWarningsDelegate::cellView(int row) const {
    // Negative or out-of-range rows give null, and so does a cell the table has since deleted,
    // because the QPointer tracks that.
    return row >= 0 && size_t(row) < cells_.size() ? cells_[size_t(row)].data() : nullptr;
}

// Walks from `view` up its parent chain for each row's cell, so the view itself or any widget
// inside a cell maps to that cell's row.
int TableViewWarningsDelegate::rowForView(const QObject* view) const {
    for (int row = 0; model_ && row < model_->rowCount(); ++row) {
        const QWidget* cell = cellView(row);
        for (const QObject* at = view; cell && at; at = at->parent())
            if (at == cell) return row;
    }
    return -1;
}

void TableViewWarningsDelegate::tableViewWarningsButtonClicked(int row) {
    if (!model_ || !model_->entry(row)) return;
    // The row is selected only when a table is set, but rowClicked is emitted either way.
    if (tableView_) tableView_->selectRow(row);
    emit rowClicked(row);
}

}  // namespace ostrelle
