#pragma once
// The mark of the control that has the keyboard focus in one window: a ring
// along the control's edge (its corners rounded as its face is), a dark line
// outside a white one, so that it shows on any face and on the page around.
//
// The mark shows while the keyboard leads: from a press of Tab or Backtab in
// the window until the pointer is next pressed there (the focus moving on
// by itself, as from a control that hides, is no lead). It follows the focus
// from control to control, into a dialog and back, and marks only a control
// that Tab stops at (never a dialog's overlay that holds the focus for its
// dialog).
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace controls {

// The ring itself: a child of the marked control, over everything in it, as
// large as it, and no target for the pointer.
class FocusRing final : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* control);
    // Moves onto `control`, over its children.
    void follow(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class FocusMark : public QObject {
    Q_OBJECT
public:
    // Marks the focus inside `window` (its parent).
    explicit FocusMark(QWidget* window);

    // The control that wears the mark now; none while it is hidden.
    QWidget* markedControl() const;

    // The mark's two lines.
    static QColor outerColour();
    static QColor innerColour();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The mark goes on `control` (none: it is hidden).
    void place(QWidget* control);
    bool inWindow(const QObject* object) const;

    QWidget* window_;
    // The keyboard moved the focus last, not the pointer.
    bool keyboardLeads_ = false;
    QPointer<FocusRing> ring_;
};

}  // namespace controls
