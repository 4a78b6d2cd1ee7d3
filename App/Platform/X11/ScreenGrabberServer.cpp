/*
 * Makes the connection, learns what the server can do, and keeps the stacking order, wallpaper and
 * shared segment that grabs draw on. `drainEvents` only marks cached knowledge as stale;
 * `refreshStack`, `topLevel` and `wallpaperPixmap` fetch it again when it is needed. Reading
 * pixels takes three steps in a fixed order: make the segment large enough, send the request,
 * collect the answer. The image pool lends segments to images that may outlive the connection, so
 * it has a lock of its own and must be closed before the connection goes.
 */
#include "Platform/X11/ScreenGrabberServer.h"

#include "Platform/Runtime/Log.h"

#include <xcb/xcbext.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace zevrin {

using namespace grabbing;

namespace {

using SteadyClock = std::chrono::steady_clock;

} // namespace

// One connection being made on its own thread; shared by that thread and the grabber, so
// whichever lets go last frees it (and the connection, when no grab came to take it).
struct ScreenGrabber::Connecting
{
    Mutex mutex;
    // Signalled once, after `finished` is set.
    std::condition_variable done;
    // The connection and the screen number mean something only once this is true.
    bool finished ZEVRIN_GUARDED_BY(mutex) = false;
    Connection connection ZEVRIN_GUARDED_BY(mutex);
    int screenNumber ZEVRIN_GUARDED_BY(mutex) = 0;
};

// Returns the kept server while its connection works, else makes a new one. A null result comes
// with `failure` set. `server_` is assigned at the very end, so a set-up that breaks off leaves no
// half-filled server behind.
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
        // The thread holds the attempt and a copy of the name, not the grabber, which may be gone
        // before the connect returns.
        std::thread([attempt, name = displayName_] {
            int screen = 0;
            // Connects before taking the attempt's lock, so a waiting grab can still give up at
            // its deadline.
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
        // A deadline already past becomes a wait of zero, which still picks up a connection that
        // is ready.
        const auto left = std::max(connectBy - SteadyClock::now(), SteadyClock::duration::zero());
        if (!lock.waitFor(attempt.done, left,
                          [&]() ZEVRIN_REQUIRES(attempt.mutex) { return attempt.finished; })) {
            // `connecting_` stays set, so the next grab waits for this same attempt.
            failure = GrabFailure::timedOut;
            return nullptr;
        }
        connection = std::move(attempt.connection);
        screenNumber = attempt.screenNumber;
    }
    // The attempt is used up whether it worked or not; after a failure the next grab starts a new
    // one.
    connecting_.reset();
    // xcb_connect reports failure through an error state on the connection, not through a null
    // pointer, so both are checked.
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        failure = GrabFailure::noConnection;
        return nullptr;
    }
    auto server = std::make_unique<Server>();
    server->c = connection.get();
    server->connection = std::move(connection);
    xcb_connection_t* c = server->c;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name chose, or runs out if there is no such screen.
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
    // A depth of 24 is not enough by itself: a server that packs its pixels in 24 bits is refused
    // too, since rows are read as four bytes per pixel.
    if (!thirtyTwoBits || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        (server->rootDepth != 24 && server->rootDepth != 32)) {
        Log::error("capture: the screen's pixel format is not supported");
        failure = GrabFailure::failed;
        return nullptr;
    }

    // The set-up gets a full budget of its own, counted from here, not what is left of
    // `connectBy`.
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
            // Shared pixmaps are used only in Z format, where whole pixels follow one another as
            // the readers expect.
            server->sharedPixmaps =
                v && v->shared_pixmaps != 0 && v->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
        }
        server->hasRender = render && render->present;
        if (const auto* shape = xcb_get_extension_data(c, &xcb_shape_id); shape && shape->present) {
            server->hasShape = true;
            server->shapeEvent = shape->first_event;
        }
        if (xfixes && xfixes->present) {
            // XFixes expects a client to announce its version before other requests, so this is
            // more than a question.
            auto v = await<xcb_xfixes_query_version_reply_t>(
                c, xcb_xfixes_query_version(c, 4, 0).sequence, deadline);
            server->hasXfixes = v != nullptr;
        }
        if (composite && composite->present && server->hasRender) {
            auto v = await<xcb_composite_query_version_reply_t>(
                c, xcb_composite_query_version(c, 0, 4).sequence, deadline);
            // Naming a window's pixmap came with version 0.2; with less, windows cannot be
            // composed.
            server->hasComposite = v && (v->major_version > 0 || v->minor_version >= 2);
        }
        if (server->hasRender) {
            auto formats = await<xcb_render_query_pict_formats_reply_t>(
                c, xcb_render_query_pict_formats(c).sequence, deadline);
            if (!formats) {
                // Without the formats no picture can be created, so Composite is given up as well.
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
                // A root visual missing from the list gives the format 0.
                server->rootFormat = server->formatOfVisual[server->rootVisual];
                // Whether a depth-32 pixmap takes 32 bits per pixel. If not, the search below does
                // not run and `opaqueFormat` keeps its initial value, on which `canShootToKeep`
                // decides.
                bool deepPixmaps = false;
                for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0;
                     xcb_format_next(&it))
                    deepPixmaps =
                        deepPixmaps || (it.data->depth == 32 && it.data->bits_per_pixel == 32);
                for (auto f = xcb_render_query_pict_formats_formats_iterator(formats.get());
                     deepPixmaps && f.rem > 0; xcb_render_pictforminfo_next(&f)) {
                    const xcb_render_pictforminfo_t& info = *f.data;
                    const xcb_render_directformat_t& d = info.direct;
                    // Looks for the layout 0xAARRGGBB, which is how QImage's RGB32 lies in memory,
                    // so that the server can paint straight into an image.
                    if (info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 32 &&
                        d.alpha_shift == 24 && d.alpha_mask == 0xff && d.red_shift == 16 &&
                        d.red_mask == 0xff && d.green_shift == 8 && d.green_mask == 0xff &&
                        d.blue_shift == 0 && d.blue_mask == 0xff) {
                        server->opaqueFormat = info.id;
                        break;
                    }
                }
            }
        }
        // The root property in which programs that set the wallpaper leave its pixmap's id. The
        // atom is created if it does not exist yet, so a wallpaper set later is still recognised
        // in `drainEvents`.
        const std::string name = "_XROOTPMAP_ID";
        auto atomReply = await<xcb_intern_atom_reply_t>(
            c,
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()).sequence,
            deadline);
        server->rootPixmapAtom = atomReply ? atomReply->atom : 0;

        const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Asked for before the first stack is read, so no change falls between reading it and
        // being told.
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
                // A compositing manager owns this selection while it runs.
                if (owner && owner->owner != XCB_NONE) {
                    auto overlay = await<xcb_composite_get_overlay_window_reply_t>(
                        c, xcb_composite_get_overlay_window(c, server->root).sequence, deadline);
                    if (overlay) {
                        server->compositorOverlay = overlay->overlay_win;
                        // Only the window's id is wanted, so the overlay is released at once.
                        xcb_composite_release_overlay_window(c, server->root);
                    }
                }
            }
            // Including inferiors makes a read of the root return the windows on it too, not just
            // the root's own background.
            server->rootPicture = Picture(c, xcb_generate_id(c));
            const std::uint32_t include = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
            xcb_render_create_picture(c, server->rootPicture.id(), server->root, server->rootFormat,
                                      XCB_RENDER_CP_SUBWINDOW_MODE, &include);
        }
        // Some of these requests have no answer to wait for and could otherwise linger in the
        // output buffer.
        xcb_flush(c);
    } catch (const std::exception&) {
        // Whatever is thrown during the set-up is reported as a timeout; the local `server` goes
        // out of scope, so the next grab starts afresh.
        failure = GrabFailure::timedOut;
        return nullptr;
    }
    // Shared ownership, because images hold on to the pool and may outlive this server.
    server->images = std::make_shared<ImagePool>(c);
    server_ = std::move(server);
    return server_.get();
}

// Takes what has already arrived without waiting. It touches only flags and caches, so many
// changes between two grabs cost a single refresh.
void ScreenGrabber::Server::drainEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // The top bit marks events sent by another client; without the mask a forwarded
        // ConfigureNotify would arrive as 150 instead of 22 and be missed.
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            // An event for the root itself carries the new screen size; for a child it means a
            // move, a resize or a new place in the stack.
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
            // The next composition that needs the wallpaper asks for its pixmap again.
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
    // Reparenting may have put a window into another frame, so the remembered top-level windows go
    // along with the stack.
    if (stackDirty) {
        stack.clear();
        topLevelOf.clear();
    }
}

// Sends the questions about all children first and then reads the answers in the same order. With
// 50 children that is up to 150 answers for about one round trip after the tree, instead of 150
// waits.
void ScreenGrabber::Server::refreshStack(Deadline deadline)
{
    auto tree = await<xcb_query_tree_reply_t>(c, xcb_query_tree(c, root).sequence, deadline);
    if (!tree)
        throw Refused();
    // The server lists children from the bottom to the top, and `stack` keeps that order; the
    // composing code relies on it.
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
            // Asked after selecting the events, so a change in between is reported and not lost.
            shapes[i] = xcb_shape_get_rectangles(c, children[i], XCB_SHAPE_SK_BOUNDING);
        }
    }
    std::vector<TopLevel> fresh;
    for (std::size_t i = 0; i < count; ++i) {
        // A window may have been destroyed since the tree was read; its answers are then null and
        // it is skipped. The answers are collected before that decision, so none stays queued on
        // the connection.
        auto a = await<xcb_get_window_attributes_reply_t>(c, attributes[i].sequence, deadline);
        auto g = await<xcb_get_geometry_reply_t>(c, geometries[i].sequence, deadline);
        Reply<xcb_shape_get_rectangles_reply_t> shape;
        if (hasShape)
            shape = await<xcb_shape_get_rectangles_reply_t>(c, shapes[i].sequence, deadline);
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE ||
            a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || children[i] == compositorOverlay)
            continue;
        // The position is that of the border's outer corner, while the width excludes the border:
        // a width of 200 with a border of 2 gives an outer width of 204.
        const int border = 2 * g->border_width;
        const QRect outer(g->x, g->y, g->width + border, g->height + border);
        // Unshaped, a window answers with its own rectangle, border included.
        QRegion shown = outer;
        if (shape) {
            shown = QRegion();
            const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(shape.get());
            const int n = xcb_shape_get_rectangles_rectangles_length(shape.get());
            // Shape rectangles count from the inside of the border. With the window at x 100 and a
            // border of 2, a rectangle at -2 starts at 100 on the root.
            const QPoint origin = outer.topLeft() + QPoint(g->border_width, g->border_width);
            for (int k = 0; k < n; ++k)
                shown += QRect(origin.x() + r[k].x, origin.y() + r[k].y, r[k].width, r[k].height);
            shown &= outer;
        }
        fresh.push_back({children[i], outer, std::move(shown), g->depth, a->visual});
    }
    // Replaced only after the last answer is in; if a wait throws earlier, `stackDirty` stays set.
    stack = std::move(fresh);
    stackDirty = false;
}

// Climbs from parent to parent until the next one up is the root: a client inside a frame yields
// the frame. It gives 0 for the root itself, for a window that is gone, and when 16 levels do not
// reach the root. The window found need not be mapped.
xcb_window_t ScreenGrabber::Server::topLevel(std::uint32_t window, Deadline deadline)
{
    if (auto it = topLevelOf.find(window); it != topLevelOf.end())
        return it->second;
    xcb_window_t current = window;
    xcb_window_t found = 0;
    for (int depth = 0; depth < 16 && current != 0 && current != root; ++depth) {
        auto tree = await<xcb_query_tree_reply_t>(c, xcb_query_tree(c, current).sequence, deadline);
        if (!tree)
            break;
        if (tree->parent == root) {
            found = current;
            break;
        }
        current = tree->parent;
    }
    // A 0 is remembered too, so an unknown id is not looked up in each grab; `drainEvents` forgets
    // it when the windows change.
    topLevelOf[window] = found;
    return found;
}

// An unset `wallpaper` means not asked yet, while XCB_NONE means asked and none found, so a
// missing wallpaper costs one question and not one per grab.
xcb_pixmap_t ScreenGrabber::Server::wallpaperPixmap(Deadline deadline)
{
    if (!wallpaper) {
        wallpaper = XCB_NONE;
        auto reply = await<xcb_get_property_reply_t>(
            c, xcb_get_property(c, 0, root, rootPixmapAtom, XCB_ATOM_PIXMAP, 0, 1).sequence,
            deadline);
        // The value must be a 32-bit item of at least four bytes; an absent property fails this
        // test and leaves XCB_NONE.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
            std::memcpy(&*wallpaper, xcb_get_property_value(reply.get()), 4);
    }
    return *wallpaper;
}

// Grows the segment when it is too small and does not shrink it. Growing loses the old contents
// and changes the segment, so it must come before the requests of a grab.
void ScreenGrabber::Server::ensureSegment(std::size_t bytes, Deadline deadline)
{
    if (!hasShm || segment.size() >= bytes)
        return;
    segment = ShmSegment();
    // Rounded up so that a slightly larger picture next time reuses the segment.
    const std::size_t rounded = (bytes + (1u << 20) - 1) & ~((std::size_t{1} << 20) - 1);
    // The size goes up to whole mebibytes: 1920x1080 at four bytes is 8294400 bytes and becomes
    // 8388608.
    segment = ShmSegment(c, rounded, [c = c, deadline](xcb_void_cookie_t attach) {
        // A round trip proves the attach before the segment is marked for removal.
        const xcb_get_input_focus_cookie_t sync = xcb_get_input_focus(c);
        await<xcb_get_input_focus_reply_t>(c, sync.sequence, deadline);
        // The answer above has already passed the attach, so this check finds its result without
        // another wait beyond the deadline. No error means the attach worked.
        return !Reply<xcb_generic_error_t>(xcb_request_check(c, attach));
    });
    if (segment.size() == 0)
        hasShm = false; // e.g. a remote server: plain reads from now on
}

// Only sends the request. The sequence number goes to `collectImage` with the same offset, and
// `hasShm` must not change in between, as it decides which kind of answer is expected.
unsigned int ScreenGrabber::Server::requestImage(xcb_drawable_t drawable, QRect area,
                                                 std::size_t offset)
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

// The returned pointer leads into the segment or into `plain`, so the caller keeps `plain` for as
// long as it uses the pixels. The next read at that offset overwrites the segment's.
std::uint8_t* ScreenGrabber::Server::collectImage(unsigned int sequence, std::size_t offset,
                                                  std::size_t bytes, Deadline deadline,
                                                  Reply<xcb_get_image_reply_t>& plain)
{
    if (hasShm) {
        auto reply = await<xcb_shm_get_image_reply_t>(c, sequence, deadline);
        // An answer shorter than expected counts as refused, so nobody reads past what the server
        // wrote.
        if (!reply || reply->size < bytes)
            throw Refused();
        return segment.data() + offset;
    }
    plain = await<xcb_get_image_reply_t>(c, sequence, deadline);
    if (!plain || static_cast<std::size_t>(xcb_get_image_data_length(plain.get())) < bytes)
        throw Refused();
    return xcb_get_image_data(plain.get());
}

// Reads one drawable at once and copies it, so the image does not depend on the segment, whose
// beginning is overwritten here.
QImage ScreenGrabber::Server::read(xcb_drawable_t drawable, QRect area, std::uint8_t depth,
                                   Deadline deadline)
{
    const std::size_t bytes = bytesOf(area.size());
    ensureSegment(bytes, deadline);
    Reply<xcb_get_image_reply_t> plain;
    const std::uint8_t* source =
        collectImage(requestImage(drawable, area, 0), 0, bytes, deadline, plain);
    QImage image = grabImageFor(area.size(), depth, nullptr);
    // If no image could be made, the null image is returned as it is.
    if (!image.isNull())
        copyServerPixels(image, QPoint(0, 0), source, area.size(), depth);
    return image;
}

namespace grabbing {

namespace {

// A segment lent to an image, until the image goes.
struct Lent
{
    // Keeps the pool alive until the last lent image is gone, even after the server is dropped.
    std::shared_ptr<ImagePool> pool;
    ShmSegment segment;
};

} // namespace

// Hands out the spare segment if it is large enough, else a new one, so two pictures alive at the
// same time get separate memory.
ShmSegment ImagePool::take(std::size_t bytes, ScreenGrabber::Deadline deadline)
{
    xcb_connection_t* c = nullptr;
    {
        MutexLock lock(mutex_);
        if (spare_ && spare_.size() >= bytes)
            return std::move(spare_);
        // Copied out so that the round trip below runs without the lock, and an image released on
        // another thread need not wait for it.
        c = c_;
    }
    // The pool is closed; the caller gets an empty segment, which `shootToKeep` treats as a
    // refusal.
    if (!c)
        return {};
    // Rounded up so that a slightly larger picture next time reuses the segment.
    const std::size_t rounded = (bytes + (1u << 20) - 1) & ~((std::size_t{1} << 20) - 1);
    return ShmSegment(c, rounded, [c, deadline](xcb_void_cookie_t attach) {
        const xcb_get_input_focus_cookie_t sync = xcb_get_input_focus(c);
        await<xcb_get_input_focus_reply_t>(c, sync.sequence, deadline);
        return !Reply<xcb_generic_error_t>(xcb_request_check(c, attach));
    });
}

// The image uses the segment's memory directly. Qt calls the function below when the last copy of
// the image goes, on whichever thread that happens.
QImage ImagePool::wrap(ShmSegment segment, QSize size)
{
    auto* lent = new Lent{shared_from_this(), std::move(segment)};
    return QImage(
        lent->segment.data(), size.width(), size.height(), static_cast<qsizetype>(size.width()) * 4,
        QImage::Format_RGB32,
        [](void* info) {
            // Takes back ownership of the object made with `new` above, so it is deleted here even
            // though Qt carried it as a bare pointer.
            std::unique_ptr<Lent> back(static_cast<Lent*>(info));
            back->pool->giveBack(std::move(back->segment));
        },
        lent);
}

// Keeps at most one spare; on equal size the one already there stays.
void ImagePool::giveBack(ShmSegment segment)
{
    MutexLock lock(mutex_);
    // After `close` the connection may no longer be used, so the segment is disowned instead of
    // kept.
    if (!c_) {
        segment.disown();
        return;
    }
    // The larger one stays; the other is detached now, on this thread's turn on the connection.
    if (segment.size() > spare_.size())
        spare_ = std::move(segment);
}

// Must run while the connection still exists, because the spare is let go here. Clearing `c_`
// under the lock tells images returned later, and `take`, that it is gone.
void ImagePool::close()
{
    MutexLock lock(mutex_);
    spare_.reset();
    c_ = nullptr;
}

} // namespace grabbing

} // namespace zevrin
