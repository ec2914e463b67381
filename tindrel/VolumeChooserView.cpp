/*
 * Backs the volume page. One list model of names feeds both a fixed-width table and an icon-mode
 * list, and the two share a single selection model, so marking a row in either marks it in both.
 * setNames resets the model, sizes the grid to the widest name and marks a starting row while
 * quiet_ holds back the report. selectionChanged is the only path from the shared selection to
 * currentRow_ and onRowChosen_. VolumeNameLabel rewraps one name to its current rect on every text
 * change and resize.
 */
#include "VolumeChooserView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QStyle>
#include <QTextLayout>
#include <QTableView>

#include <algorithm>

#include "FrameAtAnyScale.h"

namespace tindrel {

void VolumeNamesModel::setNames(QStringList names) {
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

// A flat list: only the invisible root has children, so any valid parent has zero rows.
int VolumeNamesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : names_.size(); }

QVariant VolumeNamesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= names_.size()) return {};
    // The tooltip repeats the name so that a name shortened in either view can still be read
    // whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return names_.at(index.row());
    if (role == Qt::DecorationRole) return QIcon(QStringLiteral(":/toolkit/volume-item.png"));
    return {};
}

QVariant VolumeNamesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0) return QStringLiteral("Drives");
    return QAbstractListModel::headerData(section, orientation, role);
}

VolumeNameLabel::VolumeNameLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Its room is the column's and the row's: a long name never widens them.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The whole name is kept apart from the label's text, because fit() replaces that text with
// wrapped or elided lines.
void VolumeNameLabel::setWholeText(const QString& text) {
    whole_ = text;
    fit();
}

void VolumeNameLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

QStringList VolumeNameLabel::fitLines(const QString& text, const QFont& font, const QSize& room) {
    const QFontMetricsF metrics(font);
    // This is the number of lines that fit, and it is never less than one: a 40-pixel height with
    // 15-pixel line spacing gives int(2.67) = 2.
    const int most = std::max(1, int(room.height() / metrics.lineSpacing()));
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        // On the last line allowed, all of the remaining text is taken, not just this line's
        // share, so elidedText decides whether an ellipsis is needed. When most is 1, this happens
        // on the very first line.
        if (lines.size() == most - 1) {
            // The last line there is room for: the rest of the name, shortened
            // when it does not fit.
            const QString rest = text.mid(line.textStart()).trimmed();
            lines << metrics.elidedText(rest, Qt::ElideRight, room.width());
            break;
        }
        // Trimming drops the space at which the line broke.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void VolumeNameLabel::fit() {
    // Until a layout has given it its room, the label shows the whole text.
    const QSize room = contentsRect().size() - QSize(2 * margin(), 2 * margin());
    // WA_Resized is set only once the widget has been given a size. Before that, or when the
    // margins leave no width, the whole name is shown as one line.
    lines_ = testAttribute(Qt::WA_Resized) && room.width() > 0 ? fitLines(whole_, font(), room) : QStringList{whole_};
    setText(lines_.join(QLatin1Char('\n')));
    // A tooltip is set only when something is hidden: more than one line, or a single line that
    // differs from the whole name because it was elided. An empty string clears any earlier
    // tooltip.
    setToolTip(lines_.size() > 1 || lines_.value(0) != whole_ ? whole_ : QString());
}

VolumeChooserView::VolumeChooserView(QWidget* parent) : QWidget(parent) {
    model_ = new VolumeNamesModel(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    tableview_ = new QTableView(this);
    tableview_->setObjectName(QStringLiteral("volumeTable"));
    tableview_->setModel(model_);
    tableview_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableview_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableview_->horizontalHeader()->setStretchLastSection(true);
    tableview_->verticalHeader()->setVisible(false);
    tableview_->setShowGrid(false);
    tableview_->setFixedWidth(170);
    controls::keepFrameAtAnyScale(tableview_);
    layout->addWidget(tableview_);

    collectionView_ = new QListView(this);
    collectionView_->setObjectName(QStringLiteral("volumeItems"));
    collectionView_->setModel(model_);
    collectionView_->setViewMode(QListView::IconMode);
    collectionView_->setMovement(QListView::Static);
    collectionView_->setResizeMode(QListView::Adjust);
    collectionView_->setWrapping(true);
    // Each item sized for its own name: sizes taken from the first item
    // would cut every longer name after the first item's width ("/").
    collectionView_->setIconSize(QSize(40, 40));
    collectionView_->setGridSize(QSize(kItemWidth, kItemHeight));
    collectionView_->setWordWrap(false);
    collectionView_->setTextElideMode(Qt::ElideMiddle);
    collectionView_->setSelectionMode(QAbstractItemView::SingleSelection);
    collectionView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One selection for both views.
    QItemSelectionModel* own = collectionView_->selectionModel();
    collectionView_->setSelectionModel(tableview_->selectionModel());
    delete own;
    controls::keepFrameAtAnyScale(collectionView_);
    layout->addWidget(collectionView_, 1);
    keepOneItemInSight();

    // Only the table's selection model is watched, but it is also the collection view's, so
    // choices made in either view arrive here.
    connect(tableview_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
}

void VolumeChooserView::setNames(const QStringList& names, int row) {
    // Raised before the reset and the first mark, so selectionChanged records the row but does not
    // call onRowChosen_.
    quiet_ = true;
    // Every item as wide as the longest name needs, up to the most.
    int widest = 0;
    for (const QString& name : names) widest = std::max(widest, collectionView_->fontMetrics().horizontalAdvance(name));
    // The width is the widest name plus 16, clamped: a 150-pixel name gives 166, a 40-pixel name
    // gives 112, and a 250-pixel name gives 200 and is then elided.
    collectionView_->setGridSize(QSize(std::clamp(widest + 16, kItemWidth, kItemMostWidth), kItemHeight));
    keepOneItemInSight();
    model_->setNames(names);
    // Forgetting the earlier row makes marking the given row count as a change, even when it is
    // the same index as before.
    currentRow_ = -1;
    if (row >= 0 && row < names.size()) mark(row);
    quiet_ = false;
}

void VolumeChooserView::keepOneItemInSight() {
    // A whole item across and down, beside the scroll bar the rest may need.
    const int frame = 2 * collectionView_->frameWidth();
    const int bar = collectionView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, collectionView_);
    // One grid cell plus both frame edges, a vertical scroll bar and 2 of slack. With a 112x80
    // grid, a 1-pixel frame and a 15-pixel bar, this gives 131x84.
    collectionView_->setMinimumSize(collectionView_->gridSize() + QSize(frame + bar + 2, frame + 2));
}

int VolumeChooserView::count() const { return model_->rowCount(); }

QString VolumeChooserView::itemText(int row) const { return model_->data(model_->index(row), Qt::DisplayRole).toString(); }

void VolumeChooserView::setCurrentRow(int row) {
    // quiet_ is not raised here, so onRowChosen_ fires whenever the row actually changes.
    if (row >= 0 && row < count()) mark(row);
}

void VolumeChooserView::mark(int row) {
    const QModelIndex index = model_->index(row);
    tableview_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void VolumeChooserView::selectionChanged() {
    const QModelIndexList rows = tableview_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        // Nothing chosen: the earlier choice stays marked.
        if (currentRow_ >= 0 && currentRow_ < count()) {
            const bool wasQuiet = quiet_;
            quiet_ = true;
            mark(currentRow_);
            quiet_ = wasQuiet;
        }
        return;
    }
    const int row = rows.front().row();
    if (row == currentRow_) return;
    currentRow_ = row;
    tableview_->scrollTo(rows.front());
    collectionView_->scrollTo(rows.front());
    // Only changes the user makes are reported; setNames and re-marking run with quiet_ set.
    if (!quiet_ && onRowChosen_) onRowChosen_(row);
}

}  // namespace tindrel
