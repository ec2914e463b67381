#include "FocusMark.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

#include "HoverButton.h"

namespace controls {

FocusRing::FocusRing(QWidget* control) : QWidget(control) {
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    follow(control);
}

void FocusRing::follow(QWidget* control) {
    if (parentWidget() != control) {
        if (parentWidget()) parentWidget()->removeEventFilter(this);
        setParent(control);
    }
    control->installEventFilter(this);
    setGeometry(control->rect());
    raise();
    show();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // A child added to the control later comes above the ring: it goes back
    // on top.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) raise();
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    qreal radius = 4;
    if (const auto* face = qobject_cast<const HoverButton*>(parentWidget()); face && face->cornerRadius() > 0)
        radius = face->cornerRadius();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The dark line along the edge, the white one just inside it.
    const auto line = [&](qreal inset, qreal width, const QColor& colour) {
        const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const qreal rounded = std::clamp(radius - inset, 0.0, std::min(r.width(), r.height()) / 2);
        painter.setPen(QPen(colour, width));
        painter.drawRoundedRect(r, rounded, rounded);
    };
    line(1.0, 2.0, FocusMark::outerColour());
    line(2.5, 1.0, FocusMark::innerColour());
}

FocusMark::FocusMark(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("focusMarks"));
    qApp->installEventFilter(this);
}

QColor FocusMark::outerColour() { return QColor(0, 95, 204); }
QColor FocusMark::innerColour() { return QColor(Qt::white); }

QWidget* FocusMark::markedControl() const { return ring_ && ring_->isVisible() ? ring_->parentWidget() : nullptr; }

bool FocusMark::inWindow(const QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget != ring_ && widget->window() == window_;
}

void FocusMark::place(QWidget* control) {
    // Only a control Tab stops at wears the mark.
    if (!control || !keyboardLeads_ || !(control->focusPolicy() & Qt::TabFocus) || !control->isVisible()) {
        if (ring_) ring_->hide();
        return;
    }
    if (ring_)
        ring_->follow(control);
    else
        ring_ = new FocusRing(control);
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!inWindow(watched)) break;
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) keyboardLeads_ = false;
        place(static_cast<QWidget*>(watched));
        break;
    case QEvent::FocusOut:
        if (inWindow(watched) && ring_ && ring_->parentWidget() == watched) place(nullptr);
        break;
    case QEvent::KeyPress: {
        // The mark shows where the focus is now, and goes with it as Tab
        // moves it on.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && inWindow(watched) && !keyboardLeads_) {
            keyboardLeads_ = true;
            place(window_->focusWidget());
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (inWindow(watched) && keyboardLeads_) {
            keyboardLeads_ = false;
            place(nullptr);
        }
        break;
    default:
        break;
    }
    return false;
}

}  // namespace controls
