/*
 * Reads the X server's top-level windows over a private xcb connection and turns them into a
 * front-to-back list with bounds, layer, visibility and a stable identity. Each read first drains
 * the event queue, which marks stale parts of the cache, then sends its requests in batches,
 * stores the replies in the cache and builds the result from there alone. Two maps share the
 * window ids: the cache holds what can be asked again, while the serials hold identities and must
 * outlast a window's absence from the list. Events are therefore drained again before serials are
 * handed out, so a destroyed window's serial is not passed on.
 */
#include "Platform/X11/WindowList.h"

#include "Platform/X11/X11.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace zevrin {
namespace {

using X11::Reply;
using PropertyReply = Reply<xcb_get_property_reply_t>;
using ErrorReply = Reply<xcb_generic_error_t>;

// Property lengths asked for, in 32-bit units: titles up to 4 KiB, class hints up to 1 KiB.
constexpr std::uint32_t titleLength = 1024;
constexpr std::uint32_t classLength = 256;
// In units of 32 bits this allows 65536 window ids, or 256 KiB, in one reply.
constexpr std::uint32_t listLength = 65536;

// The core protocol's error code for an id that names no window; takeEvents forgets the id when it
// sees it.
constexpr std::uint8_t badWindow = 3;

// Sent to the server in this order and looked up by the Atom enumerators, so a new name needs its
// enumerator at the same position.
const char* const atomNames[] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_PID",
    "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_DESKTOP",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DND",
};

// Each value indexes both atomNames and Connection::atoms. The assertion below compares only the
// number of entries, so two swapped entries would still compile and make read ask for the wrong
// property.
enum Atom : std::size_t {
    clientListStacking,
    currentDesktop,
    netWmName,
    utf8String,
    netWmPid,
    frameExtents,
    gtkFrameExtents,
    wmState,
    stateHidden,
    stateAbove,
    stateBelow,
    wmDesktop,
    windowType,
    windowOpacity,
    typeNormal,
    typeDialog,
    typeDesktop,
    typeDock,
    typeToolbar,
    typeUtility,
    typeMenu,
    typeDropdownMenu,
    typePopupMenu,
    typeCombo,
    typeTooltip,
    typeNotification,
    typeSplash,
    typeDnd,
    atomCount
};
static_assert(std::size(atomNames) == atomCount);

// The pointer leads into the reply's own memory and is valid only while the reply lives. Neither
// type nor format is checked here; itemCount tells how many items may be read.
template <class T> T* valueOf(const PropertyReply& reply)
{
    return static_cast<T*>(xcb_get_property_value(reply.get()));
}

// The number of items of that format in the property, 0 when it is missing or has another
// format.
std::size_t itemCount(const PropertyReply& reply, std::uint8_t format)
{
    // A property the window does not have still yields a reply, with type none, so a null test
    // alone is not enough.
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != format)
        return 0;
    // The length comes in bytes: 16 bytes of format 32 are 16 / 4 = 4 items.
    return static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / (format / 8u);
}

// The first 32-bit value, or none when the property is missing, empty or of another format, so
// callers can tell an absent value from a real 0.
std::optional<std::uint32_t> cardinal(const PropertyReply& reply)
{
    if (itemCount(reply, 32) < 1)
        return std::nullopt;
    return valueOf<std::uint32_t>(reply)[0];
}

// Latin-1 codes equal the first 256 Unicode code points, so each byte becomes one or two UTF-8
// bytes. For example 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Returns the bytes as they are, without converting them; the caller decides from the property's
// type whether they are Latin-1.
std::optional<std::string> text(const PropertyReply& reply)
{
    const std::size_t length = itemCount(reply, 8);
    // A length of 0 is ambiguous, because itemCount gives it for a missing property and for an
    // empty one. This test separates them: missing gives none, empty gives an empty string.
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return std::nullopt;
    return std::string(valueOf<char>(reply), length);
}

// Splits the instance name from the class name. The value "editor\0Editor\0" splits at 6, giving
// the instance "editor" and, once the closing zero is cut off, the class "Editor".
ApplicationIdentity classHint(const PropertyReply& reply)
{
    const std::optional<std::string> value = text(reply);
    if (!value)
        return {};
    // Two strings, each ending in a zero byte (the last one sometimes without).
    const std::size_t split = value->find('\0');
    ApplicationIdentity out;
    out.instance = latin1ToUtf8(value->substr(0, split));
    // Without any zero byte the whole value is the instance and the class stays empty.
    if (split != std::string::npos) {
        std::string rest = value->substr(split + 1);
        // When no zero is left, find returns npos, the largest size, and the minimum keeps the
        // whole rest.
        rest.resize(std::min(rest.size(), rest.find('\0')));
        out.className = latin1ToUtf8(rest);
    }
    return out;
}

// The members stand in the order of the frame extents properties, left, right, top, bottom;
// extents fills them by position, so reordering them would mix up the sides.
struct Extents
{
    double left = 0, right = 0, top = 0, bottom = 0;
};

// Fewer than four values count as no extents at all. The zeros then leave the client's rectangle
// unchanged when read computes the bounds.
Extents extents(const PropertyReply& reply)
{
    if (itemCount(reply, 32) < 4)
        return {};
    const std::uint32_t* v = valueOf<std::uint32_t>(reply);
    return {double(v[0]), double(v[1]), double(v[2]), double(v[3])};
}

} // namespace

// Owns the xcb connection, the root window of the display's default screen and the interned atoms.
// If connecting fails, root stays 0 and usable() is false, which the public methods check through
// connected() before sending anything.
struct WindowList::Connection
{
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t atoms[atomCount] = {};

    explicit Connection(const char* display)
    {
        int screenNumber = 0;
        c = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // The display name selects the screen: for ":0.1" screenNumber is 1 and the iterator moves
        // one step. If the screens run out first, root stays 0.
        for (int i = 0; i < screenNumber && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem > 0)
            root = it.data->root;
        // All names go out before the first reply is awaited, so interning them costs about one
        // round trip and not one for each name.
        xcb_intern_atom_cookie_t cookies[atomCount];
        for (std::size_t i = 0; i < atomCount; ++i)
            cookies[i] = xcb_intern_atom(
                c, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
        for (std::size_t i = 0; i < atomCount; ++i) {
            xcb_generic_error_t* e = nullptr;
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], &e));
            ErrorReply error(e);
            // A failed request leaves the atom at none; the others are still collected.
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }
    ~Connection()
    {
        // xcb_connect returns an object even when it fails, and that one has to be disconnected
        // too.
        if (c)
            xcb_disconnect(c);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The error state is asked anew each time, so this also turns false when the server goes away
    // later.
    bool usable() const { return c && !xcb_connection_has_error(c) && root != 0; }
    xcb_atom_t operator[](Atom a) const { return atoms[a]; }

    // Only sends the request; take collects the answer. If the property has a type other than the
    // one asked for, the server reports that type but sends no value, so itemCount gives 0.
    xcb_get_property_cookie_t property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type,
                                       std::uint32_t length) const
    {
        return xcb_get_property(c, 0, w, name, type, 0, length);
    }
    // Waits for the reply and turns an error, such as a window destroyed meanwhile, into an empty
    // reply, which the parsing functions treat like a missing property. Errors of these requests
    // arrive here and not in takeEvents.
    PropertyReply take(xcb_get_property_cookie_t cookie) const
    {
        xcb_generic_error_t* e = nullptr;
        PropertyReply reply(xcb_get_property_reply(c, cookie, &e));
        ErrorReply error(e);
        return error ? PropertyReply() : std::move(reply);
    }
    // Asks for the window's destruction to be reported, so a reused id is told apart, and for
    // the changes that make a remembered property, size or map state stale.
    void watch(xcb_window_t w) const
    {
        // Event masks are kept per client, so this leaves the window's own program and the window
        // manager undisturbed. The request has no reply; if the window is already gone, the error
        // reaches takeEvents as an event of type 0.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    }
};

namespace {

// What is remembered of one window between reads. A part whose flag is false is asked again.
struct CachedWindow
{
    // Map and unmap events clear the first flag, configure and reparent events the second,
    // property changes the third, and forgetCache all three. The old values stay in place until
    // new replies overwrite them.
    bool haveAttributes = false;
    bool haveGeometry = false;
    bool haveProperties = false;
    // The position from this read's first round trip, if the window was known then.
    bool havePosition = false;

    // Attributes.
    bool inputOnly = false;
    // Used only when there is no window manager's list to go by.
    bool overrideRedirect = false;
    // Viewable means that the window and all its ancestors are mapped, so a client inside an
    // unmapped frame does not count.
    bool viewable = false;
    // Geometry: the client's size.
    double width = 0, height = 0;
    // Position of the client on the root.
    double x = 0, y = 0;
    // Properties.
    std::optional<std::string> title;
    ApplicationIdentity application;
    std::int32_t pid = 0;
    Extents outer, shadow;
    bool hidden = false, above = false, below = false;
    // None when the window names no desktop; it is then not held to be on another one.
    std::optional<std::uint32_t> desktop;
    // None when the window gives no type this list knows, which read later takes as normal.
    std::optional<int> typeLayer;
    std::optional<double> alpha;
};

} // namespace

struct WindowList::Cache
{
    // By window id. Holds only windows of the latest listing, whereas serials_ also keeps those
    // that left the list but still exist.
    std::unordered_map<std::uint32_t, CachedWindow> windows;
};

namespace {

// The requests of one window, sent together with every other window's before any reply is read.
// Only the parts the cache lacks are asked for.
struct WindowRequests
{
    xcb_window_t id = 0;
    // An empty optional means that the part was not asked for, so no reply may be awaited for it.
    std::optional<xcb_get_window_attributes_cookie_t> attributes;
    std::optional<xcb_get_geometry_cookie_t> geometry;
    std::optional<xcb_translate_coordinates_cookie_t> position;
    // Says whether the property cookies below were really sent; they are meaningless while it is
    // false.
    bool properties = false;
    xcb_get_property_cookie_t netName{}, name{}, wmClass{}, pid{}, frame{}, gtkFrame{}, state{},
        desktop{}, type{}, opacity{};
};

// A steady clock, so that changing the system time neither delays nor hurries the full check.
double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

WindowList::WindowList(const char* display)
    : connection_(std::make_unique<Connection>(display)), cache_(std::make_unique<Cache>())
{
    // The first full check is due one interval from now; nothing is missed, as the cache starts
    // empty and the first read asks for everything anyway.
    lastFullCheck_ = secondsNow();
}

// Defined here because the unique pointers need the complete Connection and Cache, which the
// header only declares.
WindowList::~WindowList() = default;

bool WindowList::connected() const
{
    return connection_->usable();
}

// Both maps must be cleared together. A serial left behind would give a new window with this id
// the dead one's identity, and a cache entry left behind would give it the old title and size.
void WindowList::forget(std::uint32_t id)
{
    serials_.erase(id);
    cache_->windows.erase(id);
}

// Clears flags only. The entries and serials stay, so identities survive; the position needs no
// clearing because every read fetches it again.
void WindowList::forgetCache()
{
    for (auto& [id, w] : cache_->windows)
        w.haveAttributes = w.haveGeometry = w.haveProperties = false;
}

// Gives a known id its old serial and a new id the next one. If ids 50 and 60 got serials 1 and 2
// and 50 is destroyed, 50 gets serial 3 when it returns.
WindowIdentity WindowList::identify(std::uint32_t id)
{
    auto [it, added] = serials_.try_emplace(id, nextSerial_);
    if (added)
        ++nextSerial_;
    return {id, it->second};
}

// Empties the event queue without waiting and applies each event to the cache and the serials. It
// sees only what has already arrived, so callers that need current news make a round trip first.
void WindowList::takeEvents()
{
    xcb_connection_t* c = connection_->c;
    auto& windows = cache_->windows;
    // Clears one flag of a cached window. Events for ids not in the cache are ignored and create
    // no entry.
    auto mark = [&](xcb_window_t id, bool CachedWindow::*part) {
        if (const auto it = windows.find(id); it != windows.end())
            it->second.*part = false;
    };
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        Reply<xcb_generic_event_t> event(raw);
        // The top bit marks events sent by another client and must be masked off: 150 & 0x7F is
        // 22, a configure notification.
        const std::uint8_t type = event->response_type & 0x7F;
        switch (type) {
        // Type 0 is an error from a request without a reply, such as the one in watch.
        case 0: {
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event.get());
            if (error->error_code == badWindow)
                forget(error->resource_id);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            forget(reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window);
            break;
        case XCB_PROPERTY_NOTIFY:
            mark(reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->window,
                 &CachedWindow::haveProperties);
            break;
        case XCB_CONFIGURE_NOTIFY:
            mark(reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->window,
                 &CachedWindow::haveGeometry);
            break;
        case XCB_REPARENT_NOTIFY:
            mark(reinterpret_cast<const xcb_reparent_notify_event_t*>(event.get())->window,
                 &CachedWindow::haveGeometry);
            break;
        case XCB_MAP_NOTIFY:
            mark(reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->window,
                 &CachedWindow::haveAttributes);
            break;
        case XCB_UNMAP_NOTIFY:
            mark(reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window,
                 &CachedWindow::haveAttributes);
            break;
        default:
            break;
        }
    }
}

bool WindowList::exists(WindowIdentity identity)
{
    if (!connected())
        return false;
    // A round trip makes sure every destruction reported so far has arrived.
    xcb_get_input_focus_cookie_t sync = xcb_get_input_focus(connection_->c);
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_->c, sync, nullptr));
    takeEvents();
    const auto it = serials_.find(identity.id);
    // Comparing the id alone would not do: for an identity (50, 1) whose id was destroyed and
    // listed again with serial 3, this is false.
    return it != serials_.end() && it->second == identity.serial;
}

std::vector<ListedWindow> WindowList::read(const std::vector<std::uint32_t>& excludedIds)
{
    std::vector<ListedWindow> out;
    if (!connected())
        return out;
    const Connection& x = *connection_;
    xcb_connection_t* c = x.c;
    auto& cache = cache_->windows;
    // The check happens only when someone reads: with the last one at 100.0 s, a read at 104.9 s
    // uses the cache and one at 105.0 s asks for everything.
    if (const double now = secondsNow(); now - lastFullCheck_ >= fullCheckSeconds) {
        lastFullCheck_ = now;
        forgetCache();
    }
    takeEvents();

    // First round trip: the stacking order (the window manager's list, else the root's
    // children), the current desktop, and where every known window is now.
    const auto stackingCookie =
        x.property(x.root, x[clientListStacking], XCB_ATOM_WINDOW, listLength);
    const auto desktopCookie = x.property(x.root, x[currentDesktop], XCB_ATOM_CARDINAL, 1);
    // The root's children are requested up front only if the previous read found no window
    // manager's list, as on the first read. This saves a request in the usual case and a round
    // trip without a window manager.
    std::optional<xcb_query_tree_cookie_t> treeCookie;
    if (!managed_)
        treeCookie = xcb_query_tree(c, x.root);
    std::vector<std::pair<xcb_window_t, xcb_translate_coordinates_cookie_t>> positions;
    positions.reserve(cache.size());
    for (auto& [id, w] : cache) {
        w.havePosition = false;
        // Translates the client's own corner (0, 0) to root coordinates, which stays right however
        // deep the window manager has nested it.
        positions.emplace_back(id, xcb_translate_coordinates(c, id, x.root, 0, 0));
    }
    const PropertyReply stacking = x.take(stackingCookie);
    const std::optional<std::uint32_t> desktopNow = cardinal(x.take(desktopCookie));
    Reply<xcb_query_tree_reply_t> tree;
    auto takeTree = [&](xcb_query_tree_cookie_t cookie) {
        xcb_generic_error_t* e = nullptr;
        tree.reset(xcb_query_tree_reply(c, cookie, &e));
        ErrorReply error(e);
    };
    if (treeCookie)
        takeTree(*treeCookie);
    std::vector<xcb_window_t> gone;
    for (const auto& [id, cookie] : positions) {
        xcb_generic_error_t* e = nullptr;
        Reply<xcb_translate_coordinates_reply_t> position(
            xcb_translate_coordinates_reply(c, cookie, &e));
        ErrorReply error(e);
        if (!position) {
            gone.push_back(id);
            continue;
        }
        // The ids came from the cache and nothing is erased until this loop ends, so the entry is
        // there.
        CachedWindow& w = cache.at(id);
        w.x = position->dst_x;
        w.y = position->dst_y;
        w.havePosition = true;
    }
    for (xcb_window_t id : gone)
        forget(id); // destroyed since the last read
    // Every change the server reported before it answered is in now.
    takeEvents();

    // The type decides, not the length: an empty list from a window manager still counts as
    // managed and means there are no windows.
    const bool managed = stacking && stacking->type == XCB_ATOM_WINDOW;
    // The window manager's list has vanished since the last read, so the root's children are
    // fetched now at the cost of one more round trip.
    if (!managed && !tree)
        takeTree(xcb_query_tree(c, x.root));
    managed_ = managed;
    std::vector<xcb_window_t> ids;
    if (managed) {
        const auto* v = valueOf<xcb_window_t>(stacking);
        ids.assign(v, v + itemCount(stacking, 32));
    } else if (tree) {
        const xcb_window_t* v = xcb_query_tree_children(tree.get());
        ids.assign(v, v + xcb_query_tree_children_length(tree.get()));
    }
    // Both sources run from bottom to top, while the result runs front to back: A, B, C becomes C,
    // B, A.
    std::reverse(ids.begin(), ids.end());
    const std::unordered_set<std::uint32_t> excluded(excludedIds.begin(), excludedIds.end());
    // Done before the cache is touched, so excluded windows are neither asked about nor given a
    // serial in this read.
    std::erase_if(ids, [&](xcb_window_t id) { return excluded.contains(id); });
    {
        const std::unordered_set<std::uint32_t> listed(ids.begin(), ids.end());
        // Windows no longer listed lose their cached state but keep their serial, so one that was
        // withdrawn returns with the same identity.
        std::erase_if(cache, [&](const auto& entry) { return !listed.contains(entry.first); });
    }

    // Second round trip, only for what is new or changed: every such request goes out before
    // the first reply is read.
    std::unordered_set<std::uint32_t> watched;
    std::vector<WindowRequests> requests;
    for (xcb_window_t id : ids) {
        // A new entry has all its flags false, so everything is requested for it.
        auto [it, added] = cache.try_emplace(id);
        CachedWindow& w = it->second;
        // An id with a serial is already being watched, even if it had left the list. Watching
        // comes before the requests below, so a change is either contained in the replies or
        // reported by an event afterwards.
        if (added && !serials_.contains(id)) {
            x.watch(id);
            watched.insert(id);
        }
        if (w.haveAttributes && w.haveGeometry && w.haveProperties && w.havePosition)
            continue;
        WindowRequests r;
        r.id = id;
        if (!w.haveAttributes)
            r.attributes = xcb_get_window_attributes(c, id);
        if (!w.haveGeometry)
            r.geometry = xcb_get_geometry(c, id);
        if (!w.havePosition)
            r.position = xcb_translate_coordinates(c, id, x.root, 0, 0);
        if (!w.haveProperties) {
            r.properties = true;
            r.netName = x.property(id, x[netWmName], x[utf8String], titleLength);
            // Any type is accepted here, because the reply's type later decides whether the bytes
            // need converting from Latin-1.
            r.name = x.property(id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, titleLength);
            r.wmClass = x.property(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, classLength);
            r.pid = x.property(id, x[netWmPid], XCB_ATOM_CARDINAL, 1);
            r.frame = x.property(id, x[frameExtents], XCB_ATOM_CARDINAL, 4);
            r.gtkFrame = x.property(id, x[gtkFrameExtents], XCB_ATOM_CARDINAL, 4);
            r.state = x.property(id, x[wmState], XCB_ATOM_ATOM, 64);
            r.desktop = x.property(id, x[wmDesktop], XCB_ATOM_CARDINAL, 1);
            r.type = x.property(id, x[windowType], XCB_ATOM_ATOM, 32);
            r.opacity = x.property(id, x[windowOpacity], XCB_ATOM_CARDINAL, 1);
        }
        requests.push_back(r);
    }

    gone.clear();
    for (const WindowRequests& r : requests) {
        // Every reply is collected, also of a window found gone, so none is left queued.
        CachedWindow& w = cache.at(r.id);
        // Set when attributes, geometry or position cannot be read; the window is then dropped
        // after all replies are in, since later requests still look up their entries.
        bool failed = false;
        if (r.attributes) {
            xcb_generic_error_t* e = nullptr;
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, *r.attributes, &e));
            ErrorReply error(e);
            if (a) {
                w.inputOnly = a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
                w.overrideRedirect = a->override_redirect;
                w.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
                w.haveAttributes = true;
            } else {
                failed = true;
            }
        }
        if (r.geometry) {
            xcb_generic_error_t* e = nullptr;
            Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, *r.geometry, &e));
            ErrorReply error(e);
            if (g) {
                w.width = g->width;
                w.height = g->height;
                w.haveGeometry = true;
            } else {
                failed = true;
            }
        }
        if (r.position) {
            xcb_generic_error_t* e = nullptr;
            Reply<xcb_translate_coordinates_reply_t> p(
                xcb_translate_coordinates_reply(c, *r.position, &e));
            ErrorReply error(e);
            if (p) {
                w.x = p->dst_x;
                w.y = p->dst_y;
                w.havePosition = true;
            } else {
                failed = true;
            }
        }
        if (r.properties) {
            const PropertyReply netName = x.take(r.netName);
            const PropertyReply name = x.take(r.name);
            const PropertyReply wmClass = x.take(r.wmClass);
            const PropertyReply pid = x.take(r.pid);
            const PropertyReply frame = x.take(r.frame);
            const PropertyReply gtkFrame = x.take(r.gtkFrame);
            const PropertyReply state = x.take(r.state);
            const PropertyReply desktop = x.take(r.desktop);
            const PropertyReply type = x.take(r.type);
            const PropertyReply opacity = x.take(r.opacity);

            // Stays 0, the value for unknown, when the property is missing or exceeds 2147483647
            // and would turn negative.
            w.pid = 0;
            if (const auto value = cardinal(pid);
                value && *value <= std::uint32_t(std::numeric_limits<std::int32_t>::max()))
                w.pid = static_cast<std::int32_t>(*value);
            w.title.reset();
            // The UTF-8 name wins, even when it is empty. In the fallback, format 8 also rules out
            // a missing property, whose format is 0, so the text dereferenced there exists.
            if (netName && netName->type == x[utf8String] && netName->format == 8)
                w.title = text(netName);
            else if (name && name->format == 8)
                w.title = name->type == XCB_ATOM_STRING ? latin1ToUtf8(*text(name)) : text(name);
            w.application = classHint(wmClass);
            w.outer = extents(frame);
            w.shadow = extents(gtkFrame);

            // The loop only ever adds states, so the old ones must be cleared first or a window
            // once minimised would stay hidden.
            w.hidden = w.above = w.below = false;
            const auto* states = valueOf<xcb_atom_t>(state);
            for (std::size_t i = 0, n = itemCount(state, 32); i < n; ++i) {
                w.hidden = w.hidden || states[i] == x[stateHidden];
                w.above = w.above || states[i] == x[stateAbove];
                w.below = w.below || states[i] == x[stateBelow];
            }
            w.desktop = cardinal(desktop);

            // Layer: the first window type this list knows.
            w.typeLayer.reset();
            const auto* types = valueOf<xcb_atom_t>(type);
            // Stops at the first type it recognises and skips unknown ones: an unknown type
            // followed by dialog and dock gives normal.
            for (std::size_t i = 0, n = itemCount(type, 32); i < n && !w.typeLayer; ++i) {
                const xcb_atom_t t = types[i];
                if (t == x[typeNormal] || t == x[typeDialog])
                    w.typeLayer = WindowLayer::normal;
                else if (t == x[typeDesktop])
                    w.typeLayer = WindowLayer::desktop;
                else if (t == x[typeDock])
                    w.typeLayer = WindowLayer::dock;
                else if (t == x[typeToolbar] || t == x[typeUtility])
                    w.typeLayer = WindowLayer::floating;
                else if (t == x[typeMenu] || t == x[typeDropdownMenu] || t == x[typePopupMenu] ||
                         t == x[typeCombo])
                    w.typeLayer = WindowLayer::menu;
                else if (t == x[typeTooltip] || t == x[typeNotification] || t == x[typeSplash] ||
                         t == x[typeDnd])
                    w.typeLayer = WindowLayer::popup;
            }
            w.alpha.reset();
            // The full 32-bit range maps to 0...1, so 0xFFFFFFFF gives 1.0 and 0x7FFFFFFF about
            // 0.5.
            if (const auto value = cardinal(opacity))
                w.alpha = double(*value) / double(0xFFFFFFFFu);
            // Set even if the window lacks some of the properties, so that their absence is
            // remembered and not asked about on every read.
            w.haveProperties = true;
        }
        if (failed)
            gone.push_back(r.id);
    }
    for (xcb_window_t id : gone)
        forget(id); // destroyed since it was listed

    out.reserve(ids.size());
    // Goes by ids and not by the cache, which has no order. Windows forgotten above have no entry
    // and are skipped.
    for (xcb_window_t id : ids) {
        const auto it = cache.find(id);
        if (it == cache.end())
            continue;
        const CachedWindow& w = it->second;
        // Such windows have nothing to show. Their cache entry stays, so they are not asked about
        // again on each read.
        if (w.inputOnly)
            continue;
        ListedWindow l;
        // Only the id for now; the serial follows after the last events are taken.
        l.identity.id = id;
        l.pid = w.pid;
        l.title = w.title;
        l.application = w.application;

        // Bounds: the client's place on the root, grown by the frame around it, shrunk by the
        // shadow the program draws inside it.
        const double left = w.x - w.outer.left + w.shadow.left;
        const double top = w.y - w.outer.top + w.shadow.top;
        // A client of 800 x 600 at (105, 130) with a frame of 5 left, 5 right, 30 top and 5 bottom
        // gives (100, 100) and 810 x 635. Extents larger than the window would give a negative
        // size, hence the lower limit of 0.
        const double width =
            std::max(0.0, w.width + w.outer.left + w.outer.right - w.shadow.left - w.shadow.right);
        const double height =
            std::max(0.0, w.height + w.outer.top + w.outer.bottom - w.shadow.top - w.shadow.bottom);
        l.bounds = Rect(left, top, width, height);

        // Both desktops must be known to call them different. 0xFFFFFFFF is the value for a window
        // shown on all desktops.
        const bool otherDesktop =
            w.desktop && desktopNow && *w.desktop != 0xFFFFFFFF && *w.desktop != *desktopNow;
        l.onScreen = w.viewable && !w.hidden && !otherDesktop;

        // A window without a known type is normal.
        l.layer = w.typeLayer.value_or(WindowLayer::normal);
        if (!managed && w.overrideRedirect)
            l.layer = WindowLayer::popup;
        // The above and below states move only normal windows, so a dock or menu keeps its layer.
        // If both are set, above wins.
        if (l.layer == WindowLayer::normal && w.above)
            l.layer = WindowLayer::floating;
        else if (l.layer == WindowLayer::normal && w.below)
            l.layer = WindowLayer::below;
        l.alpha = w.alpha;
        out.push_back(std::move(l));
    }

    // Destructions reported while the replies came in end those identities before new ones
    // are handed out.
    takeEvents();
    // The events just taken may have removed the serial of an id that was known when this read
    // began. Such an id was not watched during this read, so it is watched here before it gets its
    // new serial.
    for (ListedWindow& w : out) {
        const bool known = serials_.contains(w.identity.id);
        if (!known && !watched.contains(w.identity.id))
            x.watch(w.identity.id);
        w.identity = identify(w.identity.id);
    }
    // Watch requests have no reply to wait for, so without this the last ones could sit in the
    // output buffer until the next read and events would be missed.
    xcb_flush(c);
    return out;
}

} // namespace zevrin
