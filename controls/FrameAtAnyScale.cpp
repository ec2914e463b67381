#include "FrameAtAnyScale.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>

namespace controls {

namespace {

class FramePainter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* frame = static_cast<QFrame*>(watched);
        // The colour the style gives a frame's outline.
        const QColor line = frame->palette().color(QPalette::Window).darker(140);
        const int w = frame->width(), h = frame->height();
        QPainter painter(frame);
        painter.fillRect(QRect(0, 0, w, 1), line);
        painter.fillRect(QRect(0, h - 1, w, 1), line);
        painter.fillRect(QRect(0, 0, 1, h), line);
        painter.fillRect(QRect(w - 1, 0, 1, h), line);
        return true;
    }
};

}  // namespace

void keepFrameAtAnyScale(QFrame* frame) {
    // One point on every side, so that the list's area starts past it.
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    frame->installEventFilter(new FramePainter(frame));
}

}  // namespace controls
