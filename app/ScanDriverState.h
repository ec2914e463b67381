#pragma once
// What the category animations keep beside the controller's declared state.
// Internal to CategoryAnimations.cpp (made in ScanCleanWiring.cpp).
#include <QPixmap>
#include <QPointer>

#include <vector>

#include "AppDelegate.h"
#include "RunValues.h"

class QLabel;

namespace ostrelle {

struct AppDelegate::ScanDriverState {
    // Frames of the two frame animations, read once.
    bool animationLoaded = false;
    std::vector<QPixmap> animationFrames;
    bool initAnimLoaded = false;
    std::vector<QPixmap> initAnimFrames;
    // The picture of the clean-initializing view, made on first use.
    QPointer<QLabel> imageViewInitAnim;
};

}  // namespace ostrelle
