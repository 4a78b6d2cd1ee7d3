/*
 * Runs one loop that carries out posted work, fires due timers, passes X events to the handlers
 * and then sleeps in `poll` until something needs it. Other threads reach it through `perform` and
 * `sync`, which put closures in `work_` under the mutex and write a byte to the wake-up pipe. The
 * connection, handlers and timers have no lock, because they are used on this thread once the
 * constructor has returned, until the destructor has stopped it.
 */
#include "Input/TapThread.h"

#include "Foundation/AppServices.h"
#include "Platform/Runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <unistd.h>

namespace zevrin {

TapThread& TapThread::shared()
{
    static TapThread instance(AppServices::liveClock());
    return instance;
}

TapThread::TapThread(Clock& clock) : clock_(clock)
{
    int fds[2] = {-1, -1};
    // Non-blocking at both ends: a write to a full pipe returns at once, and the loop that empties
    // it stops when nothing is left. If the pipe cannot be made, both descriptors stay -1, which
    // `poll` ignores.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::make_unique<StoppableThread>(
        "Zevrin event taps", [this, &started](StoppableThread::Control& control) {
            threadId_ = std::this_thread::get_id();
            // An exception must not skip `set_value` below, since the constructor waits for it.
            // Without a connection the thread still serves work and timers.
            try {
                connection_ = X11::TapConnection::open();
            } catch (const std::exception& e) {
                Log::error(std::string("event taps: ") + e.what());
            }
            if (!connection_)
                Log::error("event taps: no X connection");
            // Publishes `threadId_` and `connection_` to the constructing thread. `started` lives
            // on that thread's stack, so it is not used after this.
            started.set_value();
            run(control);
        });
    ready.wait();
    if (!clock_.passesByItself())
        clockListener_ = clock_.addTimeListener([this] { wake(); });
}

TapThread::~TapThread()
{
    // The order matters: first no clock move can call `wake` any more, then the thread stops, and
    // last the connection and pipe its loop was using are closed.
    if (clockListener_ != 0)
        clock_.removeTimeListener(clockListener_);
    thread_.reset();
    connection_.reset();
    if (wakeRead_ >= 0)
        ::close(wakeRead_);
    if (wakeWrite_ >= 0)
        ::close(wakeWrite_);
}

bool TapThread::isTapThread() const
{
    return std::this_thread::get_id() == threadId_;
}

void TapThread::wake()
{
    const char byte = 1;
    if (wakeWrite_ >= 0) {
        // A full pipe already means "wake up".
        [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
    }
}

void TapThread::perform(std::function<void()> work)
{
    {
        MutexLock guard(mutex_);
        work_.push_back(std::move(work));
    }
    wake();
}

void TapThread::sync(const std::function<void()>& work)
{
    // Queued from the tap thread itself, the work would wait for a loop that is waiting for the
    // work.
    if (isTapThread()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing locals by reference is sound because the caller stays blocked in `get` until the
    // promise is fulfilled. Catching here sends the exception to that caller rather than to the
    // log in `guarded`.
    perform([&] {
        try {
            work();
        } catch (...) {
            done.set_exception(std::current_exception());
            return;
        }
        done.set_value();
    });
    finished.get();
}

void TapThread::guarded(const char* what, const std::function<void()>& callback)
{
    try {
        callback();
    } catch (const std::exception& e) {
        Log::error(std::string("event taps: a ") + what + " failed: " + e.what());
    } catch (...) {
        Log::error(std::string("event taps: a ") + what + " failed");
    }
}

int TapThread::addHandler(Handler handler)
{
    const int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void TapThread::removeHandler(int id)
{
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

int TapThread::addTimer(double seconds, std::function<void()> tick)
{
    // Handlers and timers draw from one counter, so an id is never shared between the two lists.
    const int id = nextId_++;
    timers_.push_back({id, seconds, clock_.now() + seconds, std::move(tick)});
    return id;
}

void TapThread::removeTimer(int id)
{
    std::erase_if(timers_, [id](const Timer& timer) { return timer.id == id; });
}

void TapThread::run(StoppableThread::Control& control)
{
    for (;;) {
        if (control.stopRequested())
            return;
        std::vector<std::function<void()>> work;
        {
            MutexLock guard(mutex_);
            // Taking the whole list lets the items run without the lock, so they may call
            // `perform` themselves. What they add runs in the next round, which the byte in the
            // pipe starts without delay.
            work.swap(work_);
        }
        for (auto& item : work)
            guarded("work item", item);
        // Timers and handlers may read replies, which queues events inside XCB where poll()
        // cannot see them; draining last keeps none waiting.

        const double now = clock_.now();
        // Indexed because a tick may add or remove timers, which would invalidate iterators.
        for (std::size_t i = 0; i < timers_.size(); ++i) {
            if (timers_[i].dueSeconds <= now) {
                // Counted from now, so missed ticks are not made up: with an interval of 0.5, due
                // at 10.0 and reached at 11.2, it ticks once and is next due at 11.7.
                timers_[i].dueSeconds = now + timers_[i].intervalSeconds;
                auto tick = timers_[i].tick; // the tick may remove its own timer
                guarded("timer", tick);
            }
        }
        if (connection_) {
            // A handler may add or remove handlers; it works on a copy of the list.
            const auto handlers = handlers_;
            if (!connection_->drain([&](const X11::InputEvent& event) {
                    for (const auto& entry : handlers)
                        guarded("handler", [&] { entry.second(event); });
                })) {
                Log::error("event taps: the X connection broke");
                connection_.reset();
            }
            // Sends requests still buffered by the handlers, which could otherwise sit there while
            // the thread sleeps.
            if (connection_)
                connection_->flush();
        }

        // A clock that does not pass by itself wakes the thread when it moves instead.
        int timeoutMs = -1;
        if (clock_.passesByItself()) {
            const double later = clock_.now();
            for (const Timer& timer : timers_) {
                // Rounded up, so 0.4 ms left becomes a wait of 1 ms rather than a spin with 0. An
                // overdue timer gives 0, and the cap of 60000 keeps the conversion to `int` in
                // range; waking early merely costs another round.
                const double leftMs = std::ceil((timer.dueSeconds - later) * 1000);
                const int ms = static_cast<int>(std::clamp(leftMs, 0.0, 60000.0));
                timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
            }
        }

        pollfd fds[3] = {{wakeRead_, POLLIN, 0},
                         {connection_ ? connection_->fd() : -1, POLLIN, 0},
                         {control.wakeFd(), POLLIN, 0}};
        ::poll(fds, 3, timeoutMs);
        if ((fds[0].revents & POLLIN) != 0) {
            char buffer[64];
            // Bytes left in the pipe would make the next `poll` return at once. Emptying it before
            // the next round takes `work_` loses nothing: an item is in the list before its byte
            // is written.
            while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
            }
        }
    }
}

} // namespace zevrin
