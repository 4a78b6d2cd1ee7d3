#pragma once
// A live capture of one window: frames arrive when the window's content changed, at most
// maxFramesPerSecond, without the pointer, each one handed out once on the capture's own thread.
// Sticky ink's content streams read them; the application captures over the X server
// (WindowPixmapStream), tests hand in scripted frames.
//
// Frames live in memory only and only for the length of the call that hands them out: the
// buffer is reused for the next frame. Nothing captured is written or logged.

#include "Core/Sticky/FramePixels.h"

#include <cstdint>
#include <functional>
#include <span>

namespace zevrin {

// One captured frame, valid only during the call that hands it out. Rows from the top,
// bytesPerRow apart; `bytes` is everything the capture holds, which the reader checks against
// the size it expects before it reads a pixel.
struct CapturedPixels
{
    std::span<const std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    FramePixels::CaptureFormat format = FramePixels::CaptureFormat::bgra8;
};

class WindowCapture
{
public:
    static constexpr int maxFramesPerSecond = 30;

    // Called on the capture's thread, one frame at a time; the capture waits for it to return
    // before it reuses the buffer.
    using FrameHandler = std::function<void(const CapturedPixels&)>;
    // Called once, on the capture's thread, when the capture ended by itself (the window went
    // away, the server refused the capture or the connection broke), or on the main thread when
    // the capture failed (its thread met an error it could not go on from, a frame handler's
    // exception included). Never called after the capture was destroyed.
    using StopHandler = std::function<void()>;

    // Stops the capture and waits until no handler runs any more.
    virtual ~WindowCapture() = default;

    // Begins capturing at the given size in pixels; the first frame follows at once. Called
    // once.
    virtual void start(FrameHandler onFrame, StopHandler onStop) = 0;
    // The size frames should have from now on. Frames of the old size may still arrive for a
    // moment; the reader drops them.
    virtual void resize(int width, int height) = 0;
};

} // namespace zevrin
