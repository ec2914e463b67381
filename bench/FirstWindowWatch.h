#pragma once
// What the start-up row of bench/run waits for, the same in every program it
// starts: the first top-level widget that is shown and painted. On the turn
// of the main loop after that paint, one line goes to standard output:
//     shown <width>x<height> <class name>
// and the program then runs on until the bench ends it.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace bench {

class FirstWindowWatch : public QObject {
public:
    // Watches every widget of the running application.
    static void install() { qApp->installEventFilter(new FirstWindowWatch(qApp)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (reported_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || !widget->isVisible() || widget->size().isEmpty()) return false;
        reported_ = true;
        const QSize size = widget->size();
        const QByteArray name = widget->metaObject()->className();
        // After the paint has reached the window's backing store.
        QTimer::singleShot(0, [size, name] {
            std::printf("shown %dx%d %s\n", size.width(), size.height(), name.constData());
            std::fflush(stdout);
        });
        return false;
    }

private:
    using QObject::QObject;
    bool reported_ = false;
};

}  // namespace bench
