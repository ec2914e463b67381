#pragma once
// The window of the corner popups: borderless, and always able to take the
// keyboard (become the key window) whatever style it has. Where it stands and
// at which level is its owner's business.
#include <QWidget>

namespace controls {

class WindowPopup : public QWidget {
    Q_OBJECT
public:
    explicit WindowPopup(QWidget* parent = nullptr, Qt::WindowFlags extraFlags = {});
    bool canBecomeKeyWindow() const { return true; }
};

}  // namespace controls
