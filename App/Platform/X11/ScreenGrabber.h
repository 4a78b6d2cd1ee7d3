#pragma once
// The one place that reads pixels off the X server. Screenshots, text grab, the magnifier, the
// smart highlighter, sticky ink, recording and the phone pen all take their pictures here.
//
// It keeps its own XCB connection, so that a grab never waits behind the toolkit's traffic and
// may run on any thread. Three kinds of picture:
//
// - the raw screen: an MIT-SHM read of the root window into a shared segment that is kept and
//   reused while it is big enough;
// - the screen without some windows: the raw screen, except that where a left-out window lies
//   the picture is composed again, with XRender, from the wallpaper and the Composite pixmaps of
//   every other top-level window in stacking order. Only the left-out windows' areas are
//   redrawn, and there each pixel once: a window is painted only where no opaque window above
//   it covers it, the wallpaper only where no window does. When the hidden part is small the
//   raw screen is read as it is and only that part is composed and read apart, so the cost
//   grows with what is hidden, not with the screen;
// - one window's own picture, from its Composite pixmap, covered windows included;
// - an area holding only some windows (a recorded window and the ones kept with it), each from
//   its Composite pixmap in stacking order over black: what covers them is not in it.
//
// Windows are composed only within their shape: a shaped window's pixmap (our ink panels and
// bars without a compositor) holds, outside its shape, whatever the screen showed when it was
// mapped, which may be a window of ours that is to be left out.
//
// The stacking order and the shapes are cached and refreshed only after the server reported a
// change of the root's children or of their shapes (we listen for SubstructureNotify and
// ShapeNotify); a grab with no change in between sends no query for them. Without the Composite
// extension the left-out windows cannot be seen through: the raw screen is returned and that is
// logged once.
//
// Where the server can put a pixmap in shared memory, the composition is painted straight into
// the segment and read there, not painted and then read out again.
//
// Every request of a grab (the reads, the composition, the pointer's picture) is sent before any
// answer is waited for, so that a grab costs one round trip to the server, as a bare read does:
// on a busy machine each wait for the server is a wait to be scheduled again.
//
// The client does no work per pixel. A picture of the screen the caller keeps
// (`grabScreenWithout`) is composed by the server, with XRender, straight into a shared segment
// of its own in 32 bits, which makes the undefined pad byte of depth-24 pixels opaque; the
// caller's QImage is that segment, which goes back to a pool of the grabber's when the image
// goes (see `ImagePool`), so the server's write is the picture's only copy. Where the server
// cannot compose into shared memory, and for a picture read into an image the caller hands back
// (`grabScreenInto`), the pixels are copied out sixteen bytes at a time, setting the pad byte on
// the way; where the caller can look at them in place (`lookAtScreen`), not at all.
//
// Every wait for the server is bounded by the grab's deadline. A grab that runs out of time
// fails with `GrabFailure::timedOut`; the connection is then dropped (late replies would
// otherwise stay queued on it) and opened again by the next grab. Opening is bounded too: while
// another client holds a server grab (a compositor stopped mid-grab) the server does not take
// new clients in, so the connection is made on a helper thread that the grab waits for only
// until its deadline; a later grab waits for that same attempt instead of starting another.
//
// The work is in four files, all of it on the calling thread under the grabber's lock but for
// `xcb_connect`, which runs on a helper thread of its own (see `open`):
// - ScreenGrabber.cpp: the frame every grab shares (the lock, the connection, the clip to the
//   root, what a timeout drops) and the copy of a finished picture out of the server's memory;
// - ScreenGrabberServer.cpp: making the connection and what is known of the server (its
//   extensions, the stacking order and shapes, the wallpaper, the shared segment);
// - ScreenGrabberCompose.cpp: pictures composed around windows (ours left out, or only the
//   windows a recording keeps);
// - ScreenGrabberLook.cpp: pixels lent in place, and pictures turned into words.
//
// Thread-safe: every member may be called from any thread; grabs run one at a time.

#include "Platform/Runtime/ThreadAnnotations.h"

#include <QImage>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevrin {

enum class GrabFailure {
    none,
    noConnection, // no X server to talk to
    outside,      // the area holds no pixel of the screen
    timedOut,     // the server did not answer within the deadline
    failed,       // the server refused the read
};

enum class CursorInPicture { hidden, shown };

// A grab's pixels lent for the length of a call, where the server wrote them: per pixel the
// bytes blue, green, red and a fourth one that means nothing (the server's pad byte; read pixels
// through `word` or mask it), rows `bytesPerLine` apart.
struct ScreenPixels
{
    const uchar* bits = nullptr;
    QSize size;
    qsizetype bytesPerLine = 0;

    // The pixel as 0x00RRGGBB.
    std::uint32_t word(int x, int y) const
    {
        std::uint32_t w = 0;
        std::memcpy(&w, bits + y * bytesPerLine + static_cast<qsizetype>(x) * 4, 4);
        return w & 0x00ffffffu;
    }
};

struct GrabResult
{
    QImage image; // RGB32 for the screen, ARGB32 premultiplied for a window with alpha
    GrabFailure failure = GrabFailure::none;

    bool ok() const { return failure == GrabFailure::none && !image.isNull(); }
};

class ScreenGrabber
{
public:
    using Deadline = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds defaultBudget{2000};

    // `displayName` as for XOpenDisplay; empty means $DISPLAY. Nothing is opened until the
    // first grab.
    explicit ScreenGrabber(std::string displayName = {});
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The grabber of the running application, on $DISPLAY.
    static ScreenGrabber& shared();

    // `area` is in root-window pixels; it is clipped to the root.
    GrabResult grabScreen(QRect area, CursorInPicture cursor = CursorInPicture::hidden,
                          Deadline deadline = defaultDeadline());

    // The screen as it would look without the windows in `leftOut` (X window ids of top-level
    // windows, or of client windows inside a window manager's frame, whose frame then goes
    // too). Ids that are not on screen are ignored.
    // `justChanged` names windows kept in the picture whose contents changed a moment ago (ink
    // committed just before a screenshot). A compositing manager shows new contents only once it
    // has painted them, some time after the server has them: with one running, these windows
    // are composed from their own contents, as left-out ones are, not read off the screen.
    GrabResult grabScreenWithout(QRect area, const std::vector<std::uint32_t>& leftOut,
                                 CursorInPicture cursor = CursorInPicture::hidden,
                                 Deadline deadline = defaultDeadline(),
                                 const std::vector<std::uint32_t>& justChanged = {});

    // The streaming form of grabScreenWithout for a recording: the picture is read into `reuse`
    // when nobody else holds that image any more and it has the right size, so a capture that
    // hands its frames on and gets them back allocates nothing per frame.
    GrabResult grabScreenInto(QRect area, const std::vector<std::uint32_t>& leftOut,
                              CursorInPicture cursor, Deadline deadline, QImage* reuse);

    // What grabScreenWithout gives, without copying it out of the server's shared memory:
    // `look` sees the pixels before the call returns and must not keep them, nor call the
    // grabber (grabs run one at a time). `look` is called only when the grab succeeded.
    using Look = std::function<void(const ScreenPixels&)>;
    GrabFailure lookAtScreen(QRect area, const std::vector<std::uint32_t>& leftOut,
                             CursorInPicture cursor, Deadline deadline, const Look& look);

    // What lookAtScreen gives, but the area holds only `window` (with the window manager's frame
    // around it) and the windows in `kept` above or beneath it, in their stacking order, over
    // black: other programs' windows that cover it are not in the picture. While the window is
    // not shown (minimised, unmapped, on another desktop) its place stays black and only the
    // kept windows show. Without the Composite extension nothing can be composed: the area of
    // the screen as shown is read and that is logged once.
    GrabFailure lookAtWindow(QRect area, std::uint32_t window,
                             const std::vector<std::uint32_t>& kept, CursorInPicture cursor,
                             Deadline deadline, const Look& look);

    // Whether the window exists, shown or not (a minimised window exists); nothing when no
    // server answers.
    std::optional<bool> windowExists(std::uint32_t window);

    // One window's own picture at its size, what covers it left out.
    GrabResult grabWindow(std::uint32_t window, Deadline deadline = defaultDeadline());

    // The root window's size in pixels; empty when no server answers.
    QSize rootSize();
    // Whether windows can be seen through (the Composite extension is there).
    bool canLeaveWindowsOut();

    // The picture as words 0x00RRGGBB, row by row from the top: what Core's pixel analyses
    // take.
    static std::vector<std::uint32_t> pixelWords(const QImage& image);
    static std::vector<std::uint32_t> pixelWords(const ScreenPixels& pixels);

    static Deadline defaultDeadline() { return std::chrono::steady_clock::now() + defaultBudget; }
    // `seconds` from now. The server's answer is waited for in real time, whatever clock
    // schedules the grabs.
    static Deadline deadlineIn(double seconds)
    {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
    }

private:
    struct Server;
    struct Shot;
    struct Connecting;

    Mutex mutex_;
    const std::string displayName_;
    // Null until opened or after a timeout.
    std::unique_ptr<Server> server_ ZEVRIN_GUARDED_BY(mutex_);
    bool loggedNoComposite_ ZEVRIN_GUARDED_BY(mutex_) = false;
    // A connection still being made for a grab that ran out of time; null when none is.
    std::shared_ptr<Connecting> connecting_ ZEVRIN_GUARDED_BY(mutex_);

    Server* open(GrabFailure& failure, Deadline connectBy = defaultDeadline())
        ZEVRIN_REQUIRES(mutex_);
    void noteNoComposite() ZEVRIN_REQUIRES(mutex_);
    // The window's picture from its own pixmap; when it has none, `onScreen` says where to read
    // it off the screen instead.
    GrabResult grabOwnPixmap(std::uint32_t window, Deadline deadline,
                             std::optional<QRect>& onScreen) ZEVRIN_EXCLUDES(mutex_);
    GrabResult grab(QRect area, const std::vector<std::uint32_t>& leftOut,
                    const std::vector<std::uint32_t>& justChanged, CursorInPicture cursor,
                    Deadline deadline, QImage* reuse) ZEVRIN_EXCLUDES(mutex_);
    // The frame every grab of an area shares: opens the connection, reads the server's news and
    // calls `shoot` with the area clipped to the root; a server that runs out of time is
    // dropped. The caller takes the lock, so the analysis sees it held where `shoot` is written.
    using Shoot = std::function<void(Server&, QRect clipped)>;
    GrabFailure inGrab(QRect area, Deadline deadline, const Shoot& shoot) ZEVRIN_REQUIRES(mutex_);
    // Whether the picture is the caller's to keep where the server wrote it (`inPlace`, where
    // the server can compose into shared memory), or is copied or looked at in the grabber's
    // own segment, which the next grab writes over (`copied`).
    enum class Keep { copied, inPlace };
    // Takes the screen's picture and hands it to `use` while the grab's lock is held.
    GrabFailure take(QRect area, const std::vector<std::uint32_t>& leftOut,
                     const std::vector<std::uint32_t>& justChanged, CursorInPicture cursor,
                     Deadline deadline, Keep keep, const std::function<void(Shot&)>& use)
        ZEVRIN_EXCLUDES(mutex_);
};

} // namespace zevrin
