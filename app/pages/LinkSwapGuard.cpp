// The guard of the link's swap from "Skip" (LinkSwapGuard.h).
#include "LinkSwapGuard.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

#include "Clock.h"

namespace ostrelle {

LinkSwapGuard::LinkSwapGuard(QAbstractButton* link, QAbstractButton* mainButton)
    : QObject(link), link_(link), main_(mainButton) {
    link_->installEventFilter(this);
    if (main_) main_->installEventFilter(this);
}

void LinkSwapGuard::swapped() {
    swappedAt_ = platform::Clock::monotonicSeconds();
    pressAcross_ = link_->isDown();
    keysHeld_ = false;
    // The keyboard leaves the link: a key meant for Skip reaches the main
    // button, which holds it off for the moment.
    if (main_ && link_->window()->focusWidget() == link_ && main_->isVisible()) {
        main_->setFocus(Qt::OtherFocusReason);
        keysHeld_ = true;
    }
}

void LinkSwapGuard::reset() {
    swappedAt_.reset();
    pressAcross_ = false;
    keysHeld_ = false;
}

bool LinkSwapGuard::settled() const {
    return !swappedAt_ || platform::Clock::monotonicSeconds() - *swappedAt_ >= kSettleSeconds;
}

bool LinkSwapGuard::takesClick() {
    if (pressAcross_) {
        pressAcross_ = false;
        return false;
    }
    return settled();
}

bool LinkSwapGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A press that begins now is the user's answer to what the link reads.
    if (watched == link_ && (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)) pressAcross_ = false;
    if (watched == main_ && keysHeld_ && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        if (settled()) {
            keysHeld_ = false;
        } else {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ostrelle
