#pragma once
// Where a recording's pictures and sounds come from. The engine never opens the X server or the
// sound server itself: it asks a `RecordingSources` bundle for a screen capture and for sound
// streams, so tests hand in generated pictures and tones and run the whole engine without a
// display or a sound server.
//
// The screen capture is one thread with its own X connection that grabs the area on a steady
// schedule of up to 30 frames per second on the monotonic clock (`Clock::system()`), composing
// the app's own windows out (except those it is told to keep). An X server, unlike a
// compositor's capture stream, never says "nothing changed", so every tick yields a frame; a
// tick whose grab fails asks for the last picture again at the tick's time, so a still or a
// busy server still gives a steady frame rate.
//
// The real capture lends its frames: the pixels stay in the server's shared memory and are
// valid only while `onFrame` runs, which converts them for the encoders there and then. So a
// 1080p frame costs no 8 MB copy on its way to two encoders. Before a grab the capture asks
// `wanted`: a tick whose picture the movie has no room for is not grabbed at all, only counted.
// Frames that are not lent are handed on while fewer than `maxInFlight` wait downstream; beyond
// that a frame is dropped at the source and counted.
//
// Threads: `RecordingScreenSource`'s constructor and destructor on the controlling thread (the
// engine's life queue); `setLeftOut` from any thread (the main thread's kept-window refresh);
// `onFrame` runs on the capture thread; the counters are atomics.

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

class UserDefaults;

class RecordingScreenSource
{
public:
    struct Spec
    {
        // Root-window pixels.
        QRect area;
        // Our own windows to leave out of the picture.
        std::vector<std::uint32_t> leftOut;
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
    // New own windows to leave out; taken by the next grab.
    virtual void setLeftOut(std::vector<std::uint32_t> ids) = 0;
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
    // Whether the window is there to be recorded; nothing when that cannot be asked.
    using WindowExists = std::function<std::optional<bool>(std::uint32_t window)>;
    // Whether our own windows can be composed out of the picture.
    using CanLeaveWindowsOut = std::function<bool()>;

    MakeCapture makeCapture;
    OpenSound openSound;
    WindowExists windowExists;
    CanLeaveWindowsOut canLeaveWindowsOut;

    // The real ones: our X11 screen grabber on its own connection, the sound server.
    // The microphone follows the pick stored in `settings`, which must outlive the sources.
    static RecordingSources system(const UserDefaults& settings);
};

} // namespace zevrin
