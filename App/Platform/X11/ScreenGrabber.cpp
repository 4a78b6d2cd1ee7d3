/*
 * Fetches pictures of screen areas and of single windows from the X server as QImages. Screen
 * grabs all pass through grab() and take(): inGrab() opens the connection and clips the area,
 * take() works out which regions need composing around windows, and a callback turns the resulting
 * Shot into an image while mutex_ is still held. Window grabs read the top-level window's own
 * pixmap and fall back to a screen grab when there is none to read. The server state is shared by
 * these calls, so each locks mutex_ before open() and drops server_ after a timeout.
 */
#include "Platform/X11/ScreenGrabberServer.h"

#include "Platform/Runtime/Log.h"

#include <QPainter>

#include <cstring>

namespace zevrin {

using namespace grabbing;

namespace {

// Copies `count` pixels of 32 bits and makes each opaque: the server leaves the pad byte of a
// depth-24 pixel undefined, and RGB32 wants it 0xff. Sixteen bytes at a time, which the compiler
// turns into vector loads and stores on every target.
void copyOpaque(std::uint8_t* out, const std::uint8_t* in, std::size_t count)
{
    using Block = std::uint32_t __attribute__((vector_size(16)));
    // Four pixels per block: with a count of 10, this loop handles pixels 0 to 7 and the one after
    // it pixels 8 and 9.
    constexpr std::size_t perBlock = sizeof(Block) / 4;
    const Block opaque = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u};
    std::size_t i = 0;
    for (; i + perBlock <= count; i += perBlock) {
        Block block;
        // Copied through memcpy because neither pointer is promised to have the block's 16-byte
        // alignment.
        std::memcpy(&block, in + i * 4, sizeof block);
        block |= opaque;
        std::memcpy(out + i * 4, &block, sizeof block);
    }
    for (; i < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, in + i * 4, 4);
        word |= 0xff000000u;
        std::memcpy(out + i * 4, &word, 4);
    }
}

QRect toQRect(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h)
{
    return {x, y, w, h};
}

} // namespace

namespace grabbing {

// Hands back the caller's image when it fits, leaving *reuse null, and otherwise allocates a new
// one. The new pixels are uninitialised, so the caller must fill the whole image. A failed
// allocation gives a null image, which grab() checks for.
QImage grabImageFor(QSize size, std::uint8_t depth, QImage* reuse)
{
    const auto format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // An image that shares its data is passed over: writing to it would first make Qt copy all its
    // pixels, which costs more than a fresh allocation.
    if (reuse && reuse->isDetached() && reuse->size() == size && reuse->format() == format)
        return std::move(*reuse);
    return QImage(size, format);
}

// Copies tightly packed source rows into the image with their top left corner at `at`. Nothing is
// clipped, so the rectangle must lie inside the image.
void copyServerPixels(QImage& image, QPoint at, const std::uint8_t* source, QSize size,
                      std::uint8_t depth)
{
    const auto w = static_cast<std::size_t>(size.width());
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    // With a stride of 400 bytes, at (10, 2) starts at byte 2 * 400 + 10 * 4 = 840.
    uchar* out = image.bits() + static_cast<std::size_t>(at.y()) * stride +
                 static_cast<std::size_t>(at.x()) * 4;
    const auto rows = static_cast<std::size_t>(size.height());
    // When the rows fill the image's full width, both sides are contiguous and one copy covers
    // them all, even if at.y() is not zero.
    if (stride == w * 4 && at.x() == 0) {
        if (depth == 32)
            std::memcpy(out, source, w * rows * 4);
        else
            copyOpaque(out, source, w * rows);
        return;
    }
    for (std::size_t row = 0; row < rows; ++row) {
        if (depth == 32)
            std::memcpy(out + row * stride, source + row * w * 4, w * 4);
        else
            copyOpaque(out + row * stride, source + row * w * 4, w);
    }
}

// Draws the pointer over a finished picture, so it must come after the pixels are copied. `origin`
// is the picture's top left corner on the screen; a missing or empty cursor leaves the picture as
// it is.
void paintPointer(QImage& image, QPoint origin, const xcb_xfixes_get_cursor_image_reply_t* reply)
{
    if (!reply || reply->width == 0 || reply->height == 0)
        return;
    const auto* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
    // Wraps the reply's memory without copying it, so the reply has to outlive the drawing.
    const QImage cursor(reinterpret_cast<const uchar*>(pixels), reply->width, reply->height,
                        reply->width * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The hotspot, not the cursor's corner, sits at the reported position: with x 500, xhot 4 and
    // origin x 480 the cursor is drawn from column 16. What falls outside the image is clipped by
    // the painter.
    painter.drawImage(QPoint(reply->x - reply->xhot, reply->y - reply->yhot) - origin, cursor);
}

} // namespace grabbing

ScreenGrabber::ScreenGrabber(std::string displayName) : displayName_(std::move(displayName)) {}

ScreenGrabber::~ScreenGrabber() = default;

ScreenGrabber& ScreenGrabber::shared()
{
    static ScreenGrabber grabber;
    return grabber;
}

GrabResult ScreenGrabber::grabScreen(QRect area, CursorInPicture cursor, Deadline deadline)
{
    return grabScreenWithout(area, {}, cursor, deadline);
}

GrabResult ScreenGrabber::grabScreenWithout(QRect area, const std::vector<std::uint32_t>& leftOut,
                                            CursorInPicture cursor, Deadline deadline,
                                            const std::vector<std::uint32_t>& justChanged)
{
    return grab(area, leftOut, justChanged, cursor, deadline, nullptr);
}

// With a null `reuse` this takes the same path as a grab whose picture the caller keeps.
GrabResult ScreenGrabber::grabScreenInto(QRect area, const std::vector<std::uint32_t>& leftOut,
                                         CursorInPicture cursor, Deadline deadline, QImage* reuse)
{
    return grab(area, leftOut, {}, cursor, deadline, reuse);
}

GrabResult ScreenGrabber::grab(QRect area, const std::vector<std::uint32_t>& leftOut,
                               const std::vector<std::uint32_t>& justChanged,
                               CursorInPicture cursor, Deadline deadline, QImage* reuse)
{
    GrabResult result;
    // A picture the caller keeps is composed by the server where the caller's image lives; one
    // read into an image the caller hands back is copied there.
    const Keep keep = reuse ? Keep::copied : Keep::inPlace;
    result.failure = take(area, leftOut, justChanged, cursor, deadline, keep, [&](Shot& shot) {
        // A kept picture is already a complete image and is moved out without copying; only the
        // pointer is still to be drawn.
        if (!shot.kept.isNull()) {
            result.image = std::move(shot.kept);
            paintPointer(result.image, shot.origin, shot.cursor.get());
            return;
        }
        result.image = grabImageFor(shot.size, shot.depth, reuse);
        if (result.image.isNull())
            return;
        copyServerPixels(result.image, QPoint(0, 0), shot.bits, shot.size, shot.depth);
        // The part goes in after the full picture because it replaces the pixels beneath it.
        if (shot.partBits)
            copyServerPixels(result.image, shot.partAt, shot.partBits, shot.partSize, shot.depth);
        paintPointer(result.image, shot.origin, shot.cursor.get());
    });
    // The callback cannot report a failure itself, so an image that could not be allocated shows
    // up here as a null one.
    if (result.failure == GrabFailure::none && result.image.isNull())
        result.failure = GrabFailure::failed;
    if (result.failure != GrabFailure::none)
        result.image = QImage();
    return result;
}

// Logs once per grabber, since a recording would otherwise repeat the message for every frame.
// Called with mutex_ held, which guards the flag.
void ScreenGrabber::noteNoComposite()
{
    if (loggedNoComposite_)
        return;
    loggedNoComposite_ = true;
    Log::error("capture: the X server has no Composite extension; the application's own windows "
               "and what covers a recorded window stay in screen pictures");
}

// Runs `shoot` with an open server and the area clipped to the root window, and turns its
// exceptions into a GrabFailure. The caller holds mutex_.
GrabFailure ScreenGrabber::inGrab(QRect area, Deadline deadline, const Shoot& shoot)
{
    GrabFailure failure = GrabFailure::none;
    Server* s = open(failure, deadline);
    if (!s)
        return failure;
    try {
        s->drainEvents();
        // The picture can be smaller than asked for: on a 1920 by 1080 root, a 100 pixel wide area
        // starting at x 1900 comes out 20 wide.
        const QRect clipped = area.intersected(QRect(QPoint(0, 0), s->rootSize));
        if (clipped.isEmpty())
            return GrabFailure::outside;
        shoot(*s, clipped);
    } catch (const TimedOut&) {
        // A timeout gives up the server state, so the next call has to open it again; a refused
        // request keeps it.
        server_.reset();
        return GrabFailure::timedOut;
    } catch (const Refused&) {
        return GrabFailure::failed;
    }
    return GrabFailure::none;
}

GrabFailure ScreenGrabber::take(QRect area, const std::vector<std::uint32_t>& leftOut,
                                const std::vector<std::uint32_t>& justChanged,
                                CursorInPicture cursor, Deadline deadline, Keep keep,
                                const std::function<void(Shot&)>& use)
{
    MutexLock lock(mutex_);
    return inGrab(area, deadline, [&](Server& s, QRect clipped) ZEVRIN_REQUIRES(mutex_) {
        QRegion hidden;
        std::set<xcb_window_t> tops;
        if (!leftOut.empty() && !s.hasComposite)
            noteNoComposite();
        // The top-level windows holding `ids`, their area within the grab added to `hidden`.
        const auto composedAround = [&](const std::vector<std::uint32_t>& ids) {
            // The stacking list is read again only after it was marked dirty, which saves the
            // round trips on most grabs.
            if (s.stackDirty)
                s.refreshStack(deadline);
            std::set<xcb_window_t> found;
            for (std::uint32_t id : ids)
                if (xcb_window_t top = s.topLevel(id, deadline))
                    found.insert(top);
            // Only the overlap counts: for a grab of 800 by 600 at the origin, a 200 by 200 window
            // at (700, 500) adds 100 by 100 pixels.
            for (const auto& w : s.stack)
                if (found.count(w.id) != 0 && w.outer.intersects(clipped))
                    hidden += w.outer.intersected(clipped);
            return found;
        };
        if (!leftOut.empty() && s.hasComposite)
            tops = composedAround(leftOut);
        // Composed like the area of a left-out window, but the window itself stays in.
        if (!justChanged.empty() && s.compositorOverlay != 0)
            composedAround(justChanged);
        Shot shot;
        const bool withCursor = cursor == CursorInPicture::shown;
        // Both ways fill the same Shot; grab() tells them apart by whether `kept` is null.
        if (keep == Keep::inPlace && s.canShootToKeep())
            s.shootToKeep(shot, clipped, hidden, tops, withCursor, deadline);
        else
            s.shoot(shot, clipped, hidden, tops, withCursor, deadline);
        use(shot);
    });
}

GrabResult ScreenGrabber::grabWindow(std::uint32_t window, Deadline deadline)
{
    // Without its own pixmap the window is read off the screen, after the lock is given up.
    std::optional<QRect> onScreen;
    GrabResult result = grabOwnPixmap(window, deadline, onScreen);
    // grabScreen() locks mutex_ itself, so it can only be called once grabOwnPixmap() has
    // returned. The screen picture is cut at the screen's edges and shows whatever covers the
    // window.
    if (onScreen)
        return grabScreen(*onScreen, CursorInPicture::hidden, deadline);
    return result;
}

// Reads the window out of its top-level window's pixmap, so other windows covering it do not
// appear. When that is not possible it sets `onScreen` to the window's place on the root and
// leaves the image null; `onScreen` stays empty on every other path.
GrabResult ScreenGrabber::grabOwnPixmap(std::uint32_t window, Deadline deadline,
                                        std::optional<QRect>& onScreen)
{
    MutexLock lock(mutex_);
    GrabResult result;
    Server* s = open(result.failure, deadline);
    if (!s)
        return result;
    xcb_connection_t* c = s->c;
    try {
        s->drainEvents();
        auto geometry =
            await<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window).sequence, deadline);
        if (!geometry)
            return {QImage(), GrabFailure::failed};
        const xcb_window_t top = s->topLevel(window, deadline);
        if (!s->hasComposite || top == 0) {
            auto place = await<xcb_translate_coordinates_reply_t>(
                c, xcb_translate_coordinates(c, window, s->root, 0, 0).sequence, deadline);
            if (!place)
                return {QImage(), GrabFailure::failed};
            onScreen = toQRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
            return result;
        }
        QRect inside(0, 0, geometry->width, geometry->height);
        std::uint8_t depth = geometry->depth;
        // The named pixmap includes the top-level window's border, so the contents start further
        // in. A border of 2 moves them to (2, 2); a child at (10, 30) in a window with a border of
        // 1 starts at (11, 31).
        if (top == window) {
            inside.translate(geometry->border_width, geometry->border_width);
        } else {
            auto topGeometry =
                await<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, top).sequence, deadline);
            auto place = await<xcb_translate_coordinates_reply_t>(
                c, xcb_translate_coordinates(c, window, top, 0, 0).sequence, deadline);
            if (!topGeometry || !place)
                return {QImage(), GrabFailure::failed};
            inside.translate(place->dst_x + topGeometry->border_width,
                             place->dst_y + topGeometry->border_width);
            // The pixels come from the top-level window's pixmap, so its depth applies, not the
            // child's.
            depth = topGeometry->depth;
        }
        if (depth != 24 && depth != 32)
            return {QImage(), GrabFailure::failed};
        // Frees the pixmap on every way out. On a timeout, unwinding destroys it before the
        // handler resets server_, while the connection is still there.
        Pixmap pixmap(c, xcb_generate_id(c));
        xcb_composite_name_window_pixmap(c, top, pixmap.id());
        result.image = s->read(pixmap.id(), inside, depth, deadline);
        if (result.image.isNull())
            result.failure = GrabFailure::failed;
    } catch (const TimedOut&) {
        server_.reset();
        return {QImage(), GrabFailure::timedOut};
    } catch (const Refused&) {
        return {QImage(), GrabFailure::failed};
    }
    return result;
}

// True or false is the server's answer; nothing means that it could not be asked, which must not
// be taken for a closed window. An unmapped window still exists.
std::optional<bool> ScreenGrabber::windowExists(std::uint32_t window)
{
    MutexLock lock(mutex_);
    GrabFailure failure = GrabFailure::none;
    Server* s = open(failure);
    if (!s)
        return std::nullopt;
    xcb_connection_t* c = s->c;
    try {
        auto reply = await<xcb_get_window_attributes_reply_t>(
            c, xcb_get_window_attributes(c, window).sequence, defaultDeadline());
        // A window that is gone answers with an error, which `await` turns into no reply.
        return reply != nullptr;
    } catch (const TimedOut&) {
        server_.reset();
    } catch (const Refused&) {
    }
    return std::nullopt;
}

// Gives an invalid size when no server can be opened. Events are drained before the size is read,
// as in inGrab().
QSize ScreenGrabber::rootSize()
{
    MutexLock lock(mutex_);
    GrabFailure failure = GrabFailure::none;
    Server* s = open(failure);
    if (!s)
        return {};
    s->drainEvents();
    return s->rootSize;
}

// False also when no server can be opened, not only when Composite is absent.
bool ScreenGrabber::canLeaveWindowsOut()
{
    MutexLock lock(mutex_);
    GrabFailure failure = GrabFailure::none;
    Server* s = open(failure);
    return s && s->hasComposite;
}
} // namespace zevrin
