#pragma once
// The inside of ScreenGrabber, shared by its files: what is known of one connection to the
// server (`Server`), one grab's pixels where the server wrote them (`Shot`), and the small
// pieces every file needs (waiting for a reply, server-side resources, copying pixels out).
//
// A `Server` belongs to the grabber and is used only under the grabber's lock, on whichever
// thread holds it; a `Shot` lives for one grab on that same thread.

#include "Platform/X11/OwnConnection.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/ShmSegment.h"

#include <QRegion>

#include <xcb/composite.h>
#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace zevrin::grabbing {

using X11::Connection;
using X11::Reply;

// The server did not answer in time; unwinds the grab, which then drops the connection.
struct TimedOut : std::exception
{
    const char* what() const noexcept override { return "X server timed out"; }
};
// The server refused a request the grab cannot do without.
struct Refused : std::exception
{
    const char* what() const noexcept override { return "X server refused the request"; }
};

// Waits for the reply to `sequence` until `deadline`. Null when the server answered with an
// error.
template <class R>
Reply<R> await(xcb_connection_t* c, unsigned int sequence, ScreenGrabber::Deadline deadline)
{
    return X11::awaitReply<R, Refused, TimedOut>(c, sequence, deadline);
}

inline void freePicture(xcb_connection_t* c, std::uint32_t id)
{
    xcb_render_free_picture(c, id);
}
using X11::Pixmap;
using Picture = X11::ServerResource<freePicture>;

// The bytes of a picture of `size` at 32 bits a pixel.
inline std::size_t bytesOf(QSize size)
{
    return static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 4;
}

// An image for a picture of `size` from a drawable of `depth`: `reuse` when nobody else holds it
// and it fits, else a new one.
QImage grabImageFor(QSize size, std::uint8_t depth, QImage* reuse);

// Copies the server's pixels of a picture of `size` (rows packed) into `image` at `at`.
void copyServerPixels(QImage& image, QPoint at, const std::uint8_t* source, QSize size,
                      std::uint8_t depth);

// Paints the pointer's picture over `image`, whose top left is at `origin` on the screen.
void paintPointer(QImage& image, QPoint origin, const xcb_xfixes_get_cursor_image_reply_t* reply);

// Shared segments that owned pictures of the screen live in: the server composes the picture
// straight into one and the caller's QImage is that memory, so a picture the caller keeps costs
// no copy out of the server's memory. A segment comes back when the last QImage on it goes, on
// whatever thread that is, and one is kept for the next picture: a screenshot or a magnifier's
// picture lives a moment, and a new segment would cost the server a page fault per 4 KB.
//
// The pool is shared by the grabber's connection and every image handed out, and outlives the
// connection. Once the connection is closed, a segment that comes back is only unmapped: the
// server let go of it with the connection.
//
// Thread-safe: `take` runs on the grabbing thread under the grabber's lock, `close` too; a
// segment comes back on any thread.
class ImagePool : public std::enable_shared_from_this<ImagePool>
{
public:
    explicit ImagePool(xcb_connection_t* c) : c_(c) {}
    // A segment of at least `bytes`: the kept one when it is large enough. Empty when the server
    // refuses a new one.
    ShmSegment take(std::size_t bytes, ScreenGrabber::Deadline deadline) ZEVRIN_EXCLUDES(mutex_);
    // The first `size` pixels of `segment`, rows packed, as an image that hands the segment back
    // when it goes.
    QImage wrap(ShmSegment segment, QSize size);
    // The connection is about to go.
    void close() ZEVRIN_EXCLUDES(mutex_);

private:
    void giveBack(ShmSegment segment) ZEVRIN_EXCLUDES(mutex_);

    Mutex mutex_;
    xcb_connection_t* c_ ZEVRIN_GUARDED_BY(mutex_); // null once closed
    ShmSegment spare_ ZEVRIN_GUARDED_BY(mutex_);
};

} // namespace zevrin::grabbing

namespace zevrin {

// A grab's pixels where the server wrote them (rows packed): the screen, and a part composed
// again to be put over it at `partAt`, or the whole picture composed. Everything is asked
// for before anything is waited for, so a grab costs one round trip.
struct ScreenGrabber::Shot
{
    QPoint origin; // on the screen
    QSize size;
    std::uint8_t depth = 24;
    std::uint8_t* bits = nullptr;
    X11::Reply<xcb_get_image_reply_t> plain; // holds `bits` without shared memory
    QSize partSize;
    QPoint partAt;
    std::uint8_t* partBits = nullptr;
    X11::Reply<xcb_get_image_reply_t> partPlain;
    X11::Reply<xcb_xfixes_get_cursor_image_reply_t> cursor;
    // The picture composed for the caller to keep (`shootToKeep`), on the memory of `bits`.
    QImage kept;

    // The shot is of `area` of the screen, in pixels of `depth`.
    void cover(QRect area, std::uint8_t depthOfPixels)
    {
        origin = area.topLeft();
        size = area.size();
        depth = depthOfPixels;
    }

    // Puts the part over the screen in place.
    void putPart()
    {
        if (!partBits)
            return;
        const auto rowBytes = static_cast<std::size_t>(partSize.width()) * 4;
        const auto stride = static_cast<std::size_t>(size.width()) * 4;
        for (int y = 0; y < partSize.height(); ++y)
            std::memcpy(bits + static_cast<std::size_t>(partAt.y() + y) * stride +
                            static_cast<std::size_t>(partAt.x()) * 4,
                        partBits + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        partBits = nullptr;
    }
};

// Everything that belongs to one connection. Members are declared so that server-side
// resources go before the connection that owns them.
struct ScreenGrabber::Server
{
    struct TopLevel
    {
        xcb_window_t id = 0;
        QRect outer; // border included, root pixels
        // What shows of it, root pixels: a shaped window's pixmap holds stale pixels outside
        // its shape (whatever lay there when it was redirected), which must never be painted.
        QRegion shape;
        std::uint8_t depth = 0;
        xcb_visualid_t visual = 0;
    };

    X11::Connection connection;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t rootDepth = 0;
    xcb_visualid_t rootVisual = 0;
    QSize rootSize;
    bool hasShm = false;
    bool hasComposite = false;
    bool hasRender = false;
    bool hasXfixes = false;
    // The SHAPE extension's first event, 0 without it.
    std::uint8_t shapeEvent = 0;
    bool hasShape = false;
    xcb_atom_t rootPixmapAtom = 0;

    std::map<xcb_visualid_t, xcb_render_pictformat_t> formatOfVisual;
    xcb_render_pictformat_t rootFormat = 0;
    // 32 bits of alpha, red, green, blue, 0 when the server has none or no pixmaps that deep:
    // composed into, a picture without alpha comes out opaque.
    xcb_render_pictformat_t opaqueFormat = 0;

    // The stacking order bottom to top, viewable InputOutput windows only. Refreshed after
    // the server reported a change.
    std::vector<TopLevel> stack;
    bool stackDirty = true;
    std::map<std::uint32_t, xcb_window_t> topLevelOf; // cleared with the stack
    xcb_window_t compositorOverlay = 0;

    std::optional<xcb_pixmap_t> wallpaper; // empty: not read since the last change

    ShmSegment segment;
    std::shared_ptr<grabbing::ImagePool> images;
    grabbing::Picture rootPicture;
    X11::Pixmap scratch;
    grabbing::Picture scratchPicture;
    QSize scratchSize;
    // Whether the scratch pixmap's pixels live in the segment (at `scratchOffset` of
    // `scratchSegment`), where the server paints them for us to read in place.
    bool sharedPixmaps = false;
    bool scratchShared = false;
    std::size_t scratchOffset = 0;
    xcb_shm_seg_t scratchSegment = 0;

    ~Server()
    {
        if (images)
            images->close();
        scratchPicture.reset();
        scratch.reset();
        rootPicture.reset();
        segment.reset();
    }

    // --- ScreenGrabberServer.cpp: what the server has and shows ---------------------------

    // Reads the events queued since the last grab; any change of the root's children marks the
    // stacking order stale.
    void drainEvents();
    void refreshStack(Deadline deadline);
    // The child of the root that holds `window` (itself when it is one), or 0.
    xcb_window_t topLevel(std::uint32_t window, Deadline deadline);
    xcb_pixmap_t wallpaperPixmap(Deadline deadline);
    void ensureSegment(std::size_t bytes, Deadline deadline);
    // Asks for `area` of a drawable: into the segment at `offset` (which must be large enough),
    // or as a plain reply without shared memory. Returns the request's sequence number.
    unsigned int requestImage(xcb_drawable_t drawable, QRect area, std::size_t offset);
    // Waits for the answer to `requestImage` and returns where its `bytes` are: in the segment,
    // or in `plain`, which then holds them.
    std::uint8_t* collectImage(unsigned int sequence, std::size_t offset, std::size_t bytes,
                               Deadline deadline, X11::Reply<xcb_get_image_reply_t>& plain);
    // Reads `area` of a drawable of 24 or 32 bits depth into an image.
    QImage read(xcb_drawable_t drawable, QRect area, std::uint8_t depth, Deadline deadline);

    // --- ScreenGrabberCompose.cpp: pictures composed around windows ----------------------

    // A pixmap of `size` to compose in; in the segment at `offset` when the server can put a
    // pixmap there, so that what is painted need not be read again.
    void ensureScratch(QSize size, std::size_t offset);
    // Paints `area` of the screen with the windows in `leftOut` (top-levels) seen through,
    // where `hidden` says, into the scratch pixmap at its top left; sends the requests and waits
    // for nothing (but the wallpaper's name when it is not known). Each pixel is painted once,
    // from whatever shows there without them: the screen as shown outside `hidden`, and inside
    // it every other window only where no opaque window above covers it, over the wallpaper
    // where none does.
    void compose(QRect area, const QRegion& hidden, const std::set<xcb_window_t>& leftOut,
                 std::size_t offset, Deadline deadline);
    // The same into `dst`, a picture of `area`'s size.
    void composeInto(xcb_render_picture_t dst, QRect area, const QRegion& hidden,
                     const std::set<xcb_window_t>& leftOut, Deadline deadline);
    // Paints `part` (root pixels) of a window from its own pixmap into `dst`, whose top left is
    // at `origin`: over what is there when the window has alpha.
    void paintWindow(const TopLevel& win, QRect part, xcb_render_picture_t dst, QPoint origin);
    // Paints `area` with only the top-level windows in `shown`, bottom to top as they are
    // stacked, over black, into the scratch pixmap at `offset`; sends the requests and waits for
    // nothing. A window that is not shown now is not in the stack and leaves black.
    void composeOnly(QRect area, const std::set<xcb_window_t>& shown, std::size_t offset);
    // Limits what is painted into `dst`, whose top left is at `origin`, to `region`.
    void clipTo(xcb_render_picture_t dst, QPoint origin, const QRegion& region);
    // Asks for what was composed into the scratch pixmap (of `size`, at `offset` of the
    // segment). When the scratch lives in the segment, the pixels are there once the server
    // answers a later request.
    unsigned int requestComposed(QSize size, std::size_t offset);
    std::uint8_t* collectComposed(unsigned int sequence, std::size_t offset, std::size_t bytes,
                                  Deadline deadline, X11::Reply<xcb_get_image_reply_t>& plain);
    // The picture of `area` holding only the top-level windows in `shown`.
    void shootOnly(Shot& shot, QRect area, const std::set<xcb_window_t>& shown, bool withCursor,
                   Deadline deadline);
    // The picture of `area` with the windows in `leftOut` seen through where `hidden` says.
    void shoot(Shot& shot, QRect area, const QRegion& hidden, const std::set<xcb_window_t>& leftOut,
               bool withCursor, Deadline deadline);
    // Whether `shootToKeep` can be used: shared pixmaps, Render and a depth-24 screen.
    bool canShootToKeep() const;
    // What `shoot` gives, composed by the server into a segment of the image pool (`shot.kept`)
    // in 32 bits with the pad byte opaque, so that the segment is the caller's picture as it is.
    void shootToKeep(Shot& shot, QRect area, const QRegion& hidden,
                     const std::set<xcb_window_t>& leftOut, bool withCursor, Deadline deadline);
};

} // namespace zevrin
