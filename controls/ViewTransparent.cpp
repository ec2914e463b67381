#include "ViewTransparent.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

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

    // Post first, observe after: an overlay never hears its own arrival.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kAddedNotification, static_cast<const void*>(this));
    addedToken_ = center.addObserver(kAddedNotification, nullptr,
                                     [this](const platform::Notification& n) { viewTransparentAddedNote(n); });
    removedToken_ = center.addObserver(kRemovedNotification, nullptr,
                                       [this](const platform::Notification& n) { viewTransparentRemovedNote(n); });
}

ViewTransparent::~ViewTransparent() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(addedToken_);
    center.removeObserver(removedToken_);
    if (firstOverlay() == this) firstOverlay() = nullptr;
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
