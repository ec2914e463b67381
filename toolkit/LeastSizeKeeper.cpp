/*
 * Attaches one keeper per window as its direct child. The keeper filters the window's layout
 * requests, and on each one sets the window's minimum size to the layout's minimum width and the
 * height that width needs. Any window whose maximum size has been set is skipped.
 */
#include "LeastSizeKeeper.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace toolkit {

void LeastSizeKeeper::keep(QWidget* window) {
    // The direct-child lookup makes a second keep on the same window do nothing, and as a QObject
    // child the keeper is deleted with the window.
    if (!window || window->findChild<LeastSizeKeeper*>(QString(), Qt::FindDirectChildrenOnly)) return;
    new LeastSizeKeeper(window);
}

LeastSizeKeeper::LeastSizeKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    update();
}

QSize LeastSizeKeeper::leastWholeSize(const QWidget* window) {
    const QLayout* layout = window ? window->layout() : nullptr;
    if (!layout) return {};
    const QSize least = layout->totalMinimumSize();
    int height = least.height();
    // With a minimum of 300 x 120 and a wrapped text needing 180 at width 300, the result is 300 x
    // 180.
    if (layout->hasHeightForWidth()) height = std::max(height, layout->totalHeightForWidth(least.width()));
    return {least.width(), height};
}

bool LeastSizeKeeper::eventFilter(QObject* watched, QEvent* event) {
    // Posted to the window whenever something in it asks for other room.
    if (watched == window_ && event->type() == QEvent::LayoutRequest) update();
    return QObject::eventFilter(watched, event);
}

void LeastSizeKeeper::update() {
    // A window its maker bounded keeps its bounds.
    if (window_->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) return;
    const QSize whole = leastWholeSize(window_);
    // No layout gives an invalid size and leaves the minimum alone; comparing first avoids setting
    // an unchanged minimum.
    if (whole.isValid() && window_->minimumSize() != whole) window_->setMinimumSize(whole);
}

}  // namespace toolkit
