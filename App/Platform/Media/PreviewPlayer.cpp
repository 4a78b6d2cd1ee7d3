/*
 * Steers playback that a separate render thread carries out. Calls such as play, seek and redraw
 * change a mutex-guarded shared state, set its `poked` flag and wake the renderer, whose pictures
 * wait in that state for `takeFrame`. The waiting callbacks and the failure flag are used without
 * the lock, so the calls that touch them must all come on one thread.
 */
#include "Platform/Media/PreviewPlayer.h"

#include "Platform/Media/PreviewPlayerRenderer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <optional>
#include <utility>

namespace zevrin {

PreviewPlayer::PreviewPlayer(MediaComposition composition, AudioSinkFactory sinks,
                             const Clock& clock)
    : composition_(std::move(composition)), clock_(clock), shared_(std::make_shared<Shared>())
{
    // No lock is needed yet, as the render thread does not exist; it has to be filled before the
    // thread starts.
    shared_->enabled.assign(composition_.tracks().size(), true);
    thread_ = std::make_unique<StoppableThread>(
        "preview render",
        [this, composition = composition_, sinks = std::move(sinks)](StoppableThread::Control&) {
            Renderer renderer(*this, *shared_, composition, sinks, clock_);
            renderer.run();
        },
        [this](const std::string&) { renderFailed(); }, this);
}

PreviewPlayer::~PreviewPlayer()
{
    {
        // The flag is set under the lock, so a renderer about to wait cannot miss it. The thread
        // uses this object, so it is let go before the observers and members.
        MutexLock lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    thread_.reset();
    for (auto& [token, timer] : observers_)
        delete timer.data();
}

namespace {
// Applies `change` under the lock and notifies after releasing it, so the woken thread does not
// run straight into a held mutex. The flag records a request made while nobody is waiting, when
// the notification alone would be lost.
template <class Change>
void request(Mutex& mutex, std::condition_variable& wake, bool& poked, Change&& change)
    ZEVRIN_NO_THREAD_SAFETY_ANALYSIS // `poked` is the guarded field the caller passes
{
    {
        MutexLock lock(mutex);
        change();
        poked = true;
    }
    wake.notify_all();
}
} // namespace

void PreviewPlayer::play()
{
    if (renderFailed_)
        return;
    request(shared_->mutex, shared_->wake, shared_->poked,
            [this]() ZEVRIN_REQUIRES(shared_->mutex) { shared_->playing = true; });
}

void PreviewPlayer::pause()
{
    request(shared_->mutex, shared_->wake, shared_->poked,
            [this]() ZEVRIN_REQUIRES(shared_->mutex) { shared_->playing = false; });
}

bool PreviewPlayer::isPlaying() const
{
    MutexLock lock(shared_->mutex);
    return shared_->playing;
}

void PreviewPlayer::setRate(double rate)
{
    // Clamping does not catch NaN, so it is turned away here; an infinite rate is ignored too and
    // the old one stays.
    if (!std::isfinite(rate))
        return;
    rate = std::clamp(rate, minimumRate, maximumRate);
    request(shared_->mutex, shared_->wake, shared_->poked,
            [this, rate]() ZEVRIN_REQUIRES(shared_->mutex) { shared_->rate = rate; });
}

double PreviewPlayer::rate() const
{
    MutexLock lock(shared_->mutex);
    return shared_->rate;
}

// Replaces any seek still under way, whose callback gets false. With a duration of 60, a target of
// 75 becomes 60; a target that is not finite becomes 0.
void PreviewPlayer::seek(double seconds, Tolerance tolerance, std::function<void(bool)> done)
{
    if (renderFailed_) {
        if (done)
            done(false);
        return;
    }
    if (!std::isfinite(seconds))
        seconds = 0;
    seconds = std::clamp(seconds, 0.0, duration());
    tolerance.before = std::isfinite(tolerance.before) ? std::max(0.0, tolerance.before) : 0;
    tolerance.after = std::isfinite(tolerance.after) ? std::max(0.0, tolerance.after) : 0;
    // Earlier seeks that have not finished are superseded.
    auto superseded = std::exchange(seekDone_, {});
    std::uint64_t id = 0;
    request(shared_->mutex, shared_->wake, shared_->poked, [&]() ZEVRIN_REQUIRES(shared_->mutex) {
        id = ++shared_->lastSeekId;
        shared_->seek = Shared::SeekRequest{seconds, tolerance, id};
        shared_->pendingSeekTarget = seconds;
    });
    // The id exists only after the request, so the renderer may already be working on it.
    // `finishSeek` must not run before this line, which holds while it shares the calling thread.
    seekDone_[id] = std::move(done);
    // Called last, from a local list, so a callback may itself start another seek.
    for (auto& [oldId, callback] : superseded)
        if (callback)
            callback(false);
}

void PreviewPlayer::finishSeek(std::uint64_t id)
{
    const auto found = seekDone_.find(id);
    // An unknown id belongs to a superseded seek, which has already been answered with false.
    if (found == seekDone_.end())
        return;
    auto callback = std::move(found->second);
    seekDone_.erase(found);
    if (callback)
        callback(true);
}

// The render thread has stopped (its failure is logged): nothing plays and no seek will finish.
void PreviewPlayer::renderFailed()
{
    // Set before the callbacks run, so a play or seek they ask for is refused at once.
    renderFailed_ = true;
    {
        MutexLock lock(shared_->mutex);
        shared_->playing = false;
        shared_->clockRunning = false;
        shared_->pendingSeekTarget.reset();
    }
    for (auto& [id, callback] : std::exchange(seekDone_, {}))
        if (callback)
            callback(false);
    finishRedraws();
}

void PreviewPlayer::setTrackEnabled(std::size_t track, bool enabled)
{
    request(shared_->mutex, shared_->wake, shared_->poked, [&]() ZEVRIN_REQUIRES(shared_->mutex) {
        // An index out of range is ignored, and the change counter moves only when the setting
        // really differs.
        if (track < shared_->enabled.size() && shared_->enabled[track] != enabled) {
            shared_->enabled[track] = enabled;
            ++shared_->stretchChanges;
        }
    });
}

void PreviewPlayer::useHostClock()
{
    request(shared_->mutex, shared_->wake, shared_->poked,
            [this]() ZEVRIN_REQUIRES(shared_->mutex) {
                if (!shared_->hostOnly) {
                    shared_->hostOnly = true;
                    ++shared_->stretchChanges;
                }
            });
}

void PreviewPlayer::setCompositor(Compositor compositor)
{
    // An empty function becomes a null pointer, which `hasCompositor` tests. Replacing the pointer
    // leaves the old compositor alive for whoever still holds it. The renderer is not woken here;
    // `redraw` does that.
    auto shared = compositor ? std::make_shared<const Compositor>(std::move(compositor)) : nullptr;
    MutexLock lock(shared_->mutex);
    shared_->compositor = std::move(shared);
}

bool PreviewPlayer::hasCompositor() const
{
    MutexLock lock(shared_->mutex);
    return shared_->compositor != nullptr;
}

void PreviewPlayer::redraw(std::function<void()> done)
{
    // Queued before the failure check, so the callback is answered even when no picture can
    // follow.
    if (done)
        redrawDone_.push_back(std::move(done));
    if (renderFailed_) {
        finishRedraws();
        return;
    }
    request(shared_->mutex, shared_->wake, shared_->poked,
            [this]() ZEVRIN_REQUIRES(shared_->mutex) { shared_->redraw = true; });
}

// Every redraw asked for before the render thread took the request is answered by its picture.
void PreviewPlayer::finishRedraws()
{
    // The list is emptied first, so a redraw asked for by a callback goes into the next round.
    for (auto& callback : std::exchange(redrawDone_, {}))
        callback();
}

void PreviewPlayer::takeFrame()
{
    std::optional<std::pair<QImage, double>> frame;
    {
        MutexLock lock(shared_->mutex);
        frame = std::exchange(shared_->frame, std::nullopt);
        shared_->framePosted = false;
    }
    // Called without the lock, so the handler may call the player again without a deadlock.
    if (frame && onFrame)
        onFrame(frame->first, frame->second);
}

} // namespace zevrin
