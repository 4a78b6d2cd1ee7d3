#pragma once
// In-process notifications by name ("Zevrin.overlayChanged") with the object that posted them.
//
// Observers always run on the main thread. A post from the main thread calls the observers
// before it returns; a post from any other thread is handed to the main thread and delivered
// there later. Each observer has a context object: once the context is destroyed the observer
// is never called again and is forgotten, so an observer dies with its owner. The context must
// live on the main thread.
//
// The posted object is only handed over and compared for identity, never dereferenced here;
// an observer that keeps it must know it outlives the notification.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zevrin {

struct Notification
{
    QString name;
    const void* object = nullptr;
};

class NotificationCenter
{
public:
    using Observer = std::function<void(const Notification&)>;
    using ObserverId = std::uint64_t;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The application's one center.
    static NotificationCenter& defaultCenter();

    // Calls `observer` for every notification named `name` while `context` lives; with a
    // `sender`, only for notifications posted with that object. A null context means the
    // observer lives until removed.
    ObserverId observe(const QString& name, QObject* context, Observer observer,
                       const void* sender = nullptr);
    void removeObserver(ObserverId id);
    void removeObservers(const QObject* context);

    void post(const QString& name, const void* object = nullptr);

private:
    struct Entry
    {
        ObserverId id = 0;
        QString name;
        bool hasContext = false;
        QPointer<QObject> context;
        const void* sender = nullptr;
        std::shared_ptr<Observer> observer;
    };
    // Shared with notifications in flight to the main thread, which may outlive the center.
    struct State
    {
        std::mutex mutex;
        std::vector<Entry> entries;
        ObserverId nextId = 1;
    };

    static void deliver(const std::shared_ptr<State>& state, const Notification& note);

    std::shared_ptr<State> state_;
};

} // namespace zevrin
