/*
 * A frameless, translucent window whose one content view fills it and is masked to rounded
 * corners; the mask is made again after every resize. Left presses that reach the window move it,
 * through the system's own move where the platform starts one, otherwise by following the pointer
 * in the move events.
 */
#include "roundWindow.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

namespace controls {

roundWindow::roundWindow(const QRect& contentRect, Qt::WindowFlags, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(contentRect);
}

void roundWindow::setContentView(QWidget* view) {
    // The old view is deleted later, not at once. Setting the view already held keeps it.
    if (content_ && content_ != view) content_->deleteLater();
    content_ = view;
    if (!view) return;
    view->setParent(this);
    view->setGeometry(rect());
    roundContent();
    view->show();
}

void roundWindow::roundContent() {
    if (!content_) return;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(content_->rect()), kCornerRadius, kCornerRadius);
    // The mask is built from the rounded path's polygon, so its corner edges are hard, not
    // antialiased.
    content_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void roundWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) {
        content_->setGeometry(rect());
        roundContent();
    }
}

// Presses that no control takes reach the window: the background drags it.
void roundWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    dragging_ = true;
    // The offset keeps the window from jumping under the pointer. With the pointer at (500, 300)
    // and the window's corner at (400, 250), the offset is (100, 50).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void roundWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
}

void roundWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Any button's release ends a manual drag.
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace controls
