#include "Threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <thread>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool isMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
    // No application yet: the main thread is the process's first thread.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

void performOnMainThread(std::function<void()> fn, bool wait) {
    if (!fn) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || isMainThread()) {
        // A blocking queued call to our own thread would never return.
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void postToMainThreadWhileAlive(std::weak_ptr<bool> alive, std::function<void()> fn) {
    performOnMainThread(
        [alive = std::move(alive), fn = std::move(fn)] {
            if (!alive.expired()) fn();
        },
        false);
}

void dispatchAsyncMain(std::function<void()> fn) {
    if (!fn) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Nothing will ever serve a queue without an application.
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void detachThread(std::function<void()> fn) {
    if (!fn) return;
    std::thread(std::move(fn)).detach();
}

}  // namespace platform
