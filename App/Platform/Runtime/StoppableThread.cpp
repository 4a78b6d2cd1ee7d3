#include "Platform/Runtime/StoppableThread.h"

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <pthread.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace zevrin {

bool StoppableThread::Control::waitFor(double seconds)
{
    std::unique_lock lock(mutex_);
    const auto duration = std::chrono::duration<double>(seconds < 0 ? 0 : seconds);
    return !cv_.wait_for(lock, duration, [this] { return stopRequested(); });
}

bool StoppableThread::Control::waitUntil(Clock& clock, double due)
{
    if (clock.passesByItself()) {
        // A timed wait may end a little early; it is simply waited again.
        for (double wait = due - clock.now(); wait > 0; wait = due - clock.now())
            if (!waitFor(wait))
                return false;
        return !stopRequested();
    }
    // The listener takes the lock before it wakes the body, so a move that lands between the
    // body's look at the time and its sleep is not lost.
    const Clock::Handle listener = clock.addTimeListener([this] {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    });
    bool stopped = false;
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stopRequested() || clock.now() >= due; });
        stopped = stopRequested();
    }
    clock.removeTimeListener(listener);
    return !stopped;
}

StoppableThread::StoppableThread(std::string name, Body body, FailureHandler onFailure,
                                 QObject* failureContext)
    : name_(name.substr(0, 15)), control_(std::make_shared<Control>()),
      finished_(std::make_shared<std::atomic<bool>>(false))
{
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd for thread " + name_);
    control_->wake_.reset(wake);

    QPointer<QObject> context(failureContext);
    const bool hasContext = failureContext != nullptr;
    thread_ = std::thread([name = name_, control = control_, finished = finished_,
                           body = std::move(body), onFailure = std::move(onFailure), context,
                           hasContext]() mutable {
        ::pthread_setname_np(::pthread_self(), name.c_str());
        std::string failure;
        try {
            body(*control);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        finished->store(true, std::memory_order_release);
        if (failure.empty())
            return;
        Log::error("thread " + name + " failed: " + failure);
        if (!onFailure)
            return;
        // The owner is checked on the main thread, where it lives and dies.
        Dispatch::main(nullptr, [onFailure = std::move(onFailure), failure, context, hasContext] {
            if (hasContext && context.isNull())
                return;
            onFailure(failure);
        });
    });
}

StoppableThread::~StoppableThread()
{
    stop();
    if (isCurrent()) {
        // Destroyed from its own body: it cannot join itself; it keeps its shared state.
        thread_.detach();
        return;
    }
    join();
}

void StoppableThread::stop()
{
    {
        std::lock_guard lock(control_->mutex_);
        control_->stop_.store(true, std::memory_order_release);
    }
    control_->cv_.notify_all();
    wake();
}

void StoppableThread::wake()
{
    const std::uint64_t one = 1;
    // The counter only grows; a full counter still reads as readable.
    [[maybe_unused]] const auto written = ::write(control_->wakeFd(), &one, sizeof one);
}

void StoppableThread::join()
{
    if (thread_.joinable() && !isCurrent())
        thread_.join();
}

} // namespace zevrin
