#include "WindowPopup.h"

namespace controls {

WindowPopup::WindowPopup(QWidget* parent, Qt::WindowFlags extraFlags)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | extraFlags) {
    // It activates when shown, so its buttons take the keyboard at once.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace controls
