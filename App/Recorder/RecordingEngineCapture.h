#pragma once
// Where a recording's pictures and sounds come from. The engine never opens the X server or the
// sound server itself: it asks a `RecordingSources` bundle for a screen capture and for sound
// streams, so tests hand in generated pictures and tones and run the whole engine without a
// display or a sound server.
//
// The screen capture is one thread with its own X connection that grabs the area on a steady
// schedule of up to 30 frames per second on the clock it is given (the engine's), composing
// the app's own windows out (except those it is told to keep). A window target's picture holds
// only that window and the kept windows, composed from their own contents, so whatever another
// program puts over the window is not recorded. An X server, unlike a compositor's capture
// stream, never says "nothing changed", so every tick yields a frame; a tick whose grab fails
// asks for the last picture again at the tick's time, so a still or a busy server still gives a
// steady frame rate.
//
// Which windows of ours are left out or kept is asked before every grab (`ownWindows`), not
// told now and then: a window of ours is known before its first frame on screen, and a grab
// that ran while the list changed is done again with the new list before it is handed on.
//
// The real capture lends its frames: the pixels stay in the server's shared memory and are
// valid only while `onFrame` runs, which converts them for the encoders there and then. So a
// 1080p frame costs no 8 MB copy on its way to two encoders. Before a grab the capture asks
// `wanted`: a tick whose picture the movie has no room for is not grabbed at all, only counted.
// Frames that are not lent are handed on while fewer than `maxInFlight` wait downstream; beyond
// that a frame is dropped at the source and counted.
//
// Threads: `RecordingScreenSource`'s constructor and destructor on the controlling thread (the
// engine's life queue); `ownWindows`, `wanted` and `onFrame` run on the capture thread; the
// counters are atomics.

#include "Platform/Audio/PulseCapture.h"
#include "Platform/Media/MediaSample.h"

#include <QRect>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevrin {

class Clock;
class ScreenGrabber;
class UserDefaults;

class RecordingScreenSource
{
public:
    // Our own windows as they are now.
    struct OwnWindows
    {
        // Changes whenever the lists do.
        std::uint64_t generation = 0;
        // Those that stay in the picture.
        std::vector<std::uint32_t> kept;
        // Those left out of it.
        std::vector<std::uint32_t> leftOut;
    };
    struct Spec
    {
        // Root-window pixels.
        QRect area;
        // A window target: the picture shows only this window and our kept windows. 0: the
        // screen within `area`.
        std::uint32_t window = 0;
        // Asked before every grab; capture thread. Unset: no windows of ours.
        std::function<OwnWindows()> ownWindows;
        // Draw the system cursor into the picture.
        bool withCursor = false;
        double framesPerSecond = 30;
        // Whether a new picture would be written now; capture thread. Unset: always.
        std::function<bool()> wanted;
    };
    // How a frame's pixels reach `onFrame`.
    enum class Pixels {
        // The frame owns its image.
        owned,
        // The image is the capture's, valid only during the call: whatever is kept is copied
        // or converted before `onFrame` returns.
        lent,
        // No image: the last picture again, at the frame's time (the grab failed).
        repeat,
    };
    // Held by a frame on its way downstream; dropping the last copy counts the frame as dealt
    // with. Safe to outlive the capture.
    using InFlight = std::shared_ptr<void>;
    // One frame stamped with its capture time, on the capture thread.
    using OnFrame = std::function<void(const MediaSample& frame, Pixels pixels, InFlight token)>;

    static constexpr int maxInFlight = 6;

    virtual ~RecordingScreenSource() = default;
    std::int64_t framesDelivered() const { return delivered_.load(); }
    std::int64_t framesDropped() const { return dropped_.load(); }
    // Ticks not grabbed because the movie had no room for a new picture then.
    std::int64_t framesSkipped() const { return skipped_.load(); }
    // Ticks whose grab failed or came too late, filled with the last picture.
    std::int64_t framesRepeated() const { return repeated_.load(); }
    // Ticks that passed while a grab was still running, and so gave no frame at all.
    std::int64_t ticksMissed() const { return missed_.load(); }

protected:
    // Hands the frame on unless too many are still waiting.
    void deliver(const OnFrame& onFrame, const MediaSample& frame, Pixels pixels = Pixels::owned)
    {
        if (inFlight_->fetch_add(1, std::memory_order_acq_rel) >= maxInFlight) {
            inFlight_->fetch_sub(1, std::memory_order_acq_rel);
            dropped_.fetch_add(1);
            return;
        }
        delivered_.fetch_add(1);
        InFlight token(nullptr, [counter = inFlight_](void*) {
            counter->fetch_sub(1, std::memory_order_acq_rel);
        });
        onFrame(frame, pixels, std::move(token));
    }
    void countRepeat() { repeated_.fetch_add(1); }
    void countSkipped() { skipped_.fetch_add(1); }
    void countMissed(std::int64_t ticks) { missed_.fetch_add(ticks); }

private:
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<std::int64_t> delivered_{0};
    std::atomic<std::int64_t> dropped_{0};
    std::atomic<std::int64_t> repeated_{0};
    std::atomic<std::int64_t> skipped_{0};
    std::atomic<std::int64_t> missed_{0};
};

struct RecordingSources
{
    // Starts capturing at once; nullptr with `error` set when it cannot.
    using MakeCapture = std::function<std::unique_ptr<RecordingScreenSource>(
        const RecordingScreenSource::Spec& spec, RecordingScreenSource::OnFrame onFrame,
        std::string* error)>;
    // Same contract as PulseCapture::open.
    using OpenSound = std::function<std::unique_ptr<PulseCapture>(
        PulseCapture::Source source, const std::string& device, PulseCapture::OnSamples onSamples,
        PulseCapture::OnFailed onFailed, std::string* error)>;
    // Whether the window is there to be recorded, shown or not: a minimised window is recorded
    // on (its place is black meanwhile), only a closed one ends the recording. Nothing when that
    // cannot be asked.
    using WindowExists = std::function<std::optional<bool>(std::uint32_t window)>;
    // Whether our own windows can be composed out of the picture.
    using CanLeaveWindowsOut = std::function<bool()>;

    MakeCapture makeCapture;
    OpenSound openSound;
    WindowExists windowExists;
    CanLeaveWindowsOut canLeaveWindowsOut;

    // The real ones: our X11 screen grabber on its own connection, the sound server. The
    // capture's schedule and frame times run on `clock`; `screen` answers whether a window
    // exists and whether ours can be left out. The microphone follows the pick stored in
    // `settings`. All three must outlive the sources.
    static RecordingSources system(const UserDefaults& settings, Clock& clock,
                                   ScreenGrabber& screen);
};

} // namespace zevrin
