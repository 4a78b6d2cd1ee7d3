/*
 * Steers a player that knows only the plain recording so that what it plays follows the edit.
 * `togglePlay` picks a start inside a kept piece and sets its rate; the caller then reports each
 * position to `step`, which corrects place and rate until the range ends. Both build a fresh
 * TimeMap from the range and clips they are given, so no edit is held between calls. Exact seeks
 * and scrubs share the busy flag, the waiting request and a generation counter. Completion
 * callbacks hold only a weak pointer to `self_`, so one that arrives after destruction does
 * nothing.
 */
#include "Editor/PreviewTransport.h"

#include "Core/Edit/TimeMap.h"
#include "Platform/Runtime/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zevrin {

namespace {

// With a range ending at 10 s, `step` stops playback from 9.99 on, while `togglePlay` already
// starts over from 9.95, so that play pressed near the end does not stop again at once.
constexpr double endSlack = 0.01;
constexpr double restartSlack = 0.05;
constexpr double rateSlack = 0.01;
constexpr double stuckClock = 0.01;
constexpr double roughScrub = 0.1;
constexpr double timescale = 600;

TimeMap editMap(const TrimRange& range, const ClipList& clips)
{
    return TimeMap(range.start, range.end, clips.segments());
}

} // namespace

PreviewTransport::PreviewTransport(Clock& clock, QObject* context, Hooks hooks)
    : clock_(clock), context_(context), hooks_(std::move(hooks))
{
    if (!hooks_.console)
        hooks_.console = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
        };
}

double PreviewTransport::rate() const
{
    PlaybackControl* const current = player();
    return current && current->isPlaying() ? current->rate() : 0;
}

bool PreviewTransport::step(double t, const TrimRange& range, const ClipList& clips)
{
    if (!std::isfinite(t))
        return false;
    if (rate() != 0 && t >= range.end - endSlack) {
        hooks_.pause();
        hooks_.seek(range.end);
    }
    // Read again rather than remembered: the pause just above brings the rate to 0, and a paused
    // player needs no correction.
    if (rate() == 0)
        return true;
    if (!clips.isEdited()) {
        // An earlier speed (an undone change, "Play at 1x") must not outlive its clip.
        if (std::abs(player()->rate() - 1) > rateSlack)
            player()->setRate(1);
        return true;
    }
    const TimeMap map = editMap(range, clips);
    if (const std::optional<TimeMap::Piece> piece = map.piece(t)) {
        if (std::abs(player()->rate() - piece->rate) > rateSlack)
            player()->setRate(piece->rate);
        return true;
    }
    if (!(range.start <= t && t < range.end - endSlack))
        return true;
    const auto& pieces = map.pieces();
    // Taking the first match relies on the pieces being in ascending order of `src0`; it is then
    // the nearest one after the cut.
    const auto next = std::find_if(pieces.begin(), pieces.end(),
                                   [t](const TimeMap::Piece& p) { return p.src0 > t; });
    if (next != pieces.end()) {
        // Goes straight to the player, because the hook's seek would also refresh the views and
        // the still at every cut.
        player()->seek(next->src0);
    } else {
        hooks_.pause();
        hooks_.seek(range.end);
    }
    return true;
}

double PreviewTransport::seek(double t, double duration)
{
    scrubWanted_.reset();
    // The scrub in flight still clears the busy flag when it lands, but its older generation keeps
    // it from starting a follow-up.
    ++scrubGen_;
    // `std::clamp` needs its upper bound not below the lower one, hence the inner max for a
    // negative duration. A `t` that is NaN or infinite goes to 0. On the grid, 1.2345 s becomes
    // 741 / 600 = 1.235 s.
    const double clamped = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, std::max(0.0, duration));
    const double seconds = std::round(clamped * timescale) / timescale;
    if (player())
        player()->seek(seconds);
    return seconds;
}

void PreviewTransport::togglePlay(const TrimRange& range, const ClipList& clips)
{
    if (!player())
        return;
    if (player()->isPlaying()) {
        hooks_.pause();
        return;
    }
    double t = player()->currentTime();
    if (t < range.start || t >= range.end - restartSlack) {
        hooks_.seek(range.start);
        // The player's own time is read back, since the seek may have landed beside the requested
        // start.
        t = player()->currentTime();
    }
    const TimeMap map = editMap(range, clips);
    if (clips.isEdited() && !map.piece(t)) {
        const auto& pieces = map.pieces();
        const auto next = std::find_if(pieces.begin(), pieces.end(),
                                       [t](const TimeMap::Piece& p) { return p.src0 >= t; });
        if (next != pieces.end()) {
            hooks_.seek(next->src0);
            t = player()->currentTime();
        }
    }
    player()->play();
    // The player keeps its last rate over a pause; a new start plays at the clip's speed.
    const std::optional<TimeMap::Piece> piece = clips.isEdited() ? map.piece(t) : std::nullopt;
    // Speed 1 also covers an edited recording with no piece at `t`; the next `step` then jumps or
    // stops.
    const double wanted = piece ? piece->rate : 1;
    if (std::abs(player()->rate() - wanted) > rateSlack)
        player()->setRate(wanted);
    hooks_.started();
    watchClock(player()->currentTime());
}

void PreviewTransport::watchClock(double t0)
{
    if (!context_)
        return;
    std::weak_ptr<PreviewTransport*> alive = self_;
    clock_.after(clockCheckDelay, context_, [alive, t0] {
        const auto self = alive.lock();
        if (!self)
            return;
        PreviewTransport& transport = **self;
        PlaybackControl* const current = transport.player();
        if (!current || !current->isPlaying())
            return;
        // Started at 3 s and now at 3.005 counts as stuck, at 3.5 as running. The absolute
        // difference lets a jump backwards count as movement too.
        if (std::abs(current->currentTime() - t0) >= stuckClock)
            return;
        current->pause();
        current->useHostClock();
        current->play();
        transport.hooks_.console(stuckClockNote);
    });
}

void PreviewTransport::scrubSeek(double t, bool exact)
{
    if (!player())
        return;
    if (scrubBusy_) {
        scrubWanted_ = std::make_pair(t, exact);
        return;
    }
    scrubBusy_ = true;
    const std::uint64_t generation = scrubGen_;
    std::weak_ptr<PreviewTransport*> alive = self_;
    const double seconds = std::round(t * timescale) / timescale;
    player()->seek(seconds, {exact ? 0 : roughScrub, 0}, [alive, generation](bool) {
        const auto self = alive.lock();
        if (!self)
            return;
        PreviewTransport& transport = **self;
        // Must be cleared before the follow-up below, which would otherwise find the transport
        // busy and only queue itself again.
        transport.scrubBusy_ = false;
        if (generation == transport.scrubGen_ && transport.scrubWanted_) {
            const auto [next, nextExact] = *std::exchange(transport.scrubWanted_, std::nullopt);
            transport.scrubSeek(next, nextExact);
        }
    });
}

bool PreviewTransport::observes() const
{
    return (!scrubBusy_ && !scrubWanted_) || rate() != 0;
}

void PreviewTransport::redrawPaused()
{
    if (!player() || player()->isPlaying())
        return;
    if (redrawing_) {
        redrawAgain_ = true;
        return;
    }
    redrawing_ = true;
    std::weak_ptr<PreviewTransport*> alive = self_;
    player()->redraw([alive] {
        const auto self = alive.lock();
        if (!self)
            return;
        PreviewTransport& transport = **self;
        // Cleared first so that the repeat can start. If playback began meanwhile, the repeat
        // returns at its first test.
        transport.redrawing_ = false;
        if (std::exchange(transport.redrawAgain_, false))
            transport.redrawPaused();
    });
}

} // namespace zevrin
