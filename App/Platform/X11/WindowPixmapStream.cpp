#include "Platform/X11/WindowPixmapStream.h"

#include "Platform/X11/OwnConnection.h"
#include "Platform/X11/ShmSegment.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zevrin {

namespace {

using SteadyClock = std::chrono::steady_clock;
// A server that does not answer within this time is taken as gone.
constexpr std::chrono::milliseconds replyBudget{2000};

using X11::Connection;
using X11::Reply;

// The server broke the connection or did not answer in time: the capture ends.
struct Lost
{
};

// Waits for the reply to `sequence` for at most replyBudget. Null when the server answered with
// an error.
template <class R> Reply<R> await(xcb_connection_t* c, unsigned int sequence)
{
    return X11::awaitReply<R, Lost, Lost>(c, sequence, SteadyClock::now() + replyBudget);
}

// Whether a checked request went through.
bool succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    // A round trip first, so that the check never blocks past the budget.
    (void)await<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus(c).sequence);
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

void destroyDamage(xcb_connection_t* c, std::uint32_t id)
{
    xcb_damage_destroy(c, id);
}
using X11::Pixmap;
using Damage = X11::ServerResource<destroyDamage>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    auto reply = await<xcb_intern_atom_reply_t>(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)),
                           name)
               .sequence);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

struct Extents
{
    int left = 0;
    int top = 0;
};

// Left and top of a four-cardinal extents property (left, right, top, bottom); zero without one.
Extents extentsOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return {};
    auto reply = await<xcb_get_property_reply_t>(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 4).sequence);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const auto clamp = [](std::uint32_t v) { return static_cast<int>(std::min(v, 4096u)); };
    return {clamp(values[0]), clamp(values[2])};
}

} // namespace

// Everything of one connection. Server-side resources are declared after the connection, so
// they are freed before it closes.
struct WindowPixmapStream::Server
{
    Connection connection;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0; // the client window the stream was asked for
    xcb_window_t top = 0;    // its child of the root: the frame, or itself
    std::uint8_t damageEvent = 0;
    bool hasShm = false;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t gtkFrameExtents = XCB_ATOM_NONE;

    Damage damage;
    // Every drawing into the client window, reported one by one.
    Damage clientDamage;
    bool awaitingPaint = false;
    bool exposed = false;   // the last exposure of the current wait has arrived
    double exposedArea = 0; // square pixels the program was told to paint
    double paintedArea = 0; // square pixels it drew since

    SteadyClock::time_point paintDeadline;
    Pixmap pixmap; // named after the last map or resize; none while it must be named again
    int pixmapWidth = 0;
    int pixmapHeight = 0;
    int offsetX = 0; // the bounds' top-left inside the pixmap
    int offsetY = 0;
    ShmSegment segment;

    bool mapped = false;
    bool dirty = true; // changed since the last read (the first frame is due at once)
    bool gone = false;

    // False when this server cannot serve the capture.
    bool open(const std::string& displayName, std::uint32_t client)
    {
        connection.reset(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr));
        c = connection.get();
        if (xcb_connection_has_error(c) != 0)
            return false;
        const xcb_setup_t* setup = xcb_get_setup(c);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            return false; // the words would not be BGRA in memory
        const auto* composite = xcb_get_extension_data(c, &xcb_composite_id);
        const auto* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
        const auto* shm = xcb_get_extension_data(c, &xcb_shm_id);
        if (!composite || !composite->present || !damageExt || !damageExt->present)
            return false;
        auto compositeVersion = await<xcb_composite_query_version_reply_t>(
            c, xcb_composite_query_version(c, 0, 4).sequence);
        if (!compositeVersion ||
            (compositeVersion->major_version == 0 && compositeVersion->minor_version < 2))
            return false; // NameWindowPixmap came with 0.2
        if (!await<xcb_damage_query_version_reply_t>(c, xcb_damage_query_version(c, 1, 1).sequence))
            return false;
        damageEvent = static_cast<std::uint8_t>(damageExt->first_event + XCB_DAMAGE_NOTIFY);
        hasShm = shm && shm->present;
        frameExtents = internAtom(c, "_NET_FRAME_EXTENTS");
        gtkFrameExtents = internAtom(c, "_GTK_FRAME_EXTENTS");

        window = client;
        top = topLevelOf(client);
        if (top == 0)
            return false;
        // Automatic redirection keeps the window's pixels off screen also without a
        // compositor; with one, the window is redirected already and this adds nothing.
        if (!succeeded(
                c, xcb_composite_redirect_window_checked(c, top, XCB_COMPOSITE_REDIRECT_AUTOMATIC)))
            return false;
        const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        const std::uint32_t clientEvents =
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
        if (top != window)
            xcb_change_window_attributes(c, top, XCB_CW_EVENT_MASK, &structure);
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &clientEvents);
        damage = Damage(c, xcb_generate_id(c));
        if (!succeeded(c, xcb_damage_create_checked(c, damage.id(), top,
                                                    XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)))
            return false;
        clientDamage = Damage(c, xcb_generate_id(c));
        if (!succeeded(c, xcb_damage_create_checked(c, clientDamage.id(), window,
                                                    XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)))
            return false;
        auto attributes =
            await<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, top).sequence);
        if (!attributes)
            return false;
        mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        return true;
    }

    // The root's child that holds the window; 0 when the window is gone.
    xcb_window_t topLevelOf(xcb_window_t w)
    {
        for (int depth = 0; depth < 64; ++depth) {
            auto tree = await<xcb_query_tree_reply_t>(c, xcb_query_tree(c, w).sequence);
            if (!tree)
                return 0;
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                return w;
            w = tree->parent;
        }
        return 0;
    }

    void takeEvents()
    {
        while (auto* raw = xcb_poll_for_event(c)) {
            Reply<xcb_generic_event_t> event(raw);
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == damageEvent) {
                const auto* e = reinterpret_cast<const xcb_damage_notify_event_t*>(raw);
                if (e->damage == clientDamage.id() && awaitingPaint && exposed) {
                    paintedArea += double(e->area.width) * e->area.height;
                    if (2 * paintedArea >= exposedArea)
                        awaitingPaint = false;
                }
                if (e->damage != damage.id())
                    continue; // the client window's drawing shows in the top-level's damage too
                dirty = true;
                continue;
            }
            switch (type) {
            case XCB_CONFIGURE_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(raw);
                if (e->window == top || e->window == window) {
                    pixmap.reset(); // a new size has a new pixmap; moving may shift the client
                    dirty = true;
                }
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(raw);
                if (e->window == top) {
                    mapped = true;
                    pixmap.reset();
                    dirty = true;
                }
                if (e->window == top || e->window == window)
                    awaitPaint();
                break;
            }
            case XCB_EXPOSE: {
                const auto* e = reinterpret_cast<const xcb_expose_event_t*>(raw);
                if (e->window != window)
                    break;
                if (exposed || !awaitingPaint)
                    awaitPaint(); // a new round of exposures
                exposedArea += double(e->width) * e->height;
                exposed = e->count == 0;
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(raw);
                if (e->window == top)
                    mapped = false;
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                // The window manager took the window in or let it go: its top-level changed.
                const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(raw);
                if (e->window == window)
                    gone = true;
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(raw);
                if (e->window == top || e->window == window)
                    gone = true;
                break;
            }
            default:
                break;
            }
        }
    }

    // The server paints a window's background (or copies what lies under it) before it sends
    // the exposures that tell the program to paint, and events reach this connection in the
    // order the server made them: drawing reported after the last exposure is the program's
    // answer, or the server's own small repairs around other windows (without a compositor,
    // a shaped window above changing its shape). The wait ends once the drawing covers at
    // least half of what was exposed.
    void awaitPaint()
    {
        exposed = false;
        exposedArea = 0;
        paintedArea = 0;
        awaitingPaint = true;
        paintDeadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(paintWaitSeconds));
    }

    // Names the top-level's pixmap and finds where the bounds lie in it. False while the window
    // cannot be named (not viewable).
    bool name()
    {
        Pixmap fresh(c, xcb_generate_id(c));
        if (!succeeded(c, xcb_composite_name_window_pixmap_checked(c, top, fresh.id())))
            return false;
        auto geometry =
            await<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, fresh.id()).sequence);
        auto topGeometry = await<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, top).sequence);
        if (!geometry || !topGeometry)
            return false;
        int x = topGeometry->border_width;
        int y = topGeometry->border_width;
        if (top != window) {
            auto place = await<xcb_translate_coordinates_reply_t>(
                c, xcb_translate_coordinates(c, window, top, 0, 0).sequence);
            if (!place)
                return false;
            x += place->dst_x;
            y += place->dst_y;
        }
        const Extents frame = extentsOf(c, window, frameExtents);
        const Extents shadow = extentsOf(c, window, gtkFrameExtents);
        offsetX = std::max(0, x - frame.left + shadow.left);
        offsetY = std::max(0, y - frame.top + shadow.top);
        pixmapWidth = geometry->width;
        pixmapHeight = geometry->height;
        pixmap = std::move(fresh);
        return true;
    }

    // Reads the bounds at `size` and hands them to `onFrame`. A region that does not fit the
    // pixmap or a read the server refuses gives no frame.
    void read(Size size, const FrameHandler& onFrame)
    {
        xcb_damage_subtract(c, damage.id(), XCB_NONE, XCB_NONE);
        xcb_damage_subtract(c, clientDamage.id(), XCB_NONE, XCB_NONE);
        if (!pixmap && !name())
            return;
        if (size.width <= 0 || size.height <= 0 || offsetX + size.width > pixmapWidth ||
            offsetY + size.height > pixmapHeight)
            return;
        const auto w = static_cast<std::uint16_t>(size.width);
        const auto h = static_cast<std::uint16_t>(size.height);
        const auto x = static_cast<std::int16_t>(offsetX);
        const auto y = static_cast<std::int16_t>(offsetY);
        const std::size_t bytes = std::size_t{4} * w * h;
        if (hasShm && segment.size() < bytes) {
            segment = ShmSegment();
            // Some room to grow, so that a window growing by a few pixels keeps its segment.
            segment =
                ShmSegment(c, (bytes + bytes / 4 + 4095) / 4096 * 4096,
                           [c = c](xcb_void_cookie_t attach) { return succeeded(c, attach); });
            if (!segment)
                hasShm = false; // e.g. a server on another machine: plain reads from now on
        }
        if (hasShm) {
            auto reply = await<xcb_shm_get_image_reply_t>(
                c, xcb_shm_get_image(c, pixmap.id(), x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                     segment.seg(), 0)
                       .sequence);
            if (!reply || (reply->depth != 24 && reply->depth != 32) || reply->size != bytes)
                return;
            onFrame({std::span(segment.data(), bytes), size.width, size.height, 4 * size.width,
                     FramePixels::CaptureFormat::bgra8});
            return;
        }
        auto reply = await<xcb_get_image_reply_t>(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap.id(), x, y, w, h, ~0u).sequence);
        if (!reply || (reply->depth != 24 && reply->depth != 32))
            return;
        const auto length = static_cast<std::size_t>(xcb_get_image_data_length(reply.get()));
        if (length != bytes)
            return;
        onFrame({std::span(xcb_get_image_data(reply.get()), length), size.width, size.height,
                 4 * size.width, FramePixels::CaptureFormat::bgra8});
    }
};

WindowPixmapStream::WindowPixmapStream(std::uint32_t window, int width, int height,
                                       std::string displayName)
    : window_(window), displayName_(std::move(displayName)), size_{width, height}
{
}

WindowPixmapStream::~WindowPixmapStream()
{
    thread_.reset(); // stops and joins: no handler runs after this
}

void WindowPixmapStream::start(FrameHandler onFrame, StopHandler onStop)
{
    if (thread_)
        return;
    onFrame_ = std::move(onFrame);
    onStop_ = std::move(onStop);
    thread_ = std::make_unique<StoppableThread>(
        "pixmapstream", [this](StoppableThread::Control& control) { run(control); },
        [this](const std::string&) {
            if (onStop_)
                onStop_();
        },
        &failureContext_);
}

void WindowPixmapStream::resize(int width, int height)
{
    {
        MutexLock lock(mutex_);
        size_ = {width, height};
    }
    if (thread_)
        thread_->wake();
}

WindowPixmapStream::Size WindowPixmapStream::size()
{
    MutexLock lock(mutex_);
    return size_;
}

void WindowPixmapStream::run(StoppableThread::Control& control)
{
    bool ended = true;
    try {
        Server server;
        ended = !server.open(displayName_, window_) || !runOn(server, control);
    } catch (const Lost&) {
        ended = true;
    }
    if (ended && !control.stopRequested() && onStop_)
        onStop_();
}

bool WindowPixmapStream::runOn(Server& server, StoppableThread::Control& control)
{
    using namespace std::chrono;
    const auto frameInterval = duration_cast<SteadyClock::duration>(
        duration<double>(1.0 / WindowCapture::maxFramesPerSecond));
    auto nextRead = SteadyClock::now();
    for (;;) {
        if (control.stopRequested())
            return true;
        const Size wanted = size();
        server.takeEvents();
        if (server.gone || xcb_connection_has_error(server.c) != 0)
            return false;
        const auto now = SteadyClock::now();
        if (server.awaitingPaint && now >= server.paintDeadline) {
            server.awaitingPaint = false; // a program that never draws: read what there is
        }
        const bool due = server.dirty && server.mapped && !server.awaitingPaint;
        if (due && now >= nextRead) {
            server.dirty = false;
            nextRead = now + frameInterval;
            server.read(wanted, onFrame_);
            continue; // events may have queued up during the read
        }
        int timeout = -1;
        if (due)
            timeout = static_cast<int>(duration_cast<milliseconds>(nextRead - now).count()) + 1;
        else if (server.awaitingPaint)
            timeout =
                static_cast<int>(duration_cast<milliseconds>(server.paintDeadline - now).count()) +
                1;
        xcb_flush(server.c);
        pollfd fds[2] = {{xcb_get_file_descriptor(server.c), POLLIN, 0},
                         {control.wakeFd(), POLLIN, 0}};
        ::poll(fds, 2, timeout);
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(control.wakeFd(), &count, sizeof count);
            server.dirty = true; // a new size wants a frame at that size
        }
    }
}

} // namespace zevrin
