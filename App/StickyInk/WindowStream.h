#pragma once
// One watched window's live content: turns every captured frame into a ContentFrame, hands on
// at once each frame that differs from the one before, and once the content has not changed by
// more than a small change for settleSeconds, hands on a settled frame with its line segments.
//
// Frames come from a WindowCapture (the X server's, or a test's). Each stream handles them on
// its own serial queue "net.zevrin.scrollwatch": the capture's thread hands a frame to the
// queue and waits for it, so the capture's buffer is read in place and never copied. The settle
// check runs on the same queue, on the stream's clock, so tests move time instead of waiting.
// Frames larger than splitPixels are reduced by the queue and one helper thread together.
//
// The size the capture should have (width and height in pixels, pixels per point) is set by the
// watcher; a frame whose buffer does not have exactly that width and height, or whose rows are
// too short for it, is dropped before anything reads it, and the first frame after a new size is
// compared with nothing.
//
// Threads: the constructor, start(), resize(), size() and the destructor belong to the watcher
// (the main thread). `size`, `changes`, `last` and `lastPx` cross threads and live under
// `lock_`; `prev` and the image buffers belong to the queue. `deliver` runs on the queue;
// `stopped` on the capture's thread, or on the main thread when the capture failed (a frame
// that could not be handled ends the capture, not the application).

#include "Core/Sticky/ContentFrame.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/ThreadAnnotations.h"
#include "Platform/X11/WindowCapture.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

// A capture size: width and height in pixels, and pixels per point (1.5 on a desktop scaled by
// one and a half).
struct StreamSize
{
    int w = 0;
    int h = 0;
    double k = 1;

    friend bool operator==(const StreamSize&, const StreamSize&) = default;
};

class WindowStream
{
public:
    static constexpr double settleSeconds = 0.25;
    // Above this many pixels a frame is reduced on two threads: one thread takes about 2 ms for
    // 1600 × 1200 pixels, 7 ms for 2880 × 1800.
    static constexpr long long splitPixels = 4'000'000;

    using Deliver = std::function<void(ContentFrame frame, double scale)>;
    using Stopped = std::function<void()>;

    WindowStream(std::unique_ptr<WindowCapture> capture, StreamSize size, Clock& clock,
                 Deliver deliver, Stopped stopped);
    // Stops the capture first, so that no frame arrives while the rest goes.
    ~WindowStream();
    WindowStream(const WindowStream&) = delete;
    WindowStream& operator=(const WindowStream&) = delete;

    void start();
    // Frames from now on must have the new size; the next one is compared with nothing.
    void resize(StreamSize size);
    StreamSize size() const;

    // Waits until the queue has done what was handed to it so far (tests).
    void flush();

private:
    void handle(const CapturedPixels& pixels);
    void settle(int changes, double scale);

    // Brightness images are shared between `prev` and `lastPx` instead of copied; only the
    // queue makes, shares and drops them.
    using Image = std::shared_ptr<std::vector<std::uint32_t>>;

    struct Previous
    {
        Image px;
        ContentFrame frame;
    };

    Clock& clock_;
    Deliver deliver_;
    Stopped stopped_;

    mutable Mutex lock_;
    StreamSize size_ ZEVRIN_GUARDED_BY(lock_);
    int changes_ ZEVRIN_GUARDED_BY(lock_) = 0;
    std::optional<ContentFrame> last_ ZEVRIN_GUARDED_BY(lock_);
    Image lastPx_ ZEVRIN_GUARDED_BY(lock_);

    std::optional<Previous> prev_; // queue only
    Image spare_;                  // queue only: storage for the next frame's image

    // Both ended by the destructor before the members above go: the capture first (no frame
    // arrives after it), then the queues (no settle check runs after them).
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<SerialQueue> helper_; // made by the queue for its first large frame
    std::unique_ptr<WindowCapture> capture_;
};

} // namespace zevrin
