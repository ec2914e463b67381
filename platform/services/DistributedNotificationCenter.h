#pragma once
// Notifications between programs of one user: a D-Bus signal
// Notification(name, object) on the user's session bus (or on a bus given by
// its address, as tests start their own). Observers are called on the thread
// that made the centre, which must run an event loop (the main thread).
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace platform {

class DistributedNotificationCenter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPath = "/com/ZelvaneSoftware/DistributedNotificationCenter";
    static constexpr const char* kInterface = "com.ZelvaneSoftware.DistributedNotificationCenter";
    static constexpr const char* kSignal = "Notification";

    using Handler = std::function<void(const std::string& name, const std::string& object)>;

    // An empty address means the session bus.
    explicit DistributedNotificationCenter(const std::string& busAddress = {}, QObject* parent = nullptr);
    ~DistributedNotificationCenter() override;

    // Calls `handler` for every notification `name` whose object is `object`;
    // an empty `object` takes any, from the first notification posted after
    // the call returns. Answers false when the bus cannot be reached (nothing
    // will then arrive).
    bool addObserver(const std::string& name, const std::string& object, Handler handler);
    // Sends a notification to every observer on the bus; false when not sent.
    bool postNotification(const std::string& name, const std::string& object);
    bool isConnected() const;

    // What an observer takes: the same name, and the same object unless it takes any.
    static bool matches(const std::string& wantedName, const std::string& wantedObject, const std::string& name,
                        const std::string& object);

private slots:
    void notificationReceived(const QString& name, const QString& object);

private:
    struct Observer {
        std::string name;
        std::string object;
        Handler handler;
    };
    QString connectionName_;
    bool subscribed_ = false;
    std::vector<Observer> observers_;
};

}  // namespace platform
