#pragma once
// The render thread's side of `PreviewPlayer`, for the player's own files: what the two threads
// share, the render loop with its clock, and the sound lanes it mixes. PreviewPlayer.h says which
// thread owns what.

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Media/TrackDecoder.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zevrin {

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

// One audio track of a stretch of playback: decoded from the stretch's start, filtered to the
// sink's format at the playback rate, with silence in front when the track starts later.
class PreviewPlayer::AudioLane
{
public:
    explicit AudioLane(const MediaTrack& track);
    AudioLane(AudioLane&&) noexcept;
    ~AudioLane();

    // Starts at composition time `t`; false when the track has nothing from there on.
    bool start(double t, double rate);
    // Decodes until `frames` stereo frames wait or the track has ended; false once it has.
    bool fill(std::size_t frames);
    std::size_t availableFrames() const { return samples_.size() / AudioSink::channels; }

    // Adds its first mix.size() samples (or what it has) to `mix` and drops them.
    void mixInto(std::vector<float>& mix);

private:
    class TempoFilter;
    void pullOnce();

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

// Runs the render thread: takes the main thread's requests from `Shared`, keeps the clock of the
// current stretch, feeds the sink and shows the frames as the clock reaches them.
class PreviewPlayer::Renderer
{
public:
    Renderer(PreviewPlayer& owner, Shared& shared, MediaComposition composition,
             AudioSinkFactory sinks, const Clock& clock)
        : owner_(owner), s_(shared), composition_(std::move(composition)), sinks_(std::move(sinks)),
          clock_(clock)
    {
    }

    // Until `Shared::stop` (PreviewPlayerRender.cpp).
    void run();

private:
    // The clock (PreviewPlayerClock.cpp).
    double clockNow();
    void startStretch(double t);
    void stopStretch(double reached);
    void toHostClock();
    // The sink, if kept, only plays out; it no longer keeps the time.
    void handOverToHost();
    void publishTime(double t, bool running);
    double hostSeconds() const { return clock_.now(); }

    // The sound (PreviewPlayerSound.cpp): every enabled audio track, mixed at full volume.
    bool openAudio();
    // Fills `pending_` with the next stretch of mixed sound; false when there is none (yet).
    bool pullAudio();
    void feedAudio();

    // The picture (PreviewPlayerRender.cpp).
    void openVideo();
    void seekTo(const Shared::SeekRequest& request, bool playing);
    bool decodeNext();
    // Catches up within a small budget per pass, or fully once playing has reached the end.
    void advanceVideo(double t, bool withoutBudget = false);
    void present(const AVFrame* frame, double t);
    void show(const QImage& raw, double t);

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

} // namespace zevrin
