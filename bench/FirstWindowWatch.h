#pragma once
// What the start-up row of bench/run waits for, the same in every program it
// starts: the first top-level widget that is shown and painted. On the turn
// of the main loop after that paint, one line goes to standard output:
//     shown <width>x<height> <class name>
// and after the first paint of each later top-level widget of another class
// (a splash giving way to the main window):
//     window <width>x<height> <class name>
// The program then runs on until the bench ends it.
#include <QApplication>
#include <QEvent>
#include <QList>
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
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || !widget->isVisible() || widget->size().isEmpty()) return false;
        const QByteArray name = widget->metaObject()->className();
        if (reported_.contains(name)) return false;
        const char* kind = reported_.isEmpty() ? "shown" : "window";
        reported_.append(name);
        const QSize size = widget->size();
        // After the paint has reached the window's backing store.
        QTimer::singleShot(0, [kind, size, name] {
            std::printf("%s %dx%d %s\n", kind, size.width(), size.height(), name.constData());
            std::fflush(stdout);
        });
        return false;
    }

private:
    using QObject::QObject;
    QList<QByteArray> reported_;  // the classes whose first paint was reported
};

}  // namespace bench
