/*
 * Keeps a locked list of observers and calls those that match a notification on the main thread,
 * either directly or through a queued call. Delivery copies the matches under the lock and then
 * calls them without it, looking each one up again by id just before its turn.
 */
#include "Platform/Runtime/NotificationCenter.h"

#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"

#include <QCoreApplication>

#include <algorithm>

namespace zevrin {

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: other threads may still post while the process exits.
    static auto* center = new NotificationCenter();
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::observe(const QString& name, QObject* context,
                                                           Observer observer, const void* sender)
{
    Entry entry;
    entry.name = name;
    entry.hasContext = context != nullptr;
    entry.context = context;
    entry.sender = sender;
    // Shared so that a delivery in progress keeps the function alive even when the observer
    // removes its own entry while running.
    entry.observer = std::make_shared<Observer>(std::move(observer));
    std::lock_guard lock(state_->mutex);
    entry.id = state_->nextId++;
    state_->entries.push_back(std::move(entry));
    return state_->entries.back().id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->entries, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObservers(const QObject* context)
{
    std::lock_guard lock(state_->mutex);
    // Entries registered without a context also hold a null pointer; the flag keeps a null
    // argument from removing them.
    std::erase_if(state_->entries,
                  [context](const Entry& e) { return e.hasContext && e.context == context; });
}

void NotificationCenter::post(const QString& name, const void* object)
{
    Notification note{name, object};
    if (Dispatch::isMainThread()) {
        deliver(state_, note);
        return;
    }
    // A queued notification does not keep the state alive: if the center is gone by then, `lock`
    // yields null and the notification is dropped.
    std::weak_ptr<State> weak = state_;
    Dispatch::main(nullptr, [weak, note] {
        if (auto state = weak.lock())
            deliver(state, note);
    });
}

void NotificationCenter::deliver(const std::shared_ptr<State>& state, const Notification& note)
{
    struct Call
    {
        ObserverId id;
        std::shared_ptr<Observer> observer;
    };
    std::vector<Call> calls;
    {
        std::lock_guard lock(state->mutex);
        // Observers whose owner is gone are forgotten here.
        std::erase_if(state->entries, [](const Entry& e) { return e.hasContext && !e.context; });
        for (const auto& e : state->entries) {
            // A post with a null object reaches only observers registered without a sender.
            if (e.name == note.name && (e.sender == nullptr || e.sender == note.object))
                calls.push_back({e.id, e.observer});
        }
    }
    // Observers may add or remove observers, or destroy contexts, while this runs: each call
    // checks that its observer is still registered and its context still alive.
    for (const auto& call : calls) {
        bool live = false;
        {
            // Released again before the observer is called, since `observe` and the remove methods
            // take the same mutex. If the first of two observers removes the second, the second's
            // id is not found here and it is skipped.
            std::lock_guard lock(state->mutex);
            live = std::any_of(state->entries.begin(), state->entries.end(), [&](const Entry& e) {
                return e.id == call.id && (!e.hasContext || e.context);
            });
        }
        // Calling an empty `std::function` would throw, so an observer registered without a
        // function is passed over.
        if (live && *call.observer)
            (*call.observer)(note);
    }
}

} // namespace zevrin
