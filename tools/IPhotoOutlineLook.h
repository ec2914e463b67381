#pragma once
// What the iPhoto results' rows are drawn from besides their own nodes: the
// model, the shared images of the photo boxes, the grids shown, and the box
// under the pointer. The outline view keeps it and its delegate reads it.
// Main thread.
#include <QPixmap>

#include "IPhotoGridGeometry.h"
#include "IPhotoResultsModel.h"

namespace ostrelle {

// The shared images of the photo boxes (null ones are left out when drawn).
struct IPhotoBoxImages {
    QPixmap checkBoxBlank, checkBoxTick;
    QPixmap photoRotated, photoCropped, photoEnhanced, photoRedEye;
    QPixmap trashMoveIn, trashMoveOut;
    QPixmap arrowUp;
};

// The box under the pointer and which half of it.
struct IPhotoHover {
    const NewDir* grid = nullptr;
    iphotogrid::GridHit hit;
};

class IPhotoOutlineLook {
public:
    virtual ~IPhotoOutlineLook() = default;

    virtual IPhotoResultsModel* resultsModel() const = 0;
    virtual const IPhotoBoxImages& images() const = 0;
    virtual const IPhotoHover& hover() const = 0;
    // The grid's boxes are shown (its category has been open long enough).
    virtual bool isGridRevealed(const NewDir* grid) const = 0;
};

}  // namespace ostrelle
