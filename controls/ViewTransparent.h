#pragma once
// The half-transparent black overlay under every in-window dialog. It dims the
// window, swallows every mouse event outside its dialog, and counts the
// overlays made after it while it lives: for a dialog's overlay a count of 0
// means its dialog is the topmost one; the first overlay made (the hidden one
// made at start-up, before any dialog) counts every dialog on screen and
// reports each change to the observer set with setOverlayCountObserver().
//
// Overlays meet through the default notification centre: "ViewTransparent
// added" is posted by the constructor (before the new overlay starts to
// observe, so it never counts itself), "ViewTransparent removed" by
// postRemovedNotification(). An overlay lowers its count only for removal
// notices of overlays it counted, so dialogs taken down out of order, or a
// removal posted twice, never drive a count below zero.
//
// The overlay blocks the keyboard as well as the mouse: once shown it takes
// the keyboard focus, Tab and Backtab cycle among the focusable controls of
// its own dialog only, and while it is the topmost overlay shown no key press
// or release reaches a control of the window outside it (focus that lands
// there anyway is brought back). When it goes, the focus returns to the
// control that had it before. Escape, while it is the topmost, presses the
// button of its dialog marked as the dialog's close (setClosesItsDialog), as
// a click on that button does.
//
// Main thread only.
#include <QPointer>
#include <QWidget>

class QAbstractButton;
#include <functional>
#include <map>

#include "NotificationCenter.h"

namespace controls {

class ViewTransparent : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAddedNotification = "ViewTransparent added";
    static constexpr const char* kRemovedNotification = "ViewTransparent removed";

    // `frame` in the parent's coordinates (the main window's content area is
    // (0, 0, 1012, 521)).
    explicit ViewTransparent(const QRect& frame, QWidget* parent = nullptr);
    ~ViewTransparent() override;

    int viewsOverlaidCount() const { return viewsOverlaidCount_; }
    // Plain accessor; the overlay's own counting does not call it.
    void setviewsOverlaidCount(int count) { viewsOverlaidCount_ = count; }

    // Tells every overlay alive that this one is going away; a dialog's
    // remove operation calls it before it takes the overlay off the window.
    void postRemovedNotification();

    // A click on the overlay takes keyboard focus from the controls beneath.
    bool acceptsFirstResponder() const { return true; }

    // The controller's way in (its setScheduleCleanRunning:): called with
    // "any dialog shown" (count != 0) by the first-made overlay after every
    // added or removed notice it hears. Empty by default.
    static void setOverlayCountObserver(std::function<void(bool anyShown)> observer);
    // The overlay that reports: the first one made that is still alive
    // (the hidden start-up instance), or nullptr.
    static ViewTransparent* reportingOverlay();

    // Puts the keyboard focus on the overlay itself (nothing of its dialog is
    // pressed by a key until Tab moves onto it).
    void takeKeyboardFocus();

    // `button` closes the dialog it lies in: Escape presses it. A dialog's
    // small image button (its close box) is marked so as it is made; a
    // dialog without one marks the answer that leaves things as they are.
    static void setClosesItsDialog(QAbstractButton* button);
    static bool closesItsDialog(const QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void viewTransparentAddedNote(const platform::Notification& note);
    void viewTransparentRemovedNote(const platform::Notification& note);
    void reportIfFirst();
    bool blocksKeyboard() const;

    // The control that had the focus when the overlay came up.
    QPointer<QWidget> focusBefore_;

    int viewsOverlaidCount_ = 0;
    // Overlays counted and not yet removed, by identity (a count per identity,
    // so an address reused by a later overlay is still balanced).
    std::map<const void*, int> counted_;
    platform::NotificationCenter::Token addedToken_ = 0;
    platform::NotificationCenter::Token removedToken_ = 0;
};

}  // namespace controls
