#include "Platform/Media/PreviewPlayerRenderer.h"

#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zevrin {

void PreviewPlayer::Renderer::run()
{
    openVideo();
    {
        MutexLock lock(s_.mutex);
        enabled_ = s_.enabled;
    }
    openAudio(); // now rather than at the first play, which then starts sooner
    seekTo({0, Tolerance::exact(), 0}, false);
    bool playing = false;
    std::uint64_t stretchSeen = 0;
    double rate = 1;
    while (true) {
        std::optional<Shared::SeekRequest> seek;
        bool wantPlaying = false;
        bool redraw = false;
        bool newStretch = false;
        {
            MutexLock lock(s_.mutex);
            if (s_.stop)
                return;
            s_.poked = false;
            seek = std::exchange(s_.seek, std::nullopt);
            wantPlaying = s_.playing;
            redraw = std::exchange(s_.redraw, false);
            newStretch = s_.stretchChanges != stretchSeen || s_.rate != rate;
            stretchSeen = s_.stretchChanges;
            rate = s_.rate;
            enabled_ = s_.enabled;
            hostOnly_ = s_.hostOnly;
        }
        // The time played so far ran at the rate it was played at: a new rate counts only
        // from here on.
        const double reached = clockNow();
        rate_ = rate;
        if (seek)
            seekTo(*seek, wantPlaying);
        if (wantPlaying && (!playing || (newStretch && !seek)))
            startStretch(playing && !seek ? reached : clockNow());
        else if (!wantPlaying && playing)
            stopStretch(seek ? clockNow() : reached);
        playing = wantPlaying;
        if (redraw) {
            if (!lastRaw_.isNull())
                show(lastRaw_, lastTime_);
            Dispatch::main(&owner_, [owner = &owner_] { owner->finishRedraws(); });
        }

        double waitSeconds = 1;
        if (playing) {
            feedAudio();
            const double t = clockNow();
            // At the end nothing comes after to catch up, so the picture left on screen must
            // be the last one even when decoding fell behind the clock (a busy machine).
            const bool ended = t >= composition_.duration();
            advanceVideo(t, ended);
            if (ended) {
                stopStretch(clockNow());
                base_ = composition_.duration();
                playing = false;
                MutexLock lock(s_.mutex);
                s_.playing = false;
            }
            waitSeconds = 0.004;
            if (haveNext_ && rate_ > 0)
                waitSeconds = std::clamp((nextTime_ - t) / rate_, 0.0, 0.004);
        }
        publishTime(playing ? clockNow() : base_, playing);
        MutexLock lock(s_.mutex);
        lock.waitFor(s_.wake, std::chrono::duration<double>(waitSeconds),
                     [this]() ZEVRIN_REQUIRES(s_.mutex) { return s_.stop || s_.poked; });
    }
}

void PreviewPlayer::Renderer::openVideo()
{
    const MediaTrack* track = composition_.firstVideo();
    if (!track)
        return;
    try {
        video_ = std::make_unique<TrackDecoder>(track->path, track->streamIndex);
        videoTrack_ = *track;
        frameSeconds_ = track->nominalFrameRate > 0 ? 1 / track->nominalFrameRate : 1.0 / 30;
    } catch (const MediaReadError& error) {
        Log::error(std::string("trim: preview cannot read the video: ") + error.what());
    }
}

void PreviewPlayer::Renderer::seekTo(const Shared::SeekRequest& request, bool playing)
{
    const double target = std::clamp(request.target, 0.0, composition_.duration());
    double landed = target;
    if (video_) {
        try {
            video_->setSkipNonReference(false);
            if (const AVFrame* frame =
                    video_->frameAt(target, request.tolerance.before, request.tolerance.after)) {
                const double shown = video_->secondsOf(frame);
                const bool tolerant = request.tolerance.before > 0 || request.tolerance.after > 0;
                if (tolerant)
                    landed = std::clamp(shown, target - request.tolerance.before,
                                        target + request.tolerance.after);
                present(frame, shown);
            }
            haveNext_ = false;
            videoDone_ = false;
        } catch (const MediaReadError& error) {
            Log::error(std::string("trim: preview seek failed: ") + error.what());
        }
    }
    base_ = std::clamp(landed, 0.0, composition_.duration());
    running_ = false;
    sink_.reset();
    onAudio_ = false;
    if (playing)
        startStretch(base_);
    publishTime(base_, playing);
    const std::uint64_t id = request.id;
    {
        MutexLock lock(s_.mutex);
        if (s_.lastSeekId == id)
            s_.pendingSeekTarget.reset();
    }
    if (id != 0)
        Dispatch::main(&owner_, [owner = &owner_, id] { owner->finishSeek(id); });
}

bool PreviewPlayer::Renderer::decodeNext()
{
    AVFrame* frame = video_->next();
    if (!frame) {
        videoDone_ = true;
        haveNext_ = false;
        return false;
    }
    av_frame_unref(next_.get());
    av_frame_ref(next_.get(), frame);
    nextTime_ = video_->secondsOf(frame);
    haveNext_ = true;
    return true;
}

void PreviewPlayer::Renderer::advanceVideo(double t, bool withoutBudget)
{
    if (!video_ || videoDone_)
        return;
    try {
        if (!haveNext_ && !decodeNext())
            return;
        // Catch up within a small budget: drop late frames (the decoder skips those that
        // nothing refers to), or jump when far behind; then show the best frame we have.
        const double budgetEnd = hostSeconds() + 0.03;
        bool jumped = false;
        while (haveNext_ && t - nextTime_ > frameSeconds_ &&
               (withoutBudget || hostSeconds() < budgetEnd)) {
            const double late = t - nextTime_;
            if (late > 1.0 && !jumped) {
                // Far behind: jump to the last key frame before the clock (when it is ahead
                // of the decoder) and decode on from there, feeding the sound between frames.
                jumped = true;
                video_->setSkipNonReference(true);
                video_->seek(t);
                if (!decodeNext())
                    return;
                feedAudio();
                continue;
            }
            video_->setSkipNonReference(late > 2 * frameSeconds_);
            if (!decodeNext()) {
                // The clock passed the last frame while catching up: show it.
                present(next_.get(), nextTime_);
                return;
            }
            // Catching up must not starve the sound, which is the clock.
            feedAudio();
        }
        if (haveNext_ && nextTime_ <= t) {
            present(next_.get(), nextTime_);
            haveNext_ = false;
            if (t - nextTime_ <= frameSeconds_)
                video_->setSkipNonReference(false);
        }
    } catch (const MediaReadError& error) {
        Log::error(std::string("trim: preview stopped showing the video: ") + error.what());
        videoDone_ = true;
    }
}

void PreviewPlayer::Renderer::present(const AVFrame* frame, double t)
{
    QImage raw = video_->image(frame, {}, videoTrack_ ? videoTrack_->rotationDegrees : 0);
    if (raw.isNull())
        return;
    lastRaw_ = raw;
    lastTime_ = t;
    show(raw, t);
}

void PreviewPlayer::Renderer::show(const QImage& raw, double t)
{
    std::shared_ptr<const Compositor> compositor;
    {
        MutexLock lock(s_.mutex);
        compositor = s_.compositor;
    }
    QImage picture = compositor && *compositor ? (*compositor)(raw, t) : raw;
    MutexLock lock(s_.mutex);
    s_.frame = std::make_pair(std::move(picture), t);
    if (!s_.framePosted) {
        s_.framePosted = true;
        Dispatch::main(&owner_, [owner = &owner_] { owner->takeFrame(); });
    }
}

} // namespace zevrin
