/*
 * Provides two time sources behind one interface: one reads the machine's clocks and turns delayed
 * work into single-shot Qt timers, the other keeps time as a stored number that moves only in
 * `advance`. Both hold delayed work in a map by handle and take an entry out before its work runs,
 * so the work may schedule or cancel freely. The manual calendar is computed from the same stored
 * number, and time listeners hear of a move after the due work has run.
 */
#include "Platform/Runtime/Clock.h"

#include <QTimer>

#include <cmath>
#include <limits>
#include <time.h>

namespace zevrin {

Clock& Clock::system()
{
    static auto* clock = new SystemClock;
    return *clock;
}

QDateTime Clock::localDateTime() const
{
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(wallTime().time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch.count());
}

Clock::Handle Clock::addTimeListener(std::function<void()> onMove)
{
    std::lock_guard lock(listenersMutex_);
    const Handle handle = nextListener_++;
    listeners_.emplace(handle, std::move(onMove));
    return handle;
}

void Clock::removeTimeListener(Handle handle)
{
    // `tellTimeListeners` holds this lock during its calls, so a removal on another thread waits
    // for a running round, and the listener is not called once this returns.
    std::lock_guard lock(listenersMutex_);
    listeners_.erase(handle);
}

void Clock::tellTimeListeners()
{
    std::lock_guard lock(listenersMutex_);
    for (const auto& [handle, onMove] : listeners_)
        onMove();
}

std::chrono::system_clock::time_point SystemClock::wallTime() const
{
    return std::chrono::system_clock::now();
}

double SystemClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

Clock::Handle SystemClock::after(double seconds, QObject* context, std::function<void()> work)
{
    const Handle handle = next_++;
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer is still emitting its signal here, so it is deleted later rather than at once.
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timer, run = std::move(work)] {
        timers_.erase(handle);
        timer->deleteLater();
        run();
    });
    timers_.emplace(handle, timer);
    // Rounded to whole milliseconds: 0.0126 s waits 13 ms, and a negative delay counts as 0.
    timer->start(int(std::lround(std::max(0.0, seconds) * 1000)));
    return handle;
}

void SystemClock::cancel(Handle handle)
{
    const auto found = timers_.find(handle);
    if (found == timers_.end())
        return;
    // The pointer is null when the context was destroyed and took its child timer with it; then
    // only the map entry is left.
    if (QTimer* timer = found->second) {
        timer->stop();
        timer->deleteLater();
    }
    timers_.erase(found);
}

namespace {

std::int64_t sinceEpochNanoseconds(std::chrono::system_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

} // namespace

// A test that never sets the calendar sees today's date, as files it makes "now" carry it.
ManualClock::ManualClock() : wallAtStart_(sinceEpochNanoseconds(std::chrono::system_clock::now()))
{
}

std::chrono::system_clock::time_point ManualClock::wallTime() const
{
    const auto sinceStart = std::chrono::duration<double>(now_.load() - start_);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(wallAtStart_.load()) + sinceStart));
}

void ManualClock::setWallTime(std::chrono::system_clock::time_point at)
{
    // Stores the calendar time as it was at `start_`: with `now_` at 1090, `at` minus 90 s is
    // kept, and `wallTime` adds the 90 s back.
    const auto sinceStart = std::chrono::duration<double>(now_.load() - start_);
    wallAtStart_.store(sinceEpochNanoseconds(at) -
                       std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count());
}

Clock::Handle ManualClock::after(double seconds, QObject* context, std::function<void()> work)
{
    const Handle handle = next_++;
    work_.emplace(handle, Work{now_.load() + std::max(0.0, seconds), context, context != nullptr,
                               std::move(work)});
    return handle;
}

void ManualClock::cancel(Handle handle)
{
    work_.erase(handle);
}

void ManualClock::advance(double seconds)
{
    // Time never goes backwards.
    if (!(seconds > 0))
        seconds = 0;
    // Work scheduled by running work also runs in this call if it falls due by `end`. From 1000,
    // `advance(5)` runs an item due at 1002; if that asks for 2 s more, the new one runs at 1004.
    const double end = now_ + seconds;
    for (;;) {
        // The earliest due work; handles grow, so ties run in the order they were scheduled.
        auto first = work_.end();
        for (auto it = work_.begin(); it != work_.end(); ++it)
            if (it->second.due <= end &&
                (first == work_.end() || it->second.due < first->second.due))
                first = it;
        if (first == work_.end())
            break;
        Work work = std::move(first->second);
        work_.erase(first);
        now_ = std::max(now_.load(), work.due);
        // A null pointer alone could also mean that no context was given, and such work must still
        // run.
        if (work.hadContext && work.context.isNull())
            continue;
        work.run();
    }
    now_ = end;
    tellTimeListeners();
}

} // namespace zevrin
