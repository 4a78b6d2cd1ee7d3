/*
 * Media time is a base plus the rate times elapsed seconds, counted either by the sink or by the
 * host clock. Each switch of clock takes the time reached as the new base, so the value carries on
 * without a jump. The render thread publishes a reading together with the host time it was taken
 * at, and the main thread extrapolates from that pair.
 */
#include "Platform/Media/PreviewPlayerRenderer.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin {

// With base 10 and rate 2, 3 seconds heard give 16. A sink that reports no position yet counts as
// 0, which holds the time at the base.
double PreviewPlayer::Renderer::clockNow()
{
    if (!running_)
        return base_;
    if (onAudio_ && sink_)
        return base_ + rate_ * sink_->playedSeconds().value_or(0);
    return base_ + rate_ * (hostSeconds() - hostStart_);
}

void PreviewPlayer::Renderer::startStretch(double t)
{
    sink_.reset();
    pending_.clear();
    pendingOffset_ = 0;
    writtenSeconds_ = 0;
    audioDone_ = false;
    onAudio_ = false;
    base_ = t;
    running_ = true;
    if (!hostOnly_ && openAudio()) {
        bool anySound = false;
        // `start` stands first in the expression so that it runs for every lane; the other order
        // would skip the remaining lanes once one had sound.
        for (AudioLane& lane : lanes_)
            anySound = lane.start(t, rate_) || anySound;
        if (anySound) {
            sink_ = sinks_ ? sinks_() : nullptr;
            onAudio_ = sink_ != nullptr;
        }
    }
    // Read after the lanes and sink were tried, so the time spent opening them does not count as
    // played.
    if (!onAudio_)
        hostStart_ = hostSeconds();
}

void PreviewPlayer::Renderer::stopStretch(double reached)
{
    base_ = reached;
    running_ = false;
    sink_.reset(); // closing the stream stops the sound at once
    onAudio_ = false;
}

void PreviewPlayer::Renderer::toHostClock()
{
    handOverToHost();
    sink_.reset();
}

// The base must be read while `onAudio_` and the sink still stand, because `clockNow` picks its
// clock by them.
void PreviewPlayer::Renderer::handOverToHost()
{
    base_ = clockNow();
    hostStart_ = hostSeconds();
    onAudio_ = false;
}

void PreviewPlayer::Renderer::publishTime(double t, bool running)
{
    MutexLock lock(s_.mutex);
    s_.time = t;
    s_.timeAt = hostSeconds();
    s_.clockRunning = running;
    s_.clockRate = rate_;
}

double PreviewPlayer::currentTime() const
{
    MutexLock lock(shared_->mutex);
    if (shared_->pendingSeekTarget)
        return *shared_->pendingSeekTarget;
    if (!shared_->clockRunning)
        return shared_->time;
    // A reading of 12 at rate 2, taken half a second ago, gives 13.
    return std::min(duration(),
                    shared_->time + shared_->clockRate * (clock_.now() - shared_->timeAt));
}

int PreviewPlayer::addPeriodicTimeObserver(double intervalSeconds, QObject* context,
                                           std::function<void(double)> observer)
{
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(std::max(1, static_cast<int>(std::lround(intervalSeconds * 1000))));
    QObject::connect(timer, &QTimer::timeout, context ? context : this,
                     [this, observer = std::move(observer)] { observer(currentTime()); });
    timer->start();
    const int token = nextObserver_++;
    observers_[token] = timer;
    return token;
}

void PreviewPlayer::removeTimeObserver(int token)
{
    const auto found = observers_.find(token);
    if (found == observers_.end())
        return;
    delete found->second.data();
    observers_.erase(found);
}

} // namespace zevrin
