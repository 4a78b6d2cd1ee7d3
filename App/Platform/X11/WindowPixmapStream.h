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
// Which part of the pixmap is read: the window's bounds as the window list reports them (client
// area grown by the frame extents, shrunk by the shadow a program draws itself), at the width
// and height given in pixels. A region that does not fit the pixmap (the window is being
// resized) is not read; frames resume once the size given matches again.
//
// The capture ends by itself (the stop handler runs) when the window is destroyed, the server
// lacks Composite or Damage, the window cannot be redirected or watched, or the connection
// breaks or stops answering. Nothing is logged: a window closing is the normal way to end.
//
// Threads: the constructor, start(), resize() and the destructor run on any one thread (the
// main thread in the application); the size and the stop request cross to the capture thread
// under mutex_ and wake it through an eventfd. Everything else belongs to the capture thread.

#include "Platform/X11/WindowCapture.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zevrin {

class WindowPixmapStream final : public WindowCapture
{
public:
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

    void run();
    // False when the capture should end.
    bool runOn(Server& server);
    void wake();

    const std::uint32_t window_;
    const std::string displayName_;
    FrameHandler onFrame_; // set before the thread starts, then the thread's
    StopHandler onStop_;   // likewise
    std::mutex mutex_;
    Size size_;             // guarded by mutex_
    bool stopping_ = false; // guarded by mutex_
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace zevrin
