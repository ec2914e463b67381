/*
 * Hides a pop-up window unless the pointer rests on its box. An event filter on the box turns
 * Enter and Leave into the hover flag. A platform timer calls allPopupsVisibilty after
 * kCheckInterval seconds. Each check drops its timer, then either schedules another check while
 * the flag is set or hides the window.
 */
#include "HoverPopUp.h"

#include <QEvent>

#include "Log.h"

namespace toolkit {

HoverPopUp::HoverPopUp(QObject* parent) : QObject(parent) {}
HoverPopUp::~HoverPopUp() = default;

void HoverPopUp::setPopUpBox(QWidget* box) {
    // Moving the filter off the old box stops that box's events from still setting the hover flag.
    if (popUpBox_) popUpBox_->removeEventFilter(this);
    popUpBox_ = box;
    if (box) box->installEventFilter(this);
}

bool HoverPopUp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popUpBox_) {
        if (event->type() == QEvent::Enter) mouseEntered();
        else if (event->type() == QEvent::Leave) mouseExited();
    }
    // Returning false lets the box still receive its own Enter and Leave events.
    return false;
}

void HoverPopUp::scheduleCheck() {
    // Only the newest timer is held, so a new schedule replaces any earlier one.
    timerForPopUp_ = std::make_unique<platform::Timer>(kCheckInterval, false, [this] { allPopupsVisibilty(); });
    timerForPopUp_->start();
}

void HoverPopUp::startChecking() {
    mouseHoverForPopUp_ = false;
    scheduleCheck();
}

void HoverPopUp::allPopupsVisibilty() {
    // May run inside the old timer's own callback: dropping it there is allowed.
    if (timerForPopUp_) timerForPopUp_->invalidate();
    timerForPopUp_.reset();
    if (mouseHoverForPopUp_) {
        scheduleCheck();
        return;
    }
    if (popUpWindow_) popUpWindow_->hide();
    mouseHoverForPopUp_ = false;
}

void HoverPopUp::mouseEntered() {
    mouseHoverForPopUp_ = true;
    platform::NSLog("Mouse Entered");
}

void HoverPopUp::mouseExited() {
    mouseHoverForPopUp_ = false;
    platform::NSLog("Mouse Exited");
}

void HoverPopUp::popUpClose() {
    if (popUpWindow_) popUpWindow_->hide();
}

}  // namespace toolkit
