#pragma once
// How the editor plays its edit on a player that plays the plain recording: the transport half
// of the preview, apart from the views it moves.
//
// The player knows nothing of the edit, so every step of playback corrects it: at the end of the
// kept range it stops and parks there, a cut clip is jumped over to the next kept piece, and a
// sped-up clip runs the player at the clip's speed (and an unsped one at 1, whatever rate an
// earlier edit left behind). Scrubbing keeps at most one seek in flight and one request waiting,
// the latest; an exact `seek` voids the follow-up of a scrub in flight. A paused picture is
// re-rendered at most once at a time, with any number of requests meanwhile costing one more.
// A sound clock that does not move 0.6 s after playback starts is replaced by the host clock
// once per start.
//
// The editor gives the hooks that reach its views: the pause steps, a seek that also refreshes
// the views and the still, and what playback starting changes. Times are seconds of the
// recording; a seek's time is rounded to 1/600 s.
//
// Main thread only. The player and the edit belong to the editor and outlive this object.

#include "Core/Edit/ClipList.h"
#include "Core/Edit/TrimRange.h"
#include "Platform/Media/PreviewPlayer.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zevrin {

class Clock;

class PreviewTransport
{
public:
    struct Hooks
    {
        // Pause the player and the music, show the play symbol, refresh the paused still.
        std::function<void()> pause;
        // An exact jump that also moves the views (the editor's `seek`).
        std::function<void(double)> seek;
        // Playback began: the pause symbol, and no still.
        std::function<void()> started;
        // The stuck-clock note, written to the console rather than the log.
        std::function<void(const std::string&)> console;
        // The player as it is now (it may come late or go early); without it, `setPlayer`'s.
        std::function<PlaybackControl*()> player;
    };
    // Seconds after starting playback at which the clock must have moved.
    static constexpr double clockCheckDelay = 0.6;
    static constexpr const char* stuckClockNote =
        "Zevrin editor: sound clock stuck, playing on the host clock";

    // `context` ends the delayed clock checks when it goes.
    PreviewTransport(Clock& clock, QObject* context, Hooks hooks);
    PreviewTransport(const PreviewTransport&) = delete;
    PreviewTransport& operator=(const PreviewTransport&) = delete;

    void setPlayer(PlaybackControl* player) { player_ = player; }
    PlaybackControl* player() const { return hooks_.player ? hooks_.player() : player_; }

    // The player's rate, 0 while paused.
    double rate() const;

    // The player's half of a playback step at `t` for the edit (`range`, `clips`): stop at the
    // range's end, jump over cuts, follow the clip's speed. False when `t` is not a number.
    bool step(double t, const TrimRange& range, const ClipList& clips);
    // Clears any waiting scrub, voids the one in flight and seeks exactly; answers the time
    // landed on (clamped to the recording, on the 1/600 s grid).
    double seek(double t, double duration);
    void togglePlay(const TrimRange& range, const ClipList& clips);
    void scrubSeek(double t, bool exact);
    // Whether a periodic time report should move the views: not while a paused scrub is busy.
    bool observes() const;
    void redrawPaused();
    void watchClock(double t0);

    // State read by tests.
    bool scrubBusy() const { return scrubBusy_; }
    const std::optional<std::pair<double, bool>>& scrubWanted() const { return scrubWanted_; }
    bool redrawing() const { return redrawing_; }

private:
    Clock& clock_;
    QPointer<QObject> context_;
    Hooks hooks_;
    PlaybackControl* player_ = nullptr;
    bool scrubBusy_ = false;
    std::optional<std::pair<double, bool>> scrubWanted_;
    std::uint64_t scrubGen_ = 0;
    bool redrawing_ = false;
    bool redrawAgain_ = false;
    // Lets callbacks that outlive this object know it has gone.
    std::shared_ptr<PreviewTransport*> self_ = std::make_shared<PreviewTransport*>(this);
};

} // namespace zevrin
