#pragma once
// The iPhoto results outline: category rows with a three-state check box and
// their figures, and under an expanded category one tall row in which the
// delegate draws every photo as a box (hidden original left, edited image
// right). The view tracks the pointer for the boxes' hover look, turns
// clicks into marks, and shows a grid half a second after its category
// opens. Main thread.
#include <QPointer>
#include <QTreeView>

#include <map>
#include <memory>
#include <set>

#include "Clock.h"
#include "IPhotoOutlineLook.h"

namespace ostrelle {

class IPhotoOutlineView final : public QTreeView, public IPhotoOutlineLook {
    Q_OBJECT
public:
    explicit IPhotoOutlineView(QWidget* parent = nullptr);
    ~IPhotoOutlineView() override;

    // The model (not owned; it may go first: the view then shows nothing).
    void setResultsModel(IPhotoResultsModel* model);
    IPhotoResultsModel* resultsModel() const override { return model_; }
    void setImages(IPhotoBoxImages images) { images_ = std::move(images); }
    const IPhotoBoxImages& images() const override { return images_; }

    using Hover = IPhotoHover;
    const Hover& hover() const override { return hover_; }
    bool isGridRevealed(const NewDir* grid) const override { return revealed_.count(grid) != 0; }
    // Reveals the grid of an expanded category at once (the half-second wait
    // is for the eye only).
    void unHideViewForItem(const NewDir* category);
    // Collapses a category (its grid row hides at once).
    void collapseOutlineViewItem(const NewDir* category);

signals:
    // A category's check box was clicked (the root) or a photo's mark was
    // flipped by a click on its hidden original (the photo).
    void categoryCheckBoxClicked(NewDir* category);
    void photoMarkFlipped(NewDir* photo);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(Hover hover);
    void forgetRowsState();

    QPointer<IPhotoResultsModel> model_;
    IPhotoBoxImages images_;
    Hover hover_;
    std::set<const NewDir*> revealed_;
    std::map<const NewDir*, std::unique_ptr<platform::Timer>> reveals_;
};

}  // namespace ostrelle
