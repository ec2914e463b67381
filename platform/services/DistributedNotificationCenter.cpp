/*
 * Carries notifications over D-Bus: a single signal, with a name string and an object string,
 * stands for every notification. The constructor either picks the session bus or opens a private
 * connection under a unique name, and every method finds the connection again by that name.
 * addObserver subscribes the object to the signal once, on first use, and keeps handlers in
 * observers_. notificationReceived, the subscribed slot, passes each signal to the observers that
 * match it.
 */
#include "DistributedNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <atomic>

namespace platform {

namespace {

// A connection made from a name is a handle on whatever is registered under it; when nothing is,
// it reports not connected.
QDBusConnection connectionNamed(const QString& name) { return QDBusConnection(name); }

}  // namespace

DistributedNotificationCenter::DistributedNotificationCenter(const std::string& busAddress, QObject* parent)
    : QObject(parent) {
    if (busAddress.empty()) {
        connectionName_ = QDBusConnection::sessionBus().name();
    } else {
        // The atomic counter gives each private connection its own name, even for centres made on
        // different threads, so centres never share or close one another's connection.
        static std::atomic<int> counter{0};
        connectionName_ = QStringLiteral("ostrelle-notifications-%1").arg(counter++);
        // A failed connect leaves a named connection that is not connected, so later calls answer
        // false.
        QDBusConnection::connectToBus(QString::fromStdString(busAddress), connectionName_);
    }
}

DistributedNotificationCenter::~DistributedNotificationCenter() {
    QDBusConnection connection = connectionNamed(connectionName_);
    if (subscribed_ && connection.isConnected())
        connection.disconnect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                              QString::fromLatin1(kSignal), this, SLOT(notificationReceived(QString, QString)));
    // Only a private connection is closed, because the session bus is shared with the rest of the
    // program.
    if (connectionName_ != QDBusConnection::sessionBus().name()) QDBusConnection::disconnectFromBus(connectionName_);
}

bool DistributedNotificationCenter::isConnected() const { return connectionNamed(connectionName_).isConnected(); }

bool DistributedNotificationCenter::addObserver(const std::string& name, const std::string& object, Handler handler) {
    QDBusConnection connection = connectionNamed(connectionName_);
    if (!connection.isConnected()) return false;
    if (!subscribed_) {
        // The subscription is made once per centre and takes any sender; later observers only join
        // the list.
        subscribed_ = connection.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                         QString::fromLatin1(kSignal), this,
                                         SLOT(notificationReceived(QString, QString)));
        // subscribed_ stays false on failure, so the next addObserver tries again.
        if (!subscribed_) return false;
        // The bus is asked to route the signal to us without waiting for its
        // answer; one call answered afterwards on the same connection comes
        // after that request, so from here on nothing posted is missed.
        connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }
    observers_.push_back({name, object, std::move(handler)});
    return true;
}

bool DistributedNotificationCenter::postNotification(const std::string& name, const std::string& object) {
    QDBusConnection connection = connectionNamed(connectionName_);
    if (!connection.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QString::fromLatin1(kSignal));
    signal << QString::fromStdString(name) << QString::fromStdString(object);
    // send only queues the signal, so true means queued, not delivered.
    return connection.send(signal);
}

bool DistributedNotificationCenter::matches(const std::string& wantedName, const std::string& wantedObject,
                                            const std::string& name, const std::string& object) {
    // Example: an observer for ("Quit", "") takes ("Quit", "X"), while one for ("Quit", "A") does
    // not take ("Quit", "B").
    return name == wantedName && (wantedObject.empty() || object == wantedObject);
}

void DistributedNotificationCenter::notificationReceived(const QString& name, const QString& object) {
    const std::string n = name.toStdString();
    const std::string o = object.toStdString();
    // A handler may add observers; work on a copy.
    const std::vector<Observer> observers = observers_;
    // A handler added during this loop first runs on the next notification.
    for (const Observer& observer : observers)
        if (matches(observer.name, observer.object, n, o) && observer.handler) observer.handler(n, o);
}

}  // namespace platform
