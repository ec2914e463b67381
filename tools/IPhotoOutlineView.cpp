/*
 * Sets the tree up as a headerless outline with no selection, whose delegate reads this same view
 * for the model, images, hover and revealed grids. Expanding a category starts a timer keyed by
 * its grid that reveals the grid after kRevealSeconds, and collapsing drops both the reveal and
 * any pending timer. A left click on a category row either emits the check box signal or toggles
 * the row. On a revealed grid, a click hit-tests its boxes to collapse the category or flip a
 * photo's mark. Pointer moves keep the hovered box half, and a model reset forgets all this state
 * because it is keyed by node pointers.
 */
#include "IPhotoOutlineView.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "IPhotoResultsDelegate.h"

namespace ostrelle {

namespace {
// Seconds between a category opening and its grid being drawn.
constexpr double kRevealSeconds = 0.5;
}

IPhotoOutlineView::IPhotoOutlineView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setIndentation(0);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // The delegate gets this view as its IPhotoOutlineLook and is parented to it.
    setItemDelegate(new IPhotoResultsDelegate(*this, this));
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        const NewDir* category = model_ ? model_->node(index) : nullptr;
        if (!category || !category->nodeChild) return;
        const NewDir* grid = category->nodeChild.get();
        // Re-expanding hides the grid again, and the assignment below replaces any earlier timer
        // kept for the same grid.
        revealed_.erase(grid);
        // The callback re-checks through unHideViewForItem that the category is still in the model
        // and expanded before revealing.
        auto timer = std::make_unique<platform::Timer>(kRevealSeconds, false, [this, category] {
            unHideViewForItem(category);
        });
        timer->start();
        reveals_[grid] = std::move(timer);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        const NewDir* category = model_ ? model_->node(index) : nullptr;
        if (!category || !category->nodeChild) return;
        revealed_.erase(category->nodeChild.get());
        reveals_.erase(category->nodeChild.get());
    });
}

IPhotoOutlineView::~IPhotoOutlineView() = default;

void IPhotoOutlineView::setResultsModel(IPhotoResultsModel* model) {
    model_ = model;
    setModel(model);
    // A reset may free the nodes whose addresses key revealed_, reveals_ and hover_, so all three
    // are emptied first.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { forgetRowsState(); });
}

void IPhotoOutlineView::forgetRowsState() {
    revealed_.clear();
    reveals_.clear();
    hover_ = {};
}

void IPhotoOutlineView::unHideViewForItem(const NewDir* category) {
    if (!model_ || !category || !category->nodeChild) return;
    const QModelIndex index = model_->indexOfCategory(category);
    // A category that has left the model or was collapsed before the timer fired stays hidden.
    if (!index.isValid() || !isExpanded(index)) return;
    revealed_.insert(category->nodeChild.get());
    viewport()->update();
}

void IPhotoOutlineView::collapseOutlineViewItem(const NewDir* category) {
    if (!model_) return;
    const QModelIndex index = model_->indexOfCategory(category);
    if (index.isValid()) collapse(index);
}

void IPhotoOutlineView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    NewDir* item = model_ ? model_->node(index) : nullptr;
    // The base class never sees presses, so its own selection and expand handling does not run.
    if (!item || event->button() != Qt::LeftButton) return;
    // kCategoryCheckBox and hitTest both work in coordinates relative to the row's top-left
    // corner.
    const QPoint local = point - visualRect(index).topLeft();
    if (!IPhotoResultsModel::isGrid(item)) {
        if (iphotogrid::kCategoryCheckBox.contains(local)) emit categoryCheckBoxClicked(item);
        else setExpanded(index, !isExpanded(index));
        return;
    }
    // A grid still waiting for its reveal takes no clicks.
    if (!isGridRevealed(item)) return;
    const iphotogrid::GridHit hit = iphotogrid::hitTest(local, item->children.size());
    if (hit.kind == iphotogrid::GridHit::Kind::Collapse) {
        collapseOutlineViewItem(item->parent);
    } else if (hit.kind == iphotogrid::GridHit::Kind::ServiceCopy) {
        NewDir* photo = item->children[hit.index].get();
        // Only marks 0 and 1 flip (1 becomes 0, 0 becomes 1); any other value is left alone.
        if (photo->selected != 0 && photo->selected != 1) return;
        photo->selected = photo->selected == 1 ? 0 : 1;
        emit photoMarkFlipped(photo);
        viewport()->update(visualRect(index));
    }
}

// Qt sends the second click of a double click as this event, so it is handled like a press.
void IPhotoOutlineView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void IPhotoOutlineView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    NewDir* item = model_ ? model_->node(index) : nullptr;
    Hover hover;
    if (IPhotoResultsModel::isGrid(item) && isGridRevealed(item)) {
        const iphotogrid::GridHit hit = iphotogrid::hitTest(point - visualRect(index).topLeft(), item->children.size());
        // Only these two box halves give a hover; any other hit leaves it empty.
        if (hit.kind == iphotogrid::GridHit::Kind::ServiceCopy || hit.kind == iphotogrid::GridHit::Kind::CopyToKeep)
            hover = {item, hit};
    }
    setHover(hover);
    QTreeView::mouseMoveEvent(event);
}

void IPhotoOutlineView::leaveEvent(QEvent* event) {
    setHover({});
    QTreeView::leaveEvent(event);
}

void IPhotoOutlineView::setHover(Hover hover) {
    // Repaints only when the grid or hit changes, not on every move inside the same half.
    if (hover.grid == hover_.grid && hover.hit == hover_.hit) return;
    hover_ = hover;
    viewport()->update();
}

}  // namespace ostrelle
