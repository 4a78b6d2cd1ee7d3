#pragma once
// The change-driven capture of one X window for sticky ink's content streams.
//
// The stream keeps its own XCB connection and its own thread, which is the capture's serial
// queue: every request, every event and every handed-out frame belongs to that thread. The
// window's top-level (its window-manager frame, or the window itself) is redirected with
// Composite so that its pixels exist off screen also without a compositor, and its pixmap is
// named again after every map and resize, since the server gives the window a new pixmap then.
// A Damage object on it reports when the content changed (non-empty level: one event until the
// damage is subtracted, which is done just before each read, so a change during a read is
// seen again). Reads go through MIT-SHM into one shared segment reused while it is large enough
// (plain image reads when the server has no SHM). Frames follow damage at most
// maxFramesPerSecond; the pointer is never in them (window pixmaps do not hold it).
//
// A window that is mapped again (restored, or back from another desktop) gets a new pixmap that
// holds only its background, or what lay under it, until its program has painted it. Such a
// frame is blank, not new content, so after a map, and after any exposure of the client window,
// the stream reads nothing until the program has answered: a second Damage object on the
// client window reports each drawing, and once the drawing that follows the last exposure
// covers half of the exposed area the wait ends. A program that never draws is read anyway
// paintWaitSeconds after the wait began.
//
// Which part of the pixmap is read: the window's bounds as the window list reports them (client
// area grown by the frame extents, shrunk by the shadow a program draws itself), at the width
// and height given in pixels. A region that does not fit the pixmap (the window is being
// resized) is not read; frames resume once the size given matches again.
//
// The capture ends by itself (the stop handler runs on the capture thread) when the window is
// destroyed, the server lacks Composite or Damage, the window cannot be redirected or watched,
// or the connection breaks or stops answering. Nothing is logged then: a window closing is the
// normal way to end. Anything else that goes wrong in the capture thread (a frame handler that
// throws, memory running out) ends only this capture: the thread logs it and the stop handler
// runs on the main thread instead.
//
// Threads: the constructor, start(), resize() and the destructor run on the main thread; the
// size crosses to the capture thread under mutex_, and the thread's wake descriptor (in its poll
// set) tells it of a new size and of the stop request. Everything else belongs to the capture
// thread ("pixmapstream").

#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"
#include "Platform/X11/WindowCapture.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

namespace zevrin {

class WindowPixmapStream final : public WindowCapture
{
public:
    static constexpr double paintWaitSeconds = 1.0;

    // `displayName` as for xcb_connect; empty means $DISPLAY. Nothing is opened until start().
    WindowPixmapStream(std::uint32_t window, int width, int height, std::string displayName = {});
    ~WindowPixmapStream() override;
    WindowPixmapStream(const WindowPixmapStream&) = delete;
    WindowPixmapStream& operator=(const WindowPixmapStream&) = delete;

    void start(FrameHandler onFrame, StopHandler onStop) override;
    void resize(int width, int height) override;

private:
    struct Server;
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    void run(StoppableThread::Control& control);
    // False when the capture should end.
    bool runOn(Server& server, StoppableThread::Control& control);
    Size size();

    const std::uint32_t window_;
    const std::string displayName_;
    FrameHandler onFrame_; // set before the thread starts, then the thread's
    StopHandler onStop_;   // likewise; after a failure, the main thread's
    Mutex mutex_;
    Size size_ ZEVRIN_GUARDED_BY(mutex_);
    // A failure reported after the stream is gone is dropped with it. Declared before the
    // thread, which ends first.
    QObject failureContext_;
    std::unique_ptr<StoppableThread> thread_;
};

} // namespace zevrin
