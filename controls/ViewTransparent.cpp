#include "ViewTransparent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <utility>
#include <vector>

#include "Threads.h"

namespace controls {

namespace {

ViewTransparent*& firstOverlay() {
    static ViewTransparent* first = nullptr;
    return first;
}

std::function<void(bool)>& countObserver() {
    static std::function<void(bool)> observer;
    return observer;
}

}  // namespace

ViewTransparent::ViewTransparent(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    // A click on the overlay takes keyboard focus from the controls beneath.
    setFocusPolicy(Qt::ClickFocus);
    // Pointer moves without a button pressed stop here too.
    setMouseTracking(true);
    if (firstOverlay() == nullptr) firstOverlay() = this;
    // Keys meant for anything beneath are stopped before they are delivered.
    if (qApp) qApp->installEventFilter(this);

    // Post first, observe after: an overlay never hears its own arrival.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kAddedNotification, static_cast<const void*>(this));
    addedToken_ = center.addObserver(kAddedNotification, nullptr,
                                     [this](const platform::Notification& n) { viewTransparentAddedNote(n); });
    removedToken_ = center.addObserver(kRemovedNotification, nullptr,
                                       [this](const platform::Notification& n) { viewTransparentRemovedNote(n); });
}

ViewTransparent::~ViewTransparent() {
    if (qApp) qApp->removeEventFilter(this);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(addedToken_);
    center.removeObserver(removedToken_);
    if (firstOverlay() == this) firstOverlay() = nullptr;
    // The keyboard goes back where it was before the dialog came up, unless
    // a later dialog holds it now.
    if (viewsOverlaidCount_ == 0 && window() && window()->isVisible() && focusBefore_ && focusBefore_->isVisible() &&
        focusBefore_->isEnabled())
        focusBefore_->setFocus(Qt::OtherFocusReason);
}

bool ViewTransparent::blocksKeyboard() const {
    // The hidden start-up overlay never blocks; of the dialogs shown, only
    // the topmost one takes the keyboard.
    return isVisible() && viewsOverlaidCount_ == 0;
}

void ViewTransparent::takeKeyboardFocus() {
    QWidget* current = window() ? window()->focusWidget() : nullptr;
    if (current != this && !isAncestorOf(current)) {
        if (current && !qobject_cast<ViewTransparent*>(current)) focusBefore_ = current;
        setFocus(Qt::OtherFocusReason);
    }
}

void ViewTransparent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takeKeyboardFocus();
}

bool ViewTransparent::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::FocusIn:
        break;
    default:
        return false;
    }
    if (!blocksKeyboard()) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target == this || isAncestorOf(target) || target->window() != window()) return false;
    if (event->type() == QEvent::FocusIn) {
        // Focus moved beneath the dialog: it is brought back on the next turn
        // (not while the focus change is still being delivered).
        QPointer<ViewTransparent> self(this);
        platform::dispatchAsyncMain([self] {
            if (self && self->blocksKeyboard()) self->takeKeyboardFocus();
        });
        return false;
    }
    return true;
}

// Tab and Backtab from inside the dialog come here: they cycle among the
// dialog's own focusable controls, never out of it.
bool ViewTransparent::focusNextPrevChild(bool next) {
    std::vector<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.push_back(w);
    if (chain.empty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    QWidget* current = window() ? window()->focusWidget() : nullptr;
    std::size_t at = chain.size();
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (chain[i] == current) at = i;
    std::size_t to;
    if (at == chain.size())
        to = next ? 0 : chain.size() - 1;
    else
        to = next ? (at + 1) % chain.size() : (at + chain.size() - 1) % chain.size();
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

namespace {

constexpr const char* kClosesItsDialog = "closesItsDialog";

}  // namespace

void ViewTransparent::setClosesItsDialog(QAbstractButton* button) {
    if (button) button->setProperty(kClosesItsDialog, true);
}

bool ViewTransparent::closesItsDialog(const QAbstractButton* button) {
    return button && button->property(kClosesItsDialog).toBool();
}

void ViewTransparent::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier || !blocksKeyboard()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (!closesItsDialog(button) || !button->isVisible() || !button->isEnabled()) continue;
        // Pressed on the next turn: the click takes the dialog down with
        // this overlay, which must not go while it handles the key.
        platform::dispatchAsyncMain([close = QPointer<QAbstractButton>(button)] {
            if (close && close->isVisible() && close->isEnabled()) close->click();
        });
        return;
    }
}

void ViewTransparent::postRemovedNotification() {
    platform::NotificationCenter::defaultCenter().post(kRemovedNotification, static_cast<const void*>(this));
}

void ViewTransparent::setOverlayCountObserver(std::function<void(bool anyShown)> observer) {
    countObserver() = std::move(observer);
}

ViewTransparent* ViewTransparent::reportingOverlay() { return firstOverlay(); }

void ViewTransparent::viewTransparentAddedNote(const platform::Notification& note) {
    if (note.object != static_cast<const void*>(this)) {
        ++counted_[note.object];
        ++viewsOverlaidCount_;
    }
    reportIfFirst();
}

void ViewTransparent::viewTransparentRemovedNote(const platform::Notification& note) {
    if (note.object != static_cast<const void*>(this)) {
        auto it = counted_.find(note.object);
        // Only an overlay this one counted takes a count away.
        if (it != counted_.end()) {
            if (--it->second == 0) counted_.erase(it);
            if (viewsOverlaidCount_ > 0) --viewsOverlaidCount_;
        }
    }
    reportIfFirst();
}

void ViewTransparent::reportIfFirst() {
    if (firstOverlay() != this) return;
    if (const auto& observer = countObserver()) observer(viewsOverlaidCount_ != 0);
}

void ViewTransparent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
}

// Every pointer event that reaches the overlay ends here: nothing beneath it
// reacts while a dialog is shown.
void ViewTransparent::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
void ViewTransparent::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void ViewTransparent::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void ViewTransparent::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void ViewTransparent::enterEvent(QEnterEvent* event) { event->accept(); }
void ViewTransparent::leaveEvent(QEvent* event) { event->accept(); }

}  // namespace controls
