/*
 * Keeps the running captures in step with a set of watched windows. setWatched stores the set and
 * asks for a sync, which ends surplus streams and starts absent ones on the main thread; frames
 * come back through deliver, and a stream's own end through ended. A timer repeats the comparison
 * to retry windows without a stream and to resize the rest. Reports that can arrive late are
 * checked against the current set or a generation number before they touch any state.
 */
#include "StickyInk/ScrollWatch.h"

#include "Core/Sticky/ScrollFollow.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/X11/WindowPixmapStream.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin {

ScrollWatch::ScrollWatch(Clock& clock, WindowReader windows, StreamFactory streams)
    : clock_(clock), windows_(std::move(windows)), factory_(std::move(streams))
{
}

ScrollWatch::~ScrollWatch()
{
    if (timer_)
        clock_.cancel(timer_);
    // Ends every capture and queue before the context that their hand-overs go through.
    streams_.clear();
}

ScrollWatch::StreamFactory ScrollWatch::x11Streams()
{
    return [](const WindowIdentity& window, StreamSize size) -> std::unique_ptr<WindowCapture> {
        return std::make_unique<WindowPixmapStream>(window.id, size.w, size.h);
    };
}

void ScrollWatch::setWatched(std::set<WindowIdentity> windows)
{
    if (windows == watched_)
        return;
    watched_ = std::move(windows);
    // The streams end in a later sync, and until then deliver() turns away their frames; dropping
    // the stored ones here keeps latest_ within the watched set at once.
    std::erase_if(latest_, [this](const auto& entry) { return !watched_.contains(entry.first); });
    requestSync();
    // The periodic check runs only while something is watched: an idle program must not wake
    // three times a second for nothing.
    if (!watched_.empty() && timer_ == 0)
        scheduleCheck();
}

void ScrollWatch::deliver(const WindowIdentity& window, ContentFrame frame, double scale)
{
    if (!watched_.contains(window))
        return;
    ++serial_;
    Latest& latest = latest_[window];
    latest = {std::move(frame), scale, serial_};
    if (onFrame)
        onFrame(window, latest.f, scale);
}

WindowStream* ScrollWatch::stream(const WindowIdentity& window) const
{
    const auto it = streams_.find(window);
    return it == streams_.end() ? nullptr : it->second.stream.get();
}

// --- Scale and size ---

double ScrollWatch::scale(Rect global, const std::vector<Screen>& screens)
{
    if (screens.empty())
        return 2;
    const auto shown = [&](const Screen& screen) {
        const Rect part = screen.frame.intersection(global);
        return part.isNull() ? 0.0 : part.width() * part.height();
    };
    std::size_t best = 0;
    double bestArea = shown(screens[0]);
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const double area = shown(screens[i]);
        // Strictly greater keeps the earlier screen on a tie. A window showing 600 × 400 points on
        // one screen and 200 × 400 on the next compares 240000 with 80000 and takes the first; one
        // outside every screen has area 0 throughout and takes screens[0].
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    const double k = screens[best].scale;
    return std::isfinite(k) && k > 0 ? k : 1.0;
}

std::vector<ScrollWatch::Screen> ScrollWatch::screens()
{
    std::vector<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        screens.push_back({Rect(g.x(), g.y(), g.width(), g.height()), screen->devicePixelRatio()});
    }
    return screens;
}

double ScrollWatch::scale(Rect global)
{
    return scale(global, screens());
}

StreamSize ScrollWatch::captureSize(Rect bounds, double k)
{
    const Size pixels = ScrollFollow::captureSize(bounds.size, k);
    // The cast cuts fractions off, and a negative value becomes 0, which sync() and check() take
    // as nothing to capture.
    const auto whole = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1e6)); };
    return {whole(pixels.width), whole(pixels.height), k};
}

// --- Syncing the streams with the watched set ---

void ScrollWatch::requestSync()
{
    // syncing_ stays set from the request until the last pass ends, so at most one task is under
    // way. A change before the task runs is covered by its first pass, which clears again_ and
    // reads the set afresh; a change during a pass causes one more.
    if (syncing_) {
        again_ = true;
        return;
    }
    syncing_ = true;
    Dispatch::main(&context_, [this] { sync(); });
}

void ScrollWatch::sync()
{
    do {
        again_ = false;
        ++passes_;
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (watched_.contains(it->first)) {
                ++it;
                continue;
            }
            latest_.erase(it->first);
            it = streams_.erase(it); // ends its capture and forgets its waiting frame
        }
        std::vector<WindowIdentity> missing;
        for (const WindowIdentity& window : watched_)
            if (!streams_.contains(window))
                missing.push_back(window);
        // In a do-while loop, continue goes to the test of again_, so a change made during this
        // pass is still handled.
        if (missing.empty() || !factory_ || !windows_)
            continue;
        const WindowSnapshot windows = windows_();
        for (const WindowIdentity& window : missing) {
            // Making a capture may have changed the set (the next pass sees to the rest).
            if (!watched_.contains(window) || streams_.contains(window))
                continue;
            const StickyWindow* shown = windows.find(window);
            if (!shown)
                continue; // off screen: a later check asks again
            const double k = scale(shown->bounds);
            const StreamSize size = captureSize(shown->bounds, k);
            if (size.w <= 0 || size.h <= 0)
                continue;
            std::unique_ptr<WindowCapture> capture = factory_(window, size);
            // The factory may itself have changed the set, so the conditions are tested again; a
            // capture no longer wanted is dropped here without a stream.
            if (!capture || !watched_.contains(window) || streams_.contains(window))
                continue;
            // Tells this stream from a later one for the same window, so that a late report of its
            // end cannot remove its successor.
            const std::uint64_t generation = nextGeneration_++;
            auto stream = std::make_unique<WindowStream>(
                std::move(capture), size, clock_,
                [this, window](ContentFrame frame, double scale) {
                    Dispatch::main(&context_, [this, window, frame = std::move(frame), scale] {
                        deliver(window, frame, scale);
                    });
                },
                [this, window, generation] {
                    Dispatch::main(&context_,
                                   [this, window, generation] { ended(window, generation); });
                });
            WindowStream& started = *stream;
            // Stored before it starts, so that ended() can find it by its generation. The
            // reference stays good because the move hands over the pointer, not the stream itself.
            streams_[window] = Running{std::move(stream), generation};
            started.start();
        }
    } while (again_);
    syncing_ = false;
}

void ScrollWatch::ended(const WindowIdentity& window, std::uint64_t generation)
{
    const auto it = streams_.find(window);
    if (it == streams_.end() || it->second.generation != generation)
        return; // a stream that sync already ended
    streams_.erase(it);
    latest_.erase(window);
}

// --- The periodic check ---

void ScrollWatch::scheduleCheck()
{
    timer_ = clock_.after(checkSeconds, &context_, [this] {
        // Cleared first, since this timer has fired. If check() leads to a new schedule, the test
        // below sees it and does not start a second chain.
        timer_ = 0;
        check();
        if (!watched_.empty() && timer_ == 0)
            scheduleCheck();
    });
}

void ScrollWatch::check()
{
    if (watched_.empty())
        return;
    for (const WindowIdentity& window : watched_) {
        if (!streams_.contains(window)) {
            requestSync();
            break;
        }
    }
    if (streams_.empty() || !windows_)
        return;
    const WindowSnapshot windows = windows_();
    for (auto& [window, running] : streams_) {
        const StickyWindow* shown = windows.find(window);
        if (!shown)
            continue;
        const double k = scale(shown->bounds);
        const StreamSize size = captureSize(shown->bounds, k);
        if (size.w > 0 && size.h > 0 && size != running.stream->size())
            running.stream->resize(size);
    }
}

} // namespace zevrin
