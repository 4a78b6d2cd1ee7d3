/*
 * Decodes a music file into 16-bit samples on a loader thread and plays them in a loop from a feed
 * thread, with the position worked out from how much the sink says was heard. load() halts
 * playback and starts the loader, whose result is handed to the main thread and becomes `pcm_`;
 * play() then starts a stretch, moves it or only changes its level. The threads hold the samples
 * through a shared pointer, and a stretch's gain and played time pass between threads as atomics.
 */
#include "Editor/MusicPreview.h"

#include "Platform/Media/AudioFileReader.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/StoppableThread.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double feedPause = 0.01;
// Frames written to the stream at most at a time.
constexpr std::size_t feedFrames = 2400;
constexpr float int16Scale = 32767.0f;

std::int16_t toInt16(float x)
{
    return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * int16Scale));
}

} // namespace

MusicPreview::MusicPreview(AudioSinkFactory sinks, QObject* parent)
    : QObject(parent), sinks_(std::move(sinks))
{
}

MusicPreview::~MusicPreview()
{
    halt();
    if (loader_)
        loader_->stop();
}

double MusicPreview::duration() const
{
    return pcm_ ? double(pcm_->count()) / AudioSink::sampleRate : 0;
}

// The position wraps with the loop: a stretch begun at 50 s of a 60 s loop with 25 s heard stands
// at 15 s. Without a running stretch it is the stored pause position.
double MusicPreview::currentTime() const
{
    const double d = duration();
    if (!feeder_ || !(d > 0))
        return pausedAt_;
    return std::fmod(startedAt_ + stretch_->played.load(), d);
}

void MusicPreview::load(std::optional<QString> url)
{
    if (url == url_)
        return;
    halt();
    pausedAt_ = 0;
    url_ = url;
    pcm_.reset();
    // Ties the result to this load: if another load() or a stop() raises `loads_` before the
    // result arrives, the numbers differ and it is dropped.
    const std::uint64_t id = ++loads_;
    if (loader_)
        loader_->stop();
    if (!url) {
        if (onLoaded)
            onLoaded();
        return;
    }
    QPointer<MusicPreview> self(this);
    loader_ = std::make_unique<StoppableThread>(
        "zevrin-music-load", [self, id, path = *url](StoppableThread::Control& control) {
            auto pcm = std::make_shared<Pcm>();
            // Counted in single samples, two to a frame, because `frames` is interleaved.
            const auto limit = std::size_t(maxSeconds * AudioSink::sampleRate) * 2;
            double declared = 0;
            try {
                readAudioTrack(
                    path, AudioSink::sampleRate, AudioSink::channels,
                    [&](std::span<const float> piece) {
                        const std::size_t take = std::min(piece.size(), limit - pcm->frames.size());
                        for (std::size_t i = 0; i < take; ++i)
                            pcm->frames.push_back(toInt16(piece[i]));
                        return pcm->frames.size() < limit && !control.stopRequested();
                    },
                    nullptr, &declared);
                // The loop is as long as the file says, as in the saved video, without the
                // decoder's padding at the end (which would be a small gap at every turn).
                const auto stated = std::size_t(std::llround(declared * AudioSink::sampleRate)) * 2;
                if (stated > 0 && stated < pcm->frames.size())
                    pcm->frames.resize(stated);
            } catch (const std::exception&) {
                pcm.reset();
            }
            if (control.stopRequested())
                return;
            // start() uses count() - 1, which would wrap around for zero frames, so an empty
            // decode counts as no player.
            if (pcm && pcm->count() == 0)
                pcm.reset();
            Dispatch::main(self, [self, id, pcm] {
                if (!self || self->loads_ != id)
                    return;
                self->pcm_ = pcm;
                if (self->onLoaded)
                    self->onLoaded();
            });
        });
}

void MusicPreview::play(double t, double level)
{
    const double d = duration();
    if (!pcm_ || !(d > 0) || !std::isfinite(t))
        return;
    double p = std::fmod(t, d);
    if (p < 0)
        p += d;
    level_ = static_cast<float>(std::clamp(level, 0.0, 1.0));
    const double apart = std::abs(currentTime() - p);
    // The shorter way round the loop counts: in a 60 s loop, 59.9 and 0.1 are 59.8 apart one way
    // but 0.2 the other, which is within the limit, so no seek.
    if (!playing() || std::min(apart, d - apart) > seekDistance)
        setCurrentTime(p);
    if (stretch_)
        stretch_->gain = level_;
    if (!playing())
        start(pausedAt_);
}

void MusicPreview::pause()
{
    if (!playing())
        return;
    // Read before halt(), which drops the stretch this position is computed from.
    pausedAt_ = currentTime();
    halt();
}

void MusicPreview::stop()
{
    halt();
    if (loader_)
        loader_->stop();
    // A finished result may already be queued for the main thread, where stopping the loader no
    // longer reaches it; the new number makes it stale.
    ++loads_;
    pcm_.reset();
    url_.reset();
    pausedAt_ = 0;
}

void MusicPreview::setCurrentTime(double at)
{
    ++seeks_;
    if (playing()) {
        halt();
        start(at);
    } else {
        pausedAt_ = at;
    }
}

void MusicPreview::start(double at)
{
    startedAt_ = at;
    stretch_ = std::make_shared<Stretch>();
    stretch_->gain = level_;
    // A position at the very end would otherwise index one frame past the samples.
    const auto first =
        std::min(static_cast<std::size_t>(at * AudioSink::sampleRate), pcm_->count() - 1);
    feeder_ = std::make_unique<StoppableThread>(
        "zevrin-music",
        [pcm = pcm_, stretch = stretch_, sinks = sinks_, first](StoppableThread::Control& control) {
            const std::unique_ptr<AudioSink> sink = sinks ? sinks() : nullptr;
            if (!sink)
                return;
            std::vector<float> buffer;
            std::size_t next = first;
            const std::size_t total = pcm->count();
            while (!control.stopRequested() && sink->healthy()) {
                const std::size_t room = std::min(
                    sink->writableBytes() / (AudioSink::channels * sizeof(float)), feedFrames);
                if (room > 0) {
                    // One factor undoes the 16-bit scaling and applies the level. It is read once
                    // per piece, so a new level takes effect with the next write.
                    const float gain = stretch->gain.load() / int16Scale;
                    buffer.resize(room * 2);
                    for (std::size_t i = 0; i < room; ++i) {
                        buffer[2 * i] = float(pcm->frames[2 * next]) * gain;
                        buffer[2 * i + 1] = float(pcm->frames[2 * next + 1]) * gain;
                        if (++next == total)
                            next = 0;
                    }
                    if (!sink->write(buffer.data(), buffer.size() * sizeof(float)))
                        break;
                }
                // Before the first sound is heard a latency-corrected clock can read below 0.
                if (const std::optional<double> heard = sink->playedSeconds())
                    stretch->played = std::max(0.0, *heard);
                control.waitFor(feedPause);
            }
        });
}

void MusicPreview::halt()
{
    feeder_.reset();
    stretch_.reset();
}

} // namespace zevrin
