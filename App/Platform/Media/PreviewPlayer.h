#pragma once
// The editor's preview player: plays a composition's first video track and every enabled audio
// track mixed at full volume, with exact and tolerant seeks, rates from 0.5x to 16x (sound keeps
// its pitch), a compositing hook and a periodic time observer.
//
// The clock. While sound plays, the sound is the master clock: media time = start of the
// stretch + rate x the seconds the sound server reports as heard (latency-corrected), so the
// picture follows what is heard. Muted, without an audio track, after the sound has ended, or
// without a sound output, the player runs on the host clock. A stretch starts at every play,
// seek while playing and rate change; the sound is re-read from the stretch's start each time.
//
// The sound's end hands the clock over to the host clock at once, from where the sound clock
// stood: the picture goes on without a pause while the last buffered sound still plays out.
//
// Seeks. A newer seek supersedes an older one: the older completion is called with false and
// only the newest is carried out. While a seek is pending, `currentTime` reports its target.
//
// Pictures. The render thread decodes, keeps up at high rates by skipping frames nothing refers
// to and by seeking ahead when it falls more than a second behind, runs the compositing hook on
// each shown frame and hands it to the main thread, latest wins (a slow main thread sees fewer
// frames, never a queue of old ones). `redraw` runs the hook again on the paused frame, for
// changes of the edit while paused.
//
// Files are outside input: times and lengths come bounded from the probe, silence before a late
// track is made as it is played (never held), and a failure on the render thread is logged and
// ends the playback (pending seeks complete with false), never the program.
//
// Threads: the public members belong to the main thread, except that the compositing hook runs
// on the render thread. The render thread owns the decoders, the audio filter and the sink (its
// `Renderer` and the `AudioLane`s it mixes); the two meet in `Shared` under one mutex.
//
// Files, by job: PreviewPlayer.cpp is the main thread's side (transport, seeks, the compositing
// hook, redraws and taking the shown frame). On the render thread, PreviewPlayerRender.cpp runs
// the loop that takes the main thread's requests, carries out seeks and decodes and shows the
// pictures; PreviewPlayerSound.cpp decodes, filters and mixes the audio tracks and feeds the
// sink; PreviewPlayerClock.cpp keeps the stretch's clock and publishes it, and also holds the
// main thread's reading of it (`currentTime`, the periodic observers). PreviewPlayerRenderer.h,
// private to the player's files, declares `Shared` and the render thread's objects.

#include "Platform/Media/AudioSink.h"
#include "Platform/Media/MediaComposition.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/StoppableThread.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zevrin {

// What the editor drives of its player: transport, rate, seeks with completions, the clock and
// re-rendering of a paused picture. The editor's playback logic sees only this, so it can be
// exercised against a player whose clock and seeks the test controls.
class PlaybackControl
{
public:
    struct Tolerance
    {
        double before = 0;
        double after = 0;
        static Tolerance exact() { return {}; }
    };

    virtual ~PlaybackControl() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;
    virtual double currentTime() const = 0;
    virtual void seek(double seconds, Tolerance tolerance = Tolerance::exact(),
                      std::function<void(bool finished)> done = {}) = 0;
    virtual void useHostClock() = 0;
    virtual void redraw(std::function<void()> done = {}) = 0;
};

class PreviewPlayer : public QObject, public PlaybackControl
{
public:
    static constexpr double minimumRate = 0.5;
    static constexpr double maximumRate = 16;
    // Runs on the render thread for every frame shown: the source picture (upright) at source
    // time t, answering the picture to show. Must not touch main-thread state.
    using Compositor = std::function<QImage(const QImage& frame, double t)>;

    // `clock` is the host clock the picture runs on without sound; it outlives the player.
    PreviewPlayer(MediaComposition composition, AudioSinkFactory sinks, const Clock& clock);
    ~PreviewPlayer() override;

    const MediaComposition& composition() const { return composition_; }
    double duration() const { return composition_.duration(); }

    void play() override;
    void pause() override;
    bool isPlaying() const override;
    // The rate while playing; clamped to [0.5, 16]. Playing at a new rate starts a new stretch.
    // It stays set across pauses.
    void setRate(double rate) override;
    double rate() const override;
    // Seconds of the composition; the target of a pending seek.
    double currentTime() const override;
    // Clamped to [0, duration]; `done(finished)` on the main thread, false when superseded.
    void seek(double seconds, Tolerance tolerance = Tolerance::exact(),
              std::function<void(bool finished)> done = {}) override;
    // Index into `composition().tracks()`; a disabled audio track is not played.
    void setTrackEnabled(std::size_t track, bool enabled);
    // Plays on the host clock from now on even with sound (for a sound clock that stalls).
    void useHostClock() override;

    // An empty compositor shows the decoded frames as they are.
    void setCompositor(Compositor compositor);
    bool hasCompositor() const;
    // Runs the compositor again on the frame on screen and shows the result; `done` runs on the
    // main thread once that picture has been handed over (or nothing could be shown).
    void redraw(std::function<void()> done = {}) override;
    // The latest shown picture and its time, on the main thread.
    std::function<void(const QImage& picture, double t)> onFrame;

    // Calls `observer(currentTime())` on the main thread every `intervalSeconds`, while this
    // player and `context` live. Answers a token for `removeTimeObserver`.
    int addPeriodicTimeObserver(double intervalSeconds, QObject* context,
                                std::function<void(double t)> observer);
    void removeTimeObserver(int token);

private:
    struct Shared;
    class AudioLane;
    class Renderer;
    void takeFrame();
    void finishSeek(std::uint64_t id);
    void finishRedraws();
    void renderFailed();

    MediaComposition composition_;
    const Clock& clock_;
    std::map<std::uint64_t, std::function<void(bool)>> seekDone_; // main thread
    std::map<int, QPointer<QTimer>> observers_;                   // main thread
    std::vector<std::function<void()>> redrawDone_;               // main thread
    int nextObserver_ = 1;
    bool renderFailed_ = false; // main thread
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<StoppableThread> thread_;
};

} // namespace zevrin
