#pragma once
// The clickable text of a warnings-table row: the plain button's look (the
// styled title the table gives it) plus the hand cursor while nothing covers
// it. The table gives it the hidden start-up overlay.
#include "HoverTrackingButton.h"

namespace controls {

class ButtonWarnings : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ButtonWarnings(QWidget* parent = nullptr);
};

}  // namespace controls
