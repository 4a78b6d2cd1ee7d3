#include "Platform/Media/PreviewPlayer.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ThreadAnnotations.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <vector>

namespace zevrin {

namespace {

std::string number(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

struct InOutFree
{
    void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};

// Decoded sound in, 48 kHz float stereo at the playback rate out; `atempo` keeps the pitch.
class TempoFilter
{
public:
    TempoFilter(const AVCodecContext* codec, double rate)
    {
        graph_ = makeFilterGraph();
        char layout[128] = {};
        if (codec->ch_layout.nb_channels <= 0 ||
            av_channel_layout_describe(&codec->ch_layout, layout, sizeof layout) < 0)
            throw MediaReadError("The sound's channel layout is not supported.");
        const char* sampleFormat = av_get_sample_fmt_name(codec->sample_fmt);
        if (!sampleFormat || codec->sample_rate <= 0)
            throw MediaReadError("The sound's format is not supported.");
        const std::string sourceArguments = "time_base=1/" + std::to_string(codec->sample_rate) +
                                            ":sample_rate=" + std::to_string(codec->sample_rate) +
                                            ":sample_fmt=" + sampleFormat +
                                            ":channel_layout=" + layout;
        if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
                                         sourceArguments.c_str(), nullptr, graph_.get()) < 0 ||
            avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out",
                                         nullptr, nullptr, graph_.get()) < 0)
            throw MediaReadError("The sound filter could not be made.");
        std::string chain = "aresample=" + std::to_string(AudioSink::sampleRate) +
                            ",aformat=sample_fmts=flt:channel_layouts=stereo";
        if (std::abs(rate - 1) > 1e-6)
            chain += ",atempo=" + number(rate);
        std::unique_ptr<AVFilterInOut, InOutFree> outputs(avfilter_inout_alloc());
        std::unique_ptr<AVFilterInOut, InOutFree> inputs(avfilter_inout_alloc());
        if (!outputs || !inputs)
            throw MediaReadError("Out of memory.");
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        const int parsed =
            avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &in, &out, nullptr);
        inputs.reset(in);
        outputs.reset(out);
        if (parsed < 0 || avfilter_graph_config(graph_.get(), nullptr) < 0)
            throw MediaReadError("The sound filter could not be made.");
    }

    bool push(AVFrame* frame) { return av_buffersrc_add_frame_flags(source_, frame, 0) >= 0; }
    // A failure here only loses the filter's last few milliseconds of sound.
    void end()
    {
        [[maybe_unused]] const int ended = av_buffersrc_add_frame_flags(source_, nullptr, 0);
    }
    // 0 with a frame, AVERROR(EAGAIN) when it needs input, AVERROR_EOF at the end.
    int pull(AVFrame* frame) { return av_buffersink_get_frame(sink_, frame); }

private:
    FilterGraphHandle graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

// One audio track of a stretch of playback: decoded from the stretch's start, filtered to the
// sink's format at the playback rate, with silence in front when the track starts later.
class AudioLane
{
public:
    explicit AudioLane(const MediaTrack& track)
        : track_(track), decoder_(std::make_unique<TrackDecoder>(track.path, track.streamIndex)),
          filtered_(makeFrame())
    {
    }

    // Starts at composition time `t`; false when the track has nothing from there on.
    bool start(double t, double rate)
    {
        samples_.clear();
        tempo_.reset();
        silenceFrames_ = 0;
        done_ = true;
        if (t >= track_.end())
            return false;
        try {
            const double from = std::max(t, track_.start);
            decoder_->seek(from);
            tempo_ = std::make_unique<TempoFilter>(decoder_->codec(), rate);
            dropUntil_ = from;
            dropSamples_ = 0;
            rate_ = rate;
            // Made as it is played: a track may start minutes (or, in a damaged file, years)
            // after the stretch.
            silenceFrames_ = static_cast<std::uint64_t>(
                std::clamp((from - t) / rate * AudioSink::sampleRate, 0.0, 1e15));
            done_ = false;
            return true;
        } catch (const MediaReadError& error) {
            Log::error(std::string("trim: preview plays without a sound track: ") + error.what());
            return false;
        }
    }

    // Decodes until `frames` stereo frames wait or the track has ended; false once it has.
    bool fill(std::size_t frames)
    {
        if (silenceFrames_ > 0 && availableFrames() < frames) {
            const std::size_t more =
                static_cast<std::size_t>(std::min<std::uint64_t>(silenceFrames_, frames));
            samples_.insert(samples_.end(), more * AudioSink::channels, 0.0F);
            silenceFrames_ -= more;
            if (availableFrames() >= frames)
                return true;
        }
        try {
            while (!done_ && availableFrames() < frames)
                pullOnce();
        } catch (const MediaReadError& error) {
            Log::error(std::string("trim: preview sound track stopped: ") + error.what());
            done_ = true;
        }
        return !done_;
    }

    std::size_t availableFrames() const { return samples_.size() / AudioSink::channels; }

    // Adds its first mix.size() samples (or what it has) to `mix` and drops them.
    void mixInto(std::vector<float>& mix)
    {
        const std::size_t count = std::min(mix.size(), samples_.size());
        for (std::size_t i = 0; i < count; ++i)
            mix[i] += samples_[i];
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count));
    }

private:
    void pullOnce()
    {
        av_frame_unref(filtered_.get());
        const int pulled = tempo_->pull(filtered_.get());
        if (pulled == 0) {
            const std::size_t count =
                static_cast<std::size_t>(filtered_->nb_samples) * AudioSink::channels;
            const auto* data = reinterpret_cast<const float*>(filtered_->data[0]);
            const std::size_t skip = std::min(count, dropSamples_);
            dropSamples_ -= skip;
            samples_.insert(samples_.end(), data + skip, data + count);
            return;
        }
        if (pulled == AVERROR_EOF) {
            done_ = true;
            return;
        }
        if (pulled != AVERROR(EAGAIN))
            throw MediaReadError("The sound could not be filtered.");
        AVFrame* frame = decoder_->next();
        if (!frame) {
            tempo_->end();
            return;
        }
        const double start = decoder_->secondsOf(frame);
        const double length =
            frame->sample_rate > 0 ? frame->nb_samples / double(frame->sample_rate) : 0;
        if (dropUntil_) {
            // Sound before the stretch's start is cut off after the filter, where it lasts
            // 1/rate as long.
            if (start + length <= *dropUntil_)
                return;
            const double early = std::max(0.0, *dropUntil_ - start) / rate_;
            dropSamples_ =
                static_cast<std::size_t>(early * AudioSink::sampleRate) * AudioSink::channels;
            dropUntil_.reset();
        }
        if (!tempo_->push(frame))
            throw MediaReadError("The sound could not be filtered.");
    }

    MediaTrack track_;
    std::unique_ptr<TrackDecoder> decoder_;
    std::unique_ptr<TempoFilter> tempo_;
    FrameHandle filtered_;
    std::vector<float> samples_;      // interleaved stereo, ready to mix
    std::uint64_t silenceFrames_ = 0; // still to play before the track's first sound
    std::optional<double> dropUntil_;
    std::size_t dropSamples_ = 0;
    double rate_ = 1;
    bool done_ = true;
};

} // namespace

struct PreviewPlayer::Shared
{
    Mutex mutex;
    std::condition_variable wake;

    // Main thread to render thread.
    bool stop ZEVRIN_GUARDED_BY(mutex) = false;
    bool poked ZEVRIN_GUARDED_BY(mutex) = false;
    bool playing ZEVRIN_GUARDED_BY(mutex) = false;
    double rate ZEVRIN_GUARDED_BY(mutex) = 1;
    struct SeekRequest
    {
        double target = 0;
        Tolerance tolerance;
        std::uint64_t id = 0;
    };
    std::optional<SeekRequest> seek ZEVRIN_GUARDED_BY(mutex);
    std::uint64_t lastSeekId ZEVRIN_GUARDED_BY(mutex) = 0;
    std::vector<bool> enabled ZEVRIN_GUARDED_BY(mutex);
    // Counts the changes that need a new stretch while playing.
    std::uint64_t stretchChanges ZEVRIN_GUARDED_BY(mutex) = 0;
    bool hostOnly ZEVRIN_GUARDED_BY(mutex) = false;
    bool redraw ZEVRIN_GUARDED_BY(mutex) = false;
    std::shared_ptr<const Compositor> compositor ZEVRIN_GUARDED_BY(mutex);

    // Render thread to main thread.
    double time ZEVRIN_GUARDED_BY(mutex) = 0;
    double timeAt ZEVRIN_GUARDED_BY(mutex) = 0;
    bool clockRunning ZEVRIN_GUARDED_BY(mutex) = false;
    double clockRate ZEVRIN_GUARDED_BY(mutex) = 1;
    std::optional<double> pendingSeekTarget ZEVRIN_GUARDED_BY(mutex);
    std::optional<std::pair<QImage, double>> frame ZEVRIN_GUARDED_BY(mutex);
    bool framePosted ZEVRIN_GUARDED_BY(mutex) = false;
};

class PreviewPlayer::Renderer
{
public:
    Renderer(PreviewPlayer& owner, Shared& shared, MediaComposition composition,
             AudioSinkFactory sinks, const Clock& clock)
        : owner_(owner), s_(shared), composition_(std::move(composition)), sinks_(std::move(sinks)),
          clock_(clock)
    {
    }

    void run()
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
                advanceVideo(t);
                if (t >= composition_.duration()) {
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

private:
    // The clock.
    double clockNow()
    {
        if (!running_)
            return base_;
        if (onAudio_ && sink_)
            return base_ + rate_ * sink_->playedSeconds().value_or(0);
        return base_ + rate_ * (hostSeconds() - hostStart_);
    }

    void startStretch(double t)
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
            for (AudioLane& lane : lanes_)
                anySound = lane.start(t, rate_) || anySound;
            if (anySound) {
                sink_ = sinks_ ? sinks_() : nullptr;
                onAudio_ = sink_ != nullptr;
            }
        }
        if (!onAudio_)
            hostStart_ = hostSeconds();
    }

    void stopStretch(double reached)
    {
        base_ = reached;
        running_ = false;
        sink_.reset(); // closing the stream stops the sound at once
        onAudio_ = false;
    }

    void toHostClock()
    {
        handOverToHost();
        sink_.reset();
    }

    // The sink, if kept, only plays out; it no longer keeps the time.
    void handOverToHost()
    {
        base_ = clockNow();
        hostStart_ = hostSeconds();
        onAudio_ = false;
    }

    // The sound: every enabled audio track, mixed at full volume.
    bool openAudio()
    {
        const std::vector<MediaTrack>& tracks = composition_.tracks();
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].kind == TrackKind::audio && (i >= enabled_.size() || enabled_[i]))
                chosen.push_back(i);
        if (chosen != laneTracks_) {
            lanes_.clear();
            laneTracks_ = chosen;
            for (const std::size_t index : chosen) {
                try {
                    lanes_.emplace_back(tracks[index]);
                } catch (const MediaReadError& error) {
                    Log::error(std::string("trim: preview plays without a sound track: ") +
                               error.what());
                }
            }
        }
        return !lanes_.empty();
    }

    // Fills `pending_` with the next stretch of mixed sound; false when there is none (yet).
    bool pullAudio()
    {
        constexpr std::size_t chunkFrames = 1024;
        std::size_t frames = chunkFrames;
        bool anyLeft = false;
        for (AudioLane& lane : lanes_) {
            if (lane.fill(chunkFrames)) {
                anyLeft = true;
                frames = std::min(frames, lane.availableFrames());
            }
        }
        if (!anyLeft) {
            // The lanes that ended early may still hold their last few samples.
            frames = 0;
            for (const AudioLane& lane : lanes_)
                frames = std::max(frames, lane.availableFrames());
            if (frames == 0) {
                audioDone_ = true;
                return false;
            }
        }
        std::vector<float> mix(frames * AudioSink::channels, 0.0F);
        for (AudioLane& lane : lanes_)
            lane.mixInto(mix);
        for (float& sample : mix)
            sample = std::clamp(sample, -1.0F, 1.0F);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(mix.data());
        pending_.assign(bytes, bytes + mix.size() * sizeof(float));
        pendingOffset_ = 0;
        return true;
    }

    void feedAudio()
    {
        if (!onAudio_ || !sink_)
            return;
        try {
            if (!sink_->healthy()) {
                Log::error("trim: the sound output went away; the preview plays on");
                toHostClock();
                return;
            }
            while (true) {
                const std::size_t room = sink_->writableBytes();
                if (room == 0)
                    break;
                if (pendingOffset_ >= pending_.size() && !pullAudio())
                    break;
                const std::size_t bytes = std::min(room, pending_.size() - pendingOffset_);
                if (!sink_->write(pending_.data() + pendingOffset_, bytes))
                    break;
                pendingOffset_ += bytes;
                writtenSeconds_ += static_cast<double>(bytes) / AudioSink::bytesPerSecond;
            }
            // Once the last sound is written the picture goes on by the host clock from where the
            // sound clock stands, while the sink plays out what it holds. Waiting for the sink
            // to report the end instead stalls the picture: a server reports its position in
            // steps, and the last one may come long after the sound has been heard.
            if (audioDone_ && pendingOffset_ >= pending_.size()) {
                sink_->finish();
                handOverToHost();
            }
        } catch (const MediaReadError& error) {
            Log::error(std::string("trim: preview sound stopped: ") + error.what());
            toHostClock();
        }
    }

    // The picture.
    void openVideo()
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

    void seekTo(const Shared::SeekRequest& request, bool playing)
    {
        const double target = std::clamp(request.target, 0.0, composition_.duration());
        double landed = target;
        if (video_) {
            try {
                video_->setSkipNonReference(false);
                if (const AVFrame* frame = video_->frameAt(target, request.tolerance.before,
                                                           request.tolerance.after)) {
                    const double shown = video_->secondsOf(frame);
                    const bool tolerant =
                        request.tolerance.before > 0 || request.tolerance.after > 0;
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

    bool decodeNext()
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

    void advanceVideo(double t)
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
            while (haveNext_ && t - nextTime_ > frameSeconds_ && hostSeconds() < budgetEnd) {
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

    void present(const AVFrame* frame, double t)
    {
        QImage raw = video_->image(frame, {}, videoTrack_ ? videoTrack_->rotationDegrees : 0);
        if (raw.isNull())
            return;
        lastRaw_ = raw;
        lastTime_ = t;
        show(raw, t);
    }

    void show(const QImage& raw, double t)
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

    void publishTime(double t, bool running)
    {
        MutexLock lock(s_.mutex);
        s_.time = t;
        s_.timeAt = hostSeconds();
        s_.clockRunning = running;
        s_.clockRate = rate_;
    }

    double hostSeconds() const { return clock_.now(); }

    PreviewPlayer& owner_;
    Shared& s_;
    MediaComposition composition_;
    AudioSinkFactory sinks_;
    const Clock& clock_;
    std::vector<bool> enabled_;
    bool hostOnly_ = false;
    double rate_ = 1;

    // Clock of the current stretch.
    double base_ = 0;
    double hostStart_ = 0;
    bool running_ = false;
    bool onAudio_ = false;

    // Sound.
    std::vector<AudioLane> lanes_;
    std::vector<std::size_t> laneTracks_; // composition indices of the lanes' tracks
    std::unique_ptr<AudioSink> sink_;
    std::vector<std::uint8_t> pending_;
    std::size_t pendingOffset_ = 0;
    double writtenSeconds_ = 0;
    bool audioDone_ = false;

    // Picture.
    std::unique_ptr<TrackDecoder> video_;
    std::optional<MediaTrack> videoTrack_;
    double frameSeconds_ = 1.0 / 30;
    FrameHandle next_ = makeFrame();
    double nextTime_ = 0;
    bool haveNext_ = false;
    bool videoDone_ = false;
    QImage lastRaw_;
    double lastTime_ = 0;
};

PreviewPlayer::PreviewPlayer(MediaComposition composition, AudioSinkFactory sinks,
                             const Clock& clock)
    : composition_(std::move(composition)), clock_(clock), shared_(std::make_shared<Shared>())
{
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
        MutexLock lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    thread_.reset();
    for (auto& [token, timer] : observers_)
        delete timer.data();
}

namespace {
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

double PreviewPlayer::currentTime() const
{
    MutexLock lock(shared_->mutex);
    if (shared_->pendingSeekTarget)
        return *shared_->pendingSeekTarget;
    if (!shared_->clockRunning)
        return shared_->time;
    return std::min(duration(),
                    shared_->time + shared_->clockRate * (clock_.now() - shared_->timeAt));
}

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
    seekDone_[id] = std::move(done);
    for (auto& [oldId, callback] : superseded)
        if (callback)
            callback(false);
}

void PreviewPlayer::finishSeek(std::uint64_t id)
{
    const auto found = seekDone_.find(id);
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
    if (frame && onFrame)
        onFrame(frame->first, frame->second);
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
