#include "Platform/Runtime/SerialQueue.h"

#include "Platform/Runtime/Log.h"

#include <chrono>
#include <exception>
#include <pthread.h>

namespace zevrin {

SerialQueue::SerialQueue(std::string label, Clock& clock) : state_(std::make_shared<State>())
{
    state_->label = std::move(label);
    state_->clock = &clock;
    if (!clock.passesByItself()) {
        // Time that jumps wakes the thread, which then looks at the due times again.
        timeListener_ = clock.addTimeListener([state = state_] {
            {
                std::lock_guard lock(state->mutex);
            }
            state->wake.notify_all();
        });
    }
    thread_ = std::thread([state = state_] { run(state); });
}

SerialQueue::~SerialQueue()
{
    if (timeListener_ != 0)
        state_->clock->removeTimeListener(timeListener_);
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (isCurrent()) {
        // Destroyed from inside one of its own work items: the thread cannot join itself. It
        // keeps the shared state and ends by itself once that item returns.
        thread_.detach();
        return;
    }
    thread_.join();
}

std::string SerialQueue::threadName(std::string_view label)
{
    constexpr std::string_view prefix = "net.zevrin.";
    if (label.substr(0, prefix.size()) == prefix && label.size() > prefix.size())
        label.remove_prefix(prefix.size());
    return std::string(label.substr(0, 15));
}

bool SerialQueue::isCurrent() const
{
    return thread_.get_id() == std::this_thread::get_id();
}

bool SerialQueue::enqueue(double delaySeconds, std::function<void()> work)
{
    // Once the lock is released the item may already run, and it may destroy this queue: from
    // then on only the shared state, kept alive by this copy, is touched.
    const std::shared_ptr<State> state = state_;
    {
        std::lock_guard lock(state->mutex);
        if (state->stopping) {
            Log::error("queue " + state->label + ": work given during shutdown was dropped");
            return false;
        }
        // The clock is read under the lock, so items given one after another keep their order.
        state->items.emplace(Key{state->clock->now() + delaySeconds, state->nextSequence++},
                             std::move(work));
    }
    state->wake.notify_one();
    return true;
}

void SerialQueue::async(std::function<void()> work)
{
    enqueue(0, std::move(work));
}

void SerialQueue::after(double seconds, std::function<void()> work)
{
    enqueue(seconds > 0 ? seconds : 0, std::move(work));
}

void SerialQueue::sync(const std::function<void()>& work)
{
    if (isCurrent()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    const bool queued = enqueue(0, [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    if (!queued)
        return;
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

void SerialQueue::run(const std::shared_ptr<State>& state)
{
    pthread_setname_np(pthread_self(), threadName(state->label).c_str());
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->items.empty()) {
            if (state->stopping)
                return;
            state->wake.wait(lock);
            continue;
        }
        auto first = state->items.begin();
        const double now = state->clock->now();
        if (first->first.first > now) {
            if (state->stopping) {
                // Delayed work that is not due yet goes with the queue.
                state->items.clear();
                return;
            }
            if (state->clock->passesByItself())
                state->wake.wait_for(lock, std::chrono::duration<double>(first->first.first - now));
            else
                state->wake.wait(lock); // until time is moved or work arrives
            continue;
        }
        auto work = std::move(first->second);
        state->items.erase(first);
        lock.unlock();
        try {
            work();
        } catch (const std::exception& e) {
            Log::error("queue " + state->label + ": a work item failed: " + e.what());
        } catch (...) {
            Log::error("queue " + state->label + ": a work item failed");
        }
        // The item's captures are released outside the lock.
        work = nullptr;
        lock.lock();
    }
}

} // namespace zevrin
