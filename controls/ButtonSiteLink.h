#pragma once
// The underlined link of the about panel that shows the address of the
// maker's web site (left-aligned, 11-point, steel blue). While nothing covers
// it, the hand cursor shows over the drawn address (its width plus 5 points,
// from the left edge).
#include "HoverTrackingButton.h"

namespace controls {

class ButtonSiteLink : public HoverTrackingButton {
    Q_OBJECT
public:
    explicit ButtonSiteLink(QWidget* parent = nullptr);

    // Sets the link title and refreshes the cursor area; sent once at start-up.
    void initializeButton();

    // The address shown (and opened by whoever hears the click): host of the maker's
    // web site. Settable once at start-up.
    static QString siteAddress();
    static void setSiteAddress(const QString& address);

protected:
    QRect handCursorArea() const override;
};

}  // namespace controls
