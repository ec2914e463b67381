#pragma once
// A right-aligned bold blue text button (11 points, no underline). awakeFromNib
// restyles the current text(); the constructor does so for the title it is
// given. Hand cursor over the whole button while nothing covers it.
#include "HoverTrackingButton.h"

namespace controls {

class UnderlineButtonSpecs : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit UnderlineButtonSpecs(const QString& title = QString(), QWidget* parent = nullptr);

    void awakeFromNib();
};

}  // namespace controls
