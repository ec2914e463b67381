#include "WindowPopup.h"

namespace controls {

WindowPopup::WindowPopup(QWidget* parent, Qt::WindowFlags extraFlags)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | extraFlags) {
    // It activates when shown, so its buttons take the keyboard at once.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // The pop-up's own view draws its rounded shape; the window around it is
    // clear, so its corners show what lies behind, never a window colour.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace controls
