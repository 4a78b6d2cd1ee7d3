#include "Platform/X11/ScreenGrabber.h"

#include "Platform/X11/OwnConnection.h"
#include "Platform/X11/ShmSegment.h"

#include "Platform/Runtime/Log.h"

#include <QPainter>
#include <QRegion>

#include <xcb/composite.h>
#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace zevrin {

namespace {

using SteadyClock = std::chrono::steady_clock;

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

void freePicture(xcb_connection_t* c, std::uint32_t id)
{
    xcb_render_free_picture(c, id);
}
using X11::Pixmap;
using Picture = X11::ServerResource<freePicture>;

// Copies `count` pixels of 32 bits and makes each opaque: the server leaves the pad byte of a
// depth-24 pixel undefined, and RGB32 wants it 0xff. Sixteen bytes at a time, which the compiler
// turns into vector loads and stores on every target.
void copyOpaque(std::uint8_t* out, const std::uint8_t* in, std::size_t count)
{
    using Block = std::uint32_t __attribute__((vector_size(16)));
    constexpr std::size_t perBlock = sizeof(Block) / 4;
    const Block opaque = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u};
    std::size_t i = 0;
    for (; i + perBlock <= count; i += perBlock) {
        Block block;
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

// The bytes of a picture of `size` at 32 bits a pixel.
std::size_t bytesOf(QSize size)
{
    return static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 4;
}

// An image for a picture of `size` from a drawable of `depth`: `reuse` when nobody else holds it
// and it fits, else a new one.
QImage grabImageFor(QSize size, std::uint8_t depth, QImage* reuse)
{
    const auto format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (reuse && reuse->isDetached() && reuse->size() == size && reuse->format() == format)
        return std::move(*reuse);
    return QImage(size, format);
}

// Copies the server's pixels of a picture of `size` (rows packed) into `image` at `at`.
void copyServerPixels(QImage& image, QPoint at, const std::uint8_t* source, QSize size,
                      std::uint8_t depth)
{
    const auto w = static_cast<std::size_t>(size.width());
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    uchar* out = image.bits() + static_cast<std::size_t>(at.y()) * stride +
                 static_cast<std::size_t>(at.x()) * 4;
    const auto rows = static_cast<std::size_t>(size.height());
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

QRect toQRect(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h)
{
    return {x, y, w, h};
}

// Paints the pointer's picture over `image`, whose top left is at `origin` on the screen.
void paintPointer(QImage& image, QPoint origin, const xcb_xfixes_get_cursor_image_reply_t* reply)
{
    if (!reply || reply->width == 0 || reply->height == 0)
        return;
    const auto* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
    const QImage cursor(reinterpret_cast<const uchar*>(pixels), reply->width, reply->height,
                        reply->width * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.drawImage(QPoint(reply->x - reply->xhot, reply->y - reply->yhot) - origin, cursor);
}

} // namespace

// A grab's pixels where the server wrote them (rows packed): the screen, and a part composed
// again to be put over it at `partAt`, or the whole picture composed. Everything is asked
// for before anything is waited for, so a grab costs one round trip.
struct ScreenGrabber::Shot
{
    QPoint origin; // on the screen
    QSize size;
    std::uint8_t depth = 24;
    std::uint8_t* bits = nullptr;
    Reply<xcb_get_image_reply_t> plain; // holds `bits` without shared memory
    QSize partSize;
    QPoint partAt;
    std::uint8_t* partBits = nullptr;
    Reply<xcb_get_image_reply_t> partPlain;
    Reply<xcb_xfixes_get_cursor_image_reply_t> cursor;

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

    Connection connection;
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

    // The stacking order bottom to top, viewable InputOutput windows only. Refreshed after
    // the server reported a change.
    std::vector<TopLevel> stack;
    bool stackDirty = true;
    std::map<std::uint32_t, xcb_window_t> topLevelOf; // cleared with the stack
    xcb_window_t compositorOverlay = 0;

    std::optional<xcb_pixmap_t> wallpaper; // empty: not read since the last change

    ShmSegment segment;
    Picture rootPicture;
    Pixmap scratch;
    Picture scratchPicture;
    QSize scratchSize;
    // Whether the scratch pixmap's pixels live in the segment (at `scratchOffset` of
    // `scratchSegment`), where the server paints them for us to read in place.
    bool sharedPixmaps = false;
    bool scratchShared = false;
    std::size_t scratchOffset = 0;
    xcb_shm_seg_t scratchSegment = 0;

    ~Server()
    {
        scratchPicture.reset();
        scratch.reset();
        rootPicture.reset();
        segment.reset();
    }

    // Reads the events queued since the last grab; any change of the root's children marks the
    // stacking order stale.
    void drainEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            switch (event->response_type & 0x7f) {
            case XCB_CONFIGURE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (e->window == root)
                    rootSize = QSize(e->width, e->height);
                stackDirty = true;
                break;
            }
            case XCB_CREATE_NOTIFY:
            case XCB_DESTROY_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_CIRCULATE_NOTIFY:
            case XCB_GRAVITY_NOTIFY:
                stackDirty = true;
                break;
            case XCB_PROPERTY_NOTIFY: {
                auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (e->atom == rootPixmapAtom)
                    wallpaper.reset();
                break;
            }
            default:
                // A top-level window's shape changed.
                if (hasShape && (event->response_type & 0x7f) == shapeEvent + XCB_SHAPE_NOTIFY)
                    stackDirty = true;
                break; // errors of requests whose failure only leaves a window out
            }
            std::free(event);
        }
        if (stackDirty) {
            stack.clear();
            topLevelOf.clear();
        }
    }

    void refreshStack(Deadline deadline)
    {
        auto tree = await<xcb_query_tree_reply_t>(c, xcb_query_tree(c, root).sequence, deadline);
        if (!tree)
            throw Refused();
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const auto count = static_cast<std::size_t>(xcb_query_tree_children_length(tree.get()));
        std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
        std::vector<xcb_get_geometry_cookie_t> geometries(count);
        std::vector<xcb_shape_get_rectangles_cookie_t> shapes(count);
        for (std::size_t i = 0; i < count; ++i) {
            attributes[i] = xcb_get_window_attributes(c, children[i]);
            geometries[i] = xcb_get_geometry(c, children[i]);
            if (hasShape) {
                // Told of every later change of its shape, which makes the stack stale.
                xcb_shape_select_input(c, children[i], 1);
                shapes[i] = xcb_shape_get_rectangles(c, children[i], XCB_SHAPE_SK_BOUNDING);
            }
        }
        std::vector<TopLevel> fresh;
        for (std::size_t i = 0; i < count; ++i) {
            auto a = await<xcb_get_window_attributes_reply_t>(c, attributes[i].sequence, deadline);
            auto g = await<xcb_get_geometry_reply_t>(c, geometries[i].sequence, deadline);
            Reply<xcb_shape_get_rectangles_reply_t> shape;
            if (hasShape)
                shape = await<xcb_shape_get_rectangles_reply_t>(c, shapes[i].sequence, deadline);
            if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE ||
                a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || children[i] == compositorOverlay)
                continue;
            const int border = 2 * g->border_width;
            const QRect outer(g->x, g->y, g->width + border, g->height + border);
            // Unshaped, a window answers with its own rectangle, border included.
            QRegion shown = outer;
            if (shape) {
                shown = QRegion();
                const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(shape.get());
                const int n = xcb_shape_get_rectangles_rectangles_length(shape.get());
                const QPoint origin = outer.topLeft() + QPoint(g->border_width, g->border_width);
                for (int k = 0; k < n; ++k)
                    shown +=
                        QRect(origin.x() + r[k].x, origin.y() + r[k].y, r[k].width, r[k].height);
                shown &= outer;
            }
            fresh.push_back({children[i], outer, std::move(shown), g->depth, a->visual});
        }
        stack = std::move(fresh);
        stackDirty = false;
    }

    // The child of the root that holds `window` (itself when it is one), or 0.
    xcb_window_t topLevel(std::uint32_t window, Deadline deadline)
    {
        if (auto it = topLevelOf.find(window); it != topLevelOf.end())
            return it->second;
        xcb_window_t current = window;
        xcb_window_t found = 0;
        for (int depth = 0; depth < 16 && current != 0 && current != root; ++depth) {
            auto tree =
                await<xcb_query_tree_reply_t>(c, xcb_query_tree(c, current).sequence, deadline);
            if (!tree)
                break;
            if (tree->parent == root) {
                found = current;
                break;
            }
            current = tree->parent;
        }
        topLevelOf[window] = found;
        return found;
    }

    xcb_pixmap_t wallpaperPixmap(Deadline deadline)
    {
        if (!wallpaper) {
            wallpaper = XCB_NONE;
            auto reply = await<xcb_get_property_reply_t>(
                c, xcb_get_property(c, 0, root, rootPixmapAtom, XCB_ATOM_PIXMAP, 0, 1).sequence,
                deadline);
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
                std::memcpy(&*wallpaper, xcb_get_property_value(reply.get()), 4);
        }
        return *wallpaper;
    }

    void ensureSegment(std::size_t bytes, Deadline deadline)
    {
        if (!hasShm || segment.size() >= bytes)
            return;
        segment = ShmSegment();
        // Rounded up so that a slightly larger picture next time reuses the segment.
        const std::size_t rounded = (bytes + (1u << 20) - 1) & ~((std::size_t{1} << 20) - 1);
        segment = ShmSegment(c, rounded, [c = c, deadline](xcb_void_cookie_t attach) {
            // A round trip proves the attach before the segment is marked for removal.
            const xcb_get_input_focus_cookie_t sync = xcb_get_input_focus(c);
            await<xcb_get_input_focus_reply_t>(c, sync.sequence, deadline);
            return !Reply<xcb_generic_error_t>(xcb_request_check(c, attach));
        });
        if (segment.size() == 0)
            hasShm = false; // e.g. a remote server: plain reads from now on
    }

    // Asks for `area` of a drawable: into the segment at `offset` (which must be large enough),
    // or as a plain reply without shared memory. Returns the request's sequence number.
    unsigned int requestImage(xcb_drawable_t drawable, QRect area, std::size_t offset)
    {
        const auto x = static_cast<std::int16_t>(area.x());
        const auto y = static_cast<std::int16_t>(area.y());
        const auto w = static_cast<std::uint16_t>(area.width());
        const auto h = static_cast<std::uint16_t>(area.height());
        if (hasShm)
            return xcb_shm_get_image(c, drawable, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                     segment.seg(), static_cast<std::uint32_t>(offset))
                .sequence;
        return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, w, h, ~0u).sequence;
    }

    // Waits for the answer to `requestImage` and returns where its `bytes` are: in the segment,
    // or in `plain`, which then holds them.
    std::uint8_t* collectImage(unsigned int sequence, std::size_t offset, std::size_t bytes,
                               Deadline deadline, Reply<xcb_get_image_reply_t>& plain)
    {
        if (hasShm) {
            auto reply = await<xcb_shm_get_image_reply_t>(c, sequence, deadline);
            if (!reply || reply->size < bytes)
                throw Refused();
            return segment.data() + offset;
        }
        plain = await<xcb_get_image_reply_t>(c, sequence, deadline);
        if (!plain || static_cast<std::size_t>(xcb_get_image_data_length(plain.get())) < bytes)
            throw Refused();
        return xcb_get_image_data(plain.get());
    }

    // Reads `area` of a drawable of 24 or 32 bits depth into an image.
    QImage read(xcb_drawable_t drawable, QRect area, std::uint8_t depth, Deadline deadline)
    {
        const std::size_t bytes = bytesOf(area.size());
        ensureSegment(bytes, deadline);
        Reply<xcb_get_image_reply_t> plain;
        const std::uint8_t* source =
            collectImage(requestImage(drawable, area, 0), 0, bytes, deadline, plain);
        QImage image = grabImageFor(area.size(), depth, nullptr);
        if (!image.isNull())
            copyServerPixels(image, QPoint(0, 0), source, area.size(), depth);
        return image;
    }

    // A pixmap of `size` to compose in; in the segment at `offset` when the server can put a
    // pixmap there, so that what is painted need not be read again.
    void ensureScratch(QSize size, std::size_t offset)
    {
        const bool shared = sharedPixmaps && hasShm;
        if (scratch && scratchSize == size && scratchShared == shared &&
            (!shared || (scratchSegment == segment.seg() && scratchOffset == offset)))
            return;
        scratchPicture.reset();
        scratch = Pixmap(c, xcb_generate_id(c));
        const auto w = static_cast<std::uint16_t>(size.width());
        const auto h = static_cast<std::uint16_t>(size.height());
        if (shared)
            xcb_shm_create_pixmap(c, scratch.id(), root, w, h, rootDepth, segment.seg(),
                                  static_cast<std::uint32_t>(offset));
        else
            xcb_create_pixmap(c, rootDepth, scratch.id(), root, w, h);
        scratchShared = shared;
        scratchSegment = segment.seg();
        scratchOffset = offset;
        scratchPicture = Picture(c, xcb_generate_id(c));
        xcb_render_create_picture(c, scratchPicture.id(), scratch.id(), rootFormat, 0, nullptr);
        scratchSize = size;
    }

    // Paints `area` of the screen with the windows in `leftOut` (top-levels) seen through,
    // where `hidden` says, into the scratch pixmap at its top left; sends the requests and waits
    // for nothing (but the wallpaper's name when it is not known). Each pixel is painted once,
    // from whatever shows there without them: the screen as shown outside `hidden`, and inside
    // it every other window only where no opaque window above covers it, over the wallpaper
    // where none does.
    void compose(QRect area, const QRegion& hidden, const std::set<xcb_window_t>& leftOut,
                 std::size_t offset, Deadline deadline)
    {
        ensureScratch(area.size(), offset);
        const xcb_render_picture_t dst = scratchPicture.id();
        const QPoint origin = area.topLeft();
        const auto w = static_cast<std::uint16_t>(area.width());
        const auto h = static_cast<std::uint16_t>(area.height());
        const auto clipTo = [&](const QRegion& region) { this->clipTo(dst, origin, region); };
        const QRegion need = hidden.intersected(area);
        if (const QRegion shown = QRegion(area).subtracted(need); !shown.isEmpty()) {
            clipTo(shown);
            xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, rootPicture.id(), XCB_NONE, dst,
                                 static_cast<std::int16_t>(origin.x()),
                                 static_cast<std::int16_t>(origin.y()), 0, 0, 0, 0, w, h);
        }

        // From the top down: what each window shows of `need`, and what opaque windows cover.
        struct Paint
        {
            const TopLevel* window;
            QRegion visible;
        };
        std::vector<Paint> paints;
        QRegion covered;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (leftOut.count(it->id) != 0 || formatOfVisual.count(it->visual) == 0)
                continue;
            const QRegion part = need.intersected(it->shape);
            if (part.isEmpty())
                continue;
            QRegion visible = part.subtracted(covered);
            if (visible.isEmpty())
                continue;
            if (it->depth != 32)
                covered += part;
            paints.push_back({&*it, std::move(visible)});
        }
        if (const QRegion bare = need.subtracted(covered); !bare.isEmpty()) {
            clipTo(bare);
            if (const xcb_pixmap_t paper = wallpaperPixmap(deadline)) {
                Picture picture(c, xcb_generate_id(c));
                xcb_render_create_picture(c, picture.id(), paper, rootFormat, 0, nullptr);
                xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, picture.id(), XCB_NONE, dst,
                                     static_cast<std::int16_t>(origin.x()),
                                     static_cast<std::int16_t>(origin.y()), 0, 0, 0, 0, w, h);
            } else {
                const xcb_render_color_t black{0, 0, 0, 0xffff};
                const xcb_rectangle_t all{0, 0, w, h};
                xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
            }
        }
        for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
            clipTo(it->visible);
            paintWindow(*it->window, it->visible.boundingRect(), dst, origin);
        }
        const std::uint32_t noClip = XCB_NONE;
        xcb_render_change_picture(c, dst, XCB_RENDER_CP_CLIP_MASK, &noClip);
    }

    // Paints `part` (root pixels) of a window from its own pixmap into `dst`, whose top left is
    // at `origin`: over what is there when the window has alpha.
    void paintWindow(const TopLevel& win, QRect part, xcb_render_picture_t dst, QPoint origin)
    {
        Pixmap pixmap(c, xcb_generate_id(c));
        xcb_composite_name_window_pixmap(c, win.id, pixmap.id());
        Picture picture(c, xcb_generate_id(c));
        xcb_render_create_picture(c, picture.id(), pixmap.id(), formatOfVisual[win.visual], 0,
                                  nullptr);
        xcb_render_composite(
            c, win.depth == 32 ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC, picture.id(),
            XCB_NONE, dst, static_cast<std::int16_t>(part.x() - win.outer.x()),
            static_cast<std::int16_t>(part.y() - win.outer.y()), 0, 0,
            static_cast<std::int16_t>(part.x() - origin.x()),
            static_cast<std::int16_t>(part.y() - origin.y()),
            static_cast<std::uint16_t>(part.width()), static_cast<std::uint16_t>(part.height()));
    }

    // Paints `area` with only the top-level windows in `shown`, bottom to top as they are
    // stacked, over black, into the scratch pixmap at `offset`; sends the requests and waits for
    // nothing. A window that is not shown now is not in the stack and leaves black.
    void composeOnly(QRect area, const std::set<xcb_window_t>& shown, std::size_t offset)
    {
        ensureScratch(area.size(), offset);
        const xcb_render_picture_t dst = scratchPicture.id();
        const xcb_render_color_t black{0, 0, 0, 0xffff};
        const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(area.width()),
                                  static_cast<std::uint16_t>(area.height())};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
        for (const TopLevel& win : stack) {
            if (shown.count(win.id) == 0 || formatOfVisual.count(win.visual) == 0)
                continue;
            const QRegion part = win.shape.intersected(area);
            if (part.isEmpty())
                continue;
            clipTo(dst, area.topLeft(), part);
            paintWindow(win, part.boundingRect(), dst, area.topLeft());
        }
        const std::uint32_t noClip = XCB_NONE;
        xcb_render_change_picture(c, dst, XCB_RENDER_CP_CLIP_MASK, &noClip);
    }

    // Limits what is painted into `dst`, whose top left is at `origin`, to `region`.
    void clipTo(xcb_render_picture_t dst, QPoint origin, const QRegion& region)
    {
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : region)
            rects.push_back({static_cast<std::int16_t>(r.x() - origin.x()),
                             static_cast<std::int16_t>(r.y() - origin.y()),
                             static_cast<std::uint16_t>(r.width()),
                             static_cast<std::uint16_t>(r.height())});
        xcb_render_set_picture_clip_rectangles(
            c, dst, 0, 0, static_cast<std::uint32_t>(rects.size()), rects.data());
    }

    // Asks for what was composed into the scratch pixmap (of `size`, at `offset` of the
    // segment). When the scratch lives in the segment, the pixels are there once the server
    // answers a later request.
    unsigned int requestComposed(QSize size, std::size_t offset)
    {
        return scratchShared ? xcb_get_input_focus(c).sequence
                             : requestImage(scratch.id(), QRect(QPoint(0, 0), size), offset);
    }

    std::uint8_t* collectComposed(unsigned int sequence, std::size_t offset, std::size_t bytes,
                                  Deadline deadline, Reply<xcb_get_image_reply_t>& plain)
    {
        if (!scratchShared)
            return collectImage(sequence, offset, bytes, deadline, plain);
        if (!await<xcb_get_input_focus_reply_t>(c, sequence, deadline))
            throw Refused();
        return segment.data() + offset;
    }

    // The picture of `area` holding only the top-level windows in `shown`.
    void shootOnly(Shot& shot, QRect area, const std::set<xcb_window_t>& shown, bool withCursor,
                   Deadline deadline)
    {
        shot.origin = area.topLeft();
        shot.size = area.size();
        shot.depth = rootDepth;
        const std::size_t bytes = bytesOf(area.size());
        ensureSegment(bytes, deadline);
        composeOnly(area, shown, 0);
        const unsigned int composed = requestComposed(area.size(), 0);
        const unsigned int cursor =
            withCursor && hasXfixes ? xcb_xfixes_get_cursor_image(c).sequence : 0;
        shot.bits = collectComposed(composed, 0, bytes, deadline, shot.plain);
        if (cursor != 0)
            shot.cursor = await<xcb_xfixes_get_cursor_image_reply_t>(c, cursor, deadline);
    }

    void shoot(Shot& shot, QRect area, const QRegion& hidden, const std::set<xcb_window_t>& leftOut,
               bool withCursor, Deadline deadline)
    {
        shot.origin = area.topLeft();
        shot.size = area.size();
        shot.depth = rootDepth;
        const std::size_t bytes = bytesOf(area.size());
        const QRect bounds = hidden.boundingRect();
        // A small part hidden (the toolbar, a panel): the screen as shown, with that part
        // composed again and put in; else everything composed.
        const bool whole =
            !hidden.isEmpty() && static_cast<double>(bounds.width()) * bounds.height() * 2 >=
                                     static_cast<double>(bytes / 4);
        const bool part = !hidden.isEmpty() && !whole;
        const std::size_t partBytes = part ? bytesOf(bounds.size()) : 0;
        ensureSegment(bytes + partBytes, deadline);

        unsigned int screen = 0;
        unsigned int composed = 0;
        if (whole) {
            compose(area, hidden, leftOut, 0, deadline);
            screen = requestComposed(area.size(), 0);
        } else {
            screen = requestImage(root, area, 0);
        }
        if (part) {
            compose(bounds, hidden, leftOut, bytes, deadline);
            composed = requestComposed(bounds.size(), bytes);
        }
        const unsigned int cursor =
            withCursor && hasXfixes ? xcb_xfixes_get_cursor_image(c).sequence : 0;

        shot.bits = whole ? collectComposed(screen, 0, bytes, deadline, shot.plain)
                          : collectImage(screen, 0, bytes, deadline, shot.plain);
        if (part) {
            shot.partSize = bounds.size();
            shot.partAt = bounds.topLeft() - area.topLeft();
            shot.partBits = collectComposed(composed, bytes, partBytes, deadline, shot.partPlain);
        }
        if (cursor != 0)
            shot.cursor = await<xcb_xfixes_get_cursor_image_reply_t>(c, cursor, deadline);
    }
};

ScreenGrabber::ScreenGrabber(std::string displayName) : displayName_(std::move(displayName)) {}

ScreenGrabber::~ScreenGrabber() = default;

ScreenGrabber& ScreenGrabber::shared()
{
    static ScreenGrabber grabber;
    return grabber;
}

// One connection being made on its own thread; shared by that thread and the grabber, so
// whichever lets go last frees it (and the connection, when no grab came to take it).
struct ScreenGrabber::Connecting
{
    Mutex mutex;
    std::condition_variable done;
    bool finished ZEVRIN_GUARDED_BY(mutex) = false;
    Connection connection ZEVRIN_GUARDED_BY(mutex);
    int screenNumber ZEVRIN_GUARDED_BY(mutex) = 0;
};

ScreenGrabber::Server* ScreenGrabber::open(GrabFailure& failure, Deadline connectBy)
{
    if (server_) {
        if (xcb_connection_has_error(server_->c) == 0)
            return server_.get();
        server_.reset();
    }
    // xcb_connect blocks until the server takes the client in, which it does not while another
    // client holds a server grab; the helper thread may stay in it for as long, so it owns
    // everything it touches and the grabber only waits for it until the deadline.
    if (!connecting_) {
        auto attempt = std::make_shared<Connecting>();
        std::thread([attempt, name = displayName_] {
            int screen = 0;
            Connection made(xcb_connect(name.empty() ? nullptr : name.c_str(), &screen));
            {
                MutexLock lock(attempt->mutex);
                attempt->connection = std::move(made);
                attempt->screenNumber = screen;
                attempt->finished = true;
            }
            attempt->done.notify_all();
        }).detach();
        connecting_ = std::move(attempt);
    }
    Connection connection;
    int screenNumber = 0;
    {
        Connecting& attempt = *connecting_;
        MutexLock lock(attempt.mutex);
        const auto left = std::max(connectBy - SteadyClock::now(), SteadyClock::duration::zero());
        if (!lock.waitFor(attempt.done, left,
                          [&]() ZEVRIN_REQUIRES(attempt.mutex) { return attempt.finished; })) {
            failure = GrabFailure::timedOut;
            return nullptr;
        }
        connection = std::move(attempt.connection);
        screenNumber = attempt.screenNumber;
    }
    connecting_.reset();
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        failure = GrabFailure::noConnection;
        return nullptr;
    }
    auto server = std::make_unique<Server>();
    server->c = connection.get();
    server->connection = std::move(connection);
    xcb_connection_t* c = server->c;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        failure = GrabFailure::noConnection;
        return nullptr;
    }
    const xcb_screen_t* screen = screens.data;
    server->root = screen->root;
    server->rootDepth = screen->root_depth;
    server->rootVisual = screen->root_visual;
    server->rootSize = QSize(screen->width_in_pixels, screen->height_in_pixels);

    // Reads assume 32-bit little-endian pixels, which every depth-24 server on Linux gives.
    const xcb_setup_t* setup = xcb_get_setup(c);
    bool thirtyTwoBits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == server->rootDepth)
            thirtyTwoBits = it.data->bits_per_pixel == 32;
    }
    if (!thirtyTwoBits || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        (server->rootDepth != 24 && server->rootDepth != 32)) {
        Log::error("capture: the screen's pixel format is not supported");
        failure = GrabFailure::failed;
        return nullptr;
    }

    const Deadline deadline = defaultDeadline();
    try {
        const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
        const auto* composite = xcb_get_extension_data(c, &xcb_composite_id);
        const auto* render = xcb_get_extension_data(c, &xcb_render_id);
        const auto* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        server->hasShm = shm && shm->present;
        if (server->hasShm) {
            auto v = await<xcb_shm_query_version_reply_t>(c, xcb_shm_query_version(c).sequence,
                                                          deadline);
            server->sharedPixmaps =
                v && v->shared_pixmaps != 0 && v->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
        }
        server->hasRender = render && render->present;
        if (const auto* shape = xcb_get_extension_data(c, &xcb_shape_id); shape && shape->present) {
            server->hasShape = true;
            server->shapeEvent = shape->first_event;
        }
        if (xfixes && xfixes->present) {
            auto v = await<xcb_xfixes_query_version_reply_t>(
                c, xcb_xfixes_query_version(c, 4, 0).sequence, deadline);
            server->hasXfixes = v != nullptr;
        }
        if (composite && composite->present && server->hasRender) {
            auto v = await<xcb_composite_query_version_reply_t>(
                c, xcb_composite_query_version(c, 0, 4).sequence, deadline);
            server->hasComposite = v && (v->major_version > 0 || v->minor_version >= 2);
        }
        if (server->hasRender) {
            auto formats = await<xcb_render_query_pict_formats_reply_t>(
                c, xcb_render_query_pict_formats(c).sequence, deadline);
            if (!formats) {
                server->hasRender = server->hasComposite = false;
            } else {
                for (auto s = xcb_render_query_pict_formats_screens_iterator(formats.get());
                     s.rem > 0; xcb_render_pictscreen_next(&s)) {
                    for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem > 0;
                         xcb_render_pictdepth_next(&d)) {
                        for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem > 0;
                             xcb_render_pictvisual_next(&v))
                            server->formatOfVisual[v.data->visual] = v.data->format;
                    }
                }
                server->rootFormat = server->formatOfVisual[server->rootVisual];
            }
        }
        const std::string name = "_XROOTPMAP_ID";
        auto atomReply = await<xcb_intern_atom_reply_t>(
            c,
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()).sequence,
            deadline);
        server->rootPixmapAtom = atomReply ? atomReply->atom : 0;

        const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, server->root, XCB_CW_EVENT_MASK, &events);

        if (server->hasComposite) {
            // Covered windows keep their contents only while redirected. Automatic redirection
            // leaves what the screen shows unchanged and lives as long as this connection.
            xcb_composite_redirect_subwindows(c, server->root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            // A compositing manager paints the screen into the overlay window, which covers
            // everything: it must never be composed as a window. Only asked when a compositor
            // runs, since asking maps the window otherwise.
            const std::string cm = "_NET_WM_CM_S" + std::to_string(screenNumber);
            auto cmAtom = await<xcb_intern_atom_reply_t>(
                c,
                xcb_intern_atom(c, 0, static_cast<std::uint16_t>(cm.size()), cm.c_str()).sequence,
                deadline);
            if (cmAtom) {
                auto owner = await<xcb_get_selection_owner_reply_t>(
                    c, xcb_get_selection_owner(c, cmAtom->atom).sequence, deadline);
                if (owner && owner->owner != XCB_NONE) {
                    auto overlay = await<xcb_composite_get_overlay_window_reply_t>(
                        c, xcb_composite_get_overlay_window(c, server->root).sequence, deadline);
                    if (overlay) {
                        server->compositorOverlay = overlay->overlay_win;
                        xcb_composite_release_overlay_window(c, server->root);
                    }
                }
            }
            server->rootPicture = Picture(c, xcb_generate_id(c));
            const std::uint32_t include = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
            xcb_render_create_picture(c, server->rootPicture.id(), server->root, server->rootFormat,
                                      XCB_RENDER_CP_SUBWINDOW_MODE, &include);
        }
        xcb_flush(c);
    } catch (const std::exception&) {
        failure = GrabFailure::timedOut;
        return nullptr;
    }
    server_ = std::move(server);
    return server_.get();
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
    result.failure = take(area, leftOut, justChanged, cursor, deadline, [&](Shot& shot) {
        result.image = grabImageFor(shot.size, shot.depth, reuse);
        if (result.image.isNull())
            return;
        copyServerPixels(result.image, QPoint(0, 0), shot.bits, shot.size, shot.depth);
        if (shot.partBits)
            copyServerPixels(result.image, shot.partAt, shot.partBits, shot.partSize, shot.depth);
        paintPointer(result.image, shot.origin, shot.cursor.get());
    });
    if (result.failure == GrabFailure::none && result.image.isNull())
        result.failure = GrabFailure::failed;
    if (result.failure != GrabFailure::none)
        result.image = QImage();
    return result;
}

namespace {

// Lends the shot's pixels to `look` where the server wrote them.
template <class Shot> void lend(Shot& shot, const ScreenGrabber::Look& look)
{
    shot.putPart();
    const auto stride = static_cast<qsizetype>(shot.size.width()) * 4;
    if (shot.cursor) {
        // Painted over the server's pixels in place: the pointer's pixels come out opaque, the
        // others keep their pad byte, which nobody reads.
        QImage canvas(shot.bits, shot.size.width(), shot.size.height(), stride,
                      QImage::Format_RGB32);
        paintPointer(canvas, shot.origin, shot.cursor.get());
    }
    look(ScreenPixels{shot.bits, shot.size, stride});
}

} // namespace

GrabFailure ScreenGrabber::lookAtScreen(QRect area, const std::vector<std::uint32_t>& leftOut,
                                        CursorInPicture cursor, Deadline deadline, const Look& look)
{
    return take(area, leftOut, {}, cursor, deadline, [&](Shot& shot) { lend(shot, look); });
}

GrabFailure ScreenGrabber::lookAtWindow(QRect area, std::uint32_t window,
                                        const std::vector<std::uint32_t>& kept,
                                        CursorInPicture cursor, Deadline deadline, const Look& look)
{
    MutexLock lock(mutex_);
    GrabFailure failure = GrabFailure::none;
    Server* s = open(failure, deadline);
    if (!s)
        return failure;
    try {
        s->drainEvents();
        const QRect clipped = area.intersected(QRect(QPoint(0, 0), s->rootSize));
        if (clipped.isEmpty())
            return GrabFailure::outside;
        Shot shot;
        const bool withCursor = cursor == CursorInPicture::shown;
        if (!s->hasComposite) {
            noteNoComposite();
            s->shoot(shot, clipped, {}, {}, withCursor, deadline);
        } else {
            if (s->stackDirty)
                s->refreshStack(deadline);
            std::set<xcb_window_t> shown;
            if (xcb_window_t top = s->topLevel(window, deadline))
                shown.insert(top);
            for (std::uint32_t id : kept)
                if (xcb_window_t top = s->topLevel(id, deadline))
                    shown.insert(top);
            s->shootOnly(shot, clipped, shown, withCursor, deadline);
        }
        lend(shot, look);
    } catch (const TimedOut&) {
        server_.reset();
        return GrabFailure::timedOut;
    } catch (const Refused&) {
        return GrabFailure::failed;
    }
    return GrabFailure::none;
}

void ScreenGrabber::noteNoComposite()
{
    if (loggedNoComposite_)
        return;
    loggedNoComposite_ = true;
    Log::error("capture: the X server has no Composite extension; the application's own windows "
               "and what covers a recorded window stay in screen pictures");
}

GrabFailure ScreenGrabber::take(QRect area, const std::vector<std::uint32_t>& leftOut,
                                const std::vector<std::uint32_t>& justChanged,
                                CursorInPicture cursor, Deadline deadline,
                                const std::function<void(Shot&)>& use)
{
    MutexLock lock(mutex_);
    GrabFailure failure = GrabFailure::none;
    Server* s = open(failure, deadline);
    if (!s)
        return failure;
    try {
        s->drainEvents();
        const QRect clipped = area.intersected(QRect(QPoint(0, 0), s->rootSize));
        if (clipped.isEmpty())
            return GrabFailure::outside;
        QRegion hidden;
        std::set<xcb_window_t> tops;
        if (!leftOut.empty() && !s->hasComposite)
            noteNoComposite();
        // The top-level windows holding `ids`, their area within the grab added to `hidden`.
        const auto composedAround = [&](const std::vector<std::uint32_t>& ids) {
            if (s->stackDirty)
                s->refreshStack(deadline);
            std::set<xcb_window_t> found;
            for (std::uint32_t id : ids)
                if (xcb_window_t top = s->topLevel(id, deadline))
                    found.insert(top);
            for (const auto& w : s->stack)
                if (found.count(w.id) != 0 && w.outer.intersects(clipped))
                    hidden += w.outer.intersected(clipped);
            return found;
        };
        if (!leftOut.empty() && s->hasComposite)
            tops = composedAround(leftOut);
        // Composed like the area of a left-out window, but the window itself stays in.
        if (!justChanged.empty() && s->compositorOverlay != 0)
            composedAround(justChanged);
        Shot shot;
        s->shoot(shot, clipped, hidden, tops, cursor == CursorInPicture::shown, deadline);
        use(shot);
    } catch (const TimedOut&) {
        server_.reset();
        return GrabFailure::timedOut;
    } catch (const Refused&) {
        return GrabFailure::failed;
    }
    return GrabFailure::none;
}

GrabResult ScreenGrabber::grabWindow(std::uint32_t window, Deadline deadline)
{
    // Without its own pixmap the window is read off the screen, after the lock is given up.
    std::optional<QRect> onScreen;
    GrabResult result = grabOwnPixmap(window, deadline, onScreen);
    if (onScreen)
        return grabScreen(*onScreen, CursorInPicture::hidden, deadline);
    return result;
}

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
            depth = topGeometry->depth;
        }
        if (depth != 24 && depth != 32)
            return {QImage(), GrabFailure::failed};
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

bool ScreenGrabber::canLeaveWindowsOut()
{
    MutexLock lock(mutex_);
    GrabFailure failure = GrabFailure::none;
    Server* s = open(failure);
    return s && s->hasComposite;
}

namespace {

// Pixels of 32 bits as words 0x00RRGGBB, row by row.
std::vector<std::uint32_t> pixelWordsOf(const uchar* bits, QSize size, qsizetype bytesPerLine)
{
    const auto w = static_cast<std::size_t>(size.width());
    std::vector<std::uint32_t> words(w * static_cast<std::size_t>(size.height()));
    for (int y = 0; y < size.height(); ++y) {
        const uchar* line = bits + y * bytesPerLine;
        std::uint32_t* out = words.data() + static_cast<std::size_t>(y) * w;
        std::memcpy(out, line, w * 4);
        for (std::size_t x = 0; x < w; ++x)
            out[x] &= 0x00ffffffu;
    }
    return words;
}

} // namespace

std::vector<std::uint32_t> ScreenGrabber::pixelWords(const QImage& image)
{
    const QImage rgb = image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    return pixelWordsOf(rgb.constBits(), rgb.size(), rgb.bytesPerLine());
}

std::vector<std::uint32_t> ScreenGrabber::pixelWords(const ScreenPixels& pixels)
{
    return pixelWordsOf(pixels.bits, pixels.size, pixels.bytesPerLine);
}

} // namespace zevrin
