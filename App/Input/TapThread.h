#pragma once
// The event-tap thread "Zevrin event taps": one thread for the whole run, with its own X
// connection, that sees the keyboard and mouse grabs of the board escape, the global shortcuts
// and the right-click grab. Grab callbacks answer on this thread, so a busy user interface never
// holds a grabbed key or a frozen pointer for long; work that touches the interface is handed
// to the main thread, either without waiting or through `askMain` with a time limit.
//
// The loop waits on three things: the X connection, a wake-up pipe for work posted with
// `perform`, and the thread's stop descriptor. Handlers are added and removed on this thread
// only (through `perform`).
//
// A work item, timer tick or handler that throws is logged and skipped; the thread goes on
// serving the others (`sync` hands the exception to its caller). Whatever else fails ends the
// thread through its catch-all, never the program.
//
// Time is the injected `Clock`'s: timers fall due and `askMain` gives up by it. A clock that
// does not pass by itself (a test's) wakes the thread whenever it is moved, so its timers tick
// exactly when the test advances time.
//
// `askMain` decides, under one lock, between "the main thread began the closure" and "the caller
// gave up": the closure runs to the end with its value delivered, or never runs at all. A closure
// that the main thread reaches after the caller gave up is dropped, never run late.

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"
#include "Platform/X11/TapConnection.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zevrin {

class TapThread
{
public:
    using Handler = std::function<void(const X11::InputEvent&)>;

    // The application's: created at the first use on the application's clock and kept for the
    // rest of the run; the thread runs when this returns.
    static TapThread& shared();
    // A tap thread of its own, with its own X connection, timed by `clock`; it runs when the
    // constructor returns.
    explicit TapThread(Clock& clock);
    ~TapThread();
    TapThread(const TapThread&) = delete;
    TapThread& operator=(const TapThread&) = delete;

    // Runs `work` on the tap thread, after the current event or callback.
    void perform(std::function<void()> work);
    // Runs `work` on the tap thread and waits for it; runs it at once on the tap thread itself.
    void sync(const std::function<void()>& work);
    bool isTapThread() const;
    Clock& clock() const { return clock_; }

    // The thread's own connection; null without an X server. Tap thread only.
    X11::TapConnection* connection() { return connection_.get(); }
    // Every X event goes to each handler in the order they were added. Tap thread only.
    int addHandler(Handler handler);
    void removeHandler(int id);
    // Calls `tick` every `seconds` on the tap thread until removed. Tap thread only.
    int addTimer(double seconds, std::function<void()> tick);
    void removeTimer(int id);

    // Runs `ask` on the main thread and returns its value, or nothing when the main thread did
    // not begin running it within `seconds` on `clock` (the tap thread's, as a rule). On the
    // main thread it runs `ask` at once. Any thread.
    template <class T>
    static std::optional<T> askMain(Clock& clock, double seconds, std::function<T()> ask);

private:
    void run(StoppableThread::Control& control);
    void wake();
    // Runs one callback; an exception from it is logged, not passed on.
    static void guarded(const char* what, const std::function<void()>& callback);

    struct Timer
    {
        int id;
        double intervalSeconds;
        double dueSeconds; // on clock_
        std::function<void()> tick;
    };
    Clock& clock_;
    Clock::Handle clockListener_ = 0;
    std::thread::id threadId_; // set before the constructor returns, then read only
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    Mutex mutex_;
    std::vector<std::function<void()>> work_ ZEVRIN_GUARDED_BY(mutex_);
    // Tap thread only:
    std::unique_ptr<X11::TapConnection> connection_;
    std::vector<std::pair<int, Handler>> handlers_;
    std::vector<Timer> timers_;
    int nextId_ = 1;
    // Last, so that it stops before the fields its body uses go away.
    std::unique_ptr<StoppableThread> thread_;
};

template <class T>
std::optional<T> TapThread::askMain(Clock& clock, double seconds, std::function<T()> ask)
{
    if (Dispatch::isMainThread())
        return ask();
    enum class State { waiting, started, abandoned, done };
    struct Shared
    {
        std::mutex lock;
        std::condition_variable finished;
        State state = State::waiting;
        std::optional<T> result;
    };
    auto box = std::make_shared<Shared>();
    Dispatch::main(nullptr, [box, ask = std::move(ask)] {
        {
            std::lock_guard guard(box->lock);
            if (box->state == State::abandoned)
                return;
            box->state = State::started;
        }
        T value = ask();
        std::lock_guard guard(box->lock);
        box->result = std::move(value);
        box->state = State::done;
        box->finished.notify_all();
    });
    // A test's clock moves only when told: each move wakes the wait to look at the time again.
    // The listener is added and removed outside the box's lock, since the clock calls its
    // listeners under a lock of its own.
    const bool ticking = clock.passesByItself();
    const Clock::Handle listener = ticking ? 0 : clock.addTimeListener([box] {
        std::lock_guard wake(box->lock);
        box->finished.notify_all();
    });
    std::unique_lock guard(box->lock);
    const double limit = clock.now() + seconds;
    while (box->state != State::done) {
        const double left = limit - clock.now();
        if (left <= 0)
            break;
        if (ticking)
            box->finished.wait_for(guard, std::chrono::duration<double>(left));
        else
            box->finished.wait(guard);
    }
    const bool gaveUp = box->state == State::waiting;
    if (gaveUp)
        box->state = State::abandoned;
    else // begun in time: it is allowed to finish
        box->finished.wait(guard, [&] { return box->state == State::done; });
    guard.unlock();
    if (!ticking)
        clock.removeTimeListener(listener);
    if (gaveUp)
        return std::nullopt;
    return std::move(box->result);
}

} // namespace zevrin
