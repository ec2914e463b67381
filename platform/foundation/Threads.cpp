#include "Threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <mutex>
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

namespace {

// Every waiting call that may give up sleeps on this one condition: the main
// thread wakes it when its work is done, giveUpWaitingCalls() when a flag is
// set, so no waiting thread wakes to look for nothing.
std::mutex gCallsMutex;
std::condition_variable gCallsChanged;

// A waiting call handed to the main thread: whichever side comes first
// decides, under the mutex, whether `fn` runs (taken) or never does
// (abandoned).
struct PendingCall {
    enum class State { Queued, Running, Done, Abandoned };
    State state = State::Queued;
    std::function<void()> fn;
};

}  // namespace

void giveUpWaitingCalls(std::atomic<bool>& giveUp) {
    std::lock_guard lock(gCallsMutex);
    giveUp = true;
    gCallsChanged.notify_all();
}

bool performOnMainThreadUnlessGivenUp(std::function<void()> fn, const std::atomic<bool>& giveUp) {
    if (giveUp.load()) return false;
    if (!fn) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || isMainThread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<PendingCall>();
    call->fn = std::move(fn);
    QMetaObject::invokeMethod(
        app,
        [call] {
            {
                std::lock_guard lock(gCallsMutex);
                if (call->state != PendingCall::State::Queued) return;
                call->state = PendingCall::State::Running;
            }
            call->fn();
            std::lock_guard lock(gCallsMutex);
            call->fn = nullptr;
            call->state = PendingCall::State::Done;
            gCallsChanged.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(gCallsMutex);
    for (;;) {
        if (call->state == PendingCall::State::Done) return true;
        if (call->state == PendingCall::State::Queued && giveUp.load()) {
            call->state = PendingCall::State::Abandoned;
            // What `fn` holds goes here, on the caller's thread, while what it
            // refers to still lives.
            std::function<void()> dropped = std::move(call->fn);
            lock.unlock();
            return false;
        }
        gCallsChanged.wait(lock);
    }
}

bool performOnMainThreadUnlessGivenUp(std::function<void()> fn, const std::atomic<bool>* giveUp) {
    static const std::atomic<bool> never{false};
    return performOnMainThreadUnlessGivenUp(std::move(fn), giveUp ? *giveUp : never);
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
